#pragma once
// The queries of the aging (uAccounting's TAging): a patient's posting charge-type transactions
// with what is still owed on them, the owed amounts of a transaction's lines, the members of a
// family and a patient's responsible patient.
//
// Ownership: the data module owns its queries.

#include <cstdint>

#include "server/uVEXADatabaseAbstractLayer.h"

namespace uAccountingAgingData {

using uVEXADatabaseAbstractLayer::TVEXAAbstractQuery;

class TdatAccountingAgingData {
 public:
  // Builds the transaction query's text (posting status and charge types from the accounting codes).
  TdatAccountingAgingData();
  TdatAccountingAgingData(const TdatAccountingAgingData&) = delete;
  TdatAccountingAgingData& operator=(const TdatAccountingAgingData&) = delete;

  // :PatientID
  TVEXAAbstractQuery qryTrans{"qryTrans"};
  // :TransactionID
  TVEXAAbstractQuery qrySubTrans{"qrySubTrans"};
  // :ResponsiblePatientID, :PatientID
  TVEXAAbstractQuery qryFamily{"qryFamily"};
  // :PatientID
  TVEXAAbstractQuery qryPatient{"qryPatient"};
};

}  // namespace uAccountingAgingData
