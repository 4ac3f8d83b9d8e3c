#include "EDIViewer/BCBSAL.EDIViewer.Formats.h"

#include "Shared/Main/BCBSAL.Eligibility.Format.h"

#include <array>
#include <memory>

namespace BCBSAL::EDIViewer::Formats {

using namespace BCBSAL::Eligibility::Format;
using VEXA::EDIViewer::Format::FlatFileClassOf;
using VEXA::EDIViewer::Format::VEXAEDIViewerFormatList;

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
  return First.size() > 11 && First.substr(6, 4) == FMessageID;
}

bool TBCBSALEligibilityEDIViewerFormat::IsSecretField(const VEXA::FlatFile::TClaimRecord& Rec,
                                                      const VEXA::FlatFile::TClaimField& Field) const {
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

using TFormats = std::array<std::unique_ptr<TBCBSALEligibilityEDIViewerFormat>, 4>;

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
    F[0] = std::make_unique<TAB50EDIViewerFormat>();
    F[1] = std::make_unique<TAB51EDIViewerFormat>();
    F[2] = std::make_unique<TAB5AEDIViewerFormat>();
    F[3] = std::make_unique<TAB5BEDIViewerFormat>();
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

}  // namespace BCBSAL::EDIViewer::Formats
