#pragma once
// Every viewer format of this library in the order the package initialises their units: the X12
// formats, then the payer eligibility formats. The HL7 formats register from their own library.

namespace VEXA::EDIViewer::Formats {

void RegisterEDIViewerFormats();
void UnregisterEDIViewerFormats();  // in reverse order

}  // namespace VEXA::EDIViewer::Formats
