#pragma once
// The application server object: answers every service call the library makes, in-process (through
// a TInProcessChannel) or behind THTTPServer. Every call but LoginSvc.Login needs a live session.
//
// Services of library "ZorSvrCore":
//   LoginSvc.Login(UserName, Password, ConnectionName, ComputerName, BandwidthType, LocationID,
//                  Version, AppID) -> Result Boolean; SessionID, UserID when accepted
//   LoginSvc.Logout()
//   LoginSvc.ChangePassword(UserID, OldPassword, NewPassword): one's own password with the old one,
//     or any user's by an administrator (OldPassword then unused)
//   LoginSvc.UnlockUser(UserName): an administrator lifts the lockout after failed logins
//   LoginSvc.GetServerPlugIns() -> Result: the server's modules, "ModuleID=FileName" lines (CR LF)
//   LoginSvc.CheckPlugIns(ClientPlugIns) -> Result Boolean; FailedMessage
//   LegacySvc.NextAutonumberID(FieldName, TableName) -> Result Integer
//   LegacySvc.ReadConfig(ConfigName, LookupID) -> Result text ("" when never written)
//   LegacySvc.WriteConfig(ConfigName, LookupID, Value)
//     Configuration copies are guarded: "USERS" (lookup id = UserID) only by that user; "GROUPS" and
//     "PERMISSION" (lookup id = GroupID) read by the group's members, written by administrators;
//     any other section read by everybody, written by administrators (Users.UserType "A").
//   LegacyDataSvc.GetLegacyData(LegacySQL) -> Result: DATA table stream (binary)
//   LegacyDataSvc.LegacyExecSQL(SQLArray) -> Result: rows affected; one transaction for the batch
//     Both run data statements only, under the rules of ZorServer.AccessRules for the user's kind
//     (enforced by the database) and within the statement limits.
//
// A request is decoded in two steps: its method is looked up and its session checked before any
// of its parameters is built, and the parameters are limited in number (MaxRequestValues).
// Failed logins are counted per user name and per client address: past a few, each further try
// waits longer, and a user name is locked out after LockoutFailures until an administrator lifts it.
//   SuperbillSvc.InsertSuperbillTrack(SuperbillNumber, PatientID)
// plus the services the application's units add with RegisterServiceHandler (reports).
//
// Ownership: the server shares the database with whoever opened it; it owns its sessions.
// Thread-safe: calls may arrive from many threads at once.

#include "server/AppServer/Database/ZorServer.Database.h"
#include "server/AppServer/ZorServer.Passwords.h"
#include "server/AppServer/ZorServer.Sessions.h"
#include "server/VEXA.RemoteService.h"

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace ZorServer::AppServer {

using VEXA::RemoteService::TServiceCall;
using VEXA::RemoteService::TServiceResponse;

// Faults the server raises (their class names travel to the client).
#define ZOR_SERVER_FAULT(Name)                                                       \
  class Name : public SysUtils::Exception {                                          \
  public:                                                                            \
    using Exception::Exception;                                                      \
    const char* ClassName() const noexcept override { return #Name; }                \
  }
ZOR_SERVER_FAULT(EInvalidSession);        // no session, or an unknown or expired one
ZOR_SERVER_FAULT(EServiceNotFound);       // no such library, interface or method
ZOR_SERVER_FAULT(EServiceParameterError); // a parameter is missing or of the wrong kind
ZOR_SERVER_FAULT(ELegacyExecSQLError);    // a statement of a batch failed; nothing was kept
ZOR_SERVER_FAULT(EConfigAccessDenied);    // a configuration section of another user or group
ZOR_SERVER_FAULT(EAccessDenied);          // a call the session's user has no right to
ZOR_SERVER_FAULT(ELoginThrottled);        // too many failed logins: wait, or ask an administrator
#undef ZOR_SERVER_FAULT

struct TAppServerOptions {
  std::chrono::seconds SessionIdleTimeout{30 * 60};
  // The server's plug-in modules (module ID, file name), compared with the client's at login.
  std::vector<std::pair<std::string, std::string>> PlugIns;
  // The body of one call, however it travels (plain, chunked, compressed), and the fields and
  // items its parameters may build.
  std::size_t MaxRequestBytes = 64u << 20;
  std::size_t MaxRequestValues = 1000000;
  // What one pass-through statement may cost.
  Database::TStatementLimits StatementLimits;
  // The cost new password hashes are made at (and the dummy one unknown users are checked against).
  Passwords::THashCost HashCost = Passwords::THashCost::hcInteractive;
  // Failed logins: FreeFailures go unanswered by any delay; each further one doubles the wait
  // before the next try (1 s, 2 s, 4 s ... up to MaxLoginDelay); a user name is locked out after
  // LockoutFailures (a client address only waits, with AddressFreeFailures).
  int FreeFailures = 3;
  int AddressFreeFailures = 20;
  int LockoutFailures = 10;
  std::chrono::seconds MaxLoginDelay{60};
  // How long the rights read from Users (kind, active) serve a session before they are read again.
  std::chrono::milliseconds RightsRefresh{2000};
};

class TAppServer;

// A service the application's own units add (a report the server draws): called with the decoded
// call and the caller's live session, on any of the server's threads.
using TServiceHandler =
    std::function<TServiceResponse(TAppServer& Server, const TServiceCall& Call, const Sessions::TSession& Session)>;
// Adds (or replaces) the handler of ZorSvrCore Interface.Method for every server of the process.
// Registered at start-up; the built-in services cannot be replaced.
void RegisterServiceHandler(const std::string& Interface, const std::string& Method, TServiceHandler Handler);
void UnregisterServiceHandler(const std::string& Interface, const std::string& Method);

// Reads the options stored in the database's settings: "SessionIdleMinutes", "ServerPlugIns",
// "PasswordHashCost", "MaxRequestMB", "StatementTimeoutSeconds", "MaxResultMB", "LoginLockoutFailures".
TAppServerOptions LoadOptions(Database::TDatabase& Db);

class TAppServer : public VEXA::RemoteService::IServiceDispatcher {
public:
  TAppServer(std::shared_ptr<Database::TDatabase> Db, TAppServerOptions Options = {});

  // One encoded request in, one encoded answer (result or fault) out; never throws. PeerAddress
  // is the client's address (failed logins are counted per address); empty in-process.
  std::string Dispatch(std::string_view RequestText) override { return Dispatch(RequestText, {}); }
  std::string Dispatch(std::string_view RequestText, std::string_view PeerAddress);
  // The same on decoded calls; faults are thrown.
  TServiceResponse Handle(const TServiceCall& Call, std::string_view PeerAddress = {});

  Sessions::TSessionList& SessionList() { return FSessions; }
  Database::TDatabase& Db() { return *FDb; }
  const TAppServerOptions& Options() const { return FOptions; }
  // Tests move the time of the login throttle forward through this (seconds since the epoch).
  void SetWallClock(std::function<double()> Now) { FWallClock = std::move(Now); }

private:
  struct TMethod;
  static const TMethod* FindMethod(const TServiceCall& Call);
  // The session of the call with its rights fresh enough; EInvalidSession when there is none.
  Sessions::TSession CheckSession(const TServiceCall& Call);
  TServiceResponse Run(const TMethod& M, const TServiceCall& Call, const Sessions::TSession* S,
                       std::string_view PeerAddress);

  TServiceResponse Login(const TServiceCall& Call, std::string_view PeerAddress);
  // Raises ELoginThrottled while a user name or an address must wait, or is locked out.
  void CheckThrottle(const std::string& UserKey, const std::string& AddressKey);
  void CountFailure(const std::string& UserKey, const std::string& AddressKey);
  void ClearFailures(const std::string& UserKey, const std::string& AddressKey);
  double WallClock() const;
  TServiceResponse ChangePassword(const TServiceCall& Call, const Sessions::TSession& S);
  TServiceResponse UnlockUser(const TServiceCall& Call, const Sessions::TSession& S);
  TServiceResponse CheckPlugIns(const TServiceCall& Call);
  TServiceResponse NextAutonumberID(const TServiceCall& Call);
  TServiceResponse ReadConfig(const TServiceCall& Call, const Sessions::TSession& S);
  TServiceResponse WriteConfig(const TServiceCall& Call, const Sessions::TSession& S);
  // Throws EConfigAccessDenied unless the session's user may read (or write) the copy.
  void CheckConfigAccess(const Sessions::TSession& S, const std::string& ConfigName, std::int64_t LookupID,
                         bool Write);
  // The database access of the session's pass-through statements.
  Database::TAccess PassThroughAccess(const Sessions::TSession& S);
  TServiceResponse GetLegacyData(const TServiceCall& Call, const Sessions::TSession& S);
  TServiceResponse LegacyExecSQL(const TServiceCall& Call, const Sessions::TSession& S);
  TServiceResponse InsertSuperbillTrack(const TServiceCall& Call, const Sessions::TSession& S);

  std::shared_ptr<Database::TDatabase> FDb;
  TAppServerOptions FOptions;
  Sessions::TSessionList FSessions;
  std::function<double()> FWallClock;
};

// The text the client shows when it runs plug-ins the server lacks (empty when none is missing).
// ServerPlugIns and ClientPlugIns are "ModuleID=FileName" lines.
bool ComparePlugInLists(const std::string& ServerPlugIns, const std::string& ClientPlugIns, std::string& FailedMessage);

}  // namespace ZorServer::AppServer
