/*
 * Opens the in-process server: a "sqlite:" path must already exist, the database must hold the
 * schema, and only then is the server built with options read from that database. Registration
 * ties each connection-string prefix to a factory that builds this channel.
 */
#include "server/AppServer/ZorServer.Embedded.h"

#include "server/AppServer/ZorServer.Setup.h"

#include <filesystem>

namespace ZorServer::Embedded {

TEmbeddedChannel::TEmbeddedChannel(const std::string& ConnectionString) {
  if (ConnectionString.rfind("sqlite:", 0) == 0) {
    // Opening a missing file would create an empty database; say what to do instead.
    const std::string Path = ConnectionString.substr(7);
    // The error_code overload makes an unreadable path report "does not exist" instead of throwing
    // a filesystem error.
    std::error_code Ec;
    if (!std::filesystem::exists(Path, Ec))
      throw Database::EDatabaseError("The database " + Path + " does not exist (create it with \"zor db init --db " +
                                     ConnectionString + "\")");
  }
  FDb = std::shared_ptr<Database::TDatabase>(Database::TDatabase::Open(ConnectionString));
  if (!Setup::SchemaExists(*FDb))
    throw Database::EDatabaseError("The database " + FDb->Description() +
                                   " holds no practice (create it with \"zor db init\")");
  // LoadOptions reads the database's settings, so it runs only after the schema check has passed.
  FServer = std::make_unique<AppServer::TAppServer>(FDb, AppServer::LoadOptions(*FDb));
}

void RegisterEmbeddedServer() {
  for (const char* Prefix : {"sqlite:", "postgresql://", "postgres://"})
    VEXA::RemoteService::RegisterChannelFactory(Prefix, [](const std::string& ConnectionString) {
      return std::make_unique<TEmbeddedChannel>(ConnectionString);
    });
}

}  // namespace ZorServer::Embedded
