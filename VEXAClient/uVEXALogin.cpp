#include "VEXAClient/uVEXALogin.h"

#include "VEXAClient/uVEXAClientResources.h"
#include "VEXAShared/RTL/SysUtils.h"
#include "plugins/uVEXAPlugInIntf.h"

#include <spdlog/spdlog.h>

#include <algorithm>

namespace uVEXALogin {

namespace R = uVEXAClientResources;

// ---- Default tables ---------------------------------------------------------------------------------

std::span<const TVEXADefaultConfigItem> DefaultVEXAAppConfigItems() {
  static constexpr TVEXADefaultConfigItem Items[] = {
      {"EnableLogging", true, 1}, {"LogStayConnected", true, 1}, {"LogAdds", true, 1},
      {"LogEdits", true, 1},      {"LogDeletes", true, 1},       {"LogLogins", true, 1},
      {"LogLogouts", true, 1},    {"LogPrints", true, 1},        {"ChangePasswordXDays", false, 30},
  };
  return Items;
}

std::span<const TVEXADefaultConfigItem> DefaultVEXAUserConfigItems() {
  static constexpr TVEXADefaultConfigItem Items[] = {
      {"VerifyCancel", true, 1},
      {"AutoDecimal", true, 0},
      {"UseEnter", true, 1},
      {"Highlight", true, 1},
      {"HighlightBackground", false, 65535},  // a colour value
      {"HighlightFont", false, 0},
      {"SoundOn", true, 1},
      {"UseEnterToSearch", true, 1},
      {"TrainingMode", true, 1},
      {"TabletMode", true, 0},
      {"LeaveManageWindowsOpen", true, 0},
      {"VerifyCloseApp", true, 1},
      {"LastUsedVersion1", false, 0},
      {"LastUsedVersionDate1", false, 0},
      {"LastUsedVersion2", false, 0},
      {"LastUsedVersionDate2", false, 0},
      {"WhatsNewShow", true, 0},
      {"LastPasswordChange", false, 0},
      {"AutoLogoffInterval", false, 20},
  };
  return Items;
}

std::span<const TVEXADefaultPermissionItem> DefaultVEXAPermissionItems() {
  static constexpr TVEXADefaultPermissionItem Items[] = {
      {"Configure - Groups and Users", R::_sVEXAPermConfigureGroupsAndUsers, 17},
  };
  return Items;
}

void AddDefaultConfigItems(TVEXADataList& Config, std::span<const TVEXADefaultConfigItem> Items) {
  for (const TVEXADefaultConfigItem& Item : Items) {
    if (Item.IsBoolean)
      Config.AddConfigItem(Item.Name, Item.Value != 0);
    else
      Config.AddConfigItem(Item.Name, Item.Value);
  }
}

// ---- TVEXALogin -------------------------------------------------------------------------------------

TVEXALogin::TVEXALogin() = default;

TVEXALogin::~TVEXALogin() {
  if (uVEXAPlugInClientHelper::VEXAPlugInLoginTarget() == this)
    uVEXAPlugInClientHelper::SetVEXAPlugInLoginTarget(nullptr);
}

void TVEXALogin::AfterConstruction() {
  FPermissions = OnNeedPermissionObject("PERMISSION");
  SysUtils::Assert(FPermissions != nullptr, "Permission object not defined!", "uVEXALogin");
  for (const TVEXADefaultPermissionItem& Item : DefaultVEXAPermissionItems())
    FPermissions->AddConfigItem(Item.Name, Item.Description, Item.Value);
  FLog = OnNeedLoggingObject();
  if (FLog) FLog->Login = this;
}

void* TVEXALogin::GetInterface(const Interfaces::TGUID& IID) {
  if (IID == IVEXALogin::IID) return static_cast<IVEXALogin*>(this);
  return TVEXAInterfacedObjectNoRef::GetInterface(IID);
}

void TVEXALogin::Initialize() {
  InitConfig();
  InitPermissions();
  LoadConfigFromPlugIns();
  LoadPermissionsFromPlugIns();
}

void TVEXALogin::LoadDeclarationsFromPlugIns(const char* ItemTypeID) {
  if (!PlugInManager) return;
  uVEXAPlugInIntf::TVEXAPlugInGroupList Groups(false);
  uVEXAPlugInIntf::TVEXAPlugInItemList Items(false);
  PlugInManager->LoadItems(ItemTypeID, Groups, Items, false, "");

  // The modules' helpers add to whichever login is registered: this one, for the pass.
  auto* Previous = uVEXAPlugInClientHelper::VEXAPlugInLoginTarget();
  uVEXAPlugInClientHelper::SetVEXAPlugInLoginTarget(this);
  try {
    for (const uVEXAPlugInIntf::TVEXAPlugInItem* Item : Items)
      PlugInManager->ExecuteItem(Item->ItemTypeID, Item->Index, Item->PlugInFileName, "");
  } catch (...) {
    uVEXAPlugInClientHelper::SetVEXAPlugInLoginTarget(Previous);
    throw;
  }
  uVEXAPlugInClientHelper::SetVEXAPlugInLoginTarget(Previous);
}

void TVEXALogin::LoadConfigFromPlugIns() {
  spdlog::trace("LoadConfigFromPlugIns");
  LoadDeclarationsFromPlugIns(uVEXAPlugInIntf::PlugInItemTypeConfig);
}

void TVEXALogin::LoadPermissionsFromPlugIns() {
  spdlog::trace("LoadPermissionsFromPlugIns");
  LoadDeclarationsFromPlugIns(uVEXAPlugInIntf::PlugInItemTypePermissions);
  FPermissions->LoadFromMasterList();
}

void TVEXALogin::AddPermission(const std::string& PermID, const std::string& PermName, int32_t PermVal) {
  FPermissions->AddConfigItem(PermID, PermName, PermVal);
}

void TVEXALogin::AddConfigBool(const std::string& ConfigName, const std::string& ItemName, bool Value) {
  LookUpConfig(ConfigName)->AddConfigItem(ItemName, Value);
}

void TVEXALogin::AddConfigStr(const std::string& ConfigName, const std::string& ItemName,
                              const std::string& Value) {
  LookUpConfig(ConfigName)->AddConfigItem(ItemName, Value);
}

void TVEXALogin::AddConfigInt(const std::string& ConfigName, const std::string& ItemName, int32_t Value) {
  LookUpConfig(ConfigName)->AddConfigItem(ItemName, Value);
}

// ---- Callbacks ----

void TVEXALogin::RegisterCallback(IVEXALoginCallback* Callback) {
  if (Callback && std::find(FCallbackList.begin(), FCallbackList.end(), Callback) == FCallbackList.end())
    FCallbackList.push_back(Callback);
}

void TVEXALogin::UnregisterCallback(IVEXALoginCallback* Callback) {
  FCallbackList.erase(std::remove(FCallbackList.begin(), FCallbackList.end(), Callback), FCallbackList.end());
}

void TVEXALogin::BeforeLogin() {
  for (IVEXALoginCallback* C : std::vector<IVEXALoginCallback*>(FCallbackList)) C->BeforeLogin();
}

void TVEXALogin::AfterLogin() {
  for (IVEXALoginCallback* C : std::vector<IVEXALoginCallback*>(FCallbackList)) C->AfterLogin();
}

void TVEXALogin::BeforeLogout() {
  for (IVEXALoginCallback* C : std::vector<IVEXALoginCallback*>(FCallbackList)) C->BeforeLogout();
}

void TVEXALogin::AfterLogout() {
  for (IVEXALoginCallback* C : std::vector<IVEXALoginCallback*>(FCallbackList)) C->AfterLogout();
}

// ---- Session ----

bool TVEXALogin::Login() {
  if (FLoggedIn && !LogOut(true)) return false;
  std::unique_ptr<TVEXALoginInformation> Info = OnNeedLoginInformation(0);
  if (!Info) return false;
  bool Accepted = Dialogs && Dialogs->ShowLoginForm(*this, *Info);
  if (!Accepted) {
    UserID = -1;
    GroupID = -1;
    SessionID.clear();
    UserName.clear();
    FriendlyName.clear();
    FirstName.clear();
    MiddleName.clear();
    LastName.clear();
    OnLoginFormAbort();
    return false;
  }
  return RuntimeLogin(*Info);
}

bool TVEXALogin::RuntimeLogin(TVEXALoginInformation& LoginInfo) {
  spdlog::trace("RuntimeLogin {}", LoginInfo.UserName);
  BeforeLogin();
  bool Result = DoRuntimeLogin(LoginInfo);
  if (Result) AfterLogin();
  return Result;
}

bool TVEXALogin::LogOut(bool Verify) {
  if (!FLoggedIn) return true;
  if (Verify && Dialogs && !Dialogs->ConfirmLogout(R::_sVEXALogoutConfirm, UserInterfaceSettings.SoundOn))
    return false;
  BeforeLogout();
  WriteConfigToStorage();
  SetLoggedIn(false);
  AfterLogout();
  return true;
}

bool TVEXALogin::CheckPassword(const std::string& AUserName, const std::string& UserPassword,
                               int32_t& AUserID) {
  spdlog::trace("CheckPassword");
  return OnCheckPassword(AUserName, UserPassword, AUserID);
}

void TVEXALogin::CopyUserInterfaceSettings() {
  // A section without the setting leaves the current value.
  auto Find = [this](const char* Name) -> TVEXADataListItem* {
    for (TVEXADataList* Section : ConfigList)
      if (TVEXADataListItem* Item = Section->LookUp(Name)) return Item;
    return nullptr;
  };
  auto CopyBool = [&](const char* Name, bool& Target) {
    if (TVEXADataListItem* Item = Find(Name)) Target = Item->GetAsBoolean();
  };
  auto CopyInt = [&](const char* Name, int32_t& Target) {
    if (TVEXADataListItem* Item = Find(Name)) Target = Item->GetAsInteger();
  };
  TVEXAUserInterfaceSettings& S = UserInterfaceSettings;
  CopyBool("UseEnter", S.UseEnter);
  CopyBool("Highlight", S.Highlight);
  CopyInt("HighlightBackground", S.HighlightBackground);
  CopyInt("HighlightFont", S.HighlightFont);
  CopyBool("AutoDecimal", S.AutoDecimal);
  CopyBool("VerifyCancel", S.VerifyCancel);
  CopyBool("SoundOn", S.SoundOn);
  CopyBool("TrainingMode", S.TrainingMode);
  if (Dialogs) Dialogs->ApplyUserSettings(S);
}

void TVEXALogin::SetLoggedIn(bool Value) {
  FLoggedIn = Value;
  OnLoginChange();
  if (FLoggedIn) {
    ReadConfigFromStorage();
    FPermissions->ReadConfigFromStorage();
    CopyUserInterfaceSettings();
    CheckForExpiredPassword();
  }
  if (MessageReceiverList) MessageReceiverList->Broadcast(uVEXAMessages::VEXAMessages().LoginChanged);
}

// ---- Configuration ----

TVEXADataListItem* TVEXALogin::LookUpItem(const std::string& ItemName) const {
  for (TVEXADataList* Section : ConfigList)
    if (TVEXADataListItem* Item = Section->LookUp(ItemName)) return Item;
  throw SysUtils::Exception(std::string(ClassName()) + ": LookupItem - could not find item " +
                            SysUtils::QuotedStr(ItemName));
}

TVEXADataList* TVEXALogin::LookUpConfig(const std::string& AConfigName) const {
  if (TVEXADataList* Config = ConfigList.FindByConfigName(AConfigName)) return Config;
  throw SysUtils::Exception(std::string(ClassName()) + ": LookupConfig - " +
                            SysUtils::StringReplace(R::_sVEXALoginConfigNotFound, "%s", AConfigName));
}

std::unique_ptr<TVEXADataList> TVEXALogin::NewConfig(const std::string& AConfigName) {
  std::unique_ptr<TVEXADataList> Config = OnNeedConfigObject(AConfigName);
  SysUtils::Assert(Config != nullptr, "No OnNeedConfigObject defined!", "uVEXALogin");
  return Config;
}

TVEXADataList* TVEXALogin::AddConfig(const std::string& AConfigName) {
  std::unique_ptr<TVEXADataList> Config = NewConfig(AConfigName);
  TVEXADataList* Result = Config.get();
  ConfigList.Add(Config.release());
  return Result;
}

void TVEXALogin::ReadConfigFromStorage() {
  ConfigList.ReadAll();
}

void TVEXALogin::WriteConfigToStorage() {
  ConfigList.WriteAll();
}

}  // namespace uVEXALogin
