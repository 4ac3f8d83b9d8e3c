/*
 * Tests the CSV writer in its string and file forms. The string form quotes every value, doubles
 * embedded quotes and joins lines with CRLF, with no line end after the last line. The file form
 * ends every line with CRLF, writes non-ASCII characters as single bytes and empties the target
 * file when the writer is constructed. Column and value count checks are driven from a case table
 * and matched on the exception message.
 */
#include "VEXAShared/VEXA.CSV.Writer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include <unistd.h>

using namespace VEXA::CSV::Writer;

namespace {

// Reads in binary mode so CRLF pairs and high bytes compare exactly as written, with no newline
// translation.
std::string ReadFileBytes(const std::string& Name) {
  std::ifstream In(Name, std::ios::binary);
  std::stringstream S;
  S << In.rdbuf();
  return S.str();
}

// The process id keeps concurrent test runs from sharing a file, and the tag keeps tests within
// one run apart.
std::string TempName(const char* Tag) {
  return (std::filesystem::temp_directory_path() /
          (std::string("vexa_csv_") + Tag + "_" + std::to_string(::getpid()) + ".csv"))
      .string();
}

}  // namespace

TEST(VEXACSVWriter, ThreeColumnsNoHeaderQuotesEveryValueAndDoublesQuotes) {
  TVEXACSVWriterString W(3);
  W.AddRow({"a", "", "say \"hi\""});
  // Every field is wrapped in quotes, so the empty value still becomes a pair of quotes and each
  // inner quote is doubled.
  EXPECT_EQ(W.Value(), "\"a\",\"\",\"say \"\"hi\"\"\"");
}

TEST(VEXACSVWriter, StringOutputJoinsLinesWithCrLfAndNoLineEndAfterLast) {
  TVEXACSVWriterString W(2, {"Name", "City"});
  W.AddRow({"Ann", "Mobile, AL"});
  W.AddRow({"Bob", "x"});
  EXPECT_EQ(W.Value(), "\"Name\",\"City\"\r\n\"Ann\",\"Mobile, AL\"\r\n\"Bob\",\"x\"");
}

TEST(VEXACSVWriter, HeaderOnlyIsWrittenAtConstruction) {
  TVEXACSVWriterString W(1, {"Only"});
  EXPECT_EQ(W.Value(), "\"Only\"");
}

TEST(VEXACSVWriter, ChecksColumnAndValueCounts) {
  struct TCase {
    const char* Name;
    std::function<void()> Run;
    const char* Message;
  };
  // Each case builds its writer inside a lambda, so construction and AddRow both throw inside the
  // try below; a case that returns normally is reported as a failure.
  const TCase Cases[] = {
      {"zero columns", [] { TVEXACSVWriterString W(0); }, "There must be at least one column."},
      {"header 2 for 3",
       [] {
         TVEXACSVWriterString W(3, {"a", "b"});
       },
       "HeaderValues count does not match column count"},
      {"row too short",
       [] {
         TVEXACSVWriterString W(2);
         W.AddRow({"x"});
       },
       "RowValues count does not match column count"},
      {"row too long",
       [] {
         TVEXACSVWriterString W(1);
         W.AddRow({"x", "y"});
       },
       "RowValues count does not match column count"},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Name);
    try {
      C.Run();
      ADD_FAILURE() << "no exception";
    } catch (const SysUtils::Exception& E) {
      EXPECT_EQ(E.Message(), C.Message);
    }
  }
}

TEST(VEXACSVWriter, FileOutputEndsEveryLineWithCrLfInWindows1252) {
  const std::string Name = TempName("writer");
  {
    // The writer lives in its own scope so its destructor has closed the file before the bytes are
    // read back.
    TVEXACSVWriterFile W(Name, 2, {"H1", "H2"});
    W.AddRow({"Müller", "€5"});
  }
  // The literal is split after the escape because a following 5 would otherwise be read as one
  // more hex digit of that escape.
  EXPECT_EQ(ReadFileBytes(Name),
            "\"H1\",\"H2\"\r\n\"M\xFCller\",\"\x80"
            "5\"\r\n");
  std::filesystem::remove(Name);
}

TEST(VEXACSVWriter, FileIsReplacedAtConstructionEvenWithoutRows) {
  const std::string Name = TempName("replace");
  { std::ofstream(Name) << "old content"; }
  { TVEXACSVWriterFile W(Name, 1); }
  // A writer with only a column count, no header and no rows still removes the earlier content,
  // leaving a zero-length file.
  EXPECT_EQ(ReadFileBytes(Name), "");
  std::filesystem::remove(Name);
}
