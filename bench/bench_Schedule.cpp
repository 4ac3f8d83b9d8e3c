// The appointment book's recurrence test and superbill printing:
//   recurs    RecursOnDay for 1,000 events (all six kinds) on each of 365 days, beside a loop that
//             computes the weekday of the same dates (target: within 5x of it);
//   pages     100 superbill pages (a 70-item definition in columns) drawn into one PDF; the resident
//             memory after page 10 and after page 100 shows whether it grows per page.
#include "VEXAShared/RTL/DateUtils.h"
#include "bench/BenchRatio.h"
#include "domain/uAppointmentInclude.h"
#include "domain/uSuperbillReport.h"
#include "printing/VEXA.Printing.h"

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <vector>

namespace {

using namespace uAppointmentInclude;

// Each iteration makes 1,000 × 365 = 365,000 calls; both schedule benchmarks use the same count,
// so their items/s compare directly.
constexpr int EventCount = 1000;
constexpr int DayCount = 365;

// Holds exactly the arguments RecursOnDay takes, so the baseline and the real loop walk the same
// data.
struct TEvent {
  double Start, End;
  const char* Kind;
  TOnDayArray Days;
  int DayNum, DayQualifier, WeekNum, MonthNum, YearInterval;
};

// Builds the events deterministically. The kinds come in turn from A to F, and the starts fall
// within 90 days of January 1, 2024.
std::vector<TEvent> MakeEvents() {
  static const char* const Kinds[] = {"A", "B", "C", "D", "E", "F"};
  std::vector<TEvent> Events;
  const double Base = DateUtils::EncodeDate(2024, 1, 1);
  for (int I = 0; I < EventCount; ++I) {
    TEvent E{};
    E.Start = Base + (I % 90);
    E.End = I % 3 == 0 ? 0 : E.Start + 200 + I % 150;
    E.Kind = Kinds[I % 6];
    // Day D is set when (I + D) is divisible by 3; for example, I = 1 sets days 2 and 5.
    for (int D = 0; D < 7; ++D) E.Days[size_t(D)] = (I + D) % 3 == 0;
    // Kind F gets DayNum 0 to 6, and every other kind gets 1 to 28.
    E.DayNum = E.Kind[0] == 'F' ? I % 7 : 1 + I % 28;
    E.DayQualifier = 1 + I % 7;
    E.WeekNum = 1 + I % 3;
    E.MonthNum = 1 + I % 12;
    E.YearInterval = 1 + I % 2;
    Events.push_back(E);
  }
  return Events;
}

void BM_WeekdayBaseline(benchmark::State& State) {
  const auto Events = MakeEvents();
  const double First = DateUtils::EncodeDate(2024, 3, 1);
  for (auto _ : State) {
    long Sum = 0;
    for (const TEvent& E : Events)
      for (int D = 0; D < DayCount; ++D) Sum += DateUtils::DayOfWeek(First + D) + (E.Start > 0);
    benchmark::DoNotOptimize(Sum);
  }
  State.SetItemsProcessed(State.iterations() * EventCount * DayCount);
}

void BM_RecursOnDay(benchmark::State& State) {
  const auto Events = MakeEvents();
  const double First = DateUtils::EncodeDate(2024, 3, 1);
  for (auto _ : State) {
    long Hits = 0;
    for (const TEvent& E : Events)
      for (int D = 0; D < DayCount; ++D)
        Hits += RecursOnDay(E.Start, E.End, E.Kind, E.Days, E.DayNum, E.DayQualifier, E.WeekNum, E.MonthNum,
                            E.YearInterval, First + D);
    benchmark::DoNotOptimize(Hits);
  }
  State.SetItemsProcessed(State.iterations() * EventCount * DayCount);
}

// Reads the second field of /proc/self/statm, the resident page count, and scales it by the page
// size in KB; for example, 1,000 pages of 4,096 bytes give 4,000 KB.
long ResidentKB() {
  std::ifstream In("/proc/self/statm");
  long Size = 0, Resident = 0;
  In >> Size >> Resident;
  return Resident * (::sysconf(_SC_PAGESIZE) / 1024);
}

void BM_SuperbillPages100(benchmark::State& State) {
  // Five groups of 14 items make the 70-item definition.
  uSuperbillInclude::TSuperbillDefinition Def;
  Def.Title = "Office Visit Form";
  Def.ShowSignature = Def.ShowRecall = Def.ShowInsuranceDetails = true;
  for (int G = 0; G < 5; ++G) {
    uSuperbillInclude::TSuperbillGroup Group;
    Group.Name = "Group " + std::to_string(G + 1);
    for (int I = 0; I < 14; ++I) Group.Items.push_back({"992" + std::to_string(10 + I), "Office visit, level " + std::to_string(I)});
    Def.Groups.push_back(std::move(Group));
  }
  uSuperbillReport::TSuperbillPageData Data;
  Data.PracticeName = "Willow Creek Family Medicine";
  Data.HasPatient = Data.HasAging = true;
  Data.PatientName = "Château-Villeneuve-Å, Marie-Éléonore Anne-Sophie";
  Data.PrintedLine = "Printed: Friday, Mar 8, 2024 at 4:05 PM";
  const std::string File = (std::filesystem::temp_directory_path() / ("zor-bench-sb-" + std::to_string(::getpid()) + ".pdf")).string();
  long Growth = 0, At10 = 0;
  for (auto _ : State) {
    // The writer reopens the same path each iteration; the file is removed once after all
    // iterations.
    VEXA::Printing::TPdfWriter Writer(File);
    for (int P = 1; P <= 100; ++P) {
      // Each page gets its own number, from 1000000001 to 1000000100.
      Data.SuperbillNumber = std::to_string(1000000000 + P);
      uSuperbillReport::DrawSuperbill(Data, Def, [&](const VEXA::Printing::TPage& Page) { Writer.AddPage(Page); });
      // Resident size is sampled after page 10 and again after page 100, before Close, so Growth
      // covers pages 11 to 100 and not the writer's closing work.
      if (P == 10) At10 = ResidentKB();
    }
    Growth = ResidentKB() - At10;
    Writer.Close();
  }
  std::filesystem::remove(File);
  // Both counters reflect the last iteration only.
  State.counters["rss_growth_kb_pages_10_to_100"] = static_cast<double>(Growth);
  State.counters["peak_rss_kb"] = static_cast<double>(ResidentKB());
  State.SetItemsProcessed(State.iterations() * 100);
}

BENCHMARK(BM_WeekdayBaseline)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RecursOnDay)->Unit(benchmark::kMillisecond);
// Fixed at three iterations, since each one writes a whole 100-page PDF.
BENCHMARK(BM_SuperbillPages100)->Unit(benchmark::kMillisecond)->Iterations(3);


}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  BenchRatio::TRatioReporter Reporter;
  benchmark::RunSpecifiedBenchmarks(&Reporter);
  Reporter.PrintRatio("BM_RecursOnDay", "BM_WeekdayBaseline", 5);
  benchmark::Shutdown();
  return 0;
}
