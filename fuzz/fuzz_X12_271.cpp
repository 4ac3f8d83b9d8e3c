// The 271 transaction file's parse of arbitrary text: clean-up, segment recognition with the
// catalogue's classes, every element and component read, the text written back.
#include "Shared/Main/ANSI.X12.v5010.t271.Eligibility.h"
#include "fuzz/FuzzTransactionFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  return FuzzTransactionFile::Run<ANSI::X12::v5010::t271::Eligibility::TANSIX12v5010_271>(Data, Size);
}
