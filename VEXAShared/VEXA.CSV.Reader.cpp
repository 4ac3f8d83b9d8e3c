/*
 * Splits comma-separated text into records and values and walks them as a cursor. Loading keeps
 * every raw record in FData, and each move re-splits only the current record into FValues. With a
 * header, the first record fills FSchema, data starts at record 2, and names are looked up there
 * ignoring case. Record numbers are 1-based, and any number past the last record is Eof.
 */
#include "VEXAShared/VEXA.CSV.Reader.h"

#include <string_view>

#include "VEXAShared/RTL/SysUtils.h"

namespace VEXA::CSV::Reader {

void TVEXACSVReader::SplitRecords(const std::string& Data, Classes::TStringList& Records) {
  // Quotes are recognised exactly as SplitRecord does: only a quote that starts a value opens a
  // quoted value, and inside it a doubled quote does not close it.
  Records.Clear();
  std::string Current;
  bool InQuotes = false;
  bool AtValueStart = true;
  bool Pending = false;  // characters seen since the last record break
  const size_t N = Data.size();
  for (size_t I = 0; I < N; ++I) {
    char C = Data[I];
    if (InQuotes) {
      if (C == '"') {
        // A doubled quote is copied as both characters; SplitRecord undoes the doubling later.
        if (I + 1 < N && Data[I + 1] == '"') {
          Current += C;
          ++I;
        } else {
          InQuotes = false;
        }
      }
    } else if (C == '\r' || C == '\n') {
      // CR LF counts as one break, so no empty record appears between the two characters.
      if (C == '\r' && I + 1 < N && Data[I + 1] == '\n') ++I;
      Records.Add(Current);
      Current.clear();
      Pending = false;
      AtValueStart = true;
      continue;
    } else if (C == '"' && AtValueStart) {
      InQuotes = true;
    }
    // Only the character after an unquoted comma starts a value. A quote in mid-value is therefore
    // kept as text and cannot hide a line break.
    AtValueStart = !InQuotes && C == ',';
    Current += C;
    Pending = true;
  }
  // Text after the last break forms a final record. A trailing break leaves nothing pending, so it
  // adds nothing.
  if (Pending) Records.Add(Current);
}

void TVEXACSVReader::SplitRecord(const std::string& Record, Classes::TStringList& Values) {
  Values.Clear();
  // An empty record has no values at all, not one empty value.
  if (Record.empty()) return;
  size_t I = 0;
  const size_t N = Record.size();
  while (true) {
    std::string Value;
    if (I < N && Record[I] == '"') {
      ++I;
      while (I < N) {
        if (Record[I] == '"') {
          if (I + 1 < N && Record[I + 1] == '"') {
            Value += '"';
            I += 2;
          } else {
            ++I;
            break;
          }
        } else {
          Value += Record[I++];
        }
      }
    }
    while (I < N && Record[I] != ',') Value += Record[I++];
    Values.Add(Value);
    if (I >= N) break;
    ++I;  // the comma: a value follows, possibly empty
  }
}

void TVEXACSVReader::LoadFromFile(const std::string& Filename, bool SchemaInFirstLine) {
  Classes::TMemoryStream Stream;
  Stream.LoadFromFile(Filename);
  // Spreadsheet programs write UTF-8 after a byte-order mark; the mark is not part of the text.
  constexpr std::string_view Utf8ByteOrderMark = "\xEF\xBB\xBF";
  const std::string_view Raw = Stream.View();
  LoadFromString(Raw.starts_with(Utf8ByteOrderMark) ? std::string(Raw.substr(Utf8ByteOrderMark.size()))
                                                    : SysUtils::AnsiToUtf8(std::string(Raw)),
                 SchemaInFirstLine);
}

void TVEXACSVReader::LoadFromString(const std::string& Data, bool SchemaInFirstLine) {
  SplitRecords(Data, FData);
  FFirstDataRecNo = 1;
  FRecNo = 0;
  FValues.Clear();
  // Moves to record 1, so its values are loaded.
  if (FData.Count() > 0) Next();
  if (SchemaInFirstLine && FData.Count() > 0) {
    SplitRecord(FData[0], FSchema);
    FFirstDataRecNo = 2;
    // With only a header record, this step passes the end: Eof becomes true and no values are
    // loaded.
    Next();
  }
  DoAfterLoad();
}

void TVEXACSVReader::First() {
  // One before the first data record, so Next lands on record 1, or on record 2 after a header.
  FRecNo = FFirstDataRecNo - 1;
  FValues.Clear();
  if (FData.Count() > 0) Next();
}

void TVEXACSVReader::Next() {
  // At Eof the number stops growing, so further Next calls keep Eof true.
  if (!Eof()) ++FRecNo;
  LoadCurrentValues();
}

void TVEXACSVReader::LoadCurrentValues() {
  // The FRecNo >= 1 test guards the 1-based index, because record n is FData[n-1].
  if (!Eof() && FRecNo >= 1)
    SplitRecord(FData[FRecNo - 1], FValues);
  else
    FValues.Clear();
}

bool TVEXACSVReader::Bof() const {
  return FRecNo == FFirstDataRecNo;
}

bool TVEXACSVReader::Eof() const {
  // With 3 records, RecNo 4 is Eof, and so is any number when there are no records.
  return FData.Count() == 0 || FRecNo > FData.Count();
}

void TVEXACSVReader::Clear() {
  FData.Clear();
  FValues.Clear();
  FRecNo = 0;
}

const std::string& TVEXACSVReader::GetValue(int ColIdx) const {
  return FValues.Strings(ColIdx);
}

const std::string& TVEXACSVReader::GetValue(const std::string& ColName) const {
  if (FSchema.Count() == 0) throw SysUtils::Exception("Schema is empty or has not been loaded.");
  int Idx = GetColumnIndex(ColName);
  if (Idx < 0) throw SysUtils::Exception("Column does not exist: " + ColName);
  return GetValue(Idx);
}

int TVEXACSVReader::GetColumnIndex(const std::string& ColName) const {
  for (int I = 0; I < FSchema.Count(); ++I)
    if (SysUtils::SameText(FSchema[I], ColName)) return I;
  return -1;
}

}  // namespace VEXA::CSV::Reader
