// The XML storage of configuration sections: any section name, item names and values are either
// written and read back exactly, or refused before the file changes; a section written beside
// them always stays readable.
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "VEXAShared/RTL/Platform.h"
#include "VEXAShared/RTL/SysUtils.h"
#include "VEXAShared/VEXA.DataList.h"

using VEXA::DataList::TVEXADataListXml;

namespace {
std::string ReadWhole(const std::string& Path) {
  std::ifstream In(Path, std::ios::binary);
  std::stringstream S;
  S << In.rdbuf();
  return S.str();
}

// Input: chunks of [length byte][bytes]: the section name, then item name / value pairs.
std::vector<std::string> Chunks(const std::uint8_t* Data, std::size_t Size) {
  std::vector<std::string> Out;
  std::size_t P = 0;
  while (P < Size && Out.size() < 17) {
    const std::size_t Wanted = Data[P++];
    const std::size_t Len = std::min(Wanted, Size - P);
    Out.emplace_back(reinterpret_cast<const char*>(Data) + P, Len);
    P += Len;
  }
  return Out;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  const std::vector<std::string> C = Chunks(Data, Size);
  if (C.empty()) return 0;
  const std::string File = Platform::TempDirectory() + "fuzz_datalist_" + std::to_string(::getpid()) + ".xml";
  Platform::DeleteFile(File);
  {
    TVEXADataListXml Keep("Keep", File, "Settings", "DataLists");
    Keep.AddConfigItem("Item", "")->SetValue("kept");
    Keep.WriteConfigToStorage();
  }
  const std::string Before = ReadWhole(File);

  std::vector<std::pair<std::string, std::string>> Items;
  for (std::size_t I = 1; I + 1 < C.size(); I += 2) {
    bool Seen = false;
    for (const auto& It : Items) Seen = Seen || It.first == C[I];
    if (!Seen) Items.emplace_back(C[I], C[I + 1]);
  }
  bool Written = false;
  if (C[0] != "Keep") {
    TVEXADataListXml L(C[0], File, "Settings", "DataLists");
    for (const auto& [Name, Value] : Items) L.AddConfigItem(Name, "")->SetValue(Value);
    try {
      L.WriteConfigToStorage();
      Written = true;
    } catch (const SysUtils::Exception&) {
      if (ReadWhole(File) != Before) std::abort();  // refused, but the file changed
    }
  }
  if (Written) {
    TVEXADataListXml Back(C[0], File, "Settings", "DataLists");
    for (const auto& It : Items) Back.AddConfigItem(It.first, "\x01unset");
    Back.ReadConfigFromStorage();
    for (const auto& [Name, Value] : Items)
      if (Back.LookUp(Name)->Value() != Value) std::abort();
  }
  TVEXADataListXml Keep("Keep", File, "Settings", "DataLists");
  Keep.AddConfigItem("Item", "");
  Keep.ReadConfigFromStorage();
  if (Keep.LookUp("Item")->Value() != "kept") std::abort();
  Platform::DeleteFile(File);
  return 0;
}
