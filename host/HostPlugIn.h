#pragma once
// The zor host as the framework sees it: the host's own plug-in module (GetVEXAPlugInInterface is
// exported by the program itself), the host's application globals and login until the session
// layer connects them to the application server, and a look at the registered module files.

#include "VEXAClient/uVEXAGlobals.h"
#include "VEXAClient/uVEXALogin.h"
#include "plugins/uVEXAPlugInManager.h"

#include <iosfwd>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace HostPlugIn {

// Reports modules that cannot be loaded as the product's host does and drops them.
class TZorHostPlugInManager : public uVEXAPlugInManager::TVEXAPlugInManager {
 public:
  TZorHostPlugInManager(uVEXADLLManager::TVEXADLLManager* ADLLMgr, std::ostream* AErrors)
      : TVEXAPlugInManager(ADLLMgr), FErrors(AErrors) {}
  const char* ClassName() const override { return "TZorHostPlugInManager"; }
  void OnLoadPlugInFileError(uVEXAPlugInManager::TVEXAPlugIn& PlugIn, const std::string& ErrorMsg,
                             bool& RemovePlugIn) override;

 private:
  std::ostream* FErrors;  // not owned
};

// Sections kept in memory for the length of the process: nothing is stored before the session
// layer connects the login to the server.
class TZorHostLogin : public uVEXALogin::TVEXALogin {
 public:
  const char* ClassName() const override { return "TZorHostLogin"; }
  std::unique_ptr<uVEXALogin::TVEXADataList> OnNeedConfigObject(const std::string& ConfigName) override;
  std::unique_ptr<uVEXALogin::TVEXAPermissions> OnNeedPermissionObject(const std::string& Name) override;
  std::unique_ptr<uVEXALogin::TVEXALogging> OnNeedLoggingObject() override;
  std::unique_ptr<uVEXALogin::TVEXALoginInformation> OnNeedLoginInformation(int Flag) override;
  void InitConfig() override;
  // Without the application server nobody can log in.
  bool DoRuntimeLogin(uVEXALogin::TVEXALoginInformation& LoginInfo) override;
  bool OnCheckPassword(const std::string& AUserName, const std::string& UserPassword,
                       int32_t& AUserID) override;

  std::map<std::pair<std::string, int32_t>, std::string> Stored;
};

class TZorHostGlobals : public uVEXAGlobals::TVEXAGlobals {
 public:
  explicit TZorHostGlobals(std::ostream* AErrors) : TVEXAGlobals(nullptr, nullptr), FErrors(AErrors) {}
  std::unique_ptr<uVEXALogin::TVEXALogin> OnNeedLoginObject() override;
  std::unique_ptr<uVEXAPlugInManager::TVEXAPlugInManager> OnNeedPlugInManager() override;
  // The data-list secret box (key from the key-file setting).
  void OnNeedEncryption() override;
  int32_t NextAutonumberID(const std::string& FieldName, const std::string& TableName) override;

 private:
  std::ostream* FErrors;
};

// What became of one registered module file when it was loaded on its own.
struct TModuleState {
  std::string FileName;
  bool Package = false;
  bool Loaded = false;
  bool HasEntryPoint = false;
  std::string Error;  // why it could not be loaded
};
std::vector<TModuleState> ProbeModules(const uVEXAPlugInManager::TVEXAPlugInManager& Manager);

struct TItemTypeName {
  const char* ID;
  const char* Name;
};
// The item types the package and the host's forms know, for listings.
const std::vector<TItemTypeName>& KnownItemTypes();

// Lets the message loop run until every deferred module unload has happened.
void DrainModuleUnloads();

}  // namespace HostPlugIn
