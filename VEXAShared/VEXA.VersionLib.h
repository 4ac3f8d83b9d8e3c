#pragma once
// Four-part version numbers of the product's modules: parsing, comparing, formatting, and the
// version stamped into every module file we build.
//
// A module's "file version" is an ELF note (name "ZOR", type 1, four 32-bit numbers) that the
// module's one .cpp emits with VEXA_DECLARE_MODULE_VERSION(). GetFileVersion reads it straight from
// the file, without loading it, so it works for any file: one without the note answers with the
// error a file without a version resource gives.

#include "VEXAShared/RTL/SysUtils.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace VEXA::VersionLib {

struct VEXAVersion {
  int Major = 0;
  int Minor = 0;
  int Release = 0;
  int Build = 0;
  friend bool operator==(const VEXAVersion&, const VEXAVersion&) = default;
};

using SysUtils::Exception;
VEXA_DECLARE_EXCEPTION(EVEXAVersionLibCompareException, Exception);     // a version is missing
VEXA_DECLARE_EXCEPTION(EVEXAVersionLibCompareNotSupported, Exception);  // versions not comparable
VEXA_DECLARE_EXCEPTION(EVEXAVersionLibInvalidVersionFormat, Exception); // text is not a version

class VEXAVersionLib {
public:
  VEXAVersionLib() = delete;

  // Exactly four parts separated by "." (blanks separate too); every part that is an integer lies
  // in 0..99999. A part that is not an integer does not make the text invalid ("1.2.x.4" is valid).
  static bool VersionIsValid(std::string_view Version);
  // Raises EVEXAVersionLibInvalidVersionFormat "Version is an invalid format: <text>". A valid text
  // with a non-integer part reads that part as 0.
  static VEXAVersion ParseVersionString(std::string_view Version);
  static std::string MakeVersionString(int Major, int Minor, int Release, int Build);
  static std::string MakeVersionString(std::string_view Major, std::string_view Minor, std::string_view Release,
                                       std::string_view Build);
  static std::string MakeVersionString(const VEXAVersion& Version);
  // -1, 0 or 1 as Version is lower than, equal to or higher than PivotVersion.
  // Empty texts raise EVEXAVersionLibCompareException; invalid or non-numeric versions raise
  // EVEXAVersionLibCompareNotSupported.
  static int Compare(std::string_view Version, std::string_view PivotVersion);

  // The file version of a module file as "%u.%u.%u.%u". A file without a version note raises
  // SysUtils::EOSError "System Error.  Code: 1813.\r\nThe specified resource type cannot be found in
  // the image file."; a file that cannot be read raises EOSError with the system's reason.
  static std::string GetFileVersion(const std::string& FileName);
  // The file version of the module (executable or shared object) this code is linked into.
  static std::string GetCurrentFileVersion();
};

// ---- The version note ---------------------------------------------------------------------------

constexpr uint32_t VersionNoteType = 1;

// Layout of the note as it sits in the file: the standard ELF note header, the name "ZOR" padded to
// four bytes, then Major, Minor, Release and Build.
struct TVEXAVersionNote {
  uint32_t NameSize;
  uint32_t DescSize;
  uint32_t Type;
  char Name[4];
  uint32_t Version[4];
};

// Reads Count bytes at Offset of a file or buffer; false when they are not all there.
using TVEXAReadAt = std::function<bool(uint64_t Offset, void* Buffer, size_t Count)>;

// Looks for the version note in the ELF image behind ReadAt (note sections first, then note
// segments). False when the image is not ELF or carries no version note. Never reads out of bounds
// whatever the image holds.
bool FindVersionNote(const TVEXAReadAt& ReadAt, VEXAVersion& Version);
bool FindVersionNoteInBuffer(const void* Data, size_t Size, VEXAVersion& Version);

}  // namespace VEXA::VersionLib

// Stamps the module with ZOR_VERSION_MAJOR/MINOR/RELEASE/BUILD (compile definitions of every
// library target). Expand it once, at namespace scope, in one .cpp of each executable or shared
// object we ship.
#define VEXA_DECLARE_MODULE_VERSION()                                                                    \
  [[gnu::used, gnu::section(".note.zor.version"), gnu::aligned(4)]] static const ::VEXA::VersionLib::     \
      TVEXAVersionNote VEXAModuleVersionNote = {                                                         \
          4,                                                                                             \
          16,                                                                                            \
          ::VEXA::VersionLib::VersionNoteType,                                                           \
          {'Z', 'O', 'R', '\0'},                                                                         \
          {ZOR_VERSION_MAJOR, ZOR_VERSION_MINOR, ZOR_VERSION_RELEASE, ZOR_VERSION_BUILD}}
