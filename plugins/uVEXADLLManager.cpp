#include "plugins/uVEXADLLManager.h"

#include "VEXAShared/RTL/Application.h"
#include "VEXAShared/RTL/Platform.h"
#include "VEXAShared/RTL/SysUtils.h"

#include <spdlog/spdlog.h>

#include <filesystem>

#include <algorithm>
#include <chrono>
#include <thread>

namespace uVEXADLLManager {

namespace {

// Module loading as the product's LoadDLL does it: a package that cannot be loaded raises, a plain
// library only with FailIfNotExist. Symbols are bound at load time, so a module with an unresolved
// reference fails here instead of at its first call.
bool IsRunningExecutable(const std::string& Name) {
  std::error_code EC;
  return std::filesystem::equivalent(Name, Platform::ModuleFileName(), EC) && !EC;
}

bool LoadModule(TVEXAModuleHandle& Handle, const std::string& Name, bool FailIfNotExist, bool Package,
                std::string& Why) {
  // The host answers as a module too, but an executable cannot be loaded a second time: the empty
  // name asks the loader for the program that is already running.
  std::string LoadName = IsRunningExecutable(Name) ? std::string() : Name;
  Handle = reinterpret_cast<TVEXAModuleHandle>(Platform::LoadModule(LoadName, Why));
  if (Handle != 0) return true;
  if (Why.empty()) Why = "unknown error";
  spdlog::warn("Could not load {}: {}", Name, Why);
  if (Package) throw SysUtils::EOSError("Can't load package " + Name + ".\r\n" + Why);
  if (FailIfNotExist) throw SysUtils::Exception("Could not load " + Name);
  return false;
}

void FreeModule(TVEXAModuleHandle Handle) {
  if (Handle != 0) Platform::FreeModule(reinterpret_cast<Platform::TModuleHandle>(Handle));
}

int& LiveFreeDLLs() {
  static int Count = 0;
  return Count;
}

}  // namespace

void* TVEXADLLManager::GetProcAddress(TVEXAModuleHandle DLLHandle, const std::string& ProcName) {
  if (DLLHandle == 0) return nullptr;
  return Platform::GetProcAddress(reinterpret_cast<Platform::TModuleHandle>(DLLHandle), ProcName);
}

std::string TVEXADLLManager::GetModuleFileName(TVEXAModuleHandle DLLHandle) {
  if (DLLHandle == 0) return "";
  return Platform::ModuleFileName(reinterpret_cast<Platform::TModuleHandle>(DLLHandle));
}

// ---- TFreeDLL -----------------------------------------------------------------------------------

TFreeDLL::TFreeDLL(TVEXADLLManager* AManager)
    : FTimer(std::make_unique<Application::TTimer>()), FManager(AManager) {
  FTimer->SetEnabled(false);
  FTimer->SetInterval(10);
  FTimer->OnTimer = [this] { tmrFreeDLLTimer(); };
  ++LiveFreeDLLs();
}

TFreeDLL::~TFreeDLL() {
  if (FManager) {
    auto& Pending = FManager->FPending;
    Pending.erase(std::remove(Pending.begin(), Pending.end(), this), Pending.end());
  }
  --LiveFreeDLLs();
}

int TFreeDLL::InstanceCount() {
  return LiveFreeDLLs();
}

void TFreeDLL::FreeDLL(TVEXAModuleHandle ADLLInstance, TFreeDLLDone AFreeDLLDone, bool Package) {
  FDLLInstance = ADLLInstance;
  FFreeDLLDone = std::move(AFreeDLLDone);
  FIsPackage = Package;
  FTimer->SetEnabled(true);
  std::this_thread::sleep_for(std::chrono::milliseconds(10));
}

void TFreeDLL::tmrFreeDLLTimer() {
  FTimer->SetEnabled(false);
  bool Unload = FDLLInstance != 0;
  if (FManager) {
    int Index = FManager->GetIndexByHandle(FDLLInstance);
    if (Index < 0) {
      // An earlier TFreeDLL of the same module already unloaded it; freeing it again would
      // release a reference somebody else holds.
      Unload = false;
    } else if (FManager->Items(Index)->DLLFormCount >= 1) {
      // Taken again since RemoveDLL: it is in use and stays.
      Unload = false;
    } else {
      TVEXADLLItem* Item = FManager->Items(Index);
      spdlog::info("FreeDLL: {}{}", Item->DLLHandle, Item->DLLName);
      FManager->DeleteEntry(Index);
    }
  }
  // A package's finaliser unregisters what it registered; both kinds are shared objects here.
  if (Unload) FreeModule(FDLLInstance);
  FDLLInstance = 0;
  if (FFreeDLLDone) FFreeDLLDone(this);
}

// ---- TVEXADLLManager ------------------------------------------------------------------------------

TVEXADLLManager::TVEXADLLManager() = default;

TVEXADLLManager::~TVEXADLLManager() {
  for (const TVEXADLLItem* Item : FDLLList) spdlog::warn("WARNING! DLL not unloaded: {}", Item->DLLName);
  UnloadAll();
  // The TFreeDLLs still waiting for their tick outlive us: the first one per listed module unloads
  // it, the others (and those of modules no longer listed) only free themselves.
  std::vector<TVEXAModuleHandle> Claimed;
  for (TFreeDLL* Free : FPending) {
    TVEXAModuleHandle H = Free->FDLLInstance;
    bool Listed = GetIndexByHandle(H) >= 0;
    bool First = std::find(Claimed.begin(), Claimed.end(), H) == Claimed.end();
    if (Listed && First)
      Claimed.push_back(H);
    else
      Free->FDLLInstance = 0;
    Free->FManager = nullptr;
  }
  FPending.clear();
  FDLLList.Clear();
}

bool TVEXADLLManager::Add(const std::string& DLLName, bool FailIfNotExist, TVEXADLLType ADLLType) {
  if (GetIndexByName(DLLName) >= 0) return true;
  TVEXAModuleHandle Handle = 0;
  bool Loaded = LoadModule(Handle, DLLName, FailIfNotExist, ADLLType == dtPackage, FLastLoadError);
  if (Loaded && Handle != 0) {
    auto* Item = new TVEXADLLItem();
    Item->DLLHandle = Handle;
    Item->DLLName = DLLName;
    Item->DLLType = ADLLType;
    FDLLList.Add(Item);
  }
  return Loaded;
}

TVEXAModuleHandle TVEXADLLManager::GetHandle(const std::string& DLLName) const {
  TVEXADLLItem* Item = FindDLLByName(DLLName);
  return Item ? Item->DLLHandle : 0;
}

void TVEXADLLManager::IncDLLFormCount(TVEXAModuleHandle DLLHandle) {
  if (TVEXADLLItem* Item = FindDLLByHandle(DLLHandle)) ++Item->DLLFormCount;
}

void TVEXADLLManager::DecDLLFormCount(TVEXAModuleHandle DLLHandle) {
  TVEXADLLItem* Item = FindDLLByHandle(DLLHandle);
  if (!Item) return;
  --Item->DLLFormCount;
  if (Item->DLLFormCount < 1) RemoveDLL(DLLHandle);
}

void TVEXADLLManager::RemoveDLL(TVEXAModuleHandle DLLHandle) {
  spdlog::trace("TVEXADLLManager.RemoveDLL");
  TVEXADLLItem* Item = FindDLLByHandle(DLLHandle);
  if (!Item) return;
  spdlog::info("TVEXADLLManager.RemoveDLL: {} Handle: {}", Item->DLLName, DLLHandle);
  auto* Free = new TFreeDLL(this);
  FPending.push_back(Free);
  // The tick may free its own timer, so the TFreeDLL can free itself there.
  Free->FreeDLL(
      DLLHandle, [](TFreeDLL* Done) { delete Done; }, Item->DLLType == dtPackage);
}

void TVEXADLLManager::RemoveDLLByName(const std::string& DLLName) {
  TVEXAModuleHandle Handle = GetHandle(DLLName);
  if (Handle != 0) RemoveDLL(Handle);
}

void TVEXADLLManager::UnloadAll() {
  for (int I = FDLLList.Count() - 1; I >= 0; --I) RemoveDLL(FDLLList[I]->DLLHandle);
}

void TVEXADLLManager::DeleteEntry(int Index) {
  FDLLList.Delete(Index);
}

TVEXADLLItem* TVEXADLLManager::FindDLLByHandle(TVEXAModuleHandle DLLHandle) const {
  int Index = GetIndexByHandle(DLLHandle);
  return Index >= 0 ? FDLLList[Index] : nullptr;
}

TVEXADLLItem* TVEXADLLManager::FindDLLByName(const std::string& DLLName) const {
  int Index = GetIndexByName(DLLName);
  return Index >= 0 ? FDLLList[Index] : nullptr;
}

std::string TVEXADLLManager::GetDLLNameByHandle(TVEXAModuleHandle DLLHandle) const {
  TVEXADLLItem* Item = FindDLLByHandle(DLLHandle);
  return Item ? Item->DLLName : std::string();
}

int TVEXADLLManager::GetIndexByHandle(TVEXAModuleHandle DLLHandle) const {
  for (int I = 0; I < FDLLList.Count(); ++I)
    if (FDLLList[I]->DLLHandle == DLLHandle) return I;
  return -1;
}

int TVEXADLLManager::GetIndexByName(const std::string& DLLName) const {
  for (int I = 0; I < FDLLList.Count(); ++I)
    if (FDLLList[I]->DLLName == DLLName) return I;
  return -1;
}

}  // namespace uVEXADLLManager
