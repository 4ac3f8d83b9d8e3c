/*
 * Tests the application-wide format settings, whose accessors return assignable references into
 * shared static state. Because of that, the fixture restores the defaults around each test. The
 * tests check the default format strings, then date, time, money and percent output through them,
 * and masked zipcode, phone and SSN display through FormatMaskText.
 */
#include "VEXAShared/VEXA.FormatSettings.h"

#include <gtest/gtest.h>

#include "VEXAShared/RTL/DateUtils.h"
#include "VEXAShared/RTL/SysUtils.h"

namespace {

using namespace VEXA::FormatSettings;
using DateUtils::EncodeDate;
using DateUtils::EncodeDateTime;
using FS = VEXAFormatSettings;

// Every test starts and ends with the defaults.
class FormatSettingsTest : public ::testing::Test {
 protected:
  void SetUp() override { FS::RestoreDefaults(); }
  void TearDown() override { FS::RestoreDefaults(); }
};

TEST_F(FormatSettingsTest, DefaultsAreTheApplicationFormats) {
  EXPECT_EQ(FS::DateFormat(), "mm/dd/yyyy");
  EXPECT_EQ(FS::MonthYearFormat(), "mmm yyyy");
  EXPECT_EQ(FS::YearFormat(), "yyyy");
  EXPECT_EQ(FS::TimeFormat(), "hh:mm AM/PM");
  EXPECT_EQ(FS::TimeSecondsFormat(), "hh:mm:ss AM/PM");
  EXPECT_EQ(FS::DateTimeFormat(), "mm/dd/yyyy hh:mm AM/PM");
  EXPECT_EQ(FS::MoneyFormat(), "$#,##0.00;($#,##0.00)");
  EXPECT_EQ(FS::MoneyEditFormat(), "0.00;(0.00)");
  EXPECT_EQ(FS::PercentFormat(), "#,##0.00%;(#,##0.00%)");
  EXPECT_EQ(FS::ZipcodeEditMask(), "00000\\-9999;0;_");
  EXPECT_EQ(FS::PhoneEditMask(), "!\\(999\\) 000-0000;0;_");
  EXPECT_EQ(FS::SSNEditMask(), "000\\-00\\-0000;0;_");
}

TEST_F(FormatSettingsTest, DatesAndTimes) {
  struct TCase {
    System::TDateTime Value;
    const char* Date;
    const char* Time;
    const char* DateTime;
  };
  // Under the AM/PM format, midnight shows as 12:00 AM and noon as 12:00 PM. Dates before 1900
  // format the same way as recent ones.
  const TCase Cases[] = {
      {EncodeDateTime(2021, 3, 7, 14, 5, 9, 0), "03/07/2021", "02:05 PM", "03/07/2021 02:05 PM"},
      {EncodeDate(2021, 12, 25), "12/25/2021", "12:00 AM", "12/25/2021 12:00 AM"},
      {EncodeDateTime(2000, 1, 1, 12, 0, 0, 0), "01/01/2000", "12:00 PM", "01/01/2000 12:00 PM"},
      {EncodeDateTime(1850, 1, 2, 9, 30, 0, 0), "01/02/1850", "09:30 AM", "01/02/1850 09:30 AM"},
  };
  for (const TCase& Case : Cases) {
    SCOPED_TRACE(Case.DateTime);
    EXPECT_EQ(FS::FormatDate(Case.Value), Case.Date);
    EXPECT_EQ(FS::FormatTime(Case.Value), Case.Time);
    EXPECT_EQ(FS::FormatDateTime(Case.Value), Case.DateTime);
  }
  const System::TDateTime Value = EncodeDateTime(2021, 3, 7, 14, 5, 9, 0);
  EXPECT_EQ(SysUtils::FormatDateTime(FS::MonthYearFormat(), Value), "Mar 2021");
  EXPECT_EQ(SysUtils::FormatDateTime(FS::YearFormat(), Value), "2021");
  EXPECT_EQ(SysUtils::FormatDateTime(FS::TimeSecondsFormat(), Value), "02:05:09 PM");
}

TEST_F(FormatSettingsTest, ChangedValuesAreUsedAndRestored) {
  // Assigning through the references changes what FormatDate and FormatDateTime use until
  // RestoreDefaults runs.
  FS::DateFormat() = "yyyy-mm-dd";
  FS::TimeFormat() = "hh:nn";
  const System::TDateTime Value = EncodeDateTime(2021, 3, 7, 14, 5, 0, 0);
  EXPECT_EQ(FS::FormatDate(Value), "2021-03-07");
  EXPECT_EQ(FS::FormatDateTime(Value), "2021-03-07 14:05");
  FS::RestoreDefaults();
  EXPECT_EQ(FS::FormatDateTime(Value), "03/07/2021 02:05 PM");
}

TEST_F(FormatSettingsTest, MoneyShowsNegativesInParentheses) {
  struct TCase {
    double Value;
    const char* Expected;
  };
  // Each value is checked both as a double and as a Currency. 0.005 shows as $0.01, and negatives
  // use the second section of the format, in parentheses.
  const TCase Cases[] = {{1234.5, "$1,234.50"}, {-1234.5, "($1,234.50)"},       {0, "$0.00"},
                         {0.005, "$0.01"},      {1234567.891, "$1,234,567.89"}, {-0.01, "($0.01)"}};
  for (const TCase& Case : Cases) {
    SCOPED_TRACE(Case.Expected);
    EXPECT_EQ(FS::FormatCurrency(Case.Value), Case.Expected);
    EXPECT_EQ(FS::FormatCurrency(System::Currency::FromDouble(Case.Value)), Case.Expected);
  }
  EXPECT_EQ(SysUtils::FormatFloat(FS::MoneyEditFormat(), -12.5), "(12.50)");
  EXPECT_EQ(SysUtils::FormatFloat(FS::MoneyEditFormat(), 1234.5), "1234.50");
}

TEST_F(FormatSettingsTest, PercentIsNotScaled) {
  struct TCase {
    double Value;
    const char* Expected;
  };
  // The % in the format is printed literally, with no multiplication by 100, so 0.25 shows as
  // 0.25%.
  const TCase Cases[] = {
      {12.5, "12.50%"}, {0.25, "0.25%"}, {1234.567, "1,234.57%"}, {-0.5, "(0.50%)"}, {100, "100.00%"}};
  for (const TCase& Case : Cases) {
    SCOPED_TRACE(Case.Expected);
    EXPECT_EQ(FS::FormatPercent(Case.Value), Case.Expected);
  }
}

TEST_F(FormatSettingsTest, ZipcodeThroughItsMask) {
  struct TCase {
    const char* Stored;
    const char* Shown;
  };
  // Nine digits fill the whole mask. Five digits drop the optional part along with its dash.
  // Surrounding spaces and a trailing dash are ignored. Four digits, letters, or more digits than
  // the mask holds are shown as stored.
  const TCase Cases[] = {
      {"123456789", "12345-6789"},  {"12345", "12345"},  // no dangling dash for a five-digit code
      {"12345-6789", "12345-6789"}, {"12345-", "12345"}, {" 12345 ", "12345"}, {"1234", "1234"}, {"", ""},
      {"K1A 0B1", "K1A 0B1"},        // not a US code: as stored
      {"1234567890", "1234567890"},  // more digits than the mask holds
  };
  for (const TCase& Case : Cases) {
    SCOPED_TRACE(Case.Stored);
    EXPECT_EQ(FS::FormatZipcode(Case.Stored), Case.Shown);
  }
}

TEST_F(FormatSettingsTest, PhoneNumberThroughItsMask) {
  struct TCase {
    const char* Stored;
    const char* Shown;
  };
  // Ten digits, with or without parentheses and dashes, become (205) 555-1234. Seven digits drop
  // the optional area code. Dots, an extension or eleven digits are shown as stored.
  const TCase Cases[] = {
      {"2055551234", "(205) 555-1234"},
      {"(205) 555-1234", "(205) 555-1234"},
      {"205-555-1234", "(205) 555-1234"},
      {"5551234", "555-1234"},  // optional area code missing: it is the part left out
      {"", ""},
      {"205.555.1234", "205.555.1234"},
      {"2055551234 x12", "2055551234 x12"},
      {"12055551234", "12055551234"},
  };
  for (const TCase& Case : Cases) {
    SCOPED_TRACE(Case.Stored);
    EXPECT_EQ(FS::FormatPhoneNumber(Case.Stored), Case.Shown);
  }
}

TEST_F(FormatSettingsTest, ChangedMaskIsUsed) {
  // Once the optional part is removed from the zipcode mask, nine digits no longer fit and are
  // shown as stored. A changed phone mask is applied directly.
  FS::ZipcodeEditMask() = "00000;0;_";
  EXPECT_EQ(FS::FormatZipcode("12345"), "12345");
  EXPECT_EQ(FS::FormatZipcode("123456789"), "123456789");
  FS::PhoneEditMask() = "000\\.000\\.0000;0;_";
  EXPECT_EQ(FS::FormatPhoneNumber("2055551234"), "205.555.1234");
}

TEST(FormatMaskText, MaskSemantics) {
  struct TCase {
    const char* Mask;
    const char* Value;
    const char* Shown;
  };
  // With 0 in the second section, the value holds only data characters. With 1, or with no section
  // at all, the value's characters at literal positions are skipped, so x and y are replaced by
  // dashes. A value that runs out stops the output, and an empty value gives no literals.
  const TCase Cases[] = {
      {"000\\-00\\-0000;0;_", "123456789", "123-45-6789"},
      {"000\\-00\\-0000;0;_", "12345", "123-45"},
      // Literals saved in the value: only the data positions are taken from it.
      {"000\\-00\\-0000;1;_", "123-45-6789", "123-45-6789"},
      {"000\\-00\\-0000", "123x45y6789", "123-45-6789"},
      // "!" leaves the missing characters at the front, without it at the end.
      {"!999-0000;0;_", "1234", "1234"},
      {"!999-0000;0;_", "5551234", "555-1234"},
      {"999-0000;0;_", "1234", "123-4"},
      {">LL\\-00;0;_", "AB12", "AB-12"},
      {"\\(000\\);0;_", "205", "(205)"},
      {"\\(000\\);0;_", "", ""},
  };
  for (const TCase& Case : Cases) {
    SCOPED_TRACE(std::string(Case.Mask) + " " + Case.Value);
    EXPECT_EQ(FormatMaskText(Case.Mask, Case.Value), Case.Shown);
  }
  EXPECT_EQ(FormatMaskText(VEXAFormatSettings::DefaultSSNEditMask, "123456789"), "123-45-6789");
}

}  // namespace
