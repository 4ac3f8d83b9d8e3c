// Connection strings as a user types them: masking the password never fails and replaces at most
// the text between one ':' and the following '@' with "****", keeping the rest as it was.
#include "VEXAClient/uVEXAGlobalsMW.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  const std::string In(reinterpret_cast<const char*>(Data), Size);
  const std::string Out = uVEXAGlobalsMW::MaskConnectionString(In);
  if (Out == In) return 0;
  // The input may hold ":****@" itself: some occurrence must be the replacement.
  for (auto Mask = Out.find(":****@"); Mask != std::string::npos; Mask = Out.find(":****@", Mask + 1)) {
    const std::string Tail = Out.substr(Mask + 5);
    if (In.compare(0, Mask + 1, Out, 0, Mask + 1) == 0 && In.size() >= Mask + 1 + Tail.size() &&
        In.compare(In.size() - Tail.size(), Tail.size(), Tail) == 0)
      return 0;
  }
  std::abort();
}
