/*
 * Tests the date library's serial numbers, where 1899-12-30 is day 0 and the fractional part is
 * the time of day even when the serial is negative. The helpers decode a value into all seven
 * fields and check every one of them, so most tests check encoding and decoding together. The
 * cases cover known serials, round trips over the whole range from 1/1/1 to 9999/12/31, and the
 * exact messages for invalid arguments. They also cover calendar facts, increments across 1899,
 * the "between" functions, period boundaries, recoding, comparison, the clock and Unix time.
 * Values outside any calendar must raise EConvertError.
 */
#include "VEXAShared/RTL/DateUtils.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace DateUtils;

namespace {

// Holds the seven integers in the order DecodeDateTime writes them, so that one call fills the
// whole set.
struct TParts {
  int Y, M, D, H, N, S, Ms;
};

TParts Parts(TDateTime V) {
  TParts P;
  DecodeDateTime(V, P.Y, P.M, P.D, P.H, P.N, P.S, P.Ms);
  return P;
}

// The time arguments default to midnight, so a date-only check also asserts that the time part is
// exactly zero.
void ExpectParts(TDateTime V, int Y, int M, int D, int H = 0, int N = 0, int S = 0, int Ms = 0) {
  TParts P = Parts(V);
  EXPECT_EQ(P.Y, Y);
  EXPECT_EQ(P.M, M);
  EXPECT_EQ(P.D, D);
  EXPECT_EQ(P.H, H);
  EXPECT_EQ(P.N, N);
  EXPECT_EQ(P.S, S);
  EXPECT_EQ(P.Ms, Ms);
}

}  // namespace

TEST(RTLDateUtils, DaySerialsOfKnownDates) {
  struct Case {
    int Y, M, D;
    double Serial;
  };
  // Day 0 is 1899-12-30, so 1900-01-01 is 2 and 1899-12-29 is -1. The first and last rows are the
  // ends of the supported range, 1/1/1 and 9999/12/31.
  const Case Cases[] = {{1, 1, 1, -693593},   {1850, 1, 1, -18260}, {1899, 12, 29, -1},
                        {1899, 12, 30, 0},    {1899, 12, 31, 1},    {1900, 1, 1, 2},
                        {2000, 2, 29, 36585}, {3000, 1, 1, 401769}, {9999, 12, 31, 2958465}};
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Serial);
    EXPECT_EQ(EncodeDate(C.Y, C.M, C.D), C.Serial);
    ExpectParts(C.Serial, C.Y, C.M, C.D);
  }
}

TEST(RTLDateUtils, BeforeDecember1899TheFractionIsStillTheTimeOfDay) {
  // Encoding.
  EXPECT_EQ(EncodeDateTime(1899, 12, 29, 6, 0, 0, 0), -1.25);
  EXPECT_EQ(EncodeDateTime(1850, 1, 1, 18, 0, 0, 0), -18260.75);
  EXPECT_EQ(EncodeDateTime(1899, 12, 30, 6, 0, 0, 0), 0.25);
  // Decoding.
  ExpectParts(-1.25, 1899, 12, 29, 6);
  ExpectParts(-18260.75, 1850, 1, 1, 18);
  ExpectParts(-0.25, 1899, 12, 30, 6);  // the integer part is 0: the same day as +0.25
  // DateOf truncates toward zero, to -1. TimeOf returns the fraction as a positive 0.25 rather
  // than -0.25.
  EXPECT_EQ(DateOf(-1.25), -1.0);
  EXPECT_EQ(TimeOf(-1.25), 0.25);
  EXPECT_EQ(TimeOf(1.75), 0.75);
}

TEST(RTLDateUtils, EncodeDecodeRoundTripsBothWays) {
  // The prime step of 9973 days walks from the first serial to the last in roughly 365 stops. It
  // lands on many different months and years without testing every day.
  for (int Day = -693593; Day <= 2958465; Day += 9973) {
    // Midnight, one millisecond, 06:00, noon and the last millisecond of the day are tried on each
    // chosen day.
    for (int Ms : {0, 1, 21600000, 43200000, 86399999}) {
      // Splits the milliseconds into clock fields. For example, 86399999 gives H=23, N=59, S=59,
      // Z=999.
      int H = Ms / 3600000, N = Ms / 60000 % 60, S = Ms / 1000 % 60, Z = Ms % 1000;
      int Y, M, D;
      DecodeDate(Day, Y, M, D);
      TDateTime V = EncodeDateTime(Y, M, D, H, N, S, Z);
      SCOPED_TRACE(testing::Message() << Y << "-" << M << "-" << D << " +" << Ms);
      // Truncation has to recover the day for both signs, because the fraction is always added
      // away from zero, toward the time of day.
      EXPECT_EQ(std::trunc(V), Day);
      ExpectParts(V, Y, M, D, H, N, S, Z);
    }
  }
  // The last day of every month in leap and common years, including 1900, exercises month lengths
  // on both sides of day 0.
  for (int Y : {1850, 1899, 1900, 2000, 2024, 3000}) {
    for (int M = 1; M <= 12; ++M) {
      TDateTime V = EncodeDateTime(Y, M, DaysInAMonth(Y, M), 13, 14, 15, 16);
      SCOPED_TRACE(testing::Message() << Y << "-" << M);
      ExpectParts(V, Y, M, DaysInAMonth(Y, M), 13, 14, 15, 16);
    }
  }
}

TEST(RTLDateUtils, InvalidArgumentsRaiseWithTheRuntimeMessages) {
  const int BadDates[][3] = {{2021, 2, 29}, {0, 1, 1},    {10000, 1, 1}, {2021, 13, 1},
                             {2021, 0, 1},  {2021, 1, 0}, {2021, 4, 31}};
  for (const auto& B : BadDates) {
    SCOPED_TRACE(testing::Message() << B[0] << "-" << B[1] << "-" << B[2]);
    // The sentinel 7 checks that a failed TryEncodeDate leaves its output parameter untouched.
    TDateTime V = 7;
    EXPECT_FALSE(TryEncodeDate(B[0], B[1], B[2], V));
    EXPECT_EQ(V, 7);
    EXPECT_FALSE(IsValidDate(B[0], B[1], B[2]));
    try {
      EncodeDate(B[0], B[1], B[2]);
      ADD_FAILURE() << "no exception";
    } catch (const SysUtils::EConvertError& E) {
      EXPECT_EQ(E.Message(), "Invalid argument to date encode");
    }
  }
  // Each entry puts one field just past its range, or below zero.
  const int BadTimes[][4] = {{24, 0, 0, 0}, {0, 60, 0, 0}, {0, 0, 60, 0}, {0, 0, 0, 1000}, {-1, 0, 0, 0}};
  for (const auto& B : BadTimes) {
    SCOPED_TRACE(testing::Message() << B[0] << ":" << B[1] << ":" << B[2] << "." << B[3]);
    TDateTime V;
    EXPECT_FALSE(TryEncodeTime(B[0], B[1], B[2], B[3], V));
    try {
      EncodeTime(B[0], B[1], B[2], B[3]);
      ADD_FAILURE() << "no exception";
    } catch (const SysUtils::EConvertError& E) {
      EXPECT_EQ(E.Message(), "Invalid argument to time encode");
    }
  }
  // An hour that is out of range inside EncodeDateTime raises the same exception type as
  // EncodeTime.
  EXPECT_THROW(EncodeDateTime(2021, 1, 1, 25, 0, 0, 0), SysUtils::EConvertError);
}

TEST(RTLDateUtils, CalendarFacts) {
  EXPECT_TRUE(IsLeapYear(2000));
  EXPECT_FALSE(IsLeapYear(1900));
  EXPECT_TRUE(IsLeapYear(2024));
  EXPECT_FALSE(IsLeapYear(2023));
  EXPECT_EQ(DaysInAMonth(2024, 2), 29);
  EXPECT_EQ(DaysInAMonth(2023, 2), 28);
  EXPECT_EQ(DaysInAMonth(2021, 4), 30);
  EXPECT_EQ(DaysInAYear(2024), 366);
  EXPECT_EQ(DaysInAYear(1900), 365);

  struct Case {
    TDateTime Value;
    int DayOfWeek, IsoDay, DayOfYear, IsoWeek, IsoYear;
  };
  // DayOfWeek counts Sunday as 1, and DayOfTheWeek counts Monday as 1. The ISO week year can
  // differ from the calendar year: 2021-01-03 is in week 53 of 2020, and 2024-12-30 is in week 1
  // of 2025.
  const Case Cases[] = {
      {EncodeDate(1899, 12, 30), 7, 6, 364, 52, 1899}, {-1.25, 6, 5, 363, 52, 1899},  // Friday 1899-12-29
      {EncodeDate(2021, 3, 7), 1, 7, 66, 9, 2021},     {EncodeDate(2021, 1, 3), 1, 7, 3, 53, 2020},
      {EncodeDate(2021, 1, 4), 2, 1, 4, 1, 2021},      {EncodeDate(2020, 12, 31), 5, 4, 366, 53, 2020},
      {EncodeDate(2024, 12, 30), 2, 1, 365, 1, 2025},  {EncodeDate(1850, 1, 1), 3, 2, 1, 1, 1850},
      {EncodeDate(1850, 12, 31), 3, 2, 365, 1, 1851},  {EncodeDate(3000, 1, 1), 4, 3, 1, 1, 3000},
      {EncodeDate(3000, 12, 31), 4, 3, 365, 1, 3001},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Value);
    EXPECT_EQ(DayOfWeek(C.Value), C.DayOfWeek);
    EXPECT_EQ(DayOfTheWeek(C.Value), C.IsoDay);
    EXPECT_EQ(DayOfTheYear(C.Value), C.DayOfYear);
    int Year = 0;
    EXPECT_EQ(WeekOfTheYear(C.Value, Year), C.IsoWeek);
    EXPECT_EQ(Year, C.IsoYear);
  }
  int Y, M, D, Dow;
  EXPECT_TRUE(DecodeDateFully(EncodeDate(2024, 2, 29), Y, M, D, Dow));
  // DecodeDateFully reports the day of the week on the Sunday-is-1 scale.
  EXPECT_EQ(Dow, 5);  // Thursday
}

// When the target month is shorter, the day is clipped to its last day, and the time of day is
// kept. For example, 1899-11-30 06:00 plus one month is 1899-12-30 06:00, which is 0.25.
TEST(RTLDateUtils, IncMonthClipsTheDayAndKeepsTheTime) {
  struct Case {
    TDateTime From;
    int Months;
    TDateTime To;
  };
  const Case Cases[] = {
      {EncodeDate(2021, 1, 31), 1, EncodeDate(2021, 2, 28)},
      {EncodeDate(2024, 1, 31), 1, EncodeDate(2024, 2, 29)},
      {EncodeDate(2021, 3, 31), -1, EncodeDate(2021, 2, 28)},
      {EncodeDate(2021, 12, 15), 1, EncodeDate(2022, 1, 15)},
      {EncodeDate(2021, 1, 15), -1, EncodeDate(2020, 12, 15)},
      {EncodeDate(2021, 5, 31), 12, EncodeDate(2022, 5, 31)},
      {EncodeDate(2021, 5, 31), -25, EncodeDate(2019, 4, 30)},
      {EncodeDate(1900, 1, 31), -1, EncodeDate(1899, 12, 31)},
      {EncodeDateTime(2021, 1, 31, 14, 0, 0, 0), 1, EncodeDateTime(2021, 2, 28, 14, 0, 0, 0)},
      {EncodeDateTime(1899, 11, 30, 6, 0, 0, 0), 1, 0.25},
      {EncodeDateTime(1850, 1, 31, 6, 0, 0, 0), -1, EncodeDateTime(1849, 12, 31, 6, 0, 0, 0)},
      {EncodeDateTime(1900, 1, 29, 6, 0, 0, 0), -1, EncodeDateTime(1899, 12, 29, 6, 0, 0, 0)},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(testing::Message() << C.From << " + " << C.Months);
    EXPECT_EQ(IncMonth(C.From, C.Months), C.To);
  }
  // IncYear clips 29 February to 28 February in a common year, and keeps it in a leap year.
  EXPECT_EQ(IncYear(EncodeDate(2024, 2, 29), 1), EncodeDate(2025, 2, 28));
  EXPECT_EQ(IncYear(EncodeDate(2024, 2, 29), -4), EncodeDate(2020, 2, 29));
}

// Increments work on the real instant, not on the raw number. The value -1.25 is 0.75 days before
// day 0, so adding 24 hours gives 0.25. Taking 12 hours from 0.25 reaches 0.25 days before day 0,
// which encodes as day -1 at 18:00, that is -1.75.
TEST(RTLDateUtils, IncrementsWorkOnRealInstantsAcross1899) {
  ExpectParts(IncDay(-1.25, 1), 1899, 12, 30, 6);
  ExpectParts(IncDay(-1.25, 2), 1899, 12, 31, 6);
  ExpectParts(IncDay(0.25, -1), 1899, 12, 29, 6);
  ExpectParts(IncHour(-1.25, 24), 1899, 12, 30, 6);
  ExpectParts(IncHour(0.25, -12), 1899, 12, 29, 18);
  // One minute before day 0 at midnight goes back into 1899-12-29.
  ExpectParts(IncMinute(0, -1), 1899, 12, 29, 23, 59);
  ExpectParts(IncSecond(-18260.75, 3600 * 6), 1850, 1, 2, 0);
  ExpectParts(IncMilliSecond(EncodeDateTime(2021, 12, 31, 23, 59, 59, 999), 1), 2022, 1, 1);
  ExpectParts(IncWeek(EncodeDate(1899, 12, 25), 1), 1900, 1, 1);
  EXPECT_EQ(IncHour(-1.25, 24), 0.25);
  EXPECT_EQ(IncHour(0.25, -12), -1.75);
}

// For 3000-01-01 and 1850-01-01 the span is 401769 + 18260 = 420029 days. Divided by 365.25 this
// is 1149.97, which truncates to 1149.
TEST(RTLDateUtils, BetweenFunctionsUseTheApproximateMonthAndYear) {
  // Years: trunc(days / 365.25); months: trunc(days / 30.4375).
  EXPECT_EQ(YearsBetween(EncodeDate(2020, 1, 1), EncodeDate(2021, 1, 1)), 1);  // 366 days
  EXPECT_EQ(YearsBetween(EncodeDate(2021, 1, 1), EncodeDate(2022, 1, 1)), 0);  // 365 days
  EXPECT_EQ(YearsBetween(EncodeDate(2022, 1, 1), EncodeDate(2021, 1, 1)), 0);  // order ignored
  EXPECT_EQ(YearsBetween(EncodeDate(3000, 1, 1), EncodeDate(1850, 1, 1)), 1149);
  EXPECT_EQ(MonthsBetween(EncodeDate(2021, 1, 1), EncodeDate(2021, 2, 1)), 1);  // 31 days
  EXPECT_EQ(MonthsBetween(EncodeDate(2021, 2, 1), EncodeDate(2021, 3, 3)), 0);  // 30 days
  EXPECT_EQ(MonthsBetween(EncodeDate(2021, 3, 3), EncodeDate(2021, 2, 1)), 0);
  EXPECT_EQ(WeeksBetween(EncodeDate(2021, 3, 1), EncodeDate(2021, 3, 14)), 1);

  // Only whole elapsed days count: one minute short of 24 hours gives 0.
  EXPECT_EQ(DaysBetween(EncodeDateTime(2021, 3, 7, 14, 0, 0, 0), EncodeDateTime(2021, 3, 8, 13, 59, 0, 0)),
            0);
  EXPECT_EQ(DaysBetween(EncodeDateTime(2021, 3, 7, 14, 0, 0, 0), EncodeDateTime(2021, 3, 8, 14, 0, 0, 0)), 1);
  // 1899-12-29 18:00 to 1899-12-30 06:00 is twelve hours, not the 2.0 the raw values differ by.
  EXPECT_EQ(DaysBetween(-1.75, 0.25), 0);
  EXPECT_EQ(HoursBetween(-1.75, 0.25), 12);
  // From 0.75 days before day 0 to 1.25 days after it is 2.0 days, so 48 hours.
  EXPECT_EQ(HoursBetween(-1.25, 1.25), 48);
  // Midnight of 1899-12-29 (-1.0) is 0.25 days after 06:00 of the same day (-1.25), which is 360
  // minutes.
  EXPECT_EQ(MinutesBetween(-1.25, -1.0), 360);
  EXPECT_EQ(SecondsBetween(EncodeTime(0, 0, 1, 0), EncodeTime(0, 0, 2, 999)), 1);
  EXPECT_EQ(MilliSecondsBetween(EncodeTime(0, 0, 1, 0), EncodeTime(0, 0, 2, 999)), 1999);
}

// Weeks start on Monday, so Sunday 2021-03-07 belongs to the week that starts on 2021-03-01.
TEST(RTLDateUtils, Boundaries) {
  TDateTime V = EncodeDateTime(2021, 3, 7, 14, 5, 0, 0);  // a Sunday
  EXPECT_EQ(StartOfTheDay(V), EncodeDate(2021, 3, 7));
  ExpectParts(EndOfTheDay(V), 2021, 3, 7, 23, 59, 59, 999);
  EXPECT_EQ(StartOfTheMonth(V), EncodeDate(2021, 3, 1));
  ExpectParts(EndOfTheMonth(V), 2021, 3, 31, 23, 59, 59, 999);
  EXPECT_EQ(StartOfTheYear(V), EncodeDate(2021, 1, 1));
  ExpectParts(EndOfTheYear(V), 2021, 12, 31, 23, 59, 59, 999);
  EXPECT_EQ(StartOfTheWeek(V), EncodeDate(2021, 3, 1));
  ExpectParts(EndOfTheWeek(V), 2021, 3, 7, 23, 59, 59, 999);
  EXPECT_EQ(StartOfTheWeek(EncodeDateTime(2021, 3, 1, 10, 0, 0, 0)), EncodeDate(2021, 3, 1));

  EXPECT_EQ(StartOfTheDay(-1.25), -1.0);
  ExpectParts(EndOfTheDay(-1.25), 1899, 12, 29, 23, 59, 59, 999);
  EXPECT_EQ(StartOfTheMonth(EncodeDate(1850, 1, 15)), EncodeDate(1850, 1, 1));
  ExpectParts(EndOfTheMonth(EncodeDate(1899, 12, 15)), 1899, 12, 31, 23, 59, 59, 999);
  // -1.25 is Friday 1899-12-29, and the Monday four days earlier is serial -5.
  EXPECT_EQ(StartOfTheWeek(-1.25), -5.0);  // Monday 1899-12-25
  ExpectParts(EndOfTheWeek(-1.25), 1899, 12, 31, 23, 59, 59, 999);
  ExpectParts(EndOfTheYear(EncodeDate(3000, 1, 1)), 3000, 12, 31, 23, 59, 59, 999);
}

TEST(RTLDateUtils, RecodeAndCompare) {
  // Only the hour is replaced. On day -1, a time of 18:00 is the fraction 0.75, which gives -1.75.
  EXPECT_EQ(RecodeTime(-1.25, 18, RecodeLeaveFieldAsIs, RecodeLeaveFieldAsIs, RecodeLeaveFieldAsIs), -1.75);
  ExpectParts(RecodeTime(EncodeDateTime(2021, 3, 7, 14, 5, 9, 0), RecodeLeaveFieldAsIs, 30, 0, 0), 2021, 3, 7,
              14, 30);
  EXPECT_THROW(RecodeTime(0, 24, 0, 0, 0), SysUtils::EConvertError);
  // RecodeDate moves the value to another date and keeps the 06:00 time.
  ExpectParts(RecodeDate(-1.25, 1850, 1, 1), 1850, 1, 1, 6);

  EXPECT_EQ(CompareDate(EncodeDateTime(2021, 3, 7, 23, 0, 0, 0), EncodeDateTime(2021, 3, 7, 1, 0, 0, 0)), 0);
  // CompareDate orders by calendar day, so 1899-12-29 comes before 1899-12-30 (-0.25).
  EXPECT_EQ(CompareDate(-1.25, -0.25), -1);
  EXPECT_EQ(CompareDateTime(-1.75, -1.25), 1);  // 18:00 is after 06:00 of the same day
  EXPECT_EQ(CompareDateTime(-1.25, -1.75), -1);
  // Values that differ by much less than a millisecond (1e-10 of a day) compare as equal.
  EXPECT_EQ(CompareDateTime(0.5, 0.5 + 1e-10), 0);
  EXPECT_EQ(CompareTime(-1.75, 0.25), 1);
  // -0.25 and 0.25 both decode to 1899-12-30 06:00, so they are the same day and the same instant.
  EXPECT_TRUE(SameDate(-0.25, 0.25));
  EXPECT_FALSE(SameDate(-1.25, 0.25));
  EXPECT_TRUE(SameDateTime(-0.25, 0.25));
}

TEST(RTLDateUtils, ClockAndUnixTime) {
  TDateTime N = Now();
  EXPECT_GE(YearOf(N), 2024);
  EXPECT_GE(N - Date(), 0.0);
  EXPECT_LT(N - Date(), 1.0);
  // 1970-01-01 is 25569 days after day 0.
  EXPECT_EQ(UnixToDateTime(0), 25569.0);
  // Day 44262 is 18693 days after 25569. That gives 18693 × 86400 = 1615075200, plus 50709 seconds
  // for 14:05:09.
  EXPECT_EQ(DateTimeToUnix(EncodeDateTime(2021, 3, 7, 14, 5, 9, 0)), 1615125909);
  // 1899-12-29 06:00 is 25569.75 days before the Unix epoch: 25569.75 × 86400 = 2209226400.
  EXPECT_EQ(DateTimeToUnix(-1.25), -2209226400);  // 1899-12-29 06:00 UTC
  EXPECT_EQ(UnixToDateTime(-2209226400), -1.25);
}

TEST(RTLDateUtils, ValuesOutsideAnyCalendarRaiseInsteadOfMisbehaving) {
  // NaN, the infinities and huge magnitudes are outside any calendar, so decoding or incrementing
  // them must raise rather than return garbage.
  for (double Bad : {std::nan(""), double(INFINITY), -double(INFINITY), 1e300, -1e12}) {
    SCOPED_TRACE(Bad);
    int Y, M, D;
    EXPECT_THROW(DecodeDate(Bad, Y, M, D), SysUtils::EConvertError);
    EXPECT_THROW(IncDay(Bad, 1), SysUtils::EConvertError);
  }
  // An increment this large takes the result past the supported range.
  EXPECT_THROW(IncHour(0, INT64_MAX / 2), SysUtils::EConvertError);
  // One step past December 9999, or before January of year 1, leaves the range and raises.
  EXPECT_THROW(IncMonth(EncodeDate(9999, 12, 1), 1), SysUtils::EConvertError);
  EXPECT_THROW(IncMonth(EncodeDate(1, 1, 1), -1), SysUtils::EConvertError);
}
