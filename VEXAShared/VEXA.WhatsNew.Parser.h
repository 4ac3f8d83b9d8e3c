#pragma once
// Reading and writing the release-notes file: "whatsnew.xml", or "whatsnew.dat" holding the same
// XML compressed as a single-entry ZIP archive.
//
//   <WhatsNew Version="2">
//     <Items>
//       <Item><ID>12</ID><Date>2024-01-31</Date><ChangeType>N</ChangeType><HelpContextID>0</HelpContextID>
//             <Version>1.0.0.1</Version><Description>...</Description><Priority>H</Priority>
//             <Module>Common</Module></Item>
//     </Items>
//   </WhatsNew>
//
// Each value may also be given as an attribute of Item. Dates are "yyyy-mm-dd" with an optional
// "Thh:nn:ss"; change types and priorities are the codes of VEXAWhatsNewConsts. The modules are
// those the items name, "Common" first, then in order of first appearance (name = ID). An item
// whose ID or date cannot be read is skipped.

#include <string>

#include "VEXAShared/VEXA.WhatsNew.PersistentObjects.h"

namespace VEXA::WhatsNew::Parser {

using VEXA::WhatsNew::PersistentObjects::TVEXAWhatsNew;
using VEXA::WhatsNew::PersistentObjects::TVEXAWhatsNewItem;

// Lets the caller decide which items are taken.
class IVEXAWhatsNewParserFilter {
 public:
  virtual bool IncludeItem(const TVEXAWhatsNewItem& Item) = 0;

 protected:
  ~IVEXAWhatsNewParserFilter() = default;
};

class TVEXAWhatsNewParser {
 public:
  // Reads the whole file (unpacking it when it is a ZIP archive) and parses it.
  static void ParseFile(const std::string& Filename, TVEXAWhatsNew* WhatsNew,
                        IVEXAWhatsNewParserFilter* Filter);
  // Adds the modules and the items the filter takes (all without a filter) to WhatsNew, which must
  // be given. A root other than "WhatsNew" or a format version other than 2 raises an error.
  static void Parse(const std::string& Data, TVEXAWhatsNew* WhatsNew, IVEXAWhatsNewParserFilter* Filter);

  // The notes as the file's XML (items in list order).
  static std::string ToXml(const TVEXAWhatsNew& WhatsNew);
  // Writes the XML, ZIP-compressed (entry "data.dat") when Compressed.
  static void SaveToFile(const TVEXAWhatsNew& WhatsNew, const std::string& Filename, bool Compressed);
};

}  // namespace VEXA::WhatsNew::Parser
