#include "server/AppServer/ZorServer.Setup.h"

#include "server/AppServer/Database/ZorServer.DemoData.h"
#include "server/AppServer/Database/ZorServer.Schema.h"

#include <chrono>
#include <cmath>

namespace ZorServer::Setup {

using Database::EDatabaseError;
using VEXA::ServiceValue::TValue;

bool SchemaExists(Database::TDatabase& Db) {
  auto L = Db.Acquire();
  try {
    Db.ExecuteLegacy(*L, "SELECT FIRST 1 SettingName FROM ZorSettings", {});
    return true;
  } catch (const EDatabaseError&) {
    return false;
  }
}

void InitDatabase(Database::TDatabase& Db, const TInitOptions& O) {
  if (O.AdminPassword.empty()) throw EDatabaseError("An administrator password is required");
  if (!SQLDialect::IsPlainIdentifier(O.AdminName) || O.AdminName.size() > 20)
    throw EDatabaseError("The administrator name must be a plain name of at most 20 letters, digits or \"_\"");
  if (SchemaExists(Db)) throw EDatabaseError("The database already holds a practice schema: " + Db.Description());
  // Hash before the transaction: it takes a while at the interactive cost.
  const std::string Hash = Passwords::HashPassword(O.AdminPassword, O.HashCost);
  double Today = O.Today;
  if (Today == 0) {
    auto Now = std::chrono::system_clock::now();
    Today = std::floor(std::chrono::duration<double>(Now.time_since_epoch()).count() / 86400.0) + 25569.0;
  }
  auto Dialect = Db.Kind() == Database::TBackendKind::bkSQLite ? Schema::TSchemaDialect::sdSQLite
                                                               : Schema::TSchemaDialect::sdPostgreSQL;
  Db.InTransaction(true, [&](Database::IDbConnection& C) {
    for (const std::string& Sql : Schema::CreateSchemaSQL(Dialect)) C.ExecuteDirect(Sql);
    auto Setting = [&](const char* Name, const std::string& Value) {
      Db.ExecuteLegacy(C, "INSERT INTO ZorSettings (SettingName, SettingValue) VALUES (:Name, :Value)",
                       {{"Name", Name}, {"Value", Value}});
    };
    Setting("PasswordHashCost", Passwords::HashCostText(O.HashCost));
    Setting("SessionIdleMinutes", std::to_string(O.SessionIdleMinutes));
    Setting("ServerPlugIns", "");
    if (O.Demo && O.StoreDemoPassword) Setting("DemoOnlyPassword", kDemoOnlyPassword);
    Db.ExecuteLegacy(C, "INSERT INTO Groups (GroupID, GroupName) VALUES (1, 'Administrators')", {});
    Db.ExecuteLegacy(C,
                     "INSERT INTO Users (UserID, UserName, FirstName, LastName, GroupID, UserType, UserInactive, "
                     "UserPassword, DetailID, EmailSetID) VALUES (1, :UserName, '', :LastName, 1, 'A', 'F', "
                     ":UserPassword, 0, 0)",
                     {{"UserName", O.AdminName}, {"LastName", "Administrator"}, {"UserPassword", TValue::Bytes(Hash)}});
    if (O.Demo) DemoData::LoadDemoPractice(Db, C, Today, Hash);
  });
}

}  // namespace ZorServer::Setup
