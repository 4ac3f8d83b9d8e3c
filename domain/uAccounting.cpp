/*
 * Keeps the ledger's derived rows in step with its transactions. UpdateTransactions recomputes,
 * for each line of a transaction, how much the patient, insurance and employer owe. It writes
 * those shares to the per-line and per-transaction paid rows, then brings the linked employer and
 * insurance-claim transactions and their lines in line with them. RemoveTransactionSQL deletes a
 * transaction with its dependent rows, cascading over linked transactions. UpdatePatientBalances
 * turns the paid sums into per-patient "P" and family "F" balance rows, and TAging sorts the owed
 * amounts into five age buckets for a family and one patient. The list pointers and balance caches
 * on TAccounting live only for one call and are reset by small guard objects. Writes run inside
 * TOwnTransaction, which commits only a transaction it started itself.
 */
#include "domain/uAccounting.h"

#include <algorithm>
#include <unordered_set>

#include "VEXAClient/uVEXAGlobals.h"
#include "VEXAShared/RTL/DateUtils.h"
#include "VEXAShared/RTL/SysUtils.h"
#include "domain/datPatientData.h"
#include "domain/uAccounting.Resources.h"
#include "domain/uAccountingAgingData.h"
#include "domain/uAccountingInclude.h"
#include "domain/uAccountingUpdateTransaction.h"
#include "server/uVEXACachedQuery.h"
#include "server/uVEXADatabaseAbstractLayer.h"

namespace uAccounting {

using namespace uVEXADatabaseAbstractLayer;
using namespace Resources;
using SysUtils::Exception;
using SysUtils::IntToStr;
using System::TDateTime;
using uAccountingUpdateTransaction::TdatAccountingUpdateTransaction;
using uVEXACachedQuery::TVEXACachedQuery;

namespace {

// Passed to Assert so a failed check names this unit.
constexpr const char* UnitName = "uAccounting";
// Claim status "Ready To Send" and the two kinds of stored balance rows.
constexpr const char* ClaimStatusReadyToSend = "R";
// "P" rows are written per patient by UpdatePatientBalance; the single "F" row is keyed by the
// responsible patient and sums the family's "P" figures.
constexpr const char* BalanceTypePatient = "P";
constexpr const char* BalanceTypeFamily = "F";

// Dereferences the shared constant tables directly, so the accounting constants must be loaded
// before any call here.
const uAccountingInclude::TAccountingConstsTransactionTypes& TransactionTypes() {
  return *uAccountingInclude::AccountingConsts()->TransactionTypes;
}
// Only transactions carrying this posting status are gathered by UpdateAllPatientTransactions and
// summed into balances.
const std::string& PostingCode() { return uAccountingInclude::AccountingConsts()->PostStatuses->Posting->ID; }
// Compares a stored type code with a constant item's ID; Item must not be null.
bool IsType(const std::string& Code, const uVEXAConstHelper::TVEXAConstItemStr* Item) { return Code == Item->ID; }

// Fails through Assert rather than returning null, so TOwnTransaction can hold a reference.
TVEXAAbstractConnection& MainConnection() {
  TVEXAAbstractConnection* C = DefaultConnection();
  SysUtils::Assert(C != nullptr, "no default connection", UnitName);
  return *C;
}

// A throwaway query for one statement; every caller builds its SQL only from integer IDs turned
// into text.
void ExecSQL(const std::string& SQL) {
  TVEXAAbstractQuery Q("qryExec");
  Q.SetSQLText(SQL);
  Q.ExecSQL();
}

// A transaction started here when none is active: committed by Commit, rolled back when the
// holder goes away uncommitted (an exception passing through). A caller's transaction is left alone.
class TOwnTransaction {
 public:
  // FOwns is read before StartTransaction, so a nested holder finds the outer transaction active
  // and does nothing. In the recursive delete, only the outermost holder starts, commits or rolls
  // back.
  TOwnTransaction() : FConn(MainConnection()), FOwns(!FConn.InTransaction()) {
    if (FOwns) FConn.StartTransaction();
  }
  // Rolls back only a transaction this holder started and that is still open. Rollback errors are
  // swallowed so the exception that is unwinding the stack is not replaced.
  ~TOwnTransaction() {
    if (FOwns && FConn.InTransaction()) {
      try {
        FConn.Rollback();
      } catch (...) {
      }
    }
  }
  TOwnTransaction(const TOwnTransaction&) = delete;
  TOwnTransaction& operator=(const TOwnTransaction&) = delete;
  bool Owns() const { return FOwns; }
  // Inside a caller's transaction this does nothing, and the writes stay pending until the caller
  // commits.
  void Commit() {
    if (FOwns) FConn.Commit();
  }

 private:
  TVEXAAbstractConnection& FConn;
  bool FOwns;
};

Currency FieldCurrency(TVEXADataSet& D, const char* Name) { return D.FieldByName(Name)->AsCurrency(); }
int32_t FieldInt(TVEXADataSet& D, const char* Name) { return static_cast<int32_t>(D.FieldByName(Name)->AsInteger()); }

// Leaves a field untouched when it already holds the value. Only a null or a real difference is
// written, converted through double.
void SetCurrencyIfDiffers(TVEXADataSet& D, const char* Name, Currency Value) {
  TField* F = D.FieldByName(Name);
  if (F->IsNull() || F->AsCurrency() != Value) F->SetAsFloat(Value.ToDouble());
}

// Deleting the current row moves to the next one; after the last row there is none.
bool DeleteAndAdvance(TVEXACachedQuery& Q) {
  const bool WasLast = Q.RecNo() == Q.RecordCount();
  Q.Delete();
  return !WasLast;
}

// A zero date means "no date" and becomes a null parameter; the type is set first so the null
// still has a date-time type.
void SetNullableDate(TParam* P, TDateTime Value) {
  if (Value == 0) {
    P->SetDataType(ftDateTime);
    P->Clear();
  } else {
    P->SetAsDateTime(Value);
  }
}

}  // namespace

// ---- One run of the transaction update -----------------------------------------------------------

struct TAccounting::TRun {
  // The data module with the transaction's queries, reused by every transaction of one run.
  TdatAccountingUpdateTransaction Data;
  // The transaction-data lookups.
  TVEXAAbstractQuery qryVisit{"qryVisit"};
  // Finds the parent of a line-less transaction together with the number of lines the parent has.
  TVEXAAbstractQuery qryLinkedParent{"qryLinkedParent"};
  // At most one claim per InsuranceOrderID and at most one employer accumulator, both rebuilt for
  // each transaction.
  std::vector<std::unique_ptr<TInsuranceClaim>> Claims;
  std::unique_ptr<TEmployerResp> EmployerResp;

  // The SQL is set once; each use closes the query, sets its parameter and reopens it.
  TRun() {
    qryVisit.SetSQLText("SELECT VisitID, VisitRespType FROM Visits WHERE VisitID = :VisitID");
    qryLinkedParent.SetSQLText(
        "SELECT Trans.TransactionID, (SELECT Count(SubTrans.SubTransactionID) FROM SubTrans "
        "WHERE SubTrans.TransactionID = Trans.TransactionID) AS LINECOUNT FROM Trans "
        "WHERE Trans.TransactionID = :TransactionID");
  }
  // Finds or creates the claim for an order by linear search, so lines of the same order land in
  // one claim.
  TInsuranceClaim& ClaimFor(int32_t InsuranceOrderID) {
    for (auto& C : Claims)
      if (C->InsuranceOrderID == InsuranceOrderID) return *C;
    Claims.push_back(std::make_unique<TInsuranceClaim>(InsuranceOrderID));
    return *Claims.back();
  }
  // Created on first use, so a transaction with no employer share leaves EmployerResp null, and
  // its employer claim is removed later.
  TEmployerResp& Employer() {
    if (!EmployerResp) EmployerResp = std::make_unique<TEmployerResp>();
    return *EmployerResp;
  }
};

TAccounting::TAccounting() = default;
TAccounting::~TAccounting() = default;

// OnNextAutonumberID, when set, replaces the application globals' allocator for every new ID made
// here.
int32_t TAccounting::NextAutonumberID(const std::string& FieldName, const std::string& TableName) {
  if (OnNextAutonumberID) return OnNextAutonumberID(FieldName, TableName);
  uVEXAGlobals::TVEXAGlobals* G = uVEXAGlobals::VEXAGlobals();
  SysUtils::Assert(G != nullptr, "NextAutonumberID: no application globals", UnitName);
  return G->NextAutonumberID(FieldName, TableName);
}

void TAccounting::Progress(const char* Caption, int I, int N) {
  if (OnProgress) OnProgress(Caption, I, N);
}

// An empty list returns before any transaction is opened. While the call runs, FTransactionList
// points at the caller's list, and the guard resets it on every exit. The whole list shares one
// TOwnTransaction, so an exception in any transaction rolls back all of them when this call owns
// the transaction.
void TAccounting::UpdateTransactions(const std::vector<TUpdateTransaction>& TransactionList) {
  if (TransactionList.empty()) return;
  FTransactionList = &TransactionList;
  // The guard's destructor clears the pointer even when ProcessTransaction throws.
  struct TDetach {
    const std::vector<TUpdateTransaction>*& List;
    ~TDetach() { List = nullptr; }
  } Detach{FTransactionList};

  TRun Run;
  TOwnTransaction Transaction;
  const int N = static_cast<int>(TransactionList.size());
  // Reads do not see this run's pending writes: a transaction processed a second time would
  // create its claims and employer transactions again.
  std::unordered_set<int32_t> Processed;
  for (int I = 0; I < N; ++I) {
    // Progress is reported only for two or more items, so single updates stay silent.
    if (N >= 2) Progress(SUpdatingTransactions, I + 1, N);
    const int32_t ID = TransactionList[size_t(I)].TransactionID;
    // Zero IDs and repeats are skipped; the list {5, 0, 5, 7} processes 5 and then 7.
    if (ID == 0 || !Processed.insert(ID).second) continue;
    ProcessTransaction(Run, ID);
  }
  Transaction.Commit();
}

// Goes through the list path, so a zero ID does nothing and the same transaction rules apply.
void TAccounting::UpdateSingleTransaction(int32_t TransactionID) {
  UpdateTransactions({TUpdateTransaction{TransactionID}});
}

// All IDs are read and the query is closed before any update runs. Each ID then gets its own
// UpdateTransactions call, so without a caller's transaction every transaction commits on its own,
// and earlier ones stay committed if a later one throws.
void TAccounting::UpdateAllPatientTransactions(int32_t PatientID) {
  TVEXAAbstractQuery Q("qryPatientTransactions");
  // Limited to the patient's rows that ChargeSQL selects and that carry the posting status.
  Q.SetSQLText("SELECT TRANSACTIONID FROM Trans\r\nWHERE PatientID = :PatientID\r\nAND " +
               uAccountingInclude::ChargeSQL(true, true, false) + "\r\nAND PostStatus = " +
               SysUtils::QuotedStr(PostingCode()));
  Q.ParamByName("PatientID")->SetAsInteger(PatientID);
  Q.Open();
  std::vector<int32_t> IDs;
  for (; !Q.Eof(); Q.Next()) IDs.push_back(FieldInt(Q, "TRANSACTIONID"));
  Q.Close();
  const int N = static_cast<int>(IDs.size());
  for (int I = 0; I < N; ++I) {
    // The outer loop reports the progress; each inner call has a one-element list and reports
    // none.
    if (N >= 2) Progress(SUpdatingTransactions, I + 1, N);
    UpdateSingleTransaction(IDs[size_t(I)]);
  }
}

// Opens the transaction and its dependent queries, splits each line's balance between patient,
// insurance and employer, and writes the totals to the transaction's paid row. It then matches the
// existing linked employer and claim transactions to the accumulators and appends linked
// transactions for any accumulator left unmatched.
void TAccounting::ProcessTransaction(TRun& Run, int32_t TransactionID) {
  TdatAccountingUpdateTransaction& D = Run.Data;
  const auto& Types = TransactionTypes();

  D.OpenTrans(TransactionID);
  // A missing transaction throws, which rolls back the whole run when the run owns its
  // transaction.
  if (D.qryTrans.IsEmpty()) throw Exception(SCantFindMatchingTransaction);
  D.qrySubTrans.Open();
  D.qryTranPaid.Open();
  D.qryLinkedTrans.Open();
  // The accumulators are cleared so they hold only this transaction's shares, since Run lives
  // across the list.
  Run.Claims.clear();
  Run.EmployerResp.reset();

  const std::string Type = D.qryTrans.FieldByName("TransactionType")->AsString();
  if (Type.empty()) throw Exception(SInvalidTransactionType);
  // Captured once because SynchroniseLinked and AppendLinked copy them onto linked transactions
  // after the cursors have moved.
  const int32_t DoctorID = FieldInt(D.qryTrans, "DoctorID");
  const int32_t LocationID = FieldInt(D.qryTrans, "LocationID");
  const std::string PostStatus = D.qryTrans.FieldByName("PostStatus")->AsString();
  const TDateTime TransactionDate = D.qryTrans.FieldByName("TransactionDate")->AsDateTime();

  // Linked transactions follow their transaction's doctor, location and posting status.
  auto SynchroniseLinked = [&] {
    // Edits only the linked rows whose doctor, location or status differs from this transaction's.
    for (D.qryLinkedTrans.First(); !D.qryLinkedTrans.Eof(); D.qryLinkedTrans.Next()) {
      if (FieldInt(D.qryLinkedTrans, "DoctorID") == DoctorID && FieldInt(D.qryLinkedTrans, "LocationID") == LocationID &&
          D.qryLinkedTrans.FieldByName("PostStatus")->AsString() == PostStatus)
        continue;
      D.qryLinkedTrans.Edit();
      D.qryLinkedTrans.FieldByName("DoctorID")->SetAsInteger(DoctorID);
      D.qryLinkedTrans.FieldByName("LocationID")->SetAsInteger(LocationID);
      D.qryLinkedTrans.FieldByName("PostStatus")->SetAsString(PostStatus);
      D.qryLinkedTrans.Post();
    }
  };

  // All totals start at Currency(), which this code also uses as zero. A transaction with lines
  // whose type has no line items keeps all three at zero.
  Currency TotalPatient, TotalInsurance, TotalEmployer;
  // Three cases follow. Lines plus a line-item type get the per-line split. No lines takes the
  // transaction's own amount. Lines with any other type write zero totals.
  const bool HasLines = !D.qrySubTrans.IsEmpty();
  if (HasLines && uAccountingInclude::HasLineItems(Type)) {
    // For a line-item transaction, DetailID holds the VisitID.
    const int32_t VisitID = FieldInt(D.qryTrans, "DetailID");
    Run.qryVisit.Close();
    Run.qryVisit.ParamByName("VisitID")->SetAsInteger(VisitID);
    Run.qryVisit.Open();
    if (Run.qryVisit.IsEmpty()) throw Exception(SVisitIDNotFound + IntToStr(VisitID));
    // On an employer visit, a newly created paid row sends the whole balance to the employer.
    const bool EmployerVisit = Run.qryVisit.FieldByName("VisitRespType")->AsString() ==
                               uAccountingInclude::VisitConsts()->RespType->Employer->ID;
    SynchroniseLinked();
    D.qryTreatmnt.Open();
    auto FindTreatment = [&](int32_t TreatmentID) { return D.qryTreatmnt.Locate("TreatmentID", TValue(TreatmentID)); };

    for (D.qrySubTrans.First(); !D.qrySubTrans.Eof(); D.qrySubTrans.Next()) {
      // Called for each line before the line's paid row and its linked lines are read.
      D.SubTransChanged();
      if (!D.qrySubTPaid.Active()) D.qrySubTPaid.Open();
      if (!D.qryLinkedSubTrans.Active()) D.qryLinkedSubTrans.Open();
      const int32_t SubTransactionID = FieldInt(D.qrySubTrans, "SubTransactionID");
      const int32_t TreatmentID = FieldInt(D.qrySubTrans, "DetailID");
      const Currency Amount = FieldCurrency(D.qrySubTrans, "SubTransactionAmount");
      Currency Applied;
      // The patient share ages from the line date unless a later insurance payment moves this date
      // forward.
      TDateTime AgingDate = D.qrySubTrans.FieldByName("SubTransactionDate")->AsDateTime();

      // What is applied to the line; a later insurance payment restarts the patient's aging.
      for (D.qryLinkedSubTrans.First(); !D.qryLinkedSubTrans.Eof(); D.qryLinkedSubTrans.Next()) {
        // Applied sums the amounts of the lines linked to this one, with their stored signs. For
        // example, Amount 100 with linked lines of -30 and -10 gives a Balance of 60.
        Applied += FieldCurrency(D.qryLinkedSubTrans, "SubTransactionAmount");
        if (!IsType(D.qryLinkedSubTrans.FieldByName("TransactionType")->AsString(), Types.Payment)) continue;
        D.qryInsurancePayment.Close();
        D.qryInsurancePayment.ParamByName("TransactionID")->SetAsInteger(FieldInt(D.qryLinkedSubTrans, "TransactionID"));
        D.qryInsurancePayment.Open();
        const TDateTime LineDate = D.qryLinkedSubTrans.FieldByName("SubTransactionDate")->AsDateTime();
        // Only an insurance payment dated after the current aging date moves it, so the latest
        // such payment wins.
        if (!D.qryInsurancePayment.IsEmpty() &&
            D.qryInsurancePayment.FieldByName("PaymentType")->AsString() ==
                uAccountingInclude::AccountingConsts()->PaymentTypes->Insurance->ID &&
            LineDate > AgingDate)
          AgingDate = LineDate;
      }

      Currency Patient, Insurance, Employer;
      TVEXACachedQuery& Paid = D.qrySubTPaid;
      // An existing paid row keeps its stored split. A new row starts at zero and gives the whole
      // balance to one party: employer for an employer visit, insurance for a Claim treatment,
      // otherwise the patient. If the treatment is not found, all three shares stay zero.
      if (!Paid.IsEmpty()) {
        Patient = FieldCurrency(Paid, "PatientOwes");
        Insurance = FieldCurrency(Paid, "InsuranceOwes");
        Employer = FieldCurrency(Paid, "EmployerOwes");
        Paid.Edit();
      } else {
        Paid.Append();
        Paid.FieldByName("SubTransactionID")->SetAsInteger(SubTransactionID);
        Paid.FieldByName("PatientOwes")->SetAsFloat(0);
        Paid.FieldByName("InsuranceOwes")->SetAsFloat(0);
        Paid.FieldByName("EmployerOwes")->SetAsFloat(0);
        if (FindTreatment(TreatmentID)) {
          if (EmployerVisit) {
            Paid.FieldByName("InsuranceOrderID")->SetAsInteger(-1);
            Employer = Amount + Applied;
          } else if (D.qryTreatmnt.FieldByName("Claim")->AsBoolean()) {
            Paid.FieldByName("InsuranceOrderID")->SetAsInteger(1);
            Insurance = Amount + Applied;
          } else {
            Paid.FieldByName("InsuranceOrderID")->SetAsInteger(0);
            Patient = Amount + Applied;
          }
        }
      }

      // The rebalancing makes the shares add up to the balance.
      const Currency Balance = Amount + Applied;
      const Currency Total = Patient + Insurance + Employer;
      // If the shares fall short, the shortfall goes to the employer when the employer share is
      // nonzero, else to insurance, else to the patient. For example, Balance 60 with Patient 10
      // and Employer 30 gives Employer 50.
      if (Total < Balance) {
        if (Employer != Currency())
          Employer = Balance - Patient;
        else if (Insurance != Currency())
          Insurance = Balance - Patient;
        else
          Patient = Balance;
      } else if (Total > Balance) {
        // If the shares are too high, everything moves to insurance: Balance 60 with Patient 50
        // and Insurance 30 becomes Insurance 60, with Patient and Employer at 0.
        Patient = Currency();
        Employer = Currency();
        Insurance = Balance;
      }

      // Also sets the paid row's InsuranceOrderID to 0, so the line no longer joins a claim.
      auto MoveInsuranceToPatient = [&] {
        Paid.FieldByName("InsuranceOrderID")->SetAsInteger(0);
        Patient += Insurance;
        Insurance = Currency();
      };
      // A positive employer share goes to the employer accumulator. Otherwise a zero or positive
      // insurance share is checked for coverage, and a negative insurance share is left where it
      // is.
      if (Employer > Currency()) {
        TEmployerResp& E = Run.Employer();
        E.EmpRespAmount += Employer;
        E.Add(SubTransactionID, Employer);
      } else if (Insurance >= Currency()) {
        if (!D.qryPatInsHi.Active()) D.qryPatInsHi.Open();
        // Coverage is looked up by the transaction's date, not the line's, and needs both a
        // history row and at least one insurance line under it.
        bool Covered = datPatientData::FindInHistory(TransactionDate, D.qryPatInsHi);
        if (Covered) {
          D.PatInsHiChanged();
          if (!D.qryPatInsLi.Active()) D.qryPatInsLi.Open();
          Covered = !D.qryPatInsLi.IsEmpty();
        }
        if (Covered) {
          // If the treatment is not found, nothing moves and the insurance share stays on the paid
          // row without a claim.
          if (FindTreatment(TreatmentID)) {
            const int32_t OrderID = FieldInt(Paid, "InsuranceOrderID");
            // Joins a claim only for a Claim treatment whose paid row has an order of 1 or more;
            // ClaimFor groups the lines by that order.
            if (D.qryTreatmnt.FieldByName("Claim")->AsBoolean() && OrderID >= 1) {
              TInsuranceClaim& C = Run.ClaimFor(OrderID);
              C.ClaimAmount += Insurance;
              C.Add(SubTransactionID, Insurance);
            } else {
              MoveInsuranceToPatient();
            }
          }
        } else {
          MoveInsuranceToPatient();
        }
      }

      SetCurrencyIfDiffers(Paid, "PatientOwes", Patient);
      SetCurrencyIfDiffers(Paid, "InsuranceOwes", Insurance);
      SetCurrencyIfDiffers(Paid, "EmployerOwes", Employer);
      TField* Aging = Paid.FieldByName("AgingDate");
      if (Aging->IsNull() || Aging->AsDateTime() != AgingDate) Aging->SetAsDateTime(AgingDate);
      // Each line's paid row is posted and applied before the next line is read.
      Paid.Post();
      Paid.ApplyUpdates(0);

      TotalPatient += Patient;
      TotalInsurance += Insurance;
      TotalEmployer += Employer;
    }
  } else if (!HasLines) {
    // The amount of a transaction without lines counts here unless another row already carries
    // it: the balance run adds payments linked to nothing as unapplied, and a transaction without
    // lines adds the amounts of the transactions linked to it (claims aside).
    const int32_t LinkedTo = FieldInt(D.qryTrans, "LinkedTransactionID");
    bool CountedElsewhere = false;
    if (LinkedTo == 0) {
      // An unlinked payment is left out because the balance run already adds it as unapplied.
      CountedElsewhere = IsType(Type, Types.Payment);
    } else if (!IsType(Type, Types.InsuranceClaim)) {
      // A linked transaction that is not a claim is counted by its parent when the parent has no
      // lines, that is when LINECOUNT is 0. A parent that is not found leaves the amount counted
      // here.
      Run.qryLinkedParent.Close();
      Run.qryLinkedParent.ParamByName("TransactionID")->SetAsInteger(LinkedTo);
      Run.qryLinkedParent.Open();
      CountedElsewhere = !Run.qryLinkedParent.IsEmpty() && FieldInt(Run.qryLinkedParent, "LINECOUNT") == 0;
    }
    if (!CountedElsewhere) TotalPatient = FieldCurrency(D.qryTrans, "TransactionAmount");
    SynchroniseLinked();
    // The linked non-claim amounts are added with their stored signs; an amount of 100 with a
    // linked -40 gives TotalPatient 60.
    for (D.qryLinkedTrans.First(); !D.qryLinkedTrans.Eof(); D.qryLinkedTrans.Next())
      if (!IsType(D.qryLinkedTrans.FieldByName("TransactionType")->AsString(), Types.InsuranceClaim))
        TotalPatient += FieldCurrency(D.qryLinkedTrans, "TransactionAmount");
  }

  TVEXACachedQuery& TranPaid = D.qryTranPaid;
  // The paid row is created when missing and written even when all three totals are zero.
  if (TranPaid.IsEmpty()) {
    TranPaid.Append();
    TranPaid.FieldByName("TransactionID")->SetAsInteger(TransactionID);
  } else {
    TranPaid.Edit();
  }
  SetCurrencyIfDiffers(TranPaid, "PatientOwes", TotalPatient);
  SetCurrencyIfDiffers(TranPaid, "InsuranceOwes", TotalInsurance);
  SetCurrencyIfDiffers(TranPaid, "EmployerOwes", TotalEmployer);
  TranPaid.Post();
  TranPaid.ApplyUpdates(0);

  // ---- Posting the accumulators ----
  const TDateTime Today = DateUtils::Date();
  // Today is the date for new and re-amounted linked transactions. Lines is one cache that serves
  // both the employer lines and the claim lines.
  const int32_t PatientID = FieldInt(D.qryTrans, "PatientID");
  const int32_t UserID = FieldInt(D.qryTrans, "UserID");
  TVEXACachedQuery& Linked = D.qryLinkedTrans;
  TVEXACachedQuery& Lines = D.qryInsSubTrans;

  // Appends a line for each item no line carries yet; true when any was appended.
  auto AppendLines = [&](auto& Items, int32_t LinkedTransactionID, const std::string& LineType) {
    bool Changed = false;
    for (auto& I : Items) {
      // Items already matched by ReconcileLines are skipped. Each remaining item gets a new line
      // with its own ID, linked to its sub-transaction and carrying the negated amount, so an item
      // of 25 gives a line of -25.
      if (I->Processed) continue;
      Lines.Append();
      Lines.FieldByName("SubTransactionID")->SetAsInteger(NextAutonumberID("SubTransactionID", "SubTrans"));
      Lines.FieldByName("TransactionID")->SetAsInteger(LinkedTransactionID);
      Lines.FieldByName("TransactionType")->SetAsString(LineType);
      Lines.FieldByName("DetailID")->SetAsInteger(0);
      Lines.FieldByName("LinkedSubTransactionID")->SetAsInteger(I->SubTransactionID);
      Lines.FieldByName("SubTransactionAmount")->SetAsFloat((-I->SubTransactionAmount).ToDouble());
      Lines.Post();
      I->Processed = true;
      Changed = true;
    }
    return Changed;
  };
  // Brings the lines of an employer or claim transaction (the open line cache holds exactly them) in
  // line with the accumulator's items; true when any line changed, was deleted or added.
  auto ReconcileLines = [&](auto& Items, int32_t LinkedTransactionID, const std::string& LineType) {
    // Deletes the lines whose linked sub-transaction matches no item, corrects the amount of each
    // matched line, and marks those items processed. AppendLines then adds the unmatched items.
    bool Changed = false;
    Lines.First();
    while (!Lines.Eof()) {
      const int32_t LinkedLine = FieldInt(Lines, "LinkedSubTransactionID");
      auto It = std::find_if(Items.begin(), Items.end(), [&](auto& I) { return I->SubTransactionID == LinkedLine; });
      if (It == Items.end()) {
        Changed = true;
        // A delete already moves to the next row, so no Next follows. Deleting the last row ends
        // the scan.
        if (!DeleteAndAdvance(Lines)) break;
        continue;
      }
      (*It)->Processed = true;
      if (FieldCurrency(Lines, "SubTransactionAmount") != -(*It)->SubTransactionAmount) {
        Lines.Edit();
        Lines.FieldByName("SubTransactionAmount")->SetAsFloat((-(*It)->SubTransactionAmount).ToDouble());
        Lines.Post();
        Changed = true;
      }
      Lines.Next();
    }
    // Appending comes after the scan, so new rows are never compared against the items.
    const bool Added = AppendLines(Items, LinkedTransactionID, LineType);
    return Changed || Added;
  };
  // Leaves an unchanged amount alone; a changed one is stored negated and redated to today.
  auto UpdateAmount = [&](Currency Amount) {
    if (FieldCurrency(Linked, "TransactionAmount") == -Amount) return;
    Linked.Edit();
    Linked.FieldByName("TransactionAmount")->SetAsFloat((-Amount).ToDouble());
    Linked.FieldByName("TransactionDate")->SetAsDateTime(Today);
    Linked.Post();
  };
  // Lines is opened on first need and then stays open for the later linked transactions.
  auto OpenLines = [&] {
    if (!Lines.Active()) Lines.Open();
  };

  // Each existing employer claim is reconciled with the employer accumulator, or removed with its
  // lines when there is none. Each insurance claim is matched to a claim through its PatClaim
  // row's InsuranceOrderID. Other linked types are left as they are.
  Linked.First();
  while (!Linked.Eof()) {
    // Called for each linked row before its claim row and lines are read.
    D.LinkedTransChanged();
    const std::string LinkedType = Linked.FieldByName("TransactionType")->AsString();
    const int32_t LinkedID = FieldInt(Linked, "TransactionID");
    bool Removed = false;
    if (IsType(LinkedType, Types.EmployerClaim)) {
      if (Run.EmployerResp) {
        Run.EmployerResp->Processed = true;
        OpenLines();
        ReconcileLines(Run.EmployerResp->EmpRespItems, LinkedID, LinkedType);
        Lines.ApplyUpdates(0);
        UpdateAmount(Run.EmployerResp->EmpRespAmount);
      } else {
        // The lines go by SQL; the linked row itself is deleted through the cache below.
        RemoveSubTransactionsSQL(LinkedID);
        Removed = true;
      }
    } else if (IsType(LinkedType, Types.InsuranceClaim)) {
      D.qryPatClaim.Open();
      TInsuranceClaim* Claim = nullptr;
      if (!D.qryPatClaim.IsEmpty()) {
        const int32_t OrderID = FieldInt(D.qryPatClaim, "InsuranceOrderID");
        for (auto& C : Run.Claims)
          if (C->InsuranceOrderID == OrderID) {
            Claim = C.get();
            break;
          }
      }
      if (Claim != nullptr) {
        Claim->Processed = true;
        OpenLines();
        // The status becomes ready-to-send only when a line changed, was deleted or added, so an
        // unchanged claim keeps its status.
        if (ReconcileLines(Claim->ClaimItems, LinkedID, LinkedType)) {
          D.qryPatClaim.Edit();
          D.qryPatClaim.FieldByName("ClaimStatus")->SetAsString(ClaimStatusReadyToSend);
          D.qryPatClaim.Post();
        }
        Lines.ApplyUpdates(0);
        UpdateAmount(Claim->ClaimAmount);
      } else {
        // With no matching accumulator, the claim row, the lines and the linked transaction are
        // all removed.
        if (!D.qryPatClaim.IsEmpty()) D.qryPatClaim.Delete();
        RemoveSubTransactionsSQL(LinkedID);
        Removed = true;
      }
      D.qryPatClaim.ApplyUpdates(0);
    }
    // A removed row was advanced by the delete; deleting the last row ends the loop.
    if (!Removed) {
      Linked.Next();
    } else if (!DeleteAndAdvance(Linked)) {
      break;
    }
  }

  // A new transaction linked to this one, carrying the negated amount of its lines.
  auto AppendLinked = [&](const std::string& LinkedType, Currency Amount, int32_t DetailID) {
    // Copies the patient, doctor, location, status and user from this transaction, links back
    // through LinkedTransactionID, and stores the amount negated with today's date.
    const int32_t ID = NextAutonumberID("TransactionID", "Trans");
    Linked.Append();
    Linked.FieldByName("TransactionID")->SetAsInteger(ID);
    Linked.FieldByName("PatientID")->SetAsInteger(PatientID);
    Linked.FieldByName("TransactionType")->SetAsString(LinkedType);
    Linked.FieldByName("TransactionAmount")->SetAsFloat((-Amount).ToDouble());
    Linked.FieldByName("TransactionDate")->SetAsDateTime(Today);
    Linked.FieldByName("LinkedTransactionID")->SetAsInteger(TransactionID);
    Linked.FieldByName("DetailID")->SetAsInteger(DetailID);
    Linked.FieldByName("DoctorID")->SetAsInteger(DoctorID);
    Linked.FieldByName("LocationID")->SetAsInteger(LocationID);
    Linked.FieldByName("PostStatus")->SetAsString(PostStatus);
    Linked.FieldByName("UserID")->SetAsInteger(UserID);
    Linked.FieldByName("HasComments")->SetAsString("F");
    Linked.Post();
    return ID;
  };
  // An employer accumulator that no existing employer claim took gets a new linked transaction
  // with DetailID 0.
  if (Run.EmployerResp && !Run.EmployerResp->Processed) {
    const int32_t ID = AppendLinked(Types.EmployerClaim->ID, Run.EmployerResp->EmpRespAmount, 0);
    OpenLines();
    AppendLines(Run.EmployerResp->EmpRespItems, ID, Types.EmployerClaim->ID);
    Lines.ApplyUpdates(0);
    Run.EmployerResp->Processed = true;
  }
  // For each unmatched claim, the PatClaim row is created first so that its ID becomes the
  // DetailID of the new claim transaction.
  for (auto& Claim : Run.Claims) {
    if (Claim->Processed) continue;
    const int32_t ClaimID = NextAutonumberID("PatientClaimID", "PatClaim");
    if (!D.qryPatClaim.Active()) D.qryPatClaim.Open();
    D.qryPatClaim.Append();
    D.qryPatClaim.FieldByName("PatientClaimID")->SetAsInteger(ClaimID);
    D.qryPatClaim.FieldByName("InsuranceOrderID")->SetAsInteger(Claim->InsuranceOrderID);
    D.qryPatClaim.FieldByName("ClaimStatus")->SetAsString(ClaimStatusReadyToSend);
    D.qryPatClaim.FieldByName("CorrectedClaim")->SetAsString("F");
    D.qryPatClaim.Post();
    const int32_t ID = AppendLinked(Types.InsuranceClaim->ID, Claim->ClaimAmount, ClaimID);
    OpenLines();
    AppendLines(Claim->ClaimItems, ID, Types.InsuranceClaim->ID);
    Lines.ApplyUpdates(0);
    D.qryPatClaim.ApplyUpdates(0);
    Claim->Processed = true;
  }
  // Sends the linked rows' edits, deletes and inserts last, after the lines that refer to them.
  Linked.ApplyUpdates(0);
}

// ---- Lookups and the cascading delete -------------------------------------------------------------

std::string LookupTransactionType(int32_t TransactionID, int32_t& DetailID) {
  // Returns the type and fills DetailID through the reference; a missing transaction throws.
  TVEXAAbstractQuery Q("qryLookupTransactionType");
  Q.SetSQLText("SELECT TransactionType, DetailID FROM Trans WHERE TransactionID = " + IntToStr(TransactionID));
  Q.Open();
  if (Q.IsEmpty()) throw Exception(SCouldNotFindTransaction);
  DetailID = FieldInt(Q, "DetailID");
  return Q.FieldByName("TransactionType")->AsString();
}

void RemoveSubTransactionsSQL(int32_t TransactionID) {
  ExecSQL("DELETE FROM SubTrans WHERE TransactionID = " + IntToStr(TransactionID));
}

namespace {

// Reads inside the delete's transaction still see the rows it deletes, so links that lead back to
// a transaction already removed in this call are skipped.
void RemoveTransaction(int32_t TransactionID, std::unordered_set<int32_t>& Removed) {
  // The set stops cycles: if A links B and B links back to A, the second visit to A returns at
  // once.
  if (!Removed.insert(TransactionID).second) return;
  const auto& Types = TransactionTypes();
  // Every level makes a holder, but only the outermost owns the transaction, so the whole cascade
  // commits or rolls back together.
  TOwnTransaction Transaction;
  int32_t DetailID = 0;
  // Read before the delete, because the type chooses which detail rows go and DetailID names them.
  const std::string Type = LookupTransactionType(TransactionID, DetailID);
  const std::string ID = IntToStr(TransactionID), Detail = IntToStr(DetailID);
  ExecSQL("DELETE FROM Trans WHERE TransactionID = " + ID);
  ExecSQL("DELETE FROM SubTrans WHERE TransactionID = " + ID);
  if (IsType(Type, Types.Adjustment)) {
    ExecSQL("DELETE FROM Adjstmnt WHERE AdjustmentID = " + Detail);
  } else if (IsType(Type, Types.WriteOff)) {
    ExecSQL("DELETE FROM WriteOff WHERE WriteOffID = " + Detail);
    ExecSQL("DELETE FROM PayDTail WHERE LinkedWriteOffID = " + Detail);
  } else if (uAccountingInclude::IsCharge(Type)) {
    // A visit also takes its visit row and all of its treatments.
    if (IsType(Type, Types.Visit)) {
      ExecSQL("DELETE FROM Visits WHERE VisitID = " + Detail);
      ExecSQL("DELETE FROM Treatmnt WHERE VisitID = " + Detail);
    }
    // Links are collected and the query closed before recursing, so no result set stays open
    // during the nested deletes.
    std::vector<std::pair<int32_t, std::string>> LinkedRows;
    {
      TVEXAAbstractQuery Q("qryRemoveLinked");
      Q.SetSQLText("SELECT TransactionID, TransactionType FROM Trans WHERE LinkedTransactionID = " + ID);
      Q.Open();
      for (; !Q.Eof(); Q.Next())
        LinkedRows.emplace_back(FieldInt(Q, "TransactionID"), Q.FieldByName("TransactionType")->AsString());
    }
    for (const auto& [LinkedID, LinkedType] : LinkedRows) {
      // A linked payment survives unlinked, with its lines deleted and LinkedTransactionID set to
      // 0, which the balance run then counts as unapplied.
      if (IsType(LinkedType, Types.Payment)) {
        const std::string L = IntToStr(LinkedID);
        ExecSQL("DELETE FROM SubTrans WHERE TransactionID = " + L);
        ExecSQL("UPDATE Trans SET LinkedTransactionID = 0 WHERE TransactionID = " + L);
      } else {
        RemoveTransaction(LinkedID, Removed);
      }
    }
    // The paid row is removed only in the charge branch.
    ExecSQL("DELETE FROM TranPaid WHERE TransactionID = " + ID);
  }
  Transaction.Commit();
}

}  // namespace

// A fresh set for each top-level call, so earlier deletes do not block later ones.
void RemoveTransactionSQL(int32_t TransactionID) {
  std::unordered_set<int32_t> Removed;
  RemoveTransaction(TransactionID, Removed);
}

// ---- Balances ------------------------------------------------------------------------------------

void TAccounting::UpdatePatientBalances(const std::vector<TUpdatePatientBalance>& PatientList) {
  // Returns early on an empty list. The guard resets FPatientList and clears both caches on every
  // exit, and they are also cleared at the start, so they hold only this call's work. Each
  // patient's "P" row commits in its own transaction.
  if (PatientList.empty()) return;
  FPatientList = &PatientList;
  struct TDetach {
    TAccounting& Self;
    ~TDetach() {
      Self.FPatientList = nullptr;
      Self.FBalanceRowsWritten.clear();
      Self.FPatientFigures.clear();
    }
  } Detach{*this};
  FBalanceRowsWritten.clear();
  FPatientFigures.clear();
  const int N = static_cast<int>(PatientList.size());
  for (int I = 0; I < N; ++I) {
    if (N >= 2) Progress(SUpdatingPatientBalances, I + 1, N);
    UpdatePatientBalance(PatientList[size_t(I)].PatientID);
  }
}

void TAccounting::UpdateSinglePatientBalance(int32_t PatientID) {
  UpdatePatientBalances({TUpdatePatientBalance{PatientID}});
}

// Upserts one balance row. A key that this call already wrote skips the count query; otherwise the
// count decides between UPDATE and INSERT. The key is recorded afterwards, so the second family
// write for the same head goes straight to UPDATE.
void TAccounting::WriteBalanceRow(int32_t PatientID, const std::string& BalanceType, Currency Balance,
                                  Currency BalanceIns, Currency EmployerBalance, TDateTime LastVisitDate,
                                  TDateTime LastPatientPaymentDate) {
  bool Exists = FBalanceRowsWritten.count({PatientID, BalanceType}) > 0;
  if (!Exists) {
    TVEXAAbstractQuery Count("qryBalanceCount");
    Count.SetSQLText(
        "SELECT Count(BALANCE) BALCOUNT FROM BALANCE WHERE BALANCETYPE = :BalanceType AND PatientID = :PatientID");
    Count.ParamByName("BalanceType")->SetAsString(BalanceType);
    Count.ParamByName("PatientID")->SetAsInteger(PatientID);
    Count.Open();
    Exists = !Count.IsEmpty() && Count.FieldByName("BALCOUNT")->AsInteger() > 0;
  }
  TVEXAAbstractQuery Q("qryBalanceWrite");
  if (Exists)
    Q.SetSQLText(
        "UPDATE BALANCE SET BALANCE = :Balance, BALANCEINS = :BalanceIns, EMPLOYERBALANCE = :EmployerBalance, "
        "LASTVISITDATE = :LastVisitDate, LASTPATIENTPAYMENTDATE = :LastPatientPaymentDate\r\n"
        "WHERE BalanceType = :BalanceType AND PATIENTID = :PatientID");
  else
    Q.SetSQLText(
        "INSERT INTO BALANCE (BALANCE, BALANCEINS, EMPLOYERBALANCE, LASTVISITDATE, LASTPATIENTPAYMENTDATE, PATIENTID, "
        "BALANCETYPE) VALUES (:Balance, :BalanceIns, :EmployerBalance, :LastVisitDate, :LastPatientPaymentDate, "
        ":PatientID, :BalanceType)");
  Q.ParamByName("Balance")->SetAsFloat(Balance.ToDouble());
  Q.ParamByName("BalanceIns")->SetAsFloat(BalanceIns.ToDouble());
  Q.ParamByName("EmployerBalance")->SetAsFloat(EmployerBalance.ToDouble());
  // Zero dates are written as nulls.
  SetNullableDate(Q.ParamByName("LastVisitDate"), LastVisitDate);
  SetNullableDate(Q.ParamByName("LastPatientPaymentDate"), LastPatientPaymentDate);
  Q.ParamByName("PatientID")->SetAsInteger(PatientID);
  Q.ParamByName("BalanceType")->SetAsString(BalanceType);
  Q.ExecSQL();
  FBalanceRowsWritten.insert({PatientID, BalanceType});
}

void TAccounting::UpdatePatientBalance(int32_t PatientID) {
  // A missing patient or a ResponsiblePatientID of 0 leaves the patient responsible for itself.
  int32_t Responsible = PatientID;
  {
    TVEXAAbstractQuery Q("qryResponsible");
    Q.SetSQLText("SELECT ResponsiblePatientID FROM Patients WHERE PatientID = :PatientID");
    Q.ParamByName("PatientID")->SetAsInteger(PatientID);
    Q.Open();
    if (!Q.IsEmpty() && FieldInt(Q, "ResponsiblePatientID") != 0) Responsible = FieldInt(Q, "ResponsiblePatientID");
  }

  TBalanceFigures F;
  F.ResponsiblePatientID = Responsible;
  {
    TOwnTransaction Transaction;
    TVEXAAbstractQuery Sums("qrySums");
    // Sums the paid rows of the patient's posted transactions; with no rows, the figures stay
    // zero.
    Sums.SetSQLText(
        "SELECT\r\nTRANS.PATIENTID,\r\nSum(TRANPAID.PATIENTOWES) AS PATIENTOWES,\r\n"
        "Sum(TRANPAID.INSURANCEOWES) AS INSURANCEOWES,\r\nSum(TRANPAID.EMPLOYEROWES) AS EMPLOYEROWES,\r\n"
        "Sum(TRANPAID.PATIENTOWES + TRANPAID.INSURANCEOWES + TRANPAID.EMPLOYEROWES) AS TOTAL\r\n"
        "FROM TRANS INNER JOIN TRANPAID ON TRANS.TRANSACTIONID = TRANPAID.TRANSACTIONID\r\n"
        "WHERE POSTSTATUS = :PostStatus AND PATIENTID = :PatientID\r\nGROUP BY TRANS.PATIENTID");
    Sums.ParamByName("PostStatus")->SetAsString(PostingCode());
    Sums.ParamByName("PatientID")->SetAsInteger(PatientID);
    Sums.Open();
    if (!Sums.IsEmpty()) {
      F.Patient = FieldCurrency(Sums, "PATIENTOWES");
      F.Insurance = FieldCurrency(Sums, "INSURANCEOWES");
      F.Employer = FieldCurrency(Sums, "EMPLOYEROWES");
    }
    TVEXAAbstractQuery Unapplied("qryUnapplied");
    Unapplied.SetSQLText(
        "SELECT\r\nSum(TRANS.TRANSACTIONAMOUNT) AS UNAPPLIED\r\nFROM TRANS\r\n"
        "WHERE TRANS.PATIENTID = :PatientID AND TRANS.LINKEDTRANSACTIONID = 0 AND TRANS.TRANSACTIONTYPE = "
        ":TransactionType");
    Unapplied.ParamByName("PatientID")->SetAsInteger(PatientID);
    Unapplied.ParamByName("TransactionType")->SetAsString(TransactionTypes().Payment->ID);
    Unapplied.Open();
    // Adds unlinked payments with their stored sign.
    if (!Unapplied.IsEmpty()) F.Patient += FieldCurrency(Unapplied, "UNAPPLIED");

    TVEXAAbstractQuery LastVisit("qryLastVisit");
    LastVisit.SetSQLText(
        "SELECT FIRST 1 TransactionDate FROM Trans WHERE TRANSACTIONTYPE = 'V' AND PATIENTID = :PatientID\r\n"
        "ORDER BY TransactionDate DESC");
    LastVisit.ParamByName("PatientID")->SetAsInteger(PatientID);
    LastVisit.Open();
    if (!LastVisit.IsEmpty()) F.LastVisitDate = LastVisit.FieldByName("TransactionDate")->AsDateTime();

    TVEXAAbstractQuery LastPayment("qryLastPatientPayment");
    LastPayment.SetSQLText(
        "SELECT FIRST 1 TransactionDate FROM Trans\r\n"
        "INNER JOIN PAYMENTS ON (TRANS.DETAILID = PAYMENTS.PAYMENTID) AND (TRANS.TRANSACTIONTYPE = 'P')\r\n"
        "WHERE TRANS.TRANSACTIONTYPE = 'P' AND TRANS.PATIENTID = :PatientID AND PAYMENTS.PAYMENTTYPE <> 'I'\r\n"
        "ORDER BY TransactionDate DESC");
    LastPayment.ParamByName("PatientID")->SetAsInteger(PatientID);
    LastPayment.Open();
    if (!LastPayment.IsEmpty()) F.LastPatientPaymentDate = LastPayment.FieldByName("TransactionDate")->AsDateTime();

    // BALANCE gets the sum of all three shares and BALANCEINS gets Patient plus Employer. Patient
    // 10, Insurance 20 and Employer 5 give 35, 15 and 5.
    WriteBalanceRow(PatientID, BalanceTypePatient, F.Patient + F.Insurance + F.Employer, F.Patient + F.Employer,
                    F.Employer, F.LastVisitDate, F.LastPatientPaymentDate);
    // Kept so the family sums in this call use these figures, which a caller's open transaction
    // may not have made visible yet.
    FPatientFigures[PatientID] = F;
    Transaction.Commit();
  }

  // The family row: the members' stored "P" rows, with this run's figures in place of (or beside)
  // the stored ones, since in a caller's transaction they have not reached the database yet.
  TVEXAAbstractQuery Members("qryFamilyBalance");
  // Reads the "P" rows of the patients whose head is Responsible, plus the head's own row when its
  // ResponsiblePatientID is 0.
  Members.SetSQLText(
      "SELECT\r\nBALANCE.PATIENTID,\r\nBALANCE.BALANCE,\r\nBALANCE.BALANCEINS,\r\nBALANCE.EMPLOYERBALANCE,\r\n"
      "BALANCE.LASTVISITDATE,\r\nBALANCE.LASTPATIENTPAYMENTDATE\r\n"
      "FROM BALANCE INNER JOIN PATIENTS ON BALANCE.PATIENTID = PATIENTS.PATIENTID\r\n"
      "WHERE BALANCE.BALANCETYPE = :BalanceType AND ((PATIENTS.RESPONSIBLEPATIENTID = :RespPatientID) OR "
      "(PATIENTS.RESPONSIBLEPATIENTID = 0 AND PATIENTS.PATIENTID = :RespPatientID))");
  Members.ParamByName("BalanceType")->SetAsString(BalanceTypePatient);
  Members.ParamByName("RespPatientID")->SetAsInteger(Responsible);
  Members.Open();
  Currency Balance, BalanceIns, EmployerBalance;
  TDateTime LastVisitDate = 0, LastPaymentDate = 0;
  // Keeps the latest date; zero dates never lower the result.
  auto AddDate = [](TDateTime& Max, TDateTime Value) { Max = std::max(Max, Value); };
  std::unordered_set<int32_t> Counted;
  auto AddFigures = [&](const TBalanceFigures& M) {
    Balance += M.Patient + M.Insurance + M.Employer;
    BalanceIns += M.Patient + M.Employer;
    EmployerBalance += M.Employer;
    AddDate(LastVisitDate, M.LastVisitDate);
    AddDate(LastPaymentDate, M.LastPatientPaymentDate);
  };
  for (; !Members.Eof(); Members.Next()) {
    const int32_t Member = FieldInt(Members, "PATIENTID");
    auto Own = FPatientFigures.find(Member);
    // A member computed in this call contributes its fresh figures once, tracked through Counted,
    // in place of its stored row.
    if (Own != FPatientFigures.end()) {
      if (Counted.insert(Member).second) AddFigures(Own->second);
      continue;
    }
    Balance += FieldCurrency(Members, "BALANCE");
    BalanceIns += FieldCurrency(Members, "BALANCEINS");
    EmployerBalance += FieldCurrency(Members, "EMPLOYERBALANCE");
    AddDate(LastVisitDate, Members.FieldByName("LASTVISITDATE")->AsDateTime());
    AddDate(LastPaymentDate, Members.FieldByName("LASTPATIENTPAYMENTDATE")->AsDateTime());
  }
  // Adds the members computed in this call that the query did not return, such as a "P" row still
  // pending in the caller's transaction; Counted stops double counting.
  for (const auto& [Member, M] : FPatientFigures)
    if (M.ResponsiblePatientID == Responsible && Counted.insert(Member).second) AddFigures(M);
  // The family row is keyed by the head, and it is written after the member's own row has been
  // committed.
  WriteBalanceRow(Responsible, BalanceTypeFamily, Balance, BalanceIns, EmployerBalance, LastVisitDate, LastPaymentDate);
}

// ---- Aging ---------------------------------------------------------------------------------------

TAging::TAging() : FData(std::make_unique<uAccountingAgingData::TdatAccountingAgingData>()) {}
TAging::~TAging() = default;

// GetAging calls this first, so the buckets never build up across calls.
void TAging::ClearArrays() {
  for (TBuckets* B : {&Family, &FamilyIns, &FamilyEmp, &Patient, &PatientIns, &PatientEmp}) B->fill(Currency());
}

// Returns -1 for a future date. Otherwise it returns 0 up to 30 days, 1 up to 60, 2 up to 90, 3 up
// to 120 and 4 beyond, so 45 days gives 1 and exactly 30 gives 0.
int TAging::BucketOf(TDateTime Date, TDateTime Today) {
  // Calendar days: an amount dated today at any time of day is 0 days old.
  const double Days = DateUtils::DateOf(Today) - DateUtils::DateOf(Date);
  if (Days < 0) return -1;
  if (Days <= 30) return 0;
  if (Days <= 60) return 1;
  if (Days <= 90) return 2;
  if (Days <= 120) return 3;
  return 4;
}

// Drops amounts dated after today. Each amount goes to the family array, and to the patient array
// only when one is passed.
void TAging::AddAmount(Currency Amount, TDateTime Date, TDateTime Today, TBuckets& FamilyArray,
                       TBuckets* PatientArray) {
  const int B = BucketOf(Date, Today);
  if (B < 0) return;
  FamilyArray[size_t(B)] += Amount;
  if (PatientArray != nullptr) (*PatientArray)[size_t(B)] += Amount;
}

// Misc charges are aged whole by transaction date from the transaction's owed fields. Visits are
// aged line by line, skipping all-zero lines. Other types are ignored. IsPatient also sends the
// amounts to the patient arrays.
void TAging::AgeMember(int32_t MemberID, bool IsPatient, TDateTime Today) {
  const auto& Types = *uAccountingInclude::AccountingConsts()->TransactionTypes;
  TVEXAAbstractQuery& Trans = FData->qryTrans;
  TVEXAAbstractQuery& Lines = FData->qrySubTrans;
  Trans.Close();
  Trans.ParamByName("PatientID")->SetAsInteger(MemberID);
  Trans.Open();
  for (; !Trans.Eof(); Trans.Next()) {
    const std::string Type = Trans.FieldByName("TransactionType")->AsString();
    if (IsType(Type, Types.MiscCharge)) {
      const TDateTime Date = Trans.FieldByName("TransactionDate")->AsDateTime();
      AddAmount(FieldCurrency(Trans, "PatientOwes"), Date, Today, Family, IsPatient ? &Patient : nullptr);
      AddAmount(FieldCurrency(Trans, "InsuranceOwes"), Date, Today, FamilyIns, IsPatient ? &PatientIns : nullptr);
      AddAmount(FieldCurrency(Trans, "EmployerOwes"), Date, Today, FamilyEmp, IsPatient ? &PatientEmp : nullptr);
    } else if (IsType(Type, Types.Visit)) {
      Lines.Close();
      Lines.ParamByName("TransactionID")->SetAsInteger(FieldInt(Trans, "TransactionID"));
      Lines.Open();
      for (; !Lines.Eof(); Lines.Next()) {
        const Currency P = FieldCurrency(Lines, "PatientOwes"), I = FieldCurrency(Lines, "InsuranceOwes"),
                       E = FieldCurrency(Lines, "EmployerOwes");
        if (P == Currency() && I == Currency() && E == Currency()) continue;
        const TDateTime LineDate = Lines.FieldByName("SubTransactionDate")->AsDateTime();
        // The patient share ages from AgingDate, which insurance payments can move forward, while
        // the insurance and employer shares age from the line date.
        AddAmount(P, Lines.FieldByName("AgingDate")->AsDateTime(), Today, Family, IsPatient ? &Patient : nullptr);
        AddAmount(I, LineDate, Today, FamilyIns, IsPatient ? &PatientIns : nullptr);
        AddAmount(E, LineDate, Today, FamilyEmp, IsPatient ? &PatientEmp : nullptr);
      }
    }
  }
}

void TAging::GetAging(int32_t PatientID, int32_t ResponsiblePatientID, bool WholeFamily) {
  ClearArrays();
  const TDateTime Today = DateUtils::Date();
  // A single patient fills both the family and the patient arrays.
  if (!WholeFamily) {
    AgeMember(PatientID, true, Today);
    return;
  }
  // -1 asks for a lookup of the head; a patient that is not found throws.
  if (ResponsiblePatientID == -1) {
    TVEXAAbstractQuery& Q = FData->qryPatient;
    Q.Close();
    Q.ParamByName("PatientID")->SetAsInteger(PatientID);
    Q.Open();
    if (Q.IsEmpty()) throw Exception(SCouldNotFindPatient);
    ResponsiblePatientID = FieldInt(Q, "ResponsiblePatientID");
  }
  // A head of 0 means the patient heads its own family.
  if (ResponsiblePatientID == 0) ResponsiblePatientID = PatientID;
  std::vector<int32_t> Members;
  {
    TVEXAAbstractQuery& Q = FData->qryFamily;
    Q.Close();
    Q.ParamByName("ResponsiblePatientID")->SetAsInteger(ResponsiblePatientID);
    // The head is found by its own ID, as in the family balance.
    Q.ParamByName("PatientID")->SetAsInteger(ResponsiblePatientID);
    Q.Open();
    for (; !Q.Eof(); Q.Next()) Members.push_back(FieldInt(Q, "PatientID"));
  }
  // Only the member equal to PatientID fills the patient arrays; every member fills the family
  // arrays.
  for (int32_t M : Members) AgeMember(M, M == PatientID, Today);
}

}  // namespace uAccounting
