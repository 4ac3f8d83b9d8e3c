/*
 * Implements the product's login against the application server. OnCheckPassword calls
 * LoginSvc.Login and puts the returned session id on the connection; FetchSessionData reads the
 * user's row through LegacyDataSvc; DoRuntimeLogin chains the two and undoes a half-done login
 * when either fails. The factory methods give the sections, the permissions and the activity log
 * one shared TQuillonConfigIOHandler bound to the globals. OnLoginChange points the Users, Groups
 * and permission sections at the new user and group, and the logout hooks write the activity entry
 * before closing the server session.
 */
#include "Client/Packages/uQuillonLogin.h"

#include "VEXAShared/RTL/DateUtils.h"
#include "VEXAShared/RTL/Platform.h"
#include "server/VEXA.DataStream.h"
#include "server/uLegacyDataSvcClient.h"

#include <spdlog/spdlog.h>

namespace uQuillonLogin {

using uVEXAGlobalsMW::TVEXAGlobalsService;
using uVEXALogin::TVEXADataList;
using VEXA::RemoteService::kZorSvrCore;
using VEXA::ServiceValue::TValue;

namespace {
// Moves the SQL text and its named parameters into one legacy request.
uLegacyDataSvcClient::TLegacySQL Statement(
    std::string SQL, std::vector<uLegacyDataSvcClient::TLegacyRequestParameter> Params) {
  uLegacyDataSvcClient::TLegacySQL S;
  S.SQL = std::move(SQL);
  S.RequestInfo.Parameters = std::move(Params);
  return S;
}
}  // namespace

// ---- TQuillonLogging --------------------------------------------------------------------------------

void TQuillonLogging::AddLogEntry(const std::string& Action, const std::string& AUserName,
                                  const std::string& Details, int32_t PatientID) {
  // Enabled is set from EnableLogging at login and cleared at logout or after a failed write;
  // while it is off, entries are dropped with no call.
  if (!Enabled) return;
  uLegacyDataSvcClient::TLegacySQLArray Batch;
  // Only the table name is pasted into the SQL; every value travels as a named parameter. UserID
  // is -1 when no login is attached.
  Batch.Add(Statement(
      std::string("INSERT INTO ") + ActivityLogTable +
          " (LogDate, UserID, UserName, LogAction, LogDetails, PatientID) VALUES (:LogDate, :UserID, "
          ":UserName, :LogAction, :LogDetails, :PatientID)",
      {{"LogDate", TValue::DateTime(DateUtils::Now())},
       {"UserID", Login ? Login->UserID : -1},
       {"UserName", AUserName},
       {"LogAction", Action},
       {"LogDetails", Details},
       {"PatientID", PatientID}}));
  try {
    // A batch of its own: an entry is kept even when the work it records is rolled back.
    TVEXAGlobalsService Data(FHandler.Globals(), kZorSvrCore, "LegacyDataSvc");
    Data.Invoke("LegacyExecSQL", {{"SQLArray", Batch.ToValue()}});
  } catch (const SysUtils::Exception& E) {
    spdlog::warn("The activity log cannot be written and is off for this session: {}", E.Message());
    // One failed write turns logging off until the next login sets Enabled again, so an
    // unreachable table does not fail every later action.
    Enabled = false;
  }
}

// ---- TQuillonLogin ----------------------------------------------------------------------------------

TQuillonLogin::TQuillonLogin(uVEXAGlobalsMW::TVEXAGlobalsMW& Globals)
    : FGlobals(Globals), FConfigIO(Globals) {
  // LoginConnName is sent as ConnectionName at login and copied into each login information object
  // as its DatabaseName.
  LoginConnName = "DBMain";
  GroupTableName = "Groups";
  UserTableName = "Users";
}

std::unique_ptr<TVEXADataList> TQuillonLogin::OnNeedConfigObject(const std::string& ConfigName) {
  return std::make_unique<uQuillonConfig::TQuillonConfig>(ConfigName, FConfigIO);
}

std::unique_ptr<uVEXALogin::TVEXAPermissions> TQuillonLogin::OnNeedPermissionObject(const std::string& Name) {
  return std::make_unique<uQuillonConfig::TQuillonPermissions>(Name, FConfigIO);
}

std::unique_ptr<uVEXALogin::TVEXALogging> TQuillonLogin::OnNeedLoggingObject() {
  return std::make_unique<TQuillonLogging>(FConfigIO);
}

// The int argument is ignored; the new information carries the current LocationID.
std::unique_ptr<uVEXALogin::TVEXALoginInformation> TQuillonLogin::OnNeedLoginInformation(int) {
  auto Info = std::make_unique<TQuillonLoginInformation>();
  Info->DatabaseName = LoginConnName;
  Info->LocationID = LocationID;
  return Info;
}

void TQuillonLogin::InitConfig() {
  TVEXALogin::InitConfig();
  TVEXADataList* App = AddConfig("Application");
  uVEXALogin::AddDefaultConfigItems(*App, uVEXALogin::DefaultVEXAAppConfigItems());
  // The Application section uses lookup id 0 for every user; Users and Groups get their ids in
  // OnLoginChange.
  App->ConfigLookupID = 0;
  AddConfig("Groups");
  TVEXADataList* Users = AddConfig("Users");
  uVEXALogin::AddDefaultConfigItems(*Users, uVEXALogin::DefaultVEXAUserConfigItems());
}

void TQuillonLogin::OnLoginChange() {
  TVEXALogin::OnLoginChange();
  // When the change is a logout, the lookup ids keep the last user's and group's values.
  if (!LoggedIn()) return;
  LookUpConfig("Users")->ConfigLookupID = UserID;
  LookUpConfig("Groups")->ConfigLookupID = GroupID;
  // Permissions are keyed by group, so every user of one group shares them.
  Permissions().ConfigLookupID = GroupID;
}

bool TQuillonLogin::LogSetting(const char* Name) const {
  // Sections are searched in ConfigList order and the first item with the name wins; a name found
  // in no section reads as false.
  for (TVEXADataList* Section : ConfigList)
    if (auto* Item = Section->LookUp(Name)) return Item->GetAsBoolean();
  return false;
}

bool TQuillonLogin::OnCheckPassword(const std::string& AUserName, const std::string& UserPassword,
                                    int32_t& AUserID) {
  TVEXAGlobalsService LoginSvc(FGlobals, kZorSvrCore, "LoginSvc");
  // The session id is cleared before Login so the request is not sent under an earlier session.
  LoginSvc.Connection().SetSessionID("");
  auto R = LoginSvc.Invoke("Login", {{"UserName", AUserName},
                                     {"Password", UserPassword},
                                     {"ConnectionName", LoginConnName},
                                     {"ComputerName", Platform::HostName()},
                                     {"BandwidthType", 0},
                                     {"LocationID", LocationID},
                                     {"Version", FGlobals.Version},
                                     {"AppID", AppID}});
  // On refusal the session id stays empty and AUserID is left as the caller passed it.
  if (!R.Result().AsBoolean()) return false;
  LoginSvc.Connection().SetSessionID(R.Value("SessionID").AsString());
  // A reply without UserID leaves AUserID unchanged; DoRuntimeLogin passes -1, so the user id then
  // becomes -1.
  if (R.Has("UserID")) AUserID = static_cast<int32_t>(R.Value("UserID").AsInteger());
  return true;
}

void TQuillonLogin::FetchSessionData() {
  TVEXAGlobalsService Data(FGlobals, kZorSvrCore, "LegacyDataSvc");
  auto SQL =
      Statement("SELECT UserName, FirstName, MiddleName, LastName, GroupID FROM Users WHERE UserID = :UserID",
                {{"UserID", UserID}});
  auto Table = VEXA::DataStream::DecodeDataStream(
      Data.Invoke("GetLegacyData", {{"LegacySQL", SQL.ToValue()}}).Result().RawText());
  // A missing user row throws, which DoRuntimeLogin turns into a failed login that also closes the
  // new server session.
  if (Table.Rows.empty()) throw SysUtils::Exception("The user's record was not found");
  auto Text = [&](const char* Column) {
    const TValue& V = Table.Cell(0, Column);
    // A null cell gives an empty string; other values are trimmed.
    return V.IsNull() ? std::string() : SysUtils::Trim(V.AsString());
  };
  UserName = Text("USERNAME");
  FirstName = Text("FIRSTNAME");
  MiddleName = Text("MIDDLENAME");
  LastName = Text("LASTNAME");
  const TValue& Group = Table.Cell(0, "GROUPID");
  // A null group id becomes 0, while a failed login sets the group id to -1.
  GroupID = Group.IsNull() ? 0 : static_cast<int32_t>(Group.AsInteger());
  // FirstName "Ann" with an empty LastName gives "Ann" once trimmed; with both empty, UserName is
  // used.
  FriendlyName = SysUtils::Trim(FirstName + " " + LastName);
  if (FriendlyName.empty()) FriendlyName = UserName;
  // Taken from the connection, where OnCheckPassword stored the id returned by Login.
  SessionID = FGlobals.CurrentConnection().Service().SessionID();
}

bool TQuillonLogin::DoRuntimeLogin(uVEXALogin::TVEXALoginInformation& LoginInfo) {
  FLastLoginError.clear();
  // The current session ends before the attempt, so any failure below leaves nobody logged in.
  if (LoggedIn()) LogOut(false);
  // Only TQuillonLoginInformation carries a location; other information types keep the current
  // LocationID, which OnCheckPassword then sends.
  if (auto* Info = dynamic_cast<TQuillonLoginInformation*>(&LoginInfo)) LocationID = Info->LocationID;

  int32_t NewUserID = -1;
  bool Accepted = false;
  try {
    Accepted = CheckPassword(LoginInfo.UserName, LoginInfo.UserPassword, NewUserID);
  } catch (const SysUtils::Exception& E) {
    // The messages of the channel and the server name the address and the fault, never a parameter.
    FLastLoginError = SysUtils::StringReplace(_sQuillonLoginFailed, "%s", E.Message());
    spdlog::trace("DoRuntimeLogin: {}", FLastLoginError);
    return false;
  }
  if (!Accepted) {
    // Whether the user is unknown or the password wrong is not told apart, here as on the server.
    FLastLoginError = _sQuillonLoginRefused;
    spdlog::trace("DoRuntimeLogin: refused");
    return false;
  }

  // UserID must be set before FetchSessionData, whose query selects by it.
  UserID = NewUserID;
  try {
    FetchSessionData();
    SetLoggedIn(true);
  } catch (const SysUtils::Exception& E) {
    FLastLoginError = SysUtils::StringReplace(_sQuillonLoginFailed, "%s", E.Message());
    spdlog::trace("DoRuntimeLogin: {}", FLastLoginError);
    // The exception may come from SetLoggedIn after the flag was already set, so it is cleared
    // here as well.
    if (LoggedIn()) SetLoggedIn(false);
    try {
      // Errors while closing the server session are ignored; the login has already failed and the
      // local state is reset next.
      FGlobals.CurrentConnection().Service().Logout();
    } catch (const SysUtils::Exception&) {
    }
    UserID = -1;
    GroupID = -1;
    SessionID.clear();
    return false;
  }
  if (Log()) {
    // Enabled is set before the Login entry is written, so that entry is recorded only when
    // EnableLogging is on.
    Log()->Enabled = LogSetting("EnableLogging");
    if (LogSetting("LogLogins")) Log()->AddLogEntry("Login", UserName, "", 0);
  }
  return true;
}

void TQuillonLogin::BeforeLogout() {
  TVEXALogin::BeforeLogout();
  // Runs before the base logout clears the session, so the entry still carries the user's name and
  // id.
  if (Log() && LogSetting("LogLogouts")) Log()->AddLogEntry("Logout", UserName, "", 0);
}

void TQuillonLogin::AfterLogout() {
  TVEXALogin::AfterLogout();
  try {
    FGlobals.CurrentConnection().Service().Logout();
  } catch (const SysUtils::Exception& E) {
    // The server drops the session when it idles out; this side forgets it now.
    spdlog::trace("AfterLogout: the server session could not be closed ({})", E.Message());
    // Clearing the id here keeps later requests from reusing a session the server may still hold.
    FGlobals.CurrentConnection().Service().SetSessionID("");
  }
  SessionID.clear();
  // Logging stays off until the next login reads EnableLogging again.
  if (Log()) Log()->Enabled = false;
}

void TQuillonLogin::CheckForExpiredPassword() {
  TVEXALogin::CheckForExpiredPassword();
  int32_t Days = LookUpItem("ChangePasswordXDays")->GetAsInteger();
  int32_t Last = LookUpItem("LastPasswordChange")->GetAsInteger();
  // Zero in either setting turns expiry off. With Days 90, a gap of 91 between Date() and Last
  // expires the password; a gap of exactly 90 does not.
  PasswordExpired = Days > 0 && Last > 0 && DateUtils::Date() - Last > Days;
  FNeedsPasswordChange = PasswordExpired;
}

}  // namespace uQuillonLogin
