/*
 * Tests the JSON reader and writer behind service messages. WriteString escapes text for JSON, and
 * a TReader walks it back. ReadString, ReadValue, ReadObject and ReadArray consume values in
 * order, SkipValue checks a value and returns its exact text, and ExpectEnd confirms nothing
 * follows. The tests check that string scanning finds special bytes anywhere, that unescaped
 * strings come back without copying, and that skipping validates as strictly as reading. They also
 * check that DecodeRequest can keep chosen parameters as raw JSON text.
 */
#include "server/VEXA.RemoteService.h"
#include "server/VEXA.ServiceJson.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace VEXA::ServiceJson;
using VEXA::ServiceValue::TValueKind;

namespace {

// Writes S as a quoted JSON string and returns that text.
std::string Written(std::string_view S) {
  std::string Out;
  WriteString(Out, S);
  return Out;
}

// Strings are scanned eight bytes at a time: a byte that needs care must be found wherever it sits
// in the word, and the bytes around it must come through unchanged.
TEST(ServiceJson, SpecialBytesAreFoundAtEveryPositionOfAString) {
  struct TSpecial {
    std::string In, Out;
  } Specials[] = {{"\"", "\""},
                  {"\\", "\\"},
                  {"\n", "\n"},
                  {"\x01", "\x01"},
                  {"\x7F", "\x7F"},
                  {"\xC3\xA9", "\xC3\xA9"},
                  {"\xFF", "\xEF\xBF\xBD"},
                  {"\xE2\x82\xAC", "\xE2\x82\xAC"}};
  // An invalid byte such as \xFF is written as U+FFFD, and every other special reads back exactly
  // as it went in.
  for (const auto& Sp : Specials) {
    // Pos runs over every offset, so across lengths 0 to 18 the special byte lands in each
    // position of up to three eight-byte words, with text on both sides.
    for (std::size_t Len = 0; Len <= 18; ++Len) {
      for (std::size_t Pos = 0; Pos <= Len; ++Pos) {
        std::string In = std::string(Pos, 'a') + Sp.In + std::string(Len - Pos, 'b');
        std::string Expected = std::string(Pos, 'a') + Sp.Out + std::string(Len - Pos, 'b');
        SCOPED_TRACE(testing::Message()
                     << "special " << testing::PrintToString(Sp.In) << " at " << Pos << " of " << Len);
        std::string Json = Written(In);
        TReader R(Json);
        std::string Scratch;
        EXPECT_EQ(R.ReadString(Scratch), Expected);
        // Fails if anything is left after the string, such as a byte written twice.
        R.ExpectEnd();
      }
    }
  }
}

TEST(ServiceJson, PlainStringsAreReadWhereTheyStand) {
  for (std::size_t Len = 0; Len <= 20; ++Len) {
    std::string Json = Written(std::string(Len, 'x'));
    TReader R(Json);
    std::string Scratch;
    std::string_view V = R.ReadString(Scratch);
    EXPECT_EQ(V, std::string(Len, 'x'));
    // The quote is the first byte, so a text without escapes comes back as a view at offset 1 of
    // the JSON itself. Scratch is needed only for texts that must be decoded.
    EXPECT_EQ(V.data(), Json.data() + 1) << "no copy for a text without escapes";
  }
}

TEST(ServiceJson, SkippedValuesAreCheckedAndReturnedAsWritten) {
  const char* Good[] = {"null",
                        "true",
                        "-0.5e1",
                        "\"a\\\"b\"",
                        "[]",
                        "{}",
                        "[1,{\"a\":[null,\"x\"]},2]",
                        "{\"$dt\":45000.5}",
                        "{\"k\":{\"k\":{\"k\":\"\\u00e9\"}}}"};
  for (const char* G : Good) {
    SCOPED_TRACE(G);
    // The whitespace around the value must not be part of what SkipValue returns.
    std::string Json = std::string(" \n") + G + " ";
    TReader R(Json);
    EXPECT_EQ(R.SkipValue(), G);
    R.ExpectEnd();
    // What was skipped reads as the same value as the text read directly.
    EXPECT_EQ(TReader(G).ReadDocument(), TReader(Json).ReadDocument());
  }
  // Each of these must make SkipValue throw, just as a full read would.
  const char* Bad[] = {"[1,]",    "{\"a\":1,}", "[1 2]", "{\"a\"}", "{1:2}",  "[[",
                       "\"\\x\"", "\"\xFF\"",   "tru",   "-",       "\"open", "{\"a\":[}"};
  for (const char* B : Bad) {
    SCOPED_TRACE(B);
    TReader R(B);
    EXPECT_THROW(R.SkipValue(), EServiceMessageError);
  }
  // One level past kMaxDepth is refused by both SkipValue and ReadDocument, while exactly
  // kMaxDepth levels are accepted.
  std::string Deep = std::string(kMaxDepth + 1, '[') + std::string(kMaxDepth + 1, ']');
  EXPECT_THROW(TReader(Deep).SkipValue(), EServiceMessageError);
  EXPECT_THROW(TReader(Deep).ReadDocument(), EServiceMessageError);
  std::string AtLimit = std::string(kMaxDepth, '[') + std::string(kMaxDepth, ']');
  EXPECT_EQ(TReader(AtLimit).SkipValue(), AtLimit);
}

TEST(ServiceJson, ObjectsAndArraysAreWalkedInOrder) {
  // Holds a duplicate key b and an escaped key. ReadObject must hand over every key in written
  // order, duplicates included, already decoded.
  std::string Json = R"({"b":[1,"two",{"c":3}],"a\n":null,"b":false})";
  TReader R(Json);
  std::vector<std::string> Seen;
  // The callback must consume the value of each key it is given: here it either walks the array or
  // reads the value.
  R.ReadObject([&](std::string_view Key) {
    Seen.emplace_back(Key);
    if (Key == "b" && R.Peek() == '[') {
      R.ReadArray([&] {
        // Peek shows the first character of the next value without consuming it, for example '"'
        // for the string two.
        char First = R.Peek();
        std::string_view Text = R.SkipValue();
        Seen.push_back(std::string(1, First) + ":" + std::string(Text));
      });
    } else {
      Seen.push_back(R.ReadValue().AsString());
    }
  });
  R.ExpectEnd();
  // Through AsString, null reads as "" and false reads as "False".
  std::vector<std::string> Expected = {"b", "1:1", "\":\"two\"", "{:{\"c\":3}", "a\n", "", "b", "False"};
  EXPECT_EQ(Seen, Expected);
}

TEST(ServiceJson, TheDecoderLeavesChosenParametersAsTheirText) {
  using VEXA::RemoteService::DecodeRequest;
  // Only parameter Batch of method Exec is kept as text, and the same name under another method is
  // decoded as usual.
  auto KeepBatch = [](const VEXA::RemoteService::TServiceCall& C, std::string_view Name) {
    return C.Method == "Exec" && Name == "Batch";
  };
  const std::string Batch = R"([{"SQL":"INSERT \"x\"","N":[1, 2.5]}, null])";
  // The method may come after the parameters: they are read once it is known.
  for (std::string Json :
       {R"({"library":"L","interface":"I","method":"Exec","params":{"Batch":)" + Batch + R"(,"N":7}})",
        R"({"params":{"Batch":)" + Batch + R"(,"N":7},"library":"L","interface":"I","method":"Exec"})"}) {
    SCOPED_TRACE(Json);
    // The second document names the method after params, so the decoder must hold the params back
    // until the method is known.
    auto Call = DecodeRequest(Json, KeepBatch);
    ASSERT_EQ(Call.Params.size(), 2u);
    EXPECT_EQ(Call.Params[0].Value.Kind(), TValueKind::vkJson);
    // The kept text is the exact span of the value, inner spacing included.
    EXPECT_EQ(Call.Params[0].Value.RawText(), Batch);
    EXPECT_EQ(Call.Params[1].Value.AsInteger(), 7);
    // Written again, the kept text goes out as it came.
    EXPECT_EQ(DecodeRequest(VEXA::RemoteService::EncodeRequest(Call)).Params[0].Value.Items().size(), 2u);
  }
  // Another method's parameter of that name is built as usual.
  auto Other =
      DecodeRequest(R"({"library":"L","interface":"I","method":"Read","params":{"Batch":[1]}})", KeepBatch);
  EXPECT_EQ(Other.Params[0].Value.Kind(), TValueKind::vkArray);

  // Kept text is still checked. Duplicate method or params keys, a missing method, and params
  // given as an array are refused too.
  const char* Bad[] = {
      R"({"library":"L","interface":"I","method":"Exec","params":{"Batch":[1,]}})",
      R"({"params":{"Batch":[{"a":}]},"library":"L","interface":"I","method":"Exec"})",
      R"({"library":"L","interface":"I","method":"Exec","method":"Exec","params":{}})",
      R"({"library":"L","interface":"I","method":"Exec","params":{},"params":{}})",
      R"({"library":"L","interface":"I","params":{"Batch":[]}})",
      R"({"library":"L","interface":"I","method":"Exec","params":[]})",
  };
  for (const char* B : Bad) {
    SCOPED_TRACE(B);
    EXPECT_THROW(DecodeRequest(B, KeepBatch), EServiceMessageError);
  }
}

}  // namespace
