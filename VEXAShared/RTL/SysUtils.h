#pragma once
// Exceptions and basic conversions of the runtime the product was written against.
// Every error the product raises derives from SysUtils::Exception and carries its message.

#include <concepts>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>

namespace SysUtils {

class Exception : public std::exception {
public:
  explicit Exception(std::string Msg) : FMessage(std::move(Msg)) {}
  ~Exception() override = default;
  const char* what() const noexcept override { return FMessage.c_str(); }
  const std::string& Message() const noexcept { return FMessage; }
  void SetMessage(std::string Msg) { FMessage = std::move(Msg); }
  // The class name as the product would report it ("EConvertError").
  virtual const char* ClassName() const noexcept { return "Exception"; }

private:
  std::string FMessage;
};

#define VEXA_DECLARE_EXCEPTION(Name, Parent)                                \
  class Name : public Parent {                                              \
  public:                                                                   \
    using Parent::Parent;                                                   \
    const char* ClassName() const noexcept override { return #Name; }       \
  }

VEXA_DECLARE_EXCEPTION(EConvertError, Exception);
VEXA_DECLARE_EXCEPTION(EAssertionFailed, Exception);
VEXA_DECLARE_EXCEPTION(EInOutError, Exception);
VEXA_DECLARE_EXCEPTION(EFileNotFound, EInOutError);
VEXA_DECLARE_EXCEPTION(EInvalidCast, Exception);
VEXA_DECLARE_EXCEPTION(EInvalidOperation, Exception);
VEXA_DECLARE_EXCEPTION(EInvalidArgument, Exception);
VEXA_DECLARE_EXCEPTION(EListError, Exception);
VEXA_DECLARE_EXCEPTION(EStringListError, EListError);
VEXA_DECLARE_EXCEPTION(EArgumentOutOfRangeException, Exception);
VEXA_DECLARE_EXCEPTION(EStreamError, Exception);
VEXA_DECLARE_EXCEPTION(EReadError, EStreamError);
VEXA_DECLARE_EXCEPTION(EWriteError, EStreamError);
VEXA_DECLARE_EXCEPTION(EFCreateError, EStreamError);
VEXA_DECLARE_EXCEPTION(EFOpenError, EStreamError);
VEXA_DECLARE_EXCEPTION(EOSError, Exception);
VEXA_DECLARE_EXCEPTION(ENotSupportedException, Exception);
VEXA_DECLARE_EXCEPTION(EAbort, Exception);
VEXA_DECLARE_EXCEPTION(EVariantError, Exception);
VEXA_DECLARE_EXCEPTION(EOverflow, Exception);
VEXA_DECLARE_EXCEPTION(EZeroDivide, Exception);

// Raises EAssertionFailed when Cond is false: a programming error of the caller.
// The message names the unit: "<Msg> (<Unit>)".
void Assert(bool Cond, std::string_view Msg, std::string_view Unit);

// Raises EAbort: the silent exception used to leave an operation without an error message.
[[noreturn]] void Abort();

// ---- Integer and float conversions -------------------------------------------------------------
// The StrTo* functions are strict: the whole text must be the number (no blanks, no hex prefix),
// otherwise EConvertError "'<text>' is not a valid integer value" (or "floating point value").

std::string IntToStr(int64_t Value);
int StrToInt(std::string_view S);  // also raises when the value does not fit 32 bits
int StrToIntDef(std::string_view S, int Default);
bool TryStrToInt(std::string_view S, int& Value);
int64_t StrToInt64(std::string_view S);
int64_t StrToInt64Def(std::string_view S, int64_t Default);
bool TryStrToInt64(std::string_view S, int64_t& Value);

// Decimal text with an optional sign, fraction ('.') and exponent ("1.5E-3"); leading and trailing
// blanks are accepted as the runtime does.
double StrToFloat(std::string_view S);
double StrToFloatDef(std::string_view S, double Default);
bool TryStrToFloat(std::string_view S, double& Value);

// Shortest text of at most 15 significant digits: "0.1", "123.456", "1E20", "1E-5", "-2.5".
// Scientific form is used from 1E15 up and below 1E-4; "NAN", "INF", "-INF" for the specials.
std::string FloatToStr(double Value);

// Hexadecimal digits (upper case) of the value in its own width, at least Digits long:
// IntToHex(255, 4) is "00FF", IntToHex(-1, 2) is "FFFFFFFF" for a 32-bit int.
std::string IntToHexBits(uint64_t Bits, int Bytes, int Digits);
template <std::integral T>
std::string IntToHex(T Value, int Digits) {
  return IntToHexBits(static_cast<uint64_t>(static_cast<std::make_unsigned_t<T>>(Value)), sizeof(T), Digits);
}

// ---- Strings (bytes; case rules are ASCII) ------------------------------------------------------

// 'it''s' - the text between single quotes with inner quotes doubled.
std::string QuotedStr(std::string_view S);
std::string AnsiQuotedStr(std::string_view S, char Quote);
// Reads a quoted text starting at Pos (which must hold Quote): doubled quotes become one, Pos moves
// past the closing quote (or to the end when there is none).
std::string AnsiExtractQuotedStr(std::string_view S, size_t& Pos, char Quote);
// The text without its surrounding quotes when it is quoted, else the text unchanged.
std::string AnsiDequotedStr(std::string_view S, char Quote);

// Remove characters <= ' ' (control characters and blanks) at the ends.
std::string Trim(std::string_view S);
std::string TrimLeft(std::string_view S);
std::string TrimRight(std::string_view S);

std::string UpperCase(std::string_view S);
std::string LowerCase(std::string_view S);
// <0, 0, >0. CompareText ignores ASCII case (letters compare as upper case), CompareStr does not.
int CompareText(std::string_view A, std::string_view B);
int CompareStr(std::string_view A, std::string_view B);
bool SameText(std::string_view A, std::string_view B);
bool SameStr(std::string_view A, std::string_view B);

using TReplaceFlags = unsigned;
constexpr TReplaceFlags rfReplaceAll = 1;
constexpr TReplaceFlags rfIgnoreCase = 2;
// Replaces the first (or with rfReplaceAll every) occurrence of OldPattern; an empty OldPattern
// changes nothing.
std::string StringReplace(std::string_view S, std::string_view OldPattern, std::string_view NewPattern,
                          TReplaceFlags Flags = 0);

bool StartsText(std::string_view SubText, std::string_view Text);
bool EndsText(std::string_view SubText, std::string_view Text);
bool ContainsText(std::string_view Text, std::string_view SubText);

// ---- Code page 1252 ------------------------------------------------------------------------------
// The product's single-byte text files are Windows-1252. AnsiToUtf8 maps all 256 bytes (0x81, 0x8D,
// 0x8F, 0x90 and 0x9D to the C1 control points U+0081.. as Windows does); Utf8ToAnsi writes '?' for
// a character the code page lacks and for each byte of malformed UTF-8.
std::string AnsiToUtf8(std::string_view Ansi);
std::string Utf8ToAnsi(std::string_view Utf8);

// ---- File names (POSIX paths, '/' as delimiter) -------------------------------------------------
constexpr char PathDelim = '/';
std::string IncludeTrailingPathDelimiter(std::string_view S);
std::string ExcludeTrailingPathDelimiter(std::string_view S);
// "dir/sub/" of "dir/sub/name.ext"; "" without a folder.
std::string ExtractFilePath(std::string_view FileName);
// "dir/sub" (no trailing delimiter).
std::string ExtractFileDir(std::string_view FileName);
std::string ExtractFileName(std::string_view FileName);
// ".ext" including the dot; "" when the name has none.
std::string ExtractFileExt(std::string_view FileName);
std::string ChangeFileExt(std::string_view FileName, std::string_view Extension);

}  // namespace SysUtils
