// CSV write+read of 100,000 rows and persistent-text write+read of 100,000 addresses, each beside a
// plain copy of the same bytes in the same run. The ratios (format time / copy time) follow the table.

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "Shared/Main/Common.PersistentObjects.h"
#include "VEXAShared/VEXA.CSV.Reader.h"
#include "VEXAShared/VEXA.CSV.Writer.h"

using namespace VEXA::CSV::Reader;
using namespace VEXA::CSV::Writer;
using namespace VEXA::PersistentObjects;
using Common::PersistentObjects::TAddressList;

namespace {

// The CSV rows and the addresses use the same count, so each copy baseline sizes itself from text
// built with this count.
constexpr int RowCount = 100000;

// Each row has fields that need quoting: a quote in Street, a CRLF in City on every tenth row (I =
// 0, 10, 20...), and Balance as I * 1.25 with two decimals, e.g. I = 3 gives "3.75"; Street for I
// = 100 is "123 Main St, Apt \"B\"" since 100 % 97 = 3.
std::vector<std::string> Row(int I) {
  return {std::to_string(I), "Patient " + std::to_string(I),
          "12" + std::to_string(I % 97) + " Main St, Apt \"B\"", I % 10 == 0 ? "two\r\nlines" : "Mobile",
          fmt::format("{:.2f}", I * 1.25)};
}

const std::string& CsvText() {
  // Built once, on the first call, with the same header and rows that BM_CsvWriteRead writes, so
  // the copy moves exactly the bytes the work produces.
  static const std::string* Text = [] {
    TVEXACSVWriterString W(5, {"ID", "Name", "Street", "City", "Balance"});
    for (int I = 0; I < RowCount; ++I) W.AddRow(Row(I));
    return new std::string(W.Value());
  }();
  return *Text;
}

void FillAddresses(TAddressList& L) {
  for (int I = 0; I < RowCount; ++I) {
    auto* A = L.Add();
    A->AddressID = I;
    A->AddressType = "Home";
    // Every seventh address from I = 0 has a two-line second line; the ZIP appends 1000 + I %
    // 9000, e.g. I = 0 gives "361041000".
    A->SetValue(std::to_string(100 + I % 900) + " Oak Avenue", I % 7 == 0 ? "Suite\r\n200" : "", "Montgomery",
                "AL", "36104" + std::to_string(1000 + I % 9000));
  }
}

const std::string& AddressText() {
  static const std::string* Text = [] {
    TAddressList L;
    FillAddresses(L);
    // Built once from the same addresses that BM_PersistentTextWriteRead writes, so its size
    // matches that benchmark's text.
    return new std::string(TVEXAPersistentWriterString().WriteObjectToString(L));
  }();
  return *Text;
}

void CopyBytes(benchmark::State& State, const std::string& Src) {
  // Allocated outside the loop so each iteration times only the memcpy.
  std::string Dst(Src.size(), '\0');
  for (auto _ : State) {
    std::memcpy(Dst.data(), Src.data(), Src.size());
    // DoNotOptimize and ClobberMemory keep the compiler from dropping a copy whose result is never
    // read.
    benchmark::DoNotOptimize(Dst.data());
    benchmark::ClobberMemory();
  }
  State.SetBytesProcessed(static_cast<int64_t>(State.iterations()) * static_cast<int64_t>(Src.size()));
}

void BM_CsvWriteRead(benchmark::State& State) {
  std::vector<std::vector<std::string>> Rows;
  // Rows are built before timing, so each iteration covers only writing and reading.
  for (int I = 0; I < RowCount; ++I) Rows.push_back(Row(I));
  size_t Bytes = 0;
  for (auto _ : State) {
    TVEXACSVWriterString W(5, {"ID", "Name", "Street", "City", "Balance"});
    for (const auto& R : Rows) W.AddRow(R);
    TVEXACSVReader Reader;
    Reader.LoadFromString(W.Value(), true);
    size_t Seen = 0;
    // Summing the Street lengths makes every value read feed a result the compiler must keep.
    for (; !Reader.Eof(); Reader.Next()) Seen += Reader.GetValue("Street").size();
    benchmark::DoNotOptimize(Seen);
    // The same on every iteration since the rows do not change; it feeds the bytes-per-second
    // figure.
    Bytes = W.Value().size();
  }
  State.SetBytesProcessed(static_cast<int64_t>(State.iterations()) * static_cast<int64_t>(Bytes));
}

void BM_CsvBaselineCopy(benchmark::State& State) {
  CopyBytes(State, CsvText());
}

void BM_PersistentTextWriteRead(benchmark::State& State) {
  TAddressList Source;
  FillAddresses(Source);
  size_t Bytes = 0;
  for (auto _ : State) {
    std::string Text = TVEXAPersistentWriterString().WriteObjectToString(Source);
    TAddressList Back;
    TVEXAPersistentReaderString().ReadObjectFromString(Text, Back);
    // Each iteration reads into a new, empty list, and its count is kept so the read cannot be
    // optimized away.
    benchmark::DoNotOptimize(Back.Count());
    Bytes = Text.size();
  }
  State.SetBytesProcessed(static_cast<int64_t>(State.iterations()) * static_cast<int64_t>(Bytes));
}

void BM_PersistentTextBaselineCopy(benchmark::State& State) {
  CopyBytes(State, AddressText());
}

BENCHMARK(BM_CsvWriteRead)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CsvBaselineCopy)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PersistentTextWriteRead)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PersistentTextBaselineCopy)->Unit(benchmark::kMillisecond);

// Collects the time per iteration of every run to print the ratios at the end.
class TRatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& Runs) override {
    // CPU time: steadier than wall time on a busy machine.
    for (const auto& R : Runs)
      if (R.iterations > 0) Times[R.benchmark_name()] = R.GetAdjustedCPUTime();
    ConsoleReporter::ReportRuns(Runs);
  }
  void Finalize() override {
    ConsoleReporter::Finalize();
    auto Ratio = [&](const char* Work, const char* Copy) {
      // Skips a pair when either benchmark was filtered out or the copy time is zero; count is
      // checked first, so operator[] never inserts a missing name.
      if (Times.count(Work) && Times.count(Copy) && Times[Copy] > 0)
        fmt::print("{}: {:.1f}x the CPU time of copying the same bytes ({})\n", Work,
                   Times[Work] / Times[Copy], Copy);
    };
    Ratio("BM_CsvWriteRead", "BM_CsvBaselineCopy");
    Ratio("BM_PersistentTextWriteRead", "BM_PersistentTextBaselineCopy");
  }

 private:
  std::map<std::string, double> Times;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  TRatioReporter Reporter;
  // This reporter replaces the default console output; it still prints the table, then the ratios
  // in Finalize.
  benchmark::RunSpecifiedBenchmarks(&Reporter);
  benchmark::Shutdown();
  return 0;
}
