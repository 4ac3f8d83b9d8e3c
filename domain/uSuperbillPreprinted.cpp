/*
 * Carries a preprinted superbill request from client to server and back. The client turns
 * TSuperbillPreprintedOptions into a named record and calls ReportsSvc.SuperbillPreprinted. The
 * server handler reads the record back, binds the process's query layer to itself under a session
 * for the caller, and runs the superbill generator into a temporary PDF. It returns that file's
 * bytes. Register and Unregister attach and detach the handler on the application servers.
 */
#include "domain/uSuperbillPreprinted.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <sstream>

#include "domain/uSuperbill.h"
#include "server/AppServer/ZorServer.AppServer.h"
#include "server/uLegacyDataSvcClient.h"
#include "server/uLegacyQueryInterface.h"
#include "server/uVEXADatabaseAbstractLayer.h"

namespace uSuperbillPreprinted {

using VEXA::ServiceValue::TNamedValue;
using VEXA::ServiceValue::TValue;
using VEXA::ServiceValue::TValueKind;
using namespace uSuperbillInclude;

namespace {

constexpr const char* ServiceInterface = "ReportsSvc";
constexpr const char* ServiceMethod = "SuperbillPreprinted";

}  // namespace

TValue OptionsToRecord(const TSuperbillPreprintedOptions& O) {
  // The enum travels as its int value and the dates as date-time values. OptionsFromRecord reads
  // these same names.
  return TValue::Record({
      {"StartDate", TValue::DateTime(O.StartDate)},
      {"EndDate", TValue::DateTime(O.EndDate)},
      {"LocationID", O.LocationID},
      {"ResourceID", O.ResourceID},
      {"ApptTypeIDs", O.ApptTypeIDs},
      {"SuperbillID", O.SuperbillID},
      {"DefaultSuperbillID", O.DefaultSuperbillID},
      {"IncludeNewPatients", O.IncludeNewPatients},
      {"IncludeExistingPatients", O.IncludeExistingPatients},
      {"IncludeCancelledAppointments", O.IncludeCancelledAppointments},
      {"PrintMode", static_cast<int>(O.PrintMode)},
      {"PatientID", O.PatientID},
      {"DoctorID", O.DoctorID},
  });
}

TSuperbillPreprintedOptions OptionsFromRecord(const TValue& Record) {
  if (Record.Kind() != TValueKind::vkRecord)
    throw ESuperbillError("SuperbillPreprinted: the options must be a record");
  TSuperbillPreprintedOptions O;
  // A missing or null field leaves the struct default in place, for example SuperbillID -1.
  auto Int = [&](const char* Name, int& Target) {
    if (const TValue* V = Record.Field(Name); V && !V->IsNull()) Target = static_cast<int>(V->AsInteger());
  };
  auto Bool = [&](const char* Name, bool& Target) {
    if (const TValue* V = Record.Field(Name); V && !V->IsNull()) Target = V->AsBoolean();
  };
  auto Date = [&](const char* Name, double& Target) {
    if (const TValue* V = Record.Field(Name); V && !V->IsNull()) Target = V->AsDateTime();
  };
  Date("StartDate", O.StartDate);
  Date("EndDate", O.EndDate);
  Int("LocationID", O.LocationID);
  Int("ResourceID", O.ResourceID);
  if (const TValue* V = Record.Field("ApptTypeIDs"); V && !V->IsNull()) O.ApptTypeIDs = V->AsString();
  Int("SuperbillID", O.SuperbillID);
  Int("DefaultSuperbillID", O.DefaultSuperbillID);
  Bool("IncludeNewPatients", O.IncludeNewPatients);
  Bool("IncludeExistingPatients", O.IncludeExistingPatients);
  Bool("IncludeCancelledAppointments", O.IncludeCancelledAppointments);
  // Mode starts from the default, so a record without PrintMode means spmByAppointments. Any value
  // other than 0 or 1 is rejected before the cast.
  int Mode = static_cast<int>(O.PrintMode);
  Int("PrintMode", Mode);
  if (Mode != spmSinglePatient && Mode != spmByAppointments)
    throw ESuperbillError("SuperbillPreprinted: unknown print mode " + std::to_string(Mode));
  O.PrintMode = static_cast<TSuperbillPreprintedMode>(Mode);
  Int("PatientID", O.PatientID);
  Int("DoctorID", O.DoctorID);
  return O;
}

std::string SuperbillPreprinted(VEXA::RemoteService::TServiceConnection& Connection,
                                const TSuperbillPreprintedOptions& Options) {
  VEXA::RemoteService::TRemoteService Svc(Connection, VEXA::RemoteService::kZorSvrCore, ServiceInterface);
  auto R = Svc.Invoke(ServiceMethod, {{"Options", OptionsToRecord(Options)}});
  // The Result bytes come back as a string. An empty string means no superbill was produced.
  return R.Result().RawText();
}

namespace {

namespace AS = ZorServer::AppServer;
using namespace uVEXADatabaseAbstractLayer;

// The generator reads through the process's query layer. A server process has none of its own, so
// for the call it is bound to this server under a session of the caller; a process that is client
// and server at once (the embedded server) already has it bound to this server and keeps it. One
// report at a time: the binding is process-wide.
VEXA::RemoteService::TServiceResponse Serve(AS::TAppServer& Server, const VEXA::RemoteService::TServiceCall& Call,
                                           const ZorServer::Sessions::TSession& Session) {
  const TValue* Record = Call.FindParam("Options");
  if (Record == nullptr) throw AS::EServiceParameterError("ReportsSvc.SuperbillPreprinted: parameter \"Options\" is missing");
  // The record is parsed before the lock is taken, so a malformed request fails without waiting
  // for a running report.
  const TSuperbillPreprintedOptions Options = OptionsFromRecord(*Record);

  static std::mutex Lock;
  std::lock_guard<std::mutex> Guard(Lock);

  // An in-process connection to this same server. It carries the generator's queries and the
  // session opened just below.
  auto Self = std::make_unique<VEXA::RemoteService::TServiceConnection>(
      std::make_unique<VEXA::RemoteService::TInProcessChannel>(Server));
  // The session takes the caller's user and location. Its token is closed by TRemove when the
  // handler leaves.
  Self->SetSessionID(Server.SessionList().Open(Session.UserID, Session.UserName, Session.LocationID));

  // Undoes only what this call set up. It clears DefaultConnection before Main is destroyed.
  // Because it is declared after Self, it runs before Self is freed.
  struct TBinding {
    bool Own = false;
    bool OwnUnit = false;
    std::unique_ptr<TVEXAAbstractConnection> Main;
    ~TBinding() {
      if (!Own) return;
      DefaultConnection() = nullptr;
      uLegacyDataSvcClient::LegacyDataSvcClient().SetService(nullptr);
      if (OwnUnit) uLegacyQueryInterface::FinalizeUnit();
    }
  } Binding;
  // Binding happens when either half is absent; an already bound process keeps its own binding.
  if (DefaultConnection() == nullptr || !uLegacyDataSvcClient::LegacyDataSvcClient().HasService()) {
    Binding.Own = true;
    // The legacy query unit is initialised only when no interface class is registered yet. Only
    // then is it finalised again.
    Binding.OwnUnit = !DefaultIntfClass();
    if (Binding.OwnUnit) uLegacyQueryInterface::InitializeUnit();
    uLegacyDataSvcClient::LegacyDataSvcClient().SetServiceConnection(Self.get());
    Binding.Main = uLegacyQueryInterface::CreateLegacyConnection("DBMain");
    DefaultConnection() = Binding.Main.get();
  }

  // Process ID plus the address of Options names the file. The lock keeps this name from being in
  // use twice at once.
  const std::string File =
      (std::filesystem::temp_directory_path() /
       ("zor-superbill-" + std::to_string(::getpid()) + "-" + std::to_string(reinterpret_cast<uintptr_t>(&Options)) + ".pdf"))
          .string();
  // Declared last, so it runs first on exit, even on an exception. It removes the PDF, ignoring
  // errors, and closes the session while the binding is still in place.
  struct TRemove {
    std::string Name;
    std::string Token;
    AS::TAppServer& Server;
    ~TRemove() {
      std::error_code Ignored;
      std::filesystem::remove(Name, Ignored);
      Server.SessionList().Close(Token);
    }
  } Remove{File, Self->SessionID(), Server};

  uSuperbill::TSuperbillServerNumbers Numbers(*Self);
  uSuperbill::TfrmSuperbill Report(OptionsFromPreprinted(Options));
  Report.SetNumbers(&Numbers);
  Report.SetOutputFile(File);
  std::string Pdf;
  // The file is read only when Superbill() returns a positive value. Otherwise the answer carries
  // empty bytes.
  if (Report.Superbill() > 0) {
    std::ifstream In(File, std::ios::binary);
    std::ostringstream Bytes;
    Bytes << In.rdbuf();
    Pdf = Bytes.str();
  }
  return VEXA::RemoteService::TServiceResponse().Add("Result", TValue::Bytes(std::move(Pdf)));
}

}  // namespace

// The handler is keyed by interface and method name. Unregister uses the same pair.
void RegisterSuperbillReportService() { AS::RegisterServiceHandler(ServiceInterface, ServiceMethod, Serve); }

void UnregisterSuperbillReportService() { AS::UnregisterServiceHandler(ServiceInterface, ServiceMethod); }

}  // namespace uSuperbillPreprinted
