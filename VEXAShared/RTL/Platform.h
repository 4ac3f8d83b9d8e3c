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
int LastError();                        // errno of the last failed call on this thread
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

// ---- Modules --------------------------------------------------------------------------------------
using TModuleHandle = void*;
// dlopen(RTLD_NOW | RTLD_LOCAL); nullptr on failure with the loader's message in Error.
TModuleHandle LoadModule(const std::string& Path, std::string& Error);
// dlsym; nullptr when the module does not export Name.
void* GetProcAddress(TModuleHandle Module, const std::string& Name);
bool FreeModule(TModuleHandle Module);
// Full path of the running executable (/proc/self/exe).
std::string ModuleFileName();
// Full path of a loaded module, "" when the handle is unknown.
std::string ModuleFileName(TModuleHandle Module);
// Full path of the module (executable or shared library) containing Address (dladdr).
std::string ModuleFileNameOfAddress(const void* Address);
// Folder of the executable with a trailing '/'.
std::string ApplicationDir();

// ---- Files and folders --------------------------------------------------------------------------
bool FileExists(const std::string& Path);       // an existing entry that is not a folder
bool DirectoryExists(const std::string& Path);  // an existing folder
// Creates the folder and its missing parents; true when the folder exists afterwards.
bool ForceDirectories(const std::string& Path);
bool CreateDir(const std::string& Path);
bool RemoveDir(const std::string& Path);  // an empty folder
bool DeleteFile(const std::string& Path);
// Renames or moves (replacing an existing target, as rename(2) does).
bool RenameFile(const std::string& OldPath, const std::string& NewPath);
// Copies the content into a new file at Target (false with errno set on failure). The target is
// replaced only by a complete copy; copying a file onto itself fails with EINVAL.
bool CopyFile(const std::string& Source, const std::string& Target, bool FailIfExists);
// Whether both paths name the same file (device and inode, after following links).
bool SameFile(const std::string& A, const std::string& B);
// Size in bytes, -1 when the file does not exist.
int64_t FileSize(const std::string& Path);
// Modification time as seconds since 1970 UTC, -1 when the file does not exist.
int64_t FileAge(const std::string& Path);
bool SetFileAge(const std::string& Path, int64_t UnixSeconds);
// Names of the entries of a folder (no "." and ".."), sorted; empty when it cannot be read.
std::vector<std::string> ListDirectory(const std::string& Path);
std::string CurrentDirectory();
bool SetCurrentDirectory(const std::string& Path);
// TMPDIR or /tmp, with a trailing '/'.
std::string TempDirectory();
// Creates a new empty file TempDirectory() + Prefix + random suffix and returns its path;
// raises SysUtils::EInOutError when that fails.
std::string CreateTempFile(const std::string& Prefix);
// The same for a new folder (with a trailing '/').
std::string CreateTempDirectory(const std::string& Prefix);

// ---- Clocks -------------------------------------------------------------------------------------
// Milliseconds of a monotonic clock (unrelated to the wall clock).
uint64_t GetTickCount64();
// Ticks of the high-resolution monotonic counter and ticks per second.
int64_t HighResolutionCounter();
int64_t HighResolutionFrequency();
double MonotonicSeconds();
// Seconds since the system started (/proc/uptime).
double SystemUptimeSeconds();
void Sleep(unsigned Milliseconds);

// ---- Machine and user ---------------------------------------------------------------------------
struct TMemoryStatus {
  uint64_t TotalMiB = 0;      // MemTotal
  uint64_t AvailableMiB = 0;  // MemAvailable
  uint64_t SwapTotalMiB = 0;
  uint64_t SwapFreeMiB = 0;
  int MemoryLoad = 0;  // percent in use
};
// From /proc/meminfo.
TMemoryStatus MemoryStatus();
std::string HostName();
std::string UserName();
std::string HomeDirectory();
// XDG_CONFIG_HOME (or ~/.config) + "/zorlib", without a trailing '/'; not created here.
std::string UserConfigDir();
// "" when the variable is not set.
std::string GetEnv(const std::string& Name);
bool HasEnv(const std::string& Name);
void SetEnv(const std::string& Name, const std::string& Value);
void UnsetEnv(const std::string& Name);
int ProcessId();

// ---- Randomness ---------------------------------------------------------------------------------
// Bytes from the kernel's random source (/dev/urandom); raises SysUtils::EOSError when unavailable.
std::vector<uint8_t> RandomBytes(size_t Count);
void RandomFill(void* Buffer, size_t Count);

}  // namespace Platform
