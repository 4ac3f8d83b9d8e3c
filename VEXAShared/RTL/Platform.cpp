/*
 * Wraps the POSIX and Linux calls the program needs behind plain functions for errors, file
 * handles, clocks and time zones, loaded modules, files and folders, the machine and user, and
 * random bytes. Most functions report failure through a return value and leave errno for
 * LastErrorMessage; the temporary-file creators and the random-byte functions raise instead. Calls
 * build on each other: CopyFile goes through FileOpen, FileRead and FileWrite, ApplicationDir and
 * the module lookups fall back to ModuleFileName, and RandomFill reads /dev/urandom through the
 * same handle functions.
 */
#include "VEXAShared/RTL/Platform.h"

#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <link.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <sstream>

#include "VEXAShared/RTL/SysUtils.h"

namespace Platform {

// ---- Errors -------------------------------------------------------------------------------------

int LastError() {
  return errno;
}

std::string SysErrorMessage(int Code) {
  char Buf[256];
  // GNU strerror_r returns the message, which may or may not live in Buf.
  const char* Text = strerror_r(Code, Buf, sizeof Buf);
  // GNU strerror_r can return null, so a fallback text such as "Unknown error 42" is built from
  // the code.
  return Text ? std::string(Text) : std::string("Unknown error ") + std::to_string(Code);
}

std::string LastErrorMessage() {
  return SysErrorMessage(errno);
}

// ---- File handles -------------------------------------------------------------------------------

THandle FileOpen(const std::string& Path, TFileAccess Access) {
  // faWrite maps to O_WRONLY, faReadWrite to O_RDWR and any other value to O_RDONLY. O_CLOEXEC
  // keeps the descriptor out of programs started by exec.
  int Flags = Access == faWrite ? O_WRONLY : (Access == faReadWrite ? O_RDWR : O_RDONLY);
  int Fd;
  // A signal arriving during open makes it fail with EINTR; the call is simply repeated.
  do {
    Fd = ::open(Path.c_str(), Flags | O_CLOEXEC);
  } while (Fd < 0 && errno == EINTR);
  if (Fd >= 0) {
    struct stat St;
    // Opening a folder read-only succeeds, so folders are rejected here and EISDIR is left for
    // LastErrorMessage.
    if (::fstat(Fd, &St) == 0 && S_ISDIR(St.st_mode)) {
      ::close(Fd);
      errno = EISDIR;
      return InvalidHandle;
    }
  }
  return Fd;
}

THandle FileCreate(const std::string& Path) {
  int Fd;
  do {
    // O_TRUNC empties an existing file, and 0666 is reduced by the umask.
    Fd = ::open(Path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  } while (Fd < 0 && errno == EINTR);
  return Fd;
}

int64_t FileRead(THandle Handle, void* Buffer, int64_t Count) {
  int64_t Done = 0;
  auto* P = static_cast<char*>(Buffer);
  // A single read may return fewer bytes than asked, so it loops: Count 100 can arrive as 60 and
  // then 40.
  while (Done < Count) {
    ssize_t N = ::read(Handle, P + Done, size_t(Count - Done));
    if (N < 0) {
      if (errno == EINTR) continue;
      // An error after some progress reports the bytes already read, so -1 means nothing was read
      // at all.
      return Done > 0 ? Done : -1;
    }
    // Zero bytes means end of file, which is the only way the result ends up shorter than Count.
    if (N == 0) break;
    Done += N;
  }
  return Done;
}

int64_t FileWrite(THandle Handle, const void* Buffer, int64_t Count) {
  int64_t Done = 0;
  const auto* P = static_cast<const char*>(Buffer);
  while (Done < Count) {
    ssize_t N = ::write(Handle, P + Done, size_t(Count - Done));
    if (N < 0) {
      if (errno == EINTR) continue;
      return Done > 0 ? Done : -1;
    }
    Done += N;
  }
  return Done;
}

int64_t FileSeek(THandle Handle, int64_t Offset, int Origin) {
  // Any Origin other than 1 or 2 is treated as 0.
  int Whence = Origin == 1 ? SEEK_CUR : (Origin == 2 ? SEEK_END : SEEK_SET);
  return ::lseek(Handle, Offset, Whence);
}

bool FileTruncate(THandle Handle, int64_t Size) {
  return ::ftruncate(Handle, Size) == 0;
}

void FileClose(THandle Handle) {
  // Negative handles, InvalidHandle among them, are ignored.
  if (Handle >= 0) ::close(Handle);
}

// ---- Clocks and time zone ----------------------------------------------------------------------

namespace {

TSystemTime FromTm(const struct tm& T, int MilliSecond) {
  TSystemTime R;
  R.Year = T.tm_year + 1900;
  R.Month = T.tm_mon + 1;
  R.Day = T.tm_mday;
  R.Hour = T.tm_hour;
  R.Minute = T.tm_min;
  // tm_sec can be 60 during a leap second.
  R.Second = T.tm_sec > 59 ? 59 : T.tm_sec;  // a leap second stays in its minute
  R.MilliSecond = MilliSecond;
  return R;
}

struct tm LocalTm(int64_t UnixSeconds) {
  struct tm T {};
  time_t Tt = static_cast<time_t>(UnixSeconds);
  // tzset re-reads TZ so that a changed variable takes effect; localtime_r is not required to do
  // this itself.
  tzset();
  localtime_r(&Tt, &T);
  return T;
}

}  // namespace

TSystemTime LocalTimeNow() {
  struct timespec Ts;
  clock_gettime(CLOCK_REALTIME, &Ts);
  // Integer division turns nanoseconds into milliseconds, so 999,999,999 ns gives 999.
  return FromTm(LocalTm(Ts.tv_sec), static_cast<int>(Ts.tv_nsec / 1000000));
}

TSystemTime UtcTimeNow() {
  struct timespec Ts;
  clock_gettime(CLOCK_REALTIME, &Ts);
  struct tm T {};
  gmtime_r(&Ts.tv_sec, &T);
  return FromTm(T, static_cast<int>(Ts.tv_nsec / 1000000));
}

TSystemTime LocalTimeOf(int64_t UnixSeconds) {
  return FromTm(LocalTm(UnixSeconds), 0);
}

int64_t LocalToUnix(const TSystemTime& Local) {
  struct tm T {};
  T.tm_year = Local.Year - 1900;
  T.tm_mon = Local.Month - 1;
  T.tm_mday = Local.Day;
  T.tm_hour = Local.Hour;
  T.tm_min = Local.Minute;
  T.tm_sec = Local.Second;
  // -1 lets mktime decide whether daylight time applies to this wall-clock time.
  T.tm_isdst = -1;
  tzset();
  return static_cast<int64_t>(mktime(&T));
}

int LocalUtcOffsetMinutes(int64_t UnixSeconds) {
  // tm_gmtoff counts seconds east of UTC, so 3600 gives 60.
  return static_cast<int>(LocalTm(UnixSeconds).tm_gmtoff / 60);
}

std::string TimeZoneName(int64_t UnixSeconds, bool* Daylight) {
  struct tm T = LocalTm(UnixSeconds);
  if (Daylight) *Daylight = T.tm_isdst > 0;
  // tm_zone can be null, in which case an empty name is returned.
  return T.tm_zone ? std::string(T.tm_zone) : std::string();
}

int64_t UnixTimeNow() {
  struct timespec Ts;
  clock_gettime(CLOCK_REALTIME, &Ts);
  return Ts.tv_sec;
}

// ---- Modules --------------------------------------------------------------------------------------

TModuleHandle LoadModule(const std::string& Path, std::string& Error) {
  // Clearing any earlier message makes the dlerror after a failed dlopen describe this call.
  dlerror();
  // RTLD_NOW resolves every symbol during the load, so a missing symbol fails here rather than at
  // its first call. RTLD_LOCAL keeps the module's symbols out of later lookups made for other
  // modules.
  void* H = dlopen(Path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!H) {
    const char* E = dlerror();
    Error = E ? E : ("Cannot load " + Path);
  } else {
    Error.clear();
  }
  return H;
}

void* GetProcAddress(TModuleHandle Module, const std::string& Name) {
  if (!Module) return nullptr;
  return dlsym(Module, Name.c_str());
}

bool FreeModule(TModuleHandle Module) {
  return Module && dlclose(Module) == 0;
}

std::string ModuleFileName() {
  char Buf[4096];
  // readlink writes no terminator, so the string is built from the returned length N.
  ssize_t N = ::readlink("/proc/self/exe", Buf, sizeof Buf - 1);
  if (N <= 0) return std::string();
  return std::string(Buf, size_t(N));
}

std::string ModuleFileName(TModuleHandle Module) {
  if (!Module) return ModuleFileName();
  struct link_map* Map = nullptr;
  // The link map carries the name the loader used for the module.
  if (dlinfo(Module, RTLD_DI_LINKMAP, &Map) != 0 || !Map || !Map->l_name) return std::string();
  // The main program has an empty name in its link map.
  if (Map->l_name[0] == '\0') return ModuleFileName();
  char Resolved[PATH_MAX];
  // realpath resolves links and relative parts; when it fails, the loader's name is returned as it
  // stands.
  return realpath(Map->l_name, Resolved) ? std::string(Resolved) : std::string(Map->l_name);
}

std::string ModuleFileNameOfAddress(const void* Address) {
  Dl_info Info{};
  if (!dladdr(Address, &Info) || !Info.dli_fname) return std::string();
  char Resolved[PATH_MAX];
  std::string Name = realpath(Info.dli_fname, Resolved) ? std::string(Resolved) : std::string(Info.dli_fname);
  // dladdr names the executable by argv[0]; give its real path.
  if (Name.empty() || Name.find('/') == std::string::npos) return ModuleFileName();
  return Name;
}

std::string ApplicationDir() {
  std::string Exe = ModuleFileName();
  size_t P = Exe.rfind('/');
  // "/opt/app/bin/tool" gives "/opt/app/bin/", and a path without a slash gives "./".
  return P == std::string::npos ? std::string("./") : Exe.substr(0, P + 1);
}

// ---- Files and folders --------------------------------------------------------------------------

bool FileExists(const std::string& Path) {
  struct stat St;
  return ::stat(Path.c_str(), &St) == 0 && !S_ISDIR(St.st_mode);
}

bool DirectoryExists(const std::string& Path) {
  struct stat St;
  return ::stat(Path.c_str(), &St) == 0 && S_ISDIR(St.st_mode);
}

bool CreateDir(const std::string& Path) {
  return ::mkdir(Path.c_str(), 0777) == 0;
}

bool ForceDirectories(const std::string& Path) {
  if (Path.empty()) return false;
  std::string P = Path;
  while (P.size() > 1 && P.back() == '/') P.pop_back();
  if (DirectoryExists(P)) return true;
  size_t Slash = P.rfind('/');
  // Parents are created first by recursion: "/a/b/c" leads to "/a/b" and then "/a". Slash 0 stops
  // at the root.
  if (Slash != std::string::npos && Slash > 0 && !ForceDirectories(P.substr(0, Slash))) return false;
  // When CreateDir fails, DirectoryExists still accepts a folder that another process created
  // meanwhile.
  return CreateDir(P) || DirectoryExists(P);
}

bool RemoveDir(const std::string& Path) {
  return ::rmdir(Path.c_str()) == 0;
}

bool DeleteFile(const std::string& Path) {
  // unlink on a folder would fail with another errno, so EISDIR is set explicitly.
  if (DirectoryExists(Path)) {
    errno = EISDIR;
    return false;
  }
  return ::unlink(Path.c_str()) == 0;
}

bool RenameFile(const std::string& OldPath, const std::string& NewPath) {
  return ::rename(OldPath.c_str(), NewPath.c_str()) == 0;
}

bool SameFile(const std::string& A, const std::string& B) {
  struct stat SA, SB;
  if (::stat(A.c_str(), &SA) != 0 || ::stat(B.c_str(), &SB) != 0) return false;
  return SA.st_dev == SB.st_dev && SA.st_ino == SB.st_ino;
}

namespace {

// The file a path names after following symbolic links; the path itself when it does not exist
// (or is a dangling link), so a copy onto a link writes the linked file as opening it would have.
std::string ResolvedTarget(const std::string& Path) {
  struct stat St;
  // lstat is used so that only a symbolic link is resolved; any other path is returned unchanged.
  if (::lstat(Path.c_str(), &St) != 0 || !S_ISLNK(St.st_mode)) return Path;
  char* Real = ::realpath(Path.c_str(), nullptr);
  if (Real == nullptr) return Path;
  std::string Result(Real);
  std::free(Real);
  return Result;
}

// Permission bits a new file gets from FileCreate: 0666 less the process's umask.
mode_t NewFileMode() {
  // The umask can only be read by setting it, so the next line puts it back. Between the two calls
  // the umask is 0.
  const mode_t Mask = ::umask(0);
  ::umask(Mask);
  return 0666 & ~Mask;
}

bool CopyContent(int In, int Out) {
  char Buf[65536];
  while (true) {
    // FileRead returns a short count only at end of file, so 0 marks a finished copy.
    int64_t N = FileRead(In, Buf, sizeof Buf);
    if (N < 0) return false;
    if (N == 0) return true;
    if (FileWrite(Out, Buf, N) != N) return false;
  }
}

}  // namespace

// Copies into a temporary file beside the target and renames it over the target when complete, so
// the target is either the old file or the whole copy. Copying a file onto itself (the same device
// and inode, whatever the paths) fails with EINVAL and touches nothing: creating the target would
// otherwise truncate the file being read.
bool CopyFile(const std::string& Source, const std::string& Target, bool FailIfExists) {
  if (FailIfExists && (FileExists(Target) || DirectoryExists(Target))) {
    errno = EEXIST;
    return false;
  }
  // SameFile is false when Target does not exist yet, so this check only stops an existing file.
  if (SameFile(Source, Target)) {
    errno = EINVAL;
    return false;
  }
  THandle In = FileOpen(Source, faRead);
  if (In == InvalidHandle) return false;
  const std::string Final = ResolvedTarget(Target);
  struct stat Existing;
  // An existing target keeps its permission bits (07777 takes in setuid, setgid and sticky); a new
  // one gets what FileCreate would give it.
  const mode_t Mode = ::stat(Final.c_str(), &Existing) == 0 ? (Existing.st_mode & 07777) : NewFileMode();
  std::string Temp = Final + ".XXXXXX";
  // mkstemp replaces XXXXXX in Temp itself and creates the file with mode 0600; fchmod later sets
  // Mode.
  THandle Out = ::mkstemp(Temp.data());
  if (Out == InvalidHandle) {
    // errno is saved because FileClose can overwrite it.
    int Err = errno;
    FileClose(In);
    errno = Err;
    return false;
  }
  bool Ok = CopyContent(In, Out) && ::fchmod(Out, Mode) == 0;
  int Err = errno;
  FileClose(In);
  // close can report a write failure that showed up late; its errno is taken only when no earlier
  // step failed.
  if (::close(Out) != 0 && Ok) {
    Ok = false;
    Err = errno;
  }
  if (Ok) {
    // Without replacing: link() fails when the target appeared meanwhile.
    Ok = FailIfExists ? ::link(Temp.c_str(), Final.c_str()) == 0 : ::rename(Temp.c_str(), Final.c_str()) == 0;
    if (!Ok) Err = errno;
  }
  // After link the temporary name is a second name for the same file, so removing it leaves only
  // the target. After a failure it removes the partial copy.
  if (!Ok || FailIfExists) ::unlink(Temp.c_str());
  errno = Err;
  return Ok;
}

int64_t FileSize(const std::string& Path) {
  struct stat St;
  // Folders give -1, as missing files do.
  if (::stat(Path.c_str(), &St) != 0 || S_ISDIR(St.st_mode)) return -1;
  return St.st_size;
}

int64_t FileAge(const std::string& Path) {
  struct stat St;
  if (::stat(Path.c_str(), &St) != 0) return -1;
  return St.st_mtime;
}

bool SetFileAge(const std::string& Path, int64_t UnixSeconds) {
  struct timespec Times[2];
  // The access and modification times are both set to the same whole second.
  Times[0].tv_sec = Times[1].tv_sec = static_cast<time_t>(UnixSeconds);
  Times[0].tv_nsec = Times[1].tv_nsec = 0;
  // Flags 0 means a symbolic link is followed and the file it names is changed.
  return ::utimensat(AT_FDCWD, Path.c_str(), Times, 0) == 0;
}

std::vector<std::string> ListDirectory(const std::string& Path) {
  std::vector<std::string> Names;
  DIR* D = ::opendir(Path.c_str());
  if (!D) return Names;
  while (struct dirent* E = ::readdir(D)) {
    std::string Name = E->d_name;
    if (Name != "." && Name != "..") Names.push_back(Name);
  }
  ::closedir(D);
  // readdir returns entries in no set order, so sorting gives callers a stable one.
  std::sort(Names.begin(), Names.end());
  return Names;
}

std::string CurrentDirectory() {
  char Buf[PATH_MAX];
  return ::getcwd(Buf, sizeof Buf) ? std::string(Buf) : std::string();
}

bool SetCurrentDirectory(const std::string& Path) {
  return ::chdir(Path.c_str()) == 0;
}

std::string TempDirectory() {
  std::string Dir = GetEnv("TMPDIR");
  if (Dir.empty()) Dir = "/tmp";
  // Dir is never empty here, so back() always has a character to look at.
  if (Dir.back() != '/') Dir += '/';
  return Dir;
}

std::string CreateTempFile(const std::string& Prefix) {
  std::string Template = TempDirectory() + Prefix + "XXXXXX";
  int Fd = ::mkstemp(Template.data());
  if (Fd < 0)
    throw SysUtils::EInOutError("Cannot create a temporary file in " + TempDirectory() + ". " +
                                LastErrorMessage());
  ::close(Fd);
  return Template;
}

std::string CreateTempDirectory(const std::string& Prefix) {
  std::string Template = TempDirectory() + Prefix + "XXXXXX";
  if (!::mkdtemp(Template.data()))
    throw SysUtils::EInOutError("Cannot create a temporary folder in " + TempDirectory() + ". " +
                                LastErrorMessage());
  // The returned folder path ends in '/' so that names can be appended directly.
  return Template + "/";
}

// ---- Clocks -------------------------------------------------------------------------------------

int64_t HighResolutionCounter() {
  struct timespec Ts;
  clock_gettime(CLOCK_MONOTONIC, &Ts);
  // Seconds are scaled to nanoseconds, which matches HighResolutionFrequency.
  return int64_t(Ts.tv_sec) * 1000000000 + Ts.tv_nsec;
}

int64_t HighResolutionFrequency() {
  return 1000000000;
}

uint64_t GetTickCount64() {
  // Nanoseconds divided by 1,000,000 give milliseconds.
  return static_cast<uint64_t>(HighResolutionCounter() / 1000000);
}

double MonotonicSeconds() {
  return static_cast<double>(HighResolutionCounter()) / 1e9;
}

double SystemUptimeSeconds() {
  std::ifstream In("/proc/uptime");
  double Seconds = 0;
  // When /proc/uptime cannot be read, CLOCK_BOOTTIME is used instead; it also counts time spent
  // suspended.
  if (In >> Seconds) return Seconds;
  struct timespec Ts;
  clock_gettime(CLOCK_BOOTTIME, &Ts);
  return static_cast<double>(Ts.tv_sec) + static_cast<double>(Ts.tv_nsec) / 1e9;
}

void Sleep(unsigned Milliseconds) {
  // 1500 ms becomes {1 second, 500,000,000 nanoseconds}.
  struct timespec Req {
    static_cast<time_t>(Milliseconds / 1000), static_cast<long>(Milliseconds % 1000) * 1000000L
  };
  // nanosleep writes the time still left into Req, so a sleep cut short by a signal resumes with
  // only the remainder.
  while (nanosleep(&Req, &Req) != 0 && errno == EINTR) {
  }
}

// ---- Machine and user ---------------------------------------------------------------------------

TMemoryStatus MemoryStatus() {
  TMemoryStatus M;
  std::ifstream In("/proc/meminfo");
  std::string Line;
  uint64_t Total = 0, Available = 0, SwapTotal = 0, SwapFree = 0;  // KiB
  while (std::getline(In, Line)) {
    std::istringstream Fields(Line);
    std::string Key;
    uint64_t Value = 0;
    // Lines read like "MemTotal: 16318480 kB", and extraction stops before the unit.
    Fields >> Key >> Value;
    if (Key == "MemTotal:")
      Total = Value;
    else if (Key == "MemAvailable:")
      Available = Value;
    else if (Key == "SwapTotal:")
      SwapTotal = Value;
    else if (Key == "SwapFree:")
      SwapFree = Value;
  }
  M.TotalMiB = Total / 1024;
  M.AvailableMiB = Available / 1024;
  M.SwapTotalMiB = SwapTotal / 1024;
  M.SwapFreeMiB = SwapFree / 1024;
  // Total 16,000,000 KiB with 4,000,000 available gives 75 percent. min keeps the subtraction from
  // underflowing if Available exceeds Total.
  M.MemoryLoad = Total ? static_cast<int>((Total - std::min(Available, Total)) * 100 / Total) : 0;
  return M;
}

std::string HostName() {
  char Buf[256] = {};
  // Passing size - 1 into a zero-filled buffer keeps a terminator even when the name is cut short.
  if (::gethostname(Buf, sizeof Buf - 1) != 0) return std::string();
  return Buf;
}

std::string UserName() {
  struct passwd Pw;
  struct passwd* Result = nullptr;
  char Buf[4096];
  // The password entry of the effective user comes first; USER is only the fallback.
  if (::getpwuid_r(::geteuid(), &Pw, Buf, sizeof Buf, &Result) == 0 && Result && Result->pw_name)
    return Result->pw_name;
  return GetEnv("USER");
}

std::string HomeDirectory() {
  // HOME is preferred over the password entry, and "/" is the last resort.
  std::string Home = GetEnv("HOME");
  if (!Home.empty()) return Home;
  struct passwd Pw;
  struct passwd* Result = nullptr;
  char Buf[4096];
  if (::getpwuid_r(::geteuid(), &Pw, Buf, sizeof Buf, &Result) == 0 && Result && Result->pw_dir)
    return Result->pw_dir;
  return "/";
}

std::string UserConfigDir() {
  std::string Base = GetEnv("XDG_CONFIG_HOME");
  if (Base.empty()) {
    Base = HomeDirectory();
    if (Base.empty() || Base.back() != '/') Base += '/';
    Base += ".config";
  }
  while (Base.size() > 1 && Base.back() == '/') Base.pop_back();
  return Base + "/zorlib";
}

std::string GetEnv(const std::string& Name) {
  const char* V = std::getenv(Name.c_str());
  return V ? std::string(V) : std::string();
}

bool HasEnv(const std::string& Name) {
  return std::getenv(Name.c_str()) != nullptr;
}

void SetEnv(const std::string& Name, const std::string& Value) {
  ::setenv(Name.c_str(), Value.c_str(), 1);
}

void UnsetEnv(const std::string& Name) {
  ::unsetenv(Name.c_str());
}

int ProcessId() {
  return static_cast<int>(::getpid());
}

// ---- Randomness ---------------------------------------------------------------------------------

void RandomFill(void* Buffer, size_t Count) {
  THandle Fd = FileOpen("/dev/urandom", faRead);
  if (Fd == InvalidHandle) throw SysUtils::EOSError("Cannot open /dev/urandom. " + LastErrorMessage());
  int64_t N = FileRead(Fd, Buffer, int64_t(Count));
  int Err = errno;
  FileClose(Fd);
  // A short read or -1 raises EOSError, with errno saved before FileClose could change it.
  if (N != int64_t(Count)) throw SysUtils::EOSError("Cannot read /dev/urandom. " + SysErrorMessage(Err));
}

std::vector<uint8_t> RandomBytes(size_t Count) {
  std::vector<uint8_t> Bytes(Count);
  // A count of 0 skips opening the device entirely.
  if (Count > 0) RandomFill(Bytes.data(), Count);
  return Bytes;
}

}  // namespace Platform
