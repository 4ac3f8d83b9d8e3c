// Time of day typed by a user: any text is read or refused, never a crash; an accepted time is a
// time of day (0 <= t < 1) and a refused one leaves the result alone.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "VEXAShared/VEXA.Lib.h"

using VEXA::Lib::VEXALib;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  // The first two bytes choose the window (in quarter hours), the rest is the text.
  if (Size < 2) return 0;
  const double Start = (Data[0] % 96) / 96.0;
  const double End = (Data[1] % 96) / 96.0;
  const std::string Text(reinterpret_cast<const char*>(Data + 2), Size - 2);
  double Result = -7;
  const bool Ok = VEXALib::ConvertStringToTime(Text, Start, End, Result);
  if (Ok && !(Result >= 0 && Result < 1)) std::abort();
  if (!Ok && Result != -7) std::abort();
  return 0;
}
