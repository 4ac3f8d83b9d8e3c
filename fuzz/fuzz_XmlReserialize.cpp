// Re-serialising untrusted XML (pretty and linear), removing empty elements and validating: no input
// may crash, leak or hang; failures must be the unit's own exceptions.
#include <cstdint>
#include <string>

#include "VEXAShared/RTL/SysUtils.h"
#include "VEXAShared/VEXA.Xml.Lib.h"

using VEXA::Xml::Lib::VEXAXmlLib;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  const std::string In(reinterpret_cast<const char*>(Data), Size);
  try {
    VEXAXmlLib::PrettyFormat(In);
  } catch (const SysUtils::Exception&) {
  }
  try {
    VEXAXmlLib::Linearize(In);
  } catch (const SysUtils::Exception&) {
  }
  try {
    auto Doc = VEXAXmlLib::XmlFromString(In);
    VEXAXmlLib::RemoveEmptyNodes(Doc, {"keep"});
    VEXAXmlLib::XmlText(Doc);
  } catch (const SysUtils::Exception&) {
  }
  return 0;
}
