/*
 * Checks the VEXA::Base64 encoder and its three decoders. Encoding pads with '=' to a multiple of
 * four characters. TryBase64Decode accepts only exact padded text and empties its output on
 * failure, TryBase64DecodeLenient also skips surrounding spaces and line breaks, and Base64Decode
 * throws EConvertError.
 */
#include "VEXAShared/VEXA.Base64.h"

#include <gtest/gtest.h>

using namespace VEXA::Base64;

TEST(Base64, RoundTripsEveryLengthAndByte) {
  std::string All;
  for (int I = 0; I < 256; ++I) All += static_cast<char>(I);
  // Lengths 0 to 4 cover empty output, two '=' of padding, one '=', no padding, and a second
  // group.
  for (size_t Len : {0u, 1u, 2u, 3u, 4u, 255u, 256u}) {
    SCOPED_TRACE(Len);
    std::string Bytes = All.substr(0, Len);
    std::string Text = Base64Encode(Bytes);
    EXPECT_EQ(Text.size() % 4, 0u);
    std::string Back;
    ASSERT_TRUE(TryBase64Decode(Text, Back));
    EXPECT_EQ(Back, Bytes);
  }
}

TEST(Base64, KnownTexts) {
  EXPECT_EQ(Base64Encode("Man"), "TWFu");
  EXPECT_EQ(Base64Encode("Ma"), "TWE=");
  EXPECT_EQ(Base64Encode("M"), "TQ==");
  EXPECT_EQ(Base64Decode("TWE="), "Ma");
}

TEST(Base64, RejectsMalformedText) {
  struct TCase {
    const char* Text;
    bool Strict, Lenient;
  } Cases[] = {
      {"TWFu", true, true},      {"TWE", false, false},      {"TW=u", false, false},
      {"TWF*", false, false},    {"TW\r\nFu", false, true},  {" TWFu\n", false, true},
      {"TWE=\r\n", false, true}, {"TWE==", false, false},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Text);
    // Starts non-empty so each strict failure can prove the output gets cleared.
    std::string Out = "x";
    EXPECT_EQ(TryBase64Decode(C.Text, Out), C.Strict);
    if (!C.Strict) {
      EXPECT_TRUE(Out.empty());
    }
    EXPECT_EQ(TryBase64DecodeLenient(C.Text, Out), C.Lenient);
  }
  EXPECT_THROW(Base64Decode("%%%%"), SysUtils::EConvertError);
}
