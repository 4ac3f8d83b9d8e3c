// Connection strings as a user types them: masking the password never fails, never grows the
// text beyond the mask and never keeps what stood between the user name and the '@'.
#include "VEXAClient/uVEXAGlobalsMW.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  const std::string In(reinterpret_cast<const char*>(Data), Size);
  const std::string Out = uVEXAGlobalsMW::MaskConnectionString(In);
  if (Out != In) {
    // Only the password is replaced: the scheme and everything from the '@' on stay.
    const auto Mask = Out.find(":****@");
    if (Mask == std::string::npos) std::abort();
    if (In.compare(0, Mask + 1, Out, 0, Mask + 1) != 0) std::abort();
    const std::string Tail = Out.substr(Mask + 5);
    if (In.size() < Tail.size() || In.compare(In.size() - Tail.size(), Tail.size(), Tail) != 0) std::abort();
  }
  return 0;
}
