#include "VEXAClient/uVEXAGlobals.h"

#include "VEXAShared/RTL/Platform.h"
#include "VEXAShared/RTL/SysUtils.h"
#include "VEXAShared/VEXA.VersionLib.h"

#include <spdlog/spdlog.h>

namespace uVEXAGlobals {

namespace {
TVEXAGlobals*& GlobalsSlot() {
  static TVEXAGlobals* Globals = nullptr;
  return Globals;
}

bool IsAbsolutePath(const std::string& Path) {
  return !Path.empty() && Path[0] == '/';
}
}  // namespace

TVEXAGlobals* VEXAGlobals() {
  return GlobalsSlot();
}

// ---- TVEXATimerPool -------------------------------------------------------------------------------

Application::TTimer* TVEXATimerPool::NeedTimer() {
  for (TEntry& E : FTimers)
    if (!E.InUse) {
      E.InUse = true;
      return E.Timer.get();
    }
  TEntry Entry;
  Entry.Timer = std::make_unique<Application::TTimer>();
  Entry.Timer->SetEnabled(false);
  Entry.InUse = true;
  FTimers.push_back(std::move(Entry));
  return FTimers.back().Timer.get();
}

void TVEXATimerPool::ReleaseTimer(Application::TTimer* Timer) {
  for (TEntry& E : FTimers)
    if (E.Timer.get() == Timer) {
      E.Timer->SetEnabled(false);
      E.Timer->OnTimer = nullptr;
      E.InUse = false;
      return;
    }
}

int TVEXATimerPool::InUse() const {
  int N = 0;
  for (const TEntry& E : FTimers) N += E.InUse ? 1 : 0;
  return N;
}

// ---- TVEXAGlobals ---------------------------------------------------------------------------------

TVEXAGlobals::TVEXAGlobals(uVEXAControls::TComponent* AOwner, uVEXAControls::TComponent* AAppVar)
    : AppVar(AAppVar), Owner(AOwner) {
  // The file version of the program (or module) the globals live in; a file without a version
  // note reports the version this code was built as.
  try {
    Version = VEXA::VersionLib::VEXAVersionLib::GetCurrentFileVersion();
  } catch (const SysUtils::Exception& E) {
    spdlog::trace("TVEXAGlobals: no file version ({})", E.Message());
    Version = VEXA::VersionLib::VEXAVersionLib::MakeVersionString(ZOR_VERSION_MAJOR, ZOR_VERSION_MINOR,
                                                                  ZOR_VERSION_RELEASE, ZOR_VERSION_BUILD);
  }
}

TVEXAGlobals::~TVEXAGlobals() {
  if (FInitialized) Finalize();
  if (GlobalsSlot() == this) GlobalsSlot() = nullptr;
}

void* TVEXAGlobals::GetInterface(const Interfaces::TGUID& IID) {
  if (IID == IVEXAGlobals::IID) return static_cast<IVEXAGlobals*>(this);
  if (IID == uVEXALogin::IVEXALoginCallback::IID) return static_cast<uVEXALogin::IVEXALoginCallback*>(this);
  return TVEXAInterfacedObjectNoRef::GetInterface(IID);
}

int32_t TVEXAGlobals::QueryInterface(const Interfaces::TGUID& IID, void** Obj) {
  if (TVEXAInterfacedObjectNoRef::QueryInterface(IID, Obj) == Interfaces::S_OK) return Interfaces::S_OK;
  for (uVEXAPlugInManager::TVEXAGlobalsPlugIn* PlugIn : FPlugInList)
    if (PlugIn->QueryInterface(IID, Obj) == Interfaces::S_OK) return Interfaces::S_OK;
  if (Obj) *Obj = nullptr;
  return Interfaces::E_NOINTERFACE;
}

std::string TVEXAGlobals::AppName() const {
  return SysUtils::ExtractFileName(HostFileName());
}

std::string TVEXAGlobals::AppDirectory() const {
  return Platform::ApplicationDir();
}

std::string TVEXAGlobals::HostFileName() const {
  return Platform::ModuleFileName();
}

void TVEXAGlobals::ReadModuleList(Classes::TStringList& List) {
  List.Clear();
  std::string File = Platform::UserConfigDir() + "/ModuleList.txt";
  if (Platform::FileExists(File)) List.LoadFromFile(File);
}

void TVEXAGlobals::WriteModuleList(const Classes::TStringList& List) {
  std::string Dir = Platform::UserConfigDir();
  if (!Platform::ForceDirectories(Dir)) {
    spdlog::warn("WriteModuleList: cannot create {}", Dir);
    return;
  }
  List.SaveToFile(Dir + "/ModuleList.txt");
}

void TVEXAGlobals::RegisterPlugInFiles() {
  const std::string Dir = SysUtils::IncludeTrailingPathDelimiter(AppDirectory());
  auto Register = [this](const std::string& File) {
    if (!Platform::FileExists(File)) {
      spdlog::trace("RegisterPlugInFiles: {} does not exist", File);
      return;
    }
    bool Package = SysUtils::SameText(SysUtils::ExtractFileExt(File), ".BPL");
    spdlog::trace("RegisterPlugInFiles: {}{}", File, Package ? " (package)" : "");
    PlugInManager->AddPlugIn(File, Package, true);
  };
  Register(HostFileName());
  Register(Dir + "ZORLIB.BPL");

  Classes::TStringList ModuleList;
  ReadModuleList(ModuleList);
  if (ModuleList.Count() == 0) {
    for (const std::string& Name : Platform::ListDirectory(Dir))
      if (SysUtils::SameText(SysUtils::ExtractFileExt(Name), ".ZORP") && Platform::FileExists(Dir + Name))
        ModuleList.Add(Name);
    WriteModuleList(ModuleList);
  }
  for (const std::string& Line : ModuleList) {
    std::string Name = SysUtils::Trim(Line);
    if (Name.empty()) continue;
    Register(IsAbsolutePath(Name) ? Name : Dir + Name);
  }
}

void TVEXAGlobals::Initialize() {
  GlobalsSlot() = this;
  // The trace sink first, so that it sees the start-up.
  OnInitCodeSite();
  spdlog::trace("Initialize");
  InitPlugInClassList();

  OnNeedEncryption();
  SysUtils::Assert(static_cast<bool>(Encryption), "Encryption cannot be nil", "uVEXAGlobals");

  FPersistedConfig = OnNeedPersistedConfig();
  DLLManager = std::make_unique<uVEXADLLManager::TVEXADLLManager>();
  PlugInManager = OnNeedPlugInManager();
  if (!PlugInManager)
    PlugInManager = std::make_unique<uVEXAPlugInManager::TVEXAPlugInManager>(DLLManager.get());
  uVEXAPlugInManager::SetVEXAPlugInManager(PlugInManager.get());
  RegisterPlugInFiles();

  Login = OnNeedLoginObject();
  SysUtils::Assert(Login != nullptr, "Login object not defined!", "uVEXAGlobals");
  Login->RegisterCallback(this);
  Login->PlugInManager = PlugInManager.get();
  Login->MessageReceiverList = &MessageReceiverList;
  Login->Dialogs = LoginDialogs;

  Compression = std::make_unique<VEXA::Compression::TVEXACompression>();
  TimerPool = std::make_unique<TVEXATimerPool>();
  TabletMode = false;

  OnInitDatabaseLayer();
  // The program that holds the globals; the empty name asks the loader for the running program.
  std::string Ignored;
  Platform::TModuleHandle Self = Platform::LoadModule("", Ignored);
  AppInst = reinterpret_cast<uintptr_t>(Self);
  Platform::FreeModule(Self);
  FInitialized = true;

  Login->Initialize();
  InitPlugIns();
}

void TVEXAGlobals::InitPlugIns() {
  for (uVEXAPlugInManager::TVEXAGlobalsPlugInClass Class : FPlugInClassList) {
    uVEXAPlugInManager::TVEXAGlobalsPlugIn* PlugIn = Class();
    FPlugInList.Add(PlugIn);
    PlugIn->Initialize();
  }
}

void TVEXAGlobals::BeforeLogin() {
  for (auto* PlugIn : FPlugInList) PlugIn->BeforeLogin();
}
void TVEXAGlobals::AfterLogin() {
  for (auto* PlugIn : FPlugInList) PlugIn->AfterLogin();
}
void TVEXAGlobals::BeforeLogout() {
  for (auto* PlugIn : FPlugInList) PlugIn->BeforeLogout();
}
void TVEXAGlobals::AfterLogout() {
  for (auto* PlugIn : FPlugInList) PlugIn->AfterLogout();
}

void TVEXAGlobals::Finalize() {
  if (!FInitialized) return;
  FInitialized = false;
  spdlog::trace("Finalize");
  if (Login && Login->LoggedIn()) Login->LogOut(false);

  spdlog::trace("Free Login");
  Login.reset();
  spdlog::trace("Free PlugInManager");
  if (PlugInManager) PlugInManager->ReleaseKeepLoaded();
  if (uVEXAPlugInManager::VEXAPlugInManager() == PlugInManager.get())
    uVEXAPlugInManager::SetVEXAPlugInManager(nullptr);
  PlugInManager.reset();
  spdlog::trace("Free DLLManager");
  DLLManager.reset();

  int Components = AppVar ? AppVar->ComponentCount() : 0;
  spdlog::trace("Application Components: {}", Components);
  for (int I = 0; I < Components; ++I) spdlog::trace("{}", AppVar->Components(I)->Name);

  spdlog::trace("Begin OnFreeDatabaseLayer");
  OnFreeDatabaseLayer();
  // Pending work runs, among it the deferred unloading of every module.
  for (int I = 0; I < 200 && uVEXADLLManager::TFreeDLL::InstanceCount() > 0; ++I)
    Application::ProcessMessagesFor(5);
  Application::ProcessMessages();
  spdlog::trace("End OnFreeDatabaseLayer");

  spdlog::trace("Free TimerPool");
  TimerPool.reset();
  spdlog::trace("Free PersistedConfig");
  FPersistedConfig.reset();
  spdlog::trace("Set Encryption := nil");
  Encryption = nullptr;
  spdlog::trace("Free Compression");
  Compression.reset();

  for (auto* PlugIn : FPlugInList) PlugIn->Finalize();
  FPlugInList.Clear();
  if (GlobalsSlot() == this) GlobalsSlot() = nullptr;
}

}  // namespace uVEXAGlobals
