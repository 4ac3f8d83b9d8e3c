// zor db init: creates the practice schema, the first administrator and, with --demo, the demo practice.

#include "Commands.h"
#include "HostSession.h"

#include "server/AppServer/Database/ZorServer.Database.h"
#include "server/AppServer/ZorServer.Setup.h"

#include <cstdlib>
#include <iostream>
#include <string>

namespace Commands {

// Adds "db init". Its option values live in statics because the callback, which captures nothing,
// runs after this function has returned and parsing has filled them.
void RegisterDbCommand(CLI::App& App) {
  auto* Db = App.add_subcommand("db", "Practice database administration");
  // Exactly one subcommand is required, so a bare "zor db" is a usage error.
  Db->require_subcommand(1);
  auto* Init = Db->add_subcommand("init", "Create the practice schema and the first administrator");
  static std::string ConnStr, Admin = "admin", Cost = "interactive", Role;
  static bool WithDemo = false;
  Init->add_option("--db", ConnStr, "Database: sqlite:PATH or postgresql://USER@HOST:PORT/DATABASE")->required();
  Init->add_option("--admin", Admin, "User name of the first administrator")->capture_default_str();
  Init->add_flag("--demo", WithDemo, "Also load the demo practice");
  Init->add_option("--hash-cost", Cost, "Password hashing cost: interactive, or minimum for throwaway databases")
      ->check(CLI::IsMember({"interactive", "minimum"}))
      ->capture_default_str();
  Init->add_option("--role", Role,
                   "PostgreSQL: name base of the roles made for the server (ROLE_server, ROLE_user, ROLE_admin; "
                   "default: the database's name). Their password is read from ZOR_DB_ROLE_PASSWORD when set");
  Init->callback([] {
    ZorServer::Setup::TInitOptions O;
    O.AdminName = Admin;
    O.Demo = WithDemo;
    O.HashCost = ZorServer::Passwords::HashCostFromText(Cost);
    const char* Env = std::getenv("ZOR_PASSWORD");
    // Only a demo run with ZOR_PASSWORD unset or empty uses the fixed demo password and stores it.
    // Every other case reads the password through ReadPassword.
    if (WithDemo && !(Env && *Env)) {
      // DEMO ONLY: a known password so that the walk-through can log in; never for real data.
      O.AdminPassword = ZorServer::Setup::kDemoOnlyPassword;
      O.StoreDemoPassword = true;
      std::cerr << "zor db init: demo practice with the demo-only password (set ZOR_PASSWORD to choose one)\n";
    } else {
      O.AdminPassword = HostSession::ReadPassword(Admin);
    }
    // Aborts before any database is opened, so an empty password leaves nothing half-created.
    if (O.AdminPassword.empty())
      throw SysUtils::EAbort("No administrator password given (set ZOR_PASSWORD or type it on standard input)");
    O.RoleBase = Role;
    // The role password is set whenever the variable exists, even when it is empty.
    if (const char* RolePassword = std::getenv("ZOR_DB_ROLE_PASSWORD")) O.RolePassword = RolePassword;
    auto Database = ZorServer::Database::TDatabase::Open(ConnStr, 1);
    auto Made = ZorServer::Setup::InitDatabase(*Database, O);
    std::cout << "Created the practice database " << Database->Description() << " with administrator \"" << Admin
              << "\"" << (WithDemo ? " and the demo practice" : "") << ".\n";
    // The hint is printed only when InitDatabase reports a server role it made.
    if (!Made.ServerRole.empty())
      std::cout << "Run \"zor server\" as the role " << Made.ServerRole << " (user=" << Made.ServerRole
                << " in its connection string); it runs users' statements as the roles of the same name base.\n";
  });
}

}  // namespace Commands
