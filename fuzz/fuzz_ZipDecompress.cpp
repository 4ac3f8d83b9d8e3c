// Decompressing arbitrary bytes as a ZIP stream: no input may crash, leak or hang; failures must be
// the unit's own exceptions. Entry names are checked by the extraction path rule as well.
#include <cstdint>
#include <string>

#include "VEXAShared/RTL/Classes.h"
#include "VEXAShared/RTL/SysUtils.h"
#include "VEXAShared/VEXA.Compression.PkZip.h"

using namespace VEXA::Compression::PkZip;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  const std::string In(reinterpret_cast<const char*>(Data), Size);
  TVEXAPkZipDecompress::IsSafeEntryName(In);
  TVEXAPkZipDecompress::MatchesMask(In, "*.t?t");
  try {
    Classes::TStringStream Src(In), Out;
    TVEXAPkZipDecompress(nullptr).DecompressStream(&Src, &Out);
  } catch (const SysUtils::Exception&) {
  }
  return 0;
}
