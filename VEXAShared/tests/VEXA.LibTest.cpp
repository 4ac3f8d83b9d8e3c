/*
 * Table-driven tests for VEXALib's pure helpers: text tests and matching, shaping, names and phone
 * numbers, check digits, percentages and byte counts, dates, GUIDs, streams, drives and OS errors,
 * the UI host, retries and rectangle midpoints. Text arguments are UTF-8, and many cases check
 * that lengths and positions count characters rather than bytes. Only two places depend on order
 * or shared state. The UI host fixture resets the host after each test. The OS-error test raises
 * from the error left by a failed open just before it.
 */
#include "VEXAShared/VEXA.Lib.h"

#include "VEXAShared/RTL/DateUtils.h"
#include "VEXAShared/RTL/Platform.h"

#include <gtest/gtest.h>

#include <climits>
#include <functional>

using namespace VEXA::Lib;
using DateUtils::EncodeDate;
using DateUtils::EncodeTime;

namespace {

// Same helper as in the file tests: passes only if Fn throws E with exactly Message, and records a
// failure if nothing is thrown.
template <class E>
void ExpectRaises(const std::function<void()>& Fn, const std::string& Message) {
  try {
    Fn();
    ADD_FAILURE() << "no exception, expected: " << Message;
  } catch (const E& Ex) {
    EXPECT_EQ(Ex.Message(), Message);
  }
}

}  // namespace

// ---- Text tests ------------------------------------------------------------------------------------

TEST(VEXALibText, EmptinessAndChoices) {
  // Text made only of whitespace or control characters counts as empty and blank; " \x01 " shows
  // that a control byte is treated like a space. CrlfIfNotEmpty then returns "".
  for (const char* Empty : {"", " ", "\t\r\n", " \x01 "}) {
    SCOPED_TRACE(testing::PrintToString(Empty));
    EXPECT_TRUE(VEXALib::IsEmpty(Empty));
    EXPECT_TRUE(VEXALib::IsBlank(Empty));
    EXPECT_FALSE(VEXALib::IsNotEmpty(Empty));
    EXPECT_EQ(VEXALib::IfBlank(Empty, "none"), "none");
    EXPECT_EQ(VEXALib::CrlfIfNotEmpty(Empty), "");
  }
  for (const char* Text : {"x", " x ", "\xC3\xA9"}) {
    SCOPED_TRACE(Text);
    EXPECT_FALSE(VEXALib::IsEmpty(Text));
    EXPECT_EQ(VEXALib::IfIsEmpty(Text, "none"), Text);  // unchanged, not trimmed
    // Any non-empty text, even one padded with spaces, gets a CRLF.
    EXPECT_EQ(VEXALib::CrlfIfNotBlank(Text), "\r\n");
  }
  EXPECT_EQ(VEXALib::IfThen(true, 1, 2), 1);
  EXPECT_EQ(VEXALib::IfThen(false, "a", "b"), "b");
  int Value = 5;
  VEXALib::SetOnlyWhenTrue(Value, false, 7);
  EXPECT_EQ(Value, 5);
  VEXALib::SetOnlyWhenTrue(Value, true, 7);
  EXPECT_EQ(Value, 7);
  // IncVal and DecVal change Value in place and return the new value: 7+3=10, then 10-4=6.
  EXPECT_EQ(VEXALib::IncVal(Value, 3), 10);
  EXPECT_EQ(VEXALib::DecVal(Value, 4), 6);
  EXPECT_EQ(Value, 6);
}

TEST(VEXALibText, ComparisonsAndMembership) {
  // With true, StringsEqual ignores case. InStr is a case-sensitive substring test. Its vector
  // overload needs every needle present, so an empty list is true.
  EXPECT_TRUE(VEXALib::StringsEqual("Smith", "SMITH", true));
  EXPECT_FALSE(VEXALib::StringsEqual("Smith", "SMITH", false));
  EXPECT_TRUE(VEXALib::InStr("mit", "Smith"));
  EXPECT_FALSE(VEXALib::InStr("MIT", "Smith"));
  EXPECT_TRUE(VEXALib::InStr(std::vector<std::string>{}, "anything"));
  EXPECT_TRUE(VEXALib::InStr(std::vector<std::string>{"S", "th"}, "Smith"));
  EXPECT_FALSE(VEXALib::InStr(std::vector<std::string>{"S", "x"}, "Smith"));
  // StrIn matches whole strings with case, so "b" is not found among "A" and "B".
  EXPECT_TRUE(VEXALib::StrIn("B", {"A", "B"}));
  EXPECT_FALSE(VEXALib::StrIn("b", {"A", "B"}));
  EXPECT_TRUE(VEXALib::IntIn(3, {1, 2, 3}));
  EXPECT_FALSE(VEXALib::IntIn(4, {1, 2, 3}));

  // Between is inclusive at both ends for ints, Currency, long double and TDateTime. A raw
  // Currency of 19999 is just below 2.
  EXPECT_TRUE(VEXALib::Between(1, 1, 3));
  EXPECT_TRUE(VEXALib::Between(3, 1, 3));
  EXPECT_FALSE(VEXALib::Between(4, 1, 3));
  EXPECT_TRUE(VEXALib::Between(Currency(2), Currency(2), Currency(2)));
  EXPECT_FALSE(VEXALib::Between(Currency::FromRaw(19999), Currency(2), Currency(3)));
  EXPECT_TRUE(VEXALib::Between(2.5L, 2.0L, 3.0L));
  EXPECT_FALSE(VEXALib::Between(EncodeDate(2024, 1, 1), EncodeDate(2024, 1, 2), DateTimeHigh));
  EXPECT_TRUE(VEXALib::Between(EncodeDate(2024, 1, 1), DateTimeLow, DateTimeHigh));
  // DateTimeLow and DateTimeHigh are the fixed bounds that date ranges use.
  EXPECT_EQ(DateTimeLow, EncodeDate(1850, 1, 1));
  EXPECT_EQ(DateTimeHigh, EncodeDate(3000, 1, 1));
}

TEST(VEXALibText, KeystrokesAndCharacterSets) {
  const struct {
    char32_t Key;
    bool Periods, Minus, Commas, Valid;
  } Cases[] = {
      {U'5', false, false, false, true}, {8, false, false, false, true},    {U'.', false, true, true, false},
      {U'.', true, false, false, true},  {U'-', true, false, true, false},  {U'-', false, true, false, true},
      {U',', true, true, false, false},  {U',', false, false, true, true},  {U'a', true, true, true, false},
  };
  // Digits and key code 8 are valid with no flags set. Each of ".", "-" and "," is valid only when
  // its own flag is set, and the other two flags do not help. Letters are never valid.
  for (const auto& C : Cases) {
    SCOPED_TRACE(static_cast<uint32_t>(C.Key));
    EXPECT_EQ(VEXALib::IsValidNumber(C.Key, C.Periods, C.Minus, C.Commas), C.Valid);
  }
  EXPECT_TRUE(VEXALib::IsNumeric(U'0'));
  EXPECT_FALSE(VEXALib::IsNumeric(U'a'));
  // HasInvalidChars is true when any character falls outside the set. A multi-byte character is
  // compared as one code point.
  EXPECT_FALSE(VEXALib::HasInvalidChars("2055551234", VEXACharGroups::Nums));
  EXPECT_TRUE(VEXALib::HasInvalidChars("205-555", VEXACharGroups::Nums));
  EXPECT_FALSE(VEXALib::HasInvalidChars("caf\xC3\xA9", std::vector<char32_t>{U'c', U'a', U'f', U'\u00E9'}));
  // LeaveChars keeps only set members, and RemoveChars drops them. The char32_t overload removes a
  // whole multi-byte character, not one byte of it.
  EXPECT_EQ(VEXALib::LeaveChars("(205) 555-1234", VEXACharGroups::Nums), "2055551234");
  EXPECT_EQ(VEXALib::RemoveChars("(205) 555-1234", "() -"), "2055551234");
  EXPECT_EQ(VEXALib::RemoveChars("na\xC3\xAFve", std::vector<char32_t>{U'\u00EF'}), "nave");
  EXPECT_EQ(VEXALib::LeaveChars("a1b2", std::vector<char32_t>{U'1', U'2'}), "12");
  // The combined groups are defined as concatenations of the smaller ones.
  EXPECT_EQ(VEXACharGroups::AlphasAll, std::string(VEXACharGroups::AlphasUpper) + std::string(VEXACharGroups::AlphasLower));
  EXPECT_EQ(VEXACharGroups::AlphaNumsWhitespace, std::string(VEXACharGroups::AlphaNums) + " ");
}

TEST(VEXALibText, MatchesPattern) {
  const struct {
    const char* Text;
    const char* Pattern;
    bool CaseSensitive;
    bool Matches;
  } Cases[] = {
      {"p", "[ps]", true, true},
      {"s", "[ps]", true, true},
      {"x", "[ps]", true, false},
      {"m", "[a-z]", true, true},
      {"M", "[a-z]", false, true},
      {"M", "[a-z]", true, false},
      {"HELLO.TXT", "*.txt", false, true},
      {"HELLO.TXT", "*.txt", true, false},
      {"b", "[^a]", true, true},
      {"a", "[^a]", true, false},
      {"7", "[^a-z]", true, true},
      {"ab", "a?", true, true},
      {"a", "a?", true, false},  // "?" needs a character
      {"", "*", true, true},
      {"abc", "a*", true, true},
      {"aXbXc", "a*b*c", true, true},
      {"aXbXd", "a*b*c", true, false},
      {"abcabd", "*ab?", true, true},
      {"abc", "abc*", true, true},
      {"abc", "ab", true, false},  // the whole text must be consumed
      {"abc", "abcd", true, false},
      {"a-b", "a[-]b", true, true},
      {"x1", "x[0-9]", true, true},
      // Malformed sets never match.
      {"a", "[]", true, false},
      {"]", "[]]", true, false},
      {"a", "[a", true, false},
      {"a", "[^]", true, false},
      {"ab", "*[b", true, false},
      // Characters, not bytes.
      {"caf\xC3\xA9", "caf?", true, true},
      {"\xC3\xA9t\xC3\xA9", "?t?", true, true},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(std::string(C.Text) + " ~ " + C.Pattern + (C.CaseSensitive ? " (case)" : ""));
    // "*" matches any run, including an empty one. "?" matches exactly one character. "[...]"
    // takes ranges and "^" negation, and ignores case when asked. The whole text must be consumed.
    EXPECT_EQ(VEXALib::MatchesPattern(C.Text, C.Pattern, C.CaseSensitive), C.Matches);
  }
  // Many stars against a long text that almost matches finishes quickly (no exponential search).
  EXPECT_FALSE(VEXALib::MatchesPattern(std::string(5000, 'a'), "*a*a*a*a*a*a*a*a*a*b", true));
}

// ---- Text shaping ----------------------------------------------------------------------------------

TEST(VEXALibShaping, CharactersNotBytes) {
  const std::string Cafe = "caf\xC3\xA9";  // four characters, five bytes
  // LastChar returns the final code point, or U'\0' for empty text. DeleteLastChar removes the
  // whole multi-byte character.
  EXPECT_EQ(VEXALib::LastChar(Cafe), U'\u00E9');
  EXPECT_EQ(VEXALib::LastChar(""), U'\0');
  EXPECT_EQ(VEXALib::DeleteLastChar(Cafe), "caf");
  EXPECT_EQ(VEXALib::DeleteLastChar(""), "");
  // Counts are in characters: removing 2 of 4 leaves "ca", and a count equal to or above the
  // length leaves "".
  EXPECT_EQ(VEXALib::RemoveLastChars(Cafe, 2), "ca");
  EXPECT_EQ(VEXALib::RemoveLastChars(Cafe, 4), "");
  EXPECT_EQ(VEXALib::RemoveLastChars(Cafe, 9), "");
  // StringTrunc keeps at most MaxLen characters. A MaxLen of 0 or below raises, with the value in
  // the message.
  EXPECT_EQ(VEXALib::StringTrunc(Cafe, 4), Cafe);
  EXPECT_EQ(VEXALib::StringTrunc(Cafe, 3), "caf");
  EXPECT_EQ(VEXALib::StringTrunc("\xC3\xA9t\xC3\xA9", 1), "\xC3\xA9");
  ExpectRaises<SysUtils::Exception>([] { VEXALib::StringTrunc("abc", 0); }, "MaxLen must be larger than 0: 0");
  ExpectRaises<SysUtils::Exception>([] { VEXALib::StringTrunc("abc", -2); }, "MaxLen must be larger than 0: -2");
}

TEST(VEXALibShaping, Padding) {
  // Lengths are in characters, and text already long enough is returned whole, never truncated.
  EXPECT_EQ(VEXALib::PadStringLeading("abcde", 3, U'0'), "abcde");
  EXPECT_EQ(VEXALib::PadStringLeading("7", 3, U'0'), "007");
  EXPECT_EQ(VEXALib::PadStringLeading("\xC3\xA9", 2, U'*'), "*\xC3\xA9");
  EXPECT_EQ(VEXALib::PadStringTrailing("ab", 4, U'.'), "ab..");
  EXPECT_EQ(VEXALib::PadStringTrailing("abcd", 4, U'.'), "abcd");
  EXPECT_EQ(VEXALib::PadIntegerWithLeadingZeros(42, 5), "00042");
  // Padding is applied to the whole decimal text, so the zeros go before the sign: "-42" becomes
  // "00-42".
  EXPECT_EQ(VEXALib::PadIntegerWithLeadingZeros(-42, 5), "00-42");
  EXPECT_EQ(VEXALib::PadIntegerWithLeadingZeros(123456, 3), "123456");
  // MinLength must be at least 1, and PadWith must not be U'\0'.
  ExpectRaises<SysUtils::EAssertionFailed>([] { VEXALib::PadStringLeading("a", 0, U'0'); },
                                           "MinLength must be greater than 0 (VEXA.Lib)");
  ExpectRaises<SysUtils::EAssertionFailed>([] { VEXALib::PadStringTrailing("a", 2, U'\0'); },
                                           "PadWith must be specified (VEXA.Lib)");
}

TEST(VEXALibShaping, LineBreaksAndMarkers) {
  EXPECT_EQ(VEXALib::Crlf(), "\r\n");
  EXPECT_EQ(VEXALib::Crlf(3), "\r\n\r\n\r\n");
  // A count below 1 raises rather than returning "".
  ExpectRaises<SysUtils::Exception>([] { VEXALib::Crlf(0); }, "Count should be 1 or greater");
  // Only complete trailing CRLF pairs are stripped, repeatedly. A bare "\n" at the end stops
  // stripping, so "a\r\n\n" stays as it is.
  EXPECT_EQ(VEXALib::RemoveTrailingCrlf("a\r\n\r\n"), "a");
  EXPECT_EQ(VEXALib::RemoveTrailingCrlf("a\r\nb"), "a\r\nb");
  EXPECT_EQ(VEXALib::RemoveTrailingCrlf("a\n"), "a\n");
  EXPECT_EQ(VEXALib::RemoveTrailingCrlf("a\r\n\n"), "a\r\n\n");
  EXPECT_EQ(VEXALib::RemoveTrailingCrlfUtf8("caf\xC3\xA9\r\n"), "caf\xC3\xA9");
  // Every "&" is doubled, including a trailing one.
  EXPECT_EQ(VEXALib::ExpandAmpersand("Save & Close &"), "Save && Close &&");
  // MakeStringForCase returns the only character of the text, and a space for empty text. With
  // true, text longer than one character raises. With false, the first character is taken.
  EXPECT_EQ(VEXALib::MakeStringForCase("", true), U' ');
  EXPECT_EQ(VEXALib::MakeStringForCase("ab", false), U'a');
  EXPECT_EQ(VEXALib::MakeStringForCase("\xC3\xA9", true), U'\u00E9');
  ExpectRaises<SysUtils::Exception>([] { VEXALib::MakeStringForCase("ab", true); },
                                    "SingleCharString contains more than one char: ab");
  // Words are split on runs of spaces, and leading and trailing spaces give no empty words.
  EXPECT_EQ(VEXALib::PhraseToWords("  see the  doctor "), (std::vector<std::string>{"see", "the", "doctor"}));
  EXPECT_TRUE(VEXALib::PhraseToWords("").empty());
  // Each character outside printable ASCII becomes its decimal code point in angle brackets. Code
  // 127 counts as non-printable, and "~" as printable. A multi-byte character gives a single code.
  EXPECT_EQ(VEXALib::HumanReadableNonPrintable("a\tb\x01~\x7F"), "a<9>b<1>~<127>");
  EXPECT_EQ(VEXALib::HumanReadableNonPrintable("caf\xC3\xA9 \xE2\x82\xAC"), "caf<233> <8364>");
  EXPECT_EQ(VEXALib::HumanReadableNonPrintable("\xFF"), "<255>");  // a stray byte is one character
}

TEST(VEXALibShaping, OrdinalSuffixes) {
  const struct {
    int64_t Number;
    const char* Suffix;
  } Cases[] = {{1, "st"},   {21, "st"},  {101, "st"}, {2, "nd"},   {22, "nd"},  {3, "rd"},  {23, "rd"},
               {11, "th"},  {12, "th"},  {13, "th"},  {111, "th"}, {112, "th"}, {113, "th"}, {4, "th"},
               {0, "th"},   {100, "th"}, {1000001, "st"}, {-1, ""}, {-22, ""}};
  // Suffixes follow the last two digits: 11 to 13 take "th" at any hundreds, so 1000001 takes
  // "st". Negative numbers give "".
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Number);
    EXPECT_EQ(VEXALib::GetOrdinalSuffix(C.Number), C.Suffix);
  }
}

TEST(VEXALibShaping, SubjectPrefixes) {
  const struct {
    const char* Subject;
    const char* Reply;
  } Cases[] = {
      {"   re:   Hello", "RE: Hello"},
      {"RE:", "RE: RE:"},  // a prefix is removed only from a longer subject
      {"Fw: Lab results", "RE: Lab results"},
      {"FWD:Lab results", "RE: Lab results"},
      {"re: re: twice", "RE: re: twice"},  // only one prefix is removed
      {"Refill request", "RE: Refill request"},
      {"", "RE: "},
  };
  // Leading spaces are trimmed and one leading RE:, FW: or FWD: prefix is removed, ignoring case,
  // with the spaces after it. Then "RE: " is added. A subject that is only a prefix keeps it, and
  // "Refill" is no prefix.
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Subject);
    EXPECT_EQ(VEXALib::GenerateReplyText(C.Subject), C.Reply);
  }
  // Same rule with a caller-given prefix: the existing "Re:" is replaced by "FW:".
  EXPECT_EQ(VEXALib::GenerateMessageSubjectText("Re: Lab results", "FW:"), "FW: Lab results");
}

TEST(VEXALibShaping, FlagsAndYesNo) {
  EXPECT_EQ(VEXALib::BoolToStr(true), "T");
  EXPECT_EQ(VEXALib::BoolToStr(false), "F");
  EXPECT_TRUE(VEXALib::StrToBool("T"));
  // Only the exact string "T" is true, with no trimming or case folding.
  for (const char* NotTrue : {"t", "F", "", "TRUE", " T"}) EXPECT_FALSE(VEXALib::StrToBool(NotTrue)) << NotTrue;
  EXPECT_EQ(VEXALib::InvertStrBool("T"), "F");
  // InvertStrBool gives "F" only for "T"; anything else gives "T".
  EXPECT_EQ(VEXALib::InvertStrBool("x"), "T");
  EXPECT_EQ(VEXALib::BoolToYesNo(true), "Yes");
  EXPECT_EQ(VEXALib::BoolToYesNo(false), "No");
}

TEST(VEXALibShaping, IntegersStoredInText) {
  for (int32_t V : {0, 1, -1, 255, 256, 0x12345678, INT32_MIN, INT32_MAX, -123456789}) {
    SCOPED_TRACE(V);
    // The four bytes of V are stored least significant first, each as one character whose code is
    // that byte, and unstoring restores V for every case.
    const std::string S = VEXALib::StoreIntInString(V);
    EXPECT_EQ(VEXALib::UnstoreIntInString(S), V);
  }
  EXPECT_EQ(VEXALib::StoreIntInString(0x41424344), "DCBA");  // least significant byte first
  // A byte of 0xE9 is a character that takes two bytes in UTF-8, so the result is five bytes for
  // four characters.
  EXPECT_EQ(VEXALib::StoreIntInString(0x000000E9), std::string("\xC3\xA9\0\0\0", 5));
  // Up to four characters are read, and missing ones count as zero. Extra characters are ignored.
  // A character above 255 contributes only its low byte.
  EXPECT_EQ(VEXALib::UnstoreIntInString(""), 0);
  EXPECT_EQ(VEXALib::UnstoreIntInString("A"), 0x41);
  EXPECT_EQ(VEXALib::UnstoreIntInString("ABCDE"), 0x44434241);  // the first four decide
  EXPECT_EQ(VEXALib::UnstoreIntInString("\xC4\x81"), 0x01);      // U+0101: low byte only
}

TEST(VEXALibShaping, Utf8Header) {
  // The header is the three byte-order-mark bytes taken as characters, each UTF-8 encoded. Prepend
  // does not add a second header, and Strip leaves text without one unchanged.
  const std::string Header = VEXALib::UTF8HeaderCharacters();
  EXPECT_EQ(Header, "\xC3\xAF\xC2\xBB\xC2\xBF");  // U+00EF U+00BB U+00BF
  EXPECT_FALSE(VEXALib::HasUTF8Header("<xml/>"));
  const std::string With = VEXALib::PrependUTF8Header("<xml/>");
  EXPECT_EQ(With, Header + "<xml/>");
  EXPECT_TRUE(VEXALib::HasUTF8Header(With));
  EXPECT_EQ(VEXALib::PrependUTF8Header(With), With);
  EXPECT_EQ(VEXALib::StripUTF8Header(With), "<xml/>");
  EXPECT_EQ(VEXALib::StripUTF8Header("<xml/>"), "<xml/>");
}

// ---- Names and phone numbers -----------------------------------------------------------------------

TEST(VEXALibNames, BuildName) {
  const struct {
    const char *First, *Middle, *Last, *GoBy, *Name;
  } Cases[] = {
      {"John", "Q", "Smith", "Jack", "Smith, John Q (Jack)"},
      {"  John ", "", " Smith ", " ", "Smith, John"},
      {"John", "", "", "", "John"},
      {"", "", "Smith", "", "Smith,"},
      {"", "", "", "Jack", "(Jack)"},
      {"", "", "", "", ""},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Name);
    // The form is "Last, First Middle (GoBy)". Parts are trimmed, blank parts are left out, and
    // the comma follows Last even when nothing comes after it.
    EXPECT_EQ(VEXALib::BuildName(C.First, C.Middle, C.Last, C.GoBy), C.Name);
  }
}

TEST(VEXALibNames, PrettyNamesAndInitials) {
  // Parts are joined with spaces and blank ones are skipped. The suffix follows after a comma. The
  // three-argument overload takes first, middle and last.
  EXPECT_EQ(VEXALib::BuildPrettyName("Dr.", "John", "Q", "Smith", "Jr."), "Dr. John Q Smith, Jr.");
  EXPECT_EQ(VEXALib::BuildPrettyName(" ", "John", " ", "Smith", ""), "John Smith");
  EXPECT_EQ(VEXALib::BuildPrettyName("John", "", "Smith"), "John Smith");
  // The name comes first with the user id in parentheses. The user id stands alone when both names
  // are blank, and the name stands alone when the id is blank.
  EXPECT_EQ(VEXALib::BuildPrettyUserName("jsmith", "John", "Smith"), "John Smith (jsmith)");
  EXPECT_EQ(VEXALib::BuildPrettyUserName("jsmith", "", ""), "jsmith");
  EXPECT_EQ(VEXALib::BuildPrettyUserName("jsmith", "", "Smith"), "Smith (jsmith)");
  EXPECT_EQ(VEXALib::BuildPrettyUserName("", "John", ""), "John");
  // Takes the first character of each non-blank name and uppercases them only when asked. A
  // multi-byte initial is kept whole.
  EXPECT_EQ(VEXALib::InitialsOnly("john", "", "smith", true), "JS");
  EXPECT_EQ(VEXALib::InitialsOnly("john", "quincy", "smith", false), "jqs");
  EXPECT_EQ(VEXALib::InitialsOnly("\xC3\xA9lise", "", "", false), "\xC3\xA9");
}

TEST(VEXALibNames, ParsePhoneNum) {
  const struct {
    const char* Input;
    bool Ok;
    const char *Country, *Area, *Prefix, *Number;
  } Cases[] = {
      {"(205) 555-1234", true, "", "205", "555", "1234"},
      {"555-1234", true, "", "", "555", "1234"},
      {"1-800-555-1234", true, "1", "800", "555", "1234"},
      {"2055551234", true, "", "205", "555", "1234"},
      {"12345", false, "", "", "", ""},
      {"205555123456", false, "", "", "", ""},
      {"", false, "", "", "", ""},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Input);
    std::string Country = "x", Area = "x", Prefix = "x", Number = "x";
    // Digits are grouped from the right: four for the number, three for the prefix, three for the
    // area code, and the rest for the country. Seven, ten and eleven digits parse. On failure all
    // four outputs are cleared, and on success unused parts are set to "".
    EXPECT_EQ(VEXALib::ParsePhoneNum(C.Input, Country, Area, Prefix, Number), C.Ok);
    EXPECT_EQ(Country, C.Country);
    EXPECT_EQ(Area, C.Area);
    EXPECT_EQ(Prefix, C.Prefix);
    EXPECT_EQ(Number, C.Number);
  }
}

// ---- Check digits ----------------------------------------------------------------------------------

TEST(VEXALibCheckDigits, Luhn) {
  // Only one final digit passes, so the loop checks all nine others. Empty text fails. Any
  // non-digit, including a space, raises, and so does a negative integer.
  EXPECT_TRUE(VEXALib::LuhnChecksum("79927398713"));
  for (char Wrong = '0'; Wrong <= '9'; ++Wrong) {
    if (Wrong == '3') continue;
    EXPECT_FALSE(VEXALib::LuhnChecksum(std::string("7992739871") + Wrong)) << Wrong;
  }
  EXPECT_FALSE(VEXALib::LuhnChecksum(""));
  EXPECT_TRUE(VEXALib::LuhnChecksum(int64_t{79927398713}));
  EXPECT_FALSE(VEXALib::LuhnChecksum(int64_t{79927398710}));
  const std::string Invalid = "LuhnChecksum: invalid input.  Param must contain only numeric characters.";
  ExpectRaises<SysUtils::Exception>([] { VEXALib::LuhnChecksum("7992A398713"); }, Invalid);
  ExpectRaises<SysUtils::Exception>([] { VEXALib::LuhnChecksum(" 1"); }, Invalid);
  ExpectRaises<SysUtils::Exception>([] { VEXALib::LuhnChecksum(int64_t{-18}); }, Invalid);
}

TEST(VEXALibCheckDigits, NationalProviderIdentifier) {
  EXPECT_TRUE(VEXALib::LuhnChecksumNPI("1234567893"));
  EXPECT_FALSE(VEXALib::LuhnChecksumNPI("1234567890"));
  // For any nine digits exactly one tenth digit passes: the check digit of "80840" + nine digits.
  for (const char* First9 : {"123456789", "987654321", "100000000"}) {
    int Passing = 0;
    // Counts how many of the ten possible final digits pass; exactly one should.
    for (char D = '0'; D <= '9'; ++D) Passing += VEXALib::LuhnChecksumNPI(std::string(First9) + D) ? 1 : 0;
    EXPECT_EQ(Passing, 1) << First9;
  }
}

// ---- Numbers ---------------------------------------------------------------------------------------

TEST(VEXALibNumbers, Percentages) {
  // Computes Part*100/Total with truncation: 2*100/3 = 66. The 64-bit result holds 4294967295*100
  // without overflow, and a Total of 0 gives 0.
  EXPECT_EQ(VEXALib::CalcPercent(1, 3), 33u);
  EXPECT_EQ(VEXALib::CalcPercent(2, 3), 66u);  // truncated
  EXPECT_EQ(VEXALib::CalcPercent(29, 100), 29u);
  EXPECT_EQ(VEXALib::CalcPercent(5, 0), 0u);
  EXPECT_EQ(VEXALib::CalcPercent(4294967295u, 1), 429496729500u);  // more than 32 bits
  EXPECT_EQ(VEXALib::CalcPercent(UINT32_MAX, UINT32_MAX), 100u);
  // The result is rounded to Currency's four decimals: 1/3 gives 33.3333, and 2/3 rounds up to
  // 66.6667. Sign is kept, and a Total of 0 gives 0.
  EXPECT_EQ(VEXALib::CalcPercentCurrency(Currency(1), Currency(3)), Currency::FromRaw(333333));
  EXPECT_EQ(VEXALib::CalcPercentCurrency(Currency(2), Currency(3)), Currency::FromRaw(666667));
  EXPECT_EQ(VEXALib::CalcPercentCurrency(Currency(5), Currency(0)), Currency());
  EXPECT_EQ(VEXALib::CalcPercentCurrency(Currency(-1), Currency(4)), Currency(-25));
  // Half to even on the fifth decimal: 6.25 -> 6, 7.5 -> 8, 2.5 -> 2 (in units of 0.0001).
  EXPECT_EQ(VEXALib::CalcPercentCurrency(Currency::FromRaw(1), Currency(16)), Currency::FromRaw(6));
  EXPECT_EQ(VEXALib::CalcPercentCurrency(Currency::FromRaw(3), Currency(40)), Currency::FromRaw(8));
  EXPECT_EQ(VEXALib::CalcPercentCurrency(Currency::FromRaw(1), Currency(40)), Currency::FromRaw(2));
}

TEST(VEXALibNumbers, HumanReadableByteCount) {
  const struct {
    int64_t Size;
    const char* Text;
  } Cases[] = {
      {0, "0 B"},           {-5, "-5 B"},          {1023, "1023 B"},          {1024, "1.00 kB"},
      {1536, "1.50 kB"},    {1048575, "1024.00 kB"}, {1048576, "1.00 MB"},  {1073741824, "1.00 GB"},
      {1099511627776, "1.00 TB"}, {1125899906842624, "1.00 PB"}, {INT64_MAX, "8.00 EB"},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Size);
    // Below 1024 the value is printed in plain bytes, negative values included. Above that, two
    // decimals are printed with the unit chosen from the exact value before rounding: 1048575
    // stays in kB as "1024.00", and INT64_MAX rounds to "8.00 EB".
    EXPECT_EQ(VEXALib::HumanReadableByteCount(C.Size), C.Text);
  }
}

// ---- Dates and times -------------------------------------------------------------------------------

TEST(VEXALibDates, MinutesAndMonthsBetween) {
  const TDateTime T = EncodeDate(2024, 3, 15);
  // The absolute difference is rounded to the nearest minute: 29 seconds gives 0, 31 gives 1, and
  // argument order does not matter.
  EXPECT_EQ(VEXALib::MinutesBetween(T + EncodeTime(10, 45, 0, 0), T + EncodeTime(10, 0, 0, 0)), 45);
  EXPECT_EQ(VEXALib::MinutesBetween(T, T + 1), 1440);
  EXPECT_EQ(VEXALib::MinutesBetween(T + EncodeTime(0, 0, 29, 0), T), 0);
  EXPECT_EQ(VEXALib::MinutesBetween(T + EncodeTime(0, 0, 31, 0), T), 1);

  const struct {
    TDateTime A, B;
    int Months;
  } Cases[] = {
      {EncodeDate(2024, 3, 15), EncodeDate(2024, 1, 20), 1},
      {EncodeDate(2024, 1, 20), EncodeDate(2024, 3, 15), 1},
      {EncodeDate(2024, 1, 31), EncodeDate(2024, 2, 29), 0},
      {EncodeDate(2023, 12, 15), EncodeDate(2024, 1, 15), 1},
      {EncodeDate(2023, 11, 16), EncodeDate(2024, 1, 15), 1},
      {EncodeDate(2020, 5, 1), EncodeDate(2024, 5, 1), 48},
      {EncodeDate(1890, 5, 1), EncodeDate(1900, 5, 1), 120},  // across 1899-12-30
      {T, T, 0},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(testing::Message() << C.A << " " << C.B);
    // Counts whole months in either order. From Jan 20 to Mar 15 is 1, since the 15th comes before
    // the 20th. From Jan 31 to Feb 29 is 0. Dates before 1899-12-30, which are negative, count the
    // same way.
    EXPECT_EQ(VEXALib::MonthsBetween(C.A, C.B), C.Months);
  }
  // February follows leap years, and the other months have fixed lengths.
  EXPECT_EQ(VEXALib::GetDaysInMonth(2024, 2), 29);
  EXPECT_EQ(VEXALib::GetDaysInMonth(2023, 2), 28);
  EXPECT_EQ(VEXALib::GetDaysInMonth(2023, 4), 30);
  EXPECT_EQ(VEXALib::GetDaysInMonth(2023, 12), 31);
}

TEST(VEXALibDates, AgeStrings) {
  const TDateTime On = EncodeDate(2024, 3, 15);
  const struct {
    TDateTime Birth;
    const char* Short;
    const char* Long;
  } Cases[] = {
      {EncodeDate(2022, 3, 16), "23 mos", "23 month old"},  // one day short of two years
      {EncodeDate(2022, 3, 15), "2 yrs", "2 year old"},
      {EncodeDate(1950, 7, 4), "73 yrs", "73 year old"},
      {EncodeDate(2023, 3, 15), "12 mos", "12 month old"},  // one year shows in months
      {EncodeDate(2022, 9, 15), "18 mos", "18 month old"},  // the long form stays singular
      {EncodeDate(2024, 2, 15), "1 mos", "1 month old"},
      {EncodeDate(2024, 3, 10), "5 dys", "5 day old"},
      {EncodeDate(2024, 3, 15), "0 dys", "0 day old"},
      {0, "", ""},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Long);
    // Under one month, ages show in days. Under two years they show in months, otherwise in years.
    // The long form stays singular, and a zero birth date gives empty strings.
    EXPECT_EQ(VEXALib::CalcAgeStringOnDate(C.Birth, On, true), C.Short);
    EXPECT_EQ(VEXALib::CalcAgeStringOnDate(C.Birth, On, false), C.Long);
  }
  EXPECT_EQ(VEXALib::CalcAgeString(DateUtils::IncYear(DateUtils::Date(), -40), true), "40 yrs");
}

TEST(VEXALibDates, ConvertStringToTime) {
  const TDateTime Start = EncodeTime(8, 0, 0, 0);
  const TDateTime End = EncodeTime(18, 0, 0, 0);
  const struct {
    const char* Input;
    int Hour, Minute;  // -1: fails
  } Cases[] = {
      {"930", 9, 30},     {"330", 15, 30},   {"12A", 0, 0},     {"1:75", -1, 0},   {"3:30p", 15, 30},
      {"3:30 PM", 15, 30}, {"3:30a", 3, 30}, {"p330", 15, 30},  {"12", 12, 0},     {"12p", 12, 0},
      {"1245", 12, 45},   {"14:05", 14, 5},  {"7", 7, 0},       {"7p", 19, 0},     {"  9.15 ", 9, 15},
      {"100", -1, 0},     {"", -1, 0},       {"abc", -1, 0},    {"1:2:3", -1, 0},  {"24", -1, 0},
      {"2400", -1, 0},    {"23:59", 23, 59}, {"0", 12, 0},      {"99999999999999999999", -1, 0},
      {"a", -1, 0},       {"5", 17, 0},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Input);
    TDateTime Result = 0.123;
    // In the 8:00 to 18:00 window, a reading without am/pm that falls before the start moves to
    // the afternoon if that stays within the end. So "330" gives 15:30 and "5" gives 17:00, but
    // "7" stays 7:00 because 19:00 is past the end. Result is written only on success.
    const bool Ok = VEXALib::ConvertStringToTime(C.Input, Start, End, Result);
    EXPECT_EQ(Ok, C.Hour >= 0);
    if (C.Hour >= 0) {
      EXPECT_EQ(DateUtils::HourOf(Result), C.Hour);
      EXPECT_EQ(DateUtils::MinuteOf(Result), C.Minute);
      EXPECT_LT(Result, 1.0);
    } else {
      EXPECT_EQ(Result, 0.123);  // untouched
    }
  }
  // A window whose start is not before its end takes every time as it reads.
  TDateTime Result = 0;
  // With the window reversed, no shift applies, so "330" stays 3:30.
  ASSERT_TRUE(VEXALib::ConvertStringToTime("330", End, Start, Result));
  EXPECT_EQ(DateUtils::HourOf(Result), 3);
  // Only the time of day of the window counts.
  ASSERT_TRUE(VEXALib::ConvertStringToTime("330", EncodeDate(2024, 1, 1) + Start, EncodeDate(2020, 1, 1) + End, Result));
  EXPECT_EQ(DateUtils::HourOf(Result), 15);
}

// ---- GUIDs -----------------------------------------------------------------------------------------

TEST(VEXALibGUIDs, TextForms) {
  // Braces are always removed. With true the hyphens go too, leaving 32 characters.
  EXPECT_EQ(VEXALib::CleanGUIDString("{0A1B2C3D-0000-4000-8000-00AA00BB00CC}", true),
            "0A1B2C3D00004000800000AA00BB00CC");
  EXPECT_EQ(VEXALib::CleanGUIDString("{0A1B2C3D-0000-4000-8000-00AA00BB00CC}", false),
            "0A1B2C3D-0000-4000-8000-00AA00BB00CC");
  const Interfaces::TGUID G = Interfaces::StringToGUID("{0a1b2c3d-0000-4000-8000-00aa00bb00cc}");
  // GUIDAsString prints uppercase hex even though the GUID was parsed from lowercase text.
  EXPECT_EQ(VEXALib::GUIDAsString(G), "0A1B2C3D00004000800000AA00BB00CC");
  EXPECT_EQ(VEXALib::GUIDAsString(G, false), "0A1B2C3D-0000-4000-8000-00AA00BB00CC");
  // Each new GUID is 32 uppercase hex digits, or 36 characters with hyphens, and two calls differ.
  const std::string A = VEXALib::CreateGUIDAsString();
  EXPECT_EQ(A.size(), 32u);
  EXPECT_EQ(A.find_first_not_of("0123456789ABCDEF"), std::string::npos);
  EXPECT_NE(A, VEXALib::CreateGUIDAsString());
  EXPECT_EQ(VEXALib::CreateGUIDAsString(false).size(), 36u);
  EXPECT_TRUE(VEXALib::IsEmpty(VEXALib::EmptyGUID()));
  EXPECT_TRUE(VEXALib::IsEmptyGUID(VEXALib::EmptyGUID()));
  EXPECT_TRUE(VEXALib::IsNotEmpty(VEXALib::CreateGUID()));
  // The empty GUID prints as all zeros and is the value the emptiness checks accept.
  EXPECT_EQ(VEXALib::GUIDAsString(VEXALib::EmptyGUID()), std::string(32, '0'));
}

// ---- Streams ---------------------------------------------------------------------------------------

TEST(VEXALibStreams, Utf16AndSingleByteText) {
  const std::string Text = "h\xC3\xA9llo \xF0\x9F\x98\x80";  // "héllo " and one character beyond U+FFFF
  Classes::TMemoryStream Stream;
  Stream.WriteString("xx");
  Stream.SetPosition(0);
  // The stream is pre-filled and rewound. StringToStream writes UTF-16LE from the start: six code
  // units plus a surrogate pair make 8 units, or 16 bytes. A non-ASCII character takes one unit,
  // as the first four bytes show.
  VEXALib::StringToStream(Text, Stream);
  EXPECT_EQ(Stream.Size(), 16);  // six code units plus a surrogate pair, two bytes each
  EXPECT_EQ(std::string(Stream.View().substr(0, 4)), std::string("h\0\xE9\0", 4));
  // Both readers decode the whole stream from the start, back to the original UTF-8.
  EXPECT_EQ(VEXALib::StreamToString(Stream), Text);
  EXPECT_EQ(VEXALib::StreamToStringW(Stream), Text);

  Classes::TMemoryStream Odd;
  Odd.WriteString(std::string("A\0B", 3));  // an odd byte count reads size div 2 characters
  EXPECT_EQ(VEXALib::StreamToString(Odd), "A");

  Classes::TMemoryStream Bytes;
  // The A variants move bytes unchanged. LoadFromStreamToString decodes them as Windows-1252 into
  // UTF-8.
  VEXALib::StringToStreamA("\xE9t\xE9", Bytes);
  EXPECT_EQ(VEXALib::StreamToStringA(Bytes), "\xE9t\xE9");
  EXPECT_EQ(VEXALib::LoadFromStreamToString(Bytes), "\xC3\xA9t\xC3\xA9");  // read as Windows-1252

  Classes::TMemoryStream Ansi;
  // SaveStringToStream encodes to Windows-1252, the same single-byte form SaveStringToFile writes.
  VEXALib::SaveStringToStream("caf\xC3\xA9 \xE2\x82\xAC", Ansi);
  EXPECT_EQ(std::string(Ansi.View()), "caf\xE9 \x80");
}

TEST(VEXALibStreams, AreStreamsEqual) {
  std::string Big(10000, 'x');
  Classes::TStringStream A(Big), B(Big);
  A.SetPosition(500);  // compared from the start whatever the positions
  // Streams are compared from the start whatever their positions. A difference past the first
  // block and a size differing by one byte both make them unequal. Two empty streams are equal.
  EXPECT_TRUE(VEXALib::AreStreamsEqual(A, B));
  Big[9000] = 'y';  // beyond the first block
  Classes::TStringStream C(Big);
  EXPECT_FALSE(VEXALib::AreStreamsEqual(A, C));
  Classes::TStringStream D(std::string(9999, 'x'));
  EXPECT_FALSE(VEXALib::AreStreamsEqual(A, D));
  Classes::TStringStream E1, E2;
  EXPECT_TRUE(VEXALib::AreStreamsEqual(E1, E2));
}

// ---- Environment, user interface, retry, geometry --------------------------------------------------

TEST(VEXALibEnvironment, DrivesAndOSErrors) {
  // Uppercase "A" to "Z" map to 1 to 26. Lowercase letters and digits give 0.
  EXPECT_EQ(VEXALib::GetDriveOrdNum(U'A'), 1);
  EXPECT_EQ(VEXALib::GetDriveOrdNum(U'C'), 3);
  EXPECT_EQ(VEXALib::GetDriveOrdNum(U'Z'), 26);
  EXPECT_EQ(VEXALib::GetDriveOrdNum(U'c'), 0);
  EXPECT_EQ(VEXALib::GetDriveOrdNum(U'1'), 0);
  EXPECT_FALSE(VEXALib::IsWow64());

  // The failed open leaves OS error 2. RaiseLastOSError formats it after the caller's text with
  // CRLF separators, so no other OS call may come between them.
  ASSERT_EQ(Platform::FileOpen("/nonexistent-dir/file", Platform::faRead), Platform::InvalidHandle);
  ExpectRaises<SysUtils::EOSError>([] { VEXALib::RaiseLastOSError("Opening the log"); },
                                   "Opening the log\r\nGetLastError returned: 2\r\nFormatMessage returned: "
                                   "No such file or directory");
}

// Installing an empty host after each test keeps one test's callbacks from reaching the next.
class VEXALibUIHostTest : public testing::Test {
protected:
  void TearDown() override { VEXALib::SetUIHost({}); }
};

// With no host installed, BrowseForFolder gives "", the screen size is 1024x768, and a rectangle
// with a null control comes back unchanged.
TEST_F(VEXALibUIHostTest, DefaultsWithoutUserInterface) {
  EXPECT_EQ(VEXALib::BrowseForFolder("Export to"), "");
  int X = 0, Y = 0;
  VEXALib::GetScreenClientSize(X, Y);
  EXPECT_EQ(X, 1024);
  EXPECT_EQ(Y, 768);
  EXPECT_EQ(VEXALib::ClientToScreenRect({1, 2, 3, 4}, nullptr), (TRect{1, 2, 3, 4}));
}

// Host callbacks replace the defaults. ClientToScreenRect maps both corners through ClientToScreen
// and passes the control pointer on: (1,2) becomes (101,52), and (30,40) becomes (130,90).
TEST_F(VEXALibUIHostTest, HostAnswersReplaceDefaults) {
  int Control = 0;
  std::string AskedTitle;
  TVEXALibUIHost Host;
  Host.BrowseForFolder = [&AskedTitle](const std::string& Title, void*) {
    AskedTitle = Title;
    return std::string("/home/practice/exports");
  };
  Host.GetScreenClientSize = [](int& X, int& Y) { X = 1920, Y = 1040; };
  Host.ClientToScreen = [&Control](const void* C, TPoint P) {
    EXPECT_EQ(C, &Control);
    return TPoint{P.X + 100, P.Y + 50};
  };
  VEXALib::SetUIHost(Host);
  EXPECT_EQ(VEXALib::BrowseForFolder("Export to"), "/home/practice/exports");
  EXPECT_EQ(AskedTitle, "Export to");
  int X = 0, Y = 0;
  VEXALib::GetScreenClientSize(X, Y);
  EXPECT_EQ(X, 1920);
  EXPECT_EQ(Y, 1040);
  EXPECT_EQ(VEXALib::ClientToScreenRect({1, 2, 30, 40}, &Control), (TRect{101, 52, 130, 90}));
}

TEST(VEXALibRetry, AttemptsAndResult) {
  std::vector<int> Attempts;
  // Retry calls Func with the 1-based attempt number until it returns true or the attempt count
  // runs out. It returns the last result, so success on attempt 3 stops the loop there.
  EXPECT_TRUE(VEXALib::Retry(5, 0, [&Attempts](int32_t N) {
    Attempts.push_back(N);
    return N == 3;
  }));
  EXPECT_EQ(Attempts, (std::vector<int>{1, 2, 3}));
  Attempts.clear();
  EXPECT_FALSE(VEXALib::Retry(3, 1, [&Attempts](int32_t N) {
    Attempts.push_back(N);
    return false;
  }));
  EXPECT_EQ(Attempts, (std::vector<int>{1, 2, 3}));
  int Calls = 0;
  // A count of 0 still makes one call. This overload takes a function with no attempt argument.
  EXPECT_FALSE(VEXALib::Retry(0, 0, [&Calls]() {
    ++Calls;
    return false;
  }));
  EXPECT_EQ(Calls, 1);  // always called at least once
  // An empty function fails an assertion instead of being called.
  ExpectRaises<SysUtils::EAssertionFailed>([] { VEXALib::Retry(3, 0, TVEXARetryFunc()); },
                                           "Func must be defined (VEXA.Lib)");
}

TEST(VEXALibGeometry, MidPoints) {
  // Uses (Left+Right)/2 with integer division: 11/2 = 5 and -3/2 = -1.
  EXPECT_EQ(VEXALib::MidPointHorizontal({0, 0, 11, 0}), 5);
  EXPECT_EQ(VEXALib::MidPointHorizontal({0, 0, -3, 0}), -1);  // division rounds toward zero
  EXPECT_EQ(VEXALib::MidPointVertical({0, 10, 0, 21}), 15);
  // MidPoint combines the horizontal and vertical midpoints, giving (41/2, 61/2) = (20, 30).
  // CenterOfRect gives the same point.
  EXPECT_EQ(VEXALib::MidPoint({10, 20, 31, 41}), (TPoint{20, 30}));
  EXPECT_EQ(VEXALib::CenterOfRect({10, 20, 31, 41}), (TPoint{20, 30}));
}
