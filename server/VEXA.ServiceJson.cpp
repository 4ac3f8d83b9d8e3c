/*
 * Encodes and decodes the JSON of service messages. The writer escapes strings and tags the values
 * JSON cannot carry as single-key objects such as {"$dt":...}; the reader builds TValue trees from
 * text, folds such tags back into typed values, and bounds nesting depth and the number of values
 * built. A byte table and an eight-bytes-at-a-time scan find runs that need no escape; reader and
 * writer share both. The reader can also skip a value to check it without building it, or skim a
 * container for its extent. Nearly every malformed input ends in BadMessage, which throws
 * EServiceMessageError.
 */
#include "server/VEXA.ServiceJson.h"

#include <fmt/format.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace VEXA::ServiceJson {

using VEXA::ServiceValue::TValueKind;

namespace {

// Bytes that go into and come out of a JSON string unchanged: printable ASCII except quote and
// backslash. One table look-up per byte keeps the scan of long SQL texts short.
struct TPlainBytes {
  // Indexed by the byte value; entries outside 0x20 to 0x7F stay false from the
  // value-initialisation.
  bool Is[256];
  constexpr TPlainBytes() : Is() {
    for (int C = 0x20; C < 0x80; ++C) Is[C] = C != '"' && C != '\\';
  }
};
constexpr TPlainBytes kPlain;

inline bool IsPlain(unsigned char C) {
  return kPlain.Is[C];
}

// The end of the run of plain bytes from P: eight bytes at a time while none of them is a quote, a
// backslash, a control character or above 0x7F, then byte by byte.
inline const char* PlainRunEnd(const char* P, const char* End) {
  // X - N*Ones borrows into a byte's high bit when that byte is below N, and ~X drops bytes that
  // had the high bit set. Example: a byte 0x1F minus 0x20 wraps to 0xFF and is flagged. XOR with a
  // repeated quote or backslash turns matches into zero bytes, which HasLess(…,1) finds.
  constexpr std::uint64_t Ones = 0x0101010101010101ull, High = 0x8080808080808080ull;
  // Non-zero exactly when some byte of X is below N (N <= 0x80).
  auto HasLess = [](std::uint64_t X, std::uint64_t N) { return (X - Ones * N) & ~X & High; };
  while (End - P >= 8) {
    std::uint64_t W;
    std::memcpy(&W, P, 8);
    // The test fires only when some byte of the word needs attention; the byte loop below then
    // finds which one, so the result is exact.
    if (HasLess(W, 0x20) | HasLess(W ^ (Ones * '"'), 1) | HasLess(W ^ (Ones * '\\'), 1) | (W & High)) break;
    P += 8;
  }
  while (P != End && IsPlain(static_cast<unsigned char>(*P))) ++P;
  return P;
}

// The length of the well-formed UTF-8 sequence (2 to 4 bytes) that starts at P with a byte of
// 0x80 or above, within the Available bytes; 0 when it is not one (overlong forms, surrogates and
// code points above U+10FFFF are not).
std::size_t Utf8SequenceLength(const unsigned char* P, std::size_t Available) {
  const unsigned char C = P[0];
  std::size_t Len = 0;
  unsigned char Lo = 0x80, Hi = 0xBF;
  // C0 and C1 would only start overlong two-byte forms, and F5 and above lie beyond U+10FFFF, so
  // they keep Len 0. Only the second byte has a narrowed range: E0 needs A0–BF, ED stops at 9F to
  // exclude surrogates, F0 needs 90–BF, and F4 stops at 8F.
  if (C >= 0xC2 && C <= 0xDF)
    Len = 2;
  else if (C >= 0xE0 && C <= 0xEF)
    Len = 3, Lo = C == 0xE0 ? 0xA0 : 0x80, Hi = C == 0xED ? 0x9F : 0xBF;
  else if (C >= 0xF0 && C <= 0xF4)
    Len = 4, Lo = C == 0xF0 ? 0x90 : 0x80, Hi = C == 0xF4 ? 0x8F : 0xBF;
  if (Len == 0 || Available < Len) return 0;
  for (std::size_t K = 1; K < Len; ++K) {
    unsigned char X = P[K];
    // Example: ED A0 80 would be U+D800, and A0 is above Hi = 9F, so 0 is returned.
    if (K == 1 ? (X < Lo || X > Hi) : (X < 0x80 || X > 0xBF)) return 0;
  }
  return Len;
}

int HexDigit(char C) {
  if (C >= '0' && C <= '9') return C - '0';
  if (C >= 'a' && C <= 'f') return C - 'a' + 10;
  if (C >= 'A' && C <= 'F') return C - 'A' + 10;
  return -1;
}

}  // namespace

// Always throws; callers put it where control must not continue.
void BadMessage(std::string_view What) {
  throw EServiceMessageError(fmt::format("Malformed service message: {}", What));
}

// ---- writer ----------------------------------------------------------------------------------

void WriteString(std::string& Out, std::string_view S) {
  static const char* Hex = "0123456789abcdef";
  const auto* P = reinterpret_cast<const unsigned char*>(S.data());
  const std::size_t N = S.size();
  // Names, SQL text and most values need no escape: copy them with their quotes in one step.
  std::size_t Plain = static_cast<std::size_t>(PlainRunEnd(S.data(), S.data() + N) - S.data());
  if (Plain == N) {
    std::size_t At = Out.size();
    Out.resize(At + N + 2);
    char* D = Out.data() + At;
    D[0] = '"';
    if (N) std::memcpy(D + 1, S.data(), N);
    D[N + 1] = '"';
    return;
  }
  Out += '"';
  for (std::size_t I = 0; I < N;) {
    // Plain characters go in one piece.
    std::size_t Run = static_cast<std::size_t>(PlainRunEnd(S.data() + I, S.data() + N) - S.data());
    if (Run > I) {
      Out.append(S.data() + I, Run - I);
      I = Run;
      continue;
    }
    // Everything below 0x80 that ends a plain run is a quote, a backslash or a control character.
    unsigned char C = P[I];
    if (C < 0x80) {
      switch (C) {
        case '"':
          Out += "\\\"";
          break;
        case '\\':
          Out += "\\\\";
          break;
        case '\n':
          Out += "\\n";
          break;
        case '\r':
          Out += "\\r";
          break;
        case '\t':
          Out += "\\t";
          break;
        case '\b':
          Out += "\\b";
          break;
        case '\f':
          Out += "\\f";
          break;
        default:
          if (C < 0x20) {
            Out += "\\u00";
            Out += Hex[C >> 4];
            Out += Hex[C & 15];
          } else {
            Out += static_cast<char>(C);
          }
      }
      ++I;
      continue;
    }
    if (std::size_t Len = Utf8SequenceLength(P + I, N - I)) {
      Out.append(reinterpret_cast<const char*>(P + I), Len);
      I += Len;
    } else {
      // Each byte that starts no well-formed sequence is replaced by U+FFFD, so the output is
      // always valid UTF-8 even when the input is not.
      Out += "\xEF\xBF\xBD";
      ++I;
    }
  }
  Out += '"';
}

static void WriteNested(std::string& Out, const TValue& V, int Depth) {
  // Raising here keeps the written text within the depth the reader accepts.
  if (Depth > kMaxDepth) throw EServiceMessageError("Service message: values nested too deeply");
  switch (V.Kind()) {
    case TValueKind::vkNull:
      Out += "null";
      return;
    case TValueKind::vkBoolean:
      Out += V.AsBoolean() ? "true" : "false";
      return;
    case TValueKind::vkInteger: {
      char Buf[24];
      auto [End, Ec] = std::to_chars(Buf, Buf + sizeof(Buf), V.AsInteger());
      Out.append(Buf, End);
      return;
    }
    case TValueKind::vkFloat: {
      double F = V.AsFloat();
      if (!std::isfinite(F)) {
        Out += std::isnan(F) ? R"({"$f":"nan"})" : (F > 0 ? R"({"$f":"inf"})" : R"({"$f":"-inf"})");
        return;
      }
      char Buf[64];
      // The shortest text that reads back as the same double.
      auto [End, Ec] = std::to_chars(Buf, Buf + sizeof(Buf), F);
      std::string_view Text(Buf, static_cast<std::size_t>(End - Buf));
      Out += Text;
      // Shortest form may look like an integer: keep it a float on the other side.
      if (Text.find_first_of(".eE") == std::string_view::npos) Out += ".0";
      return;
    }
    case TValueKind::vkCurrency:
      // The scaled 64-bit integer is written, not a decimal text, so the value reads back exactly.
      fmt::format_to(std::back_inserter(Out), R"({{"$cur":{}}})", V.AsCurrencyScaled());
      return;
    case TValueKind::vkDateTime: {
      std::size_t From = Out.size();
      fmt::format_to(std::back_inserter(Out), R"({{"$dt":{}}})", V.AsDateTime());
      // A non-finite date is formatted first and then cut back to the starting length and replaced
      // by 0.0, since the reader accepts only a number under "$dt".
      if (!std::isfinite(V.AsDateTime())) {
        Out.resize(From);
        Out += R"({"$dt":0.0})";
      }
      return;
    }
    case TValueKind::vkString:
      WriteString(Out, V.RawText());
      return;
    case TValueKind::vkBytes:
      Out += R"({"$b64":")";
      Out += Base64Encode(V.RawText());
      Out += "\"}";
      return;
    case TValueKind::vkArray: {
      Out += '[';
      bool First = true;
      for (const auto& I : V.Items()) {
        if (!First) Out += ',';
        First = false;
        WriteNested(Out, I, Depth + 1);
      }
      Out += ']';
      return;
    }
    case TValueKind::vkJson:
      // The text is inserted as it stands, with no check here.
      Out += V.RawText();
      return;
    case TValueKind::vkRecord: {
      Out += '{';
      bool First = true;
      for (const auto& F : V.Fields()) {
        if (!First) Out += ',';
        First = false;
        WriteString(Out, F.Name);
        Out += ':';
        WriteNested(Out, F.Value, Depth + 1);
      }
      Out += '}';
      return;
    }
  }
}

void WriteValue(std::string& Out, const TValue& V) {
  WriteNested(Out, V, 0);
}

void WriteFields(std::string& Out, const std::vector<TNamedValue>& Fields) {
  Out += '{';
  bool First = true;
  for (const auto& F : Fields) {
    if (!First) Out += ',';
    First = false;
    WriteString(Out, F.Name);
    Out += ':';
    // Starts at depth 1 because these fields already sit inside the object written here.
    WriteNested(Out, F.Value, 1);
  }
  Out += '}';
}

// ---- reader ----------------------------------------------------------------------------------

TValue TReader::ReadDocument() {
  TValue V = ReadValue();
  ExpectEnd();
  return V;
}

// Returns true when the container has content to read. An empty container is consumed whole and
// FDepth is restored, so callers loop only on true.
bool TReader::Open(char OpenBracket, char CloseBracket) {
  SkipSpace();
  if (FP == FEnd || *FP != OpenBracket) BadMessage("not a JSON text");
  // Depth is counted before the bracket is consumed, so the limit holds for records, arrays and
  // skipped values alike.
  if (++FDepth > kMaxDepth) BadMessage("values nested too deeply");
  ++FP;
  SkipSpace();
  if (FP == FEnd || *FP != CloseBracket) return true;
  ++FP;
  --FDepth;
  return false;
}

// Consumes one comma or the closing bracket. A trailing comma is caught by the next element's
// read, not here.
bool TReader::Next(char Close) {
  SkipSpace();
  if (FP != FEnd && *FP == ',') {
    ++FP;
    return true;
  }
  if (FP == FEnd || *FP != Close) BadMessage("not a JSON text");
  ++FP;
  return false;
}

bool TReader::Literal(std::string_view Word) {
  // The length check keeps the comparison from reading past FEnd on a truncated literal.
  if (static_cast<std::size_t>(FEnd - FP) < Word.size() || std::string_view(FP, Word.size()) != Word)
    return false;
  FP += Word.size();
  return true;
}

TValue TReader::ReadValue() {
  SkipSpace();
  if (FP == FEnd) BadMessage("not a JSON text");
  switch (*FP) {
    case '{':
      return BuildRecord();
    case '[':
      return BuildArray();
    case '"': {
      std::string Scratch;
      // Copied into an owned string because ReadString may return a view into the input or into
      // Scratch, and neither outlives this call.
      return TValue(std::string(ReadString(Scratch)));
    }
    case 't':
      if (Literal("true")) return TValue(true);
      break;
    case 'f':
      if (Literal("false")) return TValue(false);
      break;
    case 'n':
      if (Literal("null")) return TValue();
      break;
    default:
      // ReadNumber rejects any other start character.
      return ReadNumber();
  }
  BadMessage("not a JSON text");
}

// The returned view spans from the value's first byte to its end inside the input, with no leading
// space, and the value has been fully checked by Skip.
std::string_view TReader::SkipValue() {
  SkipSpace();
  const char* Start = FP;
  Skip();
  return std::string_view(Start, static_cast<std::size_t>(FP - Start));
}

std::string_view TReader::SkimValue() {
  SkipSpace();
  const char* Start = FP;
  // FP == FEnd also goes to Skip, which raises.
  if (FP == FEnd || (*FP != '{' && *FP != '[' && *FP != '"')) {
    Skip();  // a scalar: cheap to check
    return std::string_view(Start, static_cast<std::size_t>(FP - Start));
  }
  // Only the containers' extent is found here: brackets outside strings are counted, and the
  // content between them is not parsed.
  std::size_t Depth = 0;
  while (FP != FEnd) {
    char C = *FP++;
    if (C == '"') {
      // To the closing quote: the first one after an even run of backslashes.
      for (;;) {
        // Example: in "a\\" the quote follows two backslashes, an even count, so it closes the
        // string. In "a\"b" the first quote follows one backslash and the search goes on.
        auto* Quote = static_cast<const char*>(std::memchr(FP, '"', static_cast<std::size_t>(FEnd - FP)));
        if (!Quote) BadMessage("not a JSON text");
        const char* Escapes = Quote;
        while (Escapes > FP && Escapes[-1] == '\\') --Escapes;
        FP = Quote + 1;
        if ((Quote - Escapes) % 2 == 0) break;
      }
    } else if (C == '{' || C == '[') {
      ++Depth;
    } else if (C == '}' || C == ']') {
      if (Depth == 0) BadMessage("not a JSON text");
      --Depth;
    }
    // A string value keeps Depth at 0 and returns right after its closing quote; a container
    // returns when its last bracket closes.
    if (Depth == 0) return std::string_view(Start, static_cast<std::size_t>(FP - Start));
  }
  BadMessage("not a JSON text");
}

// Checks a value by the same grammar as ReadValue but builds nothing, which makes it cheaper for
// parameters kept as text.
void TReader::Skip() {
  SkipSpace();
  if (FP == FEnd) BadMessage("not a JSON text");
  switch (*FP) {
    case '{':
      ReadObject([this](std::string_view) { Skip(); });
      return;
    case '[':
      ReadArray([this] { Skip(); });
      return;
    case '"': {
      std::string Scratch;
      ReadString(Scratch);
      return;
    }
    case 't':
      if (Literal("true")) return;
      break;
    case 'f':
      if (Literal("false")) return;
      break;
    case 'n':
      if (Literal("null")) return;
      break;
    default: {
      const char* Start;
      // Start is needed only by ScanNumber's signature; the number is checked but not converted.
      ScanNumber(Start);
      return;
    }
  }
  BadMessage("not a JSON text");
}

TValue TReader::BuildRecord() {
  if (!Open('{', '}')) return TValue::Record({});
  // Each depth has its own scratch vector, so nested records do not overwrite their parent's
  // fields, and its capacity is reused for the next record at that depth.
  std::vector<TNamedValue>& Fields = FFieldScratch[static_cast<std::size_t>(FDepth)];
  Fields.clear();
  std::string KeyScratch;
  for (;;) {
    std::string_view Key = ReadString(KeyScratch);
    SkipSpace();
    if (FP == FEnd || *FP != ':') BadMessage("not a JSON text");
    ++FP;
    // The budget is charged once per field or item before the value is read. At zero the check
    // raises, so the post-decrement never wraps it.
    if (FValueBudget-- == 0) BadMessage("too many values");
    TValue Value = ReadValue();
    Fields.push_back({std::string(Key), std::move(Value)});
    if (!Next('}')) break;
  }
  --FDepth;
  // A record with exactly one key beginning with '$' is taken as a tagged value; with two keys it
  // stays a plain record.
  if (Fields.size() == 1 && !Fields[0].Name.empty() && Fields[0].Name[0] == '$') return Untag(Fields[0]);
  // Moved into a vector of exact size, so the result holds no spare capacity and the scratch keeps
  // its buffer.
  std::vector<TNamedValue> Exact(std::make_move_iterator(Fields.begin()),
                                 std::make_move_iterator(Fields.end()));
  Fields.clear();
  return TValue::Record(std::move(Exact));
}

TValue TReader::BuildArray() {
  if (!Open('[', ']')) return TValue::Array({});
  std::vector<TValue>& Items = FItemScratch[static_cast<std::size_t>(FDepth)];
  Items.clear();
  for (;;) {
    if (FValueBudget-- == 0) BadMessage("too many values");
    Items.push_back(ReadValue());
    if (!Next(']')) break;
  }
  --FDepth;
  // A long array is handed over as it is: a second buffer of its size would cost more than the
  // slack of the first.
  if (Items.size() > 32) return TValue::Array(std::move(Items));
  std::vector<TValue> Exact(std::make_move_iterator(Items.begin()), std::make_move_iterator(Items.end()));
  Items.clear();
  return TValue::Array(std::move(Exact));
}

unsigned TReader::ReadHex4() {
  // Four bytes must remain before any digit is read, so a truncated escape never reads past FEnd.
  if (FEnd - FP < 4) BadMessage("not a JSON text");
  unsigned V = 0;
  for (int I = 0; I < 4; ++I) {
    int D = HexDigit(*FP++);
    if (D < 0) BadMessage("not a JSON text");
    V = V * 16 + static_cast<unsigned>(D);
  }
  return V;
}

// The returned view points either into the input, on the fast path, or into Scratch, so it is
// valid only while both stay unchanged.
std::string_view TReader::ReadString(std::string& Scratch) {
  SkipSpace();
  if (FP == FEnd || *FP != '"') BadMessage("not a JSON text");
  ++FP;  // the opening quote
  // Most strings hold no escape and no multi-byte character: they are returned where they stand.
  const char* Begin = FP;
  FP = PlainRunEnd(FP, FEnd);
  if (FP != FEnd && *FP == '"') {
    ++FP;
    // The length excludes the closing quote just consumed.
    return std::string_view(Begin, static_cast<std::size_t>(FP - 1 - Begin));
  }
  std::string& Out = Scratch;
  Out.assign(Begin, static_cast<std::size_t>(FP - Begin));
  for (;;) {
    // Copy the plain run at once.
    const char* Run = FP;
    FP = PlainRunEnd(FP, FEnd);
    Out.append(Run, static_cast<std::size_t>(FP - Run));
    if (FP == FEnd) BadMessage("not a JSON text");
    unsigned char C = static_cast<unsigned char>(*FP);
    if (C == '"') {
      ++FP;
      return Out;
    }
    // Raw control characters are rejected, while the writer always escapes them; DEL (0x7F) passes
    // as plain.
    if (C < 0x20) BadMessage("control character in a string");
    if (C == '\\') {
      ++FP;
      if (FP == FEnd) BadMessage("not a JSON text");
      char E = *FP++;
      switch (E) {
        case '"':
          Out += '"';
          break;
        case '\\':
          Out += '\\';
          break;
        case '/':
          Out += '/';
          break;
        case 'b':
          Out += '\b';
          break;
        case 'f':
          Out += '\f';
          break;
        case 'n':
          Out += '\n';
          break;
        case 'r':
          Out += '\r';
          break;
        case 't':
          Out += '\t';
          break;
        case 'u': {
          unsigned Cp = ReadHex4();
          if (Cp >= 0xD800 && Cp <= 0xDBFF) {
            if (FEnd - FP < 2 || FP[0] != '\\' || FP[1] != 'u') BadMessage("unpaired surrogate");
            FP += 2;
            unsigned Lo = ReadHex4();
            if (Lo < 0xDC00 || Lo > 0xDFFF) BadMessage("unpaired surrogate");
            Cp = 0x10000 + ((Cp - 0xD800) << 10) + (Lo - 0xDC00);
          } else if (Cp >= 0xDC00 && Cp <= 0xDFFF) {
            BadMessage("unpaired surrogate");
          }
          SysUtils::AppendUtf8(Out, Cp);
          break;
        }
        default:
          BadMessage("unknown escape");
      }
      continue;
    }
    // A multi-byte UTF-8 sequence: checked, then copied.
    std::size_t Len =
        Utf8SequenceLength(reinterpret_cast<const unsigned char*>(FP), static_cast<std::size_t>(FEnd - FP));
    // Raw bytes at or above 0x80 must form well-formed UTF-8, by the same rule the writer uses.
    if (Len == 0) BadMessage("invalid UTF-8");
    Out.append(FP, Len);
    FP += Len;
  }
}

bool TReader::ScanNumber(const char*& Start) {
  Start = FP;
  bool IsFloat = false;
  if (FP != FEnd && *FP == '-') ++FP;
  if (FP == FEnd) BadMessage("not a JSON text");
  // A leading zero ends the integer part, so in "01" only "0" is scanned and the '1' left over is
  // rejected by whatever reads next. A leading '+' is not accepted.
  if (*FP == '0') {
    ++FP;
  } else if (*FP >= '1' && *FP <= '9') {
    while (FP != FEnd && *FP >= '0' && *FP <= '9') ++FP;
  } else {
    BadMessage("not a JSON text");
  }
  if (FP != FEnd && *FP == '.') {
    IsFloat = true;
    ++FP;
    if (FP == FEnd || *FP < '0' || *FP > '9') BadMessage("not a JSON text");
    while (FP != FEnd && *FP >= '0' && *FP <= '9') ++FP;
  }
  if (FP != FEnd && (*FP == 'e' || *FP == 'E')) {
    IsFloat = true;
    ++FP;
    if (FP != FEnd && (*FP == '+' || *FP == '-')) ++FP;
    if (FP == FEnd || *FP < '0' || *FP > '9') BadMessage("not a JSON text");
    while (FP != FEnd && *FP >= '0' && *FP <= '9') ++FP;
  }
  return IsFloat;
}

TValue TReader::ReadNumber() {
  const char* Start;
  if (!ScanNumber(Start)) {
    std::int64_t I;
    auto [P, Ec] = std::from_chars(Start, FP, I);
    // Integer text outside the int64 range, such as 9223372036854775808, makes from_chars fail and
    // falls through to a double.
    if (Ec == std::errc() && P == FP) return TValue(static_cast<long>(I));
  }
  double D = 0;
  auto [P, Ec] = std::from_chars(Start, FP, D);
  if (P != FP || (Ec != std::errc() && Ec != std::errc::result_out_of_range)) BadMessage("not a JSON text");
  // Example: 1e400 overflows and becomes +HUGE_VAL, and -1e400 becomes -HUGE_VAL.
  if (Ec == std::errc::result_out_of_range) D = (*Start == '-') ? -HUGE_VAL : HUGE_VAL;
  return TValue(D);
}

// Each tag accepts only the payload kind its writer produces: "$dt" any number, "$cur" only an
// integer, "$b64" and "$f" only strings, and "$f" only "nan", "inf" or "-inf". Any other tag or
// payload is rejected.
TValue TReader::Untag(const TNamedValue& F) {
  const std::string& Tag = F.Name;
  const TValue& P = F.Value;
  bool Number = P.Kind() == TValueKind::vkInteger || P.Kind() == TValueKind::vkFloat;
  if (Tag == "$dt" && Number) return TValue::DateTime(P.AsFloat());
  if (Tag == "$cur" && P.Kind() == TValueKind::vkInteger) return TValue::Currency(P.AsInteger());
  if (Tag == "$b64" && P.Kind() == TValueKind::vkString) {
    std::string Bytes;
    if (!TryBase64Decode(P.RawText(), Bytes)) BadMessage("invalid base64 value");
    return TValue::Bytes(std::move(Bytes));
  }
  if (Tag == "$f" && P.Kind() == TValueKind::vkString) {
    if (P.RawText() == "nan") return TValue(std::nan(""));
    if (P.RawText() == "inf") return TValue(HUGE_VAL);
    if (P.RawText() == "-inf") return TValue(-HUGE_VAL);
  }
  BadMessage("unknown tagged value " + Tag);
}

}  // namespace VEXA::ServiceJson
