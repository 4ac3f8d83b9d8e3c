#pragma once
// The ratio line the layer-against-baseline benchmarks print at the end: the console report is
// kept as usual, and the real time per iteration of each benchmark is remembered by name.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace BenchRatio {

class TRatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& Runs) override {
    for (const Run& R : Runs)
      if (R.run_type == Run::RT_Iteration && R.iterations > 0) FTimes[R.benchmark_name()] = R.GetAdjustedRealTime();
    ConsoleReporter::ReportRuns(Runs);
  }

  // "<Measured> <Baseline> ratio 1.52x (target within 2x: met)"; nothing when either did not run
  // (a filter on the command line left it out).
  void PrintRatio(const char* Measured, const char* Baseline, double Target) const {
    auto M = FTimes.find(Measured), B = FTimes.find(Baseline);
    if (M == FTimes.end() || B == FTimes.end() || B->second <= 0) return;
    const double X = M->second / B->second;
    std::printf("%-20s %-20s ratio %.2fx (target within %gx: %s)\n", Measured, Baseline, X, Target,
                X <= Target ? "met" : "NOT met");
  }

 private:
  std::map<std::string, double> FTimes;
};

}  // namespace BenchRatio
