#pragma once
// The SQLite backend: one database file in WAL mode; readers never wait for the writer, and the
// writers of this process take turns on one lock (other processes are waited for by SQLite's
// busy timeout).

#include "server/AppServer/Database/ZorServer.Database.h"

#include <memory>
#include <string>

namespace ZorServer::SQLite {

struct TShared;  // what the connections to one file share: its path and the write lock

// Opens (creating when missing) the file once, switches it to WAL; EDatabaseError on failure.
std::shared_ptr<TShared> OpenShared(const std::string& Path);
std::unique_ptr<Database::IDbConnection> Connect(const std::shared_ptr<TShared>& Shared);

}  // namespace ZorServer::SQLite
