#pragma once
// Dates and times: ISO 8601 text with a whole-hour UTC offset, local time against UTC, calendar
// boundaries (week, month, quarter, year), work days and a fixed day-of-year number.
// Date-times are System::TDateTime values (days since 1899-12-30, fraction = time of day).
// Everything is stateless except the three value classes, which hold one parsed ISO 8601 value
// and belong to their creator. Parsing errors leave a value partly updated: fields are set as
// they are read.

#include <cstdint>
#include <string>

#include "VEXAShared/RTL/System.h"

namespace VEXA::DateTime::Lib {

using System::TDateTime;

enum TVEXAISO8601DateType : int { dtYearMonthDay, dtYearMonth, dtYear, dtEmpty };
enum TVEXAISO8601TimeType : int { ttHourMinSecMS, ttHourMinSec, ttHourMin, ttHour, ttEmpty };
enum TVEXAISO8601DateTimeType : int { dttDateTime, dttDate, dttTime, dttEmpty };

// A UTC offset is a signed number of whole hours or one of these special values.
struct TVEXAISO8601DateTimeUTCOffsetConsts {
  static constexpr int32_t SystemDefault = 1000;  // no offset given
  static constexpr int32_t UTC = 0;
  static constexpr int32_t Invalid = 1001;
};

// A calendar date, or a year and month, or a year. Reading fills missing parts with 1.
class TVEXAISO8601Date {
 public:
  TVEXAISO8601DateType DateType = dtYearMonthDay;
  uint16_t Year = 0;
  uint16_t Month = 0;
  uint16_t Day = 0;

  // Type dtYearMonthDay, fields from the date of aDateTime.
  void SetAsDateTime(TDateTime aDateTime);
  // Midnight of Year-Month-Day; EConvertError when that is no date.
  TDateTime GetAsDateTime() const;
  // "yyyy-mm-dd" / "yyyymmdd", "yyyy-mm" / "yyyymm", "yyyy", or "" for dtEmpty.
  std::string GetAsISO8601(bool SuppressDelimiters = false) const;
  // Dashes are ignored; the length alone decides: 4 digits a year, 6 a year and month, 8 a full
  // date. Any other length raises "Unknown date format: <text>"; non-digits raise EConvertError.
  void SetAsISO8601(const std::string& ISO8601);
};

// A time of day with an optional UTC offset in whole hours.
class TVEXAISO8601Time {
 public:
  TVEXAISO8601TimeType TimeType = ttHourMinSecMS;
  uint16_t Hour = 0;
  uint16_t Minute = 0;
  uint16_t Second = 0;
  uint16_t MilliSec = 0;

  int32_t UTCOffset() const { return FUTCOffset; }
  void SetUTCOffset(int32_t Value) { FUTCOffset = Value; }

  // Fields from the time of day of aDateTime; ttHourMinSecMS when IncludeMS, else ttHourMinSec.
  void SetAsDateTime(TDateTime aDateTime, int32_t aUTCOffset, bool IncludeMS);
  // The time of day of the four fields; EConvertError when they are no time.
  TDateTime GetAsDateTime() const;
  // "hh:nn:ss.t" (t = tenths of a second), "hh:nn:ss", "hh:nn", "hh" or "" (delimiters ":" left
  // out when suppressed); then, with IncludeUTCOffset, "Z" for UTC or "+hh:00" / "-hh:00" (no ":"
  // when suppressed), nothing for SystemDefault and Invalid.
  std::string GetAsISO8601(bool SuppressDelimiters = false, bool IncludeUTCOffset = true) const;
  // Colons are ignored. A final "Z" means UTC; otherwise the first "+" (else the first "-")
  // starts the offset: one or two digits are whole hours ("+05"), more are hours and minutes
  // ("-0330" is -3; the minutes are dropped). Then 2, 4, 6 or 8 characters ("hhnnss.t") give the
  // type; anything else raises "Unknown date format: <text>".
  void SetAsISO8601(const std::string& ISO8601);

 private:
  int32_t FUTCOffset = TVEXAISO8601DateTimeUTCOffsetConsts::SystemDefault;
};

// A date, a time, or both.
class TVEXAISO8601DateTime {
 public:
  TVEXAISO8601DateTimeType DateTimeType = dttDateTime;
  TVEXAISO8601Date Date;
  TVEXAISO8601Time Time;

  // The date is included when forced or the day part of aDateTime is not 0, the time when forced
  // or the time of day is not 0; the type follows from what is included.
  void SetAsDateTime(TDateTime aDateTime, int32_t aUTCOffset, bool ForceIncludeDate, bool ForceIncludeTime,
                     bool IncludeMS);
  // Date + time by DateTimeType; 0 for dttEmpty.
  TDateTime GetAsDateTime() const;
  // Date text + "T" (left out when delimiters are suppressed) + time text, by DateTimeType.
  std::string GetAsISO8601(bool SuppressDelimiters = false, bool IncludeUTCOffset = true) const;
  // Reads back every text GetAsISO8601 writes with delimiters, and without delimiters whenever
  // the text says which parts it has (see the .cpp for the rules).
  void SetAsISO8601(const std::string& ISO8601);
};

class VEXADateTimeLib {
 public:
  // The value as written by TVEXAISO8601DateTime after SetAsDateTime(aDateTime, aUTCOffset,
  // false, false, false): with delimiters and offset. The parts written follow the value (a
  // zero time of day writes the date only); aType does not change that.
  static std::string DateTimeToISO8601(TDateTime aDateTime, TVEXAISO8601DateTimeType aType,
                                       int32_t aUTCOffset);
  // The parsed value; an offset in the text is read but not applied.
  static TDateTime ISO8601ToDateTime(const std::string& ISO8601);

  // Local now moved by the local offset in whole hours.
  static TDateTime CurrentUTCDateTime();
  // The system's UTC clock, with milliseconds.
  static TDateTime CurrentUTCTimeEx();
  // CurrentUTCDateTime written with the UTC offset, so the text ends in "Z".
  static std::string CurrentUTCDateTimeToISO8601(TVEXAISO8601DateTimeType aType);

  // The local offset from UTC now, in whole hours (fraction dropped: +5:30 is 5), from the
  // system time zone (TZ honoured). Both classic entry points give the same answer here.
  static int32_t LocalTimeZoneUTCOffsetAutoDetectOSVer();
  static int32_t LocalTimeZoneUTCOffsetVistaPlus();
  static int32_t LocalTimeZoneUTCOffsetXP2003();
  // The zone's name in force now (the daylight name while daylight time is in effect), at most
  // 32 characters; "" when the system cannot say.
  static std::string LocalTimeZoneName();

  // aDateTime minus / plus aUTCOffset hours; without an offset (or with SystemDefault) the local
  // one.
  static TDateTime LocalDateTimeToUTC(TDateTime aDateTime);
  static TDateTime LocalDateTimeToUTC(TDateTime aDateTime, int32_t aUTCOffset);
  static TDateTime UTCDateTimeToLocal(TDateTime aDateTime);
  static TDateTime UTCDateTimeToLocal(TDateTime aDateTime, int32_t aUTCOffset);

  static int64_t HoursToMS(int64_t N);
  static int64_t MinutesToMS(int64_t N);
  static int64_t SecondsToMS(int64_t N);

  // Days from 1 January (0) to the date, counted as in a leap year: every calendar day has the
  // same number in every year (28 February 58, 1 March 60, 31 December 365).
  static int DateInteger(TDateTime aDate);
  // Monday to Friday between the two dates, both ends included, order ignored.
  static int WorkDaysBetween(TDateTime aStart, TDateTime aEnd);

  // The Sunday on or before / the Saturday on or after, keeping the time of day.
  static TDateTime WeekStartDate(TDateTime aDate);
  static TDateTime WeekEndDate(TDateTime aDate);
  // First / last day of the month, midnight.
  static TDateTime MonthStartDate(TDateTime aDate);
  static TDateTime MonthEndDate(TDateTime aDate);
  // 1 for months 1-3 ... 4 for 10-12; 0 for a number that is no month.
  static int QuarterOfMonth(int aMonth);
  // 1, 4, 7, 10 / 3, 6, 9, 12. Another quarter raises "Quarter must be one of: 1, 2, 3, 4" /
  // "AQuarter must be one of: 1, 2, 3, 4".
  static int QuarterStartMonth(int aQuarter);
  static int QuarterEndMonth(int aQuarter);
  // First day of the quarter's first month / last day of its last month, midnight.
  static TDateTime QuarterStartDate(TDateTime aDate);
  static TDateTime QuarterEndDate(TDateTime aDate);
  // 1 January / 31 December of the year, midnight.
  static TDateTime YearStartDate(TDateTime aDate);
  static TDateTime YearEndDate(TDateTime aDate);
};

}  // namespace VEXA::DateTime::Lib
