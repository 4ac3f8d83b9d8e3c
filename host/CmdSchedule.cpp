// zor schedule --date D [--resource R] [--json]: the appointment book's columns of a day - for each
// resource its appointments (time, patient, type, status), its events and its free slots. A day
// with nothing on it says so and exits 1.

#include "Commands.h"
#include "HostSession.h"

#include "VEXAShared/RTL/DateUtils.h"
#include "VEXAShared/RTL/SysUtils.h"
#include "domain/uAppointmentData.h"
#include "domain/uCrossModuleIncludeScheduleShared.h"
#include "server/VEXA.ServiceValue.h"
#include "server/uVEXADatabaseAbstractLayer.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <iostream>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace Commands {

// "today", "yyyy-mm-dd" or "mm/dd/yyyy"; raises with the text that was given.
double ParseCommandDate(const std::string& Text) {
  // "today" is matched case-insensitively, so "Today" also works.
  if (SysUtils::SameText(Text, "today")) return DateUtils::Date();
  double Day = 0;
  // The ISO layout is tried before the US layout. DateOf drops any time part, leaving the start of
  // the day.
  if (VEXA::ServiceValue::TryISOToDateTime(Text, Day) || VEXA::ServiceValue::TryUSDateToDateTime(Text, Day))
    return DateUtils::DateOf(Day);
  // The error message quotes the text exactly as it was given.
  throw SysUtils::EConvertError("'" + Text + "' is not a date (use yyyy-mm-dd, mm/dd/yyyy or today)");
}

namespace {

using namespace uAppointmentInclude;
using uVEXADatabaseAbstractLayer::TVEXAAbstractQuery;

struct TResourceRow {
  int ID;
  std::string Name, Type;
};

// With a positive Only, the query selects that one resource whether or not it is inactive.
// Otherwise it selects every resource not marked 'T', including those with a NULL flag. Results
// are ordered by OrderID, then ResourceID.
std::vector<TResourceRow> Resources(int Only) {
  TVEXAAbstractQuery Q("qryResources");
  std::string Sql = "SELECT ResourceID, ResourceName, ResourceType FROM ApptRsrc";
  Sql += Only > 0 ? "\nWHERE ResourceID = " + std::to_string(Only) : "\nWHERE ResourceInactive IS NULL OR ResourceInactive <> 'T'";
  Sql += "\nORDER BY OrderID, ResourceID";
  Q.SetSQLText(Sql);
  Q.Open();
  std::vector<TResourceRow> Out;
  for (; !Q.Eof(); Q.Next())
    Out.push_back({Q.FieldByName("ResourceID")->AsInteger(), Q.FieldByName("ResourceName")->AsString(),
                   Q.FieldByName("ResourceType")->AsString()});
  return Out;
}

std::map<int, std::string> AppointmentTypeNames() {
  TVEXAAbstractQuery Q("qryApptTypes");
  Q.SetSQLText("SELECT AppointmentTypeID, AppointmentTypeName FROM ApptType");
  Q.Open();
  std::map<int, std::string> Out;
  // Columns are read by position: 0 is the type ID and 1 is its name. A repeated ID keeps the last
  // name read.
  for (; !Q.Eof(); Q.Next()) Out[Q.Fields(0)->AsInteger()] = Q.Fields(1)->AsString();
  return Out;
}

std::string Time(double T) { return SysUtils::FormatDateTime("hh:nn AM/PM", T); }

}  // namespace

void RegisterScheduleCommand(CLI::App& App) {
  static HostSession::TSessionOptions Options;
  static std::string DateText = "today";
  static int ResourceID = 0;
  static bool Json = false;
  auto* Cmd = App.add_subcommand("schedule", "Show the appointment book of a day: appointments, events and free slots");
  Cmd->add_option("--date", DateText, "The day: yyyy-mm-dd, mm/dd/yyyy or today (default)");
  Cmd->add_option("--resource", ResourceID, "Only this resource (ApptRsrc.ResourceID)");
  Cmd->add_flag("--json", Json, "Write the columns as JSON");
  HostSession::AddSessionOptions(*Cmd, Options);
  Cmd->callback([] {
    // The date is parsed before logging in, so a bad date fails without opening a session.
    const double Day = ParseCommandDate(DateText);
    auto Session = HostSession::OpenSession(Options, &std::cerr);
    auto& AC = uCrossModuleIncludeScheduleShared::AppointmentConsts();
    const auto TypeNames = AppointmentTypeNames();
    const auto Rows = Resources(ResourceID);
    // An explicit unknown resource raises an error. An empty list of active resources instead
    // yields no columns, which ends as "nothing scheduled".
    if (ResourceID > 0 && Rows.empty()) throw SysUtils::Exception("There is no resource " + std::to_string(ResourceID));

    uAppointmentData::TdatAppointmentData Data;
    nlohmann::json Columns = nlohmann::json::array();
    int Things = 0;
    std::string Text = "Schedule for " + SysUtils::FormatDateTime("dddd, mmm d, yyyy", Day) + "\n";
    for (const TResourceRow& R : Rows) {
      TAppointmentGroup Group;
      Group.Resource.ResourceID = R.ID;
      Group.Description = R.Name;
      // Loads the day's appointments for this resource, sorts them by start time, then takes the
      // slot definitions for that day.
      Data.RetrieveAppointments(Group, Day, false);
      Group.List.SortByStartTime();
      const auto Slots = uAppointmentData::SlotDefsOnDay(Group);

      nlohmann::json Col = {{"resourceId", R.ID},
                            {"resource", R.Name},
                            {"resourceType", uCrossModuleIncludeScheduleShared::GetAppointmentResourceTypeName(R.Type)},
                            {"allDayEvents", nlohmann::json::array()},
                            {"items", nlohmann::json::array()},
                            {"freeSlots", nlohmann::json::array()}};
      // The heading reuses the resource type name already stored in the JSON column.
      Text += fmt::format("\n{} ({})\n", R.Name, Col["resourceType"].get<std::string>());
      for (const TScheduledItem* E : Group.EntireDayEvents) {
        Col["allDayEvents"].push_back({{"id", E->ID}, {"description", E->Description}});
        Text += fmt::format("  all day             event: {}\n", E->Description);
        ++Things;
      }
      for (const TScheduledItem* I : Group.List) {
        const std::string Span = Time(I->StartTime) + "-" + Time(I->EndTime);
        // Events and appointments share one time-ordered list. Only appointments carry a patient,
        // a type and a status.
        if (I->Event) {
          Col["items"].push_back({{"kind", "event"}, {"id", I->ID}, {"start", Time(I->StartTime)},
                                  {"end", Time(I->EndTime)}, {"description", I->Description}});
          Text += fmt::format("  {}  event: {}\n", Span, I->Description);
        } else {
          auto Type = TypeNames.find(I->AppointmentTypeID);
          // A type ID missing from ApptType gives an empty type name.
          const std::string TypeName = Type == TypeNames.end() ? std::string() : Type->second;
          std::string Status = AC.AppointmentStatuses.GetItemName(I->AppointmentStatus);
          // A status code with no known name is shown as the raw code.
          if (Status.empty()) Status = I->AppointmentStatus;
          Col["items"].push_back({{"kind", "appointment"}, {"id", I->ID}, {"start", Time(I->StartTime)},
                                  {"end", Time(I->EndTime)}, {"patientId", I->PatientID},
                                  {"patient", I->Description}, {"type", TypeName}, {"status", Status}});
          Text += fmt::format("  {}  {:<34} {:<12} {}\n", Span, I->Description, TypeName, Status);
        }
        // Things counts all-day events, timed items and free slots. It stays 0 only when every
        // column is empty.
        ++Things;
      }
      for (const TSlotDef* S : Slots) {
        // Slots that are already taken are left out, so only free slots are listed.
        if (!uAppointmentData::IsSlotFree(Group, *S)) continue;
        Col["freeSlots"].push_back({{"start", Time(S->StartTime)}, {"end", Time(S->EndTime)},
                                    {"slot", S->AppointmentSlotName}});
        Text += fmt::format("  {}-{}  free slot: {}\n", Time(S->StartTime), Time(S->EndTime), S->AppointmentSlotName);
        ++Things;
      }
      Columns.push_back(std::move(Col));
    }
    // The session is closed before any output, so both the success and empty-day paths print after
    // logging out.
    Session->Close();
    if (Things == 0) {
      std::cout << (Json ? nlohmann::json{{"date", SysUtils::FormatDateTime("yyyy-mm-dd", Day)}, {"columns", Columns}}.dump(2) + "\n"
                         : "Nothing is scheduled on " + SysUtils::FormatDateTime("mm/dd/yyyy", Day) + ".\n");
      // The empty-day report is printed first, and in JSON mode it still has its columns. The
      // command then exits with status 1 through CLI::RuntimeError.
      throw CLI::RuntimeError(1);
    }
    if (Json) {
      std::cout << nlohmann::json{{"date", SysUtils::FormatDateTime("yyyy-mm-dd", Day)}, {"columns", Columns}}.dump(2) << "\n";
    } else {
      std::cout << Text;
    }
  });
}

}  // namespace Commands
