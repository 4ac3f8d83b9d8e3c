/*
 * Holds the fixed English texts of a superbill page as compile-time C strings: line prefixes,
 * field labels, aging headings and footer blanks. Several of them begin or end with a space, such
 * as "Appointment: " and " at ", because callers join them directly to formatted values. Trimming
 * those spaces would run the words together.
 */
#pragma once
// Translatable texts of the superbill units. Only what a reader of a superbill sees is here, so a
// translation has one place to go.

namespace uSuperbill::Resources {

// Shown as the responsible party when the page's row has ResponsiblePatientID 0, meaning the
// patient answers for their own account.
inline constexpr const char* _sSelf = "Self";
// Shown as the last visit when the patient has no balance record or a zero LastVisitDate, and for
// a new patient with ID 0.
inline constexpr const char* _sNone = "None";
// Replaces the definition's own title on a sample page.
inline constexpr const char* _sSampleSuperbill = "Sample Superbill";
inline constexpr const char* _sAppointment = "Appointment: ";
inline constexpr const char* _sResource = "Resource: ";
inline constexpr const char* _sVisitDate = "Visit Date: ";
// Heads the line built from the clock, "Printed: <weekday, month day, year> at <h:nn AM/PM>". _sAt
// also joins an appointment's date to its start time.
inline constexpr const char* _sPrinted = "Printed: ";
inline constexpr const char* _sAt = " at ";
inline constexpr const char* _sContinued = " (continued)";

// Labels of the page.
inline constexpr const char* _sSuperbillNumberLabel = "Superbill #";
inline constexpr const char* _sPatientLabel = "Patient:";
inline constexpr const char* _sPatientIDLabel = "Patient ID:";
inline constexpr const char* _sChartLabel = "Chart: ";
inline constexpr const char* _sAddressLabel = "Address:";
inline constexpr const char* _sPhoneLabel = "Phone:";
inline constexpr const char* _sSSNLabel = "SSN:";
inline constexpr const char* _sBirthDateLabel = "Birth Date:";
inline constexpr const char* _sSexLabel = "Sex:";
inline constexpr const char* _sProviderLabel = "Provider:";
inline constexpr const char* _sReferringLabel = "Referred By:";
inline constexpr const char* _sResponsibleLabel = "Responsible:";
inline constexpr const char* _sLastVisitLabel = "Last Visit:";
inline constexpr const char* _sPrimaryLabel = "Primary:";
inline constexpr const char* _sSecondaryLabel = "Secondary:";
inline constexpr const char* _sTertiaryLabel = "Tertiary:";
inline constexpr const char* _sMemberIDLabel = "ID: ";
inline constexpr const char* _sGroupLabel = "Group: ";
inline constexpr const char* _sCopayLabel = "Copay:";
inline constexpr const char* _sAgingPatient = "Patient";
inline constexpr const char* _sAgingInsurance = "Insurance";
inline constexpr const char* _sAgingTotal = "Total";
inline constexpr const char* _sAgingPatientRow = "Patient";
inline constexpr const char* _sAgingFamilyRow = "Family";
inline constexpr const char* _sFooterDiagnosis = "Diagnosis / explanation: ____________________________________________";
inline constexpr const char* _sFooterReferral = "Referral to: ____________________________________________";
inline constexpr const char* _sFooterExcuse = "Excused from work / school from __________ to __________";
inline constexpr const char* _sFooterRecall = "Recall in ______  Days  Weeks  Months";
inline constexpr const char* _sFooterSignature = "Provider signature: ____________________________________________";

}  // namespace uSuperbill::Resources
