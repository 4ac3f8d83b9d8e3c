/*
 * Defines the viewer formats of the payer's four eligibility messages. A shared base class
 * recognises a message by the identifier in its first line and masks the request password. The
 * four subclasses only fix the parse class, the identifier and the name. Register builds them once
 * and adds them to the global list, and Unregister removes and frees them.
 */
#include "EDIViewer/BCBSAL.EDIViewer.Formats.h"

#include "Shared/Main/BCBSAL.Eligibility.Format.h"

#include <memory>

namespace BCBSAL::EDIViewer::Formats {

using namespace BCBSAL::Eligibility::Format;
using VEXA::EDIViewer::Format::FlatFileClassOf;
using VEXA::EDIViewer::Format::VEXAEDIViewerFormatList;

// No scrubber class is passed, so none of these files can be scrubbed, and the raw view is plain
// text.
TBCBSALEligibilityEDIViewerFormat::TBCBSALEligibilityEDIViewerFormat(
    VEXA::EDIViewer::Format::TVEXAFlatFileClass aFlatFileClass, std::string aMessageID,
    std::string aFormatName)
    : TVEXAEDIViewerFormatWrapper(aFlatFileClass, nullptr, std::move(aFormatName),
                                  VEXA::EDIViewer::Format::rvfPlainText),
      FMessageID(std::move(aMessageID)) {}

bool TBCBSALEligibilityEDIViewerFormat::IsDataThisClaimFile(
    const VEXA::FlatFile::TFlatFileLines& Lines) const {
  if (Lines.Count() == 0) return false;
  const std::string_view First = Lines[0];
  // The length test runs first, so substr(6, 4) never starts past a short line. Offsets 6 to 9 are
  // characters 7 to 10. Example: for "AB51", the first line must have at least 12 characters with
  // "AB51" starting at offset 6.
  return First.size() > 11 && First.substr(6, 4) == FMessageID;
}

bool TBCBSALEligibilityEDIViewerFormat::IsSecretField(const VEXA::FlatFile::TClaimRecord& Rec,
                                                      const VEXA::FlatFile::TClaimField& Field) const {
  // The field is matched by address against the record's Password member, so only that exact field
  // object is masked. Records of the AB5A and AB5B responses never match.
  if (const auto* AB50 = dynamic_cast<const TAB50Record*>(&Rec)) return &Field == AB50->Password;
  if (const auto* AB51 = dynamic_cast<const TAB51Record*>(&Rec)) return &Field == AB51->Password;
  return false;
}

TAB50EDIViewerFormat::TAB50EDIViewerFormat()
    : TBCBSALEligibilityEDIViewerFormat(
          FlatFileClassOf<TBCBSALEligibilityAB50Request>("TBCBSALEligibilityAB50Request"), "AB50",
          "AL BCBS Eligibility File (AB50): Summary Plan Description Request (SPD)") {}
TAB51EDIViewerFormat::TAB51EDIViewerFormat()
    : TBCBSALEligibilityEDIViewerFormat(
          FlatFileClassOf<TBCBSALEligibilityAB51Request>("TBCBSALEligibilityAB51Request"), "AB51",
          "AL BCBS Eligibility File (AB51): Summary Plan Description Options Request") {}
TAB5AEDIViewerFormat::TAB5AEDIViewerFormat()
    : TBCBSALEligibilityEDIViewerFormat(
          FlatFileClassOf<TBCBSALEligibilityAB5AResponse>("TBCBSALEligibilityAB5AResponse"), "AB5A",
          "AL BCBS Eligibility File (AB5A): Summary Plan Description Response") {}
TAB5BEDIViewerFormat::TAB5BEDIViewerFormat()
    : TBCBSALEligibilityEDIViewerFormat(
          FlatFileClassOf<TBCBSALEligibilityAB5BResponse>("TBCBSALEligibilityAB5BResponse"), "AB5B",
          "AL BCBS Eligibility File (AB5B): Summary Plan Description Options Response") {}

namespace {

using VEXA::EDIViewer::Format::TVEXAEDIViewerUnitFormats;

TVEXAEDIViewerUnitFormats& Formats() {
  static TVEXAEDIViewerUnitFormats F;
  return F;
}

TVEXAEDIViewerUnitFormats::TFormats Make() {
  TVEXAEDIViewerUnitFormats::TFormats F;
  F.push_back(std::make_unique<TAB50EDIViewerFormat>());
  F.push_back(std::make_unique<TAB51EDIViewerFormat>());
  F.push_back(std::make_unique<TAB5AEDIViewerFormat>());
  F.push_back(std::make_unique<TAB5BEDIViewerFormat>());
  return F;
}

}  // namespace

void Register() {
  Formats().Register(Make);
}

void Unregister() {
  Formats().Unregister();
}

}  // namespace BCBSAL::EDIViewer::Formats
