#include "VEXAShared/RTL/System.h"

#include <cmath>
#include <limits>

#include "VEXAShared/RTL/SysUtils.h"

namespace System {

namespace {

[[noreturn]] void RaiseOverflow() { throw SysUtils::EOverflow("Currency overflow"); }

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
  __int128 Q = Num / Den;
  __int128 R = Num % Den;  // same sign as Num
  __int128 Twice = (R < 0 ? -R : R) * 2;
  if (Twice > Den || (Twice == Den && (Q % 2 != 0))) Q += (Num < 0 ? -1 : 1);
  return Q;
}

}  // namespace

Currency Currency::FromDouble(double Value) {
  if (!std::isfinite(Value)) RaiseOverflow();
  // Extended precision keeps the product exact enough that a decimal half stays a half.
  long double Scaled = std::nearbyintl(static_cast<long double>(Value) * Scale);
  if (Scaled >= 9223372036854775808.0L || Scaled < -9223372036854775808.0L) RaiseOverflow();
  return FromRaw(static_cast<int64_t>(Scaled));
}

std::string Currency::ToString() const {
  unsigned __int128 Abs = FValue < 0 ? -static_cast<__int128>(FValue) : FValue;
  uint64_t Whole = static_cast<uint64_t>(Abs / Scale);
  unsigned Frac = static_cast<unsigned>(Abs % Scale);
  std::string Text = FValue < 0 ? "-" : "";
  Text += std::to_string(Whole);
  if (Frac != 0) {
    std::string Digits = std::to_string(Frac + Scale).substr(1);  // four digits with leading zeros
    while (Digits.back() == '0') Digits.pop_back();
    Text += '.';
    Text += Digits;
  }
  return Text;
}

Currency Currency::operator-() const { return FromRaw(CheckedRange(-static_cast<__int128>(FValue))); }

Currency& Currency::operator+=(Currency Other) {
  FValue = CheckedRange(static_cast<__int128>(FValue) + Other.FValue);
  return *this;
}

Currency& Currency::operator-=(Currency Other) {
  FValue = CheckedRange(static_cast<__int128>(FValue) - Other.FValue);
  return *this;
}

Currency& Currency::operator*=(Currency Other) {
  FValue = CheckedRange(DivideHalfEven(static_cast<__int128>(FValue) * Other.FValue, Scale));
  return *this;
}

Currency& Currency::operator/=(Currency Other) {
  if (Other.FValue == 0) throw SysUtils::EZeroDivide("Floating point division by zero");
  FValue = CheckedRange(DivideHalfEven(static_cast<__int128>(FValue) * Scale, Other.FValue));
  return *this;
}

}  // namespace System
