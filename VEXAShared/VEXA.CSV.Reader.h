#pragma once
// Reads comma-separated text back record by record, optionally taking the column names from the
// first record. It reads everything TVEXACSVWriter writes: a quoted value may hold commas, doubled
// quotes and line breaks, so records are split at line breaks outside quotes only.

#include <string>

#include "VEXAShared/RTL/Classes.h"

namespace VEXA::CSV::Reader {

class TVEXACSVReader {
 public:
  TVEXACSVReader() = default;
  virtual ~TVEXACSVReader() = default;
  TVEXACSVReader(const TVEXACSVReader&) = delete;
  TVEXACSVReader& operator=(const TVEXACSVReader&) = delete;

  // The file is in the single-byte code page of interchange files (Windows-1252) and is read as UTF-8;
  // a file that starts with the UTF-8 byte-order mark is UTF-8 already and the mark is dropped.
  void LoadFromFile(const std::string& Filename, bool SchemaInFirstLine);
  // Replaces the records, goes to the first record and, with SchemaInFirstLine, takes the column
  // names from it and moves on to the first data record. Then DoAfterLoad.
  void LoadFromString(const std::string& Data, bool SchemaInFirstLine);

  // Goes to the first data record (the one after the header when the schema came from the text).
  void First();
  void Next();
  // True on the first data record.
  bool Bof() const;
  bool Eof() const;
  // Records including the header.
  int RecordCount() const { return FData.Count(); }
  int ValueCount() const { return FValues.Count(); }
  // 1-based number of the current record, 0 before the first.
  int RecNo() const { return FRecNo; }
  // No records, no values, record number 0; the schema stays.
  void Clear();

  // Raises the list's index error for a position outside the current record.
  const std::string& GetValue(int ColIdx) const;
  // Raises "Schema is empty or has not been loaded." or "Column does not exist: <name>".
  const std::string& GetValue(const std::string& ColName) const;
  // Position of the name in the schema ignoring case, -1 when absent.
  int GetColumnIndex(const std::string& ColName) const;
  bool ColumnExists(const std::string& ColName) const { return GetColumnIndex(ColName) >= 0; }

  const Classes::TStringList& Schema() const { return FSchema; }

  // Splits one record into its values: commas separate values (blanks do not); a value that starts
  // with a double quote runs to its closing quote, and two double quotes inside it stand for one.
  // Text after a closing quote up to the next comma is kept as it stands.
  static void SplitRecord(const std::string& Record, Classes::TStringList& Values);
  // Splits text into records at CR LF, LF or a lone CR outside quotes; a final line break does
  // not start an empty record.
  static void SplitRecords(const std::string& Data, Classes::TStringList& Records);

 protected:
  virtual void DoAfterLoad() {}

 private:
  void LoadCurrentValues();
  int FRecNo = 0;
  int FFirstDataRecNo = 1;  // 2 when the first record was the header
  Classes::TStringList FData;
  Classes::TStringList FValues;
  Classes::TStringList FSchema;
};

}  // namespace VEXA::CSV::Reader
