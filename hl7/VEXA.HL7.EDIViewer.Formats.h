#pragma once
// The EDI viewer formats "HL7 v2.3.1" and "HL7 v2.5.1": plain-text raw view, no scrubber, every
// segment a top-level display record captioned with its segment ID ("PID: " and the patient's
// last name for PID). Register adds both to the global format list (after the X12 and payer
// formats when the package registers them in its order); Unregister removes and frees them.

#include "EDIViewer/VEXA.EDIViewer.Format.h"

namespace VEXA::HL7::EDIViewer::Formats {

using VEXA::EDIViewer::Format::IVEXAEDIViewerFrameCallback;
using VEXA::EDIViewer::Format::TVEXAEDIViewerFormatWrapper;
using VEXA::FlatFile::TFlatFileLines;
using VEXA::FlatFile::TVEXAFlatFile;

class TVEXAHL7v231EDIViewerFormat : public TVEXAEDIViewerFormatWrapper {
 public:
  TVEXAHL7v231EDIViewerFormat();
  using TVEXAEDIViewerFormatWrapper::IsDataThisClaimFile;
  bool IsDataThisClaimFile(const TFlatFileLines& Lines) const override;
  void GetDisplayRecords(TVEXAFlatFile* FlatFile, IVEXAEDIViewerFrameCallback* Callback) const override;
};

class TVEXAHL7v251EDIViewerFormat : public TVEXAEDIViewerFormatWrapper {
 public:
  TVEXAHL7v251EDIViewerFormat();
  using TVEXAEDIViewerFormatWrapper::IsDataThisClaimFile;
  bool IsDataThisClaimFile(const TFlatFileLines& Lines) const override;
  void GetDisplayRecords(TVEXAFlatFile* FlatFile, IVEXAEDIViewerFrameCallback* Callback) const override;
};

// The display caption of a segment of either model: its ID, and for PID ": " + last name.
std::string HL7SegmentCaption(VEXA::FlatFile::TClaimRecord& Rec);

void Register();
void Unregister();

}  // namespace VEXA::HL7::EDIViewer::Formats
