// zor schedule and zor superbill as a user runs them, on a demo practice made by zor db init --demo
// (appointments on the weekdays from three days before to three days after today).

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace fs = std::filesystem;

namespace {

// The outcome of one zor run: the exit code as a shell would report it, plus the full text the
// program wrote to stdout and to stderr.
struct TRun {
  int ExitCode = -1;
  std::string Out;
  std::string Err;
};

// Reads the whole file as raw bytes. A file that cannot be opened gives an empty string.
std::string ReadFile(const fs::path& Path) {
  std::ifstream In(Path, std::ios::binary);
  std::ostringstream S;
  S << In.rdbuf();
  return S.str();
}

// The next weekday from today on (the demo has appointments on it), as yyyy-mm-dd.
std::string NextWeekday() {
  std::time_t Now = std::time(nullptr);
  // Tries today and then up to six more days. A Saturday reaches Monday at Offset 2, so the empty
  // return is only reached if none of the seven days is a weekday.
  for (int Offset = 0; Offset < 7; ++Offset) {
    std::time_t T = Now + Offset * 86400;
    std::tm Local{};
    ::localtime_r(&T, &Local);
    // tm_wday counts from Sunday as 0, so 0 and 6 are the weekend days.
    if (Local.tm_wday == 0 || Local.tm_wday == 6) continue;
    char Buf[16];
    std::strftime(Buf, sizeof Buf, "%Y-%m-%d", &Local);
    return Buf;
  }
  return {};
}

class ZorSchedule : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // The process id in the name keeps simultaneous test runs apart. Temp holds the config, the
    // database and every output file, and TearDownTestSuite removes all of it.
    Temp = fs::temp_directory_path() / ("zor-schedule-test-" + std::to_string(::getpid()));
    fs::create_directories(Temp);
    ::setenv("XDG_CONFIG_HOME", (Temp / "config").c_str(), 1);
    ::setenv("ZOR_PASSWORD", "schedule-test-password", 1);
    // The database is written as sqlite: followed by a file path inside Temp, and each test passes
    // it to zor with --db.
    Db = "sqlite:" + (Temp / "practice.db").string();
    // The demo database is made once for the whole suite. Each test first asserts that Init
    // succeeded, so a failed init shows its stderr instead of producing unrelated failures.
    Init = Zor("db init --db '" + Db + "' --demo --hash-cost minimum");
  }
  static void TearDownTestSuite() { fs::remove_all(Temp); }

  // Runs the built zor through the shell with Args pasted in unquoted, so callers quote paths
  // themselves. Every call overwrites the same two output files in Temp, so calls must not
  // overlap.
  static TRun Zor(const std::string& Args) {
    const fs::path Out = Temp / "stdout", Err = Temp / "stderr";
    const std::string Cmd =
        "'" + std::string(VEXA_BIN_DIR) + "/zor' " + Args + " >'" + Out.string() + "' 2>'" + Err.string() + "'";
    const int Status = std::system(Cmd.c_str());
    TRun R;
    // A normal exit gives its status. Death by a signal gives 128 plus the signal number, as
    // shells do: SIGSEGV (11) gives 139.
    R.ExitCode = WIFEXITED(Status) ? WEXITSTATUS(Status) : 128 + WTERMSIG(Status);
    R.Out = ReadFile(Out);
    R.Err = ReadFile(Err);
    return R;
  }
  // Returns the page count from pdfinfo's Pages: line. Returns -1 when the pipe cannot start or no
  // such line appears, for example when pdfinfo is absent or the file is missing or not a PDF.
  static int PdfPages(const fs::path& File) {
    const std::string Cmd = "pdfinfo '" + File.string() + "' 2>/dev/null | grep '^Pages:'";
    FILE* P = ::popen(Cmd.c_str(), "r");
    if (!P) return -1;
    char Buf[128] = {};
    std::string Line = std::fgets(Buf, sizeof Buf, P) ? Buf : "";
    ::pclose(P);
    // Skipping the six characters of "Pages:" leaves the padded number, and atoi skips the leading
    // spaces, so "Pages:          4" gives 4.
    return Line.empty() ? -1 : std::atoi(Line.c_str() + 6);
  }

  static fs::path Temp;
  static std::string Db;
  static TRun Init;
};

fs::path ZorSchedule::Temp;
std::string ZorSchedule::Db;
TRun ZorSchedule::Init;

TEST_F(ZorSchedule, DayColumnsAsTextAndJson) {
  ASSERT_EQ(Init.ExitCode, 0) << Init.Err;
  const std::string Day = NextWeekday();
  TRun R = Zor("schedule --db '" + Db + "' --date " + Day);
  ASSERT_EQ(R.ExitCode, 0) << R.Err;
  EXPECT_NE(R.Out.find("Schedule for "), std::string::npos);
  EXPECT_NE(R.Out.find("event: Lunch"), std::string::npos) << R.Out;  // every day, every column

  R = Zor("schedule --db '" + Db + "' --date " + Day + " --resource 1 --json");
  ASSERT_EQ(R.ExitCode, 0) << R.Err;
  auto J = nlohmann::json::parse(R.Out);
  // --resource 1 narrows the day to the single column of resource 1.
  ASSERT_EQ(J["columns"].size(), 1u);
  const auto& Col = J["columns"][0];
  EXPECT_EQ(Col["resourceId"], 1);
  EXPECT_EQ(Col["resourceType"], "Provider");
  int Appointments = 0;
  // Each comparison adds 1 for an appointment item and 0 for any other kind, such as the lunch
  // event.
  for (const auto& I : Col["items"]) Appointments += I["kind"] == "appointment";
  EXPECT_GE(Appointments, 4);
  for (const auto& I : Col["items"])
    if (I["kind"] == "appointment") {
      EXPECT_FALSE(I["patient"].get<std::string>().empty());
      EXPECT_FALSE(I["status"].get<std::string>().empty());
    }

  // A day long ago holds nothing: said so, exit 1.
  R = Zor("schedule --db '" + Db + "' --date 1990-01-02");
  EXPECT_EQ(R.ExitCode, 1);
  // The message shows the date as mm/dd/yyyy, although --date took it as yyyy-mm-dd.
  EXPECT_NE(R.Out.find("Nothing is scheduled on 01/02/1990"), std::string::npos) << R.Out;

  // Month 13 does not exist, so the error goes to stderr and the exit code is 1.
  R = Zor("schedule --db '" + Db + "' --date 2024-13-45");
  EXPECT_EQ(R.ExitCode, 1);
  EXPECT_NE(R.Err.find("is not a date"), std::string::npos) << R.Err;
}

TEST_F(ZorSchedule, SuperbillsOfADayToPdfAndPreview) {
  ASSERT_EQ(Init.ExitCode, 0) << Init.Err;
  const std::string Day = NextWeekday();
  const fs::path Pdf = Temp / "day.pdf";
  // Given the preview path day.png, zor writes files numbered per page, so page one is checked as
  // day-1.png.
  TRun R = Zor("superbill --db '" + Db + "' --date " + Day + " --resource 1 --out '" + Pdf.string() + "' --preview '" +
               (Temp / "day.png").string() + "'");
  ASSERT_EQ(R.ExitCode, 0) << R.Err;
  EXPECT_NE(R.Out.find("Printed "), std::string::npos) << R.Out;
  EXPECT_NE(R.Out.find("Preview of "), std::string::npos) << R.Out;
  EXPECT_GE(PdfPages(Pdf), 4);
  EXPECT_TRUE(fs::exists(Temp / "day-1.png"));

  const fs::path Sample = Temp / "sample.pdf";
  // A sample superbill uses no appointments and must print exactly one page.
  R = Zor("superbill --db '" + Db + "' --sample --superbill 1 --out '" + Sample.string() + "'");
  ASSERT_EQ(R.ExitCode, 0) << R.Err;
  EXPECT_EQ(PdfPages(Sample), 1);

  const fs::path Server = Temp / "server.pdf";
  R = Zor("superbill --db '" + Db + "' --date " + Day + " --resource 1 --preprinted --out '" + Server.string() + "'");
  ASSERT_EQ(R.ExitCode, 0) << R.Err;
  // The preprinted layout must give the same number of pages as the default layout for the same
  // day and resource.
  EXPECT_EQ(PdfPages(Server), PdfPages(Pdf));

  R = Zor("superbill --db '" + Db + "' --date 1990-01-02 --out '" + (Temp / "none.pdf").string() + "'");
  EXPECT_EQ(R.ExitCode, 1);
  EXPECT_NE(R.Out.find("No superbills"), std::string::npos);
  // A day with nothing to bill exits 1 without creating the output file.
  EXPECT_FALSE(fs::exists(Temp / "none.pdf"));

  // A types list that is not a list of numeric IDs is refused with exit 1, and the error names
  // ApptTypeIDs.
  R = Zor("superbill --db '" + Db + "' --date " + Day + " --types '1);DROP TABLE Appt' --out '" +
          (Temp / "bad.pdf").string() + "'");
  EXPECT_EQ(R.ExitCode, 1);
  EXPECT_NE(R.Err.find("ApptTypeIDs"), std::string::npos) << R.Err;

  // With none of --date, --patient and --sample given, the command is refused with exit 1.
  R = Zor("superbill --db '" + Db + "' --out x.pdf");
  EXPECT_EQ(R.ExitCode, 1);
  EXPECT_NE(R.Err.find("exactly one of --date, --patient and --sample"), std::string::npos) << R.Err;
}

}  // namespace
