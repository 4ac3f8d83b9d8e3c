#pragma once
// The ledger tests' view of the domain test database shared per backend and test program
// (DomainTestDb): the query layer attached through a legacy data service that can be made to fail,
// and the ledger rows written and read raw, beside the code under test.
//
// Dates are given as days relative to today.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace ZorServer::Database {
class TDatabase;
}
namespace ZorServer::AppServer {
class TAppServer;
}
namespace VEXA::RemoteService {
class TServiceConnection;
}
namespace uVEXADatabaseAbstractLayer {
class TVEXAAbstractConnection;
}

namespace LedgerTestDb {

enum class TBackend { SQLite, PostgreSQL };
std::string BackendName(TBackend B);

struct TVisitLine {
  int32_t SubTransactionID;
  double Amount;
  bool Claim;  // the treatment's claim flag; the treatment's ID is SubTransactionID + 1000
};
struct TAppliedLine {
  int32_t SubTransactionID;
  int32_t LinkedSubTransactionID;
  double Amount;
};

class TLedgerDb {
 public:
  // The database of a backend, made on first use and dropped at exit.
  static TLedgerDb& Shared(TBackend B);
  // The same holding the demo practice of today (never cleared).
  static TLedgerDb& Demo(TBackend B);
  ~TLedgerDb();
  bool Available() const { return FAvailable; }
  TBackend Backend() const { return FBackend; }

  // Points the query layer at this database; Detach undoes it.
  void Attach();
  void Detach();
  // Empties the ledger, patient, balance and autonumber tables.
  void ClearLedger();
  int32_t NextAutonumberID(const std::string& FieldName, const std::string& TableName);
  // Makes the server refuse every statement of a batch that contains Text ("" = none).
  void FailStatementsContaining(const std::string& Text);

  double Today() const { return FToday; }
  std::string DateLiteral(int Offset) const;  // 'mm/dd/yyyy'

  // ---- Writing rows ----
  void Execute(const std::string& SQL);
  void Patient(int32_t ID, int32_t ResponsiblePatientID);
  // A coverage period from today + From to today + To (To 0: open) listing Orders insurances.
  void Coverage(int32_t PatientID, int From, int To, int Orders);
  // A visit (VisitID = TransactionID, amount = the sum of its lines) with its treatments and lines.
  void Visit(int32_t TransactionID, int32_t PatientID, int Day, const std::string& RespType,
             const std::vector<TVisitLine>& Lines);
  // A payment (PaymentID = TransactionID) linked to a transaction (0: none) with lines on its lines.
  void Payment(int32_t TransactionID, int32_t PatientID, int Day, const std::string& PaymentType, double Amount,
               int32_t LinkedTransactionID, const std::vector<TAppliedLine>& Lines);
  void Adjustment(int32_t TransactionID, int32_t PatientID, int Day, double Amount, int32_t LinkedTransactionID);
  void Charge(int32_t TransactionID, int32_t PatientID, double Day, double Amount);
  void SubTPaid(int32_t SubTransactionID, double Patient, double Insurance, double Employer, int32_t OrderID,
                int AgingDay);
  void Claim(int32_t TransactionID, int32_t ClaimID, int32_t OrderID, int32_t VisitTransactionID, double Amount,
             const std::string& Status, const std::vector<TAppliedLine>& Lines);

  // ---- Reading rows ----
  std::vector<int32_t> Ints(const std::string& SQL);
  // The first value as money text ("12.5", "-30"), "null" when null or absent.
  std::string Money(const std::string& SQL);
  // "TransactionID=Patient/Insurance/Employer ..." of live transactions.
  std::string TranPaidRows();
  // "SubTransactionID=Patient/Insurance/Employer/InsuranceOrderID/AgingDay ..." of live lines.
  std::string SubTPaidRows();
  // Claim and employer transactions by the transaction they belong to:
  // "I order status amount @day [line=amount ...]" and "E amount @day [...]".
  std::string LinkedRows();
  // "PatientID+BalanceType=Balance/BalanceIns/EmployerBalance ...".
  std::string BalanceRows();
  // Every row of the ledger tables, for comparisons before and after.
  std::string Snapshot();

 private:
  TLedgerDb(TBackend B, bool Demo);
  struct TImpl;
  std::unique_ptr<TImpl> F;
  TBackend FBackend;
  bool FAvailable = false;
  double FToday = 0;
};

}  // namespace LedgerTestDb
