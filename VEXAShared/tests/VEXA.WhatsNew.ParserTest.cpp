/*
 * Tests of the what's-new parser: reading what's-new XML into a TVEXAWhatsNew, letting a filter
 * pick items, saving and reloading plain and compressed files, and the errors it raises. Items can
 * be written as child elements or as attributes of Item, and malformed items are dropped rather
 * than failing the whole parse. The module list is built from the items that are taken. A failed
 * save must leave the file that was already on disk readable.
 */
#include "VEXAShared/VEXA.WhatsNew.Parser.h"

#include <gtest/gtest.h>

#include <filesystem>

#include <unistd.h>

#include "VEXAShared/RTL/DateUtils.h"
#include "VEXAShared/VEXA.Compression.PkZip.h"
#include "VEXAShared/VEXA.Xml.Lib.h"

using namespace VEXA::WhatsNew::Parser;
using namespace VEXA::WhatsNew::PersistentObjects;
using DateUtils::EncodeDate;

namespace {
// Filter handed to Parse, which asks IncludeItem about each parsed item; here only high-priority
// items are taken.
struct THighOnly : IVEXAWhatsNewParserFilter {
  bool IncludeItem(const TVEXAWhatsNewItem& Item) override { return Item.Priority == wnprHigh; }
};

// Returns the message of any SysUtils::Exception the call raises, or "(no exception)" if it
// returns normally; exceptions of other types pass through.
template <class F>
std::string MessageOf(F&& Fn) {
  try {
    Fn();
  } catch (const SysUtils::Exception& E) {
    return E.Message();
  }
  return "(no exception)";
}
}  // namespace

TEST(VEXAWhatsNewParser, ParsesElementsAndAttributesAndSkipsBadItems) {
  // Item 1 uses child elements with a CDATA description, item 2 uses attributes with an entity.
  // The item with ID "x" and the one dated 31/01/2024 are dropped, and item 5 with change type "?"
  // is kept as unknown. The Other element is ignored, which leaves three items.
  const std::string Xml =
      "<?xml version=\"1.0\"?>\n"
      "<WhatsNew Version=\"2\"><Items>"
      "<Item><ID>1</ID><Date>2024-01-31</Date><ChangeType>N</ChangeType><HelpContextID>12</HelpContextID>"
      "<Version>1.0.0.1</Version><Description><![CDATA[New <report>]]></Description><Priority>H</Priority>"
      "<Module>Billing</Module></Item>"
      "<Item ID=\"2\" Date=\"2024-02-01T13:30:00\" ChangeType=\"F\" Priority=\"N\" Module=\"Common\" "
      "Description=\"Fixed &amp; done\"/>"
      "<Item><ID>x</ID><Date>2024-01-31</Date></Item>"
      "<Item><ID>4</ID><Date>31/01/2024</Date></Item>"
      "<Item><ID>5</ID><Date>2024-03-01</Date><ChangeType>?</ChangeType><Module>Billing</Module></Item>"
      "<Other/></Items></WhatsNew>";
  TVEXAWhatsNew W;
  // A null filter takes every item that parses.
  TVEXAWhatsNewParser::Parse(Xml, &W, nullptr);
  ASSERT_EQ(W.ItemList->Count(), 3);
  const TVEXAWhatsNewItem& A = *(*W.ItemList)[0];
  EXPECT_EQ(A.ID, 1);
  EXPECT_EQ(A.Date, EncodeDate(2024, 1, 31));
  EXPECT_EQ(A.ChangeType, wnctNew);
  EXPECT_EQ(A.HelpContextID, 12);
  EXPECT_EQ(A.Version, "1.0.0.1");
  EXPECT_EQ(A.Description, "New <report>");
  EXPECT_EQ(A.Priority, wnprHigh);
  EXPECT_EQ(A.ModuleID, "Billing");
  const TVEXAWhatsNewItem& B = *(*W.ItemList)[1];
  EXPECT_EQ(B.Description, "Fixed & done");
  EXPECT_EQ(B.ChangeType, wnctFix);
  // 13:30 adds 13.5 hours, or 13.5/24 of a day, to the date's day number.
  EXPECT_DOUBLE_EQ(B.Date, EncodeDate(2024, 2, 1) + 13.5 / 24);
  EXPECT_EQ((*W.ItemList)[2]->ChangeType, wnctUnknown);
  // Common comes first among the modules.
  ASSERT_EQ(W.ModuleList->Count(), 2);
  EXPECT_EQ((*W.ModuleList)[0]->ID, "Common");
  EXPECT_EQ((*W.ModuleList)[1]->ID, "Billing");
  // Item 2 is the only one in Common, which comes before Billing, so after sorting it is first.
  W.SortItems();
  EXPECT_EQ((*W.ItemList)[0]->ID, 2);
}

TEST(VEXAWhatsNewParser, FilterDecidesWhichItemsAreTaken) {
  TVEXAWhatsNew Out;
  // Neither module is added to Out's module list, so the module list read back comes only from the
  // items the filter keeps.
  Out.ItemList->Add(1, "keep", "v", EncodeDate(2024, 1, 1), wnctNew, wnprHigh, "Common", 0);
  Out.ItemList->Add(2, "drop", "v", EncodeDate(2024, 1, 1), wnctNew, wnprNormal, "Other", 0);
  THighOnly Filter;
  TVEXAWhatsNew In;
  TVEXAWhatsNewParser::Parse(TVEXAWhatsNewParser::ToXml(Out), &In, &Filter);
  ASSERT_EQ(In.ItemList->Count(), 1);
  EXPECT_EQ((*In.ItemList)[0]->Description, "keep");
  // Only the kept item's module, Common, appears.
  EXPECT_EQ(In.ModuleList->Count(), 1);
}

TEST(VEXAWhatsNewParser, ExportAndReimportPlainAndCompressed) {
  TVEXAWhatsNew Out;
  // Covers an empty text, a CRLF, a CDATA terminator with markup characters and quotes, non-ASCII
  // text, and a 50000-character text.
  const std::string Descriptions[] = {"", "two\r\nlines", "]]> <tag> & \"q\"", "Ñandú 東京",
                                      std::string(50000, 'w')};
  int Id = 0;
  for (const auto& D : Descriptions) {
    ++Id;
    // Odd IDs are high priority in Common and even IDs normal in Scheduling; item N is dated
    // 2023-12-N with help context N*10.
    Out.ItemList->Add(Id, D, "2.0.0." + std::to_string(Id), EncodeDate(2023, 12, Id), wnctImproved,
                      Id % 2 ? wnprHigh : wnprNormal, Id % 2 ? "Common" : "Scheduling", Id * 10);
  }
  const auto Dir = std::filesystem::temp_directory_path();
  // The same data is saved once plain and once compressed. The file is PkZip data only in the
  // compressed case, and ParseFile reads both forms.
  for (bool Compressed : {false, true}) {
    SCOPED_TRACE(Compressed);
    // The process ID in the name keeps test runs that happen at the same time from sharing a file.
    const std::string File =
        (Dir / ("vexa_wn_" + std::to_string(::getpid()) + (Compressed ? ".dat" : ".xml"))).string();
    TVEXAWhatsNewParser::SaveToFile(Out, File, Compressed);
    EXPECT_EQ(VEXA::Compression::PkZip::TVEXAPkZipCompress::IsDataThisType(File), Compressed);
    TVEXAWhatsNew In;
    TVEXAWhatsNewParser::ParseFile(File, &In, nullptr);
    // The file is removed before the assertions, so a failing ASSERT does not leave it behind.
    std::filesystem::remove(File);
    ASSERT_EQ(In.ItemList->Count(), 5);
    for (int I = 0; I < 5; ++I) {
      const TVEXAWhatsNewItem& A = *(*Out.ItemList)[I];
      const TVEXAWhatsNewItem& B = *(*In.ItemList)[I];
      EXPECT_EQ(B.ID, A.ID);
      // XML reads a line break inside text as LF.
      EXPECT_EQ(B.Description, SysUtils::StringReplace(A.Description, "\r\n", "\n", SysUtils::rfReplaceAll));
      EXPECT_EQ(B.Version, A.Version);
      EXPECT_EQ(B.Date, A.Date);
      EXPECT_EQ(B.ChangeType, A.ChangeType);
      EXPECT_EQ(B.Priority, A.Priority);
      EXPECT_EQ(B.HelpContextID, A.HelpContextID);
      EXPECT_EQ(B.ModuleID, A.ModuleID);
    }
  }
}

TEST(VEXAWhatsNewParser, Errors) {
  TVEXAWhatsNew W;
  // A null target fails the parser's assertion before the XML is looked at.
  EXPECT_EQ(MessageOf([] { TVEXAWhatsNewParser::Parse("<WhatsNew Version=\"2\"/>", nullptr, nullptr); }),
            "Assertion failure (VEXA.WhatsNew.Parser)");
  EXPECT_EQ(MessageOf([&] { TVEXAWhatsNewParser::Parse("<Notes/>", &W, nullptr); }),
            "Not a what's-new file: the root element must be WhatsNew");
  EXPECT_EQ(MessageOf([&] { TVEXAWhatsNewParser::Parse("<WhatsNew Version=\"1\"/>", &W, nullptr); }),
            "Unsupported what's-new file version: 1");
  // Malformed XML surfaces as the XML library's parse error, not as a parser message.
  EXPECT_THROW(TVEXAWhatsNewParser::Parse("<WhatsNew", &W, nullptr), VEXA::Xml::Lib::EVEXAXmlDOMParseError);
  // Version as a child element instead of an attribute is accepted.
  EXPECT_NO_THROW(TVEXAWhatsNewParser::Parse("<WhatsNew><Version>2</Version></WhatsNew>", &W, nullptr));
}

TEST(VEXAWhatsNewParser, ExportRefusesTextsXmlCannotCarryAndKeepsTheOldFile) {
  const std::string File = (std::filesystem::temp_directory_path() /
                            ("vexa_wn_bad_" + std::to_string(::getpid()) + ".xml"))
                               .string();
  TVEXAWhatsNew Good;
  Good.ItemList->Add(1, "fine", "1.0", EncodeDate(2024, 1, 2), wnctNew, wnprNormal, "Common", 0);
  // A good file is written first; every rejected save below must leave it intact.
  TVEXAWhatsNewParser::SaveToFile(Good, File, false);

  struct TCase {
    std::string Description, Version, Module, Field;
  };
  // A BEL control character, an embedded NUL and a lone 0xFF byte that is not valid UTF-8. Each
  // message names the field that holds it and the item's ID.
  const TCase Cases[] = {{"bell \a", "1.0", "Common", "Description"},
                         {"fine", std::string("1\0", 2), "Common", "Version"},
                         {"fine", "1.0", "bad \xff UTF-8", "Module"}};
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Field);
    TVEXAWhatsNew Bad;
    Bad.ItemList->Add(7, C.Description, C.Version, EncodeDate(2024, 1, 2), wnctNew, wnprNormal, C.Module, 0);
    EXPECT_EQ(MessageOf([&] { TVEXAWhatsNewParser::SaveToFile(Bad, File, false); }),
              "What's-new item 7 cannot be written: its " + C.Field + " holds a character that XML cannot carry");
    TVEXAWhatsNew Back;
    // Reading the file back shows that the failed save did not replace or truncate the earlier
    // file.
    TVEXAWhatsNewParser::ParseFile(File, &Back, nullptr);
    ASSERT_EQ(Back.ItemList->Count(), 1);
    EXPECT_EQ((*Back.ItemList)[0]->Description, "fine");
  }
  std::filesystem::remove(File);
}
