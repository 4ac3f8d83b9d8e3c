#pragma once
// The reads behind the value collections: one statement per record through the query layer on
// the main connection. A record that is not there reads as an empty row (every value empty),
// except the patient of a merge, whose absence stops it.

#include "VEXAShared/RTL/System.h"
#include "domain/datPatientData.h"
#include "server/VEXA.ServiceValue.h"

#include <map>
#include <string>

namespace uMailMergeLookups {

// One result row by column name (compared without regard to case).
class TRow {
 public:
  bool Empty() const { return FValues.empty(); }
  bool IsNull(const std::string& Column) const;
  std::string AsString(const std::string& Column) const;
  int AsInteger(const std::string& Column) const;
  System::TDateTime AsDateTime(const std::string& Column) const;
  double AsFloat(const std::string& Column) const;
  void Set(const std::string& Column, const VEXA::ServiceValue::TValue& Value);

 private:
  const VEXA::ServiceValue::TValue* Find(const std::string& Column) const;
  std::map<std::string, VEXA::ServiceValue::TValue> FValues;  // upper-case names
};

// The current row of a dataset (empty at its end).
TRow CurrentRow(uVEXADatabaseAbstractLayer::TVEXADataSet& DataSet);

// The patient, their address and their phone through the patient data module. The patient raises
// "Mail merge: patient <id> not found" when there is no such patient; an id of 0 for an address or
// a phone reads as an empty row without a statement.
TRow LookupPatient(datPatientData::TdatPatientData& Data, int PatientID);
TRow LookupPatientAddress(datPatientData::TdatPatientData& Data, int PatientAddressID);
TRow LookupPatientPhoneNumber(datPatientData::TdatPatientData& Data, int PatientPhoneNumberID);
// The employment in force on Date with its employer record's columns (EmployerName, Street, ...)
// and the employment's own Employer text; EmployerRecordID is the employer record's key.
TRow LookupPatientEmployment(int PatientID, System::TDateTime Date);
// The current policy of that order: InsuranceName, GroupNumber, ClaimIDNumber, Copay, IsPercent,
// RelationshipToInsured, InsuredPatientID, the claim address (Street, ...) and PhoneNumber.
TRow LookupPatientInsurance(int PatientID, int Order);
// The insured person's name, sex, SSN, birth date and MainPhoneNumber.
TRow LookupPolicyHolder(int PatientID);
TRow LookupOffice();
// Signature (DoctorSignature) only when asked for: it is a picture.
TRow LookupDoctor(int DoctorID, bool WithSignature);
// The referral doctor with its location (ReferLocationName, Street, ..., PhoneNumber, FaxNumber).
TRow LookupReferDoctor(int ReferDoctorID);
TRow LookupLocation(int LocationID);

// Display texts of codes; an empty or unlisted code gives an empty text.
std::string SexName(const std::string& Code);
std::string MaritalStatusName(const std::string& Code);
std::string RelationshipName(const std::string& Code);
// A co-pay as a percentage (IsPercent "T") or as money, as patient screens show it.
std::string CopayText(const TRow& Insurance);

}  // namespace uMailMergeLookups
