// The DATA table stream decoder: no input may crash it or make it read out of bounds, and every
// stream it accepts must encode back to the same bytes.
#include "server/VEXA.DataStream.h"

#include "VEXAShared/RTL/SysUtils.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  std::string_view In(reinterpret_cast<const char*>(Data), Size);
  try {
    VEXA::DataStream::TDataTable T = VEXA::DataStream::DecodeDataStream(In);
    if (VEXA::DataStream::EncodeDataStream(T) != In) std::abort();
  } catch (const SysUtils::EReadError&) {
  }
  return 0;
}
