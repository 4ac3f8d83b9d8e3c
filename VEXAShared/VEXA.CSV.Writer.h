#pragma once
// Comma-separated text with a fixed number of columns, an optional header row and every value quoted.
// The writer hands each finished line (without line end) to Write; the descendants decide where it goes.

#include <memory>
#include <string>
#include <vector>

#include "VEXAShared/RTL/Classes.h"

namespace VEXA::CSV::Writer {

class TVEXACSVWriter {
 public:
  // Checks the column count and the header; the header row itself is written by the descendant's
  // constructor once the object is complete (a base constructor cannot reach the descendant's Write).
  TVEXACSVWriter(int ColumnCount, std::vector<std::string> HeaderValues);
  explicit TVEXACSVWriter(int ColumnCount);
  virtual ~TVEXACSVWriter() = default;
  TVEXACSVWriter(const TVEXACSVWriter&) = delete;
  TVEXACSVWriter& operator=(const TVEXACSVWriter&) = delete;

  // Raises "RowValues count does not match column count" unless there are exactly ColumnCount values.
  void AddRow(const std::vector<std::string>& RowValues);

  int ColumnCount() const { return FColumnCount; }

  // "a""b" for a"b: the value between double quotes with every double quote doubled.
  static std::string QuoteValue(const std::string& Value);
  // The values quoted and joined by ",".
  static std::string MakeLine(const std::vector<std::string>& Values);

 protected:
  virtual void Write(const std::string& Line) = 0;
  // Called last by every concrete constructor: writes the header row when there is one.
  void AfterConstruction();

 private:
  std::vector<std::string> FHeaderValues;
  int FColumnCount = 0;
};

// The whole output in memory: lines joined by CR LF, no line end after the last line.
class TVEXACSVWriterString : public TVEXACSVWriter {
 public:
  TVEXACSVWriterString(int ColumnCount, std::vector<std::string> HeaderValues);
  explicit TVEXACSVWriterString(int ColumnCount);
  const std::string& Value() const { return FValue; }

 protected:
  void Write(const std::string& Line) override;

 private:
  std::string FValue;
};

// A file (created, replacing an existing one, before anything is written): every line followed by
// CR LF and converted from UTF-8 to the single-byte code page (Windows-1252) of interchange files.
// Owns the open file until destruction.
class TVEXACSVWriterFile : public TVEXACSVWriter {
 public:
  TVEXACSVWriterFile(const std::string& FileName, int ColumnCount, std::vector<std::string> HeaderValues);
  TVEXACSVWriterFile(const std::string& FileName, int ColumnCount);

 protected:
  void Write(const std::string& Line) override;

 private:
  std::unique_ptr<Classes::TFileStream> FFileStream;
};

}  // namespace VEXA::CSV::Writer
