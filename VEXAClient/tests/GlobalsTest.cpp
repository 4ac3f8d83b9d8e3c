// The application globals: start-up and shutdown order, module registration, declarations loaded
// from real modules, globals plug-ins.

#include "VEXAClient/tests/LoginTestSupport.h"
#include "VEXAClient/uVEXAGlobals.h"
#include "VEXAShared/RTL/Platform.h"
#include "VEXAShared/VEXA.VersionLib.h"

#include <gtest/gtest.h>
#include <spdlog/sinks/ostream_sink.h>
#include <spdlog/spdlog.h>

#include <filesystem>
#include <sstream>

using namespace LoginTestSupport;
using namespace uVEXAGlobals;

namespace {

// Both paths come from build definitions: BinDir holds ZORLIB.BPL and TestModuleDir holds the two
// .ZORP test modules that SetUp links into each test's application directory.
const std::string BinDir = VEXA_BIN_DIR;
const std::string TestModuleDir = VEXA_PLUGIN_TEST_DIR;

// Reversing a string is its own inverse, so DecryptString(EncryptString(x)) == x and stored values
// stay easy to read back in assertions.
class TTestEncryption : public Interfaces::TInterfacedObject, public IVEXAEncryption {
 public:
  // Reversal keeps the tests readable; the real service is the application layer's.
  std::string EncryptString(const std::string& V) override { return std::string(V.rbegin(), V.rend()); }
  std::string DecryptString(const std::string& V) override { return std::string(V.rbegin(), V.rend()); }

 protected:
  // Answers IVEXAEncryption with this object and leaves every other interface to the base class.
  void* GetInterface(const Interfaces::TGUID& IID) override {
    if (IID == IVEXAEncryption::IID) return static_cast<IVEXAEncryption*>(this);
    return TInterfacedObject::GetInterface(IID);
  }
};

// An interface that only TTestGlobalsPlugIn<2> answers. It lets a test see that interface queries
// on the globals reach the plug-ins.
class IPlugInService : public virtual Interfaces::IInterface {
 public:
  static constexpr Interfaces::TGUID IID = Interfaces::MakeGUID("{6A4C1E2B-8D3F-4B57-9A1C-0E2D3F4A5B6C}");
  virtual std::string Name() = 0;
};

// Each hook appends "plugin<N>.<Hook>" to the shared Trail, so tests can pick out plug-in events
// with the "plugin*" pattern of Only and check their order.
template <int N>
class TTestGlobalsPlugIn : public uVEXAPlugInManager::TVEXAGlobalsPlugIn, public IPlugInService {
 public:
  std::string Name() override { return "plugin" + std::to_string(N); }

 protected:
  void DoIntialize() override { Trail().push_back(Name() + ".Initialize"); }
  void DoBeforeLogin() override { Trail().push_back(Name() + ".BeforeLogin"); }
  void DoAfterLogin() override { Trail().push_back(Name() + ".AfterLogin"); }
  void DoBeforeLogout() override { Trail().push_back(Name() + ".BeforeLogout"); }
  void DoAfterLogout() override { Trail().push_back(Name() + ".AfterLogout"); }
  void DoFinalize() override { Trail().push_back(Name() + ".Finalize"); }
  void* GetInterface(const Interfaces::TGUID& IID) override {
    // Only the instance with N == 2 returns itself for IPlugInService. Instance 1 defers to the
    // base class, so a query over both plug-ins must get past plug-in 1 to find one.
    if (N == 2 && IID == IPlugInService::IID) return static_cast<IPlugInService*>(this);
    return TVEXAGlobalsPlugIn::GetInterface(IID);
  }
};

// Globals over an application directory of the test's own, with a stored module list in memory.
class TTestGlobals : public TVEXAGlobals {
 public:
  TTestGlobals(std::string AAppDir, uVEXAControls::TComponent* AApp)
      : TVEXAGlobals(nullptr, AApp), FAppDir(AAppDir) {}
  // Store backs the login object made in OnNeedLoginObject. Setting GiveEncryption to false makes
  // OnNeedEncryption leave Encryption unset. StoredModules is the in-memory module list, and
  // ModuleListWrites counts WriteModuleList calls.
  TStore Store;
  bool GiveEncryption = true;
  Classes::TStringList StoredModules;
  int ModuleListWrites = 0;

  std::unique_ptr<uVEXALogin::TVEXALogin> OnNeedLoginObject() override {
    Trail().push_back("OnNeedLoginObject");
    return uVEXALogin::TVEXALogin::New<TTestLogin>(Store);
  }
  std::unique_ptr<TVEXAClientPersistedConfig> OnNeedPersistedConfig() override {
    Trail().push_back("OnNeedPersistedConfig");
    return std::make_unique<TVEXAClientPersistedConfig>();
  }
  std::unique_ptr<uVEXAPlugInManager::TVEXAPlugInManager> OnNeedPlugInManager() override {
    Trail().push_back("OnNeedPlugInManager");
    // The start-up test still finds Globals.PlugInManager set after Initialize, so this null
    // answer does not leave the globals without a manager.
    return nullptr;
  }
  void OnNeedEncryption() override {
    Trail().push_back("OnNeedEncryption");
    // Encryption is assigned only when GiveEncryption is true. Otherwise it stays empty and
    // Initialize fails its encryption assertion.
    if (GiveEncryption) Encryption = Interfaces::TIntfPtr<IVEXAEncryption>(new TTestEncryption());
  }
  void OnInitDatabaseLayer() override { Trail().push_back("OnInitDatabaseLayer"); }
  void OnFreeDatabaseLayer() override { Trail().push_back("OnFreeDatabaseLayer"); }
  // Ignores both arguments and hands out 1, 2, 3, … from a counter kept per instance.
  int32_t NextAutonumberID(const std::string&, const std::string&) override { return ++FNextID; }
  // Registers two globals plug-ins, 1 then 2. That registration order is the order in which every
  // hook fires in the trails checked below.
  void InitPlugInClassList() override {
    Trail().push_back("InitPlugInClassList");
    FPlugInClassList.Add({uVEXAPlugInManager::GlobalsPlugInClass<TTestGlobalsPlugIn<1>>,
                          uVEXAPlugInManager::GlobalsPlugInClass<TTestGlobalsPlugIn<2>>});
  }
  std::string AppDirectory() const override { return FAppDir; }
  void ReadModuleList(Classes::TStringList& List) override { List.Assign(StoredModules); }
  // Stores a copy of the list and counts the write, so a test can tell a filled-in list from a
  // list that was only read.
  void WriteModuleList(const Classes::TStringList& List) override {
    StoredModules.Assign(List);
    ++ModuleListWrites;
  }

 private:
  std::string FAppDir;
  int FNextID = 0;
};

class GlobalsTest : public ::testing::Test {
 protected:
  // Trail is a process-wide static, so it is cleared first. The symlinks make AppDir look like an
  // application directory holding ZORLIB.BPL and the two test modules. AppDir + Module adds no
  // separator, so the directory path returned must already end with one.
  void SetUp() override {
    Trail().clear();
    AppDir = Platform::CreateTempDirectory("zor-globals-");
    for (const char* Module : {"TestModuleA.ZORP", "TestModuleB.ZORP"})
      std::filesystem::create_symlink(TestModuleDir + "/" + Module, AppDir + Module);
    std::filesystem::create_symlink(BinDir + "/ZORLIB.BPL", AppDir + "ZORLIB.BPL");
    App.Name = "Application";
    (new uVEXAControls::TComponent(&App))->Name = "MainForm";
    // The default spdlog logger writes into Traces. The "%v" pattern keeps only the message text,
    // so trace lines can be compared exactly, and the trace level lets every message through.
    Log = std::make_shared<spdlog::sinks::ostream_sink_st>(Traces);
    Log->set_pattern("%v");
    Previous = spdlog::default_logger();
    spdlog::set_default_logger(std::make_shared<spdlog::logger>("test", Log));
    spdlog::set_level(spdlog::level::trace);
  }
  // Restores the logger taken in SetUp, turns logging back down to errors and deletes the
  // temporary application directory with its links.
  void TearDown() override {
    spdlog::set_default_logger(Previous);
    spdlog::set_level(spdlog::level::err);
    std::filesystem::remove_all(AppDir);
  }
  std::vector<std::string> TraceLines() const {
    Classes::TStringList L;
    L.SetText(Traces.str());
    return L.Items();
  }

  std::string AppDir;
  uVEXAControls::TComponent App{nullptr};
  std::ostringstream Traces;
  std::shared_ptr<spdlog::sinks::ostream_sink_st> Log;
  std::shared_ptr<spdlog::logger> Previous;
};

// Keeps the lines that equal a wanted entry, or that start with the text before the "*" of an
// entry ending in "*". The result follows the order of Lines, so "plugin*" keeps
// "plugin2.Finalize". A line matching two entries is kept twice, and every entry must be non-empty
// because its last character is read.
std::vector<std::string> Only(const std::vector<std::string>& Lines, const std::vector<std::string>& Wanted) {
  std::vector<std::string> R;
  for (const auto& L : Lines)
    for (const auto& W : Wanted)
      if (L == W || (W.back() == '*' && L.rfind(W.substr(0, W.size() - 1), 0) == 0)) R.push_back(L);
  return R;
}

TEST_F(GlobalsTest, StartUpAndShutdownRunInTheirOrder) {
  TTestGlobals Globals(AppDir, &App);
  Globals.Initialize();
  EXPECT_EQ(VEXAGlobals(), &Globals);
  // Filtering by the same names that are expected checks both that each step ran once and that
  // they ran in this order.
  EXPECT_EQ(
      Only(Trail(), {"InitPlugInClassList", "OnNeedEncryption", "OnNeedPersistedConfig",
                     "OnNeedPlugInManager", "OnNeedLoginObject", "OnInitDatabaseLayer", "InitConfig",
                     "InitPermissions", "LoadConfigFromPlugIns", "LoadPermissionsFromPlugIns",
                     "plugin1.Initialize", "plugin2.Initialize"}),
      (std::vector<std::string>{"InitPlugInClassList", "OnNeedEncryption", "OnNeedPersistedConfig",
                                "OnNeedPlugInManager", "OnNeedLoginObject", "OnInitDatabaseLayer",
                                "InitConfig", "InitPermissions", "LoadConfigFromPlugIns",
                                "LoadPermissionsFromPlugIns", "plugin1.Initialize", "plugin2.Initialize"}));
  EXPECT_TRUE(Globals.DLLManager && Globals.PlugInManager && Globals.Login && Globals.Compression &&
              Globals.TimerPool && Globals.PersistedConfig());
  EXPECT_NE(Globals.AppInst, 0u);
  EXPECT_TRUE(VEXA::VersionLib::VEXAVersionLib::VersionIsValid(Globals.Version)) << Globals.Version;
  // The global plug-in manager accessor must return the very manager the globals own.
  EXPECT_EQ(uVEXAPlugInManager::VEXAPlugInManager(), Globals.PlugInManager.get());

  // A login makes the shutdown log out first, without asking.
  TTestDialogs Dialogs;
  Globals.Login->Dialogs = &Dialogs;
  uVEXALogin::TVEXALoginInformation Info;
  Info.UserName = "alice";
  Info.UserPassword = "secret";
  ASSERT_TRUE(Globals.Login->RuntimeLogin(Info));
  // Clearing both the trail and the captured log here means the checks below see only what
  // Finalize does.
  Trail().clear();
  Traces.str("");
  Globals.Finalize();
  // Shutdown logs out without calling ConfirmLogout, so no question is recorded.
  EXPECT_TRUE(Dialogs.Asked.empty());
  EXPECT_EQ(Only(Trail(), {"plugin*", "OnFreeDatabaseLayer"}),
            (std::vector<std::string>{"plugin1.BeforeLogout", "plugin2.BeforeLogout", "plugin1.AfterLogout",
                                      "plugin2.AfterLogout", "OnFreeDatabaseLayer", "plugin1.Finalize",
                                      "plugin2.Finalize"}));
  // The log order shows that modules are freed before the database layer goes, and that encryption
  // is dropped just before compression.
  EXPECT_EQ(Only(TraceLines(), {"Finalize", "Free *", "Application Components: *", "MainForm", "Begin *",
                                "End *", "Set Encryption := nil"}),
            (std::vector<std::string>{"Finalize", "Free Login", "Free PlugInManager", "Free DLLManager",
                                      "Application Components: 1", "MainForm", "Begin OnFreeDatabaseLayer",
                                      "End OnFreeDatabaseLayer", "Free TimerPool", "Free PersistedConfig",
                                      "Set Encryption := nil", "Free Compression"}));
  EXPECT_FALSE(Globals.Login || Globals.PlugInManager || Globals.DLLManager || Globals.Encryption ||
               Globals.Compression || Globals.TimerPool);
  EXPECT_EQ(VEXAGlobals(), nullptr);
  // Counts live module handles; zero means Finalize released each module it had loaded.
  EXPECT_EQ(uVEXADLLManager::TFreeDLL::InstanceCount(), 0) << "every module was unloaded during shutdown";
}

TEST_F(GlobalsTest, WithoutEncryptionTheStartUpStops) {
  TTestGlobals Globals(AppDir, &App);
  Globals.GiveEncryption = false;
  try {
    Globals.Initialize();
    FAIL() << "no exception";
  } catch (const SysUtils::EAssertionFailed& E) {
    // rfind(..., 0) == 0 checks only that the message starts with the text, whatever follows it.
    EXPECT_EQ(E.Message().rfind("Encryption cannot be nil", 0), 0u) << E.Message();
  }
  // DLLManager is created after the encryption step, so it being empty proves start-up stopped at
  // that step.
  EXPECT_FALSE(Globals.DLLManager) << "nothing after the encryption step ran";
}

TEST_F(GlobalsTest, ModuleFilesAreRegisteredAndAnEmptyStoredListIsFilled) {
  {
    TTestGlobals Globals(AppDir, &App);
    // A directory whose name ends in .ZORP must not be registered as a module.
    std::filesystem::create_directory(AppDir + "Folder.ZORP");  // not a file
    Globals.Initialize();
    std::vector<std::string> Registered;
    for (const auto* P : Globals.PlugInManager->PlugIns()) {
      Registered.push_back(SysUtils::ExtractFileName(P->PlugInFileName) + (P->Package ? " package" : "") +
                           (P->KeepLoaded ? " keep" : ""));
    }
    // With an empty stored list, the registrations are the executable itself, then ZORLIB.BPL as a
    // package, then the .ZORP files. All of them are marked keep-loaded.
    EXPECT_EQ(Registered, (std::vector<std::string>{
                              SysUtils::ExtractFileName(Platform::ModuleFileName()) + " keep",
                              "ZORLIB.BPL package keep", "TestModuleA.ZORP keep", "TestModuleB.ZORP keep"}));
    EXPECT_EQ(Globals.StoredModules.Items(),
              (std::vector<std::string>{"TestModuleA.ZORP", "TestModuleB.ZORP"}));
    // The empty stored list was filled from the files found and written back exactly once.
    EXPECT_EQ(Globals.ModuleListWrites, 1);
    Globals.Finalize();
  }
  {
    // A stored list is taken as it is: missing files are skipped, nothing is written back.
    TTestGlobals Globals(AppDir, &App);
    Globals.StoredModules.SetText("Missing.ZORP\r\nTestModuleB.ZORP\r\n");
    Globals.Initialize();
    // Three registrations are the executable, ZORLIB.BPL and TestModuleB. Missing.ZORP is dropped
    // without error.
    EXPECT_EQ(Globals.PlugInManager->PlugIns().Count(), 3);
    EXPECT_EQ(SysUtils::ExtractFileName(Globals.PlugInManager->PlugIns()[2]->PlugInFileName),
              "TestModuleB.ZORP");
    EXPECT_EQ(Globals.ModuleListWrites, 0);
    Globals.Finalize();
  }
}

TEST_F(GlobalsTest, TheLoginTakesPermissionsAndConfigurationFromEveryModuleInPlugInOrder) {
  TTestGlobals Globals(AppDir, &App);
  Globals.Initialize();
  uVEXALogin::TVEXALogin& Login = *Globals.Login;

  std::vector<std::string> Perms;
  for (const auto* Item : Login.Permissions().Items())
    Perms.push_back(Item->ItemName + "|" + Item->ItemDesc + "|" + std::to_string(Item->GetAsInteger()));
  // The built-in permission, value 17, comes first, followed by module A's two permissions and
  // module B's one, in plug-in order.
  EXPECT_EQ(Perms, (std::vector<std::string>{"Configure - Groups and Users|Configure - Groups and Users|17",
                                             "PermA1|Perm A one|1", "Perm A two|Perm A two|2",
                                             "PermB1|Perm B one|5"}));

  auto Names = [&](const char* Section) {
    std::vector<std::string> R;
    for (const auto* Item : Login.LookUpConfig(Section)->Items()) R.push_back(Item->ItemName);
    return R;
  };
  // This local App hides the fixture's App component for the rest of the test.
  std::vector<std::string> App = Names("Application");
  ASSERT_GE(App.size(), 4u);
  EXPECT_EQ(std::vector<std::string>(App.end() - 4, App.end()),
            (std::vector<std::string>{"UseChartNumber", "ModuleAFlag", "ModuleAText", "ModuleBFlag"}))
      << "ZORLIB.BPL, then module A, then module B";
  EXPECT_FALSE(Login.LookUpItem("UseChartNumber")->GetAsBoolean());
  EXPECT_TRUE(Login.LookUpItem("ModuleAFlag")->GetAsBoolean());
  EXPECT_EQ(Login.LookUpItem("ModuleAText")->GetAsString(), "hello");
  EXPECT_FALSE(Login.LookUpItem("ModuleBFlag")->GetAsBoolean());
  EXPECT_EQ(Login.LookUpConfig("Groups")->LookUp("ModuleBInt")->GetAsInteger(), 42);
  EXPECT_EQ(Login.LookUpConfig("Users")->LookUp("ModuleAInt")->GetAsInteger(), 7);

  // The modules registered keep-loaded stay loaded for the session.
  EXPECT_EQ(Globals.DLLManager->Count(), 4);
  Globals.Finalize();
  EXPECT_EQ(uVEXADLLManager::TFreeDLL::InstanceCount(), 0);
}

TEST_F(GlobalsTest, GlobalsPlugInsFollowTheLoginAndAnswerForTheGlobals) {
  TTestGlobals Globals(AppDir, &App);
  // The stored list names only a file that does not exist, so no module is loaded. PlugInList then
  // holds just the two globals plug-ins registered in InitPlugInClassList.
  Globals.StoredModules.Add("None.ZORP");
  Globals.Initialize();
  ASSERT_EQ(Globals.PlugInList().Count(), 2);
  Trail().clear();
  uVEXALogin::TVEXALoginInformation Info;
  Info.UserName = "alice";
  Info.UserPassword = "secret";
  ASSERT_TRUE(Globals.Login->RuntimeLogin(Info));
  EXPECT_TRUE(Globals.Login->LogOut(false));
  // Every plug-in receives a Before hook before any plug-in receives the matching After hook.
  EXPECT_EQ(Only(Trail(), {"plugin*"}),
            (std::vector<std::string>{"plugin1.BeforeLogin", "plugin2.BeforeLogin", "plugin1.AfterLogin",
                                      "plugin2.AfterLogin", "plugin1.BeforeLogout", "plugin2.BeforeLogout",
                                      "plugin1.AfterLogout", "plugin2.AfterLogout"}));

  // Queries go through the base object. IVEXAGlobals is answered by the globals themselves, and
  // IPlugInService only by plug-in 2.
  auto* AsObject = static_cast<Interfaces::TVEXAInterfacedObjectNoRef*>(&Globals);
  EXPECT_TRUE(Interfaces::Supports<IVEXAGlobals>(AsObject));
  auto Service = Interfaces::Supports<IPlugInService>(AsObject);
  ASSERT_TRUE(Service) << "asked of the globals plug-ins in order";
  EXPECT_EQ(Service->Name(), "plugin2");
  // The globals hold an Encryption object, yet querying them for IVEXAEncryption finds nothing, so
  // such queries are not passed on to that object.
  EXPECT_FALSE(Interfaces::Supports<IVEXAEncryption>(AsObject));
  // Drops the interface reference into plug-in 2 so that none is left when Finalize runs.
  Service = nullptr;
  Globals.Finalize();
}

// A released timer comes back disabled and without a handler, and the next NeedTimer reuses it.
// After that, the pool holds two timers and both are in use.
TEST(TimerPool, TimersAreHandedOutDisabledAndReused) {
  TVEXATimerPool Pool;
  Application::TTimer* T1 = Pool.NeedTimer();
  Application::TTimer* T2 = Pool.NeedTimer();
  EXPECT_NE(T1, T2);
  EXPECT_FALSE(T1->Enabled());
  T1->SetEnabled(true);
  T1->OnTimer = [] {};
  Pool.ReleaseTimer(T1);
  EXPECT_FALSE(T1->Enabled());
  EXPECT_FALSE(T1->OnTimer);
  EXPECT_EQ(Pool.NeedTimer(), T1);
  EXPECT_EQ(Pool.Count(), 2);
  EXPECT_EQ(Pool.InUse(), 2);
}

}  // namespace
