#pragma once
// Calendar arithmetic on System::TDateTime (days since 1899-12-30, fraction = time of day).
//
// Before 1899-12-30 the value is negative: its integer part (towards zero) is the day and the
// fraction, taken without its sign, is still the time of day. 1899-12-29 06:00 is -1.25, and
// -0.25 is 1899-12-30 06:00 like +0.25. Every function here reads and writes values that way,
// and the Inc*/…Between functions work on the real instants, so they are right across 1899-12-30.
// Years 1 to 9999 of the proleptic Gregorian calendar.

#include <cstdint>

#include "VEXAShared/RTL/SysUtils.h"
#include "VEXAShared/RTL/System.h"

namespace DateUtils {

using System::TDateTime;

constexpr int HoursPerDay = 24;
constexpr int MinsPerDay = 24 * 60;
constexpr int SecsPerDay = 24 * 60 * 60;
constexpr int64_t MSecsPerDay = 24LL * 60 * 60 * 1000;
// Days from 0001-01-01 to 1899-12-30 plus one, as the runtime counts its time stamps.
constexpr int DateDelta = 693594;
// Days from 1899-12-30 to 1970-01-01.
constexpr int UnixDateDelta = 25569;
constexpr double ApproxDaysPerMonth = 30.4375;
constexpr double ApproxDaysPerYear = 365.25;
// Pass to RecodeTime/RecodeDate to keep a field.
constexpr int RecodeLeaveFieldAsIs = 65535;

// ---- Encoding -----------------------------------------------------------------------------------
// Raise EConvertError "Invalid argument to date encode" / "Invalid argument to time encode".
TDateTime EncodeDate(int Year, int Month, int Day);
TDateTime EncodeTime(int Hour, int Min, int Sec, int MSec);
TDateTime EncodeDateTime(int Year, int Month, int Day, int Hour, int Min, int Sec, int MSec);
bool TryEncodeDate(int Year, int Month, int Day, TDateTime& Value);
bool TryEncodeTime(int Hour, int Min, int Sec, int MSec, TDateTime& Value);
bool TryEncodeDateTime(int Year, int Month, int Day, int Hour, int Min, int Sec, int MSec, TDateTime& Value);

// Values are rounded to the millisecond before decoding (23:59:59.9996 is the next day 00:00).
// NaN, infinities and values beyond 1E8 days raise EConvertError "Invalid argument to date decode",
// here and in every function below that reads a TDateTime.
void DecodeDate(TDateTime Value, int& Year, int& Month, int& Day);
void DecodeTime(TDateTime Value, int& Hour, int& Min, int& Sec, int& MSec);
void DecodeDateTime(TDateTime Value, int& Year, int& Month, int& Day, int& Hour, int& Min, int& Sec,
                    int& MSec);
// DOW 1 = Sunday .. 7; returns whether the year is a leap year.
bool DecodeDateFully(TDateTime Value, int& Year, int& Month, int& Day, int& DOW);

bool IsValidDate(int Year, int Month, int Day);
bool IsValidTime(int Hour, int Min, int Sec, int MSec);
bool IsLeapYear(int Year);
int DaysInAMonth(int Year, int Month);
int DaysInAYear(int Year);
int DaysInMonth(TDateTime Value);

// ---- Now ----------------------------------------------------------------------------------------
// Local time of the system time zone (TZ honoured).
TDateTime Now();
TDateTime Date();
TDateTime Time();

// ---- Parts --------------------------------------------------------------------------------------
int YearOf(TDateTime Value);
int MonthOf(TDateTime Value);
int DayOf(TDateTime Value);
int HourOf(TDateTime Value);
int MinuteOf(TDateTime Value);
int SecondOf(TDateTime Value);
int MilliSecondOf(TDateTime Value);
// 1 = Sunday .. 7 = Saturday.
int DayOfWeek(TDateTime Value);
// ISO: 1 = Monday .. 7 = Sunday.
int DayOfTheWeek(TDateTime Value);
// 1 for 1 January.
int DayOfTheYear(TDateTime Value);
// ISO 8601 week (1..53); the week belongs to the year of its Thursday, given in Year.
int WeekOfTheYear(TDateTime Value);
int WeekOfTheYear(TDateTime Value, int& Year);

// The date at midnight / the time of day (always 0 <= TimeOf < 1).
TDateTime DateOf(TDateTime Value);
TDateTime TimeOf(TDateTime Value);
// The date of DatePart with the time of day of TimePart.
TDateTime ComposeDateTime(TDateTime DatePart, TDateTime TimePart);

// ---- Arithmetic ---------------------------------------------------------------------------------
// Adds months keeping the time; the day is clipped to the end of the target month
// (31 January + 1 month = 28/29 February).
TDateTime IncMonth(TDateTime Value, int NumberOfMonths = 1);
TDateTime IncYear(TDateTime Value, int NumberOfYears = 1);
TDateTime IncWeek(TDateTime Value, int NumberOfWeeks = 1);
TDateTime IncDay(TDateTime Value, int NumberOfDays = 1);
TDateTime IncHour(TDateTime Value, int64_t NumberOfHours = 1);
TDateTime IncMinute(TDateTime Value, int64_t NumberOfMinutes = 1);
TDateTime IncSecond(TDateTime Value, int64_t NumberOfSeconds = 1);
TDateTime IncMilliSecond(TDateTime Value, int64_t NumberOfMilliSeconds = 1);

// Whole units between two instants, order ignored. The product relies on the runtime's
// approximate month and year: YearsBetween = trunc(days / 365.25), MonthsBetween =
// trunc(days / 30.4375), with days the exact distance including the time of day; so 2020-01-01 to
// 2021-01-01 (366 days) is 1 year, 2021-01-01 to 2022-01-01 (365 days) is 0 years, and 31 days
// can be 1 month while 30 days is 0. The smaller units are exact counts of whole units.
int YearsBetween(TDateTime Now, TDateTime Then);
int MonthsBetween(TDateTime Now, TDateTime Then);
int WeeksBetween(TDateTime Now, TDateTime Then);
int DaysBetween(TDateTime Now, TDateTime Then);
int64_t HoursBetween(TDateTime Now, TDateTime Then);
int64_t MinutesBetween(TDateTime Now, TDateTime Then);
int64_t SecondsBetween(TDateTime Now, TDateTime Then);
int64_t MilliSecondsBetween(TDateTime Now, TDateTime Then);
// The exact distance in days (non-negative).
double DaySpan(TDateTime Now, TDateTime Then);

// ---- Boundaries ---------------------------------------------------------------------------------
TDateTime StartOfTheDay(TDateTime Value);
TDateTime EndOfTheDay(TDateTime Value);  // 23:59:59.999
TDateTime StartOfTheMonth(TDateTime Value);
TDateTime EndOfTheMonth(TDateTime Value);
TDateTime StartOfTheYear(TDateTime Value);
TDateTime EndOfTheYear(TDateTime Value);
// ISO weeks: Monday 00:00 .. Sunday 23:59:59.999.
TDateTime StartOfTheWeek(TDateTime Value);
TDateTime EndOfTheWeek(TDateTime Value);

// Replaces the given fields; RecodeLeaveFieldAsIs keeps one. Raises EConvertError when the result
// is not a valid date or time.
TDateTime RecodeTime(TDateTime Value, int Hour, int Min, int Sec, int MSec);
TDateTime RecodeDate(TDateTime Value, int Year, int Month, int Day);

// ---- Comparison ---------------------------------------------------------------------------------
// -1, 0, 1. CompareDate looks at the day only; CompareDateTime treats values that round to the
// same millisecond as equal.
int CompareDate(TDateTime A, TDateTime B);
int CompareDateTime(TDateTime A, TDateTime B);
int CompareTime(TDateTime A, TDateTime B);
bool SameDate(TDateTime A, TDateTime B);
bool SameDateTime(TDateTime A, TDateTime B);

// ---- Linear time --------------------------------------------------------------------------------
// Milliseconds since 1899-12-30 00:00 (negative before), and back: the one true line on which
// the arithmetic above works.
int64_t DateTimeToMilliseconds(TDateTime Value);
TDateTime MillisecondsToDateTime(int64_t Milliseconds);
// Seconds since 1970-01-01 00:00 (no time zone involved).
int64_t DateTimeToUnix(TDateTime Value);
TDateTime UnixToDateTime(int64_t Seconds);

}  // namespace DateUtils
