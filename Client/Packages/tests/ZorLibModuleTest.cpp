// ZORLIB.BPL as the host sees it: loaded from the application directory as a package.

#include "Client/Packages/ZorLib.PlugIn.h"
#include "Client/Packages/ZorLib.Resources.h"
#include "Client/Packages/ZorLib.StandardGroups.h"
#include "VEXAShared/RTL/Application.h"
#include "VEXAShared/VEXA.VersionLib.h"
#include "plugins/uVEXADLLManager.h"
#include "plugins/uVEXAPlugInClientHelper.h"
#include "plugins/uVEXAPlugInManager.h"

#include <gtest/gtest.h>
#include <spdlog/spdlog.h>

#include <string>
#include <vector>

using namespace uVEXAPlugInIntf;
using namespace uVEXAPlugInManager;

namespace {

// The package file in the build's binary directory. Every test here loads this same module.
const std::string ModuleFile = std::string(VEXA_BIN_DIR) + "/ZORLIB.BPL";

// Waits for deferred unloads to finish. It pumps the message loop for 5 ms at a time, at most 200
// times (about one second), and stops as soon as no TFreeDLL instance remains.
void DrainUnloads() {
  for (int I = 0; I < 200 && uVEXADLLManager::TFreeDLL::InstanceCount() > 0; ++I)
    Application::ProcessMessagesFor(5);
}

// A login target that records each declaration as one line, such as "bool
// Application.UseChartNumber=false", so a test can compare the whole sequence with a single
// vector.
class TRecordingLogin : public uVEXAPlugInClientHelper::IVEXAPlugInLoginTarget {
 public:
  std::vector<std::string> Calls;
  void AddPermission(const std::string& ID, const std::string& Name, int32_t V) override {
    Calls.push_back("perm " + ID + "|" + Name + "|" + std::to_string(V));
  }
  void AddConfigBool(const std::string& C, const std::string& I, bool V) override {
    Calls.push_back("bool " + C + "." + I + "=" + (V ? "true" : "false"));
  }
  void AddConfigStr(const std::string& C, const std::string& I, const std::string& V) override {
    Calls.push_back("str " + C + "." + I + "=" + V);
  }
  void AddConfigInt(const std::string& C, const std::string& I, int32_t V) override {
    Calls.push_back("int " + C + "." + I + "=" + std::to_string(V));
  }
};

class ZorLibModuleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    spdlog::set_level(spdlog::level::err);
    // Each test starts with ZORLIB.BPL loaded through the plug-in manager. TearDown then waits for
    // the pending unloads.
    Manager.AddPlugIn(ModuleFile, true, false);
  }
  void TearDown() override { DrainUnloads(); }
  uVEXADLLManager::TVEXADLLManager DLLs;
  // Declared after DLLs, so members are destroyed in reverse order: the manager, which holds DLLs'
  // address, goes first.
  TVEXAPlugInManager Manager{&DLLs};
};

TEST_F(ZorLibModuleTest, TheModuleCarriesTheProductVersion) {
  EXPECT_EQ(VEXA::VersionLib::VEXAVersionLib::GetFileVersion(ModuleFile),
            VEXA::VersionLib::VEXAVersionLib::MakeVersionString(ZOR_VERSION_MAJOR, ZOR_VERSION_MINOR,
                                                                ZOR_VERSION_RELEASE, ZOR_VERSION_BUILD));
}

TEST_F(ZorLibModuleTest, StandardGroupsComeSortedWithTheirTitles) {
  TVEXAPlugInGroupList Groups(false);
  TVEXAPlugInItemList Items(false);
  Manager.LoadItems(PlugInItemTypeCodeTables, Groups, Items);
  // Three code-table groups in OrderID order 10, 20 and 30: Management, Utilities, Libraries.
  ASSERT_EQ(Groups.Count(), 3);
  EXPECT_EQ(Groups[0]->GroupTitle, "Management");
  EXPECT_EQ(Groups[1]->GroupTitle, "Utilities");
  EXPECT_EQ(Groups[2]->GroupTitle, "Libraries");
  std::vector<std::string> Libraries;
  for (const TVEXAPlugInGroup* G : Groups[2]->SubGroups()) Libraries.push_back(G->GroupTitle);
  EXPECT_EQ(Libraries, (std::vector<std::string>{"Common", "Clinical", "Scheduling", "Billing"}));
  EXPECT_EQ(Groups[2]->GroupIndex, ZorLib::StandardGroups::GroupLibraries);

  // The same lists are reused. A count of 5 means the two toolbar groups were appended after the
  // three code-table groups, so Main Menu sits at index 4.
  Manager.LoadItems(PlugInItemTypeMainToolbar, Groups, Items);
  ASSERT_EQ(Groups.Count(), 5);
  EXPECT_EQ(Groups[4]->GroupTitle, "Main Menu");
  std::vector<std::string> Menu;
  for (const TVEXAPlugInGroup* G : Groups[4]->SubGroups()) Menu.push_back(G->GroupTitle);
  EXPECT_EQ(Menu, (std::vector<std::string>{"&File", "&Window", "&Help"}));

  // A fresh list, so the six tab titles are its only entries, in OrderID order 10 to 60.
  TVEXAPlugInGroupList Tabs(false);
  Manager.LoadItems(PlugInItemTypeCentralTabs, Tabs, Items);
  std::vector<std::string> TabTitles;
  for (const TVEXAPlugInGroup* G : Tabs) TabTitles.push_back(G->GroupTitle);
  EXPECT_EQ(TabTitles, (std::vector<std::string>{"Billing", "Family", "Appointments", "Chart", "Alerts",
                                                 "Patient Portal"}));
}

TEST_F(ZorLibModuleTest, ReservedItemsDeclareThePackagesConfigurationDefaults) {
  TVEXAPlugInGroupList Groups(false);
  TVEXAPlugInItemList Perms(false), Configs(false);
  Manager.LoadItems(PlugInItemTypePermissions, Groups, Perms);
  Manager.LoadItems(PlugInItemTypeConfig, Groups, Configs);
  // Each list holds one reserved item of the helper. The package declares no permission, so
  // running both items against the recording target yields only the UseChartNumber default.
  ASSERT_EQ(Perms.Count(), 1);
  ASSERT_EQ(Configs.Count(), 1);
  EXPECT_EQ(Configs[0]->PlugInFileName, ModuleFile);

  TRecordingLogin Login;
  // The login target is process-wide, so it is set only around the two executions and cleared
  // before Login goes out of scope.
  uVEXAPlugInClientHelper::SetVEXAPlugInLoginTarget(&Login);
  Manager.ExecuteItem(*Configs[0], "");
  Manager.ExecuteItem(*Perms[0], "");
  uVEXAPlugInClientHelper::SetVEXAPlugInLoginTarget(nullptr);
  EXPECT_EQ(Login.Calls, std::vector<std::string>{"bool Application.UseChartNumber=false"});
}

}  // namespace

namespace {

// This test runs against the test program's own linked copy of ZorLib.PlugIn, not the loaded
// module's. Freeing first gives a known empty start.
TEST(ZorLibPlugIn, TheSingletonIsMadeOnFirstUseAndFreedByTheFinalisation) {
  // This program's own copy of the package units (the module keeps its own).
  ZorLib::PlugIn::FreePlugIn();
  EXPECT_FALSE(ZorLib::PlugIn::PlugInExists());
  ZorLib::PlugIn::TPlugIn& First = ZorLib::PlugIn::PlugIn();
  EXPECT_EQ(&ZorLib::PlugIn::PlugIn(), &First);
  const std::string FirstPermID = First.PermID();
  ZorLib::PlugIn::FreePlugIn();
  EXPECT_FALSE(ZorLib::PlugIn::PlugInExists());
  // A different PermID shows that FreePlugIn dropped the old helper and that PlugIn() built a new
  // one.
  EXPECT_NE(ZorLib::PlugIn::PlugIn().PermID(), FirstPermID) << "a new helper has new reserved indexes";
  // Leaves no helper behind for later tests in this program.
  ZorLib::PlugIn::FreePlugIn();
}

}  // namespace
