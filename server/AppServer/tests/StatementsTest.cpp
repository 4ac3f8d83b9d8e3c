// Runs tests/data/statements.sql on every backend through the server (see the file for its format).

#include "TestServer.h"

#include "server/VEXA.DataStream.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>

using namespace ZorServerTest;
using VEXA::ServiceValue::TNamedValue;
using VEXA::ServiceValue::TValue;
using VEXA::ServiceValue::TValueKind;

namespace {

// One block of statements.sql: Line is the number of its header line and names the block in
// failure traces, Sql holds its statement lines, Params and Columns come from "param" and
// "columns" lines, and Expected holds every line after "----", one result row each.
struct TBlock {
  int Line = 0;
  enum { StatementOk, StatementError, Query } Kind = Query;
  bool RowSort = false;
  std::string Sql;
  std::vector<std::string> Columns;
  std::vector<TNamedValue> Params;
  std::vector<std::string> Expected;
};

// Turns the type word and value text of a "param" line into a TValue; an unknown type word or a
// date that TryISOToDateTime rejects reaches the throw below, while "int" or "float" text that
// std::stol or std::stod cannot read throws their own std::invalid_argument instead.
TValue ParamValue(const std::string& Type, const std::string& Text, int Line) {
  if (Type == "int") return TValue(std::stol(Text));
  if (Type == "float") return TValue(std::stod(Text));
  if (Type == "text") return TValue(Text);
  if (Type == "null") return TValue();
  if (Type == "date") {
    double D;
    if (VEXA::ServiceValue::TryISOToDateTime(Text, D)) return TValue::DateTime(D);
  }
  throw std::runtime_error(fmt::format("statements.sql line {}: bad parameter", Line));
}

std::vector<TBlock> ReadBlocks(const std::string& Path) {
  std::ifstream F(Path);
  if (!F) throw std::runtime_error("cannot read " + Path);
  std::vector<TBlock> Blocks;
  std::string Line;
  int No = 0;
  TBlock Cur;
  bool In = false, Results = false;
  // Pushes only when a header has been seen, so a run of blank lines adds no empty blocks, and
  // clears Results so the next block starts reading SQL again.
  auto Flush = [&] {
    if (In) Blocks.push_back(Cur);
    Cur = TBlock();
    In = Results = false;
  };
  while (std::getline(F, Line)) {
    ++No;
    if (!Line.empty() && Line.back() == '\r') Line.pop_back();
    if (Line.empty()) {
      Flush();
      continue;
    }
    if (!In) {
      // '#' marks a comment only between blocks; inside a block a '#' line is SQL, or an expected
      // row after "----".
      if (Line[0] == '#') continue;
      In = true;
      Cur.Line = No;
      // Only these four header lines are accepted; any other stops the whole read with its line
      // number.
      if (Line == "statement ok") Cur.Kind = TBlock::StatementOk;
      else if (Line == "statement error") Cur.Kind = TBlock::StatementError;
      else if (Line == "query" || Line == "query rowsort") Cur.Kind = TBlock::Query, Cur.RowSort = Line == "query rowsort";
      else throw std::runtime_error(fmt::format("statements.sql line {}: unknown block \"{}\"", No, Line));
      continue;
    }
    if (Results) {
      Cur.Expected.push_back(Line);
    } else if (Line == "----") {
      Results = true;
    } else if (Line.rfind("param ", 0) == 0) {
      // Example: "param id int 7" gives Name "id", Type "int" and Value "7"; reading past
      // whitespace and then the rest of the line keeps inner spaces, so "param s text a b" gives
      // the text "a b".
      std::istringstream S(Line.substr(6));
      std::string Name, Type, Value;
      S >> Name >> Type;
      std::getline(S >> std::ws, Value);
      Cur.Params.push_back({Name, ParamValue(Type, Value, No)});
    } else if (Line.rfind("columns ", 0) == 0) {
      // Names are split on commas without trimming, so "columns a, b" asks for " b", which
      // IndexOfColumn will not find.
      std::stringstream S(Line.substr(8));
      std::string C;
      while (std::getline(S, C, ',')) Cur.Columns.push_back(C);
    } else {
      Cur.Sql += (Cur.Sql.empty() ? "" : "\r\n") + Line;
    }
  }
  // Keeps the last block when the file does not end with a blank line.
  Flush();
  return Blocks;
}

// Formats a cell the way expected rows are written: null as NULL, an empty string as "(empty)" so
// that it differs from a missing cell, and a date-time in ISO form.
std::string Show(const TValue& V) {
  switch (V.Kind()) {
    case TValueKind::vkNull: return "NULL";
    case TValueKind::vkString: return V.RawText().empty() ? "(empty)" : V.RawText();
    case TValueKind::vkDateTime: return VEXA::ServiceValue::DateTimeToISO(V.AsDateTime());
    default: return V.AsString();
  }
}

class Statements : public ::testing::TestWithParam<TBackend> {};

}  // namespace

INSTANTIATE_TEST_SUITE_P(Backends, Statements, ::testing::Values(TBackend::SQLite, TBackend::PostgreSQL),
                         [](const auto& I) { return BackendName(I.param); });

TEST_P(Statements, EveryStatementGivesTheExpectedRows) {
  TServerHarness H(GetParam());
  ZOR_REQUIRE_BACKEND(H);
  const auto Blocks = ReadBlocks(std::string(VEXA_TEST_DATA_DIR) + "/statements.sql");
  // A file missing most of its blocks, for example one misread into a few huge blocks, fails here
  // instead of passing with little checked.
  ASSERT_GT(Blocks.size(), 50u);
  for (const TBlock& B : Blocks) {
    SCOPED_TRACE(fmt::format("statements.sql line {}: {}", B.Line, B.Sql.substr(0, 70)));
    if (B.Kind != TBlock::Query) {
      bool Failed = false;
      std::string Why;
      try {
        // Statement blocks are sent alone through LegacyExecSQL, and only whether the call throws
        // is checked against "statement ok" or "statement error"; the thrown message goes into the
        // failure text.
        H.Call("LegacyDataSvc", "LegacyExecSQL", {{"SQLArray", TValue::Array({LegacySQL(B.Sql, B.Params)})}});
      } catch (const SysUtils::Exception& E) {
        Failed = true;
        Why = E.Message();
      }
      EXPECT_EQ(Failed, B.Kind == TBlock::StatementError) << Why;
      continue;
    }
    VEXA::DataStream::TDataTable T;
    try {
      T = VEXA::DataStream::DecodeDataStream(
          H.Call("LegacyDataSvc", "GetLegacyData", {{"LegacySQL", LegacySQL(B.Sql, B.Params)}}).Result().RawText());
    } catch (const SysUtils::Exception& E) {
      // A call or decode error fails this block only; the loop goes on with the next one.
      ADD_FAILURE() << E.ClassName() << ": " << E.Message();
      continue;
    }
    std::vector<int> Cols;
    // Without a "columns" line every column is compared, in the table's order.
    if (B.Columns.empty())
      for (std::size_t C = 0; C < T.Columns.size(); ++C) Cols.push_back(static_cast<int>(C));
    for (const auto& Name : B.Columns) {
      Cols.push_back(T.IndexOfColumn(Name));
      EXPECT_GE(Cols.back(), 0) << "no column " << Name;
      // A missing column is reported and left out, so the rows are still built from the columns
      // that were found.
      if (Cols.back() < 0) Cols.pop_back();
    }
    std::vector<std::string> Got;
    for (const auto& Row : T.Rows) {
      std::string S;
      for (std::size_t K = 0; K < Cols.size(); ++K)
        S += (K ? " | " : "") + Show(Row[static_cast<std::size_t>(Cols[K])]);
      Got.push_back(S);
    }
    std::vector<std::string> Want = B.Expected;
    // Sorting both sides compares the rows as a multiset, for queries whose row order is not
    // fixed.
    if (B.RowSort) {
      std::sort(Got.begin(), Got.end());
      std::sort(Want.begin(), Want.end());
    }
    EXPECT_EQ(Got, Want);
  }
}
