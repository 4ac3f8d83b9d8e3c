#pragma once
// Translatable texts of the scheduling units. Codes stay literals in the lists themselves; only
// what a user reads is here, so a translation has one place to go.

namespace uAppointmentInclude::Resources {

inline constexpr const char* _sUnknown = "Unknown";
inline constexpr const char* _sCouldNotFindDaysOfWeek = "Could not find DaysOfWeek for DayStr: ";
inline constexpr const char* _sHoursNone = "None";
inline constexpr const char* _sHoursOfficeHours = "Office Hours";
inline constexpr const char* _sPatient = "Patient";

}  // namespace uAppointmentInclude::Resources
