/*
 * Converts weekday flags between a seven-flag array and stored bits, copies and sorts scheduled
 * items, and finds a column by date and resource. It also decides whether a recurring event or
 * slot falls on a date. RecursOnDay first applies the optional date range and the one-letter kind,
 * then runs a test for that kind. Each test rejects an interval of 0 or less before dividing by
 * it, so no setting can divide by zero.
 */
#include "domain/uAppointmentInclude.h"

#include <cmath>

#include "VEXAShared/RTL/DateUtils.h"

namespace uAppointmentInclude {

int OnDayArrayToBits(const TOnDayArray& Days) {
  int Bits = 0;
  for (int I = 0; I < 7; ++I)
    if (Days[size_t(I)]) Bits |= 1 << I;
  return Bits;
}

// Only bits 0 to 6 are read, so higher bits in a stored value are ignored; 34 gives back Monday
// and Friday.
TOnDayArray OnDayBitsToArray(int Bits) {
  TOnDayArray Days{};
  for (int I = 0; I < 7; ++I) Days[size_t(I)] = (Bits & (1 << I)) != 0;
  return Days;
}

void TScheduledItem::Assign(const TScheduledItem& Source) {
  Description = Source.Description;
  StartTime = Source.StartTime;
  EndTime = Source.EndTime;
  PatientID = Source.PatientID;
  PatientName = Source.PatientName;
  PhoneNumberID = Source.PhoneNumberID;
  PatientSex = Source.PatientSex;
  BirthDate = Source.BirthDate;
  ReasonForAppointment = Source.ReasonForAppointment;
  Insurance.Assign(Source.Insurance);
  Balance = Source.Balance;
  ReferDoctorID = Source.ReferDoctorID;
  BackgroundColor = Source.BackgroundColor;
  TextColor = Source.TextColor;
  AppointmentStatus = Source.AppointmentStatus;
  AppointmentTypeID = Source.AppointmentTypeID;
}

void TScheduledItemList::SortByStartTime() {
  Sort([](const TScheduledItem* A, const TScheduledItem* B) { return A->StartTime < B->StartTime; });
}

TAppointmentGroup* TAppointmentGroupList::FindGroup(TDateTime ADate, int ResourceID) const {
  for (TAppointmentGroup* G : *this)
    if (G->ColumnDate == ADate && G->Resource.ResourceID == ResourceID) return G;
  return nullptr;
}

namespace {

// Whole days between two dates, order ignored (the fraction of a day is dropped).
int WholeDays(TDateTime A, TDateTime B) { return static_cast<int>(std::trunc(std::fabs(A - B))); }

int AbsInt(int V) { return V < 0 ? -V : V; }

}  // namespace

bool RecursOnDay(TDateTime StartDate, TDateTime EndDate, std::string_view EventType, const TOnDayArray& Days,
                 int DayNum, int DayQualifier, int WeekNum, int MonthNum, int YearInterval, TDateTime ADate) {
  if (StartDate != 0 && ADate < StartDate) return false;
  if (EndDate != 0 && ADate > EndDate) return false;
  if (EventType.size() != 1) return false;

  switch (EventType[0]) {
    case 'A':
      return ADate == StartDate;

    case 'B':
      if (DayNum <= 0) return false;
      // With DayNum 3 and a Monday start, Thursday (3 days) and the next Sunday (6 days) match,
      // but Friday (4 days) does not.
      return WholeDays(StartDate, ADate) % DayNum == 0;

    case 'C': {
      if (WeekNum <= 0) return false;
      // Both dates move to the Monday of their week; a Sunday moves on to the next Monday.
      int ADow = DateUtils::DayOfWeek(ADate);
      // A Wednesday start (DayOfWeek 4) moves back two days. With WeekNum 2, the start week and
      // every second week after it pass. Days[ADow - 1] then picks that weekday's flag, index 0
      // being Sunday.
      TDateTime StartMonday = StartDate + (2 - DateUtils::DayOfWeek(StartDate));
      TDateTime AMonday = ADate + (2 - ADow);
      if ((WholeDays(StartMonday, AMonday) / 7) % WeekNum != 0) return false;
      return Days[size_t(ADow - 1)];
    }

    case 'D': {
      if (MonthNum <= 0) return false;
      int SY, SM, SD, AY, AM, AD;
      DateUtils::DecodeDate(StartDate, SY, SM, SD);
      DateUtils::DecodeDate(ADate, AY, AM, AD);
      // Calendar months: every 2 months from January is March, May, ... whatever their lengths.
      int Months = AbsInt(12 * (AY - SY) + (AM - SM));
      if (Months % MonthNum != 0) return false;
      return AD == DayNum;
    }

    case 'F': {
      if (MonthNum <= 0) return false;
      int SY, SM, SD, AY, AM, AD;
      DateUtils::DecodeDate(StartDate, SY, SM, SD);
      DateUtils::DecodeDate(ADate, AY, AM, AD);
      // Counted from the 1st of the start month to the 20th of ADate's month in average months,
      // which lands on the calendar month difference.
      TDateTime FirstOfStart = DateUtils::EncodeDate(SY, SM, 1);
      TDateTime TwentiethOfA = DateUtils::EncodeDate(AY, AM, 20);
      // For a start on 15 January 2024 and ADate in March 2024, 1 January to 20 March is 79 days,
      // and 79 / 30.4375 = 2.59, so M = 2. In the start month itself M is 0, and the SM == AM case
      // admits it.
      int M = static_cast<int>(std::trunc(std::fabs(TwentiethOfA - FirstOfStart) / 30.4375));
      if (!((M > 0 && M % MonthNum == 0) || (M == 0 && SM == AM))) return false;
      if (DateUtils::DayOfWeek(ADate) - 1 != DayNum) return false;
      // Days 1 to 7 are occurrence 1, days 8 to 14 occurrence 2, and days 29 to 31 occurrence 5;
      // the 15th gives 14 / 7 + 1 = 3.
      int Occurrence = (AD - 1) / 7 + 1;
      switch (DayQualifier) {
        case 1:
        case 2:
        case 3:
        case 4: return Occurrence == DayQualifier;
        case 7: return Occurrence == 5;                                   // Every Fifth
        case 5: return DateUtils::MonthOf(ADate + 7) != AM;               // Every Last
        case 6: return true;                                              // Every
        default: return false;
      }
    }

    case 'E': {
      if (YearInterval <= 0) return false;
      int SY, SM, SD, AY, AM, AD;
      DateUtils::DecodeDate(StartDate, SY, SM, SD);
      DateUtils::DecodeDate(ADate, AY, AM, AD);
      // With YearInterval 2, a start in 2023 passes 2025 but not 2024, and then only on month
      // MonthNum, day DayNum.
      if (AbsInt(AY - SY) % YearInterval != 0) return false;
      return AD == DayNum && AM == MonthNum;
    }

    default:
      return false;
  }
}

}  // namespace uAppointmentInclude
