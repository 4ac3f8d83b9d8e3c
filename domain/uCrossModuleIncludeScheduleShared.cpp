/*
 * Builds the scheduler's code-and-name lists: reminder and appointment statuses, resource types,
 * weekdays, day-of-month qualifiers, months, recall statuses and recall units. One set of these
 * lists serves the whole process and is created on first use. The free functions look codes up in
 * that set, turning a code into its display name or weekday number and back, and fill parallel
 * code and text lists for selection boxes. Finalization frees the set, and a later call to
 * AppointmentConsts builds a new one.
 */
#include "domain/uCrossModuleIncludeScheduleShared.h"

#include <memory>

#include "VEXAShared/RTL/SysUtils.h"
#include "VEXAShared/VEXA.FormatSettings.h"
#include "domain/uAppointmentInclude.Resources.h"

namespace uCrossModuleIncludeScheduleShared {

using namespace uAppointmentInclude::Resources;

TAppointmentConstsAppointmentReminderStatuses::TAppointmentConstsAppointmentReminderStatuses() {
  // Codes are unique only within one list. "O" here means called without confirmation, among
  // appointment statuses it means canceled by the office, and among resource types it means Other.
  CalledNoConfirm = AddItem("O", "Called But No Confirmation");
  Confirmed = AddItem("C", "Confirmed");
  NotConfirmed = AddItem("N", "Not Confirmed");
  RemindedByMail = AddItem("R", "Reminder Mailed");
}

TAppointmentConstsAppointmentResourceTypes::TAppointmentConstsAppointmentResourceTypes() {
  Doctor = AddItem("D", "Provider");
  Equipment = AddItem("E", "Equipment");
  Other = AddItem("O", "Other");
  Room = AddItem("R", "Room");
}

TAppointmentConstsAppointmentStatuses::TAppointmentConstsAppointmentStatuses() {
  Arrived = AddItem("A", "Arrived");
  BeingSeen = AddItem("B", "Being Seen");
  CanceledByOffice = AddItem("O", "Canceled by Office");
  CanceledByPatient = AddItem("C", "Canceled by Patient");
  Checkout = AddItem("H", "Ready to Checkout");
  Deleted = AddItem("D", "Deleted");
  InRoom = AddItem("I", "In Room");
  NoShow = AddItem("N", "No Show");
  Rescheduled = AddItem("R", "Rescheduled");
  Scheduled = AddItem("S", "Scheduled");
  VisitComplete = AddItem("V", "Complete");
  WithNurse = AddItem("W", "With Nurse");
}

TAppointmentConstsDaysOfWeek::TAppointmentConstsDaysOfWeek() {
  // DayNumber runs from 0 = Sunday to 6 = Saturday, the numbering DayNumToStr and DayStrToNum use.
  // The codes, such as "U" for Sunday and "H" for Thursday, cannot be derived from the names.
  Sunday = AddDay("U", "Sunday", 0);
  Monday = AddDay("M", "Monday", 1);
  Tuesday = AddDay("T", "Tuesday", 2);
  Wednesday = AddDay("W", "Wednesday", 3);
  Thursday = AddDay("H", "Thursday", 4);
  Friday = AddDay("F", "Friday", 5);
  Saturday = AddDay("S", "Saturday", 6);
}

TAppointmentConstsDayOfWeekConstItemStr* TAppointmentConstsDaysOfWeek::AddDay(const std::string& ID,
                                                                               const std::string& Name,
                                                                               int DayNumber) {
  // If Add throws, the unique_ptr frees the item. release() runs only after Add has succeeded, so
  // the item is then left to the list.
  auto Item = std::make_unique<TAppointmentConstsDayOfWeekConstItemStr>(ID, Name, DayNumber);
  Add(Item.get());  // raises on a duplicate, leaving the item with us
  return Item.release();
}

TAppointmentConstsDayOfWeekConstItemStr* TAppointmentConstsDaysOfWeek::GetItemByDayNumber(int DayNumber) const {
  // Returns the first item with that number, after a linear scan. The dynamic_cast skips items of
  // another type, and nullptr comes back when nothing matches, for example for 7.
  for (int I = 0; I < Count(); ++I) {
    auto* Item = dynamic_cast<TAppointmentConstsDayOfWeekConstItemStr*>(Items[I]);
    if (Item != nullptr && Item->DayNumber == DayNumber) return Item;
  }
  return nullptr;
}

TAppointmentConstsDayOfWeekConstItemStr* TAppointmentConstsDaysOfWeek::GetItemByID(const std::string& ItemID) const {
  // The base lookup's result is narrowed to the day type. A missing ID gives nullptr, because
  // dynamic_cast of a null pointer is null.
  return dynamic_cast<TAppointmentConstsDayOfWeekConstItemStr*>(TVEXAConstListStr::GetItemByID(ItemID));
}

TAppointmentConstsDayOfWeekConstItemStr* TAppointmentConstsDaysOfWeek::GetItemByName(const std::string& Name) const {
  return dynamic_cast<TAppointmentConstsDayOfWeekConstItemStr*>(TVEXAConstListStr::GetItemByName(Name));
}

TAppointmentConstsDayOfMonth::TAppointmentConstsDayOfMonth() {
  // The IDs are not in display order: 5 is last, 6 every and 7 fifth. These are the DayQualifier
  // values RecursOnDay tests for kind "F", so renumbering them here changes which dates recur.
  auto Add = [this](int ID, const char* Name) { return new TVEXAConstItemInt(this, ID, Name); };
  Every = Add(6, "Every");
  EveryFirst = Add(1, "Every First");
  EverySecond = Add(2, "Every Second");
  EveryThird = Add(3, "Every Third");
  EveryFourth = Add(4, "Every Fourth");
  EveryFifth = Add(7, "Every Fifth");
  EveryLast = Add(5, "Every Last");
}

TAppointmentConstsMonthsOfYear::TAppointmentConstsMonthsOfYear() {
  auto Add = [this](int ID, const char* Name) { return new TVEXAConstItemInt(this, ID, Name); };
  January = Add(1, "January");
  February = Add(2, "February");
  March = Add(3, "March");
  April = Add(4, "April");
  May = Add(5, "May");
  June = Add(6, "June");
  July = Add(7, "July");
  August = Add(8, "August");
  September = Add(9, "September");
  October = Add(10, "October");
  November = Add(11, "November");
  December = Add(12, "December");
}

TAppointmentConstsRecallStatuses::TAppointmentConstsRecallStatuses() {
  Scheduled = AddItem("S", "Scheduled");
  NeedsAppointment = AddItem("N", "Needs Appointment");
  Canceled = AddItem("C", "Canceled");
}

TAppointmentConstsRecallUnits::TAppointmentConstsRecallUnits() {
  Weeks = AddItem("W", "Weeks");
  Months = AddItem("M", "Months");
  Days = AddItem("D", "Days");
}

namespace {

std::unique_ptr<TAppointmentConsts>& Instance() {
  // The holder is never deleted, so it is not destroyed with other statics at exit. Only its
  // content is released, by Finalization.
  static auto* P = new std::unique_ptr<TAppointmentConsts>();  // lives until the process ends
  return *P;
}

}  // namespace

TAppointmentConsts& AppointmentConsts() {
  auto& P = Instance();
  // Builds the set on the first call, and again after Finalization has reset the pointer.
  if (!P) P = std::make_unique<TAppointmentConsts>();
  return *P;
}

void Finalization() { Instance().reset(); }

std::string DayNumToStr(int N) {
  auto* Item = AppointmentConsts().DaysOfWeek.GetItemByDayNumber(N);
  // A number outside 0 to 6 gives an empty string rather than an error; 4 gives "H".
  return Item != nullptr ? Item->ID : std::string();
}

std::string DayNumToName(int N) {
  auto* Item = AppointmentConsts().DaysOfWeek.GetItemByDayNumber(N);
  return Item != nullptr ? Item->Name : std::string();
}

int DayStrToNum(const std::string& S) {
  auto* Item = AppointmentConsts().DaysOfWeek.GetItemByID(S);
  // Unlike the number-to-code functions, this throws for an unknown code, with the code appended
  // to the message; "H" gives 4.
  if (Item == nullptr) throw SysUtils::Exception(_sCouldNotFindDaysOfWeek + S);
  return Item->DayNumber;
}

std::string GetAppointmentResourceTypeName(const std::string& Code) {
  auto* Item = AppointmentConsts().AppointmentResourceTypes.GetItemByID(Code);
  // An unknown code falls back to the translatable "Unknown"; "R" gives "Room".
  return Item != nullptr ? Item->Name : _sUnknown;
}

std::string GetBeenRemindedName(const std::string& Code) {
  auto* Item = AppointmentConsts().AppointmentReminderStatuses.GetItemByID(Code);
  return Item != nullptr ? Item->Name : _sUnknown;
}

void FillAppointmentResourceTypeComboBox(Classes::TStrings* Codes, Classes::TStrings* Texts) {
  AppointmentConsts().AppointmentResourceTypes.FillList(Codes, Texts);
}

void FillMonthsComboBox(Classes::TStrings* Codes, Classes::TStrings* Texts) {
  AppointmentConsts().MonthsOfYear.FillList(Codes, Texts);
}

void FillRecallUnitsComboBox(Classes::TStrings* Codes, Classes::TStrings* Texts) {
  AppointmentConsts().RecallUnits.FillList(Codes, Texts);
}

void FillRecallStatusComboBox(Classes::TStrings* Codes, Classes::TStrings* Texts) {
  AppointmentConsts().RecallStatuses.FillList(Codes, Texts);
}

void FillDayOfMonth(Classes::TStrings* Codes, Classes::TStrings* Texts) {
  AppointmentConsts().DayOfMonth.FillList(Codes, Texts);
}

void FillHoursSelectionComboBox(Classes::TStrings* Codes, Classes::TStrings* Texts, bool WithOfficeHours) {
  SysUtils::Assert(Codes != nullptr && Texts != nullptr, "FillHoursSelectionComboBox needs both lists",
                   "uCrossModuleIncludeScheduleShared");
  static constexpr const char* HourCodes = "ABCDEFGHIJKLMNOPQRSTUVWXabcdefghijklmnopqrstuvwx";
  Codes->Clear();
  Texts->Clear();
  Codes->Add("!");
  Texts->Add(_sHoursNone);
  if (WithOfficeHours) {
    Codes->Add("*");
    Texts->Add(_sHoursOfficeHours);
  }
  const std::string& Format = VEXA::FormatSettings::VEXAFormatSettings::TimeFormat();
  for (int H = 0; H < 24; ++H) {
    // Hour H gets the uppercase letter at index H, and its half hour gets the lowercase letter at
    // 24 + H. For H = 13 this is "N" for 13/24 of a day (13:00) and "n" for 810/1440 (13:30), both
    // shown in the configured time format.
    Codes->Add(std::string(1, HourCodes[H]));
    Texts->Add(SysUtils::FormatDateTime(Format, H / 24.0));
    Codes->Add(std::string(1, HourCodes[24 + H]));
    Texts->Add(SysUtils::FormatDateTime(Format, (H * 60 + 30) / 1440.0));
  }
}

}  // namespace uCrossModuleIncludeScheduleShared
