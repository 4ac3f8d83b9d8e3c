#pragma once
// The application server inside the client's process: a channel that owns the database and the
// server object and hands each call straight to the server. The host (or a module) registers it
// for the database connection strings, so that the framework reaches it without depending on it.

#include "server/AppServer/Database/ZorServer.Database.h"
#include "server/AppServer/ZorServer.AppServer.h"
#include "server/VEXA.RemoteService.h"

#include <memory>
#include <string>

namespace ZorServer::Embedded {

class TEmbeddedChannel : public VEXA::RemoteService::IServiceChannel {
public:
  // Opens the database ("sqlite:PATH", "postgresql://...") with the options stored in it. Raises
  // Database::EDatabaseError when it cannot be opened or holds no practice; a missing SQLite file
  // is not created.
  explicit TEmbeddedChannel(const std::string& ConnectionString);
  std::string Send(const std::string& RequestText) override { return FServer->Dispatch(RequestText); }
  std::string Description() const override { return "in-process"; }
  AppServer::TAppServer& Server() { return *FServer; }

private:
  std::shared_ptr<Database::TDatabase> FDb;
  std::unique_ptr<AppServer::TAppServer> FServer;
};

// Registers TEmbeddedChannel for "sqlite:", "postgresql://" and "postgres://".
void RegisterEmbeddedServer();

}  // namespace ZorServer::Embedded
