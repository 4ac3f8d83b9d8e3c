/*
 * Tests TVEXACSVReader, which loads CSV text from a string or a file and splits it into records at
 * line breaks outside quotes and into values at commas. A cursor then walks the records. When
 * loaded with a schema, the first record supplies column names, which GetValue and GetColumnIndex
 * match without regard to case, and the cursor starts on the next record. Round trips through the
 * CSV writer classes check the quoting of awkward values. Files with a UTF-8 byte order mark are
 * read as UTF-8, and DoAfterLoad is a hook that runs after each load.
 */
#include "VEXAShared/VEXA.CSV.Reader.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <unistd.h>

#include "VEXAShared/VEXA.CSV.Writer.h"

using namespace VEXA::CSV::Reader;
using VEXA::CSV::Writer::TVEXACSVWriterFile;
using VEXA::CSV::Writer::TVEXACSVWriterString;

namespace {

// Collects the current record's values in column order, giving an empty list at Eof because
// ValueCount is 0 there.
std::vector<std::string> CurrentValues(const TVEXACSVReader& R) {
  std::vector<std::string> V;
  for (int I = 0; I < R.ValueCount(); ++I) V.push_back(R.GetValue(I));
  return V;
}

// Values a spreadsheet export meets: each is one row's middle column.
std::vector<std::string> AwkwardValues() {
  // The last value combines a long run, a quote, CR LF and many commas, so quoting has to hold
  // across a large value.
  return {"",
          "plain",
          "two\r\nlines",
          "lone\nLF",
          "lone\rCR",
          "\r\n",
          "\"",
          "say \"\"hi\"\"",
          "a,b,,c",
          " padded ",
          "Müller – 日本語",
          "trailing quote\"",
          std::string(100000, 'x') + "\"\r\n" + std::string(1000, ',')};
}

}  // namespace

TEST(VEXACSVReader, ListToCsvToListRoundTripsAwkwardValues) {
  // The first argument is the column count and the list is the header row.
  TVEXACSVWriterString W(3, {"ID", "Value", "Tail"});
  const auto Values = AwkwardValues();
  for (size_t I = 0; I < Values.size(); ++I) W.AddRow({std::to_string(I), Values[I], "end"});

  TVEXACSVReader R;
  R.LoadFromString(W.Value(), true);
  // The header row counts as a record, hence one more than the data rows.
  EXPECT_EQ(R.RecordCount(), static_cast<int>(Values.size()) + 1);
  EXPECT_EQ(R.Schema().Items(), (std::vector<std::string>{"ID", "Value", "Tail"}));
  for (size_t I = 0; I < Values.size(); ++I) {
    SCOPED_TRACE("row " + std::to_string(I));
    ASSERT_FALSE(R.Eof());
    EXPECT_EQ(CurrentValues(R), (std::vector<std::string>{std::to_string(I), Values[I], "end"}));
    // Column lookup ignores case, since the header spells it Value.
    EXPECT_EQ(R.GetValue("value"), Values[I]);
    R.Next();
  }
  EXPECT_TRUE(R.Eof());
  // Past the last record there is no current row, so there are no values.
  EXPECT_EQ(R.ValueCount(), 0);
}

TEST(VEXACSVReader, FileRoundTripKeepsWindows1252Characters) {
  const std::string Name =
      (std::filesystem::temp_directory_path() / ("vexa_csv_rt_" + std::to_string(::getpid()) + ".csv"))
          .string();
  {
    TVEXACSVWriterFile W(Name, 2, {"A", "B"});
    // The first row holds CR LF inside a value, quotes, and characters outside ASCII, all of which
    // must come back unchanged from the file.
    W.AddRow({"Müller\r\nStraße", "€ \"5\""});
    W.AddRow({"", "x"});
  }
  TVEXACSVReader R;
  R.LoadFromFile(Name, true);
  EXPECT_EQ(R.RecordCount(), 3);  // the CR LF after the last line starts no empty record
  EXPECT_EQ(CurrentValues(R), (std::vector<std::string>{"Müller\r\nStraße", "€ \"5\""}));
  R.Next();
  EXPECT_EQ(CurrentValues(R), (std::vector<std::string>{"", "x"}));
  R.Next();
  EXPECT_TRUE(R.Eof());
  std::filesystem::remove(Name);
}

TEST(VEXACSVReader, FileWithAByteOrderMarkIsUtf8AndTheMarkIsNoValue) {
  const std::string Name =
      (std::filesystem::temp_directory_path() / ("vexa_csv_bom_" + std::to_string(::getpid()) + ".csv")).string();
  {
    std::ofstream Out(Name, std::ios::binary);
    // The byte order mark must be stripped, or the first column name would not match Name.
    Out << "\xEF\xBB\xBFName,City\r\nMüller,Zürich\r\n\"Ñandú, Ana\",東京\r\n";
  }
  TVEXACSVReader R;
  R.LoadFromFile(Name, true);
  std::filesystem::remove(Name);
  EXPECT_TRUE(R.ColumnExists("Name"));
  EXPECT_EQ(CurrentValues(R), (std::vector<std::string>{"Müller", "Zürich"}));
  R.Next();
  EXPECT_EQ(CurrentValues(R), (std::vector<std::string>{"Ñandú, Ana", "東京"}));
}

TEST(VEXACSVReader, SplitsAtCommasOnlyAndUnquotes) {
  struct TCase {
    const char* Line;
    std::vector<std::string> Values;
  };
  // A quote opens quoting only at the start of a value. A quote in the middle of a value is
  // literal, text after a closing quote is appended, and an unclosed quote runs to the end of the
  // record.
  const TCase Cases[] = {
      {"a b,c", {"a b", "c"}},
      {"\"x,y\",z", {"x,y", "z"}},
      {"\"he said \"\"no\"\"\",1", {"he said \"no\"", "1"}},
      {"\"\",\"\"", {"", ""}},
      {"a,", {"a", ""}},
      {",", {"", ""}},
      {"\"open", {"open"}},
      {"\"q\"tail,2", {"qtail", "2"}},
      {"mid\"quote,2", {"mid\"quote", "2"}},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Line);
    Classes::TStringList V;
    TVEXACSVReader::SplitRecord(C.Line, V);
    EXPECT_EQ(V.Items(), C.Values);
  }
}

TEST(VEXACSVReader, RecordsBreakOutsideQuotesOnly) {
  Classes::TStringList Records;
  // CR LF, a lone LF and a lone CR all end a record outside quotes, and the final LF starts no
  // empty record.
  TVEXACSVReader::SplitRecords("\"a\r\nb\",1\r\nc,\"d\ne\"\rf\n", Records);
  EXPECT_EQ(Records.Items(), (std::vector<std::string>{"\"a\r\nb\",1", "c,\"d\ne\"", "f"}));
  TVEXACSVReader::SplitRecords("x\"\r\ny", Records);  // a quote inside an unquoted value is text
  // Two items prove that SplitRecords cleared the list before the second split instead of
  // appending.
  EXPECT_EQ(Records.Items(), (std::vector<std::string>{"x\"", "y"}));
}

TEST(VEXACSVReader, FirstAfterSchemaLoadGoesToFirstDataLine) {
  TVEXACSVReader R;
  R.LoadFromString("\"H\"\r\n\"one\"\r\n\"two\"", true);
  // RecNo counts from 1 over all records, the header included, so the first data row is 2, and Bof
  // holds there.
  EXPECT_EQ(R.RecNo(), 2);
  EXPECT_TRUE(R.Bof());
  R.Next();
  EXPECT_EQ(R.GetValue(0), "two");
  R.First();
  EXPECT_EQ(R.RecNo(), 2);
  EXPECT_EQ(R.GetValue("h"), "one");
  EXPECT_TRUE(R.Bof());
}

TEST(VEXACSVReader, WithoutSchemaFirstGoesToLineOne) {
  TVEXACSVReader R;
  R.LoadFromString("a,b\r\nc,d", false);
  EXPECT_EQ(R.RecNo(), 1);
  EXPECT_TRUE(R.Bof());
  R.Next();
  R.Next();
  EXPECT_TRUE(R.Eof());
  // At Eof, RecNo is one past the last record.
  EXPECT_EQ(R.RecNo(), 3);
  R.Next();
  EXPECT_EQ(R.RecNo(), 3);  // Next at Eof stays
  R.First();
  EXPECT_EQ(R.GetValue(1), "b");
}

// A header without data leaves the cursor at Eof but still fills the schema.
TEST(VEXACSVReader, SchemaFromOneLineTextIsAtEofWithColumnsKnown) {
  TVEXACSVReader R;
  R.LoadFromString("\"First\",\"Last\"", true);
  EXPECT_TRUE(R.Eof());
  EXPECT_TRUE(R.ColumnExists("LAST"));
  EXPECT_EQ(R.GetColumnIndex("last"), 1);
  EXPECT_EQ(R.GetColumnIndex("Middle"), -1);
  EXPECT_EQ(R.RecordCount(), 1);
}

TEST(VEXACSVReader, EmptyTextIsEof) {
  TVEXACSVReader R;
  R.LoadFromString("", true);
  EXPECT_TRUE(R.Eof());
  EXPECT_EQ(R.RecordCount(), 0);
  // With no records at all, RecNo is 0.
  EXPECT_EQ(R.RecNo(), 0);
}

TEST(VEXACSVReader, ErrorsOfGetValue) {
  TVEXACSVReader R;
  R.LoadFromString("a,b", false);
  try {
    // Lookup by name without a schema throws, while an index past ValueCount throws
    // EStringListError instead.
    R.GetValue("a");
    FAIL();
  } catch (const SysUtils::Exception& E) {
    EXPECT_EQ(E.Message(), "Schema is empty or has not been loaded.");
  }
  EXPECT_THROW(R.GetValue(2), SysUtils::EStringListError);
  R.LoadFromString("X\r\n1", true);
  try {
    R.GetValue("Y");
    FAIL();
  } catch (const SysUtils::Exception& E) {
    EXPECT_EQ(E.Message(), "Column does not exist: Y");
  }
}

TEST(VEXACSVReader, ClearKeepsSchemaAndDoAfterLoadRunsOnEveryLoad) {
  struct TCounting : TVEXACSVReader {
    int Loads = 0;
    // The override counts calls, and each LoadFromString makes one.
    void DoAfterLoad() override { ++Loads; }
  } R;
  R.LoadFromString("A\r\n1", true);
  R.LoadFromString("A\r\n2", true);
  EXPECT_EQ(R.Loads, 2);
  // Clear drops the records and resets the cursor but keeps the column names.
  R.Clear();
  EXPECT_EQ(R.RecNo(), 0);
  EXPECT_EQ(R.RecordCount(), 0);
  EXPECT_EQ(R.ValueCount(), 0);
  EXPECT_TRUE(R.ColumnExists("a"));
}
