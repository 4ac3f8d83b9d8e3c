#include "VEXAShared/RTL/Platform.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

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
