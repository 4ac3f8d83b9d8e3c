// Integers kept in text: any text reads as some integer, never a crash; storing that integer and
// reading it back gives it again.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "VEXAShared/VEXA.Lib.h"

using VEXA::Lib::VEXALib;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  const std::string Text(reinterpret_cast<const char*>(Data), Size);
  const int32_t Value = VEXALib::UnstoreIntInString(Text);
  if (VEXALib::UnstoreIntInString(VEXALib::StoreIntInString(Value)) != Value) std::abort();
  return 0;
}
