#pragma once
// Reference-counted loading of modules (shared objects) and their deferred unloading.
//
// A module is unloaded only from a tick of the message loop's timer, never from inside a call:
// the routine that released the last reference may be code of that very module.

#include "VEXAShared/RTL/Classes.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace Application {
class TTimer;
}

namespace uVEXADLLManager {

// A loaded module; 0 means none.
using TVEXAModuleHandle = uintptr_t;

enum TVEXADLLType { dtDLL = 0, dtPackage = 1 };

class TVEXADLLItem {
 public:
  TVEXAModuleHandle DLLHandle = 0;
  std::string DLLName;
  int32_t DLLFormCount = 0;
  TVEXADLLType DLLType = dtDLL;
};

class TVEXADLLManager;
class TFreeDLL;

using TFreeDLLDone = std::function<void(TFreeDLL* AFreeDLL)>;

// Unloads one module on the next timer tick (10 ms) of the message loop, then reports to its
// completion procedure. The object is freed by whoever the completion procedure hands it to; the
// DLL manager's RemoveDLL makes one that frees itself.
class TFreeDLL {
 public:
  // AManager: the DLL manager whose list entry for the module is dropped on the tick (may be
  // nullptr). The manager detaches itself when it is destroyed first.
  explicit TFreeDLL(TVEXADLLManager* AManager);
  ~TFreeDLL();
  TFreeDLL(const TFreeDLL&) = delete;
  TFreeDLL& operator=(const TFreeDLL&) = delete;

  // Arms the timer and yields the thread for 10 ms.
  void FreeDLL(TVEXAModuleHandle ADLLInstance, TFreeDLLDone AFreeDLLDone, bool Package);

  TVEXAModuleHandle DLLInstance() const { return FDLLInstance; }
  bool IsPackage() const { return FIsPackage; }
  Application::TTimer& tmrFreeDLL() { return *FTimer; }

  // TFreeDLL objects alive in the process: a host that is shutting down lets the message loop run
  // until this is 0, so every module is unloaded and nothing leaks.
  static int InstanceCount();

 private:
  friend class TVEXADLLManager;
  void tmrFreeDLLTimer();

  std::unique_ptr<Application::TTimer> FTimer;
  TVEXAModuleHandle FDLLInstance = 0;
  TFreeDLLDone FFreeDLLDone;
  bool FIsPackage = false;
  TVEXADLLManager* FManager;  // not owned
};

// Lists the loaded modules with their reference counts. Owns its list entries.
class TVEXADLLManager {
 public:
  TVEXADLLManager();
  // Warns about and unloads every module still listed.
  ~TVEXADLLManager();
  TVEXADLLManager(const TVEXADLLManager&) = delete;
  TVEXADLLManager& operator=(const TVEXADLLManager&) = delete;

  // True when the module is (now) listed. A module already listed under exactly this name is not
  // loaded again. A package that cannot be loaded raises; a plain library raises only with
  // FailIfNotExist ("Could not load <name>") and otherwise returns false.
  bool Add(const std::string& DLLName, bool FailIfNotExist, TVEXADLLType ADLLType);
  bool AddDLL(const std::string& DLLName, bool FailIfNotExist) { return Add(DLLName, FailIfNotExist, dtDLL); }
  bool AddPackage(const std::string& PackName, bool FailIfNotExist) {
    return Add(PackName, FailIfNotExist, dtPackage);
  }
  // 0 when the name is not listed.
  TVEXAModuleHandle GetHandle(const std::string& DLLName) const;
  // Unknown handles are ignored.
  void IncDLLFormCount(TVEXAModuleHandle DLLHandle);
  // Removes the module (deferred) when its count falls below 1.
  void DecDLLFormCount(TVEXAModuleHandle DLLHandle);
  // Hands the module to a TFreeDLL; the list entry goes on the timer tick.
  void RemoveDLL(TVEXAModuleHandle DLLHandle);
  void RemoveDLLByName(const std::string& DLLName);
  void UnloadAll();

  TVEXADLLItem* FindDLLByHandle(TVEXAModuleHandle DLLHandle) const;
  TVEXADLLItem* FindDLLByName(const std::string& DLLName) const;
  std::string GetDLLNameByHandle(TVEXAModuleHandle DLLHandle) const;
  int GetIndexByHandle(TVEXAModuleHandle DLLHandle) const;
  int GetIndexByName(const std::string& DLLName) const;
  int Count() const { return FDLLList.Count(); }
  // Why the last module that could not be loaded failed (the loader's message); "" after a success.
  const std::string& LastLoadError() const { return FLastLoadError; }
  TVEXADLLItem* Items(int Index) const { return FDLLList.Items(Index); }

  // Resolves an exported entry point of a loaded module; nullptr when absent.
  static void* GetProcAddress(TVEXAModuleHandle DLLHandle, const std::string& ProcName);
  // The path of a loaded module; "" when unknown.
  static std::string GetModuleFileName(TVEXAModuleHandle DLLHandle);

 private:
  friend class TFreeDLL;
  void DeleteEntry(int Index);

  Classes::TObjectList<TVEXADLLItem> FDLLList{true};
  std::vector<TFreeDLL*> FPending;  // not owned: each frees itself after its tick
  std::string FLastLoadError;
};

}  // namespace uVEXADLLManager
