// Date and number patterns of the runtime, as the product writes them.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "VEXAShared/RTL/DateUtils.h"
#include "VEXAShared/RTL/SysUtils.h"

using namespace SysUtils;
using System::Currency;
using System::TDateTime;

namespace {

// Sunday, 7 March 2021, 14:05:09.123
TDateTime Sample() {
  // Every pattern below is applied to this same instant, Sunday 2021-03-07 at 14:05:09.123.
  return DateUtils::EncodeDateTime(2021, 3, 7, 14, 5, 9, 123);
}

}  // namespace

// Each pattern is formatted against the sample and must give exactly the expected text, which
// fixes the meaning of each token.
TEST(RTLFormatDateTime, TokensOfTheRuntime) {
  struct Case {
    const char* Pattern;
    const char* Text;
  };
  const Case Cases[] = {
      {"mm/dd/yyyy", "03/07/2021"},
      {"yyyymmdd", "20210307"},
      {"hh:mm AM/PM", "02:05 PM"},
      {"h:nn AMPM", "2:05 PM"},
      {"dddd, mmm d, yyyy", "Sunday, Mar 7, 2021"},
      {"hhnn", "1405"},
      {"d dd ddd dddd", "7 07 Sun Sunday"},
      {"ddddd", "3/7/2021"},
      {"dddddd", "Sunday, March 7, 2021"},
      {"m mm mmm mmmm", "3 03 Mar March"},
      {"yy yyyy", "21 2021"},
      {"h hh n nn s ss z zzz", "14 14 5 05 9 09 123 123"},
      {"hh:mm", "14:05"},  // m after an hour is minutes
      {"hh:mm:ss", "14:05:09"},
      {"mm", "03"},  // alone it is the month
      {"h:mm a/p", "2:05 p"},
      {"h:mm am/pm", "2:05 pm"},
      {"H:MM A/P", "2:05 P"},
      {"AM/PM h", "PM 2"},  // a marker before the hour also selects the 12-hour clock
      {"c", "3/7/2021 2:05:09 PM"},
      {"", "3/7/2021 2:05:09 PM"},
      {"t", "2:05 PM"},
      {"tt", "2:05:09 PM"},
      {"yyyy-mm-dd'T'hh:nn:ss", "2021-03-07T14:05:09"},
      {"\"at\" h", "at 14"},
      {"'h:mm' h", "h:mm 14"},
      {"mmmm yyyy", "March 2021"},
      {"[x]", "[x]"},
      {"yyyymmddhhnn", "202103071405"},
      {"mmddyyyy", "03072021"},
      {"yymmdd", "210307"},
      {"hhnnss", "140509"},
      {"hhmm", "1405"},
      {"hh:mm:ss AM/PM", "02:05:09 PM"},
      {"mmm yyyy", "Mar 2021"},
      {"yyyy-mm", "2021-03"},
      {"yyyy-mm-dd", "2021-03-07"},
      {"hh:nn", "14:05"},
  };
  // SCOPED_TRACE labels a failure with the pattern that produced it.
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Pattern);
    EXPECT_EQ(FormatDateTime(C.Pattern, Sample()), C.Text);
  }
}

// At hour 0 and hour 12 the 12-hour clock shows 12. A value exactly at midnight makes "c" print
// the date alone.
TEST(RTLFormatDateTime, ClockEdgesAndDatesOutsideTheUsualRange) {
  using DateUtils::EncodeDate;
  using DateUtils::EncodeDateTime;
  struct Case {
    TDateTime Value;
    const char* Pattern;
    const char* Text;
  };
  // The last row is 0.99999999999 of a day past midnight. Rounded to milliseconds, it reaches the
  // next day's midnight and so shows 2021-03-08.
  const Case Cases[] = {
      {EncodeDateTime(2021, 3, 7, 0, 0, 0, 0), "h:nn AMPM", "12:00 AM"},
      {EncodeDateTime(2021, 3, 7, 12, 0, 0, 0), "h:nn AMPM", "12:00 PM"},
      {EncodeDateTime(2021, 12, 25, 9, 3, 0, 0), "hh:mm AM/PM", "09:03 AM"},
      {EncodeDateTime(2021, 3, 7, 0, 0, 0, 0), "c", "3/7/2021"},  // midnight: no time
      {-1.25, "yyyy-mm-dd hh:nn", "1899-12-29 06:00"},
      {EncodeDate(1850, 1, 1), "mm/dd/yyyy ddd", "01/01/1850 Tue"},
      {EncodeDate(3000, 1, 1), "mm/dd/yyyy dddd", "01/01/3000 Wednesday"},
      {EncodeDateTime(1850, 1, 1, 23, 59, 59, 999), "yyyy-mm-dd hh:nn:ss.zzz", "1850-01-01 23:59:59.999"},
      {EncodeDate(2021, 3, 7) + 0.99999999999, "yyyy-mm-dd hh:nn:ss.zzz", "2021-03-08 00:00:00.000"},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Text);
    EXPECT_EQ(FormatDateTime(C.Pattern, C.Value), C.Text);
  }
}

// Separators, markers and names are taken from the settings passed in. A separate default call
// shows that editing Fs does not change the global defaults.
TEST(RTLFormatDateTime, SeparatorsAndNamesComeFromTheSettings) {
  TFormatSettings Fs;
  Fs.DateSeparator = '-';
  Fs.TimeSeparator = '.';
  Fs.TimePMString = "pm";
  // The month name arrays are indexed from zero, so index 2 is March.
  Fs.LongMonthNames[2] = "Maerz";
  EXPECT_EQ(FormatDateTime("mm/dd/yyyy hh:nn AMPM mmmm", Sample(), Fs), "03-07-2021 02.05 pm Maerz");
  EXPECT_EQ(FormatDateTime("mm/dd/yyyy", Sample()), "03/07/2021");  // the default is untouched
}

TEST(RTLFormatFloat, PatternsOfTheProduct) {
  struct Case {
    const char* Pattern;
    double Value;
    const char* Text;
  };
  // Decimal places round half away from zero on the digits as written, so 2.675 gives 2.68 and
  // 1.005 gives 1.01. A negative value that rounds to zero uses the positive section. A pattern
  // with no required digits gives an empty string for zero.
  const Case Cases[] = {
      {"$#,##0.00;($#,##0.00)", 1234567.891, "$1,234,567.89"},
      {"$#,##0.00;($#,##0.00)", -1234.5, "($1,234.50)"},
      {"$#,##0.00;($#,##0.00)", 0, "$0.00"},
      {"$#,##0.00;($#,##0.00)", 0.005, "$0.01"},
      {"$#,##0.00;($#,##0.00)", -0.004, "$0.00"},  // rounds to zero: no sign, no brackets
      {"$#,##0.00;($#,##0.00)", 999.995, "$1,000.00"},
      {"0.00", 2.675, "2.68"},
      {"0.00", 1.005, "1.01"},
      {"0.00", -1.5, "-1.50"},
      {"0.00", 0, "0.00"},
      {"0.00", 123.4, "123.40"},
      {"0.00", -0.001, "0.00"},
      {".00", 0.5, ".50"},
      {".00", 12.345, "12.35"},
      {".00", 0, ".00"},
      {".00", -0.25, "-.25"},
      {"#,###", 1234567, "1,234,567"},
      {"#,###", 999.5, "1,000"},
      {"#,###", 12, "12"},
      {"#,###", -1234, "-1,234"},
      {"#,###", 0, ""},
      {".#########", 0.123456789, ".123456789"},
      {".#########", 0.1234567891, ".123456789"},
      {".#########", 1.5, "1.5"},
      {".#########", 2, "2"},
      {".#########", 0.0000000005, ".000000001"},
      {".#########", 0, ""},
      {"#,##0.00%;(#,##0.00%)", 12.5, "12.50%"},
      {"#,##0.00%;(#,##0.00%)", -1234.567, "(1,234.57%)"},
      {"#,##0.00%;(#,##0.00%)", 0, "0.00%"},
      {"0.00;(0.00)", -3.14159, "(3.14)"},
      {"0.00;(0.00)", 3.14159, "3.14"},
      {"0.00;(0.00)", 0, "0.00"},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(testing::Message() << C.Pattern << " " << C.Value);
    EXPECT_EQ(FormatFloat(C.Pattern, C.Value), C.Text);
  }
}

TEST(RTLFormatFloat, PlaceholdersSectionsAndLiterals) {
  struct Case {
    const char* Pattern;
    double Value;
    const char* Text;
  };
  // Three sections mean positive, negative and zero. The zero section is chosen when the value
  // rounds to zero under the first section, so 0.04 and -0.04 both give "zero". Quoted text keeps
  // its semicolons.
  const Case Cases[] = {
      {"0", 2.5, "3"},  // half away from zero
      {"0", -2.5, "-3"},
      {"0", 123456, "123456"},
      {"$0", 123, "$123"},
      {"000", 7, "007"},
      {"0,000", 12, "0,012"},
      {"#,##0", 1234.5, "1,235"},
      {"#,##0.00", 0.5, "0.50"},
      {"0.0##", 1.5, "1.5"},
      {"0.0##", 1.23456, "1.235"},
      {"0.0##", 1, "1.0"},
      {"0.00E+00", 1234.5, "1.23E+03"},
      {"0.00E+00", 0.00012, "1.20E-04"},
      {"0.00E+00", 0, "0.00E+00"},
      {"0.0E-0", 1234, "1.2E3"},
      {"0.0E-0", 0.012, "1.2E-2"},
      {"'#'0", 5, "#5"},
      {"0 \"units\"", 3, "3 units"},
      {"0.0;-0.0;\"zero\"", 0, "zero"},
      {"0.0;-0.0;\"zero\"", 0.04, "zero"},
      {"0.0;-0.0;\"zero\"", -0.04, "zero"},
      {"0.0;-0.0;\"zero\"", -1.25, "-1.3"},
      {"0.0;;z", -1, "-1.0"},  // an empty negative section: the positive one with a sign
      {"\"a;b\" 0", 1, "a;b 1"},
      {"", 1.5, "1.5"},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(testing::Message() << C.Pattern << " " << C.Value);
    EXPECT_EQ(FormatFloat(C.Pattern, C.Value), C.Text);
  }
}

TEST(RTLFormatFloat, SeparatorsComeFromTheSettings) {
  TFormatSettings Fs;
  Fs.DecimalSeparator = ',';
  Fs.ThousandSeparator = '.';
  EXPECT_EQ(FormatFloat("#,##0.00", 1234.5, Fs), "1.234,50");
  // The raw Currency value is scaled by 10000, so 12345000 is 1234.5.
  EXPECT_EQ(FormatCurr("#,##0.00", Currency::FromRaw(12345000), Fs), "1.234,50");
}

TEST(RTLFormatCurr, WorksOnTheExactDigits) {
  struct Case {
    const char* Pattern;
    int64_t Raw;
    const char* Text;
  };
  // Raw values carry four implied decimals: 26750 is exactly 2.675 and rounds to 2.68. The
  // extremes of int64 format without loss. Because there are only four decimals, ".#########" on
  // raw 1 gives .0001.
  const Case Cases[] = {
      {"0.00", 26750, "2.68"},  // 2.675 exactly: half away from zero
      {"0.00", -26750, "-2.68"},
      {"0.00", 26749, "2.67"},
      {"0.00", -49, "0.00"},
      {"$#,##0.00;($#,##0.00)", -12345678, "($1,234.57)"},
      {"$#,##0.00;($#,##0.00)", 0, "$0.00"},
      {"#,##0.0000", std::numeric_limits<int64_t>::max(), "922,337,203,685,477.5807"},
      {"#,##0.0000", std::numeric_limits<int64_t>::min(), "-922,337,203,685,477.5808"},
      {".#########", 1, ".0001"},
      {"#,###", 9999999, "1,000"},
      {"", 15000, "1.5"},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(testing::Message() << C.Pattern << " " << C.Raw);
    EXPECT_EQ(FormatCurr(C.Pattern, Currency::FromRaw(C.Raw)), C.Text);
  }
  // The smallest negative raw value still prints with its sign.
  EXPECT_EQ(CurrToStr(Currency::FromRaw(-1)), "-0.0001");
}

TEST(RTLFormatCurr, StrToCurrReadsExactlyAndRoundsHalfToEven) {
  struct Case {
    const char* Text;
    int64_t Raw;
  };
  // Parsing rounds the fifth decimal half to even. 0.00005 is raw 0.5, which goes to 0. 0.00015 is
  // 1.5, which goes to 2. 0.00025 is 2.5, which goes to 2. Anything above a half, as in
  // 0.000150001, rounds up.
  const Case Cases[] = {{"1.5", 15000},     {" -2.25 ", -22500},
                        {"0.00005", 0},     {"0.00015", 2},
                        {"0.000150001", 2}, {"0.00025", 2},
                        {"1e2", 1000000},   {"922337203685477.5807", std::numeric_limits<int64_t>::max()},
                        {"1.23456", 12346}};
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Text);
    EXPECT_EQ(StrToCurr(C.Text).Raw(), C.Raw);
  }
  // With the default settings, a comma is not a decimal separator. One unit above the int64
  // maximum, and 1e20, do not fit, so parsing fails.
  for (const char* Bad : {"", "1,5", "abc", "922337203685477.5808", "1e20"}) {
    SCOPED_TRACE(Bad);
    Currency V;
    EXPECT_FALSE(TryStrToCurr(Bad, V));
  }
  try {
    StrToCurr("1,5");
    ADD_FAILURE() << "no exception";
  } catch (const EConvertError& E) {
    EXPECT_EQ(E.Message(), "'1,5' is not a valid floating point value");
  }
}

// Short dates are read as month/day/year, and times accept an optional AM/PM marker in either
// case.
TEST(RTLStrToDate, ReadsShortDatesAndTimes) {
  using DateUtils::EncodeDate;
  using DateUtils::EncodeDateTime;
  using DateUtils::EncodeTime;
  EXPECT_EQ(StrToDate("3/7/2021"), EncodeDate(2021, 3, 7));
  EXPECT_EQ(StrToDate("03/07/2021"), EncodeDate(2021, 3, 7));
  EXPECT_EQ(StrToDate("1/1/1850"), EncodeDate(1850, 1, 1));
  EXPECT_EQ(StrToTime("14:05"), EncodeTime(14, 5, 0, 0));
  EXPECT_EQ(StrToTime("2:05 PM"), EncodeTime(14, 5, 0, 0));
  EXPECT_EQ(StrToTime("12:00 AM"), 0.0);
  EXPECT_EQ(StrToTime("12:30 pm"), EncodeTime(12, 30, 0, 0));
  EXPECT_EQ(StrToTime("2:05:09.123"), EncodeTime(2, 5, 9, 123));
  EXPECT_EQ(StrToDateTime("3/7/2021 2:05 PM"), EncodeDateTime(2021, 3, 7, 14, 5, 0, 0));
  EXPECT_EQ(StrToDateTime("3/7/2021"), EncodeDate(2021, 3, 7));
  EXPECT_EQ(StrToDateTime("12/29/1899 6:00"), -1.25);

  // A two-digit year of this century's current year reads as the current year.
  int ThisYear = DateUtils::YearOf(DateUtils::Date());
  // A two-digit year is read relative to the current year, so the last two digits of this year map
  // back to this year.
  EXPECT_EQ(DateUtils::YearOf(StrToDate("1/1/" + std::to_string(ThisYear % 100))), ThisYear);

  struct Bad {
    const char* Text;
    const char* Message;
  };
  // Each message quotes the input text unchanged, even when it is empty.
  const Bad Bads[] = {
      {"13/1/2021", "'13/1/2021' is not a valid date"},
      {"2/30/2021", "'2/30/2021' is not a valid date"},
      {"3/7/2021x", "'3/7/2021x' is not a valid date"},
      {"", "'' is not a valid date"},
  };
  for (const Bad& B : Bads) {
    SCOPED_TRACE(B.Text);
    try {
      StrToDate(B.Text);
      ADD_FAILURE() << "no exception";
    } catch (const EConvertError& E) {
      EXPECT_EQ(E.Message(), B.Message);
    }
  }
  EXPECT_THROW(StrToTime("25:00"), EConvertError);
  // An hour above 12 together with a PM marker is rejected.
  EXPECT_THROW(StrToTime("13:00 PM"), EConvertError);
  EXPECT_THROW(StrToDateTime("3/7/2021 noon"), EConvertError);
}

// Every value has zero milliseconds, so formatting it and reading it back must give the identical
// serial, including the negative -1.25.
TEST(RTLStrToDate, DateTimeToStrReadsBack) {
  using DateUtils::EncodeDateTime;
  for (TDateTime V :
       {EncodeDateTime(2021, 3, 7, 14, 5, 9, 0), EncodeDateTime(1850, 1, 1, 0, 0, 0, 0),
        EncodeDateTime(3000, 1, 1, 23, 59, 59, 0), -1.25, EncodeDateTime(1899, 12, 30, 0, 0, 1, 0)}) {
    SCOPED_TRACE(DateTimeToStr(V));
    EXPECT_EQ(StrToDateTime(DateTimeToStr(V)), V);
  }
  EXPECT_EQ(DateToStr(Sample()), "3/7/2021");
  // The default long time format shows seconds and a 12-hour marker, but no milliseconds.
  EXPECT_EQ(TimeToStr(Sample()), "2:05:09 PM");
}
