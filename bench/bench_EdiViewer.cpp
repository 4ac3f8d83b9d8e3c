// The EDI viewer's work on a large 271 eligibility response (about 20 MB, generated here): the
// flat-file parse alone, and the parse followed by the viewer's display tree (HL hierarchy and
// captions collected by the frame). A summary prints both in MB/s (best run, thread CPU time) and the cost of
// the tree as a ratio to the parse alone.
#include "EDIViewer/ANSI.X12.v5010.EDIViewer.Formats.ZorLib.h"
#include "EDIViewer/VEXA.EDIViewer.Frame.h"
#include "Shared/Main/ANSI.X12.v5010.t271.Eligibility.h"

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <algorithm>
#include <ctime>
#include <string>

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

// Thread CPU time: the machine may be busy with other work.
double Now() {
  timespec T{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &T);
  return static_cast<double>(T.tv_sec) + static_cast<double>(T.tv_nsec) * 1e-9;
}

void BM_FlatFileParse(benchmark::State& State) {
  const std::string& Text = Interchange();
  for (auto _ : State) {
    const double T0 = Now();
    auto File = TVEXAFlatFile::Create<TANSIX12v5010_271>();
    File->ReadFromString(Text);
    benchmark::DoNotOptimize(File->RecordCount());
    Best().ParseSeconds = std::min(Best().ParseSeconds, Now() - T0);
    Best().Records = static_cast<size_t>(File->RecordCount());
  }
  State.SetBytesProcessed(static_cast<int64_t>(State.iterations() * Text.size()));
}

void BM_ParseAndDisplayTree(benchmark::State& State) {
  const std::string& Text = Interchange();
  ANSI::X12::v5010::EDIViewer::Formats::ZorLib::Register();
  auto* Format = VEXA::EDIViewer::Format::VEXAEDIViewerFormatList().FindByName("ANSI X12 5010 271");
  for (auto _ : State) {
    const double T0 = Now();
    auto File = TVEXAFlatFile::Create<TANSIX12v5010_271>();
    File->ReadFromString(Text);
    VEXA::EDIViewer::Frame::TfraVEXAEDIViewerFrame Frame;
    Format->GetDisplayRecords(File.get(), &Frame);
    benchmark::DoNotOptimize(Frame.DisplayRecords().size());
    Best().TreeSeconds = std::min(Best().TreeSeconds, Now() - T0);
    Best().DisplayRecords = Frame.DisplayRecords().size();
  }
  State.SetBytesProcessed(static_cast<int64_t>(State.iterations() * Text.size()));
  ANSI::X12::v5010::EDIViewer::Formats::ZorLib::Unregister();
}

BENCHMARK(BM_FlatFileParse)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_ParseAndDisplayTree)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  const TBest& B = Best();
  const double MB = static_cast<double>(Interchange().size()) / (1 << 20);
  fmt::print("\n271 response: {:.1f} MB, {} segments, {} display records\n", MB, B.Records, B.DisplayRecords);
  fmt::print("flat-file parse alone     {:8.1f} MB/s  (best {:.0f} ms)\n", MB / B.ParseSeconds,
             B.ParseSeconds * 1e3);
  fmt::print("parse + display tree      {:8.1f} MB/s  (best {:.0f} ms)\n", MB / B.TreeSeconds,
             B.TreeSeconds * 1e3);
  fmt::print("ratio (parse + tree) / parse alone: {:.2f}x\n", B.TreeSeconds / B.ParseSeconds);
  return 0;
}
