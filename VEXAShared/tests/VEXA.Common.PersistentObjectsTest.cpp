/*
 * Tests the extended date-time value: how each value kind renders as text, how a range joins its
 * two ends with "to", and that a range survives a write to the persistent string format and a read
 * back from it.
 */
#include "VEXAShared/VEXA.Common.PersistentObjects.h"

#include <gtest/gtest.h>

#include "VEXAShared/RTL/DateUtils.h"

using namespace VEXA::Common::PersistentObjects;
using namespace VEXA::PersistentObjects;

TEST(VEXACommonPersistentObjects, ValueTexts) {
  struct TCase {
    TVEXADateTimeExtendedValueType Type;
    int Age;
    TVEXADateTimeExtendedAgeUnits Units;
    double Exact;
    const char* Approx;
    const char* Text;
  };
  // The 0.5 added to this date in one case below adds half a day, and the expected text shows the
  // time part is left out of the rendering.
  const double Jan31 = DateUtils::EncodeDate(2020, 1, 31);
  // An unknown type ignores fields that are set, an exact value of zero renders as Unknown, an age
  // with unknown units leaves just the number and a space, and approximate text passes through as
  // given.
  const TCase Cases[] = {
      {dvtUnknown, 3, auYears, Jan31, "x", "Unknown"},
      {dvtExact, 0, auUnknown, 0, "", "Unknown"},
      {dvtExact, 0, auUnknown, Jan31 + 0.5, "", "01/31/2020"},
      {dvtAge, 3, auYears, 0, "", "3 Years Old"},
      {dvtAge, 10, auDays, 0, "", "10 Days Old"},
      {dvtAge, 1, auMonths, 0, "", "1 Months Old"},
      {dvtAge, 2, auUnknown, 0, "", "2 "},
      {dvtApproximate, 0, auUnknown, 0, "Spring 1990", "Spring 1990"},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Text);
    // Fields that do not belong to the chosen type are still filled, so each case also shows
    // AsString ignores them.
    TVEXADateTimeExtendedValue V;
    V.ValType = C.Type;
    V.Age = C.Age;
    V.AgeUnits = C.Units;
    V.ExactDateTime = C.Exact;
    V.ApproximateDateTime = C.Approx;
    EXPECT_EQ(V.AsString(), C.Text);
  }
}

TEST(VEXACommonPersistentObjects, RangeTextAndTextRoundTrip) {
  TVEXADateTimeExtended Out;
  // A default-constructed object renders as Unknown before any field is set.
  EXPECT_EQ(Out.AsString(), "Unknown");
  Out.DateTimeType = dttRange;
  // RangeStart and RangeEnd are used through pointers without being assigned, so a fresh object
  // already holds both ends.
  Out.RangeStart->ValType = dvtExact;
  Out.RangeStart->ExactDateTime = DateUtils::EncodeDate(2020, 1, 31);
  Out.RangeEnd->ValType = dvtAge;
  Out.RangeEnd->Age = 3;
  Out.RangeEnd->AgeUnits = auYears;
  EXPECT_EQ(Out.AsString(), "01/31/2020 to 3 Years Old");

  const std::string Text = TVEXAPersistentWriterString().WriteObjectToString(Out);
  // Only the first ten characters are checked: the eight-character type name followed by CRLF.
  EXPECT_EQ(Text.substr(0, 10), "dttRange\r\n");
  TVEXADateTimeExtended In;
  TVEXAPersistentReaderString().ReadObjectFromString(Text, In);
  EXPECT_EQ(In.AsString(), "01/31/2020 to 3 Years Old");
  // The read-back object still holds its range ends, so switching it to a single value shows that
  // only the Single part is rendered.
  In.DateTimeType = dttSingle;
  In.Single->ValType = dvtApproximate;
  In.Single->ApproximateDateTime = "about 1990";
  EXPECT_EQ(In.AsString(), "about 1990");
}
