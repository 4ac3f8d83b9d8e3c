/*
 * Checks the conversion of numbers to English words against tables of inputs and expected texts.
 * DoHundreds is tested on a single group of up to three digits. Process is tested on whole values
 * read as plain numbers or as dollar amounts, including rounding to cents. Values at or above
 * 1e18, infinity and NaN must raise the overflow error.
 */
#include "VEXAShared/VEXA.NumberToWords.h"

#include "VEXAShared/RTL/SysUtils.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using VEXA::NumberToWords::VEXANumberToWords;

namespace {

// One Process case: the input value, whether it is read as a dollar amount, and the exact text
// expected.
struct TWordsCase {
  double Value;
  bool Currency;
  const char* Words;
};

}  // namespace

// Each group text ends with a space, and empty or all-zero digits give an empty text. Leading
// zeros are skipped, so "07" reads like "7", and "and" appears only after a hundreds word.
TEST(VEXANumberToWordsDoHundreds, ThreeDigitGroups) {
  const struct {
    const char* Digits;
    const char* Words;
  } Cases[] = {
      {"123", "one hundred and twenty three "},
      {"7", "seven "},
      {"07", "seven "},
      {"000", ""},
      {"", ""},
      {"10", "ten "},
      {"19", "nineteen "},
      {"20", "twenty "},
      {"99", "ninety nine "},
      {"100", "one hundred "},
      {"101", "one hundred and one "},
      {"110", "one hundred and ten "},
      {"115", "one hundred and fifteen "},
      {"340", "three hundred and forty "},
      {"909", "nine hundred and nine "},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Digits);
    EXPECT_EQ(VEXANumberToWords::DoHundreds(C.Digits), C.Words);
  }
}

// The largest case, 999999999999999872, is the greatest double below 1e18 (doubles there are 128
// apart), so it is the top of the range the overflow test starts from. Nine fraction digits is the
// limit, so 1.0000000001 reads as plain one.
TEST(VEXANumberToWordsProcess, NumbersAndAmounts) {
  const TWordsCase Cases[] = {
      // The product's own examples.
      {1234.5, true, "one thousand, two hundred and thirty four dollars and fifty cents"},
      {1000000, true, "one million dollars"},
      {0.01, true, "one cent"},
      {0.25, true, "twenty five cents"},
      {3.14, false, "three decimal one four"},
      {-5, true, "negative five dollars"},
      // Singular and plural.
      {1, true, "one dollar"},
      {1.01, true, "one dollar and one cent"},
      {2.5, true, "two dollars and fifty cents"},
      {21, true, "twenty one dollars"},
      {1234.56, true, "one thousand, two hundred and thirty four dollars and fifty six cents"},
      // Teens, tens and scales.
      {13, false, "thirteen"},
      {40, false, "forty"},
      {1001, false, "one thousand, one"},
      {1000, false, "one thousand"},
      {1001000, false, "one million, one thousand"},
      {2000000000, false, "two billion"},
      {1000000000001, false, "one trillion, one"},
      {123456789, false,
       "one hundred and twenty three million, four hundred and fifty six thousand, seven hundred and eighty nine"},
      {5e15, false, "five quadrillion"},
      {999999999999999872.0, false,
       "nine hundred and ninety nine quadrillion, nine hundred and ninety nine trillion, nine hundred and ninety "
       "nine billion, nine hundred and ninety nine million, nine hundred and ninety nine thousand, eight hundred "
       "and seventy two"},
      // Fractions read digit by digit, trailing zeros dropped, at most nine digits.
      {0.5, false, "zero decimal five"},
      {12.05, false, "twelve decimal zero five"},
      {-2.25, false, "negative two decimal two five"},
      {0.123456789, false, "zero decimal one two three four five six seven eight nine"},
      {1.0000000001, false, "one"},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(testing::Message() << C.Value << (C.Currency ? " as currency" : ""));
    EXPECT_EQ(VEXANumberToWords::Process(C.Value, C.Currency), C.Words);
  }
}

// Zero used to come out as an empty text, and amounts were split before rounding, so that
// 2.9999999999 read "two dollars and ten cents".
TEST(VEXANumberToWordsProcess, ZeroAndRoundingToCents) {
  // Amounts are rounded to whole cents before splitting, with halves going away from zero: 0.005
  // gives one cent and -0.995 negative one dollar, while -0.004 rounds to zero and loses its sign.
  // 2.675 is stored in binary as slightly below 2.675, yet it still expects sixty eight cents.
  const TWordsCase Cases[] = {
      {0, false, "zero"},
      {0, true, "zero dollars"},
      {-0.0, true, "zero dollars"},
      {0.001, true, "zero dollars"},
      {-0.004, true, "zero dollars"},
      {2.9999999999, true, "three dollars"},
      {0.999, true, "one dollar"},
      {1.999, true, "two dollars"},
      {1.994, true, "one dollar and ninety nine cents"},
      {2.675, true, "two dollars and sixty eight cents"},
      {0.005, true, "one cent"},
      {19.999, true, "twenty dollars"},
      {999.995, true, "one thousand dollars"},
      {-0.995, true, "negative one dollar"},
      {0.9999999999, false, "one"},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(testing::Message() << C.Value << (C.Currency ? " as currency" : ""));
    EXPECT_EQ(VEXANumberToWords::Process(C.Value, C.Currency), C.Words);
  }
}

// Both signs of 1e18, far larger values, infinity and NaN all raise SysUtils::EOverflow with the
// same message; ADD_FAILURE marks a call that returns normally.
TEST(VEXANumberToWordsProcess, TooLargeValuesRaiseOverflow) {
  for (double V : {1e18, -1e18, 1e300, std::numeric_limits<double>::infinity(),
                   std::numeric_limits<double>::quiet_NaN()}) {
    SCOPED_TRACE(V);
    try {
      VEXANumberToWords::Process(V, true);
      ADD_FAILURE() << "no exception";
    } catch (const SysUtils::EOverflow& E) {
      EXPECT_EQ(E.Message(), "Error converting value to words:  value is too large.");
    }
  }
}
