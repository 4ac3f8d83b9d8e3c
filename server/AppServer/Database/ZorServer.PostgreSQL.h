#pragma once
// The PostgreSQL backend (libpq). Each connection runs with DateStyle "ISO, MDY" and time zone UTC,
// so date-times travel as "yyyy-mm-dd hh:nn:ss" text both ways.

#include "server/AppServer/Database/ZorServer.Database.h"

#include <memory>
#include <string>

namespace ZorServer::PostgreSQL {

// Connects with a libpq URI ("postgresql://..."); EDatabaseError (without the password) on failure.
std::unique_ptr<Database::IDbConnection> Connect(const std::string& Uri);

// The roles "zor db init" makes for a practice database BASE: BASE_server (the server's own
// statements), BASE_user and BASE_admin (the SQL pass-through of users and administrators; their
// privileges are the rules of ZorServer.AccessRules). Empty for acServer.
std::string PassThroughRole(const std::string& ServerRole, Database::TAccess Access);
// A connection for the pass-through: the server's URI logged in as the pass-through role of
// Access (derived from the server's role ServerRole, which must end in "_server"), with the same
// password. Refused (EDatabaseError) when that role is a superuser or may read server files or run
// programs.
std::unique_ptr<Database::IDbConnection> ConnectPassThrough(const std::string& Uri, const std::string& ServerRole,
                                                            Database::TAccess Access);

}  // namespace ZorServer::PostgreSQL
