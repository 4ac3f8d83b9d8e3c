// The binary reader of persistent objects: no input may crash it or make it allocate beyond the
// input, and whatever it accepts must write back to bytes that read and write again identically.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "VEXAShared/RTL/Classes.h"
#include "VEXAShared/RTL/SysUtils.h"
#include "VEXAShared/VEXA.Common.PersistentObjects.h"
#include "VEXAShared/VEXA.WhatsNew.PersistentObjects.h"

using namespace VEXA::PersistentObjects;

template <class T>
static void RoundTrip(const std::string& In) {
  T First;
  try {
    Classes::TStringStream S(In);
    TVEXAPersistentReaderBinary::SingleCall(&S, First);
  } catch (const SysUtils::Exception&) {
    return;
  }
  Classes::TMemoryStream B1;
  TVEXAPersistentWriterBinary::SingleCall(First, &B1, true);
  T Second;
  TVEXAPersistentReaderBinary::SingleCall(&B1, Second);
  if (B1.Position() != B1.Size()) std::abort();
  Classes::TMemoryStream B2;
  TVEXAPersistentWriterBinary::SingleCall(Second, &B2, true);
  if (B1.View() != B2.View()) std::abort();
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  const std::string In(reinterpret_cast<const char*>(Data), Size);
  RoundTrip<VEXA::WhatsNew::PersistentObjects::TVEXAWhatsNew>(In);
  RoundTrip<VEXA::Common::PersistentObjects::TVEXADateTimeExtended>(In);
  return 0;
}
