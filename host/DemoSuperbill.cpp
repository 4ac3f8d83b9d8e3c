/*
 * Finds the first date from today on that has appointments and loads one provider column's
 * appointments for that date. It counts appointments, events and free slots, then prints that
 * date's superbills to a PDF in the data directory. It returns quietly when DemoPractice gives no
 * path. A host session logged in as admin supplies the service connection that superbill numbers
 * are drawn through.
 */
#include "Demo.h"

#include "HostSession.h"

#include "server/VEXA.RemoteService.h"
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
  const std::string Path = DemoPractice(Ctx);
  if (Path.empty()) return;
  HostSession::THostSession Session("sqlite:" + Path, "admin", DemoPassword(Path), Ctx.Out);
  auto& Conn = Session.Globals().CurrentConnection().Service();

  // Today, or the next day with appointments when today has none (a weekend).
  TVEXAAbstractQuery Day("qryDay");
  // FIRST 1 with ORDER BY gives the earliest appointment date at or after today, so a run on a day
  // without appointments lands on the next day that has some.
  Day.SetSQLText("SELECT FIRST 1 AppointmentDate FROM Appt WHERE AppointmentDate >= :Today ORDER BY AppointmentDate");
  Day.ParamByName("Today")->SetAsDate(DateUtils::Date());
  Day.Open();
  if (Day.IsEmpty()) {
    Out << "No appointments from today on\n";
    return;
  }
  // DateOf drops the time part, so the column and the superbill range cover the whole day.
  const System::TDateTime When = DateUtils::DateOf(Day.FieldByName("AppointmentDate")->AsDateTime());

  uAppointmentData::TdatAppointmentData Data;
  uAppointmentInclude::TAppointmentGroup Column;
  // Only the resource ID is set here. The rest of the column, including Description and
  // EntireDayEvents, is read after RetrieveAppointments.
  Column.Resource.ResourceID = 1;
  Data.RetrieveAppointments(Column, When, false);
  Column.List.SortByStartTime();
  int Appointments = 0, Events = 0, Free = 0;
  // Each list item counts as either an event or an appointment. All-day events sit in
  // EntireDayEvents and are added to the event total when printing.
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
  // Start and end are the same date, so the superbills cover that one day.
  O.StartDate = O.EndDate = When;
  O.LocationID = 1;
  O.DefaultSuperbillID = 1;
  // Session is declared earlier, so its connection outlives Numbers and Report.
  uSuperbill::TSuperbillServerNumbers Numbers(Conn);
  uSuperbill::TfrmSuperbill Report(O);
  Report.SetNumbers(&Numbers);
  const std::string Pdf = std::filesystem::absolute(std::filesystem::path(Ctx.DataDir) / "superbills.pdf").string();
  Report.SetOutputFile(Pdf);
  // Superbill returns how many superbills it printed. PagesWritten is read only after that call.
  const int Count = Report.Superbill();
  Out << "Printed " << Count << " superbills (" << Report.PagesWritten() << " pages) to " << Pdf << "\n";
}

}  // namespace Demo
