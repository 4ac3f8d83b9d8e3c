#include "VEXAShared/RTL/SysUtils.h"

#include <gtest/gtest.h>

using namespace SysUtils;

TEST(SysUtilsAssert, RaisesWithUnitNameOnlyWhenFalse) {
  EXPECT_NO_THROW(Assert(true, "never", "Unit"));
  try {
    Assert(false, "MinLength must be greater than 0", "VEXA.Lib");
    FAIL() << "no exception";
  } catch (const EAssertionFailed& E) {
    EXPECT_EQ(E.Message(), "MinLength must be greater than 0 (VEXA.Lib)");
    EXPECT_STREQ(E.ClassName(), "EAssertionFailed");
  }
}

TEST(SysUtilsException, DerivedClassesKeepTheirNames) {
  EFileNotFound E("missing");
  const Exception& Base = E;
  EXPECT_STREQ(Base.ClassName(), "EFileNotFound");
  EXPECT_STREQ(Base.what(), "missing");
}
