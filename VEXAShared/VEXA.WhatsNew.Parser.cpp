/*
 * Turns release-notes files into the in-memory model and back. ParseFile loads the bytes, unpacks
 * them when they start with a ZIP signature, and hands the XML to Parse. Parse checks the root and
 * format version, builds one item per readable Item element, asks the optional filter, then
 * derives the module list from the items it took. ToXml writes the items with the codes of the
 * shared tables, and SaveToFile stores that text, optionally compressed, in a form ParseFile reads
 * back.
 */
#include "VEXAShared/VEXA.WhatsNew.Parser.h"

#include <cmath>
#include <cstdio>

#include <fmt/format.h>
#include <libxml/tree.h>

#include "VEXAShared/RTL/Classes.h"
#include "VEXAShared/RTL/DateUtils.h"
#include "VEXAShared/VEXA.Compression.h"
#include "VEXAShared/VEXA.FastXML.Writer.h"
#include "VEXAShared/VEXA.WhatsNew.Consts.h"
#include "VEXAShared/VEXA.WhatsNew.XmlConsts.h"
#include "VEXAShared/VEXA.Xml.Lib.h"

namespace VEXA::WhatsNew::Parser {

using namespace VEXA::WhatsNew::PersistentObjects;
using VEXA::WhatsNew::Consts::VEXAWhatsNewConsts;
using VEXA::WhatsNew::XmlConsts::VEXAWhatsNewXmlConsts;
using VEXA::Xml::Lib::VEXAXmlLib;

namespace {
constexpr const char* UnitName = "VEXA.WhatsNew.Parser";
// Passed to the compression routines both when unpacking in ParseFile and packing in SaveToFile,
// so the two agree.
constexpr int ZipCompressionID = 1;

// The value of Name on the item: its attribute, else the text of its child element, else "".
std::string ItemValue(xmlNodePtr Item, const char* Name) {
  // xmlGetProp returns a copy that must be released with xmlFree; the attribute wins even when a
  // child element of the same name also exists.
  if (xmlChar* A = xmlGetProp(Item, reinterpret_cast<const xmlChar*>(Name))) {
    std::string S = reinterpret_cast<const char*>(A);
    xmlFree(A);
    return S;
  }
  xmlNodePtr C = VEXAXmlLib::FindChildElement(Item, Name);
  return C ? VEXAXmlLib::NodeText(C) : std::string();
}

bool ParseDate(const std::string& Text, System::TDateTime& Value) {
  int Y = 0, M = 0, D = 0, H = 0, N = 0, S = 0;
  char Tail = 0;
  std::string T = SysUtils::Trim(Text);
  // The first form needs all six fields and nothing after them, since a trailing character makes
  // sscanf return 7. The second needs exactly "yyyy-mm-dd" and leaves the time at 0, so
  // "2024-01-31" gives midnight while "2024-01-31Z" (length 11) is refused.
  if (std::sscanf(T.c_str(), "%4d-%2d-%2dT%2d:%2d:%2d%c", &Y, &M, &D, &H, &N, &S, &Tail) == 6 ||
      (std::sscanf(T.c_str(), "%4d-%2d-%2d%c", &Y, &M, &D, &Tail) == 3 && T.size() == 10))
    return DateUtils::TryEncodeDateTime(Y, M, D, H, N, S, 0, Value);
  return false;
}

// The short form is written only at exactly midnight: 2024-01-31 00:00:00 gives "2024-01-31",
// 13:05:09 that day gives "2024-01-31T13:05:09"; milliseconds are dropped.
std::string DateText(System::TDateTime Value) {
  int Y, M, D, H, N, S, Ms;
  DateUtils::DecodeDate(Value, Y, M, D);
  DateUtils::DecodeTime(Value, H, N, S, Ms);
  if (H == 0 && N == 0 && S == 0) return fmt::format("{:04}-{:02}-{:02}", Y, M, D);
  return fmt::format("{:04}-{:02}-{:02}T{:02}:{:02}:{:02}", Y, M, D, H, N, S);
}
}  // namespace

void TVEXAWhatsNewParser::ParseFile(const std::string& Filename, TVEXAWhatsNew* WhatsNew,
                                    IVEXAWhatsNewParserFilter* Filter) {
  Classes::TMemoryStream Raw;
  Raw.LoadFromFile(Filename);
  // The four bytes that open a ZIP local file header; anything else, including a file shorter than
  // four bytes, is parsed as plain XML.
  if (Raw.View().substr(0, 4) == std::string_view("PK\x03\x04", 4)) {
    Classes::TMemoryStream Xml;
    VEXA::Compression::TVEXACompression::DecompressStream(&Raw, &Xml, ZipCompressionID);
    Parse(std::string(Xml.View()), WhatsNew, Filter);
  } else {
    Parse(std::string(Raw.View()), WhatsNew, Filter);
  }
}

void TVEXAWhatsNewParser::Parse(const std::string& Data, TVEXAWhatsNew* WhatsNew,
                                IVEXAWhatsNewParserFilter* Filter) {
  SysUtils::Assert(WhatsNew != nullptr, "Assertion failure", UnitName);
  const auto& X = VEXAWhatsNewXmlConsts;
  auto Doc = VEXAXmlLib::XmlFromString(Data);
  xmlNodePtr Root = xmlDocGetRootElement(Doc.get());
  if (!Root || std::string(reinterpret_cast<const char*>(Root->name)) != X.RootName)
    throw SysUtils::Exception(std::string("Not a what's-new file: the root element must be ") + X.RootName);
  const std::string Version = ItemValue(Root, X.Version);
  // Compared as untrimmed text, so " 2" or "02" is refused.
  if (Version != std::to_string(X.VersionVal))
    throw SysUtils::Exception("Unsupported what's-new file version: " + Version);

  auto* Consts = VEXAWhatsNewConsts();
  const std::string& Common = Consts->CommonChangeDescriptor;
  // Without an Items element the loop does nothing, and the call adds neither items nor modules.
  xmlNodePtr Items = VEXAXmlLib::FindChildElement(Root, X.Items.RootName);
  std::vector<TVEXAWhatsNewItem*> Taken;
  for (xmlNodePtr N = Items ? Items->children : nullptr; N; N = N->next) {
    if (N->type != XML_ELEMENT_NODE ||
        std::string(reinterpret_cast<const char*>(N->name)) != X.Items.Item.RootName)
      continue;
    const auto& I = X.Items.Item;
    int32_t ID = 0;
    System::TDateTime Date = 0;
    if (!SysUtils::TryStrToInt(SysUtils::Trim(ItemValue(N, I.ID)), ID) ||
        !ParseDate(ItemValue(N, I.Date), Date))
      continue;
    // Only ID and date are required: an unknown change-type code becomes wnctUnknown, an unknown
    // priority wnprNormal, an unreadable help context 0, and missing texts stay empty.
    auto* ChangeType = Consts->ChangeTypes->GetItemByID(ItemValue(N, I.ChangeType));
    auto* Priority = Consts->Priorities->GetItemByID(ItemValue(N, I.Priority));
    // Held by unique_ptr until the filter accepts it, so an item the filter refuses is freed at
    // continue.
    auto Item = std::make_unique<TVEXAWhatsNewItem>();
    Item->ID = ID;
    Item->Date = Date;
    Item->ChangeType = ChangeType ? ChangeType->Typed() : wnctUnknown;
    Item->Priority = Priority ? Priority->Typed() : wnprNormal;
    Item->HelpContextID = SysUtils::StrToIntDef(SysUtils::Trim(ItemValue(N, I.HelpContextID)), 0);
    Item->Version = ItemValue(N, I.Version);
    Item->Description = ItemValue(N, I.Description);
    Item->ModuleID = ItemValue(N, I.Module);
    if (Filter && !Filter->IncludeItem(*Item)) continue;
    // Taken holds only this call's items, so the module pass ignores items that were already in
    // the list.
    Taken.push_back(Item.get());
    WhatsNew->ItemList->Add(Item.release());
  }
  auto NeedModule = [&](const std::string& ID) {
    // Adds a module once, with its ID as its name; modules already listed, from earlier calls too,
    // are left alone.
    if (WhatsNew->ModuleList->IndexOfByID(ID) < 0) WhatsNew->ModuleList->Add(ID, ID);
  };
  // Two passes put Common first. Example: taken items with modules A, Common, B, A on an empty
  // list give the modules Common, A, B.
  for (const TVEXAWhatsNewItem* I : Taken)
    if (I->ModuleID == Common) NeedModule(Common);
  for (const TVEXAWhatsNewItem* I : Taken) NeedModule(I->ModuleID);
}

std::string TVEXAWhatsNewParser::ToXml(const TVEXAWhatsNew& WhatsNew) {
  const auto& X = VEXAWhatsNewXmlConsts;
  const auto& I = X.Items.Item;
  auto* Consts = VEXAWhatsNewConsts();
  VEXA::FastXML::Writer::TVEXAFastXMLWriterString W(true);
  W.Write("<?xml version=\"1.0\" encoding=\"UTF-8\"?>");
  W.WriteTagOpen(X.RootName, {{X.Version, std::to_string(X.VersionVal)}});
  W.WriteTagOpen(X.Items.RootName);
  for (const TVEXAWhatsNewItem* Item : *WhatsNew.ItemList) {
    // Refused before anything is written: a control character or bytes that are not UTF-8 would
    // leave a file no reader accepts.
    for (const auto& [Field, Value] : {std::pair{I.Version, &Item->Version}, std::pair{I.Description, &Item->Description},
                                       std::pair{I.Module, &Item->ModuleID}})
      if (!VEXAXmlLib::IsXmlText(*Value))
        throw SysUtils::Exception(fmt::format("What's-new item {} cannot be written: its {} holds a character that "
                                              "XML cannot carry",
                                              Item->ID, Field));
    W.WriteTagOpen(I.RootName);
    W.WriteFullElement(I.ID, Item->ID);
    W.WriteFullElement(I.Date, DateText(Item->Date), true);
    // Enum values map back to the same one-letter codes Parse reads, so a written file parses to
    // the same change type and priority.
    W.WriteFullElement(I.ChangeType, Consts->ChangeTypes->GetItemID(Item->ChangeType), true);
    W.WriteFullElement(I.HelpContextID, Item->HelpContextID);
    W.WriteFullElement(I.Version, Item->Version, true);
    W.WriteFullElement(I.Description, W.CreateCDATA(Item->Description), false);
    W.WriteFullElement(I.Priority, Consts->Priorities->GetItemID(Item->Priority), true);
    W.WriteFullElement(I.Module, Item->ModuleID, true);
    W.WriteTagClose(I.RootName);
  }
  W.WriteTagClose(X.Items.RootName);
  W.WriteTagClose(X.RootName);
  return W.Output();
}

void TVEXAWhatsNewParser::SaveToFile(const TVEXAWhatsNew& WhatsNew, const std::string& Filename,
                                     bool Compressed) {
  // ToXml runs before the file is created, so an item that cannot be written raises before any
  // file is touched.
  Classes::TStringStream Xml(ToXml(WhatsNew));
  Classes::TFileStream Out(Filename, Classes::fmCreate);
  if (Compressed) {
    Classes::TMemoryStream Zipped;
    VEXA::Compression::TVEXACompression::CompressStream(&Xml, &Zipped, ZipCompressionID);
    Out.WriteString(Zipped.View());
  } else {
    Out.WriteString(Xml.DataString());
  }
}

}  // namespace VEXA::WhatsNew::Parser
