/*
 * Exercises the Platform wrappers for files, temporary directories, module loading, clocks,
 * machine data, environment variables and time zones against the running system. TEnvGuard changes
 * one environment variable for a scope and then restores it, so tests that depend on TMPDIR, HOME,
 * XDG_CONFIG_HOME or TZ leave the process as they found it. The RTLPlatformFiles fixture gives
 * each file test a fresh temporary directory and deletes it recursively afterwards. Several
 * expectations assume a Linux system: libm.so.6, /tmp as the fallback directory and the errno text
 * for a missing file.
 */
#include "VEXAShared/RTL/Platform.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace Platform;

namespace {

// Sets an environment variable for one scope and puts the old value back.
class TEnvGuard {
 public:
  // Members initialise in declaration order, so Name is set before Had and Old read it. A null
  // Value unsets the variable instead of setting it.
  TEnvGuard(std::string AName, const char* Value)
      : Name(std::move(AName)), Had(HasEnv(Name)), Old(GetEnv(Name)) {
    if (Value)
      SetEnv(Name, Value);
    else
      UnsetEnv(Name);
  }
  // Unsets the variable when it was absent before, because setting it to the empty Old would leave
  // it present and HasEnv true.
  ~TEnvGuard() {
    if (Had)
      SetEnv(Name, Old);
    else
      UnsetEnv(Name);
  }

 private:
  std::string Name;
  bool Had;
  std::string Old;
};

class RTLPlatformFiles : public testing::Test {
 protected:
  void SetUp() override { Dir = CreateTempDirectory("rtl-platform-"); }
  void TearDown() override { RemoveTree(Dir); }
  // Deletes depth-first, children before their folder, because RemoveDir fails on a folder that
  // still has entries. A '/' is inserted only when Path lacks one, as the fixture's directory
  // already ends with it.
  static void RemoveTree(const std::string& Path) {
    for (const std::string& Name : ListDirectory(Path)) {
      std::string Child = Path + (Path.back() == '/' ? "" : "/") + Name;
      if (DirectoryExists(Child))
        RemoveTree(Child);
      else
        DeleteFile(Child);
    }
    RemoveDir(Path);
  }
  std::string Dir;
};

// Defined in the test executable, so its address must map back to the executable's own file name.
double Cosine(double X) {
  return std::cos(X);
}

}  // namespace

TEST_F(RTLPlatformFiles, FilesAndFolders) {
  // CreateTempDirectory returns the path with a trailing '/', which the string joins below rely
  // on.
  EXPECT_EQ(Dir.back(), '/');
  EXPECT_TRUE(DirectoryExists(Dir));
  EXPECT_FALSE(FileExists(Dir));

  std::string Deep = Dir + "a/b/c";
  EXPECT_TRUE(ForceDirectories(Deep));
  EXPECT_TRUE(DirectoryExists(Deep));
  // ForceDirectories succeeds on a tree that already exists, and a trailing '/' makes no
  // difference.
  EXPECT_TRUE(ForceDirectories(Deep + "/"));  // already there

  std::string File = Dir + "a/file.txt";
  THandle H = FileCreate(File);
  ASSERT_NE(H, InvalidHandle);
  EXPECT_EQ(FileWrite(H, "12345", 5), 5);
  FileClose(H);
  EXPECT_TRUE(FileExists(File));
  EXPECT_FALSE(DirectoryExists(File));
  EXPECT_EQ(FileSize(File), 5);
  // FileSize gives -1 for a missing file, and FileAge below uses the same convention.
  EXPECT_EQ(FileSize(Dir + "none"), -1);
  EXPECT_FALSE(ForceDirectories(File + "/sub"));  // a file is in the way

  EXPECT_TRUE(SetFileAge(File, 1615125909));
  EXPECT_EQ(FileAge(File), 1615125909);
  EXPECT_EQ(FileAge(Dir + "none"), -1);

  // The third argument forbids overwriting: the second call with true fails because copy.txt
  // exists, while the call with false replaces it.
  EXPECT_TRUE(CopyFile(File, Dir + "copy.txt", true));
  EXPECT_FALSE(CopyFile(File, Dir + "copy.txt", true));
  EXPECT_TRUE(CopyFile(File, Dir + "copy.txt", false));
  EXPECT_EQ(FileSize(Dir + "copy.txt"), 5);

  EXPECT_TRUE(RenameFile(Dir + "copy.txt", Dir + "moved.txt"));
  EXPECT_FALSE(FileExists(Dir + "copy.txt"));
  // Names come back without the directory prefix and without '.' or '..'.
  EXPECT_EQ(ListDirectory(Dir), std::vector<std::string>({"a", "moved.txt"}));
  EXPECT_FALSE(DeleteFile(Dir + "a"));  // not for folders
  EXPECT_TRUE(DeleteFile(Dir + "moved.txt"));
  EXPECT_FALSE(DeleteFile(Dir + "moved.txt"));
  // LastError still holds the code of the failed delete, and SysErrorMessage turns it into the
  // system's text.
  EXPECT_EQ(SysErrorMessage(LastError()), "No such file or directory");
  EXPECT_FALSE(RemoveDir(Dir + "a"));  // not empty
}

TEST(RTLPlatform, TemporaryFilesHonourTmpdir) {
  // A private directory becomes TMPDIR, so the paths built from it can be matched exactly.
  std::string Own = CreateTempDirectory("rtl-tmpdir-");
  {
    TEnvGuard Guard("TMPDIR", Own.c_str());
    EXPECT_EQ(TempDirectory(), Own);
    std::string F = CreateTempFile("pfx-");
    // rfind from position 0 only tests for a prefix, so the temp file sits directly in TMPDIR and
    // starts with the given prefix.
    EXPECT_EQ(F.rfind(Own + "pfx-", 0), 0u);
    EXPECT_TRUE(FileExists(F));
    EXPECT_EQ(FileSize(F), 0);
    std::string G = CreateTempFile("pfx-");
    EXPECT_NE(F, G);
    DeleteFile(F);
    DeleteFile(G);
  }
  {
    TEnvGuard Guard("TMPDIR", Own.substr(0, Own.size() - 1).c_str());
    EXPECT_EQ(TempDirectory(), Own);  // the trailing '/' is added
  }
  {
    TEnvGuard Guard("TMPDIR", nullptr);
    EXPECT_EQ(TempDirectory(), "/tmp/");
  }
  // Runs after every guard has restored TMPDIR, and the temp files are already deleted, so the
  // folder is empty and RemoveDir can remove it.
  RemoveDir(Own);
}

TEST(RTLPlatform, ModulesLoadResolveAndFree) {
  std::string Exe = ModuleFileName();
  EXPECT_TRUE(FileExists(Exe));
  EXPECT_EQ(Exe.rfind(ApplicationDir(), 0), 0u);
  EXPECT_EQ(ApplicationDir().back(), '/');
  EXPECT_EQ(ModuleFileNameOfAddress(reinterpret_cast<const void*>(&Cosine)), Exe);

  std::string Error;
  // Error is an out parameter: empty on success, and on failure it names the module that could not
  // be loaded.
  TModuleHandle M = LoadModule("libm.so.6", Error);
  ASSERT_NE(M, nullptr) << Error;
  EXPECT_TRUE(Error.empty());
  // GetProcAddress returns an untyped pointer that must be cast to the symbol's real signature
  // before it is called.
  auto* Cos = reinterpret_cast<double (*)(double)>(GetProcAddress(M, "cos"));
  ASSERT_NE(Cos, nullptr);
  EXPECT_EQ(Cos(0.0), 1.0);
  EXPECT_EQ(GetProcAddress(M, "no_such_symbol_here"), nullptr);
  EXPECT_NE(ModuleFileName(M).find("libm"), std::string::npos);
  // Although the library was loaded by its bare name, ModuleFileName reports an absolute path.
  EXPECT_EQ(ModuleFileName(M)[0], '/');
  EXPECT_TRUE(FreeModule(M));

  EXPECT_EQ(LoadModule("/no/such/module.so", Error), nullptr);
  EXPECT_NE(Error.find("/no/such/module.so"), std::string::npos);
}

TEST(RTLPlatform, ClocksAndMachine) {
  uint64_t T1 = GetTickCount64();
  Sleep(5);
  uint64_t T2 = GetTickCount64();
  // Sleep and GetTickCount64 must count in the same unit for a 5 unit sleep to advance the tick
  // count by at least 5.
  EXPECT_GE(T2, T1 + 5);
  // A frequency of 1000000000 counter ticks per second means HighResolutionCounter counts
  // nanoseconds.
  EXPECT_EQ(HighResolutionFrequency(), 1000000000);
  int64_t C1 = HighResolutionCounter();
  int64_t C2 = HighResolutionCounter();
  EXPECT_LE(C1, C2);
  EXPECT_GT(SystemUptimeSeconds(), 0.0);
  EXPECT_GT(MonotonicSeconds(), 0.0);

  TMemoryStatus M = MemoryStatus();
  EXPECT_GT(M.TotalMiB, 0u);
  // MemoryLoad is a percentage and stays within 0 to 100.
  EXPECT_LE(M.AvailableMiB, M.TotalMiB);
  EXPECT_GE(M.MemoryLoad, 0);
  EXPECT_LE(M.MemoryLoad, 100);

  EXPECT_FALSE(HostName().empty());
  EXPECT_FALSE(UserName().empty());
  EXPECT_GT(ProcessId(), 0);
  std::vector<uint8_t> A = RandomBytes(16), B = RandomBytes(16);
  EXPECT_EQ(A.size(), 16u);
  EXPECT_NE(A, B);
}

TEST(RTLPlatform, UserConfigDirAndEnvironment) {
  {
    TEnvGuard Xdg("XDG_CONFIG_HOME", "/x/y/");
    // The trailing slash of XDG_CONFIG_HOME is not doubled when zorlib is appended.
    EXPECT_EQ(UserConfigDir(), "/x/y/zorlib");
  }
  {
    TEnvGuard Xdg("XDG_CONFIG_HOME", nullptr);
    TEnvGuard Home("HOME", "/home/someone");
    // Once XDG_CONFIG_HOME is unset, the path falls back to HOME plus .config.
    EXPECT_EQ(UserConfigDir(), "/home/someone/.config/zorlib");
    EXPECT_EQ(HomeDirectory(), "/home/someone");
  }
  TEnvGuard Unset("RTL_TEST_UNSET_VARIABLE", nullptr);
  // An unset variable reads as empty text, so only HasEnv tells it apart from a variable set to
  // empty.
  EXPECT_EQ(GetEnv("RTL_TEST_UNSET_VARIABLE"), "");
  EXPECT_FALSE(HasEnv("RTL_TEST_UNSET_VARIABLE"));
}

TEST(RTLPlatform, TimeZoneFollowsTz) {
  const int64_t Winter = 1610712000;  // 2021-01-15 12:00 UTC
  const int64_t Summer = 1626350400;  // 2021-07-15 12:00 UTC
  {
    // A POSIX TZ rule that carries its own daylight switch rules, so the offsets below follow from
    // the string alone.
    TEnvGuard Tz("TZ", "EST5EDT,M3.2.0,M11.1.0");
    bool Daylight = true;
    // -300 minutes is five hours behind UTC, and the summer instant falls inside the daylight
    // rule, which gives -240.
    EXPECT_EQ(LocalUtcOffsetMinutes(Winter), -300);
    EXPECT_EQ(TimeZoneName(Winter, &Daylight), "EST");
    EXPECT_FALSE(Daylight);
    EXPECT_EQ(LocalUtcOffsetMinutes(Summer), -240);
    EXPECT_EQ(TimeZoneName(Summer, &Daylight), "EDT");
    EXPECT_TRUE(Daylight);
    TSystemTime L = LocalTimeOf(Winter);
    // 12:00 UTC minus five hours is hour 7 local, and LocalToUnix turns that local time back into
    // the same instant.
    EXPECT_EQ(L.Hour, 7);
    EXPECT_EQ(LocalToUnix(L), Winter);
  }
  {
    TEnvGuard Tz("TZ", "UTC0");
    EXPECT_EQ(LocalUtcOffsetMinutes(Summer), 0);
    // The daylight out parameter is optional and is left out here.
    EXPECT_EQ(TimeZoneName(Summer), "UTC");
    TSystemTime U = UtcTimeNow(), L = LocalTimeNow();
    // The two clocks are read separately and may fall on either side of a boundary, so only the
    // year is compared.
    EXPECT_EQ(U.Year, L.Year);
  }
}
