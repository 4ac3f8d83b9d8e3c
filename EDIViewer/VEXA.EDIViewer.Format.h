#pragma once
// The EDI viewer's format contract and the process-wide registry of formats. A format knows how
// to recognise its data, which flat-file class parses it (and which scrubber, if any, makes a
// copy without personal data) and how its records hang together as a display tree.
//
// Ownership: each registering unit owns its format objects; it adds them to the registry at
// initialisation and removes them again at finalisation. The registry never frees a format.

#include "VEXAShared/VEXA.FlatFile.Scrubber.h"
#include "VEXAShared/VEXA.FlatFile.h"

#include <memory>
#include <string>
#include <vector>

namespace VEXA::EDIViewer::Format {

using VEXA::FlatFile::TFlatFileLines;
using VEXA::FlatFile::TVEXAFlatFile;
using VEXA::FlatFile::Scrubber::TVEXAFlatFileScrubber;

enum TVEXAEDIViewerRawViewerFormat { rvfPlainText, rvfXML };

// A flat-file "class": creates an empty file of that class.
struct TVEXAFlatFileClassInfo {
  const char* ClassName;
  std::unique_ptr<TVEXAFlatFile> (*Create)();
};
using TVEXAFlatFileClass = const TVEXAFlatFileClassInfo*;

// A scrubber "class": creates a scrubber (with its parameters declared) for a file.
struct TVEXAFlatFileScrubberClassInfo {
  const char* ClassName;
  std::unique_ptr<TVEXAFlatFileScrubber> (*Create)(TVEXAFlatFile* aFlatFile);
};
using TVEXAFlatFileScrubberClass = const TVEXAFlatFileScrubberClassInfo*;

template <class T>
TVEXAFlatFileClass FlatFileClassOf(const char* Name) {
  static const TVEXAFlatFileClassInfo Info{
      Name, []() -> std::unique_ptr<TVEXAFlatFile> { return TVEXAFlatFile::Create<T>(); }};
  return &Info;
}

template <class T>
TVEXAFlatFileScrubberClass ScrubberClassOf(const char* Name) {
  static const TVEXAFlatFileScrubberClassInfo Info{
      Name, [](TVEXAFlatFile* F) -> std::unique_ptr<TVEXAFlatFileScrubber> {
        return TVEXAFlatFileScrubber::Create<T>(F);
      }};
  return &Info;
}

// What a format tells the viewer while it builds the display tree.
class IVEXAEDIViewerFrameCallback {
 public:
  virtual ~IVEXAEDIViewerFrameCallback() = default;
  // ParentRecordIndex -1 places the record at the top level.
  virtual void AddDisplayRecord(int32_t RecordIndex, int32_t ParentRecordIndex,
                                const std::string& Caption) = 0;
};

class TVEXAEDIViewerFormatWrapper {
 public:
  TVEXAEDIViewerFormatWrapper(TVEXAFlatFileClass aFlatFileClass,
                              TVEXAFlatFileScrubberClass aFlatFileScrubberClass, std::string aFormatName,
                              TVEXAEDIViewerRawViewerFormat aRawViewerFormat);
  virtual ~TVEXAEDIViewerFormatWrapper() = default;
  TVEXAEDIViewerFormatWrapper(const TVEXAEDIViewerFormatWrapper&) = delete;
  TVEXAEDIViewerFormatWrapper& operator=(const TVEXAEDIViewerFormatWrapper&) = delete;

  const std::string& FormatName() const { return FFormatName; }
  TVEXAEDIViewerRawViewerFormat RawViewerFormat() const { return FRawViewerFormat; }
  TVEXAFlatFileClass FlatFileClass() const { return FFlatFileClass; }
  TVEXAFlatFileScrubberClass FlatFileScrubberClass() const { return FFlatFileScrubberClass; }

  // Splits the text into lines and asks the format.
  bool IsDataThisClaimFile(const std::string& Data) const;
  virtual bool IsDataThisClaimFile(const TFlatFileLines& Lines) const = 0;
  virtual void GetDisplayRecords(TVEXAFlatFile* FlatFile, IVEXAEDIViewerFrameCallback* Callback) const;
  // True for a field that holds a secret (a password): the viewer shows it masked, never in the
  // clear. The file itself keeps the value.
  virtual bool IsSecretField(const VEXA::FlatFile::TClaimRecord& Rec,
                             const VEXA::FlatFile::TClaimField& Field) const {
    return false;
  }
  // Why a scrubbed copy of File, parsed from RawText, could not be written faithfully (the copy
  // would be empty or broken); empty when it can.
  virtual std::string ScrubProblem(const TVEXAFlatFile& File, std::string_view RawText) const { return {}; }

 protected:
  // Every record at the top level, captioned with its record name.
  static void GetDisplayRecordsDefault(TVEXAFlatFile* FlatFile, IVEXAEDIViewerFrameCallback* Callback);

 private:
  std::string FFormatName;
  TVEXAEDIViewerRawViewerFormat FRawViewerFormat;
  TVEXAFlatFileClass FFlatFileClass;
  TVEXAFlatFileScrubberClass FFlatFileScrubberClass;
};

// The fallback when no registered format accepts the data: accepts anything, parses nothing.
class TVEXAEDIViewerDefaultFormatWrapper : public TVEXAEDIViewerFormatWrapper {
 public:
  TVEXAEDIViewerDefaultFormatWrapper(std::string aFormatName, TVEXAEDIViewerRawViewerFormat aRawViewerFormat)
      : TVEXAEDIViewerFormatWrapper(nullptr, nullptr, std::move(aFormatName), aRawViewerFormat) {}
  using TVEXAEDIViewerFormatWrapper::IsDataThisClaimFile;
  bool IsDataThisClaimFile(const TFlatFileLines&) const override { return true; }
};

// The registered formats in registration order (detection takes the first that accepts).
class TVEXAEDIViewerFormatWrapperList {
 public:
  void Add(TVEXAEDIViewerFormatWrapper* Format);  // not owned; a second Add of the same is ignored
  void Remove(TVEXAEDIViewerFormatWrapper* Format);
  int Count() const { return static_cast<int>(FItems.size()); }
  TVEXAEDIViewerFormatWrapper* Items(int Index) const { return FItems.at(static_cast<size_t>(Index)); }
  const std::vector<TVEXAEDIViewerFormatWrapper*>& List() const { return FItems; }
  // The first format that accepts the data, or none (empty data is never accepted). Formats see
  // the first DetectHeadSize bytes only.
  TVEXAEDIViewerFormatWrapper* Detect(std::string_view Data) const;
  static constexpr size_t DetectHeadSize = 64 * 1024;
  TVEXAEDIViewerFormatWrapper* FindByName(const std::string& FormatName) const;

 private:
  std::vector<TVEXAEDIViewerFormatWrapper*> FItems;
};

// The single global list, created on first use.
TVEXAEDIViewerFormatWrapperList& VEXAEDIViewerFormatList();

// The formats one unit registers. Register makes them (once) and adds them to the global list in
// their order; Unregister removes them in reverse and frees them. Nothing is freed by an exit
// handler (the holder is trivially destructible): the formats stay valid as long as they are
// registered, and a package that is unloaded leaves nothing behind.
class TVEXAEDIViewerUnitFormats {
 public:
  using TFormats = std::vector<std::unique_ptr<TVEXAEDIViewerFormatWrapper>>;
  void Register(TFormats (*Make)());
  void Unregister();

 private:
  TFormats* FFormats = nullptr;
};

}  // namespace VEXA::EDIViewer::Format
