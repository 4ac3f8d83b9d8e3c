/*
 * Ledger test harness over the program-wide domain test databases: it writes ledger rows
 * (patients, coverage, visits, payments, adjustments, charges, claims and their owed splits)
 * straight on the database with dates as day offsets from a fixed today, and renders the tables as
 * compact text that tests compare. One TLedgerDb per backend and demo choice lives for the whole
 * program and points at the matching shared TDomainTestDb, or at nothing when PostgreSQL is
 * unavailable. Attach routes the query layer through a wrapping legacy data service that, after
 * FailStatementsContaining, alters matching statements in executed batches so the code under test
 * meets a database error. ClearLedger empties the ledger tables between tests.
 */
#include "domain/tests/LedgerTestDb.h"

#include "domain/tests/DomainTestDb.h"

#include "VEXAShared/RTL/DateUtils.h"
#include "VEXAShared/RTL/SysUtils.h"
#include "VEXAShared/RTL/System.h"
#include "server/AppServer/Database/ZorServer.Database.h"
#include "server/VEXA.RemoteService.h"
#include "server/uLegacyDataSvcClient.h"

#include <cmath>

namespace LedgerTestDb {

namespace Db = ZorServer::Database;
using VEXA::ServiceValue::TNamedValue;
using VEXA::ServiceValue::TValue;

std::string BackendName(TBackend B) { return B == TBackend::SQLite ? "SQLite" : "PostgreSQL"; }

namespace {

// The server's legacy data service, refusing the batches that hold a chosen statement: the text
// is spoiled, so the database itself fails in the middle of the batch.
class TFailingLegacyDataSvc : public uLegacyDataSvcClient::ILegacyDataSvc {
 public:
  // FPattern refers to the owning TLedgerDb's FailPattern, so a pattern set after Attach takes
  // effect at the next batch.
  TFailingLegacyDataSvc(VEXA::RemoteService::TServiceConnection& C, const std::string& Pattern)
      : FRemote(C), FPattern(Pattern) {}
  // Reads pass straight through; only executed batches can fail.
  std::string GetLegacyData(const uLegacyDataSvcClient::TLegacySQL& S) override { return FRemote.GetLegacyData(S); }
  int64_t LegacyExecSQL(const uLegacyDataSvcClient::TLegacySQLArray& A) override {
    if (FPattern.empty()) return FRemote.LegacyExecSQL(A);
    uLegacyDataSvcClient::TLegacySQLArray Copy;
    // Each statement is copied in order; one whose text contains the pattern gets text appended
    // that the database rejects, and the copies go out as one batch.
    for (int I = 0; I < A.Count(); ++I) {
      uLegacyDataSvcClient::TLegacySQL S = A.Items(I);
      if (S.SQL.find(FPattern) != std::string::npos) S.SQL += " WITH NONSENSE";
      Copy.Add(std::move(S));
    }
    return FRemote.LegacyExecSQL(Copy);
  }

 private:
  uLegacyDataSvcClient::TLegacyDataSvcRemote FRemote;
  const std::string& FPattern;
};

// Amounts are shown through System::Currency formatting so floating values compare at currency
// precision; null shows as "null".
std::string MoneyText(const TValue& V) {
  if (V.IsNull()) return "null";
  return System::Currency::FromDouble(V.AsFloat()).ToString();
}

}  // namespace

// Shared is null when the backend is unavailable; FailPattern is the text the failing service
// looks for, empty meaning none.
struct TLedgerDb::TImpl {
  DomainTestDb::TDomainTestDb* Shared = nullptr;  // the test program's database of the backend
  std::string FailPattern;

  Db::TExecResult Run(const std::string& SQL, const std::vector<TNamedValue>& Params = {}) {
    return Shared->Run(SQL, Params);
  }
  void Insert(const char* Table, const std::vector<TNamedValue>& Values) { Shared->Insert(Table, Values); }
};

namespace {

// Kept apart from TDomainTestDb's own array: for example PostgreSQL with the demo is slot 1 + 2 =
// 3, and that TLedgerDb points into the matching DomainTestDb slot.
std::unique_ptr<TLedgerDb>& Slot(TBackend B, bool Demo) {
  static std::unique_ptr<TLedgerDb> Dbs[4];  // SQLite, PostgreSQL, then the demo practices
  return Dbs[(B == TBackend::SQLite ? 0 : 1) + (Demo ? 2 : 0)];
}

}  // namespace

TLedgerDb& TLedgerDb::Shared(TBackend B) {
  auto& D = Slot(B, false);
  if (!D) D.reset(new TLedgerDb(B, false));
  return *D;
}

TLedgerDb& TLedgerDb::Demo(TBackend B) {
  auto& D = Slot(B, true);
  if (!D) D.reset(new TLedgerDb(B, true));
  return *D;
}

// FToday is taken once, so every day offset and every rendered day number refers to the same date
// for the harness's whole life. Without PostgreSQL it returns before Shared is set and FAvailable
// stays false; the other members dereference Shared, so callers check availability first.
TLedgerDb::TLedgerDb(TBackend B, bool Demo) : F(std::make_unique<TImpl>()), FBackend(B) {
  FToday = DateUtils::Date();
  if (B == TBackend::PostgreSQL && !DomainTestDb::PostgresAvailable()) return;
  F->Shared = &DomainTestDb::TDomainTestDb::Shared(B == TBackend::SQLite ? "sqlite" : "postgresql", Demo);
  FAvailable = true;
}

TLedgerDb::~TLedgerDb() = default;

// The pattern is cleared on every attach so a failure chosen by an earlier test does not carry
// over.
void TLedgerDb::Attach() {
  F->FailPattern.clear();
  F->Shared->Attach(std::make_unique<TFailingLegacyDataSvc>(F->Shared->Connection(), F->FailPattern));
}

void TLedgerDb::Detach() { F->Shared->Detach(); }

// The database is shared across tests, so the ledger, patient, coverage and AutoNum tables are
// emptied outright.
void TLedgerDb::ClearLedger() {
  for (const char* T : {"Trans", "SubTrans", "TranPaid", "SubTPaid", "PatClaim", "BALANCE", "Visits", "Treatmnt",
                        "Payments", "Adjstmnt", "WriteOff", "PayDTail", "Patients", "PatInsHi", "PatInsLi", "AutoNum"})
    F->Run(std::string("DELETE FROM ") + T);
}

// Asks the server's LegacySvc through the logged-in connection, so it works without Attach.
int32_t TLedgerDb::NextAutonumberID(const std::string& FieldName, const std::string& TableName) {
  VEXA::RemoteService::TServiceCall C(VEXA::RemoteService::kZorSvrCore, "LegacySvc", "NextAutonumberID");
  C.Param("FieldName", FieldName).Param("TableName", TableName);
  return static_cast<int32_t>(F->Shared->Connection().Invoke(std::move(C)).Result().AsInteger());
}

void TLedgerDb::FailStatementsContaining(const std::string& Text) { F->FailPattern = Text; }

// Offset -3 gives the quoted mm/dd/yyyy text of three days before FToday.
std::string TLedgerDb::DateLiteral(int Offset) const {
  return SysUtils::QuotedStr(SysUtils::FormatDateTime("mm/dd/yyyy", FToday + Offset));
}

void TLedgerDb::Execute(const std::string& SQL) { F->Run(SQL); }

void TLedgerDb::Patient(int32_t ID, int32_t ResponsiblePatientID) {
  F->Insert("Patients", {{"PatientID", TValue(ID)},
                         {"ResponsiblePatientID", TValue(ResponsiblePatientID)},
                         {"FirstName", "Pat"},
                         {"LastName", "Ledger" + std::to_string(ID)}});
}

// The history id is PatientID * 10 + rows already in PatInsHi + 1: patient 7 with two rows present
// gets 73, and its links 731, 732, ... also serve as the PatientInsuranceID. To 0 leaves EndDate
// null, an open period.
void TLedgerDb::Coverage(int32_t PatientID, int From, int To, int Orders) {
  const int32_t History = PatientID * 10 + static_cast<int32_t>(Ints("SELECT Count(*) FROM PatInsHi").front()) + 1;
  F->Insert("PatInsHi", {{"PatientInsuranceHistoryID", TValue(History)},
                         {"PatientID", TValue(PatientID)},
                         {"StartDate", TValue::DateTime(FToday + From)},
                         {"EndDate", To == 0 ? TValue() : TValue::DateTime(FToday + To)}});
  for (int O = 1; O <= Orders; ++O)
    F->Insert("PatInsLi", {{"PatientInsuranceLinkID", TValue(History * 10 + O)},
                           {"PatientInsuranceHistoryID", TValue(History)},
                           {"PatientInsuranceID", TValue(History * 10 + O)},
                           {"OrderID", TValue(O)},
                           {"RelationshipToInsured", "L"}});
}

// Visit 500 with lines of 50 and 30 gets a Trans amount of 80; each line's treatment id is its
// SubTransactionID + 1000, which its SubTrans row names as DetailID.
void TLedgerDb::Visit(int32_t TransactionID, int32_t PatientID, int Day, const std::string& RespType,
                      const std::vector<TVisitLine>& Lines) {
  double Total = 0;
  for (const auto& L : Lines) Total += L.Amount;
  const TValue Date = TValue::DateTime(FToday + Day);
  F->Insert("Visits", {{"VisitID", TValue(TransactionID)}, {"VisitRespType", RespType}, {"VisitStartDate", Date}});
  F->Insert("Trans", {{"TransactionID", TValue(TransactionID)}, {"TransactionType", "V"},
                      {"TransactionDate", Date}, {"TransactionAmount", TValue(Total)},
                      {"PatientID", TValue(PatientID)}, {"DoctorID", TValue(1)}, {"LocationID", TValue(1)},
                      {"DetailID", TValue(TransactionID)}, {"LinkedTransactionID", TValue(0)},
                      {"PostStatus", "P"}, {"HasComments", "F"}, {"UserID", TValue(1)}});
  for (const auto& L : Lines) {
    F->Insert("Treatmnt", {{"TreatmentID", TValue(L.SubTransactionID + 1000)}, {"VisitID", TValue(TransactionID)},
                           {"Quantity", TValue(1.0)}, {"Price", TValue(L.Amount)}, {"Claim", L.Claim ? "T" : "F"}});
    F->Insert("SubTrans", {{"SubTransactionID", TValue(L.SubTransactionID)}, {"TransactionID", TValue(TransactionID)},
                           {"TransactionType", "V"}, {"DetailID", TValue(L.SubTransactionID + 1000)},
                           {"LinkedSubTransactionID", TValue(0)}, {"SubTransactionAmount", TValue(L.Amount)},
                           {"SubTransactionDate", Date}, {"InsReasonID", TValue(0)}});
  }
}

// The Trans row links to LinkedTransactionID, and each SubTrans line links to the visit line it
// pays through LinkedSubTransactionID.
void TLedgerDb::Payment(int32_t TransactionID, int32_t PatientID, int Day, const std::string& PaymentType,
                        double Amount, int32_t LinkedTransactionID, const std::vector<TAppliedLine>& Lines) {
  const TValue Date = TValue::DateTime(FToday + Day);
  F->Insert("Payments", {{"PaymentID", TValue(TransactionID)}, {"PaymentType", PaymentType},
                         {"PaymentAmount", TValue(Amount)}, {"PaymentDate", Date}});
  F->Insert("Trans", {{"TransactionID", TValue(TransactionID)}, {"TransactionType", "P"},
                      {"TransactionDate", Date}, {"TransactionAmount", TValue(Amount)},
                      {"PatientID", TValue(PatientID)}, {"DoctorID", TValue(1)}, {"LocationID", TValue(1)},
                      {"DetailID", TValue(TransactionID)}, {"LinkedTransactionID", TValue(LinkedTransactionID)},
                      {"PostStatus", "P"}, {"HasComments", "F"}, {"UserID", TValue(1)}});
  for (const auto& L : Lines)
    F->Insert("SubTrans", {{"SubTransactionID", TValue(L.SubTransactionID)}, {"TransactionID", TValue(TransactionID)},
                           {"TransactionType", "P"}, {"DetailID", TValue(0)},
                           {"LinkedSubTransactionID", TValue(L.LinkedSubTransactionID)},
                           {"SubTransactionAmount", TValue(L.Amount)}, {"SubTransactionDate", Date},
                           {"InsReasonID", TValue(0)}});
}

// An adjustment gets a header row only, no SubTrans lines.
void TLedgerDb::Adjustment(int32_t TransactionID, int32_t PatientID, int Day, double Amount,
                           int32_t LinkedTransactionID) {
  F->Insert("Adjstmnt", {{"AdjustmentID", TValue(TransactionID)}, {"AdjustmentDescription", "Courtesy"}});
  F->Insert("Trans", {{"TransactionID", TValue(TransactionID)}, {"TransactionType", "A"},
                      {"TransactionDate", TValue::DateTime(FToday + Day)}, {"TransactionAmount", TValue(Amount)},
                      {"PatientID", TValue(PatientID)}, {"DoctorID", TValue(1)}, {"LocationID", TValue(1)},
                      {"DetailID", TValue(TransactionID)}, {"LinkedTransactionID", TValue(LinkedTransactionID)},
                      {"PostStatus", "P"}, {"HasComments", "F"}, {"UserID", TValue(1)}});
}

// Day is fractional here, so 0.5 places the charge at noon of FToday.
void TLedgerDb::Charge(int32_t TransactionID, int32_t PatientID, double Day, double Amount) {
  F->Insert("Trans", {{"TransactionID", TValue(TransactionID)}, {"TransactionType", "B"},
                      {"TransactionDate", TValue::DateTime(FToday + Day)}, {"TransactionAmount", TValue(Amount)},
                      {"PatientID", TValue(PatientID)}, {"DoctorID", TValue(1)}, {"LocationID", TValue(1)},
                      {"DetailID", TValue(0)}, {"LinkedTransactionID", TValue(0)},
                      {"PostStatus", "P"}, {"HasComments", "F"}, {"UserID", TValue(1)}});
}

// The three owed amounts and the insurance order are stored as given, with the aging date AgingDay
// days from FToday.
void TLedgerDb::SubTPaid(int32_t SubTransactionID, double Patient, double Insurance, double Employer, int32_t OrderID,
                         int AgingDay) {
  F->Insert("SubTPaid", {{"SubTransactionID", TValue(SubTransactionID)}, {"PatientOwes", TValue(Patient)},
                         {"InsuranceOwes", TValue(Insurance)}, {"EmployerOwes", TValue(Employer)},
                         {"InsuranceOrderID", TValue(OrderID)}, {"AgingDate", TValue::DateTime(FToday + AgingDay)}});
}

// The visit's Trans row must already exist: its date and patient are copied onto the claim
// transaction, which names the claim by DetailID and the visit by LinkedTransactionID. Claim lines
// are written without a SubTransactionDate.
void TLedgerDb::Claim(int32_t TransactionID, int32_t ClaimID, int32_t OrderID, int32_t VisitTransactionID,
                      double Amount, const std::string& Status, const std::vector<TAppliedLine>& Lines) {
  auto V = F->Run("SELECT TransactionDate, PatientID FROM Trans WHERE TransactionID = :ID",
                  {{"ID", TValue(VisitTransactionID)}});
  F->Insert("PatClaim", {{"PatientClaimID", TValue(ClaimID)}, {"InsuranceOrderID", TValue(OrderID)},
                         {"ClaimStatus", Status}, {"CorrectedClaim", "F"}});
  F->Insert("Trans", {{"TransactionID", TValue(TransactionID)}, {"TransactionType", "I"},
                      {"TransactionDate", V.Table.Rows[0][0]}, {"TransactionAmount", TValue(Amount)},
                      {"PatientID", V.Table.Rows[0][1]}, {"DoctorID", TValue(1)}, {"LocationID", TValue(1)},
                      {"DetailID", TValue(ClaimID)}, {"LinkedTransactionID", TValue(VisitTransactionID)},
                      {"PostStatus", "P"}, {"HasComments", "F"}, {"UserID", TValue(1)}});
  for (const auto& L : Lines)
    F->Insert("SubTrans", {{"SubTransactionID", TValue(L.SubTransactionID)}, {"TransactionID", TValue(TransactionID)},
                           {"TransactionType", "I"}, {"DetailID", TValue(0)},
                           {"LinkedSubTransactionID", TValue(L.LinkedSubTransactionID)},
                           {"SubTransactionAmount", TValue(L.Amount)}});
}

// The first column of every row, as 32-bit integers.
std::vector<int32_t> TLedgerDb::Ints(const std::string& SQL) {
  std::vector<int32_t> Out;
  for (const auto& Row : F->Run(SQL).Table.Rows) Out.push_back(static_cast<int32_t>(Row[0].AsInteger()));
  return Out;
}

// The first column of the first row as money text, "null" when there is no row.
std::string TLedgerDb::Money(const std::string& SQL) {
  auto R = F->Run(SQL);
  return R.Table.Rows.empty() ? "null" : MoneyText(R.Table.Rows[0][0]);
}

namespace {
// Joins items with single spaces, none before the first.
void Append(std::string& Out, const std::string& Item) { Out += (Out.empty() ? "" : " ") + Item; }
}  // namespace

// Only TranPaid rows with a matching Trans row are shown, as "id=patient/insurance/employer".
std::string TLedgerDb::TranPaidRows() {
  std::string Out;
  for (const auto& R : F->Run("SELECT TranPaid.TransactionID, TranPaid.PatientOwes, TranPaid.InsuranceOwes, "
                              "TranPaid.EmployerOwes FROM TranPaid INNER JOIN Trans ON Trans.TransactionID = "
                              "TranPaid.TransactionID ORDER BY TranPaid.TransactionID")
                          .Table.Rows)
    Append(Out, R[0].AsString() + "=" + MoneyText(R[1]) + "/" + MoneyText(R[2]) + "/" + MoneyText(R[3]));
  return Out;
}

// The last field is the aging day relative to FToday: an aging date in the afternoon of FToday + 5
// is floored to 5.
std::string TLedgerDb::SubTPaidRows() {
  std::string Out;
  for (const auto& R :
       F->Run("SELECT SubTPaid.SubTransactionID, SubTPaid.PatientOwes, SubTPaid.InsuranceOwes, SubTPaid.EmployerOwes, "
              "SubTPaid.InsuranceOrderID, SubTPaid.AgingDate FROM SubTPaid INNER JOIN SubTrans ON "
              "SubTrans.SubTransactionID = SubTPaid.SubTransactionID ORDER BY SubTPaid.SubTransactionID")
           .Table.Rows)
    Append(Out, R[0].AsString() + "=" + MoneyText(R[1]) + "/" + MoneyText(R[2]) + "/" + MoneyText(R[3]) + "/" +
                    (R[4].IsNull() ? "null" : R[4].AsString()) + "/" +
                    std::to_string(static_cast<int>(std::floor(R[5].AsDateTime()) - FToday)));
  return Out;
}

std::string TLedgerDb::LinkedRows() {
  std::string Out;
  auto Trans = F->Run(
      "SELECT Trans.TransactionID, Trans.TransactionType, Trans.TransactionAmount, Trans.TransactionDate, "
      "PatClaim.InsuranceOrderID, PatClaim.ClaimStatus FROM Trans LEFT JOIN PatClaim ON PatClaim.PatientClaimID = "
      "Trans.DetailID AND Trans.TransactionType = 'I' WHERE Trans.TransactionType = 'I' OR Trans.TransactionType = "
      "'E' ORDER BY Trans.LinkedTransactionID, Trans.TransactionID");
  for (const auto& R : Trans.Table.Rows) {
    std::string Item = R[1].AsString();
    if (Item == "I") Item += " " + R[4].AsString() + " " + R[5].AsString();
    Item += " " + MoneyText(R[2]) + " @" + std::to_string(static_cast<int>(std::floor(R[3].AsDateTime()) - FToday)) +
            " [";
    std::string Lines;
    for (const auto& L : F->Run("SELECT LinkedSubTransactionID, SubTransactionAmount FROM SubTrans WHERE "
                                "TransactionID = :ID ORDER BY LinkedSubTransactionID",
                                {{"ID", R[0]}})
                             .Table.Rows)
      Append(Lines, L[0].AsString() + "=" + MoneyText(L[1]));
    Append(Out, Item + Lines + "]");
  }
  return Out;
}

// The patient id and balance type run together, as in "7P=<balance>/<insurance>/<employer>".
std::string TLedgerDb::BalanceRows() {
  std::string Out;
  for (const auto& R : F->Run("SELECT PatientID, BalanceType, Balance, BalanceIns, EmployerBalance FROM BALANCE "
                              "ORDER BY PatientID, BalanceType")
                          .Table.Rows)
    Append(Out, R[0].AsString() + R[1].AsString() + "=" + MoneyText(R[2]) + "/" + MoneyText(R[3]) + "/" +
                    MoneyText(R[4]));
  return Out;
}

// Every column of ten tables, rows sorted by key and columns in SELECT * order as "Name=value;"
// with "~" for null, so two snapshots taken before and after an operation compare as plain text.
std::string TLedgerDb::Snapshot() {
  std::string Out;
  const std::pair<const char*, const char*> Tables[] = {
      {"Trans", "TransactionID"},      {"SubTrans", "SubTransactionID"}, {"TranPaid", "TransactionID"},
      {"SubTPaid", "SubTransactionID"}, {"PatClaim", "PatientClaimID"},   {"BALANCE", "PatientID, BalanceType"},
      {"Visits", "VisitID"},           {"Treatmnt", "TreatmentID"},      {"Payments", "PaymentID"},
      {"Adjstmnt", "AdjustmentID"}};
  for (const auto& [Table, Order] : Tables) {
    Out += std::string(Table) + ":\n";
    auto R = F->Run(std::string("SELECT * FROM ") + Table + " ORDER BY " + Order);
    for (const auto& Row : R.Table.Rows) {
      for (size_t C = 0; C < Row.size(); ++C) {
        const TValue& V = Row[C];
        Out += R.Table.Columns[C].Name + "=" + (V.IsNull() ? "~" : V.AsString()) + ";";
      }
      Out += "\n";
    }
  }
  return Out;
}

}  // namespace LedgerTestDb
