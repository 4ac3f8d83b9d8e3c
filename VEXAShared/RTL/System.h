#pragma once
// The two value types every unit of the product speaks: TDateTime and Currency.

#include <compare>
#include <concepts>
#include <cstdint>
#include <string>

namespace System {

// Days since 1899-12-30 00:00. The integer part counts days (negative before 1899-12-30), the
// fraction is always the time of day as a part of 24 hours: -1.25 is 1899-12-29 06:00.
// DateUtils holds the encoders and decoders.
using TDateTime = double;

// 64-bit fixed point with four decimals, the money type of the product: 1.2345 is stored as
// 12345. Addition, subtraction and multiplication are exact (multiplication rounds the fifth
// decimal half to even); construction from a double rounds its shortest decimal text half to even.
// Operations that leave the int64 range raise SysUtils::EOverflow; division by zero raises
// SysUtils::EZeroDivide.
class Currency {
 public:
  static constexpr int64_t Scale = 10000;

  constexpr Currency() = default;
  // Whole units from any integer type: Currency(5) is 5.0000.
  template <std::integral I>
  constexpr Currency(I Units) : FValue(static_cast<int64_t>(Units) * Scale) {}
  // A double must be converted explicitly through FromDouble, so rounding is never silent.
  Currency(double) = delete;

  // The scaled value: 1.5 is 15000.
  static constexpr Currency FromRaw(int64_t Raw) {
    Currency C;
    C.FValue = Raw;
    return C;
  }
  constexpr int64_t Raw() const { return FValue; }

  // Rounds the shortest decimal text of the double to four decimals half to even
  // (0.00005 -> 0.0000, 0.00015 -> 0.0002, 2.675 -> 2.675).
  // NaN, infinity and values outside the range raise EOverflow.
  static Currency FromDouble(double Value);
  double ToDouble() const { return static_cast<double>(FValue) / Scale; }
  // Whole part towards zero.
  constexpr int64_t Trunc() const { return FValue / Scale; }

  // Shortest text with '.' as decimal point: "12.5", "-0.0001", "3".
  std::string ToString() const;

  Currency operator-() const;
  Currency& operator+=(Currency Other);
  Currency& operator-=(Currency Other);
  Currency& operator*=(Currency Other);
  Currency& operator/=(Currency Other);
  friend Currency operator+(Currency A, Currency B) { return A += B; }
  friend Currency operator-(Currency A, Currency B) { return A -= B; }
  friend Currency operator*(Currency A, Currency B) { return A *= B; }
  // The quotient rounded half to even to four decimals.
  friend Currency operator/(Currency A, Currency B) { return A /= B; }

  friend constexpr bool operator==(Currency A, Currency B) = default;
  friend constexpr std::strong_ordering operator<=>(Currency A, Currency B) = default;

 private:
  int64_t FValue = 0;
};

}  // namespace System
