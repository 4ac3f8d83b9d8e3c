// Menu shortcut texts as item links read them from a user's stored index list: any text gives a
// shortcut or 0, and a shortcut's canonical text reads back as the same shortcut.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "plugins/uVEXAControls.h"

using namespace uVEXAControls;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  const std::string Text(reinterpret_cast<const char*>(Data), Size);
  const TShortCut ShortCut = TextToShortCut(Text);
  if (ShortCut != 0) {
    const std::string Canonical = ShortCutToText(ShortCut);
    if (Canonical.empty() || TextToShortCut(Canonical) != ShortCut) std::abort();
    if ((ShortCut & 0xFF) == 0) std::abort();
  }
  return 0;
}
