/*
 * Builds practice databases for the domain tests on SQLite or PostgreSQL, each served by an
 * application server in this process and reached through a service connection logged in as the
 * administrator. A global test environment finds or starts the PostgreSQL cluster, copies its
 * settings into the process environment and owns the four program-wide databases, so they are
 * dropped while that cluster still runs. The constructor creates the database, initialises the
 * schema, reopens it as the server role when one is made, starts the server and logs in. Attach
 * then wires the legacy query layer to it, and Detach and the destructor undo those steps in
 * reverse order.
 */
#include "domain/tests/DomainTestDb.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "VEXAShared/RTL/SysUtils.h"
#include "server/AppServer/Database/ZorServer.Schema.h"
#include "server/AppServer/ZorServer.AppServer.h"
#include "server/AppServer/ZorServer.Passwords.h"
#include "server/AppServer/ZorServer.Setup.h"
#include "server/VEXA.RemoteService.h"
#include "server/uLegacyDataSvcClient.h"
#include "server/uLegacyQueryInterface.h"

namespace DomainTestDb {

namespace fs = std::filesystem;
namespace Db = ZorServer::Database;
using namespace uVEXADatabaseAbstractLayer;

namespace {

// The cluster helper script, found from the test data directory.
std::string ToolsScript() {
  return (fs::path(VEXA_TEST_DATA_DIR) / "../../../tools/pg-test-cluster.sh").string();
}

// Exports the settings of the PostgreSQL cluster (PGHOST, PGPORT, ...): the fixture's under ctest,
// else one started here for this run and stopped at its end.
class TPostgresEnvironment : public ::testing::Environment {
 public:
  // When the configured env file is absent, a cluster is started here with a temporary env file
  // named by the process id; a failed start returns early with Available still false, so
  // PostgreSQL tests then fail their assertion in TDomainBackendTest::SetUp.
  void SetUp() override {
    std::string EnvFile = VEXA_PG_ENV_FILE;
    if (!fs::exists(EnvFile)) {
      FOwnEnvFile = (fs::temp_directory_path() / ("zor-domain-pg-" + std::to_string(::getpid()) + ".env")).string();
      if (std::system((ToolsScript() + " start " + FOwnEnvFile + " >/dev/null").c_str()) != 0) return;
      EnvFile = FOwnEnvFile;
    }
    std::ifstream In(EnvFile);
    for (std::string Line; std::getline(In, Line);) {
      // Only "export NAME=VALUE" lines count: the seven-character prefix is dropped, lines without
      // "=" are skipped and one pair of surrounding single quotes is removed, so "export
      // PGPORT='5433'" sets PGPORT to 5433.
      if (Line.rfind("export ", 0) != 0) continue;
      Line = Line.substr(7);
      size_t Eq = Line.find('=');
      if (Eq == std::string::npos) continue;
      std::string Value = Line.substr(Eq + 1);
      if (Value.size() >= 2 && Value.front() == '\'' && Value.back() == '\'') Value = Value.substr(1, Value.size() - 2);
      ::setenv(Line.substr(0, Eq).c_str(), Value.c_str(), 1);
    }
    // Availability rests only on PGPORT being set once the file has been read.
    Available() = std::getenv("PGPORT") != nullptr;
  }
  void TearDown() override {
    // The shared databases go first: a cluster started here must still be running to drop them.
    for (auto& D : SharedDbs()) D.reset();
    // Only a cluster this environment started (FOwnEnvFile set) is stopped.
    if (!FOwnEnvFile.empty()) std::system((ToolsScript() + " stop " + FOwnEnvFile + " >/dev/null").c_str());
  }
  // Function-local statics are built on first use, so they exist whenever a test calls them,
  // regardless of the order in which static objects are initialised.
  static bool& Available() {
    static bool Value = false;
    return Value;
  }
  // SQLite, PostgreSQL, then the same with the demo practice.
  static std::unique_ptr<TDomainTestDb> (&SharedDbs())[4] {
    static std::unique_ptr<TDomainTestDb> Dbs[4];
    return Dbs;
  }

 private:
  std::string FOwnEnvFile;
};

// gtest takes the environment object and calls SetUp before the first test and TearDown after the
// last.
[[maybe_unused]] const auto* const PostgresEnvironment =
    ::testing::AddGlobalTestEnvironment(new TPostgresEnvironment);

// Paired with the process id, this makes each database name unique within a run and across test
// programs running at once.
int& DatabaseCounter() {
  static int N = 0;
  return N;
}

}  // namespace

::testing::internal::ParamGenerator<std::string> AllBackends() {
  return ::testing::ValuesIn(std::vector<std::string>{"sqlite", "postgresql"});
}

// Any parameter other than "sqlite" is named PostgreSQL.
std::string BackendName(const ::testing::TestParamInfo<std::string>& Info) {
  return Info.param == "sqlite" ? "SQLite" : "PostgreSQL";
}

bool PostgresAvailable() {
  return TPostgresEnvironment::Available();
}

// The administrator's password of the throwaway test databases (hashed at the minimum cost).
constexpr const char* kTestPassword = "domain-test-password";

// File is set only for SQLite and PgName only for PostgreSQL; the destructor cleans up by which
// one is non-empty. Main exists only while attached.
struct TDomainTestDb::TImpl {
  std::string File, PgName;
  std::shared_ptr<Db::TDatabase> Database;
  std::unique_ptr<ZorServer::AppServer::TAppServer> Server;
  std::unique_ptr<VEXA::RemoteService::TServiceConnection> Connection;
  std::unique_ptr<TVEXAAbstractConnection> Main;
};

// Slot index: "postgresql" with Demo gives 1 + 2 = 3. Made unattached (Attach false); any kind
// other than "sqlite" takes a PostgreSQL slot.
TDomainTestDb& TDomainTestDb::Shared(const std::string& Kind, bool Demo) {
  auto& D = TPostgresEnvironment::SharedDbs()[(Kind == "sqlite" ? 0 : 1) + (Demo ? 2 : 0)];
  if (!D) D = std::make_unique<TDomainTestDb>(Kind, Demo, false);
  return *D;
}

TDomainTestDb::TDomainTestDb(const std::string& Kind, bool Demo, bool Attach) : FImpl(std::make_unique<TImpl>()) {
  // For example the third database of process 4242 gets tag "4242_3": file zor-domain-4242_3.db or
  // database zor_domain_4242_3.
  const std::string Tag = std::to_string(::getpid()) + "_" + std::to_string(++DatabaseCounter());
  std::string ConnectionString;
  if (Kind == "sqlite") {
    FImpl->File = (fs::temp_directory_path() / ("zor-domain-" + Tag + ".db")).string();
    ConnectionString = "sqlite:" + FImpl->File;
  } else {
    FImpl->PgName = "zor_domain_" + Tag;
    // The PostgreSQL database must exist before it can be opened, so it is created through a
    // connection that names no database.
    Db::TDatabase::Open("postgresql://", 1)->Acquire()->ExecuteDirect("CREATE DATABASE " + FImpl->PgName);
    ConnectionString = "postgresql:///" + FImpl->PgName;
  }
  FImpl->Database = Db::TDatabase::Open(ConnectionString);
  // The practice schema and its administrator as db init makes them; on PostgreSQL the server then
  // connects as the role made for it, as a real server must.
  ZorServer::Setup::TInitOptions Init;
  Init.AdminPassword = kTestPassword;
  Init.HashCost = ZorServer::Passwords::THashCost::hcMinimum;
  Init.Demo = Demo;
  const auto Made = ZorServer::Setup::InitDatabase(*FImpl->Database, Init);
  // When initialisation made a server role, the first handle is released and the database reopened
  // as that role, with "?user=<role>" added to the connection string.
  if (!Made.ServerRole.empty()) {
    FImpl->Database.reset();
    FImpl->Database = Db::TDatabase::Open(ConnectionString + "?user=" + Made.ServerRole);
  }
  FImpl->Server = std::make_unique<ZorServer::AppServer::TAppServer>(
      FImpl->Database, ZorServer::AppServer::LoadOptions(*FImpl->Database));
  FImpl->Connection = std::make_unique<VEXA::RemoteService::TServiceConnection>(
      std::make_unique<VEXA::RemoteService::TInProcessChannel>(*FImpl->Server));
  // The login uses the administrator name initialisation chose and the password set above.
  if (!FImpl->Connection->Login(Init.AdminName, kTestPassword))
    throw SysUtils::Exception("domain test database: the administrator's login was refused");
  // "this->" reaches the member: the parameter named Attach hides it.
  if (Attach) this->Attach();
}

// Order matters: the client gets its service first, then the legacy unit is initialised, then
// "DBMain" is created and made the default connection.
void TDomainTestDb::Attach(std::unique_ptr<uLegacyDataSvcClient::ILegacyDataSvc> Service) {
  auto& Client = uLegacyDataSvcClient::LegacyDataSvcClient();
  if (Service)
    Client.SetService(std::move(Service));
  else
    Client.SetServiceConnection(FImpl->Connection.get());
  uLegacyQueryInterface::InitializeUnit();
  FImpl->Main = uLegacyQueryInterface::CreateLegacyConnection("DBMain");
  DefaultConnection() = FImpl->Main.get();
}

// Returns at once when not attached, so calling it twice, or from the destructor after an explicit
// Detach, does nothing more.
void TDomainTestDb::Detach() {
  if (!FImpl->Main) return;
  auto& Client = uLegacyDataSvcClient::LegacyDataSvcClient();
  if (Client.InTransaction()) Client.Rollback();
  DefaultConnection() = nullptr;
  FImpl->Main.reset();
  Client.SetService(nullptr);
  uLegacyQueryInterface::FinalizeUnit();
}

// Teardown runs from the query layer down: detach, then the connection, the server that serves it
// and the database under the server, before the files or the database are removed.
TDomainTestDb::~TDomainTestDb() {
  Detach();
  FImpl->Connection.reset();
  FImpl->Server.reset();
  FImpl->Database.reset();
  if (!FImpl->File.empty()) {
    std::error_code Ignored;
    // SQLite's write-ahead log and shared-memory files go with the main file; removal errors are
    // ignored.
    for (const char* Suffix : {"", "-wal", "-shm"}) fs::remove(FImpl->File + Suffix, Ignored);
  }
  if (!FImpl->PgName.empty()) {
    try {
      auto Admin = Db::TDatabase::Open("postgresql://", 1);
      Admin->Acquire()->ExecuteDirect("DROP DATABASE IF EXISTS " + FImpl->PgName);
      // The roles dropped are the PgName with "_server", "_user" and "_admin" appended.
      Admin->Acquire()->ExecuteDirect("DROP ROLE IF EXISTS " + FImpl->PgName + "_server, " + FImpl->PgName + "_user, " +
                                      FImpl->PgName + "_admin");
    } catch (const std::exception&) {
      // A database left behind goes with the throwaway cluster.
    }
  }
}

// Needs an attached database, since statements run through the query layer; the first failing line
// rolls back every line of the fixture and the exception is passed on.
void TDomainTestDb::LoadFixture(const std::string& FileName) {
  const fs::path Path = fs::path(VEXA_TEST_DATA_DIR) / FileName;
  std::ifstream In(Path);
  if (!In) throw SysUtils::Exception("Cannot open the fixture " + Path.string());
  auto& Client = uLegacyDataSvcClient::LegacyDataSvcClient();
  Client.StartTransaction();
  try {
    for (std::string Line; std::getline(In, Line);) {
      Line = SysUtils::Trim(Line);
      if (Line.empty() || Line.rfind("--", 0) == 0) continue;
      Exec(Line);
    }
    Client.Commit();
  } catch (...) {
    Client.Rollback();
    throw;
  }
}

void TDomainTestDb::Exec(const std::string& SQL) {
  TVEXAAbstractQuery Q("qryFixture");
  Q.SetSQLText(SQL);
  Q.ExecSQL();
}

// Bypasses the server and query layer: a connection is taken from the database for this one call.
Db::TExecResult TDomainTestDb::Run(const std::string& SQL, const std::vector<VEXA::ServiceValue::TNamedValue>& Params) {
  auto L = FImpl->Database->Acquire();
  return FImpl->Database->ExecuteLegacy(*L, SQL, Params);
}

// Values named A and B give "INSERT INTO T (A, B) VALUES (:A, :B)"; the comma operator adds both
// separators in one statement.
void TDomainTestDb::Insert(const std::string& Table, const std::vector<VEXA::ServiceValue::TNamedValue>& Values) {
  std::string Cols, Params;
  for (const auto& V : Values) {
    if (!Cols.empty()) Cols += ", ", Params += ", ";
    Cols += V.Name;
    Params += ":" + V.Name;
  }
  Run("INSERT INTO " + Table + " (" + Cols + ") VALUES (" + Params + ")", Values);
}

std::string TDomainTestDb::Scalar(const std::string& SQL) {
  const auto R = Run(SQL);
  if (R.Table.Rows.empty() || R.Table.Rows[0].empty() || R.Table.Rows[0][0].IsNull()) return {};
  return R.Table.Rows[0][0].AsString();
}

VEXA::RemoteService::TServiceConnection& TDomainTestDb::Connection() {
  return *FImpl->Connection;
}

Db::TDatabase& TDomainTestDb::Database() {
  return *FImpl->Database;
}

TVEXAAbstractConnection& TDomainTestDb::Main() {
  return *FImpl->Main;
}

// A failed ASSERT_TRUE ends SetUp, so the test is reported failed and no database is made for it.
void TDomainBackendTest::SetUp() {
  if (GetParam() == "postgresql") {
    ASSERT_TRUE(PostgresAvailable()) << "the PostgreSQL test cluster did not start";
  }
  FDb = std::make_unique<TDomainTestDb>(GetParam());
}

// Dropping the database here keeps each test's database from outliving it.
void TDomainBackendTest::TearDown() {
  FDb.reset();
}

}  // namespace DomainTestDb
