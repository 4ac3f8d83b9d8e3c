/*
 * Assembles a one-patient summary and runs the patient search. BuildPatientSummary reads the
 * patient row through TdatPatientData, then the address, phones, the policies in force on a date
 * and the two balance rows. Each of these comes from one of that object's lookups, whose open
 * query it reads through the matching accessor right after the lookup succeeds. The helpers in the
 * anonymous namespace each copy one current row into a result struct. FindPatients runs its own
 * query and does not use TdatPatientData.
 */
#include "domain/PatientSummary.h"

#include "VEXAShared/RTL/SysUtils.h"
#include "VEXAShared/VEXA.FormatSettings.h"
#include "domain/PatientLib.h"

namespace PatientSummary {

using uVEXADatabaseAbstractLayer::TVEXAAbstractQuery;

namespace {

// Copies the current row of a phone query; only the number is reshaped, through the application's
// phone mask.
TPhone PhoneOf(TVEXAAbstractQuery& Q) {
  TPhone Phone;
  Phone.PatientPhoneNumberID = Q.FieldByName("PatientPhoneNumberID")->AsInteger();
  Phone.PhoneType = Q.FieldByName("PhoneType")->AsString();
  Phone.PhoneNumber = VEXA::FormatSettings::VEXAFormatSettings::FormatPhoneNumber(Q.FieldByName("PhoneNumber")->AsString());
  Phone.PhoneExtension = Q.FieldByName("PhoneExtension")->AsString();
  return Phone;
}

// The three amounts are read only when the lookup found a row; otherwise they keep their defaults
// and Found stays false.
TBalanceRow BalanceOf(TVEXAAbstractQuery& Q, bool Found, int32_t PatientID) {
  TBalanceRow Row;
  Row.PatientID = PatientID;
  Row.Found = Found;
  if (Found) {
    Row.Balance = Q.FieldByName("Balance")->AsCurrency();
    Row.BalanceIns = Q.FieldByName("BalanceIns")->AsCurrency();
    Row.EmployerBalance = Q.FieldByName("EmployerBalance")->AsCurrency();
  }
  return Row;
}

// Puts a backslash before '%', '_' and a backslash so each matches literally under the query's
// ESCAPE clause: 50%_x becomes 50\%\_x.
std::string EscapeLike(std::string_view Text) {
  std::string Result;
  for (char C : Text) {
    if (C == '%' || C == '_' || C == '\\') Result += '\\';
    Result += C;
  }
  return Result;
}

}  // namespace

bool BuildPatientSummary(datPatientData::TdatPatientData& Data, int32_t PatientID, TDateTime ADate,
                         bool UseChartNumber, TPatientSummary& Summary) {
  PatientLib::TPatientRecord Patient;
  // On a missing patient Summary is left untouched. It is reset only once the patient is found, so
  // nothing from an earlier summary survives.
  if (!Data.GetPatient(PatientID, Patient)) return false;
  Summary = TPatientSummary();
  Summary.PatientID = PatientID;
  Summary.ResponsiblePatientID = Patient.ResponsiblePatientID;
  Summary.Name = PatientLib::BuildPatientName(Patient);
  // Trimmed chart number, with "N/A" for a blank one; otherwise the id as text, so 42 gives "42".
  if (UseChartNumber) {
    Summary.Number = SysUtils::Trim(Patient.ChartNumber);
    if (Summary.Number.empty()) Summary.Number = "N/A";
  } else {
    Summary.Number = SysUtils::IntToStr(PatientID);
  }
  Summary.AgeAndSex = PatientLib::AgeAndSexStr(Patient.BirthDate, ADate, Patient.Sex);

  // An address id of 0 skips the query. The zip is formatted before joining, and empty parts drop
  // out of the line.
  if (Patient.MailingAddressID != 0 && Data.LookupPatientAddress(Patient.MailingAddressID)) {
    auto& A = Data.PatientAddress();
    Summary.Address = PatientLib::BuildSingleLineAddress(
        A.FieldByName("Street")->AsString(), A.FieldByName("Street2")->AsString(), A.FieldByName("City")->AsString(),
        A.FieldByName("State")->AsString(),
        VEXA::FormatSettings::VEXAFormatSettings::FormatZipcode(A.FieldByName("Zipcode")->AsString()));
  }
  if (Patient.MainPhoneID != 0 && Data.LookupPatientPhoneNumber(Patient.MainPhoneID))
    Summary.Phones.push_back(PhoneOf(Data.PatientPhoneNumber()));
  // The work phone is the first of the patient's phones whose type contains WORK. It is added only
  // when it is a different row from the main phone, so one number is not listed twice.
  if (Data.LookupPatientWorkPhoneNumber(PatientID) &&
      Data.PatientWorkPhoneNumber().FieldByName("PatientPhoneNumberID")->AsInteger() != Patient.MainPhoneID)
    Summary.Phones.push_back(PhoneOf(Data.PatientWorkPhoneNumber()));

  // The orders of the period in force come from its links; each policy is then looked up the way
  // every other screen does it, by order.
  if (Data.LookupPatientInsuranceHistory(PatientID, ADate)) {
    const TDateTime Start = Data.PatInsHi().FieldByName("StartDate")->AsDateTime();
    const TDateTime End = Data.PatInsHi().FieldByName("EndDate")->AsDateTime();
    // Called for order 1 only to fill PatInsLi: FindInsurance selects every link of the period,
    // even when order 1 itself is absent.
    Data.LookupPatientInsurance(PatientID, ADate, 1);
    // The links are copied out first because each later LookupPatientInsurance reopens PatInsLi,
    // which would disturb a walk over it.
    std::vector<std::pair<int32_t, std::string>> Orders;
    auto& Links = Data.PatInsLi();
    for (Links.First(); !Links.Eof(); Links.Next())
      Orders.emplace_back(Links.FieldByName("OrderID")->AsInteger(),
                          Links.FieldByName("RelationshipToInsured")->AsString());
    for (const auto& [Order, Relationship] : Orders) {
      // Orders below 1 would make LookupPatientInsurance raise, so they are skipped, as is an
      // order whose policy lookup fails.
      if (Order < 1 || !Data.LookupPatientInsurance(PatientID, ADate, Order)) continue;
      auto& Policy = Data.PatIns();
      TCoverage C;
      C.OrderID = Order;
      C.PatientInsuranceID = Policy.FieldByName("PatientInsuranceID")->AsInteger();
      C.InsuranceID = Policy.FieldByName("InsuranceID")->AsInteger();
      C.ClaimIDNumber = Policy.FieldByName("ClaimIDNumber")->AsString();
      C.GroupNumber = Policy.FieldByName("GroupNumber")->AsString();
      C.Copay = PatientLib::BuildPatientCopay(Policy.FieldByName("Copay")->AsFloat(),
                                              Policy.FieldByName("IsPercent")->AsString() == "T");
      C.RelationshipToInsured = Relationship;
      C.RelationshipToInsuredText =
          PatientLib::PatientConstsShared()->RelationshipToInsured->GetItemName(Relationship);
      // Every policy carries the dates of the one period found for ADate.
      C.StartDate = Start;
      C.EndDate = End;
      // A missing carrier leaves InsuranceName empty but keeps the policy.
      if (Data.LookupInsComp(C.InsuranceID)) C.InsuranceName = Data.InsComp().FieldByName("InsuranceName")->AsString();
      Summary.Coverage.push_back(std::move(C));
    }
  }

  // The lookup runs as an argument, before BalanceOf reads the query, so the query already holds
  // the looked-up row.
  Summary.PatientBalance = BalanceOf(Data.Balance(), Data.LookupPatientBalance(PatientID), PatientID);
  // ResponsiblePatientID 0 makes the patient their own guarantor. Patient 12 with responsible 7
  // gets the family row of 7, tagged with 7.
  const int32_t Guarantor = Patient.ResponsiblePatientID != 0 ? Patient.ResponsiblePatientID : PatientID;
  Summary.FamilyBalance = BalanceOf(Data.Balance(), Data.LookupFamilyBalance(Guarantor), Guarantor);
  return true;
}

std::vector<TPatientMatch> FindPatients(std::string_view Text) {
  const std::string Trimmed = SysUtils::Trim(Text);
  std::vector<TPatientMatch> Matches;
  // Blank text returns no matches without a query; it would otherwise become the pattern %%, which
  // matches every name.
  if (Trimmed.empty()) return Matches;
  TVEXAAbstractQuery Q("qryFindPatients");
  Q.SetSQLText(
      "SELECT PatientID, ChartNumber, LastName, FirstName, MiddleName, GoByName FROM Patients\n"
      "WHERE UPPER(LastName) LIKE :Pattern ESCAPE '\\' OR UPPER(FirstName) LIKE :Pattern ESCAPE '\\'\n"
      "OR UPPER(ChartNumber) = :Chart OR PatientID = :PatientID\n"
      "ORDER BY LastName, FirstName, PatientID");
  // Upper-cased to match UPPER on the columns, escaped, then wrapped in % so the text may sit
  // anywhere in the name: "ann" becomes %ANN%.
  Q.ParamByName("Pattern")->SetAsString("%" + EscapeLike(SysUtils::UpperCase(Trimmed)) + "%");
  Q.ParamByName("Chart")->SetAsString(SysUtils::UpperCase(Trimmed));
  int ID = 0;
  // Text that is not a whole number binds -1, so it finds patients only by name or chart number
  // unless a patient has id -1.
  Q.ParamByName("PatientID")->SetAsInteger(SysUtils::TryStrToInt(Trimmed, ID) ? ID : -1);
  Q.Open();
  for (; !Q.Eof(); Q.Next()) {
    TPatientMatch M;
    M.PatientID = Q.FieldByName("PatientID")->AsInteger();
    M.ChartNumber = Q.FieldByName("ChartNumber")->AsString();
    M.Name = PatientLib::BuildPatientName(Q.FieldByName("FirstName")->AsString(), Q.FieldByName("MiddleName")->AsString(),
                                          Q.FieldByName("LastName")->AsString(), Q.FieldByName("GoByName")->AsString());
    Matches.push_back(std::move(M));
  }
  return Matches;
}

}  // namespace PatientSummary
