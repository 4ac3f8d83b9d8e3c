#pragma once
// The appointment book in memory: one column (TAppointmentGroup) per resource and day holding its
// scheduled items (appointments and events) and the resource's slot definitions and office hours,
// the transfer records used when items are saved, and the recurrence test that events and slots
// share (RecursOnDay).
//
// Ownership: a group owns its two item lists and its slot; a slot owns its slot definitions; a
// group list owns its groups; an item list owns its items. Owner pointers do not own.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "VEXAShared/RTL/Classes.h"
#include "VEXAShared/RTL/System.h"
#include "VEXAShared/RTL/Variants.h"
#include "domain/uCrossModuleIncludeScheduleShared.h"

namespace uAppointmentInclude {

using System::Currency;
using System::TDateTime;
using TColor = int32_t;  // 0x00BBGGRR, as stored

// The weekday flags of a recurrence: index 0 = Sunday .. 6 = Saturday.
using TOnDayArray = std::array<bool, 7>;

// The flags stored in ApptS2R.OnDay: bit 0 = Sunday .. bit 6 = Saturday.
int OnDayArrayToBits(const TOnDayArray& Days);
TOnDayArray OnDayBitsToArray(int Bits);

class TSlotDef {
 public:
  TDateTime StartTime = 0;  // time part used
  TDateTime EndTime = 0;
  std::string AppointmentSlotID;
  std::string AppointmentSlotName;
  TColor TextColor = 0;
  TColor BackgroundColor = 0;
  std::string EventType;   // a recurrence kind
  TDateTime StartDate = 0;  // 0 = open
  TDateTime EndDate = 0;    // 0 = open
  int MonthNum = 0;
  int WeekNum = 0;
  int DayQualifier = 0;  // a DayOfMonth ID
  TOnDayArray OnDayArray{};
  int DayNum = 0;
};

struct TStartEndTime {
  bool OfficeHours = false;
  bool NotOnDay = false;
  TDateTime StartTime = 0;
  TDateTime EndTime = 0;
};

// One per weekday, index 0 = Sunday.
using TSlotHours = std::array<TStartEndTime, 7>;

class TSlot {
 public:
  int ResourceID = 0;
  TSlotHours Hours{};
  Classes::TObjectList<TSlotDef> SlotDefs{true};
};

class TAppointmentType {
 public:
  int AppointmentTypeID = 0;
  std::string AppointmentTypeName;
  TColor BackgroundColor = 0;
  TColor TextColor = 0;
};

struct TAppointmentResource {
  int ResourceID = 0;
  int DetailID = 0;  // the doctor, room or equipment row the resource stands for
};

class TAppointmentGroup;

class TScheduledItem {
 public:
  TScheduledItem() = default;
  TScheduledItem(const TScheduledItem&) = delete;
  TScheduledItem& operator=(const TScheduledItem&) = delete;

  int ID = 0;
  bool Event = false;  // false = appointment, true = event
  std::string Description;
  TDateTime StartTime = 0;
  TDateTime EndTime = 0;
  int PatientID = 0;
  std::string ChartNumber;
  int PhoneNumberID = 0;
  std::string PatientSex;
  TDateTime BirthDate = 0;
  std::string ReasonForAppointment;
  Classes::TStringList Insurance;
  Currency Balance;
  int ReferDoctorID = 0;
  TAppointmentGroup* Owner = nullptr;  // not owned
  TColor BackgroundColor = 0;
  TColor TextColor = 0;
  std::string AppointmentStatus;
  int AppointmentTypeID = -1;
  bool HasComments = false;
  std::string PatientName;

  // Copies what describes the item; not ID, Event, ChartNumber, Owner or HasComments.
  void Assign(const TScheduledItem& Source);
};

class TScheduledItemList : public Classes::TObjectList<TScheduledItem> {
 public:
  TScheduledItemList() : Classes::TObjectList<TScheduledItem>(true) {}
  // Ascending by start time; items of equal start keep no particular order.
  void SortByStartTime();
};

// One column of the appointment book: a resource on a day.
class TAppointmentGroup {
 public:
  TAppointmentGroup() = default;
  TAppointmentGroup(const TAppointmentGroup&) = delete;
  TAppointmentGroup& operator=(const TAppointmentGroup&) = delete;

  TDateTime ColumnDate = 0;
  int DayNum = 0;
  TAppointmentResource Resource;
  std::string Description;
  TScheduledItemList List;             // timed items
  TScheduledItemList EntireDayEvents;  // events that take the whole day
  TSlot Slot;
};

class TAppointmentGroupList : public Classes::TObjectList<TAppointmentGroup> {
 public:
  TAppointmentGroupList() : Classes::TObjectList<TAppointmentGroup>(true) {}
  // The first group whose ColumnDate equals ADate exactly (a time part finds nothing) and whose
  // resource is ResourceID; nullptr when none.
  TAppointmentGroup* FindGroup(TDateTime ADate, int ResourceID) const;
};

// Transfer records of the scheduler (saving, cut and paste, history).
class TApptCollItem {
 public:
  bool HasComments = false;
  int ID = 0;
  int AppointmentTypeID = 0;
  int PatientID = 0;
  std::string ReasonForAppointment;
  std::string PatientSex;
  std::string AppointmentStatus;
  TDateTime EndTime = 0;
  TDateTime StartTime = 0;
  std::string NewPatientMiddleName;
  std::string NewPatientFirstName;
  std::string NewPatientPhoneNumber;
  std::string NewPatientLastName;
  std::string NewPatientSocialSecurity;
  TDateTime CreatedDate = 0;
  TDateTime NewPatientBirthDate = 0;
  int ReferringDoctorID = 0;
  bool WalkIn = false;
  std::string BeenReminded;
  int ResourceID = 0;
  TDateTime AppointmentDate = 0;
  std::string AppointmentComments;
  int UserID = 0;
  int CutAppointmentID = 0;
};

class TEventCollItem {
 public:
  std::string AppointmentEventName;
  Variants::Variant StartDate;  // null = open
  Variants::Variant EndDate;
  Variants::Variant StartTime;
  Variants::Variant EndTime;
  bool EventOnSunday = false;
  bool EventOnMonday = false;
  bool EventOnTuesday = false;
  bool EventOnWednesday = false;
  bool EventOnThursday = false;
  bool EventOnFriday = false;
  bool EventOnSaturday = false;
  std::string EventType;
  Variants::Variant MonthNumber;
  Variants::Variant DayNumber;
  int ResourceID = 0;
  bool EntireDayEvent = false;
  TColor BackgroundColor = 0;
  TColor TextColor = 0;
  bool HasComments = false;
  std::string ApptEventComments;
  Variants::Variant WeekNumber;
  Variants::Variant DayQualifier;
  int CutEventID = 0;
};

using TSchedulerApptItems = Classes::TObjectList<TApptCollItem>;
using TSchedulerEventItems = Classes::TObjectList<TEventCollItem>;

class TSchedulerItemsIO {
 public:
  TSchedulerApptItems Appts{true};
  TSchedulerEventItems Events{true};
};

struct TSchedulerHistoryItem {
  TDateTime ApptTime = 0;
  TDateTime ApptDate = 0;
  int ResourceID = 0;
};

struct TAppointmentModified {
  int AppointmentID = 0;
  int ResourceID = 0;
  TDateTime AppointmentDate = 0;
  TDateTime StartTime = 0;
  TDateTime EndTime = 0;
  int PatientID = 0;
};

// True when an event or slot with these settings falls on ADate.
//  - Range: StartDate/EndDate of 0 are open ends; both ends belong to the range.
//  - "A": ADate is StartDate. "B": every DayNum days from StartDate. "C": every WeekNum weeks
//    counted from the Monday of StartDate's week (a Sunday belongs to the next week), on the
//    weekdays of Days. "D": day DayNum of every MonthNum calendar months from StartDate's month.
//    "E": MonthNum/DayNum every YearInterval calendar years. "F": the DayQualifier occurrence of
//    weekday DayNum (0 = Sunday) every MonthNum months.
//  - An interval of 0 or less for the kind in use gives false.
bool RecursOnDay(TDateTime StartDate, TDateTime EndDate, std::string_view EventType, const TOnDayArray& Days,
                 int DayNum, int DayQualifier, int WeekNum, int MonthNum, int YearInterval, TDateTime ADate);

}  // namespace uAppointmentInclude
