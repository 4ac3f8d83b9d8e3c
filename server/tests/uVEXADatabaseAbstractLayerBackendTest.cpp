// The query layer end to end: queries and cached queries through the legacy data service of a real
// application server, on the embedded SQLite database and on a throwaway PostgreSQL cluster, with
// the same expectations on both.
//
// When the application server is linked into this program (it then defines VEXA_PG_ENV_FILE, the
// settings file of the "postgres" test fixture) the server runs in-process; otherwise each test
// starts the built "zor server" program on a free loopback port and talks to it over HTTP, and the
// program brings up a PostgreSQL cluster of its own with the same script the fixture uses.

#include "server/VEXA.RemoteService.h"
#include "server/uLegacyDataSvcClient.h"
#include "server/uLegacyQueryInterface.h"
#include "server/uVEXACachedQuery.h"
#include "server/uVEXADatabaseAbstractLayer.h"

#ifdef VEXA_PG_ENV_FILE
#include "server/AppServer/Database/ZorServer.Database.h"
#include "server/AppServer/Database/ZorServer.Schema.h"
#include "server/AppServer/ZorServer.AppServer.h"
#include "server/AppServer/ZorServer.Setup.h"

#include <fmt/format.h>
#endif

#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

// The current process environment, passed to posix_spawn so the child server inherits PGHOST,
// PGPORT and the other variables set by TPostgresEnvironment.
extern char** environ;

using namespace uVEXADatabaseAbstractLayer;
using uLegacyDataSvcClient::LegacyDataSvcClient;
using uVEXACachedQuery::TVEXACachedQuery;
namespace fs = std::filesystem;

namespace {

// The shell script that starts and stops the throwaway PostgreSQL cluster, found relative to the
// test data directory.
std::string ToolsScript() {
  return (fs::path(VEXA_TEST_DATA_DIR) / "../../../tools/pg-test-cluster.sh").string();
}

// Exports the settings of the PostgreSQL cluster (PGHOST, PGPORT, ...): the fixture's when this
// program is declared to use it, else one started here and stopped at exit.
class TPostgresEnvironment : public ::testing::Environment {
 public:
  // Uses the fixture's settings file when VEXA_PG_ENV_FILE names one that exists. Otherwise it
  // runs the script to start a cluster of its own, with settings in a per-process temp file. If
  // the script fails, SetUp returns with Available still false, so only the postgresql tests fail
  // and the sqlite tests still run.
  void SetUp() override {
    std::string EnvFile;
#ifdef VEXA_PG_ENV_FILE
    EnvFile = VEXA_PG_ENV_FILE;
#endif
    if (EnvFile.empty() || !fs::exists(EnvFile)) {
      FOwnEnvFile =
          (fs::temp_directory_path() / ("zor-dal-pg-" + std::to_string(::getpid()) + ".env")).string();
      std::string Cmd = ToolsScript() + " start " + FOwnEnvFile + " >/dev/null";
      if (std::system(Cmd.c_str()) != 0) return;
      EnvFile = FOwnEnvFile;
    }
    std::ifstream In(EnvFile);
    for (std::string Line; std::getline(In, Line);) {
      // Only lines of the form export NAME=VALUE are applied, and any other line is skipped.
      if (Line.rfind("export ", 0) != 0) continue;
      Line = Line.substr(7);
      size_t Eq = Line.find('=');
      if (Eq == std::string::npos) continue;
      std::string Value = Line.substr(Eq + 1);
      // Single quotes around the whole value are stripped, so export PGPORT='5433' sets PGPORT to
      // 5433. Any other quoting is kept as written.
      if (Value.size() >= 2 && Value.front() == '\'' && Value.back() == '\'')
        Value = Value.substr(1, Value.size() - 2);
      ::setenv(Line.substr(0, Eq).c_str(), Value.c_str(), 1);
    }
    // A set PGPORT is taken as the sign that a cluster is reachable. It may also come from the
    // environment the tests were started in.
    Available() = std::getenv("PGPORT") != nullptr;
  }
  void TearDown() override {
    // Stops the cluster only if this process started it, and leaves the fixture's cluster running.
    if (!FOwnEnvFile.empty()) std::system((ToolsScript() + " stop " + FOwnEnvFile + " >/dev/null").c_str());
  }
  // A function-local static, so the environment and each test's SetUp share one flag.
  static bool& Available() {
    static bool Value = false;
    return Value;
  }

 private:
  std::string FOwnEnvFile;
};

// Registering during static initialisation makes gtest call SetUp before the first test and
// TearDown after the last. gtest takes ownership of the object.
[[maybe_unused]] const auto* const PostgresEnvironment =
    ::testing::AddGlobalTestEnvironment(new TPostgresEnvironment);

// Incremented once per TBackend. It gives each test its own file or database name and, when the
// server runs out of process, its own password.
int& DatabaseCounter() {
  static int N = 0;
  return N;
}

#ifdef VEXA_PG_ENV_FILE

namespace Db = ZorServer::Database;

// The admin password of every in-process practice database.
constexpr const char* kPassword = "backend-test-only-password";

// The server in this process, on a fresh practice database.
class TServerSide {
 public:
  TServerSide(const std::string& ConnectionString, const std::string& PgName) : FPgName(PgName) {
    if (!PgName.empty()) {
      auto Admin = Db::TDatabase::Open("postgresql://", 1);
      Admin->Acquire()->ExecuteDirect("CREATE DATABASE " + PgName);
    }
    std::string ServerConnectionString = ConnectionString;
    {
      auto Init = Db::TDatabase::Open(ConnectionString, 1);
      ZorServer::Setup::TInitOptions O;
      O.AdminPassword = kPassword;
      O.HashCost = ZorServer::Passwords::THashCost::hcMinimum;
      auto Made = ZorServer::Setup::InitDatabase(*Init, O);
      // PostgreSQL: the server connects as the role made for it.
      if (!Made.ServerRole.empty()) ServerConnectionString += "?user=" + Made.ServerRole;
    }
    // On PostgreSQL this now carries ?user= with the role made for the server. On SQLite it is the
    // string it was given.
    FDb = Db::TDatabase::Open(ServerConnectionString);
    FServer = std::make_unique<ZorServer::AppServer::TAppServer>(FDb);
  }
  // The server is released before the database it uses. Dropping the database and the three roles
  // named after it comes last, and any error there is swallowed so the destructor never throws.
  ~TServerSide() {
    FServer.reset();
    FDb.reset();
    if (!FPgName.empty()) {
      try {
        auto Admin = Db::TDatabase::Open("postgresql://", 1);
        Admin->Acquire()->ExecuteDirect("DROP DATABASE IF EXISTS " + FPgName);
        Admin->Acquire()->ExecuteDirect(
            fmt::format("DROP ROLE IF EXISTS {0}_server, {0}_user, {0}_admin", FPgName));
      } catch (...) {
      }
    }
  }
  // Each call gives a new in-process connection logged in as admin, and a refused login throws.
  std::unique_ptr<VEXA::RemoteService::TServiceConnection> Connect() {
    auto C = std::make_unique<VEXA::RemoteService::TServiceConnection>(
        std::make_unique<VEXA::RemoteService::TInProcessChannel>(*FServer));
    if (!C->Login("admin", kPassword)) throw SysUtils::Exception("login refused");
    return C;
  }

 private:
  std::string FPgName;
  std::shared_ptr<Db::TDatabase> FDb;
  std::unique_ptr<ZorServer::AppServer::TAppServer> FServer;
};

#else

// "zor db init" and "zor server" on a free loopback port; the connection logs in over HTTP.
class TServerSide {
 public:
  // Runs zor db init and then zor server as child processes. The admin password reaches init
  // through ZOR_PASSWORD, which is set only for that one run and removed before the server starts.
  TServerSide(const std::string& ConnectionString, const std::string& PgName) : FPgName(PgName) {
    const std::string Zor = std::string(VEXA_BIN_DIR) + "/zor";
    if (!fs::exists(Zor)) throw SysUtils::Exception("the zor program is not built: " + Zor);
    if (!PgName.empty() && Run({"createdb", PgName}) != 0) throw SysUtils::Exception("createdb failed");
    FPassword = "t-" + std::to_string(::getpid()) + "-" + std::to_string(DatabaseCounter());
    ::setenv("ZOR_PASSWORD", FPassword.c_str(), 1);
    // Quiet hides the program's output, and a non-zero exit status stops the test's setup.
    int Rc = Run({Zor, "db", "init", "--db", ConnectionString, "--hash-cost", "minimum"}, true);
    ::unsetenv("ZOR_PASSWORD");
    if (Rc != 0) throw SysUtils::Exception("zor db init failed");

    // The child's standard output is the pipe's write end, so its first line comes back here. The
    // parent closes its copy of the write end after spawning, so a child that exits early ends the
    // read with end-of-file instead of leaving it blocked.
    int Pipe[2];
    if (::pipe(Pipe) != 0) throw SysUtils::Exception("pipe failed");
    posix_spawn_file_actions_t Actions;
    posix_spawn_file_actions_init(&Actions);
    posix_spawn_file_actions_adddup2(&Actions, Pipe[1], 1);
    posix_spawn_file_actions_addclose(&Actions, Pipe[0]);
    // Port 0 lets the system choose a free port, and the server reports the one it got in its
    // first line.
    std::vector<std::string> Args = {Zor, "server", "--db", ConnectionString, "--listen", "127.0.0.1:0"};
    std::vector<char*> Argv;
    for (auto& A : Args) Argv.push_back(A.data());
    Argv.push_back(nullptr);
    int Err = posix_spawn(&FPid, Zor.c_str(), &Actions, nullptr, Argv.data(), environ);
    posix_spawn_file_actions_destroy(&Actions);
    ::close(Pipe[1]);
    if (Err != 0) {
      ::close(Pipe[0]);
      throw SysUtils::Exception("cannot start zor server");
    }
    // "zor server: listening on http://127.0.0.1:PORT (database ...)"
    std::string Line;
    // Reads one byte at a time up to the first newline, so nothing past the first line is taken
    // out of the pipe.
    char C;
    while (::read(Pipe[0], &C, 1) == 1 && C != '\n') Line += C;
    ::close(Pipe[0]);
    size_t At = Line.find("http://");
    if (At == std::string::npos) throw SysUtils::Exception("zor server did not start: " + Line);
    FUrl = Line.substr(At, Line.find(' ', At) - At);
  }
  // Sends SIGTERM, then waits so the child is reaped before its PostgreSQL database is dropped.
  ~TServerSide() {
    if (FPid > 0) {
      ::kill(FPid, SIGTERM);
      int Status = 0;
      ::waitpid(FPid, &Status, 0);
    }
    if (!FPgName.empty()) Run({"dropdb", "--if-exists", FPgName});
  }
  std::unique_ptr<VEXA::RemoteService::TServiceConnection> Connect() {
    auto C = std::make_unique<VEXA::RemoteService::TServiceConnection>(
        VEXA::RemoteService::OpenRemoteChannel(FUrl));
    if (!C->Login("admin", FPassword)) throw SysUtils::Exception("login refused");
    return C;
  }

 private:
  // Joins the arguments into one shell command, each in single quotes so spaces inside them
  // survive, and returns std::system's status.
  static int Run(std::vector<std::string> Args, bool Quiet = false) {
    std::string Cmd;
    for (const auto& A : Args) Cmd += "'" + A + "' ";
    if (Quiet) Cmd += ">/dev/null 2>&1";
    return std::system(Cmd.c_str());
  }
  std::string FPgName, FPassword, FUrl;
  // -1 until posix_spawn fills it in.
  pid_t FPid = -1;
};

#endif

// A fresh practice database behind a server, and the query layer wired to it as the library wires
// it: legacy query interface installed, service connection handed over, "DBMain" the default.
class TBackend {
 public:
  // The tag joins the process id and the next counter value, for example 4242_3, giving either the
  // SQLite file zor-dal-4242_3.db in the temp directory or the PostgreSQL database zor_dal_4242_3.
  // The data service client gets the logged-in connection first. Only then are the legacy query
  // unit initialised and DBMain created on top of it. DBMain becomes the connection that queries
  // use when they name none.
  explicit TBackend(const std::string& Kind) {
    std::string Tag = std::to_string(::getpid()) + "_" + std::to_string(++DatabaseCounter());
    std::string ConnectionString, PgName;
    if (Kind == "sqlite") {
      FFile = (fs::temp_directory_path() / ("zor-dal-" + Tag + ".db")).string();
      ConnectionString = "sqlite:" + FFile;
    } else {
      PgName = "zor_dal_" + Tag;
      ConnectionString = "postgresql:///" + PgName;
    }
    FServer = std::make_unique<TServerSide>(ConnectionString, PgName);
    FConnection = FServer->Connect();
    LegacyDataSvcClient().SetServiceConnection(FConnection.get());
    uLegacyQueryInterface::InitializeUnit();
    FMain = uLegacyQueryInterface::CreateLegacyConnection("DBMain");
    DefaultConnection() = FMain.get();
  }
  // Undoes the constructor in reverse order, starting by clearing the default connection before
  // the unit that created it is finalised.
  ~TBackend() {
    DefaultConnection() = nullptr;
    uLegacyQueryInterface::FinalizeUnit();
    LegacyDataSvcClient().SetService(nullptr);
    FConnection.reset();
    FServer.reset();
    if (!FFile.empty()) {
      // SQLite's write-ahead log and shared-memory files sit beside the database file and are
      // removed with it.
      fs::remove(FFile);
      fs::remove(FFile + "-wal");
      fs::remove(FFile + "-shm");
    }
  }
  TVEXAAbstractConnection& Main() { return *FMain; }

 private:
  std::string FFile;
  std::unique_ptr<TServerSide> FServer;
  std::unique_ptr<VEXA::RemoteService::TServiceConnection> FConnection;
  std::unique_ptr<TVEXAAbstractConnection> FMain;
};

class QueryLayerBackendTest : public ::testing::TestWithParam<std::string> {
 protected:
  // A PostgreSQL test stops here with a failure when the cluster is not available, while SQLite
  // tests need only the temp directory.
  void SetUp() override {
    if (GetParam() == "postgresql") {
      ASSERT_TRUE(TPostgresEnvironment::Available()) << "the PostgreSQL test cluster did not start";
    }
    B = std::make_unique<TBackend>(GetParam());
  }
  void TearDown() override { B.reset(); }

  // Runs a statement with named parameters, for example :ID bound from {"ID", TValue(1)}.
  void Exec(const std::string& Sql, const std::vector<std::pair<std::string, TValue>>& Params = {}) {
    TVEXAAbstractQuery Q("qryExec");
    Q.SetSQLText(Sql);
    for (const auto& [Name, Value] : Params) Q.ParamByName(Name)->SetValue(Value);
    Q.ExecSQL();
  }
  // Returns the first column of the first row as an integer, as COUNT(*) needs.
  int Count(const std::string& Sql) {
    TVEXAAbstractQuery Q("qryCount");
    Q.SetSQLText(Sql);
    Q.Open();
    return Q.Fields(0)->AsInteger();
  }
  // "ID:amount" of every row of a ledger table, in key order.
  std::string Rows(const std::string& Sql) {
    TVEXAAbstractQuery Q("qryRows");
    Q.SetSQLText(Sql);
    Q.Open();
    std::string Out;
    for (; !Q.Eof(); Q.Next()) {
      if (!Out.empty()) Out += ' ';
      // Currency is printed through ToString, so 10 gives "10" and raw 455000 gives "45.5".
      Out += Q.Fields(0)->AsString() + ":" + Q.Fields(1)->AsCurrency().ToString();
    }
    return Out;
  }

  std::unique_ptr<TBackend> B;
};

// Midnight on 7 March 2024 as a day count. Mar7 + 0.375 is 09:00 the same day, since 0.375 × 24 =
// 9.
const double Mar7 = VEXA::ServiceValue::EncodeDateTime(2024, 3, 7);

}  // namespace

// Writes one row into each of four tables and reads them back joined. It checks that accented and
// apostrophe text, a date, a date-time, CRLF text, binary with a zero byte and a currency keep
// their values on both backends.
TEST_P(QueryLayerBackendTest, TypedValuesRoundTrip) {
  Exec(
      "INSERT INTO Patients (PatientID, FirstName, LastName, BirthDate, ChartNumber, Deceased) "
      "VALUES (:PatientID, :FirstName, :LastName, :BirthDate, :ChartNumber, :Deceased)",
      {{"PatientID", TValue(7)},
       {"FirstName", TValue("Zoë")},
       {"LastName", TValue("O'Neil")},
       {"BirthDate", TValue::DateTime(Mar7)},
       {"ChartNumber", TValue("00123")},
       {"Deceased", TValue("F")}});
  Exec("INSERT INTO Appt (AppointmentID, PatientID, AppointmentComments, StartTime) VALUES (:ID, :P, :C, :S)",
       {{"ID", TValue(1)},
        {"P", TValue(7)},
        {"C", TValue("line 1\r\nline 2")},
        {"S", TValue::DateTime(Mar7 + 0.375)}});
  Exec("INSERT INTO PATCARDS (PatientID, PatCardFront) VALUES (:ID, :Front)",
       {{"ID", TValue(7)}, {"Front", TValue::Bytes(std::string("\x00\xff\x10png", 6))}});
  // The date literal is in the mm/dd/yyyy form that dates take in the library's SQL text.
  Exec(
      "INSERT INTO Trans (TransactionID, PatientID, TransactionAmount, TransactionDate) VALUES (1, 7, "
      "125.10, '03/07/2024')");

  TVEXAAbstractQuery Q("qryPatient");
  Q.SQL().Add("SELECT Patients.PatientID, FirstName, LastName, BirthDate, ChartNumber, Deceased, ");
  Q.SQL().Add("  Appt.AppointmentComments, Appt.StartTime, PATCARDS.PatCardFront, Trans.TransactionAmount");
  Q.SQL().Add("FROM Patients");
  Q.SQL().Add("INNER JOIN Appt ON Appt.PatientID = Patients.PatientID");
  Q.SQL().Add("INNER JOIN PATCARDS ON PATCARDS.PatientID = Patients.PatientID");
  Q.SQL().Add("INNER JOIN Trans ON Trans.PatientID = Patients.PatientID");
  Q.SQL().Add("WHERE Patients.PatientID = :PatientID AND Trans.TransactionDate = '03/07/2024'");
  Q.ParamByName("PatientID")->SetAsInteger(7);
  Q.Open();
  ASSERT_EQ(Q.RecordCount(), 1);
  EXPECT_EQ(Q.FieldByName("patientid")->AsInteger(), 7);
  EXPECT_EQ(Q.FieldByName("FirstName")->AsString(), "Zoë");
  EXPECT_EQ(Q.FieldByName("LASTNAME")->AsString(), "O'Neil");
  EXPECT_DOUBLE_EQ(Q.FieldByName("BirthDate")->AsDateTime(), Mar7);
  EXPECT_EQ(Q.FieldByName("ChartNumber")->AsString(), "00123");
  // The text F stored in Deceased reads back as Boolean false.
  EXPECT_FALSE(Q.FieldByName("Deceased")->AsBoolean());
  EXPECT_EQ(Q.FieldByName("AppointmentComments")->AsString(), "line 1\r\nline 2");
  EXPECT_DOUBLE_EQ(Q.FieldByName("StartTime")->AsDateTime(), Mar7 + 0.375);
  EXPECT_EQ(Q.FieldByName("PatCardFront")->AsBytes(), std::string("\x00\xff\x10png", 6));
  // 125.10 as a currency is raw 1251000, since currency is scaled by 10000.
  EXPECT_EQ(Q.FieldByName("TransactionAmount")->AsCurrency(), System::Currency::FromRaw(1251000));

  // A date parameter selects the same row as the date literal.
  TVEXAAbstractQuery D("qryDate");
  D.SetSQLText(
      "SELECT TransactionID FROM Trans WHERE TransactionDate >= :FromDate AND TransactionDate < :ToDate");
  // The half-open range from Mar7 to Mar7 + 1 covers the whole day, so it must find the row dated
  // by the literal.
  D.ParamByName("FromDate")->SetAsDate(Mar7);
  D.ParamByName("ToDate")->SetAsDate(Mar7 + 1);
  D.Open();
  EXPECT_EQ(D.RecordCount(), 1);
}

// The ? placeholders are bound by position, so the first parameter created, Status, fills the
// first ?.
TEST_P(QueryLayerBackendTest, QuestionMarkStatementUpdatesTheRow) {
  Exec("INSERT INTO PatClaim (PatientClaimID, ClaimStatus, InsuranceOrderID) VALUES (5, 'S', 1)");
  TVEXAAbstractQuery Q("qry");
  TParams P;
  P.CreateParam("Status")->SetAsString("R");
  P.CreateParam("ID")->SetAsInteger(5);
  Q.PSExecuteStatement("UPDATE PatClaim SET ClaimStatus = ? WHERE PatientClaimID = ?", P);
  TVEXAAbstractQuery R("qryClaim");
  R.SetSQLText("SELECT ClaimStatus FROM PatClaim WHERE PatientClaimID = 5");
  R.Open();
  EXPECT_EQ(R.FieldByName("ClaimStatus")->AsString(), "R");
}

// Between StartTransaction and Commit, statements are held on the client in the Pending list and
// only reach the database at Commit.
TEST_P(QueryLayerBackendTest, BatchIsAllOrNothing) {
  TVEXAAbstractConnection& Conn = B->Main();
  Conn.StartTransaction();
  for (int Id : {1, 2, 3})
    Exec("INSERT INTO Trans (TransactionID, TransactionAmount) VALUES (:ID, :Amount)",
         {{"ID", TValue(Id)}, {"Amount", TValue(Id * 10.0)}});
  EXPECT_EQ(Count("SELECT COUNT(*) FROM Trans"), 0) << "reads do not see the pending batch";
  Conn.Commit();
  // The amounts 10, 20 and 30 print as whole numbers.
  EXPECT_EQ(Rows("SELECT TransactionID, TransactionAmount FROM Trans ORDER BY TransactionID"),
            "1:10 2:20 3:30");

  Conn.StartTransaction();
  Exec("DELETE FROM Trans WHERE TransactionID = 1");
  Exec("DELETE FROM Trans WHERE TransactionID = 2");
  Conn.Rollback();
  // Rollback discarded both pending deletes, so all three rows remain.
  EXPECT_EQ(Count("SELECT COUNT(*) FROM Trans"), 3);

  TVEXAAbstractQuery Upd("qryUpdate");
  Upd.SetSQLText("UPDATE Trans SET PostStatus = 'P' WHERE TransactionID >= :FromID");
  Upd.ParamByName("FromID")->SetAsInteger(2);
  Upd.ExecSQL();
  // IDs 2 and 3 are at least 2, so two rows change.
  EXPECT_EQ(Upd.RowsAffected(), 2);

  // The third statement fails: nothing of the batch stays, and the batch stays on the client.
  Conn.StartTransaction();
  Exec("DELETE FROM Trans WHERE TransactionID = 1");
  Exec("UPDATE Trans SET TransactionAmount = 99 WHERE TransactionID = 2");
  Exec("INSERT INTO NoSuchTable (X) VALUES (1)");
  EXPECT_THROW(Conn.Commit(), SysUtils::Exception);
  EXPECT_TRUE(Conn.InTransaction());
  // All three statements are still pending after the failed Commit, which leaves Rollback a batch
  // to discard.
  EXPECT_EQ(LegacyDataSvcClient().Pending().Count(), 3);
  Conn.Rollback();
  EXPECT_EQ(Rows("SELECT TransactionID, TransactionAmount FROM Trans ORDER BY TransactionID"),
            "1:10 2:20 3:30");
}

// The cached query collects an edit, a delete and appends locally, and writes them to the table at
// ApplyUpdates.
TEST_P(QueryLayerBackendTest, CachedQueryChangesReachTheTable) {
  for (int Id : {1, 2, 3})
    Exec(
        "INSERT INTO SubTPaid (SubTransactionID, PatientOwes, InsuranceOwes, InsuranceOrderID) VALUES (:ID, "
        "0, 0, 0)",
        {{"ID", TValue(Id)}});
  TVEXACachedQuery C("qrySubTPaid");
  C.SetSQLText("SELECT * FROM SubTPaid WHERE SubTransactionID >= :FromID ORDER BY SubTransactionID");
  C.ParamByName("FromID")->SetAsInteger(1);
  C.Open();
  ASSERT_EQ(C.RecordCount(), 3);
  // With no key fields set, KeyFields is expected to name the first field of the result.
  EXPECT_EQ(C.KeyFields(), C.Fields(0)->FieldName());
  C.Locate("SubTransactionID", TValue(2));
  C.Edit();
  C.FieldByName("InsuranceOwes")->SetAsCurrency(System::Currency::FromRaw(455000));
  C.FieldByName("InsuranceOrderID")->SetAsInteger(1);
  C.FieldByName("AgingDate")->SetAsDateTime(Mar7);
  C.Post();
  C.Locate("SubTransactionID", TValue(3));
  C.Delete();
  C.Append();
  C.FieldByName("SubTransactionID")->SetAsInteger(4);
  C.FieldByName("PatientOwes")->SetAsCurrency(System::Currency::FromRaw(12345));
  C.Post();
  // Appended rows that fill different fields each get an INSERT of their own fields.
  for (int Id : {5, 6, 7}) {
    C.Append();
    C.FieldByName("SubTransactionID")->SetAsInteger(Id);
    // Row 6 leaves InsuranceOwes unset, so its INSERT lists fewer fields than those of rows 5 and
    // 7.
    if (Id != 6) C.FieldByName("InsuranceOwes")->SetAsInteger(Id);
    C.Post();
  }
  // No errors are expected, and no changes stay cached afterwards.
  EXPECT_EQ(C.ApplyUpdates(0), 0);
  EXPECT_EQ(C.ChangeCount(), 0);

  // Row 3 is gone and row 2 holds raw 455000 = 45.5. Rows 5 and 7 hold their IDs, and the appended
  // rows that never set InsuranceOwes read back 0.
  EXPECT_EQ(Rows("SELECT SubTransactionID, InsuranceOwes FROM SubTPaid ORDER BY SubTransactionID"),
            "1:0 2:45.5 4:0 5:5 6:0 7:7");
  // Raw 12345 is 1.2345.
  EXPECT_EQ(Rows("SELECT SubTransactionID, PatientOwes FROM SubTPaid WHERE SubTransactionID = 4"),
            "4:1.2345");
  // Only row 2 was given Mar7 as its AgingDate.
  EXPECT_EQ(Count("SELECT COUNT(*) FROM SubTPaid WHERE AgingDate = '03/07/2024'"), 1);
}

// A ledger update as the transaction update does it: the run starts the transaction, changes
// Trans, SubTrans, TranPaid and SubTPaid through cached queries, and is rolled back.
TEST_P(QueryLayerBackendTest, LedgerChangesInOneTransactionRollBackCompletely) {
  Exec(
      "INSERT INTO Trans (TransactionID, TransactionType, PatientID, TransactionAmount, TransactionDate, "
      "PostStatus) "
      "VALUES (10, 'V', 7, 150, '03/07/2024', 'P')");
  Exec(
      "INSERT INTO SubTrans (SubTransactionID, TransactionID, TransactionType, SubTransactionAmount, "
      "SubTransactionDate) VALUES (100, 10, 'V', 150, '03/07/2024')");
  Exec(
      "INSERT INTO TranPaid (TransactionID, PatientOwes, InsuranceOwes, EmployerOwes) VALUES (10, 150, 0, "
      "0)");
  const std::string Before =
      Rows("SELECT TransactionID, TransactionAmount FROM Trans ORDER BY TransactionID") + "|" +
      Rows("SELECT SubTransactionID, SubTransactionAmount FROM SubTrans ORDER BY 1") + "|" +
      Rows("SELECT TransactionID, PatientOwes FROM TranPaid ORDER BY 1") + "|" +
      Rows("SELECT SubTransactionID, InsuranceOwes FROM SubTPaid ORDER BY 1");

  TVEXAAbstractConnection& Conn = B->Main();
  // The run starts a transaction only when none is open, so it knows that ending the transaction
  // is its job.
  bool OwnTransaction = !Conn.InTransaction();
  ASSERT_TRUE(OwnTransaction);
  Conn.StartTransaction();

  TVEXACachedQuery Trans("qryTrans"), SubTrans("qrySubTrans"), TranPaid("qryTranPaid"),
      SubTPaid("qrySubTPaid");
  Trans.SetSQLText(
      "SELECT TransactionID, TransactionType, TransactionDate, LinkedTransactionID, DetailID, "
      "TransactionAmount, PatientID, DoctorID, LocationID, PostStatus, UserID FROM Trans\r\n"
      "WHERE TransactionID = :TransactionID");
  Trans.ParamByName("TransactionID")->SetAsInteger(10);
  Trans.Open();
  ASSERT_EQ(Trans.RecordCount(), 1);
  SubTrans.SetSQLText("SELECT * FROM SubTrans\r\nWHERE TransactionID = :TransactionID");
  SubTrans.ParamByName("TransactionID")->SetAsInteger(10);
  // SubTrans is given its key field by name, while the other cached queries keep the default key.
  SubTrans.SetKeyFields("SubTransactionID");
  SubTrans.Open();
  ASSERT_EQ(SubTrans.RecordCount(), 1);
  TranPaid.SetSQLText("SELECT * FROM TranPaid\r\nWHERE TransactionID = :TransactionID");
  TranPaid.ParamByName("TransactionID")->SetAsInteger(10);
  TranPaid.Open();
  SubTPaid.SetSQLText("SELECT * FROM SubTPaid\r\nWHERE SubTransactionID = :SubTransactionID");
  SubTPaid.ParamByName("SubTransactionID")->SetAsInteger(100);
  SubTPaid.Open();
  // There is no SubTPaid row yet for sub-transaction 100, so the claim line has to be appended.
  EXPECT_TRUE(SubTPaid.IsEmpty());

  // The claim line moves the balance to insurance; a new claim transaction carries it.
  SubTPaid.Append();
  SubTPaid.FieldByName("SubTransactionID")->SetAsInteger(100);
  SubTPaid.FieldByName("InsuranceOrderID")->SetAsInteger(1);
  SubTPaid.FieldByName("InsuranceOwes")->SetAsCurrency(System::Currency(150));
  SubTPaid.FieldByName("PatientOwes")->SetAsCurrency(System::Currency());
  SubTPaid.Post();
  SubTPaid.ApplyUpdates(0);
  TranPaid.Edit();
  TranPaid.FieldByName("PatientOwes")->SetAsCurrency(System::Currency());
  TranPaid.FieldByName("InsuranceOwes")->SetAsCurrency(System::Currency(150));
  TranPaid.Post();
  TranPaid.ApplyUpdates(0);
  Trans.Append();
  Trans.FieldByName("TransactionID")->SetAsInteger(11);
  Trans.FieldByName("TransactionType")->SetAsString("I");
  Trans.FieldByName("LinkedTransactionID")->SetAsInteger(10);
  Trans.FieldByName("TransactionAmount")->SetAsCurrency(System::Currency(-150));
  Trans.FieldByName("TransactionDate")->SetAsDateTime(Mar7);
  Trans.Post();
  Trans.First();
  Trans.Edit();
  Trans.FieldByName("PostStatus")->SetAsString("N");
  Trans.Post();
  Trans.ApplyUpdates(0);
  SubTrans.Append();
  SubTrans.FieldByName("SubTransactionID")->SetAsInteger(101);
  SubTrans.FieldByName("TransactionID")->SetAsInteger(11);
  SubTrans.FieldByName("TransactionType")->SetAsString("I");
  SubTrans.FieldByName("LinkedSubTransactionID")->SetAsInteger(100);
  SubTrans.FieldByName("SubTransactionAmount")->SetAsCurrency(System::Currency(-150));
  SubTrans.Post();
  SubTrans.ApplyUpdates(0);

  // Five statements are waiting: the SubTPaid insert, the TranPaid update, the Trans insert and
  // edit, and the SubTrans insert.
  EXPECT_EQ(LegacyDataSvcClient().Pending().Count(), 5);
  // Something fails later in the run: the run rolls back what it started.
  Conn.Rollback();

  const std::string After =
      Rows("SELECT TransactionID, TransactionAmount FROM Trans ORDER BY TransactionID") + "|" +
      Rows("SELECT SubTransactionID, SubTransactionAmount FROM SubTrans ORDER BY 1") + "|" +
      Rows("SELECT TransactionID, PatientOwes FROM TranPaid ORDER BY 1") + "|" +
      Rows("SELECT SubTransactionID, InsuranceOwes FROM SubTPaid ORDER BY 1");
  // Every table is back to its state before the run, and PostStatus N was never written.
  EXPECT_EQ(After, Before);
  EXPECT_EQ(Count("SELECT COUNT(*) FROM Trans WHERE PostStatus = 'N'"), 0);

  // The same run committed leaves exactly its changes.
  Conn.StartTransaction();
  // Closing and reopening re-reads SubTPaid from the database after the rollback.
  SubTPaid.Close();
  SubTPaid.Open();
  SubTPaid.Append();
  SubTPaid.FieldByName("SubTransactionID")->SetAsInteger(100);
  SubTPaid.FieldByName("InsuranceOwes")->SetAsCurrency(System::Currency(150));
  SubTPaid.ApplyUpdates(0);
  // Refresh re-reads Trans so the edit starts from the rows as they are stored.
  Trans.Refresh();
  Trans.Edit();
  Trans.FieldByName("PostStatus")->SetAsString("N");
  Trans.ApplyUpdates(0);
  Conn.Commit();
  // Only the committed changes remain: one SubTPaid row with 150 owed by insurance, and one Trans
  // row marked N.
  EXPECT_EQ(Rows("SELECT SubTransactionID, InsuranceOwes FROM SubTPaid ORDER BY 1"), "100:150");
  EXPECT_EQ(Count("SELECT COUNT(*) FROM Trans WHERE PostStatus = 'N'"), 1);
}

TEST_P(QueryLayerBackendTest, ServerErrorsReachTheCaller) {
  TVEXAAbstractQuery Q("qry");
  Q.SetSQLText("SELECT * FROM NoSuchTable");
  // A failed Open leaves the query inactive.
  EXPECT_THROW(Q.Open(), SysUtils::Exception);
  EXPECT_FALSE(Q.Active());
  Classes::TStringList Names;
  B->Main().GetFieldNames("TranPaid", Names);
  // Four column names are expected. SameText ignores case, so the check holds whatever case the
  // backend reports.
  ASSERT_EQ(Names.Count(), 4);
  EXPECT_TRUE(SysUtils::SameText(Names[0], "TransactionID"));
}

// Each test runs once per backend and is named after its parameter, for example
// TypedValuesRoundTrip/sqlite.
INSTANTIATE_TEST_SUITE_P(Backends, QueryLayerBackendTest, ::testing::Values("sqlite", "postgresql"),
                         [](const auto& Info) { return Info.param; });
