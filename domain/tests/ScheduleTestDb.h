#pragma once
// Test helper of the scheduling and superbill tests: a fresh practice database (SQLite file or a
// database of the shared PostgreSQL test cluster) behind an application server in this process,
// with the query layer wired to it as the library wires it ("DBMain" the default connection).

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "server/AppServer/Database/ZorServer.Database.h"
#include "server/AppServer/Database/ZorServer.Schema.h"
#include "server/AppServer/ZorServer.AppServer.h"
#include "server/AppServer/ZorServer.Passwords.h"
#include "server/AppServer/ZorServer.Setup.h"
#include "server/VEXA.RemoteService.h"
#include "server/uLegacyDataSvcClient.h"
#include "server/uLegacyQueryInterface.h"
#include "server/uVEXADatabaseAbstractLayer.h"

namespace ScheduleTestDb {

namespace fs = std::filesystem;
namespace Db = ZorServer::Database;
using uVEXADatabaseAbstractLayer::TValue;

// PGHOST, PGPORT, ... of the "postgres" fixture's cluster, read once; false when it is not running.
inline bool PostgresAvailable() {
  static const bool Available = [] {
#ifdef VEXA_PG_ENV_FILE
    std::ifstream In(VEXA_PG_ENV_FILE);
    for (std::string Line; std::getline(In, Line);) {
      if (Line.rfind("export ", 0) != 0) continue;
      Line = Line.substr(7);
      size_t Eq = Line.find('=');
      if (Eq == std::string::npos) continue;
      std::string Value = Line.substr(Eq + 1);
      if (Value.size() >= 2 && Value.front() == '\'' && Value.back() == '\'') Value = Value.substr(1, Value.size() - 2);
      ::setenv(Line.substr(0, Eq).c_str(), Value.c_str(), 1);
    }
#endif
    return std::getenv("PGPORT") != nullptr;
  }();
  return Available;
}

class TTestDb {
 public:
  // Kind: "sqlite" or "postgresql".
  explicit TTestDb(const std::string& Kind) {
    static int Counter = 0;
    std::string Tag = std::to_string(::getpid()) + "_" + std::to_string(++Counter);
    std::string ConnectionString;
    if (Kind == "sqlite") {
      FFile = (fs::temp_directory_path() / ("zor-sched-" + Tag + ".db")).string();
      ConnectionString = "sqlite:" + FFile;
    } else {
      FPgName = "zor_sched_" + Tag;
      Db::TDatabase::Open("postgresql://", 1)->Acquire()->ExecuteDirect("CREATE DATABASE " + FPgName);
      ConnectionString = "postgresql:///" + FPgName;
    }
    FDb = Db::TDatabase::Open(ConnectionString);
    // The schema and its administrator as db init makes them; on PostgreSQL the server connects as
    // the role made for it.
    ZorServer::Setup::TInitOptions Init;
    Init.AdminPassword = "schedule-test-password";
    Init.HashCost = ZorServer::Passwords::THashCost::hcMinimum;
    const auto Made = ZorServer::Setup::InitDatabase(*FDb, Init);
    if (!Made.ServerRole.empty()) {
      FDb.reset();
      FDb = Db::TDatabase::Open(ConnectionString + "?user=" + Made.ServerRole);
    }
    FServer = std::make_unique<ZorServer::AppServer::TAppServer>(FDb, ZorServer::AppServer::LoadOptions(*FDb));
    FConnection = std::make_unique<VEXA::RemoteService::TServiceConnection>(
        std::make_unique<VEXA::RemoteService::TInProcessChannel>(*FServer));
    if (!FConnection->Login(Init.AdminName, Init.AdminPassword))
      throw std::runtime_error("schedule test database: the administrator's login was refused");
    uLegacyDataSvcClient::LegacyDataSvcClient().SetServiceConnection(FConnection.get());
    uLegacyQueryInterface::InitializeUnit();
    FMain = uLegacyQueryInterface::CreateLegacyConnection("DBMain");
    uVEXADatabaseAbstractLayer::DefaultConnection() = FMain.get();
  }
  ~TTestDb() {
    uVEXADatabaseAbstractLayer::DefaultConnection() = nullptr;
    uLegacyQueryInterface::FinalizeUnit();
    uLegacyDataSvcClient::LegacyDataSvcClient().SetService(nullptr);
    FMain.reset();
    FConnection.reset();
    FServer.reset();
    FDb.reset();
    if (!FFile.empty()) {
      for (const char* Suffix : {"", "-wal", "-shm"}) fs::remove(FFile + Suffix);
    }
    if (!FPgName.empty()) {
      try {
        auto Admin = Db::TDatabase::Open("postgresql://", 1);
        Admin->Acquire()->ExecuteDirect("DROP DATABASE IF EXISTS " + FPgName);
        Admin->Acquire()->ExecuteDirect("DROP ROLE IF EXISTS " + FPgName + "_server, " + FPgName + "_user, " +
                                        FPgName + "_admin");
      } catch (...) {
      }
    }
  }
  TTestDb(const TTestDb&) = delete;
  TTestDb& operator=(const TTestDb&) = delete;

  // INSERT INTO Table (names) VALUES (:names) straight on the database.
  void Insert(const std::string& Table, const std::vector<VEXA::ServiceValue::TNamedValue>& Values) {
    std::string Cols, Params;
    for (const auto& V : Values) {
      if (!Cols.empty()) Cols += ", ", Params += ", ";
      Cols += V.Name;
      Params += ":" + V.Name;
    }
    auto L = FDb->Acquire();
    FDb->ExecuteLegacy(*L, "INSERT INTO " + Table + " (" + Cols + ") VALUES (" + Params + ")", Values);
  }
  // The first column of the first row of a SELECT, as text ("" when there is no row).
  std::string Scalar(const std::string& Sql) {
    auto L = FDb->Acquire();
    auto R = FDb->ExecuteLegacy(*L, Sql, {});
    if (R.Table.Rows.empty() || R.Table.Rows[0].empty()) return {};
    return R.Table.Rows[0][0].IsNull() ? std::string() : R.Table.Rows[0][0].AsString();
  }

  ZorServer::AppServer::TAppServer& Server() { return *FServer; }
  VEXA::RemoteService::TServiceConnection& Connection() { return *FConnection; }
  Db::TDatabase& Database() { return *FDb; }

 private:
  std::string FFile, FPgName;
  std::shared_ptr<Db::TDatabase> FDb;
  std::unique_ptr<ZorServer::AppServer::TAppServer> FServer;
  std::unique_ptr<VEXA::RemoteService::TServiceConnection> FConnection;
  std::unique_ptr<uVEXADatabaseAbstractLayer::TVEXAAbstractConnection> FMain;
};

// A parameterised fixture over both backends.
class BackendTest : public ::testing::TestWithParam<std::string> {
 protected:
  void SetUp() override {
    if (GetParam() == "postgresql") {
      ASSERT_TRUE(PostgresAvailable()) << "the PostgreSQL test cluster did not start";
    }
    DB = std::make_unique<TTestDb>(GetParam());
  }
  void TearDown() override { DB.reset(); }
  std::unique_ptr<TTestDb> DB;
};

}  // namespace ScheduleTestDb
