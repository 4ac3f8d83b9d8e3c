/*
 * Converts a TDataTable to and from a binary stream with the layout described below, and finds
 * columns by name regardless of ASCII case. TWriter appends little-endian integers and
 * u32-length-prefixed text to a string; TReader walks a string_view with a position and throws
 * EReadError through Fail whenever fewer bytes remain than a read needs. EncodeDataStream writes
 * the header and columns, then for each row a zeroed null map whose bits are set as null cells are
 * met, followed by the non-null cells typed by their column. DecodeDataStream reads the same order
 * back and checks the counts, type bytes, spare null-map bits and boolean bytes, and that nothing
 * trails the last row.
 */
#include "server/VEXA.DataStream.h"

#include "VEXAShared/RTL/SysUtils.h"

#include <fmt/format.h>

#include <cstring>

namespace VEXA::DataStream {

using VEXA::ServiceValue::TValueKind;

// The return after the switch covers values outside the enumerators, such as an integer cast to
// TFieldType unchecked.
const char* FieldTypeName(TFieldType T) {
  switch (T) {
    case TFieldType::ftUnknown:
      return "Unknown";
    case TFieldType::ftString:
      return "String";
    case TFieldType::ftInteger:
      return "Integer";
    case TFieldType::ftLargeInt:
      return "LargeInt";
    case TFieldType::ftFloat:
      return "Float";
    case TFieldType::ftCurrency:
      return "Currency";
    case TFieldType::ftDateTime:
      return "DateTime";
    case TFieldType::ftBoolean:
      return "Boolean";
    case TFieldType::ftMemo:
      return "Memo";
    case TFieldType::ftBlob:
      return "Blob";
  }
  return "Unknown";
}

// Folds only ASCII a to z to upper case, so "Id" matches "ID", while other bytes, including UTF-8
// sequences, must be equal; different lengths never match.
static bool SameTextAscii(std::string_view A, std::string_view B) {
  if (A.size() != B.size()) return false;
  for (std::size_t I = 0; I < A.size(); ++I) {
    char X = A[I], Y = B[I];
    if (X >= 'a' && X <= 'z') X = static_cast<char>(X - 32);
    if (Y >= 'a' && Y <= 'z') Y = static_cast<char>(Y - 32);
    if (X != Y) return false;
  }
  return true;
}

// Returns the first matching column, so of two names differing only in ASCII case the earlier
// wins; -1 when none matches.
int TDataTable::IndexOfColumn(std::string_view ColumnName) const {
  for (std::size_t I = 0; I < Columns.size(); ++I)
    if (SameTextAscii(Columns[I].Name, ColumnName)) return static_cast<int>(I);
  return -1;
}

// Throws EListError, prefixed with the table's Name, for an unknown column, a row past the end, or
// a row too short to hold that column.
const TValue& TDataTable::Cell(std::size_t Row, std::string_view ColumnName) const {
  int C = IndexOfColumn(ColumnName);
  if (C < 0) throw SysUtils::EListError(fmt::format("{}: Field '{}' not found", Name, ColumnName));
  if (Row >= Rows.size() || static_cast<std::size_t>(C) >= Rows[Row].size())
    throw SysUtils::EListError(fmt::format("{}: List index out of bounds ({})", Name, Row));
  return Rows[Row][static_cast<std::size_t>(C)];
}

void TDataTable::AddColumn(std::string ColumnName, TFieldType DataType, std::int32_t Size) {
  Columns.push_back({std::move(ColumnName), DataType, Size});
}

// Stream layout (all integers little-endian):
//
//   magic        4 bytes  "ZDS1"
//   name         u32 length + UTF-8 bytes          (the dataset name, "DATA")
//   columns      u32 count, then per column:
//                  u32 length + UTF-8 name, u8 type (TFieldType), i32 size
//   rows         u32 count, then per row:
//                  null map: ceil(columns / 8) bytes, bit (c % 8) of byte (c / 8) set = cell c is null
//                  then each non-null cell in column order, by its column's type:
//                    Integer i32 | LargeInt i64 | Currency i64 (scaled by 10000)
//                    Float, DateTime f64 (IEEE 754) | Boolean u8 (0 or 1)
//                    String, Memo, Blob: u32 length + bytes
//
// Nothing follows the last row. Reading checks every length against the bytes that remain.

namespace {

constexpr char kMagic[4] = {'Z', 'D', 'S', '1'};

class TWriter {
public:
  std::string Out;
  void U8(std::uint8_t V) { Out.push_back(static_cast<char>(V)); }
  // Little-endian: 0x01020304 is written as the bytes 04 03 02 01, and TReader::U32 puts them back
  // in the same order.
  void U32(std::uint32_t V) {
    for (int I = 0; I < 4; ++I) Out.push_back(static_cast<char>((V >> (8 * I)) & 0xFF));
  }
  void U64(std::uint64_t V) {
    for (int I = 0; I < 8; ++I) Out.push_back(static_cast<char>((V >> (8 * I)) & 0xFF));
  }
  // The double's bit pattern is copied unchanged, so NaN, infinities and -0.0 come back exactly
  // through TReader::F64.
  void F64(double V) {
    std::uint64_t U;
    std::memcpy(&U, &V, 8);
    U64(U);
  }
  void Text(std::string_view S) {
    // The length must fit the u32 prefix, and this is checked before anything is appended.
    if (S.size() > 0xFFFFFFFFu) throw SysUtils::EWriteError("Data stream: value too long");
    U32(static_cast<std::uint32_t>(S.size()));
    Out.append(S);
  }
};

class TReader {
public:
  explicit TReader(std::string_view D) : FData(D) {}
  // Need runs before the position moves, so the reported offset is where the failing item starts.
  [[noreturn]] void Fail(const char* What) const {
    throw SysUtils::EReadError(fmt::format("Data stream is damaged: {} at offset {}", What, FPos));
  }
  void Need(std::size_t N, const char* What) const {
    // Written as a subtraction, which cannot wrap because FPos never passes the end, so a huge N
    // from a damaged length fails here instead of overflowing.
    if (FData.size() - FPos < N) Fail(What);
  }
  std::size_t Remaining() const { return FData.size() - FPos; }
  std::uint8_t U8(const char* What) {
    Need(1, What);
    return static_cast<std::uint8_t>(FData[FPos++]);
  }
  std::uint32_t U32(const char* What) {
    Need(4, What);
    std::uint32_t V = 0;
    for (int I = 0; I < 4; ++I)
      V |= static_cast<std::uint32_t>(static_cast<std::uint8_t>(FData[FPos + I])) << (8 * I);
    FPos += 4;
    return V;
  }
  std::uint64_t U64(const char* What) {
    Need(8, What);
    std::uint64_t V = 0;
    for (int I = 0; I < 8; ++I)
      V |= static_cast<std::uint64_t>(static_cast<std::uint8_t>(FData[FPos + I])) << (8 * I);
    FPos += 8;
    return V;
  }
  double F64(const char* What) {
    std::uint64_t U = U64(What);
    double V;
    std::memcpy(&V, &U, 8);
    return V;
  }
  // The returned view points into the input, so it lasts only as long as the caller's buffer; the
  // decoder copies names into std::string.
  std::string_view Bytes(std::size_t N, const char* What) {
    Need(N, What);
    auto S = FData.substr(FPos, N);
    FPos += N;
    return S;
  }
  std::string_view Text(const char* What) { return Bytes(U32(What), What); }
  bool AtEnd() const { return FPos == FData.size(); }

private:
  std::string_view FData;
  std::size_t FPos = 0;
};

}  // namespace

std::string EncodeDataStream(const TDataTable& Table) {
  TWriter W;
  // Only a capacity guess of about eight bytes a cell; the string grows past it as needed.
  W.Out.reserve(64 + Table.Rows.size() * Table.Columns.size() * 8);
  W.Out.append(kMagic, 4);
  W.Text(Table.Name);
  const std::size_t NCols = Table.Columns.size();
  W.U32(static_cast<std::uint32_t>(NCols));
  for (const auto& C : Table.Columns) {
    W.Text(C.Name);
    W.U8(static_cast<std::uint8_t>(C.DataType));
    // The i32 size goes out as its u32 bit pattern and is cast back on reading, so a negative size
    // survives.
    W.U32(static_cast<std::uint32_t>(C.Size));
  }
  W.U32(static_cast<std::uint32_t>(Table.Rows.size()));
  // Example: 10 columns need 2 map bytes, and column 9 is bit 1 of byte 1.
  const std::size_t MapBytes = (NCols + 7) / 8;
  for (const auto& Row : Table.Rows) {
    if (Row.size() != NCols)
      throw SysUtils::EWriteError(
          fmt::format("Data stream: row has {} cells for {} columns", Row.size(), NCols));
    // The map comes before the row's cells in the stream, so it is written as zeros first and its
    // bits are set in place at MapPos.
    std::size_t MapPos = W.Out.size();
    W.Out.append(MapBytes, '\0');
    for (std::size_t C = 0; C < NCols; ++C) {
      const TValue& V = Row[C];
      if (V.IsNull()) {
        W.Out[MapPos + C / 8] = static_cast<char>(W.Out[MapPos + C / 8] | (1 << (C % 8)));
        continue;
      }
      switch (Table.Columns[C].DataType) {
        case TFieldType::ftInteger: {
          // Values outside the i32 range throw instead of being cut to 32 bits.
          std::int64_t I = V.AsInteger();
          if (I < INT32_MIN || I > INT32_MAX)
            throw SysUtils::EWriteError(
                fmt::format("Data stream: {} does not fit the Integer column {}", I, Table.Columns[C].Name));
          // Going through int32 to uint32 keeps the two's-complement bits, so -1 is written as FF
          // FF FF FF.
          W.U32(static_cast<std::uint32_t>(static_cast<std::int32_t>(I)));
          break;
        }
        case TFieldType::ftLargeInt:
          W.U64(static_cast<std::uint64_t>(V.AsInteger()));
          break;
        case TFieldType::ftCurrency:
          W.U64(static_cast<std::uint64_t>(V.AsCurrencyScaled()));
          break;
        case TFieldType::ftFloat:
          W.F64(V.AsFloat());
          break;
        case TFieldType::ftDateTime:
          W.F64(V.AsDateTime());
          break;
        case TFieldType::ftBoolean:
          W.U8(V.AsBoolean() ? 1 : 0);
          break;
        case TFieldType::ftBlob:
        case TFieldType::ftString:
        case TFieldType::ftMemo:
        case TFieldType::ftUnknown:
          // String and byte values are written raw; any other kind in a text column, for example a
          // number in a String column, goes through AsString.
          if (V.Kind() == TValueKind::vkString || V.Kind() == TValueKind::vkBytes)
            W.Text(V.RawText());
          else
            W.Text(V.AsString());
          break;
      }
    }
  }
  return std::move(W.Out);
}

TDataTable DecodeDataStream(std::string_view Data) {
  TReader R(Data);
  auto Magic = R.Bytes(4, "magic");
  // Anything not starting with the magic is rejected before any length is trusted.
  if (std::memcmp(Magic.data(), kMagic, 4) != 0) R.Fail("unknown magic");
  TDataTable T;
  T.Name = std::string(R.Text("dataset name"));
  std::uint32_t NCols = R.U32("column count");
  // Each column takes at least 9 bytes: a count larger than that cannot be honest.
  if (NCols > R.Remaining() / 9) R.Fail("column count");
  // The check above keeps a damaged count from reserving a huge vector: 90 remaining bytes allow
  // at most 10 columns.
  T.Columns.reserve(NCols);
  for (std::uint32_t C = 0; C < NCols; ++C) {
    TDataColumn Col;
    Col.Name = std::string(R.Text("column name"));
    std::uint8_t Type = R.U8("column type");
    // ftBlob is the highest type accepted, so a type byte above it fails here before the cast
    // below.
    if (Type > static_cast<std::uint8_t>(TFieldType::ftBlob)) R.Fail("column type");
    Col.DataType = static_cast<TFieldType>(Type);
    Col.Size = static_cast<std::int32_t>(R.U32("column size"));
    T.Columns.push_back(std::move(Col));
  }
  std::uint32_t NRows = R.U32("row count");
  const std::size_t MapBytes = (NCols + 7) / 8;
  // A row takes at least its null map (or one byte when there are no columns... which it cannot hold).
  if (NCols == 0 && NRows != 0) R.Fail("rows without columns");
  // Each row needs at least its null map: with 2 map bytes and 100 bytes left, a count above 50
  // fails.
  if (MapBytes && NRows > R.Remaining() / MapBytes) R.Fail("row count");
  T.Rows.reserve(NRows);
  for (std::uint32_t Row = 0; Row < NRows; ++Row) {
    auto Map = R.Bytes(MapBytes, "null map");
    // Bits past the last column are always 0: anything else is not a stream we wrote.
    if (NCols % 8 && (static_cast<std::uint8_t>(Map[MapBytes - 1]) >> (NCols % 8)) != 0) R.Fail("null map");
    TDataRow Cells;
    Cells.reserve(NCols);
    for (std::uint32_t C = 0; C < NCols; ++C) {
      // A set bit gives a null TValue and consumes no cell bytes, matching the writer.
      if (static_cast<std::uint8_t>(Map[C / 8]) & (1u << (C % 8))) {
        Cells.emplace_back();
        continue;
      }
      switch (T.Columns[C].DataType) {
        case TFieldType::ftInteger:
          // Sign-extended through int32, so the bytes FF FF FF FF give -1 rather than 4294967295.
          Cells.emplace_back(static_cast<long>(static_cast<std::int32_t>(R.U32("Integer cell"))));
          break;
        case TFieldType::ftLargeInt:
          Cells.emplace_back(static_cast<long>(R.U64("LargeInt cell")));
          break;
        case TFieldType::ftCurrency:
          Cells.push_back(TValue::Currency(static_cast<std::int64_t>(R.U64("Currency cell"))));
          break;
        case TFieldType::ftFloat:
          Cells.emplace_back(R.F64("Float cell"));
          break;
        case TFieldType::ftDateTime:
          Cells.push_back(TValue::DateTime(R.F64("DateTime cell")));
          break;
        case TFieldType::ftBoolean: {
          std::uint8_t B = R.U8("Boolean cell");
          // Only 0 and 1 are accepted, the two bytes the writer produces.
          if (B > 1) R.Fail("Boolean cell");
          Cells.emplace_back(B == 1);
          break;
        }
        case TFieldType::ftBlob:
          // Blob cells come back as byte values and the other text types as text, so a byte value
          // written to a String column returns as text.
          Cells.push_back(TValue::Bytes(std::string(R.Text("Blob cell"))));
          break;
        case TFieldType::ftString:
        case TFieldType::ftMemo:
        case TFieldType::ftUnknown:
          Cells.emplace_back(R.Text("text cell"));
          break;
      }
    }
    T.Rows.push_back(std::move(Cells));
  }
  // Trailing bytes make the whole stream fail, so padded or joined streams are not taken for one
  // table.
  if (!R.AtEnd()) R.Fail("bytes after the last row");
  return T;
}

}  // namespace VEXA::DataStream
