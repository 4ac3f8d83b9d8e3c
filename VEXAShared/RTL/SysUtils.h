#pragma once
// Exceptions and basic conversions of the runtime the product was written against.
// Every error the product raises derives from SysUtils::Exception and carries its message.

#include <array>
#include <concepts>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>

#include "VEXAShared/RTL/System.h"

namespace SysUtils {

class Exception : public std::exception {
 public:
  explicit Exception(std::string Msg) : FMessage(std::move(Msg)) {}
  ~Exception() override = default;
  const char* what() const noexcept override { return FMessage.c_str(); }
  const std::string& Message() const noexcept { return FMessage; }
  void SetMessage(std::string Msg) { FMessage = std::move(Msg); }
  // The class name as the product would report it ("EConvertError").
  virtual const char* ClassName() const noexcept { return "Exception"; }

 private:
  std::string FMessage;
};

#define VEXA_DECLARE_EXCEPTION(Name, Parent)                          \
  class Name : public Parent {                                        \
   public:                                                            \
    using Parent::Parent;                                             \
    const char* ClassName() const noexcept override { return #Name; } \
  }

VEXA_DECLARE_EXCEPTION(EConvertError, Exception);
VEXA_DECLARE_EXCEPTION(EAssertionFailed, Exception);
VEXA_DECLARE_EXCEPTION(EInOutError, Exception);
VEXA_DECLARE_EXCEPTION(EFileNotFound, EInOutError);
VEXA_DECLARE_EXCEPTION(EInvalidCast, Exception);
VEXA_DECLARE_EXCEPTION(EInvalidOperation, Exception);
VEXA_DECLARE_EXCEPTION(EInvalidArgument, Exception);
VEXA_DECLARE_EXCEPTION(EListError, Exception);
VEXA_DECLARE_EXCEPTION(EStringListError, EListError);
VEXA_DECLARE_EXCEPTION(EArgumentOutOfRangeException, Exception);
VEXA_DECLARE_EXCEPTION(EStreamError, Exception);
VEXA_DECLARE_EXCEPTION(EReadError, EStreamError);
VEXA_DECLARE_EXCEPTION(EWriteError, EStreamError);
VEXA_DECLARE_EXCEPTION(EFCreateError, EStreamError);
VEXA_DECLARE_EXCEPTION(EFOpenError, EStreamError);
VEXA_DECLARE_EXCEPTION(EOSError, Exception);
VEXA_DECLARE_EXCEPTION(ENotSupportedException, Exception);
VEXA_DECLARE_EXCEPTION(EAbort, Exception);
VEXA_DECLARE_EXCEPTION(EVariantError, Exception);
VEXA_DECLARE_EXCEPTION(EOverflow, Exception);
VEXA_DECLARE_EXCEPTION(EZeroDivide, Exception);

// Raises EAssertionFailed when Cond is false: a programming error of the caller.
// The message names the unit: "<Msg> (<Unit>)".
void Assert(bool Cond, std::string_view Msg, std::string_view Unit);

// Raises EAbort: the silent exception used to leave an operation without an error message.
[[noreturn]] void Abort();

// ---- Integer and float conversions -------------------------------------------------------------
// The StrTo* functions are strict: the whole text must be the number (no blanks, no hex prefix),
// otherwise EConvertError "'<text>' is not a valid integer value" (or "floating point value").

std::string IntToStr(int64_t Value);
int StrToInt(std::string_view S);  // also raises when the value does not fit 32 bits
int StrToIntDef(std::string_view S, int Default);
bool TryStrToInt(std::string_view S, int& Value);
int64_t StrToInt64(std::string_view S);
int64_t StrToInt64Def(std::string_view S, int64_t Default);
bool TryStrToInt64(std::string_view S, int64_t& Value);

// Decimal text with an optional sign, fraction ('.') and exponent ("1.5E-3"); leading and trailing
// blanks are accepted as the runtime does. The decimal point is always '.', whatever the settings.
double StrToFloat(std::string_view S);
double StrToFloatDef(std::string_view S, double Default);
bool TryStrToFloat(std::string_view S, double& Value);

// Shortest text of at most 15 significant digits: "0.1", "123.456", "1E20", "1E-5", "-2.5".
// Scientific form is used from 1E15 up and below 1E-4; "NAN", "INF", "-INF" for the specials.
std::string FloatToStr(double Value);

// Hexadecimal digits (upper case) of the value in its own width, at least Digits long:
// IntToHex(255, 4) is "00FF", IntToHex(-1, 2) is "FFFFFFFF" for a 32-bit int.
std::string IntToHexBits(uint64_t Bits, int Bytes, int Digits);
template <std::integral T>
std::string IntToHex(T Value, int Digits) {
  return IntToHexBits(static_cast<uint64_t>(static_cast<std::make_unsigned_t<T>>(Value)), sizeof(T), Digits);
}

// ---- Format settings ---------------------------------------------------------------------------
// The locale of the product: United States English. Day names start with Sunday (index 0);
// month names with January (index 0).
struct TFormatSettings {
  char DecimalSeparator = '.';
  char ThousandSeparator = ',';
  char DateSeparator = '/';
  char TimeSeparator = ':';
  std::string ShortDateFormat = "m/d/yyyy";
  std::string LongDateFormat = "dddd, mmmm d, yyyy";
  std::string ShortTimeFormat = "h:nn AMPM";
  std::string LongTimeFormat = "h:nn:ss AMPM";
  std::string TimeAMString = "AM";
  std::string TimePMString = "PM";
  std::string CurrencyString = "$";
  int CurrencyDecimals = 2;
  // Two-digit years read by StrToDate fall within 50 years of the current year.
  int TwoDigitYearCenturyWindow = 50;
  std::array<std::string, 12> ShortMonthNames = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                 "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  std::array<std::string, 12> LongMonthNames = {"January",   "February", "March",    "April",
                                                "May",       "June",     "July",     "August",
                                                "September", "October",  "November", "December"};
  std::array<std::string, 7> ShortDayNames = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  std::array<std::string, 7> LongDayNames = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                             "Thursday", "Friday", "Saturday"};
};

// The process-wide default the functions below use when no settings are passed. Set it up at
// start, before threads run; it is not guarded.
TFormatSettings& FormatSettings();

// ---- Date and number formatting ----------------------------------------------------------------

// Date/time patterns of the runtime: d dd (day), ddd dddd (day name), ddddd (ShortDateFormat),
// dddddd (LongDateFormat), m mm mmm mmmm (month; m/mm right after an hour means minutes), n nn
// (minutes), yy yyyy, h hh, s ss, z zzz, AM/PM am/pm A/P a/p (12-hour clock, the case of the
// pattern kept), AMPM (TimeAMString/TimePMString), c (short date plus long time unless midnight),
// t tt (ShortTimeFormat/LongTimeFormat), / and : (the separators), "..." and '...' literals.
// Any other character is copied. An empty pattern is "c".
std::string FormatDateTime(std::string_view Format, System::TDateTime Value);
std::string FormatDateTime(std::string_view Format, System::TDateTime Value, const TFormatSettings& Settings);
std::string DateToStr(System::TDateTime Value);      // ShortDateFormat: "3/7/2021"
std::string TimeToStr(System::TDateTime Value);      // LongTimeFormat: "2:05:09 PM"
std::string DateTimeToStr(System::TDateTime Value);  // "3/7/2021 2:05:09 PM", the time left out at midnight

// Reads a date written in the order of ShortDateFormat with DateSeparator: "3/7/2021", "03/07/21",
// "3/7" (this year). Raises EConvertError "'<text>' is not a valid date".
System::TDateTime StrToDate(std::string_view S);
bool TryStrToDate(std::string_view S, System::TDateTime& Value);
// "14:05", "2:05 PM", "2:05:09.123 pm". Raises EConvertError "'<text>' is not a valid time".
System::TDateTime StrToTime(std::string_view S);
bool TryStrToTime(std::string_view S, System::TDateTime& Value);
// A date, optionally followed by blanks and a time. Raises EConvertError
// "'<text>' is not a valid date and time".
System::TDateTime StrToDateTime(std::string_view S);
bool TryStrToDateTime(std::string_view S, System::TDateTime& Value);

// Number patterns of the runtime, up to three sections "positive;negative;zero": 0 (digit or
// zero), # (digit if any), . (decimal point: the first one counts), , (thousand separators
// anywhere in the section), E+ E- e+ e- (scientific), "..." and '...' literals, other characters
// copied. The value is rounded half away from zero on its decimal digits (15 significant digits
// for a double, so 2.675 with "0.00" is "2.68"). A negative value without a negative section
// gets a leading '-'; a value that rounds to zero uses the zero section when there is one.
// An empty pattern gives FloatToStr.
std::string FormatFloat(std::string_view Format, double Value);
std::string FormatFloat(std::string_view Format, double Value, const TFormatSettings& Settings);
// The same on the exact digits of a Currency.
std::string FormatCurr(std::string_view Format, System::Currency Value);
std::string FormatCurr(std::string_view Format, System::Currency Value, const TFormatSettings& Settings);

// Shortest text with '.' as decimal point: "12.5", "-3", "0.0001".
std::string CurrToStr(System::Currency Value);
// Decimal text (blanks at the ends allowed, no thousand separators), rounded half to even to four
// decimals. Raises EConvertError "'<text>' is not a valid floating point value".
System::Currency StrToCurr(std::string_view S);
bool TryStrToCurr(std::string_view S, System::Currency& Value);

// ---- Strings (bytes; case rules are ASCII) ------------------------------------------------------

// 'it''s' - the text between single quotes with inner quotes doubled.
std::string QuotedStr(std::string_view S);
std::string AnsiQuotedStr(std::string_view S, char Quote);
// Reads a quoted text starting at Pos (which must hold Quote): doubled quotes become one, Pos moves
// past the closing quote (or to the end when there is none).
std::string AnsiExtractQuotedStr(std::string_view S, size_t& Pos, char Quote);
// The text without its surrounding quotes when it is quoted, else the text unchanged.
std::string AnsiDequotedStr(std::string_view S, char Quote);

// Remove characters <= ' ' (control characters and blanks) at the ends.
std::string Trim(std::string_view S);
std::string TrimLeft(std::string_view S);
std::string TrimRight(std::string_view S);

std::string UpperCase(std::string_view S);
std::string LowerCase(std::string_view S);
// <0, 0, >0. CompareText ignores ASCII case (letters compare as upper case), CompareStr does not.
int CompareText(std::string_view A, std::string_view B);
int CompareStr(std::string_view A, std::string_view B);
bool SameText(std::string_view A, std::string_view B);
bool SameStr(std::string_view A, std::string_view B);

using TReplaceFlags = unsigned;
constexpr TReplaceFlags rfReplaceAll = 1;
constexpr TReplaceFlags rfIgnoreCase = 2;
// Replaces the first (or with rfReplaceAll every) occurrence of OldPattern; an empty OldPattern
// changes nothing.
std::string StringReplace(std::string_view S, std::string_view OldPattern, std::string_view NewPattern,
                          TReplaceFlags Flags = 0);

bool StartsText(std::string_view SubText, std::string_view Text);
bool EndsText(std::string_view SubText, std::string_view Text);
bool ContainsText(std::string_view Text, std::string_view SubText);

// ---- Code page 1252 ------------------------------------------------------------------------------
// The product's single-byte text files are Windows-1252. AnsiToUtf8 maps all 256 bytes (0x81, 0x8D,
// 0x8F, 0x90 and 0x9D to the C1 control points U+0081.. as Windows does); Utf8ToAnsi writes '?' for
// a character the code page lacks and for each byte of malformed UTF-8.
std::string AnsiToUtf8(std::string_view Ansi);
std::string Utf8ToAnsi(std::string_view Utf8);
// Appends the UTF-8 bytes of one code point (which the caller has checked).
void AppendUtf8(std::string& Out, char32_t CodePoint);

// ---- File names (POSIX paths, '/' as delimiter) -------------------------------------------------
constexpr char PathDelim = '/';
std::string IncludeTrailingPathDelimiter(std::string_view S);
std::string ExcludeTrailingPathDelimiter(std::string_view S);
// "dir/sub/" of "dir/sub/name.ext"; "" without a folder.
std::string ExtractFilePath(std::string_view FileName);
// "dir/sub" (no trailing delimiter).
std::string ExtractFileDir(std::string_view FileName);
std::string ExtractFileName(std::string_view FileName);
// ".ext" including the dot; "" when the name has none.
std::string ExtractFileExt(std::string_view FileName);
std::string ChangeFileExt(std::string_view FileName, std::string_view Extension);

}  // namespace SysUtils
