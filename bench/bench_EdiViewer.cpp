// The EDI viewer's work on a large 271 eligibility response (about 20 MB, generated here): the
// flat-file parse alone, and the parse followed by the viewer's display tree (HL hierarchy and
// captions collected by the frame). A summary prints both in MB/s (best run, thread CPU time) and the cost of
// the tree as a ratio to the parse alone.
//
// The whole command on a file of any size, against the parse of the same file in the same run:
//   build/bin/bench_EdiViewer --write-271 /tmp/big271.x12 200    # writes a one-line 271 of 200 MB
//   ZOR_BENCH_EDI_FILE=/tmp/big271.x12 build/bin/bench_EdiViewer --benchmark_filter=none
// reads the file three times as the viewer parses it (each in a fresh child process: thread CPU time
// of the read and parse, and the child's peak resident size), runs `zor edi view --json FILE` three
// times with its output discarded (CPU time, user + system, and peak resident size of the process),
// and prints the medians with the command's ratios to the parse and to the file size.
#include "BenchClock.h"
#include "EDIViewer/ANSI.X12.v5010.EDIViewer.Formats.ZorLib.h"
#include "EDIViewer/VEXA.EDIViewer.Frame.h"
#include "Shared/Main/ANSI.X12.v5010.t271.Eligibility.h"

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

extern char** environ;

using namespace VEXA::FlatFile;
using ANSI::X12::v5010::t271::Eligibility::TANSIX12v5010_271;

namespace {

const std::string& Interchange() {
  static const std::string Text = [] {
    std::string S =
        "ISA*00*          *00*          *ZZ*ACMEHEALTH     *ZZ*WELBYPRACTICE  "
        "*240307*1305*^*00501*000004711*0*P*:~\n"
        "GS*HB*ACMEHEALTH*WELBYPRACTICE*20240307*1305*4711*X*005010X279A1~\n"
        "ST*271*0001*005010X279A1~\nBHT*0022*11*REQ0001*20240307*1305~\n"
        "HL*1**20*1~\nNM1*PR*2*ACME HEALTH*****PI*84261~\n"
        "HL*2*1*21*1~\nNM1*1P*1*WELBY*MARCUS****XX*1234567893~\n";
    int HL = 3;
    while (S.size() < 20u * 1024 * 1024) {
      S += fmt::format("HL*{}*2*22*0~\nTRN*2*{}-0815*9877281234~\nNM1*IL*1*DOE*JANE*Q***MI*W{:09}~\n", HL, HL,
                       HL);
      S += "N3*15 ELM STREET*APT 4~\nN4*SPRINGFIELD*IL*62701~\nDMG*D8*19700512*F~\nDTP*346*D8*20240101~\n";
      S += "EB*1*IND*30^1^33^35^47^48^50^86^88^98*HM*GOLD PLAN~\nEB*B*IND*98**GOLD PLAN*27*25~\n";
      S += "EB*C*IND*30****23*500~\nMSG*COPAY APPLIES TO OFFICE VISITS~\n";
      if (HL % 17 == 0) S += "AAA*N**75*C~\n";
      ++HL;
    }
    S += "SE*1*0001~\nGE*1*4711~\nIEA*1*000004711~\n";
    return S;
  }();
  return Text;
}

// A one-line 271 of at least Bytes: one payer, one provider and subscribers with eligibility
// benefits until the size is reached.
std::string OneLine271(size_t Bytes) {
  std::string S =
      "ISA*00*          *00*          *ZZ*PAYERID        *ZZ*PRACTICEID     *240101*1200*^*00501*000000001*0*P*:~"
      "GS*HB*PAYER*PRACTICE*20240101*1200*1*X*005010X279A1~ST*271*0001*005010X279A1~"
      "BHT*0022*11*REQ0001*20240101*1200~HL*1**20*1~NM1*PR*2*ACME HEALTH PLAN*****PI*842610001~"
      "HL*2*1*21*1~NM1*1P*1*WELBY*MARCUS****XX*1234567893~";
  S.reserve(Bytes + 1024);
  for (int I = 0; S.size() < Bytes; ++I)
    fmt::format_to(std::back_inserter(S),
                   "HL*{}*2*22*0~TRN*2*93175-{:06}*9877281234~NM1*IL*1*SUBSCRIBER{}*JOHN*Q***MI*W{:09}~"
                   "REF*6P*GRP{:05}*GOLD GROUP~N3*1234 MAIN STREET*APT 5~N4*KANSAS CITY*MO*641081234~"
                   "DMG*D8*19430519*M~DTP*346*D8*20240101~EB*1*IND*30^1^33^35^47^86^88^98^AL^MH*HM*GOLD 123 PLAN~"
                   "EB*C*IND*30***23*500*****Y~EB*B*IND*98***27*25.50*****N*HC:99213:25~"
                   "EB*A*IND*A7^A8***27**.2****Y~MSG*PLEASE CONTACT CUSTOMER SERVICE FOR DETAILS~"
                   "DTP*291*RD8*20240101-20241231~",
                   I + 3, I, I % 97, I, I % 1000);
  S += "SE*1*0001~GE*1*1~IEA*1*000000001~";
  return S;
}

double Seconds(const timeval& T) { return static_cast<double>(T.tv_sec) + static_cast<double>(T.tv_usec) * 1e-6; }

double Median(std::vector<double> V) {
  std::sort(V.begin(), V.end());
  return V.empty() ? 0 : V[V.size() / 2];
}

// The file the whole command is measured on (ZOR_BENCH_EDI_FILE), measured before the benchmarks
// so that the children start from a small process.
struct TFileFigures {
  std::string Name, Problem;
  double Bytes = 0;
  int Records = 0;
  std::vector<double> ParseCpu, ParsePeakKB, ViewCpu, ViewSystemCpu, ViewPeakKB;
};

// One read and parse of the file in a fresh child: its thread CPU time and the child's peak.
bool ParseInChild(const std::string& Name, TFileFigures& F) {
  int Pipe[2];
  if (pipe(Pipe) != 0) return false;
  const pid_t Pid = fork();
  if (Pid < 0) return false;
  if (Pid == 0) {
    close(Pipe[0]);
    const double T0 = BenchClock::CpuSeconds();
    auto File = TVEXAFlatFile::Create<TANSIX12v5010_271>();
    File->ReadFromFile(Name);
    const double Result[2] = {BenchClock::CpuSeconds() - T0, static_cast<double>(File->RecordCount())};
    const bool Sent = write(Pipe[1], Result, sizeof Result) == static_cast<ssize_t>(sizeof Result);
    _exit(Sent ? 0 : 1);  // no teardown: only the read and parse are timed
  }
  close(Pipe[1]);
  double Result[2] = {};
  const bool Got = read(Pipe[0], Result, sizeof Result) == static_cast<ssize_t>(sizeof Result);
  close(Pipe[0]);
  int Status = 0;
  rusage U{};
  if (wait4(Pid, &Status, 0, &U) != Pid || !Got || !WIFEXITED(Status) || WEXITSTATUS(Status) != 0) return false;
  F.ParseCpu.push_back(Result[0]);
  F.Records = static_cast<int>(Result[1]);
  F.ParsePeakKB.push_back(static_cast<double>(U.ru_maxrss));
  return true;
}

// One run of `zor edi view --json FILE` with its output discarded: CPU time and peak of the process.
bool ViewInChild(const std::string& Zor, const std::string& Name, TFileFigures& F) {
  posix_spawn_file_actions_t Actions;
  posix_spawn_file_actions_init(&Actions);
  posix_spawn_file_actions_addopen(&Actions, 1, "/dev/null", O_WRONLY, 0);
  std::vector<std::string> Args = {Zor, "edi", "view", "--json", Name};
  std::vector<char*> Argv;
  for (std::string& A : Args) Argv.push_back(A.data());
  Argv.push_back(nullptr);
  pid_t Pid = 0;
  const int Rc = posix_spawn(&Pid, Zor.c_str(), &Actions, nullptr, Argv.data(), environ);
  posix_spawn_file_actions_destroy(&Actions);
  if (Rc != 0) return false;
  int Status = 0;
  rusage U{};
  if (wait4(Pid, &Status, 0, &U) != Pid || !WIFEXITED(Status) || WEXITSTATUS(Status) != 0) return false;
  F.ViewCpu.push_back(Seconds(U.ru_utime) + Seconds(U.ru_stime));
  F.ViewSystemCpu.push_back(Seconds(U.ru_stime));
  F.ViewPeakKB.push_back(static_cast<double>(U.ru_maxrss));
  return true;
}

TFileFigures MeasureFile() {
  TFileFigures F;
  const char* Name = std::getenv("ZOR_BENCH_EDI_FILE");
  if (Name == nullptr || *Name == 0) return F;
  F.Name = Name;
  std::error_code E;
  F.Bytes = static_cast<double>(std::filesystem::file_size(F.Name, E));
  if (E) {
    F.Problem = "cannot read " + F.Name;
    return F;
  }
  // zor sits beside this program (both in the build's bin folder).
  const std::string Zor = (std::filesystem::read_symlink("/proc/self/exe", E).parent_path() / "zor").string();
  for (int Run = 0; Run < 3 && F.Problem.empty(); ++Run) {
    if (!ParseInChild(F.Name, F)) F.Problem = "the parse of " + F.Name + " failed";
    else if (!ViewInChild(Zor, F.Name, F)) F.Problem = Zor + " edi view --json " + F.Name + " failed";
  }
  return F;
}

void PrintFile(const TFileFigures& F) {
  if (F.Name.empty()) return;
  if (!F.Problem.empty()) {
    fmt::print("\n{}\n", F.Problem);
    return;
  }
  const double MB = F.Bytes / (1 << 20), Parse = Median(F.ParseCpu), View = Median(F.ViewCpu);
  const double ParsePeak = Median(F.ParsePeakKB) * 1024, ViewPeak = Median(F.ViewPeakKB) * 1024;
  fmt::print("\n{}: {:.1f} MB, {} segments (medians of 3 runs, each in a fresh process)\n", F.Name, MB, F.Records);
  fmt::print("parse alone               {:6.2f} s CPU, peak {:7.1f} MB = {:.2f}x the file\n", Parse,
             ParsePeak / (1 << 20), ParsePeak / F.Bytes);
  fmt::print("zor edi view --json       {:6.2f} s CPU = {:.2f}x the parse, peak {:7.1f} MB = {:.2f}x the file\n", View,
             View / Parse, ViewPeak / (1 << 20), ViewPeak / F.Bytes);
  // The system part (page faults, reading the file) swings most when the machine is busy.
  std::string Runs;
  for (size_t I = 0; I < F.ViewCpu.size(); ++I)
    Runs += fmt::format("{}{:.2f} s ({:.2f} s system)", I ? ", " : "", F.ViewCpu[I], F.ViewSystemCpu[I]);
  fmt::print("  zor runs: {}; parse runs: {:.2f} s\n", Runs, fmt::join(F.ParseCpu, " s, "));
}

struct TBest {
  double ParseSeconds = 1e300;
  double TreeSeconds = 1e300;
  size_t Records = 0;
  size_t DisplayRecords = 0;
};
TBest& Best() {
  static TBest B;
  return B;
}

void BM_FlatFileParse(benchmark::State& State) {
  const std::string& Text = Interchange();
  for (auto _ : State) {
    const double T0 = BenchClock::CpuSeconds();
    auto File = TVEXAFlatFile::Create<TANSIX12v5010_271>();
    File->ReadFromString(Text);
    benchmark::DoNotOptimize(File->RecordCount());
    Best().ParseSeconds = std::min(Best().ParseSeconds, BenchClock::CpuSeconds() - T0);
    Best().Records = static_cast<size_t>(File->RecordCount());
  }
  State.SetBytesProcessed(static_cast<int64_t>(State.iterations() * Text.size()));
}

void BM_ParseAndDisplayTree(benchmark::State& State) {
  const std::string& Text = Interchange();
  ANSI::X12::v5010::EDIViewer::Formats::ZorLib::Register();
  auto* Format = VEXA::EDIViewer::Format::VEXAEDIViewerFormatList().FindByName("ANSI X12 5010 271");
  for (auto _ : State) {
    const double T0 = BenchClock::CpuSeconds();
    auto File = TVEXAFlatFile::Create<TANSIX12v5010_271>();
    File->ReadFromString(Text);
    VEXA::EDIViewer::Frame::TfraVEXAEDIViewerFrame Frame;
    Format->GetDisplayRecords(File.get(), &Frame);
    benchmark::DoNotOptimize(Frame.DisplayRecords().size());
    Best().TreeSeconds = std::min(Best().TreeSeconds, BenchClock::CpuSeconds() - T0);
    Best().DisplayRecords = Frame.DisplayRecords().size();
  }
  State.SetBytesProcessed(static_cast<int64_t>(State.iterations() * Text.size()));
  ANSI::X12::v5010::EDIViewer::Formats::ZorLib::Unregister();
}

BENCHMARK(BM_FlatFileParse)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_ParseAndDisplayTree)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 3 && std::strcmp(argv[1], "--write-271") == 0) {
    const double MB = argc >= 4 ? std::atof(argv[3]) : 200;
    const std::string Text = OneLine271(static_cast<size_t>(MB * (1 << 20)));
    std::ofstream Out(argv[2], std::ios::binary);
    Out.write(Text.data(), static_cast<std::streamsize>(Text.size()));
    if (!Out.flush()) {
      fmt::print(stderr, "cannot write {}\n", argv[2]);
      return 1;
    }
    fmt::print("{}: {} bytes\n", argv[2], Text.size());
    return 0;
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  const TFileFigures File = MeasureFile();
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  const TBest& B = Best();
  if (B.Records > 0) {
    const double MB = static_cast<double>(Interchange().size()) / (1 << 20);
    fmt::print("\n271 response: {:.1f} MB, {} segments, {} display records\n", MB, B.Records, B.DisplayRecords);
    fmt::print("flat-file parse alone     {:8.1f} MB/s  (best {:.0f} ms)\n", MB / B.ParseSeconds,
               B.ParseSeconds * 1e3);
    fmt::print("parse + display tree      {:8.1f} MB/s  (best {:.0f} ms)\n", MB / B.TreeSeconds,
               B.TreeSeconds * 1e3);
    fmt::print("ratio (parse + tree) / parse alone: {:.2f}x\n", B.TreeSeconds / B.ParseSeconds);
  }
  PrintFile(File);
  return 0;
}
