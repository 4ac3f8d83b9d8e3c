#pragma once
// The viewer format of an X12 transaction set: recognises an interchange holding the set's
// transaction type in the given version and shows its segments as a tree under their HL loops.

#include "EDIViewer/VEXA.EDIViewer.Format.h"

#include <string>

namespace ANSI::X12::v5010::EDIViewer::Format {

using VEXA::EDIViewer::Format::IVEXAEDIViewerFrameCallback;
using VEXA::EDIViewer::Format::TVEXAFlatFileClass;
using VEXA::EDIViewer::Format::TVEXAFlatFileScrubberClass;

class TANSIEDIViewerFormat : public VEXA::EDIViewer::Format::TVEXAEDIViewerFormatWrapper {
 public:
  TANSIEDIViewerFormat(TVEXAFlatFileClass aFlatFileClass, TVEXAFlatFileScrubberClass aFlatFileScrubberClass,
                       std::string aFileType, std::string aVersion, std::string aFormatName);

  const std::string& FileType() const { return FFileType; }
  const std::string& Version() const { return FVersion; }

  using TVEXAEDIViewerFormatWrapper::IsDataThisClaimFile;
  // The first line starts with "ISA"; with d the element separator (the text's fourth
  // character) the text holds "ST" d type and d "00" version "X" anywhere.
  bool IsDataThisClaimFile(const VEXA::FlatFile::TFlatFileLines& Lines) const override;
  // Segments before the first HL and after each SE are top-level; each HL hangs under the HL its
  // parent number names (top-level when that is empty, unknown, not a number or itself); the
  // segments after an HL hang under it.
  void GetDisplayRecords(VEXA::FlatFile::TVEXAFlatFile* FlatFile,
                         IVEXAEDIViewerFrameCallback* Callback) const override;

  // Separators that are letters, digits or spaces, or two separators that are the same
  // character, cannot be written back faithfully.
  std::string ScrubProblem(const VEXA::FlatFile::TVEXAFlatFile& File, std::string_view RawText) const override;

  static bool IsDataThisClaimFile(std::string_view Text, std::string_view FileType, std::string_view Version);

 private:
  std::string FFileType;
  std::string FVersion;
};

}  // namespace ANSI::X12::v5010::EDIViewer::Format
