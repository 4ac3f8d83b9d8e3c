/*
 * Registers the X12 formats before the payer formats, so detection tries them first. Unregistering
 * runs in the reverse order.
 */
#include "EDIViewer/VEXA.EDIViewer.Formats.h"

#include "EDIViewer/ANSI.X12.v5010.EDIViewer.Formats.ZorLib.h"
#include "EDIViewer/BCBSAL.EDIViewer.Formats.h"

namespace VEXA::EDIViewer::Formats {

void RegisterEDIViewerFormats() {
  ANSI::X12::v5010::EDIViewer::Formats::ZorLib::Register();
  BCBSAL::EDIViewer::Formats::Register();
}

void UnregisterEDIViewerFormats() {
  BCBSAL::EDIViewer::Formats::Unregister();
  ANSI::X12::v5010::EDIViewer::Formats::ZorLib::Unregister();
}

}  // namespace VEXA::EDIViewer::Formats
