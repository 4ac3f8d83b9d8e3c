#pragma once
// Numbers and dollar amounts in English words, as printed on checks and statements:
// 1234.5 as currency reads "one thousand, two hundred and thirty four dollars and fifty cents".

#include <string>
#include <string_view>

namespace VEXA::NumberToWords {

class VEXANumberToWords {
public:
  VEXANumberToWords() = delete;

  // The words of Value. As currency the amount is first rounded to whole cents and read as dollars
  // and cents; otherwise the fraction (at most nine digits, trailing zeros dropped) is read digit by
  // digit after "decimal". Zero reads "zero" ("zero dollars" as currency). Values whose whole part
  // has more than eighteen digits, and NaN or infinity, raise SysUtils::EOverflow
  // "Error converting value to words:  value is too large.".
  static std::string Process(double Value, bool Currency);

  // Up to three digits in words, each word with its trailing space: "123" gives
  // "one hundred and twenty three ", "7" gives "seven ", "000" gives "".
  static std::string DoHundreds(std::string_view Digits);

  // The word tables; every word carries its trailing space (the scale words also their comma).
  static const char* Units(int Index);   // 0..19: "zero " .. "nineteen "
  static const char* Tens(int Index);    // 2..9: "twenty " .. "ninety "
  static const char* Scales(int Index);  // 0: "hundred ", 1..5: "thousand, " .. "quadrillion, "
};

}  // namespace VEXA::NumberToWords
