#include "VEXAShared/VEXA.VersionLib.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

using namespace VEXA::VersionLib;

// The test program is a module of its own and carries a version like every module we ship.
VEXA_DECLARE_MODULE_VERSION();

namespace {

std::string BuiltVersion() {
  return std::to_string(ZOR_VERSION_MAJOR) + "." + std::to_string(ZOR_VERSION_MINOR) + "." +
         std::to_string(ZOR_VERSION_RELEASE) + "." + std::to_string(ZOR_VERSION_BUILD);
}

template <class E>
void ExpectRaises(const std::function<void()>& Fn, const std::string& Message) {
  try {
    Fn();
    ADD_FAILURE() << "no exception, expected: " << Message;
  } catch (const E& Ex) {
    EXPECT_EQ(Ex.Message(), Message);
  }
}

}  // namespace

TEST(VEXAVersionLib, VersionIsValid) {
  const struct {
    const char* Text;
    bool Valid;
  } Cases[] = {
      {"1.2.3.4", true},
      {"0.0.0.0", true},
      {"99999.99999.99999.99999", true},
      {"1.2.3", false},
      {"1.2.3.4.5", false},
      {"1.2.3.100000", false},
      {"1.2.-1.4", false},
      {"1.2.x.4", true},  // a non-integer part alone does not make it invalid
      {"", false},
      {"1.2.3.", true},   // four parts, the last empty
      {"1 2 3 4", true},  // blanks separate parts too
      {" 1.2.3.4 ", true},
      {"1.2.3.4 5", false},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Text);
    EXPECT_EQ(VEXAVersionLib::VersionIsValid(C.Text), C.Valid);
  }
}

TEST(VEXAVersionLib, ParseAndMake) {
  const VEXAVersion V = VEXAVersionLib::ParseVersionString("12.0.345.6789");
  EXPECT_EQ(V, (VEXAVersion{12, 0, 345, 6789}));
  EXPECT_EQ(VEXAVersionLib::MakeVersionString(V), "12.0.345.6789");
  EXPECT_EQ(VEXAVersionLib::MakeVersionString(1, 2, 3, 4), "1.2.3.4");
  EXPECT_EQ(VEXAVersionLib::MakeVersionString("1", "02", "3", "x"), "1.02.3.x");
  ExpectRaises<EVEXAVersionLibInvalidVersionFormat>([] { VEXAVersionLib::ParseVersionString("1.2.3"); },
                                                    "Version is an invalid format: 1.2.3");
  ExpectRaises<EVEXAVersionLibInvalidVersionFormat>([] { VEXAVersionLib::ParseVersionString("1.2.3.100000"); },
                                                    "Version is an invalid format: 1.2.3.100000");
}

TEST(VEXAVersionLib, Compare) {
  const struct {
    const char* Version;
    const char* Pivot;
    int Result;
  } Cases[] = {
      {"1.2.3.4", "1.2.10.0", -1}, {"1.2.3.4", "1.2.3.4", 0},  {"1.2.10.0", "1.2.3.4", 1},
      {"2.0.0.0", "1.99999.0.0", 1}, {"1.0.0.1", "1.0.0.2", -1}, {"10.0.0.0", "9.0.0.0", 1},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(std::string(C.Version) + " vs " + C.Pivot);
    EXPECT_EQ(VEXAVersionLib::Compare(C.Version, C.Pivot), C.Result);
  }
}

TEST(VEXAVersionLib, CompareFailures) {
  ExpectRaises<EVEXAVersionLibCompareException>([] { VEXAVersionLib::Compare("", "1.2.3.4"); },
                                                "VEXAVersionLib.Compare: Version not initialized!");
  ExpectRaises<EVEXAVersionLibCompareException>([] { VEXAVersionLib::Compare("1.2.3.4", ""); },
                                                "VEXAVersionLib.Compare: PivotVersion not initialized!");
  ExpectRaises<EVEXAVersionLibCompareNotSupported>(
      [] { VEXAVersionLib::Compare("1.2.3", "1.2.3.4"); },
      "Cannot compare unless versions are both valid - Version: 1.2.3 Pivot: 1.2.3.4");
  ExpectRaises<EVEXAVersionLibCompareNotSupported>(
      [] { VEXAVersionLib::Compare("1.2.3.4", "1.2.3.100000"); },
      "Cannot compare unless versions are both valid - Version: 1.2.3.4 Pivot: 1.2.3.100000");
  ExpectRaises<EVEXAVersionLibCompareNotSupported>([] { VEXAVersionLib::Compare("1.2.x.4", "1.2.3.4"); },
                                                   "Version is non numeric - Version: 1.2.x.4 Pivot: 1.2.3.4");
  ExpectRaises<EVEXAVersionLibCompareNotSupported>([] { VEXAVersionLib::Compare("1.2.3.4", "1.2.3.x"); },
                                                   "Version is non numeric - Version: 1.2.3.4 Pivot: 1.2.3.x");
}

TEST(VEXAVersionLibFileVersion, ReadFromBuiltModules) {
  // This test program carries the note; so does the zor executable built beside it.
  EXPECT_EQ(VEXAVersionLib::GetCurrentFileVersion(), BuiltVersion());
  EXPECT_EQ(VEXAVersionLib::GetFileVersion(std::string(VEXA_BIN_DIR) + "/zor"), BuiltVersion());
}

TEST(VEXAVersionLibFileVersion, FilesWithoutVersionRaiseAsWithoutVersionResource) {
  const std::string NoVersion =
      "System Error.  Code: 1813.\r\nThe specified resource type cannot be found in the image file.";
  // An ELF file of the system (the shell) and a text file carry no version note.
  ExpectRaises<SysUtils::EOSError>([] { VEXAVersionLib::GetFileVersion("/bin/sh"); }, NoVersion);
  const std::string Text = testing::TempDir() + "/version-less.txt";
  std::ofstream(Text) << "no version here\n";
  ExpectRaises<SysUtils::EOSError>([&] { VEXAVersionLib::GetFileVersion(Text); }, NoVersion);
  EXPECT_THROW(VEXAVersionLib::GetFileVersion(testing::TempDir() + "/does-not-exist.bin"), SysUtils::EOSError);
}

TEST(VEXAVersionLibFileVersion, NoteFoundInHandMadeImages) {
  // A minimal little-endian ELF64 image: header, one SHT_NOTE section header, the note.
  std::vector<uint8_t> Image(64 + 64 + sizeof(TVEXAVersionNote), 0);
  const uint8_t Ident[] = {0x7F, 'E', 'L', 'F', 2, 1, 1};
  std::memcpy(Image.data(), Ident, sizeof Ident);
  auto Put = [&Image](size_t At, uint64_t V, int Bytes) {
    for (int I = 0; I < Bytes; ++I) Image[At + I] = static_cast<uint8_t>(V >> (8 * I));
  };
  Put(40, 64, 8);  // e_shoff
  Put(58, 64, 2);  // e_shentsize
  Put(60, 1, 2);   // e_shnum
  Put(64 + 4, 7, 4);       // sh_type = SHT_NOTE
  Put(64 + 24, 128, 8);    // sh_offset
  Put(64 + 32, sizeof(TVEXAVersionNote), 8);  // sh_size
  Put(64 + 48, 4, 8);      // sh_addralign
  const TVEXAVersionNote Note = {4, 16, VersionNoteType, {'Z', 'O', 'R', '\0'}, {7, 8, 9, 10}};
  std::memcpy(&Image[128], &Note, sizeof Note);
  VEXAVersion V;
  ASSERT_TRUE(FindVersionNoteInBuffer(Image.data(), Image.size(), V));
  EXPECT_EQ(V, (VEXAVersion{7, 8, 9, 10}));

  // Another owner's note of the same type is not ours; a truncated image finds nothing.
  Image[128 + 12] = 'X';
  EXPECT_FALSE(FindVersionNoteInBuffer(Image.data(), Image.size(), V));
  Image[128 + 12] = 'Z';
  EXPECT_FALSE(FindVersionNoteInBuffer(Image.data(), Image.size() - 1, V));
  // A note whose declared size runs past its section is rejected, not read beyond it.
  Put(128 + 4, 0xFFFFFFF0u, 4);
  EXPECT_FALSE(FindVersionNoteInBuffer(Image.data(), Image.size(), V));
}
