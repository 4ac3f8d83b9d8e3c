// An exported mail merge template file from arbitrary text: parsing (without storing) must fail
// only with the import's own error or the document unit's.
#include <cstdint>
#include <string>

#include "mailmerge/uMailMergeData.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  const std::string In(reinterpret_cast<const char*>(Data), Size);
  try {
    uMailMergeData::TdatMailMergeData().ParseMailMergeTemplateXML(In);
  } catch (const SysUtils::Exception&) {
  }
  return 0;
}
