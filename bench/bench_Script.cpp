// The script interpreter beside Lua 5.4 (the lua5.4 program, run in the same process's run): the
// same arithmetic loop of 10 million iterations and the same string loop of one million Pos/Copy
// calls, each timed inside its interpreter (start-up excluded), median of five runs, and the ratio
// ours / Lua. Both sides are timed in processor time. Then compile times of generated 2,000- and
// 4,000-line scripts and their ratio, and apart from them the time to free each compiled program.
//   bench_Script [--runs N] [--compile-only]

#include "ScriptEngine/Interpreter/VEXA.Script.Compiler.h"
#include "ScriptEngine/Interpreter/VEXA.Script.Exec.h"
#include "ScriptEngine/Interpreter/VEXA.Script.StdClasses.h"

#include <algorithm>
#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace VEXA::Script;

// Processor time of this process, the measure Lua's os.clock() gives: on a shared, busy machine the
// wall clock would count the time other programs ran.
double CpuSeconds() {
  timespec T;
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &T);
  return static_cast<double>(T.tv_sec) + static_cast<double>(T.tv_nsec) * 1e-9;
}

double Median(std::vector<double> V) {
  std::sort(V.begin(), V.end());
  return V[V.size() / 2];
}

std::unique_ptr<Ast::TProgram> CompileOrDie(const std::string& Source) {
  Compiler::TScriptCompiler C;
  StdClasses::DeclareStdClasses(C);
  if (!C.Compile(Source)) {
    std::fprintf(stderr, "compile failed: %s\n", C.Messages().empty() ? "import" : C.Messages()[0].Text.c_str());
    std::exit(1);
  }
  return C.TakeProgram();
}

// Seconds of one run of the main block.
double RunOurs(const std::string& Source) {
  auto P = CompileOrDie(Source);
  Exec::TScriptExec E(*P);
  StdClasses::BindStdClasses(E);
  const double T0 = CpuSeconds();
  if (!E.Run()) {
    std::fprintf(stderr, "run failed: %s\n", E.LastError().Message.c_str());
    std::exit(1);
  }
  return CpuSeconds() - T0;
}

// Seconds of the loop in lua5.4, measured by Lua's own clock; -1 when lua5.4 is not there.
double RunLua(const std::string& Loop) {
  const std::string Chunk = "local t0 = os.clock()\n" + Loop + "\nio.write(string.format('%.6f', os.clock() - t0))";
  char Path[] = "/tmp/bench_script_XXXXXX.lua";
  const int Fd = mkstemps(Path, 4);
  if (Fd < 0) return -1;
  FILE* F = fdopen(Fd, "w");
  std::fputs(Chunk.c_str(), F);
  std::fclose(F);
  FILE* P = popen(("lua5.4 " + std::string(Path) + " 2>/dev/null").c_str(), "r");
  double Seconds = -1;
  if (P) {
    if (std::fscanf(P, "%lf", &Seconds) != 1) Seconds = -1;
    pclose(P);
  }
  std::remove(Path);
  return Seconds;
}

void Compare(const char* Name, const std::string& Ours, const std::string& Lua, int Runs) {
  std::vector<double> A, B;
  for (int I = 0; I < Runs; ++I) {
    A.push_back(RunOurs(Ours));
    B.push_back(RunLua(Lua));
  }
  const double MA = Median(A), MB = Median(B);
  if (MB <= 0) {
    std::printf("%-28s ours %8.1f ms   lua5.4 not available\n", Name, MA * 1000);
    return;
  }
  std::printf("%-28s ours %8.1f ms   lua5.4 %8.1f ms   ratio %.2f\n", Name, MA * 1000, MB * 1000, MA / MB);
}

void CompareWithLua(int Runs) {
  Compare("arithmetic loop, 10M",
          "var i, s: Integer; begin s := 0; for i := 1 to 10000000 do s := s + (i mod 7) * 2; end.",
          "local s = 0\nfor i = 1, 10000000 do s = s + (i % 7) * 2 end", Runs);
  Compare("string loop, 1M Pos/Copy",
          "var i, p, n: Integer; s, t: string; begin s := 'the quick brown fox jumps over the lazy dog'; n := 0;\n"
          "for i := 1 to 1000000 do begin p := Pos('lazy', s); t := Copy(s, p, 4); n := n + Length(t); end; end.",
          "local s = 'the quick brown fox jumps over the lazy dog'\nlocal n = 0\n"
          "for i = 1, 1000000 do local p = string.find(s, 'lazy', 1, true); local t = string.sub(s, p, p + 3); n = n + #t end",
          Runs);
}

std::string GeneratedScript(int Lines) {
  // Routines of 20 lines each: arithmetic, strings, ifs, loops and calls, as a script author writes.
  std::string S = "var Total: Integer; Names: TStringList;\n";
  int Written = 1, N = 0;
  while (Written + 22 <= Lines - 4) {
    S += "function Step" + std::to_string(N) + "(const A: Integer; const T: string): Integer;\n";
    S += "var i, k: Integer; s: string;\nbegin\n";
    S += "  k := A * 3 + 7;\n  s := T + 'x';\n";
    for (int L = 0; L < 6; ++L) {
      S += "  if (k mod " + std::to_string(L + 2) + " = 0) and (Length(s) > " + std::to_string(L) +
           ") then k := k div 2 else k := k + Pos('a', s);\n";
      S += "  for i := 1 to " + std::to_string(L + 3) + " do s := s + Copy(T, i, 1);\n";
    }
    S += "  Result := k + Length(s);\nend;\n\n";
    Written += 22;
    ++N;
  }
  S += "begin\n  Total := 0;\n";
  Written += 2;
  for (int I = 0; Written < Lines - 1; ++I, ++Written)
    S += "  Total := Total + Step" + std::to_string(I % std::max(N, 1)) + "(" + std::to_string(I) + ", 'abc');\n";
  S += "end.\n";
  return S;
}

struct TCompileTimes {
  double Compile;  // seconds to compile, up to the program the executor runs
  double Free;     // seconds to free that program
};

TCompileTimes CompileSeconds(const std::string& Source, int Runs) {
  std::vector<double> C, F;
  for (int I = 0; I < Runs; ++I) {
    const double T0 = CpuSeconds();
    auto P = CompileOrDie(Source);
    const double T1 = CpuSeconds();
    P.reset();
    C.push_back(T1 - T0);
    F.push_back(CpuSeconds() - T1);
  }
  return {Median(C), Median(F)};
}

}  // namespace

int main(int argc, char** argv) {
  int Runs = 5;
  bool CompileOnly = false;
  for (int I = 1; I < argc; ++I) {
    if (std::strcmp(argv[I], "--runs") == 0 && I + 1 < argc) Runs = std::max(1, std::atoi(argv[I + 1]));
    if (std::strcmp(argv[I], "--compile-only") == 0) CompileOnly = true;
  }

  if (!CompileOnly) CompareWithLua(Runs);

  const std::string S2 = GeneratedScript(2000), S4 = GeneratedScript(4000);
  const TCompileTimes C2 = CompileSeconds(S2, Runs), C4 = CompileSeconds(S4, Runs);
  std::printf("%-28s %8.2f ms   (freeing the program %.2f ms)\n", "compile 2,000 lines", C2.Compile * 1000,
              C2.Free * 1000);
  std::printf("%-28s %8.2f ms   (freeing the program %.2f ms)   ratio to 2,000 lines %.2f (freeing %.2f)\n",
              "compile 4,000 lines", C4.Compile * 1000, C4.Free * 1000, C4.Compile / C2.Compile, C4.Free / C2.Free);
  return 0;
}
