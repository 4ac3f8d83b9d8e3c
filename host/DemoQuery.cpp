/*
 * Runs the legacy query layer against the demo practice through an in-process application server.
 * It lists the appointments of the first day from today that has any, then shows that a cached
 * edit inside a transaction stays on the client until it is rolled back. The server connection
 * must be logged in before the legacy query unit is initialised, given that connection and made
 * the default. A local cleanup object undoes those steps on any return after it is built.
 */
#include "Demo.h"

#include "server/AppServer/Database/ZorServer.Database.h"
#include "server/AppServer/ZorServer.AppServer.h"
#include "server/VEXA.RemoteService.h"
#include "server/uLegacyDataSvcClient.h"
#include "server/uLegacyQueryInterface.h"
#include "server/uVEXACachedQuery.h"
#include "server/uVEXADatabaseAbstractLayer.h"

#include "VEXAShared/RTL/DateUtils.h"
#include "VEXAShared/RTL/SysUtils.h"

#include <cstdlib>
#include <filesystem>
#include <ostream>

namespace Demo {

using namespace uVEXADatabaseAbstractLayer;

// The query layer on the demo practice that the server step created: the day's appointments with
// the patients' names, and a cached change that is batched on the client and rolled back.
void DemoQuery(TDemoContext& Ctx) {
  auto& Out = *Ctx.Out;
  const std::string Path = DemoPractice(Ctx);
  if (Path.empty()) return;
  auto Db =
      std::shared_ptr<ZorServer::Database::TDatabase>(ZorServer::Database::TDatabase::Open("sqlite:" + Path));
  const std::string Password = DemoPassword(Path);
  ZorServer::AppServer::TAppServer Server(Db, ZorServer::AppServer::LoadOptions(*Db));
  VEXA::RemoteService::TServiceConnection Conn(
      std::make_unique<VEXA::RemoteService::TInProcessChannel>(Server));
  // A refused login returns before any legacy query state is installed, so nothing needs undoing.
  if (!Conn.Login("admin", Password)) {
    Out << "Login refused: set ZOR_PASSWORD to the password this demo database was created with\n";
    return;
  }

  // What the module initialiser and the globals do in the product: install the legacy query
  // interface, hand the legacy data service the session's connection, name the main connection.
  uLegacyQueryInterface::InitializeUnit();
  uLegacyDataSvcClient::LegacyDataSvcClient().SetServiceConnection(&Conn);
  auto Main = uLegacyQueryInterface::CreateLegacyConnection("DBMain");
  // DefaultConnection now points at Main, and that is how the queries below reach the server.
  DefaultConnection() = Main.get();
  // Declared after Main, so it is destroyed first and clears the default connection before Main is
  // released. Logout errors are swallowed because a destructor must not throw.
  struct TCleanUp {
    VEXA::RemoteService::TServiceConnection& Conn;
    ~TCleanUp() {
      DefaultConnection() = nullptr;
      uLegacyDataSvcClient::LegacyDataSvcClient().SetService(nullptr);
      uLegacyQueryInterface::FinalizeUnit();
      try {
        Conn.Logout();
      } catch (...) {
      }
    }
  } CleanUp{Conn};

  // Today, or the next day with appointments when today has none (a weekend).
  TVEXAAbstractQuery Day("qryDay");
  // Finds the earliest appointment date on or after today; when today has none, the next date with
  // appointments is used.
  Day.SetSQLText(
      "SELECT FIRST 1 AppointmentDate FROM Appt WHERE AppointmentDate >= :Today ORDER BY AppointmentDate");
  Day.ParamByName("Today")->SetAsDate(DateUtils::Date());
  Day.Open();
  if (Day.IsEmpty()) {
    Out << "No appointments from today on\n";
    return;
  }
  System::TDateTime When = Day.FieldByName("AppointmentDate")->AsDateTime();

  TVEXAAbstractQuery Appts("qryAppointments");
  Appts.SQL().Add(
      "SELECT Appt.AppointmentID, Appt.StartTime, Appt.AppointmentStatus, Appt.ReasonForAppointment,");
  Appts.SQL().Add("  Patients.LastName, Patients.FirstName, ApptRsrc.ResourceName");
  Appts.SQL().Add("FROM Appt");
  Appts.SQL().Add("INNER JOIN Patients ON Patients.PatientID = Appt.PatientID");
  Appts.SQL().Add("INNER JOIN ApptRsrc ON ApptRsrc.ResourceID = Appt.ResourceID");
  Appts.SQL().Add("WHERE Appt.AppointmentDate = :AppointmentDate");
  Appts.SQL().Add("ORDER BY ApptRsrc.ResourceName, Appt.StartTime");
  Appts.ParamByName("AppointmentDate")->SetAsDate(When);
  Appts.Open();
  Out << "Appointments on " << SysUtils::FormatDateTime("dddd, mmm d, yyyy", When) << " ("
      << Appts.RecordCount() << "):\n";
  // The field pointers are looked up once and then read on every row of the loop.
  TField* Start = Appts.FieldByName("StartTime");
  TField* Resource = Appts.FieldByName("ResourceName");
  TField* Last = Appts.FieldByName("LastName");
  TField* First = Appts.FieldByName("FirstName");
  TField* Reason = Appts.FieldByName("ReasonForAppointment");
  TField* Status = Appts.FieldByName("AppointmentStatus");
  // Prints at most 8 rows: with 11 appointments the loop stops after 8, and the next line reports
  // 3 more.
  for (int Shown = 0; !Appts.Eof() && Shown < 8; Appts.Next(), ++Shown)
    Out << "  " << SysUtils::FormatDateTime("hh:nn AM/PM", Start->AsDateTime()) << "  "
        << Resource->AsString() << "  " << Last->AsString() << ", " << First->AsString() << "  "
        << Reason->AsString() << " [" << Status->AsString() << "]\n";
  if (Appts.RecordCount() > 8) Out << "  ... and " << Appts.RecordCount() - 8 << " more\n";

  // A cached change inside a transaction waits on the client and is dropped by the rollback.
  uVEXACachedQuery::TVEXACachedQuery Arrive("qryArrive");
  Arrive.SetSQLText(
      "SELECT AppointmentID, AppointmentStatus FROM Appt WHERE AppointmentDate = :AppointmentDate");
  Arrive.ParamByName("AppointmentDate")->SetAsDate(When);
  Arrive.Open();
  // Locate moves to the first appointment with status S; if there is none, the cached-edit part is
  // skipped.
  if (Arrive.Locate("AppointmentStatus", TValue("S"))) {
    Main->StartTransaction();
    Arrive.Edit();
    Arrive.FieldByName("AppointmentStatus")->SetAsString("A");
    // The applied edit is held by the legacy data service as pending while the transaction is
    // open, as the Pending count shows.
    Arrive.ApplyUpdates(0);
    const auto& Pending = uLegacyDataSvcClient::LegacyDataSvcClient().Pending();
    Out << "Marked appointment " << Arrive.FieldByName("AppointmentID")->AsInteger()
        << " arrived; pending on the "
        << "client: " << Pending.Count() << " statement (" << Pending.Items(0).SQL << ")\n";
    // The rollback drops the pending statement, so the fresh query reads the status as it was
    // before the edit.
    Main->Rollback();
    TVEXAAbstractQuery Check("qryCheck");
    Check.SetSQLText("SELECT AppointmentStatus FROM Appt WHERE AppointmentID = :ID");
    Check.ParamByName("ID")->SetAsInteger(Arrive.FieldByName("AppointmentID")->AsInteger());
    Check.Open();
    Out << "Rolled back: the server still has status " << Check.FieldByName("AppointmentStatus")->AsString()
        << "\n";
  }
}

}  // namespace Demo
