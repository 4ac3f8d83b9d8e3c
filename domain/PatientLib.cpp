/*
 * Builds the patient and insurance code lists, joins name and address parts into display strings,
 * looks up a patient's name, number, age and sex, and writes a SQL condition for dated history
 * rows. The two code-list groups are created lazily by their accessors on first call and deleted
 * by Finalization. Lookups either open their own query by patient id or read the current row of a
 * dataset the caller passes in. Age text picks years, months or days from the same date pair, in
 * long, sentence or short form.
 */
#include "domain/PatientLib.h"

#include "VEXAClient/uVEXAGlobals.h"
#include "VEXAClient/uVEXALogin.h"
#include "VEXAShared/RTL/DateUtils.h"
#include "VEXAShared/RTL/SysUtils.h"
#include "VEXAShared/VEXA.ConstHelper.h"
#include "VEXAShared/VEXA.DataList.h"
#include "VEXAShared/VEXA.FormatSettings.h"
#include "VEXAShared/VEXA.Lib.h"
#include "domain/PatientLib.Resources.h"

namespace PatientLib {

namespace R = Resources;
using uVEXADatabaseAbstractLayer::TVEXAAbstractQuery;

namespace {

// Passed as the unit name to SysUtils::Assert in FillSignatureComboBox.
constexpr const char* UnitNameText = "PatientLib";

// Owned here. A value of nullptr means the list group has not been built yet, or has been freed by
// Finalization.
TPatientConstsShared* GPatientConstsShared = nullptr;
TInsuranceConsts* GInsuranceConsts = nullptr;

struct TCodeText {
  const char* Code;
  const char* Text;
};

// Stores each row under its bare code and shows it as "code - text", so {"HM", "Health Maintenance
// Organization (HMO)"} displays as "HM - Health Maintenance Organization (HMO)". AddItem's return
// value is discarded, so these lists get no named members.
void AddCodedItems(TVEXAConstListStr& List, std::initializer_list<TCodeText> Rows) {
  for (const TCodeText& Row : Rows) List.AddItem(Row.Code, std::string(Row.Code) + " - " + Row.Text);
}

// Opens the patient's row with one of the product's statements (the id is an integer, written
// into the text as the product does); raises when there is none.
void OpenPatient(TVEXAAbstractQuery& Query, const char* Columns, int32_t PatientID) {
  // Columns is copied into the statement as given. PatientID is written as integer text, so 42
  // gives "... FROM Patients WHERE PatientID = 42".
  Query.SetSQLText(std::string("SELECT ") + Columns + " FROM Patients WHERE PatientID = " +
                   SysUtils::IntToStr(PatientID));
  Query.Open();
  // Eof right after Open means no row matched the id. Callers read the current row only after this
  // check has passed.
  if (Query.Eof()) throw SysUtils::Exception(R::_sCouldNotFindPatient);
}

}  // namespace

// ---- Vocabularies -------------------------------------------------------------------------------

TPatientConstsSharedMaritalStatus::TPatientConstsSharedMaritalStatus() {
  // Each AddItem result is kept in its named member. "S" already belongs to Single, so Separated
  // is stored under "L".
  Divorced = AddItem("D", R::_sMaritalDivorced);
  Married = AddItem("M", R::_sMaritalMarried);
  Single = AddItem("S", R::_sMaritalSingle);
  Unknown = AddItem("U", R::_sMaritalUnknown);
  Widowed = AddItem("W", R::_sMaritalWidowed);
  Separated = AddItem("L", R::_sMaritalSeparated);
}

TPatientConstsSharedEmploymentStatus::TPatientConstsSharedEmploymentStatus() {
  Employed = AddItem("E", R::_sEmploymentEmployed);
  FullTimeStudent = AddItem("F", R::_sEmploymentFullTimeStudent);
  PartTimeStudent = AddItem("P", R::_sEmploymentPartTimeStudent);
  Retired = AddItem("R", R::_sEmploymentRetired);
  Unemployed = AddItem("U", R::_sEmploymentUnemployed);
}

TPatientConstsSharedRelationshipToInsured::TPatientConstsSharedRelationshipToInsured() {
  Child = AddItem("C", R::_sRelationshipChild);
  Other = AddItem("O", R::_sRelationshipOther);
  // "L" is the stored code for Self_. "S" is used by Spouse in this list.
  Self_ = AddItem("L", R::_sRelationshipSelf);
  Spouse = AddItem("S", R::_sRelationshipSpouse);
}

TPatientConstsSharedConfedentialCommPrefs::TPatientConstsSharedConfedentialCommPrefs() {
  NoPreference = AddItem("N", R::_sCommPrefNoPreference);
  PatientPortal = AddItem("W", R::_sCommPrefPatientPortal);
  Phone = AddItem("P", R::_sCommPrefPhone);
  Mail = AddItem("M", R::_sCommPrefMail);
}

// The four sub-lists are built together with the group and owned by unique_ptr, so deleting the
// group frees all of them.
TPatientConstsShared::TPatientConstsShared()
    : MaritalStatus(std::make_unique<TPatientConstsSharedMaritalStatus>()),
      EmploymentStatus(std::make_unique<TPatientConstsSharedEmploymentStatus>()),
      RelationshipToInsured(std::make_unique<TPatientConstsSharedRelationshipToInsured>()),
      ConfedentialCommPrefs(std::make_unique<TPatientConstsSharedConfedentialCommPrefs>()) {}

// Unlike the two coded lists below, these items show their bare text without the code prefix.
TInsuranceTypes::TInsuranceTypes() {
  WorkersComp = AddItem("B", "Worker's Comp");
  Medicare = AddItem("C", "Medicare");
  Medicaid = AddItem("D", "Medicaid");
  Champus = AddItem("H", "Champus");
  ChampVA = AddItem("V", "ChampVA");
  Commercial = AddItem("F", "Commercial");
  BlueCrossBlueShield = AddItem("G", "Blue Cross Blue Shield");
  FECABlackLung = AddItem("Y", "FECA Black Lung");
  HMO = AddItem("I", "HMO");
  Other = AddItem("Z", "Other");
}

TInsuranceInsuranceTypeCode::TInsuranceInsuranceTypeCode() {
  AddCodedItems(*this, {{"AP", "Auto Insurance Policy"},
                        {"C1", "Commercial"},
                        {"CP", "Medicare Conditionally Primary"},
                        {"GP", "Group Policy"},
                        {"HM", "Health Maintenance Organization (HMO)"},
                        {"IP", "Individual Policy"},
                        {"LD", "Long Term Policy"},
                        {"LT", "Litigation"},
                        {"MB", "Medicare Part B"},
                        {"MC", "Medicaid"},
                        {"MI", "Medigap Part B"},
                        {"OT", "Other"},
                        {"PP", "Personal Payment (Cash - No Insurance)"},
                        {"SP", "Supplemental Policy"}});
}

TInsuranceInsuranceTypeCodeMSP::TInsuranceInsuranceTypeCodeMSP() {
  AddCodedItems(
      *this,
      {{"12", "Medicare Secondary Working Aged Beneficiary or Spouse with Employer Group Health Plan"},
       {"13", "Medicare Secondary End-Stage Renal Disease Beneficiary"},
       {"14", "Medicare Secondary, No-fault Insurance including Auto is Primary"},
       {"15", "Medicare Secondary Worker's Compensation"},
       {"16", "Medicare Secondary Public Health Service (PHS) or Other Federal Agency"},
       {"41", "Medicare Secondary Black Lung"},
       {"42", "Medicare Secondary Veteran's Administration"},
       {"43", "Medicare Secondary Disabled Beneficiary Under Age 65 with Large Group Health Plan"},
       {"47", "Medicare Secondary, Other Liability Insurance is Primary"}});
}

TInsuranceConditionType::TInsuranceConditionType() {
  AutoAccident = AddItem("A", "Auto Accident");
  Employment = AddItem("E", "Employment");
  OtherAccident = AddItem("O", "Other Accident");
  LastMenstrualPeriod = AddItem("L", "Last Menstrual Period");
}

TInsuranceConsts::TInsuranceConsts()
    : InsuranceTypes(std::make_unique<TInsuranceTypes>()),
      InsuranceTypeCodes(std::make_unique<TInsuranceInsuranceTypeCode>()),
      InsuranceTypeCodesMSP(std::make_unique<TInsuranceInsuranceTypeCodeMSP>()),
      ConditionTypes(std::make_unique<TInsuranceConditionType>()) {}

// The first call builds the group. Later calls return the same object until Finalization, after
// which the next call builds a new one.
TPatientConstsShared* PatientConstsShared() {
  if (GPatientConstsShared == nullptr) GPatientConstsShared = new TPatientConstsShared();
  return GPatientConstsShared;
}

TInsuranceConsts* InsuranceConsts() {
  if (GInsuranceConsts == nullptr) GInsuranceConsts = new TInsuranceConsts();
  return GInsuranceConsts;
}

// Nothing is set up here. Both groups are built on first use by their accessors.
void Initialization() {}

// Both pointers are reset after delete, so a later accessor call builds a fresh group. Any pointer
// handed out earlier must not be used after this call.
void Finalization() {
  delete GInsuranceConsts;
  GInsuranceConsts = nullptr;
  delete GPatientConstsShared;
  GPatientConstsShared = nullptr;
}

void FillSignatureComboBox(Classes::TStrings* Codes, Classes::TStrings* Names, bool IncludeProvider) {
  // Both lists must be given. They are cleared and then filled in parallel, so Codes[i] always
  // pairs with Names[i]: three entries, or four when IncludeProvider adds "P".
  SysUtils::Assert(Codes != nullptr && Names != nullptr, "Codes and Names must be given", UnitNameText);
  Codes->Clear();
  Names->Clear();
  auto Add = [&](const char* Code, const char* Name) {
    Codes->Add(Code);
    Names->Add(Name);
  };
  Add("B", R::_sSignatureLeaveBlank);
  Add("N", R::_sSignaturePrintName);
  Add("S", R::_sSignatureOnFile);
  if (IncludeProvider) Add("P", R::_sSignatureProvider);
}

// ---- Names, addresses, copays -------------------------------------------------------------------

std::string BuildPatientName(std::string_view FirstName, std::string_view MiddleName, std::string_view LastName,
                             std::string_view GoByName) {
  // The order and spacing of the name parts are decided by VEXALib::BuildName.
  return VEXA::Lib::VEXALib::BuildName(FirstName, MiddleName, LastName, GoByName);
}

std::string BuildPatientName(const TPatientRecord& Patient) {
  return BuildPatientName(Patient.FirstName, Patient.MiddleName, Patient.LastName, Patient.GoByName);
}

std::string BuildPatientNameFirstNameFirst(std::string_view FirstName, std::string_view MiddleName,
                                           std::string_view LastName) {
  return VEXA::Lib::VEXALib::BuildPrettyName(FirstName, MiddleName, LastName);
}

std::string BuildPatientNameFirstNameFirst(const TPatientRecord& Patient) {
  return BuildPatientNameFirstNameFirst(Patient.FirstName, Patient.MiddleName, Patient.LastName);
}

std::string BuildSingleLineAddress(std::string_view Street, std::string_view Street2, std::string_view City,
                                   std::string_view State, std::string_view Zip) {
  std::string Result;
  // Each part is trimmed, blank parts are skipped, and the rest are joined with ", ". For example,
  // ("A", "  ", "B", "C", "") gives "A, B, C".
  for (std::string_view Part : {Street, Street2, City, State, Zip}) {
    std::string Trimmed = SysUtils::Trim(Part);
    if (Trimmed.empty()) continue;
    if (!Result.empty()) Result += ", ";
    Result += Trimmed;
  }
  return Result;
}

std::string BuildPatientCopay(double Amount, bool IsPercent) {
  using VEXA::FormatSettings::VEXAFormatSettings;
  // Formatting of percent or currency comes from the shared format settings, so the output follows
  // their locale rules.
  return IsPercent ? VEXAFormatSettings::FormatPercent(Amount) : VEXAFormatSettings::FormatCurrency(Amount);
}

std::string IDAndName(int32_t ID, std::string_view Name) {
  // For example, (7, "X") gives "7 - X".
  return SysUtils::IntToStr(ID) + " - " + std::string(Name);
}

std::string IDAndName(int32_t ID, std::string_view FirstName, std::string_view MiddleName, std::string_view LastName,
                      std::string_view GoByName) {
  return IDAndName(ID, BuildPatientName(FirstName, MiddleName, LastName, GoByName));
}

// ---- Lookups ------------------------------------------------------------------------------------

bool UseChartNumberSetting() {
  uVEXAGlobals::TVEXAGlobals* Globals = uVEXAGlobals::VEXAGlobals();
  // False when there is no global object, no login, or no logged-in user, so no config lookup is
  // tried in those cases.
  if (Globals == nullptr || !Globals->Login || !Globals->Login->LoggedIn()) return false;
  VEXA::DataList::TVEXADataList* Section = nullptr;
  try {
    Section = Globals->Login->LookUpConfig("Application");
  } catch (const SysUtils::Exception&) {
    return false;  // a host without the product's sections
  }
  VEXA::DataList::TVEXADataListItem* Item = Section->LookUp("UseChartNumber");
  // True only when the item exists and reads as boolean true. A missing item counts as false.
  return Item != nullptr && Item->GetAsBoolean();
}

std::string LookupPatientName(int32_t PatientID) {
  // An id of 0 gives "No Person Selected" here. The overloads below give "No Patient Selected" for
  // the same id.
  if (PatientID == 0) return R::_sNoPersonSelected;
  std::string Name, Number;
  // UseChartNumber is passed as false because only the name is returned. This skips reading the
  // config setting, and no dataset is given, so a query is opened.
  LookupPatientNameAndNumber(nullptr, PatientID, Name, Number, false);
  return Name;
}

void LookupPatientNameAndNumber(TVEXADataSet* DataSet, int32_t PatientID, std::string& Name, std::string& Number) {
  if (PatientID == 0) {
    Name = R::_sNoPatientSelected;
    Number = R::_sNotAvailable;
    return;
  }
  // The chart-number setting is read anew on every call through this overload.
  LookupPatientNameAndNumber(DataSet, PatientID, Name, Number, UseChartNumberSetting());
}

void LookupPatientNameAndNumber(TVEXADataSet* DataSet, int32_t PatientID, std::string& Name, std::string& Number,
                                bool UseChartNumber) {
  if (PatientID == 0) {
    Name = R::_sNoPatientSelected;
    Number = R::_sNotAvailable;
    return;
  }
  // The query is created even when a dataset is given, but it is opened only when DataSet is null.
  TVEXAAbstractQuery Query("qryPatientName");
  TVEXADataSet* Source = DataSet;
  if (Source == nullptr) {
    OpenPatient(Query, "PatientID, ChartNumber, LastName, FirstName, MiddleName, GoByName", PatientID);
    Source = &Query;
  } else if (!Source->Active() || Source->Eof()) {
    throw SysUtils::Exception(R::_sCouldNotFindPatient);
  }
  // The source must have FirstName, MiddleName, LastName and GoByName columns, plus ChartNumber
  // when UseChartNumber is set.
  Name = BuildPatientName(Source->FieldByName("FirstName")->AsString(), Source->FieldByName("MiddleName")->AsString(),
                          Source->FieldByName("LastName")->AsString(), Source->FieldByName("GoByName")->AsString());
  if (UseChartNumber) {
    Number = SysUtils::Trim(Source->FieldByName("ChartNumber")->AsString());
    // A chart number that is blank after trimming is shown as "N/A".
    if (Number.empty()) Number = R::_sNotAvailable;
  } else {
    // Without chart numbers, the number is the id itself, so 42 gives "42".
    Number = SysUtils::IntToStr(PatientID);
  }
}

std::string LookupPatientAgeAndSex(int32_t PatientID, TDateTime AsOf) {
  TVEXAAbstractQuery Query("qryPatientAgeAndSex");
  // Opens only the columns that the dataset overload reads, and raises if the id has no row.
  OpenPatient(Query, "PatientID, ChartNumber, Sex, BirthDate", PatientID);
  return LookupPatientAgeAndSex(Query, AsOf);
}

std::string LookupPatientAgeAndSex(TVEXADataSet& DataSet, TDateTime AsOf) {
  if (!DataSet.Active() || DataSet.Eof()) throw SysUtils::Exception(R::_sCouldNotFindPatient);
  // An AsOf of 0 means today's date.
  if (AsOf == 0) AsOf = DateUtils::Date();
  return AgeAndSexStr(DataSet.FieldByName("BirthDate")->AsDateTime(), AsOf, DataSet.FieldByName("Sex")->AsString());
}

std::string AgeAndSexStr(TDateTime BirthDate, TDateTime AsOf, std::string_view Sex) {
  // The Sex code is turned into its display name through the common Sex list and placed after the
  // long age, giving for example "5 years old" followed by that name.
  return CalcAgeStrLong(BirthDate, AsOf) + " " +
         VEXA::ConstHelper::CommonConsts::Instance()->Sex->GetItemName(std::string(Sex));
}

// ---- Age in words ---------------------------------------------------------------------------------

std::string CalcAgeStrLong(TDateTime BirthDate, TDateTime AsOf) {
  return InternalCalcAgeStr(BirthDate, AsOf, false, false);
}

std::string CalcAgeStrSentence(TDateTime BirthDate, TDateTime AsOf) {
  return InternalCalcAgeStr(BirthDate, AsOf, false, true);
}

std::string CalcAgeStrShort(TDateTime BirthDate, TDateTime AsOf) {
  return InternalCalcAgeStr(BirthDate, AsOf, true, false);
}

std::string InternalCalcAgeStr(TDateTime BirthDate, TDateTime AsOf, bool Short, bool Sentence) {
  // A BirthDate of 0 means no birth date, and gives an empty string.
  if (BirthDate == 0) return "";
  auto Unit = [&](const char* ShortText, const char* SentenceText, const char* LongText) {
    // Short wins over Sentence. When neither is set, the long form is used.
    return std::string(Short ? ShortText : Sentence ? SentenceText : LongText);
  };
  // Two or more whole years are shown as years. Below that, a count of at least one month is shown
  // as months, so 18 months gives "18 months old". Anything under a month is shown as days.
  const int Years = DateUtils::YearsBetween(AsOf, BirthDate);
  if (Years >= 2)
    return SysUtils::IntToStr(Years) + " " + Unit(R::_sAgeYearsShort, R::_sAgeYearSentence, R::_sAgeYearsLong);
  const int Months = VEXA::Lib::VEXALib::MonthsBetween(AsOf, BirthDate);
  if (Months >= 1)
    return SysUtils::IntToStr(Months) + " " +
           Unit(R::_sAgeMonthsShort, R::_sAgeMonthSentence, R::_sAgeMonthsLong);
  const int Days = DateUtils::DaysBetween(AsOf, BirthDate);
  // Exactly one day gives "1 dy" in short form and "1 day old" otherwise. Zero days gives "0 days
  // old" in long form.
  if (Days == 1) return std::string("1 ") + (Short ? R::_sAgeOneDayShort : R::_sAgeDaySentence);
  return SysUtils::IntToStr(Days) + " " + Unit(R::_sAgeDaysShort, R::_sAgeDaySentence, R::_sAgeDaysLong);
}

// ---- Dated history rows -----------------------------------------------------------------------------

std::string GenHistDateSQL(std::string_view StartColumn, std::string_view EndColumn, TDateTime ADate) {
  // The date is written as mm/dd/yyyy and quoted by QuotedStr, so the comparison uses a date
  // literal in that text form.
  const std::string D = SysUtils::QuotedStr(SysUtils::FormatDateTime("mm/dd/yyyy", ADate));
  const std::string S(StartColumn), E(EndColumn);
  // Matches rows whose start is on or before the date and whose end is on or after it (both ends
  // inclusive), or whose end is NULL. The column names are inserted as given, for example "((S <=
  // 'D' AND E >= 'D') OR (S <= 'D' AND E IS NULL))".
  return "((" + S + " <= " + D + " AND " + E + " >= " + D + ") OR (" + S + " <= " + D + " AND " + E +
         " IS NULL))";
}

}  // namespace PatientLib
