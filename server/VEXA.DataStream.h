#pragma once
// The result table of a query as it travels from the server to the client: a named dataset ("DATA")
// with typed columns and rows of values, and its one binary encoder/decoder (the layout is written
// out above EncodeDataStream in VEXA.DataStream.cpp).

#include "server/VEXA.ServiceValue.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace VEXA::DataStream {

using VEXA::ServiceValue::TValue;

// Column types. The numbers are part of the stream format: never renumber.
enum class TFieldType : std::uint8_t {
  ftUnknown = 0,
  ftString = 1,    // UTF-8 text with a maximum length (Size)
  ftInteger = 2,   // 32-bit signed
  ftLargeInt = 3,  // 64-bit signed
  ftFloat = 4,     // IEEE double
  ftCurrency = 5,  // 64-bit fixed point, scaled by 10000
  ftDateTime = 6,  // days since 1899-12-30 (double)
  ftBoolean = 7,
  ftMemo = 8,  // unbounded text
  ftBlob = 9   // binary
};

const char* FieldTypeName(TFieldType T);

struct TDataColumn {
  std::string Name;
  TFieldType DataType = TFieldType::ftString;
  std::int32_t Size = 0;  // maximum length for ftString, 0 otherwise
  bool operator==(const TDataColumn&) const = default;
};

// Rows hold one value per column; a null cell is TValue() (kind vkNull).
using TDataRow = std::vector<TValue>;

class TDataTable {
public:
  std::string Name = "DATA";
  std::vector<TDataColumn> Columns;
  std::vector<TDataRow> Rows;

  // Column position by name, compared case-insensitively (ASCII); -1 when absent.
  int IndexOfColumn(std::string_view ColumnName) const;
  // The value of a cell by row and column name; raises EListError for an unknown column or row.
  const TValue& Cell(std::size_t Row, std::string_view ColumnName) const;
  void AddColumn(std::string ColumnName, TFieldType DataType, std::int32_t Size = 0);

  bool operator==(const TDataTable&) const = default;
};

// Encodes the table; each cell is converted to its column's type (EVariantError when it cannot be).
std::string EncodeDataStream(const TDataTable& Table);
// Decodes a stream written by EncodeDataStream. Malformed input of any kind raises
// SysUtils::EReadError; the decoder never reads past the end of Data.
TDataTable DecodeDataStream(std::string_view Data);

}  // namespace VEXA::DataStream
