/*
 * Test doubles for the login session. TMemoryConfig keeps configuration sections in a shared
 * TStore keyed by section name and lookup ID, and stores values reversed. TTestDialogs records
 * questions, returns scripted answers and fills the login form. TTestLogin builds these objects,
 * checks one fixed user and writes each step it takes to the shared Trail.
 */
#include "VEXAClient/tests/LoginTestSupport.h"

#include "VEXAShared/RTL/Classes.h"

namespace LoginTestSupport {

// A single function-local vector shared by all tests in the process, which is why each fixture
// clears it before checking.
std::vector<std::string>& Trail() {
  static std::vector<std::string> T;
  return T;
}

TMemoryConfig::TMemoryConfig(const std::string& AConfigName, TStore& AStore)
    : TVEXADataListDB(AConfigName, true), FStore(AStore) {}

// Reversal is its own inverse, so OnDecryptString gives back exactly what this produced.
std::string TMemoryConfig::OnEncryptString(const std::string& Value, const TVEXADataListItem&) {
  return std::string(Value.rbegin(), Value.rend());
}

std::string TMemoryConfig::OnDecryptString(const std::string& Stored, const TVEXADataListItem&) {
  return std::string(Stored.rbegin(), Stored.rend());
}

// Looks the section up by name and lookup ID, e.g. {"USERS", 7}. A section never written reads as
// an empty string.
std::string TMemoryConfig::OnReadConfigFromDB(const std::string& AConfigName, int32_t LookupID) {
  Trail().push_back("Read " + AConfigName + "#" + std::to_string(LookupID));
  auto It = FStore.Sections.find({AConfigName, LookupID});
  return It == FStore.Sections.end() ? std::string() : It->second;
}

// Overwrites any earlier text for the same name and ID, and counts every write.
void TMemoryConfig::OnWriteConfigFromDB(const std::string& AConfigName, int32_t LookupID,
                                        const std::string& Value) {
  Trail().push_back("Write " + AConfigName + "#" + std::to_string(LookupID));
  FStore.Sections[{AConfigName, LookupID}] = Value;
  ++FStore.Writes;
}

// Records the question, with " (sound)" added when a sound was asked for, then gives the scripted
// answer.
bool TTestDialogs::ConfirmLogout(const std::string& Text, bool WithSound) {
  Asked.push_back(Text + (WithSound ? " (sound)" : ""));
  return ConfirmAnswer;
}

// Fills in the scripted user name and password. Returning LoginAnswer decides whether the login
// goes ahead or counts as cancelled.
bool TTestDialogs::ShowLoginForm(TVEXALogin&, TVEXALoginInformation& Info) {
  Trail().push_back("LoginForm");
  Info.UserName = EnterUser;
  Info.UserPassword = EnterPassword;
  return LoginAnswer;
}

void TTestDialogs::ApplyUserSettings(const TVEXAUserInterfaceSettings& Settings) {
  Trail().push_back("ApplyUserSettings");
  Applied = Settings;
}

std::unique_ptr<TVEXADataList> TTestLogin::OnNeedConfigObject(const std::string& ConfigName) {
  if (!GiveConfigObject) return nullptr;
  return std::make_unique<TMemoryConfig>(ConfigName, FStore);
}

std::unique_ptr<TVEXAPermissions> TTestLogin::OnNeedPermissionObject(const std::string& Name) {
  if (!GivePermissionObject) return nullptr;
  return std::make_unique<TMemoryPermissions>(Name);
}

std::unique_ptr<TVEXALogging> TTestLogin::OnNeedLoggingObject() {
  return std::make_unique<TTestLogging>();
}

// On login, the Users and Groups sections get the session's IDs so that their reads use USERS#7
// and GROUPS#3. On logout, the IDs are left as they are.
void TTestLogin::OnLoginChange() {
  Trail().push_back(std::string("OnLoginChange ") + (LoggedIn() ? "in" : "out"));
  if (LoggedIn()) {
    LookUpConfig("USERS")->ConfigLookupID = UserID;
    LookUpConfig("Groups")->ConfigLookupID = GroupID;
  }
}

std::unique_ptr<TVEXALoginInformation> TTestLogin::OnNeedLoginInformation(int) {
  return std::make_unique<TVEXALoginInformation>();
}

// Declares the sections in the order Application, Groups, Users, which is also the order
// LookUpItem searches them. Groups starts with no items.
void TTestLogin::InitConfig() {
  Trail().push_back("InitConfig");
  AddDefaultConfigItems(*AddConfig("Application"), DefaultVEXAAppConfigItems());
  AddConfig("Groups");
  AddDefaultConfigItems(*AddConfig("Users"), DefaultVEXAUserConfigItems());
}

void TTestLogin::InitPermissions() {
  Trail().push_back("InitPermissions");
}

void TTestLogin::LoadConfigFromPlugIns() {
  Trail().push_back("LoadConfigFromPlugIns");
  TVEXALogin::LoadConfigFromPlugIns();
}

void TTestLogin::LoadPermissionsFromPlugIns() {
  Trail().push_back("LoadPermissionsFromPlugIns");
  TVEXALogin::LoadPermissionsFromPlugIns();
}

void TTestLogin::OnLoginFormAbort() {
  Trail().push_back("OnLoginFormAbort");
}

void TTestLogin::CheckForExpiredPassword() {
  Trail().push_back("CheckForExpiredPassword");
}

// A failed password check returns false before any field changes. On success, the group ID is
// always 3.
bool TTestLogin::DoRuntimeLogin(TVEXALoginInformation& LoginInfo) {
  int32_t Found = -1;
  if (!CheckPassword(LoginInfo.UserName, LoginInfo.UserPassword, Found)) return false;
  UserID = Found;
  GroupID = 3;
  UserName = LoginInfo.UserName;
  SetLoggedIn(true);
  return true;
}

// Only alice with the password secret passes, and she gets user ID 7. AUserID is left untouched on
// failure.
bool TTestLogin::OnCheckPassword(const std::string& AUserName, const std::string& UserPassword,
                                 int32_t& AUserID) {
  if (AUserName != "alice" || UserPassword != "secret") return false;
  AUserID = 7;
  return true;
}

}  // namespace LoginTestSupport
