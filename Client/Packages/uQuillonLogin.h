#pragma once
// The product's login session against the application server: the password check (LoginSvc.Login
// with the eight parameters in their declared order), the session's user data read after it, the
// configuration sections "Application", "Groups" and "Users" with their defaults, the group's
// permissions, and the activity log kept in the database.

#include "Client/Packages/uQuillonConfig.h"
#include "VEXAClient/uVEXAGlobalsMW.h"
#include "VEXAClient/uVEXALogin.h"

#include <cstdint>
#include <memory>
#include <string>

namespace uQuillonLogin {

// Translatable texts of the session.
inline constexpr const char* _sQuillonLoginRefused = "The user name or password is not correct.";
inline constexpr const char* _sQuillonLoginFailed = "Login failed: %s";

// The table the activity log is written to.
inline constexpr const char* ActivityLogTable = "ActLog";

class TQuillonLoginInformation : public uVEXALogin::TVEXALoginInformation {
 public:
  std::string DatabaseName;
  int32_t LocationID = 0;
  std::string LocationName;
};

// Writes one row per entry into the activity log table, when Enabled (the "Application" setting
// "EnableLogging" at login). A log that cannot be written is reported once to the trace and
// switched off, so it never stops the work it records. References the handler (not owned).
class TQuillonLogging : public uVEXALogin::TVEXALogging {
 public:
  explicit TQuillonLogging(uQuillonConfig::TQuillonConfigIOHandler& Handler) : FHandler(Handler) {}
  void AddLogEntry(const std::string& Action, const std::string& UserName, const std::string& Details,
                   int32_t PatientID) override;

 private:
  uQuillonConfig::TQuillonConfigIOHandler& FHandler;
};

// Create through TVEXALogin::New<TQuillonLogin>(Globals). The globals (not owned) must outlive it.
class TQuillonLogin : public uVEXALogin::TVEXALogin {
 public:
  explicit TQuillonLogin(uVEXAGlobalsMW::TVEXAGlobalsMW& Globals);
  const char* ClassName() const override { return "TQuillonLogin"; }

  std::unique_ptr<uVEXALogin::TVEXADataList> OnNeedConfigObject(const std::string& ConfigName) override;
  std::unique_ptr<uVEXALogin::TVEXAPermissions> OnNeedPermissionObject(const std::string& Name) override;
  std::unique_ptr<uVEXALogin::TVEXALogging> OnNeedLoggingObject() override;
  // While logged in: "Users" follows UserID, "Groups" and the permissions follow GroupID.
  void OnLoginChange() override;
  std::unique_ptr<uVEXALogin::TVEXALoginInformation> OnNeedLoginInformation(int Flag) override;
  // "Application" (lookup id 0), "Groups" and "Users", with their default items.
  void InitConfig() override;
  // Ends the server session after the callbacks.
  void AfterLogout() override;
  // Logs the logout (when "LogLogouts") while the session still stands.
  void BeforeLogout() override;
  // Expired when "ChangePasswordXDays" days have passed since "LastPasswordChange" (a date).
  void CheckForExpiredPassword() override;
  // Checks the password, reads the session's user data, starts the session and logs the login
  // (when "LogLogins"). False with LastLoginError set when the server refuses or cannot be reached.
  bool DoRuntimeLogin(uVEXALogin::TVEXALoginInformation& LoginInfo) override;
  // LoginSvc.Login; true and the session kept when the server accepts. Transport failures raise.
  bool OnCheckPassword(const std::string& AUserName, const std::string& UserPassword,
                       int32_t& AUserID) override;

  bool NeedsPasswordChange() const { return FNeedsPasswordChange; }
  // Why the last runtime login failed: one sentence, never a password.
  const std::string& LastLoginError() const { return FLastLoginError; }
  uQuillonConfig::TQuillonConfigIOHandler& ConfigIO() { return FConfigIO; }
  int32_t LocationID = 0;
  std::string AppID = "Quillon";

 private:
  // The user's names and group, read from the Users table.
  void FetchSessionData();
  bool LogSetting(const char* Name) const;

  uVEXAGlobalsMW::TVEXAGlobalsMW& FGlobals;
  uQuillonConfig::TQuillonConfigIOHandler FConfigIO;
  bool FNeedsPasswordChange = false;
  std::string FLastLoginError;
};

}  // namespace uQuillonLogin
