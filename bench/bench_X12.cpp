// Reading a large X12 5010 interchange (a 271 eligibility response of about 20 MB, generated
// here), visiting every element of every segment, and writing it back, beside a plain memory scan
// of the same bytes. A summary with MB/s (best run, thread CPU time), the ratio to the scan and
// the memory used follows the table. The parse is timed from text already in memory, read by one
// file object after another (its blocks reused) and by a new file object each time.

#include "Shared/Main/ANSI.X12.v5010.Include.Shared.h"

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include "bench/BenchClock.h"
#include "bench/BenchMemory.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <string>

using namespace ANSI::X12::v5010::Include::Shared;
using namespace VEXA::FlatFile;

namespace {

// A subset of the 271 segments, declared as the segment catalogue declares them.
#define BENCH_SEGMENT(Name, ID, Table)                 \
  class Name : public TANSIX12v5010Record {            \
    VEXA_X12_SEGMENT(Name, ID)                         \
  protected:                                           \
    void DefineFields() override { DefineFieldTable(Table); } \
  };

constexpr TClaimFieldDef kBHT[] = {X12Fld(2, "Hierarchical Structure Code", 4, 4),
                                   X12Fld(3, "Transaction Set Purpose Code", 2, 2),
                                   X12Fld(4, "Reference Identification", 1, 50),
                                   X12DateLong(5, "Date", 8, 8),
                                   X12Time(6, "Time", 4, 8)};
constexpr TClaimFieldDef kHL[] = {X12Fld(2, "Hierarchical ID Number", 1, 12), X12Fld(3, "Hierarchical Parent ID Number", 1, 12),
                                  X12Fld(4, "Hierarchical Level Code", 1, 2), X12Fld(5, "Hierarchical Child Code", 1, 1)};
constexpr TClaimFieldDef kTRN[] = {X12Fld(2, "Trace Type Code", 1, 2), X12Fld(3, "Reference Identification", 1, 50),
                                   X12Fld(4, "Originating Company Identifier", 10, 10),
                                   X12Fld(5, "Reference Identification 1", 1, 50)};
constexpr TClaimFieldDef kNM1[] = {X12Fld(2, "Entity Identifier Code", 2, 3),
                                   X12Fld(3, "Entity Type Qualifier", 1, 1),
                                   X12Fld(4, "Name Last or Organization Name", 1, 60).Valid(kX12AlphaSD),
                                   X12Fld(5, "Name First", 1, 35).Valid(kX12AlphaSD),
                                   X12Fld(6, "Name Middle", 1, 25).Valid(kX12AlphaSD),
                                   X12Fld(7, "Name Prefix", 1, 10).Valid(kX12AlphaSD),
                                   X12Fld(8, "Name Suffix", 1, 10).Valid(kX12AlphaSD),
                                   X12Fld(9, "Identification Code Qualifier", 1, 2),
                                   X12Fld(10, "Identification Code", 2, 80).Valid(kX12AlphaNum)};
constexpr TClaimFieldDef kREF[] = {X12Fld(2, "Reference Identification Qualifier", 2, 3),
                                   X12Fld(3, "Reference Identification", 1, 50), X12Fld(4, "Description", 1, 80)};
constexpr TClaimFieldDef kN3[] = {X12Fld(2, "Address Information 1", 1, 55).Valid(kX12AlphaNumSD),
                                  X12Fld(3, "Address Information 2", 1, 55).Valid(kX12AlphaNumSD)};
constexpr TClaimFieldDef kN4[] = {X12Fld(2, "City Name", 2, 30), X12Fld(3, "State or Province Code", 2, 2),
                                  X12Fld(4, "Postal Code", 3, 15)};
constexpr TClaimFieldDef kDMG[] = {X12Fld(2, "Date Time Period Format Qualifier", 2, 3),
                                   X12DateLong(3, "Date Time Period", 1, 35), X12Fld(4, "Gender Code", 1, 1)};
constexpr TClaimFieldDef kDTP[] = {X12Fld(2, "Date/Time Qualifier", 3, 3),
                                   X12Fld(3, "Date Time Period Format Qualifier", 2, 3),
                                   X12DateLong(4, "Date Time Period", 1, 35).Class(&TANSIX12v5010Field::Class)};
constexpr TClaimFieldDef kEB03[] = {X12Fld(1, "Value 1", 1, 2), X12Fld(2, "Value 2", 1, 2), X12Fld(3, "Value 3", 1, 2),
                                    X12Fld(4, "Value 4", 1, 2), X12Fld(5, "Value 5", 1, 2), X12Fld(6, "Value 6", 1, 2),
                                    X12Fld(7, "Value 7", 1, 2), X12Fld(8, "Value 8", 1, 2), X12Fld(9, "Value 9", 1, 2),
                                    X12Fld(10, "Value 10", 1, 2)};
constexpr TClaimFieldDef kEB13[] = {X12Fld(1, "Product/Service ID Qualifier", 2, 2), X12Fld(2, "Product/Service ID", 1, 48),
                                    X12Fld(3, "Procedure Modifier 1", 2, 2), X12Fld(4, "Procedure Modifier 2", 2, 2),
                                    X12Fld(5, "Procedure Modifier 3", 2, 2), X12Fld(6, "Procedure Modifier 4", 2, 2),
                                    X12Fld(7, "Description", 1, 80), X12Fld(8, "Product/Service ID 1", 1, 48)};
constexpr TClaimFieldDef kEB[] = {
    X12Fld(2, "Eligibility or Benefit Information Code", 1, 2),
    X12Fld(3, "Coverage Level Code", 3, 3),
    X12Fld(4, "Service Type Code", 0, 0).Composite(kEB03, kX12RepetitionSeparator),
    X12Fld(5, "Insurance Type Code", 1, 3),
    X12Fld(6, "Plan Coverage Description", 1, 50),
    X12Fld(7, "Time Period Qualifier", 1, 2),
    X12Monetary(8, "Monetary Amount", 1, 18),
    X12Fld(9, "Percent", 1, 10),
    X12Fld(10, "Quantity Qualifier", 2, 2),
    X12Fld(11, "Quantity", 1, 15),
    X12Fld(12, "Yes/No Condition or Response Code 1", 1, 1),
    X12Fld(13, "Yes/No Condition or Response Code 2", 1, 1),
    X12Fld(14, "Composite Medical Procedure Identifier", 0, 0).Composite(kEB13, kX12ComponentSeparator),
};
constexpr TClaimFieldDef kMSG[] = {X12Fld(2, "Free-form Message Text", 1, 264)};

BENCH_SEGMENT(TBenchBHT, "BHT", kBHT)
BENCH_SEGMENT(TBenchHL, "HL", kHL)
BENCH_SEGMENT(TBenchTRN, "TRN", kTRN)
BENCH_SEGMENT(TBenchNM1, "NM1", kNM1)
BENCH_SEGMENT(TBenchREF, "REF", kREF)
BENCH_SEGMENT(TBenchN3, "N3", kN3)
BENCH_SEGMENT(TBenchN4, "N4", kN4)
BENCH_SEGMENT(TBenchDMG, "DMG", kDMG)
BENCH_SEGMENT(TBenchDTP, "DTP", kDTP)
BENCH_SEGMENT(TBenchEB, "EB", kEB)
BENCH_SEGMENT(TBenchMSG, "MSG", kMSG)

class TBench271File : public TANSIX12v5010File {
public:
  std::string NeedIndustryIdentifierVersion() const override { return "005010X279A1"; }
  bool IsDataThisFormat(const TFlatFileLines& Lines) const override { return GetFileInfo(Lines).Valid; }

protected:
  void AddClassesToList(TANSIX12RecordClassList& List) override {
    AddEnvelopeClasses(List);
    for (auto C : {TBenchBHT::Class(), TBenchHL::Class(), TBenchTRN::Class(), TBenchNM1::Class(), TBenchREF::Class(),
                   TBenchN3::Class(), TBenchN4::Class(), TBenchDMG::Class(), TBenchDTP::Class(), TBenchEB::Class(),
                   TBenchMSG::Class()})
      List.push_back(C);
  }
};

// One interchange of many subscriber loops, on one line as payers send it.
const std::string& Interchange() {
  static const std::string Text = [] {
    std::string S;
    S.reserve(21 << 20);
    S += "ISA*00*          *00*          *ZZ*PAYERID        *ZZ*PRACTICEID     *240101*1200*^*00501*000000001*0*P*:~";
    S += "GS*HB*PAYER*PRACTICE*20240101*1200*1*X*005010X279A1~ST*271*0001*005010X279A1~";
    S += "BHT*0022*11*REQ0001*20240101*1200~HL*1**20*1~NM1*PR*2*ACME HEALTH PLAN*****PI*842610001~";
    S += "HL*2*1*21*1~NM1*1P*1*WELBY*MARCUS****XX*1234567893~";
    int HL = 3;
    for (int I = 0; S.size() < (20u << 20); ++I, ++HL) {
      S += fmt::format("HL*{}*2*22*0~TRN*2*93175-{:06}*9877281234~", HL, I);
      S += fmt::format("NM1*IL*1*SUBSCRIBER{}*JOHN*Q***MI*W{:09}~REF*6P*GRP{:05}*GOLD GROUP~", I % 97, I, I % 1000);
      S += "N3*1234 MAIN STREET*APT 5~N4*KANSAS CITY*MO*641081234~DMG*D8*19430519*M~DTP*346*D8*20240101~";
      S += "EB*1*IND*30^1^33^35^47^86^88^98^AL^MH*HM*GOLD 123 PLAN~";
      S += "EB*C*IND*30***23*500*****Y~EB*B*IND*98***27*25.50*****N*HC:99213:25~";
      S += "EB*A*IND*A7^A8***27**.2****Y~MSG*PLEASE CONTACT CUSTOMER SERVICE FOR DETAILS~";
      S += "DTP*291*RD8*20240101-20241231~";
    }
    S += "SE*1*0001~GE*1*1~IEA*1*000000001~";
    return S;
  }();
  return Text;
}

struct TSummary {
  double ScanMBs = 0, ParseVisitMBs = 0, NewFileMBs = 0, WriteMBs = 0, ObjectsMBs = 0;
  double ScanFaults = 0, ParseVisitFaults = 0, NewFileFaults = 0;  // minor page faults per iteration (fewest seen)
  size_t Segments = 0, Elements = 0, MemoryBytes = 0, PeakGrowthBytes = 0;
};
TSummary& Summary() {
  static TSummary S;
  return S;
}

using BenchClock::CpuSeconds;
using BenchClock::MBs;

// Minor page faults of the process so far: fresh memory touched for the first time.
long PageFaults() {
  rusage U;
  getrusage(RUSAGE_SELF, &U);
  return U.ru_minflt;
}

double Fewest(double Seen, long Now) { return Seen == 0 ? static_cast<double>(Now) : std::min(Seen, static_cast<double>(Now)); }

// The processor's model name, for comparing figures between machines.
std::string CpuModel() {
  std::ifstream In("/proc/cpuinfo");
  for (std::string Line; std::getline(In, Line);)
    if (Line.rfind("model name", 0) == 0 && Line.find(':') != std::string::npos)
      return Line.substr(Line.find(':') + 2);
  return "unknown";
}

// Visits every element (and every component of a composite) through the string views, without
// making record objects.
size_t VisitAll(TVEXAFlatFile& File, size_t& Elements) {
  size_t Sum = 0, Seen = 0;
  const int Count = File.RecordCount();
  for (int I = 0; I < Count; ++I) {
    File.VisitRecordValues(I, [&](int, int, std::string_view V) {
      Sum += V.size();
      ++Seen;
    });
  }
  Elements += Seen;
  return Sum;
}

void BM_MemoryScan(benchmark::State& State) {
  const std::string& Text = Interchange();
  for (auto _ : State) {
    const long F0 = PageFaults();
    const double T0 = CpuSeconds();
    size_t Count = static_cast<size_t>(std::count(Text.begin(), Text.end(), '*'));
    benchmark::DoNotOptimize(Count);
    const double Secs = CpuSeconds() - T0;
    Summary().ScanFaults = Fewest(Summary().ScanFaults, PageFaults() - F0);
    Summary().ScanMBs = std::max(Summary().ScanMBs, MBs(Text.size(), Secs));
  }
  State.SetBytesProcessed(static_cast<int64_t>(State.iterations() * Text.size()));
}

// One parse and visit; Text is handed over by move (a parse takes its caller's buffer) and the copy
// it came from is made before the clock starts, as the reader of a file would have the text already.
void ParseAndVisitOnce(TVEXAFlatFile& File, std::string Text, double& MBsSeen, double& FaultsSeen) {
  const size_t Size = Text.size();
  const long F0 = PageFaults();
  const double T0 = CpuSeconds();
  File.ReadFromString(std::move(Text));
  size_t Elements = 0;
  size_t Sum = VisitAll(File, Elements);
  benchmark::DoNotOptimize(Sum);
  const double Secs = CpuSeconds() - T0;
  FaultsSeen = Fewest(FaultsSeen, PageFaults() - F0);
  MBsSeen = std::max(MBsSeen, MBs(Size, Secs));
  Summary().Segments = static_cast<size_t>(File.RecordCount());
  Summary().Elements = Elements;
}

// One file object reads interchange after interchange, as a batch of files is read: the blocks of
// the previous parse are reused.
void BM_ParseAndVisit(benchmark::State& State) {
  const std::string& Text = Interchange();
  auto File = TVEXAFlatFile::Create<TBench271File>();
  for (auto _ : State) {
    State.PauseTiming();
    std::string Copy = Text;
    State.ResumeTiming();
    ParseAndVisitOnce(*File, std::move(Copy), Summary().ParseVisitMBs, Summary().ParseVisitFaults);
  }
  State.SetBytesProcessed(static_cast<int64_t>(State.iterations() * Text.size()));
}

// The same with a new file object each time: its blocks are fresh memory.
void BM_ParseAndVisitNewFile(benchmark::State& State) {
  const std::string& Text = Interchange();
  for (auto _ : State) {
    State.PauseTiming();
    std::string Copy = Text;
    auto File = TVEXAFlatFile::Create<TBench271File>();
    State.ResumeTiming();
    ParseAndVisitOnce(*File, std::move(Copy), Summary().NewFileMBs, Summary().NewFileFaults);
    State.PauseTiming();
    File.reset();  // freeing is not part of reading
    State.ResumeTiming();
  }
  State.SetBytesProcessed(static_cast<int64_t>(State.iterations() * Text.size()));
}

void BM_VisitThroughFieldObjects(benchmark::State& State) {
  const std::string& Text = Interchange();
  for (auto _ : State) {
    const double T0 = CpuSeconds();
    auto File = TVEXAFlatFile::Create<TBench271File>();
    File->ReadFromString(Text);
    size_t Sum = 0;
    for (TClaimRecord* R : File->RecordList())
      for (TClaimField* F : R->FieldList()) {
        if (F->SubClaimFields().empty()) Sum += F->GetRawValueView().size();
        for (TClaimField* C : F->SubClaimFields()) Sum += C->GetRawValueView().size();
      }
    benchmark::DoNotOptimize(Sum);
    const double Secs = CpuSeconds() - T0;
    Summary().ObjectsMBs = std::max(Summary().ObjectsMBs, MBs(Text.size(), Secs));
    State.PauseTiming();
    File.reset();
    State.ResumeTiming();
  }
  State.SetBytesProcessed(static_cast<int64_t>(State.iterations() * Text.size()));
}

void BM_WriteBack(benchmark::State& State) {
  const std::string& Text = Interchange();
  auto File = TVEXAFlatFile::Create<TBench271File>();
  File->ReadFromString(Text);
  for (auto _ : State) {
    const double T0 = CpuSeconds();
    std::string Out = File->AsString();
    benchmark::DoNotOptimize(Out.data());
    const double Secs = CpuSeconds() - T0;
    Summary().WriteMBs = std::max(Summary().WriteMBs, MBs(Text.size(), Secs));
  }
  State.SetBytesProcessed(static_cast<int64_t>(State.iterations() * Text.size()));
}

// Heap in use by a parsed and fully visited file (every element read, so every element cache
// exists), not counting the input text; and the growth of the peak resident size while reading
// (working copies included). Runs before the benchmarks so that the peak is this parse's.
void MeasureMemory() {
  const std::string& Text = Interchange();
  malloc_trim(0);
  const long PeakBefore = BenchMemory::PeakRssKB();
  const size_t Before = BenchMemory::HeapInUse();
  auto File = TVEXAFlatFile::Create<TBench271File>();
  File->ReadFromString(Text);
  size_t Elements = 0;
  benchmark::DoNotOptimize(VisitAll(*File, Elements));
  const size_t After = BenchMemory::HeapInUse();
  Summary().MemoryBytes = After > Before ? After - Before : 0;
  Summary().PeakGrowthBytes = static_cast<size_t>(std::max(0L, BenchMemory::PeakRssKB() - PeakBefore)) * 1024;
}

// ZOR_BENCH_X12_FILE names an interchange on disk (a 200 MB 271, say) read once more, as a file:
// the CPU time and the growth of the peak resident size while reading it. Runs after the
// benchmarks, so its peak does not hide theirs.
struct TFileFigures {
  std::string Name;
  double Bytes = 0, Seconds = 0, PeakGrowthBytes = 0;
  int Records = 0;
};
TFileFigures MeasureFile() {
  TFileFigures R;
  const char* Name = std::getenv("ZOR_BENCH_X12_FILE");
  if (Name == nullptr || *Name == 0) return R;
  R.Name = Name;
  malloc_trim(0);
  const long PeakBefore = BenchMemory::PeakRssKB();
  const double T0 = CpuSeconds();
  auto File = TVEXAFlatFile::Create<TBench271File>();
  File->ReadFromFile(Name);
  R.Seconds = CpuSeconds() - T0;
  R.PeakGrowthBytes = static_cast<double>(std::max(0L, BenchMemory::PeakRssKB() - PeakBefore)) * 1024;
  R.Records = File->RecordCount();
  std::ifstream In(Name, std::ios::binary | std::ios::ate);
  R.Bytes = static_cast<double>(In.tellg());
  return R;
}

BENCHMARK(BM_MemoryScan)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParseAndVisit)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParseAndVisitNewFile)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_VisitThroughFieldObjects)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_WriteBack)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  MeasureMemory();
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  const TSummary& S = Summary();
  const double Size = static_cast<double>(Interchange().size());
  fmt::print("\nCPU: {}\n", CpuModel());
  fmt::print("X12 271 interchange: {:.1f} MB, {} segments, {} elements and components\n", Size / (1 << 20),
             S.Segments, S.Elements);
  fmt::print("memory scan           {:9.1f} MB/s\n", S.ScanMBs);
  fmt::print("parse + visit (views) {:9.1f} MB/s  ({:.1f}x slower than the scan)\n", S.ParseVisitMBs,
             S.ParseVisitMBs > 0 ? S.ScanMBs / S.ParseVisitMBs : 0.0);
  fmt::print("page faults per iteration: scan {:.0f}, parse + visit {:.0f}\n", S.ScanFaults, S.ParseVisitFaults);
  fmt::print("parse + visit, a new file object each time {:9.1f} MB/s  ({:.1f}x slower than the scan, {:.0f} page faults)\n",
             S.NewFileMBs, S.NewFileMBs > 0 ? S.ScanMBs / S.NewFileMBs : 0.0, S.NewFileFaults);
  fmt::print("parse + field objects {:9.1f} MB/s\n", S.ObjectsMBs);
  fmt::print("write back (AsString) {:9.1f} MB/s\n", S.WriteMBs);
  fmt::print("memory of the parsed file: {:.1f} MB = {:.2f}x the file size (peak growth while reading {:.1f} MB = {:.2f}x)\n",
             static_cast<double>(S.MemoryBytes) / (1 << 20), static_cast<double>(S.MemoryBytes) / Size,
             static_cast<double>(S.PeakGrowthBytes) / (1 << 20), static_cast<double>(S.PeakGrowthBytes) / Size);
  const TFileFigures F = MeasureFile();
  if (!F.Name.empty() && F.Bytes > 0)
    fmt::print("{}: {:.1f} MB, {} segments, read in {:.2f} s CPU, peak growth while reading {:.1f} MB = {:.2f}x\n",
               F.Name, F.Bytes / (1 << 20), F.Records, F.Seconds, F.PeakGrowthBytes / (1 << 20),
               F.PeakGrowthBytes / F.Bytes);
  return 0;
}
