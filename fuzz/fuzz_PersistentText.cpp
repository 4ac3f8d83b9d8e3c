// The line-text reader of persistent objects: no input may crash it, and whatever it accepts must
// write back to a text that reads and writes again to the same text.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "VEXAShared/RTL/SysUtils.h"
#include "VEXAShared/VEXA.Common.PersistentObjects.h"
#include "VEXAShared/VEXA.WhatsNew.PersistentObjects.h"

using namespace VEXA::PersistentObjects;

template <class T>
static void RoundTrip(const std::string& In) {
  T First;
  try {
    TVEXAPersistentReaderString().ReadObjectFromString(In, First);
  } catch (const SysUtils::Exception&) {
    return;
  }
  const std::string T1 = TVEXAPersistentWriterString().WriteObjectToString(First);
  T Second;
  TVEXAPersistentReaderString().ReadObjectFromString(T1, Second);
  if (TVEXAPersistentWriterString().WriteObjectToString(Second) != T1) std::abort();
  TVEXAPersistentWriterDiagnostic::SingleCall(Second);
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  const std::string In(reinterpret_cast<const char*>(Data), Size);
  RoundTrip<VEXA::WhatsNew::PersistentObjects::TVEXAWhatsNew>(In);
  RoundTrip<VEXA::Common::PersistentObjects::TVEXADateTimeExtended>(In);
  return 0;
}
