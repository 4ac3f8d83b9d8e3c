/*
 * Posts a visit with two procedure lines and a patient copay directly into the ledger tables. It
 * then runs the accounting update and reports what each line owes, any claim transactions linked
 * to the visit, the balance and the aging. Every ID is drawn from the autonumber generator before
 * the database transaction starts. Each row is written through Insert inside that one transaction,
 * which is rolled back if any insert throws. The accounting calls come only after the commit.
 */
#include "CmdLedger.h"
#include "Demo.h"
#include "HostSession.h"

#include "VEXAShared/RTL/DateUtils.h"
#include "domain/uAccounting.h"
#include "server/AppServer/Database/ZorServer.Database.h"
#include "server/uVEXADatabaseAbstractLayer.h"

#include <fmt/format.h>

#include <cstdlib>
#include <filesystem>
#include <ostream>

namespace Demo {

namespace {

using uVEXADatabaseAbstractLayer::TVEXAAbstractQuery;
using VEXA::ServiceValue::TValue;

// One INSERT through the query layer, every value a parameter.
void Insert(const std::string& Table, const std::vector<std::pair<std::string, TValue>>& Values) {
  // Builds the column list and a matching list of named markers from the same pairs:
  // {{"A",..},{"B",..}} gives "A, B" and ":A, :B".
  std::string Cols, Marks;
  for (const auto& [Name, Value] : Values) {
    Cols += (Cols.empty() ? "" : ", ") + Name;
    Marks += (Marks.empty() ? ":" : ", :") + Name;
  }
  TVEXAAbstractQuery Q("qryDemoInsert");
  Q.SetSQLText("INSERT INTO " + Table + " (" + Cols + ") VALUES (" + Marks + ")");
  // Each marker carries its column's name, so every value binds to the parameter that the SQL text
  // above created for it.
  for (const auto& [Name, Value] : Values) Q.ParamByName(Name)->SetValue(Value);
  Q.ExecSQL();
}

}  // namespace

// A visit posted today for an insured patient: two procedure lines (one billed to insurance), a
// copay applied to the other line, then the ledger update, the balance run and the aging.
void DemoLedger(TDemoContext& Ctx) {
  auto& Out = *Ctx.Out;
  const std::string Path = DemoPractice(Ctx);
  if (Path.empty()) return;
  HostSession::THostSession Session("sqlite:" + Path, "admin", DemoPassword(Path), Ctx.Out);
  auto& G = Session.Globals();
  const double Today = DateUtils::Date();

  // An insured patient: covered today by a period that lists an insurance.
  TVEXAAbstractQuery Q("qryDemoPatient");
  // Picks the lowest PatientID whose insurance period started on or before today and has no end
  // date. The inner join drops any period with no insurance line, so the period must list at least
  // one insurance.
  Q.SetSQLText(
      "SELECT FIRST 1 PatInsHi.PatientID FROM PatInsHi INNER JOIN PatInsLi ON PatInsLi.PatientInsuranceHistoryID = "
      "PatInsHi.PatientInsuranceHistoryID WHERE PatInsHi.StartDate <= :Today AND PatInsHi.EndDate IS NULL "
      "ORDER BY PatInsHi.PatientID");
  Q.ParamByName("Today")->SetAsDateTime(Today);
  Q.Open();
  if (Q.IsEmpty()) {
    Out << "No insured patient in the demo practice\n";
    return;
  }
  const int32_t Patient = static_cast<int32_t>(Q.FieldByName("PatientID")->AsInteger());

  // Wraps the session globals' autonumber call, returning the next ID for the named field of the
  // named table.
  auto Next = [&](const char* Field, const char* Table) { return G.NextAutonumberID(Field, Table); };
  // The visit and the payment each get their own Trans row, so TransactionID is drawn once for
  // each.
  const int32_t Visit = Next("VisitID", "Visits"), VTrans = Next("TransactionID", "Trans");
  const int32_t Pay = Next("PaymentID", "Payments"), PTrans = Next("TransactionID", "Trans");
  // One procedure line holds its SubTrans and Treatmnt IDs, a procedure code, a fee and whether
  // the line is billed to insurance. The fees 100 (claimed) and 12 (not claimed) sum to the visit
  // amount of 112.
  struct TLine {
    int32_t Sub, Treat, Code;
    double Fee;
    bool Claim;
  } Lines[] = {{Next("SubTransactionID", "SubTrans"), Next("TreatmentID", "Treatmnt"), 4, 100.0, true},
               {Next("SubTransactionID", "SubTrans"), Next("TreatmentID", "Treatmnt"), 9, 12.0, false}};
  // The payment's own SubTrans row takes the third SubTransactionID drawn.
  const int32_t PaySub = Next("SubTransactionID", "SubTrans");

  auto& Conn = *uVEXADatabaseAbstractLayer::DefaultConnection();
  Conn.StartTransaction();
  try {
    Insert("Visits", {{"VisitID", TValue(Visit)}, {"VisitStartDate", TValue::DateTime(Today)}, {"VisitType", "O"},
                      {"VisitRespType", "I"}});
    // TransactionAmount 112.0 equals 100 + 12, the sum of the SubTrans amounts written in the loop
    // below.
    Insert("Trans", {{"TransactionID", TValue(VTrans)}, {"TransactionType", "V"},
                     {"TransactionDate", TValue::DateTime(Today)}, {"TransactionAmount", TValue(112.0)},
                     {"PatientID", TValue(Patient)}, {"DoctorID", TValue(1)}, {"LocationID", TValue(1)},
                     {"DetailID", TValue(Visit)}, {"LinkedTransactionID", TValue(0)}, {"PostStatus", "P"},
                     {"HasComments", "F"}, {"UserID", TValue(1)}});
    for (const TLine& L : Lines) {
      Insert("Treatmnt", {{"TreatmentID", TValue(L.Treat)}, {"VisitID", TValue(Visit)},
                          {"ProcedureCodeID", TValue(L.Code)}, {"Quantity", TValue(1.0)}, {"Price", TValue(L.Fee)},
                          {"Claim", L.Claim ? "T" : "F"}});
      Insert("SubTrans", {{"SubTransactionID", TValue(L.Sub)}, {"TransactionID", TValue(VTrans)},
                          {"TransactionType", "V"}, {"DetailID", TValue(L.Treat)}, {"LinkedSubTransactionID", TValue(0)},
                          {"SubTransactionAmount", TValue(L.Fee)}, {"SubTransactionDate", TValue::DateTime(Today)}});
    }
    // The copay is stored as a negative amount (-10), and its Trans row links back to the visit
    // through LinkedTransactionID.
    Insert("Payments", {{"PaymentID", TValue(Pay)}, {"PaymentType", "S"}, {"PaymentAmount", TValue(-10.0)},
                        {"PaymentDate", TValue::DateTime(Today)}, {"PaidBy", "P"}, {"PaidByID", TValue(Patient)}});
    Insert("Trans", {{"TransactionID", TValue(PTrans)}, {"TransactionType", "P"},
                     {"TransactionDate", TValue::DateTime(Today)}, {"TransactionAmount", TValue(-10.0)},
                     {"PatientID", TValue(Patient)}, {"DoctorID", TValue(1)}, {"LocationID", TValue(1)},
                     {"DetailID", TValue(Pay)}, {"LinkedTransactionID", TValue(VTrans)}, {"PostStatus", "P"},
                     {"HasComments", "F"}, {"UserID", TValue(1)}});
    // Linking to Lines[1].Sub applies the copay to the 12.00 line, not to the line billed to
    // insurance.
    Insert("SubTrans", {{"SubTransactionID", TValue(PaySub)}, {"TransactionID", TValue(PTrans)},
                        {"TransactionType", "P"}, {"DetailID", TValue(0)},
                        {"LinkedSubTransactionID", TValue(Lines[1].Sub)}, {"SubTransactionAmount", TValue(-10.0)},
                        {"SubTransactionDate", TValue::DateTime(Today)}});
    Conn.Commit();
  } catch (...) {
    // Any failed insert undoes the whole posting, and the exception is rethrown to the caller.
    Conn.Rollback();
    throw;
  }
  Out << fmt::format(
      "Posted visit {} for patient {}: office visit $100.00 (billed to insurance) and urinalysis $12.00, "
      "cash copay $10.00 on the urinalysis\n",
      VTrans, Patient);

  uAccounting::TAccounting Accounting;
  // The SubTPaid and claim queries below read state that exists only after this update of both new
  // transactions.
  Accounting.UpdateTransactions({{VTrans}, {PTrans}});
  TVEXAAbstractQuery Owed("qryDemoOwed");
  Owed.SetSQLText(
      "SELECT SubTPaid.SubTransactionID, SubTPaid.PatientOwes, SubTPaid.InsuranceOwes, SubTPaid.InsuranceOrderID "
      "FROM SubTPaid INNER JOIN SubTrans ON SubTrans.SubTransactionID = SubTPaid.SubTransactionID "
      "WHERE SubTrans.TransactionID = :TransactionID ORDER BY SubTPaid.SubTransactionID");
  Owed.ParamByName("TransactionID")->SetAsInteger(VTrans);
  Owed.Open();
  for (; !Owed.Eof(); Owed.Next())
    Out << fmt::format("  line {}: patient owes {}, insurance owes {} (insurance order {})\n",
                       Owed.FieldByName("SubTransactionID")->AsInteger(),
                       SysUtils::FormatCurr("$#,##0.00", Owed.FieldByName("PatientOwes")->AsCurrency()),
                       SysUtils::FormatCurr("$#,##0.00", Owed.FieldByName("InsuranceOwes")->AsCurrency()),
                       Owed.FieldByName("InsuranceOrderID")->AsInteger());
  // Claim transactions are the type 'I' Trans rows linked to the visit. Their amount is negated
  // for display, so a stored negative prints as a positive dollar figure.
  TVEXAAbstractQuery Claims("qryDemoClaims");
  Claims.SetSQLText(
      "SELECT Trans.TransactionID, Trans.TransactionAmount, PatClaim.ClaimStatus FROM Trans INNER JOIN PatClaim ON "
      "PatClaim.PatientClaimID = Trans.DetailID WHERE Trans.LinkedTransactionID = :TransactionID AND "
      "Trans.TransactionType = 'I'");
  Claims.ParamByName("TransactionID")->SetAsInteger(VTrans);
  Claims.Open();
  for (; !Claims.Eof(); Claims.Next())
    Out << fmt::format("  claim transaction {} for {} (status {})\n", Claims.FieldByName("TransactionID")->AsInteger(),
                       SysUtils::FormatCurr("$#,##0.00", -Claims.FieldByName("TransactionAmount")->AsCurrency()),
                       Claims.FieldByName("ClaimStatus")->AsString());

  // The stored balance is recomputed before BalanceText prints it.
  Accounting.UpdateSinglePatientBalance(Patient);
  Out << CmdLedger::BalanceText(Patient);
  uAccounting::TAging Aging;
  Aging.GetAging(Patient, -1, false);
  Out << "Aging of patient " << Patient << ":\n" << CmdLedger::AgingTable(Aging, false);
  Session.Close();
}

}  // namespace Demo
