#pragma once
// The application server object: answers every service call the library makes, in-process (through
// a TInProcessChannel) or behind THTTPServer. Every call but LoginSvc.Login needs a live session.
//
// Services of library "ZorSvrCore":
//   LoginSvc.Login(UserName, Password, ConnectionName, ComputerName, BandwidthType, LocationID,
//                  Version, AppID) -> Result Boolean; SessionID, UserID when accepted
//   LoginSvc.Logout()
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
//   SuperbillSvc.InsertSuperbillTrack(SuperbillNumber, PatientID)
//
// Ownership: the server shares the database with whoever opened it; it owns its sessions.
// Thread-safe: calls may arrive from many threads at once.

#include "server/AppServer/Database/ZorServer.Database.h"
#include "server/AppServer/ZorServer.Sessions.h"
#include "server/VEXA.RemoteService.h"

#include <chrono>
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
#undef ZOR_SERVER_FAULT

struct TAppServerOptions {
  std::chrono::seconds SessionIdleTimeout{30 * 60};
  // The server's plug-in modules (module ID, file name), compared with the client's at login.
  std::vector<std::pair<std::string, std::string>> PlugIns;
};

// Reads the options stored in the database's settings ("SessionIdleMinutes", "ServerPlugIns").
TAppServerOptions LoadOptions(Database::TDatabase& Db);

class TAppServer : public VEXA::RemoteService::IServiceDispatcher {
public:
  TAppServer(std::shared_ptr<Database::TDatabase> Db, TAppServerOptions Options = {});

  // One encoded request in, one encoded answer (result or fault) out; never throws.
  std::string Dispatch(std::string_view RequestText) override;
  // The same on decoded calls; faults are thrown.
  TServiceResponse Handle(const TServiceCall& Call);

  Sessions::TSessionList& SessionList() { return FSessions; }
  Database::TDatabase& Db() { return *FDb; }

private:
  TServiceResponse Login(const TServiceCall& Call);
  TServiceResponse CheckPlugIns(const TServiceCall& Call);
  TServiceResponse NextAutonumberID(const TServiceCall& Call);
  TServiceResponse ReadConfig(const TServiceCall& Call, const Sessions::TSession& S);
  TServiceResponse WriteConfig(const TServiceCall& Call, const Sessions::TSession& S);
  // Throws EConfigAccessDenied unless the session's user may read (or write) the copy.
  void CheckConfigAccess(const Sessions::TSession& S, const std::string& ConfigName, std::int64_t LookupID,
                         bool Write);
  TServiceResponse GetLegacyData(const TServiceCall& Call);
  TServiceResponse LegacyExecSQL(const TServiceCall& Call);
  TServiceResponse InsertSuperbillTrack(const TServiceCall& Call, const Sessions::TSession& S);

  std::shared_ptr<Database::TDatabase> FDb;
  TAppServerOptions FOptions;
  Sessions::TSessionList FSessions;
};

// The text the client shows when it runs plug-ins the server lacks (empty when none is missing).
// ServerPlugIns and ClientPlugIns are "ModuleID=FileName" lines.
bool ComparePlugInLists(const std::string& ServerPlugIns, const std::string& ClientPlugIns, std::string& FailedMessage);

}  // namespace ZorServer::AppServer
