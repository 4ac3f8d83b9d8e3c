// zor plugins list [--type ID]: the module files the globals register, and the groups and items
// they offer for one item type, sorted as the plug-in manager sorts them.

#include "Commands.h"
#include "HostPlugIn.h"

#include "VEXAShared/RTL/SysUtils.h"
#include "plugins/uVEXAPlugInIntf.h"

#include <fmt/format.h>

#include <iostream>
#include <string>

namespace {

using namespace uVEXAPlugInIntf;

// Reports one of three states: load failure with its error text, loaded without the entry point,
// or loaded.
std::string ModuleStatus(const HostPlugIn::TModuleState& M) {
  if (!M.Loaded) return "not loaded: " + M.Error;
  if (!M.HasEntryPoint) return std::string("loaded, no ") + GetVEXAPlugInInterfaceName;
  return "loaded";
}

void PrintGroups(std::ostream& Out, const TVEXAPlugInGroupList& Groups, int Depth) {
  for (const TVEXAPlugInGroup* G : Groups) {
    // Pads an empty string to 2 + 2 × Depth spaces, so top-level groups are indented 2 spaces and
    // their subgroups 4.
    Out << fmt::format("{:{}}[{}] {}  ({})\n", "", 2 + 2 * Depth, G->OrderID, G->GroupTitle, G->GroupIndex);
    // Recursion prints each group's subgroups directly under it, one level deeper.
    PrintGroups(Out, G->SubGroups(), Depth + 1);
  }
}

void ListPlugIns(const std::string& ItemType) {
  HostPlugIn::TZorHostGlobals Globals(&std::cerr);
  // Initialize runs outside the try block. Finalize then runs on both the normal path and the
  // exception path, and the exception is rethrown afterwards.
  Globals.Initialize();
  try {
    auto& Manager = *Globals.PlugInManager;
    std::cout << "Modules:\n";
    for (const auto& M : HostPlugIn::ProbeModules(Manager))
      std::cout << "  " << M.FileName << (M.Package ? "  (package)" : "") << "  " << ModuleStatus(M) << '\n';

    if (ItemType.empty()) {
      std::cout << "Item types:\n";
      // Without --type, each known item type is loaded in turn and only its item and group counts
      // are printed.
      for (const auto& Type : HostPlugIn::KnownItemTypes()) {
        TVEXAPlugInGroupList Groups(false);
        TVEXAPlugInItemList Items(false);
        Manager.LoadItems(Type.ID, Groups, Items);
        // Each type takes one line: ID, name padded to 34 columns, then the counts.
        std::cout << fmt::format("  {}  {:<34} {} items, {} groups\n", Type.ID, Type.Name, Items.Count(),
                                 Groups.Count());
      }
    } else {
      TVEXAPlugInGroupList Groups(false);
      TVEXAPlugInItemList Items(false);
      Manager.LoadItems(ItemType, Groups, Items);
      std::cout << "Groups of " << ItemType << ":" << (Groups.Count() ? "" : " none") << '\n';
      PrintGroups(std::cout, Groups, 0);
      std::cout << "Items of " << ItemType << ":" << (Items.Count() ? "" : " none") << '\n';
      for (const TVEXAPlugInItem* Item : Items) {
        std::cout << fmt::format("  [{}] {}  {}", Item->OrderID, Item->Index, Item->Title);
        if (!Item->GroupIndex.empty()) std::cout << "  group " << Item->GroupIndex;
        // Only the file-name part of the module path is printed.
        std::cout << "  (" << SysUtils::ExtractFileName(Item->PlugInFileName) << ")\n";
      }
    }
  } catch (...) {
    Globals.Finalize();
    throw;
  }
  Globals.Finalize();
}

}  // namespace

namespace Commands {

void RegisterPlugInsCommand(CLI::App& App) {
  auto* Cmd = App.add_subcommand("plugins", "Plug-in modules: what the host loads and what they offer");
  Cmd->require_subcommand(1);
  auto* List =
      Cmd->add_subcommand("list", "List the registered modules and the groups and items of an item type");
  static std::string ItemType;
  List->add_option("--type", ItemType,
                   "Item type ID (32 hexadecimal digits); without it, a count per known type");
  // ItemType is static, so it still holds the parsed --type value when this callback runs.
  List->callback([] { ListPlugIns(ItemType); });
}

}  // namespace Commands
