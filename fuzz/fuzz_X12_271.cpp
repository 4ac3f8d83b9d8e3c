// The 271 transaction file's parse of arbitrary text: clean-up, segment recognition with the
// catalogue's classes, every element and component read, the text written back.
#include "Shared/Main/ANSI.X12.v5010.t271.Eligibility.h"

#include <cstddef>
#include <cstdint>
#include <string>

using namespace VEXA::FlatFile;

namespace {

struct TSink : IVEXAFlatFileCallback {
  size_t N = 0;
  void LogInfo(const std::string& M) override { N += M.size(); }
  void LogWarning(const std::string& M) override { N += M.size(); }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  auto File = TVEXAFlatFile::Create<ANSI::X12::v5010::t271::Eligibility::TANSIX12v5010_271>();
  TSink Sink;
  File->ReadFromString(std::string(reinterpret_cast<const char*>(Data), Size), &Sink);
  for (TClaimRecord* Rec : File->RecordList())
    for (TClaimField* F : Rec->FieldList()) {
      Sink.N += F->GetRawValueView().size();
      for (TClaimField* S : F->SubClaimFields()) Sink.N += S->GetRawValueView().size();
    }
  Sink.N += File->AsString().size();
  return 0;
}
