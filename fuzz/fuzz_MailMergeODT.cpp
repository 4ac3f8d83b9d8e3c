// A mail merge document from arbitrary bytes: reading, listing and merging its fields and saving
// it again must fail only with the unit's own exceptions. The same bytes are read as a field
// description too.
#include <cstdint>
#include <string>

#include "mailmerge/VEXA.MailMerge.ODT.h"

using namespace VEXA::MailMerge;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  const std::string In(reinterpret_cast<const char*>(Data), Size);
  Include::TVEXAMailMergeInsertedItem Item;
  ODT::DecodeFieldDescription(In, Item);
  try {
    ODT::TVEXAMailMergeODTDocument Doc;
    Doc.LoadFromBytes(In);
    Include::TVEXAMailMergeValueList Values;
    Doc.GetValuesNeeded(Values);
    for (auto* V : Values) V->StrValue = "a  b\nc\td";
    Doc.PlainText();
    Doc.MergeValues(Values);
    ODT::TVEXAMailMergeODTDocument Again;
    Again.LoadFromBytes(Doc.SaveToBytes());
  } catch (const SysUtils::Exception&) {
  }
  return 0;
}
