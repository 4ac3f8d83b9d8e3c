// Reading a large HL7 v2.5.1 batch (about 20 MB, some 100,000 segments of lab results, generated
// here) and visiting every field and component of every segment, beside a plain count of the
// field separator over the same bytes; writing it back; and recognising the file once its lines
// are loaded. A summary with MB/s (best run, thread CPU time), the ratio to the scan and the memory
// used follows the table.

#include "hl7/VEXA.HL7.v231.h"
#include "hl7/VEXA.HL7.v251.h"

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include "bench/BenchClock.h"
#include "bench/BenchMemory.h"

#include <algorithm>
#include <string>

using namespace VEXA::FlatFile;
using VEXA::HL7::v251::TVEXAHL7v251;

namespace {

std::string_view Comment() {
  return "Results reviewed against the patient's prior values; glucose within the reference interval for a "
         "fasting specimen, creatinine stable, calcium normal. Repeat testing is suggested only if clinically "
         "indicated. Reference intervals were established on the current analyser and apply to adults.";
}

// One file of one batch of ORU^R01 results, segments ended with CR as HL7 sends them.
const std::string& Batch() {
  static const std::string Text = [] {
    std::string S;
    S.reserve(21 << 20);
    S += "FHS|^~\\&|LABSYS|ACME LAB|QUILLON|WELBY|20240101120000\rBHS|^~\\&|LABSYS|ACME LAB|QUILLON|WELBY|20240101120000\r";
    int Messages = 0;
    for (int I = 0; S.size() < (20u << 20); ++I, ++Messages) {
      S += fmt::format("MSH|^~\\&|LABSYS|ACME LAB|QUILLON|WELBY|20240101120000||ORU^R01^ORU_R01|MSG{:08}|P|2.5.1\r", I);
      S += fmt::format("PID|1||{:07}^^^QUILLON^MR||PATIENT{}^JOHN^Q^JR||19600101|M|||1234 MAIN ST^APT 5^KANSAS CITY^MO^64108"
                       "||^PRN^PH^^^816^5550147\r",
                       I, I % 97);
      S += "PV1|1|O|CLINIC^101^1|||||1234567893^WELBY^MARCUS\r";
      S += fmt::format("ORC|RE|ORD{:07}^QUILLON|LAB{:07}^ACME||CM\r", I, I);
      S += fmt::format("OBR|1|ORD{:07}^QUILLON|LAB{:07}^ACME|80053^COMPREHENSIVE METABOLIC PANEL^CPT|||20240101080000"
                       "|||||||||1234567893^WELBY^MARCUS||||||20240101110000|||F\r",
                       I, I);
      S += "OBX|1|NM|2345-7^GLUCOSE^LN||95|mg/dL^milligrams per deciliter^UCUM|70-99|N|||F\r";
      S += "OBX|2|NM|2160-0^CREATININE^LN||1.1|mg/dL^milligrams per deciliter^UCUM|0.7-1.3|N|||F\r";
      S += "OBX|3|NM|17861-6^CALCIUM^LN||9.4|mg/dL^milligrams per deciliter^UCUM|8.5-10.5|N|||F\r";
      S += "NTE|1|L|Fasting specimen received at the laboratory within the stability window.\r";
      // Interpretive text as laboratories send it with a panel: long free-text segments, so that
      // the batch has about 100,000 segments for its 20 MB.
      S += "OBX|4|TX|48767-8^ANNOTATION^LN||" + std::string(Comment()) + "||||||F\r";
      S += "NTE|2|L|" + std::string(Comment()) + " " + std::string(Comment()) + "\r";
    }
    S += fmt::format("BTS|{}\rFTS|1\r", Messages);
    return S;
  }();
  return Text;
}

struct TSummary {
  double ScanMBs = 0, ParseVisitMBs = 0, WriteMBs = 0;
  double RecogniseMicros = 1e9;
  size_t Segments = 0, Values = 0, MemoryBytes = 0, PeakGrowthBytes = 0;
};
TSummary& Summary() {
  static TSummary S;
  return S;
}

using BenchClock::CpuSeconds;
using BenchClock::MBs;

// Visits every field (and every component of a composite field) through the string views,
// without making record objects.
size_t VisitAll(TVEXAFlatFile& File, size_t& Values) {
  size_t Sum = 0;
  const int Count = File.RecordCount();
  for (int I = 0; I < Count; ++I) {
    File.VisitRecordValues(I, [&](int, int, std::string_view V) {
      Sum += V.size();
      ++Values;
    });
  }
  return Sum;
}

void BM_MemoryScan(benchmark::State& State) {
  const std::string& Text = Batch();
  for (auto _ : State) {
    const double T0 = CpuSeconds();
    size_t Count = static_cast<size_t>(std::count(Text.begin(), Text.end(), '|'));
    benchmark::DoNotOptimize(Count);
    const double Secs = CpuSeconds() - T0;
    Summary().ScanMBs = std::max(Summary().ScanMBs, MBs(Text.size(), Secs));
  }
  State.SetBytesProcessed(static_cast<int64_t>(State.iterations() * Text.size()));
}

void BM_ParseAndVisit(benchmark::State& State) {
  const std::string& Text = Batch();
  for (auto _ : State) {
    const double T0 = CpuSeconds();
    auto File = TVEXAFlatFile::Create<TVEXAHL7v251>();
    File->ReadFromString(Text);
    size_t Values = 0;
    size_t Sum = VisitAll(*File, Values);
    benchmark::DoNotOptimize(Sum);
    const double Secs = CpuSeconds() - T0;
    Summary().ParseVisitMBs = std::max(Summary().ParseVisitMBs, MBs(Text.size(), Secs));
    Summary().Segments = static_cast<size_t>(File->RecordCount());
    Summary().Values = Values;
    State.PauseTiming();
    File.reset();  // freeing is not part of reading
    State.ResumeTiming();
  }
  State.SetBytesProcessed(static_cast<int64_t>(State.iterations() * Text.size()));
}

void BM_WriteBack(benchmark::State& State) {
  const std::string& Text = Batch();
  auto File = TVEXAFlatFile::Create<TVEXAHL7v251>();
  File->ReadFromString(Text);
  for (auto _ : State) {
    const double T0 = CpuSeconds();
    std::string Out = File->AsHL7Text();
    benchmark::DoNotOptimize(Out.data());
    const double Secs = CpuSeconds() - T0;
    Summary().WriteMBs = std::max(Summary().WriteMBs, MBs(Text.size(), Secs));
  }
  State.SetBytesProcessed(static_cast<int64_t>(State.iterations() * Text.size()));
}

// Both models asked, as the viewer asks its formats, on lines already loaded.
void BM_Recognise(benchmark::State& State) {
  static TFlatFileLines Lines = [] {
    TFlatFileLines L;
    L.SetText(Batch());
    return L;
  }();
  for (auto _ : State) {
    const double T0 = CpuSeconds();
    bool V251 = TVEXAHL7v251::IsHL7Data(Lines);
    bool V231 = VEXA::HL7::v231::TVEXAHL7::IsHL7Data(Lines);
    benchmark::DoNotOptimize(V251);
    benchmark::DoNotOptimize(V231);
    const double Secs = CpuSeconds() - T0;
    Summary().RecogniseMicros = std::min(Summary().RecogniseMicros, Secs * 1e6);
    if (!V251 || V231) State.SkipWithError("the batch was not recognised as v2.5.1 only");
  }
}

// Heap in use by a parsed and fully visited file, not counting the input text; and the growth of
// the peak resident size while reading (working copies included). Runs before the benchmarks so
// that the peak is this parse's.
void MeasureMemory() {
  const std::string& Text = Batch();
  malloc_trim(0);
  const long PeakBefore = BenchMemory::PeakRssKB();
  const size_t Before = BenchMemory::HeapInUse();
  auto File = TVEXAFlatFile::Create<TVEXAHL7v251>();
  File->ReadFromString(Text);
  size_t Values = 0;
  benchmark::DoNotOptimize(VisitAll(*File, Values));
  const size_t After = BenchMemory::HeapInUse();
  Summary().MemoryBytes = After > Before ? After - Before : 0;
  Summary().PeakGrowthBytes = static_cast<size_t>(std::max(0L, BenchMemory::PeakRssKB() - PeakBefore)) * 1024;
}

BENCHMARK(BM_MemoryScan)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParseAndVisit)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteBack)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Recognise)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  (void)Batch();  // generated before any measurement
  MeasureMemory();
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  const TSummary& S = Summary();
  const double Size = static_cast<double>(Batch().size());
  fmt::print("\nHL7 v2.5.1 batch: {:.1f} MB, {} segments, {} fields and components\n", Size / (1 << 20), S.Segments,
             S.Values);
  fmt::print("memory scan           {:9.1f} MB/s\n", S.ScanMBs);
  fmt::print("parse + visit (views) {:9.1f} MB/s  ({:.1f}x slower than the scan)\n", S.ParseVisitMBs,
             S.ParseVisitMBs > 0 ? S.ScanMBs / S.ParseVisitMBs : 0.0);
  fmt::print("write back (CR)       {:9.1f} MB/s\n", S.WriteMBs);
  fmt::print("recognition (both models, lines loaded) {:.1f} us\n", S.RecogniseMicros);
  fmt::print("memory of the parsed file: {:.1f} MB = {:.2f}x the file size (peak growth while reading {:.1f} MB = {:.2f}x)\n",
             static_cast<double>(S.MemoryBytes) / (1 << 20), static_cast<double>(S.MemoryBytes) / Size,
             static_cast<double>(S.PeakGrowthBytes) / (1 << 20), static_cast<double>(S.PeakGrowthBytes) / Size);
  return 0;
}
