/*
 * Turns writer calls into XML text and passes each finished fragment to the virtual Write, so the
 * derived class decides where the text goes. CreateTag alone changes the layout state: FLastAction
 * records whether the last tag opened or closed, and together with the indent level it decides the
 * line break and indentation of the next tag. Comments and CDATA leave FLastAction alone and end
 * at the indent level they started from. Calls must come in document order, since each tag's
 * layout depends on the one before.
 */
#include "VEXAShared/VEXA.FastXML.Writer.h"

#include "VEXAShared/RTL/SysUtils.h"

namespace VEXA::FastXML::Writer {

namespace {
constexpr const char* CRLF = "\r\n";
}

std::string TVEXAFastXMLWriter::CreateTag(const std::string& Name, bool IsOpen,
                                          const TVEXAFastXMLWriterAttributeArray& Attributes,
                                          bool NoLineBreak) {
  std::string Text;
  // Example: open a, open b, element c with value x, close b, close a writes "\r\n<a>", "\r\n
  // <b>", "\r\n    <c>x</c>\r\n", "  </b>\r\n", "</a>\r\n". An open after an open goes one level
  // deeper, a close after a close one level back, and a close right after an open stays on that
  // open tag's line.
  if (FFormattedOutput) {
    if (IsOpen && (FLastAction == xwaUnknown || FLastAction == xwaOpen)) Text += CRLF;
    if (IsOpen && FLastAction == xwaOpen) IncreaseIndent();
    if (!IsOpen && FLastAction == xwaClose) DecreaseIndent();
    if (IsOpen || FLastAction == xwaClose) Text += CurrentIndention();
  }
  Text += IsOpen ? "<" : "</";
  Text += Name;
  // Raised after the indent may already have been lowered but before FLastAction is updated.
  if (!IsOpen && !Attributes.empty()) throw SysUtils::Exception("Attributes are not supported on close tag!");
  for (const auto& A : Attributes) {
    Text += ' ';
    Text += A.Name;
    Text += "=\"";
    for (char C : A.Value) {
      if (C == '"') Text += '"';
      Text += C;
    }
    Text += '"';
  }
  Text += '>';
  // Only close tags end their line; the line break before an open tag comes from that open tag
  // itself.
  if (FFormattedOutput && !IsOpen && !NoLineBreak) Text += CRLF;
  FLastAction = IsOpen ? xwaOpen : xwaClose;
  return Text;
}

std::string TVEXAFastXMLWriter::CreateTag(const std::string& Name, bool IsOpen, bool NoLineBreak) {
  return CreateTag(Name, IsOpen, {}, NoLineBreak);
}

void TVEXAFastXMLWriter::WriteTagOpen(const std::string& Name) {
  Write(CreateTag(Name, true, false));
}

void TVEXAFastXMLWriter::WriteTagOpen(const std::string& Name,
                                      const TVEXAFastXMLWriterAttributeArray& Attributes) {
  Write(CreateTag(Name, true, Attributes, false));
}

void TVEXAFastXMLWriter::WriteTagClose(const std::string& Name, bool NoLineBreak) {
  Write(CreateTag(Name, false, NoLineBreak));
}

void TVEXAFastXMLWriter::WriteFullElement(const std::string& Name,
                                          const TVEXAFastXMLWriterAttributeArray& Attributes,
                                          const std::string& Value, bool Escape) {
  // NoLineBreak only affects close tags, so true here changes nothing; the close tag follows
  // straight on, keeping both tags and the value on one line.
  std::string Text = CreateTag(Name, true, Attributes, true);
  Text += Escape ? EscapeString(Value) : Value;
  Text += CreateTag(Name, false, false);
  Write(Text);
}

void TVEXAFastXMLWriter::WriteFullElement(const std::string& Name, const std::string& Value, bool Escape) {
  WriteFullElement(Name, {}, Value, Escape);
}

void TVEXAFastXMLWriter::WriteFullElement(const std::string& Name, bool Value) {
  WriteFullElement(Name, {}, std::string(Value ? "True" : "False"), true);
}

void TVEXAFastXMLWriter::WriteFullElement(const std::string& Name,
                                          const TVEXAFastXMLWriterAttributeArray& Attributes, int Value) {
  WriteFullElement(Name, Attributes, std::to_string(Value), true);
}

void TVEXAFastXMLWriter::WriteFullElement(const std::string& Name, int Value) {
  WriteFullElement(Name, {}, std::to_string(Value), true);
}

void TVEXAFastXMLWriter::WriteComment(const std::string& Text) {
  std::string Out;
  if (FFormattedOutput) Out += CurrentIndention();
  Out += "<!-- ";
  Out += Text;
  Out += " -->";
  if (FFormattedOutput) Out += CRLF;
  Write(Out);
}

// Puts the section one level deeper on its own line, then ends with a line break and the original
// indentation so the close tag that follows lines up; the indent level ends where it began.
std::string TVEXAFastXMLWriter::CreateCDATA(const std::string& Text) {
  std::string Out;
  if (FFormattedOutput) {
    Out += CRLF;
    IncreaseIndent();
    Out += CurrentIndention();
  }
  Out += "<![CDATA[";
  Out += EscapeCDATAContent(Text);
  Out += "]]>";
  if (FFormattedOutput) {
    Out += CRLF;
    DecreaseIndent();
    Out += CurrentIndention();
  }
  return Out;
}

std::string TVEXAFastXMLWriter::EscapeString(const std::string& Text) {
  std::string Out;
  Out.reserve(Text.size());
  for (char C : Text) {
    switch (C) {
      case '&':
        Out += "&amp;";
        break;
      case '<':
        Out += "&lt;";
        break;
      case '>':
        Out += "&gt;";
        break;
      default:
        Out += C;
    }
  }
  return Out;
}

std::string TVEXAFastXMLWriter::EscapeCDATAContent(const std::string& Text) {
  // Example: "a]]>b" becomes "a]]]]><![CDATA[>b", which reads back as the section "a]]" followed
  // by the section ">b".
  return SysUtils::StringReplace(Text, "]]>", "]]]]><![CDATA[>", SysUtils::rfReplaceAll);
}

TVEXAFastXMLWriterFile::TVEXAFastXMLWriterFile(bool FormattedOutput, const std::string& FileName)
    : TVEXAFastXMLWriter(FormattedOutput),
      FFileStream(std::make_unique<Classes::TFileStream>(FileName, Classes::fmCreate)) {}

void TVEXAFastXMLWriterFile::Write(const std::string& Text) {
  FFileStream->WriteString(Text);
}

// Copies the collected text into a temporary memory stream just to save it; FOutput is left as it
// was.
void TVEXAFastXMLWriterMemoryStream::SaveToFile(const std::string& FileName) const {
  Classes::TMemoryStream M;
  M.WriteString(FOutput);
  M.SaveToFile(FileName);
}

}  // namespace VEXA::FastXML::Writer
