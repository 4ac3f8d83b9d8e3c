#pragma once
// Creation of a practice database: the schema of every table, the server settings, the first
// administrator and, on request, the demo practice.

#include "server/AppServer/Database/ZorServer.Database.h"
#include "server/AppServer/ZorServer.Passwords.h"

#include <string>

namespace ZorServer::Setup {

// DEMO ONLY. The password of the demo practice's users when none is given (ZOR_PASSWORD unset).
// It is stored in the demo database's settings ("DemoOnlyPassword") so that "zor demo" can log in;
// a database made without --demo never holds it.
inline constexpr const char* kDemoOnlyPassword = "zor-demo-only";

struct TInitOptions {
  std::string AdminName = "admin";
  std::string AdminPassword;  // required, never built in (except kDemoOnlyPassword for demos)
  Passwords::THashCost HashCost = Passwords::THashCost::hcInteractive;
  int SessionIdleMinutes = 30;
  bool Demo = false;
  bool StoreDemoPassword = false;  // the demo runs with kDemoOnlyPassword: keep it as a setting
  double Today = 0;                // demo appointments lie around this day (0 = the current date)
  // PostgreSQL: the roles made for the database are RoleBase + "_server", "_user" and "_admin"
  // (RoleBase defaults to the database's name), with RolePassword when given (otherwise the
  // cluster authenticates them some other way: certificates, peer).
  std::string RoleBase;
  std::string RolePassword;
};

struct TInitResult {
  std::string ServerRole;  // PostgreSQL: the role "zor server" connects as; empty for SQLite
};

// True when the database already holds the practice tables.
bool SchemaExists(Database::TDatabase& Db);
// Creates everything in one transaction; raises EDatabaseError when a schema exists already or an
// administrator password is missing. The password never appears in a message.
//
// On PostgreSQL it also makes the server's roles (run it as the database's owner, who may create
// roles): BASE_server for the server's own statements (the tables' rows, nothing it owns), and
// BASE_user and BASE_admin for the SQL pass-through, whose privileges are ZorServer.AccessRules.
// None is a superuser or may create databases or roles.
TInitResult InitDatabase(Database::TDatabase& Db, const TInitOptions& Options);

}  // namespace ZorServer::Setup
