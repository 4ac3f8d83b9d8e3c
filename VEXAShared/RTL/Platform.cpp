#include "VEXAShared/RTL/Platform.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>

#include "VEXAShared/RTL/SysUtils.h"

namespace Platform {

// ---- Errors -------------------------------------------------------------------------------------

int LastError() { return errno; }

std::string SysErrorMessage(int Code) {
  char Buf[256];
  // GNU strerror_r returns the message, which may or may not live in Buf.
  const char* Text = strerror_r(Code, Buf, sizeof Buf);
  return Text ? std::string(Text) : std::string("Unknown error ") + std::to_string(Code);
}

std::string LastErrorMessage() { return SysErrorMessage(errno); }

// ---- File handles -------------------------------------------------------------------------------

THandle FileOpen(const std::string& Path, TFileAccess Access) {
  int Flags = Access == faWrite ? O_WRONLY : (Access == faReadWrite ? O_RDWR : O_RDONLY);
  int Fd;
  do {
    Fd = ::open(Path.c_str(), Flags | O_CLOEXEC);
  } while (Fd < 0 && errno == EINTR);
  if (Fd >= 0) {
    struct stat St;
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
    Fd = ::open(Path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  } while (Fd < 0 && errno == EINTR);
  return Fd;
}

int64_t FileRead(THandle Handle, void* Buffer, int64_t Count) {
  int64_t Done = 0;
  auto* P = static_cast<char*>(Buffer);
  while (Done < Count) {
    ssize_t N = ::read(Handle, P + Done, size_t(Count - Done));
    if (N < 0) {
      if (errno == EINTR) continue;
      return Done > 0 ? Done : -1;
    }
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
  int Whence = Origin == 1 ? SEEK_CUR : (Origin == 2 ? SEEK_END : SEEK_SET);
  return ::lseek(Handle, Offset, Whence);
}

bool FileTruncate(THandle Handle, int64_t Size) { return ::ftruncate(Handle, Size) == 0; }

void FileClose(THandle Handle) {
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
  R.Second = T.tm_sec > 59 ? 59 : T.tm_sec;  // a leap second stays in its minute
  R.MilliSecond = MilliSecond;
  return R;
}

struct tm LocalTm(int64_t UnixSeconds) {
  struct tm T {};
  time_t Tt = static_cast<time_t>(UnixSeconds);
  tzset();
  localtime_r(&Tt, &T);
  return T;
}

}  // namespace

TSystemTime LocalTimeNow() {
  struct timespec Ts;
  clock_gettime(CLOCK_REALTIME, &Ts);
  return FromTm(LocalTm(Ts.tv_sec), static_cast<int>(Ts.tv_nsec / 1000000));
}

TSystemTime UtcTimeNow() {
  struct timespec Ts;
  clock_gettime(CLOCK_REALTIME, &Ts);
  struct tm T {};
  gmtime_r(&Ts.tv_sec, &T);
  return FromTm(T, static_cast<int>(Ts.tv_nsec / 1000000));
}

TSystemTime LocalTimeOf(int64_t UnixSeconds) { return FromTm(LocalTm(UnixSeconds), 0); }

int64_t LocalToUnix(const TSystemTime& Local) {
  struct tm T {};
  T.tm_year = Local.Year - 1900;
  T.tm_mon = Local.Month - 1;
  T.tm_mday = Local.Day;
  T.tm_hour = Local.Hour;
  T.tm_min = Local.Minute;
  T.tm_sec = Local.Second;
  T.tm_isdst = -1;
  tzset();
  return static_cast<int64_t>(mktime(&T));
}

int LocalUtcOffsetMinutes(int64_t UnixSeconds) { return static_cast<int>(LocalTm(UnixSeconds).tm_gmtoff / 60); }

std::string TimeZoneName(int64_t UnixSeconds, bool* Daylight) {
  struct tm T = LocalTm(UnixSeconds);
  if (Daylight) *Daylight = T.tm_isdst > 0;
  return T.tm_zone ? std::string(T.tm_zone) : std::string();
}

int64_t UnixTimeNow() {
  struct timespec Ts;
  clock_gettime(CLOCK_REALTIME, &Ts);
  return Ts.tv_sec;
}

// ---- Randomness ---------------------------------------------------------------------------------

void RandomFill(void* Buffer, size_t Count) {
  THandle Fd = FileOpen("/dev/urandom", faRead);
  if (Fd == InvalidHandle) throw SysUtils::EOSError("Cannot open /dev/urandom. " + LastErrorMessage());
  int64_t N = FileRead(Fd, Buffer, int64_t(Count));
  int Err = errno;
  FileClose(Fd);
  if (N != int64_t(Count)) throw SysUtils::EOSError("Cannot read /dev/urandom. " + SysErrorMessage(Err));
}

std::vector<uint8_t> RandomBytes(size_t Count) {
  std::vector<uint8_t> Bytes(Count);
  if (Count > 0) RandomFill(Bytes.data(), Count);
  return Bytes;
}

}  // namespace Platform
