/*
 * Pins down the SysUtils helpers: exception classes and Assert, integer and float parsing and
 * formatting with their exact error messages, ASCII-only string helpers, file name splitting, and
 * the conversion between the single-byte code page and UTF-8. The parsing functions come in three
 * forms that the tables hold to the same rules. The plain form throws EConvertError, the Try form
 * returns false and leaves its output untouched, and the Def form returns the given default.
 */
#include "VEXAShared/RTL/SysUtils.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

using namespace SysUtils;

// The unit name is appended to the message in parentheses, and ClassName reports the exception's
// own class.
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

// Through a base reference ClassName still gives the derived name, and what() gives the message
// text.
TEST(SysUtilsException, DerivedClassesKeepTheirNames) {
  EFileNotFound E("missing");
  const Exception& Base = E;
  EXPECT_STREQ(Base.ClassName(), "EFileNotFound");
  EXPECT_STREQ(Base.what(), "missing");
}

// Only an optional sign followed by decimal digits is read, with no spaces, hex prefixes,
// fractions or exponents. Leading zeros are allowed, the full int range is accepted, and one past
// either end fails.
TEST(SysUtilsConvert, StrToIntAcceptsOnlyAWholeDecimalInteger) {
  struct Good {
    const char* Text;
    int Value;
  };
  const Good Goods[] = {{"0", 0},
                        {"-12", -12},
                        {"+7", 7},
                        {"007", 7},
                        {"2147483647", 2147483647},
                        {"-2147483648", -2147483647 - 1}};
  for (const Good& G : Goods) {
    SCOPED_TRACE(G.Text);
    EXPECT_EQ(StrToInt(G.Text), G.Value);
    int V = 0;
    EXPECT_TRUE(TryStrToInt(G.Text, V));
    EXPECT_EQ(V, G.Value);
  }
  for (const char* Bad :
       {"", " 1", "1 ", "1.0", "0x10", "$10", "2147483648", "-2147483649", "abc", "-", "+", "1e3"}) {
    SCOPED_TRACE(Bad);
    int V = 99;
    EXPECT_FALSE(TryStrToInt(Bad, V));
    EXPECT_EQ(V, 99);
    EXPECT_EQ(StrToIntDef(Bad, -5), -5);
    try {
      StrToInt(Bad);
      ADD_FAILURE() << "no exception";
    } catch (const EConvertError& E) {
      EXPECT_EQ(E.Message(), std::string("'") + Bad + "' is not a valid integer value");
    }
  }
}

TEST(SysUtilsConvert, StrToInt64CoversTheWholeRange) {
  EXPECT_EQ(StrToInt64("9223372036854775807"), INT64_MAX);
  EXPECT_EQ(StrToInt64("-9223372036854775808"), INT64_MIN);
  EXPECT_EQ(StrToInt64("3000000000"), 3000000000LL);
  int64_t V = 1;
  // One past either end of the int64 range fails instead of wrapping.
  EXPECT_FALSE(TryStrToInt64("9223372036854775808", V));
  EXPECT_FALSE(TryStrToInt64("-9223372036854775809", V));
  EXPECT_THROW(StrToInt64("12a"), EConvertError);
  EXPECT_EQ(StrToInt64Def("", 4), 4);
}

// Unlike StrToInt, surrounding spaces are trimmed, and the dot may lead or trail the digits.
// Commas, hex floats, nan, inf, a bare exponent and the out-of-range 1e999 are all rejected.
TEST(SysUtilsConvert, StrToFloatReadsDecimalTextOnly) {
  struct Good {
    const char* Text;
    double Value;
  };
  const Good Goods[] = {{"1.5", 1.5}, {" 2.5 ", 2.5}, {"-1E3", -1000}, {".5", 0.5},
                        {"5.", 5},    {"1e-2", 0.01}, {"+0", 0}};
  for (const Good& G : Goods) {
    SCOPED_TRACE(G.Text);
    EXPECT_DOUBLE_EQ(StrToFloat(G.Text), G.Value);
  }
  for (const char* Bad :
       {"", " ", "1,5", "abc", "1.5x", "E5", "1e", ".", "nan", "inf", "0x1p3", "1e999", "1 2"}) {
    SCOPED_TRACE(Bad);
    double V = 7;
    EXPECT_FALSE(TryStrToFloat(Bad, V));
    EXPECT_EQ(V, 7);
    try {
      StrToFloat(Bad);
      ADD_FAILURE() << "no exception";
    } catch (const EConvertError& E) {
      EXPECT_EQ(E.Message(), std::string("'") + Bad + "' is not a valid floating point value");
    }
  }
}

// At most fifteen significant digits with trailing zeros dropped, so 0.1 + 0.2 prints as 0.3.
// Exponent form starts at 1e15 and below 0.0001.
TEST(SysUtilsConvert, FloatToStrGivesFifteenSignificantDigitsAtMost) {
  struct Case {
    double Value;
    const char* Text;
  };
  const Case Cases[] = {
      {0, "0"},
      {1.5, "1.5"},
      {-2.5, "-2.5"},
      {0.1, "0.1"},
      {100, "100"},
      {1.0 / 3, "0.333333333333333"},
      {2.0 / 3, "0.666666666666667"},
      {1e14, "100000000000000"},
      {1e15, "1E15"},
      {1e20, "1E20"},
      {123456789012345678.0, "1.23456789012346E17"},
      {0.0001, "0.0001"},
      {0.00001, "1E-5"},
      {-1.5e-10, "-1.5E-10"},
      {0.1 + 0.2, "0.3"},
      {std::nan(""), "NAN"},
      {-std::numeric_limits<double>::infinity(), "-INF"},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Text);
    EXPECT_EQ(FloatToStr(C.Value), C.Text);
  }
}

// The width is only a minimum and never truncates. The digits come from the argument's own type in
// two's complement, so -1 as int gives eight F digits and as int64 gives sixteen.
TEST(SysUtilsConvert, IntToHexUsesTheWidthOfTheType) {
  EXPECT_EQ(IntToHex(255, 4), "00FF");
  EXPECT_EQ(IntToHex(255, 1), "FF");
  EXPECT_EQ(IntToHex(0, 0), "0");
  EXPECT_EQ(IntToHex(-1, 2), "FFFFFFFF");
  EXPECT_EQ(IntToHex(int64_t(-1), 2), "FFFFFFFFFFFFFFFF");
  EXPECT_EQ(IntToHex(int16_t(-2), 2), "FFFE");
  EXPECT_EQ(IntToHex(uint8_t(0xAB), 4), "00AB");
  EXPECT_EQ(IntToHex(0x1234ABCDu, 8), "1234ABCD");
}

TEST(SysUtilsStrings, QuotingAndTrimming) {
  EXPECT_EQ(QuotedStr("it's"), "'it''s'");
  EXPECT_EQ(QuotedStr(""), "''");
  EXPECT_EQ(AnsiQuotedStr("a\"b", '"'), "\"a\"\"b\"");
  EXPECT_EQ(AnsiDequotedStr("'it''s'", '\''), "it's");
  EXPECT_EQ(AnsiDequotedStr("plain", '\''), "plain");
  size_t Pos = 0;
  // Pos moves past the closing quote: the quoted part is six characters, so Pos ends at 6, on the
  // comma.
  EXPECT_EQ(AnsiExtractQuotedStr("\"a\"\"b\",rest", Pos, '"'), "a\"b");
  EXPECT_EQ(Pos, 6u);

  // Trim drops every byte at or below space, which takes tab, CR, LF and the other control bytes
  // with it.
  EXPECT_EQ(Trim(" \t a b \r\n"), "a b");
  EXPECT_EQ(TrimLeft(" \x01x "), "x ");
  EXPECT_EQ(TrimRight(" x \x1f"), " x");
  EXPECT_EQ(Trim("\xA0x\xA0"), "\xA0x\xA0");  // bytes above ' ' stay
  EXPECT_EQ(Trim("   "), "");
}

TEST(SysUtilsStrings, CaseRulesAreAscii) {
  // Only ASCII letters change case, and multibyte UTF-8 sequences pass through untouched.
  EXPECT_EQ(UpperCase("abc-xyz \xC3\xA9"), "ABC-XYZ \xC3\xA9");
  EXPECT_EQ(LowerCase("ABC-XYZ"), "abc-xyz");
  EXPECT_TRUE(SameText("Hello", "hELLO"));
  EXPECT_FALSE(SameText("Hello", "Hello "));
  EXPECT_LT(CompareText("abc", "ABD"), 0);
  EXPECT_EQ(CompareText("abc", "ABC"), 0);
  EXPECT_GT(CompareText("_", "a"), 0);  // letters compare as upper case, '_' sorts after 'A'
  EXPECT_LT(CompareText("ab", "abc"), 0);
  // CompareStr compares byte values with case kept, so lower-case 'a' sorts after 'B'.
  EXPECT_GT(CompareStr("a", "B"), 0);
  EXPECT_LT(CompareStr("B", "a"), 0);
}

// Without rfReplaceAll only the first match changes, and matching keeps case unless rfIgnoreCase
// is set. Inserted text is not searched again, so replacing a with aa ends, and an empty Old
// changes nothing.
TEST(SysUtilsStrings, StringReplaceFlags) {
  struct Case {
    const char* S;
    const char* Old;
    const char* New;
    TReplaceFlags Flags;
    const char* Result;
  };
  const Case Cases[] = {
      {"aXbXc", "X", "-", 0, "a-bXc"},
      {"aXbXc", "X", "-", rfReplaceAll, "a-b-c"},
      {"aXbxc", "x", "-", rfReplaceAll, "aXb-c"},
      {"aXbxc", "x", "-", rfReplaceAll | rfIgnoreCase, "a-b-c"},
      {"aaa", "a", "aa", rfReplaceAll, "aaaaaa"},
      {"abc", "", "x", rfReplaceAll, "abc"},
      {"abcabc", "bc", "", rfReplaceAll, "aa"},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.S);
    EXPECT_EQ(StringReplace(C.S, C.Old, C.New, C.Flags), C.Result);
  }
}

TEST(SysUtilsFileNames, SplitAndChange) {
  // ExtractFilePath keeps the trailing '/' and ExtractFileDir drops it.
  EXPECT_EQ(ExtractFilePath("/a/b/c.txt"), "/a/b/");
  EXPECT_EQ(ExtractFileDir("/a/b/c.txt"), "/a/b");
  EXPECT_EQ(ExtractFileName("/a/b/c.txt"), "c.txt");
  EXPECT_EQ(ExtractFileName("c.txt"), "c.txt");
  EXPECT_EQ(ExtractFilePath("c.txt"), "");
  // The extension starts at the last dot of the name part, so a dot in a folder name does not
  // count.
  EXPECT_EQ(ExtractFileExt("/a/b/c.tar.gz"), ".gz");
  EXPECT_EQ(ExtractFileExt("/a.b/c"), "");
  EXPECT_EQ(ChangeFileExt("/a/b/c.txt", ".bak"), "/a/b/c.bak");
  EXPECT_EQ(ChangeFileExt("/a.b/c", ".x"), "/a.b/c.x");
  EXPECT_EQ(IncludeTrailingPathDelimiter("/a"), "/a/");
  EXPECT_EQ(IncludeTrailingPathDelimiter("/a/"), "/a/");
  EXPECT_EQ(ExcludeTrailingPathDelimiter("/a/"), "/a");
}

// Each of the 256 bytes maps to its own character and back, the unassigned positions listed below
// included.
TEST(SysUtilsCodePage, All256BytesRoundTrip) {
  std::string All;
  for (int I = 0; I < 256; ++I) All += static_cast<char>(I);
  std::string Utf8 = AnsiToUtf8(All);
  std::string Back = Utf8ToAnsi(Utf8);
  EXPECT_EQ(Back, All);
  // No byte becomes '?' on the way back except '?' itself.
  EXPECT_EQ(std::count(Back.begin(), Back.end(), '?'), 1);
}

// Each pair is checked in both directions, so every mapping has to be one-to-one.
TEST(SysUtilsCodePage, KnownCharacters) {
  struct Case {
    const char* Ansi;
    const char* Utf8;
  };
  const Case Cases[] = {
      {"\x80", "\xE2\x82\xAC"},  // euro sign
      {"\x81", "\xC2\x81"},      // unassigned: the C1 control point, as Windows maps it
      {"\x8D", "\xC2\x8D"},
      {"\x8F", "\xC2\x8F"},
      {"\x90", "\xC2\x90"},
      {"\x9D", "\xC2\x9D"},
      {"\x93Hi\x94", "\xE2\x80\x9CHi\xE2\x80\x9D"},  // curly quotes
      {"\x9F", "\xC5\xB8"},                          // Y with diaeresis
      {"\xE9", "\xC3\xA9"},                          // e acute
      {"\xA0", "\xC2\xA0"},                          // no-break space
      {"plain", "plain"},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Utf8);
    EXPECT_EQ(AnsiToUtf8(C.Ansi), C.Utf8);
    EXPECT_EQ(Utf8ToAnsi(C.Utf8), C.Ansi);
  }
}

// Each unmappable character becomes one '?', and so does each byte of a malformed sequence: the
// overlong pair gives two, the surrogate half gives three and the cut-short lead byte gives one.
TEST(SysUtilsCodePage, UnmappableAndMalformedBecomeQuestionMarks) {
  EXPECT_EQ(Utf8ToAnsi("a\xE6\xBC\xA2z"), "a?z");  // CJK ideograph
  EXPECT_EQ(Utf8ToAnsi("\xF0\x9F\x98\x80"), "?");  // emoji, one character
  EXPECT_EQ(Utf8ToAnsi("\xFF"), "?");              // not UTF-8
  EXPECT_EQ(Utf8ToAnsi("\xC0\xAF"), "??");         // overlong '/'
  EXPECT_EQ(Utf8ToAnsi("x\xC3"), "x?");            // cut short
  EXPECT_EQ(Utf8ToAnsi("\xED\xA0\x80"), "???");    // surrogate half
  EXPECT_EQ(Utf8ToAnsi("\xC5\x92"), "\x8C");       // OE ligature is in the page
}
