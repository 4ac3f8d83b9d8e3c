#pragma once
// Ledger maintenance: after a change to a patient's ledger the client re-derives what patient,
// insurance and employer still owe on each charge line (SubTPaid) and transaction (TranPaid), the
// insurance claims and employer-responsibility transactions that carry those amounts, the stored
// patient and family balances (BALANCE), and on request the aging of open amounts.
//
// Every statement goes through the query layer on the default connection. A run starts a
// transaction when none is active and then commits it (or rolls it back and re-raises); inside a
// caller's transaction it leaves both to the caller. Statements inside a transaction wait on the
// client until the commit, so reads during a run see the database as it was before the run: each
// transaction is therefore processed once per run, and the balance run remembers what it wrote.
//
// Ownership: TAccounting borrows the work list for the duration of one call; TAging owns its data
// module.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "VEXAShared/RTL/System.h"

namespace uAccountingAgingData {
class TdatAccountingAgingData;
}

namespace uAccounting {

using System::Currency;

// ---- Accumulators of one transaction's update -------------------------------------------------

class TInsuranceClaimItem {
 public:
  TInsuranceClaimItem(int32_t ASubTransactionID, Currency ASubTransactionAmount)
      : SubTransactionID(ASubTransactionID), SubTransactionAmount(ASubTransactionAmount) {}
  int32_t SubTransactionID;
  Currency SubTransactionAmount;
  bool Processed = false;
};

// What one insurance (by its order within the patient's coverage, 1 = primary) is claimed for.
class TInsuranceClaim {
 public:
  explicit TInsuranceClaim(int32_t AInsuranceOrderID) : InsuranceOrderID(AInsuranceOrderID) {}
  void Add(int32_t ASubTransactionID, Currency ASubTransactionAmount) {
    ClaimItems.push_back(std::make_unique<TInsuranceClaimItem>(ASubTransactionID, ASubTransactionAmount));
  }
  Currency ClaimAmount;
  int32_t InsuranceOrderID;
  std::vector<std::unique_ptr<TInsuranceClaimItem>> ClaimItems;  // owned
  bool Processed = false;
};

class TEmployerRespItem {
 public:
  TEmployerRespItem(int32_t ASubTransactionID, Currency ASubTransactionAmount)
      : SubTransactionID(ASubTransactionID), SubTransactionAmount(ASubTransactionAmount) {}
  int32_t SubTransactionID;
  Currency SubTransactionAmount;
  bool Processed = false;
};

class TEmployerResp {
 public:
  void Add(int32_t ASubTransactionID, Currency ASubTransactionAmount) {
    EmpRespItems.push_back(std::make_unique<TEmployerRespItem>(ASubTransactionID, ASubTransactionAmount));
  }
  Currency EmpRespAmount;
  std::vector<std::unique_ptr<TEmployerRespItem>> EmpRespItems;  // owned
  bool Processed = false;
};

// Work-list entries.
struct TUpdateTransaction {
  int32_t TransactionID = 0;
};
struct TUpdatePatientBalance {
  int32_t PatientID = 0;
};

// ---- Transaction update and balances ----------------------------------------------------------

class TAccounting {
 public:
  // Progress of a run of two or more entries: Caption, the 1-based entry being processed, the count.
  using TProgressEvent = std::function<void(const std::string& Caption, int I, int N)>;
  // A new key of a table's key column (FieldName, TableName).
  using TAutonumberEvent = std::function<int32_t(const std::string& FieldName, const std::string& TableName)>;

  TAccounting();
  ~TAccounting();
  TAccounting(const TAccounting&) = delete;
  TAccounting& operator=(const TAccounting&) = delete;

  // Shown instead of the progress dialog; may be empty.
  TProgressEvent OnProgress;
  // Where new keys come from; empty: the application globals' NextAutonumberID.
  TAutonumberEvent OnNextAutonumberID;

  // One run over the list: each TransactionID once (first position kept, 0 skipped).
  void UpdateTransactions(const std::vector<TUpdateTransaction>& TransactionList);
  void UpdateSingleTransaction(int32_t TransactionID);
  // Every posting visit and charge of the patient, one run per transaction, in the order the query
  // returns them.
  void UpdateAllPatientTransactions(int32_t PatientID);

  // The "P" row of each patient and the "F" row of its family.
  void UpdatePatientBalances(const std::vector<TUpdatePatientBalance>& PatientList);
  void UpdateSinglePatientBalance(int32_t PatientID);

 private:
  struct TRun;
  struct TBalanceFigures {
    Currency Patient, Insurance, Employer;
    System::TDateTime LastVisitDate = 0, LastPatientPaymentDate = 0;
    int32_t ResponsiblePatientID = 0;
  };

  int32_t NextAutonumberID(const std::string& FieldName, const std::string& TableName);
  void Progress(const char* Caption, int I, int N);
  void ProcessTransaction(TRun& Run, int32_t TransactionID);
  void UpdatePatientBalance(int32_t PatientID);
  void WriteBalanceRow(int32_t PatientID, const std::string& BalanceType, Currency Balance, Currency BalanceIns,
                       Currency EmployerBalance, System::TDateTime LastVisitDate,
                       System::TDateTime LastPatientPaymentDate);

  const std::vector<TUpdateTransaction>* FTransactionList = nullptr;    // borrowed during a call
  const std::vector<TUpdatePatientBalance>* FPatientList = nullptr;   // borrowed during a call
  // The balance run's own rows: (patient, type) written, and the "P" figures written, so that a
  // later patient of the same run sees them although they may still wait in the caller's batch.
  std::set<std::pair<int32_t, std::string>> FBalanceRowsWritten;
  std::unordered_map<int32_t, TBalanceFigures> FPatientFigures;
};

// The type and DetailID of a transaction; raises "Could not find transaction!" when there is none.
std::string LookupTransactionType(int32_t TransactionID, int32_t& DetailID);
// Deletes a transaction with its lines and detail rows; a charge's linked payments are unlinked and
// kept, its other linked transactions removed in turn (each at most once per call).
void RemoveTransactionSQL(int32_t TransactionID);
void RemoveSubTransactionsSQL(int32_t TransactionID);

// ---- Aging -------------------------------------------------------------------------------------

// Open amounts by age: bucket 0 is 0 to 30 days, 1 is 31 to 60, 2 is 61 to 90, 3 is 91 to 120,
// 4 is over 120 days, counted in calendar days before today.
class TAging {
 public:
  using TBuckets = std::array<Currency, 5>;

  TAging();
  ~TAging();
  TAging(const TAging&) = delete;
  TAging& operator=(const TAging&) = delete;

  // ResponsiblePatientID -1: looked up ("Could not find patient!" when the patient is absent);
  // 0: the patient is its own responsible party. Without WholeFamily only the patient is aged.
  void GetAging(int32_t PatientID, int32_t ResponsiblePatientID, bool WholeFamily);
  void ClearArrays();

  // The bucket of a date as of a day (-1 for a date after it).
  static int BucketOf(System::TDateTime Date, System::TDateTime Today);

  TBuckets Family{}, FamilyIns{}, FamilyEmp{};
  TBuckets Patient{}, PatientIns{}, PatientEmp{};

 private:
  void AgeMember(int32_t MemberID, bool IsPatient, System::TDateTime Today);
  void AddAmount(Currency Amount, System::TDateTime Date, System::TDateTime Today, TBuckets& FamilyArray,
                 TBuckets* PatientArray);

  std::unique_ptr<uAccountingAgingData::TdatAccountingAgingData> FData;
};

}  // namespace uAccounting
