/*
 * Gives each query of the transaction update its statement, its update key or read-only flag, and
 * then copies the current master row's key into the detail queries' parameters. OpenTrans opens
 * one transaction and hands off to TransChanged, which leaves the direct details closed with their
 * new keys. SubTransChanged reopens the line details that were open. LinkedTransChanged leaves its
 * details closed. PatInsHiChanged keeps qryPatInsLi as it is when it already holds the period.
 * When no master row is current, each detail is given the key 0.
 */
#include "domain/uAccountingUpdateTransaction.h"

namespace uAccountingUpdateTransaction {

TdatAccountingUpdateTransaction::TdatAccountingUpdateTransaction() {
  qryTrans.SetSQLText(
      "SELECT TransactionID, TransactionType, TransactionDate, LinkedTransactionID, DetailID, TransactionAmount, "
      "PatientID, DoctorID, LocationID, PostStatus, UserID FROM Trans\r\n"
      "WHERE TransactionID = :TransactionID");
  qrySubTrans.SetSQLText("SELECT * FROM SubTrans\r\nWHERE TransactionID = :TransactionID");
  qryTranPaid.SetSQLText("SELECT * FROM TranPaid\r\nWHERE TransactionID = :TransactionID");
  qryTreatmnt.SetSQLText("SELECT TreatmentID, VisitID, Quantity, Price, Claim FROM Treatmnt\r\nWHERE VisitID = :DetailID");
  qryLinkedTrans.SetSQLText(
      "SELECT TransactionID, TransactionType, TransactionDate, TransactionAmount, LinkedTransactionID, DetailID, "
      "PatientID, DoctorID, LocationID, PostStatus, HasComments, UserID FROM Trans\r\n"
      "WHERE LinkedTransactionID = :TransactionID");
  qryLinkedSubTrans.SetSQLText(
      "SELECT * FROM SubTrans\r\n"
      "WHERE (LinkedSubTransactionID = :SubTransactionID)\r\n"
      "AND (TransactionType <> 'I') AND (TransactionType <> 'E')\r\n"
      "ORDER BY SubTransactionDate");
  qrySubTPaid.SetSQLText("SELECT * FROM SubTPaid\r\nWHERE SubTransactionID = :SubTransactionID");
  qryPatInsHi.SetSQLText(
      "SELECT PatInsHi.PatientInsuranceHistoryID, PatInsHi.StartDate, PatInsHi.EndDate FROM PatInsHi\r\n"
      "WHERE PatInsHi.PatientID = :PatientID");
  qryPatInsLi.SetSQLText(
      "SELECT PatInsLi.PatientInsuranceID, PatInsLi.OrderID FROM PatInsLi\r\n"
      "WHERE PatientInsuranceHistoryID = :PatientInsuranceHistoryID");
  qryPatClaim.SetSQLText("SELECT * FROM PatClaim\r\nWHERE PatientClaimID = :DetailID");
  qryInsSubTrans.SetSQLText("SELECT * FROM SubTrans\r\nWHERE (TransactionID = :TransactionID)");
  qryInsurancePayment.SetSQLText(
      "SELECT Trans.TransactionID, Trans.DetailID, Payments.PaymentType FROM Trans\r\n"
      "INNER JOIN Payments ON Payments.PaymentID = Trans.DetailID\r\n"
      "WHERE Trans.TransactionID = :TransactionID");

  // The three line queries all write through the line's own SubTransactionID, so a posted change
  // reaches only that one line.
  for (TVEXACachedQuery* Q : {&qrySubTrans, &qryLinkedSubTrans, &qryInsSubTrans}) Q->SetKeyFields("SubTransactionID");
  qryTranPaid.SetKeyFields("TransactionID");
  qrySubTPaid.SetKeyFields("SubTransactionID");
  qryPatClaim.SetKeyFields("PatientClaimID");
  // These four have no key fields and are marked read-only, so the update only reads values from
  // them.
  for (TVEXACachedQuery* Q : {&qryTreatmnt, &qryPatInsHi, &qryPatInsLi, &qryInsurancePayment}) Q->SetReadOnly(true);
}

// The query is closed before the parameter changes, so the new value takes effect at the next
// Open. It is reopened only when it was open before and Reopen is set. With Reopen false it always
// ends closed. Example: an open qrySubTPaid called with Reopen true is reopened on the new line; a
// closed one stays closed.
void TdatAccountingUpdateTransaction::Reparameterise(TVEXACachedQuery& Query, const char* Param, int32_t Value,
                                                     bool Reopen) {
  bool WasOpen = Query.Active();
  Query.Close();
  Query.ParamByName(Param)->SetAsInteger(Value);
  if (WasOpen && Reopen) Query.Open();
}

void TdatAccountingUpdateTransaction::OpenTrans(int32_t TransactionID) {
  qryTrans.Close();
  qryTrans.ParamByName("TransactionID")->SetAsInteger(TransactionID);
  qryTrans.Open();
  TransChanged();
}

void TdatAccountingUpdateTransaction::TransChanged() {
  // A closed or empty qryTrans gives every detail the key 0 instead of reading a field.
  const bool Row = qryTrans.Active() && !qryTrans.IsEmpty();
  auto Value = [&](const char* Field) { return Row ? qryTrans.FieldByName(Field)->AsInteger() : 0; };
  Reparameterise(qryPatInsHi, "PatientID", Value("PatientID"), false);
  Reparameterise(qrySubTrans, "TransactionID", Value("TransactionID"), false);
  Reparameterise(qryTranPaid, "TransactionID", Value("TransactionID"), false);
  Reparameterise(qryLinkedTrans, "TransactionID", Value("TransactionID"), false);
  Reparameterise(qryTreatmnt, "DetailID", Value("DetailID"), false);
}

void TdatAccountingUpdateTransaction::SubTransChanged() {
  // Unlike TransChanged, this tests Eof. Once the caller has stepped past the last line, both
  // details get 0 and are left closed, even if they were open.
  const bool Row = qrySubTrans.Active() && !qrySubTrans.Eof();
  const int32_t ID = Row ? qrySubTrans.FieldByName("SubTransactionID")->AsInteger() : 0;
  Reparameterise(qryLinkedSubTrans, "SubTransactionID", ID, Row);
  Reparameterise(qrySubTPaid, "SubTransactionID", ID, Row);
}

void TdatAccountingUpdateTransaction::LinkedTransChanged() {
  // Left closed: only claim and employer transactions read them, and they open them when they do.
  const bool Row = qryLinkedTrans.Active() && !qryLinkedTrans.Eof();
  Reparameterise(qryInsSubTrans, "TransactionID", Row ? qryLinkedTrans.FieldByName("TransactionID")->AsInteger() : 0,
                 false);
  Reparameterise(qryPatClaim, "DetailID", Row ? qryLinkedTrans.FieldByName("DetailID")->AsInteger() : 0, false);
}

void TdatAccountingUpdateTransaction::PatInsHiChanged() {
  const bool Row = qryPatInsHi.Active() && !qryPatInsHi.Eof();
  const int32_t ID = Row ? static_cast<int32_t>(qryPatInsHi.FieldByName("PatientInsuranceHistoryID")->AsInteger()) : 0;
  // The lines of a visit share its date and so its period: the open links stay.
  if (qryPatInsLi.Active() && qryPatInsLi.ParamByName("PatientInsuranceHistoryID")->AsInteger() == ID) return;
  // Reopen is true, so an open qryPatInsLi follows the new period at once, while a closed one
  // waits for its reader.
  Reparameterise(qryPatInsLi, "PatientInsuranceHistoryID", ID, true);
}

}  // namespace uAccountingUpdateTransaction
