/*
 * Splits, validates, builds and compares four-part version strings, and reads a file's version
 * from a note inside an ELF image. SplitVersion is shared by VersionIsValid, ParseVersionString
 * and Compare, so all three agree on what the parts are. GetFileVersion and
 * FindVersionNoteInBuffer each wrap their source in a TVEXAReadAt callback and pass it to
 * FindVersionNote. FindVersionNote checks the ELF header, walks note sections and then note
 * segments, and lets ScanNotes decode the first matching note. A read that fails or falls outside
 * the source makes the search skip that area or return false.
 */
#include "VEXAShared/VEXA.VersionLib.h"

#include "VEXAShared/RTL/Platform.h"

#include <fmt/format.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace VEXA::VersionLib {

namespace {

// Largest value a numeric part may have; VersionIsValid rejects any numeric part outside 0..99999.
constexpr int kMaxPart = 99999;

// The runtime's delimited-text reading with "." as delimiter and blanks separating too: leading
// blanks are skipped, a part ends at a blank or the delimiter, a quoted part is de-quoted, and a
// delimiter at the very end adds an empty last part.
std::vector<std::string> SplitVersion(std::string_view S) {
  std::vector<std::string> Parts;
  // NUL is not a blank, so the blank skipping never passes over it and the NUL check at the end of
  // the loop can stop the split.
  auto IsBlank = [](char C) { return C != '\0' && static_cast<unsigned char>(C) <= ' '; };
  size_t P = 0;
  const size_t N = S.size();
  while (P < N && IsBlank(S[P])) ++P;
  while (P < N) {
    std::string Part;
    // A part opening with a double quote is taken by the quoted-string extraction, so it may hold
    // blanks or dots.
    if (S[P] == '"') {
      Part = SysUtils::AnsiExtractQuotedStr(S, P, '"');
    } else {
      const size_t Start = P;
      while (P < N && static_cast<unsigned char>(S[P]) > ' ' && S[P] != '.') ++P;
      Part.assign(S.substr(Start, P - Start));
    }
    Parts.push_back(std::move(Part));
    while (P < N && IsBlank(S[P])) ++P;
    if (P < N && S[P] == '.') {
      // A trailing delimiter yields an empty last part: "1.2.3." gives "1", "2", "3", "". Two
      // delimiters in a row also give an empty part: "1.2..4" gives "1", "2", "", "4".
      if (P + 1 == N) Parts.emplace_back();
      do {
        ++P;
      } while (P < N && IsBlank(S[P]));
    }
    // A NUL ends the text for the runtime.
    if (P < N && S[P] == '\0') break;
  }
  return Parts;
}

// A part as an integer, or -1 when it is none.
int PartValue(const std::string& Part) {
  // Compare treats -1 as "not an integer"; valid numeric parts are never negative, so -1 cannot
  // clash with a real value.
  int Value = 0;
  return SysUtils::TryStrToInt(Part, Value) ? Value : -1;
}

// Thrown by GetFileVersion when no version note is found, worded as an OS error would be.
std::string NoVersionResourceMessage() {
  return "System Error.  Code: 1813.\r\nThe specified resource type cannot be found in the image file.";
}

// Unsigned fields of an ELF image in either byte order.
class TElfReader {
public:
  // ReadAt is held by reference, so the callback must outlive the reader; FindVersionNote keeps
  // both on its own stack.
  TElfReader(const TVEXAReadAt& ReadAt, bool BigEndian) : FReadAt(ReadAt), FBigEndian(BigEndian) {}

  bool Read(uint64_t Offset, void* Buffer, size_t Count) const { return FReadAt(Offset, Buffer, Count); }

  // Builds an unsigned value from Size bytes (at most 8) in the image's byte order: bytes 01 02
  // give 0x0102 big-endian and 0x0201 little-endian.
  uint64_t Field(const uint8_t* P, size_t Size) const {
    uint64_t V = 0;
    for (size_t I = 0; I < Size; ++I) {
      const size_t Index = FBigEndian ? I : Size - 1 - I;
      V = (V << 8) | P[Index];
    }
    return V;
  }

private:
  const TVEXAReadAt& FReadAt;
  bool FBigEndian;
};

// Notes larger than this are not ours: the version note is 32 bytes.
constexpr uint64_t kMaxNoteArea = 1 << 20;

// Each note entry is a 12-byte header (name size, descriptor size, type), then the name and the
// descriptor, each padded to the alignment. Version is filled and true returned only for a 4-byte
// "ZOR" name (with its NUL) of type VersionNoteType whose descriptor holds at least four 4-byte
// fields.
bool ScanNotes(const TElfReader& R, uint64_t Offset, uint64_t Size, uint64_t Align, VEXAVersion& Version) {
  if (Size < 12) return false;
  // Capping bounds the allocation; a note beyond the first 1 MiB of the area is not seen.
  Size = std::min(Size, kMaxNoteArea);
  std::vector<uint8_t> Area(Size);
  if (!R.Read(Offset, Area.data(), Area.size())) return false;
  // Only 8 is honored; any other alignment, including 0 or 1, counts as 4. Example: a name of size
  // 4 at Pos 0 puts the descriptor at 12 + 4 = 16; a name of size 5 puts it at 12 + 8 = 20.
  const uint64_t A = Align == 8 ? 8 : 4;
  auto AlignUp = [A](uint64_t V) { return (V + A - 1) / A * A; };
  uint64_t Pos = 0;
  while (Pos + 12 <= Size) {
    const uint64_t NameSize = R.Field(&Area[Pos], 4);
    const uint64_t DescSize = R.Field(&Area[Pos + 4], 4);
    const uint64_t Type = R.Field(&Area[Pos + 8], 4);
    const uint64_t NamePos = Pos + 12;
    const uint64_t DescPos = NamePos + AlignUp(NameSize);
    // An entry running past the area ends the whole scan with false rather than being skipped.
    if (NamePos + NameSize > Size || DescPos + DescSize > Size) return false;
    if (NameSize == 4 && std::memcmp(&Area[NamePos], "ZOR", 4) == 0 && Type == VersionNoteType &&
        DescSize >= 16) {
      const uint8_t* D = &Area[DescPos];
      // The fields are kept as int; GetFileVersion casts them back to uint32_t when formatting.
      Version.Major = static_cast<int>(R.Field(D, 4));
      Version.Minor = static_cast<int>(R.Field(D + 4, 4));
      Version.Release = static_cast<int>(R.Field(D + 8, 4));
      Version.Build = static_cast<int>(R.Field(D + 12, 4));
      return true;
    }
    Pos = DescPos + AlignUp(DescSize);
  }
  return false;
}

constexpr uint32_t kShtNote = 7;
constexpr uint32_t kPtNote = 4;

}  // namespace

// Parts that are not integers pass; only a part count other than four, or an integer part outside
// 0..kMaxPart, makes the string invalid. "1.x.3.4" is valid, "1.2.3.100000" is not.
bool VEXAVersionLib::VersionIsValid(std::string_view Version) {
  const auto Parts = SplitVersion(Version);
  if (Parts.size() != 4) return false;
  for (const auto& Part : Parts) {
    int Value = 0;
    if (SysUtils::TryStrToInt(Part, Value) && (Value < 0 || Value > kMaxPart)) return false;
  }
  return true;
}

// Parts that are not integers become 0, so "1.x.3.4" parses as 1.0.3.4.
VEXAVersion VEXAVersionLib::ParseVersionString(std::string_view Version) {
  if (!VersionIsValid(Version))
    throw EVEXAVersionLibInvalidVersionFormat("Version is an invalid format: " + std::string(Version));
  const auto Parts = SplitVersion(Version);
  VEXAVersion Result;
  Result.Major = SysUtils::StrToIntDef(Parts[0], 0);
  Result.Minor = SysUtils::StrToIntDef(Parts[1], 0);
  Result.Release = SysUtils::StrToIntDef(Parts[2], 0);
  Result.Build = SysUtils::StrToIntDef(Parts[3], 0);
  return Result;
}

std::string VEXAVersionLib::MakeVersionString(int Major, int Minor, int Release, int Build) {
  return fmt::format("{}.{}.{}.{}", Major, Minor, Release, Build);
}

std::string VEXAVersionLib::MakeVersionString(std::string_view Major, std::string_view Minor,
                                              std::string_view Release, std::string_view Build) {
  return fmt::format("{}.{}.{}.{}", Major, Minor, Release, Build);
}

std::string VEXAVersionLib::MakeVersionString(const VEXAVersion& Version) {
  return MakeVersionString(Version.Major, Version.Minor, Version.Release, Version.Build);
}

int VEXAVersionLib::Compare(std::string_view Version, std::string_view PivotVersion) {
  if (Version.empty()) throw EVEXAVersionLibCompareException("VEXAVersionLib.Compare: Version not initialized!");
  if (PivotVersion.empty())
    throw EVEXAVersionLibCompareException("VEXAVersionLib.Compare: PivotVersion not initialized!");
  // Built first so every later exception names both inputs.
  const std::string Both = " - Version: " + std::string(Version) + " Pivot: " + std::string(PivotVersion);
  if (!VersionIsValid(Version) || !VersionIsValid(PivotVersion))
    throw EVEXAVersionLibCompareNotSupported("Cannot compare unless versions are both valid" + Both);
  const auto Parts = SplitVersion(Version);
  const auto Pivots = SplitVersion(PivotVersion);
  for (size_t I = 0; I < 4; ++I) {
    const int V = PartValue(Parts[I]);
    const int P = PartValue(Pivots[I]);
    if (V == -1 || P == -1) throw EVEXAVersionLibCompareNotSupported("Version is non numeric" + Both);
    if (V != P) return V > P ? 1 : -1;
  }
  return 0;
}

// Returns false for anything that is not a 32-bit or 64-bit ELF image in either byte order, or
// that holds no matching note.
bool FindVersionNote(const TVEXAReadAt& ReadAt, VEXAVersion& Version) {
  uint8_t Ident[16];
  if (!ReadAt(0, Ident, sizeof Ident)) return false;
  if (Ident[0] != 0x7F || Ident[1] != 'E' || Ident[2] != 'L' || Ident[3] != 'F') return false;
  // Byte 4 is the ELF class (1 for 32-bit, 2 for 64-bit) and byte 5 the data encoding (1
  // little-endian, 2 big-endian); any other value is refused.
  const bool Is64 = Ident[4] == 2;
  if (!Is64 && Ident[4] != 1) return false;
  if (Ident[5] != 1 && Ident[5] != 2) return false;
  const TElfReader R(ReadAt, Ident[5] == 2);

  uint8_t H[64];
  // The offsets read below are those of the standard ELF header for the chosen class.
  if (!R.Read(0, H, Is64 ? 64 : 52)) return false;
  const uint64_t PhOff = Is64 ? R.Field(H + 32, 8) : R.Field(H + 28, 4);
  const uint64_t ShOff = Is64 ? R.Field(H + 40, 8) : R.Field(H + 32, 4);
  const uint64_t PhEntSize = R.Field(H + (Is64 ? 54 : 42), 2);
  const uint64_t PhNum = R.Field(H + (Is64 ? 56 : 44), 2);
  const uint64_t ShEntSize = R.Field(H + (Is64 ? 58 : 46), 2);
  const uint64_t ShNum = R.Field(H + (Is64 ? 60 : 48), 2);

  // Section headers name the note sections even when several notes share one segment.
  const uint64_t ShMin = Is64 ? 64 : 40;
  // Entries smaller than the fields read are not walked; a failed read stops the section walk, but
  // the program headers are still tried.
  if (ShOff != 0 && ShEntSize >= ShMin) {
    for (uint64_t I = 0; I < ShNum; ++I) {
      uint8_t S[64];
      if (!R.Read(ShOff + I * ShEntSize, S, ShMin)) break;
      if (R.Field(S + 4, 4) != kShtNote) continue;
      const uint64_t Offset = Is64 ? R.Field(S + 24, 8) : R.Field(S + 16, 4);
      const uint64_t Size = Is64 ? R.Field(S + 32, 8) : R.Field(S + 20, 4);
      const uint64_t Align = Is64 ? R.Field(S + 48, 8) : R.Field(S + 32, 4);
      if (ScanNotes(R, Offset, Size, Align, Version)) return true;
    }
  }
  // Program headers are the fallback when section headers are absent or hold no matching note.
  const uint64_t PhMin = Is64 ? 56 : 32;
  if (PhOff != 0 && PhEntSize >= PhMin) {
    for (uint64_t I = 0; I < PhNum; ++I) {
      uint8_t P[56];
      if (!R.Read(PhOff + I * PhEntSize, P, PhMin)) break;
      if (R.Field(P, 4) != kPtNote) continue;
      const uint64_t Offset = Is64 ? R.Field(P + 8, 8) : R.Field(P + 4, 4);
      const uint64_t Size = Is64 ? R.Field(P + 32, 8) : R.Field(P + 16, 4);
      const uint64_t Align = Is64 ? R.Field(P + 48, 8) : R.Field(P + 28, 4);
      if (ScanNotes(R, Offset, Size, Align, Version)) return true;
    }
  }
  return false;
}

bool FindVersionNoteInBuffer(const void* Data, size_t Size, VEXAVersion& Version) {
  const auto* Bytes = static_cast<const uint8_t*>(Data);
  const TVEXAReadAt ReadAt = [Bytes, Size](uint64_t Offset, void* Buffer, size_t Count) {
    // Offset is tested first so Size - Offset cannot wrap; a read ending exactly at Size is
    // allowed.
    if (Offset > Size || Count > Size - Offset) return false;
    if (Count > 0) std::memcpy(Buffer, Bytes + Offset, Count);
    return true;
  };
  return FindVersionNote(ReadAt, Version);
}

// Throws EOSError with the OS code and message when the file cannot be opened, and the no-resource
// error when no note is found.
std::string VEXAVersionLib::GetFileVersion(const std::string& FileName) {
  const Platform::THandle Handle = Platform::FileOpen(FileName, Platform::faRead);
  if (Handle == Platform::InvalidHandle)
    throw SysUtils::EOSError(fmt::format("System Error.  Code: {}.\r\n{}", Platform::LastError(),
                                         Platform::LastErrorMessage()));
  const TVEXAReadAt ReadAt = [Handle](uint64_t Offset, void* Buffer, size_t Count) {
    if (Platform::FileSeek(Handle, static_cast<int64_t>(Offset), 0) != static_cast<int64_t>(Offset)) return false;
    return Platform::FileRead(Handle, Buffer, static_cast<int64_t>(Count)) == static_cast<int64_t>(Count);
  };
  VEXAVersion Version;
  bool Found = false;
  // The handle is closed before any exception from the search is rethrown, and again on the normal
  // path below.
  try {
    Found = FindVersionNote(ReadAt, Version);
  } catch (...) {
    Platform::FileClose(Handle);
    throw;
  }
  Platform::FileClose(Handle);
  if (!Found) throw SysUtils::EOSError(NoVersionResourceMessage());
  return fmt::format("{}.{}.{}.{}", static_cast<uint32_t>(Version.Major), static_cast<uint32_t>(Version.Minor),
                     static_cast<uint32_t>(Version.Release), static_cast<uint32_t>(Version.Build));
}

std::string VEXAVersionLib::GetCurrentFileVersion() {
  // This library is linked into each module, so the module holding this object is the caller's.
  static const char Anchor = 0;
  // Names the module containing Anchor; when that comes back empty, Platform::ModuleFileName() is
  // used instead.
  std::string Module = Platform::ModuleFileNameOfAddress(&Anchor);
  if (Module.empty()) Module = Platform::ModuleFileName();
  return GetFileVersion(Module);
}

}  // namespace VEXA::VersionLib
