/*
 * Tests the ISO 8601 date, time and date-time classes and the VEXADateTimeLib helpers: writing
 * text with and without delimiters, parsing by separators and digit counts, error messages, round
 * trips, local time zone queries that follow TZ, and calendar arithmetic. Failures are checked by
 * message through MessageOf, which returns an empty string when nothing was raised. Date-time
 * values are compared as whole milliseconds through Ms, so rounding in the TDateTime fraction does
 * not fail a comparison. The time zone tests run in TimeZoneTest, which saves TZ before each test
 * and restores or unsets it afterwards.
 */
#include "VEXAShared/VEXA.DateTime.Lib.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>

#include "VEXAShared/RTL/DateUtils.h"
#include "VEXAShared/RTL/Platform.h"
#include "VEXAShared/RTL/SysUtils.h"

namespace {

using namespace VEXA::DateTime::Lib;
using DateUtils::EncodeDate;
using DateUtils::EncodeDateTime;
using Offsets = TVEXAISO8601DateTimeUTCOffsetConsts;

// Runs Body and returns the message of the SysUtils exception it raised ("" when none).
template <class F>
std::string MessageOf(F Body) {
  // Only SysUtils exceptions are caught; anything else propagates and fails the test.
  try {
    Body();
  } catch (const SysUtils::Exception& E) {
    return E.Message();
  }
  return std::string();
}

// Comparing millisecond counts lets equal instants match even when their floating-point TDateTime
// values differ in the last bits.
int64_t Ms(System::TDateTime Value) {
  return DateUtils::DateTimeToMilliseconds(Value);
}

// ---- Date text ----------------------------------------------------------------------------------

TEST(ISO8601Date, WritesEachTypeWithAndWithoutDelimiters) {
  struct TCase {
    TVEXAISO8601DateType Type;
    const char* Delimited;
    const char* Compact;
  };
  // Each date type writes only its own parts; dtYear has no delimiter to drop, and dtEmpty writes
  // nothing either way.
  const TCase Cases[] = {{dtYearMonthDay, "2021-03-07", "20210307"},
                         {dtYearMonth, "2021-03", "202103"},
                         {dtYear, "2021", "2021"},
                         {dtEmpty, "", ""}};
  for (const TCase& Case : Cases) {
    SCOPED_TRACE(Case.Delimited);
    TVEXAISO8601Date D;
    D.DateType = Case.Type;
    D.Year = 2021;
    D.Month = 3;
    D.Day = 7;
    EXPECT_EQ(D.GetAsISO8601(false), Case.Delimited);
    EXPECT_EQ(D.GetAsISO8601(true), Case.Compact);
  }
  TVEXAISO8601Date Bad;
  // A value outside the enum raises with its number in the message.
  Bad.DateType = static_cast<TVEXAISO8601DateType>(9);
  EXPECT_EQ(MessageOf([&] { Bad.GetAsISO8601(); }), "Unhandled date type: 9");
}

TEST(ISO8601Date, ReadingDecidesByLengthAndFillsMissingPartsWithOne) {
  struct TCase {
    const char* Text;
    TVEXAISO8601DateType Type;
    int Year, Month, Day;
  };
  // Hyphens are dropped and the digit count picks the type: 8 is year-month-day, 6 year-month, 4 a
  // year, and parts not present become 1. For "21-03-07" the six digits 210307 give year 2103 and
  // month 07.
  const TCase Cases[] = {
      {"2021-03-07", dtYearMonthDay, 2021, 3, 7},
      {"20210307", dtYearMonthDay, 2021, 3, 7},
      {"2021-03", dtYearMonth, 2021, 3, 1},
      {"202103", dtYearMonth, 2021, 3, 1},
      {"2021", dtYear, 2021, 1, 1},
      // Only the length decides: a two-digit year with month and day is misread.
      {"21-03-07", dtYearMonth, 2103, 7, 1},
  };
  for (const TCase& Case : Cases) {
    SCOPED_TRACE(Case.Text);
    TVEXAISO8601Date D;
    D.SetAsISO8601(Case.Text);
    EXPECT_EQ(D.DateType, Case.Type);
    EXPECT_EQ(D.Year, Case.Year);
    EXPECT_EQ(D.Month, Case.Month);
    EXPECT_EQ(D.Day, Case.Day);
  }
  TVEXAISO8601Date D;
  D.SetAsISO8601("2021-03");
  // A year-month date converts to the first day of that month.
  EXPECT_EQ(D.GetAsDateTime(), EncodeDate(2021, 3, 1));
}

TEST(ISO8601Date, ReadingErrors) {
  struct TCase {
    const char* Text;
    const char* Message;
  };
  // A wrong length quotes the whole text ("2021-3" leaves five digits, "202103071" nine); a bad
  // field quotes only that field.
  const TCase Cases[] = {{"2021-3", "Unknown date format: 2021-3"},
                         {"", "Unknown date format: "},
                         {"202103071", "Unknown date format: 202103071"},
                         {"2021-0a-07", "'0a' is not a valid integer value"},
                         // Fields are digits: a sign never makes a negative field.
                         {"+123", "'+123' is not a valid integer value"}};
  for (const TCase& Case : Cases) {
    SCOPED_TRACE(Case.Text);
    TVEXAISO8601Date D;
    EXPECT_EQ(MessageOf([&] { D.SetAsISO8601(Case.Text); }), Case.Message);
  }
  TVEXAISO8601Date D;
  // Four characters pass the length check, so the error comes from the year field and is an
  // EConvertError.
  EXPECT_THROW(D.SetAsISO8601("20x1"), SysUtils::EConvertError);
}

// ---- Time text ----------------------------------------------------------------------------------

TEST(ISO8601Time, WritesEachTypeAndOffset) {
  struct TCase {
    TVEXAISO8601TimeType Type;
    int32_t Offset;
    const char* Delimited;
    const char* Compact;
  };
  // Milliseconds are written as one tenths digit, cut rather than rounded: 789 gives ".7".
  // SystemDefault and Invalid write no offset, UTC writes "Z", and an hour offset writes a sign,
  // two digits and zero minutes.
  const TCase Cases[] = {
      {ttHourMinSecMS, Offsets::SystemDefault, "13:05:09.7", "130509.7"},
      {ttHourMinSec, Offsets::UTC, "13:05:09Z", "130509Z"},
      {ttHourMin, 5, "13:05+05:00", "1305+0500"},
      {ttHour, -7, "13-07:00", "13-0700"},
      {ttHourMinSec, 12, "13:05:09+12:00", "130509+1200"},
      {ttHourMinSec, Offsets::Invalid, "13:05:09", "130509"},
      {ttEmpty, Offsets::UTC, "Z", "Z"},
  };
  for (const TCase& Case : Cases) {
    SCOPED_TRACE(Case.Delimited);
    TVEXAISO8601Time T;
    T.TimeType = Case.Type;
    T.Hour = 13;
    T.Minute = 5;
    T.Second = 9;
    T.MilliSec = 789;
    T.SetUTCOffset(Case.Offset);
    EXPECT_EQ(T.GetAsISO8601(false, true), Case.Delimited);
    EXPECT_EQ(T.GetAsISO8601(true, true), Case.Compact);
  }
  TVEXAISO8601Time T;
  T.TimeType = ttHourMin;
  T.Hour = 8;
  T.SetUTCOffset(-5);
  // With the second argument false the offset is left out even though one is set.
  EXPECT_EQ(T.GetAsISO8601(false, false), "08:00");
  // 6 is outside the time types, so writing raises with that number.
  T.TimeType = static_cast<TVEXAISO8601TimeType>(6);
  EXPECT_EQ(MessageOf([&] { T.GetAsISO8601(); }), "Unhandled time type: 6");
}

TEST(ISO8601Time, NewTimeHasNoOffset) {
  TVEXAISO8601Time T;
  // A new time starts at SystemDefault, which writes no offset.
  EXPECT_EQ(T.UTCOffset(), Offsets::SystemDefault);
}

TEST(ISO8601Time, ReadingTypesAndOffsets) {
  struct TCase {
    const char* Text;
    TVEXAISO8601TimeType Type;
    int Hour, Minute, Second, MilliSec;
    int32_t Offset;
  };
  // The tenths digit is read as hundreds of milliseconds: ".5" gives 500. Offsets are whole hours,
  // so a text offset of -03:30 keeps only -3.
  const TCase Cases[] = {
      {"13:05:09.5-05:00", ttHourMinSecMS, 13, 5, 9, 500, -5},
      {"1305Z", ttHourMin, 13, 5, 0, 0, Offsets::UTC},
      {"13:05:09", ttHourMinSec, 13, 5, 9, 0, Offsets::SystemDefault},
      {"13", ttHour, 13, 0, 0, 0, Offsets::SystemDefault},
      // One or two digits after the sign are whole hours.
      {"13:05+05", ttHourMin, 13, 5, 0, 0, 5},
      {"13:05+5", ttHourMin, 13, 5, 0, 0, 5},
      {"13:05-05", ttHourMin, 13, 5, 0, 0, -5},
      {"13:05+00", ttHourMin, 13, 5, 0, 0, 0},
      // Hours and minutes: the minutes are dropped.
      {"13:05-03:30", ttHourMin, 13, 5, 0, 0, -3},
      {"13:05-0330", ttHourMin, 13, 5, 0, 0, -3},
      {"130509+1100", ttHourMinSec, 13, 5, 9, 0, 11},
      // At most six characters without ".", eight with one.
      {"13:05:09.789", ttHourMinSecMS, 13, 5, 9, 700, Offsets::SystemDefault},
      {"1305091234", ttHourMinSec, 13, 5, 9, 0, Offsets::SystemDefault},
  };
  // Every field is checked per case, including those the text does not name, which must be zero.
  for (const TCase& Case : Cases) {
    SCOPED_TRACE(Case.Text);
    TVEXAISO8601Time T;
    T.SetAsISO8601(Case.Text);
    EXPECT_EQ(T.TimeType, Case.Type);
    EXPECT_EQ(T.Hour, Case.Hour);
    EXPECT_EQ(T.Minute, Case.Minute);
    EXPECT_EQ(T.Second, Case.Second);
    EXPECT_EQ(T.MilliSec, Case.MilliSec);
    EXPECT_EQ(T.UTCOffset(), Case.Offset);
  }
}

TEST(ISO8601Time, ReadingAnotherTimeClearsTheFieldsItDoesNotName) {
  TVEXAISO8601Time T;
  T.SetAsISO8601("13:45:30.5");
  T.SetAsISO8601("08");
  // Reading "08" after "13:45:30.5" yields 08:00:00.000, not 08:45:30.500, because minutes,
  // seconds and milliseconds are reset.
  EXPECT_EQ(T.GetAsDateTime(), DateUtils::EncodeTime(8, 0, 0, 0));
}

TEST(ISO8601Time, ReadingErrors) {
  struct TCase {
    const char* Text;
    const char* Message;
  };
  // Without ':' the text "13:0" leaves three digits and "1" one, neither a known length; a lone
  // "Z" leaves none. In "-1+3" the '+' starts the offset, leaving "-1" as the hour; in "12--5" the
  // first '-' does, leaving "-5" as the offset. Signed fields are refused.
  const TCase Cases[] = {{"1", "Unknown date format: 1"},
                         {"13:0", "Unknown date format: 13:0"},
                         {"Z", "Unknown date format: Z"},
                         {"13:05+ab", "'ab' is not a valid integer value"},
                         {"13:05+", "'' is not a valid integer value"},
                         {"1a:05", "'1a' is not a valid integer value"},
                         {"-1+3", "'-1' is not a valid integer value"},
                         {"12--5", "'-5' is not a valid integer value"}};
  for (const TCase& Case : Cases) {
    SCOPED_TRACE(Case.Text);
    TVEXAISO8601Time T;
    EXPECT_EQ(MessageOf([&] { T.SetAsISO8601(Case.Text); }), Case.Message);
  }
}

// ---- Date-time text -----------------------------------------------------------------------------

TEST(ISO8601DateTime, ReadingSplitsDateAndTime) {
  struct TCase {
    const char* Text;
    TVEXAISO8601DateTimeType Type;
    std::optional<System::TDateTime> Value;
    int32_t Offset;
  };
  // Surrounding spaces are trimmed and a spaces-only text counts as empty; a "T" with nothing
  // after it leaves a plain date, and a leading "T" makes a time.
  const TCase Cases[] = {
      // A date-only text stays a date (it used to get a "T" inside it).
      {"2021-03-07", dttDate, EncodeDate(2021, 3, 7), Offsets::SystemDefault},
      {"  2021-03-07  ", dttDate, EncodeDate(2021, 3, 7), Offsets::SystemDefault},
      {"20210307", dttDate, EncodeDate(2021, 3, 7), Offsets::SystemDefault},
      {"2021-03", dttDate, EncodeDate(2021, 3, 1), Offsets::SystemDefault},
      {"2021", dttDate, EncodeDate(2021, 1, 1), Offsets::SystemDefault},
      // The compact form gets its "T" after the eight date digits.
      {"20210307120000", dttDateTime, EncodeDateTime(2021, 3, 7, 12, 0, 0, 0), Offsets::SystemDefault},
      {"20210307123456.7Z", dttDateTime, EncodeDateTime(2021, 3, 7, 12, 34, 56, 700), Offsets::UTC},
      {"20210307T1234", dttDateTime, EncodeDateTime(2021, 3, 7, 12, 34, 0, 0), Offsets::SystemDefault},
      {"2021-03-07T12:30:45.5+05:00", dttDateTime, EncodeDateTime(2021, 3, 7, 12, 30, 45, 500), 5},
      {"2021-03-07T12+05", dttDateTime, EncodeDateTime(2021, 3, 7, 12, 0, 0, 0), 5},
      // Without "T", a text with ":" is a time; so is a bare hour.
      {"12:30", dttTime, DateUtils::EncodeTime(12, 30, 0, 0), Offsets::SystemDefault},
      {"12:30:45-07:00", dttTime, DateUtils::EncodeTime(12, 30, 45, 0), -7},
      {"12", dttTime, DateUtils::EncodeTime(12, 0, 0, 0), Offsets::SystemDefault},
      {"12Z", dttTime, DateUtils::EncodeTime(12, 0, 0, 0), Offsets::UTC},
      {"123456.7", dttTime, DateUtils::EncodeTime(12, 34, 56, 700), Offsets::SystemDefault},
      {"T123456", dttTime, DateUtils::EncodeTime(12, 34, 56, 0), Offsets::SystemDefault},
      {"2021-03-07T", dttDate, EncodeDate(2021, 3, 7), Offsets::SystemDefault},
      {"", dttEmpty, 0.0, Offsets::SystemDefault},
      {"   ", dttEmpty, 0.0, Offsets::SystemDefault},
  };
  for (const TCase& Case : Cases) {
    SCOPED_TRACE(std::string("\"") + Case.Text + "\"");
    TVEXAISO8601DateTime V;
    V.Time.SetUTCOffset(42);  // a date-only or empty text resets it
    V.SetAsISO8601(Case.Text);
    EXPECT_EQ(V.DateTimeType, Case.Type);
    EXPECT_EQ(Ms(V.GetAsDateTime()), Ms(*Case.Value));
    EXPECT_EQ(V.Time.UTCOffset(), Case.Offset);
    // ISO8601ToDateTime gives the same instant as parsing into the object.
    EXPECT_EQ(Ms(VEXADateTimeLib::ISO8601ToDateTime(Case.Text)), Ms(*Case.Value));
  }
}

TEST(ISO8601DateTime, ReadingErrorsNameTheFailingPart) {
  TVEXAISO8601DateTime V;
  // The message quotes the failing part only: the date before "T", the time after it, or the
  // single offset field.
  EXPECT_EQ(MessageOf([&] { V.SetAsISO8601("2021-3-07T12:00"); }), "Unknown date format: 2021-3-07");
  EXPECT_EQ(MessageOf([&] { V.SetAsISO8601("2021-03-07T1:00"); }), "Unknown date format: 1:00");
  EXPECT_EQ(MessageOf([&] { V.SetAsISO8601("2021-03-07T12:00+x"); }), "'x' is not a valid integer value");
}

// Every combination of parts, types and offsets that the writer produces with delimiters reads
// back to the same fields and the same text.
TEST(ISO8601DateTime, DelimitedTextsRoundTripForEveryType) {
  const TVEXAISO8601DateType DateTypes[] = {dtYearMonthDay, dtYearMonth, dtYear};
  const TVEXAISO8601TimeType TimeTypes[] = {ttHourMinSecMS, ttHourMinSec, ttHourMin, ttHour};
  const int32_t OffsetValues[] = {Offsets::SystemDefault, Offsets::UTC, 5, -7, 14, -12, 1, -1};
  const TVEXAISO8601DateTimeType Types[] = {dttDateTime, dttDate, dttTime, dttEmpty};
  int Checked = 0;
  for (TVEXAISO8601DateTimeType Type : Types)
    for (TVEXAISO8601DateType DateType : DateTypes)
      for (TVEXAISO8601TimeType TimeType : TimeTypes)
        for (int32_t Offset : OffsetValues)
          for (bool IncludeOffset : {true, false}) {
            TVEXAISO8601DateTime Written;
            Written.DateTimeType = Type;
            Written.Date.DateType = DateType;
            Written.Date.Year = 1987;
            // Parts the type leaves out are set to 1, as reading fills them, so the written and
            // read values can compare equal.
            Written.Date.Month = DateType == dtYear ? 1 : 11;
            Written.Date.Day = DateType == dtYearMonthDay ? 23 : 1;
            Written.Time.TimeType = TimeType;
            Written.Time.Hour = 9;
            // Time parts the type leaves out are set to zero for the same reason.
            Written.Time.Minute = TimeType == ttHour ? 0 : 41;
            Written.Time.Second = TimeType == ttHourMinSec || TimeType == ttHourMinSecMS ? 7 : 0;
            Written.Time.MilliSec = TimeType == ttHourMinSecMS ? 300 : 0;
            Written.Time.SetUTCOffset(Offset);
            std::string Text = Written.GetAsISO8601(false, IncludeOffset);
            SCOPED_TRACE(Text);

            TVEXAISO8601DateTime Read;
            Read.SetAsISO8601(Text);
            ++Checked;
            ASSERT_EQ(Read.DateTimeType, Type);
            // Writing the read object again must give the same text, not just the same instant.
            EXPECT_EQ(Read.GetAsISO8601(false, IncludeOffset), Text);
            EXPECT_EQ(Ms(Read.GetAsDateTime()), Ms(Written.GetAsDateTime()));
            if (Type == dttDateTime || Type == dttDate) {
              EXPECT_EQ(Read.Date.DateType, DateType);
            }
            if (Type == dttDateTime || Type == dttTime) {
              EXPECT_EQ(Read.Time.TimeType, TimeType);
              // When the text carried no offset, reading leaves SystemDefault.
              EXPECT_EQ(Read.Time.UTCOffset(), IncludeOffset ? Offset : Offsets::SystemDefault);
            }
          }
  // 4 date-time types × 3 date types × 4 time types × 8 offsets × 2 include flags = 768 texts.
  EXPECT_EQ(Checked, 4 * 3 * 4 * 8 * 2);
}

// Without delimiters a text says which parts it has when it carries a full date, a tenths digit,
// an offset sign other than "-", a "Z", or is a bare hour.
TEST(ISO8601DateTime, CompactTextsRoundTrip) {
  struct TCase {
    TVEXAISO8601DateTimeType Type;
    TVEXAISO8601DateType DateType;
    TVEXAISO8601TimeType TimeType;
    int32_t Offset;
    const char* Expected;
  };
  const TCase Cases[] = {
      {dttDateTime, dtYearMonthDay, ttHourMinSecMS, -7, "19871123094107.3-0700"},
      {dttDateTime, dtYearMonthDay, ttHourMinSec, Offsets::SystemDefault, "19871123094107"},
      {dttDateTime, dtYearMonthDay, ttHourMin, Offsets::UTC, "198711230941Z"},
      {dttDateTime, dtYearMonthDay, ttHour, 5, "1987112309+0500"},
      {dttDate, dtYearMonthDay, ttEmpty, 5, "19871123"},
      {dttDate, dtYearMonth, ttEmpty, 5, "198711"},
      {dttDate, dtYear, ttEmpty, 5, "1987"},
      {dttTime, dtEmpty, ttHourMinSecMS, Offsets::SystemDefault, "094107.3"},
      {dttTime, dtEmpty, ttHourMinSec, Offsets::UTC, "094107Z"},
      {dttTime, dtEmpty, ttHourMin, 5, "0941+0500"},
      {dttTime, dtEmpty, ttHour, Offsets::SystemDefault, "09"},
      {dttTime, dtEmpty, ttHourMinSecMS, -3, "094107.3-0300"},
  };
  for (const TCase& Case : Cases) {
    SCOPED_TRACE(Case.Expected);
    TVEXAISO8601DateTime Written;
    Written.DateTimeType = Case.Type;
    Written.Date.DateType = Case.DateType;
    Written.Date.Year = 1987;
    Written.Date.Month = 11;
    Written.Date.Day = 23;
    Written.Time.TimeType = Case.TimeType;
    Written.Time.Hour = 9;
    Written.Time.Minute = 41;
    Written.Time.Second = 7;
    Written.Time.MilliSec = 300;
    Written.Time.SetUTCOffset(Case.Offset);
    // true, true writes without delimiters and with the offset; the date-only rows show the offset
    // dropped when there is no time part.
    std::string Text = Written.GetAsISO8601(true, true);
    EXPECT_EQ(Text, Case.Expected);
    TVEXAISO8601DateTime Read;
    Read.SetAsISO8601(Text);
    EXPECT_EQ(Read.DateTimeType, Case.Type);
    // Reading the compact text must rebuild the same type and write the same text again.
    EXPECT_EQ(Read.GetAsISO8601(true, true), Text);
  }
}

TEST(ISO8601DateTime, SetAsDateTimeIncludesWhatTheValueHas) {
  const System::TDateTime Noon = EncodeDateTime(2021, 3, 7, 12, 34, 56, 789);
  const System::TDateTime Midnight = EncodeDate(2021, 3, 7);
  struct TCase {
    System::TDateTime Value;
    bool ForceDate, ForceTime, IncludeMS;
    TVEXAISO8601DateTimeType Type;
    const char* Text;
  };
  // A zero whole-day part, as in 0.5, leaves out the date unless ForceDate; an exact midnight
  // leaves out the time unless ForceTime; zero with neither gives empty text. Day zero is
  // 1899-12-30, and an 1850 value, negative as a TDateTime, still writes in full. IncludeMS adds
  // one tenths digit: 789 ms gives ".7".
  const TCase Cases[] = {
      {Noon, false, false, false, dttDateTime, "2021-03-07T12:34:56+05:00"},
      {Noon, false, false, true, dttDateTime, "2021-03-07T12:34:56.7+05:00"},
      {Midnight, false, false, false, dttDate, "2021-03-07"},
      {Midnight, false, true, false, dttDateTime, "2021-03-07T00:00:00+05:00"},
      {0.5, false, false, false, dttTime, "12:00:00+05:00"},
      {0.5, true, false, false, dttDateTime, "1899-12-30T12:00:00+05:00"},
      {0.0, false, false, false, dttEmpty, ""},
      {0.0, true, false, false, dttDate, "1899-12-30"},
      {EncodeDateTime(1850, 6, 15, 8, 30, 0, 0), false, false, false, dttDateTime,
       "1850-06-15T08:30:00+05:00"},
  };
  for (const TCase& Case : Cases) {
    SCOPED_TRACE(Case.Text);
    TVEXAISO8601DateTime V;
    V.SetAsDateTime(Case.Value, 5, Case.ForceDate, Case.ForceTime, Case.IncludeMS);
    EXPECT_EQ(V.DateTimeType, Case.Type);
    EXPECT_EQ(V.GetAsISO8601(), Case.Text);
  }
}

TEST(VEXADateTimeLib, ValuesRoundTripThroughText) {
  const System::TDateTime Values[] = {
      EncodeDateTime(2021, 3, 7, 12, 0, 0, 0),
      EncodeDate(2021, 3, 7),
      EncodeDateTime(1850, 1, 1, 23, 59, 59, 0),
      EncodeDateTime(3000, 12, 31, 0, 0, 1, 0),
      EncodeDateTime(2024, 2, 29, 18, 45, 30, 0),
      DateUtils::EncodeTime(6, 15, 0, 0),
      EncodeDate(1899, 12, 29),
      0.0,
  };
  // Each value is written with four offsets and must read back to the same instant: the offset
  // appears in the text but shifts neither writing nor reading. A zero value writes empty text,
  // which reads back as zero.
  for (System::TDateTime Value : Values) {
    for (int32_t Offset : {Offsets::UTC, -6, 5, Offsets::SystemDefault}) {
      std::string Text = VEXADateTimeLib::DateTimeToISO8601(Value, dttDateTime, Offset);
      SCOPED_TRACE(Text);
      EXPECT_EQ(Ms(VEXADateTimeLib::ISO8601ToDateTime(Text)), Ms(Value));
    }
  }
  EXPECT_EQ(
      VEXADateTimeLib::DateTimeToISO8601(EncodeDateTime(2021, 3, 7, 12, 0, 0, 0), dttDate, Offsets::UTC),
      "2021-03-07T12:00:00Z");
  // The offset is written as given, -6 as "-06:00", without moving the clock time.
  EXPECT_EQ(VEXADateTimeLib::DateTimeToISO8601(EncodeDateTime(2021, 3, 7, 12, 0, 0, 0), dttDateTime, -6),
            "2021-03-07T12:00:00-06:00");
  // A zero value writes an empty text even when a date-time is asked for.
  EXPECT_EQ(VEXADateTimeLib::DateTimeToISO8601(0.0, dttDateTime, 5), "");
}

// ---- Local time zone ----------------------------------------------------------------------------

// Sets TZ for one test and restores the previous zone afterwards. The platform layer re-reads TZ
// on every query.
class TimeZoneTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Only a TZ that was set is remembered, so TearDown unsets a TZ that the test itself created.
    if (Platform::HasEnv("TZ")) FOldTZ = Platform::GetEnv("TZ");
  }
  void TearDown() override {
    if (FOldTZ)
      Platform::SetEnv("TZ", *FOldTZ);
    else
      Platform::UnsetEnv("TZ");
  }
  static void SetZone(const char* Zone) { Platform::SetEnv("TZ", Zone); }
  // Named zones need the system zone database; tests that use one skip when its file is missing.
  static bool ZoneFileExists(const std::string& Name) {
    return std::filesystem::exists("/usr/share/zoneinfo/" + Name);
  }

 private:
  std::optional<std::string> FOldTZ;
};

TEST_F(TimeZoneTest, OffsetAndNameFollowTZ) {
  struct TCase {
    const char* Zone;  // POSIX rules, no zone database needed
    int32_t Offset;
    const char* Name;
  };
  // POSIX TZ counts hours west of UTC as positive, so "XST+6" gives -6 and "AET-10" gives +10.
  const TCase Cases[] = {
      {"UTC0", 0, "UTC"},      {"XST+6", -6, "XST"}, {"IST-5:30", 5, "IST"},  // fraction dropped
      {"NST+3:30", -3, "NST"},                                                // towards zero
      {"AET-10", 10, "AET"},
  };
  for (const TCase& Case : Cases) {
    SCOPED_TRACE(Case.Zone);
    SetZone(Case.Zone);
    // The three offset functions return the same value for each zone.
    EXPECT_EQ(VEXADateTimeLib::LocalTimeZoneUTCOffsetAutoDetectOSVer(), Case.Offset);
    EXPECT_EQ(VEXADateTimeLib::LocalTimeZoneUTCOffsetVistaPlus(), Case.Offset);
    EXPECT_EQ(VEXADateTimeLib::LocalTimeZoneUTCOffsetXP2003(), Case.Offset);
    EXPECT_EQ(VEXADateTimeLib::LocalTimeZoneName(), Case.Name);
  }
}

TEST_F(TimeZoneTest, ChicagoNamesItsDaylightTime) {
  // Which of the two names applies depends on today's date, so either is accepted with its
  // matching offset.
  if (!ZoneFileExists("America/Chicago")) GTEST_SKIP() << "no zone database";
  SetZone("America/Chicago");
  std::string Name = VEXADateTimeLib::LocalTimeZoneName();
  int32_t Offset = VEXADateTimeLib::LocalTimeZoneUTCOffsetAutoDetectOSVer();
  ASSERT_TRUE(Name == "CST" || Name == "CDT") << Name;
  EXPECT_EQ(Offset, Name == "CDT" ? -5 : -6);
}

TEST_F(TimeZoneTest, LocalAndUTCConversions) {
  SetZone("XST+6");
  const System::TDateTime Local = EncodeDateTime(2021, 3, 7, 20, 0, 0, 0);
  // Under XST+6, 20:00 local is 02:00 UTC on the next day; SystemDefault uses the zone's own
  // offset, and an explicit 5 gives 15:00 instead.
  EXPECT_EQ(Ms(VEXADateTimeLib::LocalDateTimeToUTC(Local)), Ms(EncodeDateTime(2021, 3, 8, 2, 0, 0, 0)));
  EXPECT_EQ(Ms(VEXADateTimeLib::LocalDateTimeToUTC(Local, Offsets::SystemDefault)),
            Ms(EncodeDateTime(2021, 3, 8, 2, 0, 0, 0)));
  EXPECT_EQ(Ms(VEXADateTimeLib::LocalDateTimeToUTC(Local, 5)), Ms(EncodeDateTime(2021, 3, 7, 15, 0, 0, 0)));
  // The reverse conversion: 20:00 UTC is 14:00 local, or 01:00 on the next day at +5.
  EXPECT_EQ(Ms(VEXADateTimeLib::UTCDateTimeToLocal(Local)), Ms(EncodeDateTime(2021, 3, 7, 14, 0, 0, 0)));
  EXPECT_EQ(Ms(VEXADateTimeLib::UTCDateTimeToLocal(Local, 5)), Ms(EncodeDateTime(2021, 3, 8, 1, 0, 0, 0)));
  // Across 1899-12-30, where the stored value changes sign.
  EXPECT_EQ(Ms(VEXADateTimeLib::LocalDateTimeToUTC(EncodeDateTime(1899, 12, 29, 22, 0, 0, 0), -3)),
            Ms(EncodeDateTime(1899, 12, 30, 1, 0, 0, 0)));
}

TEST_F(TimeZoneTest, CurrentUTCFollowsTheZone) {
  SetZone("XST+6");
  // The two ways of getting the current UTC time must agree within five seconds.
  System::TDateTime Clock = VEXADateTimeLib::CurrentUTCTimeEx();
  System::TDateTime Converted = VEXADateTimeLib::CurrentUTCDateTime();
  EXPECT_LT(std::llabs(Ms(Converted) - Ms(Clock)), 5000);
  std::string Text = VEXADateTimeLib::CurrentUTCDateTimeToISO8601(dttDateTime);
  ASSERT_FALSE(Text.empty());
  // The current UTC time as text carries "Z" and parses back to within five seconds of the clock.
  EXPECT_EQ(Text.back(), 'Z');
  EXPECT_LT(std::llabs(Ms(VEXADateTimeLib::ISO8601ToDateTime(Text)) - Ms(Clock)), 5000);
}

// ---- Calendar -----------------------------------------------------------------------------------

TEST(VEXADateTimeLib, MillisecondConversions) {
  // Results are 64-bit: 1000000 hours is 3600000000000 ms, well beyond 32 bits.
  EXPECT_EQ(VEXADateTimeLib::HoursToMS(2), 7200000);
  EXPECT_EQ(VEXADateTimeLib::MinutesToMS(3), 180000);
  EXPECT_EQ(VEXADateTimeLib::SecondsToMS(4), 4000);
  EXPECT_EQ(VEXADateTimeLib::HoursToMS(1000000), 3600000000000LL);
}

TEST(VEXADateTimeLib, DateIntegerIsTheSameInEveryYear) {
  struct TCase {
    int Year, Month, Day, Expected;
  };
  // The zero-based day of year counted as if every year were a leap year: 28 February is 58, 29
  // February 59 and 1 March always 60, in 1900 and 2021 as well; 31 December is 365.
  const TCase Cases[] = {{2021, 1, 1, 0},   {2021, 2, 28, 58}, {2021, 3, 1, 60},    {2020, 2, 28, 58},
                         {2020, 2, 29, 59}, {2020, 3, 1, 60},  {2021, 12, 31, 365}, {2020, 12, 31, 365},
                         {1900, 3, 1, 60},  {2000, 3, 1, 60},  {1850, 7, 4, 185},   {2021, 7, 4, 185}};
  for (const TCase& Case : Cases) {
    SCOPED_TRACE(testing::Message() << Case.Year << "-" << Case.Month << "-" << Case.Day);
    EXPECT_EQ(VEXADateTimeLib::DateInteger(EncodeDate(Case.Year, Case.Month, Case.Day)), Case.Expected);
    // The time of day does not change the result.
    EXPECT_EQ(VEXADateTimeLib::DateInteger(EncodeDateTime(Case.Year, Case.Month, Case.Day, 23, 0, 0, 0)),
              Case.Expected);
  }
}

TEST(VEXADateTimeLib, WorkDaysBetweenCountsMondayToFriday) {
  // March 2021: Monday the 1st, Saturday the 6th, Sunday the 7th.
  struct TCase {
    System::TDateTime Start, End;
    int Expected;
    const char* Label;
  };
  // Both ends count when they fall on a weekday, and reversed ends give the same count: Friday the
  // 5th to Monday the 8th counts those two days.
  const TCase Cases[] = {
      {EncodeDate(2021, 3, 6), EncodeDate(2021, 3, 7), 0, "Saturday to Sunday"},
      {EncodeDate(2021, 3, 6), EncodeDate(2021, 3, 6), 0, "one Saturday"},
      {EncodeDate(2021, 3, 1), EncodeDate(2021, 3, 5), 5, "Monday to Friday"},
      {EncodeDate(2021, 3, 5), EncodeDate(2021, 3, 8), 2, "Friday to Monday"},
      {EncodeDate(2021, 3, 8), EncodeDate(2021, 3, 5), 2, "reversed"},
      {EncodeDate(2021, 3, 3), EncodeDate(2021, 3, 3), 1, "one Wednesday"},
      {EncodeDate(2021, 3, 1), EncodeDate(2021, 3, 8), 6, "Monday to next Monday"},
      {EncodeDate(2021, 2, 28), EncodeDate(2021, 3, 6), 5, "Sunday to Saturday"},
      {EncodeDate(2021, 3, 6), EncodeDate(2021, 3, 13), 5, "Saturday to next Saturday"},
      {EncodeDate(2021, 3, 7), EncodeDate(2021, 3, 8), 1, "Sunday to Monday"},
      {EncodeDate(2021, 3, 5), EncodeDate(2021, 3, 6), 1, "Friday to Saturday"},
      {EncodeDate(2021, 3, 1), EncodeDate(2021, 3, 26), 20, "four weeks"},
      {EncodeDate(2021, 3, 4), EncodeDate(2021, 3, 16), 9, "Thursday to Tuesday of the week after next"},
      {EncodeDate(2020, 12, 31), EncodeDate(2021, 1, 4), 3, "across the year"},
      {EncodeDateTime(2021, 3, 3, 10, 0, 0, 0), EncodeDateTime(2021, 3, 4, 9, 0, 0, 0), 2, "times ignored"},
      {EncodeDate(1899, 12, 25), EncodeDate(1900, 1, 5), 10, "across 1899-12-30"},
  };
  for (const TCase& Case : Cases) {
    SCOPED_TRACE(Case.Label);
    EXPECT_EQ(VEXADateTimeLib::WorkDaysBetween(Case.Start, Case.End), Case.Expected);
  }
}

TEST(VEXADateTimeLib, WeekBoundariesKeepTheTimeOfDay) {
  const System::TDateTime Wednesday = EncodeDateTime(2021, 3, 3, 15, 30, 0, 0);
  // Weeks run Sunday to Saturday and the time of day is carried over: Wednesday 3 March 15:30
  // gives Sunday 28 February 15:30 and Saturday 6 March 15:30.
  EXPECT_EQ(Ms(VEXADateTimeLib::WeekStartDate(Wednesday)), Ms(EncodeDateTime(2021, 2, 28, 15, 30, 0, 0)));
  EXPECT_EQ(Ms(VEXADateTimeLib::WeekEndDate(Wednesday)), Ms(EncodeDateTime(2021, 3, 6, 15, 30, 0, 0)));
  const System::TDateTime Sunday = EncodeDate(2021, 3, 7);
  // A Sunday is its own week start, and a Saturday is its own week end.
  EXPECT_EQ(VEXADateTimeLib::WeekStartDate(Sunday), Sunday);
  EXPECT_EQ(VEXADateTimeLib::WeekEndDate(Sunday), EncodeDate(2021, 3, 13));
  const System::TDateTime Saturday = EncodeDate(2021, 3, 13);
  EXPECT_EQ(VEXADateTimeLib::WeekEndDate(Saturday), Saturday);
  EXPECT_EQ(VEXADateTimeLib::WeekStartDate(Saturday), Sunday);
}

TEST(VEXADateTimeLib, MonthQuarterAndYearBoundariesAreMidnight) {
  struct TCase {
    System::TDateTime Value;
    System::TDateTime MonthStart, MonthEnd, QuarterStart, QuarterEnd, YearStart, YearEnd;
  };
  // These boundaries drop the time of day; February 2024 ends on the 29th, and 1850 values, before
  // day zero, work the same.
  const TCase Cases[] = {
      {EncodeDateTime(2024, 2, 15, 10, 0, 0, 0), EncodeDate(2024, 2, 1), EncodeDate(2024, 2, 29),
       EncodeDate(2024, 1, 1), EncodeDate(2024, 3, 31), EncodeDate(2024, 1, 1), EncodeDate(2024, 12, 31)},
      {EncodeDate(2023, 2, 1), EncodeDate(2023, 2, 1), EncodeDate(2023, 2, 28), EncodeDate(2023, 1, 1),
       EncodeDate(2023, 3, 31), EncodeDate(2023, 1, 1), EncodeDate(2023, 12, 31)},
      {EncodeDateTime(2021, 5, 20, 23, 59, 0, 0), EncodeDate(2021, 5, 1), EncodeDate(2021, 5, 31),
       EncodeDate(2021, 4, 1), EncodeDate(2021, 6, 30), EncodeDate(2021, 1, 1), EncodeDate(2021, 12, 31)},
      {EncodeDate(2021, 9, 30), EncodeDate(2021, 9, 1), EncodeDate(2021, 9, 30), EncodeDate(2021, 7, 1),
       EncodeDate(2021, 9, 30), EncodeDate(2021, 1, 1), EncodeDate(2021, 12, 31)},
      {EncodeDate(2021, 10, 1), EncodeDate(2021, 10, 1), EncodeDate(2021, 10, 31), EncodeDate(2021, 10, 1),
       EncodeDate(2021, 12, 31), EncodeDate(2021, 1, 1), EncodeDate(2021, 12, 31)},
      {EncodeDateTime(1850, 11, 15, 6, 0, 0, 0), EncodeDate(1850, 11, 1), EncodeDate(1850, 11, 30),
       EncodeDate(1850, 10, 1), EncodeDate(1850, 12, 31), EncodeDate(1850, 1, 1), EncodeDate(1850, 12, 31)},
  };
  for (const TCase& Case : Cases) {
    SCOPED_TRACE(testing::Message() << Case.Value);
    EXPECT_EQ(VEXADateTimeLib::MonthStartDate(Case.Value), Case.MonthStart);
    EXPECT_EQ(VEXADateTimeLib::MonthEndDate(Case.Value), Case.MonthEnd);
    EXPECT_EQ(VEXADateTimeLib::QuarterStartDate(Case.Value), Case.QuarterStart);
    EXPECT_EQ(VEXADateTimeLib::QuarterEndDate(Case.Value), Case.QuarterEnd);
    EXPECT_EQ(VEXADateTimeLib::YearStartDate(Case.Value), Case.YearStart);
    EXPECT_EQ(VEXADateTimeLib::YearEndDate(Case.Value), Case.YearEnd);
  }
}

TEST(VEXADateTimeLib, QuartersAndTheirMonths) {
  // Index 0 is unused so that QuarterOf[Month] lines up with months 1 to 12.
  const int QuarterOf[13] = {0, 1, 1, 1, 2, 2, 2, 3, 3, 3, 4, 4, 4};
  for (int Month = 1; Month <= 12; ++Month)
    EXPECT_EQ(VEXADateTimeLib::QuarterOfMonth(Month), QuarterOf[Month]);
  const int StartMonths[] = {1, 4, 7, 10};
  const int EndMonths[] = {3, 6, 9, 12};
  for (int Quarter = 1; Quarter <= 4; ++Quarter) {
    EXPECT_EQ(VEXADateTimeLib::QuarterStartMonth(Quarter), StartMonths[Quarter - 1]);
    EXPECT_EQ(VEXADateTimeLib::QuarterEndMonth(Quarter), EndMonths[Quarter - 1]);
  }
  // Zero, five and a negative quarter all raise.
  for (int Bad : {0, 5, -1}) {
    SCOPED_TRACE(Bad);
    EXPECT_EQ(MessageOf([&] { VEXADateTimeLib::QuarterStartMonth(Bad); }),
              "Quarter must be one of: 1, 2, 3, 4");
    EXPECT_EQ(MessageOf([&] { VEXADateTimeLib::QuarterEndMonth(Bad); }),
              "AQuarter must be one of: 1, 2, 3, 4");
  }
}

}  // namespace
