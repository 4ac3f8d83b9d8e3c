#pragma once
// The queries of the transaction update (uAccounting): one cached query per ledger table the update
// reads or writes, with the master-detail wiring between them. Each query keeps a client-side copy
// of its rows; changes are posted to the copy and sent with ApplyUpdates.
//
// The line tables are keyed by the line's own SubTransactionID: "SELECT *" puts TransactionID
// first, and an UPDATE or DELETE keyed by it would reach every line of the transaction.
//
// The wiring is explicit: after moving the cursor of a master query the caller calls its
// ...Changed() method, which re-parameterises the detail queries.
//
// Ownership: the data module owns its queries.

#include <cstdint>

#include "server/uVEXACachedQuery.h"

namespace uAccountingUpdateTransaction {

using uVEXACachedQuery::TVEXACachedQuery;

class TdatAccountingUpdateTransaction {
 public:
  TdatAccountingUpdateTransaction();
  TdatAccountingUpdateTransaction(const TdatAccountingUpdateTransaction&) = delete;
  TdatAccountingUpdateTransaction& operator=(const TdatAccountingUpdateTransaction&) = delete;

  TVEXACachedQuery qryTrans{"qryTrans"};
  TVEXACachedQuery qrySubTrans{"qrySubTrans"};
  TVEXACachedQuery qryTranPaid{"qryTranPaid"};
  TVEXACachedQuery qryTreatmnt{"qryTreatmnt"};
  TVEXACachedQuery qryLinkedTrans{"qryLinkedTrans"};
  TVEXACachedQuery qryLinkedSubTrans{"qryLinkedSubTrans"};
  TVEXACachedQuery qrySubTPaid{"qrySubTPaid"};
  TVEXACachedQuery qryPatInsHi{"qryPatInsHi"};
  TVEXACachedQuery qryPatInsLi{"qryPatInsLi"};
  TVEXACachedQuery qryPatClaim{"qryPatClaim"};
  TVEXACachedQuery qryInsSubTrans{"qryInsSubTrans"};
  TVEXACachedQuery qryInsurancePayment{"qryInsurancePayment"};

  // Opens qryTrans on one transaction and re-parameterises its details (closed).
  void OpenTrans(int32_t TransactionID);
  // The current qryTrans row changed: qryPatInsHi gets its PatientID; qrySubTrans, qryTranPaid and
  // qryLinkedTrans its TransactionID; qryTreatmnt its DetailID. All of them are closed.
  void TransChanged();
  // The current visit line changed: qryLinkedSubTrans and qrySubTPaid get its SubTransactionID and
  // are reopened when they were open and the line set is not at its end.
  void SubTransChanged();
  // The current linked transaction changed: qryInsSubTrans gets its TransactionID and qryPatClaim its
  // DetailID; both are left closed until they are read.
  void LinkedTransChanged();
  // The current insurance history period changed: qryPatInsLi gets its ID (reopened when open, kept
  // when it already holds that period).
  void PatInsHiChanged();

 private:
  static void Reparameterise(TVEXACachedQuery& Query, const char* Param, int32_t Value, bool Reopen);
};

}  // namespace uAccountingUpdateTransaction
