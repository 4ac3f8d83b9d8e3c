/*
 * Declares the two HL7 viewer formats and registers them with the viewer. Each format binds its
 * model's file class under that class's name with a plain-text view and no second class argument.
 * It recognises data through that model's IsHL7Data and lists segments through the shared
 * DisplaySegments, which captions every record with HL7SegmentCaption. Register hands the factory
 * Make to one function-local format list, and Unregister goes through that same list.
 */
#include "hl7/VEXA.HL7.EDIViewer.Formats.h"

#include "hl7/VEXA.HL7.v231.h"
#include "hl7/VEXA.HL7.v251.h"

#include <memory>

namespace VEXA::HL7::EDIViewer::Formats {

using VEXA::EDIViewer::Format::FlatFileClassOf;
using VEXA::EDIViewer::Format::rvfPlainText;
using VEXA::EDIViewer::Format::TVEXAEDIViewerUnitFormats;

std::string HL7SegmentCaption(VEXA::FlatFile::TClaimRecord& Rec) {
  std::string Caption(Rec.ClaimRecordName());
  // The two models have separate PID classes, so each cast is tried in turn; any other segment
  // keeps just its record name.
  if (auto* PID = dynamic_cast<v231::THL7PID*>(&Rec))
    Caption += ": " + PID->PatientName()->LastName()->GetRawValue();
  else if (auto* PID251 = dynamic_cast<v251::THL7PID*>(&Rec))
    Caption += ": " + PID251->PatientName()->LastName()->GetRawValue();
  return Caption;
}

namespace {

void DisplaySegments(TVEXAFlatFile* FlatFile, IVEXAEDIViewerFrameCallback* Callback) {
  // Records are reported in file order, each with its index as identifier and -1 as the second
  // argument, so no segment is nested under another.
  for (int I = 0; I < FlatFile->RecordCount(); ++I) Callback->AddDisplayRecord(I, -1, HL7SegmentCaption(*FlatFile->Record(I)));
}

}  // namespace

TVEXAHL7v231EDIViewerFormat::TVEXAHL7v231EDIViewerFormat()
    : TVEXAEDIViewerFormatWrapper(FlatFileClassOf<v231::TVEXAHL7>("TVEXAHL7"), nullptr, "HL7 v2.3.1", rvfPlainText) {}

bool TVEXAHL7v231EDIViewerFormat::IsDataThisClaimFile(const TFlatFileLines& Lines) const {
  return v231::TVEXAHL7::IsHL7Data(Lines);
}

void TVEXAHL7v231EDIViewerFormat::GetDisplayRecords(TVEXAFlatFile* FlatFile, IVEXAEDIViewerFrameCallback* Callback) const {
  DisplaySegments(FlatFile, Callback);
}

TVEXAHL7v251EDIViewerFormat::TVEXAHL7v251EDIViewerFormat()
    : TVEXAEDIViewerFormatWrapper(FlatFileClassOf<v251::TVEXAHL7v251>("TVEXAHL7v251"), nullptr, "HL7 v2.5.1",
                                  rvfPlainText) {}

bool TVEXAHL7v251EDIViewerFormat::IsDataThisClaimFile(const TFlatFileLines& Lines) const {
  return v251::TVEXAHL7v251::IsHL7Data(Lines);
}

void TVEXAHL7v251EDIViewerFormat::GetDisplayRecords(TVEXAFlatFile* FlatFile, IVEXAEDIViewerFrameCallback* Callback) const {
  DisplaySegments(FlatFile, Callback);
}

namespace {

TVEXAEDIViewerUnitFormats& Formats() {
  // A function-local static is built on first call, so Register and Unregister reach the same list
  // whatever order units initialise in.
  static TVEXAEDIViewerUnitFormats F;
  return F;
}

// Each call builds fresh instances, v2.3.1 first and then v2.5.1, and hands ownership to the list
// through the returned vector.
TVEXAEDIViewerUnitFormats::TFormats Make() {
  TVEXAEDIViewerUnitFormats::TFormats F;
  F.push_back(std::make_unique<TVEXAHL7v231EDIViewerFormat>());
  F.push_back(std::make_unique<TVEXAHL7v251EDIViewerFormat>());
  return F;
}

}  // namespace

void Register() { Formats().Register(Make); }

void Unregister() { Formats().Unregister(); }

}  // namespace VEXA::HL7::EDIViewer::Formats
