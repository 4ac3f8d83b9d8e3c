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
};

// True when the database already holds the practice tables.
bool SchemaExists(Database::TDatabase& Db);
// Creates everything in one transaction; raises EDatabaseError when a schema exists already or an
// administrator password is missing. The password never appears in a message.
void InitDatabase(Database::TDatabase& Db, const TInitOptions& Options);

}  // namespace ZorServer::Setup
