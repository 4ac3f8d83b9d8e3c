/*
 * Runs three round trips through the data folder. A settings section is declared, filled, written
 * to an XML file and read back into a new object. Release notes are saved and parsed again, then
 * sorted. Those notes are written to a CSV file and read back by column name. Each read uses a
 * fresh object, so every printed value comes from a file rather than from the object that wrote
 * it.
 */
#include <ostream>

#include "Demo.h"
#include "VEXAShared/RTL/DateUtils.h"
#include "VEXAShared/RTL/SysUtils.h"
#include "VEXAShared/VEXA.CSV.Reader.h"
#include "VEXAShared/VEXA.CSV.Writer.h"
#include "VEXAShared/VEXA.DataList.h"
#include "VEXAShared/VEXA.WhatsNew.Consts.h"
#include "VEXAShared/VEXA.WhatsNew.Parser.h"

namespace Demo {

namespace {

using namespace VEXA::DataList;
using namespace VEXA::WhatsNew::PersistentObjects;
using VEXA::WhatsNew::Parser::TVEXAWhatsNewParser;

// The writer and the reader both declare their items here, so both hold the same names and
// defaults.
void DeclareApplicationSection(TVEXADataList& L) {
  L.AddConfigItem("UseChartNumber", "Identify patients by chart number", false);
  L.AddConfigItem("PracticeName", "Name printed on statements", "");
  L.AddConfigItem("StatementDays", "Days between statements", 30);
  // The Encrypted flag is set on the returned item; such values are shown masked below.
  L.AddConfigItem("ClearingHousePassword", "Password of the clearing-house account", "")->Encrypted = true;
}

}  // namespace

void DemoConfig(TDemoContext& Ctx) {
  std::ostream& Out = *Ctx.Out;
  const std::string Settings = Ctx.DataDir + "/settings.xml";
  // Encrypted settings are sealed with a key of the demo's own, not the user's.
  TVEXADataListCipher::SetKeyFileName(Ctx.DataDir + "/datalist.key");

  {
    // This block destroys the writing object before a new one reads the same file.
    TVEXADataListXml Section("Application", Settings, "Settings", "DataLists");
    DeclareApplicationSection(Section);
    Section.LookUp("UseChartNumber")->SetAsBoolean(true);
    Section.LookUp("PracticeName")->SetAsString("Riverside Family Practice\r\nSuite 200");
    Section.LookUp("StatementDays")->SetAsInteger(45);
    Section.LookUp("ClearingHousePassword")->SetAsString("s3cret-demo");
    Section.WriteConfigToStorage();
  }
  // A new object for reading, declared the same way, so the values shown come from settings.xml.
  TVEXADataListXml Section("Application", Settings, "Settings", "DataLists");
  DeclareApplicationSection(Section);
  Section.ReadConfigFromStorage();
  Out << "Configuration section \"" << Section.ConfigName() << "\" written to and read back from " << Settings
      << ":\n";
  for (const TVEXADataListItem* I : Section.Items()) {
    // Shows one star per character, which reveals only the value's length.
    std::string Shown = I->Encrypted ? std::string(I->Value().size(), '*') : I->Value();
    // "\r\n" in a value becomes " / ", which keeps a two-line practice name on one output line.
    Out << "  " << I->ItemName << " = "
        << SysUtils::StringReplace(Shown, "\r\n", " / ", SysUtils::rfReplaceAll)
        << (I->Encrypted ? "   (stored encrypted)" : "") << "\n";
  }
  Out << "  chart numbers in use: " << (Section.LookUp("UseChartNumber")->GetAsBoolean() ? "yes" : "no")
      << "\n";

  // Release notes: export compressed, import again, show them sorted.
  TVEXAWhatsNew Notes;
  Notes.ItemList->Add(101, "Statements can be sent by e-mail", "1.0.0.1", DateUtils::EncodeDate(2024, 3, 1),
                      wnctNew, wnprHigh, "Billing", 0);
  Notes.ItemList->Add(102, "faster patient search", "1.0.0.1", DateUtils::EncodeDate(2024, 2, 12),
                      wnctImproved, wnprNormal, "Common", 0);
  Notes.ItemList->Add(103, "Age shown for patients born on 29 February", "1.0.0.1",
                      DateUtils::EncodeDate(2024, 2, 12), wnctFix, wnprHigh, "Common", 0);
  auto* Consts = VEXA::WhatsNew::Consts::VEXAWhatsNewConsts();
  const std::string Dat = Ctx.DataDir + "/" + Consts->CompressedFileName;
  TVEXAWhatsNewParser::SaveToFile(Notes, Dat, true);
  TVEXAWhatsNew Imported;
  TVEXAWhatsNewParser::ParseFile(Dat, &Imported, nullptr);
  // Sorted before printing, so the order differs from the order the notes were added in.
  Imported.SortItems();
  // Items 101 and 103 were added as wnprHigh and item 102 as wnprNormal, so this prints "2 high, 1
  // normal".
  const auto Counts = Imported.ItemList->GetPriorityCounts();
  Out << "What's new (exported to and imported from " << Dat << "): " << Counts[wnprHigh] << " high, "
      << Counts[wnprNormal] << " normal\n";
  for (const TVEXAWhatsNewItem* I : *Imported.ItemList)
    Out << "  [" << I->ModuleID << "] " << SysUtils::FormatDateTime("mm/dd/yyyy", I->Date) << " "
        << Consts->ChangeTypes->GetItemName(I->ChangeType) << ": " << I->Description << "\n";

  // The same notes as a spreadsheet file, read back by column name.
  const std::string Csv = Ctx.DataDir + "/whatsnew.csv";
  {
    // The writer lives in its own block so the file is finished before the reader loads it; 3
    // matches the three column names.
    VEXA::CSV::Writer::TVEXACSVWriterFile W(Csv, 3, {"Module", "Type", "Description"});
    for (const TVEXAWhatsNewItem* I : *Imported.ItemList)
      W.AddRow({I->ModuleID, Consts->ChangeTypes->GetItemName(I->ChangeType), I->Description});
  }
  VEXA::CSV::Reader::TVEXACSVReader R;
  R.LoadFromFile(Csv, true);
  // The count subtracts the header line. Three notes give 4 records, so this prints 3 rows.
  Out << "CSV export " << Csv << ": " << R.RecordCount() - 1 << " rows; first description: \""
      << R.GetValue("description") << "\"\n";
}

}  // namespace Demo
