#include "EDIViewer/ANSI.X12.v5010.EDIViewer.Format.h"

#include "Shared/Main/ANSI.X12.v5010.Include.Segments.h"
#include "VEXAShared/RTL/SysUtils.h"

#include <algorithm>
#include <unordered_map>
#include <vector>

using VEXA::FlatFile::TVEXAFlatFileRecordWithID;
using VEXA::FlatFile::TVEXAFlatFileRecordWithIDClass;

namespace ANSI::X12::v5010::EDIViewer::Format {

using namespace VEXA::FlatFile;
using Include::Segments::TX12v5010HL;
using Include::Segments::TX12v5010NM1;
using Include::Shared::TX12v5010SE;

TANSIEDIViewerFormat::TANSIEDIViewerFormat(TVEXAFlatFileClass aFlatFileClass,
                                           TVEXAFlatFileScrubberClass aFlatFileScrubberClass,
                                           std::string aFileType, std::string aVersion,
                                           std::string aFormatName)
    : TVEXAEDIViewerFormatWrapper(aFlatFileClass, aFlatFileScrubberClass, std::move(aFormatName),
                                  VEXA::EDIViewer::Format::rvfPlainText),
      FFileType(std::move(aFileType)),
      FVersion(std::move(aVersion)) {}

bool TANSIEDIViewerFormat::IsDataThisClaimFile(std::string_view Text, std::string_view FileType,
                                               std::string_view Version) {
  if (Text.size() < 4 || Text.substr(0, 3) != "ISA") return false;
  const char D = Text[3];
  const std::string ST = std::string("ST") + D + std::string(FileType);
  const std::string Guide = std::string(1, D) + "00" + std::string(Version) + "X";
  return Text.find(ST) != std::string_view::npos && Text.find(Guide) != std::string_view::npos;
}

bool TANSIEDIViewerFormat::IsDataThisClaimFile(const TFlatFileLines& Lines) const {
  if (Lines.Count() == 0 || Lines[0].substr(0, 3) != "ISA") return false;
  return IsDataThisClaimFile(Lines.Text(), FFileType, FVersion);
}

std::string TANSIEDIViewerFormat::ScrubProblem(const TVEXAFlatFile& File, std::string_view RawText) const {
  const auto* X12 = dynamic_cast<const Include::Shared::TANSIX12v5010File*>(&File);
  if (X12 == nullptr) return {};
  // The separators the header declares (a parse of unusable ones falls back on the defaults) ...
  std::string Problem = Include::Shared::TANSIX12v5010File::SeparatorProblem(
      Include::Shared::TANSIX12v5010File::GetFileInfo(RawText));
  if (!Problem.empty()) return Problem;
  // ... and those the parse settled on (unprintable ones made visible).
  Include::Shared::ANSIX12v5010FileInfo Info;
  Info.Valid = true;
  Info.Delimiter = X12->Delimiter();
  Info.Terminator = X12->Terminator() == 0 ? Include::Shared::kX12LineBreakTerminator : X12->Terminator();
  Info.ComponentSeparator = X12->ComponentSeparator();
  Info.RepetitionSeparator = X12->RepetitionSeparator();
  return Include::Shared::TANSIX12v5010File::SeparatorProblem(Info);
}

void TANSIEDIViewerFormat::GetDisplayRecords(TVEXAFlatFile* FlatFile,
                                             IVEXAEDIViewerFrameCallback* Callback) const {
  if (FlatFile == nullptr || Callback == nullptr) return;
  // The record of each HL number: numbers up to the record count (usually 1, 2, 3 ...) in a table,
  // any others in a map.
  const int64_t InTable = FlatFile->RecordCount();
  std::vector<int32_t> HLTable;  // record + 1, 0 = none
  std::unordered_map<int64_t, int32_t> HLs;
  auto FindHL = [&](int64_t ID) -> int32_t {
    if (ID >= 0 && ID <= InTable)
      return static_cast<size_t>(ID) < HLTable.size() ? HLTable[static_cast<size_t>(ID)] - 1 : -1;
    const auto It = HLs.find(ID);
    return It == HLs.end() ? -1 : It->second;
  };
  auto StoreHL = [&](int64_t ID, int32_t Record) {
    if (ID < 0 || ID > InTable) {
      HLs[ID] = Record;
      return;
    }
    if (static_cast<size_t>(ID) >= HLTable.size())
      HLTable.resize(std::max(static_cast<size_t>(ID) + 1, 2 * HLTable.size()), 0);
    HLTable[static_cast<size_t>(ID)] = Record + 1;
  };
  int32_t CurrentParent = -1;
  const TVEXAFlatFileRecordWithIDClass SEClass = TX12v5010SE::Class();
  const TVEXAFlatFileRecordWithIDClass HLClass = TX12v5010HL::Class();
  const TVEXAFlatFileRecordWithIDClass NM1Class = TX12v5010NM1::Class();
  std::string Caption;
  for (int32_t I = 0; I < FlatFile->RecordCount(); ++I) {
    // Values are read straight from the parsed text: a large file's display tree makes no record
    // or field objects.
    const TVEXAFlatFileRecordWithIDClass Cls = FlatFile->RecordClassOf(I);
    Caption.assign(FlatFile->RecordNameView(I));
    if (Cls == NM1Class) {
      Caption += ": ";
      Caption += FlatFile->RecordFieldView(I, 3);  // NM103, Name Last or Organization Name
    }
    if (Cls == SEClass) {
      Callback->AddDisplayRecord(I, -1, Caption);
      CurrentParent = -1;
    } else if (Cls == HLClass) {
      // The parent is looked up before this HL is stored, so an HL naming itself stays top-level
      // and a parent is always an earlier record: the tree cannot contain a cycle.
      int32_t Parent = -1;
      int64_t ID = 0, ParentID = 0;
      const bool HasID = SysUtils::TryStrToInt64(FlatFile->RecordFieldView(I, 1), ID);
      if (SysUtils::TryStrToInt64(FlatFile->RecordFieldView(I, 2), ParentID) && !(HasID && ParentID == ID))
        Parent = FindHL(ParentID);
      if (HasID) StoreHL(ID, I);
      Callback->AddDisplayRecord(I, Parent, Caption);
      CurrentParent = I;
    } else {
      Callback->AddDisplayRecord(I, CurrentParent, Caption);
    }
  }
}

}  // namespace ANSI::X12::v5010::EDIViewer::Format
