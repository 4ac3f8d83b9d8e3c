#pragma once
// VEXALib: the stateless helper library every unit calls - text tests and shaping, names and phone
// numbers, the Luhn check of provider numbers, percentages and byte counts, age texts, time of day
// from text, GUID texts, files and streams, module loading and queries of the operating system.
//
// Texts are UTF-8. Operations that count, cut or inspect characters (LastChar, StringTrunc,
// RemoveLastChars, Pad*, HumanReadableNonPrintable, MatchesPattern, ...) work on code points, not
// bytes, so a multi-byte character is never split; a byte that is not part of well-formed UTF-8
// counts as one character whose code is the byte's value. Case rules are ASCII, as in SysUtils.
//
// Several operations answered Windows questions; each states the Linux answer it gives. The few
// that belong to a user interface (BrowseForFolder, GetScreenClientSize, ClientToScreenRect) ask
// the host through TVEXALibUIHost, which a host with windows replaces.

#include "VEXAShared/RTL/Classes.h"
#include "VEXAShared/RTL/Interfaces.h"
#include "VEXAShared/RTL/System.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace Variants {
class Variant;
}
namespace VEXA::PersistentObjects {
class TVEXAPersistent;
}

namespace VEXA::Lib {

using System::Currency;
using System::TDateTime;

// Available and total physical memory in MiB.
struct TVEXALibMemoryStatusResult {
  int32_t Free = 0;
  int32_t Total = 0;
};

// Called with the attempt number (1-based); returns true when done.
using TVEXARetryFunc = std::function<bool(int32_t Attempt)>;
using TVEXARetryFuncNoArg = std::function<bool()>;
// Receives each file found by FilesInDirectory (bare name or full path as asked).
using TVEXAFilesInDirectoryProc = std::function<void(const std::string& FileName)>;

struct VEXACharGroups {
  static constexpr std::string_view Nums = "0123456789";
  static constexpr std::string_view AlphasLower = "abcdefghijklmnopqrstuvwxyz";
  static constexpr std::string_view AlphasUpper = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";
  static constexpr std::string_view AlphasAll = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
  static constexpr std::string_view AlphaNums = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  static constexpr std::string_view Whitespace = " ";
  static constexpr std::string_view AlphaNumsWhitespace =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789 ";
};

// Sentinels meaning "no lower limit" and "no upper limit": 1 January 1850 and 1 January 3000.
constexpr TDateTime DateTimeLow = -18260.0;
constexpr TDateTime DateTimeHigh = 401769.0;

struct TPoint {
  int X = 0;
  int Y = 0;
  friend bool operator==(const TPoint&, const TPoint&) = default;
};

struct TRect {
  int Left = 0;
  int Top = 0;
  int Right = 0;
  int Bottom = 0;
  friend bool operator==(const TRect&, const TRect&) = default;
};

// A module (shared object) loaded by LoadDLL; nullptr when none.
using HMODULE = void*;

// What the user interface of the host answers. An empty member means "use the default": no folder
// chosen, a 1024 x 768 screen, client coordinates equal to screen coordinates.
struct TVEXALibUIHost {
  // The folder the user chose, "" when cancelled.
  std::function<std::string(const std::string& Title, void* OwnerHandle)> BrowseForFolder;
  std::function<void(int& XSize, int& YSize)> GetScreenClientSize;
  // A point of Control's client area in screen coordinates.
  std::function<TPoint(const void* Control, TPoint ClientPoint)> ClientToScreen;
};

class VEXALib {
public:
  VEXALib() = delete;

  // ---- Text tests and choices ---------------------------------------------------------------------
  // Empty after trimming blanks and control characters at both ends.
  static bool IsEmpty(std::string_view Value);
  static bool IsBlank(std::string_view SomeStr) { return IsEmpty(SomeStr); }
  static bool IsNotEmpty(std::string_view Value) { return !IsEmpty(Value); }
  static int IfThen(bool Condition, int TrueVal, int FalseVal) { return Condition ? TrueVal : FalseVal; }
  static std::string IfThen(bool Condition, std::string_view TrueVal, std::string_view FalseVal) {
    return std::string(Condition ? TrueVal : FalseVal);
  }
  static std::string IfBlank(std::string_view SomeStr, std::string_view StrIfBlank);
  static std::string IfIsEmpty(std::string_view TestStr, std::string_view StrIfIsEmpty) {
    return IfBlank(TestStr, StrIfIsEmpty);
  }
  template <class T, class U>
  static void SetOnlyWhenTrue(T& Value, bool Condition, const U& TrueVal) {
    if (Condition) Value = TrueVal;
  }
  static bool StringsEqual(std::string_view S1, std::string_view S2, bool IgnoreCase);
  // SubStr occurs in Str (case-sensitive).
  static bool InStr(std::string_view SubStr, std::string_view Str);
  // Every element occurs in Str; true for an empty list.
  static bool InStr(const std::vector<std::string>& SubStrs, std::string_view Str);
  static bool StrIn(std::string_view Value, const std::vector<std::string>& Values);
  static bool IntIn(int Value, const std::vector<int>& Values);
  // aLow <= aVal <= aHigh.
  static bool Between(int32_t aVal, int32_t aLow, int32_t aHigh) { return aLow <= aVal && aVal <= aHigh; }
  static bool Between(Currency aVal, Currency aLow, Currency aHigh) { return aLow <= aVal && aVal <= aHigh; }
  static bool Between(long double aVal, long double aLow, long double aHigh) {
    return aLow <= aVal && aVal <= aHigh;
  }
  static bool Between(TDateTime aVal, TDateTime aLow, TDateTime aHigh) { return aLow <= aVal && aVal <= aHigh; }
  static bool IsNumeric(char32_t Key) { return Key >= U'0' && Key <= U'9'; }
  // Keystroke filter: backspace (8), a digit, or '.', '-', ',' when allowed.
  static bool IsValidNumber(char32_t Key, bool AllowPeriods, bool AllowMinus, bool AllowCommas);
  static bool HasInvalidChars(std::string_view SomeString, std::string_view ValidChars);
  static bool HasInvalidChars(std::string_view SomeString, const std::vector<char32_t>& ValidChars);
  // "*" any run, "?" one character, "[a-z]" / "[^ps]" sets; the whole text must match. A malformed
  // set (empty, starting with "]", not closed) never matches.
  static bool MatchesPattern(std::string_view TestStr, std::string_view TestPattern, bool CaseSensitive);

  // ---- Text shaping -------------------------------------------------------------------------------
  static std::string LeaveChars(std::string_view SomeStr, std::string_view Chars);
  static std::string LeaveChars(std::string_view SomeStr, const std::vector<char32_t>& Chars);
  static std::string RemoveChars(std::string_view SomeStr, std::string_view Chars);
  static std::string RemoveChars(std::string_view SomeStr, const std::vector<char32_t>& Chars);
  static std::string RemoveLastChars(std::string_view SomeStr, int Count);
  static std::string DeleteLastChar(std::string_view SomeStr) { return RemoveLastChars(SomeStr, 1); }
  // U'\0' for an empty text.
  static char32_t LastChar(std::string_view SomeStr);
  // Raises Exception "MaxLen must be larger than 0: <MaxLen>" when MaxLen <= 0.
  static std::string StringTrunc(std::string_view SomeStr, int MaxLen);
  // Asserts "MinLength must be greater than 0" and "PadWith must be specified" (U'\0').
  static std::string PadStringLeading(std::string_view SomeStr, int MinLength, char32_t PadWith);
  static std::string PadStringTrailing(std::string_view SomeStr, int MinLength, char32_t PadWith);
  // The decimal text padded with "0"; for a negative number the zeros go before the minus sign,
  // which counts toward the length ("00-42" for -42 and 5).
  static std::string PadIntegerWithLeadingZeros(int64_t Value, int MinLength);
  // Raises Exception "Count should be 1 or greater" when Count < 1.
  static std::string Crlf(int Count = 1);
  static std::string CrlfIfNotEmpty(std::string_view SomeStr);
  static std::string CrlfIfNotBlank(std::string_view SomeStr) { return CrlfIfNotEmpty(SomeStr); }
  static std::string RemoveTrailingCrlf(std::string_view SomeStr);
  // The same on UTF-8 bytes (our texts are UTF-8 already, so no decoding is needed).
  static std::string RemoveTrailingCrlfUtf8(std::string_view SomeStr) { return RemoveTrailingCrlf(SomeStr); }
  static std::string ExpandAmpersand(std::string_view SomeStr);
  // The first character for a switch over characters; ' ' for an empty text. With
  // RaiseIfMoreThanOneChar, a longer text raises "SingleCharString contains more than one char: <text>".
  static char32_t MakeStringForCase(std::string_view SingleCharString, bool RaiseIfMoreThanOneChar);
  // The words between spaces; runs of spaces produce no empty words.
  static std::vector<std::string> PhraseToWords(std::string_view Phrase);
  // Codes 32..126 unchanged, every other character as "<code>" (its code point in decimal).
  static std::string HumanReadableNonPrintable(std::string_view SomeStr);
  static std::string GetOrdinalSuffix(int64_t ANumber);
  static std::string GenerateMessageSubjectText(std::string_view Subject, std::string_view Prefix);
  static std::string GenerateReplyText(std::string_view Subject) { return GenerateMessageSubjectText(Subject, "RE:"); }
  static std::string BoolToStr(bool Value) { return Value ? "T" : "F"; }
  static bool StrToBool(std::string_view Value) { return Value == "T"; }
  static std::string InvertStrBool(std::string_view Value) { return BoolToStr(!StrToBool(Value)); }
  static std::string BoolToYesNo(bool Value);
  // Four characters U+0000..U+00FF holding the bytes of Value, least significant first.
  static std::string StoreIntInString(int32_t Value);
  // Reads the low byte of the first four characters back; 0 for an empty text.
  static int32_t UnstoreIntInString(std::string_view SomeStr);
  // The UTF-8 byte order mark as three single-byte characters, U+00EF U+00BB U+00BF: what a file
  // starting with that mark looks like after LoadFromFileToString.
  static std::string UTF8HeaderCharacters();
  static bool HasUTF8Header(std::string_view Data);
  static std::string PrependUTF8Header(std::string_view Data);
  static std::string StripUTF8Header(std::string_view Data);
  template <class T>
  static T IncVal(T& X, T N = 1) {
    X += N;
    return X;
  }
  template <class T>
  static T DecVal(T& X, T N = 1) {
    X -= N;
    return X;
  }
  // 0 for a null variant, else its integer value.
  static int VarToInt(const Variants::Variant& SomeVar);

  // ---- Names and phone numbers -------------------------------------------------------------------
  // "Last, First Middle (GoBy)".
  static std::string BuildName(std::string_view FirstName, std::string_view MiddleName, std::string_view LastName,
                               std::string_view GoByName);
  // "Prefix First Middle Last, Suffix".
  static std::string BuildPrettyName(std::string_view NamePrefix, std::string_view FirstName,
                                     std::string_view MiddleName, std::string_view LastName,
                                     std::string_view NameSuffix);
  static std::string BuildPrettyName(std::string_view FirstName, std::string_view MiddleName,
                                     std::string_view LastName) {
    return BuildPrettyName("", FirstName, MiddleName, LastName, "");
  }
  // "First Last (UserName)", or the user name alone when both names are empty.
  static std::string BuildPrettyUserName(std::string_view UserName, std::string_view FirstName,
                                         std::string_view LastName);
  static std::string InitialsOnly(std::string_view FirstName, std::string_view MiddleName, std::string_view LastName,
                                  bool ForceUpperCase);
  // 7, 10 or 11 digits (country, area code, prefix, number); false for any other count.
  static bool ParsePhoneNum(std::string_view PhoneNumber, std::string& Country, std::string& AreaCode,
                            std::string& Prefix, std::string& Number);

  // ---- Check digits -------------------------------------------------------------------------------
  // Raises "LuhnChecksum: invalid input.  Param must contain only numeric characters." for a
  // non-digit; false for an empty text.
  static bool LuhnChecksum(std::string_view Digits);
  static bool LuhnChecksum(int64_t Digits);
  // The check of a ten-digit National Provider Identifier: Luhn over "80840" + NPI.
  static bool LuhnChecksumNPI(std::string_view NPI);

  // ---- Numbers ------------------------------------------------------------------------------------
  // Whole percent (truncated) of Current in Total; 0 when Total is 0.
  static uint64_t CalcPercent(uint32_t Current, uint32_t Total);
  // Current / Total * 100 to four decimals, half to even; 0 when Total is 0.
  static Currency CalcPercentCurrency(Currency Current, Currency Total);
  // "1023 B", "1.50 kB", "1.00 MB" ... "EB".
  static std::string HumanReadableByteCount(int64_t SizeInBytes);

  // ---- Dates and times ----------------------------------------------------------------------------
  // |ANow - AThen| in whole minutes, half to even.
  static int64_t MinutesBetween(TDateTime ANow, TDateTime AThen);
  // Whole calendar months between the dates, whatever their order.
  static int MonthsBetween(TDateTime ANow, TDateTime AThen);
  // "2 yrs" / "2 year old", "23 mos" / "23 month old", "5 dys" / "5 day old"; "" for BirthDate 0.
  static std::string CalcAgeString(TDateTime BirthDate, bool Short);
  static std::string CalcAgeStringOnDate(TDateTime BirthDate, TDateTime ADate, bool Short);
  static int GetDaysInMonth(int SomeYear, int SomeMonth);
  // Reads a time of day typed by a user ("930", "3:30p", "12a", "14:05"); an hour without AM/PM is
  // moved 12 hours when only that puts it inside StartTime..EndTime. ResultTime is left untouched
  // on failure.
  static bool ConvertStringToTime(std::string_view InputStr, TDateTime StartTime, TDateTime EndTime,
                                  TDateTime& ResultTime);
  // Last modification time of the file (of the link itself unless FollowLink); 0 when unavailable.
  static TDateTime FileDateTime(const std::string& Filename, bool FollowLink = true);
  // Whole seconds since the system started, as a date-time span. Raises
  // "VEXALib.SystemUpTime: QueryPerformance calls failed." when the clock cannot be read.
  static TDateTime SystemUpTime();

  // ---- GUIDs --------------------------------------------------------------------------------------
  static Interfaces::TGUID CreateGUID();
  // "{...}" upper case, then CleanGUIDString: 32 hex digits by default.
  static std::string CreateGUIDAsString(bool RemoveDashes = true);
  static std::string GUIDAsString(const Interfaces::TGUID& GUID, bool RemoveDashes = true);
  // Without "{" and "}", and without "-" when RemoveDashes.
  static std::string CleanGUIDString(std::string_view StrGUID, bool RemoveDashes = true);
  static Interfaces::TGUID EmptyGUID() { return Interfaces::TGUID{}; }
  static bool IsEmpty(const Interfaces::TGUID& GUID) { return GUID == Interfaces::TGUID{}; }
  static bool IsEmptyGUID(const Interfaces::TGUID& GUID) { return IsEmpty(GUID); }
  static bool IsNotEmpty(const Interfaces::TGUID& GUID) { return !IsEmpty(GUID); }

  // ---- Files and streams --------------------------------------------------------------------------
  // The file's bytes read as Windows-1252 text (the product's single-byte code page).
  static std::string LoadFromFileToString(const std::string& FileName);
  static std::string LoadFromStreamToString(Classes::TStream& Stream);
  // The text written in Windows-1252; the file is always created (empty text, empty file).
  static void SaveStringToFile(std::string_view SomeStr, const std::string& FileName);
  static void SaveStringToStream(std::string_view SomeStr, Classes::TStream& Stream);
  // All bytes from position 0 as UTF-16LE text (size div 2 code units).
  static std::string StreamToString(Classes::TStream& SomeStream) { return StreamToStringW(SomeStream); }
  static std::string StreamToStringW(Classes::TStream& SomeStream);
  // All bytes from position 0, unchanged.
  static std::string StreamToStringA(Classes::TStream& SomeStream);
  // Writes the text at the stream's position as UTF-16LE code units, two bytes each.
  static void StringToStream(std::string_view SomeStr, Classes::TStream& Stream);
  // Writes the single-byte text's bytes at the stream's position.
  static void StringToStreamA(std::string_view SomeStr, Classes::TStream& Stream);
  static bool AreStreamsEqual(Classes::TStream& Stream1, Classes::TStream& Stream2);
  // Raises the stream errors of TFileStream when a file cannot be opened or created.
  static void CopyFile(const std::string& FromFile, const std::string& ToFile, bool KeepOrigFileDate);
  // Every file (not directory) of SrcDir matching FileMask, same name, dates kept.
  static void CopyFiles(const std::string& FileMask, const std::string& SrcDir, const std::string& DestDir);
  // Clears FileList, then adds every file (not directory) of Directory matching any of the masks
  // ("" means "*"), each bare name once, as bare name or Directory + name; sorted at the end.
  static void FilesInDirectory(Classes::TStringList* FileList, const std::string& Directory,
                               const std::string& SearchSpec, bool FileNamesOnly);
  static void FilesInDirectory(Classes::TStringList* FileList, const std::string& Directory,
                               const std::vector<std::string>& SearchSpecs, bool FileNamesOnly);
  static void FilesInDirectory(const TVEXAFilesInDirectoryProc& Proc, const std::string& Directory,
                               const std::string& SearchSpec, bool FileNamesOnly);
  static void FilesInDirectory(const TVEXAFilesInDirectoryProc& Proc, const std::string& Directory,
                               const std::vector<std::string>& SearchSpecs, bool FileNamesOnly);
  // -1 when the file cannot be found.
  static int64_t FileSize(const std::string& FileName);
  // False when the file does not exist; true when it cannot be opened for reading and writing or
  // another process holds a lock on it.
  static bool IsFileInUse(const std::string& FileName);
  static bool DeleteFileIfExist(const std::string& Filename);
  // True when every listed file was deleted.
  static bool DeleteFileIfExist(const Classes::TStringList& FileList);
  static bool DeleteFileIfExist(const std::vector<std::string>& FileList);
  static void DeleteFiles(const Classes::TStringList& FileList);
  // Raises "DirName cannot be blank" for "".
  static bool DeleteDir(const std::string& DirName);
  // Raises SysUtils::EFileNotFound "File does not exist: <name>".
  static void RaiseIfFileNotExist(const std::string& FileName);
  static std::string MakeTempFileInSpecificDir(const std::string& Dir);
  static void ByteArrayToFile(const std::vector<uint8_t>& ByteArray, const std::string& FileName);
  static std::vector<uint8_t> FileToByteArray(const std::string& FileName);
  // A component's stored properties as text and back. Our streamable components are the persistent
  // objects, and their text form is the persistent objects' line-text form (one value per line).
  static std::string ComponentToString(const PersistentObjects::TVEXAPersistent& SomeComp);
  static void ComponentFromString(const std::string& SomeStr, PersistentObjects::TVEXAPersistent& SomeComp);

  // ---- Environment and modules --------------------------------------------------------------------
  // Directory of the running executable with a trailing '/'.
  static std::string AppDirectory();
  static std::string AppFileName(bool FileNameOnly);
  // The command-line arguments joined by spaces, an argument containing a space in double quotes.
  static std::string AppParamStr();
  // 1-based index of the first argument starting with one of Chars (any character when Chars is
  // "") followed by exactly Switch; -1 when none.
  static int ParamPos(std::string_view Switch, std::string_view Chars = "-/", bool IgnoreCase = true);
  // The argument after that switch; "" when none.
  static std::string ParamVal(std::string_view Switch, std::string_view Chars = "-/", bool IgnoreCase = true);
  // The arguments (without the program name) the three functions above read. A host that parses
  // its own command line may set them; otherwise they come from the process (/proc/self/cmdline).
  static void SetCommandLine(std::vector<std::string> Args);
  static std::vector<std::string> CommandLine();
  // The host name cut to 16 characters (the length of a Windows machine name); "" on failure.
  static std::string ComputerName();
  // Linux has neither: the system configuration directory ("/etc/") and the directory of the system
  // libraries ("/usr/lib/") answer callers that look for system files there.
  static std::string WinDirectory();
  static std::string WinSysDirectory();
  // $TMPDIR, else /tmp, with a trailing '/'.
  static std::string TempDirectory();
  // File of the loaded module whose handle (from LoadDLL) is Inst; nullptr means the executable.
  static std::string GetModuleFileName(HMODULE Inst, bool FileNameOnly);
  static std::string DLLFilePath(HMODULE DLLHandle) { return GetModuleFileName(DLLHandle, false); }
  // Runtime packages and plain libraries are both shared objects here. A failure with
  // FailIfNotExist raises "Could not load <name>" (the system's reason is traced).
  static bool LoadDLL(HMODULE& DLLHandle, const std::string& DLLName, bool FailIfNotExist, bool Package);
  // Raises "Could not find class procedure: <name>" when missing and FailIfNoExist.
  static void* GetProcAddr(HMODULE hModule, const std::string& ProcName, bool FailIfNoExist);
  static void GetScreenClientSize(int& XSize, int& YSize);
  // "A" = 1 .. "Z" = 26; 0 for anything else (lower case too).
  static int GetDriveOrdNum(char32_t DriveLetter);
  // Drive 0 is the file system of the current directory and drive 3 ("C") the root file system;
  // other drives do not exist (-1), as on a machine with only a C drive.
  static int64_t DiskFree(int Drive);
  static int64_t DiskSize(int Drive);
  static TVEXALibMemoryStatusResult MemoryStatus();
  // Our build is a 64-bit process: never a 32-bit process on a 64-bit system.
  static bool IsWow64() { return false; }
  // Raises EOSError: ExtraErrMsg CR LF "GetLastError returned: <errno>" CR LF
  // "FormatMessage returned: <system message>".
  [[noreturn]] static void RaiseLastOSError(std::string_view ExtraErrMsg);
  static std::string BrowseForFolder(const std::string& Title, void* OwnerHandle = nullptr);
  // Calls Func with attempt 1, 2, ... until it returns true or MaxTries attempts were made,
  // sleeping MSBetweenRetries ms between attempts; the last result. Asserts "Func must be defined".
  static bool Retry(int MaxTries, int MSBetweenRetries, const TVEXARetryFunc& Func);
  static bool Retry(int MaxTries, int MSBetweenRetries, const TVEXARetryFuncNoArg& Func);

  // ---- Geometry -----------------------------------------------------------------------------------
  static int MidPointHorizontal(const TRect& aRect) { return aRect.Left + (aRect.Right - aRect.Left) / 2; }
  static int MidPointVertical(const TRect& aRect) { return aRect.Top + (aRect.Bottom - aRect.Top) / 2; }
  static TPoint MidPoint(const TRect& aRect) { return {MidPointHorizontal(aRect), MidPointVertical(aRect)}; }
  static TPoint CenterOfRect(const TRect& aRect) { return MidPoint(aRect); }
  static TRect ClientToScreenRect(const TRect& SrcRect, const void* SrcComp);

  // ---- The host's user interface ------------------------------------------------------------------
  static void SetUIHost(TVEXALibUIHost Host);
  static const TVEXALibUIHost& UIHost();
};

}  // namespace VEXA::Lib
