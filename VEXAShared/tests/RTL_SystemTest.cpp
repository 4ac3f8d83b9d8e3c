/*
 * Pins down System::Currency, a fixed-point type whose Raw value counts ten-thousandths, so
 * Currency(1) equals FromRaw(10000). The tables check how FromDouble rounds, that addition and
 * subtraction are exact, how multiplication and division round the fifth decimal, which operations
 * throw EOverflow or EZeroDivide, and how ToString drops trailing zeros.
 */
#include "VEXAShared/RTL/System.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "VEXAShared/RTL/SysUtils.h"

using System::Currency;

// Rounding follows the decimal digits of the double, and a tie on the fifth digit goes to the even
// neighbour: 0.00015 and 0.00025 both give 2, 0.00035 gives 4, and 0.00005 gives 0. Negative
// values mirror this.
TEST(RTLCurrency, FromDoubleRoundsTheDecimalTextHalfToEven) {
  struct Case {
    double Value;
    int64_t Raw;
  };
  const Case Cases[] = {
      {0.00005, 0},
      {0.00015, 2},
      {0.00025, 2},
      {0.00035, 4},
      {-0.00015, -2},
      {-0.00025, -2},
      {1.23456, 12346},
      {1.23454, 12345},
      {2.675, 26750},
      {0.1 + 0.2, 3000},
      {-1.5, -15000},
      {0.0, 0},
      {19.99, 199900},
      {1234567.8912, 12345678912},
      {922337203685477.0, 9223372036854770000},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Value);
    EXPECT_EQ(Currency::FromDouble(C.Value).Raw(), C.Raw);
  }
}

// 1e16 needs 1e20 ten-thousandths, beyond the int64 range of about 9.2e18. NaN and infinity throw
// the same EOverflow.
TEST(RTLCurrency, FromDoubleRejectsWhatDoesNotFit) {
  EXPECT_THROW(Currency::FromDouble(1e16), SysUtils::EOverflow);
  EXPECT_THROW(Currency::FromDouble(-1e16), SysUtils::EOverflow);
  EXPECT_THROW(Currency::FromDouble(std::nan("")), SysUtils::EOverflow);
  EXPECT_THROW(Currency::FromDouble(std::numeric_limits<double>::infinity()), SysUtils::EOverflow);
}

TEST(RTLCurrency, AdditionAndSubtractionAreExact) {
  Currency Sum;
  // 100000 steps of the smallest unit sum to exactly 10, with none of the drift that repeated
  // floating-point addition would show.
  for (int I = 0; I < 100000; ++I) Sum += Currency::FromRaw(1);  // 0.0001 each
  EXPECT_EQ(Sum, Currency(10));
  EXPECT_EQ(Currency::FromRaw(1000) + Currency::FromRaw(2000), Currency::FromRaw(3000));
  EXPECT_EQ(Currency(1) - Currency::FromRaw(1), Currency::FromRaw(9999));
  EXPECT_EQ(-Currency::FromRaw(5), Currency::FromRaw(-5));
  EXPECT_THROW(Currency::FromRaw(std::numeric_limits<int64_t>::max()) + Currency::FromRaw(1),
               SysUtils::EOverflow);
  // The minimum raw value has no positive counterpart, so negating it throws instead of wrapping.
  EXPECT_THROW(-Currency::FromRaw(std::numeric_limits<int64_t>::min()), SysUtils::EOverflow);
}

// The expected raws follow A*B/10000 and A*10000/B, rounded half to even. For example,
// 3*5000/10000 = 1.5 rounds to 2, and 1*10000/20000 = 0.5 rounds to 0.
TEST(RTLCurrency, MultiplicationAndDivisionRoundTheFifthDecimalHalfToEven) {
  struct Case {
    int64_t A, B, Product, Quotient;
  };
  const Case Cases[] = {
      {15000, 15000, 22500, 10000},    // 1.5 * 1.5 = 2.25; 1.5 / 1.5 = 1
      {1, 5000, 0, 2},                 // 0.0001 * 0.5 = 0.00005 -> 0; 0.0001 / 0.5 = 0.0002
      {3, 5000, 2, 6},                 // 0.00015 -> 0.0002
      {-3, 5000, -2, -6},              // sign kept
      {100000, 30000, 300000, 33333},  // 10 * 3; 10 / 3 = 3.3333
      {20000, 30000, 60000, 6667},     // 2 / 3 = 0.66666.. -> 0.6667
      {1, 20000, 2, 0},                // 0.0001 / 2 = 0.00005 -> 0
      {3, 20000, 6, 2},                // 0.0003 / 2 = 0.00015 -> 0.0002
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(testing::Message() << C.A << " and " << C.B);
    EXPECT_EQ((Currency::FromRaw(C.A) * Currency::FromRaw(C.B)).Raw(), C.Product);
    EXPECT_EQ((Currency::FromRaw(C.A) / Currency::FromRaw(C.B)).Raw(), C.Quotient);
  }
  EXPECT_THROW(Currency(1) / Currency(0), SysUtils::EZeroDivide);
  // 2^40 units times 2^40 units is 2^80 units, far past the int64 range of ten-thousandths, so the
  // multiplication throws.
  EXPECT_THROW(Currency(int64_t(1) << 40) * Currency(int64_t(1) << 40), SysUtils::EOverflow);
}

TEST(RTLCurrency, ComparisonConversionAndText) {
  EXPECT_EQ(Currency(5), Currency::FromRaw(50000));
  EXPECT_LT(Currency::FromRaw(-1), Currency());
  EXPECT_GT(Currency::FromRaw(1), Currency());
  EXPECT_DOUBLE_EQ(Currency::FromRaw(12345).ToDouble(), 1.2345);
  // Trunc cuts toward zero, so -1.5 gives -1.
  EXPECT_EQ(Currency::FromRaw(-15000).Trunc(), -1);

  struct Case {
    int64_t Raw;
    const char* Text;
  };
  const Case Cases[] = {{0, "0"},
                        {15000, "1.5"},
                        {-1, "-0.0001"},
                        {123450000, "12345"},
                        {10001, "1.0001"},
                        {-250000, "-25"},
                        {std::numeric_limits<int64_t>::min(), "-922337203685477.5808"}};
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Text);
    EXPECT_EQ(Currency::FromRaw(C.Raw).ToString(), C.Text);
  }
}
