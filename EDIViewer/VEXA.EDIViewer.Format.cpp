#include "EDIViewer/VEXA.EDIViewer.Format.h"

#include <algorithm>

namespace VEXA::EDIViewer::Format {

TVEXAEDIViewerFormatWrapper::TVEXAEDIViewerFormatWrapper(TVEXAFlatFileClass aFlatFileClass,
                                                         TVEXAFlatFileScrubberClass aFlatFileScrubberClass,
                                                         std::string aFormatName,
                                                         TVEXAEDIViewerRawViewerFormat aRawViewerFormat)
    : FFormatName(std::move(aFormatName)),
      FRawViewerFormat(aRawViewerFormat),
      FFlatFileClass(aFlatFileClass),
      FFlatFileScrubberClass(aFlatFileScrubberClass) {}

bool TVEXAEDIViewerFormatWrapper::IsDataThisClaimFile(const std::string& Data) const {
  TFlatFileLines Lines;
  Lines.SetText(Data);
  return IsDataThisClaimFile(Lines);
}

void TVEXAEDIViewerFormatWrapper::GetDisplayRecords(TVEXAFlatFile* FlatFile,
                                                    IVEXAEDIViewerFrameCallback* Callback) const {
  GetDisplayRecordsDefault(FlatFile, Callback);
}

void TVEXAEDIViewerFormatWrapper::GetDisplayRecordsDefault(TVEXAFlatFile* FlatFile,
                                                           IVEXAEDIViewerFrameCallback* Callback) {
  if (FlatFile == nullptr || Callback == nullptr) return;
  for (int I = 0; I < FlatFile->RecordCount(); ++I)
    Callback->AddDisplayRecord(I, -1, std::string(FlatFile->RecordNameView(I)));
}

void TVEXAEDIViewerFormatWrapperList::Add(TVEXAEDIViewerFormatWrapper* Format) {
  if (Format == nullptr || std::find(FItems.begin(), FItems.end(), Format) != FItems.end()) return;
  FItems.push_back(Format);
}

void TVEXAEDIViewerFormatWrapperList::Remove(TVEXAEDIViewerFormatWrapper* Format) {
  FItems.erase(std::remove(FItems.begin(), FItems.end(), Format), FItems.end());
}

TVEXAEDIViewerFormatWrapper* TVEXAEDIViewerFormatWrapperList::Detect(std::string_view Data) const {
  if (Data.empty()) return nullptr;
  // Formats recognise a file by its header (an interchange's ISA, GS and ST; a payer file's first
  // line): a large file is not copied to be recognised.
  TFlatFileLines Lines;
  Lines.SetText(std::string(Data.substr(0, DetectHeadSize)));
  for (TVEXAEDIViewerFormatWrapper* F : FItems)
    if (F->IsDataThisClaimFile(Lines)) return F;
  return nullptr;
}

TVEXAEDIViewerFormatWrapper* TVEXAEDIViewerFormatWrapperList::FindByName(
    const std::string& FormatName) const {
  for (TVEXAEDIViewerFormatWrapper* F : FItems)
    if (F->FormatName() == FormatName) return F;
  return nullptr;
}

TVEXAEDIViewerFormatWrapperList& VEXAEDIViewerFormatList() {
  // An ordinary static: the package finalises its formats when it is unloaded, never from the exit
  // handlers, and a package that owns its own copy of this list takes it along when unloaded.
  static TVEXAEDIViewerFormatWrapperList List;
  return List;
}

void TVEXAEDIViewerUnitFormats::Register(TFormats (*Make)()) {
  if (FFormats == nullptr) FFormats = new TFormats(Make());
  for (auto& F : *FFormats) VEXAEDIViewerFormatList().Add(F.get());
}

void TVEXAEDIViewerUnitFormats::Unregister() {
  if (FFormats == nullptr) return;
  for (std::size_t I = FFormats->size(); I-- > 0;) VEXAEDIViewerFormatList().Remove((*FFormats)[I].get());
  delete FFormats;
  FFormats = nullptr;
}

}  // namespace VEXA::EDIViewer::Format
