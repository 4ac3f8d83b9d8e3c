/*
 * Implements the host program's side of the plug-in framework: its own exported plug-in interface,
 * the globals and login objects the framework asks the host for, and helpers that probe registered
 * module files. The login hands out configuration sections stored in its Stored map, permissions
 * that only hold defaults, and logging sent to spdlog at trace level. Section values pass through
 * the globals' encryption, which TZorHostGlobals sets to a TCipherEncryption. Login and password
 * checks return false, and autonumbering throws. ProbeModules loads each module file on its own
 * and then waits for deferred unloads through DrainModuleUnloads.
 */
#include "HostPlugIn.h"

#include "VEXAShared/RTL/Application.h"
#include "VEXAShared/RTL/SysUtils.h"
#include "VEXAShared/VEXA.DataList.h"
#include "plugins/uVEXADLLManager.h"
#include "plugins/uVEXAPlugInClientHelper.h"
#include "plugins/uVEXAPlugInIntf.h"

#include <spdlog/spdlog.h>

#include <ostream>

using VEXA::DataList::TVEXADataListItem;
using VEXA::DataList::TVEXADataListItemDataType;

// The host answers as a module too. It registers nothing of its own yet, so it answers the two
// reserved items every module has.
extern "C" uVEXAPlugInIntf::IVEXAPlugInIntf* GetVEXAPlugInInterface() {
  // The helper is a function-local static, so every call returns the same helper, created on the
  // first call and kept for the life of the process.
  static uVEXAPlugInClientHelper::TVEXAPlugInClientHelper Helper;
  return &Helper;
}

namespace HostPlugIn {

namespace {

uVEXAGlobals::IVEXAEncryption* GlobalsEncryption() {
  uVEXAGlobals::TVEXAGlobals* G = uVEXAGlobals::VEXAGlobals();
  // Returns null when no globals exist, or when the globals hold no encryption service.
  return G ? G->Encryption.get() : nullptr;
}

// A database section whose "database" is the login's map. Values are enciphered by the globals'
// encryption service on their way to the storage, as the server-backed sections will be.
class TMemorySection : public VEXA::DataList::TVEXADataListDB {
 public:
  TMemorySection(const std::string& ConfigName, TZorHostLogin& Login)
      : TVEXADataListDB(ConfigName, true), FLogin(Login) {}
  std::string OnEncryptString(const std::string& Value, const TVEXADataListItem&) override {
    auto* E = GlobalsEncryption();
    // Without an encryption service, values pass through unchanged in both directions, so text
    // written then is read back as is.
    return E ? E->EncryptString(Value) : Value;
  }
  std::string OnDecryptString(const std::string& Stored, const TVEXADataListItem&) override {
    auto* E = GlobalsEncryption();
    return E ? E->DecryptString(Stored) : Stored;
  }
  std::string OnReadConfigFromDB(const std::string& Name, int32_t LookupID) override {
    // Values are keyed by name and lookup ID together. A pair never written reads as an empty
    // string.
    auto It = FLogin.Stored.find({Name, LookupID});
    return It == FLogin.Stored.end() ? std::string() : It->second;
  }
  void OnWriteConfigFromDB(const std::string& Name, int32_t LookupID, const std::string& Value) override {
    // A write replaces any earlier value for the same name and ID. The map lives in the login, so
    // values outlast this section object.
    FLogin.Stored[{Name, LookupID}] = Value;
  }

 private:
  // Held by reference, so a section must not outlive the login that created it.
  TZorHostLogin& FLogin;
};

class TMemoryPermissions : public uVEXALogin::TVEXAPermissions {
 public:
  using TVEXAPermissions::TVEXAPermissions;
  // Permission values are stored without encipherment.
  std::string OnEncryptString(const std::string& Value, const TVEXADataListItem&) override { return Value; }
  std::string OnDecryptString(const std::string& Stored, const TVEXADataListItem&) override { return Stored; }
  std::unique_ptr<TVEXADataListItem> NeedNewItem(const std::string&, TVEXADataListItemDataType) override {
    return std::make_unique<TVEXADataListItem>();
  }
  // Each read resets to defaults and each write keeps nothing, so a permission change lasts only
  // until the next read.
  void ReadConfigFromStorage() override { ResetToDefaults(); }
  void WriteConfigToStorage() override {}
};

class TTraceLogging : public uVEXALogin::TVEXALogging {
 public:
  void AddLogEntry(const std::string& Action, const std::string& User, const std::string& Details,
                   int32_t PatientID) override {
    // Entries go only to spdlog at trace level, so they are seen only when that level is enabled.
    spdlog::trace("Log {} {} {} {}", Action, User, Details, PatientID);
  }
};

class TCipherEncryption : public Interfaces::TInterfacedObject, public uVEXAGlobals::IVEXAEncryption {
 public:
  std::string EncryptString(const std::string& Value) override {
    return VEXA::DataList::TVEXADataListCipher::Encrypt(Value);
  }
  std::string DecryptString(const std::string& Value) override {
    return VEXA::DataList::TVEXADataListCipher::Decrypt(Value);
  }

 protected:
  // A query for IVEXAEncryption gets this object's own interface pointer; any other ID goes to the
  // base class.
  void* GetInterface(const Interfaces::TGUID& IID) override {
    if (IID == uVEXAGlobals::IVEXAEncryption::IID) return static_cast<uVEXAGlobals::IVEXAEncryption*>(this);
    return TInterfacedObject::GetInterface(IID);
  }
};

}  // namespace

void TZorHostPlugInManager::OnLoadPlugInFileError(uVEXAPlugInManager::TVEXAPlugIn& PlugIn,
                                                  const std::string& ErrorMsg, bool& RemovePlugIn) {
  // FErrors may be null, in which case nothing is written. Either way, the plug-in is dropped.
  if (FErrors)
    *FErrors << "Could not load plug-in file: " << PlugIn.PlugInFileName << "\r\n\r\rError:" << ErrorMsg
             << '\n';
  RemovePlugIn = true;
}

std::unique_ptr<uVEXALogin::TVEXADataList> TZorHostLogin::OnNeedConfigObject(const std::string& ConfigName) {
  // Every section gets a reference to this login, so all sections share one Stored map.
  return std::make_unique<TMemorySection>(ConfigName, *this);
}

std::unique_ptr<uVEXALogin::TVEXAPermissions> TZorHostLogin::OnNeedPermissionObject(const std::string& Name) {
  return std::make_unique<TMemoryPermissions>(Name);
}

std::unique_ptr<uVEXALogin::TVEXALogging> TZorHostLogin::OnNeedLoggingObject() {
  return std::make_unique<TTraceLogging>();
}

std::unique_ptr<uVEXALogin::TVEXALoginInformation> TZorHostLogin::OnNeedLoginInformation(int) {
  return std::make_unique<uVEXALogin::TVEXALoginInformation>();
}

void TZorHostLogin::InitConfig() {
  // Application and Users start with the framework's default items, while Groups starts empty.
  uVEXALogin::AddDefaultConfigItems(*AddConfig("Application"), uVEXALogin::DefaultVEXAAppConfigItems());
  AddConfig("Groups");
  uVEXALogin::AddDefaultConfigItems(*AddConfig("Users"), uVEXALogin::DefaultVEXAUserConfigItems());
}

bool TZorHostLogin::DoRuntimeLogin(uVEXALogin::TVEXALoginInformation&) {
  return false;
}

// Always returns false, so no password is accepted here.
bool TZorHostLogin::OnCheckPassword(const std::string&, const std::string&, int32_t&) {
  return false;
}

std::unique_ptr<uVEXALogin::TVEXALogin> TZorHostGlobals::OnNeedLoginObject() {
  return uVEXALogin::TVEXALogin::New<TZorHostLogin>();
}

std::unique_ptr<uVEXAPlugInManager::TVEXAPlugInManager> TZorHostGlobals::OnNeedPlugInManager() {
  // The plug-in manager uses the globals' DLL manager and the same error stream.
  return std::make_unique<TZorHostPlugInManager>(DLLManager.get(), FErrors);
}

void TZorHostGlobals::OnNeedEncryption() {
  // Replaces any earlier Encryption with a new TCipherEncryption, whose methods call the data-list
  // cipher.
  Encryption = Interfaces::TIntfPtr<uVEXAGlobals::IVEXAEncryption>(new TCipherEncryption());
}

int32_t TZorHostGlobals::NextAutonumberID(const std::string& FieldName, const std::string& TableName) {
  // Always throws, naming the field and table in the message.
  throw SysUtils::EInvalidOperation("NextAutonumberID(" + FieldName + ", " + TableName +
                                    ") needs a connection to the application server");
}

std::vector<TModuleState> ProbeModules(const uVEXAPlugInManager::TVEXAPlugInManager& Manager) {
  std::vector<TModuleState> States;
  // A separate DLL manager loads each file apart from the modules Manager has already loaded.
  uVEXADLLManager::TVEXADLLManager Probe;
  for (const uVEXAPlugInManager::TVEXAPlugIn* PlugIn : Manager.PlugIns()) {
    TModuleState State;
    State.FileName = PlugIn->PlugInFileName;
    State.Package = PlugIn->Package;
    try {
      // Packages and plain DLLs load with their own type. A false result records the probe's last
      // load error, and an exception records its message with Loaded left false.
      State.Loaded = Probe.Add(PlugIn->PlugInFileName, false,
                               PlugIn->Package ? uVEXADLLManager::dtPackage : uVEXADLLManager::dtDLL);
      if (!State.Loaded) State.Error = Probe.LastLoadError();
    } catch (const std::exception& E) {
      State.Error = E.what();
    }
    if (State.Loaded) {
      uVEXADLLManager::TVEXAModuleHandle Handle = Probe.GetHandle(PlugIn->PlugInFileName);
      // The returned address converts to true when the module exports the plug-in interface
      // function under the expected name.
      State.HasEntryPoint = uVEXADLLManager::TVEXADLLManager::GetProcAddress(
          Handle, uVEXAPlugInIntf::GetVEXAPlugInInterfaceName);
      // The module is removed right after the lookup. Its unload may be deferred, which is why the
      // drain follows the loop.
      Probe.RemoveDLL(Handle);
    }
    States.push_back(State);
  }
  DrainModuleUnloads();
  return States;
}

const std::vector<TItemTypeName>& KnownItemTypes() {
  using namespace uVEXAPlugInIntf;
  // The list is built once on the first call. The first two entries are the reserved items every
  // module answers.
  static const std::vector<TItemTypeName> Types = {
      {PlugInItemTypePermissions, "permissions (reserved)"},
      {PlugInItemTypeConfig, "configuration defaults (reserved)"},
      {PlugInItemTypeMainWindows, "main windows"},
      {PlugInItemTypeCodeTables, "code-table managers"},
      {PlugInItemTypeMainToolbar, "main toolbar"},
      {PlugInItemTypeAdminToolbar, "administration toolbar"},
      {PlugInItemTypePatientReports, "patient reports"},
      {PlugInItemTypeAdminPages, "administration pages"},
      {PlugInItemTypeCentralTabs, "central tabs"},
      {PlugInItemTypeObjectEditors, "object editors"},
  };
  return Types;
}

void DrainModuleUnloads() {
  // Stops at 200 rounds of ProcessMessagesFor(5), so a module that never unloads cannot hold the
  // caller forever. With nothing pending, it returns at once.
  for (int I = 0; I < 200 && uVEXADLLManager::TFreeDLL::InstanceCount() > 0; ++I)
    Application::ProcessMessagesFor(5);
}

}  // namespace HostPlugIn
