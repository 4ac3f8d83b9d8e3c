#include "VEXAShared/VEXA.CSV.Writer.h"

#include "VEXAShared/RTL/SysUtils.h"

namespace VEXA::CSV::Writer {

TVEXACSVWriter::TVEXACSVWriter(int ColumnCount, std::vector<std::string> HeaderValues)
    : FHeaderValues(std::move(HeaderValues)), FColumnCount(ColumnCount) {
  if (FColumnCount < 1) throw SysUtils::Exception("There must be at least one column.");
  if (!FHeaderValues.empty() && static_cast<int>(FHeaderValues.size()) != FColumnCount)
    throw SysUtils::Exception("HeaderValues count does not match column count");
}

TVEXACSVWriter::TVEXACSVWriter(int ColumnCount) : TVEXACSVWriter(ColumnCount, {}) {}

void TVEXACSVWriter::AfterConstruction() {
  if (!FHeaderValues.empty()) Write(MakeLine(FHeaderValues));
}

void TVEXACSVWriter::AddRow(const std::vector<std::string>& RowValues) {
  if (static_cast<int>(RowValues.size()) != FColumnCount)
    throw SysUtils::Exception("RowValues count does not match column count");
  Write(MakeLine(RowValues));
}

std::string TVEXACSVWriter::QuoteValue(const std::string& Value) {
  std::string Result;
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
    if (I > 0) Line += ',';
    Line += QuoteValue(Values[I]);
  }
  return Line;
}

TVEXACSVWriterString::TVEXACSVWriterString(int ColumnCount, std::vector<std::string> HeaderValues)
    : TVEXACSVWriter(ColumnCount, std::move(HeaderValues)) {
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
  FFileStream->WriteString(CsvUtf8ToAnsi(Line + "\r\n"));
}

namespace {
// Code points of the bytes 0x80..0x9F in Windows-1252; 0 where the byte is unassigned.
constexpr char32_t Cp1252High[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

void AppendUtf8(std::string& Out, char32_t Cp) {
  if (Cp < 0x80) {
    Out += static_cast<char>(Cp);
  } else if (Cp < 0x800) {
    Out += static_cast<char>(0xC0 | (Cp >> 6));
    Out += static_cast<char>(0x80 | (Cp & 0x3F));
  } else {
    Out += static_cast<char>(0xE0 | (Cp >> 12));
    Out += static_cast<char>(0x80 | ((Cp >> 6) & 0x3F));
    Out += static_cast<char>(0x80 | (Cp & 0x3F));
  }
}

// Decodes one UTF-8 sequence at I; returns its length, 0 when the bytes are not valid UTF-8.
size_t DecodeUtf8(const std::string& S, size_t I, char32_t& Cp) {
  auto B = [&](size_t K) { return static_cast<unsigned char>(S[K]); };
  unsigned char C = B(I);
  size_t Len = C < 0x80 ? 1 : (C >> 5) == 6 ? 2 : (C >> 4) == 14 ? 3 : (C >> 3) == 30 ? 4 : 0;
  if (Len == 0 || I + Len > S.size()) return 0;
  Cp = Len == 1 ? C : Len == 2 ? (C & 0x1F) : Len == 3 ? (C & 0x0F) : (C & 0x07);
  for (size_t K = 1; K < Len; ++K) {
    if ((B(I + K) & 0xC0) != 0x80) return 0;
    Cp = (Cp << 6) | (B(I + K) & 0x3F);
  }
  return Len;
}
}  // namespace

std::string CsvUtf8ToAnsi(const std::string& S) {
  std::string Out;
  Out.reserve(S.size());
  for (size_t I = 0; I < S.size();) {
    char32_t Cp = 0;
    size_t Len = DecodeUtf8(S, I, Cp);
    if (Len == 0) {
      Out += S[I++];
      continue;
    }
    I += Len;
    if (Cp < 0x80 || (Cp >= 0xA0 && Cp <= 0xFF)) {
      Out += static_cast<char>(Cp);
      continue;
    }
    char Mapped = '?';
    for (int K = 0; K < 32; ++K)
      if (Cp1252High[K] != 0 && Cp1252High[K] == Cp) Mapped = static_cast<char>(0x80 + K);
    Out += Mapped;
  }
  return Out;
}

std::string CsvAnsiToUtf8(const std::string& S) {
  std::string Out;
  Out.reserve(S.size());
  for (unsigned char C : S) {
    if (C < 0x80)
      Out += static_cast<char>(C);
    else if (C < 0xA0)
      AppendUtf8(Out, Cp1252High[C - 0x80] != 0 ? Cp1252High[C - 0x80] : char32_t(C));
    else
      AppendUtf8(Out, C);
  }
  return Out;
}

}  // namespace VEXA::CSV::Writer
