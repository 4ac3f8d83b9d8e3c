// Separator detection on arbitrary text, as a string and as lines.
#include "Shared/Main/ANSI.X12.v5010.Include.Shared.h"

#include <cstddef>
#include <cstdint>
#include <string>

using namespace ANSI::X12::v5010::Include::Shared;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  const std::string In(reinterpret_cast<const char*>(Data), Size);
  ANSIX12v5010FileInfo A = TANSIX12v5010File::GetFileInfo(std::string_view(In));
  VEXA::FlatFile::TFlatFileLines Lines;
  Lines.SetText(In);
  ANSIX12v5010FileInfo B = TANSIX12v5010File::GetFileInfo(Lines);
  // Both forms look at the same first line.
  if (A.Valid != B.Valid) __builtin_trap();
  if (A.Valid && (A.Delimiter != B.Delimiter || A.Terminator != B.Terminator ||
                  A.ComponentSeparator != B.ComponentSeparator || A.RepetitionSeparator != B.RepetitionSeparator))
    __builtin_trap();
  return 0;
}
