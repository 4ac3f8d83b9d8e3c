#pragma once
// The application's display formats: how dates, times, money, percentages, telephone numbers and
// ZIP codes are shown to the user. Class-level values (one set per process, changed at start-up
// or by tests, not guarded) and the functions that apply them.

#include <string>
#include <string_view>

#include "VEXAShared/RTL/System.h"

namespace VEXA::FormatSettings {

// Applies an edit mask to a stored value the way an edit control shows it, then leaves out what
// the value does not fill. Mask: body;save;blank. In the body "0" is a required digit, "9" an
// optional digit ("#" also allows a sign), "L"/"l" a letter, "A"/"a" a letter or digit, "C"/"c"
// any character (upper case = required), "\" makes the next character a literal, "!" puts the
// missing characters first (leading blanks) instead of last, ">" "<" are case switches (ignored
// here), anything else is a literal. "save" 0 means the stored value holds no literals (only
// the characters of the data positions), anything else that it holds them at their places.
//
// A literal stays only where it separates or brackets filled parts: a run of literals is shown
// when the data run after it has a character, and (if there is one) the data run before it too.
// So "00000\-9999;0;_" gives "12345-6789" for "123456789" and "12345" for "12345", and
// "!\(999\) 000-0000;0;_" gives "(205) 555-1234" for "2055551234" and "555-1234" for "5551234".
// Unfilled positions are left out rather than shown as the blank character: this is a display
// text, not an edit control's.
std::string FormatMaskText(std::string_view EditMask, std::string_view Value);

class VEXAFormatSettings {
 public:
  static constexpr const char* DefaultDateFormat = "mm/dd/yyyy";
  static constexpr const char* DefaultMonthYearFormat = "mmm yyyy";
  static constexpr const char* DefaultYearFormat = "yyyy";
  static constexpr const char* DefaultTimeFormat = "hh:mm AM/PM";
  static constexpr const char* DefaultTimeSecondsFormat = "hh:mm:ss AM/PM";
  static constexpr const char* DefaultMoneyFormat = "$#,##0.00;($#,##0.00)";
  static constexpr const char* DefaultMoneyEditFormat = "0.00;(0.00)";
  // The percent sign is a literal: 12.5 is shown as "12.50%", not scaled.
  static constexpr const char* DefaultPercentFormat = "#,##0.00%;(#,##0.00%)";
  static constexpr const char* DefaultZipcodeEditMask = "00000\\-9999;0;_";
  static constexpr const char* DefaultPhoneEditMask = "!\\(999\\) 000-0000;0;_";
  static constexpr const char* DefaultSSNEditMask = "000\\-00\\-0000;0;_";

  // The current values; assign to change them: VEXAFormatSettings::DateFormat() = "dd.mm.yyyy".
  static std::string& DateFormat();
  static std::string& MonthYearFormat();
  static std::string& YearFormat();
  static std::string& TimeFormat();
  static std::string& TimeSecondsFormat();
  static std::string& MoneyFormat();
  static std::string& MoneyEditFormat();
  static std::string& PercentFormat();
  static std::string& ZipcodeEditMask();
  static std::string& PhoneEditMask();
  static std::string& SSNEditMask();
  // Always the date format, one space, the time format.
  static std::string DateTimeFormat();
  // Puts every value back to its default.
  static void RestoreDefaults();

  static std::string FormatDate(System::TDateTime Value);
  static std::string FormatTime(System::TDateTime Value);
  static std::string FormatDateTime(System::TDateTime Value);
  static std::string FormatCurrency(System::Currency Value);
  static std::string FormatCurrency(double Value);
  static std::string FormatPercent(double Value);
  // The stored number with the telephone / ZIP code mask applied to its digits. A value that is
  // not digits (with at most the mask's own literals and blanks around them), or that has more
  // digits than the mask holds, is shown as stored.
  static std::string FormatPhoneNumber(std::string_view Value);
  static std::string FormatZipcode(std::string_view Value);
};

}  // namespace VEXA::FormatSettings
