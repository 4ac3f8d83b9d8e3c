// zor ledger, zor balance and zor aging as a user runs them: the real program on a fresh demo
// practice, its output, messages and exit codes.

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace fs = std::filesystem;

namespace {

struct TRun {
  int ExitCode = -1;
  std::string Out;
  std::string Err;
};

std::string ReadFile(const fs::path& Path) {
  std::ifstream In(Path, std::ios::binary);
  std::ostringstream S;
  S << In.rdbuf();
  return S.str();
}

class ZorLedger : public ::testing::Test {
 protected:
  // One demo database serves the whole suite, so tests that change it affect later ones.
  // ZOR_PASSWORD keeps the login from prompting on the terminal.
  static void SetUpTestSuite() {
    Temp = fs::temp_directory_path() / ("zor-ledger-test-" + std::to_string(::getpid()));
    fs::create_directories(Temp);
    ::setenv("XDG_CONFIG_HOME", (Temp / "config").c_str(), 1);
    ::setenv("ZOR_PASSWORD", "ledger host test", 1);
    Db = "sqlite:" + (Temp / "practice.db").string();
    const TRun R = Zor("db init --demo --db '" + Db + "'");
    ASSERT_EQ(R.ExitCode, 0) << R.Err;
  }
  static void TearDownTestSuite() { fs::remove_all(Temp); }

  // Same runner as the other host tests: output captured to files, and a signal N reported as exit
  // code 128 + N.
  static TRun Zor(const std::string& Args) {
    const fs::path Out = Temp / "stdout", Err = Temp / "stderr";
    const std::string Cmd = "'" + std::string(VEXA_BIN_DIR) + "/zor' " + Args + " >'" + Out.string() + "' 2>'" +
                            Err.string() + "'";
    const int Status = std::system(Cmd.c_str());
    TRun R;
    R.ExitCode = WIFEXITED(Status) ? WEXITSTATUS(Status) : 128 + WTERMSIG(Status);
    R.Out = ReadFile(Out);
    R.Err = ReadFile(Err);
    return R;
  }
  // Appended to every command so all of them work on the suite's database.
  static std::string On() { return " --db '" + Db + "'"; }

  static fs::path Temp;
  static std::string Db;
};

fs::path ZorLedger::Temp;
std::string ZorLedger::Db;

// The family aging JSON is taken before and after recomputing every transaction and every balance.
// An identical result shows that both steps reproduce what the demo already stores.
TEST_F(ZorLedger, UpdateAndBalanceOfTheDemoPracticeAreStable) {
  TRun R = Zor("aging --patient 1 --family --json" + On());
  ASSERT_EQ(R.ExitCode, 0) << R.Err;
  const std::string Before = R.Out;
  R = Zor("ledger update --all" + On());
  ASSERT_EQ(R.ExitCode, 0) << R.Err;
  EXPECT_NE(R.Out.find("Updated "), std::string::npos) << R.Out;
  // Standard error is redirected to a file here, so any output on it counts as a failure.
  EXPECT_TRUE(R.Err.empty()) << "no progress bar when standard error is not a terminal: " << R.Err;
  R = Zor("balance" + On());
  ASSERT_EQ(R.ExitCode, 0) << R.Err;
  EXPECT_NE(R.Out.find("Updated the balances of "), std::string::npos) << R.Out;
  EXPECT_EQ(Zor("aging --patient 1 --family --json" + On()).Out, Before);
}

TEST_F(ZorLedger, AgingAsJsonAndAsATable) {
  TRun R = Zor("aging --patient 1 --family --json" + On());
  ASSERT_EQ(R.ExitCode, 0) << R.Err;
  const auto J = nlohmann::json::parse(R.Out);
  EXPECT_EQ(J["patientId"], 1);
  EXPECT_EQ(J["family"], true);
  EXPECT_EQ(J["buckets"].size(), 5u);
  for (const char* Kind : {"patient", "insurance", "employer"}) EXPECT_EQ(J[Kind].size(), 5u) << Kind;
  R = Zor("aging --patient 1" + On());
  ASSERT_EQ(R.ExitCode, 0) << R.Err;
  for (const char* Word : {"0-30", "over 120", "Patient", "Insurance", "Employer", "Total"})
    EXPECT_NE(R.Out.find(Word), std::string::npos) << Word << "\n" << R.Out;
}

// Some messages come on standard output and others on standard error, so each case searches both
// together. The IDs 987654 are chosen to be absent from the demo.
TEST_F(ZorLedger, ClearMessagesForBadRequests) {
  struct TCase {
    const char* Args;
    const char* Message;
  };
  const TCase Cases[] = {
      {"ledger update", "give --transaction ID, --patient ID or --all"},
      {"ledger update --all --patient 3", "excludes"},
      {"ledger delete 987654", "Could not find transaction!"},
      {"ledger update --transaction 987654", "Can't find matching transaction"},
      {"aging --patient 987654 --family", "Could not find patient!"},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Args);
    const TRun R = Zor(std::string(C.Args) + On());
    EXPECT_NE(R.ExitCode, 0);
    EXPECT_NE((R.Out + R.Err).find(C.Message), std::string::npos) << R.Out << R.Err;
  }
}

// Transaction 1 exists in a fresh demo. A second delete of it must fail, since the first one
// removed it.
TEST_F(ZorLedger, DeleteRemovesATransactionOnce) {
  // The demo's first visit.
  TRun R = Zor("ledger delete 1" + On());
  ASSERT_EQ(R.ExitCode, 0) << R.Err;
  EXPECT_NE(R.Out.find("Deleted transaction 1"), std::string::npos) << R.Out;
  R = Zor("ledger delete 1" + On());
  EXPECT_NE(R.ExitCode, 0) << "already gone";
}

}  // namespace
