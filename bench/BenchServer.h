#pragma once
// The practice database of the benchmarks that go through the application server: a temporary
// SQLite file made as db init makes it (schema and administrator), loaded straight by the
// benchmark, then served by an application server in this process with the administrator logged
// in and the query layer wired to it as the library wires it ("DBMain" the default connection).

#include <unistd.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>

#include "server/AppServer/Database/ZorServer.Database.h"
#include "server/AppServer/ZorServer.AppServer.h"
#include "server/AppServer/ZorServer.Passwords.h"
#include "server/AppServer/ZorServer.Setup.h"
#include "server/VEXA.RemoteService.h"
#include "server/uLegacyDataSvcClient.h"
#include "server/uLegacyQueryInterface.h"
#include "server/uVEXADatabaseAbstractLayer.h"

namespace BenchServer {

class TBenchServer {
 public:
  // The database file is named after Tag and the process.
  explicit TBenchServer(const std::string& Tag)
      : File((std::filesystem::temp_directory_path() / ("zor-bench-" + Tag + "-" + std::to_string(::getpid()) + ".db"))
                 .string()) {
    Database = ZorServer::Database::TDatabase::Open("sqlite:" + File);
    ZorServer::Setup::TInitOptions Init;
    Init.AdminPassword = kPassword;
    Init.HashCost = ZorServer::Passwords::THashCost::hcMinimum;
    ZorServer::Setup::InitDatabase(*Database, Init);
    FAdminName = Init.AdminName;
  }
  ~TBenchServer() {
    if (FMain) {
      uVEXADatabaseAbstractLayer::DefaultConnection() = nullptr;
      FMain.reset();
      uLegacyDataSvcClient::LegacyDataSvcClient().SetService(nullptr);
      uLegacyQueryInterface::FinalizeUnit();
    }
    Connection.reset();
    Server.reset();
    Database.reset();
    std::error_code Ignored;
    for (const char* Suffix : {"", "-wal", "-shm"}) std::filesystem::remove(File + Suffix, Ignored);
  }
  TBenchServer(const TBenchServer&) = delete;
  TBenchServer& operator=(const TBenchServer&) = delete;

  // Once the rows are in: starts the server, logs in and wires the query layer, through the
  // service MakeService returns for the connection when given (one that records, say), else
  // through the connection itself.
  void Start(std::function<std::unique_ptr<uLegacyDataSvcClient::ILegacyDataSvc>(
                 VEXA::RemoteService::TServiceConnection&)> MakeService = nullptr) {
    Server = std::make_unique<ZorServer::AppServer::TAppServer>(Database, ZorServer::AppServer::LoadOptions(*Database));
    Connection = std::make_unique<VEXA::RemoteService::TServiceConnection>(
        std::make_unique<VEXA::RemoteService::TInProcessChannel>(*Server));
    if (!Connection->Login(FAdminName, kPassword))
      throw std::runtime_error("bench: the administrator's login was refused");
    auto& Client = uLegacyDataSvcClient::LegacyDataSvcClient();
    if (MakeService)
      Client.SetService(MakeService(*Connection));
    else
      Client.SetServiceConnection(Connection.get());
    uLegacyQueryInterface::InitializeUnit();
    FMain = uLegacyQueryInterface::CreateLegacyConnection("DBMain");
    uVEXADatabaseAbstractLayer::DefaultConnection() = FMain.get();
  }

  const std::string File;
  std::shared_ptr<ZorServer::Database::TDatabase> Database;
  std::unique_ptr<ZorServer::AppServer::TAppServer> Server;
  std::unique_ptr<VEXA::RemoteService::TServiceConnection> Connection;

 private:
  static constexpr const char* kPassword = "bench only";
  std::string FAdminName;
  std::unique_ptr<uVEXADatabaseAbstractLayer::TVEXAAbstractConnection> FMain;
};

}  // namespace BenchServer
