/*
 * Writes CSV rows of a fixed width. The base class checks counts and builds each line by quoting
 * every value and joining them with commas, then passes the line to the descendant's Write. The
 * string writer collects lines in memory, and the file writer writes each line to the file it
 * creates. Each concrete constructor ends with AfterConstruction, so the header row goes through
 * the descendant's Write.
 */
#include "VEXAShared/VEXA.CSV.Writer.h"

#include "VEXAShared/RTL/SysUtils.h"

namespace VEXA::CSV::Writer {

TVEXACSVWriter::TVEXACSVWriter(int ColumnCount, std::vector<std::string> HeaderValues)
    : FHeaderValues(std::move(HeaderValues)), FColumnCount(ColumnCount) {
  if (FColumnCount < 1) throw SysUtils::Exception("There must be at least one column.");
  // An empty header list means no header row; otherwise the list must hold exactly one value per
  // column.
  if (!FHeaderValues.empty() && static_cast<int>(FHeaderValues.size()) != FColumnCount)
    throw SysUtils::Exception("HeaderValues count does not match column count");
}

TVEXACSVWriter::TVEXACSVWriter(int ColumnCount) : TVEXACSVWriter(ColumnCount, {}) {}

void TVEXACSVWriter::AfterConstruction() {
  // The header is written like any row, quoted and joined, before any AddRow call.
  if (!FHeaderValues.empty()) Write(MakeLine(FHeaderValues));
}

void TVEXACSVWriter::AddRow(const std::vector<std::string>& RowValues) {
  if (static_cast<int>(RowValues.size()) != FColumnCount)
    throw SysUtils::Exception("RowValues count does not match column count");
  Write(MakeLine(RowValues));
}

std::string TVEXACSVWriter::QuoteValue(const std::string& Value) {
  std::string Result;
  // The two extra characters are the surrounding quotes; doubled quotes can still grow the string.
  Result.reserve(Value.size() + 2);
  Result += '"';
  for (char C : Value) {
    if (C == '"') Result += '"';
    Result += C;
  }
  Result += '"';
  return Result;
}

std::string TVEXACSVWriter::MakeLine(const std::vector<std::string>& Values) {
  std::string Line;
  for (size_t I = 0; I < Values.size(); ++I) {
    // Values are joined by bare commas: {"a", ""} gives "a","".
    if (I > 0) Line += ',';
    Line += QuoteValue(Values[I]);
  }
  return Line;
}

TVEXACSVWriterString::TVEXACSVWriterString(int ColumnCount, std::vector<std::string> HeaderValues)
    : TVEXACSVWriter(ColumnCount, std::move(HeaderValues)) {
  // Called here rather than in the base constructor, because only now does Write dispatch to this
  // class.
  AfterConstruction();
}

TVEXACSVWriterString::TVEXACSVWriterString(int ColumnCount) : TVEXACSVWriterString(ColumnCount, {}) {}

void TVEXACSVWriterString::Write(const std::string& Line) {
  // A line is never empty (every value is quoted), so an empty FValue means no line yet.
  if (!FValue.empty()) FValue += "\r\n";
  FValue += Line;
}

TVEXACSVWriterFile::TVEXACSVWriterFile(const std::string& FileName, int ColumnCount,
                                       std::vector<std::string> HeaderValues)
    : TVEXACSVWriter(ColumnCount, std::move(HeaderValues)),
      FFileStream(std::make_unique<Classes::TFileStream>(FileName, Classes::fmCreate)) {
  AfterConstruction();
}

TVEXACSVWriterFile::TVEXACSVWriterFile(const std::string& FileName, int ColumnCount)
    : TVEXACSVWriterFile(FileName, ColumnCount, {}) {}

void TVEXACSVWriterFile::Write(const std::string& Line) {
  // The line end is added before conversion, so CR LF follows every line, the last included.
  FFileStream->WriteString(SysUtils::Utf8ToAnsi(Line + "\r\n"));
}

}  // namespace VEXA::CSV::Writer
