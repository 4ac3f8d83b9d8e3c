#pragma once
// Every operating-system service the product uses, each behind one function, so no other unit
// calls POSIX directly. Failures are reported through return values (false, -1, empty) together
// with the system's message from LastErrorMessage(), unless a function says it raises.

#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

namespace Platform {

// ---- Errors -------------------------------------------------------------------------------------
int LastError();                       // errno of the last failed call on this thread
std::string SysErrorMessage(int Code);  // "No such file or directory"
std::string LastErrorMessage();

// ---- File handles -------------------------------------------------------------------------------
using THandle = int;
constexpr THandle InvalidHandle = -1;
enum TFileAccess { faRead = 0, faWrite = 1, faReadWrite = 2 };
// Opens an existing file; InvalidHandle on failure (see LastErrorMessage()).
THandle FileOpen(const std::string& Path, TFileAccess Access);
// Creates or truncates a file for reading and writing (mode 0666 minus umask).
THandle FileCreate(const std::string& Path);
// Bytes read or written, -1 on failure. Short counts only at end of file.
int64_t FileRead(THandle Handle, void* Buffer, int64_t Count);
int64_t FileWrite(THandle Handle, const void* Buffer, int64_t Count);
// Origin: 0 beginning, 1 current, 2 end. Returns the new position or -1.
int64_t FileSeek(THandle Handle, int64_t Offset, int Origin);
bool FileTruncate(THandle Handle, int64_t Size);
void FileClose(THandle Handle);

// ---- Clocks and time zone ----------------------------------------------------------------------
struct TSystemTime {
  int Year = 0, Month = 0, Day = 0, Hour = 0, Minute = 0, Second = 0, MilliSecond = 0;
};
// Wall-clock time now, in the system time zone (TZ honoured) or in UTC.
TSystemTime LocalTimeNow();
TSystemTime UtcTimeNow();
// Broken-down local time of a POSIX instant (seconds since 1970 UTC).
TSystemTime LocalTimeOf(int64_t UnixSeconds);
// The local wall-clock time as a POSIX instant (mktime; daylight time decided by the system).
int64_t LocalToUnix(const TSystemTime& Local);
// Offset of local time from UTC at the instant, in minutes (east positive: +60 in Paris in winter).
int LocalUtcOffsetMinutes(int64_t UnixSeconds);
// Abbreviated zone name at the instant ("CET", "EST", "UTC") and whether daylight time is in force.
std::string TimeZoneName(int64_t UnixSeconds, bool* Daylight = nullptr);
int64_t UnixTimeNow();

// ---- Randomness ---------------------------------------------------------------------------------
// Bytes from the kernel's random source (/dev/urandom); raises SysUtils::EOSError when unavailable.
std::vector<uint8_t> RandomBytes(size_t Count);
void RandomFill(void* Buffer, size_t Count);

}  // namespace Platform
