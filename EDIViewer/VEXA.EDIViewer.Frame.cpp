/*
 * Shows one EDI file in the viewer. A load reads the file and picks the first registered format
 * that accepts its head, or a fallback that shows only the raw text. It then parses the file and
 * lets the format report the display tree through AddDisplayRecord. String, stream and clipboard
 * loads all reach LoadFromFile through a temporary file. The frame keeps the tree, pooled
 * captions, the raw text, the selected record's field rows and messages, and ClearDisplay resets
 * all of them.
 */
#include "EDIViewer/VEXA.EDIViewer.Frame.h"

#include "VEXAShared/RTL/Platform.h"
#include "VEXAShared/RTL/SysUtils.h"
#include "VEXAShared/VEXA.Xml.Lib.h"

#include <spdlog/spdlog.h>

#include <algorithm>
#include <cstring>

namespace VEXA::EDIViewer::Frame {

using namespace VEXA::EDIViewer::Format;
using namespace VEXA::FlatFile;

namespace {

constexpr const char* kUnit = "VEXA.EDIViewer.Frame";

// The fallback when nothing recognises the data; only the raw text is shown.
class TFallbackFormat : public TVEXAEDIViewerDefaultFormatWrapper {
 public:
  TFallbackFormat(TVEXAEDIViewerRawViewerFormat Raw)
      : TVEXAEDIViewerDefaultFormatWrapper(Raw == rvfXML ? "XML" : "Plain Text", Raw) {}
};

// The whole file, read once into one buffer.
std::string ReadWholeFile(const std::string& FileName) {
  Classes::TFileStream FS(FileName, Classes::fmOpenRead);
  std::string Text(static_cast<size_t>(FS.Size()), '\0');
  if (!Text.empty()) FS.ReadBuffer(Text.data(), static_cast<int64_t>(Text.size()));
  return Text;
}

// True when the file holds exactly Text; read in blocks, so a large file is not held twice.
bool FileHolds(const std::string& FileName, std::string_view Text) {
  Classes::TFileStream FS(FileName, Classes::fmOpenRead);
  // A size mismatch settles the result without any reading. Otherwise the file is compared in 1
  // MiB blocks, and the first block that differs ends the comparison.
  if (FS.Size() != static_cast<int64_t>(Text.size())) return false;
  constexpr size_t kBlock = 1 << 20;
  const auto Block = std::make_unique_for_overwrite<char[]>(kBlock);
  for (size_t At = 0; At < Text.size();) {
    const size_t N = std::min(kBlock, Text.size() - At);
    FS.ReadBuffer(Block.get(), static_cast<int64_t>(N));
    if (std::memcmp(Block.get(), Text.data() + At, N) != 0) return false;
    At += N;
  }
  return true;
}

// Removes a temporary file when it goes out of scope.
struct TTempFile {
  std::string Path;
  // An empty Path means there is nothing to remove. This also runs while an exception unwinds, so
  // a load that throws still removes its temporary file.
  ~TTempFile() {
    if (!Path.empty()) Platform::DeleteFile(Path);
  }
};

}  // namespace

TfraVEXAEDIViewerFrame::TfraVEXAEDIViewerFrame() = default;
TfraVEXAEDIViewerFrame::~TfraVEXAEDIViewerFrame() = default;

void TfraVEXAEDIViewerFrame::Notify() {
  if (FCallback) FCallback->Changed();
}

void TfraVEXAEDIViewerFrame::AddMessage(const std::string& Msg) {
  FMessages.push_back({vmkMessage, Msg});
}
void TfraVEXAEDIViewerFrame::AddWarning(const std::string& Msg) {
  FMessages.push_back({vmkWarning, Msg});
}
void TfraVEXAEDIViewerFrame::AddError(const std::string& Msg) {
  FMessages.push_back({vmkError, Msg});
}

void TfraVEXAEDIViewerFrame::ClearDisplay() {
  // The caption pool is freed together with the display records, whose captions point into it.
  // FTreeOrdered starts true again, because an empty tree counts as depth first.
  FMessages.clear();
  FDisplayRecords.clear();
  FDisplayed.clear();
  FCaptionBlocks.clear();
  FCaptionCur = nullptr;
  FCaptionLeft = 0;
  FRecentCaptions.fill({});
  FFieldRows.clear();
  FSelected = -1;
  FRawText.clear();
  FRawShared = false;
  FOriginalText.clear();
  FHasOriginal = false;
  FTreeOrdered = true;
  FOpenPath.clear();
}

TVEXAEDIViewerFormatWrapper* TfraVEXAEDIViewerFrame::AutoDetectFileType(const std::string& Data) {
  TVEXAEDIViewerFormatWrapper* F = VEXAEDIViewerFormatList().Detect(Data);
  if (F)
    AddMessage("File format autodetected as: " + F->FormatName());
  else
    AddMessage("File format could not be autodetected");
  return F;
}

bool TfraVEXAEDIViewerFrame::LoadFromFile(const std::string& FileName) {
  spdlog::trace("EDI viewer: load {}", FileName);
  // The path is checked before anything is cleared. A bad path therefore keeps the current file
  // and display, and its error is appended to the existing messages.
  if (!Platform::FileExists(FileName)) {
    const std::string Title = "Unable to open file: invalid file path";
    const std::string Text =
        "You have specified an invalid file path.  Please choose another path and try again.";
    if (FCallback) FCallback->ShowError(Title, Text);
    AddError(Text);
    return false;
  }
  ClearDisplay();
  FFlatFile.reset();
  FFlatFileClass = nullptr;
  FScrubberClass = nullptr;
  FFormat = nullptr;

  std::string Text = ReadWholeFile(FileName);
  TVEXAEDIViewerFormatWrapper* F = AutoDetectFileType(Text);
  if (F == nullptr) {
    // The frame owns the fallback, so FFormat stays valid. "<?xml" anywhere in the text selects
    // the XML raw view.
    FFallback =
        std::make_unique<TFallbackFormat>(Text.find("<?xml") != std::string::npos ? rvfXML : rvfPlainText);
    F = FFallback.get();
  }
  FFormat = F;
  // A format without a flat-file class, such as the fallback, shows only the raw text: no parse,
  // no tree and no field rows.
  if (F->FlatFileClass() == nullptr) {
    FRawText = std::move(Text);
  } else {
    FFlatFileClass = F->FlatFileClass();
    FScrubberClass = F->FlatFileScrubberClass();
    FFlatFile = FFlatFileClass->Create();
    FFlatFile->Clear();
    // The parse takes the text. The raw view shows the text the parse kept when that is the file
    // as it is (a parse may have made unprintable separators visible, say), so a large file is held
    // once, not twice; otherwise it shows its own copy of the file.
    try {
      FFlatFile->ReadFromString(std::move(Text), this);
    } catch (...) {
      // Text has already been handed to the parse, so the raw view rereads the file before the
      // exception reaches the caller.
      FRawText = ReadWholeFile(FileName);
      throw;
    }
    FRawShared = FileHolds(FileName, FFlatFile->ParsedText());
    if (!FRawShared) FRawText = ReadWholeFile(FileName);
    // Formats show about one display record per record: room for all of them at once, so the
    // lists are never copied while they grow.
    FDisplayRecords.reserve(static_cast<size_t>(FFlatFile->RecordCount()));
    FDisplayed.reserve(static_cast<size_t>(FFlatFile->RecordCount()));
    F->GetDisplayRecords(FFlatFile.get(), this);
    if (!FDisplayRecords.empty()) SelectRecord(FDisplayRecords.front().RecordIndex);
  }
  Notify();
  return true;
}

bool TfraVEXAEDIViewerFrame::LoadFromStream(Classes::TMemoryStream& Stream) {
  // The temporary file is deleted when Temp leaves scope, which is after the load has finished.
  TTempFile Temp{Platform::CreateTempFile("ediviewer")};
  Stream.SetPosition(0);
  Stream.SaveToFile(Temp.Path);
  return LoadFromFile(Temp.Path);
}

bool TfraVEXAEDIViewerFrame::LoadFromString(const std::string& Data) {
  Classes::TMemoryStream MS;
  MS.WriteString(Data);
  return LoadFromStream(MS);
}

bool TfraVEXAEDIViewerFrame::LoadFromClipboard() {
  // Confirmation is asked only when a file is already loaded and a callback exists. A refusal
  // keeps the current file.
  if (FFormat != nullptr && FCallback &&
      !FCallback->Confirm(
          "Load from Clipboard",
          "Are you sure you wish to load the contents of the clipboard into the EDI Viewer?  This will "
          "clear the current contents."))
    return false;
  std::string Text;
  if (FCallback == nullptr || !FCallback->GetClipboardText(Text)) {
    if (FCallback)
      FCallback->ShowInformation("No Data Available",
                                 "There is no data in text format available to load from the clipboard.");
    return false;
  }
  return LoadFromString(Text);
}

bool TfraVEXAEDIViewerFrame::CanScrub() const {
  return FFlatFile != nullptr && FScrubberClass != nullptr;
}

std::string TfraVEXAEDIViewerFrame::ScrubProblem() const {
  // Returns empty when nothing is loaded. Otherwise the format judges from the parsed file and the
  // raw view's current text.
  if (FFlatFile == nullptr || FFormat == nullptr) return {};
  return FFormat->ScrubProblem(*FFlatFile, RawText());
}

void TfraVEXAEDIViewerFrame::Scrub(Classes::TStream* Stream) {
  SysUtils::Assert(FFlatFile != nullptr, "Scrub: no flat file loaded", kUnit);
  SysUtils::Assert(FScrubberClass != nullptr, "Scrub: the format has no scrubber", kUnit);
  SysUtils::Assert(Stream != nullptr, "Scrub: Stream is nil!", kUnit);
  const std::string Problem = ScrubProblem();
  if (!Problem.empty()) throw SysUtils::Exception("The file cannot be scrubbed: " + Problem);
  // The scrub runs on a new instance of the loaded file's class, filled with its raw data, so the
  // loaded file and its display stay as they are. The stream is rewound so the caller reads from
  // the start.
  std::unique_ptr<TVEXAFlatFile> Copy = FFlatFileClass->Create();
  std::unique_ptr<Scrubber::TVEXAFlatFileScrubber> S = FScrubberClass->Create(Copy.get());
  FFlatFile->CopyRawDataTo(Copy.get());
  S->Scrub();
  Copy->WriteToStream(Stream);
  Stream->SetPosition(0);
}

void TfraVEXAEDIViewerFrame::StoreOriginal() {
  // Only the first call keeps a copy, so after several FormatXML passes, Revert still restores the
  // text from before the first pass.
  if (FHasOriginal) return;
  FOriginalText = RawText();
  FHasOriginal = true;
}

void TfraVEXAEDIViewerFrame::FormatXML() {
  // Formatting runs before anything is stored, so a formatter that throws leaves the frame
  // unchanged.
  std::string Formatted = VEXA::Xml::Lib::VEXAXmlLib::PrettyFormat(std::string(RawText()));
  StoreOriginal();
  AddWarning(
      "Raw View data has been formatted and likely modified from the actual stored data.  Click Revert "
      "button to "
      "restore actual data.");
  FRawText = std::move(Formatted);
  FRawShared = false;
  Notify();
}

void TfraVEXAEDIViewerFrame::Revert() {
  if (!FHasOriginal) return;
  FRawText = std::move(FOriginalText);
  FRawShared = false;
  FOriginalText.clear();
  FHasOriginal = false;
  AddMessage("Raw View data has been reverted to original data.");
  Notify();
}

void TfraVEXAEDIViewerFrame::AddDisplayRecord(int32_t RecordIndex, int32_t ParentRecordIndex,
                                              const std::string& Caption) {
  // FDisplayed maps a record index to its display position plus one, where 0 means not shown.
  // Growing it to at least the capacity reserved by LoadFromFile normally sizes it once.
  if (RecordIndex < 0) return;
  if (static_cast<size_t>(RecordIndex) >= FDisplayed.size())
    FDisplayed.resize(std::max(static_cast<size_t>(RecordIndex) + 1, FDisplayed.capacity()), 0);
  // A parent that is the record itself, out of range or not yet shown is replaced by the top
  // level. As a result, every parent is displayed before its children and the tree cannot contain
  // a cycle.
  if (ParentRecordIndex == RecordIndex || ParentRecordIndex < 0 ||
      static_cast<size_t>(ParentRecordIndex) >= FDisplayed.size() ||
      FDisplayed[static_cast<size_t>(ParentRecordIndex)] == 0)
    ParentRecordIndex = -1;
  if (FDisplayed[static_cast<size_t>(RecordIndex)] != 0) return;  // each record is shown once
  const auto Pos = static_cast<uint32_t>(FDisplayRecords.size());
  if (FTreeOrdered) {
    // Still depth first when the parent is on the path to the record shown before this one.
    if (ParentRecordIndex < 0) {
      FOpenPath.clear();
    } else {
      // FOpenPath holds the positions from the current root to the last record shown. Example: A
      // is top-level (0), B is under A (1), C is under A (2). For C, [0, 1] loses 1, ends at 0,
      // and becomes [0, 2]. A later D under B is left with [0], not 1, so the tree is no longer
      // ordered.
      const auto ParentPos = static_cast<uint32_t>(FDisplayed[static_cast<size_t>(ParentRecordIndex)] - 1);
      while (!FOpenPath.empty() && FOpenPath.back() > ParentPos) FOpenPath.pop_back();
      if (FOpenPath.empty() || FOpenPath.back() != ParentPos) {
        FTreeOrdered = false;
        FOpenPath = {};
      }
    }
    if (FTreeOrdered) FOpenPath.push_back(Pos);
  }
  FDisplayRecords.push_back({RecordIndex, ParentRecordIndex, KeepCaption(Caption)});
  FDisplayed[static_cast<size_t>(RecordIndex)] = static_cast<int32_t>(Pos + 1);
}

std::string_view TfraVEXAEDIViewerFrame::KeepCaption(std::string_view Caption) {
  constexpr size_t kBlock = 64 * 1024;
  if (Caption.empty()) return {};
  // Most captions are a record's name and repeat: one kept recently with the same length and ends
  // is used again.
  std::string_view& Recent = FRecentCaptions[(Caption.size() * 31 + static_cast<unsigned char>(Caption.front()) * 7 +
                                              static_cast<unsigned char>(Caption.back())) %
                                             FRecentCaptions.size()];
  // The slot mixes the length and the end bytes. For "ST" the value is 2*31 + 83*7 + 84 = 727
  // before the modulo. On a miss the caption is copied and the slot remembers the new copy.
  if (Recent == Caption) return Recent;
  // Blocks are at least 64 KiB, and a longer caption gets a block of its own size. Blocks never
  // move, so earlier views stay valid. The unused tail of a full block is left empty.
  if (Caption.size() > FCaptionLeft) {
    const size_t Size = std::max(kBlock, Caption.size());
    FCaptionBlocks.push_back(std::make_unique_for_overwrite<char[]>(Size));
    FCaptionCur = FCaptionBlocks.back().get();
    FCaptionLeft = Size;
  }
  char* At = FCaptionCur;
  std::memcpy(At, Caption.data(), Caption.size());
  FCaptionCur += Caption.size();
  FCaptionLeft -= Caption.size();
  Recent = {At, Caption.size()};
  return Recent;
}

std::vector<const TVEXAEDIViewerDisplayRecord*> TfraVEXAEDIViewerFrame::Children(
    int32_t ParentRecordIndex) const {
  // A linear scan over all display records, in display order. Passing -1 lists the top level.
  std::vector<const TVEXAEDIViewerDisplayRecord*> R;
  for (const auto& D : FDisplayRecords)
    if (D.ParentRecordIndex == ParentRecordIndex) R.push_back(&D);
  return R;
}

std::vector<std::pair<int, const TVEXAEDIViewerDisplayRecord*>> TfraVEXAEDIViewerFrame::TreeInOrder() const {
  std::vector<std::pair<int, const TVEXAEDIViewerDisplayRecord*>> Out;
  Out.reserve(FDisplayRecords.size());
  ForEachInTree([&](int Depth, const TVEXAEDIViewerDisplayRecord& D) { Out.push_back({Depth, &D}); });
  return Out;
}

void TfraVEXAEDIViewerFrame::WalkTree(TTreeVisit Visit, void* Context) const {
  const size_t N = FDisplayRecords.size();
  if (FTreeOrdered) {
    // The display order is the walk's order: only the depth is worked out, from the open path.
    std::vector<uint32_t> Path;
    for (size_t I = 0; I < N; ++I) {
      const TVEXAEDIViewerDisplayRecord& D = FDisplayRecords[I];
      if (D.ParentRecordIndex < 0) {
        Path.clear();
      } else {
        const auto ParentPos = static_cast<uint32_t>(FDisplayed[static_cast<size_t>(D.ParentRecordIndex)] - 1);
        while (!Path.empty() && Path.back() > ParentPos) Path.pop_back();
      }
      // The depth is the number of ancestors still on the path. The record is then pushed as the
      // deepest entry for the records that follow.
      Visit(Context, static_cast<int>(Path.size()), D);
      Path.push_back(static_cast<uint32_t>(I));
    }
    return;
  }
  // Children as lists (first child, next sibling), built backwards so that each list keeps the
  // display order; a parent is always displayed before its children.
  constexpr uint32_t kNone = UINT32_MAX;
  std::vector<uint32_t> First(N, kNone), Next(N, kNone);
  uint32_t FirstRoot = kNone;
  // Walking backwards and inserting each record at the head of its parent's list leaves every list
  // in display order. The parent's position comes from FDisplayed minus one.
  for (size_t I = N; I-- > 0;) {
    const int32_t P = FDisplayRecords[I].ParentRecordIndex;
    uint32_t& Head = P < 0 ? FirstRoot : First[static_cast<size_t>(FDisplayed[static_cast<size_t>(P)] - 1)];
    Next[I] = Head;
    Head = static_cast<uint32_t>(I);
  }
  // Depth first without recursion: the stack holds, per open parent, the sibling that follows it.
  std::vector<uint32_t> Stack;
  uint32_t Cur = FirstRoot;
  for (;;) {
    if (Cur == kNone) {
      if (Stack.empty()) break;
      Cur = Stack.back();
      Stack.pop_back();
      continue;
    }
    // The stack size is the depth. Visiting a parent pushes its next sibling, which may be kNone,
    // before descending. A kNone popped later just triggers another pop.
    Visit(Context, static_cast<int>(Stack.size()), FDisplayRecords[Cur]);
    if (First[Cur] != kNone) {
      Stack.push_back(Next[Cur]);
      Cur = First[Cur];
    } else {
      Cur = Next[Cur];
    }
  }
}

std::vector<TVEXAEDIViewerFieldRow> TfraVEXAEDIViewerFrame::FieldRowsOf(
    TClaimRecord* Rec, const TVEXAEDIViewerFormatWrapper* Format) {
  std::vector<TVEXAEDIViewerFieldRow> Rows;
  if (Rec == nullptr) return Rows;
  auto Shown = [&](const TClaimField& F) {
    std::string Value = F.GetRawValue();
    // Blank means empty or only spaces. A blank secret field is shown as it is, and only a field
    // with a value becomes SecretMask.
    const bool Blank = Value.find_first_not_of(' ') == std::string::npos;
    if (!Blank && Format != nullptr && Format->IsSecretField(*Rec, F)) return std::string(SecretMask);
    return Value;
  };
  const auto& Fields = Rec->FieldList();
  for (size_t I = 0; I < Fields.size(); ++I) {
    TClaimField* F = Fields[I];
    // A composite field gets no row of its own, only one row per sub-field. Example: sub-field 1
    // of field 3 becomes row "3.1", named "Field->Sub".
    if (F->SubClaimFields().empty()) {
      Rows.push_back({std::to_string(I), std::string(F->ClaimFieldName()), Shown(*F)});
      continue;
    }
    for (size_t J = 0; J < F->SubClaimFields().size(); ++J) {
      TClaimField* S = F->SubClaimFields()[J];
      Rows.push_back({std::to_string(I) + "." + std::to_string(J),
                      std::string(F->ClaimFieldName()) + "->" + std::string(S->ClaimFieldName()), Shown(*S)});
    }
  }
  return Rows;
}

void TfraVEXAEDIViewerFrame::SelectRecord(int32_t RecordIndex) {
  // The selection is cleared first, so an out-of-range index, or no loaded file, leaves nothing
  // selected and no rows.
  FFieldRows.clear();
  FSelected = -1;
  if (!FFlatFile || RecordIndex < 0 || RecordIndex >= FFlatFile->RecordCount()) return;
  FSelected = RecordIndex;
  FFieldRows = FieldRowsOf(FFlatFile->Record(RecordIndex), FFormat);
}

}  // namespace VEXA::EDIViewer::Frame
