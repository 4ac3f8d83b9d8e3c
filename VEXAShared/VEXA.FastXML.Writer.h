#pragma once
// A forward-only XML writer: open-tag, close-tag, element, comment and CDATA calls become text that
// is handed to an output the moment each fragment is complete. It never builds a document tree and
// writes no XML declaration (a caller that wants one passes it to Write before the first tag).

#include <memory>
#include <string>
#include <vector>

#include "VEXAShared/RTL/Classes.h"

namespace VEXA::FastXML::Writer {

struct TVEXAFastXMLWriterAttribute {
  std::string Name;
  std::string Value;
  void SetBoth(const std::string& AName, const std::string& AValue) {
    Name = AName;
    Value = AValue;
  }
};
// Written in array order.
using TVEXAFastXMLWriterAttributeArray = std::vector<TVEXAFastXMLWriterAttribute>;

enum TVEXAFastXMLWriterAction { xwaUnknown, xwaOpen, xwaClose };

class TVEXAFastXMLWriter {
 public:
  explicit TVEXAFastXMLWriter(bool FormattedOutput) : FFormattedOutput(FormattedOutput) {}
  virtual ~TVEXAFastXMLWriter() = default;
  TVEXAFastXMLWriter(const TVEXAFastXMLWriter&) = delete;
  TVEXAFastXMLWriter& operator=(const TVEXAFastXMLWriter&) = delete;

  // Receives every finished fragment of text (UTF-8).
  virtual void Write(const std::string& Text) = 0;

  void WriteTagOpen(const std::string& Name);
  void WriteTagOpen(const std::string& Name, const TVEXAFastXMLWriterAttributeArray& Attributes);
  // NoLineBreak suppresses the line break that formatted output puts after a close tag.
  void WriteTagClose(const std::string& Name, bool NoLineBreak = false);
  // Open tag, value (escaped when Escape) and close tag as one fragment.
  void WriteFullElement(const std::string& Name, const TVEXAFastXMLWriterAttributeArray& Attributes,
                        const std::string& Value, bool Escape);
  void WriteFullElement(const std::string& Name, const std::string& Value, bool Escape);
  // "True" or "False".
  void WriteFullElement(const std::string& Name, bool Value);
  void WriteFullElement(const std::string& Name, const TVEXAFastXMLWriterAttributeArray& Attributes,
                        int Value);
  void WriteFullElement(const std::string& Name, int Value);
  // "<!-- text -->", the text unchanged; does not change the last action.
  void WriteComment(const std::string& Text);

  // The text of one tag; updates the writer's state. Raises "Attributes are not supported on close
  // tag!" for a close tag with attributes.
  std::string CreateTag(const std::string& Name, bool IsOpen,
                        const TVEXAFastXMLWriterAttributeArray& Attributes, bool NoLineBreak);
  std::string CreateTag(const std::string& Name, bool IsOpen, bool NoLineBreak);
  // A CDATA block (not written): pass it as an element value with escaping off.
  std::string CreateCDATA(const std::string& Text);

  // & -> &amp;, < -> &lt;, > -> &gt; (quotes and apostrophes stay).
  static std::string EscapeString(const std::string& Text);
  // Every "]]>" becomes "]]]]><![CDATA[>", splitting the section so the text survives.
  static std::string EscapeCDATAContent(const std::string& Text);

  // Two spaces per level.
  std::string CurrentIndention() const {
    return std::string(static_cast<size_t>(FCurrentIndention) * 2, ' ');
  }
  void IncreaseIndent() { ++FCurrentIndention; }
  void DecreaseIndent() {
    if (FCurrentIndention > 0) --FCurrentIndention;
  }

  TVEXAFastXMLWriterAction LastAction() const { return FLastAction; }
  int IndentLevel() const { return FCurrentIndention; }
  bool FormattedOutput() const { return FFormattedOutput; }

 private:
  TVEXAFastXMLWriterAction FLastAction = xwaUnknown;
  int FCurrentIndention = 0;
  bool FFormattedOutput;
};

// Appends the UTF-8 text to a file created (replacing an existing one) at construction; owns the
// file stream until destruction.
class TVEXAFastXMLWriterFile : public TVEXAFastXMLWriter {
 public:
  TVEXAFastXMLWriterFile(bool FormattedOutput, const std::string& FileName);
  void Write(const std::string& Text) override;

 private:
  std::unique_ptr<Classes::TFileStream> FFileStream;
};

// Collects the UTF-8 bytes in memory.
class TVEXAFastXMLWriterMemoryStream : public TVEXAFastXMLWriter {
 public:
  using TVEXAFastXMLWriter::TVEXAFastXMLWriter;
  void Write(const std::string& Text) override { FOutput += Text; }
  const std::string& Output() const { return FOutput; }
  void SaveToFile(const std::string& FileName) const;

 private:
  std::string FOutput;
};

// Collects the text in a string.
class TVEXAFastXMLWriterString : public TVEXAFastXMLWriter {
 public:
  using TVEXAFastXMLWriter::TVEXAFastXMLWriter;
  void Write(const std::string& Text) override { FOutput += Text; }
  const std::string& Output() const { return FOutput; }

 private:
  std::string FOutput;
};

}  // namespace VEXA::FastXML::Writer
