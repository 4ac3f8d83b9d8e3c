#include "server/VEXA.RemoteService.h"

#include <fmt/format.h>
#include <httplib.h>
#include <sodium.h>
#include <spdlog/spdlog.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstring>
#include <map>

namespace VEXA::RemoteService {

using VEXA::ServiceValue::TValueKind;

// ---- faults ----------------------------------------------------------------------------------

namespace {
struct TFaultRegistry {
  std::mutex Lock;
  std::map<std::string, std::function<void(const std::string&)>> Classes;
};
TFaultRegistry& FaultRegistry() {
  static auto* R = new TFaultRegistry;  // lives until exit: faults may be raised during shutdown
  return *R;
}
}  // namespace

void RegisterFaultClass(const std::string& FaultClass, std::function<void(const std::string&)> Raise) {
  auto& R = FaultRegistry();
  std::lock_guard G(R.Lock);
  R.Classes[FaultClass] = std::move(Raise);
}

void RaiseFault(const std::string& FaultClass, const std::string& Msg) {
  std::function<void(const std::string&)> Raise;
  {
    auto& R = FaultRegistry();
    std::lock_guard G(R.Lock);
    auto It = R.Classes.find(FaultClass);
    if (It != R.Classes.end()) Raise = It->second;
  }
  if (Raise) Raise(Msg);
  throw ERemoteServiceFault(FaultClass, Msg);
}

// ---- base64 ----------------------------------------------------------------------------------

static bool SodiumReady() {
  static const bool Ready = sodium_init() >= 0;
  return Ready;
}

std::string Base64Encode(std::string_view Bytes) {
  SodiumReady();
  std::string Out(sodium_base64_ENCODED_LEN(Bytes.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
  sodium_bin2base64(Out.data(), Out.size(), reinterpret_cast<const unsigned char*>(Bytes.data()),
                    Bytes.size(), sodium_base64_VARIANT_ORIGINAL);
  Out.resize(Out.size() - 1);  // the terminating zero
  return Out;
}

bool TryBase64Decode(std::string_view Text, std::string& Bytes) {
  SodiumReady();
  Bytes.assign(Text.size() / 4 * 3 + 3, '\0');
  std::size_t Len = 0;
  const char* End = nullptr;
  if (sodium_base642bin(reinterpret_cast<unsigned char*>(Bytes.data()), Bytes.size(), Text.data(),
                        Text.size(), nullptr, &Len, &End, sodium_base64_VARIANT_ORIGINAL) != 0 ||
      End != Text.data() + Text.size()) {
    Bytes.clear();
    return false;
  }
  Bytes.resize(Len);
  return true;
}

// ---- values <-> JSON -------------------------------------------------------------------------
//
// Written directly as text and read by a small strict parser into TValues: no document tree is
// built either way, which keeps a call cheap enough for the in-process channel.

namespace {

constexpr int kMaxDepth = 64;
constexpr std::size_t kExactCopyLimit = 32;

// Bytes that go into and come out of a JSON string unchanged: printable ASCII except quote and
// backslash. One table look-up per byte keeps the scan of long SQL texts short.
struct TPlainBytes {
  bool Is[256];
  constexpr TPlainBytes() : Is() {
    for (int C = 0x20; C < 0x80; ++C) Is[C] = C != '"' && C != '\\';
  }
};
constexpr TPlainBytes kPlain;

inline bool IsPlain(unsigned char C) { return kPlain.Is[C]; }

[[noreturn]] void BadMessage(const std::string& What) { throw EServiceMessageError("Malformed service message: " + What); }

// Appends S as a JSON string; bytes that are not UTF-8 become U+FFFD.
void WriteString(std::string& Out, std::string_view S) {
  static const char* Hex = "0123456789abcdef";
  const auto* P = reinterpret_cast<const unsigned char*>(S.data());
  const std::size_t N = S.size();
  // Names, SQL text and most values need no escape: copy them with their quotes in one step.
  std::size_t Plain = 0;
  while (Plain < N && IsPlain(P[Plain])) ++Plain;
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
    std::size_t Run = I;
    while (Run < N && IsPlain(P[Run])) ++Run;
    if (Run > I) {
      Out.append(S.data() + I, Run - I);
      I = Run;
      continue;
    }
    unsigned char C = P[I];
    if (C < 0x80) {
      switch (C) {
        case '"': Out += "\\\""; break;
        case '\\': Out += "\\\\"; break;
        case '\n': Out += "\\n"; break;
        case '\r': Out += "\\r"; break;
        case '\t': Out += "\\t"; break;
        case '\b': Out += "\\b"; break;
        case '\f': Out += "\\f"; break;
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
    std::size_t Len = 0;
    unsigned char Lo = 0x80, Hi = 0xBF;
    if (C >= 0xC2 && C <= 0xDF) Len = 2;
    else if (C >= 0xE0 && C <= 0xEF) Len = 3, Lo = C == 0xE0 ? 0xA0 : 0x80, Hi = C == 0xED ? 0x9F : 0xBF;
    else if (C >= 0xF0 && C <= 0xF4) Len = 4, Lo = C == 0xF0 ? 0x90 : 0x80, Hi = C == 0xF4 ? 0x8F : 0xBF;
    bool Ok = Len != 0 && I + Len <= N;
    for (std::size_t K = 1; Ok && K < Len; ++K) {
      unsigned char X = P[I + K];
      Ok = K == 1 ? (X >= Lo && X <= Hi) : (X >= 0x80 && X <= 0xBF);
    }
    if (Ok) {
      Out.append(reinterpret_cast<const char*>(P + I), Len);
      I += Len;
    } else {
      Out += "\xEF\xBF\xBD";
      ++I;
    }
  }
  Out += '"';
}

void WriteValue(std::string& Out, const TValue& V, int Depth) {
  if (Depth > kMaxDepth) throw EServiceMessageError("Service message: values nested too deeply");
  switch (V.Kind()) {
    case TValueKind::vkNull: Out += "null"; return;
    case TValueKind::vkBoolean: Out += V.AsBoolean() ? "true" : "false"; return;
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
      auto R = fmt::format_to_n(Buf, sizeof(Buf), "{}", F);
      std::string_view Text(Buf, std::min(R.size, sizeof(Buf)));
      Out += Text;
      // Shortest form may look like an integer: keep it a float on the other side.
      if (Text.find_first_of(".eE") == std::string_view::npos) Out += ".0";
      return;
    }
    case TValueKind::vkCurrency: fmt::format_to(std::back_inserter(Out), R"({{"$cur":{}}})", V.AsCurrencyScaled()); return;
    case TValueKind::vkDateTime: {
      std::size_t From = Out.size();
      fmt::format_to(std::back_inserter(Out), R"({{"$dt":{}}})", V.AsDateTime());
      if (!std::isfinite(V.AsDateTime())) {
        Out.resize(From);
        Out += R"({"$dt":0.0})";
      }
      return;
    }
    case TValueKind::vkString: WriteString(Out, V.RawText()); return;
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
        WriteValue(Out, I, Depth + 1);
      }
      Out += ']';
      return;
    }
    case TValueKind::vkRecord: {
      Out += '{';
      bool First = true;
      for (const auto& F : V.Fields()) {
        if (!First) Out += ',';
        First = false;
        WriteString(Out, F.Name);
        Out += ':';
        WriteValue(Out, F.Value, Depth + 1);
      }
      Out += '}';
      return;
    }
  }
}

void WriteFields(std::string& Out, const std::vector<TNamedValue>& Fields) {
  Out += '{';
  bool First = true;
  for (const auto& F : Fields) {
    if (!First) Out += ',';
    First = false;
    WriteString(Out, F.Name);
    Out += ':';
    WriteValue(Out, F.Value, 1);
  }
  Out += '}';
}

// The reader: a strict JSON parser (RFC 8259: no comments, no trailing commas, UTF-8 text) that
// builds TValues directly. An object becomes a record with its fields in order; a one-key object
// whose key starts with "$" becomes the tagged kind it names.
class TJsonReader {
public:
  explicit TJsonReader(std::string_view Text) : FP(Text.data()), FEnd(Text.data() + Text.size()) {}

  TValue ReadDocument() {
    SkipSpace();
    TValue V = ReadValue(0);
    SkipSpace();
    if (FP != FEnd) BadMessage("not a JSON text");
    return V;
  }

private:
  [[noreturn]] void Fail(const char* Why = "not a JSON text") { BadMessage(Why); }

  void SkipSpace() {
    while (FP != FEnd && (*FP == ' ' || *FP == '\t' || *FP == '\n' || *FP == '\r')) ++FP;
  }

  bool Literal(std::string_view Word) {
    if (static_cast<std::size_t>(FEnd - FP) < Word.size() || std::string_view(FP, Word.size()) != Word) return false;
    FP += Word.size();
    return true;
  }

  TValue ReadValue(int Depth) {
    if (FP == FEnd) Fail();
    switch (*FP) {
      case '{': return ReadObject(Depth + 1);
      case '[': return ReadArray(Depth + 1);
      case '"': return TValue(ReadString());
      case 't':
        if (Literal("true")) return TValue(true);
        Fail();
      case 'f':
        if (Literal("false")) return TValue(false);
        Fail();
      case 'n':
        if (Literal("null")) return TValue();
        Fail();
      default: return ReadNumber();
    }
  }

  // Fields and items are collected in a scratch list per depth and then moved into a vector of
  // the exact size: one allocation per composite instead of one per growth step, and the scratch
  // capacity is reused by every sibling at that depth.
  TValue ReadObject(int Depth) {
    if (Depth > kMaxDepth) Fail("values nested too deeply");
    ++FP;
    SkipSpace();
    if (FP != FEnd && *FP == '}') {
      ++FP;
      return TValue::Record({});
    }
    std::vector<TNamedValue>& Fields = FFieldScratch[static_cast<std::size_t>(Depth)];
    Fields.clear();
    for (;;) {
      SkipSpace();
      if (FP == FEnd || *FP != '"') Fail();
      std::string Key = ReadString();
      SkipSpace();
      if (FP == FEnd || *FP != ':') Fail();
      ++FP;
      SkipSpace();
      TValue Value = ReadValue(Depth);
      Fields.push_back({std::move(Key), std::move(Value)});
      SkipSpace();
      if (FP == FEnd) Fail();
      if (*FP == ',') {
        ++FP;
        continue;
      }
      if (*FP != '}') Fail();
      ++FP;
      break;
    }
    if (Fields.size() == 1 && !Fields[0].Name.empty() && Fields[0].Name[0] == '$') return Untag(Fields[0]);
    if (Fields.size() > kExactCopyLimit) return TValue::Record(std::move(Fields));
    std::vector<TNamedValue> Exact(std::make_move_iterator(Fields.begin()), std::make_move_iterator(Fields.end()));
    Fields.clear();
    return TValue::Record(std::move(Exact));
  }

  TValue ReadArray(int Depth) {
    if (Depth > kMaxDepth) Fail("values nested too deeply");
    ++FP;
    SkipSpace();
    if (FP != FEnd && *FP == ']') {
      ++FP;
      return TValue::Array({});
    }
    std::vector<TValue>& Items = FItemScratch[static_cast<std::size_t>(Depth)];
    Items.clear();
    for (;;) {
      SkipSpace();
      TValue Value = ReadValue(Depth);
      Items.push_back(std::move(Value));
      SkipSpace();
      if (FP == FEnd) Fail();
      if (*FP == ',') {
        ++FP;
        continue;
      }
      if (*FP != ']') Fail();
      ++FP;
      break;
    }
    // A long array (a batch of statements) is handed over as it is: a second buffer of its size
    // would cost more than the slack of the first.
    if (Items.size() > kExactCopyLimit) return TValue::Array(std::move(Items));
    std::vector<TValue> Exact(std::make_move_iterator(Items.begin()), std::make_move_iterator(Items.end()));
    Items.clear();
    return TValue::Array(std::move(Exact));
  }

  static int HexDigit(char C) {
    if (C >= '0' && C <= '9') return C - '0';
    if (C >= 'a' && C <= 'f') return C - 'a' + 10;
    if (C >= 'A' && C <= 'F') return C - 'A' + 10;
    return -1;
  }

  unsigned ReadHex4() {
    if (FEnd - FP < 4) Fail();
    unsigned V = 0;
    for (int I = 0; I < 4; ++I) {
      int D = HexDigit(*FP++);
      if (D < 0) Fail();
      V = V * 16 + static_cast<unsigned>(D);
    }
    return V;
  }

  static void AppendUtf8(std::string& Out, unsigned Cp) {
    if (Cp < 0x80) {
      Out += static_cast<char>(Cp);
    } else if (Cp < 0x800) {
      Out += static_cast<char>(0xC0 | (Cp >> 6));
      Out += static_cast<char>(0x80 | (Cp & 0x3F));
    } else if (Cp < 0x10000) {
      Out += static_cast<char>(0xE0 | (Cp >> 12));
      Out += static_cast<char>(0x80 | ((Cp >> 6) & 0x3F));
      Out += static_cast<char>(0x80 | (Cp & 0x3F));
    } else {
      Out += static_cast<char>(0xF0 | (Cp >> 18));
      Out += static_cast<char>(0x80 | ((Cp >> 12) & 0x3F));
      Out += static_cast<char>(0x80 | ((Cp >> 6) & 0x3F));
      Out += static_cast<char>(0x80 | (Cp & 0x3F));
    }
  }

  std::string ReadString() {
    ++FP;  // the opening quote
    std::string Out;
    for (;;) {
      // Copy the plain run at once.
      const char* Run = FP;
      while (FP != FEnd && IsPlain(static_cast<unsigned char>(*FP))) ++FP;
      Out.append(Run, static_cast<std::size_t>(FP - Run));
      if (FP == FEnd) Fail();
      unsigned char C = static_cast<unsigned char>(*FP);
      if (C == '"') {
        ++FP;
        return Out;
      }
      if (C < 0x20) Fail("control character in a string");
      if (C == '\\') {
        ++FP;
        if (FP == FEnd) Fail();
        char E = *FP++;
        switch (E) {
          case '"': Out += '"'; break;
          case '\\': Out += '\\'; break;
          case '/': Out += '/'; break;
          case 'b': Out += '\b'; break;
          case 'f': Out += '\f'; break;
          case 'n': Out += '\n'; break;
          case 'r': Out += '\r'; break;
          case 't': Out += '\t'; break;
          case 'u': {
            unsigned Cp = ReadHex4();
            if (Cp >= 0xD800 && Cp <= 0xDBFF) {
              if (FEnd - FP < 2 || FP[0] != '\\' || FP[1] != 'u') Fail("unpaired surrogate");
              FP += 2;
              unsigned Lo = ReadHex4();
              if (Lo < 0xDC00 || Lo > 0xDFFF) Fail("unpaired surrogate");
              Cp = 0x10000 + ((Cp - 0xD800) << 10) + (Lo - 0xDC00);
            } else if (Cp >= 0xDC00 && Cp <= 0xDFFF) {
              Fail("unpaired surrogate");
            }
            AppendUtf8(Out, Cp);
            break;
          }
          default: Fail("unknown escape");
        }
        continue;
      }
      // A multi-byte UTF-8 sequence: checked, then copied.
      std::size_t Len = 0;
      unsigned char Lo = 0x80, Hi = 0xBF;
      if (C >= 0xC2 && C <= 0xDF) Len = 2;
      else if (C >= 0xE0 && C <= 0xEF) Len = 3, Lo = C == 0xE0 ? 0xA0 : 0x80, Hi = C == 0xED ? 0x9F : 0xBF;
      else if (C >= 0xF0 && C <= 0xF4) Len = 4, Lo = C == 0xF0 ? 0x90 : 0x80, Hi = C == 0xF4 ? 0x8F : 0xBF;
      if (Len == 0 || static_cast<std::size_t>(FEnd - FP) < Len) Fail("invalid UTF-8");
      for (std::size_t K = 1; K < Len; ++K) {
        unsigned char X = static_cast<unsigned char>(FP[K]);
        if (K == 1 ? (X < Lo || X > Hi) : (X < 0x80 || X > 0xBF)) Fail("invalid UTF-8");
      }
      Out.append(FP, Len);
      FP += Len;
    }
  }

  TValue ReadNumber() {
    const char* Start = FP;
    bool IsFloat = false;
    if (FP != FEnd && *FP == '-') ++FP;
    if (FP == FEnd) Fail();
    if (*FP == '0') {
      ++FP;
    } else if (*FP >= '1' && *FP <= '9') {
      while (FP != FEnd && *FP >= '0' && *FP <= '9') ++FP;
    } else {
      Fail();
    }
    if (FP != FEnd && *FP == '.') {
      IsFloat = true;
      ++FP;
      if (FP == FEnd || *FP < '0' || *FP > '9') Fail();
      while (FP != FEnd && *FP >= '0' && *FP <= '9') ++FP;
    }
    if (FP != FEnd && (*FP == 'e' || *FP == 'E')) {
      IsFloat = true;
      ++FP;
      if (FP != FEnd && (*FP == '+' || *FP == '-')) ++FP;
      if (FP == FEnd || *FP < '0' || *FP > '9') Fail();
      while (FP != FEnd && *FP >= '0' && *FP <= '9') ++FP;
    }
    if (!IsFloat) {
      std::int64_t I;
      auto [P, Ec] = std::from_chars(Start, FP, I);
      if (Ec == std::errc() && P == FP) return TValue(static_cast<long>(I));
    }
    double D = 0;
    auto [P, Ec] = std::from_chars(Start, FP, D);
    if (P != FP || (Ec != std::errc() && Ec != std::errc::result_out_of_range)) Fail();
    if (Ec == std::errc::result_out_of_range) D = (*Start == '-') ? -HUGE_VAL : HUGE_VAL;
    return TValue(D);
  }

  TValue Untag(const TNamedValue& F) {
    const std::string& Tag = F.Name;
    const TValue& P = F.Value;
    bool Number = P.Kind() == TValueKind::vkInteger || P.Kind() == TValueKind::vkFloat;
    if (Tag == "$dt" && Number) return TValue::DateTime(P.AsFloat());
    if (Tag == "$cur" && P.Kind() == TValueKind::vkInteger) return TValue::Currency(P.AsInteger());
    if (Tag == "$b64" && P.Kind() == TValueKind::vkString) {
      std::string Bytes;
      if (!TryBase64Decode(P.RawText(), Bytes)) Fail("invalid base64 value");
      return TValue::Bytes(std::move(Bytes));
    }
    if (Tag == "$f" && P.Kind() == TValueKind::vkString) {
      if (P.RawText() == "nan") return TValue(std::nan(""));
      if (P.RawText() == "inf") return TValue(HUGE_VAL);
      if (P.RawText() == "-inf") return TValue(-HUGE_VAL);
    }
    BadMessage("unknown tagged value " + Tag);
  }

  const char* FP;
  const char* FEnd;
  // Indexed by depth, which ReadObject/ReadArray bound by kMaxDepth.
  std::array<std::vector<TNamedValue>, kMaxDepth + 1> FFieldScratch;
  std::array<std::vector<TValue>, kMaxDepth + 1> FItemScratch;
};

// The message as a record; EServiceMessageError for anything else.
TValue ParseMessage(std::string_view Text) {
  TValue Root = TJsonReader(Text).ReadDocument();
  if (Root.Kind() != TValueKind::vkRecord) BadMessage("not a JSON object");
  return Root;
}

const std::string& RequiredString(const TValue& Message, const char* Key) {
  const TValue* V = Message.Field(Key);
  if (!V || V->Kind() != TValueKind::vkString) BadMessage(fmt::format("\"{}\" missing or not a string", Key));
  return V->RawText();
}

}  // namespace

const TValue* TServiceCall::FindParam(std::string_view Name) const {
  for (const auto& P : Params)
    if (P.Name == Name) return &P.Value;
  return nullptr;
}

std::string EncodeRequest(const TServiceCall& Call) {
  std::string Out;
  Out.reserve(128);
  Out += "{\"library\":";
  WriteString(Out, Call.Library);
  Out += ",\"interface\":";
  WriteString(Out, Call.Interface);
  Out += ",\"method\":";
  WriteString(Out, Call.Method);
  if (!Call.SessionID.empty()) {
    Out += ",\"session\":";
    WriteString(Out, Call.SessionID);
  }
  Out += ",\"params\":";
  WriteFields(Out, Call.Params);
  Out += '}';
  return Out;
}

TServiceCall DecodeRequest(std::string_view Text) {
  TValue M = ParseMessage(Text);
  TServiceCall Call;
  Call.Library = RequiredString(M, "library");
  Call.Interface = RequiredString(M, "interface");
  Call.Method = RequiredString(M, "method");
  if (const TValue* S = M.Field("session")) {
    if (S->Kind() != TValueKind::vkString) BadMessage("\"session\" is not a string");
    Call.SessionID = S->RawText();
  }
  if (const TValue* P = M.Field("params")) {
    if (P->Kind() != TValueKind::vkRecord) BadMessage("\"params\" is not an object");
    Call.Params = P->Fields();
  }
  return Call;
}

std::string EncodeResponse(const TServiceResponse& Response) {
  std::string Out;
  Out.reserve(64);
  Out += "{\"result\":";
  WriteFields(Out, Response.Values);
  Out += '}';
  return Out;
}

std::string EncodeFault(std::string_view FaultClass, std::string_view Message) {
  std::string Out = "{\"fault\":{\"class\":";
  WriteString(Out, FaultClass);
  Out += ",\"message\":";
  WriteString(Out, Message);
  Out += "}}";
  return Out;
}

TServiceResponse DecodeResponse(std::string_view Text) {
  TValue M = ParseMessage(Text);
  if (const TValue* F = M.Field("fault")) {
    if (F->Kind() != TValueKind::vkRecord) BadMessage("\"fault\" is not an object");
    RaiseFault(RequiredString(*F, "class"), RequiredString(*F, "message"));
  }
  const TValue* R = M.Field("result");
  if (!R || R->Kind() != TValueKind::vkRecord) BadMessage("neither \"result\" nor \"fault\"");
  TServiceResponse Out;
  Out.Values = R->Fields();
  return Out;
}

const TValue& TServiceResponse::Value(std::string_view Name) const {
  for (const auto& V : Values)
    if (V.Name == Name) return V.Value;
  throw EServiceMessageError(fmt::format("The answer carries no value named \"{}\"", Name));
}

bool TServiceResponse::Has(std::string_view Name) const {
  return std::any_of(Values.begin(), Values.end(), [&](const TNamedValue& V) { return V.Name == Name; });
}

// ---- HTTP channel ----------------------------------------------------------------------------

struct THTTPChannel::TImpl {
  explicit TImpl(const std::string& Url) : Client(Url) {}
  httplib::Client Client;
};

THTTPChannel::THTTPChannel(const std::string& Url, const std::string& CACertFile) : FUrl(Url) {
  if (Url.rfind("http://", 0) != 0 && Url.rfind("https://", 0) != 0)
    throw EServiceTransportError("Server address must start with http:// or https://: " + Url);
  FImpl = std::make_unique<TImpl>(Url);
  if (!FImpl->Client.is_valid()) throw EServiceTransportError("Invalid server address: " + Url);
  FImpl->Client.set_keep_alive(true);
  FImpl->Client.set_tcp_nodelay(true);  // small requests and answers: no Nagle delay
  FImpl->Client.set_connection_timeout(10, 0);
  FImpl->Client.set_read_timeout(60, 0);  // a stalled answer is given up; SetTimeoutSeconds widens it
  FImpl->Client.set_write_timeout(300, 0);
  if (Url.rfind("https://", 0) == 0) {
    if (CACertFile.empty())
      FImpl->Client.enable_server_certificate_verification(false);
    else
      FImpl->Client.set_ca_cert_path(CACertFile.c_str());
  }
}

THTTPChannel::~THTTPChannel() = default;

void THTTPChannel::SetTimeoutSeconds(int Seconds) {
  std::lock_guard G(FLock);
  FImpl->Client.set_read_timeout(Seconds, 0);
  FImpl->Client.set_write_timeout(Seconds, 0);
}

std::string THTTPChannel::Send(const std::string& RequestText) {
  std::lock_guard G(FLock);
  auto Res = FImpl->Client.Post(kServicePath, RequestText, "application/json");
  if (!Res)
    throw EServiceTransportError(
        fmt::format("Could not reach the server at {}: {}", FUrl, httplib::to_string(Res.error())));
  // Faults travel in the body with any status; other statuses without a service body are transport errors.
  if (Res->status != 200 && Res->get_header_value("Content-Type").rfind("application/json", 0) != 0)
    throw EServiceTransportError(fmt::format("The server at {} answered HTTP {}", FUrl, Res->status));
  return std::move(Res->body);
}

std::unique_ptr<IServiceChannel> OpenRemoteChannel(const std::string& Url) {
  return std::make_unique<THTTPChannel>(Url);
}

// ---- connection and services -----------------------------------------------------------------

TServiceConnection::TServiceConnection(std::unique_ptr<IServiceChannel> Channel)
    : FChannel(std::move(Channel)) {
  SysUtils::Assert(FChannel != nullptr, "No channel given", "VEXA.RemoteService");
}

TServiceConnection::~TServiceConnection() = default;

TServiceResponse TServiceConnection::Invoke(TServiceCall Call) {
  Call.SessionID = FSessionID;
  spdlog::trace("Invoke {}.{}.{}", Call.Library, Call.Interface, Call.Method);
  std::string Answer = FChannel->Send(EncodeRequest(Call));
  return DecodeResponse(Answer);
}

bool TServiceConnection::Login(const std::string& UserName, const std::string& Password,
                               const std::string& ConnectionName, int LocationID, const std::string& AppID) {
  char Host[256] = {};
  gethostname(Host, sizeof(Host) - 1);
  TServiceCall Call(kZorSvrCore, "LoginSvc", "Login");
  Call.Param("UserName", UserName)
      .Param("Password", Password)
      .Param("ConnectionName", ConnectionName)
      .Param("ComputerName", std::string(Host))
      .Param("BandwidthType", 0)
      .Param("LocationID", LocationID)
      .Param("Version", fmt::format("{}.{}.{}.{}", ZOR_VERSION_MAJOR, ZOR_VERSION_MINOR, ZOR_VERSION_RELEASE,
                                    ZOR_VERSION_BUILD))
      .Param("AppID", AppID);
  FSessionID.clear();
  TServiceResponse R = Invoke(std::move(Call));
  if (!R.Result().AsBoolean()) return false;
  FSessionID = R.Value("SessionID").AsString();
  return true;
}

void TServiceConnection::Logout() {
  if (FSessionID.empty()) return;
  Invoke(TServiceCall(kZorSvrCore, "LoginSvc", "Logout"));
  FSessionID.clear();
}

void TServiceConnection::RegisterService(TRemoteService* Service) {
  FServices.push_back(Service);
}

void TServiceConnection::UnregisterService(TRemoteService* Service) {
  FServices.erase(std::remove(FServices.begin(), FServices.end(), Service), FServices.end());
}

TRemoteService::TRemoteService(TServiceConnection& Connection, std::string Library, std::string Interface)
    : FConnection(Connection), FLibrary(std::move(Library)), FInterface(std::move(Interface)) {
  FConnection.RegisterService(this);
}

TRemoteService::~TRemoteService() {
  FConnection.UnregisterService(this);
}

TServiceResponse TRemoteService::Invoke(const std::string& Method, std::vector<TNamedValue> Params) {
  TServiceCall Call(FLibrary, FInterface, Method);
  Call.Params = std::move(Params);
  return FConnection.Invoke(std::move(Call));
}

}  // namespace VEXA::RemoteService
