/*
 * Carries out Currency arithmetic and its double and text conversions on the raw scaled int64.
 * Intermediates widen to __int128 so nothing wraps before CheckedRange turns an out-of-range
 * result into EOverflow; multiplication and division share DivideHalfEven for the rounding.
 */
#include "VEXAShared/RTL/System.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string_view>
#include <limits>

#include "VEXAShared/RTL/SysUtils.h"

namespace System {

namespace {

[[noreturn]] void RaiseOverflow() {
  throw SysUtils::EOverflow("Currency overflow");
}

int64_t CheckedRange(__int128 Value) {
  if (Value > std::numeric_limits<int64_t>::max() || Value < std::numeric_limits<int64_t>::min())
    RaiseOverflow();
  return static_cast<int64_t>(Value);
}

// Num / Den rounded half to even; Den is not zero.
__int128 DivideHalfEven(__int128 Num, __int128 Den) {
  if (Den < 0) {
    Num = -Num;
    Den = -Den;
  }
  // Division truncates, so R holds the dropped part with Num's sign; Q steps away from zero when
  // twice |R| beats Den, or ties it with Q odd: 35/10 gives 4, 25/10 stays 2, -35/10 gives -4.
  __int128 Q = Num / Den;
  __int128 R = Num % Den;  // same sign as Num
  __int128 Twice = (R < 0 ? -R : R) * 2;
  if (Twice > Den || (Twice == Den && (Q % 2 != 0))) Q += (Num < 0 ? -1 : 1);
  return Q;
}

}  // namespace

Currency Currency::FromDouble(double Value) {
  if (!std::isfinite(Value)) RaiseOverflow();
  if (Value == 0) return Currency();
  // Round the shortest decimal text of the double, so 0.00015 is a tie (-> 0.0002) although its
  // binary value lies a little below it.
  char Buf[64];
  auto Res = std::to_chars(Buf, Buf + sizeof Buf, std::fabs(Value), std::chars_format::scientific);
  std::string_view Text(Buf, size_t(Res.ptr - Buf));  // "d.ddde+XX" or "de+XX"
  size_t EPos = Text.find('e');
  std::string Digits;
  for (char C : Text.substr(0, EPos))
    if (C != '.') Digits += C;
  int Exp = std::atoi(std::string(Text.substr(EPos + 1)).c_str());
  // Value = 0.Digits x 10^(Exp + 1); keep the digits down to the fourth decimal.
  int Keep = Exp + 1 + 4;
  // Keep counts the leading digits that form the raw value: 0.00015 is "1.5e-04", Digits "15", Exp
  // -4, Keep 1, Raw 1, and the dropped '5' ties on odd 1, so Raw becomes 2. Above 20 the value is
  // at least 1E16.
  if (Keep > 20) RaiseOverflow();
  __int128 Raw = 0;
  for (int I = 0; I < Keep; ++I) Raw = Raw * 10 + (I < int(Digits.size()) ? Digits[size_t(I)] - '0' : 0);
  if (Keep >= 0 && Keep < int(Digits.size())) {
    char Next = Digits[size_t(Keep)];
    bool MoreAfter = Digits.find_first_not_of('0', size_t(Keep) + 1) != std::string::npos;
    if (Next > '5' || (Next == '5' && (MoreAfter || Raw % 2 != 0))) ++Raw;
  }
  return FromRaw(CheckedRange(Value < 0 ? -Raw : Raw));
}

std::string Currency::ToString() const {
  // Negating in 128 bits keeps the most negative raw value representable.
  unsigned __int128 Abs = FValue < 0 ? -static_cast<__int128>(FValue) : FValue;
  uint64_t Whole = static_cast<uint64_t>(Abs / Scale);
  unsigned Frac = static_cast<unsigned>(Abs % Scale);
  std::string Text = FValue < 0 ? "-" : "";
  Text += std::to_string(Whole);
  if (Frac != 0) {
    // Adding Scale pads to four digits: Frac 500 gives "10500", then "0500", then ".05".
    std::string Digits = std::to_string(Frac + Scale).substr(1);  // four digits with leading zeros
    while (Digits.back() == '0') Digits.pop_back();
    Text += '.';
    Text += Digits;
  }
  return Text;
}

Currency Currency::operator-() const {
  return FromRaw(CheckedRange(-static_cast<__int128>(FValue)));
}

Currency& Currency::operator+=(Currency Other) {
  FValue = CheckedRange(static_cast<__int128>(FValue) + Other.FValue);
  return *this;
}

Currency& Currency::operator-=(Currency Other) {
  FValue = CheckedRange(static_cast<__int128>(FValue) - Other.FValue);
  return *this;
}

Currency& Currency::operator*=(Currency Other) {
  // Two raws multiply to eight decimals and dividing by Scale returns four, so 1.5 x 0.0001 (raws
  // 15000 x 1) ties and rounds to 0.0002.
  FValue = CheckedRange(DivideHalfEven(static_cast<__int128>(FValue) * Other.FValue, Scale));
  return *this;
}

Currency& Currency::operator/=(Currency Other) {
  if (Other.FValue == 0) throw SysUtils::EZeroDivide("Floating point division by zero");
  FValue = CheckedRange(DivideHalfEven(static_cast<__int128>(FValue) * Scale, Other.FValue));
  return *this;
}

}  // namespace System
