/*
 * Tests the PkZip compression unit against real archives built on disk or in memory. A fixture
 * gives each test its own temp folder, and libzip is used directly both to inspect output and to
 * craft archives with arbitrary entry names. A recording callback captures start, progress and end
 * events and can request a cancel. The tests cover stream round trips through the registry,
 * argument checks, files stored flat at top level with up-front checks for missing and colliding
 * names, extraction by mask, refusal of entries that escape the target, signature detection and
 * cancellation.
 */
#include "VEXAShared/VEXA.Compression.PkZip.h"

#include <gtest/gtest.h>
#include <zip.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include <unistd.h>

using namespace VEXA::Compression;
using namespace VEXA::Compression::PkZip;
namespace fs = std::filesystem;

namespace {

// A fresh folder per test, removed afterwards.
class PkZipTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Process id plus test name keeps concurrent runs and individual tests apart; a folder left
    // over from an earlier run is removed before it is recreated.
    Dir = fs::temp_directory_path() / ("vexa_zip_" + std::to_string(::getpid()) + "_" +
                                       ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(Dir);
    fs::create_directories(Dir);
  }
  void TearDown() override { fs::remove_all(Dir); }
  std::string P(const std::string& Rel) const { return (Dir / Rel).string(); }
  void WriteFile(const std::string& Rel, const std::string& Data) const {
    // Parent folders are created first because an ofstream opened in a missing folder writes
    // nothing.
    fs::create_directories(fs::path(P(Rel)).parent_path());
    std::ofstream(P(Rel), std::ios::binary) << Data;
  }
  static std::string ReadFile(const std::string& Name) {
    std::ifstream In(Name, std::ios::binary);
    std::stringstream S;
    S << In.rdbuf();
    return S.str();
  }
  // An archive written directly with libzip, so entry names can be anything.
  void MakeRawZip(const std::string& Rel, const std::vector<std::pair<std::string, std::string>>& Entries) {
    int Err = 0;
    // ZIP_TRUNCATE replaces an archive of the same name written by an earlier loop iteration.
    zip_t* Z = zip_open(P(Rel).c_str(), ZIP_CREATE | ZIP_TRUNCATE, &Err);
    ASSERT_NE(Z, nullptr);
    for (const auto& [Name, Data] : Entries) {
      // With freep 0 libzip does not take ownership of the buffer; the payload strings stay alive
      // until zip_close, which is when the data is read.
      zip_source_t* S = zip_source_buffer(Z, Data.data(), Data.size(), 0);
      // ASSERT inside a void helper returns only from the helper, so the calling test keeps
      // running after a failure here.
      ASSERT_GE(zip_file_add(Z, Name.c_str(), S, 0), 0);
    }
    ASSERT_EQ(zip_close(Z), 0);
  }
  fs::path Dir;
};

struct TRecordingCallback : IVEXACompressionCallbackIntf {
  std::vector<std::string> Events;
  // A negative threshold never cancels; otherwise the first progress at or above it sets
  // Cancelled.
  int CancelAt = -1;
  void DoProgress(int Progress, const std::string& StatusMsg, bool& Cancelled) override {
    // Progress and status are joined with no separator, so a report of 100 with an empty status is
    // recorded as "progress 100".
    Events.push_back("progress " + std::to_string(Progress) + StatusMsg);
    if (CancelAt >= 0 && Progress >= CancelAt) Cancelled = true;
  }
  void DoStart() override { Events.push_back("start"); }
  void DoEnd() override { Events.push_back("end"); }
};

// Returns the message of a SysUtils::Exception, or a fixed marker when nothing throws; any other
// exception type passes through to the test.
template <class F>
std::string MessageOf(F&& Fn) {
  try {
    Fn();
  } catch (const SysUtils::Exception& E) {
    return E.Message();
  }
  return "(no exception)";
}

// Payloads cover line ends, quotes, multibyte UTF-8, every byte value from 0 to 255, a 1 MiB run
// of one byte and 300000 bytes that vary by position.
std::vector<std::string> AwkwardPayloads() {
  std::string AllBytes;
  for (int I = 0; I < 256; ++I) AllBytes += static_cast<char>(I);
  std::string Huge;
  for (uint32_t I = 0; I < 300000; ++I) Huge += static_cast<char>((I * 7919u) % 251u);
  return {"x", "two\r\nlines\n", "\"quoted\"", "Müller – 日本語", AllBytes, std::string(1 << 20, 'A'), Huge};
}

}  // namespace

TEST_F(PkZipTest, StreamToZipToStreamRoundTripsAwkwardPayloads) {
  for (const auto& Payload : AwkwardPayloads()) {
    SCOPED_TRACE("payload of " + std::to_string(Payload.size()) + " bytes");
    Classes::TStringStream Src(Payload), Zipped, Back;
    // ID 1 selects the zip implementation, as the registry test confirms.
    TVEXACompression::CompressStream(&Src, &Zipped, 1);
    // The compressed stream is left rewound at position 0, so it can be passed straight to
    // DecompressStream.
    EXPECT_EQ(Zipped.Position(), 0);
    // These four bytes are the zip local file header signature.
    EXPECT_EQ(Zipped.DataString().substr(0, 4), "PK\x03\x04");
    // One entry named data.dat.
    {
      zip_error_t Err;
      zip_error_init(&Err);
      // Opens the compressed bytes from memory, read-only; zip_discard closes the archive without
      // writing anything back.
      zip_source_t* S =
          zip_source_buffer_create(Zipped.DataString().data(), Zipped.DataString().size(), 0, &Err);
      zip_t* Z = zip_open_from_source(S, ZIP_RDONLY, &Err);
      ASSERT_NE(Z, nullptr);
      EXPECT_EQ(zip_get_num_entries(Z, 0), 1);
      EXPECT_STREQ(zip_get_name(Z, 0, 0), "data.dat");
      zip_discard(Z);
    }
    TVEXACompression::DecompressStream(&Zipped, &Back, 1);
    EXPECT_EQ(Back.DataString(), Payload);
    // The output stream is also rewound after decompression.
    EXPECT_EQ(Back.Position(), 0);
  }
}

TEST_F(PkZipTest, DecompressStreamTakesFirstEntryOfTwo) {
  MakeRawZip("two.zip", {{"first.txt", "FIRST"}, {"second.txt", "SECOND"}});
  Classes::TMemoryStream Src;
  Src.LoadFromFile(P("two.zip"));
  Classes::TStringStream Out("old content");
  // Only the first of the two entries is taken, and the earlier text of the output stream is gone
  // afterwards, not kept ahead of the result.
  TVEXAPkZipDecompress(nullptr).DecompressStream(&Src, &Out);
  EXPECT_EQ(Out.DataString(), "FIRST");
}

TEST_F(PkZipTest, StreamChecksAndCorruptInput) {
  TVEXAPkZipCompress C(nullptr);
  TVEXAPkZipDecompress D(nullptr);
  Classes::TStringStream Empty, Some("abc");
  EXPECT_EQ(MessageOf([&] { C.CompressStream(nullptr, &Some); }), "SrcStream is unassigned");
  EXPECT_EQ(MessageOf([&] { C.CompressStream(&Some, nullptr); }), "CompStream is unassigned");
  // The empty checks come after the null checks, so an empty source with a valid destination
  // reports emptiness.
  EXPECT_EQ(MessageOf([&] { C.CompressStream(&Empty, &Some); }), "Source stream is empty");
  EXPECT_EQ(MessageOf([&] { D.DecompressStream(nullptr, &Some); }), "SrcStream is unassigned");
  EXPECT_EQ(MessageOf([&] { D.DecompressStream(&Some, nullptr); }), "DecompStream is unassigned");
  EXPECT_EQ(MessageOf([&] { D.DecompressStream(&Empty, &Some); }), "Source stream is empty");
  Classes::TStringStream NotZip("this is not an archive"), Out;
  // Bytes that are not an archive fail with the zip-specific error type.
  EXPECT_THROW(D.DecompressStream(&NotZip, &Out), EVEXAPkZipError);
}

TEST_F(PkZipTest, RegistryByIdAndExtension) {
  // Lookup by an unregistered ID returns null, while lookup by an unknown extension below throws.
  EXPECT_EQ(TVEXACompression::GetCompressIntf(2, nullptr), nullptr);
  EXPECT_EQ(TVEXACompression::GetDecompressIntf(2, nullptr), nullptr);
  auto C = TVEXACompression::GetCompressIntf(".zip", nullptr);
  ASSERT_NE(C, nullptr);
  EXPECT_EQ(C->GetCompressionID(), 1);
  // Extension matching ignores case, so ".Zip" finds the same implementation as ".zip".
  auto D = TVEXACompression::GetDecompressIntf(".Zip", nullptr);
  ASSERT_NE(D, nullptr);
  EXPECT_EQ(D->GetCompressionID(), 1);
  EXPECT_EQ(MessageOf([] { TVEXACompression::GetCompressIntf(".rar", nullptr); }),
            "Could not find compression with ext: .rar");
  EXPECT_EQ(MessageOf([] { TVEXACompression::GetDecompressIntf(".rar", nullptr); }),
            "Could not find compression with ext: .rar");
  // An unknown ID does nothing at all.
  Classes::TStringStream Src("abc"), Dst("untouched");
  // An unregistered ID leaves the destination untouched and raises nothing.
  TVEXACompression::CompressStream(&Src, &Dst, 7);
  EXPECT_EQ(Dst.DataString(), "untouched");
}

TEST_F(PkZipTest, AddFilesStoresEveryFileAtTopLevelAndExtractAllRestoresThem) {
  WriteFile("a/one.txt", "ONE");
  WriteFile("b/c/two.txt", "TWO\r\n");
  Classes::TStringList Files;
  Files.Add(P("a/one.txt"));
  Files.Add(P("b/c/two.txt"));
  TRecordingCallback Cb;
  // Files from different folders are stored by base name only, so the listing below has no folder
  // parts.
  TVEXAPkZipCompress(&Cb).AddFiles(P("out.zip"), Files);
  EXPECT_EQ(Cb.Events.front(), "start");
  EXPECT_EQ(Cb.Events.back(), "end");
  EXPECT_TRUE(TVEXAPkZipCompress::IsDataThisType(P("out.zip")));

  TVEXAPkZipDecompress D(nullptr);
  Classes::TStringList Names;
  D.ListFiles(P("out.zip"), &Names);
  EXPECT_EQ(Names.Items(), (std::vector<std::string>{"one.txt", "two.txt"}));
  D.ExtractAll(P("out.zip"), P("x"));
  EXPECT_EQ(ReadFile(P("x/one.txt")), "ONE");
  // The CRLF inside the content is restored byte for byte.
  EXPECT_EQ(ReadFile(P("x/two.txt")), "TWO\r\n");
}

TEST_F(PkZipTest, AddFilesChecksEveryFileBeforeTouchingTheArchive) {
  WriteFile("ok.txt", "ok");
  Classes::TStringList Files;
  Files.Add(P("ok.txt"));
  Files.Add(P("missing.txt"));
  TRecordingCallback Cb;
  // Every file's existence is checked before the archive is created or the callback is started, so
  // neither an archive nor any event appears.
  EXPECT_EQ(MessageOf([&] { TVEXAPkZipCompress(&Cb).AddFiles(P("out.zip"), Files); }),
            "File does not exist: " + P("missing.txt"));
  EXPECT_FALSE(fs::exists(P("out.zip")));
  EXPECT_TRUE(Cb.Events.empty());
  // The single-file AddFile makes the same existence check and gives the same message.
  EXPECT_EQ(MessageOf([&] { TVEXAPkZipCompress(nullptr).AddFile(P("out.zip"), P("nope")); }),
            "File does not exist: " + P("nope"));
}

TEST_F(PkZipTest, AddFilesRefusesTwoFilesOfOneNameBeforeTouchingTheArchive) {
  WriteFile("a/same.txt", "from a");
  WriteFile("b/same.txt", "from b");
  Classes::TStringList Files;
  Files.Add(P("a/same.txt"));
  Files.Add(P("b/same.txt"));
  TRecordingCallback Cb;
  // Two different files with the same base name would collide at top level, so the whole add is
  // refused up front, and the message names both sources, the archive and the shared stored name.
  EXPECT_EQ(MessageOf([&] { TVEXAPkZipCompress(&Cb).AddFiles(P("out.zip"), Files); }),
            "Cannot add \"" + P("a/same.txt") + "\" and \"" + P("b/same.txt") + "\" to " + P("out.zip") +
                ": both would be stored as \"same.txt\"");
  EXPECT_FALSE(fs::exists(P("out.zip")));
  EXPECT_TRUE(Cb.Events.empty());

  // One file named twice, by two paths, goes in once.
  Files.Clear();
  Files.Add(P("a/same.txt"));
  // This path resolves through ".." to the same file as the first, so it is treated as one file
  // and stored once, not reported as a collision.
  Files.Add(P("b/../a/same.txt"));
  TVEXAPkZipCompress(nullptr).AddFiles(P("out.zip"), Files);
  Classes::TStringList Names;
  TVEXAPkZipDecompress(nullptr).ListFiles(P("out.zip"), &Names);
  EXPECT_EQ(Names.Items(), (std::vector<std::string>{"same.txt"}));
}

TEST_F(PkZipTest, AddToStreamIsUnsupportedAfterTheExistenceCheck) {
  WriteFile("ok.txt", "ok");
  Classes::TMemoryStream S;
  TVEXAPkZipCompress C(nullptr);
  // The existence check comes first, so a missing file is reported instead of the unsupported
  // error.
  EXPECT_EQ(MessageOf([&] { C.AddFileToStream("a.zip", P("nope"), &S); }),
            "File does not exist: " + P("nope"));
  try {
    C.AddFileToStream("a.zip", P("ok.txt"), &S);
    FAIL();
  } catch (const EUnsupported& E) {
    EXPECT_EQ(E.Message(), "This method is currently unsupported.");
  }
}

TEST_F(PkZipTest, AddAllFilesInDirSkipsSubdirectories) {
  WriteFile("d/b.txt", "B");
  WriteFile("d/a.txt", "A");
  WriteFile("d/sub/c.txt", "C");
  // Only files directly in the folder are stored; sub/c.txt is left out.
  TVEXAPkZipCompress(nullptr).AddAllFilesInDir(P("all.zip"), P("d"));
  Classes::TStringList Names;
  TVEXAPkZipDecompress(nullptr).ListFiles(P("all.zip"), &Names);
  // The names come back in alphabetical order even though b.txt was written first.
  EXPECT_EQ(Names.Items(), (std::vector<std::string>{"a.txt", "b.txt"}));
}

TEST_F(PkZipTest, AddStreamAndExtractFileToStream) {
  Classes::TStringStream Data("stream content"), Empty, Out("old");
  TVEXAPkZipCompress C(nullptr);
  EXPECT_EQ(MessageOf([&] { C.AddStream(P("s.zip"), "x.bin", nullptr); }), "Stream is unassigned");
  // A null stream is rejected before an empty one.
  EXPECT_EQ(MessageOf([&] { C.AddStream(P("s.zip"), "x.bin", &Empty); }), "Stream is empty");
  C.AddStream(P("s.zip"), "x.bin", &Data);
  TVEXAPkZipDecompress D(nullptr);
  // Returns the name of the archive's single entry.
  EXPECT_EQ(D.GetOnlyFileInArchive(P("s.zip")), "x.bin");
  D.ExtractFileToStream("x.bin", P("s.zip"), &Out);
  EXPECT_EQ(Out.DataString(), "stream content");
  // The output holds only the entry's content and is rewound.
  EXPECT_EQ(Out.Position(), 0);
  EXPECT_EQ(MessageOf([&] { D.ExtractFileToStream("x.bin", P("s.zip"), nullptr); }),
            "TVEXAPkZipDecompress: stream not defined!");
  // Asking for an entry name the archive lacks raises the zip error.
  EXPECT_THROW(D.ExtractFileToStream("other.bin", P("s.zip"), &Out), EVEXAPkZipError);
  // Adding to an existing archive adds a second entry, as the count of 2 below shows.
  C.AddStream(P("s.zip"), "y.bin", &Data);
  EXPECT_EQ(MessageOf([&] { D.GetOnlyFileInArchive(P("s.zip")); }),
            "Expected archive to have only one file - actual: 2");
}

TEST_F(PkZipTest, ExtractFileByMaskRestoresStoredPaths) {
  // The crafted entries keep their folder parts, and "empty/" is a directory entry with no data.
  MakeRawZip("m.zip", {{"docs/readme.txt", "R"}, {"docs/img.png", "I"}, {"top.txt", "T"}, {"empty/", ""}});
  TVEXAPkZipDecompress D(nullptr);
  // The mask "*.TXT" matches the lower-case .txt entries, and each match is written under its
  // stored folder path.
  D.ExtractFile("*.TXT", P("m.zip"), P("out"));
  EXPECT_EQ(ReadFile(P("out/docs/readme.txt")), "R");
  EXPECT_EQ(ReadFile(P("out/top.txt")), "T");
  EXPECT_FALSE(fs::exists(P("out/docs/img.png")));
  D.ExtractAll(P("m.zip"), P("all"));
  // ExtractAll recreates directory entries even when they hold nothing.
  EXPECT_TRUE(fs::is_directory(P("all/empty")));
  EXPECT_EQ(ReadFile(P("all/docs/img.png")), "I");
}

TEST_F(PkZipTest, EntriesEscapingTheTargetAreRefusedBeforeAnythingIsWritten) {
  // Each name tries to leave the target: parent references, an absolute POSIX path, backslash
  // separators, a Windows drive path and a bare "..".
  const char* Bad[] = {"../evil.txt",  "a/../../evil.txt", "/etc/evil.txt",
                       "..\\evil.txt", "C:\\evil.txt",     ".."};
  for (const char* Name : Bad) {
    SCOPED_TRACE(Name);
    // The harmless entry comes first, so the checks below show the whole archive is refused before
    // any entry is written.
    MakeRawZip("bad.zip", {{"good.txt", "fine"}, {Name, "evil"}});
    try {
      TVEXAPkZipDecompress(nullptr).ExtractAll(P("bad.zip"), P("target"));
      ADD_FAILURE() << "extracted";
    } catch (const EVEXAPkZipError& E) {
      EXPECT_EQ(E.Message(),
                std::string("Archive entry would be extracted outside the target directory: ") + Name);
    }
    EXPECT_FALSE(fs::exists(P("target/good.txt")));
    // A "../evil.txt" entry that escaped the target would land in the test folder itself.
    EXPECT_FALSE(fs::exists(P("evil.txt")));
  }
  // Only ".." as a whole path component is unsafe; dots inside a component, or a component that
  // merely begins with "..", are accepted.
  EXPECT_TRUE(TVEXAPkZipDecompress::IsSafeEntryName("a/b..c/d.txt"));
  EXPECT_TRUE(TVEXAPkZipDecompress::IsSafeEntryName("..hidden"));
}

TEST_F(PkZipTest, IsDataThisType) {
  // Three bytes are too short for the four-byte signature, and the second file starts with PK
  // followed by a different record signature.
  WriteFile("short", "PK\x03");
  WriteFile("text", "PK\x05\x06 not a local header");
  WriteFile("zipish", std::string("PK\x03\x04", 4));
  EXPECT_FALSE(TVEXAPkZipCompress::IsDataThisType(P("short")));
  EXPECT_FALSE(TVEXAPkZipCompress::IsDataThisType(P("text")));
  // A missing file yields false rather than an exception.
  EXPECT_FALSE(TVEXAPkZipCompress::IsDataThisType(P("no such file")));
  // Only the leading signature is checked; these four bytes are accepted though they form no
  // complete archive.
  EXPECT_TRUE(TVEXAPkZipDecompress::IsDataThisType(P("zipish")));
}

TEST_F(PkZipTest, ListFilesAssertsFilesGiven) {
  MakeRawZip("l.zip", {{"a", "1"}});
  // A null target list fails an assertion instead of being skipped.
  EXPECT_THROW(TVEXAPkZipDecompress(nullptr).ListFiles(P("l.zip"), nullptr), SysUtils::EAssertionFailed);
}

TEST_F(PkZipTest, ProgressReachesCallbackAndCancelAbortsWriting) {
  std::string Big(4 << 20, 'z');
  for (size_t I = 0; I < Big.size(); I += 97) Big[I] = static_cast<char>(I);
  Classes::TStringStream Src(Big);
  {
    TRecordingCallback Cb;
    Classes::TMemoryStream Out;
    TVEXAPkZipCompress(&Cb).CompressStream(&Src, &Out);
    ASSERT_GE(Cb.Events.size(), 3u);
    EXPECT_EQ(Cb.Events.front(), "start");
    // The last report before end is 100 with an empty status message.
    EXPECT_EQ(Cb.Events[Cb.Events.size() - 2], "progress 100");
    EXPECT_EQ(Cb.Events.back(), "end");
  }
  {
    WriteFile("big.bin", Big);
    TRecordingCallback Cb;
    // A threshold of 0 cancels at the first progress report.
    Cb.CancelAt = 0;
    Classes::TStringList Files;
    Files.Add(P("big.bin"));
    // Cancelling raises EAbort, and no partial archive is left on disk.
    EXPECT_THROW(TVEXAPkZipCompress(&Cb).AddFiles(P("cancel.zip"), Files), SysUtils::EAbort);
    EXPECT_FALSE(fs::exists(P("cancel.zip")));
    // rfind with position 0 checks that the last recorded event starts with "progress".
    EXPECT_EQ(Cb.Events.back().rfind("progress", 0), 0u);  // no end signal after a cancel
  }
}
