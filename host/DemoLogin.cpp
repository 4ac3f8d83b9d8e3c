/*
 * Holds the two helpers every demo session uses to locate the practice database and its password,
 * plus a login demo showing that a configuration change survives logout. DemoPractice returns an
 * empty path when practice.db is missing, and callers treat that as the signal to return.
 * DemoPassword prefers a non-empty ZOR_PASSWORD and otherwise reads a setting from the database.
 * It returns an empty string when that setting row is absent.
 */
#include "Demo.h"
#include "HostSession.h"

#include "server/AppServer/Database/ZorServer.Database.h"

#include <fmt/format.h>

#include <cstdlib>
#include <filesystem>
#include <ostream>

namespace Demo {

// ZOR_PASSWORD, or the demo-only password that a demo database keeps as a setting.
std::string DemoPassword(const std::string& Path) {
  if (const char* Env = std::getenv("ZOR_PASSWORD"); Env && *Env) return Env;
  auto Db = ZorServer::Database::TDatabase::Open("sqlite:" + Path, 1);
  auto L = Db->Acquire();
  auto R = Db->ExecuteLegacy(
      *L, "SELECT SettingValue FROM ZorSettings WHERE SettingName = 'DemoOnlyPassword'", {});
  return R.Table.Rows.empty() ? std::string() : R.Table.Rows[0][0].AsString();
}

std::string DemoPractice(TDemoContext& Ctx) {
  const std::string Path = (std::filesystem::path(Ctx.DataDir) / "practice.db").string();
  if (std::filesystem::exists(Path)) return Path;
  *Ctx.Out << "No demo practice in " << Path << " (the server step creates it)\n";
  return {};
}

// The whole session as the product runs it: the globals start, load the modules, connect to the
// embedded server, log the demo user in, and the configuration round-trips through the server.
void DemoLogin(TDemoContext& Ctx) {
  auto& Out = *Ctx.Out;
  const std::string Path = DemoPractice(Ctx);
  if (Path.empty()) return;
  const std::string Password = DemoPassword(Path);
  const std::string Conn = "sqlite:" + Path;

  std::string Item = "AutoLogoffInterval";
  int32_t Before = 0, Changed = 0;
  {
    // Each session lives in its own block, so the first is closed and destroyed before the second
    // one logs in.
    HostSession::THostSession Session(Conn, "admin", Password, Ctx.Out);
    auto& G = Session.Globals();
    auto& L = Session.Login();
    Out << "Globals started: " << G.PlugInManager->PlugIns().Count() << " modules registered, connection "
        << G.CurrentConnection().Name() << " on " << G.CurrentConnection().Description()
        << (G.CurrentConnection().Embedded() ? " (embedded server)" : "") << "\n";
    Out << fmt::format("Logged in as {} ({}), user ID {}, group {}\n", L.UserName, L.FriendlyName, L.UserID,
                       L.GroupID);
    Out << "Permissions (module defaults, then the group's stored levels):\n";
    for (const auto* Perm : L.Permissions().Items())
      Out << fmt::format("  {} = {}\n", Perm->ItemName, Perm->GetAsInteger());
    Out << "Configuration sections and their lookup ids:";
    for (const auto* Section : L.ConfigList)
      Out << fmt::format(" {}[{}] {} items;", Section->ConfigName(), Section->ConfigLookupID,
                         Section->Items().Count());
    Out << "\n";
    Out << "  Application.UseChartNumber (declared by ZORLIB.BPL) = "
        << L.LookUpItem("UseChartNumber")->GetAsString() << "\n";
    auto* I = L.LookUpConfig("Users")->LookUp(Item);
    Before = I->GetAsInteger();
    // Toggles between 30 and 25 so the new value always differs from the old one: 30 becomes 25,
    // and any other value becomes 30.
    Changed = Before == 30 ? 25 : 30;
    I->SetAsInteger(Changed);
    Out << fmt::format("  Users.{} changed from {} to {}; logging out writes the section\n", Item, Before,
                       Changed);
    // Closing the session is what writes the Users section, so the change has to be made before
    // this call.
    Session.Close();
  }
  {
    HostSession::THostSession Session(Conn, "admin", Password, Ctx.Out);
    auto* I = Session.Login().LookUpConfig("Users")->LookUp(Item);
    Out << fmt::format("Logged in again: Users.{} reads back as {}\n", Item, I->GetAsInteger());
    // Setting the old value before Close lets the logout write it back, leaving the stored setting
    // as it was found.
    I->SetAsInteger(Before);
    Session.Close();
    Out << fmt::format("Restored to {} and logged out\n", Before);
  }
}

}  // namespace Demo
