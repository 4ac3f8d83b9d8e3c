#include "VEXAShared/VEXA.NumberToWords.h"

#include "VEXAShared/RTL/SysUtils.h"

#include <array>
#include <charconv>
#include <cmath>

namespace VEXA::NumberToWords {

namespace {

const char* const kOverflowMessage = "Error converting value to words:  value is too large.";

// The largest whole part the scale table can read: eighteen digits (up to the quadrillions).
constexpr size_t kMaxWholeDigits = 18;

// Rounds the decimal number Whole.Fraction to at most Digits fraction digits, half away from zero,
// carrying into the whole part; trailing zeros of the fraction are dropped.
void RoundDecimal(std::string& Whole, std::string& Fraction, size_t Digits) {
  if (Fraction.size() > Digits) {
    const bool Up = Fraction[Digits] >= '5';
    Fraction.resize(Digits);
    if (Up) {
      bool Carry = true;
      for (size_t I = Fraction.size(); Carry && I-- > 0;) {
        if (Fraction[I] == '9') {
          Fraction[I] = '0';
        } else {
          ++Fraction[I];
          Carry = false;
        }
      }
      for (size_t I = Whole.size(); Carry && I-- > 0;) {
        if (Whole[I] == '9') {
          Whole[I] = '0';
        } else {
          ++Whole[I];
          Carry = false;
        }
      }
      if (Carry) Whole.insert(Whole.begin(), '1');
    }
  }
  while (!Fraction.empty() && Fraction.back() == '0') Fraction.pop_back();
}

}  // namespace

const char* VEXANumberToWords::Units(int Index) {
  static constexpr std::array<const char*, 20> Table = {
      "zero ",    "one ",     "two ",       "three ",    "four ",     "five ",    "six ",
      "seven ",   "eight ",   "nine ",      "ten ",      "eleven ",   "twelve ",  "thirteen ",
      "fourteen ", "fifteen ", "sixteen ", "seventeen ", "eighteen ", "nineteen "};
  return Table.at(static_cast<size_t>(Index));
}

const char* VEXANumberToWords::Tens(int Index) {
  static constexpr std::array<const char*, 10> Table = {"",       "",       "twenty ",  "thirty ", "forty ",
                                                        "fifty ", "sixty ", "seventy ", "eighty ", "ninety "};
  return Table.at(static_cast<size_t>(Index));
}

const char* VEXANumberToWords::Scales(int Index) {
  static constexpr std::array<const char*, 6> Table = {"hundred ",  "thousand, ", "million, ",
                                                       "billion, ", "trillion, ", "quadrillion, "};
  return Table.at(static_cast<size_t>(Index));
}

std::string VEXANumberToWords::DoHundreds(std::string_view Digits) {
  std::string D(Digits.size() < 3 ? 3 - Digits.size() : 0, '0');
  D.append(Digits.substr(Digits.size() > 3 ? Digits.size() - 3 : 0));
  for (char& C : D) {
    if (C < '0' || C > '9') C = '0';
  }
  std::string Result;
  const int Hundreds = D[0] - '0';
  const int TensDigit = D[1] - '0';
  const int Last = D[2] - '0';
  if (Hundreds > 0) {
    Result += Units(Hundreds);
    Result += Scales(0);
    if (TensDigit != 0 || Last != 0) Result += "and ";
  }
  if (TensDigit == 1) {
    Result += Units(10 + Last);
    return Result;
  }
  if (TensDigit >= 2) Result += Tens(TensDigit);
  if (Last > 0) Result += Units(Last);
  return Result;
}

std::string VEXANumberToWords::Process(double Value, bool Currency) {
  if (!std::isfinite(Value)) throw SysUtils::EOverflow(kOverflowMessage);
  const bool Negative = std::signbit(Value);
  const double Abs = std::fabs(Value);
  if (Abs >= 1e18) throw SysUtils::EOverflow(kOverflowMessage);

  // The shortest decimal text that reads back as the same double: 2.675 is "2.675", not the
  // binary neighbour 2.67499999..., so rounding to cents gives what the user typed.
  std::array<char, 400> Buf{};
  const auto Conv = std::to_chars(Buf.data(), Buf.data() + Buf.size(), Abs, std::chars_format::fixed);
  if (Conv.ec != std::errc()) throw SysUtils::EOverflow(kOverflowMessage);
  const std::string Text(Buf.data(), Conv.ptr);
  const size_t Point = Text.find('.');
  std::string Whole = Text.substr(0, Point);
  std::string Fraction = Point == std::string::npos ? std::string() : Text.substr(Point + 1);

  // Money is rounded to whole cents before it is split, so 2.9999999999 reads as three dollars.
  RoundDecimal(Whole, Fraction, Currency ? 2 : 9);
  const size_t FirstDigit = Whole.find_first_not_of('0');
  Whole = FirstDigit == std::string::npos ? std::string() : Whole.substr(FirstDigit);
  if (Whole.size() > kMaxWholeDigits) throw SysUtils::EOverflow(kOverflowMessage);

  std::string Words;
  for (size_t Group = 0, End = Whole.size(); End > 0; ++Group) {
    const size_t Start = End >= 3 ? End - 3 : 0;
    const std::string GroupWords = DoHundreds(std::string_view(Whole).substr(Start, End - Start));
    if (Group == 0) {
      Words = GroupWords;
    } else if (!GroupWords.empty()) {
      Words = GroupWords + Scales(static_cast<int>(Group)) + Words;
    }
    End = Start;
  }
  // "one million, " when the lower groups are zero: drop the dangling comma.
  if (Words.size() >= 2 && Words.compare(Words.size() - 2, 2, ", ") == 0) Words.erase(Words.size() - 2, 1);

  const bool IsZero = Whole.empty() && Fraction.empty();
  if (Currency) {
    if (!Fraction.empty()) {
      if (!Words.empty()) Words += Words == "one " ? "dollar and " : "dollars and ";
      if (Fraction.size() == 1) Fraction += '0';
      const std::string Cents = DoHundreds(Fraction.substr(0, 2));
      Words += Cents;
      Words += Cents == "one " ? "cent" : "cents";
    } else {
      if (Words.empty()) Words = Units(0);
      Words += Words == "one " ? "dollar" : "dollars";
    }
  } else {
    if (Words.empty()) Words = Units(0);
    if (!Fraction.empty()) {
      Words += "decimal ";
      for (char Digit : Fraction) Words += Units(Digit - '0');
    }
  }
  // A value that rounds to zero carries no sign: -0.001 dollars reads "zero dollars".
  if (Negative && !IsZero) Words = "negative " + Words;
  return SysUtils::Trim(Words);
}

}  // namespace VEXA::NumberToWords
