/*
 * Looks up a patient's rows through member queries that stay open after each call, so callers read
 * the current row through the accessors. Most lookups go through OpenByID, which closes the query,
 * sets its SQL, binds one integer and reports whether a row came back. Insurance is found in three
 * steps. First the patient's dated periods in PatInsHi are searched in memory for ADate. Then the
 * period's links in PatInsLi give the policy for an order, and that policy is opened from PatIns.
 * The balance and history queries are reused while their parameters stay the same.
 */
#include "domain/datPatientData.h"

#include "VEXAShared/RTL/SysUtils.h"
#include "domain/uAccountingInclude.h"

namespace datPatientData {

using uVEXADatabaseAbstractLayer::TField;

namespace {

// A NULL date reads as 0, which IsInDatePeriod and the record fields treat as empty.
TDateTime DateOrZero(const TField* Field) {
  return Field->IsNull() ? 0 : Field->AsDateTime();
}

}  // namespace

// Both ends count as inside, and an end of 0 is open. A period from 1/1/2020 with end 0 holds
// 6/1/2021; one ending 5/31/2021 does not. A start of 0 excludes no date after 0.
bool IsInDatePeriod(TDateTime ADate, TDateTime StartDate, TDateTime EndDate) {
  if (StartDate > ADate) return false;
  return EndDate == 0 || ADate <= EndDate;
}

bool FindInHistory(TDateTime ADate, TVEXADataSet& DataSet) {
  // Always from the first row: a walk from the current row would miss an earlier period that a
  // previous lookup has already passed.
  for (DataSet.First(); !DataSet.Eof(); DataSet.Next()) {
    // Returns with the cursor on the first period that holds ADate, so the caller reads that row's
    // fields. A false result leaves the cursor at Eof.
    if (IsInDatePeriod(ADate, DateOrZero(DataSet.FieldByName("StartDate")),
                       DateOrZero(DataSet.FieldByName("EndDate"))))
      return true;
  }
  return false;
}

bool FindInsurance(int32_t OrderID, TDateTime ADate, TVEXADataSet& History, TVEXAAbstractQuery& Links) {
  // An order below 1 fails before any query runs.
  if (OrderID < 1) return false;
  if (!FindInHistory(ADate, History)) return false;
  Links.Close();
  // Every link of the period is selected, not just OrderID. After the call Links still holds the
  // whole period, which BuildPatientSummary reads for all orders.
  Links.SetSQLText(
      "SELECT * FROM PatInsLi\n"
      "WHERE PatientInsuranceHistoryID = :PatientInsuranceHistoryID\n"
      "ORDER BY OrderID");
  Links.ParamByName("PatientInsuranceHistoryID")
      ->SetAsInteger(History.FieldByName("PatientInsuranceHistoryID")->AsInteger());
  Links.Open();
  // A true result leaves Links on the matching link, whose PatientInsuranceID the caller reads
  // next.
  for (; !Links.Eof(); Links.Next())
    if (Links.FieldByName("OrderID")->AsInteger() == OrderID) return true;
  return false;
}

TdatPatientData::TdatPatientData() = default;

// Closes first so a query still open from an earlier call takes the new SQL and parameter. True
// leaves the cursor on the first row.
bool TdatPatientData::OpenByID(TVEXAAbstractQuery& Query, const char* SQL, const char* ParamName, int32_t ID) {
  Query.Close();
  Query.SetSQLText(SQL);
  Query.ParamByName(ParamName)->SetAsInteger(ID);
  Query.Open();
  return !Query.Eof();
}

bool TdatPatientData::GetPatient(int32_t PatientID, TPatientRecord& Patient) {
  TVEXAAbstractQuery& Q = FqryGetPatient;
  // Patient is written only when the row exists; on false it keeps whatever the caller passed in.
  if (!OpenByID(Q,
                "SELECT PatientID, ResponsiblePatientID, ChartNumber, FirstName, MiddleName, LastName, "
                "PatientGeneration, GoByName, Sex, MailingAddressID, MainPhoneID, BirthDate, CreatedDate, "
                "SocialSecurity, DriversLicense, Deceased, MaritalStatus, DeceasedDate, DoctorID, "
                "PatientInactive, FeeScheduleID, EmergencyContactName, EmergencyContactPhone, "
                "EmergencyContactRelation FROM Patients\n"
                "WHERE PatientID = :PatientID",
                "PatientID", PatientID))
    return false;
  auto Str = [&Q](const char* Name) { return Q.FieldByName(Name)->AsString(); };
  auto Int = [&Q](const char* Name) { return Q.FieldByName(Name)->AsInteger(); };
  // Dates go through DateOrZero, so an empty column gives 0 rather than a NULL read.
  auto Date = [&Q](const char* Name) { return DateOrZero(Q.FieldByName(Name)); };
  Patient.PatientID = Int("PatientID");
  Patient.ResponsiblePatientID = Int("ResponsiblePatientID");
  Patient.ChartNumber = Str("ChartNumber");
  Patient.FirstName = Str("FirstName");
  Patient.MiddleName = Str("MiddleName");
  Patient.LastName = Str("LastName");
  Patient.PatientGeneration = Str("PatientGeneration");
  Patient.GoByName = Str("GoByName");
  Patient.Sex = Str("Sex");
  Patient.MailingAddressID = Int("MailingAddressID");
  Patient.MainPhoneID = Int("MainPhoneID");
  Patient.BirthDate = Date("BirthDate");
  Patient.CreatedDate = Date("CreatedDate");
  Patient.SocialSecurity = Str("SocialSecurity");
  Patient.DriversLicense = Str("DriversLicense");
  Patient.Deceased = Str("Deceased");
  Patient.MaritalStatus = Str("MaritalStatus");
  Patient.DeceasedDate = Date("DeceasedDate");
  Patient.DoctorID = Int("DoctorID");
  Patient.PatientInactive = Str("PatientInactive");
  Patient.FeeScheduleID = Int("FeeScheduleID");
  Patient.EmergencyContactName = Str("EmergencyContactName");
  Patient.EmergencyContactPhone = Str("EmergencyContactPhone");
  Patient.EmergencyContactRelation = Str("EmergencyContactRelation");
  return true;
}

bool TdatPatientData::LookupPatient(int32_t PatientID) {
  return OpenByID(FqryPatient, "SELECT * FROM Patients\nWHERE PatientID = :PatientID", "PatientID", PatientID);
}

bool TdatPatientData::LookupPatientAddress(int32_t PatientAddressID) {
  return OpenByID(FqryPatientAddress, "SELECT * FROM PatAddr\nWHERE PatientAddressID = :PatientAddressID",
                  "PatientAddressID", PatientAddressID);
}

bool TdatPatientData::LookupPatientPhoneNumber(int32_t PatientPhoneNumberID) {
  return OpenByID(FqryPatientPhoneNumber,
                  "SELECT * FROM PatFone\nWHERE PatientPhoneNumberID = :PatientPhoneNumberID",
                  "PatientPhoneNumberID", PatientPhoneNumberID);
}

bool TdatPatientData::LookupPatientWorkPhoneNumber(int32_t PatientID) {
  // Upper-cased on both sides: LIKE ignores case on some engines and not on others.
  return OpenByID(FqryPatientWorkPhoneNumber,
                  "SELECT * FROM PatFone\n"
                  "WHERE PatientID = :PatientID AND UPPER(PHONETYPE) LIKE '%WORK%'\n"
                  "ORDER BY PatientPhoneNumberID",
                  "PatientID", PatientID);
}

bool TdatPatientData::LookupInsCompAddress(int32_t InsuranceAddressID) {
  return OpenByID(FqryInsCompAddress, "SELECT * FROM InsAddr\nWHERE InsuranceAddressID = :InsuranceAddressID",
                  "InsuranceAddressID", InsuranceAddressID);
}

bool TdatPatientData::LookupInsCompPhoneNumber(int32_t InsurancePhoneNumberID) {
  return OpenByID(FqryInsCompPhoneNumber,
                  "SELECT * FROM InsFone\nWHERE InsurancePhoneNumberID = :InsurancePhoneNumberID",
                  "InsurancePhoneNumberID", InsurancePhoneNumberID);
}

bool TdatPatientData::LookupInsComp(int32_t InsuranceID) {
  return OpenByID(FqryInsComp, "SELECT * FROM InsComp\nWHERE InsuranceID = :InsuranceID", "InsuranceID",
                  InsuranceID);
}

bool TdatPatientData::LookupPatientEmployment(int32_t PatientID, TDateTime ADate) {
  // The date goes into the SQL as a literal through GenHistDateSQL, and only the patient id is
  // bound. For 6/1/2021 the condition reads ((StartDate <= '06/01/2021' AND EndDate >=
  // '06/01/2021') OR (StartDate <= '06/01/2021' AND EndDate IS NULL)). Newest start comes first,
  // so the current row is the latest period that holds the date.
  const std::string SQL = "SELECT * FROM PatEmpHi\nWHERE PatientID = :PatientID AND " +
                          PatientLib::GenHistDateSQL("StartDate", "EndDate", ADate) +
                          "\nORDER BY StartDate DESC";
  return OpenByID(FqryPatientEmployment, SQL.c_str(), "PatientID", PatientID);
}

bool TdatPatientData::LookupPatientClass(std::string_view PatientClassID) {
  TVEXAAbstractQuery& Q = FqryPatientClass;
  Q.Close();
  // The key is a string, so it is bound with SetAsString instead of going through OpenByID.
  Q.SetSQLText("SELECT * FROM PATCLASS\nWHERE PATIENTCLASSID = :PATIENTCLASSID");
  Q.ParamByName("PATIENTCLASSID")->SetAsString(PatientClassID);
  Q.Open();
  return !Q.Eof();
}

bool TdatPatientData::LookupBalance(int32_t PatientID, const std::string& BalanceType) {
  TVEXAAbstractQuery& Q = FqryBalance;
  // When the query is still open for the same patient and type, it is only rewound, not re-run, so
  // rows written since it opened are not read. Active is tested first, so the parameters are read
  // only once the SQL has been set. A patient lookup followed by a family lookup differs in type
  // and reopens.
  if (Q.Active() && Q.ParamByName("PatientID")->AsInteger() == PatientID &&
      Q.ParamByName("BalanceType")->AsString() == BalanceType) {
    Q.First();
    return !Q.Eof();
  }
  Q.Close();
  Q.SetSQLText("SELECT * FROM Balance\nWHERE PatientID = :PatientID AND BalanceType = :BalanceType");
  Q.ParamByName("PatientID")->SetAsInteger(PatientID);
  Q.ParamByName("BalanceType")->SetAsString(BalanceType);
  Q.Open();
  return !Q.Eof();
}

bool TdatPatientData::LookupPatientBalance(int32_t PatientID) {
  return LookupBalance(PatientID, "P");
}

// Same Balance query keyed by type F; BuildPatientSummary passes the guarantor's id.
bool TdatPatientData::LookupFamilyBalance(int32_t PatientID) {
  return LookupBalance(PatientID, "F");
}

bool TdatPatientData::LookupPatientInsuranceHistory(int32_t PatientID, TDateTime ADate) {
  TVEXAAbstractQuery& Q = FqryPatInsHi;
  // All periods of the patient are loaded once and kept while the patient id stays the same; a new
  // ADate is then searched in memory only.
  if (!(Q.Active() && Q.ParamByName("PatientID")->AsInteger() == PatientID)) {
    Q.Close();
    Q.SetSQLText("SELECT * FROM PatInsHi\nWHERE PatientID = :PatientID");
    Q.ParamByName("PatientID")->SetAsInteger(PatientID);
    Q.Open();
  }
  return FindInHistory(ADate, Q);
}

bool TdatPatientData::LookupPatientInsurance(int32_t PatientID, TDateTime ADate, int32_t InsuranceOrderID) {
  // Orders start at 1; zero or a negative order raises, with the class name in front of the
  // message.
  if (InsuranceOrderID <= 0)
    throw SysUtils::Exception(std::string(ClassName()) +
                              ": LookupPatientInsurance - InsuranceOrderID must be greater than zero!");
  // Its result is not used. It only makes sure PatInsHi holds this patient, and FindInsurance
  // repeats the date search.
  LookupPatientInsuranceHistory(PatientID, ADate);
  // Closed before the search so that a failed lookup leaves no policy from an earlier call open in
  // PatIns.
  FqryPatIns.Close();
  if (!FindInsurance(InsuranceOrderID, ADate, FqryPatInsHi, FqryPatInsLi)) return false;
  // Opens the policy named by the link row that FindInsurance left current.
  return OpenByID(FqryPatIns, "SELECT * FROM PatIns\nWHERE PatientInsuranceID = :PatientInsuranceID",
                  "PatientInsuranceID", FqryPatInsLi.FieldByName("PatientInsuranceID")->AsInteger());
}

bool TdatPatientData::LookupPatientInsuranceData(int32_t PatientID, int32_t InsuranceOrderID,
                                                 TPatientInsuranceData& Data) {
  TVEXAAbstractQuery& Q = FqryPatInsData;
  Q.Close();
  // Takes no date, unlike LookupPatientInsurance. It joins the period whose end date is NULL to
  // its link for the order, the policy and the carrier, and reads only the first row returned.
  // Data is filled only when a row comes back.
  Q.SetSQLText(
      "SELECT patinsli.OrderID, patinsli.RelationshipToInsured, patins.ClaimIDNumber, patins.GroupNumber, "
      "patins.Copay, inscomp.InsuranceName, inscomp.InsuranceMailingName, inscomp.ClaimAddressID, "
      "inscomp.MainPhoneNumberID\n"
      "FROM patinshi\n"
      "INNER JOIN patinsli ON patinsli.PatientInsuranceHistoryID = patinshi.PatientInsuranceHistoryID\n"
      "INNER JOIN patins ON patins.PatientInsuranceID = patinsli.PatientInsuranceID\n"
      "INNER JOIN inscomp ON inscomp.InsuranceID = patins.InsuranceID\n"
      "WHERE patinshi.PatientID=:PatientID\n"
      "AND patinsli.orderid=:OrderID\n"
      "AND patinshi.enddate IS NULL");
  Q.ParamByName("PatientID")->SetAsInteger(PatientID);
  Q.ParamByName("OrderID")->SetAsInteger(InsuranceOrderID);
  Q.Open();
  if (Q.Eof()) return false;
  Data.OrderID = Q.FieldByName("OrderID")->AsInteger();
  Data.RelationshipToInsured = Q.FieldByName("RelationshipToInsured")->AsString();
  Data.ClaimIDNumber = Q.FieldByName("ClaimIDNumber")->AsString();
  Data.GroupNumber = Q.FieldByName("GroupNumber")->AsString();
  Data.Copay = Q.FieldByName("Copay")->AsFloat();
  Data.InsuranceName = Q.FieldByName("InsuranceName")->AsString();
  Data.InsuranceMailingName = Q.FieldByName("InsuranceMailingName")->AsString();
  Data.ClaimAddressID = Q.FieldByName("ClaimAddressID")->AsInteger();
  Data.MainPhoneNumberID = Q.FieldByName("MainPhoneNumberID")->AsInteger();
  return true;
}

// Closes after reading so the same query can take new SQL next; no row counts as 0.
int TdatPatientData::Count(TVEXAAbstractQuery& Query) {
  Query.Open();
  const int Result = Query.Eof() ? 0 : Query.FieldByName("TOTALCOUNT")->AsInteger();
  Query.Close();
  return Result;
}

bool TdatPatientData::IsPatientOrNon(int32_t PatientID) {
  // True as soon as one of three counts is positive, tried in turn: Visit transactions, then
  // encounters, then Obj rows with DetailID equal to the patient in a folder of type "2". A later
  // query runs only when the earlier ones count nothing.
  TVEXAAbstractQuery& Q = FqryIsPatient;
  Q.Close();
  Q.SetSQLText(
      "SELECT Count(TransactionID) AS TOTALCOUNT FROM Trans\n"
      "WHERE TransactionType = :TransactionType AND PatientID = :PatientID");
  Q.ParamByName("TransactionType")->SetAsString(uAccountingInclude::AccountingConsts()->TransactionTypes->Visit->ID);
  Q.ParamByName("PatientID")->SetAsInteger(PatientID);
  if (Count(Q) >= 1) return true;

  // The previous Count has closed Q, so its SQL can be replaced; the new SQL needs its parameter
  // bound again.
  Q.SetSQLText(
      "SELECT Count(EncounterID) AS TOTALCOUNT FROM ChEncntr\n"
      "WHERE PatientID = :PatientID");
  Q.ParamByName("PatientID")->SetAsInteger(PatientID);
  if (Count(Q) >= 1) return true;

  Q.SetSQLText(
      "SELECT Count(ObjectID) AS TOTALCOUNT FROM Obj\n"
      "INNER JOIN ObjFld ON ObjFld.ObjectFolderID = Obj.ObjectFolderID\n"
      "WHERE Obj.DetailID = :PatientID\n"
      "AND ObjFld.ObjectFolderType = :ObjectFolderType");
  Q.ParamByName("PatientID")->SetAsInteger(PatientID);
  Q.ParamByName("ObjectFolderType")->SetAsString("2");
  return Count(Q) >= 1;
}

}  // namespace datPatientData
