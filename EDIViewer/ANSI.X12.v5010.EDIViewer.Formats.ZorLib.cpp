/*
 * Builds the viewer formats of the 5010 transaction sets 271, 270 and 999 and adds them to the
 * global format list. Make runs on the first Register only. The unit's holder owns the objects
 * until Unregister removes and frees them.
 */
#include "EDIViewer/ANSI.X12.v5010.EDIViewer.Formats.ZorLib.h"

#include "Shared/Main/ANSI.X12.v5010.t270.Eligibility.h"
#include "Shared/Main/ANSI.X12.v5010.t271.Eligibility.h"
#include "Shared/Main/ANSI.X12.v5010.t999.FuncAck.h"

#include <memory>

namespace ANSI::X12::v5010::EDIViewer::Formats::ZorLib {

using Format::TANSIEDIViewerFormat;
using VEXA::EDIViewer::Format::FlatFileClassOf;
using VEXA::EDIViewer::Format::ScrubberClassOf;
using VEXA::EDIViewer::Format::VEXAEDIViewerFormatList;

using VEXA::EDIViewer::Format::TVEXAEDIViewerUnitFormats;

namespace {

TVEXAEDIViewerUnitFormats& Formats() {
  // Created on first call. It is never destroyed at exit, since the holder is trivially
  // destructible.
  static TVEXAEDIViewerUnitFormats F;
  return F;
}

TVEXAEDIViewerUnitFormats::TFormats Make() {
  using namespace ANSI::X12::v5010;
  TVEXAEDIViewerUnitFormats::TFormats F;
  // Order matters here, because detection takes the first format that accepts the data.
  F.push_back(std::make_unique<TANSIEDIViewerFormat>(
      FlatFileClassOf<t271::Eligibility::TANSIX12v5010_271>("TANSIX12v5010_271"),
      ScrubberClassOf<t271::Eligibility::TANSIX12v5010t271EligibilityScrubber>(
          "TANSIX12v5010t271EligibilityScrubber"),
      "271", "5010", "ANSI X12 5010 271"));
  F.push_back(std::make_unique<TANSIEDIViewerFormat>(
      FlatFileClassOf<t270::Eligibility::TANSIX12v5010_270>("TANSIX12v5010_270"),
      ScrubberClassOf<t270::Eligibility::TANSIX12v5010t270EligibilityScrubber>(
          "TANSIX12v5010t270EligibilityScrubber"),
      "270", "5010", "ANSI X12 5010 270"));
  // The 999 gets no scrubber class, so a loaded 999 can never be scrubbed.
  F.push_back(std::make_unique<TANSIEDIViewerFormat>(
      FlatFileClassOf<t999::FuncAck::TANSIX12v5010_999>("TANSIX12v5010_999"), nullptr, "999", "5010",
      "ANSI X12 5010 999"));
  return F;
}

}  // namespace

void Register() {
  Formats().Register(Make);
}

void Unregister() {
  Formats().Unregister();
}

}  // namespace ANSI::X12::v5010::EDIViewer::Formats::ZorLib
