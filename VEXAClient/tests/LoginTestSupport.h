#pragma once
// A concrete login and globals for the tests: sections kept in memory as a server would keep them,
// a password table of one user, dialogs answered by the test.

#include "VEXAClient/uVEXAGlobals.h"
#include "VEXAClient/uVEXALogin.h"

#include <map>
#include <string>
#include <vector>

namespace LoginTestSupport {

using namespace VEXA::DataList;
using namespace uVEXALogin;

// The "server side" of the stored sections: (config name, lookup id) -> section text.
struct TStore {
  std::map<std::pair<std::string, int32_t>, std::string> Sections;
  int Writes = 0;
};

std::vector<std::string>& Trail();

// Database sections over the store. Stored values are reversed, so the tests see that the
// section is enciphered on its way to the storage.
class TMemoryConfig : public TVEXADataListDB {
 public:
  TMemoryConfig(const std::string& AConfigName, TStore& AStore);
  std::string OnEncryptString(const std::string& Value, const TVEXADataListItem& Item) override;
  std::string OnDecryptString(const std::string& Stored, const TVEXADataListItem& Item) override;
  std::string OnReadConfigFromDB(const std::string& ConfigName, int32_t LookupID) override;
  void OnWriteConfigFromDB(const std::string& ConfigName, int32_t LookupID,
                           const std::string& Value) override;

 private:
  TStore& FStore;
};

class TMemoryPermissions : public TVEXAPermissions {
 public:
  explicit TMemoryPermissions(const std::string& AName) : TVEXAPermissions(AName) {}
  std::string OnEncryptString(const std::string& Value, const TVEXADataListItem&) override { return Value; }
  std::string OnDecryptString(const std::string& Stored, const TVEXADataListItem&) override { return Stored; }
  std::unique_ptr<TVEXADataListItem> NeedNewItem(const std::string&, TVEXADataListItemDataType) override {
    return std::make_unique<TVEXADataListItem>();
  }
  void ReadConfigFromStorage() override { Trail().push_back("Permissions.Read"); }
  void WriteConfigToStorage() override {}
  void LoadFromMasterList() override { Trail().push_back("LoadFromMasterList"); }
};

class TTestLogging : public TVEXALogging {
 public:
  void AddLogEntry(const std::string& Action, const std::string&, const std::string&, int32_t) override {
    Trail().push_back("log " + Action);
  }
};

class TTestDialogs : public IVEXALoginDialogs {
 public:
  bool ConfirmAnswer = true;
  bool LoginAnswer = false;
  std::string EnterUser = "alice";
  std::string EnterPassword = "secret";
  std::vector<std::string> Asked;
  TVEXAUserInterfaceSettings Applied;
  bool ConfirmLogout(const std::string& Text, bool WithSound) override;
  bool ShowLoginForm(TVEXALogin& Login, TVEXALoginInformation& Info) override;
  void ApplyUserSettings(const TVEXAUserInterfaceSettings& Settings) override;
};

// The application layer's part, as far as the tests need it: the three sections with their
// defaults, lookup ids following the session, a password check against one user.
class TTestLogin : public TVEXALogin {
 public:
  explicit TTestLogin(TStore& AStore) : FStore(AStore) {}
  bool GiveConfigObject = true;
  bool GivePermissionObject = true;

  std::unique_ptr<TVEXADataList> OnNeedConfigObject(const std::string& ConfigName) override;
  std::unique_ptr<TVEXAPermissions> OnNeedPermissionObject(const std::string& Name) override;
  std::unique_ptr<TVEXALogging> OnNeedLoggingObject() override;
  void OnLoginChange() override;
  std::unique_ptr<TVEXALoginInformation> OnNeedLoginInformation(int Flag) override;
  void InitConfig() override;
  void InitPermissions() override;
  void LoadConfigFromPlugIns() override;
  void LoadPermissionsFromPlugIns() override;
  void OnLoginFormAbort() override;
  void CheckForExpiredPassword() override;
  bool DoRuntimeLogin(TVEXALoginInformation& LoginInfo) override;
  bool OnCheckPassword(const std::string& AUserName, const std::string& UserPassword,
                       int32_t& AUserID) override;

 private:
  TStore& FStore;
};

// Records the login lifecycle as callbacks see it.
class TRecordingCallback : public Interfaces::TVEXAInterfacedObjectNoRef, public IVEXALoginCallback {
 public:
  explicit TRecordingCallback(std::string AName) : FName(std::move(AName)) {}
  void BeforeLogin() override { Trail().push_back(FName + ".BeforeLogin"); }
  void AfterLogin() override { Trail().push_back(FName + ".AfterLogin"); }
  void BeforeLogout() override { Trail().push_back(FName + ".BeforeLogout"); }
  void AfterLogout() override { Trail().push_back(FName + ".AfterLogout"); }

 private:
  std::string FName;
};

}  // namespace LoginTestSupport
