#pragma once
// The PostgreSQL backend (libpq). Each connection runs with DateStyle "ISO, MDY" and time zone UTC,
// so date-times travel as "yyyy-mm-dd hh:nn:ss" text both ways.

#include "server/AppServer/Database/ZorServer.Database.h"

#include <memory>
#include <string>

namespace ZorServer::PostgreSQL {

// Connects with a libpq URI ("postgresql://..."); EDatabaseError (without the password) on failure.
std::unique_ptr<Database::IDbConnection> Connect(const std::string& Uri);

}  // namespace ZorServer::PostgreSQL
