/*
 * Converts between TDateTime values and ISO 8601 texts, and adds UTC-offset and calendar helpers.
 * TVEXAISO8601Date and TVEXAISO8601Time each hold fixed fields plus a type tag that says which
 * fields are present. TVEXAISO8601DateTime joins them under its own tag, chosen from the value or
 * from the text. Parsing strips the delimiters and reads fixed-width digit fields; formatting
 * writes the fields back with or without delimiters. UTC offsets are whole hours: minutes are
 * dropped when read and written as "00". VEXADateTimeLib wraps the round trip and adds local/UTC
 * conversion, work-day counting and week, month, quarter and year bounds.
 */
#include "VEXAShared/VEXA.DateTime.Lib.h"

#include <cmath>
#include <cstdlib>
#include <fmt/format.h>

#include "VEXAShared/RTL/DateUtils.h"
#include "VEXAShared/RTL/Platform.h"
#include "VEXAShared/RTL/SysUtils.h"

namespace VEXA::DateTime::Lib {

namespace {

using Offsets = TVEXAISO8601DateTimeUTCOffsetConsts;

// Used to drop "-" from dates and ":" from times, so that each field starts at a fixed position
// whether or not the text had delimiters.
std::string RemoveAll(const std::string& Text, char C) {
  std::string Result;
  Result.reserve(Text.size());
  for (char Ch : Text)
    if (Ch != C) Result += Ch;
  return Result;
}

bool IsDigit(char C) {
  return C >= '0' && C <= '9';
}

// A number field of the text: digits only. A sign or anything else raises the integer-conversion
// error, so a field never turns negative.
int ReadNumber(const std::string& Field) {
  for (char C : Field)
    if (!IsDigit(C)) throw SysUtils::EConvertError("'" + Field + "' is not a valid integer value");
  return SysUtils::StrToInt(Field);
}

// Callers check the text length first, so Pos is always inside the text. Fields are at most four
// digits (9999 at most), so the value fits in uint16_t.
uint16_t ReadField(const std::string& Text, size_t Pos, size_t Len) {
  return static_cast<uint16_t>(ReadNumber(Text.substr(Pos, Len)));
}

// Being [[noreturn]] lets the switch defaults in the parsers end without a return or break.
[[noreturn]] void UnknownFormat(const std::string& Text) {
  throw SysUtils::EConvertError("Unknown date format: " + Text);
}

// The compact date-time "yyyymmddhhnnss...": eight digits of a full date and more after them.
bool IsCompactDateTime(const std::string& S) {
  // Exactly eight digits ("20210307") is a plain date, so a compact date-time needs at least one
  // more character.
  if (S.size() <= 8) return false;
  for (size_t I = 0; I < 8; ++I)
    if (!IsDigit(S[I])) return false;
  return true;
}

// A text without "T" is a time when it shows something no date text has: a ":" (hh:nn), a "."
// (tenths), an offset "+" or a final "Z", or fewer than four characters (a bare hour "hh").
// A date text is four digits at least, with "-" as its only other character.
bool IsTimeText(const std::string& S) {
  // For example, "12" is a time (a bare hour), while "2021" and "2021-03" are dates. "-" is not in
  // the set because dates use it.
  if (S.size() < 4) return true;
  if (S.back() == 'Z') return true;
  return S.find_first_of(":.+") != std::string::npos;
}

std::string OffsetSuffix(int32_t Offset, bool SuppressDelimiters) {
  // SystemDefault and Invalid add nothing, and UTC adds "Z". Otherwise an offset of 5 gives
  // "+05:00" ("+0500" without delimiters), and -3 gives "-03:00".
  if (Offset == Offsets::SystemDefault || Offset == Offsets::Invalid) return std::string();
  if (Offset == Offsets::UTC) return "Z";
  int64_t Hours = std::llabs(static_cast<int64_t>(Offset));
  return fmt::format("{}{:02}{}00", Offset > 0 ? '+' : '-', Hours, SuppressDelimiters ? "" : ":");
}

}  // namespace

// ---- TVEXAISO8601Date ---------------------------------------------------------------------------

void TVEXAISO8601Date::SetAsDateTime(TDateTime aDateTime) {
  int Y, M, D;
  // A date set from a value is always the full year-month-day form.
  DateUtils::DecodeDate(aDateTime, Y, M, D);
  DateType = dtYearMonthDay;
  Year = static_cast<uint16_t>(Y);
  Month = static_cast<uint16_t>(M);
  Day = static_cast<uint16_t>(D);
}

TDateTime TVEXAISO8601Date::GetAsDateTime() const {
  return DateUtils::EncodeDate(Year, Month, Day);
}

std::string TVEXAISO8601Date::GetAsISO8601(bool SuppressDelimiters) const {
  const char* Dash = SuppressDelimiters ? "" : "-";
  switch (DateType) {
    case dtYearMonthDay:
      // For example, Year 2021, Month 3 and Day 7 give "2021-03-07", or "20210307" without
      // delimiters.
      return fmt::format("{:04}{}{:02}{}{:02}", Year, Dash, Month, Dash, Day);
    case dtYearMonth:
      return fmt::format("{:04}{}{:02}", Year, Dash, Month);
    case dtYear:
      return fmt::format("{:04}", Year);
    case dtEmpty:
      return std::string();
  }
  // Reached only when DateType holds a value outside the enum.
  throw SysUtils::Exception("Unhandled date type: " + std::to_string(static_cast<int>(DateType)));
}

void TVEXAISO8601Date::SetAsISO8601(const std::string& ISO8601) {
  // "2021-03-07" becomes "20210307". Fields the text lacks keep 1900 and 1, so a year-only date
  // turns into 1 January of that year.
  std::string S = RemoveAll(ISO8601, '-');
  Year = 1900;
  Month = 1;
  Day = 1;
  // After the dashes are removed, the length alone picks the form. Any length other than 4, 6 or 8
  // raises "Unknown date format" with the text as given.
  switch (S.size()) {
    case 4:
      DateType = dtYear;
      Year = ReadField(S, 0, 4);
      break;
    case 6:
      DateType = dtYearMonth;
      Year = ReadField(S, 0, 4);
      Month = ReadField(S, 4, 2);
      break;
    case 8:
      DateType = dtYearMonthDay;
      Year = ReadField(S, 0, 4);
      Month = ReadField(S, 4, 2);
      Day = ReadField(S, 6, 2);
      break;
    default:
      UnknownFormat(ISO8601);
  }
}

// ---- TVEXAISO8601Time ---------------------------------------------------------------------------

void TVEXAISO8601Time::SetAsDateTime(TDateTime aDateTime, int32_t aUTCOffset, bool IncludeMS) {
  int H, N, S, MS;
  // MilliSec keeps full milliseconds, but GetAsISO8601 writes only the tenths.
  DateUtils::DecodeTime(aDateTime, H, N, S, MS);
  TimeType = IncludeMS ? ttHourMinSecMS : ttHourMinSec;
  Hour = static_cast<uint16_t>(H);
  Minute = static_cast<uint16_t>(N);
  Second = static_cast<uint16_t>(S);
  MilliSec = static_cast<uint16_t>(MS);
  FUTCOffset = aUTCOffset;
}

TDateTime TVEXAISO8601Time::GetAsDateTime() const {
  return DateUtils::EncodeTime(Hour, Minute, Second, MilliSec);
}

std::string TVEXAISO8601Time::GetAsISO8601(bool SuppressDelimiters, bool IncludeUTCOffset) const {
  const char* Colon = SuppressDelimiters ? "" : ":";
  std::string Result;
  switch (TimeType) {
    case ttHourMinSecMS:
      // MilliSec / 100 keeps tenths only: 456 ms is written ".4", so hundredths and thousandths
      // are lost in a round trip.
      Result = fmt::format("{:02}{}{:02}{}{:02}.{}", Hour, Colon, Minute, Colon, Second, MilliSec / 100);
      break;
    case ttHourMinSec:
      Result = fmt::format("{:02}{}{:02}{}{:02}", Hour, Colon, Minute, Colon, Second);
      break;
    case ttHourMin:
      Result = fmt::format("{:02}{}{:02}", Hour, Colon, Minute);
      break;
    case ttHour:
      Result = fmt::format("{:02}", Hour);
      break;
    case ttEmpty:
      break;
    default:
      throw SysUtils::Exception("Unhandled time type: " + std::to_string(static_cast<int>(TimeType)));
  }
  // The suffix is added even for ttEmpty, so an empty time with a UTC offset gives just "Z".
  if (IncludeUTCOffset) Result += OffsetSuffix(FUTCOffset, SuppressDelimiters);
  return Result;
}

void TVEXAISO8601Time::SetAsISO8601(const std::string& ISO8601) {
  // For example, "12:30:45.6+05:00" becomes "123045.6+0500".
  std::string S = RemoveAll(ISO8601, ':');
  if (!S.empty() && S.back() == 'Z') {
    FUTCOffset = Offsets::UTC;
    S.pop_back();
  } else {
    // "+" is looked for first, and "-" only when there is none. Time texts keep their dashes, so
    // any "-" marks a negative offset.
    size_t Sign = S.find('+');
    bool Negative = false;
    if (Sign == std::string::npos) {
      Sign = S.find('-');
      Negative = Sign != std::string::npos;
    }
    if (Sign == std::string::npos) {
      FUTCOffset = Offsets::SystemDefault;
    } else {
      // "0500" gives N = 500 and 5 hours. "-0330" gives 330 / 100 = 3, stored as -3.
      std::string OffsetText = S.substr(Sign + 1);
      int N = ReadNumber(OffsetText);
      // "+05" is five hours; "+0500" and "-0330" carry minutes, which are dropped.
      int Hours = OffsetText.size() <= 2 ? N : N / 100;
      FUTCOffset = Negative ? -Hours : Hours;
      // Cuts the offset off, leaving only the time digits, for example "123045.6".
      S.erase(Sign);
    }
  }
  // Without a "." only the first six characters are kept; with one, eight are kept. So "123045.67"
  // becomes "123045.6", and any further characters are ignored before the length check.
  S = S.substr(0, S.find('.') == std::string::npos ? 6 : 8);
  Hour = Minute = Second = MilliSec = 0;
  // "1230" has length 4, so it reads as hour and minute. Any length other than 2, 4, 6 or 8 raises
  // "Unknown date format".
  switch (S.size()) {
    case 2:
      TimeType = ttHour;
      Hour = ReadField(S, 0, 2);
      break;
    case 4:
      TimeType = ttHourMin;
      Hour = ReadField(S, 0, 2);
      Minute = ReadField(S, 2, 2);
      break;
    case 6:
      TimeType = ttHourMinSec;
      Hour = ReadField(S, 0, 2);
      Minute = ReadField(S, 2, 2);
      Second = ReadField(S, 4, 2);
      break;
    case 8:
      TimeType = ttHourMinSecMS;
      Hour = ReadField(S, 0, 2);
      Minute = ReadField(S, 2, 2);
      Second = ReadField(S, 4, 2);
      // Position 7 holds the "."; one digit of tenths follows.
      MilliSec = static_cast<uint16_t>(ReadField(S, 7, 1) * 100);
      break;
    default:
      UnknownFormat(ISO8601);
  }
}

// ---- TVEXAISO8601DateTime -----------------------------------------------------------------------

void TVEXAISO8601DateTime::SetAsDateTime(TDateTime aDateTime, int32_t aUTCOffset, bool ForceIncludeDate,
                                         bool ForceIncludeTime, bool IncludeMS) {
  // The whole-day part counts towards zero: -0.25 is day 0 at 06:00.
  bool IncludeDate = ForceIncludeDate || std::trunc(aDateTime) != 0;
  // A value with whole part 0 counts as having no date. So 0.5 alone becomes the time 12:00, and
  // the calendar day of day 0 is written only when ForceIncludeDate is set.
  bool IncludeTime = ForceIncludeTime || DateUtils::TimeOf(aDateTime) != 0;
  if (IncludeDate && IncludeTime)
    DateTimeType = dttDateTime;
  else if (IncludeDate)
    DateTimeType = dttDate;
  else if (IncludeTime)
    DateTimeType = dttTime;
  else
    DateTimeType = dttEmpty;
  // A part that is left out keeps whatever it held before.
  if (IncludeDate) Date.SetAsDateTime(aDateTime);
  if (IncludeTime) Time.SetAsDateTime(aDateTime, aUTCOffset, IncludeMS);
}

TDateTime TVEXAISO8601DateTime::GetAsDateTime() const {
  switch (DateTimeType) {
    case dttDateTime:
      return DateUtils::ComposeDateTime(Date.GetAsDateTime(), Time.GetAsDateTime());
    case dttDate:
      return Date.GetAsDateTime();
    case dttTime:
      return Time.GetAsDateTime();
    case dttEmpty:
      break;
  }
  // The empty form gives 0.
  return 0;
}

std::string TVEXAISO8601DateTime::GetAsISO8601(bool SuppressDelimiters, bool IncludeUTCOffset) const {
  switch (DateTimeType) {
    case dttDateTime:
      // Without delimiters no "T" is written: "20210307123045" results, which SetAsISO8601 splits
      // back after the eighth digit.
      return Date.GetAsISO8601(SuppressDelimiters) + (SuppressDelimiters ? "" : "T") +
             Time.GetAsISO8601(SuppressDelimiters, IncludeUTCOffset);
    case dttDate:
      return Date.GetAsISO8601(SuppressDelimiters);
    case dttTime:
      return Time.GetAsISO8601(SuppressDelimiters, IncludeUTCOffset);
    case dttEmpty:
      break;
  }
  return std::string();
}

// Splitting the text into its date and its time part:
//  - with a "T", the date is before it and the time after it;
//  - a compact date-time ("20210307120000": eight digits and more) splits after the eighth;
//  - otherwise the whole text is a time when it looks like one (IsTimeText), else a date.
// Left ambiguous on purpose are time-only texts written without delimiters and without an
// offset or tenths ("1234", "123456", also "12-0500"): they read as dates, as ISO 8601 basic
// format asks such times to be prefixed with "T" ("T123456" reads as a time).
void TVEXAISO8601DateTime::SetAsISO8601(const std::string& ISO8601) {
  // Surrounding blanks are ignored, so an all-blank text ends up as dttEmpty.
  std::string S = SysUtils::Trim(ISO8601);
  std::string DatePart, TimePart;
  size_t P = S.find('T');
  if (P != std::string::npos) {
    DatePart = S.substr(0, P);
    TimePart = S.substr(P + 1);
  } else if (IsCompactDateTime(S)) {
    DatePart = S.substr(0, 8);
    TimePart = S.substr(8);
  } else if (IsTimeText(S)) {
    TimePart = S;
  } else {
    DatePart = S;
  }
  if (!DatePart.empty() && !TimePart.empty())
    DateTimeType = dttDateTime;
  else if (!DatePart.empty())
    DateTimeType = dttDate;
  else if (!TimePart.empty())
    DateTimeType = dttTime;
  else
    DateTimeType = dttEmpty;
  // When there is no date part, Date keeps its old fields. The offset is reset when there is no
  // time part, so an earlier parse's offset does not carry over.
  if (DateTimeType == dttDateTime || DateTimeType == dttDate) Date.SetAsISO8601(DatePart);
  if (DateTimeType == dttDateTime || DateTimeType == dttTime)
    Time.SetAsISO8601(TimePart);
  else
    Time.SetUTCOffset(Offsets::SystemDefault);
}

// ---- VEXADateTimeLib ----------------------------------------------------------------------------

std::string VEXADateTimeLib::DateTimeToISO8601(TDateTime aDateTime, TVEXAISO8601DateTimeType aType,
                                               int32_t aUTCOffset) {
  TVEXAISO8601DateTime Value;
  // Nothing is forced, so the value decides which parts appear, and the offset suffix is always
  // added. For example, 2021-03-07 12:30 with the UTC offset gives "2021-03-07T12:30:00Z".
  Value.SetAsDateTime(aDateTime, aUTCOffset, false, false, false);
  return Value.GetAsISO8601(false, true);
}

TDateTime VEXADateTimeLib::ISO8601ToDateTime(const std::string& ISO8601) {
  TVEXAISO8601DateTime Value;
  Value.SetAsISO8601(ISO8601);
  // Text that fits none of the forms raises EConvertError from the parsers.
  return Value.GetAsDateTime();
}

TDateTime VEXADateTimeLib::CurrentUTCDateTime() {
  return LocalDateTimeToUTC(DateUtils::Now(), LocalTimeZoneUTCOffsetAutoDetectOSVer());
}

TDateTime VEXADateTimeLib::CurrentUTCTimeEx() {
  // Reads the system UTC clock directly, milliseconds included, rather than shifting local time by
  // an offset.
  Platform::TSystemTime T = Platform::UtcTimeNow();
  return DateUtils::EncodeDateTime(T.Year, T.Month, T.Day, T.Hour, T.Minute, T.Second, T.MilliSecond);
}

std::string VEXADateTimeLib::CurrentUTCDateTimeToISO8601(TVEXAISO8601DateTimeType aType) {
  return DateTimeToISO8601(CurrentUTCDateTime(), aType, Offsets::UTC);
}

namespace {

// The C library answers for every instant (falling back to UTC), so a failed query shows only as
// an offset beyond a day.
int32_t LocalOffsetHours(const char* FailureMessage) {
  // The offset is checked against plus or minus one day, because a failed query shows only as an
  // offset outside that range.
  int Minutes = Platform::LocalUtcOffsetMinutes(Platform::UnixTimeNow());
  if (Minutes < -24 * 60 || Minutes > 24 * 60) throw SysUtils::EOSError(FailureMessage);
  return Minutes / 60;  // towards zero: +5:30 is 5, -3:30 is -3
}

}  // namespace

int32_t VEXADateTimeLib::LocalTimeZoneUTCOffsetAutoDetectOSVer() {
  // Both named routes end in the same C library query and differ only in their failure message.
  return LocalTimeZoneUTCOffsetVistaPlus();
}

int32_t VEXADateTimeLib::LocalTimeZoneUTCOffsetVistaPlus() {
  return LocalOffsetHours(
      "VEXADateTimeLib.LocalTimeZoneUTCOffsetVistaPlus: Call to GetDynamicTimeZoneInformation failed");
}

int32_t VEXADateTimeLib::LocalTimeZoneUTCOffsetXP2003() {
  return LocalOffsetHours(
      "VEXADateTimeLib.LocalTimeZoneUTCOffsetXP2003: Call to GetTimeZoneInformation failed");
}

std::string VEXADateTimeLib::LocalTimeZoneName() {
  // At most the first 32 characters of the zone name are returned.
  return Platform::TimeZoneName(Platform::UnixTimeNow()).substr(0, 32);
}

TDateTime VEXADateTimeLib::LocalDateTimeToUTC(TDateTime aDateTime) {
  return LocalDateTimeToUTC(aDateTime, LocalTimeZoneUTCOffsetAutoDetectOSVer());
}

TDateTime VEXADateTimeLib::LocalDateTimeToUTC(TDateTime aDateTime, int32_t aUTCOffset) {
  // SystemDefault is replaced by the local offset. With offset +2, 14:00 local becomes 12:00 UTC.
  if (aUTCOffset == Offsets::SystemDefault) aUTCOffset = LocalTimeZoneUTCOffsetAutoDetectOSVer();
  return DateUtils::IncHour(aDateTime, -static_cast<int64_t>(aUTCOffset));
}

TDateTime VEXADateTimeLib::UTCDateTimeToLocal(TDateTime aDateTime) {
  return UTCDateTimeToLocal(aDateTime, LocalTimeZoneUTCOffsetAutoDetectOSVer());
}

TDateTime VEXADateTimeLib::UTCDateTimeToLocal(TDateTime aDateTime, int32_t aUTCOffset) {
  if (aUTCOffset == Offsets::SystemDefault) aUTCOffset = LocalTimeZoneUTCOffsetAutoDetectOSVer();
  // This is the reverse shift: with offset +2, 12:00 UTC becomes 14:00.
  return DateUtils::IncHour(aDateTime, aUTCOffset);
}

int64_t VEXADateTimeLib::HoursToMS(int64_t N) {
  // For example, 2 hours gives 7,200,000 ms, computed in 64 bits.
  return N * 60 * 60 * 1000;
}
int64_t VEXADateTimeLib::MinutesToMS(int64_t N) {
  return N * 60 * 1000;
}
int64_t VEXADateTimeLib::SecondsToMS(int64_t N) {
  return N * 1000;
}

int VEXADateTimeLib::DateInteger(TDateTime aDate) {
  int Y, M, D;
  DateUtils::DecodeDate(aDate, Y, M, D);
  // Gives the zero-based day of the year, numbered as if every year had 29 February. In 2021, 1
  // March is day 60 - 1 + 1 = 60; in 2020 it is 61 - 1 = 60. Slot 59 is skipped in common years.
  int Result = DateUtils::DayOfTheYear(aDate) - 1;
  if (!DateUtils::IsLeapYear(Y) && M >= 3) ++Result;
  return Result;
}

int VEXADateTimeLib::WorkDaysBetween(TDateTime aStart, TDateTime aEnd) {
  TDateTime Start = DateUtils::DateOf(aStart);
  TDateTime End = DateUtils::DateOf(aEnd);
  // Order does not matter: the ends are swapped so that Start is the earlier one.
  if (Start > End) std::swap(Start, End);
  // DayOfWeek counts 1 as Sunday and 7 as Saturday. A weekend start moves forward to Monday, and a
  // weekend end moves back to Friday.
  switch (DateUtils::DayOfWeek(Start)) {
    case 7:  // Saturday
      Start = DateUtils::IncDay(Start, 2);
      break;
    case 1:  // Sunday
      Start = DateUtils::IncDay(Start, 1);
      break;
  }
  switch (DateUtils::DayOfWeek(End)) {
    case 7:
      End = DateUtils::IncDay(End, -1);
      break;
    case 1:
      End = DateUtils::IncDay(End, -2);
      break;
  }
  // Both ends inside one weekend.
  if (Start > End) return 0;
  int Days = DateUtils::DaysBetween(End, Start);
  // Counts both ends. From Friday 5 March to Monday 8 March 2021: Days = 3 and Weekends = 0. The
  // ISO weekday of the end (1) is less than that of the start (5), so Weekends becomes 1, and the
  // result is 3 - 2 + 1 = 2.
  int Weekends = Days / 7;
  if (DateUtils::DayOfTheWeek(End) < DateUtils::DayOfTheWeek(Start)) ++Weekends;
  return Days - 2 * Weekends + 1;
}

TDateTime VEXADateTimeLib::WeekStartDate(TDateTime aDate) {
  // Weeks run Sunday to Saturday: a Sunday returns itself, and a Saturday goes back six days.
  return DateUtils::IncDay(aDate, -(DateUtils::DayOfWeek(aDate) - 1));
}

TDateTime VEXADateTimeLib::WeekEndDate(TDateTime aDate) {
  return DateUtils::IncDay(aDate, 7 - DateUtils::DayOfWeek(aDate));
}

TDateTime VEXADateTimeLib::MonthStartDate(TDateTime aDate) {
  int Y, M, D;
  DateUtils::DecodeDate(aDate, Y, M, D);
  return DateUtils::EncodeDate(Y, M, 1);
}

TDateTime VEXADateTimeLib::MonthEndDate(TDateTime aDate) {
  int Y, M, D;
  DateUtils::DecodeDate(aDate, Y, M, D);
  // DaysInAMonth supplies the leap-year February length, for example 29 for 2020-02.
  return DateUtils::EncodeDate(Y, M, DateUtils::DaysInAMonth(Y, M));
}

int VEXADateTimeLib::QuarterOfMonth(int aMonth) {
  // Months outside 1 to 12 give 0, which QuarterStartMonth and QuarterEndMonth reject.
  if (aMonth < 1 || aMonth > 12) return 0;
  return (aMonth - 1) / 3 + 1;
}

int VEXADateTimeLib::QuarterStartMonth(int aQuarter) {
  if (aQuarter < 1 || aQuarter > 4) throw SysUtils::EInvalidArgument("Quarter must be one of: 1, 2, 3, 4");
  // For example, quarter 3 starts in month 7; QuarterEndMonth gives 9 for it.
  return (aQuarter - 1) * 3 + 1;
}

int VEXADateTimeLib::QuarterEndMonth(int aQuarter) {
  if (aQuarter < 1 || aQuarter > 4) throw SysUtils::EInvalidArgument("AQuarter must be one of: 1, 2, 3, 4");
  return aQuarter * 3;
}

TDateTime VEXADateTimeLib::QuarterStartDate(TDateTime aDate) {
  int Y, M, D;
  DateUtils::DecodeDate(aDate, Y, M, D);
  // M comes from DecodeDate and so lies in 1 to 12, which means the quarter here is never 0.
  return DateUtils::EncodeDate(Y, QuarterStartMonth(QuarterOfMonth(M)), 1);
}

TDateTime VEXADateTimeLib::QuarterEndDate(TDateTime aDate) {
  int Y, M, D;
  DateUtils::DecodeDate(aDate, Y, M, D);
  int EndMonth = QuarterEndMonth(QuarterOfMonth(M));
  return DateUtils::EncodeDate(Y, EndMonth, DateUtils::DaysInAMonth(Y, EndMonth));
}

TDateTime VEXADateTimeLib::YearStartDate(TDateTime aDate) {
  return DateUtils::EncodeDate(DateUtils::YearOf(aDate), 1, 1);
}

TDateTime VEXADateTimeLib::YearEndDate(TDateTime aDate) {
  // Only the year is taken from the value, so any time part is dropped.
  return DateUtils::EncodeDate(DateUtils::YearOf(aDate), 12, 31);
}

}  // namespace VEXA::DateTime::Lib
