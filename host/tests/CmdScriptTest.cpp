// zor script and zor units as a user runs them: the real program on small script files.

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace fs = std::filesystem;

namespace {

// The outcome of one zor run: the exit code as a shell would report it, plus everything written to
// stdout and stderr.
struct TRun {
  int ExitCode = -1;
  std::string Out;
  std::string Err;
};

class ZorScript : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    Temp = fs::temp_directory_path() / ("zor-script-test-" + std::to_string(::getpid()));
    fs::create_directories(Temp);
    ::setenv("XDG_CONFIG_HOME", (Temp / "config").c_str(), 1);
  }
  static void TearDownTestSuite() { fs::remove_all(Temp); }

  // Writes Text to Temp/Name and returns the path wrapped in single quotes, ready to paste into a
  // command line.
  static std::string Write(const std::string& Name, const std::string& Text) {
    const fs::path P = Temp / Name;
    std::ofstream(P, std::ios::binary) << Text;
    return "'" + P.string() + "'";
  }
  static std::string Read(const fs::path& P) {
    std::ifstream In(P, std::ios::binary);
    std::ostringstream S;
    S << In.rdbuf();
    return S.str();
  }
  // Runs the built zor through the shell, redirecting both streams into the same two files in Temp
  // on every call, so calls must not overlap.
  static TRun Zor(const std::string& Args) {
    const fs::path Out = Temp / "stdout", Err = Temp / "stderr";
    const std::string Cmd =
        "'" + std::string(VEXA_BIN_DIR) + "/zor' " + Args + " >'" + Out.string() + "' 2>'" + Err.string() + "'";
    const int Status = std::system(Cmd.c_str());
    TRun R;
    // A normal exit gives its status. Death by a signal gives 128 plus the signal number.
    R.ExitCode = WIFEXITED(Status) ? WEXITSTATUS(Status) : 128 + WTERMSIG(Status);
    R.Out = Read(Out);
    R.Err = Read(Err);
    return R;
  }
  static fs::path Temp;
};

fs::path ZorScript::Temp;

TEST_F(ZorScript, CheckPrintsTheMessageAndExitsOneOnErrors) {
  const TRun Bad = Zor("script check " + Write("bad.pas", "begin\n  Log.Information(Nope);\nend."));
  EXPECT_EQ(Bad.ExitCode, 1);
  EXPECT_EQ(Bad.Out, "[ERROR] (2:19): Unknown identifier 'Nope'\n");
  // ftANSIX12270 is a name the checker knows, so the same call using it passes.
  const TRun Good = Zor("script check " + Write("good.pas", "begin\n  Log.Information(ftANSIX12270);\nend."));
  EXPECT_EQ(Good.ExitCode, 0) << Good.Out << Good.Err;
}

TEST_F(ZorScript, CheckWithTokens) {
  const std::string Script = Write("tok.pas", "begin Log.Information('%USER%'); %CALL%; end.");
  // With no token file, %USER% and %CALL% stay in the text as written and the check fails.
  EXPECT_EQ(Zor("script check " + Script).ExitCode, 1);
  // The token file replaces each %NAME% with its value. The check is expected to pass even though
  // USER's value holds an apostrophe inside a quoted literal and CALL becomes a whole statement.
  const TRun R = Zor("script check " + Script + " --tokens " + Write("tok.txt", "USER=o'brien\nCALL=Log.Warning('x')\n"));
  EXPECT_EQ(R.ExitCode, 0) << R.Out;
}

TEST_F(ZorScript, RunPrintsTheLogAndFailures) {
  const TRun R = Zor("script run " + Write("run.pas", "var i: Integer; begin for i := 1 to 2 do Log.Information('line ' + IntToStr(i)); end."));
  EXPECT_EQ(R.ExitCode, 0) << R.Err;
  EXPECT_EQ(R.Out, "Information: line 1\nInformation: line 2\n");
  // i is never assigned, and the expected "Division by zero" shows that it starts at 0.
  const TRun F = Zor("script run " + Write("fail.pas", "var i: Integer;\nbegin\n  Log.Error('before');\n  i := 1 div i;\nend."));
  EXPECT_EQ(F.ExitCode, 1);
  // A log line written before the failure still reaches stdout, while the error and its position
  // go to stderr.
  EXPECT_EQ(F.Out, "Error: before\n");
  EXPECT_NE(F.Err.find("Division by zero\nPosition in script - line 4, column 10\nLine that caused exception:\n  i := 1 div i;"),
            std::string::npos)
      << F.Err;
  // --limit 1000 stops this endless loop, which would otherwise never return.
  const TRun L = Zor("script run --limit 1000 " + Write("loop.pas", "begin while True do ; end."));
  EXPECT_EQ(L.ExitCode, 1);
  EXPECT_NE(L.Err.find("Script execution limit exceeded"), std::string::npos) << L.Err;
}

TEST_F(ZorScript, UnitsParseAndConvert) {
  // The script reads TextInput, takes the number before "ft" as feet and the number before "in" as
  // inches, then sets UnitValue to the total in inches and ValidValue to 1.
  const std::string Height = Write("height.pas", R"(var p, L, I: Integer; t: string; ft, inch: Extended;
begin
  t := Trim(TextInput);
  p := FindSubStringPos(t, ['ft'], L, I);
  if p > 0 then begin
    if not TryStrToFloat(Trim(LeftStr(t, p - 1)), ft) then Exit;
    t := Trim(Copy(t, p + L, Length(t)));
  end;
  p := FindSubStringPos(t, ['in'], L, I);
  if p > 0 then t := Trim(LeftStr(t, p - 1));
  if (t <> '') and not TryStrToFloat(t, inch) then Exit;
  UnitValue := ft * 12 + inch;
  ValidValue := 1;
end.)");
  TRun R = Zor("units parse " + Height + " '5 ft 10 in'");
  EXPECT_EQ(R.ExitCode, 0) << R.Err;
  // "5 ft 10 in" gives 5 * 12 + 10 = 70.
  EXPECT_EQ(R.Out, "70\n");
  // "tall" contains neither "ft" nor "in" and is not a number, so the script exits before setting
  // ValidValue and the command exits 1.
  R = Zor("units parse " + Height + " 'tall'");
  EXPECT_EQ(R.ExitCode, 1);
  // The formula is evaluated with X as the given value: 10 * 2.54 = 25.4.
  R = Zor("units convert 'X * 2.54' 10");
  EXPECT_EQ(R.ExitCode, 0) << R.Err;
  EXPECT_EQ(R.Out, "25.4\n");
  // An incomplete formula fails to compile, giving exit 1 with the compiler's message on stderr.
  R = Zor("units convert 'X *' 10");
  EXPECT_EQ(R.ExitCode, 1);
  EXPECT_NE(R.Err.find("Could not compile conversion formula: "), std::string::npos) << R.Err;
}

}  // namespace
