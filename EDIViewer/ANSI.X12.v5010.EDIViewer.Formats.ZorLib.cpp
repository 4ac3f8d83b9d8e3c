#include "EDIViewer/ANSI.X12.v5010.EDIViewer.Formats.ZorLib.h"

#include "Shared/Main/ANSI.X12.v5010.t270.Eligibility.h"
#include "Shared/Main/ANSI.X12.v5010.t271.Eligibility.h"
#include "Shared/Main/ANSI.X12.v5010.t999.FuncAck.h"

#include <array>
#include <memory>

namespace ANSI::X12::v5010::EDIViewer::Formats::ZorLib {

using Format::TANSIEDIViewerFormat;
using VEXA::EDIViewer::Format::FlatFileClassOf;
using VEXA::EDIViewer::Format::ScrubberClassOf;
using VEXA::EDIViewer::Format::VEXAEDIViewerFormatList;

namespace {

using TFormats = std::array<std::unique_ptr<TANSIEDIViewerFormat>, 3>;

// Made by Register and freed by Unregister, never by an exit handler: the formats stay valid for
// as long as they are registered, and a package that is unloaded leaves nothing behind.
TFormats*& Formats() {
  static TFormats* List = nullptr;
  return List;
}

}  // namespace

void Register() {
  if (Formats() == nullptr) Formats() = new TFormats();
  TFormats& F = *Formats();
  if (!F[0]) {
    using namespace ANSI::X12::v5010;
    F[0] = std::make_unique<TANSIEDIViewerFormat>(
        FlatFileClassOf<t271::Eligibility::TANSIX12v5010_271>("TANSIX12v5010_271"),
        ScrubberClassOf<t271::Eligibility::TANSIX12v5010t271EligibilityScrubber>(
            "TANSIX12v5010t271EligibilityScrubber"),
        "271", "5010", "ANSI X12 5010 271");
    F[1] = std::make_unique<TANSIEDIViewerFormat>(
        FlatFileClassOf<t270::Eligibility::TANSIX12v5010_270>("TANSIX12v5010_270"),
        ScrubberClassOf<t270::Eligibility::TANSIX12v5010t270EligibilityScrubber>(
            "TANSIX12v5010t270EligibilityScrubber"),
        "270", "5010", "ANSI X12 5010 270");
    F[2] = std::make_unique<TANSIEDIViewerFormat>(
        FlatFileClassOf<t999::FuncAck::TANSIX12v5010_999>("TANSIX12v5010_999"), nullptr, "999", "5010",
        "ANSI X12 5010 999");
  }
  for (auto& Fmt : F) VEXAEDIViewerFormatList().Add(Fmt.get());
}

void Unregister() {
  if (Formats() == nullptr) return;
  TFormats& F = *Formats();
  for (size_t I = F.size(); I-- > 0;)
    if (F[I]) VEXAEDIViewerFormatList().Remove(F[I].get());
  delete Formats();
  Formats() = nullptr;
}

}  // namespace ANSI::X12::v5010::EDIViewer::Formats::ZorLib
