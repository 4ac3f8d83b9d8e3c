// The payer eligibility files' parses of arbitrary text: the first byte picks AB50, AB51, AB5A or
// AB5B; every field of every record is read and the file written back. A refused AB5A length
// prefix is the one expected exception.
#include "Shared/Main/BCBSAL.Eligibility.Format.h"
#include "VEXAShared/RTL/SysUtils.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

using namespace BCBSAL::Eligibility::Format;
using namespace VEXA::FlatFile;

namespace {

struct TSink : IVEXAFlatFileCallback {
  size_t N = 0;
  void LogInfo(const std::string& M) override { N += M.size(); }
  void LogWarning(const std::string& M) override { N += M.size(); }
};

std::unique_ptr<TVEXAFlatFile> Make(uint8_t Kind) {
  switch (Kind % 4) {
    case 0:
      return TVEXAFlatFile::Create<TBCBSALEligibilityAB50Request>();
    case 1:
      return TVEXAFlatFile::Create<TBCBSALEligibilityAB51Request>();
    case 2:
      return TVEXAFlatFile::Create<TBCBSALEligibilityAB5AResponse>();
    default:
      return TVEXAFlatFile::Create<TBCBSALEligibilityAB5BResponse>();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  if (Size == 0) return 0;
  auto File = Make(Data[0]);
  TSink Sink;
  try {
    File->ReadFromString(std::string(reinterpret_cast<const char*>(Data) + 1, Size - 1), &Sink);
  } catch (const SysUtils::Exception& E) {
    if (E.Message().rfind("Could not process message length from MessageData: ", 0) != 0) throw;
  }
  for (TClaimRecord* Rec : File->RecordList())
    for (TClaimField* F : Rec->FieldList()) Sink.N += F->GetRawValueView().size();
  Sink.N += File->AsString().size();
  return 0;
}
