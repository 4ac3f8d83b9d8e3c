/*
 * Converts between text and integers, floats, currency amounts and dates, and also handles string
 * comparison and quoting, code page 1252 to UTF-8 transcoding, and file-name splitting. Parsers
 * come in pairs: a Try function reports failure by returning false and leaves its output
 * untouched, and a throwing variant wraps it and raises EConvertError. Number formatting first
 * turns a double or Currency into a TDecimal digit string. FormatDecimal then picks a pattern
 * section, rounds with RoundDigits, and lays the digits into placeholders with RenderSection. Date
 * patterns are expanded recursively by TDateTimeFormatter. The overloads without a settings
 * argument and the date/time scanners all read the single shared object returned by
 * FormatSettings().
 */
#include "VEXAShared/RTL/SysUtils.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <vector>

#include "VEXAShared/RTL/DateUtils.h"

namespace SysUtils {

// Returns at once when Cond holds; otherwise throws EAssertionFailed. An empty Msg falls back to a
// default text, and a non-empty Unit is appended in parentheses, so Assert(false, "x", "U") throws
// with "x (U)".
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

// Throws unconditionally, so a call never returns normally.
void Abort() {
  throw EAbort("Operation aborted");
}

// ---- Conversions --------------------------------------------------------------------------------

namespace {

// Marked noreturn so callers can use V after the call without a path that returns uninitialized
// data; the message quotes the input exactly as given, untrimmed.
[[noreturn]] void RaiseInvalidInteger(std::string_view S) {
  throw EConvertError("'" + std::string(S) + "' is not a valid integer value");
}

[[noreturn]] void RaiseInvalidFloat(std::string_view S) {
  throw EConvertError("'" + std::string(S) + "' is not a valid floating point value");
}

// Strict reader: an optional sign followed only by ASCII digits. Blanks, an empty string or a bare
// sign all fail, and Value is written only on success.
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
  // A negative number may reach one more than the positive maximum, so the minimum int64 value
  // parses without overflow.
  const uint64_t Limit = Negative ? uint64_t(std::numeric_limits<int64_t>::max()) + 1
                                  : uint64_t(std::numeric_limits<int64_t>::max());
  for (; Pos < S.size(); ++Pos) {
    char C = S[Pos];
    if (C < '0' || C > '9') return false;
    unsigned D = unsigned(C - '0');
    // Acc * 10 + D stays within Limit exactly when Acc <= (Limit - D) / 10 under integer division.
    // For positives, Acc = 922337203685477580 with D = 8 gives a bound of 922337203685477579 and
    // fails, while D = 7 gives a bound of ...580 and yields the maximum.
    if (Acc > (Limit - D) / 10) return false;
    Acc = Acc * 10 + D;
  }
  // The unsigned subtraction wraps modulo 2^64, so the cast back gives -Acc, including the minimum
  // value when Acc is 2^63.
  Value = Negative ? static_cast<int64_t>(0 - Acc) : static_cast<int64_t>(Acc);
  return true;
}

// Treats every byte up to and including space as blank, control characters too. The unsigned cast
// keeps bytes 0x80 and above from counting as blank.
bool IsBlank(char C) {
  return static_cast<unsigned char>(C) <= ' ';
}

// Only ASCII letters change; every other byte, including those at 0x80 and above, passes through
// unchanged.
char UpChar(char C) {
  return (C >= 'a' && C <= 'z') ? char(C - 32) : C;
}
char LowChar(char C) {
  return (C >= 'A' && C <= 'Z') ? char(C + 32) : C;
}

}  // namespace

// Plain decimal via std::to_string, without digit grouping.
std::string IntToStr(int64_t Value) {
  return std::to_string(Value);
}

// Same grammar as ParseInt64, so surrounding spaces make it fail.
bool TryStrToInt64(std::string_view S, int64_t& Value) {
  return ParseInt64(S, Value);
}

// Parses at 64 bits first and then range-checks, so "2147483648" is rejected cleanly instead of
// wrapping.
bool TryStrToInt(std::string_view S, int& Value) {
  int64_t V;
  if (!ParseInt64(S, V) || V < std::numeric_limits<int>::min() || V > std::numeric_limits<int>::max())
    return false;
  Value = static_cast<int>(V);
  return true;
}

// The error text quotes the original S, even when it was empty.
int StrToInt(std::string_view S) {
  int V;
  if (!TryStrToInt(S, V)) RaiseInvalidInteger(S);
  return V;
}

// Any failure, including out-of-range values, yields Default.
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

// Trims blanks, then checks the grammar by hand before calling strtod. This keeps strtod's wider
// syntax, such as hex or infinity words, from being accepted. The decimal point here is always
// '.', not the settings' separator.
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
  // At least one mantissa digit is needed on either side of the point, so ".5" and "5." pass while
  // "." and "e5" fail.
  if (Digits == 0) return false;
  if (P < T.size() && (T[P] == 'E' || T[P] == 'e')) {
    ++P;
    if (P < T.size() && (T[P] == '+' || T[P] == '-')) ++P;
    size_t ExpDigits = 0;
    while (P < T.size() && T[P] >= '0' && T[P] <= '9') ++P, ++ExpDigits;
    if (ExpDigits == 0) return false;
  }
  if (P != T.size()) return false;
  // strtod needs a NUL-terminated buffer, which a string_view does not guarantee.
  std::string Copy(T);
  errno = 0;
  char* End = nullptr;
  double V = std::strtod(Copy.c_str(), &End);
  if (End != Copy.c_str() + Copy.size()) return false;
  // Overflow to infinity is rejected; underflow that sets ERANGE with a finite result is still
  // accepted.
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

// Prints 15 significant digits with trailing zeros dropped. Fixed notation is used for decimal
// exponents from -4 to 14, otherwise scientific with "E". Negative zero prints as "0".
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
  // The %e text is d.ddd...e±XX, so this joins the leading digit with the digits after the point
  // at index 2. For 1234.5 that is "123450000000000", which becomes "12345" with Exp 3.
  std::string Digits = Text.substr(0, 1) + Text.substr(2, EPos - 2);
  while (Digits.size() > 1 && Digits.back() == '0') Digits.pop_back();
  std::string Out;
  if (Exp >= 15 || Exp < -4) {
    Out = Digits.substr(0, 1);
    if (Digits.size() > 1) Out += "." + Digits.substr(1);
    Out += "E" + std::to_string(Exp);
  } else if (Exp < 0) {
    // Exp -3 gives "0." followed by two zeros and the digits, so 0.001 becomes "0.001".
    Out = "0." + std::string(size_t(-Exp - 1), '0') + Digits;
  } else {
    size_t IntLen = size_t(Exp) + 1;
    // When the digits run out before the point, zeros are padded: 100 has Digits "1" and Exp 2,
    // giving "100". 1234.5 has IntLen 4 and splits into "1234.5".
    if (Digits.size() <= IntLen) {
      Out = Digits + std::string(IntLen - Digits.size(), '0');
    } else {
      Out = Digits.substr(0, IntLen) + "." + Digits.substr(IntLen);
    }
  }
  return Negative ? "-" + Out : Out;
}

// Takes the low Bytes*2 nibbles and drops higher bits. When Bytes is positive it strips leading
// zeros but keeps at least one digit, then left-pads to Digits. Bits 0x1F with Bytes 2 and Digits
// 4 go "001F" to "1F" to "001F".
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
  // Doubles each embedded quote and wraps the result, so it's becomes 'it''s' with the single
  // quote.
  std::string Out(1, Quote);
  for (char C : S) {
    Out += C;
    if (C == Quote) Out += C;
  }
  Out += Quote;
  return Out;
}

std::string QuotedStr(std::string_view S) {
  return AnsiQuotedStr(S, '\'');
}

// Expects the opening quote at Pos; if it is absent, returns empty and leaves Pos unchanged.
// Doubled quotes collapse to one, and Pos ends just past the closing quote. An unterminated string
// returns the rest with Pos at the end.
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

// Dequotes only when the whole input is one quoted string. 'a''b' gives a'b, but 'a'b' stops
// before the end and comes back unchanged.
std::string AnsiDequotedStr(std::string_view S, char Quote) {
  if (S.size() < 2 || S.front() != Quote || S.back() != Quote) return std::string(S);
  size_t Pos = 0;
  std::string Out = AnsiExtractQuotedStr(S, Pos, Quote);
  return Pos == S.size() ? Out : std::string(S);
}

// Blanks are any byte up to space, the same rule TryStrToFloat uses.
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

// ASCII-only mapping; code page bytes such as accented letters keep their case.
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

// Compares the ASCII uppercase forms byte by byte and returns the raw difference on a mismatch, so
// "a" against "c" gives -2. A prefix only ever yields -1, 0 or 1 from the length test.
int CompareText(std::string_view A, std::string_view B) {
  size_t N = std::min(A.size(), B.size());
  for (size_t I = 0; I < N; ++I) {
    int CA = static_cast<unsigned char>(UpChar(A[I]));
    int CB = static_cast<unsigned char>(UpChar(B[I]));
    if (CA != CB) return CA - CB;
  }
  return A.size() < B.size() ? -1 : (A.size() > B.size() ? 1 : 0);
}

// Clamps std::string_view::compare to -1, 0 or 1, unlike CompareText.
int CompareStr(std::string_view A, std::string_view B) {
  int R = A.compare(B);
  return R < 0 ? -1 : (R > 0 ? 1 : 0);
}

// The length test first skips the character loop for strings of different length.
bool SameText(std::string_view A, std::string_view B) {
  return A.size() == B.size() && CompareText(A, B) == 0;
}
bool SameStr(std::string_view A, std::string_view B) {
  return A == B;
}

std::string StringReplace(std::string_view S, std::string_view OldPattern, std::string_view NewPattern,
                          TReplaceFlags Flags) {
  // An empty pattern would match everywhere, so the input is returned unchanged.
  if (OldPattern.empty()) return std::string(S);
  // Matching runs on uppercased copies, but text is copied from the original S. This works because
  // UpperCase keeps every byte at its position.
  std::string Haystack = (Flags & rfIgnoreCase) ? UpperCase(S) : std::string(S);
  std::string Needle = (Flags & rfIgnoreCase) ? UpperCase(OldPattern) : std::string(OldPattern);
  std::string Out;
  size_t From = 0;
  while (true) {
    size_t At = Haystack.find(Needle, From);
    if (At == std::string::npos) break;
    Out.append(S.substr(From, At - From));
    Out.append(NewPattern);
    // Searching resumes after the match, so matches never overlap and inserted text is never
    // rescanned.
    From = At + Needle.size();
    if (!(Flags & rfReplaceAll)) break;
  }
  Out.append(S.substr(From));
  return Out;
}

// The argument order puts SubText first, the reverse of ContainsText.
bool StartsText(std::string_view SubText, std::string_view Text) {
  return Text.size() >= SubText.size() && SameText(Text.substr(0, SubText.size()), SubText);
}

bool EndsText(std::string_view SubText, std::string_view Text) {
  return Text.size() >= SubText.size() && SameText(Text.substr(Text.size() - SubText.size()), SubText);
}

// Uppercases both strings fully; an empty SubText is always found.
bool ContainsText(std::string_view Text, std::string_view SubText) {
  return UpperCase(Text).find(UpperCase(SubText)) != std::string::npos;
}

// ---- Code page 1252 ------------------------------------------------------------------------------

void AppendUtf8(std::string& Out, char32_t C) {
  // Picks the 1- to 4-byte form by magnitude; for example, U+00E9 is below 0x800 and becomes the
  // two bytes C3 A9.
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

namespace {

// Code points of 0x80..0x9F; the rest of the page equals its Latin-1 code point.
const char32_t Cp1252High[32] = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                 0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                                 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};


// ASCII and 0xA0..0xFF map to themselves; other code points go through a linear search of
// Cp1252High. Anything not found becomes '?'.
char CodePointToAnsi(char32_t C) {
  if (C < 0x80 || (C >= 0xA0 && C <= 0xFF)) return static_cast<char>(C);
  for (int I = 0; I < 32; ++I)
    if (Cp1252High[I] == C) return static_cast<char>(0x80 + I);
  return '?';
}

}  // namespace

// The reservation is only a lower bound, since each byte at 0x80 or above expands to two or three
// UTF-8 bytes.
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
    // A stray continuation byte (10xxxxxx) or a byte of F8 or above as lead gets Len 0 and fails;
    // for those, C is computed but never used.
    int Len = (B & 0xE0) == 0xC0 ? 2 : (B & 0xF0) == 0xE0 ? 3 : (B & 0xF8) == 0xF0 ? 4 : 0;
    char32_t C = Len == 2 ? (B & 0x1F) : Len == 3 ? (B & 0x0F) : (B & 0x07);
    bool Ok = Len != 0 && I + size_t(Len) <= N;
    for (int K = 1; Ok && K < Len; ++K) {
      auto Next = static_cast<unsigned char>(Utf8[I + size_t(K)]);
      if ((Next & 0xC0) != 0x80) Ok = false;
      // For C3 A9 this gives (0x03 << 6) | 0x29 = 0xE9, which CodePointToAnsi returns as the same
      // byte.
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
  // An empty string becomes a lone delimiter.
  std::string Out(S);
  if (Out.empty() || Out.back() != PathDelim) Out += PathDelim;
  return Out;
}

std::string ExcludeTrailingPathDelimiter(std::string_view S) {
  std::string Out(S);
  // The size test keeps a lone delimiter, so "/" stays "/".
  if (Out.size() > 1 && Out.back() == PathDelim) Out.pop_back();
  return Out;
}

// The result keeps the trailing delimiter, so "a/b.txt" gives "a/"; a bare name gives an empty
// string.
std::string ExtractFilePath(std::string_view FileName) {
  size_t P = FileName.rfind(PathDelim);
  return P == std::string_view::npos ? std::string() : std::string(FileName.substr(0, P + 1));
}

// Unlike ExtractFilePath this drops the delimiter, except that a name directly under the root
// returns "/".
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

// Searches for the last '.' or '/' so that a dot in a directory name is not taken as an extension.
// "d.x/f" has none, "f.tar.gz" gives ".gz", and ".cfg" alone gives ".cfg".
std::string ExtractFileExt(std::string_view FileName) {
  size_t P = FileName.find_last_of("./");
  if (P == std::string_view::npos || FileName[P] != '.') return std::string();
  return std::string(FileName.substr(P));
}

// Extension is appended as given, so it should carry its own dot: "a/b.txt" with ".bak" gives
// "a/b.bak", and "a/b" gives the same.
std::string ChangeFileExt(std::string_view FileName, std::string_view Extension) {
  size_t P = FileName.find_last_of("./");
  std::string Base((P == std::string_view::npos || FileName[P] != '.') ? FileName : FileName.substr(0, P));
  return Base + std::string(Extension);
}

}  // namespace SysUtils

// ---- Format settings and formatting -------------------------------------------------------------

namespace SysUtils {

using System::Currency;
using System::TDateTime;

// One function-local static instance, created on first call. It is returned by non-const
// reference, so edits change every default-settings overload and the date/time scanners.
TFormatSettings& FormatSettings() {
  static TFormatSettings Settings;
  return Settings;
}

namespace {

// Pos must not exceed S.size(), because the unsigned subtraction assumes it.
bool StartsWithNoCase(std::string_view S, size_t Pos, std::string_view What) {
  return S.size() - Pos >= What.size() && SameText(S.substr(Pos, What.size()), What);
}

// Pads with zeros to at least Digits; longer numbers are never cut, so Padded(2024, 2) stays
// "2024".
std::string Padded(int Value, int Digits) {
  std::string S = std::to_string(Value);
  if (static_cast<int>(S.size()) < Digits) S.insert(0, size_t(Digits) - S.size(), '0');
  return S;
}

// Expands one date/time pattern; nested ddddd/dddddd/c/t patterns go at most two levels deep.
class TDateTimeFormatter {
 public:
  // Decodes the value once, and every token reads these fields. Settings is held by reference and
  // must outlive the formatter.
  TDateTimeFormatter(TDateTime Value, const TFormatSettings& Settings) : FSettings(Settings) {
    DateUtils::DecodeDateTime(Value, FYear, FMonth, FDay, FHour, FMin, FSec, FMSec);
    FDow = DateUtils::DayOfWeek(Value);
  }

  // FLevel counts nested Append calls, so a settings pattern that refers to another pattern
  // expands once and any deeper reference produces nothing.
  void Append(std::string_view F) {
    if (FLevel >= 2) return;
    ++FLevel;
    // Remembers the last letter seen, so in "hh:mm" the M after an H group means minutes;
    // non-letters such as ':' do not reset it.
    char LastToken = ' ';
    // Local to each Append call, set either by the lookahead at an hour token or by a marker
    // already passed.
    bool Use12HourClock = false;
    size_t I = 0;
    while (I < F.size()) {
      char Starter = F[I++];
      // Letters match case-insensitively through Token. Starter keeps the original case, so
      // GetCount counts only exact repeats and "Dd" is two one-letter runs.
      char Token = (Starter >= 'a' && Starter <= 'z') ? char(Starter - 32) : Starter;
      if (Token >= 'A' && Token <= 'Z') {
        if (Token == 'M' && LastToken == 'H') Token = 'N';
        LastToken = Token;
      }
      // Consumes the rest of the run and returns its length, including the starter.
      auto GetCount = [&] {
        int Count = 1;
        while (I < F.size() && F[I] == Starter) ++I, ++Count;
        return Count;
      };
      switch (Token) {
        case 'Y': {
          int Count = GetCount();
          // One or two Y letters give a two-digit year; three or more give four digits.
          FOut += Count <= 2 ? Padded(FYear % 100, 2) : Padded(FYear, 4);
          break;
        }
        case 'M': {
          int Count = GetCount();
          // "m" is unpadded, "mm" two digits, "mmm" the short name, four or more the long name;
          // FMonth indexes from 1.
          if (Count <= 2)
            FOut += Padded(FMonth, Count);
          else if (Count == 3)
            FOut += FSettings.ShortMonthNames[size_t(FMonth - 1)];
          else
            FOut += FSettings.LongMonthNames[size_t(FMonth - 1)];
          break;
        }
        case 'D': {
          int Count = GetCount();
          // ddd and dddd index the names with FDow - 1, so DayOfWeek is used as 1-based. ddddd
          // expands the short date pattern, and six or more expand the long one.
          if (Count <= 2)
            FOut += Padded(FDay, Count);
          else if (Count == 3)
            FOut += FSettings.ShortDayNames[size_t(FDow - 1)];
          else if (Count == 4)
            FOut += FSettings.LongDayNames[size_t(FDow - 1)];
          else if (Count == 5)
            Append(FSettings.ShortDateFormat);
          else
            Append(FSettings.LongDateFormat);
          break;
        }
        case 'H': {
          int Count = GetCount();
          // The clock is 12-hour when an AM/PM marker follows before the next hour.
          bool BetweenQuotes = false;
          // Scanning stops at the next hour letter, so a marker belonging to a later hour is not
          // claimed. Quoted text is skipped.
          for (size_t P = I; P < F.size(); ++P) {
            char C = F[P];
            if ((C == 'A' || C == 'a') && !BetweenQuotes) {
              if (StartsWithNoCase(F, P, "AM/PM") || StartsWithNoCase(F, P, "A/P") ||
                  StartsWithNoCase(F, P, "AMPM"))
                Use12HourClock = true;
              break;
            }
            if (C == 'H' || C == 'h') break;
            if (C == '\'' || C == '"') BetweenQuotes = !BetweenQuotes;
          }
          int H = FHour;
          // On the 12-hour clock, hour 0 shows as 12 and 13..23 as 1..11, so 00:30 with "hh:nn
          // AM/PM" gives "12:30 AM".
          if (Use12HourClock) {
            if (H == 0)
              H = 12;
            else if (H > 12)
              H -= 12;
          }
          // Counts above two are treated as two; a single h is unpadded.
          FOut += Padded(H, std::min(Count, 2));
          break;
        }
        case 'N':
          FOut += Padded(FMin, std::min(GetCount(), 2));
          break;
        case 'S':
          FOut += Padded(FSec, std::min(GetCount(), 2));
          break;
        // Milliseconds take up to three digits; a single z is unpadded.
        case 'Z':
          FOut += Padded(FMSec, std::min(GetCount(), 3));
          break;
        case 'T':
          // A single t expands the short time pattern; longer runs expand the long one.
          Append(GetCount() == 1 ? FSettings.ShortTimeFormat : FSettings.LongTimeFormat);
          break;
        case 'A': {
          size_t P = I - 1;
          if (StartsWithNoCase(F, P, "AM/PM")) {
            // Copies the marker's own half from the pattern, so "am/pm" prints "pm" in lowercase
            // for afternoon hours.
            FOut += F.substr(FHour >= 12 ? P + 3 : P, 2);
            I = P + 5;
            Use12HourClock = true;
          } else if (StartsWithNoCase(F, P, "A/P")) {
            FOut += F.substr(FHour >= 12 ? P + 2 : P, 1);
            I = P + 3;
            Use12HourClock = true;
          } else if (StartsWithNoCase(F, P, "AMPM")) {
            FOut += FHour < 12 ? FSettings.TimeAMString : FSettings.TimePMString;
            I = P + 4;
            Use12HourClock = true;
          } else if (StartsWithNoCase(F, P, "AAAA")) {
            FOut += FSettings.LongDayNames[size_t(FDow - 1)];
            I = P + 4;
          } else if (StartsWithNoCase(F, P, "AAA")) {
            FOut += FSettings.ShortDayNames[size_t(FDow - 1)];
            I = P + 3;
          } else {
            // An 'A' not starting any marker is written as typed.
            FOut += Starter;
          }
          break;
        }
        case 'C':
          GetCount();
          Append(FSettings.ShortDateFormat);
          // The time is added only when hours, minutes or seconds are non-zero; milliseconds alone
          // do not count.
          if (FHour != 0 || FMin != 0 || FSec != 0) {
            FOut += ' ';
            Append(FSettings.LongTimeFormat);
          }
          break;
        case '/':
          // A separator of '\0' means the '/' or ':' in the pattern outputs nothing.
          if (FSettings.DateSeparator != '\0') FOut += FSettings.DateSeparator;
          break;
        case ':':
          if (FSettings.TimeSeparator != '\0') FOut += FSettings.TimeSeparator;
          break;
        case '\'':
        case '"': {
          // Text up to the matching quote of the same kind is copied literally; an unterminated
          // quote runs to the end.
          size_t End = F.find(Starter, I);
          if (End == std::string_view::npos) End = F.size();
          FOut += F.substr(I, End - I);
          I = End < F.size() ? End + 1 : End;
          break;
        }
        default:
          // Any other character, including letters with no meaning here, is copied unchanged.
          FOut += Starter;
      }
    }
    --FLevel;
  }

  // Returned by reference so FormatDateTime can move the text out.
  std::string& Result() { return FOut; }

 private:
  const TFormatSettings& FSettings;
  int FYear, FMonth, FDay, FHour, FMin, FSec, FMSec, FDow;
  // Starts at zero; Append raises it on entry and lowers it on exit.
  int FLevel = 0;
  std::string FOut;
};

// A decimal number: 0.Digits x 10^Exponent; Digits has no leading or trailing zeros and is empty
// for zero.
struct TDecimal {
  bool Negative = false;
  std::string Digits;
  // With Digits "12345" and Exponent 3 the value is 0.12345 x 10^3 = 123.45.
  int Exponent = 0;
  bool Special = false;  // NaN or infinity: Digits holds the text
};

// Removing each leading zero lowers the exponent by one, so "00123" with exponent 5 becomes "123"
// with exponent 3. Trailing zeros drop without changing the value, and all zeros become the
// canonical empty zero.
void Normalize(TDecimal& D) {
  size_t Lead = D.Digits.find_first_not_of('0');
  if (Lead == std::string::npos) {
    D.Digits.clear();
    D.Exponent = 0;
    return;
  }
  D.Digits.erase(0, Lead);
  D.Exponent -= static_cast<int>(Lead);
  while (!D.Digits.empty() && D.Digits.back() == '0') D.Digits.pop_back();
}

TDecimal DecimalOfDouble(double Value) {
  TDecimal D;
  if (std::isnan(Value) || std::isinf(Value)) {
    D.Special = true;
    D.Digits = std::isnan(Value) ? "NAN" : (Value < 0 ? "-INF" : "INF");
    return D;
  }
  // signbit also sees negative zero, which the next branch resets so zero never carries a sign.
  D.Negative = std::signbit(Value);
  if (Value == 0) {
    D.Negative = false;
    return D;
  }
  char Buf[64];
  std::snprintf(Buf, sizeof Buf, "%.14e", std::fabs(Value));  // 15 significant digits
  std::string_view Text(Buf);
  size_t EPos = Text.find('e');
  D.Digits = std::string(Text.substr(0, 1)) + std::string(Text.substr(2, EPos - 2));
  // %e gives d.ddd x 10^e while TDecimal needs 0.dddd x 10^(e+1). 1234.5 gives "123450000000000"
  // with exponent 4, normalized to "12345".
  D.Exponent = std::atoi(Buf + EPos + 1) + 1;
  Normalize(D);
  return D;
}

TDecimal DecimalOfCurrency(Currency Value) {
  TDecimal D;
  // Raw is read as the amount scaled by 10^4, which is why the exponent is the digit count minus
  // four. Raw 12345 gives "12345" with exponent 1, that is 1.2345.
  int64_t Raw = Value.Raw();
  D.Negative = Raw < 0;
  // A 128-bit type lets the most negative int64 be negated without overflow.
  unsigned __int128 Abs = Raw < 0 ? -static_cast<__int128>(Raw) : Raw;
  std::string Text;
  do {
    Text.insert(Text.begin(), char('0' + int(Abs % 10)));
    Abs /= 10;
  } while (Abs != 0);
  D.Digits = Text;
  D.Exponent = static_cast<int>(Text.size()) - 4;
  Normalize(D);
  if (D.Digits.empty()) D.Negative = false;
  return D;
}

// Keeps KeepDigits significant digits, rounding half away from zero.
void RoundDigits(TDecimal& D, int KeepDigits) {
  // KeepDigits may be zero or negative when it comes from Exponent plus fraction places. Negative
  // values round to zero. Zero still rounds on the first digit: 0.0096 with two places has Digits
  // "96" and Exponent -2, keeps none, and becomes "1" with Exponent -1, which is 0.01.
  if (D.Digits.empty() || KeepDigits >= static_cast<int>(D.Digits.size())) return;
  if (KeepDigits < 0) {
    D.Digits.clear();
    D.Exponent = 0;
    return;
  }
  bool Up = D.Digits[size_t(KeepDigits)] >= '5';
  D.Digits.resize(size_t(KeepDigits));
  if (Up) {
    int I = KeepDigits - 1;
    while (I >= 0 && D.Digits[size_t(I)] == '9') D.Digits[size_t(I--)] = '0';
    if (I >= 0) {
      ++D.Digits[size_t(I)];
    } else {
      D.Digits.insert(D.Digits.begin(), '1');
      ++D.Exponent;
    }
  }
  Normalize(D);
}

// Placeholder counts and minimum widths of one pattern section; the text view points into the
// caller's format string.
struct TSection {
  std::string_view Text;
  int IntPlaceholders = 0;
  int FracPlaceholders = 0;
  int MinIntDigits = 0;   // integer digits shown even when zero (from the first '0' on)
  int MinFracDigits = 0;  // fraction digits shown even when zero (up to the last '0')
  bool Thousands = false;
  bool Scientific = false;
};

// Splits on ';' outside quotes into at most three sections, the last holding any further ';'. The
// result always has at least one entry, and a trailing ';' yields an empty final section, which
// FormatDecimal treats as absent.
std::vector<std::string_view> SplitSections(std::string_view Format) {
  std::vector<std::string_view> Sections;
  size_t Start = 0, I = 0;
  while (I < Format.size()) {
    char C = Format[I];
    if (C == '"' || C == '\'') {
      size_t End = Format.find(C, I + 1);
      I = End == std::string_view::npos ? Format.size() : End + 1;
      continue;
    }
    if (C == ';') {
      Sections.push_back(Format.substr(Start, I - Start));
      Start = I + 1;
      if (Sections.size() == 2) break;  // the third section runs to the end
    }
    ++I;
  }
  Sections.push_back(Format.substr(std::min(Start, Format.size())));
  return Sections;
}

bool IsExponentAt(std::string_view S, size_t I) {
  return (S[I] == 'E' || S[I] == 'e') && I + 1 < S.size() && (S[I + 1] == '+' || S[I + 1] == '-');
}

// Placeholders '0' and '#' are numbered in order, and only the first '.' sets the point.
// "#,##0.0#" gives 4 integer and 2 fraction placeholders, MinIntDigits 1 (first zero at index 3)
// and MinFracDigits 1, with grouping on.
TSection ScanSection(std::string_view Text) {
  TSection Sec;
  Sec.Text = Text;
  bool SeenPoint = false;
  int Index = 0, FirstZero = -1, LastZero = -1, PointIndex = -1;
  for (size_t I = 0; I < Text.size(); ++I) {
    char C = Text[I];
    if (C == '"' || C == '\'') {
      size_t End = Text.find(C, I + 1);
      I = End == std::string_view::npos ? Text.size() : End;
      continue;
    }
    if (IsExponentAt(Text, I)) {
      Sec.Scientific = true;
      break;  // what follows is the exponent and trailing literals
    }
    if (C == '0' || C == '#') {
      if (C == '0') {
        if (FirstZero < 0) FirstZero = Index;
        LastZero = Index;
      }
      ++Index;
    } else if (C == '.' && !SeenPoint) {
      SeenPoint = true;
      PointIndex = Index;
    } else if (C == ',') {
      Sec.Thousands = true;
    }
  }
  if (PointIndex < 0) PointIndex = Index;
  Sec.IntPlaceholders = PointIndex;
  Sec.FracPlaceholders = Index - PointIndex;
  Sec.MinIntDigits = (FirstZero >= 0 && FirstZero < PointIndex) ? PointIndex - FirstZero : 0;
  Sec.MinFracDigits = (LastZero >= PointIndex) ? LastZero - PointIndex + 1 : 0;
  return Sec;
}

// Writes a rounded, non-negative decimal through one section.
std::string RenderSection(const TSection& Sec, const TDecimal& D, int Exp10,
                          const TFormatSettings& Settings) {
  // Integer and fraction digits of the value as they will be placed.
  std::string IntDigits, FracDigits;
  // With Digits "12345" and Exponent 2, the integer part is "12" and the fraction "345". Exponent
  // -1 with Digits "5" gives fraction "05", that is 0.05.
  if (!D.Digits.empty()) {
    int E = D.Exponent;
    if (E > 0) {
      IntDigits = D.Digits.substr(0, std::min<size_t>(size_t(E), D.Digits.size()));
      if (static_cast<int>(IntDigits.size()) < E) IntDigits.append(size_t(E) - IntDigits.size(), '0');
      if (static_cast<int>(D.Digits.size()) > E) FracDigits = D.Digits.substr(size_t(E));
    } else {
      FracDigits = std::string(size_t(-E), '0') + D.Digits;
    }
  }
  // Cutting is exact here because the caller already rounded to FracPlaceholders.
  if (static_cast<int>(FracDigits.size()) > Sec.FracPlaceholders)
    FracDigits.resize(size_t(Sec.FracPlaceholders));
  // Trailing zeros are dropped only beyond the last '0' placeholder, so '#' positions show no
  // padding.
  while (static_cast<int>(FracDigits.size()) > Sec.MinFracDigits && !FracDigits.empty() &&
         FracDigits.back() == '0')
    FracDigits.pop_back();
  if (static_cast<int>(FracDigits.size()) < Sec.MinFracDigits)
    FracDigits.append(size_t(Sec.MinFracDigits) - FracDigits.size(), '0');
  // A value below one under "0.00" gets its integer zero here.
  if (static_cast<int>(IntDigits.size()) < Sec.MinIntDigits)
    IntDigits.insert(0, size_t(Sec.MinIntDigits) - IntDigits.size(), '0');

  const int N = static_cast<int>(IntDigits.size());
  std::string Out;
  // A separator follows a digit whose place is 4, 7, 10 and so on, so "1234" becomes "1,234".
  auto PutIntDigit = [&](int Pos) {  // Pos counts from the decimal point: 1 is the units digit
    Out += IntDigits[size_t(N - Pos)];
    if (Sec.Thousands && Pos > 1 && (Pos - 1) % 3 == 0) Out += Settings.ThousandSeparator;
  };
  int Placeholder = 0;  // placeholders passed so far
  bool PointDone = false;
  const std::string_view T = Sec.Text;
  for (size_t I = 0; I < T.size(); ++I) {
    char C = T[I];
    if (C == '"' || C == '\'') {
      size_t End = T.find(C, I + 1);
      if (End == std::string_view::npos) End = T.size();
      Out.append(T.substr(I + 1, End - I - 1));
      I = End;
      continue;
    }
    if (Sec.Scientific && IsExponentAt(T, I)) {
      Out += C;
      bool PlusSign = T[I + 1] == '+';
      I += 2;
      int ExpDigits = 0;
      while (I < T.size() && T[I] == '0' && ExpDigits < 4) ++I, ++ExpDigits;
      --I;
      if (Exp10 < 0)
        Out += '-';
      else if (PlusSign)
        Out += '+';
      std::string ExpText = std::to_string(Exp10 < 0 ? -Exp10 : Exp10);
      if (static_cast<int>(ExpText.size()) < ExpDigits)
        ExpText.insert(0, size_t(ExpDigits) - ExpText.size(), '0');
      Out += ExpText;
      continue;
    }
    if (C == '0' || C == '#') {
      if (Placeholder < Sec.IntPlaceholders) {
        // Pos counts placeholders from the right. A placeholder left of the available digits
        // writes nothing, which is how a '#' suppresses a leading zero.
        int Pos = Sec.IntPlaceholders - Placeholder;
        if (Placeholder == 0)  // digits beyond the placeholders go before the first one
          for (int P = N; P > Pos; --P) PutIntDigit(P);
        if (Pos <= N) PutIntDigit(Pos);
      } else {
        int FracIndex = Placeholder - Sec.IntPlaceholders;
        if (FracIndex < static_cast<int>(FracDigits.size())) Out += FracDigits[size_t(FracIndex)];
      }
      ++Placeholder;
      continue;
    }
    if (C == '.') {
      if (!PointDone) {
        PointDone = true;
        // A pattern such as ".00" has no integer placeholders, so the integer digits are written
        // at the point instead.
        if (Sec.IntPlaceholders == 0 && Placeholder == 0)
          for (int P = N; P >= 1; --P) PutIntDigit(P);
        // The separator is written only when fraction digits remain, so "0.##" on 3 gives "3".
        if (!FracDigits.empty()) Out += Settings.DecimalSeparator;
      }
      continue;
    }
    // Grouping is driven by PutIntDigit, so a ',' itself outputs nothing.
    if (C == ',') continue;
    Out += C;
  }
  return Out;
}

std::string FormatDecimal(std::string_view Format, TDecimal D, const TFormatSettings& Settings) {
  if (D.Special) return D.Digits;
  std::vector<std::string_view> Sections = SplitSections(Format);
  auto Has = [&](size_t I) { return Sections.size() > I && !Sections[I].empty(); };
  // A negative value uses the second section when present, and that section supplies its own sign
  // text, so no '-' is added later.
  bool UseNegative = D.Negative && !D.Digits.empty() && Has(1);
  TSection Sec = ScanSection(Sections[UseNegative ? 1 : 0]);

  int Exp10 = 0;
  if (Sec.Scientific) {
    int Significant = Sec.IntPlaceholders + Sec.FracPlaceholders;
    // Scientific form rounds to the total placeholder count in significant digits, then moves the
    // point after IntPlaceholders digits. 12345 under "0.00E+00" keeps "123", Exp10 = 5 - 1 = 4,
    // and prints 1.23E+04.
    RoundDigits(D, Significant);
    if (!D.Digits.empty()) {
      Exp10 = D.Exponent - Sec.IntPlaceholders;
      D.Exponent = Sec.IntPlaceholders;
    }
  } else {
    // Fixed form keeps digits up to FracPlaceholders after the point: 1234.567 under "0.00" has
    // Exponent 4 and keeps 6 digits, giving 1234.57.
    RoundDigits(D, D.Exponent + Sec.FracPlaceholders);
  }

  // Rounding may empty the digits, so -0.001 under "0.00" prints "0.00" rather than "-0.00".
  if (D.Digits.empty()) {
    // Rounded to zero: the zero section, else the positive one, never a sign.
    TSection Zero = ScanSection(Has(2) ? Sections[2] : Sections[0]);
    return RenderSection(Zero, TDecimal{}, 0, Settings);
  }
  std::string Out = RenderSection(Sec, D, Exp10, Settings);
  // Without a negative section, the sign is prepended to the positive rendering.
  if (D.Negative && !UseNegative) Out.insert(Out.begin(), '-');
  return Out;
}

}  // namespace

// An empty format is treated as "c", a short date plus the long time when the time is non-zero.
std::string FormatDateTime(std::string_view Format, TDateTime Value, const TFormatSettings& Settings) {
  TDateTimeFormatter F(Value, Settings);
  F.Append(Format.empty() ? std::string_view("c") : Format);
  return std::move(F.Result());
}

std::string FormatDateTime(std::string_view Format, TDateTime Value) {
  return FormatDateTime(Format, Value, FormatSettings());
}

// "ddddd" expands the short date pattern alone.
std::string DateToStr(TDateTime Value) {
  return FormatDateTime("ddddd", Value);
}
// "tt" expands the long time pattern alone.
std::string TimeToStr(TDateTime Value) {
  return FormatDateTime("tt", Value);
}
std::string DateTimeToStr(TDateTime Value) {
  return FormatDateTime("c", Value);
}

// An empty format falls back to FloatToStr instead of pattern rendering.
std::string FormatFloat(std::string_view Format, double Value, const TFormatSettings& Settings) {
  if (Format.empty()) return FloatToStr(Value);
  return FormatDecimal(Format, DecimalOfDouble(Value), Settings);
}

std::string FormatFloat(std::string_view Format, double Value) {
  return FormatFloat(Format, Value, FormatSettings());
}

// An empty format falls back to CurrToStr.
std::string FormatCurr(std::string_view Format, Currency Value, const TFormatSettings& Settings) {
  if (Format.empty()) return CurrToStr(Value);
  return FormatDecimal(Format, DecimalOfCurrency(Value), Settings);
}

std::string FormatCurr(std::string_view Format, Currency Value) {
  return FormatCurr(Format, Value, FormatSettings());
}

std::string CurrToStr(Currency Value) {
  return Value.ToString();
}

// TryStrToFloat checks the grammar only. The amount is then re-read exactly from the text, so no
// binary rounding of the double reaches the currency.
bool TryStrToCurr(std::string_view S, Currency& Value) {
  std::string T = Trim(S);
  double Check;
  if (!TryStrToFloat(T, Check)) return false;
  // Exact decimal reading: mantissa digits and exponent, then scale to four decimals.
  size_t P = 0;
  bool Negative = false;
  if (P < T.size() && (T[P] == '+' || T[P] == '-')) Negative = T[P++] == '-';
  std::string Digits;
  int Exp = 0;  // value = Digits x 10^Exp
  bool Point = false;
  for (; P < T.size() && T[P] != 'E' && T[P] != 'e'; ++P) {
    if (T[P] == '.') {
      Point = true;
      continue;
    }
    Digits += T[P];
    if (Point) --Exp;
  }
  if (P < T.size()) Exp += std::atoi(T.c_str() + P + 1);
  TDecimal D;
  D.Digits = Digits;
  // Converts to 0.Digits form: "12.345" has Digits "12345" and Exp -3, so the exponent is 2.
  D.Exponent = static_cast<int>(Digits.size()) + Exp;
  Normalize(D);
  // Half to even at the fifth decimal.
  __int128 Raw = 0;
  // Keep is the number of digits up to the fourth decimal: 12.345 gives 6 and Raw 123450, that is
  // 12.3450.
  int Keep = D.Exponent + 4;
  // More than 19 digits cannot fit in an int64; the 128-bit accumulator holds these 19 without
  // overflow.
  if (Keep > 19) return false;
  for (int I = 0; I < Keep; ++I)
    Raw = Raw * 10 + (I < static_cast<int>(D.Digits.size()) ? D.Digits[size_t(I)] - '0' : 0);
  if (Keep >= 0 && Keep < static_cast<int>(D.Digits.size())) {
    char Next = D.Digits[size_t(Keep)];
    bool MoreAfter = D.Digits.find_first_not_of('0', size_t(Keep) + 1) != std::string::npos;
    // Half to even: "0.00015" keeps Raw 1, sees a lone 5 with Raw odd, and gives 2; "0.00005"
    // stays 0. A negative Keep leaves Raw 0.
    if (Next > '5' || (Next == '5' && (MoreAfter || (Raw % 2) != 0))) ++Raw;
  }
  if (Negative) Raw = -Raw;
  // The range is checked after the sign is applied, so the most negative raw value is accepted.
  if (Raw > std::numeric_limits<int64_t>::max() || Raw < std::numeric_limits<int64_t>::min()) return false;
  Value = Currency::FromRaw(static_cast<int64_t>(Raw));
  return true;
}

// Failure raises the floating point message, naming the original input.
Currency StrToCurr(std::string_view S) {
  Currency V;
  if (!TryStrToCurr(S, V)) RaiseInvalidFloat(S);
  return V;
}

// ---- Reading dates and times --------------------------------------------------------------------

namespace {

// Reads at most nine digits so Value cannot overflow an int. A tenth digit stays unread and makes
// the following separator or end check fail.
bool ReadNumber(std::string_view S, size_t& P, int& Value, int& Digits) {
  Digits = 0;
  Value = 0;
  while (P < S.size() && S[P] >= '0' && S[P] <= '9' && Digits < 9) {
    Value = Value * 10 + (S[P] - '0');
    ++P;
    ++Digits;
  }
  return Digits > 0;
}

// Skips only the space character, not the wider IsBlank set.
void SkipSpaces(std::string_view S, size_t& P) {
  while (P < S.size() && S[P] == ' ') ++P;
}

// Reads a date at P in the order of ShortDateFormat.
bool ScanDate(std::string_view S, size_t& P, TDateTime& Value) {
  // Reads the shared settings, not a passed-in object.
  const TFormatSettings& Fs = FormatSettings();
  // The order of day, month and year in the short date pattern.
  std::string Order;
  // Only the first appearance of each letter counts, so "dd/mm/yyyy" yields "DMY"; a pattern
  // lacking any of the three letters falls back to "MDY".
  for (char C : Fs.ShortDateFormat) {
    char U = UpChar(C);
    if ((U == 'D' || U == 'M' || U == 'Y') && Order.find(U) == std::string::npos) Order += U;
  }
  if (Order.size() != 3) Order = "MDY";
  int N[3] = {0, 0, 0}, Len[3] = {0, 0, 0};
  int Count = 0;
  SkipSpaces(S, P);
  for (; Count < 3; ++Count) {
    if (Count > 0) {
      // Fields must be joined by exactly DateSeparator; anything else ends the date after fewer
      // fields.
      if (P < S.size() && S[P] == Fs.DateSeparator)
        ++P;
      else
        break;
    }
    // A separator followed by no digits fails the whole date.
    if (!ReadNumber(S, P, N[Count], Len[Count])) return false;
  }
  int Year = 0, Month = 0, Day = 0, YearLen = 0;
  if (Count == 3) {
    for (int I = 0; I < 3; ++I) {
      if (Order[size_t(I)] == 'Y') Year = N[I], YearLen = Len[I];
      if (Order[size_t(I)] == 'M') Month = N[I];
      if (Order[size_t(I)] == 'D') Day = N[I];
    }
  } else if (Count == 2) {
    // Day and month in their pattern order, this year.
    std::string DM = Order;
    DM.erase(DM.find('Y'), 1);
    // For "DMY" the remaining order is "DM", so the first number is the day and the second the
    // month.
    Month = DM[0] == 'M' ? N[0] : N[1];
    Day = DM[0] == 'M' ? N[1] : N[0];
    Year = DateUtils::YearOf(DateUtils::Date());
    YearLen = 4;
  } else {
    return false;
  }
  // Years of one or two digits get the current century. With Window 50 and a current year ending
  // in 30, "80" becomes this century's 80, which exceeds Threshold + 99, so it moves back to the
  // previous century's 80.
  if (YearLen <= 2) {
    int CurrentYear = DateUtils::YearOf(DateUtils::Date());
    int Window = Fs.TwoDigitYearCenturyWindow;
    int Century = CurrentYear - CurrentYear % 100;
    Year += Century;
    if (Window > 0) {
      int Threshold = CurrentYear - Window;
      if (Year < Threshold) Year += 100;
      if (Year > Threshold + 99) Year -= 100;
    }
  }
  // Range checking of the assembled fields is left to TryEncodeDate, whose result is returned.
  return DateUtils::TryEncodeDate(Year, Month, Day, Value);
}

// Hours and minutes are required; seconds and then milliseconds after DecimalSeparator are
// optional. A millisecond field of up to three digits is scaled, so ".5" means 500.
bool ScanTime(std::string_view S, size_t& P, TDateTime& Value) {
  const TFormatSettings& Fs = FormatSettings();
  int H = 0, N = 0, Sec = 0, Ms = 0, Len;
  SkipSpaces(S, P);
  if (!ReadNumber(S, P, H, Len)) return false;
  if (P >= S.size() || S[P] != Fs.TimeSeparator) return false;
  ++P;
  if (!ReadNumber(S, P, N, Len)) return false;
  if (P < S.size() && S[P] == Fs.TimeSeparator) {
    ++P;
    if (!ReadNumber(S, P, Sec, Len)) return false;
    if (P < S.size() && S[P] == Fs.DecimalSeparator) {
      ++P;
      if (!ReadNumber(S, P, Ms, Len) || Len > 3) return false;
      for (; Len < 3; ++Len) Ms *= 10;
    }
  }
  SkipSpaces(S, P);
  auto Marker = [&](std::string_view Text) {
    if (!Text.empty() && StartsWithNoCase(S, P, Text)) {
      P += Text.size();
      return true;
    }
    return false;
  };
  // AM markers are tried first, and each list goes from longest to shortest: settings text, then
  // the two-letter form, then one letter. Empty settings strings are skipped.
  bool Am = Marker(Fs.TimeAMString) || Marker("AM") || Marker("A");
  bool Pm = !Am && (Marker(Fs.TimePMString) || Marker("PM") || Marker("P"));
  // With a marker the hour must be 1..12: 12 AM becomes 0 and 1:30 PM becomes 13:30.
  if (Am || Pm) {
    if (H < 1 || H > 12) return false;
    if (Am && H == 12) H = 0;
    if (Pm && H < 12) H += 12;
  }
  return DateUtils::TryEncodeTime(H, N, Sec, Ms, Value);
}

// P is taken by value, so the caller's position is unchanged; only spaces may follow.
bool AtEnd(std::string_view S, size_t P) {
  SkipSpaces(S, P);
  return P == S.size();
}

}  // namespace

// Value is written only when the whole string, apart from spaces, is one date.
bool TryStrToDate(std::string_view S, TDateTime& Value) {
  size_t P = 0;
  TDateTime V;
  if (!ScanDate(S, P, V) || !AtEnd(S, P)) return false;
  Value = V;
  return true;
}

bool TryStrToTime(std::string_view S, TDateTime& Value) {
  size_t P = 0;
  TDateTime V;
  if (!ScanTime(S, P, V) || !AtEnd(S, P)) return false;
  Value = V;
  return true;
}

// When no date starts the string, parsing restarts at position 0 as a time alone, so "12:30" reads
// as a time. The time part after a date is optional and stays 0 (midnight) when absent.
bool TryStrToDateTime(std::string_view S, TDateTime& Value) {
  size_t P = 0;
  TDateTime D, T = 0;
  if (!ScanDate(S, P, D)) return TryStrToTime(S, Value);
  // Text after the date must be a time; anything else fails.
  if (!AtEnd(S, P) && !ScanTime(S, P, T)) return false;
  if (!AtEnd(S, P)) return false;
  Value = DateUtils::ComposeDateTime(D, T);
  return true;
}

TDateTime StrToDate(std::string_view S) {
  TDateTime V;
  // Error texts quote the input exactly as given.
  if (!TryStrToDate(S, V)) throw EConvertError("'" + std::string(S) + "' is not a valid date");
  return V;
}

TDateTime StrToTime(std::string_view S) {
  TDateTime V;
  if (!TryStrToTime(S, V)) throw EConvertError("'" + std::string(S) + "' is not a valid time");
  return V;
}

TDateTime StrToDateTime(std::string_view S) {
  TDateTime V;
  if (!TryStrToDateTime(S, V)) throw EConvertError("'" + std::string(S) + "' is not a valid date and time");
  return V;
}

}  // namespace SysUtils
