/*
 * Gives each of the aging data module's four queries its SQL text once, at construction, so that
 * only the named parameters need binding before a query is opened.
 */
#include "domain/uAccountingAgingData.h"

#include "VEXAShared/RTL/SysUtils.h"
#include "domain/uAccountingInclude.h"

namespace uAccountingAgingData {

TdatAccountingAgingData::TdatAccountingAgingData() {
  // Selects only the patient's posting visits and miscellaneous charges, joined to TranPaid for
  // what insurance, patient and employer still owe; the status and type filter text comes from the
  // accounting code lists.
  qryTrans.SetSQLText(
      "SELECT Trans.TransactionID, Trans.TransactionDate, Trans.TransactionAmount, Trans.TransactionType, "
      "TranPaid.InsuranceOwes, TranPaid.PatientOwes, TranPaid.EmployerOwes FROM Trans\r\n"
      "INNER JOIN TranPaid ON Trans.TransactionID = TranPaid.TransactionID\r\n"
      "WHERE Trans.PatientID = :PatientID AND PostStatus = " +
      SysUtils::QuotedStr(uAccountingInclude::AccountingConsts()->PostStatuses->Posting->ID) + "\r\nAND " +
      uAccountingInclude::ChargeSQL(true, true, false));
  qrySubTrans.SetSQLText(
      "SELECT SubTrans.TransactionID, SubTrans.TransactionType, SubTrans.SubTransactionDate, SubTPaid.* FROM SubTrans\r\n"
      "INNER JOIN SubTPaid ON SubTrans.SubTransactionID = SubTPaid.SubTransactionID\r\n"
      "WHERE TransactionID = :TransactionID");
  // The second branch adds the patient itself when it is its own responsible party
  // (ResponsiblePatientID 0).
  qryFamily.SetSQLText(
      "SELECT PatientID, ResponsiblePatientID FROM Patients\r\n"
      "WHERE (ResponsiblePatientID = :ResponsiblePatientID)\r\n"
      "OR ((ResponsiblePatientID = 0) AND (PatientID = :PatientID))");
  qryPatient.SetSQLText("SELECT PatientID, ResponsiblePatientID FROM Patients WHERE PatientID = :PatientID");
}

}  // namespace uAccountingAgingData
