#pragma once
// One patient at a glance, as a front-desk screen (and "zor patient show") presents it: name and
// number, age and sex, mailing address and phones, the policies in force on a date in their order,
// and the patient's and the family's balance rows. Built from the lookups of TdatPatientData and
// PatientLib only, so it asks the database exactly what the product's screens ask.
//
// Also the patient search of "zor patient find": by part of a name, a chart number or an id.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "VEXAShared/RTL/System.h"
#include "domain/datPatientData.h"

namespace PatientSummary {

using System::TDateTime;

struct TPhone {
  int32_t PatientPhoneNumberID = 0;
  std::string PhoneType;
  std::string PhoneNumber;  // formatted with the application's telephone mask
  std::string PhoneExtension;
};

struct TCoverage {
  int32_t OrderID = 0;
  int32_t PatientInsuranceID = 0;
  int32_t InsuranceID = 0;
  std::string InsuranceName;
  std::string ClaimIDNumber;
  std::string GroupNumber;
  std::string RelationshipToInsured;      // the code (L, S, C, O)
  std::string RelationshipToInsuredText;  // its display text
  std::string Copay;                      // money or percentage, as displayed
  TDateTime StartDate = 0;
  TDateTime EndDate = 0;  // 0: open
};

struct TBalanceRow {
  bool Found = false;
  int32_t PatientID = 0;  // whose row it is (the guarantor for the family row)
  System::Currency Balance;
  System::Currency BalanceIns;
  System::Currency EmployerBalance;
};

struct TPatientSummary {
  int32_t PatientID = 0;
  std::string Name;
  std::string Number;
  std::string AgeAndSex;
  int32_t ResponsiblePatientID = 0;  // 0: their own guarantor
  std::string Address;
  std::vector<TPhone> Phones;  // main phone first, then a work phone when it is another
  std::vector<TCoverage> Coverage;
  TBalanceRow PatientBalance;
  TBalanceRow FamilyBalance;
};

// Fills Summary for the patient as of ADate; false when there is no such patient.
bool BuildPatientSummary(datPatientData::TdatPatientData& Data, int32_t PatientID, TDateTime ADate,
                         bool UseChartNumber, TPatientSummary& Summary);

struct TPatientMatch {
  int32_t PatientID = 0;
  std::string ChartNumber;
  std::string Name;
};

// Patients whose first or last name contains Text (letter case ignored), whose chart number is
// Text, or whose id is Text; by name. Text is matched literally ('%' and '_' are no wildcards).
std::vector<TPatientMatch> FindPatients(std::string_view Text);

}  // namespace PatientSummary
