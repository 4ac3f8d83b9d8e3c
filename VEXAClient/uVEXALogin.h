#pragma once
// The login session of the framework: who is logged in, the configuration sections and
// permissions of the session, the declarations the modules add to them, the callbacks around
// login and logout. The application layer fills the abstract hooks (the server-backed sections,
// the password check, the login information).

#include "VEXAClient/uVEXAMessages.h"
#include "VEXAShared/RTL/Interfaces.h"
#include "VEXAShared/VEXA.DataList.h"
#include "plugins/uVEXAPlugInClientHelper.h"
#include "plugins/uVEXAPlugInManager.h"

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace uVEXALogin {

using VEXA::DataList::TVEXADataList;
using VEXA::DataList::TVEXADataListItem;
using VEXA::DataList::TVEXADataListList;

class TVEXALogin;

// Told about the session's lifecycle, in registration order.
class IVEXALoginCallback : public virtual Interfaces::IInterface {
 public:
  static constexpr Interfaces::TGUID IID = Interfaces::MakeGUID("{5B0E1A57-3C39-4D4A-8E0B-6D2C8E1F7A31}");
  virtual void BeforeLogin() = 0;
  virtual void AfterLogin() = 0;
  virtual void BeforeLogout() = 0;
  virtual void AfterLogout() = 0;
};

// The identity under which the login object answers interface queries.
class IVEXALogin : public virtual Interfaces::IInterface {
 public:
  static constexpr Interfaces::TGUID IID = Interfaces::MakeGUID("{73E3D1B1-F9D3-4220-9D6B-C479E235A355}");
};

class TVEXALoginInformation {
 public:
  virtual ~TVEXALoginInformation() = default;
  std::string UserName;
  std::string UserPassword;  // never logged
};

// The user settings the user interface follows, copied from the "Users" section at login.
struct TVEXAUserInterfaceSettings {
  bool UseEnter = true;
  bool Highlight = true;
  int32_t HighlightBackground = 65535;
  int32_t HighlightFont = 0;
  bool AutoDecimal = false;
  bool VerifyCancel = true;
  bool SoundOn = true;
  bool TrainingMode = true;
};

// What the login asks of the host's user interface. A host without one: logging out needs no
// confirmation and the login dialog counts as cancelled.
class IVEXALoginDialogs {
 public:
  // The logout confirmation; WithSound when the user setting "SoundOn" is on.
  virtual bool ConfirmLogout(const std::string& Text, bool WithSound) = 0;
  // Shows the login dialog; false when the user cancelled. On OK, Info holds what was entered.
  virtual bool ShowLoginForm(TVEXALogin& Login, TVEXALoginInformation& Info) = 0;
  // The user-interface helper takes over the user's settings.
  virtual void ApplyUserSettings(const TVEXAUserInterfaceSettings& Settings) = 0;

 protected:
  ~IVEXALoginDialogs() = default;
};

// The permissions of the session: one data-list item per permission (name = permission ID,
// description = its name, value = its level).
class TVEXAPermissions : public TVEXADataList {
 public:
  using TVEXADataList::TVEXADataList;
  // Takes the permissions the server knows (the application layer's); nothing here.
  virtual void LoadFromMasterList() {}
};

// The activity log of the session.
class TVEXALogging {
 public:
  virtual ~TVEXALogging() = default;
  TVEXALogin* Login = nullptr;  // not owned
  bool Enabled = false;
  virtual void AddLogEntry(const std::string& Action, const std::string& UserName, const std::string& Details,
                           int32_t PatientID) = 0;
};

// ---- Default tables -----------------------------------------------------------------------------

struct TVEXADefaultConfigItem {
  const char* Name;
  bool IsBoolean;  // else an integer
  int32_t Value;
};

std::span<const TVEXADefaultConfigItem> DefaultVEXAAppConfigItems();
std::span<const TVEXADefaultConfigItem> DefaultVEXAUserConfigItems();

struct TVEXADefaultPermissionItem {
  const char* Name;
  const char* Description;
  int32_t Value;
};
std::span<const TVEXADefaultPermissionItem> DefaultVEXAPermissionItems();

// Declares the items of a default table in a section.
void AddDefaultConfigItems(TVEXADataList& Config, std::span<const TVEXADefaultConfigItem> Items);

// ---- The login ----------------------------------------------------------------------------------

// Not reference counted: the application globals own it. Create it through New<...>() so the
// virtual factories of the subclass run after construction.
class TVEXALogin : public Interfaces::TVEXAInterfacedObjectNoRef,
                   public IVEXALogin,
                   public uVEXAPlugInClientHelper::IVEXAPlugInLoginTarget {
 public:
  TVEXALogin();
  ~TVEXALogin() override;

  template <class TLogin, class... TArgs>
  static std::unique_ptr<TLogin> New(TArgs&&... Args) {
    auto Login = std::make_unique<TLogin>(std::forward<TArgs>(Args)...);
    Login->AfterConstruction();
    return Login;
  }
  // Permissions from OnNeedPermissionObject("PERMISSION") with the default items; the activity log.
  virtual void AfterConstruction();
  virtual const char* ClassName() const { return "TVEXALogin"; }

  // ---- Hooks, in the product's order ----
  virtual std::unique_ptr<TVEXADataList> OnNeedConfigObject(const std::string& ConfigName) = 0;
  virtual std::unique_ptr<TVEXAPermissions> OnNeedPermissionObject(const std::string& Name) = 0;
  virtual std::unique_ptr<TVEXALogging> OnNeedLoggingObject() = 0;
  virtual void OnLoginChange() {}
  virtual std::unique_ptr<TVEXALoginInformation> OnNeedLoginInformation(int Flag) = 0;
  virtual void InitConfig() {}
  virtual void LoadConfigFromPlugIns();
  virtual void InitPermissions() {}
  virtual void LoadPermissionsFromPlugIns();
  virtual void AfterLogout();
  virtual void BeforeLogout();
  virtual void OnLoginFormAbort() {}
  virtual void CheckForExpiredPassword() {}
  virtual bool DoRuntimeLogin(TVEXALoginInformation& LoginInfo) = 0;
  virtual bool OnCheckPassword(const std::string& UserName, const std::string& UserPassword,
                               int32_t& AUserID) = 0;
  // InitConfig, InitPermissions, LoadConfigFromPlugIns, LoadPermissionsFromPlugIns.
  virtual void Initialize();

  // ---- Session ----
  // Interactive: logs out first (with confirmation) when logged in; opens the login dialog.
  bool Login();
  // Non-interactive: DoRuntimeLogin and, when it succeeds, AfterLogin.
  bool RuntimeLogin(TVEXALoginInformation& LoginInfo);
  bool GenericLogin() { return Login(); }
  // True when logged out afterwards (or never logged in); false when the user declined.
  bool LogOut(bool Verify);
  bool CheckPassword(const std::string& AUserName, const std::string& UserPassword, int32_t& AUserID);
  bool LoggedIn() const { return FLoggedIn; }
  void SetLoggedIn(bool Value);

  void BeforeLogin();
  void AfterLogin();
  void RegisterCallback(IVEXALoginCallback* Callback);
  void UnregisterCallback(IVEXALoginCallback* Callback);

  // ---- Configuration ----
  // The first item of that name in the sections in list order; raises when none has it.
  TVEXADataListItem* LookUpItem(const std::string& ItemName) const;
  // Raises when no section has that name (letter case ignored).
  TVEXADataList* LookUpConfig(const std::string& AConfigName) const;
  TVEXADataList* AddConfig(const std::string& AConfigName);
  std::unique_ptr<TVEXADataList> NewConfig(const std::string& AConfigName);
  void ReadConfigFromStorage();
  void WriteConfigToStorage();

  // ---- Module declarations (through the reserved plug-in items) ----
  void AddPermission(const std::string& PermID, const std::string& PermName, int32_t PermVal) override;
  void AddConfigBool(const std::string& ConfigName, const std::string& ItemName, bool Value) override;
  void AddConfigStr(const std::string& ConfigName, const std::string& ItemName,
                    const std::string& Value) override;
  void AddConfigInt(const std::string& ConfigName, const std::string& ItemName, int32_t Value) override;

  int32_t UserID = -1;
  int32_t GroupID = -1;
  std::string SessionID;
  std::string UserName;
  std::string FriendlyName;
  std::string FirstName;
  std::string MiddleName;
  std::string LastName;
  std::string EmailAddr;
  bool PasswordExpired = false;
  std::string LoginConnName;
  std::string GroupTableName;
  std::string UserTableName;
  std::string EmailTableName;
  TVEXADataListList ConfigList;
  TVEXAPermissions& Permissions() const { return *FPermissions; }
  TVEXALogging* Log() const { return FLog.get(); }
  TVEXAUserInterfaceSettings UserInterfaceSettings;

  // Set by the globals that own the login; none of them owned.
  uVEXAPlugInManager::TVEXAPlugInManager* PlugInManager = nullptr;
  uVEXAMessages::TVEXAMessageReceiverList* MessageReceiverList = nullptr;
  IVEXALoginDialogs* Dialogs = nullptr;

 protected:
  void* GetInterface(const Interfaces::TGUID& IID) override;

 private:
  // Executes every item of a reserved type, with this login receiving the declarations.
  void LoadDeclarationsFromPlugIns(const char* ItemTypeID);
  void CopyUserInterfaceSettings();

  bool FLoggedIn = false;
  std::vector<IVEXALoginCallback*> FCallbackList;  // not owned
  std::unique_ptr<TVEXAPermissions> FPermissions;
  std::unique_ptr<TVEXALogging> FLog;
};

}  // namespace uVEXALogin
