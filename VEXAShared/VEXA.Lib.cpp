/*
 * Holds the general helpers of VEXALib: UTF-8 character walking, wildcard matching, text shaping,
 * names and phone numbers, check digits, number and date arithmetic, GUID text, file and stream
 * handling, and questions about the process and the host. The text functions work on characters
 * decoded by CharAt and CharsOf, so counts and cuts are in characters and never split a UTF-8
 * sequence. Two pieces of process-wide state are kept in function-local statics: a command-line
 * override that SetCommandLine sets and CommandLine prefers, and a UI host that SetUIHost installs
 * and whose empty callbacks make the UI functions fall back to fixed answers. Platform, SysUtils
 * and DateUtils do the actual operating-system and calendar work.
 */
#include "VEXAShared/VEXA.Lib.h"

#include "VEXAShared/RTL/DateUtils.h"
#include "VEXAShared/RTL/Platform.h"
#include "VEXAShared/RTL/SysUtils.h"
#include "VEXAShared/RTL/Variants.h"
#include "VEXAShared/VEXA.Lib.Resources.h"
#include "VEXAShared/VEXA.PersistentObjects.h"

#include <fmt/format.h>
#include <fmt/printf.h>
#include <spdlog/spdlog.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>
#include <thread>

#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statvfs.h>

namespace VEXA::Lib {

namespace {

// The unit name passed to SysUtils::Assert.
constexpr const char* kUnit = "VEXA.Lib";

// ---- UTF-8 characters -----------------------------------------------------------------------------

// Byte length of the character at Pos and its code point. A byte that does not start well-formed
// UTF-8 (stray continuation, truncated or overlong sequence, surrogate) is a character of its own
// whose code is the byte's value, so no input is rejected and no byte is ever lost.
size_t CharAt(std::string_view S, size_t Pos, char32_t& Code) {
  // Pos must be less than S.size(); callers only pass positions inside the string.
  const auto B0 = static_cast<unsigned char>(S[Pos]);
  Code = B0;
  if (B0 < 0x80) return 1;
  size_t Len = 0;
  char32_t C = 0;
  char32_t Min = 0;
  if ((B0 & 0xE0) == 0xC0) {
    // The lead byte supplies its payload bits and the smallest code that is allowed to use this
    // length. For example, the bytes C3 A9 give 0x03 << 6 | 0x29 = 0xE9.
    Len = 2, C = B0 & 0x1F, Min = 0x80;
  } else if ((B0 & 0xF0) == 0xE0) {
    Len = 3, C = B0 & 0x0F, Min = 0x800;
  } else if ((B0 & 0xF8) == 0xF0) {
    Len = 4, C = B0 & 0x07, Min = 0x10000;
  } else {
    return 1;
  }
  // A sequence cut off by the end of the string gives up and returns only its lead byte.
  if (Pos + Len > S.size()) return 1;
  for (size_t I = 1; I < Len; ++I) {
    const auto B = static_cast<unsigned char>(S[Pos + I]);
    if ((B & 0xC0) != 0x80) return 1;
    C = (C << 6) | (B & 0x3F);
  }
  // An overlong form such as C0 80 decodes to 0, which is below Min 0x80, so it stays a single
  // byte with code 0xC0.
  if (C < Min || C > 0x10FFFF || (C >= 0xD800 && C <= 0xDFFF)) return 1;
  Code = C;
  return Len;
}

// One decoded character: its byte offset and byte length in the source, and its code point.
struct TChar {
  size_t Pos;
  size_t Len;
  char32_t Code;
};

// Every byte of S belongs to exactly one entry, so the sum of all Len values equals S.size().
std::vector<TChar> CharsOf(std::string_view S) {
  std::vector<TChar> Result;
  Result.reserve(S.size());
  for (size_t Pos = 0; Pos < S.size();) {
    char32_t Code = 0;
    const size_t Len = CharAt(S, Pos, Code);
    Result.push_back({Pos, Len, Code});
    Pos += Len;
  }
  return Result;
}

std::u32string CodesOf(std::string_view S) {
  std::u32string Result;
  for (const auto& C : CharsOf(S)) Result += C.Code;
  return Result;
}

size_t CharCount(std::string_view S) { return CharsOf(S).size(); }

// The first Count characters of S.
std::string_view HeadChars(std::string_view S, size_t Count) {
  const auto Chars = CharsOf(S);
  if (Count >= Chars.size()) return S;
  // Cuts at the byte offset of the first character not kept, for example Count 2 on a
  // three-character string ends before the third character's first byte.
  return S.substr(0, Chars[Count].Pos);
}

// Only A to Z and a to z change; letters outside ASCII keep their case, so case-insensitive
// matching treats them as distinct.
char32_t LowerAscii(char32_t C) { return C >= U'A' && C <= U'Z' ? C + 32 : C; }
char32_t UpperAscii(char32_t C) { return C >= U'a' && C <= U'z' ? C - 32 : C; }

// Copies each character's original bytes, not a re-encoding, so malformed bytes pass through
// unchanged when they are kept.
std::string KeepChars(std::string_view SomeStr, const std::u32string& Set, bool Keep) {
  std::string Result;
  for (const auto& C : CharsOf(SomeStr)) {
    if ((Set.find(C.Code) != std::u32string::npos) == Keep) Result.append(SomeStr.substr(C.Pos, C.Len));
  }
  return Result;
}

// ---- Wildcards --------------------------------------------------------------------------------------

struct TPatternToken {
  // A parsed pattern element. Literal uses Code, Set uses Ranges and Negate, and AnyRun never
  // matches by itself because the matcher handles it.
  enum TKind { Literal, AnyOne, AnyRun, Set } Kind = Literal;
  char32_t Code = 0;
  bool Negate = false;
  std::vector<std::pair<char32_t, char32_t>> Ranges;

  bool Matches(char32_t C) const {
    switch (Kind) {
      case Literal:
        return C == Code;
      case AnyOne:
        return true;
      case Set: {
        bool In = false;
        // Each range is inclusive; a single character is stored as a range from the character to
        // itself.
        for (const auto& R : Ranges) In = In || (R.first <= C && C <= R.second);
        return In != Negate;
      }
      case AnyRun:
        break;
    }
    return false;
  }
};

// False when a set is malformed: such a pattern matches nothing. With AllowSets false "[" is an
// ordinary character (file masks).
bool ParsePattern(const std::u32string& P, bool AllowSets, std::vector<TPatternToken>& Tokens) {
  for (size_t I = 0; I < P.size();) {
    TPatternToken T;
    const char32_t C = P[I];
    if (C == U'*') {
      T.Kind = TPatternToken::AnyRun;
      ++I;
    } else if (C == U'?') {
      T.Kind = TPatternToken::AnyOne;
      ++I;
    } else if (C == U'[' && AllowSets) {
      T.Kind = TPatternToken::Set;
      ++I;
      // A "^" right after "[" negates the set. "[^]" is rejected like "[]", because the set must
      // name at least one character.
      if (I < P.size() && P[I] == U'^') {
        T.Negate = true;
        ++I;
      }
      if (I >= P.size() || P[I] == U']') return false;
      while (I < P.size() && P[I] != U']') {
        // "a-c" is a range only when the character after "-" is not "]". So "[a-]" holds the two
        // characters "a" and "-".
        if (I + 2 < P.size() && P[I + 1] == U'-' && P[I + 2] != U']') {
          T.Ranges.emplace_back(P[I], P[I + 2]);
          I += 3;
        } else {
          T.Ranges.emplace_back(P[I], P[I]);
          ++I;
        }
      }
      // No closing "]" was found; such a pattern never matches anything.
      if (I >= P.size()) return false;
      ++I;  // the closing "]"
    } else {
      T.Code = C;
      ++I;
    }
    Tokens.push_back(std::move(T));
  }
  return true;
}

// Every token but "*" takes exactly one character, so one remembered "*" suffices: on a mismatch
// the last "*" takes one more character and matching resumes after it. Linear in practice,
// O(text x pattern) at worst, never exponential.
bool WildcardMatch(std::string_view Text, std::string_view Pattern, bool CaseSensitive, bool AllowSets) {
  // Both sides are decoded first, so "?" takes one whole character rather than one byte.
  std::u32string T = CodesOf(Text);
  std::u32string P = CodesOf(Pattern);
  if (!CaseSensitive) {
    for (auto& C : T) C = LowerAscii(C);
    for (auto& C : P) C = LowerAscii(C);
  }
  std::vector<TPatternToken> Tokens;
  if (!ParsePattern(P, AllowSets, Tokens)) return false;
  size_t Ti = 0, Pi = 0;
  size_t StarP = std::string::npos, StarT = 0;
  while (Ti < T.size()) {
    // Remembers where the last "*" stood and where in the text it started. It first tries to match
    // zero characters.
    if (Pi < Tokens.size() && Tokens[Pi].Kind == TPatternToken::AnyRun) {
      StarP = Pi++;
      StarT = Ti;
    } else if (Pi < Tokens.size() && Tokens[Pi].Matches(T[Ti])) {
      ++Pi;
      ++Ti;
    } else if (StarP != std::string::npos) {
      Pi = StarP + 1;
      Ti = ++StarT;
    } else {
      return false;
    }
  }
  while (Pi < Tokens.size() && Tokens[Pi].Kind == TPatternToken::AnyRun) ++Pi;
  return Pi == Tokens.size();
}

// ---- UTF-16 -----------------------------------------------------------------------------------------

std::string Utf16LeToUtf8(const std::string& Bytes) {
  std::string Out;
  // An odd last byte is not a whole unit and is ignored.
  const size_t Units = Bytes.size() / 2;
  auto Unit = [&Bytes](size_t I) {
    return static_cast<char32_t>(static_cast<unsigned char>(Bytes[2 * I]) |
                                 (static_cast<unsigned char>(Bytes[2 * I + 1]) << 8));
  };
  for (size_t I = 0; I < Units; ++I) {
    char32_t C = Unit(I);
    // A high surrogate followed by a low surrogate forms one code. D83D DE00 gives 0x10000 + (0x3D
    // << 10) + 0x200 = 0x1F600.
    if (C >= 0xD800 && C <= 0xDBFF && I + 1 < Units && Unit(I + 1) >= 0xDC00 && Unit(I + 1) <= 0xDFFF) {
      C = 0x10000 + ((C - 0xD800) << 10) + (Unit(I + 1) - 0xDC00);
      ++I;
    } else if (C >= 0xD800 && C <= 0xDFFF) {
      C = 0xFFFD;  // a lone surrogate has no UTF-8 form
    }
    SysUtils::AppendUtf8(Out, C);
  }
  return Out;
}

std::string Utf8ToUtf16Le(std::string_view S) {
  std::string Out;
  auto Put = [&Out](char32_t U) {
    Out += static_cast<char>(U & 0xFF);
    Out += static_cast<char>((U >> 8) & 0xFF);
  };
  for (const auto& C : CharsOf(S)) {
    // Codes above the basic plane become a surrogate pair. A malformed byte decoded as its own
    // value is written as one unit holding that value.
    if (C.Code >= 0x10000) {
      Put(0xD800 + ((C.Code - 0x10000) >> 10));
      Put(0xDC00 + ((C.Code - 0x10000) & 0x3FF));
    } else {
      Put(C.Code);
    }
  }
  return Out;
}

std::string ReadAllFromStart(Classes::TStream& Stream) {
  // Rewinds first, so the result is the whole stream wherever its position was.
  Stream.Seek(0, Classes::soBeginning);
  return Stream.ReadRest();
}

// ---- Operating-system questions the runtime layer does not answer yet ----------------------------

// Modification time of the entry itself (not of a symbolic link's target): seconds since 1970, -1
// when it does not exist.
int64_t LinkAge(const std::string& Path) {
  struct stat St {};
  if (::lstat(Path.c_str(), &St) != 0) return -1;
  return static_cast<int64_t>(St.st_mtime);
}

// Another process holds an advisory lock on the open file: the nearest thing Linux has to a file
// opened without sharing.
bool IsLockedByOthers(Platform::THandle Handle) {
  // Any failure to take the lock at once counts as locked. When the lock is taken it is released
  // immediately, so the check leaves no lock behind.
  if (::flock(Handle, LOCK_EX | LOCK_NB) != 0) return true;
  ::flock(Handle, LOCK_UN);
  return false;
}

// Free (for the caller) and total bytes of the file system holding Path; -1 when unknown.
int64_t FileSystemBytes(const std::string& Path, bool Free) {
  struct statvfs Vfs {};
  if (::statvfs(Path.c_str(), &Vfs) != 0) return -1;
  // f_bavail counts the blocks an unprivileged caller may use, f_blocks all blocks; f_frsize turns
  // blocks into bytes.
  const auto Blocks = Free ? Vfs.f_bavail : Vfs.f_blocks;
  return static_cast<int64_t>(Blocks) * static_cast<int64_t>(Vfs.f_frsize);
}

// The path of a drive number: 0 the current directory, 3 ("C") the root; "" for a missing drive.
std::string DrivePath(int Drive) {
  if (Drive == 0) return Platform::CurrentDirectory();
  // Matches GetDriveOrdNum, where A is 1, so C is 3.
  if (Drive == 3) return "/";
  return std::string();
}

TDateTime UnixToLocalDateTime(int64_t Seconds) {
  const Platform::TSystemTime T = Platform::LocalTimeOf(Seconds);
  return DateUtils::EncodeDateTime(T.Year, T.Month, T.Day, T.Hour, T.Minute, T.Second, T.MilliSecond);
}

std::vector<std::string> ProcessArguments() {
  std::vector<std::string> Args;
  const Platform::THandle H = Platform::FileOpen("/proc/self/cmdline", Platform::faRead);
  if (H == Platform::InvalidHandle) return Args;
  std::string All;
  char Buf[4096];
  // Reads until FileRead returns 0 or less. The file holds each argument followed by a NUL.
  for (int64_t N; (N = Platform::FileRead(H, Buf, sizeof Buf)) > 0;) All.append(Buf, static_cast<size_t>(N));
  Platform::FileClose(H);
  size_t Start = 0;
  // The final NUL leaves Start at All.size() + 1, which ends the loop without adding an empty
  // argument. Empty arguments in the middle are kept.
  while (Start < All.size()) {
    size_t End = All.find('\0', Start);
    if (End == std::string::npos) End = All.size();
    Args.push_back(All.substr(Start, End - Start));
    Start = End + 1;
  }
  if (!Args.empty()) Args.erase(Args.begin());  // the program itself
  return Args;
}

// Empty until SetCommandLine; SetCommandLine always fills it, even with an empty list.
std::optional<std::vector<std::string>>& CommandLineOverride() {
  static std::optional<std::vector<std::string>> Args;
  return Args;
}

// Windows masks: "*" and "?" only, letters in any case, and "*.*" for every name.
bool MatchesFileMask(const std::string& Name, const std::string& Mask) {
  // An empty mask and "*.*" both match every name, including names without a dot.
  if (Mask.empty() || Mask == "*.*") return true;
  return WildcardMatch(Name, Mask, false, false);
}

// Milliseconds of the time of day, so that times computed in different ways compare exactly.
int64_t TimeOfDayMs(TDateTime Value) { return std::llround(DateUtils::TimeOf(Value) * DateUtils::MSecsPerDay); }

}  // namespace

// ---- Text tests and choices -----------------------------------------------------------------------

bool VEXALib::IsEmpty(std::string_view Value) {
  // Byte-wise: the empty string and strings of spaces and control characters are blank. Any byte
  // of a multi-byte UTF-8 character is above ' ', so such a string is not blank.
  return std::all_of(Value.begin(), Value.end(), [](char C) { return static_cast<unsigned char>(C) <= ' '; });
}

std::string VEXALib::IfBlank(std::string_view SomeStr, std::string_view StrIfBlank) {
  return std::string(IsEmpty(SomeStr) ? StrIfBlank : SomeStr);
}

bool VEXALib::StringsEqual(std::string_view S1, std::string_view S2, bool IgnoreCase) {
  return IgnoreCase ? SysUtils::SameText(S1, S2) : S1 == S2;
}

bool VEXALib::InStr(std::string_view SubStr, std::string_view Str) {
  return Str.find(SubStr) != std::string_view::npos;
}

bool VEXALib::InStr(const std::vector<std::string>& SubStrs, std::string_view Str) {
  // Every substring must occur; an empty list gives true.
  return std::all_of(SubStrs.begin(), SubStrs.end(), [Str](const std::string& S) { return InStr(S, Str); });
}

bool VEXALib::StrIn(std::string_view Value, const std::vector<std::string>& Values) {
  return std::find(Values.begin(), Values.end(), Value) != Values.end();
}

bool VEXALib::IntIn(int Value, const std::vector<int>& Values) {
  return std::find(Values.begin(), Values.end(), Value) != Values.end();
}

bool VEXALib::IsValidNumber(char32_t Key, bool AllowPeriods, bool AllowMinus, bool AllowCommas) {
  // Key 8 is always accepted, as is any key IsNumeric accepts. Periods, minus signs and commas
  // need their flags.
  return Key == 8 || IsNumeric(Key) || (AllowPeriods && Key == U'.') || (AllowMinus && Key == U'-') ||
         (AllowCommas && Key == U',');
}

bool VEXALib::HasInvalidChars(std::string_view SomeString, std::string_view ValidChars) {
  const std::u32string Valid = CodesOf(ValidChars);
  return HasInvalidChars(SomeString, std::vector<char32_t>(Valid.begin(), Valid.end()));
}

bool VEXALib::HasInvalidChars(std::string_view SomeString, const std::vector<char32_t>& ValidChars) {
  // An empty string has no invalid character and gives false.
  for (const auto& C : CharsOf(SomeString)) {
    if (std::find(ValidChars.begin(), ValidChars.end(), C.Code) == ValidChars.end()) return true;
  }
  return false;
}

bool VEXALib::MatchesPattern(std::string_view TestStr, std::string_view TestPattern, bool CaseSensitive) {
  // The pattern may use "*", "?" and "[...]" sets, unlike file masks.
  return WildcardMatch(TestStr, TestPattern, CaseSensitive, true);
}

// ---- Text shaping ---------------------------------------------------------------------------------

std::string VEXALib::LeaveChars(std::string_view SomeStr, std::string_view Chars) {
  return KeepChars(SomeStr, CodesOf(Chars), true);
}

std::string VEXALib::LeaveChars(std::string_view SomeStr, const std::vector<char32_t>& Chars) {
  return KeepChars(SomeStr, std::u32string(Chars.begin(), Chars.end()), true);
}

std::string VEXALib::RemoveChars(std::string_view SomeStr, std::string_view Chars) {
  return KeepChars(SomeStr, CodesOf(Chars), false);
}

std::string VEXALib::RemoveChars(std::string_view SomeStr, const std::vector<char32_t>& Chars) {
  return KeepChars(SomeStr, std::u32string(Chars.begin(), Chars.end()), false);
}

std::string VEXALib::RemoveLastChars(std::string_view SomeStr, int Count) {
  if (Count <= 0) return std::string(SomeStr);
  const auto Chars = CharsOf(SomeStr);
  // Counts characters from the end; a Count of at least the length gives "".
  if (static_cast<size_t>(Count) >= Chars.size()) return std::string();
  return std::string(SomeStr.substr(0, Chars[Chars.size() - static_cast<size_t>(Count)].Pos));
}

char32_t VEXALib::LastChar(std::string_view SomeStr) {
  const auto Chars = CharsOf(SomeStr);
  // U'\0' stands for an empty string, so it cannot be told apart from a string ending in a NUL
  // character.
  return Chars.empty() ? U'\0' : Chars.back().Code;
}

std::string VEXALib::StringTrunc(std::string_view SomeStr, int MaxLen) {
  // Cuts by characters, so a multi-byte character is never split.
  if (MaxLen <= 0) throw SysUtils::Exception("MaxLen must be larger than 0: " + std::to_string(MaxLen));
  return std::string(HeadChars(SomeStr, static_cast<size_t>(MaxLen)));
}

std::string VEXALib::PadStringLeading(std::string_view SomeStr, int MinLength, char32_t PadWith) {
  SysUtils::Assert(MinLength > 0, "MinLength must be greater than 0", kUnit);
  SysUtils::Assert(PadWith != U'\0', "PadWith must be specified", kUnit);
  // The padding counts characters, so "é" padded to 3 gets two pad characters. A string already at
  // least MinLength long is returned unchanged.
  const size_t Length = CharCount(SomeStr);
  std::string Result;
  for (size_t I = Length; I < static_cast<size_t>(MinLength); ++I) SysUtils::AppendUtf8(Result, PadWith);
  return Result.append(SomeStr);
}

std::string VEXALib::PadStringTrailing(std::string_view SomeStr, int MinLength, char32_t PadWith) {
  SysUtils::Assert(MinLength > 0, "MinLength must be greater than 0", kUnit);
  SysUtils::Assert(PadWith != U'\0', "PadWith must be specified", kUnit);
  std::string Result(SomeStr);
  for (size_t I = CharCount(SomeStr); I < static_cast<size_t>(MinLength); ++I) SysUtils::AppendUtf8(Result, PadWith);
  return Result;
}

std::string VEXALib::PadIntegerWithLeadingZeros(int64_t Value, int MinLength) {
  // The minus sign of a negative value counts as a character and the zeros go before it, so -5
  // padded to 3 gives "0-5".
  return PadStringLeading(std::to_string(Value), MinLength, U'0');
}

std::string VEXALib::Crlf(int Count) {
  if (Count < 1) throw SysUtils::Exception("Count should be 1 or greater");
  std::string Result;
  for (int I = 0; I < Count; ++I) Result += "\r\n";
  return Result;
}

std::string VEXALib::CrlfIfNotEmpty(std::string_view SomeStr) { return IsEmpty(SomeStr) ? "" : "\r\n"; }

std::string VEXALib::RemoveTrailingCrlf(std::string_view SomeStr) {
  while (SomeStr.size() >= 2 && SomeStr.substr(SomeStr.size() - 2) == "\r\n") SomeStr.remove_suffix(2);
  return std::string(SomeStr);
}

std::string VEXALib::ExpandAmpersand(std::string_view SomeStr) {
  // Doubling each "&" makes it show as the character itself in controls that treat "&" as an
  // accelerator prefix.
  return SysUtils::StringReplace(SomeStr, "&", "&&", SysUtils::rfReplaceAll);
}

char32_t VEXALib::MakeStringForCase(std::string_view SingleCharString, bool RaiseIfMoreThanOneChar) {
  const auto Chars = CharsOf(SingleCharString);
  // An empty string gives a space, not an error.
  if (Chars.empty()) return U' ';
  if (RaiseIfMoreThanOneChar && Chars.size() > 1)
    throw SysUtils::Exception("SingleCharString contains more than one char: " + std::string(SingleCharString));
  return Chars.front().Code;
}

std::vector<std::string> VEXALib::PhraseToWords(std::string_view Phrase) {
  std::vector<std::string> Words;
  size_t Start = 0;
  // Using <= lets the last word before the end be taken. Runs of spaces yield no empty words, so
  // "a  b" gives {"a", "b"}.
  while (Start <= Phrase.size()) {
    size_t End = Phrase.find(' ', Start);
    if (End == std::string_view::npos) End = Phrase.size();
    if (End > Start) Words.emplace_back(Phrase.substr(Start, End - Start));
    Start = End + 1;
  }
  return Words;
}

std::string VEXALib::HumanReadableNonPrintable(std::string_view SomeStr) {
  std::string Result;
  for (const auto& C : CharsOf(SomeStr)) {
    if (C.Code >= 32 && C.Code <= 126) {
      Result += static_cast<char>(C.Code);
    } else {
      // Every other character, including those above ASCII, is written as its decimal code, for
      // example a tab becomes "<9>".
      Result += "<" + std::to_string(static_cast<uint32_t>(C.Code)) + ">";
    }
  }
  return Result;
}

std::string VEXALib::GetOrdinalSuffix(int64_t ANumber) {
  // Negative numbers get no suffix.
  if (ANumber < 0) return "";
  const int64_t LastTwo = ANumber % 100;
  // 11, 12 and 13 take "th" although they end in 1, 2 and 3. The same holds for 111 to 113 because
  // only the last two digits are looked at.
  if (LastTwo >= 11 && LastTwo <= 13) return "th";
  switch (ANumber % 10) {
    case 1:
      return "st";
    case 2:
      return "nd";
    case 3:
      return "rd";
    default:
      return "th";
  }
}

std::string VEXALib::GenerateMessageSubjectText(std::string_view Subject, std::string_view Prefix) {
  std::string S = SysUtils::Trim(Subject);
  for (const char* Known : {"RE:", "FW:", "FWD:"}) {
    const std::string_view K(Known);
    // Only the first matching prefix is removed, without regard to case, so "RE: FW: x" keeps "FW:
    // x". A subject that is only the prefix, such as "RE:", stays as it is because K.size() must
    // be smaller.
    if (K.size() < S.size() && SysUtils::StartsText(K, S)) {
      S = SysUtils::Trim(std::string_view(S).substr(K.size()));
      break;
    }
  }
  return std::string(Prefix) + " " + S;
}

std::string VEXALib::BoolToYesNo(bool Value) { return Value ? Resources::_sYes : Resources::_sNo; }

std::string VEXALib::StoreIntInString(int32_t Value) {
  const auto Bits = static_cast<uint32_t>(Value);
  std::string Result;
  // Each byte, lowest first, becomes one character with that code. Bytes above 0x7F take two UTF-8
  // bytes, so the string is four characters but may be four to eight bytes long.
  for (int I = 0; I < 4; ++I) SysUtils::AppendUtf8(Result, (Bits >> (8 * I)) & 0xFF);
  return Result;
}

int32_t VEXALib::UnstoreIntInString(std::string_view SomeStr) {
  const auto Chars = CharsOf(SomeStr);
  uint32_t Result = 0;
  // Walks from the last character so that the first one ends up lowest: the inverse of
  // StoreIntInString. A longer string keeps only its first four characters.
  for (auto It = Chars.rbegin(); It != Chars.rend(); ++It) Result = (Result << 8) | (It->Code & 0xFF);
  return static_cast<int32_t>(Result);
}

std::string VEXALib::UTF8HeaderCharacters() { return "\xC3\xAF\xC2\xBB\xC2\xBF"; }

bool VEXALib::HasUTF8Header(std::string_view Data) { return Data.starts_with(UTF8HeaderCharacters()); }

std::string VEXALib::PrependUTF8Header(std::string_view Data) {
  // Adds the header only once, so calling it twice gives the same result.
  return HasUTF8Header(Data) ? std::string(Data) : UTF8HeaderCharacters() + std::string(Data);
}

std::string VEXALib::StripUTF8Header(std::string_view Data) {
  return std::string(HasUTF8Header(Data) ? Data.substr(UTF8HeaderCharacters().size()) : Data);
}

// ---- Names and phone numbers --------------------------------------------------------------------

std::string VEXALib::BuildName(std::string_view FirstName, std::string_view MiddleName, std::string_view LastName,
                               std::string_view GoByName) {
  // The result reads "Last, First Middle (GoBy)". Parts that are empty after trimming are left out
  // together with their separator, and without a last name there is no comma.
  std::string Result = SysUtils::Trim(LastName);
  if (!Result.empty()) Result += ",";
  auto AddPart = [&Result](const std::string& Part) {
    if (Part.empty()) return;
    if (!Result.empty()) Result += " ";
    Result += Part;
  };
  AddPart(SysUtils::Trim(FirstName));
  AddPart(SysUtils::Trim(MiddleName));
  const std::string GoBy = SysUtils::Trim(GoByName);
  if (!GoBy.empty()) AddPart("(" + GoBy + ")");
  return Result;
}

std::string VEXALib::BuildPrettyName(std::string_view NamePrefix, std::string_view FirstName,
                                     std::string_view MiddleName, std::string_view LastName,
                                     std::string_view NameSuffix) {
  std::string Result;
  // FirstName and LastName are always appended, blank or not, so a blank first name leaves a
  // double space.
  if (!IsBlank(NamePrefix)) Result.append(NamePrefix).append(" ");
  Result.append(FirstName);
  if (!IsBlank(MiddleName)) Result.append(" ").append(MiddleName);
  Result.append(" ").append(LastName);
  if (!IsBlank(NameSuffix)) Result.append(", ").append(NameSuffix);
  return Result;
}

std::string VEXALib::BuildPrettyUserName(std::string_view UserName, std::string_view FirstName,
                                         std::string_view LastName) {
  // Without any real name the user name is returned bare, without parentheses.
  if (FirstName.empty() && LastName.empty()) return std::string(UserName);
  std::string Result(FirstName);
  if (!LastName.empty()) Result.append(" ").append(LastName);
  if (!UserName.empty()) Result.append(" (").append(UserName).append(")");
  return SysUtils::Trim(Result);
}

std::string VEXALib::InitialsOnly(std::string_view FirstName, std::string_view MiddleName, std::string_view LastName,
                                  bool ForceUpperCase) {
  std::string Result;
  for (std::string_view Part : {FirstName, MiddleName, LastName}) {
    if (Part.empty()) continue;
    char32_t Code = 0;
    CharAt(Part, 0, Code);
    // Only the first character of each non-empty part is taken. Upper-casing affects only ASCII
    // letters.
    SysUtils::AppendUtf8(Result, ForceUpperCase ? UpperAscii(Code) : Code);
  }
  return Result;
}

bool VEXALib::ParsePhoneNum(std::string_view PhoneNumber, std::string& Country, std::string& AreaCode,
                            std::string& Prefix, std::string& Number) {
  Country.clear();
  AreaCode.clear();
  Prefix.clear();
  Number.clear();
  // Only the digits count, so "(205) 555-1234" and "205.555.1234" parse alike.
  std::string Digits = LeaveChars(PhoneNumber, VEXACharGroups::Nums);
  // Padding to 11 characters lets one set of fixed slices serve all three lengths. The padded
  // slices trim to "", so a 7-digit number has no country or area code. Any other digit count
  // fails with all four outputs cleared.
  switch (Digits.size()) {
    case 7:
      Digits = "    " + Digits;
      break;
    case 10:
      Digits = " " + Digits;
      break;
    case 11:
      break;
    default:
      return false;
  }
  Country = SysUtils::Trim(Digits.substr(0, 1));
  AreaCode = SysUtils::Trim(Digits.substr(1, 3));
  Prefix = SysUtils::Trim(Digits.substr(4, 3));
  Number = SysUtils::Trim(Digits.substr(7, 4));
  return true;
}

// ---- Check digits -------------------------------------------------------------------------------

bool VEXALib::LuhnChecksum(std::string_view Digits) {
  if (Digits.empty()) return false;
  int Sum = 0;
  bool Double = false;
  // From the right, every second digit is doubled and 9 is taken off when the result is over 9.
  // For example, "79927398713" sums to 70 and passes.
  for (auto It = Digits.rbegin(); It != Digits.rend(); ++It) {
    if (*It < '0' || *It > '9')
      throw SysUtils::Exception("LuhnChecksum: invalid input.  Param must contain only numeric characters.");
    int Digit = *It - '0';
    if (Double) {
      Digit *= 2;
      if (Digit > 9) Digit -= 9;
    }
    Sum += Digit;
    Double = !Double;
  }
  return Sum % 10 == 0;
}

// A negative number's "-" is not a digit, so it throws.
bool VEXALib::LuhnChecksum(int64_t Digits) { return LuhnChecksum(std::to_string(Digits)); }

// The NPI's digits are checked behind the fixed prefix 80840.
bool VEXALib::LuhnChecksumNPI(std::string_view NPI) { return LuhnChecksum("80840" + std::string(NPI)); }

// ---- Numbers ------------------------------------------------------------------------------------

uint64_t VEXALib::CalcPercent(uint32_t Current, uint32_t Total) {
  if (Total == 0) return 0;
  // Current may exceed Total: 4294967295 in 1 is 429496729500 percent, more than 32 bits hold.
  return static_cast<uint64_t>(Current) * 100 / Total;
}

Currency VEXALib::CalcPercentCurrency(Currency Current, Currency Total) {
  // A zero total gives zero rather than dividing.
  if (Total.Raw() == 0) return Currency();
  // Exact: Current / Total * 100 scaled by 10000 is Current.Raw * 1000000 / Total.Raw.
  const __int128 Num = static_cast<__int128>(Current.Raw()) * 1000000;
  const __int128 Den = Total.Raw();
  __int128 Q = Num / Den;
  const __int128 R = Num % Den;
  const __int128 TwiceR = (R < 0 ? -R : R) * 2;
  const __int128 AbsDen = Den < 0 ? -Den : Den;
  // Rounds half to even: a remainder of exactly half moves Q away from zero only when Q is odd.
  // For example, 1 of 3 gives Q 333333 with R 10000, twice R is below 30000, so the result is
  // 33.3333.
  if (TwiceR > AbsDen || (TwiceR == AbsDen && Q % 2 != 0)) Q += ((Num < 0) != (Den < 0)) ? -1 : 1;
  if (Q > INT64_MAX || Q < INT64_MIN) throw SysUtils::EOverflow("Currency overflow");
  return Currency::FromRaw(static_cast<int64_t>(Q));
}

std::string VEXALib::HumanReadableByteCount(int64_t SizeInBytes) {
  if (SizeInBytes < 1024) return std::to_string(SizeInBytes) + " B";
  // The exponent by whole powers of 1024: ln(size)/ln(1024) can fall a hair short of an integer.
  int Exp = 0;
  uint64_t Power = 1;
  // Stops at the largest power of 1024 not above the size. 1536 gives Power 1024, Exp 1, "1.50
  // kB". Exp is at least 1 here because sizes below 1024 returned already.
  while (Power <= static_cast<uint64_t>(SizeInBytes) / 1024) {
    Power *= 1024;
    ++Exp;
  }
  const char Units[] = "kMGTPE";
  return fmt::format("{:.2f} {}B", static_cast<double>(SizeInBytes) / static_cast<double>(Power), Units[Exp - 1]);
}

// ---- Dates and times ----------------------------------------------------------------------------

int64_t VEXALib::MinutesBetween(TDateTime ANow, TDateTime AThen) {
  // The order of the arguments does not matter. The difference in days times 1440 is rounded to
  // whole minutes.
  return static_cast<int64_t>(std::nearbyint(std::fabs(ANow - AThen) * 1440.0));
}

int VEXALib::MonthsBetween(TDateTime ANow, TDateTime AThen) {
  const TDateTime Later = ANow >= AThen ? ANow : AThen;
  const TDateTime Earlier = ANow >= AThen ? AThen : ANow;
  int LY = 0, LM = 0, LD = 0, EY = 0, EM = 0, ED = 0;
  DateUtils::DecodeDate(Later, LY, LM, LD);
  DateUtils::DecodeDate(Earlier, EY, EM, ED);
  // Counts whole months: the last month is given up when the later day of month is smaller. For
  // example, the 31st of one month to the 28th of the next gives 0.
  int Months = (LY - EY) * 12 + (LM - EM);
  if (LD < ED) --Months;
  return std::max(Months, 0);
}

std::string VEXALib::CalcAgeString(TDateTime BirthDate, bool Short) {
  return CalcAgeStringOnDate(BirthDate, DateUtils::Date(), Short);
}

std::string VEXALib::CalcAgeStringOnDate(TDateTime BirthDate, TDateTime ADate, bool Short) {
  // A zero birth date means none was given and yields "".
  if (BirthDate == 0) return "";
  int BY = 0, BM = 0, BD = 0, AY = 0, AM = 0, AD = 0;
  DateUtils::DecodeDate(BirthDate, BY, BM, BD);
  DateUtils::DecodeDate(ADate, AY, AM, AD);
  // Starts one year short and adds it back once the birthday is reached in ADate's year. A child
  // one day before its second birthday has 1 year, so MonthsBetween gives 23 months.
  int Years = AY - BY - 1;
  if (AM > BM || (AM == BM && AD >= BD)) ++Years;
  if (Years >= 2) return std::to_string(Years) + (Short ? " yrs" : " year old");
  const int Months = MonthsBetween(BirthDate, ADate);
  if (Months != 0) return std::to_string(Months) + (Short ? " mos" : " month old");
  return std::to_string(DateUtils::DaysBetween(BirthDate, ADate)) + (Short ? " dys" : " day old");
}

int VEXALib::GetDaysInMonth(int SomeYear, int SomeMonth) { return DateUtils::DaysInAMonth(SomeYear, SomeMonth); }

bool VEXALib::ConvertStringToTime(std::string_view InputStr, TDateTime StartTime, TDateTime EndTime,
                                  TDateTime& ResultTime) {
  enum TMarker { mkUnknown, mkAM, mkPM };
  // Works on trimmed upper case text so that "am", "pm", "a" and "p" are recognized.
  const std::u32string S = CodesOf(SysUtils::UpperCase(SysUtils::Trim(InputStr)));

  TMarker Marker = mkUnknown;
  if (S.size() > 1) {
    // The marker is looked for in the last, second-to-last and first character, so "7P", "7 PM"
    // and "P7" all mean PM. A single-character input never has a marker.
    for (char32_t C : {S.back(), S[S.size() - 2], S.front()}) {
      if (C == U'A' || C == U'P') {
        Marker = C == U'A' ? mkAM : mkPM;
        break;
      }
    }
  }

  // Runs of digits; everything else separates. A run too long for any time is capped so it
  // fails the range checks instead of overflowing.
  std::vector<int64_t> Runs;
  bool InRun = false;
  for (char32_t C : S) {
    if (C >= U'0' && C <= U'9') {
      if (!InRun) Runs.push_back(0);
      InRun = true;
      // A run is capped at one billion, so a run of any length cannot overflow.
      Runs.back() = std::min<int64_t>(Runs.back() * 10 + (C - U'0'), 1000000000);
    } else {
      InRun = false;
    }
  }

  int64_t Hours = 0, Minutes = 0;
  if (Runs.size() == 1) {
    // One run of up to 100 is hours, a longer one is HHMM. So "7" is 7:00 and "730" is 7:30.
    if (Runs[0] <= 100) {
      Hours = Runs[0];
    } else {
      Hours = Runs[0] / 100;
      Minutes = Runs[0] % 100;
    }
  } else if (Runs.size() == 2) {
    Hours = Runs[0];
    Minutes = Runs[1];
  } else {
    return false;
  }

  // Marker rules apply only to values of 12 and less: 12 AM and an unmarked 12 become 0, PM adds
  // 12 to 1 to 11. "19" is taken as 19:00 whatever the marker.
  const bool TwelveHour = Hours <= 12;
  if (TwelveHour) {
    if (Marker == mkPM && Hours < 12) Hours += 12;
    if (Marker != mkPM && Hours == 12) Hours = 0;
  }
  if (Minutes > 59 || Hours > 23) return false;

  const int64_t DayMs = DateUtils::MSecsPerDay;
  int64_t T = (Hours * 60 + Minutes) * 60000;
  const int64_t Start = TimeOfDayMs(StartTime);
  const int64_t End = TimeOfDayMs(EndTime);
  // A start that is not before the end means there is no window, and every time is inside.
  auto Inside = [Start, End](int64_t Ms) { return Start >= End || (Start <= Ms && Ms <= End); };
  // An unmarked 12-hour time outside the window is moved to the afternoon when that puts it
  // inside. For example, "3" with a window of 8:00 to 18:00 becomes 15:00.
  if (Marker == mkUnknown && TwelveHour && !Inside(T) && T + DayMs / 2 < DayMs && Inside(T + DayMs / 2))
    T += DayMs / 2;
  ResultTime = static_cast<double>(T) / static_cast<double>(DayMs);
  return true;
}

// ---- GUIDs --------------------------------------------------------------------------------------

Interfaces::TGUID VEXALib::CreateGUID() { return Interfaces::NewGUID(); }

std::string VEXALib::CreateGUIDAsString(bool RemoveDashes) { return GUIDAsString(CreateGUID(), RemoveDashes); }

std::string VEXALib::GUIDAsString(const Interfaces::TGUID& GUID, bool RemoveDashes) {
  return CleanGUIDString(Interfaces::GUIDToString(GUID), RemoveDashes);
}

std::string VEXALib::CleanGUIDString(std::string_view StrGUID, bool RemoveDashes) {
  std::string Result;
  for (char C : StrGUID) {
    // Drops the braces and, if asked, the dashes, so the 36-character form becomes 32 hexadecimal
    // digits.
    if (C == '{' || C == '}' || (RemoveDashes && C == '-')) continue;
    Result += C;
  }
  return Result;
}

// ---- Files and streams --------------------------------------------------------------------------

std::string VEXALib::LoadFromFileToString(const std::string& FileName) {
  Classes::TFileStream Stream(FileName, Classes::fmOpenRead | Classes::fmShareDenyWrite);
  return LoadFromStreamToString(Stream);
}

std::string VEXALib::LoadFromStreamToString(Classes::TStream& Stream) {
  // The file or stream bytes are taken as ANSI and converted to UTF-8, and SaveStringToStream
  // converts back.
  return SysUtils::AnsiToUtf8(ReadAllFromStart(Stream));
}

void VEXALib::SaveStringToFile(std::string_view SomeStr, const std::string& FileName) {
  Classes::TFileStream Stream(FileName, Classes::fmCreate);
  SaveStringToStream(SomeStr, Stream);
}

void VEXALib::SaveStringToStream(std::string_view SomeStr, Classes::TStream& Stream) {
  Stream.WriteString(SysUtils::Utf8ToAnsi(SomeStr));
}

std::string VEXALib::StreamToStringW(Classes::TStream& SomeStream) {
  // The whole stream is read as UTF-16LE without regard to its position. Lone surrogates become
  // U+FFFD.
  return Utf16LeToUtf8(ReadAllFromStart(SomeStream));
}

std::string VEXALib::StreamToStringA(Classes::TStream& SomeStream) { return ReadAllFromStart(SomeStream); }

void VEXALib::StringToStream(std::string_view SomeStr, Classes::TStream& Stream) {
  Stream.WriteString(Utf8ToUtf16Le(SomeStr));
}

void VEXALib::StringToStreamA(std::string_view SomeStr, Classes::TStream& Stream) { Stream.WriteString(SomeStr); }

bool VEXALib::AreStreamsEqual(Classes::TStream& Stream1, Classes::TStream& Stream2) {
  // Streams of different sizes differ without being read. Both streams are rewound, and the read
  // leaves them at their ends.
  if (Stream1.Size() != Stream2.Size()) return false;
  Stream1.Seek(0, Classes::soBeginning);
  Stream2.Seek(0, Classes::soBeginning);
  std::array<char, 4096> B1{}, B2{};
  for (;;) {
    const int64_t N1 = Stream1.Read(B1.data(), B1.size());
    const int64_t N2 = Stream2.Read(B2.data(), B2.size());
    if (N1 != N2) return false;
    // Both reads returned the same count and it is zero or less, so the end was reached with every
    // block equal.
    if (N1 <= 0) return true;
    if (std::memcmp(B1.data(), B2.data(), static_cast<size_t>(N1)) != 0) return false;
  }
}

// ---- Environment and modules --------------------------------------------------------------------

void VEXALib::RaiseLastOSError(std::string_view ExtraErrMsg) {
  // Reads the error code first, before the other calls can change it.
  const int Code = Platform::LastError();
  std::string Message = Platform::SysErrorMessage(Code);
  if (Message.size() > 255) Message.resize(255);
  throw SysUtils::EOSError(std::string(ExtraErrMsg) + "\r\nGetLastError returned: " + std::to_string(Code) +
                           "\r\nFormatMessage returned: " + Message);
}

int VEXALib::GetDriveOrdNum(char32_t DriveLetter) {
  // Only upper case letters map, A to 1; anything else, lower case included, gives 0.
  return DriveLetter >= U'A' && DriveLetter <= U'Z' ? static_cast<int>(DriveLetter - U'A') + 1 : 0;
}

std::string VEXALib::BrowseForFolder(const std::string& Title, void* OwnerHandle) {
  const auto& Host = UIHost();
  if (Host.BrowseForFolder) return Host.BrowseForFolder(Title, OwnerHandle);
  // Without a user interface nobody can choose: the same answer as a cancelled dialog.
  spdlog::trace("VEXALib.BrowseForFolder: no user interface, \"{}\" answered as cancelled", Title);
  return "";
}

void VEXALib::GetScreenClientSize(int& XSize, int& YSize) {
  const auto& Host = UIHost();
  if (Host.GetScreenClientSize) {
    Host.GetScreenClientSize(XSize, YSize);
    return;
  }
  // Without a host, a fixed 1024 x 768 is reported.
  XSize = 1024;
  YSize = 768;
}

TRect VEXALib::ClientToScreenRect(const TRect& SrcRect, const void* SrcComp) {
  const auto& Host = UIHost();
  // Without a host the rectangle is returned unchanged, that is, treated as already in screen
  // coordinates.
  if (!Host.ClientToScreen) return SrcRect;
  const TPoint TopLeft = Host.ClientToScreen(SrcComp, {SrcRect.Left, SrcRect.Top});
  const TPoint BottomRight = Host.ClientToScreen(SrcComp, {SrcRect.Right, SrcRect.Bottom});
  return {TopLeft.X, TopLeft.Y, BottomRight.X, BottomRight.Y};
}

bool VEXALib::Retry(int MaxTries, int MSBetweenRetries, const TVEXARetryFunc& Func) {
  SysUtils::Assert(static_cast<bool>(Func), "Func must be defined", kUnit);
  int Attempt = 1;
  // Func is always called at least once, also when MaxTries is 0 or less. With MaxTries 3 it is
  // called up to three times with attempts 1, 2 and 3, with a pause only between calls.
  bool Done = Func(Attempt);
  while (!Done) {
    ++Attempt;
    if (Attempt > MaxTries) break;
    if (MSBetweenRetries > 0) std::this_thread::sleep_for(std::chrono::milliseconds(MSBetweenRetries));
    Done = Func(Attempt);
  }
  return Done;
}

bool VEXALib::Retry(int MaxTries, int MSBetweenRetries, const TVEXARetryFuncNoArg& Func) {
  SysUtils::Assert(static_cast<bool>(Func), "Func must be defined", kUnit);
  return Retry(MaxTries, MSBetweenRetries, [&Func](int32_t) { return Func(); });
}

// ---- Files and folders --------------------------------------------------------------------------

int VEXALib::VarToInt(const Variants::Variant& SomeVar) { return SomeVar.IsClear() ? 0 : SomeVar.AsInteger(); }

TDateTime VEXALib::FileDateTime(const std::string& Filename, bool FollowLink) {
  // With FollowLink false, a symbolic link reports its own time, not its target's.
  const int64_t Seconds = FollowLink ? Platform::FileAge(Filename) : LinkAge(Filename);
  if (Seconds < 0) return 0;
  return UnixToLocalDateTime(Seconds);
}

TDateTime VEXALib::SystemUpTime() {
  const double Seconds = Platform::SystemUptimeSeconds();
  // The negated test also catches NaN.
  if (!(Seconds > 0)) throw SysUtils::Exception("VEXALib.SystemUpTime: QueryPerformance calls failed.");
  // Whole seconds only, as a fraction of a day.
  return std::floor(Seconds) / DateUtils::SecsPerDay;
}

void VEXALib::CopyFile(const std::string& FromFile, const std::string& ToFile, bool KeepOrigFileDate) {
  // Linux does not enforce "deny write": a copy onto the source itself would truncate it.
  if (Platform::SameFile(FromFile, ToFile))
    throw SysUtils::EInOutError(fmt::format("Cannot copy file \"{}\" onto itself.", FromFile));
  if (!Platform::CopyFile(FromFile, ToFile, false)) {
    const std::string Reason = Platform::LastErrorMessage();
    // Whether the source is missing decides the error type: an open error for the source,
    // otherwise a create error for the target.
    if (!Platform::FileExists(FromFile))
      throw SysUtils::EFOpenError(fmt::format("Cannot open file \"{}\". {}", FromFile, Reason));
    throw SysUtils::EFCreateError(fmt::format("Cannot create file \"{}\". {}", ToFile, Reason));
  }
  if (KeepOrigFileDate) {
    const int64_t Age = Platform::FileAge(FromFile);
    // A source age that cannot be read leaves the copy's time as the copy gave it.
    if (Age >= 0) Platform::SetFileAge(ToFile, Age);
  }
}

void VEXALib::CopyFiles(const std::string& FileMask, const std::string& SrcDir, const std::string& DestDir) {
  Classes::TStringList Names;
  // Takes bare names and builds both paths from them, so the names are copied into DestDir with
  // their dates kept.
  FilesInDirectory(&Names, SrcDir, FileMask, true);
  const std::string Src = SysUtils::IncludeTrailingPathDelimiter(SrcDir);
  const std::string Dest = SysUtils::IncludeTrailingPathDelimiter(DestDir);
  for (const auto& Name : Names) CopyFile(Src + Name, Dest + Name, true);
}

void VEXALib::FilesInDirectory(Classes::TStringList* FileList, const std::string& Directory,
                               const std::string& SearchSpec, bool FileNamesOnly) {
  FilesInDirectory(FileList, Directory, std::vector<std::string>{SearchSpec}, FileNamesOnly);
}

void VEXALib::FilesInDirectory(Classes::TStringList* FileList, const std::string& Directory,
                               const std::vector<std::string>& SearchSpecs, bool FileNamesOnly) {
  SysUtils::Assert(FileList != nullptr, "FileList must be assigned", kUnit);
  SysUtils::Assert(!Directory.empty(), "Directory must be specified", kUnit);
  // The list is cleared first, so it holds only this call's results.
  FileList->Clear();
  const std::string Dir = SysUtils::IncludeTrailingPathDelimiter(Directory);
  const std::vector<std::string> Entries = Platform::ListDirectory(Dir);
  // Bare names already listed: a file matching two masks is listed once, also when the list holds
  // full paths.
  std::vector<std::string> Listed;
  for (const auto& Mask : SearchSpecs) {
    for (const auto& Name : Entries) {
      // Directories are never listed, even when their names match.
      if (!MatchesFileMask(Name, Mask) || Platform::DirectoryExists(Dir + Name)) continue;
      if (std::find(Listed.begin(), Listed.end(), Name) != Listed.end()) continue;
      Listed.push_back(Name);
      FileList->Add(FileNamesOnly ? Name : Dir + Name);
    }
  }
  // Sorted at the end, so the order of the masks does not change the order of the result.
  FileList->Sort();
}

void VEXALib::FilesInDirectory(const TVEXAFilesInDirectoryProc& Proc, const std::string& Directory,
                               const std::string& SearchSpec, bool FileNamesOnly) {
  FilesInDirectory(Proc, Directory, std::vector<std::string>{SearchSpec}, FileNamesOnly);
}

void VEXALib::FilesInDirectory(const TVEXAFilesInDirectoryProc& Proc, const std::string& Directory,
                               const std::vector<std::string>& SearchSpecs, bool FileNamesOnly) {
  SysUtils::Assert(static_cast<bool>(Proc), "Proc must be defined", kUnit);
  Classes::TStringList Files;
  // The list is complete before Proc runs, so Proc sees the sorted names and may delete or add
  // files safely with respect to the walk.
  FilesInDirectory(&Files, Directory, SearchSpecs, FileNamesOnly);
  for (const auto& File : Files) Proc(File);
}

int64_t VEXALib::FileSize(const std::string& FileName) { return Platform::FileSize(FileName); }

bool VEXALib::IsFileInUse(const std::string& FileName) {
  // A missing file is not in use.
  if (!Platform::FileExists(FileName)) return false;
  const Platform::THandle Handle = Platform::FileOpen(FileName, Platform::faReadWrite);
  // A file that cannot be opened for reading and writing, for lack of permission too, counts as in
  // use.
  if (Handle == Platform::InvalidHandle) return true;
  const bool Locked = IsLockedByOthers(Handle);
  Platform::FileClose(Handle);
  return Locked;
}

bool VEXALib::DeleteFileIfExist(const std::string& Filename) {
  // An empty name or a missing file gives false without trying to delete.
  if (Filename.empty() || !Platform::FileExists(Filename)) return false;
  return Platform::DeleteFile(Filename);
}

bool VEXALib::DeleteFileIfExist(const Classes::TStringList& FileList) {
  return DeleteFileIfExist(FileList.Items());
}

bool VEXALib::DeleteFileIfExist(const std::vector<std::string>& FileList) {
  bool All = true;
  // The delete comes first in the expression, so every file is tried even after a failure. The
  // result is true only when all were deleted, and true for an empty list.
  for (const auto& File : FileList) All = DeleteFileIfExist(File) && All;
  return All;
}

void VEXALib::DeleteFiles(const Classes::TStringList& FileList) {
  // Errors are ignored and missing files are skipped silently.
  for (const auto& File : FileList) Platform::DeleteFile(File);
}

bool VEXALib::DeleteDir(const std::string& DirName) {
  if (DirName.empty()) throw SysUtils::Exception("DirName cannot be blank");
  // remove_all does not follow symbolic links: a link inside the folder is removed, not its target.
  std::error_code Ec;
  std::filesystem::remove_all(DirName, Ec);
  // Errors from remove_all are swallowed; success means the folder no longer exists, so a folder
  // that never existed gives true.
  return !Platform::DirectoryExists(DirName);
}

void VEXALib::RaiseIfFileNotExist(const std::string& FileName) {
  if (!Platform::FileExists(FileName)) throw SysUtils::EFileNotFound("File does not exist: " + FileName);
}

std::string VEXALib::MakeTempFileInSpecificDir(const std::string& Dir) {
  SysUtils::Assert(!Dir.empty(), "Dir must be specified", kUnit);
  const std::string Folder = SysUtils::IncludeTrailingPathDelimiter(Dir);
  for (int Attempt = 0; Attempt < 100; ++Attempt) {
    // The name is "tmp", eight hexadecimal digits and ".tmp", built from four random bytes; up to
    // 100 names are tried.
    const auto Bytes = Platform::RandomBytes(4);
    std::string Name = Folder + "tmp";
    for (uint8_t B : Bytes) Name += fmt::format("{:02X}", B);
    Name += ".tmp";
    // "x": created only when no such file exists, so two callers never share a name.
    if (std::FILE* F = std::fopen(Name.c_str(), "wx")) {
      std::fclose(F);
      return Name;
    }
    // Any error other than a name clash stops the attempts at once.
    if (errno != EEXIST) break;
  }
  RaiseLastOSError("VEXALib.MakeTempFileInSpecificDir - GetTempFileName <> 0: ");
}

void VEXALib::ByteArrayToFile(const std::vector<uint8_t>& ByteArray, const std::string& FileName) {
  Classes::TFileStream Stream(FileName, Classes::fmCreate);
  // An empty array leaves an empty file, created or truncated.
  if (!ByteArray.empty()) Stream.WriteBuffer(ByteArray.data(), static_cast<int64_t>(ByteArray.size()));
}

std::vector<uint8_t> VEXALib::FileToByteArray(const std::string& FileName) {
  Classes::TFileStream Stream(FileName, Classes::fmOpenRead | Classes::fmShareDenyWrite);
  const std::string Bytes = Stream.ReadRest();
  return std::vector<uint8_t>(Bytes.begin(), Bytes.end());
}

std::string VEXALib::ComponentToString(const PersistentObjects::TVEXAPersistent& SomeComp) {
  PersistentObjects::TVEXAPersistentWriterString Writer;
  return Writer.WriteObjectToString(SomeComp);
}

void VEXALib::ComponentFromString(const std::string& SomeStr, PersistentObjects::TVEXAPersistent& SomeComp) {
  PersistentObjects::TVEXAPersistentReaderString Reader;
  Reader.ReadObjectFromString(SomeStr, SomeComp);
}

// ---- Environment and modules --------------------------------------------------------------------

std::string VEXALib::AppDirectory() { return Platform::ApplicationDir(); }

std::string VEXALib::AppFileName(bool FileNameOnly) {
  const std::string Path = Platform::ModuleFileName();
  return FileNameOnly ? SysUtils::ExtractFileName(Path) : Path;
}

void VEXALib::SetCommandLine(std::vector<std::string> Args) { CommandLineOverride() = std::move(Args); }

std::vector<std::string> VEXALib::CommandLine() {
  const auto& Override = CommandLineOverride();
  // Once SetCommandLine has been called, the process's real arguments are no longer read.
  return Override ? *Override : ProcessArguments();
}

std::string VEXALib::AppParamStr() {
  std::string Result;
  for (const auto& Arg : CommandLine()) {
    if (!Result.empty()) Result += ' ';
    // Arguments with a space are quoted. Quotes already inside an argument are not escaped.
    Result += Arg.find(' ') != std::string::npos ? "\"" + Arg + "\"" : Arg;
  }
  return Result;
}

int VEXALib::ParamPos(std::string_view Switch, std::string_view Chars, bool IgnoreCase) {
  const auto Args = CommandLine();
  for (size_t I = 0; I < Args.size(); ++I) {
    const std::string& Arg = Args[I];
    if (Arg.empty()) continue;
    // With Chars given, the first character must be one of them, such as "-" or "/". With Chars
    // empty, any first character is accepted and skipped.
    if (!Chars.empty() && Chars.find(Arg[0]) == std::string_view::npos) continue;
    const std::string_view Rest = std::string_view(Arg).substr(1);
    // The result is 1-based. For arguments {"-user", "bob"}, ParamPos("user", "-") gives 1.
    if (IgnoreCase ? SysUtils::SameText(Rest, Switch) : Rest == Switch) return static_cast<int>(I) + 1;
  }
  return -1;
}

std::string VEXALib::ParamVal(std::string_view Switch, std::string_view Chars, bool IgnoreCase) {
  const int Pos = ParamPos(Switch, Chars, IgnoreCase);
  const auto Args = CommandLine();
  // The 1-based position of the switch is the 0-based index of the argument after it, so the
  // example gives "bob". A switch that is last or missing gives "".
  if (Pos < 1 || static_cast<size_t>(Pos) >= Args.size()) return "";
  return Args[static_cast<size_t>(Pos)];
}

// Keeps at most the first 16 characters of the host name.
std::string VEXALib::ComputerName() { return std::string(HeadChars(Platform::HostName(), 16)); }

std::string VEXALib::WinDirectory() { return "/etc/"; }

std::string VEXALib::WinSysDirectory() { return "/usr/lib/"; }

std::string VEXALib::TempDirectory() { return Platform::TempDirectory(); }

std::string VEXALib::GetModuleFileName(HMODULE Inst, bool FileNameOnly) {
  const std::string Path = Platform::ModuleFileName(Inst);
  return FileNameOnly ? SysUtils::ExtractFileName(Path) : Path;
}

bool VEXALib::LoadDLL(HMODULE& DLLHandle, const std::string& DLLName, bool FailIfNotExist, bool Package) {
  std::string Error;
  // DLLHandle is set even on failure, so the caller's variable holds the failed result.
  DLLHandle = Platform::LoadModule(DLLName, Error);
  if (!DLLHandle) {
    spdlog::trace("VEXALib.LoadDLL: {} ({})", DLLName, Error);
    if (FailIfNotExist) throw SysUtils::Exception(fmt::sprintf(Resources::_sCouldNotLoad, DLLName));
  }
  return DLLHandle != nullptr;
}

void* VEXALib::GetProcAddr(HMODULE hModule, const std::string& ProcName, bool FailIfNoExist) {
  void* Address = Platform::GetProcAddress(hModule, ProcName);
  if (!Address && FailIfNoExist) throw SysUtils::Exception("Could not find class procedure: " + ProcName);
  return Address;
}

int64_t VEXALib::DiskFree(int Drive) {
  const std::string Path = DrivePath(Drive);
  // Unknown drive numbers give -1, like an unreadable file system.
  return Path.empty() ? -1 : FileSystemBytes(Path, true);
}

int64_t VEXALib::DiskSize(int Drive) {
  const std::string Path = DrivePath(Drive);
  return Path.empty() ? -1 : FileSystemBytes(Path, false);
}

TVEXALibMemoryStatusResult VEXALib::MemoryStatus() {
  const Platform::TMemoryStatus M = Platform::MemoryStatus();
  TVEXALibMemoryStatusResult Result;
  // The MiB counts are capped at INT32_MAX so the 32-bit fields do not wrap.
  Result.Free = static_cast<int32_t>(std::min<uint64_t>(M.AvailableMiB, INT32_MAX));
  Result.Total = static_cast<int32_t>(std::min<uint64_t>(M.TotalMiB, INT32_MAX));
  return Result;
}

// ---- The host's user interface ------------------------------------------------------------------

namespace {
TVEXALibUIHost& UIHostStorage() {
  // Default-constructed, so every callback is empty until SetUIHost installs a host.
  static TVEXALibUIHost Host;
  return Host;
}
}  // namespace

// Replaces the whole host, so a callback that is not set in Host falls back to its default.
void VEXALib::SetUIHost(TVEXALibUIHost Host) { UIHostStorage() = std::move(Host); }

const TVEXALibUIHost& VEXALib::UIHost() { return UIHostStorage(); }

}  // namespace VEXA::Lib
