// Recognition of arbitrary text by both HL7 models and by their viewer formats, the header
// reading of both, and the acknowledgement functions of the script library on the same text.
// Each file must be claimed by at most one model.
#include "hl7/VEXA.HL7.Ack.h"
#include "hl7/VEXA.HL7.EDIViewer.Formats.h"
#include "hl7/VEXA.HL7.v231.h"
#include "hl7/VEXA.HL7.v251.h"

#include "VEXAShared/RTL/SysUtils.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

using namespace VEXA::HL7;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  const std::string Text(reinterpret_cast<const char*>(Data), Size);
  VEXA::FlatFile::TFlatFileLines Lines;
  Lines.SetText(Text);
  const bool A = v231::TVEXAHL7::IsHL7Data(Lines);
  const bool B = v251::TVEXAHL7v251::IsHL7Data(Lines);
  if (A && B) std::abort();  // one file, one model
  static const EDIViewer::Formats::TVEXAHL7v231EDIViewerFormat F231;
  static const EDIViewer::Formats::TVEXAHL7v251EDIViewerFormat F251;
  if (F231.IsDataThisClaimFile(Text) != A || F251.IsDataThisClaimFile(Text) != B) std::abort();
  FlatFile::HL7InfoRec I1 = FlatFile::StandardHL7Info(""), I2 = FlatFile::StandardHL7Info("");
  v231::TVEXAHL7::ReadHL7InfoFrom(Lines, I1);
  v251::TVEXAHL7v251::ReadHL7InfoFrom(Lines, I2);
  size_t Sum = I1.Version.size() + I2.Version.size() + Ack::IsAckMessage(Text) + Ack::AckMessageValue(Text);
  if (Ack::HL7ModelName(Text).empty() != !(A || B)) std::abort();
  try {
    Sum += Ack::GenerateAckMessage(Text).size();
  } catch (const SysUtils::Exception&) {
  }
  return Sum == 0xFFFFFFFF ? 1 : 0;
}
