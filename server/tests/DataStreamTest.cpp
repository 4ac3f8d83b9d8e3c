/*
 * Tests the binary table stream. EncodeDataStream turns a TDataTable (named, typed and sized
 * columns plus rows of TValue cells) into bytes, and DecodeDataStream rebuilds the table from
 * them. A round trip must keep every column type, must keep nulls apart from empty text, and must
 * convert each cell to its column's type on the way out. The exact byte layout of a small table is
 * pinned. Truncated or damaged input must end in EReadError, with a message that names the part
 * that failed.
 */
#include "server/VEXA.DataStream.h"

#include "VEXAShared/RTL/SysUtils.h"

#include <gtest/gtest.h>

#include <string>

using namespace VEXA::DataStream;
using VEXA::ServiceValue::TValue;

namespace {

// One column of each field type used here, with three rows: ordinary values, all nulls, and edge
// values (smallest 32-bit integer, empty texts and bytes, day zero, a currency of -1 in its scaled
// units, false).
TDataTable SampleTable() {
  TDataTable T;
  T.AddColumn("PATIENTID", TFieldType::ftInteger);
  T.AddColumn("LASTNAME", TFieldType::ftString, 20);
  T.AddColumn("BALANCE", TFieldType::ftFloat);
  T.AddColumn("BIRTHDATE", TFieldType::ftDateTime);
  T.AddColumn("NOTES", TFieldType::ftMemo);
  T.AddColumn("CARD", TFieldType::ftBlob);
  T.AddColumn("BIG", TFieldType::ftLargeInt);
  T.AddColumn("FEE", TFieldType::ftCurrency);
  T.AddColumn("ACTIVE", TFieldType::ftBoolean);
  // 1 << 40 is wider than 32 bits, so the ftLargeInt column has to carry more than an ftInteger
  // column could.
  T.Rows.push_back({TValue(1), TValue("Smith"), TValue(-12.5), TValue::DateTime(29221.5),
                    TValue("line1\r\nline2"), TValue::Bytes(std::string("\x00\xFF\x10", 3)),
                    TValue(static_cast<long>(1) << 40), TValue::Currency(123450), TValue(true)});
  // A row of nulls, and one with empty texts (empty is not null).
  T.Rows.push_back(std::vector<TValue>(9));
  // -2147483647 - 1 keeps the expression an int; writing 2147483648 directly would give a wider
  // type before the minus is applied.
  T.Rows.push_back({TValue(-2147483647 - 1), TValue(""), TValue(0.0), TValue::DateTime(0), TValue(""),
                    TValue::Bytes(""), TValue(0), TValue::Currency(-1), TValue(false)});
  return T;
}

}  // namespace

TEST(DataStream, RoundTripKeepsNamesTypesSizesValuesAndNulls) {
  TDataTable T = SampleTable();
  // T's name is never set, yet the stream comes back named DATA.
  TDataTable Back = DecodeDataStream(EncodeDataStream(T));
  EXPECT_EQ(Back.Name, "DATA");
  ASSERT_EQ(Back.Columns, T.Columns);
  ASSERT_EQ(Back.Rows.size(), 3u);
  EXPECT_EQ(Back, T);
  // Row 1 is all nulls and row 2 holds empty memo text, so the stream must keep the two apart.
  EXPECT_TRUE(Back.Rows[1][4].IsNull());
  EXPECT_FALSE(Back.Rows[2][4].IsNull());
  // Column lookup by name ignores case.
  EXPECT_EQ(Back.Cell(0, "lastname").AsString(), "Smith");
}

// Pins every byte of a two-column, one-row table whose second cell is null, so any change to the
// format shows up here.
TEST(DataStream, ByteLayoutIsTheDocumentedOne) {
  TDataTable T;
  T.AddColumn("ID", TFieldType::ftInteger);
  T.AddColumn("N", TFieldType::ftString, 5);
  T.Rows.push_back({TValue(258), TValue()});
  std::string S = EncodeDataStream(T);
  const std::string Expected = std::string("ZDS1") + std::string("\x04\0\0\0DATA", 8) +
                               std::string("\x02\0\0\0", 4) + std::string("\x02\0\0\0ID\x02\0\0\0\0", 11) +
                               std::string("\x01\0\0\0N\x01\x05\0\0\0", 10) + std::string("\x01\0\0\0", 4) +
                               std::string("\x02", 1) + std::string("\x02\x01\0\0", 4);
  EXPECT_EQ(S, Expected);
}

// Encoding converts each cell to its column's type: text "42" becomes integer 42, integer 7
// becomes text "7", and ISO text becomes a date-time.
TEST(DataStream, CellsAreConvertedToTheColumnType) {
  TDataTable T;
  T.AddColumn("I", TFieldType::ftInteger);
  T.AddColumn("S", TFieldType::ftString, 10);
  T.AddColumn("D", TFieldType::ftDateTime);
  T.Rows.push_back({TValue("42"), TValue(7), TValue("2024-01-02 10:30:00")});
  TDataTable Back = DecodeDataStream(EncodeDataStream(T));
  EXPECT_EQ(Back.Rows[0][0], TValue(42));
  EXPECT_EQ(Back.Rows[0][1], TValue("7"));
  EXPECT_EQ(Back.Rows[0][2].Kind(), VEXA::ServiceValue::TValueKind::vkDateTime);
  EXPECT_EQ(VEXA::ServiceValue::DateTimeToISO(Back.Rows[0][2].AsDateTime()), "2024-01-02 10:30:00");

  TDataTable Bad;
  Bad.AddColumn("I", TFieldType::ftInteger);
  // 1 << 33 does not fit the integer column, and the writer refuses it with EWriteError. Text that
  // is not a number fails earlier, in the value conversion, with EVariantError.
  Bad.Rows.push_back({TValue(static_cast<long>(1) << 33)});
  EXPECT_THROW(EncodeDataStream(Bad), SysUtils::EWriteError);
  Bad.Rows[0] = {TValue("abc")};
  EXPECT_THROW(EncodeDataStream(Bad), SysUtils::EVariantError);
}

// The bytes of a literal, zeros included.
template <std::size_t N>
std::string Bytes(const char (&S)[N]) {
  // N counts the terminating zero, so N - 1 keeps every byte of the literal, including the
  // embedded zeros that a const char* constructor would stop at.
  return std::string(S, N - 1);
}

TEST(DataStream, DamagedStreamsAreRefusedCleanly) {
  const std::string Good = EncodeDataStream(SampleTable());
  // Every truncation, and extra bytes at the end, must be refused with EReadError.
  for (std::size_t Len = 0; Len < Good.size(); ++Len) {
    SCOPED_TRACE(Len);
    EXPECT_THROW(DecodeDataStream(std::string_view(Good).substr(0, Len)), SysUtils::EReadError);
  }
  EXPECT_THROW(DecodeDataStream(Good + "x"), SysUtils::EReadError);

  struct TCase {
    const char* Name;
    std::string Bytes;
    const char* Reason;
  } Cases[] = {
      {"wrong magic", "ZDS2" + Good.substr(4), "unknown magic"},
      {"huge column count", Bytes("ZDS1\x04\0\0\0DATA\xFF\xFF\xFF\x7F"), "column count"},
      {"huge row count",
       Bytes("ZDS1\x04\0\0\0DATA\x01\0\0\0\x01\0\0\0A\x02\0\0\0\0\xFF\xFF\xFF\xFF"), "row count"},
      {"unknown column type", Bytes("ZDS1\x04\0\0\0DATA\x01\0\0\0\x01\0\0\0A\x63\0\0\0\0\0\0\0\0"), "column type"},
      {"rows without columns", Bytes("ZDS1\x04\0\0\0DATA\0\0\0\0\x01\0\0\0"), "rows without columns"},
      {"null map bit past the last column",
       Bytes("ZDS1\x04\0\0\0DATA\x01\0\0\0\x01\0\0\0A\x02\0\0\0\0\x01\0\0\0\x03"), "null map"},
      {"boolean other than 0 or 1",
       Bytes("ZDS1\x04\0\0\0DATA\x01\0\0\0\x01\0\0\0A\x07\0\0\0\0\x01\0\0\0\0\x02"), "Boolean cell"},
      {"text longer than the stream",
       Bytes("ZDS1\x04\0\0\0DATA\x01\0\0\0\x01\0\0\0A\x01\0\0\0\0\x01\0\0\0\0\xFF\0\0\0ab"), "text cell"},
  };
  // Only EReadError is caught, so any other exception escapes and fails the test. The message must
  // also contain the case's reason.
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Name);
    try {
      DecodeDataStream(C.Bytes);
      ADD_FAILURE() << "accepted";
    } catch (const SysUtils::EReadError& E) {
      EXPECT_NE(E.Message().find(C.Reason), std::string::npos) << E.Message();
    }
  }
}

TEST(DataStream, EmptyResultKeepsItsColumns) {
  TDataTable T;
  T.AddColumn("PATIENTID", TFieldType::ftInteger);
  TDataTable Back = DecodeDataStream(EncodeDataStream(T));
  EXPECT_EQ(Back.Columns.size(), 1u);
  EXPECT_TRUE(Back.Rows.empty());
  // Name lookup ignores case and gives -1 for an unknown column.
  EXPECT_EQ(Back.IndexOfColumn("PatientID"), 0);
  EXPECT_EQ(Back.IndexOfColumn("Missing"), -1);
  // With no rows, asking for row 0 raises EListError even though the column exists.
  EXPECT_THROW(Back.Cell(0, "PATIENTID"), SysUtils::EListError);
}
