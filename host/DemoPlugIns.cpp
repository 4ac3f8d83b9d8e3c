/*
 * Starts the host globals and reports what the modules contribute: each module found and whether
 * it loaded, the item and group counts per known type, the session permissions, and configuration
 * items absent from the login's own default tables. Initialize must run before the manager and
 * login are used, and Finalize ends the run.
 */
#include "Demo.h"
#include "HostPlugIn.h"

#include "VEXAShared/RTL/SysUtils.h"

#include <fmt/format.h>

#include <algorithm>
#include <ostream>

namespace Demo {

namespace {

// Returns true when the name appears in either the application or the user default table, so those
// items are left out of the module list.
bool IsLoginDefault(const std::string& Name) {
  for (auto Table : {uVEXALogin::DefaultVEXAAppConfigItems(), uVEXALogin::DefaultVEXAUserConfigItems()})
    for (const auto& Item : Table)
      if (Name == Item.Name) return true;
  return false;
}

}  // namespace

void DemoPlugIns(TDemoContext& Ctx) {
  std::ostream& Out = *Ctx.Out;
  HostPlugIn::TZorHostGlobals Globals(Ctx.Out);
  Globals.Initialize();
  auto& Manager = *Globals.PlugInManager;

  Out << "Modules found:\n";
  for (const auto& M : HostPlugIn::ProbeModules(Manager))
    Out << "  " << SysUtils::ExtractFileName(M.FileName) << (M.Package ? " (package)" : "") << ": "
        << (M.Loaded ? (M.HasEntryPoint ? "loaded" : "no entry point") : "not loaded: " + M.Error) << '\n';

  Out << "Items per type:\n";
  for (const auto& Type : HostPlugIn::KnownItemTypes()) {
    uVEXAPlugInIntf::TVEXAPlugInGroupList Groups(false);
    uVEXAPlugInIntf::TVEXAPlugInItemList Items(false);
    Manager.LoadItems(Type.ID, Groups, Items);
    // Types with neither items nor groups are skipped.
    if (Items.Count() || Groups.Count())
      Out << fmt::format("  {:<34} {} items, {} groups\n", Type.Name, Items.Count(), Groups.Count());
  }

  uVEXALogin::TVEXALogin& Login = *Globals.Login;
  Out << "Permissions of the session:\n";
  for (const auto* Perm : Login.Permissions().Items())
    Out << fmt::format("  {} = {}\n", Perm->ItemName, Perm->GetAsInteger());
  Out << "Configuration defaults declared by the modules:\n";
  int Declared = 0;
  for (const auto* Section : Login.ConfigList)
    for (const auto* Item : Section->Items())
      if (!IsLoginDefault(Item->ItemName)) {
        Out << fmt::format("  {}.{} = {}\n", Section->ConfigName(), Item->ItemName, Item->GetAsString());
        ++Declared;
      }
  if (Declared == 0) Out << "  none\n";
  Globals.Finalize();
}

}  // namespace Demo
