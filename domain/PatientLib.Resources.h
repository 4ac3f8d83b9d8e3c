/*
 * Plain constant C strings that PatientLib.cpp passes to its code lists, signature choices,
 * placeholder results, error messages and age-in-words text. The declarations are inline
 * constexpr, so every unit that includes the header shares one definition of each pointer. Nothing
 * here changes at run time.
 */
#pragma once
// Translatable texts of the patient and insurance vocabularies and of the patient lookups.

namespace PatientLib::Resources {

inline constexpr const char* _sMaritalDivorced = "Divorced";
inline constexpr const char* _sMaritalMarried = "Married";
inline constexpr const char* _sMaritalSingle = "Single";
inline constexpr const char* _sMaritalUnknown = "Unknown";
inline constexpr const char* _sMaritalWidowed = "Widowed";
inline constexpr const char* _sMaritalSeparated = "Separated";

inline constexpr const char* _sEmploymentEmployed = "Employed";
inline constexpr const char* _sEmploymentFullTimeStudent = "Full-Time Student";
inline constexpr const char* _sEmploymentPartTimeStudent = "Part-Time Student";
inline constexpr const char* _sEmploymentRetired = "Retired";
inline constexpr const char* _sEmploymentUnemployed = "Unemployed";

inline constexpr const char* _sRelationshipChild = "Child";
inline constexpr const char* _sRelationshipOther = "Other";
inline constexpr const char* _sRelationshipSelf = "Self";
inline constexpr const char* _sRelationshipSpouse = "Spouse";

inline constexpr const char* _sCommPrefNoPreference = "No Preference";
inline constexpr const char* _sCommPrefPatientPortal = "Patient Portal";
inline constexpr const char* _sCommPrefPhone = "Phone";
inline constexpr const char* _sCommPrefMail = "Mail";

inline constexpr const char* _sSignatureLeaveBlank = "Leave Blank";
inline constexpr const char* _sSignaturePrintName = "Print Name";
inline constexpr const char* _sSignatureOnFile = "Print Signature On File";
inline constexpr const char* _sSignatureProvider = "Print Provider's Signature";

// Shown in place of a name or number when a lookup gets patient id 0. The 0 check comes before any
// query.
inline constexpr const char* _sNoPersonSelected = "No Person Selected";
inline constexpr const char* _sNoPatientSelected = "No Patient Selected";
inline constexpr const char* _sNotAvailable = "N/A";
// Used as the message of the SysUtils::Exception raised when a patient row can't be found or a
// given dataset has no current row.
inline constexpr const char* _sCouldNotFindPatient = "LookupPatientName: Could not find patient!";

// Age in words: long, sentence and short forms.
inline constexpr const char* _sAgeYearsLong = "years old";
// The sentence form is singular and follows any count, so two years gives "2 year old".
inline constexpr const char* _sAgeYearSentence = "year old";
inline constexpr const char* _sAgeYearsShort = "yrs";
inline constexpr const char* _sAgeMonthsLong = "months old";
inline constexpr const char* _sAgeMonthSentence = "month old";
inline constexpr const char* _sAgeMonthsShort = "mos";
inline constexpr const char* _sAgeDaysLong = "days old";
inline constexpr const char* _sAgeDaySentence = "day old";
inline constexpr const char* _sAgeDaysShort = "dys";
// Used only in the short form, and only when exactly one day has passed, so the result is "1 dy"
// rather than "1 dys".
inline constexpr const char* _sAgeOneDayShort = "dy";

}  // namespace PatientLib::Resources
