// Wildcard patterns: any text against any pattern answers, never crashes or hangs; a pattern
// without wildcard characters matches exactly itself; "*" matches everything.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "VEXAShared/VEXA.Lib.h"

using VEXA::Lib::VEXALib;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  const std::string Input(reinterpret_cast<const char*>(Data), Size);
  const size_t Split = Input.find('\n');
  const std::string Text = Input.substr(0, Split);
  const std::string Pattern = Split == std::string::npos ? std::string() : Input.substr(Split + 1);
  const bool Sensitive = VEXALib::MatchesPattern(Text, Pattern, true);
  VEXALib::MatchesPattern(Text, Pattern, false);
  if (Pattern.find_first_of("*?[") == std::string::npos && Sensitive != (Text == Pattern)) std::abort();
  if (!VEXALib::MatchesPattern(Text, "*", true)) std::abort();
  return 0;
}
