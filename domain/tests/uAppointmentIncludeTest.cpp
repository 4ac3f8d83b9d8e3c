/*
 * Checks the appointment domain helpers without a database. RecursOnDay is driven by a table of
 * cases: the shared range checks, then each recurrence kind A to F, each row run under its own
 * trace name. The constant code lists are compared item by item in their stored order. The lookup
 * and combo-box fill helpers are checked on known and unknown input. The group, scheduled-item and
 * weekday-bit helpers are checked on small hand-built data.
 */
#include "domain/uAppointmentInclude.h"
#include "domain/uCrossModuleIncludeScheduleShared.h"

#include <gtest/gtest.h>

#include "VEXAShared/RTL/DateUtils.h"

using namespace uAppointmentInclude;
using namespace uCrossModuleIncludeScheduleShared;

namespace {

// Builds a whole-day date value with no time part; every date in the cases below is made through
// it.
TDateTime D(int Y, int M, int Day) { return DateUtils::EncodeDate(Y, M, Day); }

// Builds a weekday flag array from day numbers, Sunday 0 to Saturday 6, so DaysOf({1, 3}) sets
// Monday and Wednesday. Each number indexes the array directly and must be a valid index.
TOnDayArray DaysOf(std::initializer_list<int> DayNumbers) {  // 0 = Sunday
  TOnDayArray A{};
  for (int N : DayNumbers) A[size_t(N)] = true;
  return A;
}

// One RecursOnDay call and its expected answer. A Start or End of 0 means no bound, and kind A
// uses Start as its single date. DayNum is the day interval for B, the day of the month for D and
// E, and the weekday for F. DayQualifier picks the weekday of the month for F: 1 to 4 is the n-th,
// 5 the last, 6 every and 7 the fifth. WeekNum is the week interval for C. MonthNum is the month
// interval for D and F and the month for E. YearInterval is the year interval for E.
struct TRecurCase {
  const char* Name;
  TDateTime Start, End;
  const char* Kind;
  TOnDayArray Days;
  int DayNum, DayQualifier, WeekNum, MonthNum, YearInterval;
  TDateTime ADate;
  bool Expected;
};

// Calendar facts used below: 1 Jan 2024 is a Monday, 2024 is a leap year, 31 Dec 2023 and
// 14 Jan 2024 are Sundays, 29 Mar 2024 is the last (and fifth) Friday of March, 30 Dec 2024 is a
// Monday and 2 Jan 2025 a Thursday.
const TRecurCase RecurCases[] = {
    // Range
    {"no start and no end: every date", 0, 0, "B", {}, 1, 0, 0, 0, 0, D(2031, 7, 4), true},
    {"end only: on the end", 0, D(2024, 3, 1), "B", {}, 1, 0, 0, 0, 0, D(2024, 3, 1), true},
    {"end only: after the end", 0, D(2024, 3, 1), "B", {}, 1, 0, 0, 0, 0, D(2024, 3, 2), false},
    {"start only: before the start", D(2024, 3, 1), 0, "B", {}, 1, 0, 0, 0, 0, D(2024, 2, 29), false},
    {"start only: on the start", D(2024, 3, 1), 0, "B", {}, 1, 0, 0, 0, 0, D(2024, 3, 1), true},
    {"start after end: between them", D(2024, 3, 10), D(2024, 3, 1), "B", {}, 1, 0, 0, 0, 0, D(2024, 3, 5), false},
    {"start after end: on the start", D(2024, 3, 10), D(2024, 3, 1), "B", {}, 1, 0, 0, 0, 0, D(2024, 3, 10), false},
    {"empty kind", 0, 0, "", {}, 1, 0, 0, 0, 0, D(2024, 3, 1), false},
    {"unknown kind", 0, 0, "Z", {}, 1, 0, 0, 0, 0, D(2024, 3, 1), false},
    // A: one date
    {"A on its date", D(2024, 3, 5), 0, "A", {}, 0, 0, 0, 0, 0, D(2024, 3, 5), true},
    {"A the day after", D(2024, 3, 5), 0, "A", {}, 0, 0, 0, 0, 0, D(2024, 3, 6), false},
    {"A without a date", 0, 0, "A", {}, 0, 0, 0, 0, 0, D(2024, 3, 5), false},
    // B: every N days
    {"B every 3 days: day 3", D(2024, 1, 30), 0, "B", {}, 3, 0, 0, 0, 0, D(2024, 2, 2), true},
    {"B every 3 days: day 2", D(2024, 1, 30), 0, "B", {}, 3, 0, 0, 0, 0, D(2024, 2, 1), false},
    {"B every 3 days over Feb 29: day 31", D(2024, 1, 30), 0, "B", {}, 3, 0, 0, 0, 0, D(2024, 3, 1), false},
    {"B every 3 days over Feb 29: day 33", D(2024, 1, 30), 0, "B", {}, 3, 0, 0, 0, 0, D(2024, 3, 3), true},
    {"B every day", D(2024, 1, 30), D(2024, 2, 10), "B", {}, 1, 0, 0, 0, 0, D(2024, 2, 10), true},
    {"B interval 0", D(2024, 1, 30), 0, "B", {}, 0, 0, 0, 0, 0, D(2024, 2, 2), false},
    {"B interval -2", D(2024, 1, 30), 0, "B", {}, -2, 0, 0, 0, 0, D(2024, 2, 1), false},
    // C: every N weeks on weekdays
    {"C week 0 Wednesday", D(2024, 1, 1), 0, "C", DaysOf({1, 3}), 0, 0, 2, 0, 0, D(2024, 1, 3), true},
    {"C week 1 Monday", D(2024, 1, 1), 0, "C", DaysOf({1, 3}), 0, 0, 2, 0, 0, D(2024, 1, 8), false},
    {"C week 2 Monday", D(2024, 1, 1), 0, "C", DaysOf({1, 3}), 0, 0, 2, 0, 0, D(2024, 1, 15), true},
    {"C week 2 Tuesday not flagged", D(2024, 1, 1), 0, "C", DaysOf({1, 3}), 0, 0, 2, 0, 0, D(2024, 1, 16), false},
    {"C Sunday counts with the next week (week 2)", D(2024, 1, 1), 0, "C", DaysOf({0}), 0, 0, 2, 0, 0,
     D(2024, 1, 14), true},
    {"C Sunday counts with the next week (week 1)", D(2024, 1, 1), 0, "C", DaysOf({0}), 0, 0, 2, 0, 0,
     D(2024, 1, 7), false},
    {"C starting on a Sunday counts from the next Monday", D(2023, 12, 31), 0, "C", DaysOf({1}), 0, 0, 2, 0, 0,
     D(2024, 1, 1), true},
    {"C starting on a Sunday, a week later", D(2023, 12, 31), 0, "C", DaysOf({1}), 0, 0, 2, 0, 0, D(2024, 1, 8),
     false},
    {"C every 3 weeks", D(2024, 1, 1), 0, "C", DaysOf({5}), 0, 0, 3, 0, 0, D(2024, 1, 26), true},
    {"C every 3 weeks, week 2", D(2024, 1, 1), 0, "C", DaysOf({5}), 0, 0, 3, 0, 0, D(2024, 1, 19), false},
    {"C weekly over the year end", D(2024, 12, 30), 0, "C", DaysOf({4}), 0, 0, 1, 0, 0, D(2025, 1, 2), true},
    {"C interval 0", D(2024, 1, 1), 0, "C", DaysOf({1}), 0, 0, 0, 0, 0, D(2024, 1, 1), false},
    // D: day N of every N calendar months
    {"D every 2 months from January: March", D(2024, 1, 15), 0, "D", {}, 15, 0, 0, 2, 0, D(2024, 3, 15), true},
    {"D every 2 months from January: February", D(2024, 1, 15), 0, "D", {}, 15, 0, 0, 2, 0, D(2024, 2, 15), false},
    {"D every 2 months from January: May", D(2024, 1, 15), 0, "D", {}, 15, 0, 0, 2, 0, D(2024, 5, 15), true},
    {"D every 2 months, other day", D(2024, 1, 15), 0, "D", {}, 15, 0, 0, 2, 0, D(2024, 3, 16), false},
    {"D every 2 months in a common year", D(2023, 1, 15), 0, "D", {}, 15, 0, 0, 2, 0, D(2023, 3, 15), true},
    {"D over the year end", D(2024, 11, 10), 0, "D", {}, 10, 0, 0, 2, 0, D(2025, 1, 10), true},
    {"D over the year end, odd month", D(2024, 11, 10), 0, "D", {}, 10, 0, 0, 2, 0, D(2024, 12, 10), false},
    {"D every 3 months", D(2024, 1, 5), 0, "D", {}, 5, 0, 0, 3, 0, D(2024, 10, 5), true},
    {"D day 31 skips February", D(2024, 1, 31), 0, "D", {}, 31, 0, 0, 1, 0, D(2024, 2, 29), false},
    {"D day 31 skips April", D(2024, 1, 31), 0, "D", {}, 31, 0, 0, 1, 0, D(2024, 4, 30), false},
    {"D day 31 in March", D(2024, 1, 31), 0, "D", {}, 31, 0, 0, 1, 0, D(2024, 3, 31), true},
    {"D interval 0", D(2024, 1, 15), 0, "D", {}, 15, 0, 0, 0, 0, D(2024, 1, 15), false},
    // E: month and day every N calendar years
    {"E every 2 years: one year later", D(2024, 3, 5), 0, "E", {}, 5, 0, 0, 3, 2, D(2025, 3, 5), false},
    {"E every 2 years: two years later", D(2024, 3, 5), 0, "E", {}, 5, 0, 0, 3, 2, D(2026, 3, 5), true},
    {"E every 2 years: the first year", D(2024, 3, 5), 0, "E", {}, 5, 0, 0, 3, 2, D(2024, 3, 5), true},
    {"E every 2 years: other day", D(2024, 3, 5), 0, "E", {}, 5, 0, 0, 3, 2, D(2026, 3, 6), false},
    {"E every 3 years", D(2024, 3, 5), 0, "E", {}, 5, 0, 0, 3, 3, D(2027, 3, 5), true},
    {"E Feb 29 yearly: common year", D(2024, 2, 29), 0, "E", {}, 29, 0, 0, 2, 1, D(2025, 2, 28), false},
    {"E Feb 29 yearly: leap year", D(2024, 2, 29), 0, "E", {}, 29, 0, 0, 2, 1, D(2028, 2, 29), true},
    {"E Dec 31 over the year end", D(2024, 12, 31), 0, "E", {}, 31, 0, 0, 12, 1, D(2025, 12, 31), true},
    {"E interval 0", D(2024, 3, 5), 0, "E", {}, 5, 0, 0, 3, 0, D(2024, 3, 5), false},
    // F: the n-th weekday every N months
    {"F first Monday, start month", D(2024, 1, 1), 0, "F", {}, 1, 1, 0, 2, 0, D(2024, 1, 1), true},
    {"F first Monday every 2 months: February", D(2024, 1, 1), 0, "F", {}, 1, 1, 0, 2, 0, D(2024, 2, 5), false},
    {"F first Monday every 2 months: March", D(2024, 1, 1), 0, "F", {}, 1, 1, 0, 2, 0, D(2024, 3, 4), true},
    {"F first Monday every 2 months: May", D(2024, 1, 1), 0, "F", {}, 1, 1, 0, 2, 0, D(2024, 5, 6), true},
    {"F first Monday: second Monday", D(2024, 1, 1), 0, "F", {}, 1, 1, 0, 2, 0, D(2024, 3, 11), false},
    {"F last Friday", D(2024, 1, 1), 0, "F", {}, 5, 5, 0, 1, 0, D(2024, 3, 29), true},
    {"F last Friday: the one before", D(2024, 1, 1), 0, "F", {}, 5, 5, 0, 1, 0, D(2024, 3, 22), false},
    {"F fifth Friday", D(2024, 1, 1), 0, "F", {}, 5, 7, 0, 1, 0, D(2024, 3, 29), true},
    {"F fifth Friday: the fourth", D(2024, 1, 1), 0, "F", {}, 5, 7, 0, 1, 0, D(2024, 3, 22), false},
    {"F fourth Friday", D(2024, 1, 1), 0, "F", {}, 5, 4, 0, 1, 0, D(2024, 3, 22), true},
    {"F every Friday", D(2024, 1, 1), 0, "F", {}, 5, 6, 0, 1, 0, D(2024, 3, 8), true},
    {"F every Friday: a Thursday", D(2024, 1, 1), 0, "F", {}, 5, 6, 0, 1, 0, D(2024, 3, 28), false},
    {"F unknown qualifier 0", D(2024, 1, 1), 0, "F", {}, 5, 0, 0, 1, 0, D(2024, 3, 8), false},
    {"F unknown qualifier 8", D(2024, 1, 1), 0, "F", {}, 5, 8, 0, 1, 0, D(2024, 3, 8), false},
    {"F Sunday is day 0", D(2024, 1, 1), 0, "F", {}, 0, 2, 0, 1, 0, D(2024, 1, 14), true},
    {"F interval 0", D(2024, 1, 1), 0, "F", {}, 1, 1, 0, 0, 0, D(2024, 1, 1), false},
};

// SCOPED_TRACE puts the row's name on any failure, so one bad row does not hide the others. B
// counts whole days from the start: from 30 Jan, 1 Mar is day 31 with the leap day counted, so it
// fails for every 3 days, while 3 Mar is day 33 and passes. C weeks run Sunday to Saturday from
// the start's week. From Monday 1 Jan, Sunday 14 Jan is in week 2 and matches every 2 weeks, while
// Sunday 7 Jan is in week 1 and does not.
TEST(RecursOnDay, AllKindsAndTheirEdgeDates) {
  for (const TRecurCase& C : RecurCases) {
    SCOPED_TRACE(C.Name);
    // D and E count calendar months and years from the start, so November to January is 2 months.
    // A day 31, or a 29 February, that a month or year lacks is skipped, not moved to its last
    // day. A start after the end, an empty or unknown kind, and an interval of 0 (or -2 for B)
    // give false for every date.
    EXPECT_EQ(RecursOnDay(C.Start, C.End, C.Kind, C.Days, C.DayNum, C.DayQualifier, C.WeekNum, C.MonthNum,
                          C.YearInterval, C.ADate),
              C.Expected);
  }
}

// Each list must hold exactly the listed codes and texts, in this order. The named members must
// carry the expected IDs and names. DayOfMonth and MonthsOfYear use numeric IDs where the other
// lists use one-letter codes.
TEST(AppointmentConsts, CodeListsHoldTheStoredCodesAndTexts) {
  TAppointmentConsts& AC = AppointmentConsts();
  struct TStrCase {
    const TVEXAConstListStr* List;
    std::vector<std::pair<std::string, std::string>> Items;
  };
  const TStrCase Lists[] = {
      {&AC.AppointmentStatuses,
       {{"A", "Arrived"}, {"B", "Being Seen"}, {"O", "Canceled by Office"}, {"C", "Canceled by Patient"},
        {"H", "Ready to Checkout"}, {"D", "Deleted"}, {"I", "In Room"}, {"N", "No Show"}, {"R", "Rescheduled"},
        {"S", "Scheduled"}, {"V", "Complete"}, {"W", "With Nurse"}}},
      {&AC.RecallStatuses, {{"S", "Scheduled"}, {"N", "Needs Appointment"}, {"C", "Canceled"}}},
      {&AC.RecallUnits, {{"W", "Weeks"}, {"M", "Months"}, {"D", "Days"}}},
      {&AC.AppointmentReminderStatuses,
       {{"O", "Called But No Confirmation"}, {"C", "Confirmed"}, {"N", "Not Confirmed"}, {"R", "Reminder Mailed"}}},
      {&AC.AppointmentResourceTypes, {{"D", "Provider"}, {"E", "Equipment"}, {"O", "Other"}, {"R", "Room"}}},
      {&AC.DaysOfWeek,
       {{"U", "Sunday"}, {"M", "Monday"}, {"T", "Tuesday"}, {"W", "Wednesday"}, {"H", "Thursday"}, {"F", "Friday"},
        {"S", "Saturday"}}},
  };
  for (const TStrCase& L : Lists) {
    SCOPED_TRACE(L.List->ClassName());
    // The count is checked with ASSERT first, so the index loop below cannot read past the list.
    ASSERT_EQ(L.List->Count(), static_cast<int>(L.Items.size()));
    for (int I = 0; I < L.List->Count(); ++I) {
      EXPECT_EQ(L.List->GetItem(I)->ID, L.Items[size_t(I)].first);
      EXPECT_EQ(L.List->GetItem(I)->Name, L.Items[size_t(I)].second);
    }
  }
  EXPECT_EQ(AC.AppointmentStatuses.NoShow->ID, "N");
  EXPECT_EQ(AC.AppointmentStatuses.VisitComplete->Name, "Complete");
  EXPECT_EQ(AC.DayOfMonth.EveryFifth->ID, 7);
  EXPECT_EQ(AC.DayOfMonth.EveryLast->ID, 5);
  EXPECT_EQ(AC.DayOfMonth.Every->ID, 6);
  // Item 0 of DayOfMonth is Every although its ID is 6, so list position and ID differ.
  EXPECT_EQ(AC.DayOfMonth.GetItem(0)->Name, "Every");
  EXPECT_EQ(AC.MonthsOfYear.Count(), 12);
  EXPECT_EQ(AC.MonthsOfYear.December->ID, 12);
  // GetItemName takes the month ID, 1 for January, so 2 gives February.
  EXPECT_EQ(AC.MonthsOfYear.GetItemName(2), "February");
  EXPECT_EQ(AC.EventTypeIDs.EveryXXDayOfXMonth, "F");
  EXPECT_EQ(AC.EventTypeIDs.EveryXMonthXDay, "E");
  EXPECT_EQ(AC.DaysOfWeek.Saturday->DayNumber, 6);
  // GetItemByDayNumber returns the same item the named member holds, and nullptr for a number
  // outside 0 to 6.
  EXPECT_EQ(AC.DaysOfWeek.GetItemByDayNumber(4), AC.DaysOfWeek.Thursday);
  EXPECT_EQ(AC.DaysOfWeek.GetItemByDayNumber(7), nullptr);
  EXPECT_EQ(AC.DaysOfWeek.GetItemByName("Monday")->DayNumber, 1);
}

// Unknown input to the name lookups gives an empty string or Unknown rather than failing. Only
// DayStrToNum throws, with a message that names the code it could not find.
TEST(AppointmentConsts, DayAndNameLookups) {
  EXPECT_EQ(DayNumToStr(0), "U");
  EXPECT_EQ(DayNumToStr(4), "H");
  EXPECT_EQ(DayNumToStr(7), "");
  EXPECT_EQ(DayNumToName(6), "Saturday");
  EXPECT_EQ(DayNumToName(-1), "");
  EXPECT_EQ(DayStrToNum("H"), 4);
  EXPECT_EQ(DayStrToNum("U"), 0);
  // ADD_FAILURE marks the case where DayStrToNum returns instead of throwing; an exception of any
  // other type escapes and fails the test.
  try {
    DayStrToNum("X");
    ADD_FAILURE() << "no exception";
  } catch (const SysUtils::Exception& E) {
    EXPECT_EQ(E.Message(), "Could not find DaysOfWeek for DayStr: X");
  }
  EXPECT_EQ(GetAppointmentResourceTypeName("D"), "Provider");
  EXPECT_EQ(GetAppointmentResourceTypeName("Q"), "Unknown");
  EXPECT_EQ(GetBeenRemindedName("R"), "Reminder Mailed");
  EXPECT_EQ(GetBeenRemindedName(""), "Unknown");

  // The same two lists are filled twice. After the second fill they hold only its own three codes,
  // so each fill replaces what the lists held.
  Classes::TStringList Codes, Texts;
  FillDayOfMonth(&Codes, &Texts);
  // Display order, not ID order: Every (6), first to fourth (1 to 4), fifth (7), then last (5).
  EXPECT_EQ(Codes.CommaText(), "6,1,2,3,4,7,5");
  FillRecallUnitsComboBox(&Codes, &Texts);
  EXPECT_EQ(Codes.CommaText(), "W,M,D");
  EXPECT_EQ(Texts[2], "Days");
}

// The list is one None entry followed by 48 half-hour steps. Hour H sits at index 1 + 2 * H with
// the H-th letter after A as its code, upper case for the full hour and lower case for the half
// hour. So 1 PM is hour 13, index 27, code N. With office hours asked for, an Office Hours entry
// with code * comes second and moves every time one place down.
TEST(AppointmentConsts, HourPickerCodes) {
  Classes::TStringList Codes, Texts;
  FillHoursSelectionComboBox(&Codes, &Texts, false);
  ASSERT_EQ(Codes.Count(), 49);
  ASSERT_EQ(Texts.Count(), 49);
  EXPECT_EQ(Codes[0], "!");
  EXPECT_EQ(Texts[0], "None");
  EXPECT_EQ(Codes[1], "A");
  EXPECT_EQ(Texts[1], "12:00 AM");
  EXPECT_EQ(Codes[2], "a");
  EXPECT_EQ(Texts[2], "12:30 AM");
  EXPECT_EQ(Codes[27], "N");
  EXPECT_EQ(Texts[27], "01:00 PM");
  EXPECT_EQ(Codes[47], "X");
  EXPECT_EQ(Texts[47], "11:00 PM");
  EXPECT_EQ(Codes[48], "x");
  EXPECT_EQ(Texts[48], "11:30 PM");

  FillHoursSelectionComboBox(&Codes, &Texts, true);
  ASSERT_EQ(Codes.Count(), 50);
  EXPECT_EQ(Codes[1], "*");
  EXPECT_EQ(Texts[1], "Office Hours");
  EXPECT_EQ(Codes[2], "A");
}

TEST(AppointmentModel, GroupsItemsAndDayFlags) {
  // Groups and items are built by hand. FindGroup matches on the column date value and the
  // resource ID together.
  TAppointmentGroupList Groups;
  auto* G = new TAppointmentGroup;
  G->ColumnDate = D(2024, 3, 7);
  G->Resource.ResourceID = 2;
  Groups.Add(G);
  EXPECT_EQ(Groups.FindGroup(D(2024, 3, 7), 2), G);
  EXPECT_EQ(Groups.FindGroup(D(2024, 3, 7), 3), nullptr);
  EXPECT_EQ(Groups.FindGroup(D(2024, 3, 7) + 0.5, 2), nullptr);  // a time part finds no group

  // The items are added out of order; SortByStartTime must leave them ascending.
  for (double Start : {0.6, 0.4, 0.5}) {
    auto* I = new TScheduledItem;
    I->StartTime = Start;
    G->List.Add(I);
  }
  G->List.SortByStartTime();
  EXPECT_DOUBLE_EQ(G->List[0]->StartTime, 0.4);
  EXPECT_DOUBLE_EQ(G->List[2]->StartTime, 0.6);

  // Assign copies the display fields, including the insurance list, status and balance, but not
  // ID, Event, ChartNumber or HasComments; those keep To's defaults.
  TScheduledItem From, To;
  From.ID = 5;
  From.Event = true;
  From.ChartNumber = "C1";
  From.HasComments = true;
  From.Description = "Nakamura, Iris - 12";
  From.Insurance.Add("Acme Health");
  From.AppointmentStatus = "A";
  From.Balance = System::Currency(12);
  To.Assign(From);
  EXPECT_EQ(To.Description, From.Description);
  EXPECT_EQ(To.Insurance.Count(), 1);
  EXPECT_EQ(To.AppointmentStatus, "A");
  EXPECT_EQ(To.Balance, System::Currency(12));
  EXPECT_EQ(To.ID, 0);
  EXPECT_FALSE(To.Event);
  EXPECT_EQ(To.ChartNumber, "");
  EXPECT_FALSE(To.HasComments);

  // Bit N of the mask stands for day N, with Sunday as bit 0. Monday to Friday is bits 1 to 5,
  // which is 0x3E, and 0x41 is Sunday plus Saturday. The last check shows the two conversions undo
  // each other.
  EXPECT_EQ(OnDayArrayToBits(DaysOf({0})), 1);
  EXPECT_EQ(OnDayArrayToBits(DaysOf({1, 2, 3, 4, 5})), 0x3E);
  EXPECT_EQ(OnDayBitsToArray(0x41), DaysOf({0, 6}));
  EXPECT_EQ(OnDayBitsToArray(OnDayArrayToBits(DaysOf({2, 4}))), DaysOf({2, 4}));
}

}  // namespace
