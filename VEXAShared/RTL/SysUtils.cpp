#include "VEXAShared/RTL/SysUtils.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

namespace SysUtils {

void Assert(bool Cond, std::string_view Msg, std::string_view Unit) {
  if (Cond) return;
  std::string Text(Msg.empty() ? std::string_view("Assertion failure") : Msg);
  if (!Unit.empty()) {
    Text += " (";
    Text += Unit;
    Text += ")";
  }
  throw EAssertionFailed(std::move(Text));
}

void Abort() { throw EAbort("Operation aborted"); }

// ---- Conversions --------------------------------------------------------------------------------

namespace {

[[noreturn]] void RaiseInvalidInteger(std::string_view S) {
  throw EConvertError("'" + std::string(S) + "' is not a valid integer value");
}

[[noreturn]] void RaiseInvalidFloat(std::string_view S) {
  throw EConvertError("'" + std::string(S) + "' is not a valid floating point value");
}

bool ParseInt64(std::string_view S, int64_t& Value) {
  if (S.empty()) return false;
  size_t Pos = 0;
  bool Negative = false;
  if (S[0] == '+' || S[0] == '-') {
    Negative = S[0] == '-';
    Pos = 1;
  }
  if (Pos >= S.size()) return false;
  uint64_t Acc = 0;
  const uint64_t Limit = Negative ? uint64_t(std::numeric_limits<int64_t>::max()) + 1
                                  : uint64_t(std::numeric_limits<int64_t>::max());
  for (; Pos < S.size(); ++Pos) {
    char C = S[Pos];
    if (C < '0' || C > '9') return false;
    unsigned D = unsigned(C - '0');
    if (Acc > (Limit - D) / 10) return false;
    Acc = Acc * 10 + D;
  }
  Value = Negative ? static_cast<int64_t>(0 - Acc) : static_cast<int64_t>(Acc);
  return true;
}

bool IsBlank(char C) { return static_cast<unsigned char>(C) <= ' '; }

char UpChar(char C) { return (C >= 'a' && C <= 'z') ? char(C - 32) : C; }
char LowChar(char C) { return (C >= 'A' && C <= 'Z') ? char(C + 32) : C; }

}  // namespace

std::string IntToStr(int64_t Value) { return std::to_string(Value); }

bool TryStrToInt64(std::string_view S, int64_t& Value) { return ParseInt64(S, Value); }

bool TryStrToInt(std::string_view S, int& Value) {
  int64_t V;
  if (!ParseInt64(S, V) || V < std::numeric_limits<int>::min() || V > std::numeric_limits<int>::max())
    return false;
  Value = static_cast<int>(V);
  return true;
}

int StrToInt(std::string_view S) {
  int V;
  if (!TryStrToInt(S, V)) RaiseInvalidInteger(S);
  return V;
}

int StrToIntDef(std::string_view S, int Default) {
  int V;
  return TryStrToInt(S, V) ? V : Default;
}

int64_t StrToInt64(std::string_view S) {
  int64_t V;
  if (!ParseInt64(S, V)) RaiseInvalidInteger(S);
  return V;
}

int64_t StrToInt64Def(std::string_view S, int64_t Default) {
  int64_t V;
  return ParseInt64(S, V) ? V : Default;
}

bool TryStrToFloat(std::string_view S, double& Value) {
  size_t B = 0, E = S.size();
  while (B < E && IsBlank(S[B])) ++B;
  while (E > B && IsBlank(S[E - 1])) --E;
  std::string_view T = S.substr(B, E - B);
  // Accept exactly: [sign] digits [. digits] [(E|e) [sign] digits], at least one mantissa digit.
  size_t P = 0;
  if (P < T.size() && (T[P] == '+' || T[P] == '-')) ++P;
  size_t Digits = 0;
  while (P < T.size() && T[P] >= '0' && T[P] <= '9') ++P, ++Digits;
  if (P < T.size() && T[P] == '.') {
    ++P;
    while (P < T.size() && T[P] >= '0' && T[P] <= '9') ++P, ++Digits;
  }
  if (Digits == 0) return false;
  if (P < T.size() && (T[P] == 'E' || T[P] == 'e')) {
    ++P;
    if (P < T.size() && (T[P] == '+' || T[P] == '-')) ++P;
    size_t ExpDigits = 0;
    while (P < T.size() && T[P] >= '0' && T[P] <= '9') ++P, ++ExpDigits;
    if (ExpDigits == 0) return false;
  }
  if (P != T.size()) return false;
  std::string Copy(T);
  errno = 0;
  char* End = nullptr;
  double V = std::strtod(Copy.c_str(), &End);
  if (End != Copy.c_str() + Copy.size()) return false;
  if (errno == ERANGE && std::isinf(V)) return false;
  Value = V;
  return true;
}

double StrToFloat(std::string_view S) {
  double V;
  if (!TryStrToFloat(S, V)) RaiseInvalidFloat(S);
  return V;
}

double StrToFloatDef(std::string_view S, double Default) {
  double V;
  return TryStrToFloat(S, V) ? V : Default;
}

std::string FloatToStr(double Value) {
  if (std::isnan(Value)) return "NAN";
  if (std::isinf(Value)) return Value < 0 ? "-INF" : "INF";
  if (Value == 0) return "0";
  char Buf[64];
  std::snprintf(Buf, sizeof Buf, "%.14e", Value);  // 15 significant digits, rounded
  std::string Text(Buf);
  bool Negative = Text[0] == '-';
  if (Negative) Text.erase(0, 1);
  size_t EPos = Text.find('e');
  int Exp = std::atoi(Text.c_str() + EPos + 1);
  std::string Digits = Text.substr(0, 1) + Text.substr(2, EPos - 2);
  while (Digits.size() > 1 && Digits.back() == '0') Digits.pop_back();
  std::string Out;
  if (Exp >= 15 || Exp < -4) {
    Out = Digits.substr(0, 1);
    if (Digits.size() > 1) Out += "." + Digits.substr(1);
    Out += "E" + std::to_string(Exp);
  } else if (Exp < 0) {
    Out = "0." + std::string(size_t(-Exp - 1), '0') + Digits;
  } else {
    size_t IntLen = size_t(Exp) + 1;
    if (Digits.size() <= IntLen) {
      Out = Digits + std::string(IntLen - Digits.size(), '0');
    } else {
      Out = Digits.substr(0, IntLen) + "." + Digits.substr(IntLen);
    }
  }
  return Negative ? "-" + Out : Out;
}

std::string IntToHexBits(uint64_t Bits, int Bytes, int Digits) {
  static const char Hex[] = "0123456789ABCDEF";
  std::string Out;
  for (int I = 0; I < Bytes * 2; ++I) {
    Out.insert(Out.begin(), Hex[Bits & 0xF]);
    Bits >>= 4;
  }
  size_t FirstNonZero = Out.find_first_not_of('0');
  if (FirstNonZero == std::string::npos) FirstNonZero = Out.size() - 1;
  Out.erase(0, FirstNonZero);
  if (Digits > 0 && Out.size() < size_t(Digits)) Out.insert(0, size_t(Digits) - Out.size(), '0');
  return Out;
}

// ---- Strings ------------------------------------------------------------------------------------

std::string AnsiQuotedStr(std::string_view S, char Quote) {
  std::string Out(1, Quote);
  for (char C : S) {
    Out += C;
    if (C == Quote) Out += C;
  }
  Out += Quote;
  return Out;
}

std::string QuotedStr(std::string_view S) { return AnsiQuotedStr(S, '\''); }

std::string AnsiExtractQuotedStr(std::string_view S, size_t& Pos, char Quote) {
  std::string Out;
  if (Pos >= S.size() || S[Pos] != Quote) return Out;
  ++Pos;
  while (Pos < S.size()) {
    if (S[Pos] == Quote) {
      if (Pos + 1 < S.size() && S[Pos + 1] == Quote) {
        Out += Quote;
        Pos += 2;
        continue;
      }
      ++Pos;
      return Out;
    }
    Out += S[Pos++];
  }
  return Out;
}

std::string AnsiDequotedStr(std::string_view S, char Quote) {
  if (S.size() < 2 || S.front() != Quote || S.back() != Quote) return std::string(S);
  size_t Pos = 0;
  std::string Out = AnsiExtractQuotedStr(S, Pos, Quote);
  return Pos == S.size() ? Out : std::string(S);
}

std::string Trim(std::string_view S) {
  size_t B = 0, E = S.size();
  while (B < E && IsBlank(S[B])) ++B;
  while (E > B && IsBlank(S[E - 1])) --E;
  return std::string(S.substr(B, E - B));
}

std::string TrimLeft(std::string_view S) {
  size_t B = 0;
  while (B < S.size() && IsBlank(S[B])) ++B;
  return std::string(S.substr(B));
}

std::string TrimRight(std::string_view S) {
  size_t E = S.size();
  while (E > 0 && IsBlank(S[E - 1])) --E;
  return std::string(S.substr(0, E));
}

std::string UpperCase(std::string_view S) {
  std::string Out(S);
  for (char& C : Out) C = UpChar(C);
  return Out;
}

std::string LowerCase(std::string_view S) {
  std::string Out(S);
  for (char& C : Out) C = LowChar(C);
  return Out;
}

int CompareText(std::string_view A, std::string_view B) {
  size_t N = std::min(A.size(), B.size());
  for (size_t I = 0; I < N; ++I) {
    int CA = static_cast<unsigned char>(UpChar(A[I]));
    int CB = static_cast<unsigned char>(UpChar(B[I]));
    if (CA != CB) return CA - CB;
  }
  return A.size() < B.size() ? -1 : (A.size() > B.size() ? 1 : 0);
}

int CompareStr(std::string_view A, std::string_view B) {
  int R = A.compare(B);
  return R < 0 ? -1 : (R > 0 ? 1 : 0);
}

bool SameText(std::string_view A, std::string_view B) { return A.size() == B.size() && CompareText(A, B) == 0; }
bool SameStr(std::string_view A, std::string_view B) { return A == B; }

std::string StringReplace(std::string_view S, std::string_view OldPattern, std::string_view NewPattern,
                          TReplaceFlags Flags) {
  if (OldPattern.empty()) return std::string(S);
  std::string Haystack = (Flags & rfIgnoreCase) ? UpperCase(S) : std::string(S);
  std::string Needle = (Flags & rfIgnoreCase) ? UpperCase(OldPattern) : std::string(OldPattern);
  std::string Out;
  size_t From = 0;
  while (true) {
    size_t At = Haystack.find(Needle, From);
    if (At == std::string::npos) break;
    Out.append(S.substr(From, At - From));
    Out.append(NewPattern);
    From = At + Needle.size();
    if (!(Flags & rfReplaceAll)) break;
  }
  Out.append(S.substr(From));
  return Out;
}

bool StartsText(std::string_view SubText, std::string_view Text) {
  return Text.size() >= SubText.size() && SameText(Text.substr(0, SubText.size()), SubText);
}

bool EndsText(std::string_view SubText, std::string_view Text) {
  return Text.size() >= SubText.size() && SameText(Text.substr(Text.size() - SubText.size()), SubText);
}

bool ContainsText(std::string_view Text, std::string_view SubText) {
  return UpperCase(Text).find(UpperCase(SubText)) != std::string::npos;
}

// ---- Code page 1252 ------------------------------------------------------------------------------

namespace {

// Code points of 0x80..0x9F; the rest of the page equals its Latin-1 code point.
const char32_t Cp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

void AppendUtf8(std::string& Out, char32_t C) {
  if (C < 0x80) {
    Out += static_cast<char>(C);
  } else if (C < 0x800) {
    Out += static_cast<char>(0xC0 | (C >> 6));
    Out += static_cast<char>(0x80 | (C & 0x3F));
  } else if (C < 0x10000) {
    Out += static_cast<char>(0xE0 | (C >> 12));
    Out += static_cast<char>(0x80 | ((C >> 6) & 0x3F));
    Out += static_cast<char>(0x80 | (C & 0x3F));
  } else {
    Out += static_cast<char>(0xF0 | (C >> 18));
    Out += static_cast<char>(0x80 | ((C >> 12) & 0x3F));
    Out += static_cast<char>(0x80 | ((C >> 6) & 0x3F));
    Out += static_cast<char>(0x80 | (C & 0x3F));
  }
}

char CodePointToAnsi(char32_t C) {
  if (C < 0x80 || (C >= 0xA0 && C <= 0xFF)) return static_cast<char>(C);
  for (int I = 0; I < 32; ++I)
    if (Cp1252High[I] == C) return static_cast<char>(0x80 + I);
  return '?';
}

}  // namespace

std::string AnsiToUtf8(std::string_view Ansi) {
  std::string Out;
  Out.reserve(Ansi.size());
  for (char Ch : Ansi) {
    auto B = static_cast<unsigned char>(Ch);
    AppendUtf8(Out, (B >= 0x80 && B < 0xA0) ? Cp1252High[B - 0x80] : char32_t(B));
  }
  return Out;
}

std::string Utf8ToAnsi(std::string_view Utf8) {
  std::string Out;
  Out.reserve(Utf8.size());
  size_t I = 0;
  const size_t N = Utf8.size();
  while (I < N) {
    auto B = static_cast<unsigned char>(Utf8[I]);
    if (B < 0x80) {
      Out += static_cast<char>(B);
      ++I;
      continue;
    }
    int Len = (B & 0xE0) == 0xC0 ? 2 : (B & 0xF0) == 0xE0 ? 3 : (B & 0xF8) == 0xF0 ? 4 : 0;
    char32_t C = Len == 2 ? (B & 0x1F) : Len == 3 ? (B & 0x0F) : (B & 0x07);
    bool Ok = Len != 0 && I + size_t(Len) <= N;
    for (int K = 1; Ok && K < Len; ++K) {
      auto Next = static_cast<unsigned char>(Utf8[I + size_t(K)]);
      if ((Next & 0xC0) != 0x80) Ok = false;
      C = (C << 6) | (Next & 0x3F);
    }
    // Overlong forms, surrogates and values past U+10FFFF are malformed.
    if (Ok && ((Len == 2 && C < 0x80) || (Len == 3 && C < 0x800) || (Len == 4 && C < 0x10000) ||
               (C >= 0xD800 && C <= 0xDFFF) || C > 0x10FFFF))
      Ok = false;
    if (!Ok) {
      Out += '?';
      ++I;
      continue;
    }
    Out += CodePointToAnsi(C);
    I += size_t(Len);
  }
  return Out;
}

// ---- File names ---------------------------------------------------------------------------------

std::string IncludeTrailingPathDelimiter(std::string_view S) {
  std::string Out(S);
  if (Out.empty() || Out.back() != PathDelim) Out += PathDelim;
  return Out;
}

std::string ExcludeTrailingPathDelimiter(std::string_view S) {
  std::string Out(S);
  if (Out.size() > 1 && Out.back() == PathDelim) Out.pop_back();
  return Out;
}

std::string ExtractFilePath(std::string_view FileName) {
  size_t P = FileName.rfind(PathDelim);
  return P == std::string_view::npos ? std::string() : std::string(FileName.substr(0, P + 1));
}

std::string ExtractFileDir(std::string_view FileName) {
  size_t P = FileName.rfind(PathDelim);
  if (P == std::string_view::npos) return std::string();
  if (P == 0) return "/";
  return std::string(FileName.substr(0, P));
}

std::string ExtractFileName(std::string_view FileName) {
  size_t P = FileName.rfind(PathDelim);
  return std::string(P == std::string_view::npos ? FileName : FileName.substr(P + 1));
}

std::string ExtractFileExt(std::string_view FileName) {
  size_t P = FileName.find_last_of("./");
  if (P == std::string_view::npos || FileName[P] != '.') return std::string();
  return std::string(FileName.substr(P));
}

std::string ChangeFileExt(std::string_view FileName, std::string_view Extension) {
  size_t P = FileName.find_last_of("./");
  std::string Base(
      (P == std::string_view::npos || FileName[P] != '.') ? FileName : FileName.substr(0, P));
  return Base + std::string(Extension);
}

}  // namespace SysUtils
