/*
 * Converts between calendar fields and TDateTime day counts, and does calendar arithmetic on them.
 * Encoding checks the fields, turns the date into a day count with DaysFromCivil and joins day and
 * time with Combine. Decoding runs through Split, which rounds to the millisecond, and then
 * CivilFromDays. Differences, comparisons and the smaller Inc* steps work on the linear
 * millisecond count and map back through MillisecondsToDateTime. Month and year steps go back
 * through the calendar fields. Invalid fields, values or overflow raise SysUtils::EConvertError.
 */
#include "VEXAShared/RTL/DateUtils.h"

#include <cmath>
#include <cstdlib>

#include "VEXAShared/RTL/Platform.h"

namespace DateUtils {

namespace {

// Days from 1970-01-01 of a proleptic Gregorian date (H. Hinnant's algorithm).
int64_t DaysFromCivil(int64_t Y, unsigned M, unsigned D) {
  // January and February move to the end of the previous year, so each year starts in March and
  // any leap day is its last day.
  Y -= M <= 2;
  // Eras are 400 years of 146097 days; subtracting 399 makes the division floor for negative
  // years.
  const int64_t Era = (Y >= 0 ? Y : Y - 399) / 400;
  const unsigned Yoe = static_cast<unsigned>(Y - Era * 400);
  // Day of the March-based year: 1 March gives 0, 1 January gives (153*10+2)/5 = 306.
  const unsigned Doy = (153 * (M > 2 ? M - 3 : M + 9) + 2) / 5 + D - 1;
  const unsigned Doe = Yoe * 365 + Yoe / 4 - Yoe / 100 + Doy;
  // Trace for 1970-01-01: Y 1969, Era 4, Yoe 369, Doy 306, Doe 135080, and 4*146097+135080 =
  // 719468, so the result is 0.
  return Era * 146097 + static_cast<int64_t>(Doe) - 719468;
}

void CivilFromDays(int64_t Z, int& Year, int& Month, int& Day) {
  // Z counts days from 1970-01-01; the shift by 719468 moves the origin to 0000-03-01, where the
  // March-based eras start.
  Z += 719468;
  const int64_t Era = (Z >= 0 ? Z : Z - 146096) / 146097;
  const unsigned Doe = static_cast<unsigned>(Z - Era * 146097);
  // Removes the leap days (every 4th year, but not every 100th, except every 400th) before
  // dividing by 365, so Yoe stays in 0..399.
  const unsigned Yoe = (Doe - Doe / 1460 + Doe / 36524 - Doe / 146096) / 365;
  const int64_t Y = static_cast<int64_t>(Yoe) + Era * 400;
  const unsigned Doy = Doe - (365 * Yoe + Yoe / 4 - Yoe / 100);
  const unsigned Mp = (5 * Doy + 2) / 153;
  Day = static_cast<int>(Doy - (153 * Mp + 2) / 5 + 1);
  Month = static_cast<int>(Mp < 10 ? Mp + 3 : Mp - 9);
  // Months 1 and 2 belong to the following calendar year, which undoes the shift made in
  // DaysFromCivil.
  Year = static_cast<int>(Y + (Month <= 2));
}

// The day number (integer part) and the milliseconds into that day, after rounding the value to
// the millisecond: -1.25 is day -1 at 21600000 ms.
void Split(TDateTime Value, int64_t& Day, int64_t& TimeMs) {
  // Far outside the calendar (or not a number) there is no date to speak of.
  if (!(std::fabs(Value) < 1e8)) throw SysUtils::EConvertError("Invalid argument to date decode");
  // The whole value is rounded, not only its fraction, so a fraction that rounds to a full day
  // carries over: 0.9999999 gives Ms 86400000, Day 1, TimeMs 0.
  int64_t Ms = std::llround(Value * static_cast<double>(MSecsPerDay));
  // For -0.25, Ms is -21600000 and Day is 0, so -0.25 and +0.25 land on the same day.
  Day = Ms / MSecsPerDay;  // towards zero
  // The absolute remainder keeps TimeMs in 0..MSecsPerDay-1 for either sign.
  TimeMs = std::llabs(Ms % MSecsPerDay);
}

// A day number with a time of day (0 <= Time < 1) as the runtime stores it.
TDateTime Combine(int64_t Day, double Time) {
  // For negative days the time is subtracted so that the fraction still reads as time of day:
  // Combine(-1, 0.25) is -1.25. Day 0 takes the positive form.
  return Day >= 0 ? static_cast<double>(Day) + Time : static_cast<double>(Day) - Time;
}

int64_t SerialOf(TDateTime Value) {
  int64_t Day, TimeMs;
  // Shares Split's rounding, so a value less than half a millisecond before midnight already
  // counts as the next day.
  Split(Value, Day, TimeMs);
  return Day;
}

int Sign(int64_t V) {
  return V < 0 ? -1 : (V > 0 ? 1 : 0);
}

}  // namespace

// ---- Encoding -----------------------------------------------------------------------------------

bool IsLeapYear(int Year) {
  // 1900 is not a leap year; 2000 is.
  return (Year % 4 == 0) && ((Year % 100 != 0) || (Year % 400 == 0));
}

int DaysInAMonth(int Year, int Month) {
  static const int Days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // An out-of-range month gives 0, and IsValidDate then fails for every Day, since Day must be at
  // least 1.
  if (Month < 1 || Month > 12) return 0;
  return Month == 2 && IsLeapYear(Year) ? 29 : Days[Month - 1];
}

int DaysInAYear(int Year) {
  return IsLeapYear(Year) ? 366 : 365;
}

int DaysInMonth(TDateTime Value) {
  return DaysInAMonth(YearOf(Value), MonthOf(Value));
}

bool IsValidDate(int Year, int Month, int Day) {
  return Year >= 1 && Year <= 9999 && Month >= 1 && Month <= 12 && Day >= 1 &&
         Day <= DaysInAMonth(Year, Month);
}

bool IsValidTime(int Hour, int Min, int Sec, int MSec) {
  return Hour >= 0 && Hour < 24 && Min >= 0 && Min < 60 && Sec >= 0 && Sec < 60 && MSec >= 0 && MSec < 1000;
}

bool TryEncodeDate(int Year, int Month, int Day, TDateTime& Value) {
  if (!IsValidDate(Year, Month, Day)) return false;
  // Adding UnixDateDelta moves the origin from 1970-01-01 to 1899-12-30, so 1970-01-01 encodes as
  // 25569.
  Value = static_cast<double>(DaysFromCivil(Year, unsigned(Month), unsigned(Day)) + UnixDateDelta);
  return true;
}

bool TryEncodeTime(int Hour, int Min, int Sec, int MSec, TDateTime& Value) {
  if (!IsValidTime(Hour, Min, Sec, MSec)) return false;
  // 60LL keeps the sum in 64 bits; 12:00 gives 43200000 / 86400000 = 0.5.
  Value =
      static_cast<double>(((Hour * 60LL + Min) * 60 + Sec) * 1000 + MSec) / static_cast<double>(MSecsPerDay);
  return true;
}

bool TryEncodeDateTime(int Year, int Month, int Day, int Hour, int Min, int Sec, int MSec, TDateTime& Value) {
  TDateTime D, T;
  // Both parts are checked before Value is written, so on false Value is left untouched.
  if (!TryEncodeDate(Year, Month, Day, D) || !TryEncodeTime(Hour, Min, Sec, MSec, T)) return false;
  // D is whole, so the cast is exact; for dates before 1899-12-30, Combine subtracts the time.
  Value = Combine(static_cast<int64_t>(D), T);
  return true;
}

TDateTime EncodeDate(int Year, int Month, int Day) {
  TDateTime V;
  if (!TryEncodeDate(Year, Month, Day, V)) throw SysUtils::EConvertError("Invalid argument to date encode");
  return V;
}

TDateTime EncodeTime(int Hour, int Min, int Sec, int MSec) {
  TDateTime V;
  if (!TryEncodeTime(Hour, Min, Sec, MSec, V))
    throw SysUtils::EConvertError("Invalid argument to time encode");
  return V;
}

TDateTime EncodeDateTime(int Year, int Month, int Day, int Hour, int Min, int Sec, int MSec) {
  TDateTime D = EncodeDate(Year, Month, Day);
  TDateTime T = EncodeTime(Hour, Min, Sec, MSec);
  return Combine(static_cast<int64_t>(D), T);
}

void DecodeDate(TDateTime Value, int& Year, int& Month, int& Day) {
  // SerialOf counts from 1899-12-30; taking away UnixDateDelta gives the 1970-based count that
  // CivilFromDays expects.
  CivilFromDays(SerialOf(Value) - UnixDateDelta, Year, Month, Day);
}

void DecodeTime(TDateTime Value, int& Hour, int& Min, int& Sec, int& MSec) {
  int64_t Day, TimeMs;
  Split(Value, Day, TimeMs);
  // TimeMs is below MSecsPerDay, so Hour stays in 0..23.
  MSec = static_cast<int>(TimeMs % 1000);
  int64_t S = TimeMs / 1000;
  Sec = static_cast<int>(S % 60);
  Min = static_cast<int>(S / 60 % 60);
  Hour = static_cast<int>(S / 3600);
}

void DecodeDateTime(TDateTime Value, int& Year, int& Month, int& Day, int& Hour, int& Min, int& Sec,
                    int& MSec) {
  DecodeDate(Value, Year, Month, Day);
  // Both calls round the same way, so a value that rounds up to midnight gives the next day's date
  // together with 00:00:00.000.
  DecodeTime(Value, Hour, Min, Sec, MSec);
}

bool DecodeDateFully(TDateTime Value, int& Year, int& Month, int& Day, int& DOW) {
  DecodeDate(Value, Year, Month, Day);
  DOW = DayOfWeek(Value);
  return IsLeapYear(Year);
}

// ---- Now ----------------------------------------------------------------------------------------

TDateTime Now() {
  Platform::TSystemTime T = Platform::LocalTimeNow();
  // Any field outside IsValidTime's ranges, such as a second of 60, makes EncodeTime raise
  // EConvertError.
  return EncodeDateTime(T.Year, T.Month, T.Day, T.Hour, T.Minute, T.Second, T.MilliSecond);
}

TDateTime Date() {
  // Date and Time each read the clock only once per call.
  return DateOf(Now());
}
TDateTime Time() {
  return TimeOf(Now());
}

// ---- Parts --------------------------------------------------------------------------------------

int YearOf(TDateTime Value) {
  int Y, M, D;
  DecodeDate(Value, Y, M, D);
  return Y;
}

int MonthOf(TDateTime Value) {
  int Y, M, D;
  DecodeDate(Value, Y, M, D);
  return M;
}

int DayOf(TDateTime Value) {
  int Y, M, D;
  DecodeDate(Value, Y, M, D);
  return D;
}

int HourOf(TDateTime Value) {
  int H, N, S, Ms;
  DecodeTime(Value, H, N, S, Ms);
  return H;
}

int MinuteOf(TDateTime Value) {
  int H, N, S, Ms;
  DecodeTime(Value, H, N, S, Ms);
  return N;
}

int SecondOf(TDateTime Value) {
  int H, N, S, Ms;
  DecodeTime(Value, H, N, S, Ms);
  return S;
}

int MilliSecondOf(TDateTime Value) {
  int H, N, S, Ms;
  DecodeTime(Value, H, N, S, Ms);
  return Ms;
}

int DayOfWeek(TDateTime Value) {
  // Day 0 (1899-12-30) was a Saturday.
  int R = static_cast<int>(((SerialOf(Value) % 7) + 7) % 7);
  return R == 0 ? 7 : R;
}

int DayOfTheWeek(TDateTime Value) {
  int Dow = DayOfWeek(Value);
  // Moves from Sunday-first to Monday-first numbering: Sunday 1 becomes 7, Monday 2 becomes 1.
  return Dow == 1 ? 7 : Dow - 1;
}

int DayOfTheYear(TDateTime Value) {
  int Y, M, D;
  DecodeDate(Value, Y, M, D);
  // Both operands are day numbers on the same line, so this also holds before 1899-12-30.
  return static_cast<int>(SerialOf(Value) - static_cast<int64_t>(EncodeDate(Y, 1, 1))) + 1;
}

int WeekOfTheYear(TDateTime Value, int& Year) {
  // The ISO week belongs to the year of its Thursday.
  int64_t Serial = SerialOf(Value);
  // Thursday of the same Monday-to-Sunday week. Trace: 2021-01-01 is a Friday (ISO 5), so Thursday
  // is 2020-12-31 and Year is 2020; that Thursday is 365 days after 2020-01-01, and 365/7 + 1
  // gives week 53.
  int64_t Thursday = Serial - (DayOfTheWeek(Value) - 1) + 3;
  int M, D;
  CivilFromDays(Thursday - UnixDateDelta, Year, M, D);
  int64_t Jan1 = DaysFromCivil(Year, 1, 1) + UnixDateDelta;
  return static_cast<int>((Thursday - Jan1) / 7) + 1;
}

int WeekOfTheYear(TDateTime Value) {
  int Year;
  return WeekOfTheYear(Value, Year);
}

TDateTime DateOf(TDateTime Value) {
  // The fraction is dropped for negative values too: -1.25 gives -1.0, midnight of 1899-12-29.
  return static_cast<double>(SerialOf(Value));
}

TDateTime TimeOf(TDateTime Value) {
  int64_t Day, TimeMs;
  Split(Value, Day, TimeMs);
  // Never negative, even for a negative input, because TimeMs comes from the absolute remainder.
  return static_cast<double>(TimeMs) / static_cast<double>(MSecsPerDay);
}

TDateTime ComposeDateTime(TDateTime DatePart, TDateTime TimePart) {
  // Combine follows the sign of DatePart's day, so the sign of TimePart never matters.
  return Combine(SerialOf(DatePart), TimeOf(TimePart));
}

// ---- Linear time --------------------------------------------------------------------------------

int64_t DateTimeToMilliseconds(TDateTime Value) {
  int64_t Day, TimeMs;
  Split(Value, Day, TimeMs);
  // For -1.25 (Day -1, TimeMs 21600000) this gives -64800000, which is 18 hours before the origin,
  // so differences measure real elapsed time.
  return Day * MSecsPerDay + TimeMs;
}

TDateTime MillisecondsToDateTime(int64_t Milliseconds) {
  // The correction below turns the truncating division into a floor: -64800000 gives day -1 and
  // 21600000 ms, which maps back to -1.25.
  int64_t Day = Milliseconds / MSecsPerDay;
  int64_t TimeMs = Milliseconds % MSecsPerDay;
  if (TimeMs < 0) {
    Day -= 1;
    TimeMs += MSecsPerDay;
  }
  return Combine(Day, static_cast<double>(TimeMs) / static_cast<double>(MSecsPerDay));
}

int64_t DateTimeToUnix(TDateTime Value) {
  int64_t Ms = DateTimeToMilliseconds(Value) - int64_t(UnixDateDelta) * MSecsPerDay;
  // Division truncates toward zero, so negative counts are rounded down by adding 999: -1 ms gives
  // -1 s, and -1000 ms also gives -1 s.
  return Ms >= 0 ? Ms / 1000 : -((-Ms + 999) / 1000);  // floor
}

TDateTime UnixToDateTime(int64_t Seconds) {
  return MillisecondsToDateTime(Seconds * 1000 + int64_t(UnixDateDelta) * MSecsPerDay);
}

// ---- Arithmetic ---------------------------------------------------------------------------------

TDateTime IncMonth(TDateTime Value, int NumberOfMonths) {
  int Y, M, D;
  DecodeDate(Value, Y, M, D);
  // Counting months from January of year 0 turns the step into integer addition. Trace for
  // 2021-01-31 plus 1: Total 24253, NewYear 2021, NewMonth 2, Last 28, so D is clipped to 28.
  int64_t Total = int64_t(Y) * 12 + (M - 1) + NumberOfMonths;
  // Subtracting 11 makes the division floor when Total is negative.
  int NewYear = static_cast<int>(Total >= 0 ? Total / 12 : (Total - 11) / 12);
  int NewMonth = static_cast<int>(Total - int64_t(NewYear) * 12) + 1;
  int Last = DaysInAMonth(NewYear, NewMonth);
  if (D > Last) D = Last;
  // EncodeDate raises when NewYear leaves 1..9999; TimeOf carries the time of day over.
  return Combine(static_cast<int64_t>(EncodeDate(NewYear, NewMonth, D)), TimeOf(Value));
}

TDateTime IncYear(TDateTime Value, int NumberOfYears) {
  // Goes through IncMonth's clipping, so 29 February plus one year is 28 February.
  return IncMonth(Value, NumberOfYears * 12);
}

TDateTime IncMilliSecond(TDateTime Value, int64_t NumberOfMilliSeconds) {
  int64_t Result;
  // If the int64 sum overflows, EConvertError is raised instead of letting the value wrap.
  if (__builtin_add_overflow(DateTimeToMilliseconds(Value), NumberOfMilliSeconds, &Result))
    throw SysUtils::EConvertError("Invalid argument to date encode");
  return MillisecondsToDateTime(Result);
}

TDateTime IncWeek(TDateTime Value, int NumberOfWeeks) {
  return IncMilliSecond(Value, int64_t(NumberOfWeeks) * 7 * MSecsPerDay);
}
TDateTime IncDay(TDateTime Value, int NumberOfDays) {
  // MSecsPerDay is int64, so the product is computed in 64 bits.
  return IncMilliSecond(Value, NumberOfDays * MSecsPerDay);
}
namespace {
int64_t Scaled(int64_t Count, int64_t Unit) {
  int64_t Result;
  // An overflowing product raises the same error as an invalid encode.
  if (__builtin_mul_overflow(Count, Unit, &Result))
    throw SysUtils::EConvertError("Invalid argument to date encode");
  return Result;
}
}  // namespace

TDateTime IncHour(TDateTime Value, int64_t NumberOfHours) {
  return IncMilliSecond(Value, Scaled(NumberOfHours, 3600000));
}
TDateTime IncMinute(TDateTime Value, int64_t NumberOfMinutes) {
  return IncMilliSecond(Value, Scaled(NumberOfMinutes, 60000));
}
TDateTime IncSecond(TDateTime Value, int64_t NumberOfSeconds) {
  return IncMilliSecond(Value, Scaled(NumberOfSeconds, 1000));
}

int64_t MilliSecondsBetween(TDateTime Now, TDateTime Then) {
  // Taking the absolute value makes the order of the two arguments irrelevant.
  return std::llabs(DateTimeToMilliseconds(Now) - DateTimeToMilliseconds(Then));
}

double DaySpan(TDateTime Now, TDateTime Then) {
  return static_cast<double>(MilliSecondsBetween(Now, Then)) / static_cast<double>(MSecsPerDay);
}

int YearsBetween(TDateTime Now, TDateTime Then) {
  // The span is never negative, so trunc here equals floor.
  return static_cast<int>(std::trunc(DaySpan(Now, Then) / ApproxDaysPerYear));
}

int MonthsBetween(TDateTime Now, TDateTime Then) {
  return static_cast<int>(std::trunc(DaySpan(Now, Then) / ApproxDaysPerMonth));
}

int WeeksBetween(TDateTime Now, TDateTime Then) {
  // Integer division counts only whole weeks.
  return static_cast<int>(MilliSecondsBetween(Now, Then) / (7 * MSecsPerDay));
}

int DaysBetween(TDateTime Now, TDateTime Then) {
  return static_cast<int>(MilliSecondsBetween(Now, Then) / MSecsPerDay);
}

int64_t HoursBetween(TDateTime Now, TDateTime Then) {
  return MilliSecondsBetween(Now, Then) / 3600000;
}
int64_t MinutesBetween(TDateTime Now, TDateTime Then) {
  return MilliSecondsBetween(Now, Then) / 60000;
}
int64_t SecondsBetween(TDateTime Now, TDateTime Then) {
  return MilliSecondsBetween(Now, Then) / 1000;
}

// ---- Boundaries ---------------------------------------------------------------------------------

namespace {
// This is 86399999/86400000. Split rounds it back to 86399999 ms, 23:59:59.999 on the same day,
// and not to the next midnight.
const double LastMilliSecondOfDay = static_cast<double>(MSecsPerDay - 1) / static_cast<double>(MSecsPerDay);
}

TDateTime StartOfTheDay(TDateTime Value) {
  return DateOf(Value);
}
TDateTime EndOfTheDay(TDateTime Value) {
  return Combine(SerialOf(Value), LastMilliSecondOfDay);
}

TDateTime StartOfTheMonth(TDateTime Value) {
  int Y, M, D;
  DecodeDate(Value, Y, M, D);
  // The time of day is dropped, so the result is midnight.
  return EncodeDate(Y, M, 1);
}

TDateTime EndOfTheMonth(TDateTime Value) {
  int Y, M, D;
  DecodeDate(Value, Y, M, D);
  return Combine(static_cast<int64_t>(EncodeDate(Y, M, DaysInAMonth(Y, M))), LastMilliSecondOfDay);
}

TDateTime StartOfTheYear(TDateTime Value) {
  return EncodeDate(YearOf(Value), 1, 1);
}

TDateTime EndOfTheYear(TDateTime Value) {
  return Combine(static_cast<int64_t>(EncodeDate(YearOf(Value), 12, 31)), LastMilliSecondOfDay);
}

TDateTime StartOfTheWeek(TDateTime Value) {
  // Steps back to Monday; the result is a whole serial, so it is midnight.
  return static_cast<double>(SerialOf(Value) - (DayOfTheWeek(Value) - 1));
}

TDateTime EndOfTheWeek(TDateTime Value) {
  // Steps forward to Sunday: a Wednesday (ISO 3) adds 4 days.
  return Combine(SerialOf(Value) + (7 - DayOfTheWeek(Value)), LastMilliSecondOfDay);
}

TDateTime RecodeTime(TDateTime Value, int Hour, int Min, int Sec, int MSec) {
  int H, N, S, Ms;
  DecodeTime(Value, H, N, S, Ms);
  // 65535 is above every valid hour, minute, second and millisecond, so the marker cannot be
  // mistaken for a real field.
  if (Hour != RecodeLeaveFieldAsIs) H = Hour;
  if (Min != RecodeLeaveFieldAsIs) N = Min;
  if (Sec != RecodeLeaveFieldAsIs) S = Sec;
  if (MSec != RecodeLeaveFieldAsIs) Ms = MSec;
  // EncodeTime checks the merged fields, so Hour 24 raises. Combine keeps the day and its sign.
  return Combine(SerialOf(Value), EncodeTime(H, N, S, Ms));
}

TDateTime RecodeDate(TDateTime Value, int Year, int Month, int Day) {
  int Y, M, D;
  DecodeDate(Value, Y, M, D);
  if (Year != RecodeLeaveFieldAsIs) Y = Year;
  if (Month != RecodeLeaveFieldAsIs) M = Month;
  if (Day != RecodeLeaveFieldAsIs) D = Day;
  // EncodeDate rejects impossible dates such as 31 in a 30-day month; unlike IncMonth, nothing is
  // clipped.
  return Combine(static_cast<int64_t>(EncodeDate(Y, M, D)), TimeOf(Value));
}

// ---- Comparison ---------------------------------------------------------------------------------

int CompareDate(TDateTime A, TDateTime B) {
  // Only the rounded day numbers are compared, so two times on the same day give 0.
  return Sign(SerialOf(A) - SerialOf(B));
}

int CompareDateTime(TDateTime A, TDateTime B) {
  int64_t Diff = DateTimeToMilliseconds(A) - DateTimeToMilliseconds(B);
  return Sign(Diff);
}

int CompareTime(TDateTime A, TDateTime B) {
  int64_t DA, TA, DB, TB;
  Split(A, DA, TA);
  Split(B, DB, TB);
  // Only the time of day is compared and the days are ignored, so -0.25 and 0.25 (both 06:00) are
  // equal.
  return Sign(TA - TB);
}

bool SameDate(TDateTime A, TDateTime B) {
  return CompareDate(A, B) == 0;
}
bool SameDateTime(TDateTime A, TDateTime B) {
  return CompareDateTime(A, B) == 0;
}

}  // namespace DateUtils
