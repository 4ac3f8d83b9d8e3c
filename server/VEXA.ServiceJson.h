#pragma once
// The JSON text of service messages: a writer that appends values straight to a text, and a strict
// reader (RFC 8259: no comments, no trailing commas, UTF-8 text) that either builds TValues or lets
// the caller walk objects and arrays and take what it needs without building anything.
//
// Values: null, true/false, integers, floats (written with a decimal point), strings (UTF-8),
// arrays, records as objects in field order; the kinds JSON lacks are one-key objects:
// {"$dt":days} date-time, {"$cur":scaled} currency, {"$b64":"..."} binary, {"$f":"nan"|"inf"|"-inf"}
// floats JSON cannot hold. A vkJson value is written out as the text it holds.
//
// The walking interface is what large messages go through: a batch of 10,000 statements is read
// straight into the statements the server runs, with the texts left where they are in the message.

#include "server/VEXA.ServiceValue.h"

#include "VEXAShared/RTL/SysUtils.h"
#include "VEXAShared/VEXA.Base64.h"

#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace VEXA::ServiceJson {

using VEXA::ServiceValue::TNamedValue;
using VEXA::ServiceValue::TValue;

// A request or answer text that is not a well-formed service message.
class EServiceMessageError : public SysUtils::Exception {
 public:
  using Exception::Exception;
  const char* ClassName() const noexcept override { return "EServiceMessageError"; }
};

// Objects and arrays nest at most this deep.
inline constexpr int kMaxDepth = 64;

// Raises EServiceMessageError "Malformed service message: <What>".
[[noreturn]] void BadMessage(std::string_view What);

// Binary values travel as base64 text (standard alphabet, with padding).
using VEXA::Base64::Base64Encode;
using VEXA::Base64::TryBase64Decode;

// Appends S as a JSON string; bytes that are not UTF-8 become U+FFFD.
void WriteString(std::string& Out, std::string_view S);
// Appends V; EServiceMessageError when it nests deeper than kMaxDepth.
void WriteValue(std::string& Out, const TValue& V);
// Appends the fields as one object.
void WriteFields(std::string& Out, const std::vector<TNamedValue>& Fields);

class TReader {
 public:
  explicit TReader(std::string_view Text) : FP(Text.data()), FEnd(Text.data() + Text.size()) {}

  // At most Limit fields and items are built from here on (ReadValue, ReadDocument); more raise
  // EServiceMessageError. Skipped values do not count. A message from outside is decoded with a
  // limit, so that its memory stays in proportion to what the receiver accepts.
  void SetValueLimit(std::size_t Limit) { FValueBudget = Limit; }

  // The whole text as one value; EServiceMessageError when anything but white space follows.
  TValue ReadDocument();
  // The next value, built.
  TValue ReadValue();
  // Checks the next value and returns its text unchanged.
  std::string_view SkipValue();
  // Returns the text of the next value without checking it: only strings and the nesting of
  // brackets are followed, to find where it ends. For a part the receiver decodes (and so checks)
  // later, or never when the rest of the message is refused first.
  std::string_view SkimValue();
  // The next value, which must be a string: a view into the message when it holds no escape,
  // otherwise the decoded text in Scratch.
  std::string_view ReadString(std::string& Scratch);
  // The first character of the next value, after white space (0 at the end of the text).
  char Peek() {
    SkipSpace();
    return FP == FEnd ? '\0' : *FP;
  }
  // Only white space may remain.
  void ExpectEnd() {
    SkipSpace();
    if (FP != FEnd) BadMessage("not a JSON text");
  }

  // Walks an object: OnField(Key) is called for every member and must read or skip its value.
  // Key is valid during the call only.
  template <class F>
  void ReadObject(F&& OnField) {
    if (!Open('{', '}')) return;
    std::string KeyScratch;
    for (;;) {
      SkipSpace();
      if (FP == FEnd || *FP != '"') BadMessage("not a JSON text");
      std::string_view Key = ReadString(KeyScratch);
      SkipSpace();
      if (FP == FEnd || *FP != ':') BadMessage("not a JSON text");
      ++FP;
      OnField(Key);
      if (!Next('}')) break;
    }
    --FDepth;
  }

  // Walks an array: OnItem() is called for every item and must read or skip it.
  template <class F>
  void ReadArray(F&& OnItem) {
    if (!Open('[', ']')) return;
    for (;;) {
      OnItem();
      if (!Next(']')) break;
    }
    --FDepth;
  }

 private:
  void SkipSpace() {
    while (FP != FEnd && (*FP == ' ' || *FP == '\t' || *FP == '\n' || *FP == '\r')) ++FP;
  }
  // Consumes the opening bracket of a composite and counts its depth; false when the composite is
  // empty, which is then closed again.
  bool Open(char OpenBracket, char CloseBracket);
  // After an item: true at a comma (another item follows), false at the closing bracket.
  bool Next(char Close);
  bool Literal(std::string_view Word);
  // Checks a number and returns whether it is written as a float.
  bool ScanNumber(const char*& Start);
  TValue ReadNumber();
  TValue BuildRecord();
  TValue BuildArray();
  TValue Untag(const TNamedValue& Field);
  void Skip();
  unsigned ReadHex4();

  const char* FP;
  const char* FEnd;
  int FDepth = 0;
  std::size_t FValueBudget = static_cast<std::size_t>(-1);
  // Fields and items of the composites being built, one list per depth: a composite gets a vector
  // of its exact size, and the scratch capacity is reused by every sibling at that depth.
  std::array<std::vector<TNamedValue>, kMaxDepth + 1> FFieldScratch;
  std::array<std::vector<TValue>, kMaxDepth + 1> FItemScratch;
};

}  // namespace VEXA::ServiceJson
