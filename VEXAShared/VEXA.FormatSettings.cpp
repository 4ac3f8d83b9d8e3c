/*
 * Turns stored values into display text for the application's format settings and holds those
 * settings. ParseMask splits an edit mask into literal and data positions, and ApplyMask fills the
 * data positions and keeps only the literals that sit between or around filled parts.
 * FormatMaskText takes the characters for the mask straight from a stored value, while
 * FormatDigits first keeps only the digits and falls back to the stored text when they do not fit.
 * The format strings live in one lazily built TValues object, and the static accessors hand out
 * references to it.
 */
#include "VEXAShared/VEXA.FormatSettings.h"

#include <algorithm>
#include <vector>

#include "VEXAShared/RTL/SysUtils.h"

namespace VEXA::FormatSettings {

namespace {

// One place of the mask body: either a data slot to be filled from the value, or a fixed literal
// character.
struct TMaskPosition {
  bool IsData = false;
  char Literal = 0;  // for a literal position
};

// The result of parsing a mask. SaveLiterals defaults to true, so a mask without a second field
// reads its literals from the value. DataCount is the number of data positions and caps how many
// characters are placed.
struct TParsedMask {
  std::vector<TMaskPosition> Positions;
  bool SaveLiterals = true;
  bool LeadingBlanks = false;
  int DataCount = 0;
};

// The mask characters that take one character of data; every other body character except the
// control characters is a literal.
bool IsMaskDataChar(char C) {
  switch (C) {
    case '0':
    case '9':
    case '#':
    case 'L':
    case 'l':
    case 'A':
    case 'a':
    case 'C':
    case 'c':
      return true;
    default:
      return false;
  }
}

// Works in two passes. The first splits the text at ';' but copies each backslash pair into the
// field unchanged, so an escaped ';' stays in the body and the second pass reads it as a literal.
TParsedMask ParseMask(std::string_view EditMask) {
  TParsedMask Mask;
  // Fields are separated by unescaped ';': body, save-literals flag, blank character. The blank
  // character is not needed: unfilled positions are left out of the display text.
  std::vector<std::string> Fields(1);
  // A backslash as the very last character has nothing to escape and falls through to be copied as
  // an ordinary character.
  for (size_t I = 0; I < EditMask.size(); ++I) {
    char C = EditMask[I];
    if (C == '\\' && I + 1 < EditMask.size()) {
      Fields.back() += C;
      Fields.back() += EditMask[++I];
    } else if (C == ';') {
      Fields.emplace_back();
    } else {
      Fields.back() += C;
    }
  }
  // An empty or missing second field keeps the default of true. Only the exact text "0" turns it
  // off.
  if (Fields.size() > 1 && !Fields[1].empty()) Mask.SaveLiterals = Fields[1] != "0";
  const std::string& Body = Fields[0];
  for (size_t I = 0; I < Body.size(); ++I) {
    char C = Body[I];
    if (C == '\\') {
      // A trailing backslash with nothing after it adds no position.
      if (I + 1 < Body.size()) Mask.Positions.push_back({false, Body[++I]});
    } else if (C == '!') {
      // "!" only sets a flag and takes no place, wherever it stands in the body.
      Mask.LeadingBlanks = true;
    } else if (C == '>' || C == '<') {
      // case switches do not change digits
    } else if (IsMaskDataChar(C)) {
      Mask.Positions.push_back({true, 0});
      ++Mask.DataCount;
    } else {
      // Spaces and any other characters become literals here. For example, the space in "\(999\)
      // 000" is a literal position.
      Mask.Positions.push_back({false, C});
    }
  }
  return Mask;
}

// Places the data characters (at most DataCount) into the data positions and renders the
// display text: filled characters, and literal runs where they separate or bracket filled parts.
std::string ApplyMask(const TParsedMask& Mask, std::string_view Data) {
  size_t Count = std::min(Data.size(), static_cast<size_t>(Mask.DataCount));
  // With "!" the missing characters are the first positions, else the last ones.
  size_t First = Mask.LeadingBlanks ? static_cast<size_t>(Mask.DataCount) - Count : 0;

  // Runs of consecutive literal or data positions; a data run records what it shows.
  struct TRun {
    bool IsData;
    std::string Text;
  };
  std::vector<TRun> Runs;
  size_t DataIndex = 0;
  for (const TMaskPosition& P : Mask.Positions) {
    // A new run starts whenever the kind changes, so runs strictly alternate between literal and
    // data.
    if (Runs.empty() || Runs.back().IsData != P.IsData) Runs.push_back({P.IsData, std::string()});
    if (!P.IsData) {
      Runs.back().Text += P.Literal;
      continue;
    }
    // Data index DataIndex takes Data[DataIndex - First] only inside the window [First, First +
    // Count). With leading blanks and 7 of 10 characters, indexes 0 to 2 stay empty.
    if (DataIndex >= First && DataIndex - First < Count) Runs.back().Text += Data[DataIndex - First];
    ++DataIndex;
  }

  std::string Result;
  for (size_t I = 0; I < Runs.size(); ++I) {
    if (Runs[I].IsData) {
      Result += Runs[I].Text;
      continue;
    }
    // A literal run between two data runs shows only if both neighbours are filled. A leading run
    // needs a filled run after it, and a trailing run needs a filled run before it. A mask made
    // only of literals shows nothing.
    const TRun* Before = I > 0 ? &Runs[I - 1] : nullptr;
    const TRun* After = I + 1 < Runs.size() ? &Runs[I + 1] : nullptr;
    bool Show;
    if (After != nullptr)
      Show = !After->Text.empty() && (Before == nullptr || !Before->Text.empty());
    else
      Show = Before != nullptr && !Before->Text.empty();
    if (Show) Result += Runs[I].Text;
  }
  return Result;
}

// The digits of a stored number for a mask; false when the value holds anything but digits,
// blanks and the mask's own literals, or more digits than the mask has places for.
bool DigitsFor(const TParsedMask& Mask, std::string_view Value, std::string& Digits) {
  Digits.clear();
  for (char C : Value) {
    if (C >= '0' && C <= '9') {
      Digits += C;
      continue;
    }
    if (C == ' ') continue;
    bool IsLiteral = false;
    // A character counts as a literal if any literal position of the mask uses it, whatever its
    // place in the value. So "(205) 555-1234" gives the digits "2055551234".
    for (const TMaskPosition& P : Mask.Positions)
      if (!P.IsData && P.Literal == C) IsLiteral = true;
    if (!IsLiteral) return false;
  }
  // An empty or digit-free value also fails, so a blank value is returned as stored rather than
  // formatted into an empty string.
  return !Digits.empty() && Digits.size() <= static_cast<size_t>(Mask.DataCount);
}

std::string FormatDigits(const std::string& EditMask, std::string_view Value) {
  TParsedMask Mask = ParseMask(EditMask);
  std::string Digits;
  // On failure the value is returned unchanged, for example letters, foreign separators or 11
  // digits for a 10-place mask.
  if (!DigitsFor(Mask, Value, Digits)) return std::string(Value);
  return ApplyMask(Mask, Digits);
}

// The current formats, one set per process. Restore is also the constructor, so a fresh instance
// always starts from the header's defaults.
struct TValues {
  std::string DateFormat, MonthYearFormat, YearFormat, TimeFormat, TimeSecondsFormat, MoneyFormat,
      MoneyEditFormat, PercentFormat, ZipcodeEditMask, PhoneEditMask, SSNEditMask;
  TValues() { Restore(); }
  void Restore() {
    DateFormat = VEXAFormatSettings::DefaultDateFormat;
    MonthYearFormat = VEXAFormatSettings::DefaultMonthYearFormat;
    YearFormat = VEXAFormatSettings::DefaultYearFormat;
    TimeFormat = VEXAFormatSettings::DefaultTimeFormat;
    TimeSecondsFormat = VEXAFormatSettings::DefaultTimeSecondsFormat;
    MoneyFormat = VEXAFormatSettings::DefaultMoneyFormat;
    MoneyEditFormat = VEXAFormatSettings::DefaultMoneyEditFormat;
    PercentFormat = VEXAFormatSettings::DefaultPercentFormat;
    ZipcodeEditMask = VEXAFormatSettings::DefaultZipcodeEditMask;
    PhoneEditMask = VEXAFormatSettings::DefaultPhoneEditMask;
    SSNEditMask = VEXAFormatSettings::DefaultSSNEditMask;
  }
};

// A function-local static, built on first use by any accessor and shared by all of them
// afterwards.
TValues& Values() {
  static TValues Instance;
  return Instance;
}

}  // namespace

std::string FormatMaskText(std::string_view EditMask, std::string_view Value) {
  TParsedMask Mask = ParseMask(EditMask);
  // With save flag 0 the value holds only data characters, and these are placed in order.
  if (!Mask.SaveLiterals) return ApplyMask(Mask, Value);
  // The stored value holds the literals at their places: keep the characters of data positions.
  std::string Data;
  // Keeps the value's characters at the indexes of the data positions, for example "12345-6789"
  // with a 10-place mask gives "123456789". Characters past the mask's length are dropped, and a
  // shorter value simply fills fewer places.
  for (size_t I = 0; I < Mask.Positions.size() && I < Value.size(); ++I)
    if (Mask.Positions[I].IsData) Data += Value[I];
  return ApplyMask(Mask, Data);
}

// Each accessor returns a reference into the shared instance, so assigning through it changes what
// later Format calls use.
std::string& VEXAFormatSettings::DateFormat() {
  return Values().DateFormat;
}
std::string& VEXAFormatSettings::MonthYearFormat() {
  return Values().MonthYearFormat;
}
std::string& VEXAFormatSettings::YearFormat() {
  return Values().YearFormat;
}
std::string& VEXAFormatSettings::TimeFormat() {
  return Values().TimeFormat;
}
std::string& VEXAFormatSettings::TimeSecondsFormat() {
  return Values().TimeSecondsFormat;
}
std::string& VEXAFormatSettings::MoneyFormat() {
  return Values().MoneyFormat;
}
std::string& VEXAFormatSettings::MoneyEditFormat() {
  return Values().MoneyEditFormat;
}
std::string& VEXAFormatSettings::PercentFormat() {
  return Values().PercentFormat;
}
std::string& VEXAFormatSettings::ZipcodeEditMask() {
  return Values().ZipcodeEditMask;
}
std::string& VEXAFormatSettings::PhoneEditMask() {
  return Values().PhoneEditMask;
}
std::string& VEXAFormatSettings::SSNEditMask() {
  return Values().SSNEditMask;
}

// Built anew on each call from the current date and time formats, so it follows changes to either
// one.
std::string VEXAFormatSettings::DateTimeFormat() {
  return DateFormat() + " " + TimeFormat();
}

// Overwrites every value, including any changed through the reference accessors.
void VEXAFormatSettings::RestoreDefaults() {
  Values().Restore();
}

std::string VEXAFormatSettings::FormatDate(System::TDateTime Value) {
  return SysUtils::FormatDateTime(DateFormat(), Value);
}

std::string VEXAFormatSettings::FormatTime(System::TDateTime Value) {
  return SysUtils::FormatDateTime(TimeFormat(), Value);
}

std::string VEXAFormatSettings::FormatDateTime(System::TDateTime Value) {
  return SysUtils::FormatDateTime(DateTimeFormat(), Value);
}

std::string VEXAFormatSettings::FormatCurrency(System::Currency Value) {
  return SysUtils::FormatCurr(MoneyFormat(), Value);
}

std::string VEXAFormatSettings::FormatCurrency(double Value) {
  return SysUtils::FormatFloat(MoneyFormat(), Value);
}

std::string VEXAFormatSettings::FormatPercent(double Value) {
  return SysUtils::FormatFloat(PercentFormat(), Value);
}

// Uses the mask current at the time of the call, and falls back to the stored text as FormatDigits
// does.
std::string VEXAFormatSettings::FormatPhoneNumber(std::string_view Value) {
  return FormatDigits(PhoneEditMask(), Value);
}

std::string VEXAFormatSettings::FormatZipcode(std::string_view Value) {
  return FormatDigits(ZipcodeEditMask(), Value);
}

}  // namespace VEXA::FormatSettings
