#pragma once
// Test helpers: throwaway practice databases on SQLite (a temporary file) and PostgreSQL (a fresh
// database in the test run's cluster, see tools/pg-test-cluster.sh), and a logged-in client.

#include "server/AppServer/Database/ZorServer.Database.h"
#include "server/AppServer/ZorServer.AppServer.h"
#include "server/AppServer/ZorServer.Setup.h"
#include "server/VEXA.RemoteService.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace ZorServerTest {

// The password of the test administrator (tests only; hashed at the minimum cost).
inline constexpr const char* kTestPassword = "correct horse battery staple";

enum class TBackend { SQLite, PostgreSQL };
std::string BackendName(TBackend B);

// A new, empty database of that backend; an empty string when PostgreSQL is not available.
// The database is removed when the returned holder is destroyed.
class TScratchDatabase {
public:
  explicit TScratchDatabase(TBackend B);
  ~TScratchDatabase();
  bool Available() const { return !FConnectionString.empty(); }
  const std::string& ConnectionString() const { return FConnectionString; }
  // sqlite: the file path
  const std::string& Path() const { return FPath; }
  // PostgreSQL: the connection string logged in as Role (one of the roles made by InitDatabase,
  // which are dropped with the database).
  std::string RoleConnectionString(const std::string& Role) const;

private:
  TBackend FBackend;
  std::string FConnectionString, FPath, FDir, FPgName;
};

// The connection settings of the test cluster ("" when the fixture did not start one).
std::string PostgresBaseUri();

// A practice database with the test administrator, its server object and a client on the
// in-process channel, logged in.
class TServerHarness {
public:
  explicit TServerHarness(TBackend B, bool Demo = false, ZorServer::AppServer::TAppServerOptions Options = {});
  bool Available() const { return Scratch.Available(); }

  TScratchDatabase Scratch;
  std::string ServerConnectionString;  // what the server connects with (PostgreSQL: its own role)
  std::shared_ptr<ZorServer::Database::TDatabase> Db;
  std::unique_ptr<ZorServer::AppServer::TAppServer> Server;
  std::unique_ptr<VEXA::RemoteService::TServiceConnection> Client;

  // A new client on the in-process channel, not logged in.
  std::unique_ptr<VEXA::RemoteService::TServiceConnection> NewClient();
  VEXA::RemoteService::TServiceResponse Call(const std::string& Interface, const std::string& Method,
                                             std::vector<VEXA::ServiceValue::TNamedValue> Params = {});
};

// A TLegacySQL record as the query layer sends it.
VEXA::ServiceValue::TValue LegacySQL(const std::string& Sql, std::vector<VEXA::ServiceValue::TNamedValue> Params = {});

}  // namespace ZorServerTest

#define ZOR_REQUIRE_BACKEND(H)                                                             \
  if (!(H).Available()) GTEST_SKIP() << "PostgreSQL test cluster not running (run through ctest)"
