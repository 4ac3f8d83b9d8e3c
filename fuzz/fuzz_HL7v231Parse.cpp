// HL7 v2.3.1 model: parsing arbitrary text, every value, writes and the acknowledgement.
#include "FuzzHL7Model.h"

#include "hl7/VEXA.HL7.v231.h"

using namespace VEXA::HL7::v231;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  return FuzzHL7::Run<TVEXAHL7, THL7NTE>(Data, Size, [](TVEXAHL7& F) { return GenerateAck(F); });
}
