/*
 * Covers Variants::Variant, a tagged value whose VarType tells which kind it holds: empty, null,
 * integer, int64, double, currency, date, boolean, string or byte array. The tests check the tag
 * each constructor chooses, the As conversions between kinds, the exact EVariantError messages for
 * conversions that cannot succeed, and the equality rules across kinds. Date values come from
 * DateUtils encoders and are compared with what AsDateTime returns.
 */
#include "VEXAShared/RTL/Variants.h"

#include <gtest/gtest.h>

#include <functional>

#include "VEXAShared/RTL/DateUtils.h"

using namespace Variants;
using System::Currency;

TEST(RTLVariants, TypesAndNull) {
  // A default Variant is empty, which is a different kind from Null, though VarIsClear also holds
  // for Null.
  EXPECT_EQ(Variant().VarType(), varEmpty);
  EXPECT_TRUE(VarIsEmpty(Unassigned()));
  EXPECT_TRUE(VarIsNull(Null()));
  EXPECT_FALSE(VarIsNull(Variant(0)));
  EXPECT_TRUE(VarIsClear(Null()));
  // A plain int literal is tagged varInteger, while reaching varInt64 needs an explicit int64_t.
  EXPECT_EQ(Variant(5).VarType(), varInteger);
  EXPECT_EQ(Variant(int64_t(5)).VarType(), varInt64);
  EXPECT_EQ(Variant(1.5).VarType(), varDouble);
  EXPECT_EQ(Variant(Currency(2)).VarType(), varCurrency);
  EXPECT_EQ(Variant::FromDateTime(1.5).VarType(), varDate);
  EXPECT_EQ(Variant(true).VarType(), varBoolean);
  EXPECT_EQ(Variant("x").VarType(), varString);
  EXPECT_EQ(Variant(std::vector<uint8_t>{1, 2}).VarType(), varBytes);
  EXPECT_STREQ(VarTypeName(varBytes), "Array Byte");
  // VarToStr turns Null into empty text and VarToStrDef substitutes its default, whereas AsString
  // on Null throws.
  EXPECT_EQ(VarToStr(Null()), "");
  EXPECT_EQ(VarToStrDef(Null(), "n/a"), "n/a");
  EXPECT_EQ(VarToStr(Variant(12)), "12");
}

TEST(RTLVariants, Conversions) {
  // Integers round half to even, booleans are -1 when true.
  EXPECT_EQ(Variant(2.5).AsInteger(), 2);
  EXPECT_EQ(Variant(3.5).AsInteger(), 4);
  EXPECT_EQ(Variant(-2.5).AsInteger(), -2);
  // Currency rounds to an integer half to even as well: 2.5 gives 2 and 3.5 gives 4, while -2.5001
  // lies past the tie and gives -3.
  EXPECT_EQ(Variant(Currency::FromRaw(25000)).AsInteger(), 2);
  EXPECT_EQ(Variant(Currency::FromRaw(35000)).AsInteger(), 4);
  EXPECT_EQ(Variant(Currency::FromRaw(-25001)).AsInteger(), -3);
  EXPECT_EQ(Variant(true).AsInteger(), -1);
  // Text is trimmed before parsing, and numeric text with a fraction rounds half to even, so "4.5"
  // gives 4.
  EXPECT_EQ(Variant(" 42 ").AsInteger(), 42);
  EXPECT_EQ(Variant("4.5").AsInt64(), 4);
  // Empty converts to zero, false and empty text, while Null throws for the same calls.
  EXPECT_EQ(Variant().AsInteger(), 0);

  EXPECT_DOUBLE_EQ(Variant("1.25").AsFloat(), 1.25);
  EXPECT_DOUBLE_EQ(Variant(Currency::FromRaw(12345)).AsFloat(), 1.2345);
  // The double goes through Currency rounding, so 1.005 keeps its decimal value as raw 10050.
  EXPECT_EQ(Variant(1.005).AsCurrency(), Currency::FromRaw(10050));
  EXPECT_EQ(Variant("19.99").AsCurrency(), Currency::FromRaw(199900));

  EXPECT_TRUE(Variant("TRUE").AsBoolean());
  EXPECT_FALSE(Variant("false").AsBoolean());
  // Non-zero numeric text counts as true, and the words true and false match in any letter case.
  EXPECT_TRUE(Variant("2").AsBoolean());
  EXPECT_FALSE(Variant(0.0).AsBoolean());
  EXPECT_FALSE(Variant().AsBoolean());

  EXPECT_EQ(Variant(true).AsString(), "True");
  EXPECT_EQ(Variant(0.1).AsString(), "0.1");
  EXPECT_EQ(Variant(Currency::FromRaw(15000)).AsString(), "1.5");
  // Dates print as month/day/year with a 12-hour clock and AM or PM.
  EXPECT_EQ(Variant::FromDateTime(DateUtils::EncodeDateTime(2021, 3, 7, 14, 5, 9, 0)).AsString(),
            "3/7/2021 2:05:09 PM");
  // Bytes become a string of the same bytes, and the trailing zero byte is kept.
  EXPECT_EQ(Variant(std::vector<uint8_t>{'h', 'i', 0}).AsString(), std::string("hi\0", 3));
  EXPECT_EQ(Variant("ab").AsBytes(), (std::vector<uint8_t>{'a', 'b'}));
  EXPECT_EQ(Variant().AsString(), "");

  EXPECT_EQ(Variant("3/7/2021").AsDateTime(), DateUtils::EncodeDate(2021, 3, 7));
  EXPECT_EQ(Variant(int64_t(3000000000)).AsInt64(), 3000000000);
}

// Each message names the source kind and the target kind as VarTypeName spells them, while
// out-of-range values give the shorter overflow text: 3e9 exceeds the int range.
TEST(RTLVariants, ImpossibleConversionsRaiseWithBothTypeNames) {
  struct Case {
    std::function<void()> Call;
    const char* Message;
  };
  const Case Cases[] = {
      {[] { (void)Null().AsInteger(); }, "Could not convert variant of type (Null) into type (Integer)"},
      {[] { (void)Null().AsString(); }, "Could not convert variant of type (Null) into type (String)"},
      {[] { (void)Variant("abc").AsInteger(); },
       "Could not convert variant of type (String) into type (Integer)"},
      {[] { (void)Variant("abc").AsInt64(); },
       "Could not convert variant of type (String) into type (Int64)"},
      {[] { (void)Variant("abc").AsFloat(); },
       "Could not convert variant of type (String) into type (Double)"},
      {[] { (void)Variant("abc").AsBoolean(); },
       "Could not convert variant of type (String) into type (Boolean)"},
      {[] { (void)Variant("abc").AsDateTime(); },
       "Could not convert variant of type (String) into type (Date)"},
      {[] { (void)Variant("abc").AsCurrency(); },
       "Could not convert variant of type (String) into type (Currency)"},
      {[] { (void)Variant(1).AsBytes(); },
       "Could not convert variant of type (Integer) into type (Array Byte)"},
      {[] { (void)Variant(std::vector<uint8_t>{1}).AsFloat(); },
       "Could not convert variant of type (Array Byte) into type (Double)"},
      {[] { (void)Variant(3e9).AsInteger(); }, "Variant overflow"},
      {[] { (void)Variant(1e300).AsInt64(); }, "Variant overflow"},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Message);
    try {
      C.Call();
      ADD_FAILURE() << "no exception";
    } catch (const SysUtils::EVariantError& E) {
      EXPECT_EQ(E.Message(), C.Message);
    }
  }
}

TEST(RTLVariants, Equality) {
  // Numeric kinds compare by value across integer, int64, double and currency.
  EXPECT_EQ(Variant(1), Variant(int64_t(1)));
  EXPECT_EQ(Variant(1), Variant(1.0));
  EXPECT_EQ(Variant(Currency(1)), Variant(1));
  EXPECT_EQ(Null(), Null());
  // Null equals Null but not empty, and numeric text never equals a number.
  EXPECT_FALSE(Null() == Variant());
  EXPECT_FALSE(Variant("1") == Variant(1));
  EXPECT_FALSE(Variant(2) == Variant(3));
  EXPECT_EQ(Variant("a"), Variant(std::string("a")));
}
