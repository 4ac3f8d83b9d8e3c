/*
 * Tests the appointment data module against each database backend. The fixture seeds patients,
 * resource 2 with Thursday hours, a Thursday column of appointments in several states, recurring
 * events and slot assignments. Each test loads data through TdatAppointmentData and checks which
 * rows come back. RetrieveAppointments fills a TAppointmentGroup whose Resource.ResourceID chooses
 * the column, and results are compared as sorted ID strings, so row order from the backend does
 * not matter.
 */
#include "domain/uAppointmentData.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "VEXAShared/RTL/DateUtils.h"
#include "domain/tests/DomainTestDb.h"

using namespace uAppointmentInclude;
using namespace uAppointmentData;
using DomainTestDb::TDomainBackendTest;
using VEXA::ServiceValue::TNamedValue;
using VEXA::ServiceValue::TValue;

namespace {

double D(int Y, int M, int Day) { return DateUtils::EncodeDate(Y, M, Day); }
TValue Date(int Y, int M, int Day) { return TValue::DateTime(D(Y, M, Day)); }
// Times are fractions of a day with no date part: Clock(8, 30) is 510 / 1440, about 0.3542, which
// is what the StartTime checks below expect.
TValue Clock(int H, int Mi) { return TValue::DateTime((H * 60 + Mi) / 1440.0); }

// The column: resource 2 on Thursday 7 March 2024 (1 March 2024 is a Friday).
const double ColumnDate = D(2024, 3, 7);

class AppointmentDataTest : public TDomainBackendTest {
 protected:
  // Seeds every table the tests read; each test starts from this same data.
  void SetUp() override {
    TDomainBackendTest::SetUp();
    // If the base setup failed fatally there is no usable database, so seeding is skipped rather
    // than failing again on each insert.
    if (HasFatalFailure()) return;
    auto& Db = TDomainBackendTest::Db();
    Db.Insert("Patients", {{"PatientID", 1}, {"FirstName", "Iris"}, {"LastName", "Nakamura"}, {"GoByName", "Izzy"},
                           {"MiddleName", ""}, {"Sex", "F"}, {"BirthDate", Date(1980, 5, 2)}, {"ChartNumber", "00123"},
                           {"MainPhoneID", 41}});
    Db.Insert("Patients", {{"PatientID", 2}, {"FirstName", "Felix"}, {"LastName", "Quintero"}, {"Sex", "M"}});
    Db.Insert("ApptRsrc", {{"ResourceID", 2}, {"ResourceName", "Dr. Samuel Okafor"}, {"ResourceType", "D"},
                           {"ResourceDetailID", 7}, {"THUSTART", Clock(8, 0)}, {"THUEND", Clock(17, 0)},
                           {"ResourceInactive", "F"}});

    struct TAppt {
      int ID, Patient, Resource;
      double Day;
      int Hour;
      const char* Status;
      const char* InWorkspace;
    };
    // Each appointment starts at half past Hour and ends on the next full hour. Patient 99 has no
    // Patients row, 8 sits in the workspace, 9 is on resource 3 and 10 is on the following day.
    const TAppt Appts[] = {
        {1, 1, 2, ColumnDate, 8, "S", "F"},      {3, 2, 2, ColumnDate, 11, "O", "F"},
        {4, 2, 2, ColumnDate, 12, "C", "F"},     {5, 2, 2, ColumnDate, 13, "N", "F"},
        {6, 1, 2, ColumnDate, 14, "D", "F"},     {7, 99, 2, ColumnDate, 15, "S", "F"},
        {8, 1, 2, ColumnDate, 16, "S", "T"},     {9, 1, 3, ColumnDate, 9, "S", "F"},
        {10, 1, 2, ColumnDate + 1, 9, "S", "F"},
    };
    for (const TAppt& A : Appts) {
      // Appointment 6 is the only one stored as inactive; the patient lookup test relies on that.
      Db.Insert("Appt", {{"AppointmentID", A.ID}, {"PatientID", A.Patient}, {"ResourceID", A.Resource},
                         {"AppointmentDate", TValue::DateTime(A.Day)}, {"StartTime", Clock(A.Hour, 30)},
                         {"EndTime", Clock(A.Hour + 1, 0)}, {"AppointmentStatus", A.Status}, {"AppointmentTypeID", 2},
                         {"ReasonForAppointment", "Follow-up"}, {"ReferringDoctorID", 0}, {"HasComments", "T"},
                         {"InWorkspace", A.InWorkspace}, {"AppointmentInactive", A.ID == 6 ? "T" : "F"}});
    }
    // A new patient, not registered yet, with no appointment type.
    Db.Insert("Appt", {{"AppointmentID", 2}, {"PatientID", 0}, {"ResourceID", 2},
                       {"AppointmentDate", TValue::DateTime(ColumnDate)}, {"StartTime", Clock(10, 0)},
                       {"EndTime", Clock(10, 30)}, {"AppointmentStatus", "A"}, {"AppointmentTypeID", TValue()},
                       {"NewPatientFirstName", "Zoë"}, {"NewPatientLastName", "Ångström"},
                       {"NewPatientBirthDate", Date(2019, 1, 31)}, {"NewPatientSex", "F"}, {"HasComments", "F"},
                       {"InWorkspace", "F"}});

    struct TEvent {
      int ID, Resource;
      const char* Kind;
      TValue Start, End;
      int DayNumber, MonthNumber, WeekNumber, DayQualifier;
      bool Thursday, EntireDay;
    };
    const TValue None;
    // All events run 7:00 to 7:30. Event 5 starts Monday 1 January, and 7 March is 66 days later,
    // in week 9, so an every-2-weeks rule does not match and it is not expected in the column.
    const TEvent Events[] = {
        {1, 2, "A", Date(2024, 3, 7), None, 0, 0, 0, 0, false, false},   // on its date
        {2, 2, "A", Date(2024, 3, 1), None, 0, 0, 0, 0, false, false},   // another date
        {3, 2, "B", Date(2024, 3, 1), None, 3, 0, 0, 0, false, true},    // every 3 days: day 6
        {4, 2, "B", Date(2024, 3, 1), None, 4, 0, 0, 0, false, false},   // every 4 days: not day 6
        {5, 2, "C", Date(2024, 1, 1), None, 0, 0, 2, 0, true, false},    // every 2 weeks: week 9
        {6, 2, "C", Date(2024, 1, 1), None, 0, 0, 1, 0, true, false},    // weekly on Thursdays
        {7, 2, "D", Date(2024, 1, 7), None, 7, 2, 0, 0, false, false},   // the 7th every 2 months
        {8, 2, "D", Date(2024, 1, 7), None, 7, 0, 0, 0, false, false},   // no interval stored
        {9, 2, "E", Date(2020, 3, 7), None, 7, 3, 0, 0, false, false},   // 7 March yearly
        {10, 2, "F", Date(2024, 1, 1), None, 4, 1, 0, 1, false, false},  // first Thursday monthly
        {11, 3, "B", Date(2024, 1, 1), None, 1, 0, 0, 0, false, false},  // another resource
        {12, 0, "A", Date(2024, 3, 7), None, 0, 0, 0, 0, false, false},  // every resource
        {13, 2, "B", None, Date(2024, 3, 1), 1, 0, 0, 0, false, false},  // ended before the day
        {14, 2, "B", Date(2024, 1, 1), Date(2024, 3, 6), 1, 0, 0, 0, false, false},
    };
    for (const TEvent& E : Events) {
      Db.Insert("ApptEvnt",
                {{"AppointmentEventID", E.ID}, {"ResourceID", E.Resource}, {"EventType", E.Kind},
                 {"AppointmentEventName", "Event " + std::to_string(E.ID)}, {"StartDate", E.Start}, {"EndDate", E.End},
                 {"StartTime", Clock(7, 0)}, {"EndTime", Clock(7, 30)}, {"DayNumber", E.DayNumber},
                 {"MonthNumber", E.MonthNumber}, {"WeekNumber", E.WeekNumber}, {"DayQualifier", E.DayQualifier},
                 {"EventOnThursday", E.Thursday ? "T" : "F"}, {"EventOnMonday", "F"},
                 {"EntireDayEvent", E.EntireDay ? "T" : "F"}, {"TextColor", 255}, {"BackgroundColor", 65535},
                 {"HasComments", "F"}});
    }

    Db.Insert("ApptSlot", {{"AppointmentSlotID", 1}, {"AppointmentSlotName", "Walk-ins"}, {"BackgroundColor", 1},
                           {"TextColor", 2}});
    Db.Insert("ApptSlot", {{"AppointmentSlotID", 2}, {"AppointmentSlotName", "Procedures"}, {"BackgroundColor", 3},
                           {"TextColor", 4}});
    struct TSlotRow {
      int ID, Slot, Resource;
      const char* Kind;
      int OnDay, DayNumber, MonthNumber, WeekNumber, DayQualifier, From, To;
    };
    // OnDay is a bit set of weekdays, with bit 4 for Thursday, matching the DayNum of 4 expected
    // for the Thursday column.
    const TSlotRow Slots[] = {
        {1, 1, 2, "C", 1 << 4, 0, 0, 1, 0, 8, 9},    // Thursdays 8-9: the 8:30 appointment overlaps it
        {2, 1, 2, "C", 1 << 4, 0, 0, 1, 0, 11, 12},  // Thursdays 11-12: only a canceled one there
        {3, 2, 2, "C", 1 << 2, 0, 0, 1, 0, 9, 10},   // Tuesdays
        {4, 2, 2, "F", 0, 4, 1, 0, 1, 12, 13},       // first Thursday of the month 12-13
        {5, 2, 3, "C", 1 << 4, 0, 0, 1, 0, 9, 10},   // another resource
        {6, 2, 2, "B", 0, 0, 0, 0, 0, 9, 10},        // no interval stored
    };
    // Every slot row starts on 1 January 2024 with no end date, so only the recurrence fields
    // decide whether it applies on the column's day.
    for (const TSlotRow& S : Slots) {
      Db.Insert("ApptS2R", {{"SlotToResourceID", S.ID}, {"AppointmentSlotID", S.Slot}, {"ResourceID", S.Resource},
                            {"EventType", S.Kind}, {"OnDay", S.OnDay}, {"DayNumber", S.DayNumber},
                            {"MonthNumber", S.MonthNumber}, {"WeekNumber", S.WeekNumber},
                            {"DayQualifier", S.DayQualifier}, {"StartDate", Date(2024, 1, 1)}, {"EndDate", TValue()},
                            {"StartTime", Clock(S.From, 0)}, {"EndTime", Clock(S.To, 0)}});
    }
  }

  // "A<ID>" for appointments and "E<ID>" for events, in list order.
  static std::vector<std::string> Ids(const TScheduledItemList& L) {
    std::vector<std::string> Out;
    // Events and appointments share ID numbers, so the prefix keeps them apart.
    for (const TScheduledItem* I : L) Out.push_back((I->Event ? "E" : "A") + std::to_string(I->ID));
    // Sorting is by string, so "E10" and "E12" come before "E6" in the expected vectors.
    std::sort(Out.begin(), Out.end());
    return Out;
  }
};

// Every test below runs once per backend that DomainTestDb lists, each with its own seeded
// database.
INSTANTIATE_TEST_SUITE_P(Backends, AppointmentDataTest, DomainTestDb::AllBackends(), DomainTestDb::BackendName);

TEST_P(AppointmentDataTest, RetrievesOneColumnOfTheDay) {
  TdatAppointmentData Data;
  TAppointmentGroup Group;
  Group.Resource.ResourceID = 2;
  // The false argument keeps canceled appointments out; the next test passes true and gets them
  // back.
  Data.RetrieveAppointments(Group, ColumnDate, false);

  // Canceled ones (3, 4) left out; no-show (5) and deleted (6) stay; the workspace (8), the other
  // resource (9) and the other day (10) are not in the column. Events exactly on their days.
  EXPECT_EQ(Ids(Group.List), (std::vector<std::string>{"A1", "A2", "A5", "A6", "A7", "E1", "E10", "E12", "E6",
                                                        "E7", "E9"}));
  // Event 3 recurs every 3 days from 1 March, and 7 March is 6 days later; being an entire-day
  // event it lands here instead of in List.
  EXPECT_EQ(Ids(Group.EntireDayEvents), (std::vector<std::string>{"E3"}));

  // Only appointments are mapped, since event IDs repeat appointment IDs.
  std::map<int, const TScheduledItem*> ById;
  for (const TScheduledItem* I : Group.List)
    if (!I->Event) ById[I->ID] = I;
  const TScheduledItem& A1 = *ById.at(1);
  // Patient 1's last, first and go-by names make up the expected text.
  EXPECT_EQ(A1.Description, "Nakamura, Iris (Izzy) - 1");
  EXPECT_EQ(A1.ChartNumber, "00123");
  EXPECT_EQ(A1.PhoneNumberID, 41);
  EXPECT_EQ(A1.PatientSex, "F");
  EXPECT_DOUBLE_EQ(A1.BirthDate, D(1980, 5, 2));
  EXPECT_EQ(A1.AppointmentTypeID, 2);
  EXPECT_EQ(A1.AppointmentStatus, "S");
  EXPECT_TRUE(A1.HasComments);
  EXPECT_EQ(A1.Owner, &Group);
  EXPECT_NEAR(A1.StartTime, (8 * 60 + 30) / 1440.0, 1e-9);  // the time part only
  EXPECT_NEAR(A1.EndTime, 9 / 24.0, 1e-9);

  const TScheduledItem& A2 = *ById.at(2);
  EXPECT_EQ(A2.PatientID, 0);
  // With patient ID 0 the description comes from the NewPatient name columns, and no go-by part is
  // added.
  EXPECT_EQ(A2.Description, "Ångström, Zoë");
  // The null AppointmentTypeID is expected to come back as -1.
  EXPECT_EQ(A2.AppointmentTypeID, -1);
  EXPECT_DOUBLE_EQ(A2.BirthDate, D(2019, 1, 31));
  EXPECT_FALSE(A2.HasComments);
  // Patient 99 has no row, so a fixed "Patient" text is expected in place of a name.
  EXPECT_EQ(ById.at(7)->Description, "Patient");

  const TScheduledItem* E9 = nullptr;
  for (const TScheduledItem* I : Group.List)
    if (I->Event && I->ID == 9) E9 = I;
  ASSERT_NE(E9, nullptr);
  EXPECT_EQ(E9->Description, "Event 9");
  EXPECT_EQ(E9->TextColor, 255);
  EXPECT_EQ(E9->BackgroundColor, 65535);
  EXPECT_NEAR(E9->StartTime, 7 / 24.0, 1e-9);

  // The resource and its slots.
  EXPECT_EQ(Group.Resource.DetailID, 7);
  // Thursday is day 4, so Hours[4] holds the 8:00 to 17:00 set on THUSTART and THUEND.
  EXPECT_EQ(Group.DayNum, 4);
  EXPECT_TRUE(Group.Slot.Hours[4].OfficeHours);
  EXPECT_NEAR(Group.Slot.Hours[4].EndTime, 17 / 24.0, 1e-9);
  // No hours were stored for day 0, so it is expected to be marked as not on the day.
  EXPECT_TRUE(Group.Slot.Hours[0].NotOnDay);
  // Resource 2 has five slot rows; row 5 belongs to resource 3.
  EXPECT_EQ(Group.Slot.SlotDefs.Count(), 5);
  std::vector<std::string> OnDay;
  for (TSlotDef* S : SlotDefsOnDay(Group))
    OnDay.push_back(S->AppointmentSlotName + (IsSlotFree(Group, *S) ? " free" : " taken"));
  std::sort(OnDay.begin(), OnDay.end());
  // Only rows 1, 2 and 4 apply on this Thursday. Row 1 (8 to 9) is taken by appointment 1 at 8:30,
  // while rows 2 and 4 only overlap canceled appointments 3 and 4, which are not in List.
  EXPECT_EQ(OnDay, (std::vector<std::string>{"Procedures free", "Walk-ins free", "Walk-ins taken"}));
}

TEST_P(AppointmentDataTest, CanceledOnRequestAndEveryResource) {
  TdatAppointmentData Data;
  TAppointmentGroup Group;
  Group.Resource.ResourceID = 2;
  // With canceled appointments requested, 3 and 4 join the column.
  Data.RetrieveAppointments(Group, ColumnDate, true);
  std::vector<std::string> Appts;
  for (const auto& Id : Ids(Group.List))
    if (Id[0] == 'A') Appts.push_back(Id);
  EXPECT_EQ(Appts, (std::vector<std::string>{"A1", "A2", "A3", "A4", "A5", "A6", "A7"}));

  // Without a resource: every resource's appointments and events, no slots.
  TAppointmentGroup All;
  // This group's resource ID is left unset, so the column spans every resource.
  Data.RetrieveAppointments(All, ColumnDate, false);
  std::vector<std::string> Ids = AppointmentDataTest::Ids(All.List);
  EXPECT_NE(std::find(Ids.begin(), Ids.end(), "A9"), Ids.end());
  // Appointment 8 stays out even without a resource filter because it is in the workspace.
  EXPECT_EQ(std::find(Ids.begin(), Ids.end(), "A8"), Ids.end());
  // No slots are loaded when there is no resource.
  EXPECT_EQ(All.Slot.SlotDefs.Count(), 0);
}

TEST_P(AppointmentDataTest, LookupsAnswerWhetherARowWasFound) {
  TdatAppointmentData Data;
  // Each lookup returns whether its query found a row and leaves that query open for field reads.
  EXPECT_TRUE(Data.LookupAppointment(2));
  EXPECT_EQ(Data.qryAppointment.FieldByName("NewPatientLastName")->AsString(), "Ångström");
  EXPECT_FALSE(Data.LookupAppointment(404));
  // A lookup that finds nothing leaves its query closed.
  EXPECT_FALSE(Data.qryAppointment.Active());
  EXPECT_TRUE(Data.LookupAppointmentResource(2));
  // No appointment type rows were seeded.
  EXPECT_FALSE(Data.LookupAppointmentType(1));
  EXPECT_TRUE(Data.LookupEvent(10));
  EXPECT_EQ(Data.qryEvent.FieldByName("DayQualifier")->AsInteger(), 1);
  EXPECT_TRUE(Data.LookupSlotsByResource(2));
  EXPECT_EQ(Data.qrySlotsByResource.RecordCount(), 5);
  ASSERT_TRUE(Data.LookupPatientAppointments(1));
  EXPECT_EQ(Data.qryPatientAppointments.RecordCount(), 4);  // 1, 8, 9, 10: the inactive 6 is left out
  // Patient 1002 has no appointments.
  EXPECT_FALSE(Data.LookupPatientAppointments(2 + 1000));
  // Appointment 9 is the only row for resource 3 on the column's day.
  EXPECT_TRUE(Data.LookupAppointments(ColumnDate, 3));
  EXPECT_FALSE(Data.LookupAppointments(D(2024, 3, 9), 2));
  // No exam room rows were seeded, so both exam room lookups find nothing.
  EXPECT_FALSE(Data.LookupExamRoom(1));
  EXPECT_FALSE(Data.LookupExamRoomByAppointment(1));

  EXPECT_TRUE(TdatAppointmentData::IsAppointmentActive("S", false));
  EXPECT_TRUE(TdatAppointmentData::IsAppointmentActive("N", false));
  // The second argument, when true, makes even a scheduled status inactive.
  EXPECT_FALSE(TdatAppointmentData::IsAppointmentActive("S", true));
  // Streaming S names the failing status in the test output.
  for (const char* S : {"O", "C", "D"}) EXPECT_FALSE(TdatAppointmentData::IsAppointmentActive(S, false)) << S;
}

}  // namespace
