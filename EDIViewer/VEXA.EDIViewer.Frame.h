#pragma once
// The viewer frame's logic: loads data from a file, a stream, a string or the clipboard, detects
// its format, parses it, builds the display tree and the field rows of the selected record, and
// collects the messages, warnings and errors a host shows. It draws nothing: the host renders the
// tree, the rows and the raw text, and answers the few questions the frame asks through
// IVEXAEDIViewerCallback.
//
// Ownership: the frame owns at most one flat file (created per load, freed on the next load and
// with the frame) and its fallback format; formats belong to their registering units; the
// callback belongs to the host.

#include "EDIViewer/VEXA.EDIViewer.Format.h"
#include "VEXAShared/RTL/Classes.h"

#include <array>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace VEXA::EDIViewer::Frame {

using Format::TVEXAEDIViewerFormatWrapper;

// What the frame needs from its host.
class IVEXAEDIViewerCallback {
 public:
  virtual ~IVEXAEDIViewerCallback() = default;
  virtual void ShowError(const std::string& Title, const std::string& Text) = 0;
  virtual void ShowInformation(const std::string& Title, const std::string& Text) = 0;
  // True when the user agrees.
  virtual bool Confirm(const std::string& Title, const std::string& Text) = 0;
  // True and the text when the clipboard holds text.
  virtual bool GetClipboardText(std::string& Text) = 0;
  // The display, the messages or the raw text changed.
  virtual void Changed() {}
};

enum TVEXAEDIViewerMessageKind { vmkMessage, vmkWarning, vmkError };

struct TVEXAEDIViewerMessage {
  TVEXAEDIViewerMessageKind Kind;
  std::string Text;
};

struct TVEXAEDIViewerDisplayRecord {
  int32_t RecordIndex;
  int32_t ParentRecordIndex;  // -1: top level
  std::string_view Caption;   // held by the frame until its display is cleared
};

struct TVEXAEDIViewerFieldRow {
  std::string Number;  // "3", or "1.0" for sub-field 0 of field 1
  std::string Name;    // "Field", or "Field->Sub-field"
  std::string Value;
};

class TfraVEXAEDIViewerFrame : public Format::IVEXAEDIViewerFrameCallback,
                               public VEXA::FlatFile::IVEXAFlatFileCallback {
 public:
  TfraVEXAEDIViewerFrame();
  ~TfraVEXAEDIViewerFrame() override;
  TfraVEXAEDIViewerFrame(const TfraVEXAEDIViewerFrame&) = delete;
  TfraVEXAEDIViewerFrame& operator=(const TfraVEXAEDIViewerFrame&) = delete;

  void SetCallback(IVEXAEDIViewerCallback* Callback) { FCallback = Callback; }

  // False when nothing was loaded (missing file, refused clipboard load, no clipboard text).
  bool LoadFromFile(const std::string& FileName);
  bool LoadFromStream(Classes::TMemoryStream& Stream);
  bool LoadFromString(const std::string& Data);
  bool LoadFromClipboard();
  // The first registered format that accepts the data, or none; adds the detection message.
  TVEXAEDIViewerFormatWrapper* AutoDetectFileType(const std::string& Data);

  // Writes a scrubbed copy of the loaded file to Stream and rewinds it; the display is unchanged.
  // Raises (writing nothing) when ScrubProblem is not empty.
  void Scrub(Classes::TStream* Stream);
  bool CanScrub() const;
  // Why the loaded file cannot be scrubbed faithfully (its format decides); empty when it can.
  std::string ScrubProblem() const;

  // Raw text as XML with indentation; Revert restores the text as loaded.
  void FormatXML();
  void StoreOriginal();
  void Revert();

  // IVEXAEDIViewerFrameCallback: a parent that is not yet displayed (or the record itself)
  // places the record at the top level, so the tree never holds a cycle.
  void AddDisplayRecord(int32_t RecordIndex, int32_t ParentRecordIndex, const std::string& Caption) override;
  // IVEXAFlatFileCallback
  void LogInfo(const std::string& Msg) override { AddMessage(Msg); }
  void LogWarning(const std::string& Msg) override { AddWarning(Msg); }

  void AddMessage(const std::string& Msg);
  void AddWarning(const std::string& Msg);
  void AddError(const std::string& Msg);

  // State for the host.
  TVEXAEDIViewerFormatWrapper* CurrentFormat() const { return FFormat; }
  VEXA::FlatFile::TVEXAFlatFile* FlatFile() const { return FFlatFile.get(); }
  // The text as loaded (or as formatted). It is the parsed file's own text when that is the file
  // as loaded: the frame never changes its file's records, and a host that does sees its change here.
  std::string_view RawText() const {
    return FRawShared ? FFlatFile->ParsedText() : std::string_view(FRawText);
  }
  bool IsRawFormatted() const { return FHasOriginal; }
  const std::vector<TVEXAEDIViewerMessage>& Messages() const { return FMessages; }
  const std::vector<TVEXAEDIViewerDisplayRecord>& DisplayRecords() const { return FDisplayRecords; }
  // Display records whose parent is ParentRecordIndex (-1: the top level), in order.
  std::vector<const TVEXAEDIViewerDisplayRecord*> Children(int32_t ParentRecordIndex) const;
  // The whole tree depth first, each record with its depth (0: top level); no recursion, so a
  // deep hierarchy cannot exhaust the stack.
  std::vector<std::pair<int, const TVEXAEDIViewerDisplayRecord*>> TreeInOrder() const;
  // Fn(Depth, Record) for the same walk, without making its list.
  template <class Fn>
  void ForEachInTree(Fn&& F) const {
    WalkTree(
        [](void* C, int Depth, const TVEXAEDIViewerDisplayRecord& D) {
          (*static_cast<std::remove_reference_t<Fn>*>(C))(Depth, D);
        },
        const_cast<void*>(static_cast<const void*>(&F)));
  }

  int32_t SelectedRecord() const { return FSelected; }
  void SelectRecord(int32_t RecordIndex);
  const std::vector<TVEXAEDIViewerFieldRow>& FieldRows() const { return FFieldRows; }
  // The rows of Rec; fields the format calls secret show SecretMask instead of their value.
  static std::vector<TVEXAEDIViewerFieldRow> FieldRowsOf(VEXA::FlatFile::TClaimRecord* Rec,
                                                         const TVEXAEDIViewerFormatWrapper* Format = nullptr);
  // A fixed mask, whatever the secret's length, so the rows do not tell how long it is. A blank
  // secret is shown blank: there is nothing to hide, and staff can see that it is missing.
  static constexpr const char* SecretMask = "********";

 private:
  void ClearDisplay();
  void Notify();

  IVEXAEDIViewerCallback* FCallback = nullptr;
  std::unique_ptr<TVEXAEDIViewerFormatWrapper> FFallback;
  TVEXAEDIViewerFormatWrapper* FFormat = nullptr;
  Format::TVEXAFlatFileClass FFlatFileClass = nullptr;
  Format::TVEXAFlatFileScrubberClass FScrubberClass = nullptr;
  std::unique_ptr<VEXA::FlatFile::TVEXAFlatFile> FFlatFile;
  std::string FRawText;
  bool FRawShared = false;  // RawText is FFlatFile's parsed text (FRawText is empty)
  std::string FOriginalText;
  bool FHasOriginal = false;
  std::vector<TVEXAEDIViewerMessage> FMessages;
  std::vector<TVEXAEDIViewerDisplayRecord> FDisplayRecords;
  // The captions' characters, in blocks that never move (no heap string per display record).
  std::vector<std::unique_ptr<char[]>> FCaptionBlocks;
  char* FCaptionCur = nullptr;
  size_t FCaptionLeft = 0;
  std::array<std::string_view, 64> FRecentCaptions{};  // captions kept lately, by length and ends
  std::string_view KeepCaption(std::string_view Caption);
  std::vector<int32_t> FDisplayed;  // per record index: position in FDisplayRecords + 1, 0 = not shown
  // True while the display order is the tree's depth-first order (every record's parent lies on
  // the path from the top level to the record shown before it): the tree is then walked in display
  // order, with no lists. Formats that show records under the latest parent keep it true.
  bool FTreeOrdered = true;
  std::vector<uint32_t> FOpenPath;  // display positions on that path while FTreeOrdered
  using TTreeVisit = void (*)(void* Context, int Depth, const TVEXAEDIViewerDisplayRecord& D);
  void WalkTree(TTreeVisit Visit, void* Context) const;
  int32_t FSelected = -1;
  std::vector<TVEXAEDIViewerFieldRow> FFieldRows;
};

}  // namespace VEXA::EDIViewer::Frame
