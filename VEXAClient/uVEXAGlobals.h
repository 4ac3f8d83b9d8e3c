#pragma once
// The application globals: the one object through which the host and every module reach the
// running client's shared services. They create the services in a fixed order at start-up
// (Initialize) and tear them down in a fixed order at shutdown (Finalize). The application layer
// fills the abstract hooks (the session object, the encryption service, autonumbers).

#include "VEXAClient/uVEXALogin.h"
#include "VEXAClient/uVEXAMessages.h"
#include "VEXAShared/RTL/Application.h"
#include "VEXAShared/RTL/Classes.h"
#include "VEXAShared/RTL/Interfaces.h"
#include "VEXAShared/VEXA.Compression.h"
#include "VEXAShared/VEXA.FormatSettings.h"
#include "plugins/uVEXAControls.h"
#include "plugins/uVEXADLLManager.h"
#include "plugins/uVEXAPlugInManager.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace uVEXAGlobals {

// The identity under which the globals answer interface queries.
class IVEXAGlobals : public virtual Interfaces::IInterface {
 public:
  static constexpr Interfaces::TGUID IID = Interfaces::MakeGUID("{ACE29FA3-9F40-4825-9EAF-7DE7297C48D0}");
};

// Reversible encryption of texts (configuration values, stored secrets).
class IVEXAEncryption : public virtual Interfaces::IInterface {
 public:
  static constexpr Interfaces::TGUID IID = Interfaces::MakeGUID("{9E51C4D2-6F0B-4E86-A8B4-2D7F1C0E5A63}");
  virtual std::string EncryptString(const std::string& Value) = 0;
  virtual std::string DecryptString(const std::string& Value) = 0;
};

// Configuration kept on the client machine; the application layer's.
class TVEXAClientPersistedConfig {
 public:
  virtual ~TVEXAClientPersistedConfig() = default;
};

// Shared timers of the message loop, handed out and taken back. Owns every timer it made.
class TVEXATimerPool {
 public:
  // A disabled timer with no handler, from the pool or new.
  Application::TTimer* NeedTimer();
  // Disables the timer and keeps it for the next NeedTimer.
  void ReleaseTimer(Application::TTimer* Timer);
  int Count() const { return static_cast<int>(FTimers.size()); }
  int InUse() const;

 private:
  struct TEntry {
    std::unique_ptr<Application::TTimer> Timer;
    bool InUse = false;
  };
  std::vector<TEntry> FTimers;
};

class TVEXAGlobals : public Interfaces::TVEXAInterfacedObjectNoRef,
                     public IVEXAGlobals,
                     public uVEXALogin::IVEXALoginCallback {
 public:
  // AAppVar: the application object (its components are listed at shutdown); may be nullptr.
  TVEXAGlobals(uVEXAControls::TComponent* AOwner, uVEXAControls::TComponent* AAppVar);
  // Finalizes when the owner did not; by then a subclass's hooks are gone, so owners call Finalize
  // themselves.
  ~TVEXAGlobals() override;

  // ---- Hooks ----
  // The session object (the application layer's login class).
  virtual std::unique_ptr<uVEXALogin::TVEXALogin> OnNeedLoginObject() = 0;
  virtual std::unique_ptr<uVEXAPlugInManager::TVEXAPlugInManager> OnNeedPlugInManager() { return nullptr; }
  virtual std::unique_ptr<TVEXAClientPersistedConfig> OnNeedPersistedConfig() { return nullptr; }
  // Must set Encryption.
  virtual void OnNeedEncryption() = 0;
  virtual void OnInitDatabaseLayer() {}
  virtual void OnFreeDatabaseLayer() {}
  virtual void OnInitCodeSite() {}

  virtual void Initialize();
  virtual void Finalize();
  virtual int32_t NextAutonumberID(const std::string& FieldName, const std::string& TableName) = 0;
  virtual void InitPlugInClassList() {}

  // ---- Module files ----
  // The folder of the application's modules, with a trailing '/'.
  virtual std::string AppDirectory() const;
  // The program that answers as a module itself.
  virtual std::string HostFileName() const;
  // The stored module list (file names, relative to the application directory or absolute).
  virtual void ReadModuleList(Classes::TStringList& List);
  virtual void WriteModuleList(const Classes::TStringList& List);
  // Registers the host, ZORLIB.BPL and the stored modules with the plug-in manager, keep-loaded, as
  // packages when their extension is .BPL; files that do not exist are skipped. An empty stored
  // list is first filled with the *.ZORP files of the application directory and written back.
  virtual void RegisterPlugInFiles();

  std::string AppName() const;
  TVEXAClientPersistedConfig* PersistedConfig() const { return FPersistedConfig.get(); }
  void InitPlugIns();

  // IVEXALoginCallback: passed on to every globals plug-in in order.
  void BeforeLogin() override;
  void AfterLogin() override;
  void BeforeLogout() override;
  void AfterLogout() override;

  // An interface the globals do not implement comes from the first globals plug-in that has it.
  int32_t QueryInterface(const Interfaces::TGUID& IID, void** Obj) override;

  uVEXAMessages::TVEXAMessageReceiverList MessageReceiverList;
  std::unique_ptr<uVEXALogin::TVEXALogin> Login;
  std::unique_ptr<uVEXADLLManager::TVEXADLLManager> DLLManager;
  std::unique_ptr<uVEXAPlugInManager::TVEXAPlugInManager> PlugInManager;
  Interfaces::TIntfPtr<IVEXAEncryption> Encryption;
  std::unique_ptr<VEXA::Compression::TVEXACompression> Compression;
  std::unique_ptr<TVEXATimerPool> TimerPool;
  bool TabletMode = false;
  VEXA::FormatSettings::VEXAFormatSettings FormatSettings;
  std::string Version;
  uintptr_t AppInst = 0;
  uVEXAControls::TComponent* AppVar;  // not owned
  uVEXAControls::TComponent* Owner;   // not owned
  // The host's dialogs, handed to the login; not owned.
  uVEXALogin::IVEXALoginDialogs* LoginDialogs = nullptr;

  const uVEXAPlugInManager::TVEXAGlobalsPlugInClassList& PlugInClassList() const { return FPlugInClassList; }
  const uVEXAPlugInManager::TVEXAGlobalsPlugInList& PlugInList() const { return FPlugInList; }

 protected:
  void* GetInterface(const Interfaces::TGUID& IID) override;
  uVEXAPlugInManager::TVEXAGlobalsPlugInClassList FPlugInClassList;

 private:
  std::unique_ptr<TVEXAClientPersistedConfig> FPersistedConfig;
  uVEXAPlugInManager::TVEXAGlobalsPlugInList FPlugInList{true};
  bool FInitialized = false;
};

// The globals of the running application (set by Initialize, cleared by Finalize); nullptr when none.
TVEXAGlobals* VEXAGlobals();

}  // namespace uVEXAGlobals
