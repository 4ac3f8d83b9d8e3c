/*
 * Builds a new practice database. SchemaExists probes for the settings table, and InitDatabase
 * refuses to run when the probe succeeds or the administrator's name or password is unusable.
 * Passwords are hashed first; then, inside InTransaction, the schema statements of the backend's
 * dialect run, followed by the settings rows, the Administrators group, user 1 and, on request,
 * the demo practice. On PostgreSQL, MakeRoles then creates or updates three login roles and their
 * grants in the same callback, and the server role's name is returned.
 */
#include "server/AppServer/ZorServer.Setup.h"

#include "server/AppServer/Database/ZorServer.AccessRules.h"
#include "server/AppServer/Database/ZorServer.DemoData.h"
#include "server/AppServer/Database/ZorServer.Schema.h"

#include <fmt/format.h>

#include <chrono>
#include <cmath>

namespace ZorServer::Setup {

using Database::EDatabaseError;
using VEXA::ServiceValue::TValue;

bool SchemaExists(Database::TDatabase& Db) {
  auto L = Db.Acquire();
  // Any EDatabaseError from the probe, such as a missing table, reads as no schema; other
  // exceptions pass through.
  try {
    Db.ExecuteLegacy(*L, "SELECT FIRST 1 SettingName FROM ZorSettings", {});
    return true;
  } catch (const EDatabaseError&) {
    return false;
  }
}

namespace {

// A text literal for statements that take no parameters (CREATE ROLE ... PASSWORD).
std::string QuoteLiteral(const std::string& Text) {
  // The text goes inline into the statement, so a NUL is refused and each single quote is doubled:
  // it's becomes 'it''s'.
  if (Text.find('\0') != std::string::npos) throw EDatabaseError("A password must not hold a NUL character");
  std::string Out = "'";
  for (char C : Text) Out += C == '\'' ? std::string("''") : std::string(1, C);
  return Out + "'";
}

std::string Lower(std::string S) {
  // Only ASCII capitals change; every other byte is kept as it is.
  for (char& C : S)
    if (C >= 'A' && C <= 'Z') C = static_cast<char>(C + 32);
  return S;
}

std::string MakeRoles(Database::TDatabase& Db, Database::IDbConnection& C, const TInitOptions& O) {
  std::string Base = O.RoleBase;
  // With no base given, the connected database's name is used and lowered below.
  if (Base.empty()) Base = Db.ExecuteLegacy(C, "SELECT current_database()", {}).Table.Rows.at(0).at(0).AsString();
  Base = Lower(Base);
  // The base is put into statements unquoted, so it is checked after lowering; the longest role
  // name, the base plus "_server", is then at most 57 characters.
  if (!SQLDialect::IsPlainIdentifier(Base) || Base.size() > 50)
    throw EDatabaseError("The role name base must be a plain name of at most 50 letters, digits or \"_\" (--role)");
  // The column names of each practice table, which the grants of the pass-through roles need.
  std::vector<AccessRules::TTableColumns> Tables;
  for (const auto& T : Schema::PracticeTables()) {
    AccessRules::TTableColumns X{T.Name, {}};
    for (const auto& Col : T.Columns) X.Columns.push_back(Col.Name);
    Tables.push_back(std::move(X));
  }
  const std::string Server = Base + "_server";
  for (const std::string& Role : {Server, Base + "_user", Base + "_admin"}) {
    // The role is created only when it is missing, so a cluster that already has it goes straight
    // on to the ALTER.
    C.ExecuteDirect(fmt::format(
        "DO $$BEGIN IF NOT EXISTS (SELECT FROM pg_roles WHERE rolname = '{0}') THEN CREATE ROLE {0}; END IF; END$$",
        Role));
    // The ALTER applies the same restrictive flags to new and existing roles; the password clause
    // is added only when a password was given, and the existing one is otherwise left as it is.
    C.ExecuteDirect(fmt::format("ALTER ROLE {} LOGIN NOSUPERUSER NOCREATEDB NOCREATEROLE NOREPLICATION NOBYPASSRLS{}",
                                Role, O.RolePassword.empty() ? "" : " PASSWORD " + QuoteLiteral(O.RolePassword)));
  }
  // The server role gets plain row access to every practice table and nothing more here.
  for (const auto& T : Tables) C.ExecuteDirect(fmt::format("GRANT SELECT, INSERT, UPDATE, DELETE ON {} TO {}", T.Table, Server));
  for (auto Kind : {AccessRules::TUserKind::ukUser, AccessRules::TUserKind::ukAdmin}) {
    const std::string Role = Base + (Kind == AccessRules::TUserKind::ukAdmin ? "_admin" : "_user");
    // Each pass-through role receives whatever statements AccessRules builds for its kind.
    for (const std::string& Sql : AccessRules::PostgreSQLGrants(Kind, Role, Tables)) C.ExecuteDirect(Sql);
  }
  return Server;
}

}  // namespace

TInitResult InitDatabase(Database::TDatabase& Db, const TInitOptions& O) {
  // Both checks run before any query, so a bad name or an empty password changes nothing.
  if (O.AdminPassword.empty()) throw EDatabaseError("An administrator password is required");
  if (!SQLDialect::IsPlainIdentifier(O.AdminName) || O.AdminName.size() > 20)
    throw EDatabaseError("The administrator name must be a plain name of at most 20 letters, digits or \"_\"");
  // The message names the database by its description; no password goes into it.
  if (SchemaExists(Db)) throw EDatabaseError("The database already holds a practice schema: " + Db.Description());
  // Hash before the transaction: it takes a while at the interactive cost.
  const std::string Hash = Passwords::HashPassword(O.AdminPassword, O.HashCost);
  // Each demo user gets a hash of his own (its own salt), as if he had chosen the same password.
  const std::string DemoHash = O.Demo ? Passwords::HashPassword(O.AdminPassword, O.HashCost) : std::string();
  double Today = O.Today;
  // A zero Today becomes whole days since the Unix epoch plus 25569: at 864,000 seconds past the
  // epoch that is 10 + 25569 = 25579.
  if (Today == 0) {
    auto Now = std::chrono::system_clock::now();
    Today = std::floor(std::chrono::duration<double>(Now.time_since_epoch()).count() / 86400.0) + 25569.0;
  }
  // Every backend other than SQLite gets the PostgreSQL form of the schema.
  auto Dialect = Db.Kind() == Database::TBackendKind::bkSQLite ? Schema::TSchemaDialect::sdSQLite
                                                               : Schema::TSchemaDialect::sdPostgreSQL;
  TInitResult Result;
  Db.InTransaction(true, [&](Database::IDbConnection& C) {
    // Schema statements take no parameters and run directly on the transaction's connection.
    for (const std::string& Sql : Schema::CreateSchemaSQL(Dialect)) C.ExecuteDirect(Sql);
    auto Setting = [&](const char* Name, const std::string& Value) {
      Db.ExecuteLegacy(C, "INSERT INTO ZorSettings (SettingName, SettingValue) VALUES (:Name, :Value)",
                       {{"Name", Name}, {"Value", Value}});
    };
    Setting("PasswordHashCost", Passwords::HashCostText(O.HashCost));
    // The idle time is stored as text in minutes, 30 by default.
    Setting("SessionIdleMinutes", std::to_string(O.SessionIdleMinutes));
    Setting("ServerPlugIns", "");
    // Only a demo that runs with the built-in password keeps it as a setting.
    if (O.Demo && O.StoreDemoPassword) Setting("DemoOnlyPassword", kDemoOnlyPassword);
    Db.ExecuteLegacy(C, "INSERT INTO Groups (GroupID, GroupName) VALUES (1, 'Administrators')", {});
    // The administrator is user 1 in group 1, of kind 'A' and active ('F' in UserInactive), and
    // the hash is stored as bytes.
    Db.ExecuteLegacy(C,
                     "INSERT INTO Users (UserID, UserName, FirstName, LastName, GroupID, UserType, UserInactive, "
                     "UserPassword, DetailID, EmailSetID) VALUES (1, :UserName, '', :LastName, 1, 'A', 'F', "
                     ":UserPassword, 0, 0)",
                     {{"UserName", O.AdminName}, {"LastName", "Administrator"}, {"UserPassword", TValue::Bytes(Hash)}});
    // The demo users get DemoHash, a second hash of the same password.
    if (O.Demo) DemoData::LoadDemoPractice(Db, C, Today, DemoHash);
    // Roles come last, after every table exists, so the grants can name them.
    if (Db.Kind() == Database::TBackendKind::bkPostgreSQL) Result.ServerRole = MakeRoles(Db, C, O);
  });
  return Result;
}

}  // namespace ZorServer::Setup
