/*
 * Builds throwaway databases and a logged-in server for the tests. TScratchDatabase makes a
 * temporary directory holding an SQLite file, or a randomly named PostgreSQL database created
 * through PgAdmin when PostgresBaseUri finds the test cluster, and removes it again in its
 * destructor. TServerHarness opens that database, runs InitDatabase at the minimum password hash
 * cost, reopens it as the server role when one was made, starts TAppServer on it and logs a client
 * in as admin over TInProcessChannel. Call and LegacySQL then build service calls for that client.
 */
#include "TestServer.h"

#include <fmt/format.h>
#include <libpq-fe.h>
#include <sodium.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>

namespace ZorServerTest {

using VEXA::ServiceValue::TNamedValue;
using VEXA::ServiceValue::TValue;

std::string BackendName(TBackend B) { return B == TBackend::SQLite ? "SQLite" : "PostgreSQL"; }

std::string PostgresBaseUri() {
  std::ifstream F(VEXA_PG_ENV_FILE);
  if (!F) return {};
  std::string Line, Host, Port, User;
  static const std::regex Re(R"(^export (PG[A-Z]+)=(.*)$)");
  while (std::getline(F, Line)) {
    std::smatch M;
    if (!std::regex_match(Line, M, Re)) continue;
    if (M[1] == "PGHOST") Host = M[2];
    if (M[1] == "PGPORT") Port = M[2];
    if (M[1] == "PGUSER") User = M[2];
  }
  if (Host.empty() || Port.empty()) return {};
  return "postgresql://" + User + "@" + Host + ":" + Port;
}

// Runs one command on the "postgres" database over its own short connection, since the scratch
// database is created and dropped from outside it; only PGRES_COMMAND_OK counts as success, and
// the message is read before PQfinish frees the connection.
static void PgAdmin(const std::string& Sql) {
  PGconn* C = PQconnectdb((PostgresBaseUri() + "/postgres").c_str());
  if (PQstatus(C) != CONNECTION_OK) {
    std::string Msg = PQerrorMessage(C);
    PQfinish(C);
    throw std::runtime_error("test cluster: " + Msg);
  }
  PGresult* R = PQexec(C, Sql.c_str());
  bool Ok = PQresultStatus(R) == PGRES_COMMAND_OK;
  std::string Msg = PQerrorMessage(C);
  PQclear(R);
  PQfinish(C);
  if (!Ok) throw std::runtime_error("test cluster: " + Msg);
}

// Six random bytes give twelve lowercase hex digits plus the terminator, so the name also fits
// unquoted in PostgreSQL after "zt_".
static std::string RandomName() {
  unsigned char B[6];
  randombytes_buf(B, sizeof B);
  char Hex[13];
  sodium_bin2hex(Hex, sizeof Hex, B, sizeof B);
  return Hex;
}

TScratchDatabase::TScratchDatabase(TBackend B) : FBackend(B) {
  if (B == TBackend::SQLite) {
    FDir = (std::filesystem::temp_directory_path() / ("zorsrv-" + RandomName())).string();
    std::filesystem::create_directories(FDir);
    FPath = FDir + "/practice.db";
    FConnectionString = "sqlite:" + FPath;
    return;
  }
  // With no cluster the connection string stays empty, Available() is false and
  // ZOR_REQUIRE_BACKEND skips the test.
  if (PostgresBaseUri().empty()) return;
  FPgName = "zt_" + RandomName();
  PgAdmin("CREATE DATABASE " + FPgName);
  FConnectionString = PostgresBaseUri() + "/" + FPgName;
}

// Errors are swallowed because a destructor must not throw; WITH (FORCE) ends sessions still
// connected, and IF EXISTS lets the role drop pass when fewer roles were made. Scratch is the
// harness's first member, so it is destroyed after Db, Server and Client.
TScratchDatabase::~TScratchDatabase() {
  std::error_code Ec;
  if (!FDir.empty()) std::filesystem::remove_all(FDir, Ec);
  if (!FPgName.empty()) {
    try {
      PgAdmin("DROP DATABASE " + FPgName + " WITH (FORCE)");
      PgAdmin(fmt::format("DROP ROLE IF EXISTS {0}_server, {0}_user, {0}_admin", FPgName));
    } catch (...) {
    }
  }
}

TServerHarness::TServerHarness(TBackend B, bool Demo, ZorServer::AppServer::TAppServerOptions Options) : Scratch(B) {
  // An unavailable backend leaves Db, Server and Client null, so callers check Available() before
  // Call.
  if (!Scratch.Available()) return;
  Db = ZorServer::Database::TDatabase::Open(Scratch.ConnectionString());
  ZorServer::Setup::TInitOptions O;
  O.AdminPassword = kTestPassword;
  O.HashCost = ZorServer::Passwords::THashCost::hcMinimum;
  O.Demo = Demo;
  O.Today = 45456;  // 2024-06-13, a Thursday: the demo is the same in every run
  auto Made = ZorServer::Setup::InitDatabase(*Db, O);
  ServerConnectionString = Scratch.ConnectionString();
  if (!Made.ServerRole.empty()) {
    // The server connects as the role made for it, as "zor server" is told to.
    ServerConnectionString = Scratch.RoleConnectionString(Made.ServerRole);
    // Drops this reference to the owner's connection before opening the one as the server role.
    Db.reset();
    Db = ZorServer::Database::TDatabase::Open(ServerConnectionString);
  }
  Server = std::make_unique<ZorServer::AppServer::TAppServer>(Db, std::move(Options));
  Client = NewClient();
  // Call goes through this logged-in client; NewClient gives further clients that are not logged
  // in.
  if (!Client->Login("admin", kTestPassword)) throw std::runtime_error("test administrator cannot log in");
}

std::string TScratchDatabase::RoleConnectionString(const std::string& Role) const {
  return FConnectionString + (FConnectionString.find('?') == std::string::npos ? "?" : "&") + "user=" + Role;
}

std::unique_ptr<VEXA::RemoteService::TServiceConnection> TServerHarness::NewClient() {
  return std::make_unique<VEXA::RemoteService::TServiceConnection>(
      std::make_unique<VEXA::RemoteService::TInProcessChannel>(*Server));
}

VEXA::RemoteService::TServiceResponse TServerHarness::Call(const std::string& Interface, const std::string& Method,
                                                           std::vector<TNamedValue> Params) {
  VEXA::RemoteService::TServiceCall C(VEXA::RemoteService::kZorSvrCore, Interface, Method);
  C.Params = std::move(Params);
  return Client->Invoke(std::move(C));
}

// Builds {SQL, RequestInfo: {Parameters: [{Name, Value}, ...]}}, keeping the parameters in the
// given order.
TValue LegacySQL(const std::string& Sql, std::vector<TNamedValue> Params) {
  std::vector<TValue> P;
  for (auto& X : Params) P.push_back(TValue::Record({{"Name", X.Name}, {"Value", X.Value}}));
  return TValue::Record({{"SQL", Sql}, {"RequestInfo", TValue::Record({{"Parameters", TValue::Array(std::move(P))}})}});
}

}  // namespace ZorServerTest
