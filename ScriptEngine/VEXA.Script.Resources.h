#pragma once
// The texts of the script engine and the unit engines, in one place for translation.

namespace VEXA::Script::Resources {

// Kept as the product wrote it, double spaces and "does not exists" included.
inline constexpr const char* SCompileFailedNoMessages =
    "Compile failed but no messages were reported.  LoadExec likely failed.  Check Execute imports of plugins for a "
    "problem.  For instance, a DoCompileImport trying to do a FindClass on a class that does not exists will cause "
    "this issue.";
inline constexpr const char* SCompilationError = "Compilation Error: ";
inline constexpr const char* SExceptionMessage = "Exception Message:";
inline constexpr const char* SPositionInScript = "Position in script - line {}, column {}";
inline constexpr const char* SLineThatCausedException = "Line that caused exception:";

inline constexpr const char* SCouldNotCompileConversionFormula = "Could not compile conversion formula: ";
inline constexpr const char* SCouldNotSetParseScript = "Could not set parse script - error: ";
inline constexpr const char* SExecuteScriptFailed = "Execute script failed";

}  // namespace VEXA::Script::Resources
