#pragma once
// Translatable texts of VEXALib. Messages that name an argument or an operation stay literals at
// their one place of use; only what a user reads as a word or a sentence is here.

namespace VEXA::Lib::Resources {

inline constexpr const char* _sYes = "Yes";
inline constexpr const char* _sNo = "No";
// Formatted with the module's name.
inline constexpr const char* _sCouldNotLoad = "Could not load %s";

}  // namespace VEXA::Lib::Resources
