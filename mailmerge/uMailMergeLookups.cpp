/*
 * Reads the records a merge draws on, either through the patient data module's datasets or by one
 * parameterised statement on the query layer, and returns the first row as a TRow keyed by
 * upper-cased column name. FirstRow opens, copies and closes its query, so no dataset stays open
 * after a lookup. A missing record, column or null value reads as "", 0 or a zero date, so callers
 * can fill fields without checks. Only a missing patient throws.
 */
#include "mailmerge/uMailMergeLookups.h"

#include "VEXAShared/RTL/SysUtils.h"
#include "VEXAShared/VEXA.ConstHelper.h"
#include "domain/PatientLib.h"
#include "server/uVEXADatabaseAbstractLayer.h"

namespace uMailMergeLookups {

using namespace uVEXADatabaseAbstractLayer;
using VEXA::ServiceValue::TValue;

namespace {

// Upper-cases only the bytes 'a' to 'z', by subtracting 32; every other byte, including each byte
// of a UTF-8 sequence, passes through unchanged. This makes "Street" and "STREET" the same key for
// Set and Find.
std::string Upper(std::string S) {
  for (char& C : S)
    if (C >= 'a' && C <= 'z') C = static_cast<char>(C - 32);
  return S;
}

// Runs Sql with the integer parameters and returns its first row (empty when none).
TRow FirstRow(const char* Name, const std::string& Sql, std::initializer_list<std::pair<const char*, TValue>> Params) {
  // The query is closed right after its current row is copied. A statement that returns nothing
  // gives an empty row, because CurrentRow finds the dataset at its end.
  TVEXAAbstractQuery Q(Name);
  Q.SetSQLText(Sql);
  for (const auto& [ParamName, Value] : Params) Q.ParamByName(ParamName)->SetValue(Value);
  Q.Open();
  TRow Row = CurrentRow(Q);
  Q.Close();
  return Row;
}

// ParamByName takes a TValue; the int is widened to int64_t to build one.
TValue Int(int V) {
  return TValue(static_cast<int64_t>(V));
}

}  // namespace

// Every accessor goes through Find. It upper-cases the asked name the same way Set upper-cases
// stored names, so any spelling of case matches.
const TValue* TRow::Find(const std::string& Column) const {
  auto It = FValues.find(Upper(Column));
  return It == FValues.end() ? nullptr : &It->second;
}

bool TRow::IsNull(const std::string& Column) const {
  const TValue* V = Find(Column);
  return V == nullptr || V->IsNull();
}

std::string TRow::AsString(const std::string& Column) const {
  const TValue* V = Find(Column);
  // A column that is absent and a column that is null both give "". So an empty row and a row
  // whose column is null look the same to callers.
  if (V == nullptr || V->IsNull()) return "";
  return V->AsString();
}

int TRow::AsInteger(const std::string& Column) const {
  const TValue* V = Find(Column);
  if (V == nullptr || V->IsNull()) return 0;
  // The value is narrowed to int; a null or absent column gives 0.
  return static_cast<int>(V->AsInteger());
}

System::TDateTime TRow::AsDateTime(const std::string& Column) const {
  const TValue* V = Find(Column);
  // A zero TDateTime stands in for a missing or null date.
  if (V == nullptr || V->IsNull()) return 0;
  return V->AsDateTime();
}

double TRow::AsFloat(const std::string& Column) const {
  const TValue* V = Find(Column);
  if (V == nullptr || V->IsNull()) return 0;
  return V->AsFloat();
}

void TRow::Set(const std::string& Column, const TValue& Value) {
  // A later column whose name differs only in case overwrites an earlier one. For that reason the
  // joined statements below alias clashing columns (EmployerRecordID, InsuredPatientID,
  // MainPhoneNumber).
  FValues[Upper(Column)] = Value;
}

TRow CurrentRow(TVEXADataSet& DataSet) {
  TRow Row;
  // Only the record under the cursor is copied, and the cursor is not moved. An inactive dataset,
  // or one at its end, gives an empty row.
  if (DataSet.Active() && !DataSet.Eof())
    for (int I = 0; I < DataSet.FieldCount(); ++I) Row.Set(DataSet.Fields(I)->FieldName(), DataSet.Fields(I)->Value());
  return Row;
}

TRow LookupPatient(datPatientData::TdatPatientData& Data, int PatientID) {
  // The patient is the one required record; every other lookup degrades to an empty row.
  if (!Data.LookupPatient(PatientID))
    throw SysUtils::Exception("Mail merge: patient " + std::to_string(PatientID) + " not found");
  return CurrentRow(Data.Patient());
}

TRow LookupPatientAddress(datPatientData::TdatPatientData& Data, int PatientAddressID) {
  // An ID of 0 returns at once, with no lookup through the data module.
  if (PatientAddressID == 0 || !Data.LookupPatientAddress(PatientAddressID)) return {};
  return CurrentRow(Data.PatientAddress());
}

TRow LookupPatientPhoneNumber(datPatientData::TdatPatientData& Data, int PatientPhoneNumberID) {
  if (PatientPhoneNumberID == 0 || !Data.LookupPatientPhoneNumber(PatientPhoneNumberID)) return {};
  return CurrentRow(Data.PatientPhoneNumber());
}

TRow LookupPatientEmployment(int PatientID, System::TDateTime Date) {
  // The date condition comes from PatientLib::GenHistDateSQL on the start and end columns.
  // Ordering by StartDate descending means that when several employments match Date, FirstRow
  // keeps the latest-started one.
  return FirstRow("qryMMEmployment",
                  "SELECT h.Employer, e.EmployerID AS EmployerRecordID, e.EmployerName, e.Street, e.Street2, "
                  "e.City, e.State, e.Zipcode, e.PhoneNumber, e.PhoneExtension, e.FaxNumber\r\n"
                  "FROM PatEmpHi h LEFT JOIN EMPLOYERS e ON e.EmployerID = h.EmployerID\r\n"
                  "WHERE h.PatientID = :PatientID AND " + PatientLib::GenHistDateSQL("h.StartDate", "h.EndDate", Date) +
                      "\r\n"
                  "ORDER BY h.StartDate DESC",
                  {{"PatientID", Int(PatientID)}});
}

TRow LookupPatientInsurance(int PatientID, int Order) {
  // An order below 1 (for example 0) returns an empty row without running the statement.
  if (Order < 1) return {};
  // Only history rows with no EndDate count, and OrderID picks the policy line within them.
  // FirstRow keeps whichever matching row comes first.
  return FirstRow("qryMMInsurance",
                  "SELECT l.OrderID, l.RelationshipToInsured, i.PatientID AS InsuredPatientID, i.ClaimIDNumber, "
                  "i.GroupNumber, i.Copay, i.IsPercent, c.InsuranceName, a.Street, a.Street2, a.City, a.State, "
                  "a.Zipcode, f.PhoneNumber\r\n"
                  "FROM PatInsHi h\r\n"
                  "JOIN PatInsLi l ON l.PatientInsuranceHistoryID = h.PatientInsuranceHistoryID\r\n"
                  "JOIN PatIns i ON i.PatientInsuranceID = l.PatientInsuranceID\r\n"
                  "JOIN InsComp c ON c.InsuranceID = i.InsuranceID\r\n"
                  "LEFT JOIN InsAddr a ON a.InsuranceAddressID = c.ClaimAddressID\r\n"
                  "LEFT JOIN InsFone f ON f.InsurancePhoneNumberID = c.MainPhoneNumberID\r\n"
                  "WHERE h.PatientID = :PatientID AND l.OrderID = :OrderID AND h.EndDate IS NULL",
                  {{"PatientID", Int(PatientID)}, {"OrderID", Int(Order)}});
}

TRow LookupPolicyHolder(int PatientID) {
  return FirstRow("qryMMPolicyHolder",
                  "SELECT p.FirstName, p.MiddleName, p.LastName, p.Sex, p.SocialSecurity, p.BirthDate, "
                  "f.PhoneNumber AS MainPhoneNumber\r\n"
                  "FROM Patients p LEFT JOIN PatFone f ON f.PatientPhoneNumberID = p.MainPhoneID\r\n"
                  "WHERE p.PatientID = :PatientID",
                  {{"PatientID", Int(PatientID)}});
}

TRow LookupOffice() {
  // FIRST 1 limits the result to a single Office row; the statement takes no parameters.
  return FirstRow("qryMMOffice",
                  "SELECT FIRST 1 OfficeName, Street, Street2, City, State, Zipcode, PhoneNumber, FaxNumber FROM Office",
                  {});
}

TRow LookupDoctor(int DoctorID, bool WithSignature) {
  return FirstRow("qryMMDoctor",
                  std::string("SELECT NamePrefix, FirstName, MiddleName, LastName, NameSuffix, NameAlias, PINNumber, "
                              "NPINumber, DEANumber") +
                      (WithSignature ? ", DoctorSignature" : "") + " FROM Doctors\r\nWHERE DoctorID = :DoctorID",
                  {{"DoctorID", Int(DoctorID)}});
}

TRow LookupReferDoctor(int ReferDoctorID) {
  return FirstRow("qryMMReferDoc",
                  "SELECT d.NamePrefix, d.FirstName, d.MiddleName, d.LastName, d.NameSuffix, d.NameAlias, "
                  "l.ReferLocationName, l.Street, l.Street2, l.City, l.State, l.Zipcode, l.PhoneNumber, l.FaxNumber\r\n"
                  "FROM ReferDoc d LEFT JOIN ReferLoc l ON l.ReferLocationID = d.ReferLocationID\r\n"
                  "WHERE d.ReferDoctorID = :ReferDoctorID",
                  {{"ReferDoctorID", Int(ReferDoctorID)}});
}

TRow LookupLocation(int LocationID) {
  return FirstRow("qryMMLocation", "SELECT LocationName FROM Location\r\nWHERE LocationID = :LocationID",
                  {{"LocationID", Int(LocationID)}});
}

std::string SexName(const std::string& Code) {
  // An empty code returns "" before the constant list is consulted. The two functions below pass
  // every code straight to GetItemName.
  if (Code.empty()) return "";
  return VEXA::ConstHelper::CommonConsts::Instance()->Sex->GetItemName(Code);
}

std::string MaritalStatusName(const std::string& Code) {
  return PatientLib::PatientConstsShared()->MaritalStatus->GetItemName(Code);
}

std::string RelationshipName(const std::string& Code) {
  return PatientLib::PatientConstsShared()->RelationshipToInsured->GetItemName(Code);
}

std::string CopayText(const TRow& Insurance) {
  // Only the exact text "T" means a percentage. Any other value, including a null or missing
  // IsPercent, is formatted as money.
  return PatientLib::BuildPatientCopay(Insurance.AsFloat("Copay"), Insurance.AsString("IsPercent") == "T");
}

}  // namespace uMailMergeLookups
