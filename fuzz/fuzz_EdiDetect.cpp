// Format detection of arbitrary text against every registered viewer format (X12 and payer
// eligibility), then the detected format's parse, display tree and field rows (secrets masked), as
// the viewer loads a file. The formats are registered here directly: no package is loaded.
#include "EDIViewer/VEXA.EDIViewer.Formats.h"
#include "EDIViewer/VEXA.EDIViewer.Frame.h"
#include "VEXAShared/RTL/SysUtils.h"

#include <cstddef>
#include <cstdint>
#include <string>

using namespace VEXA::EDIViewer::Format;
using namespace VEXA::EDIViewer::Frame;

namespace {

struct TSink : VEXA::FlatFile::IVEXAFlatFileCallback, IVEXAEDIViewerFrameCallback {
  size_t N = 0;
  void LogInfo(const std::string& M) override { N += M.size(); }
  void LogWarning(const std::string& M) override { N += M.size(); }
  void AddDisplayRecord(int32_t, int32_t, const std::string& C) override { N += C.size(); }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  static const bool Registered = [] {
    VEXA::EDIViewer::Formats::RegisterEDIViewerFormats();
    return true;
  }();
  (void)Registered;
  const std::string Text(reinterpret_cast<const char*>(Data), Size);
  TfraVEXAEDIViewerFrame Frame;
  TVEXAEDIViewerFormatWrapper* F = Frame.AutoDetectFileType(Text);
  if (F == nullptr || F->FlatFileClass() == nullptr) return 0;
  auto File = F->FlatFileClass()->Create();
  TSink Sink;
  try {
    File->ReadFromString(Text, &Sink);
  } catch (const SysUtils::Exception&) {
    return 0;  // the payer response refuses a bad length prefix
  }
  F->GetDisplayRecords(File.get(), &Frame);
  (void)Frame.TreeInOrder();
  for (int I = 0; I < File->RecordCount() && I < 64; ++I)
    for (const auto& Row : TfraVEXAEDIViewerFrame::FieldRowsOf(File->Record(I), F))
      Sink.N += Row.Value.size();
  return 0;
}
