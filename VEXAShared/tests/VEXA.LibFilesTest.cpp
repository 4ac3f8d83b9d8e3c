/*
 * Exercises VEXALib's file, environment, command-line, module-loading and persistence helpers
 * against a real temporary directory. The VEXALibFiles fixture gives each test a fresh directory
 * and deletes it afterwards. Its Write and Read helpers move raw bytes, so the tests can check
 * exactly what the text, copy and delete functions leave on disk. VEXALibCommandLine swaps in a
 * fixed argument list and restores the previous one in TearDown, so command-line tests never see
 * the runner's own arguments. The remaining tests query the process, machine, disks, memory and
 * shared libraries, and round-trip published properties through text.
 */
#include "VEXAShared/VEXA.Lib.h"

#include "VEXAShared/RTL/DateUtils.h"
#include "VEXAShared/RTL/Platform.h"
#include "VEXAShared/RTL/Variants.h"
#include "VEXAShared/VEXA.PersistentObjects.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <functional>

#include <sys/file.h>

using namespace VEXA::Lib;

namespace {

// Passes only if Fn throws E with exactly Message. If Fn returns normally, a failure is recorded.
// An exception of another type is not caught here, so it reaches gtest and fails the test there.
template <class E>
void ExpectRaises(const std::function<void()>& Fn, const std::string& Message) {
  try {
    Fn();
    ADD_FAILURE() << "no exception, expected: " << Message;
  } catch (const E& Ex) {
    EXPECT_EQ(Ex.Message(), Message);
  }
}

// A minimal persistent class with two published properties for the text round trip. The order of
// the Add calls in Publish is the stored order in which ComponentToString writes the values.
class TLibTestAppointment : public VEXA::PersistentObjects::TVEXAPersistent {
public:
  int32_t ApptID = 0;
  std::string Reason;
  static void Publish(VEXA::PersistentObjects::TPublisher<TLibTestAppointment>& P) {
    P.Add("ApptID", &TLibTestAppointment::ApptID);
    P.Add("Reason", &TLibTestAppointment::Reason);
  }
  VEXA_PERSISTENT_CLASS(TLibTestAppointment, TVEXAPersistent)
};

// 2001-01-01 00:00 UTC.
constexpr int64_t kOldAge = 978307200;

// Each test gets its own directory from CreateTempDirectory, so file names can repeat across
// tests. TearDown removes the directory with DeleteDir, so every test also exercises that
// function.
class VEXALibFiles : public testing::Test {
protected:
  void SetUp() override { FDir = Platform::CreateTempDirectory("vexalib-test-"); }
  void TearDown() override { VEXALib::DeleteDir(FDir); }

  // Joins Name to FDir with no separator, relying on FDir's trailing slash. Name may contain
  // subfolders or "..", which the link test uses to place a file outside FDir. Returns the full
  // path.
  std::string Write(const std::string& Name, const std::string& Bytes) {
    const std::string Path = FDir + Name;
    VEXALib::ByteArrayToFile(std::vector<uint8_t>(Bytes.begin(), Bytes.end()), Path);
    return Path;
  }
  // Returns the file's bytes unchanged as a std::string, so assertions compare raw bytes rather
  // than decoded text.
  std::string Read(const std::string& Path) {
    const auto Bytes = VEXALib::FileToByteArray(Path);
    return std::string(Bytes.begin(), Bytes.end());
  }

  std::string FDir;  // with a trailing '/'
};

}  // namespace

// SaveStringToFile converts its UTF-8 argument to one Windows-1252 byte per character on disk, and
// LoadFromFileToString converts back. So Read sees the single-byte form, while the loaded string
// equals the original.
TEST_F(VEXALibFiles, TextFilesAreWindows1252) {
  const std::string Path = FDir + "letter.txt";
  VEXALib::SaveStringToFile("caf\xC3\xA9 \xE2\x82\xAC", Path);
  EXPECT_EQ(Read(Path), "caf\xE9 \x80");
  EXPECT_EQ(VEXALib::LoadFromFileToString(Path), "caf\xC3\xA9 \xE2\x82\xAC");
  // An empty text still creates (and empties) the file.
  VEXALib::SaveStringToFile("", Path);
  // An existing empty file reports size 0, which is distinct from the -1 returned for a missing
  // file.
  EXPECT_EQ(VEXALib::FileSize(Path), 0);
  VEXALib::SaveStringToFile("", FDir + "empty.txt");
  EXPECT_TRUE(Platform::FileExists(FDir + "empty.txt"));
  // The UTF-8 byte order mark reads as the three header characters.
  Write("bom.txt", "\xEF\xBB\xBFhi");
  // The three byte-order-mark bytes are loaded as three separate Windows-1252 characters and kept
  // rather than stripped. That is why the loaded text starts with the header HasUTF8Header checks
  // for.
  EXPECT_TRUE(VEXALib::HasUTF8Header(VEXALib::LoadFromFileToString(FDir + "bom.txt")));
}

TEST_F(VEXALibFiles, ByteArraysSizesAndExistence) {
  // The explicit length of 4 keeps the embedded NUL; without it the literal would stop after one
  // byte.
  const std::string Bytes("a\0b\xFF", 4);
  const std::string Path = Write("bytes.bin", Bytes);
  EXPECT_EQ(Read(Path), Bytes);
  EXPECT_EQ(VEXALib::FileSize(Path), 4);
  // A missing file gives -1, not 0, so callers can tell it apart from an empty file.
  EXPECT_EQ(VEXALib::FileSize(FDir + "missing"), -1);
  EXPECT_NO_THROW(VEXALib::RaiseIfFileNotExist(Path));
  // The message embeds the full path that was checked, so FDir is part of the expected text.
  ExpectRaises<SysUtils::EFileNotFound>([this] { VEXALib::RaiseIfFileNotExist(FDir + "missing"); },
                                        "File does not exist: " + FDir + "missing");
}

TEST_F(VEXALibFiles, DeletingFilesAndFolders) {
  // Returns false for an empty path and for a missing file, and true only after removing an
  // existing file.
  EXPECT_FALSE(VEXALib::DeleteFileIfExist(""));
  EXPECT_FALSE(VEXALib::DeleteFileIfExist(FDir + "missing"));
  const std::string A = Write("a", "1");
  EXPECT_TRUE(VEXALib::DeleteFileIfExist(A));
  EXPECT_FALSE(Platform::FileExists(A));

  Classes::TStringList List;
  List.Add(Write("b", "1"));
  List.Add(Write("c", "1"));
  // The list overload returns true when every listed file existed and was deleted.
  EXPECT_TRUE(VEXALib::DeleteFileIfExist(List));
  List.Add(FDir + "gone");
  VEXALib::DeleteFiles(List);  // failures ignored
  // Returns false because one path is missing, yet the existing file in the same vector is still
  // deleted, as the next check shows.
  EXPECT_FALSE(VEXALib::DeleteFileIfExist(std::vector<std::string>{Write("d", "1"), FDir + "missing"}));
  EXPECT_FALSE(Platform::FileExists(FDir + "d"));

  // A blank DirName raises instead of deleting anything.
  ExpectRaises<SysUtils::Exception>([] { VEXALib::DeleteDir(""); }, "DirName cannot be blank");
  // A folder tree goes, but not what a link inside it points to.
  const std::string Outside = Platform::CreateTempDirectory("vexalib-outside-");
  // Builds a path from FDir up one level into Outside's folder, so Write can put keep.txt in the
  // second temp directory. parent_path drops Outside's trailing slash before filename is taken.
  // The path assumes both temp directories share a parent.
  Write("../" + std::filesystem::path(Outside).parent_path().filename().string() + "/keep.txt", "keep");
  ASSERT_TRUE(Platform::FileExists(Outside + "keep.txt"));
  Platform::ForceDirectories(FDir + "tree/sub");
  Write("tree/sub/x.txt", "x");
  // A directory link inside the tree points at Outside. DeleteDir removes the link itself without
  // following it, which the surviving keep.txt proves.
  std::filesystem::create_directory_symlink(Outside, FDir + "tree/link");
  EXPECT_TRUE(VEXALib::DeleteDir(FDir + "tree"));
  EXPECT_FALSE(Platform::DirectoryExists(FDir + "tree"));
  EXPECT_TRUE(Platform::FileExists(Outside + "keep.txt"));
  // Outside is not under FDir, so TearDown would not remove it; it is deleted here instead.
  VEXALib::DeleteDir(Outside);
}

TEST_F(VEXALibFiles, FilesInDirectory) {
  Write("b.txt", "");
  Write("a.TXT", "");
  Write("c.hl7", "");
  Write("readme", "");
  Platform::CreateDir(FDir + "d.txt");  // a folder is never listed

  Classes::TStringList List;
  // The stale entry shows that FilesInDirectory clears the list before filling it.
  List.Add("stale");
  // With true the list holds bare names, sorted. The mask matches "a.TXT", so matching ignores
  // case. The folder d.txt is left out.
  VEXALib::FilesInDirectory(&List, FDir, "*.txt", true);
  EXPECT_EQ(List.Items(), (std::vector<std::string>{"a.TXT", "b.txt"}));

  // With several masks, a file matching more than one appears only once. For example, b.txt
  // matches both "b*" and "*.txt". The result is sorted whatever the mask order.
  VEXALib::FilesInDirectory(&List, FDir, std::vector<std::string>{"*.hl7", "b*", "*.txt"}, true);
  EXPECT_EQ(List.Items(), (std::vector<std::string>{"a.TXT", "b.txt", "c.hl7"}));

  // FDir without its trailing slash still works. With false, entries are full paths with the
  // separator added. The two overlapping masks still give each file once.
  VEXALib::FilesInDirectory(&List, FDir.substr(0, FDir.size() - 1), std::vector<std::string>{"*.txt", "?.TXT"},
                            false);
  EXPECT_EQ(List.Items(), (std::vector<std::string>{FDir + "a.TXT", FDir + "b.txt"}));

  // An empty mask lists every file, including one with no extension. "*.*" also matches "readme",
  // which has no dot, giving the same count of 4.
  VEXALib::FilesInDirectory(&List, FDir, "", true);
  EXPECT_EQ(List.Items(), (std::vector<std::string>{"a.TXT", "b.txt", "c.hl7", "readme"}));
  VEXALib::FilesInDirectory(&List, FDir, "*.*", true);
  EXPECT_EQ(List.Count(), 4);

  std::vector<std::string> Seen;
  // The callback overload receives the same sorted bare names, one call per file.
  VEXALib::FilesInDirectory([&Seen](const std::string& F) { Seen.push_back(F); }, FDir, "*.txt", true);
  EXPECT_EQ(Seen, (std::vector<std::string>{"a.TXT", "b.txt"}));

  // A null list fails an assertion instead of being written through.
  ExpectRaises<SysUtils::EAssertionFailed>([this] { VEXALib::FilesInDirectory(nullptr, FDir, "*", true); },
                                           "FileList must be assigned (VEXA.Lib)");
}

// With true the copy keeps the source's modification time exactly. With false the copy gets the
// current time, which is checked only as later than 2020.
TEST_F(VEXALibFiles, CopyingKeepsDatesWhenAsked) {
  const std::string Source = Write("src.dat", "payload");
  // Aging the source to kOldAge makes a kept date distinguishable from a fresh one.
  ASSERT_TRUE(Platform::SetFileAge(Source, kOldAge));
  VEXALib::CopyFile(Source, FDir + "kept.dat", true);
  VEXALib::CopyFile(Source, FDir + "fresh.dat", false);
  EXPECT_EQ(Read(FDir + "kept.dat"), "payload");
  EXPECT_EQ(VEXALib::FileDateTime(FDir + "kept.dat"), VEXALib::FileDateTime(Source));
  EXPECT_GT(VEXALib::FileDateTime(FDir + "fresh.dat"), DateUtils::EncodeDate(2020, 1, 1));

  Platform::CreateDir(FDir + "out");
  Write("one.hl7", "1");
  Write("two.hl7", "2");
  // Only files matching the mask are copied into out, so src.dat stays behind. The target folder
  // is given without a trailing slash.
  VEXALib::CopyFiles("*.hl7", FDir, FDir + "out");
  EXPECT_EQ(Read(FDir + "out/one.hl7"), "1");
  EXPECT_EQ(Read(FDir + "out/two.hl7"), "2");
  EXPECT_FALSE(Platform::FileExists(FDir + "out/src.dat"));
}

TEST_F(VEXALibFiles, CopyingAFileOntoItselfIsRefusedAndLeavesItWhole) {
  const std::string Source = Write("self.dat", "precious");
  std::filesystem::create_symlink(Source, FDir + "link.dat");
  Platform::CreateDir(FDir + "sub");
  // The same file by whatever path: itself, a link to it, a path through another folder.
  for (const std::string& Target : {Source, FDir + "link.dat", FDir + "sub/../self.dat"}) {
    SCOPED_TRACE(Target);
    // Each target resolves to Source itself. CopyFile raises EInOutError before truncating
    // anything, which the Read after every attempt confirms.
    EXPECT_THROW(VEXALib::CopyFile(Source, Target, true), SysUtils::EInOutError);
    EXPECT_EQ(Read(Source), "precious");
  }
  // The reverse case: the source is the link and the target is the real file. It is detected as
  // the same file too.
  EXPECT_THROW(VEXALib::CopyFile(FDir + "link.dat", Source, false), SysUtils::EInOutError);
  EXPECT_EQ(Read(Source), "precious");

  // Copying a folder onto itself hits the same check for the matching file.
  EXPECT_THROW(VEXALib::CopyFiles("*.dat", FDir, FDir), SysUtils::EInOutError);
  EXPECT_EQ(Read(Source), "precious");
}

TEST_F(VEXALibFiles, CopyReplacesTheTargetWholeOrNotAtAll) {
  const std::string Target = Write("target.dat", "old content");
  // A missing source leaves the existing target as it was, and no temporary file behind.
  EXPECT_THROW(VEXALib::CopyFile(FDir + "missing.dat", Target, false), SysUtils::EFOpenError);
  EXPECT_EQ(Read(Target), "old content");

  const std::string Source = Write("new.dat", "new");
  VEXALib::CopyFile(Source, Target, false);
  EXPECT_EQ(Read(Target), "new");
  // A copy onto a link writes the linked file and keeps the link.
  std::filesystem::create_symlink(Target, FDir + "to-target");
  const std::string Other = Write("other.dat", "through the link");
  VEXALib::CopyFile(Other, FDir + "to-target", false);
  EXPECT_TRUE(std::filesystem::is_symlink(FDir + "to-target"));
  EXPECT_EQ(Read(Target), "through the link");
  // The listing holds only the four expected entries, so neither copy left a temporary file
  // behind.
  EXPECT_EQ(Platform::ListDirectory(FDir),
            (std::vector<std::string>{"new.dat", "other.dat", "target.dat", "to-target"}));
}

TEST_F(VEXALibFiles, FileDateTime) {
  // A missing file gives 0. An existing file gives its modification time as a local TDateTime.
  EXPECT_EQ(VEXALib::FileDateTime(FDir + "missing"), 0);
  const std::string Path = Write("old.txt", "x");
  ASSERT_TRUE(Platform::SetFileAge(Path, kOldAge));
  // Local time of 2001-01-01 00:00 UTC: within a day of it in any time zone.
  EXPECT_NEAR(VEXALib::FileDateTime(Path), DateUtils::EncodeDate(2001, 1, 1), 1.0);
  std::filesystem::create_symlink(Path, FDir + "link.txt");
  // With true the link is followed and the target's time is returned. With false the link's own
  // time is returned, which is recent because the link was just made.
  EXPECT_EQ(VEXALib::FileDateTime(FDir + "link.txt", true), VEXALib::FileDateTime(Path));
  EXPECT_GT(VEXALib::FileDateTime(FDir + "link.txt", false), DateUtils::EncodeDate(2020, 1, 1));
}

TEST_F(VEXALibFiles, IsFileInUse) {
  // A missing file is not reported as in use.
  EXPECT_FALSE(VEXALib::IsFileInUse(FDir + "missing"));
  const std::string Path = Write("in-use.txt", "x");
  EXPECT_FALSE(VEXALib::IsFileInUse(Path));
  const Platform::THandle Holder = Platform::FileOpen(Path, Platform::faRead);
  ASSERT_NE(Holder, Platform::InvalidHandle);
  // An exclusive non-blocking flock on a separate handle stands for another holder. IsFileInUse
  // reports true while that lock is held, and false once closing the handle releases it.
  ASSERT_EQ(::flock(Holder, LOCK_EX | LOCK_NB), 0);
  EXPECT_TRUE(VEXALib::IsFileInUse(Path));
  Platform::FileClose(Holder);
  EXPECT_FALSE(VEXALib::IsFileInUse(Path));
}

TEST_F(VEXALibFiles, TempFiles) {
  const std::string A = VEXALib::MakeTempFileInSpecificDir(FDir);
  // The directory works with or without its trailing slash, and both files land directly in FDir.
  const std::string B = VEXALib::MakeTempFileInSpecificDir(FDir.substr(0, FDir.size() - 1));
  EXPECT_NE(A, B);
  for (const auto& Path : {A, B}) {
    EXPECT_EQ(SysUtils::ExtractFilePath(Path), FDir);
    // Each temp file name starts with "tmp", and the file is created empty.
    EXPECT_EQ(SysUtils::ExtractFileName(Path).substr(0, 3), "tmp");
    EXPECT_EQ(VEXALib::FileSize(Path), 0);
  }
  ExpectRaises<SysUtils::EAssertionFailed>([] { VEXALib::MakeTempFileInSpecificDir(""); },
                                           "Dir must be specified (VEXA.Lib)");
  // A missing directory raises EOSError. Its message embeds error code 2 and the system's text for
  // it, separated by CRLF.
  ExpectRaises<SysUtils::EOSError>([this] { VEXALib::MakeTempFileInSpecificDir(FDir + "no/such/dir"); },
                                   "VEXALib.MakeTempFileInSpecificDir - GetTempFileName <> 0: \r\n"
                                   "GetLastError returned: 2\r\nFormatMessage returned: No such file or directory");
}

// ---- Environment and modules -----------------------------------------------------------------------

class VEXALibCommandLine : public testing::Test {
protected:
  // SetUp saves the current command line before replacing it. The new list has an argument
  // containing a space, to test quoting, and switches with both the "-" and "/" prefixes.
  void SetUp() override {
    FSaved = VEXALib::CommandLine();
    VEXALib::SetCommandLine({"-Server", "db1", "/trace", "C:\\Program Files\\x", "-last"});
  }
  // Restoring the saved list keeps later tests from seeing these arguments.
  void TearDown() override { VEXALib::SetCommandLine(FSaved); }
  std::vector<std::string> FSaved;
};

TEST_F(VEXALibCommandLine, SwitchesAndValues) {
  // Arguments are joined with spaces, and only the one containing a space is quoted.
  EXPECT_EQ(VEXALib::AppParamStr(), "-Server db1 /trace \"C:\\Program Files\\x\" -last");
  // ParamPos returns the 1-based position of the switch, ignoring case and accepting "-" or "/" as
  // the prefix. With false, case must match. A prefix set of "-" alone misses "/trace". An empty
  // prefix set drops any first character, so "b1" finds "db1".
  EXPECT_EQ(VEXALib::ParamPos("server"), 1);
  EXPECT_EQ(VEXALib::ParamPos("server", "-/", false), -1);
  EXPECT_EQ(VEXALib::ParamPos("Server", "-/", false), 1);
  EXPECT_EQ(VEXALib::ParamPos("trace"), 3);
  EXPECT_EQ(VEXALib::ParamPos("trace", "-"), -1);
  EXPECT_EQ(VEXALib::ParamPos("b1", ""), 2);  // any first character
  EXPECT_EQ(VEXALib::ParamPos("missing"), -1);
  // ParamVal returns the argument after the switch, with quotes removed. It returns "" when the
  // switch is last or absent.
  EXPECT_EQ(VEXALib::ParamVal("SERVER"), "db1");
  EXPECT_EQ(VEXALib::ParamVal("trace"), "C:\\Program Files\\x");
  EXPECT_EQ(VEXALib::ParamVal("last"), "");  // nothing follows
  EXPECT_EQ(VEXALib::ParamVal("missing"), "");
}

TEST(VEXALibEnvironment, ProcessAndMachine) {
  // With true only the executable name is returned. With false the full path is returned, equal to
  // AppDirectory, which ends in a slash, plus the name. GetModuleFileName with nullptr names the
  // executable.
  EXPECT_EQ(VEXALib::AppFileName(true), "VEXAShared_tests");
  EXPECT_EQ(VEXALib::AppDirectory() + "VEXAShared_tests", VEXALib::AppFileName(false));
  EXPECT_EQ(VEXALib::GetModuleFileName(nullptr, false), VEXALib::AppFileName(false));
  const std::string Name = VEXALib::ComputerName();
  EXPECT_FALSE(Name.empty());
  EXPECT_LE(Name.size(), 16u);
  // The computer name is at most 16 characters and is a prefix of the host name.
  EXPECT_EQ(Platform::HostName().substr(0, Name.size()), Name);
  EXPECT_EQ(VEXALib::TempDirectory().back(), '/');
  // The Windows-directory queries return fixed Unix folders, each with a trailing slash.
  EXPECT_EQ(VEXALib::WinDirectory(), "/etc/");
  EXPECT_EQ(VEXALib::WinSysDirectory(), "/usr/lib/");

  // The disk functions take a drive number. Drives 0 and 3 give real sizes, and free space never
  // exceeds total size. Drives 4 and 26 give -1.
  EXPECT_GT(VEXALib::DiskFree(0), 0);
  EXPECT_GE(VEXALib::DiskSize(3), VEXALib::DiskFree(3));
  EXPECT_EQ(VEXALib::DiskFree(4), -1);
  EXPECT_EQ(VEXALib::DiskSize(26), -1);

  const TVEXALibMemoryStatusResult M = VEXALib::MemoryStatus();
  EXPECT_GT(M.Total, 0);
  EXPECT_GT(M.Free, 0);
  EXPECT_LE(M.Free, M.Total);

  // SystemUpTime is a TDateTime in days. Multiplying by 86400 gives seconds, and the result lies
  // within 1e-4 of a whole number.
  const TDateTime Up = VEXALib::SystemUpTime();
  EXPECT_GT(Up, 0);
  const double Seconds = Up * 86400;
  EXPECT_NEAR(Seconds, std::round(Seconds), 1e-4);  // whole seconds
}

TEST(VEXALibEnvironment, LoadingModules) {
  // Handle starts non-null so the test can see a failed load reset it to nullptr. With both flags
  // true, a failed load raises instead.
  HMODULE Handle = reinterpret_cast<HMODULE>(1);
  EXPECT_FALSE(VEXALib::LoadDLL(Handle, "libvexa-does-not-exist.so", false, false));
  EXPECT_EQ(Handle, nullptr);
  ExpectRaises<SysUtils::Exception>(
      [] {
        HMODULE H = nullptr;
        VEXALib::LoadDLL(H, "libvexa-does-not-exist.so", true, true);
      },
      "Could not load libvexa-does-not-exist.so");

  ASSERT_TRUE(VEXALib::LoadDLL(Handle, "libm.so.6", true, false));
  // The last argument chooses between returning nullptr and raising when a symbol is missing.
  EXPECT_NE(VEXALib::GetProcAddr(Handle, "cos", true), nullptr);
  EXPECT_EQ(VEXALib::GetProcAddr(Handle, "no_such_entry", false), nullptr);
  ExpectRaises<SysUtils::Exception>([Handle] { VEXALib::GetProcAddr(Handle, "no_such_entry", true); },
                                    "Could not find class procedure: no_such_entry");
  // DLLFilePath gives the loaded library's full path. GetModuleFileName with true gives just its
  // file name.
  EXPECT_NE(VEXALib::DLLFilePath(Handle).find("libm"), std::string::npos);
  EXPECT_EQ(VEXALib::GetModuleFileName(Handle, true).substr(0, 4), "libm");
  Platform::FreeModule(Handle);
}

TEST(VEXALibEnvironment, VarToInt) {
  // Null and Unassigned both convert to 0. A numeric string is converted to its value.
  EXPECT_EQ(VEXALib::VarToInt(Variants::Null()), 0);
  EXPECT_EQ(VEXALib::VarToInt(Variants::Unassigned()), 0);
  EXPECT_EQ(VEXALib::VarToInt(Variants::Variant(7)), 7);
  EXPECT_EQ(VEXALib::VarToInt(Variants::Variant("12")), 12);
}

TEST(VEXALibComponents, StoredPropertiesRoundTripThroughText) {
  TLibTestAppointment Appt;
  Appt.ApptID = 42;
  Appt.Reason = "Follow-up\r\nbring films";
  // Reason holds an embedded CRLF, and the round trip still restores it exactly. So a line break
  // inside a value is not taken as the end of that value.
  const std::string Text = VEXALib::ComponentToString(Appt);
  EXPECT_EQ(Text.substr(0, 4), "42\r\n");  // one value per line, in stored order
  TLibTestAppointment Copy;
  VEXALib::ComponentFromString(Text, Copy);
  EXPECT_EQ(Copy.ApptID, 42);
  EXPECT_EQ(Copy.Reason, Appt.Reason);
}
