#pragma once
// Translatable texts of the accounting code lists. Codes stay literals in the lists themselves;
// only what a user reads is here, so a translation has one place to go.

namespace uAccountingInclude::Resources {

inline constexpr const char* _sAccountTypePatient = "Patient";
inline constexpr const char* _sAccountTypeEmployer = "Employer";
inline constexpr const char* _sAccountTypeInsurance = "Insurance";
inline constexpr const char* _sAccountTypeMisc = "Miscellaneous";

inline constexpr const char* _sPayorTypeInsurance = "Insurance";
inline constexpr const char* _sPayorTypeInsuranceGroup = "Insurance Group";

inline constexpr const char* _sMEARefOriginalStartingDosage = "Original Starting Dosage";
inline constexpr const char* _sMEARefTestResults = "Test Results";

inline constexpr const char* _sMEAQualConcentration = "Concentration";
inline constexpr const char* _sMEAQualCreatin = "Creatin";
inline constexpr const char* _sMEAQualEpoetinStartingDosage = "Epoetin Starting Dosage";
inline constexpr const char* _sMEAQualGasTestRate = "Gas Test Rate";
inline constexpr const char* _sMEAQualHeight = "Height";
inline constexpr const char* _sMEAQualHematocrit = "Hematocrit";
inline constexpr const char* _sMEAQualHemoglobin = "Hemoglobin";
inline constexpr const char* _sMEAQualOxygen = "Oxygen";

inline constexpr const char* _sPostStatusPosting = "Posting";
inline constexpr const char* _sPostStatusNonPosting = "Non-Posting";

inline constexpr const char* _sVisitRespTypeInsurance = "Patient/Insurance";
inline constexpr const char* _sVisitRespTypeEmployer = "Employer";

// Shown for an empty or unlisted code by the code-to-text functions.
inline constexpr const char* _sUnknown = "Unknown";

}  // namespace uAccountingInclude::Resources
