#include "Demo.h"

#include "server/AppServer/Database/ZorServer.Database.h"
#include "server/AppServer/ZorServer.AppServer.h"
#include "server/VEXA.RemoteService.h"
#include "server/uLegacyDataSvcClient.h"
#include "server/uLegacyQueryInterface.h"
#include "server/uVEXADatabaseAbstractLayer.h"

#include "VEXAShared/RTL/DateUtils.h"
#include "VEXAShared/RTL/SysUtils.h"
#include "domain/uAppointmentData.h"
#include "domain/uSuperbill.h"

#include <cstdlib>
#include <filesystem>
#include <ostream>

namespace Demo {

using namespace uVEXADatabaseAbstractLayer;

// The demo practice's appointment book of the day (one provider's column with its recurring events
// and free slots) and the day's superbills printed to one PDF.
void DemoSuperbill(TDemoContext& Ctx) {
  auto& Out = *Ctx.Out;
  const std::string Path = (std::filesystem::path(Ctx.DataDir) / "practice.db").string();
  if (!std::filesystem::exists(Path)) {
    Out << "No demo practice in " << Path << " (the server step creates it)\n";
    return;
  }
  auto Db = std::shared_ptr<ZorServer::Database::TDatabase>(ZorServer::Database::TDatabase::Open("sqlite:" + Path));
  std::string Password;
  if (const char* Env = std::getenv("ZOR_PASSWORD"); Env != nullptr && *Env != '\0') {
    Password = Env;
  } else {
    auto L = Db->Acquire();
    auto R = Db->ExecuteLegacy(*L, "SELECT SettingValue FROM ZorSettings WHERE SettingName = 'DemoOnlyPassword'", {});
    if (!R.Table.Rows.empty()) Password = R.Table.Rows[0][0].AsString();
  }
  ZorServer::AppServer::TAppServer Server(Db, ZorServer::AppServer::LoadOptions(*Db));
  VEXA::RemoteService::TServiceConnection Conn(std::make_unique<VEXA::RemoteService::TInProcessChannel>(Server));
  if (!Conn.Login("admin", Password)) {
    Out << "Login refused: set ZOR_PASSWORD to the password this demo database was created with\n";
    return;
  }
  uLegacyQueryInterface::InitializeUnit();
  uLegacyDataSvcClient::LegacyDataSvcClient().SetServiceConnection(&Conn);
  auto Main = uLegacyQueryInterface::CreateLegacyConnection("DBMain");
  DefaultConnection() = Main.get();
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
  Day.SetSQLText("SELECT FIRST 1 AppointmentDate FROM Appt WHERE AppointmentDate >= :Today ORDER BY AppointmentDate");
  Day.ParamByName("Today")->SetAsDate(DateUtils::Date());
  Day.Open();
  if (Day.IsEmpty()) {
    Out << "No appointments from today on\n";
    return;
  }
  const System::TDateTime When = DateUtils::DateOf(Day.FieldByName("AppointmentDate")->AsDateTime());

  uAppointmentData::TdatAppointmentData Data;
  uAppointmentInclude::TAppointmentGroup Column;
  Column.Resource.ResourceID = 1;
  Data.RetrieveAppointments(Column, When, false);
  Column.List.SortByStartTime();
  int Appointments = 0, Events = 0, Free = 0;
  for (const auto* I : Column.List) (I->Event ? Events : Appointments)++;
  for (const auto* S : uAppointmentData::SlotDefsOnDay(Column))
    if (uAppointmentData::IsSlotFree(Column, *S)) ++Free;
  Out << "Column of " << Column.Description << " on " << SysUtils::FormatDateTime("dddd, mmm d, yyyy", When) << ": "
      << Appointments << " appointments, " << Events + Column.EntireDayEvents.Count() << " events ("
      << Column.EntireDayEvents.Count() << " all day), " << Free << " free slots\n";
  for (const auto* I : Column.List)
    if (I->Event) Out << "  event " << SysUtils::FormatDateTime("hh:nn AM/PM", I->StartTime) << "  " << I->Description << "\n";

  uSuperbill::TSuperbillOptionSet O;
  O.SuperbillType = uSuperbill::stAppointment;
  O.StartDate = O.EndDate = When;
  O.LocationID = 1;
  O.DefaultSuperbillID = 1;
  uSuperbill::TSuperbillServerNumbers Numbers(Conn);
  uSuperbill::TfrmSuperbill Report(O);
  Report.SetNumbers(&Numbers);
  const std::string Pdf = std::filesystem::absolute(std::filesystem::path(Ctx.DataDir) / "superbills.pdf").string();
  Report.SetOutputFile(Pdf);
  const int Count = Report.Superbill();
  Out << "Printed " << Count << " superbills (" << Report.PagesWritten() << " pages) to " << Pdf << "\n";
}

}  // namespace Demo
