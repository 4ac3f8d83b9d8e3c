#pragma once
// Mail merge documents in the OpenDocument text format (.odt: a ZIP of XML parts).
//
// A merge field is an input field (text:text-input) whose description carries the inserted
// item: "zormm?id=<item ID>&type=<D|U>&uid=<unique ID>&gid=<group ID>&opt=<options>", every value
// percent-encoded and the options as name=value lines. Its text is what the author sees (the
// field's name); merging replaces the whole field by the value: text (line breaks kept), rich text
// as consecutive lines, an image (a signature) as a picture of the document.
//
// The document also draws itself onto pages (paragraphs, headings, line breaks, tabs, table cells
// in reading order and pictures) for PDF and PNG output through the shared page renderer.
//
// Parsing is untrusted input: no network, no entity expansion, bounded sizes; every failure
// raises EVEXAMailMergeODTError with one sentence.

#include "mailmerge/VEXA.MailMerge.Include.h"

#include "VEXAShared/RTL/SysUtils.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// PDF and page images need the shared page renderer; a tree without it merges to ODT only.
#if __has_include("printing/VEXA.Printing.h")
#define ZOR_MAILMERGE_PDF 1
#else
#define ZOR_MAILMERGE_PDF 0
#endif

#if ZOR_MAILMERGE_PDF
namespace VEXA::Printing {
class TPage;
}
#endif

namespace VEXA::MailMerge::ODT {

namespace Include = VEXA::MailMerge::Include;

using SysUtils::Exception;
VEXA_DECLARE_EXCEPTION(EVEXAMailMergeODTError, Exception);

inline constexpr const char* ODTMimeType = "application/vnd.oasis.opendocument.text";
// The repository's type number of these documents and the file name they are stored under.
inline constexpr int ODTObjectType = 1;
// An archive part or a whole document above this size is refused.
inline constexpr size_t MaxPartSize = 32u * 1024 * 1024;

// The description text of a field for an inserted item, and back (false when Text is not ours).
std::string EncodeFieldDescription(const Include::TVEXAMailMergeInsertedItem& Item);
bool DecodeFieldDescription(std::string_view Text, Include::TVEXAMailMergeInsertedItem& Item);

// True when Bytes look like an OpenDocument text (a ZIP whose "mimetype" part is ours).
bool IsODT(std::string_view Bytes);

// What a template author writes: paragraphs of text in which "{{ID}}", "{{U:ID}}" (a user
// variable) and "{{ID|name=value|...}}" become merge fields labelled with Labels(ID) (or the ID).
// Paragraphs starting with "# " are headings. Used for the built-in templates and tests.
struct TODTBuildField {
  std::string ItemID;
  std::string Label;
};
std::string BuildODT(const std::vector<std::string>& Paragraphs,
                     const std::vector<TODTBuildField>& Labels = {});

class TVEXAMailMergeODTDocument : public Interfaces::TInterfacedObject, public Include::IVEXAMailMergeSupport {
 public:
  TVEXAMailMergeODTDocument();
  ~TVEXAMailMergeODTDocument() override;

  // Raises EVEXAMailMergeODTError for anything that is not a readable OpenDocument text.
  void LoadFromBytes(std::string_view Bytes);
  std::string SaveToBytes() const;

  // IVEXAMailMergeSupport
  void AddMMItems(const Include::TVEXAMailMergeItemList& Items) override;
  void GetValuesNeeded(Include::TVEXAMailMergeValueList& Values) override;
  void MergeValues(const Include::TVEXAMailMergeValueList& Values) override;
  std::string GetOptions() override { return FOptions; }
  void SetOptions(const std::string& Options) override { FOptions = Options; }
  void SetMailMergeMode(bool Value) override { FMailMergeMode = Value; }
  void SaveMergedToStreams(Classes::TStream& Document, Classes::TStream& Printable) override;
  void SaveMergedTiffToStream(Classes::TStream& Stream) override;

  // The fields still in the document, in reading order.
  int FieldCount() const;
  // The document's text in reading order, one line per paragraph (fields show their text).
  std::string PlainText() const;
#if ZOR_MAILMERGE_PDF
  // Lays the document out on Letter pages (72 pt margins).
  std::vector<std::unique_ptr<VEXA::Printing::TPage>> RenderPages() const;
#endif
  // The whole document as PDF bytes; EVEXAMailMergeODTError in a build without the page renderer.
  std::string SaveToPDF() const;
  // The fields a template offers its author (AddMMItems); kept for the editor, not stored.
  const Include::TVEXAMailMergeItemList& OfferedItems() const { return FOffered; }

 protected:
  void* GetInterface(const Interfaces::TGUID& IID) override;

 private:
  struct TImpl;
  std::unique_ptr<TImpl> FImpl;
  std::string FOptions;
  bool FMailMergeMode = false;
  Include::TVEXAMailMergeItemList FOffered;
};

}  // namespace VEXA::MailMerge::ODT
