// The host side with real modules: loading, caching, sorting, filtering, routing, unloading.

#include "plugins/tests/modules/TestModules.h"
#include "plugins/uVEXADLLManager.h"
#include "plugins/uVEXAPlugInClientHelper.h"
#include "plugins/uVEXAPlugInManager.h"

#include "VEXAShared/RTL/Application.h"

#include <gtest/gtest.h>
#include <spdlog/spdlog.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

using namespace uVEXAPlugInIntf;
using namespace uVEXAPlugInManager;
using namespace uVEXADLLManager;

namespace {
// The log is a function-local static, so it exists before any module calls the exported recorder,
// whatever order static objects are initialised in.
std::vector<std::string>& Events() {
  static std::vector<std::string> E;
  return E;
}
}  // namespace

// The modules report what happens inside them through this (the test program exports it).
extern "C" void VEXATestRecordEvent(const char* Event) {
  Events().push_back(Event);
}

namespace {

// Builds the path from the test module directory macro, so the tests do not depend on the working
// directory.
std::string ModulePath(const char* Name) {
  return std::string(VEXA_PLUGIN_TEST_DIR) + "/" + Name;
}
const std::string ModuleA = ModulePath("TestModuleA.ZORP");
const std::string ModuleB = ModulePath("TestModuleB.ZORP");

int CountEvents(const std::string& Event) {
  return static_cast<int>(std::count(Events().begin(), Events().end(), Event));
}

// Runs the message loop until every deferred unload has happened.
void DrainUnloads() {
  // Runs at most 200 rounds of ProcessMessagesFor(5) and stops as soon as no TFreeDLL instance
  // remains. If unloads are still pending after that, TearDown's InstanceCount check fails.
  for (int I = 0; I < 200 && TFreeDLL::InstanceCount() > 0; ++I) Application::ProcessMessagesFor(5);
}

std::vector<std::string> Indexes(const TVEXAPlugInItemList& Items) {
  std::vector<std::string> R;
  for (const TVEXAPlugInItem* Item : Items) R.push_back(Item->Index);
  return R;
}

// Flattens the tree depth-first and indents each level by two more spaces, so one vector
// comparison checks both the order and the nesting.
std::vector<std::string> GroupTree(const TVEXAPlugInGroupList& Groups) {
  std::vector<std::string> R;
  for (const TVEXAPlugInGroup* G : Groups) {
    R.push_back(G->GroupIndex);
    for (const std::string& Sub : GroupTree(G->SubGroups())) R.push_back("  " + Sub);
  }
  return R;
}

// A manager whose hook drops plug-ins that fail to load and remembers the messages.
class TDroppingManager : public TVEXAPlugInManager {
 public:
  using TVEXAPlugInManager::TVEXAPlugInManager;
  std::vector<std::string> Errors;
  bool Drop = true;
  // Records the file name and message of each failure. RemovePlugIn is set from Drop, which
  // decides whether the manager removes the plug-in from its list.
  void OnLoadPlugInFileError(TVEXAPlugIn& PlugIn, const std::string& ErrorMsg, bool& RemovePlugIn) override {
    Errors.push_back(SysUtils::ExtractFileName(PlugIn.PlugInFileName) + ": " + ErrorMsg);
    RemovePlugIn = Drop;
  }
};

class PlugInManagerTest : public ::testing::Test {
 protected:
  // Events is shared by all tests, so it is cleared before each one. The log level is raised to
  // errors, which silences lower-level log output.
  void SetUp() override {
    Events().clear();
    spdlog::set_level(spdlog::level::err);
  }
  // Frees the manager before the DLL manager it was given, then drains the message loop so every
  // deferred unload has run. It then checks that each module was finalised as often as it was
  // initialised.
  void TearDown() override {
    Manager.reset();
    DLLs.reset();
    DrainUnloads();
    EXPECT_EQ(TFreeDLL::InstanceCount(), 0);
    // Every module that was loaded has been finalised again.
    EXPECT_EQ(CountEvents("A:Init"), CountEvents("A:Final"));
    EXPECT_EQ(CountEvents("B:Init"), CountEvents("B:Final"));
  }
  // The second argument false registers the modules as plain libraries rather than packages, as
  // the error test below distinguishes. KeepA and KeepB set keep-loaded for each module.
  void UseModules(bool KeepA = false, bool KeepB = false) {
    Manager->AddPlugIn(ModuleA, false, KeepA);
    Manager->AddPlugIn(ModuleB, false, KeepB);
  }

  // DLLs is declared first, so it is constructed before Manager, which takes its pointer. TearDown
  // resets them explicitly in the reverse order.
  std::unique_ptr<TVEXADLLManager> DLLs = std::make_unique<TVEXADLLManager>();
  std::unique_ptr<TDroppingManager> Manager = std::make_unique<TDroppingManager>(DLLs.get());
};

// Items from both modules are merged into one list that interleaves A's and B's items, and the
// groups come back nested and ordered at each level. Every item carries the file name of the
// module that made it.
TEST_F(PlugInManagerTest, ItemsOfATypeAreCollectedOnceAndSortedAtEveryGroupLevel) {
  UseModules();
  TVEXAPlugInGroupList Groups(false);
  TVEXAPlugInItemList Items(false);
  Manager->LoadItems(TestModules::TypeMenu, Groups, Items);
  EXPECT_EQ(Indexes(Items), (std::vector<std::string>{"B-05", "A-10", "B-20", "A-30", "B-40", "A-50"}));
  EXPECT_EQ(GroupTree(Groups), (std::vector<std::string>{"G-10", "G-20", "  G-20-10", "  G-20-30",
                                                         "    G-20-30-1", "    G-20-30-2"}));
  EXPECT_EQ(Items[1]->PlugInFileName, ModuleA);
  EXPECT_EQ(Items[0]->PlugInFileName, ModuleB);
  ASSERT_TRUE(Items[3]->Bitmap) << "A-30 carries its image across the module boundary";
  EXPECT_EQ(Items[3]->Bitmap->Pixels(), std::vector<uint32_t>{0xFF00FF00u});

  // Second request: no module is asked again; the same descriptors come back; the group list is
  // appended to, the item list replaced.
  std::vector<TVEXAPlugInItem*> First(Items.begin(), Items.end());
  Manager->LoadItems(TestModules::TypeMenu, Groups, Items);
  EXPECT_EQ(CountEvents(std::string("A:GetItems:") + TestModules::TypeMenu), 1);
  EXPECT_EQ(CountEvents(std::string("B:GetItems:") + TestModules::TypeMenu), 1);
  EXPECT_EQ(std::vector<TVEXAPlugInItem*>(Items.begin(), Items.end()), First);
  // The first call added two top-level groups, and appending the same two again gives four.
  EXPECT_EQ(Groups.Count(), 4);

  // The modules were loaded for the request only; once the loop ticks they are gone, but the
  // cached descriptors they made stay usable.
  DrainUnloads();
  EXPECT_EQ(DLLs->Count(), 0);
  EXPECT_EQ(CountEvents("A:Final"), 1);
  EXPECT_EQ(First[2]->Title, "Title B-20");
  // FindItem answers from the cache by type and index after the modules are unloaded, and returns
  // nullptr for an index no module gave.
  EXPECT_EQ(Manager->FindItem(TestModules::TypeMenu, "A-30"), First[3]);
  EXPECT_EQ(Manager->FindItem(TestModules::TypeMenu, "nope"), nullptr);

  // A toolbar descriptor keeps its class and flags.
  Manager->LoadItems(TestModules::TypeToolbar, Groups, Items);
  ASSERT_EQ(Items.Count(), 1);
  auto* Tool = dynamic_cast<TVEXAPlugInItemToolbar*>(Items[0]);
  ASSERT_NE(Tool, nullptr);
  EXPECT_TRUE(Tool->SeparatorBefore && Tool->AutoCheck && !Tool->ShowCaption);
}

// Supports is matched as a case-sensitive substring of each item's keys. "PATIENT" also keeps
// B-05, whose keys match it but not PATIENTID. Lower case matches nothing, and an empty text keeps
// every item. All four requests are answered from the cache, so module A is asked once.
TEST_F(PlugInManagerTest, SupportsKeepsOnlyItemsWhoseKeysContainIt) {
  UseModules();
  struct TCase {
    const char* Supports;
    std::vector<std::string> Expected;
  };
  const TCase Cases[] = {
      {"PATIENTID", {"A-10", "B-20"}},
      {"PATIENT", {"B-05", "A-10", "B-20"}},
      {"patientid", {}},
      {"", {"B-05", "A-10", "B-20", "A-30", "B-40", "A-50"}},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Supports);
    TVEXAPlugInGroupList Groups(false);
    TVEXAPlugInItemList Items(false);
    Manager->LoadItems(TestModules::TypeMenu, Groups, Items, false, C.Supports);
    EXPECT_EQ(Indexes(Items), C.Expected);
  }
  EXPECT_EQ(CountEvents(std::string("A:GetItems:") + TestModules::TypeMenu), 1);
}

// The lists are filled with the cache's own objects (the pointer comparison in the first test
// shows this), so a list set to own its objects is refused for groups and items alike. A manager
// also cannot be built without a DLL manager.
TEST_F(PlugInManagerTest, CallerListsThatOwnTheirObjectsAreRefused) {
  UseModules();
  TVEXAPlugInGroupList Owning(true), Groups(false);
  TVEXAPlugInItemList OwningItems(true), Items(false);
  for (int Case = 0; Case < 2; ++Case) {
    try {
      if (Case == 0)
        Manager->LoadItems(TestModules::TypeMenu, Owning, Items);
      else
        Manager->LoadItems(TestModules::TypeMenu, Groups, OwningItems);
      ADD_FAILURE() << "no exception";
    } catch (const SysUtils::Exception& E) {
      EXPECT_EQ(E.Message(), "TVEXAPlugInManager: GrpList or ItemList set to own objects.");
    }
  }
  try {
    TVEXAPlugInManager NoDLLs(nullptr);
    ADD_FAILURE() << "no exception";
  } catch (const SysUtils::Exception& E) {
    EXPECT_EQ(E.Message(), "TVEXAPlugInManager: could not create!  No DLLMgr specified!");
  }
}

// A directory named after the process ID keeps concurrent runs apart. NotElf is a text file with a
// module's name, and Missing is never created.
TEST_F(PlugInManagerTest, ModulesThatCannotBeUsedAreReportedAndSkipped) {
  std::filesystem::path Dir =
      std::filesystem::temp_directory_path() / ("zor-plugins-" + std::to_string(::getpid()));
  std::filesystem::create_directories(Dir);
  std::string NotElf = (Dir / "NotElf.ZORP").string();
  std::ofstream(NotElf) << "this is not a shared object\n";
  std::string Missing = (Dir / "Missing.ZORP").string();

  // Every module that cannot be loaded is reported to the hook, whether the loader raised (a
  // package) or only answered false (a plain library), and dropped when the hook asks; the next
  // plug-in is still asked in the same pass. A module without the entry point loads and stays.
  const std::string Broken = ModulePath("TestModuleBroken.ZORP");
  // Eight registrations, five of which fail: NotElf as plain library and as package, Broken as
  // package and as plain library, and Missing. A, NoEntry and B load, and the errors arrive in
  // registration order.
  Manager->AddPlugIn(ModuleA, false, false);
  Manager->AddPlugIn(NotElf, false, false);
  Manager->AddPlugIn(Broken, true, false);
  Manager->AddPlugIn(NotElf, true, false);
  Manager->AddPlugIn(Missing, false, false);
  Manager->AddPlugIn(Broken, false, false);
  Manager->AddPlugIn(ModulePath("TestModuleNoEntry.ZORP"), false, false);
  Manager->AddPlugIn(ModuleB, false, false);

  TVEXAPlugInGroupList Groups(false);
  TVEXAPlugInItemList Items(false);
  Manager->LoadItems(TestModules::TypeMenu, Groups, Items);
  EXPECT_EQ(Indexes(Items), (std::vector<std::string>{"B-05", "A-10", "B-20", "A-30", "B-40", "A-50"}));
  ASSERT_EQ(Manager->Errors.size(), 5u);
  const char* Names[] = {"NotElf.ZORP: ", "TestModuleBroken.ZORP: ", "NotElf.ZORP: ", "Missing.ZORP: ",
                         "TestModuleBroken.ZORP: "};
  for (size_t I = 0; I < Manager->Errors.size(); ++I) {
    SCOPED_TRACE(Manager->Errors[I]);
    // rfind with position 0 returns 0 only when the message starts with that file name.
    EXPECT_EQ(Manager->Errors[I].rfind(Names[I], 0), 0u);
    // The hook is given the loader's reason, not an empty text.
    EXPECT_GT(Manager->Errors[I].size(), std::string(Names[I]).size() + 5);
  }
  // The package's failure comes as the raised message, the plain library's as the loader's reason.
  EXPECT_NE(Manager->Errors[1].find("Can't load package " + Broken), std::string::npos);
  EXPECT_NE(Manager->Errors[1].find("VEXATestSymbolThatDoesNotExist"), std::string::npos);
  EXPECT_EQ(Manager->Errors[4].find("Can't load package"), std::string::npos);
  EXPECT_NE(Manager->Errors[4].find("VEXATestSymbolThatDoesNotExist"), std::string::npos);
  EXPECT_NE(Manager->Errors[3].find("Missing.ZORP"), std::string::npos) << "the loader names the file";
  // With Drop set, the five failing registrations are removed, leaving A, NoEntry and B in their
  // registration order.
  std::vector<std::string> Left;
  for (const TVEXAPlugIn* P : Manager->PlugIns())
    Left.push_back(SysUtils::ExtractFileName(P->PlugInFileName));
  EXPECT_EQ(Left,
            (std::vector<std::string>{"TestModuleA.ZORP", "TestModuleNoEntry.ZORP", "TestModuleB.ZORP"}));

  // Without the hook's consent a failing module stays, plain library or package alike.
  Manager->Drop = false;
  Manager->AddPlugIn(Broken, false, false);
  Manager->AddPlugIn(NotElf, true, false);
  // The two new failures are reported again, giving seven errors, and are kept, giving five
  // plug-ins. The TypeOther request yields only module A's A-10.
  Manager->LoadItems(TestModules::TypeOther, Groups, Items);
  EXPECT_EQ(Manager->Errors.size(), 7u);
  EXPECT_EQ(Manager->PlugIns().Count(), 5);
  EXPECT_EQ(Indexes(Items), std::vector<std::string>{"A-10"});
  std::filesystem::remove_all(Dir);
}

// A second AddDLL of a listed module does not initialise it again. With form counts Inc, Inc, Dec
// the count stays at 1 and nothing is queued. The last Dec to 0 queues one TFreeDLL, and the
// module stays listed and loaded until the tick. The loop waits up to five seconds for A's Final
// event and requires at least 10 ms to have passed.
TEST_F(PlugInManagerTest, AModuleIsUnloadedOnlyAfterATimerTickOfTenMilliseconds) {
  ASSERT_TRUE(DLLs->AddDLL(ModuleA, true));
  TVEXAModuleHandle Handle = DLLs->GetHandle(ModuleA);
  ASSERT_NE(Handle, 0u);
  EXPECT_TRUE(DLLs->AddDLL(ModuleA, true)) << "a listed module is not loaded again";
  EXPECT_EQ(CountEvents("A:Init"), 1);
  DLLs->IncDLLFormCount(Handle);
  DLLs->IncDLLFormCount(Handle);
  DLLs->DecDLLFormCount(Handle);
  EXPECT_EQ(TFreeDLL::InstanceCount(), 0) << "a count of 1 keeps the module";

  auto Start = std::chrono::steady_clock::now();
  DLLs->DecDLLFormCount(Handle);
  EXPECT_EQ(TFreeDLL::InstanceCount(), 1);
  EXPECT_EQ(DLLs->GetHandle(ModuleA), Handle) << "still listed until the tick";
  EXPECT_EQ(CountEvents("A:Final"), 0) << "still loaded until the tick";
  while (CountEvents("A:Final") == 0 && std::chrono::steady_clock::now() - Start < std::chrono::seconds(5))
    Application::ProcessMessages();
  auto Elapsed = std::chrono::steady_clock::now() - Start;
  EXPECT_EQ(CountEvents("A:Final"), 1);
  EXPECT_GE(Elapsed, std::chrono::milliseconds(10));
  EXPECT_EQ(DLLs->GetHandle(ModuleA), 0u);
  EXPECT_EQ(TFreeDLL::InstanceCount(), 0);

  // Missing files: false without FailIfNotExist, the product's text with it.
  EXPECT_FALSE(DLLs->AddDLL("/nonexistent/X.ZORP", false));
  try {
    DLLs->AddDLL("/nonexistent/X.ZORP", true);
    ADD_FAILURE() << "no exception";
  } catch (const SysUtils::Exception& E) {
    EXPECT_EQ(E.Message(), "Could not load /nonexistent/X.ZORP");
  }
  // The failed AddDLL calls, with and without the exception, leave nothing listed.
  EXPECT_EQ(DLLs->Count(), 0);
}

// Raising the count again before the tick keeps the module: no Final event and the same handle.
// Later, two pending removals for one load still finalise the module once and leave the list
// empty.
TEST_F(PlugInManagerTest, AModuleTakenAgainBeforeTheTickStaysLoaded) {
  ASSERT_TRUE(DLLs->AddDLL(ModuleA, true));
  TVEXAModuleHandle Handle = DLLs->GetHandle(ModuleA);
  DLLs->IncDLLFormCount(Handle);
  DLLs->DecDLLFormCount(Handle);  // unload pending
  DLLs->IncDLLFormCount(Handle);  // a form of the module opens before the tick
  DrainUnloads();
  EXPECT_EQ(CountEvents("A:Final"), 0);
  EXPECT_EQ(DLLs->GetHandle(ModuleA), Handle);
  DLLs->DecDLLFormCount(Handle);  // two removals pending for one load: unloaded once
  DLLs->IncDLLFormCount(Handle);
  DLLs->DecDLLFormCount(Handle);
  DrainUnloads();
  EXPECT_EQ(CountEvents("A:Final"), 1);
  EXPECT_EQ(DLLs->Count(), 0);
}

// Keep-loaded A takes one permanent reference on its first load and keeps it across both requests,
// so its count is 1 and it never unloads. B unloads after the requests. ReleaseKeepLoaded clears
// the flag and drops the reference, and A unloads on the following ticks.
TEST_F(PlugInManagerTest, KeepLoadedModulesStayUntilReleased) {
  UseModules(/*KeepA=*/true, /*KeepB=*/false);
  TVEXAPlugInGroupList Groups(false);
  TVEXAPlugInItemList Items(false);
  Manager->LoadItems(TestModules::TypeMenu, Groups, Items);
  Manager->LoadItems(TestModules::TypeToolbar, Groups, Items);
  DrainUnloads();
  EXPECT_EQ(CountEvents("A:Final"), 0);
  EXPECT_GE(CountEvents("B:Final"), 1);
  ASSERT_EQ(DLLs->Count(), 1);
  EXPECT_EQ(DLLs->Items(0)->DLLName, ModuleA);
  EXPECT_EQ(DLLs->Items(0)->DLLFormCount, 1) << "one permanent reference, taken once";
  EXPECT_TRUE(Manager->PlugIns()[0]->KeepLoadedFlag);

  Manager->ReleaseKeepLoaded();
  EXPECT_FALSE(Manager->PlugIns()[0]->KeepLoadedFlag);
  DrainUnloads();
  EXPECT_EQ(CountEvents("A:Final"), 1);
  EXPECT_EQ(DLLs->Count(), 0);
}

// Executing a cached descriptor routes to the module named in its PlugInFileName. An explicit file
// name matches registered names ignoring case, so the upper-cased path works. An unregistered file
// runs nothing, and A-30 is created but has no execute interface.
TEST_F(PlugInManagerTest, ExecuteAndCreateInstanceAreRoutedToTheOwningModule) {
  UseModules(/*KeepA=*/true);
  TVEXAPlugInItem* A10 = Manager->FindItem(TestModules::TypeMenu, "A-10");
  TVEXAPlugInItem* B20 = Manager->FindItem(TestModules::TypeMenu, "B-20");
  ASSERT_TRUE(A10 && B20);
  Manager->ExecuteItem(*A10, "one");
  Manager->ExecuteItem(*B20, "two");
  Manager->ExecuteItem(TestModules::TypeMenu, "A-30", ModuleA, "three");  // no execute interface
  Manager->ExecuteItem(TestModules::TypeMenu, "A-10", "/elsewhere/Unknown.ZORP", "four");
  Manager->ExecuteItem(TestModules::TypeMenu, "A-10", SysUtils::UpperCase(ModuleA), "five");
  std::vector<std::string> Executed;
  for (const auto& E : Events())
    if (E.find(":Execute:") != std::string::npos) Executed.push_back(E);
  EXPECT_EQ(Executed,
            (std::vector<std::string>{"A:Execute:A-10:one", "B:Execute:B-20:two", "A:Execute:A-10:five"}))
      << "file names of registered plug-ins match ignoring case";

  {
    // The file name comes from the cached item when none is given.
    TVEXAPlugInItemIntfPtr Instance = Manager->CreateInstance(TestModules::TypeMenu, "A-10", "");
    ASSERT_TRUE(Instance);
    auto Exec = Instance.As<IVEXAPlugInItemExecuteIntf>();
    ASSERT_TRUE(Exec);
    Exec->Execute("direct");
    EXPECT_EQ(Events().back(), "A:Execute:A-10:direct");
  }
  {
    TVEXAPlugInItemIntfPtr Plain = Manager->CreateInstance(TestModules::TypeMenu, "A-30", ModuleA);
    ASSERT_TRUE(Plain);
    EXPECT_FALSE(Plain.As<IVEXAPlugInItemExecuteIntf>());
  }
  // A-50 has no factory, "nope" has no cached item, and the unknown file matches no plug-in, so
  // all three return an empty pointer.
  EXPECT_FALSE(Manager->CreateInstance(TestModules::TypeMenu, "A-50", ModuleA)) << "no factory";
  EXPECT_FALSE(Manager->CreateInstance(TestModules::TypeMenu, "nope", ""));
  EXPECT_FALSE(Manager->CreateInstance(TestModules::TypeMenu, "A-10", "/elsewhere/Unknown.ZORP"));
  // Drops A's permanent reference so TearDown can see it finalised.
  Manager->ReleaseKeepLoaded();
}

// Both modules hold keep-loaded references when the DLL manager is freed. Freeing it still queues
// their unloads, and they run on the next ticks.
TEST_F(PlugInManagerTest, TheDLLManagerUnloadsWhatIsStillListedWhenFreed) {
  UseModules(true, true);
  TVEXAPlugInGroupList Groups(false);
  TVEXAPlugInItemList Items(false);
  Manager->LoadItems(TestModules::TypeMenu, Groups, Items);
  EXPECT_EQ(DLLs->Count(), 2);
  Manager.reset();
  DLLs.reset();  // warns, unloads on the next ticks (TearDown checks both modules were finalised)
  DrainUnloads();
  EXPECT_EQ(CountEvents("A:Final"), 1);
  EXPECT_EQ(CountEvents("B:Final"), 1);
}

// ---- Item link ----------------------------------------------------------------------------------------

class TTestEditor : public TVEXAPlugInItemLinkEditor {
 public:
  // Replaces the selection with the last item's index and reports the change, so Configure has a
  // definite result to check.
  void Edit(TVEXAPlugInItemList& Items, Classes::TStringList& IndexList, bool AllowShortcuts,
            const std::function<void()>& OnChange) override {
    IndexList.Clear();
    IndexList.Add(Items[Items.Count() - 1]->Index);
    OnChange();
  }
};

class TEditableLink : public TVEXAPlugInItemLinkTBX {
 public:
  using TVEXAPlugInItemLinkTBX::TVEXAPlugInItemLinkTBX;
  // Supplies the editor that the plain TBX link lacks; the plain link raises when configured, as
  // checked below.
  std::unique_ptr<TVEXAPlugInItemLinkEditor> NeedEditorForm() override {
    return std::make_unique<TTestEditor>();
  }
};

// Renders each entry as its caption, the shortcut text in brackets when non-zero, and "img" plus
// the image index when it has one. One vector comparison then covers captions, separators,
// shortcuts and images.
std::vector<std::string> MenuText(const uVEXAControls::TMenuItem& Menu) {
  std::vector<std::string> R;
  for (int I = 0; I < Menu.Count(); ++I) {
    const auto& M = Menu.Items(I);
    R.push_back(M.Caption + (M.ShortCut ? " [" + uVEXAControls::ShortCutToText(M.ShortCut) + "]" : "") +
                (M.ImageIndex >= 0 ? " img" + std::to_string(M.ImageIndex) : ""));
  }
  return R;
}

TEST_F(PlugInManagerTest, ItemLinksShowTheUsersOrderWithSeparatorsAndShortcuts) {
  UseModules(true, true);
  uVEXAControls::TImageList Images;
  // A-30 gets Ctrl+S, the blank line becomes a separator, NOPE matches no item and is dropped, and
  // B-40's unparsable shortcut leaves the item shown without one. Only A-30 contributes an image,
  // hence img0 and a count of 1. GetIndexList returns the text unchanged, unknown lines included.
  const std::string IndexList = "A-30=Ctrl+S\r\n\r\nNOPE\r\nB-20\r\nA-10=F5\r\nB-40=Bogus\r\n";
  auto Link = TVEXAPlugInItemLink::New<TVEXAPlugInItemLinkTBX>(nullptr, TestModules::TypeMenu, IndexList, "",
                                                               nullptr, &Images, true, Manager.get());
  EXPECT_EQ(MenuText(Link->Menu()),
            (std::vector<std::string>{"Title A-30 [Ctrl+S] img0", "-", "Title B-20", "Title A-10 [F5]",
                                      "Title B-40", "-", "Configure List"}));
  EXPECT_EQ(Images.Count(), 1);
  EXPECT_EQ(Link->GetIndexList(), IndexList);

  // Without shortcuts a line with an equals sign is one whole key, which no item has.
  auto Plain = TVEXAPlugInItemLink::New<TVEXAPlugInItemLinkTBX>(nullptr, TestModules::TypeMenu, IndexList, "",
                                                                nullptr, nullptr, false, Manager.get());
  // With shortcuts off only B-20 and the blank line produce entries. A separator comes before
  // Configure List whenever other entries exist.
  EXPECT_EQ(MenuText(Plain->Menu()), (std::vector<std::string>{"-", "Title B-20", "-", "Configure List"}));

  // Supports: one key per line, an item is kept when any line occurs in its keys.
  auto Filtered = TVEXAPlugInItemLink::New<TVEXAPlugInItemLinkTBX>(
      nullptr, TestModules::TypeMenu, "A-10\r\nB-05\r\nB-20\r\nA-50", "CLAIMID\r\nNOTHING", nullptr, nullptr,
      false, Manager.get());
  EXPECT_EQ(MenuText(Filtered->Menu()), (std::vector<std::string>{"Title A-10", "-", "Configure List"}));
  EXPECT_EQ(Filtered->Helper().Items().Count(), 1);
  EXPECT_NE(Manager->FindItem(TestModules::TypeMenu, "B-05"), nullptr)
      << "filtering a link leaves the cache alone";

  // Clicking executes through the manager, unless OnExecute refuses.
  bool Refuse = false;
  // OnExecute decides through Allow. The click passes CustomStrData as its lines, each followed by
  // CRLF, which gives "x\r\ny\r\n".
  auto Clickable = TVEXAPlugInItemLink::New<TEditableLink>(
      nullptr, TestModules::TypeMenu, "B-20", "",
      [&](TVEXAPlugInItemLink&, TVEXAPlugInItem&, bool& Allow) { Allow = !Refuse; }, nullptr, false,
      Manager.get());
  Clickable->CustomStrData.Add("x");
  Clickable->CustomStrData.Add("y");
  Clickable->Menu().Items(0).Click();
  EXPECT_EQ(Events().back(), "B:Execute:B-20:x\r\ny\r\n");
  Refuse = true;
  size_t Before = Events().size();
  Clickable->Menu().Items(0).Click();
  EXPECT_EQ(Events().size(), Before);

  // Configure: the editor's change marks the link modified and renders again.
  EXPECT_FALSE(Clickable->Modified);
  // The last entry is Configure List. The test editor picks the last item of the type, A-50, so
  // the menu is rebuilt with that item alone.
  Clickable->Menu().Items(Clickable->Menu().Count() - 1).Click();
  EXPECT_TRUE(Clickable->Modified);
  EXPECT_EQ(MenuText(Clickable->Menu()), (std::vector<std::string>{"Title A-50", "-", "Configure List"}));
  try {
    Link->Configure();
    ADD_FAILURE() << "no exception";
  } catch (const SysUtils::Exception& E) {
    EXPECT_EQ(E.Message(), "TVEXAPlugInItemLinkTBX: NeedEditorForm not defined!");
  }

  // An empty link shows only the configure entry.
  auto Empty = TVEXAPlugInItemLink::New<TVEXAPlugInItemLinkTBX>(nullptr, TestModules::TypeMenu, "", "",
                                                                nullptr, nullptr, false, Manager.get());
  EXPECT_EQ(MenuText(Empty->Menu()), std::vector<std::string>{"Configure List"});
  Manager->ReleaseKeepLoaded();
}

// The consumer helper reads through the manager installed by SetVEXAPlugInManager and keeps only
// PATIENTID items, A-10 and B-20, at list positions 0 and 1. A filtered-out index gives -1. Group
// lookup searches only the top level, and a list index past the end raises.
TEST_F(PlugInManagerTest, ConsumerHelperFindsByIndexAndPosition) {
  UseModules(true, true);
  SetVEXAPlugInManager(Manager.get());
  {
    TVEXAPlugInConsumerHelper Helper(TestModules::TypeMenu, "PATIENTID");
    EXPECT_EQ(Indexes(Helper.Items()), (std::vector<std::string>{"A-10", "B-20"}));
    EXPECT_EQ(Helper.FindListIndexByPlugInIndex("B-20"), 1);
    EXPECT_EQ(Helper.FindListIndexByPlugInIndex("B-05"), -1);
    EXPECT_EQ(Helper.FindItemByPlugInIndex("A-10"), Helper.FindItemByListIndex(0));
    ASSERT_NE(Helper.FindGroupByPlugInIndex("G-20"), nullptr);
    EXPECT_EQ(Helper.FindGroupByPlugInIndex("G-20-10"), nullptr);
    EXPECT_THROW(Helper.FindItemByListIndex(2), SysUtils::Exception);
    EXPECT_TRUE(Helper.GetInterfaceByListIndex(1));
    Helper.ExecuteItemByListIndex(1, "via helper");
    EXPECT_EQ(Events().back(), "B:Execute:B-20:via helper");
  }
  Manager->ReleaseKeepLoaded();
  // Clears the global so no later code reaches this manager after the fixture frees it.
  SetVEXAPlugInManager(nullptr);
}

// ---- Check list ---------------------------------------------------------------------------------------

TEST(PlugInCheckList, CompareNamesTheModulesTheOtherListHasAndThisOneLacks) {
  // Entries are keyed by module ID: adding M1 again replaces its path and keeps the count at 2.
  // Compare returns true and empties the message when this list has every ID the other list has.
  // Otherwise it returns false and lists the other list's missing files by file name only, in that
  // list's order.
  TVEXAPlugInCheckList Server;
  Server.Add("M1", "/srv/One.ZORP");
  Server.Add("M2", "Two.ZORP");
  Server.Add("M1", "/srv/OneAgain.ZORP");
  EXPECT_EQ(Server.Count(), 2) << "a module ID is listed once";
  EXPECT_EQ(Server.Values("M1"), "/srv/OneAgain.ZORP");
  EXPECT_TRUE(Server.Contains("M2"));
  EXPECT_FALSE(Server.Contains("M3"));
  EXPECT_EQ(Server.ModuleIDCommaText(), "M1,M2");

  TVEXAPlugInCheckList Client;
  Client.Add("M2", "/app/Two.ZORP");
  std::string Message = "left over";
  EXPECT_TRUE(Server.Compare(Client, Message));
  EXPECT_EQ(Message, "");

  Client.Add("M3", "/app/Three.ZORP");
  Client.Add("M4", "/app/Four.ZORP");
  EXPECT_FALSE(Server.Compare(Client, Message));
  EXPECT_EQ(Message,
            "This client has one or more plug-ins loading that requires an equivalent plug-in that is "
            "missing on the "
            "server.\r\n\r\nClient plug-ins missing server plugins:\r\nThree.ZORP\r\nFour.ZORP");
}

}  // namespace
