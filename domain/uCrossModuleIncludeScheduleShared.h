#pragma once
// The scheduling vocabulary: appointment, recall and reminder statuses, resource types, days of the
// week, months, day-of-month qualifiers and the recurrence kinds of events and slots, held by one
// group created on first use (AppointmentConsts) and freed by Finalization.
//
// Ownership: the group owns its lists; each list owns its items. Item pointers stay valid until
// Finalization.

#include <string>

#include "VEXAShared/RTL/Classes.h"
#include "VEXAShared/uVEXAConstHelper.h"

namespace uCrossModuleIncludeScheduleShared {

using uVEXAConstHelper::TVEXAConst;
using uVEXAConstHelper::TVEXAConstItemInt;
using uVEXAConstHelper::TVEXAConstItemStr;
using uVEXAConstHelper::TVEXAConstListInt;
using uVEXAConstHelper::TVEXAConstListStr;

// The recurrence kinds, stored in EventType. The fifth is F and the sixth E, as stored.
struct TAppointmentConstsEventTypeIDs {
  const std::string AbsoluteDate = "A";
  const std::string EveryXDays = "B";
  const std::string EveryXWeeks = "C";
  const std::string EveryXDayOfXMonth = "D";
  const std::string EveryXXDayOfXMonth = "F";
  const std::string EveryXMonthXDay = "E";
};

class TAppointmentConstsAppointmentReminderStatuses : public TVEXAConstListStr {
 public:
  TAppointmentConstsAppointmentReminderStatuses();
  TVEXAConstItemStr* CalledNoConfirm;
  TVEXAConstItemStr* Confirmed;
  TVEXAConstItemStr* NotConfirmed;
  TVEXAConstItemStr* RemindedByMail;
  std::string ClassName() const override { return "TAppointmentConstsAppointmentReminderStatuses"; }
};

class TAppointmentConstsAppointmentResourceTypes : public TVEXAConstListStr {
 public:
  TAppointmentConstsAppointmentResourceTypes();
  TVEXAConstItemStr* Doctor;
  TVEXAConstItemStr* Equipment;
  TVEXAConstItemStr* Other;
  TVEXAConstItemStr* Room;
  std::string ClassName() const override { return "TAppointmentConstsAppointmentResourceTypes"; }
};

class TAppointmentConstsAppointmentStatuses : public TVEXAConstListStr {
 public:
  TAppointmentConstsAppointmentStatuses();
  TVEXAConstItemStr* Arrived;
  TVEXAConstItemStr* BeingSeen;
  TVEXAConstItemStr* CanceledByOffice;
  TVEXAConstItemStr* CanceledByPatient;
  TVEXAConstItemStr* Checkout;
  TVEXAConstItemStr* Deleted;
  TVEXAConstItemStr* InRoom;
  TVEXAConstItemStr* NoShow;
  TVEXAConstItemStr* Rescheduled;
  TVEXAConstItemStr* Scheduled;
  TVEXAConstItemStr* VisitComplete;
  TVEXAConstItemStr* WithNurse;
  std::string ClassName() const override { return "TAppointmentConstsAppointmentStatuses"; }
};

// A day of the week: its letter, its name and its number (0 = Sunday .. 6 = Saturday).
class TAppointmentConstsDayOfWeekConstItemStr : public TVEXAConstItemStr {
 public:
  TAppointmentConstsDayOfWeekConstItemStr(std::string AID, std::string AName, int ADayNumber)
      : TVEXAConstItemStr(nullptr, std::move(AID), std::move(AName)), DayNumber(ADayNumber) {}
  int DayNumber;
};

class TAppointmentConstsDaysOfWeek : public TVEXAConstListStr {
 public:
  TAppointmentConstsDaysOfWeek();
  TAppointmentConstsDayOfWeekConstItemStr* Sunday;
  TAppointmentConstsDayOfWeekConstItemStr* Monday;
  TAppointmentConstsDayOfWeekConstItemStr* Tuesday;
  TAppointmentConstsDayOfWeekConstItemStr* Wednesday;
  TAppointmentConstsDayOfWeekConstItemStr* Thursday;
  TAppointmentConstsDayOfWeekConstItemStr* Friday;
  TAppointmentConstsDayOfWeekConstItemStr* Saturday;
  // The first item with that day number, or nullptr.
  TAppointmentConstsDayOfWeekConstItemStr* GetItemByDayNumber(int DayNumber) const;
  TAppointmentConstsDayOfWeekConstItemStr* GetItemByID(const std::string& ItemID) const;
  TAppointmentConstsDayOfWeekConstItemStr* GetItemByName(const std::string& Name) const override;
  std::string ClassName() const override { return "TAppointmentConstsDaysOfWeek"; }

 private:
  TAppointmentConstsDayOfWeekConstItemStr* AddDay(const std::string& ID, const std::string& Name, int DayNumber);
};

// The day qualifier of a monthly recurrence. Fifth is 7 and Last is 5, as stored.
class TAppointmentConstsDayOfMonth : public TVEXAConstListInt {
 public:
  TAppointmentConstsDayOfMonth();
  TVEXAConstItemInt* Every;
  TVEXAConstItemInt* EveryFirst;
  TVEXAConstItemInt* EverySecond;
  TVEXAConstItemInt* EveryThird;
  TVEXAConstItemInt* EveryFourth;
  TVEXAConstItemInt* EveryFifth;
  TVEXAConstItemInt* EveryLast;
  std::string ClassName() const override { return "TAppointmentConstsDayOfMonth"; }
};

class TAppointmentConstsMonthsOfYear : public TVEXAConstListInt {
 public:
  TAppointmentConstsMonthsOfYear();
  TVEXAConstItemInt* January;
  TVEXAConstItemInt* February;
  TVEXAConstItemInt* March;
  TVEXAConstItemInt* April;
  TVEXAConstItemInt* May;
  TVEXAConstItemInt* June;
  TVEXAConstItemInt* July;
  TVEXAConstItemInt* August;
  TVEXAConstItemInt* September;
  TVEXAConstItemInt* October;
  TVEXAConstItemInt* November;
  TVEXAConstItemInt* December;
  std::string ClassName() const override { return "TAppointmentConstsMonthsOfYear"; }
};

class TAppointmentConstsRecallStatuses : public TVEXAConstListStr {
 public:
  TAppointmentConstsRecallStatuses();
  TVEXAConstItemStr* Scheduled;
  TVEXAConstItemStr* NeedsAppointment;
  TVEXAConstItemStr* Canceled;
  std::string ClassName() const override { return "TAppointmentConstsRecallStatuses"; }
};

class TAppointmentConstsRecallUnits : public TVEXAConstListStr {
 public:
  TAppointmentConstsRecallUnits();
  TVEXAConstItemStr* Weeks;
  TVEXAConstItemStr* Months;
  TVEXAConstItemStr* Days;
  std::string ClassName() const override { return "TAppointmentConstsRecallUnits"; }
};

class TAppointmentConsts : public TVEXAConst {
 public:
  TAppointmentConstsEventTypeIDs EventTypeIDs;
  TAppointmentConstsAppointmentReminderStatuses AppointmentReminderStatuses;
  TAppointmentConstsAppointmentResourceTypes AppointmentResourceTypes;
  TAppointmentConstsAppointmentStatuses AppointmentStatuses;
  TAppointmentConstsDaysOfWeek DaysOfWeek;
  TAppointmentConstsDayOfMonth DayOfMonth;
  TAppointmentConstsMonthsOfYear MonthsOfYear;
  TAppointmentConstsRecallStatuses RecallStatuses;
  TAppointmentConstsRecallUnits RecallUnits;
};

// The group, created on first use.
TAppointmentConsts& AppointmentConsts();
// Frees the group (the unit's finalization); the next AppointmentConsts() creates a new one.
void Finalization();

// The day-of-week item's ID ("U".."S") or Name for day number N (0 = Sunday); "" when none.
std::string DayNumToStr(int N);
std::string DayNumToName(int N);
// The day number of the day letter S; raises "Could not find DaysOfWeek for DayStr: " + S.
int DayStrToNum(const std::string& S);

// The Name of a resource type or reminder status code, or "Unknown".
std::string GetAppointmentResourceTypeName(const std::string& Code);
std::string GetBeenRemindedName(const std::string& Code);

// Pick-list fillers: Codes receives the codes, Texts the display texts, index-aligned.
void FillAppointmentResourceTypeComboBox(Classes::TStrings* Codes, Classes::TStrings* Texts);
void FillMonthsComboBox(Classes::TStrings* Codes, Classes::TStrings* Texts);
void FillRecallUnitsComboBox(Classes::TStrings* Codes, Classes::TStrings* Texts);
void FillRecallStatusComboBox(Classes::TStrings* Codes, Classes::TStrings* Texts);
void FillDayOfMonth(Classes::TStrings* Codes, Classes::TStrings* Texts);

// The hour picker: "!" "None", with office hours "*" "Office Hours", then for each hour h the code
// at position h of "A..X" (h:00) and at position 24 + h ("a..x", h:30), each time shown with the
// application's time format. Both lists are emptied first.
void FillHoursSelectionComboBox(Classes::TStrings* Codes, Classes::TStrings* Texts, bool WithOfficeHours);

}  // namespace uCrossModuleIncludeScheduleShared
