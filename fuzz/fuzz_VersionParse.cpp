// Version texts and module files: any text is judged, parsed or refused with the product's
// exceptions; a comparable version compares equal to its own parsed-and-written form. Any bytes
// searched for a version note are read within bounds.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "VEXAShared/VEXA.VersionLib.h"

using namespace VEXA::VersionLib;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  VEXAVersion Note;
  FindVersionNoteInBuffer(Data, Size, Note);

  const std::string Input(reinterpret_cast<const char*>(Data), Size);
  const size_t Split = Input.find('|');
  const std::string Version = Input.substr(0, Split);
  const std::string Pivot = Split == std::string::npos ? std::string("1.0.0.0") : Input.substr(Split + 1);

  const bool Valid = VEXAVersionLib::VersionIsValid(Version);
  try {
    const VEXAVersion V = VEXAVersionLib::ParseVersionString(Version);
    if (!Valid) std::abort();
    const std::string Written = VEXAVersionLib::MakeVersionString(V);
    if (!VEXAVersionLib::VersionIsValid(Written)) std::abort();
    bool Comparable = true;
    try {
      VEXAVersionLib::Compare(Version, Version);
    } catch (const SysUtils::Exception&) {
      Comparable = false;
    }
    if (Comparable && VEXAVersionLib::Compare(Version, Written) != 0) std::abort();
  } catch (const EVEXAVersionLibInvalidVersionFormat&) {
    if (Valid) std::abort();
  }
  try {
    const int R = VEXAVersionLib::Compare(Version, Pivot);
    if (R < -1 || R > 1) std::abort();
    if (VEXAVersionLib::Compare(Pivot, Version) != -R) std::abort();
  } catch (const SysUtils::Exception&) {
  }
  return 0;
}
