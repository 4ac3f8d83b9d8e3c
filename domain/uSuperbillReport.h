#pragma once
// The superbill page: what one superbill shows (TSuperbillPageData, all texts formatted) and how it
// is drawn with the page renderer - the practice header, the patient, responsible party,
// insurance, aging and appointment blocks, the definition's groups and items in columns, and the
// footer. A definition with more than a page of items continues on further pages.

#include <array>
#include <functional>
#include <string>

#include "domain/uSuperbillInclude.h"
#include "printing/VEXA.Printing.h"

namespace uSuperbillReport {

using uSuperbillInclude::TSuperbillDefinition;

struct TSuperbillPageData {
  // Practice header (the location).
  std::string PracticeName, PracticeStreet, PracticeStreet2, PracticeCSZ, PracticePhone;
  std::string Title;            // the definition's title, or "Sample Superbill"
  std::string SuperbillNumber;  // ten digits; empty in preview
  // Patient.
  bool HasPatient = false;
  std::string PatientName, PatientID, ChartNumber, Street, Street2, CSZ, Phone, SSN, BirthDate, Age, SexName;
  std::string ProviderName, ReferringDoctorName;
  std::string ResponsibleID, ResponsibleName;  // "" and "Self" for the patient's own account
  // Aging (patient and family), shown when HasAging.
  bool HasAging = false;
  std::array<std::string, 5> PatientBuckets, FamilyBuckets;
  std::string PatientOwes, PatientInsOwes, PatientTotal, FamilyOwes, FamilyInsOwes, FamilyTotal;
  std::string LastVisit;
  // Insurance by order 1..3; "None" where there is none.
  std::array<std::string, 3> InsuranceName{"None", "None", "None"};
  std::array<std::string, 3> InsuranceClaimID, InsuranceGroup;
  std::string Copay = "$0.00";
  std::string AppointmentLine;  // "Appointment: ..." or "Visit Date: ..."
  std::string ResourceLine;     // "Resource: ..." (appointments only)
  std::string PrintedLine;      // "Printed: ... at ..."
};

// Draws one superbill; each finished page is handed to EmitPage (one page, or more for long
// definitions). Returns the number of pages drawn.
int DrawSuperbill(const TSuperbillPageData& Data, const TSuperbillDefinition& Definition,
                  const std::function<void(const VEXA::Printing::TPage&)>& EmitPage);

}  // namespace uSuperbillReport
