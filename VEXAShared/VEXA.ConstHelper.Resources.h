#pragma once
// Translatable texts of the constant-item tables. Codes stay literals in the tables themselves;
// only what a user reads is here, so a translation has one place to go.

namespace VEXA::ConstHelper::Resources {

// Shown for a code that no table lists.
inline constexpr const char* _sVEXAUnknown = "Unknown";

inline constexpr const char* _sSexUnknown = "Unknown";
inline constexpr const char* _sSexMale = "Male";
inline constexpr const char* _sSexFemale = "Female";

inline constexpr const char* _sRaceUnknown = "Unknown";
inline constexpr const char* _sRaceDeclinedToSpecify = "Declined To Specify";
inline constexpr const char* _sRaceAmericanIndianOrAlaskaNative = "American Indian or Alaska Native";
inline constexpr const char* _sRaceAsian = "Asian";
inline constexpr const char* _sRaceBlackOrAfricanAmerican = "Black or African American";
inline constexpr const char* _sRaceNativeHawaiianOrOtherPacificIslander =
    "Native Hawaiian or Other Pacific Islander";
inline constexpr const char* _sRaceWhite = "White";

inline constexpr const char* _sEthnicityHispanicOrLatino = "Hispanic or Latino";
inline constexpr const char* _sEthnicityNotHispanicOrLatino = "Not Hispanic or Latino";
inline constexpr const char* _sEthnicityUnknown = "Unknown";
inline constexpr const char* _sEthnicityDeclinedToSpecify = "Declined to Specify";

}  // namespace VEXA::ConstHelper::Resources
