/*
 * Exercises the ODT mail-merge document end to end. A template built with BuildODT is loaded from
 * bytes and its fields are listed with GetValuesNeeded. Values are filled into the returned list
 * and merged with MergeValues, and the result is saved, reloaded and checked through PlainText.
 * The field description format is checked for round trips and for malformed input, and bytes that
 * are not an OpenDocument text must throw EVEXAMailMergeODTError. When ZOR_MAILMERGE_PDF is set,
 * pages are also rendered, a picture that fails to decode is tried, and the document is saved as
 * PDF.
 */
#include "mailmerge/VEXA.MailMerge.ODT.h"

#if ZOR_MAILMERGE_PDF
#include "printing/VEXA.Printing.h"
#endif

#include "VEXAShared/RTL/Classes.h"

#include <gtest/gtest.h>

using namespace VEXA::MailMerge::ODT;
using namespace VEXA::MailMerge::Include;

namespace {

// A small valid PNG, drawn by the page renderer.
std::string Png() {
#if ZOR_MAILMERGE_PDF
  // With the printing module, a real 40 by 20 page with one filled rectangle is encoded at 72 dpi,
  // so the renderer gets a picture it can decode.
  VEXA::Printing::TPage Page(40, 20);
  Page.AddRect(2, 2, 30, 10, 1, true);
  return VEXA::Printing::PageToPNGBytes(Page, 72);
#else
  // Without rendering, the picture is the eight PNG signature bytes plus filler text, enough to be
  // carried as a picture value.
  return std::string("\x89PNG\r\n\x1a\n", 8) + "picture";
#endif
}

std::string Template() {
  // The template has five paragraphs with five fields. The option after the pipe is a key=value
  // pair, and the U: prefix marks a user variable. The second argument gives field 3 the display
  // name that PlainText shows.
  return BuildODT({"# Appointment reminder", "Dear {{19}} {{3}},", "Copay: {{20|922844F2AB0441948CD0E06CEFD3FE2B=2}}",
                   "Note: {{U:ABC}}", "Signed {{D9257CD2072C4F9A9B0F7956A6E25631}}"},
                  {{"3", "Patient Last Name"}});
}

}  // namespace

// Encodes an inserted item to its description string and decodes it back. The option containing &,
// = and % checks that the characters used by the key=value format survive the round trip.
TEST(MailMergeODT, FieldDescriptionsRoundTrip) {
  TVEXAMailMergeInsertedItem Item;
  Item.MailMergeItemID = "EE2357756D134E708E2CB92B4D6B450B";
  Item.MailMergeItemType = sitUser;
  Item.UniqueID = 12;
  Item.GroupID = 3;
  Item.Options.Add("922844F2AB0441948CD0E06CEFD3FE2B=2");
  Item.Options.Add("Note=a&b=c %");
  TVEXAMailMergeInsertedItem Back;
  ASSERT_TRUE(DecodeFieldDescription(EncodeFieldDescription(Item), Back));
  EXPECT_EQ(Back.MailMergeItemID, Item.MailMergeItemID);
  EXPECT_EQ(Back.MailMergeItemType, sitUser);
  EXPECT_EQ(Back.UniqueID, 12);
  EXPECT_EQ(Back.GroupID, 3);
  EXPECT_EQ(Back.Options.Text(), Item.Options.Text());
}

TEST(MailMergeODT, MalformedFieldDescriptionsAreNotFields) {
  // The cases are: empty; no id; only a type; an unknown type; a non-numeric uid; a truncated or
  // non-hex percent escape; the wrong prefix; and a key with no value. Each must be rejected.
  const char* Cases[] = {"", "zormm?", "zormm?type=D", "zormm?id=1&type=X", "zormm?id=1&uid=x",
                         "zormm?id=%4", "zormm?id=%zz", "other?id=1", "zormm?id"};
  for (const char* C : Cases) {
    SCOPED_TRACE(C);
    TVEXAMailMergeInsertedItem Item;
    EXPECT_FALSE(DecodeFieldDescription(C, Item));
  }
  TVEXAMailMergeInsertedItem Item;
  EXPECT_TRUE(DecodeFieldDescription("zormm?id=1&future=7", Item));  // later keys are skipped
}

TEST(MailMergeODT, ListsItsFieldsInReadingOrder) {
  TVEXAMailMergeODTDocument Doc;
  Doc.LoadFromBytes(Template());
  EXPECT_TRUE(IsODT(Template()));
  // There is one field per {{...}} marker, and GetValuesNeeded lists them in document order.
  EXPECT_EQ(Doc.FieldCount(), 5);
  TVEXAMailMergeValueList Values;
  Doc.GetValuesNeeded(Values);
  ASSERT_EQ(Values.Count(), 5);
  EXPECT_EQ(Values[0]->MailMergeItemID, "19");
  EXPECT_EQ(Values[1]->MailMergeItemID, "3");
  EXPECT_EQ(Values[2]->Options.Values("922844F2AB0441948CD0E06CEFD3FE2B"), "2");
  EXPECT_EQ(Values[3]->MailMergeItemType, sitUser);
  EXPECT_EQ(Values[3]->MailMergeItemID, "ABC");
  // An unmerged field shows in angle brackets, using its display name when one was given and
  // otherwise the raw ID, as with <19>.
  EXPECT_NE(Doc.PlainText().find("Dear <19> <Patient Last Name>,"), std::string::npos);
}

TEST(MailMergeODT, MergesTextLinesAndPicturesAndSavesAReadableDocument) {
  TVEXAMailMergeODTDocument Doc;
  Doc.LoadFromBytes(Template());
  TVEXAMailMergeValueList Values;
  Doc.GetValuesNeeded(Values);
  Values[0]->StrValue = "Ms.";
  // The apostrophe, ampersand and angle brackets must come back as literal text after saving and
  // reloading.
  Values[1]->StrValue = "O'Brien & <Sons>";
  Values[2]->StrValue = "$20.00";
  // The vtRVF value is written as text. Its CRLF comes back as a single \n line break, and the
  // double space is kept.
  Values[3]->ValueType = vtRVF;
  Values[3]->GetStream().WriteString("first line\r\nsecond  line");
  Values[4]->ValueType = vtJPG;
  Values[4]->GetStream().WriteString(Png());
  Doc.MergeValues(Values);
  // Every field received a value, so none remain.
  EXPECT_EQ(Doc.FieldCount(), 0);

  TVEXAMailMergeODTDocument Saved;
  Saved.LoadFromBytes(Doc.SaveToBytes());
  std::string Text = Saved.PlainText();
  EXPECT_NE(Text.find("Dear Ms. O'Brien & <Sons>,"), std::string::npos) << Text;
  EXPECT_NE(Text.find("Copay: $20.00"), std::string::npos);
  EXPECT_NE(Text.find("Note: first line\nsecond  line"), std::string::npos) << Text;
  EXPECT_EQ(Text.find("<19>"), std::string::npos);

#if ZOR_MAILMERGE_PDF
  auto Pages = Saved.RenderPages();
  ASSERT_EQ(Pages.size(), 1u);
  EXPECT_EQ(Pages[0]->UnknownGlyphs(), 0);
  EXPECT_NE(Pages[0]->PlainText().find("Appointment reminder"), std::string::npos);

  // A picture that does not decode is left out; the letter still merges and prints.
  TVEXAMailMergeODTDocument Damaged;
  Damaged.LoadFromBytes(Template());
  TVEXAMailMergeValueList Bad;
  Damaged.GetValuesNeeded(Bad);
  Bad[4]->ValueType = vtJPG;
  // Seventeen bytes: a valid PNG signature followed by bytes that cannot decode.
  Bad[4]->GetStream().WriteString(std::string("\x89PNG\r\n\x1a\n garbage", 17));
  Damaged.MergeValues(Bad);
  EXPECT_EQ(Damaged.FieldCount(), 0);
  EXPECT_FALSE(Damaged.RenderPages().empty());
#endif
}

TEST(MailMergeODT, AValueMissingFromTheListLeavesItsFieldInPlace) {
  TVEXAMailMergeODTDocument Doc;
  Doc.LoadFromBytes(Template());
  TVEXAMailMergeValueList Values;
  Doc.GetValuesNeeded(Values);
  // Removing index 1 drops the value for field 3. The other four fields still merge and one field
  // stays.
  Values.Delete(1);
  Doc.MergeValues(Values);
  EXPECT_EQ(Doc.FieldCount(), 1);
}

#if ZOR_MAILMERGE_PDF
TEST(MailMergeODT, LongDocumentsFlowOntoMorePages) {
  // 120 identical paragraphs must spill onto at least three pages.
  std::vector<std::string> Paragraphs(120, "A line of a long letter that the renderer has to place on a page.");
  TVEXAMailMergeODTDocument Doc;
  Doc.LoadFromBytes(BuildODT(Paragraphs));
  auto Pages = Doc.RenderPages();
  EXPECT_GE(Pages.size(), 3u);
  std::string Pdf = Doc.SaveToPDF();
  // rfind with start position 0 is a starts-with check for the PDF header.
  EXPECT_EQ(Pdf.rfind("%PDF-", 0), 0u);
}
#endif

TEST(MailMergeODT, RefusesWhatIsNotAnOpenDocumentText) {
  std::string Good = Template();
  // Half of a valid file keeps the ZIP signature but loses the archive's end, and must still be
  // refused.
  std::string Truncated = Good.substr(0, Good.size() / 2);
  // This starts like a ZIP local file header but holds no archive.
  std::string NotZip = "PK\x03\x04 this is not a zip";
  struct TCase {
    const char* What;
    std::string Bytes;
  } Cases[] = {
      {"empty", ""},
      {"text", "hello"},
      {"truncated", Truncated},
      {"broken zip", NotZip},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.What);
    TVEXAMailMergeODTDocument Doc;
    EXPECT_THROW(Doc.LoadFromBytes(C.Bytes), EVEXAMailMergeODTError);
    EXPECT_FALSE(IsODT(C.Bytes));
  }
  TVEXAMailMergeODTDocument Empty;
  TVEXAMailMergeValueList Values;
  // A document that was never loaded has nothing to list, and it throws as well.
  EXPECT_THROW(Empty.GetValuesNeeded(Values), EVEXAMailMergeODTError);
}
