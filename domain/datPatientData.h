#pragma once
// TdatPatientData: the patient data module. One query per lookup, kept open after the lookup so
// the caller reads the row (or rows) from it; every statement goes through the query layer.
//
// Coverage on a date is three-level: a dated period of the patient (PatInsHi) holds links
// (PatInsLi), each naming one policy (PatIns) with its order (1 primary, 2 secondary, ...).
//
// Ownership: the module owns its queries. Used from the user-interface thread only.

#include <cstdint>
#include <string>
#include <string_view>

#include "VEXAShared/RTL/System.h"
#include "domain/PatientLib.h"
#include "server/uVEXADatabaseAbstractLayer.h"

namespace datPatientData {

using PatientLib::TPatientRecord;
using System::TDateTime;
using uVEXADatabaseAbstractLayer::TVEXAAbstractQuery;
using uVEXADatabaseAbstractLayer::TVEXADataSet;

// True when Start <= ADate <= End, or Start <= ADate with End 0 (open coverage). Full date-times
// are compared: an end with a time of day excludes later times of that day. A start of 0 is open.
bool IsInDatePeriod(TDateTime ADate, TDateTime StartDate, TDateTime EndDate);

// Moves DataSet to the first row (from the first row of the set, whatever its current row) whose
// StartDate/EndDate window holds ADate; false when none does (the cursor is then at the end).
bool FindInHistory(TDateTime ADate, TVEXADataSet& DataSet);

// False for an order below 1 (Links untouched) or when no row of History holds ADate. Otherwise
// opens the links of that history row into Links, ordered by OrderID, and moves to the first with
// that OrderID; false when there is none.
bool FindInsurance(int32_t OrderID, TDateTime ADate, TVEXADataSet& History, TVEXAAbstractQuery& Links);

// The current policy of an order (PatInsHi period without an end date), carrier included.
struct TPatientInsuranceData {
  int32_t OrderID = 0;
  std::string RelationshipToInsured;
  std::string ClaimIDNumber;
  std::string GroupNumber;
  double Copay = 0;
  std::string InsuranceName;
  std::string InsuranceMailingName;
  int32_t ClaimAddressID = 0;
  int32_t MainPhoneNumberID = 0;
};

class TdatPatientData {
 public:
  TdatPatientData();
  TdatPatientData(const TdatPatientData&) = delete;
  TdatPatientData& operator=(const TdatPatientData&) = delete;

  static const char* ClassName() { return "TdatPatientData"; }

  // Reads the patient into Patient; false (Patient untouched) when there is no such row.
  bool GetPatient(int32_t PatientID, TPatientRecord& Patient);

  // Each opens its query; true when it holds a row.
  bool LookupPatient(int32_t PatientID);
  bool LookupPatientAddress(int32_t PatientAddressID);
  bool LookupPatientPhoneNumber(int32_t PatientPhoneNumberID);
  // The patient's phones whose type contains "work", in any letter case.
  bool LookupPatientWorkPhoneNumber(int32_t PatientID);
  bool LookupInsCompAddress(int32_t InsuranceAddressID);
  bool LookupInsCompPhoneNumber(int32_t InsurancePhoneNumberID);
  // The carrier row (InsComp) of an insurance id.
  bool LookupInsComp(int32_t InsuranceID);
  // The employment history row in force on ADate.
  bool LookupPatientEmployment(int32_t PatientID, TDateTime ADate);
  bool LookupPatientClass(std::string_view PatientClassID);
  // The BALANCE row of type P (patient) / F (family); an open result for the same patient and
  // type is reused.
  bool LookupPatientBalance(int32_t PatientID);
  bool LookupFamilyBalance(int32_t PatientID);

  // Opens the patient's coverage periods (reusing an open result for the same patient) and moves
  // to the one holding ADate; false when none does.
  bool LookupPatientInsuranceHistory(int32_t PatientID, TDateTime ADate);
  // The policy of that order in force on ADate, opened in PatIns(); false when not covered.
  // An order below 1 raises "TdatPatientData: LookupPatientInsurance - InsuranceOrderID must be
  // greater than zero!".
  bool LookupPatientInsurance(int32_t PatientID, TDateTime ADate, int32_t InsuranceOrderID);
  // The current policy of that order; false when there is none.
  bool LookupPatientInsuranceData(int32_t PatientID, int32_t InsuranceOrderID, TPatientInsuranceData& Data);

  // A patient (not only a guarantor or contact): a visit, a chart encounter or a document in a
  // patient folder, counted in that order until one is found.
  bool IsPatientOrNon(int32_t PatientID);

  // The queries, to read the rows the lookups opened.
  TVEXAAbstractQuery& Patient() { return FqryPatient; }
  TVEXAAbstractQuery& PatientAddress() { return FqryPatientAddress; }
  TVEXAAbstractQuery& PatientPhoneNumber() { return FqryPatientPhoneNumber; }
  TVEXAAbstractQuery& PatientWorkPhoneNumber() { return FqryPatientWorkPhoneNumber; }
  TVEXAAbstractQuery& InsCompAddress() { return FqryInsCompAddress; }
  TVEXAAbstractQuery& InsCompPhoneNumber() { return FqryInsCompPhoneNumber; }
  TVEXAAbstractQuery& InsComp() { return FqryInsComp; }
  TVEXAAbstractQuery& PatientEmployment() { return FqryPatientEmployment; }
  TVEXAAbstractQuery& PatientClass() { return FqryPatientClass; }
  TVEXAAbstractQuery& Balance() { return FqryBalance; }
  TVEXAAbstractQuery& PatInsHi() { return FqryPatInsHi; }
  TVEXAAbstractQuery& PatInsLi() { return FqryPatInsLi; }
  TVEXAAbstractQuery& PatIns() { return FqryPatIns; }

 private:
  bool OpenByID(TVEXAAbstractQuery& Query, const char* SQL, const char* ParamName, int32_t ID);
  bool LookupBalance(int32_t PatientID, const std::string& BalanceType);
  int Count(TVEXAAbstractQuery& Query);

  TVEXAAbstractQuery FqryGetPatient{"qryGetPatient"};
  TVEXAAbstractQuery FqryPatient{"qryPatient"};
  TVEXAAbstractQuery FqryPatientAddress{"qryPatientAddress"};
  TVEXAAbstractQuery FqryPatientPhoneNumber{"qryPatientPhoneNumber"};
  TVEXAAbstractQuery FqryPatientWorkPhoneNumber{"qryPatientWorkPhoneNumber"};
  TVEXAAbstractQuery FqryInsCompAddress{"qryInsCompAddress"};
  TVEXAAbstractQuery FqryInsCompPhoneNumber{"qryInsCompPhoneNumber"};
  TVEXAAbstractQuery FqryInsComp{"qryInsComp"};
  TVEXAAbstractQuery FqryPatientEmployment{"qryPatientEmployment"};
  TVEXAAbstractQuery FqryPatientClass{"qryPatientClass"};
  TVEXAAbstractQuery FqryBalance{"qryBalance"};
  TVEXAAbstractQuery FqryPatInsHi{"qryPatInsHi"};
  TVEXAAbstractQuery FqryPatInsLi{"qryPatInsLi"};
  TVEXAAbstractQuery FqryPatIns{"qryPatIns"};
  TVEXAAbstractQuery FqryPatInsData{"qryPatInsData"};
  TVEXAAbstractQuery FqryIsPatient{"qryIsPatient"};
};

}  // namespace datPatientData
