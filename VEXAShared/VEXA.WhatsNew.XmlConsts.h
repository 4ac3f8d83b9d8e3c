/*
 * Fixed element and attribute names of the release-notes file, grouped as the XML nests them, with
 * the format version that the parser requires and the writer stamps.
 */
#pragma once
// The names used in the release-notes file.

namespace VEXA::WhatsNew::XmlConsts {

struct TVEXAWhatsNewXmlItemConsts {
  const char* RootName;
  const char* ID;
  const char* Date;
  const char* ChangeType;
  const char* HelpContextID;
  const char* Version;
  const char* Description;
  const char* Priority;
  const char* Module;
};

struct TVEXAWhatsNewXmlItemsConsts {
  const char* RootName;
  TVEXAWhatsNewXmlItemConsts Item;
};

struct TVEXAWhatsNewXmlConsts {
  const char* RootName;
  const char* Version;
  // Parse accepts only a Version text equal to this number in decimal.
  int VersionVal;
  TVEXAWhatsNewXmlItemsConsts Items;
};

inline constexpr TVEXAWhatsNewXmlConsts VEXAWhatsNewXmlConsts{
    "WhatsNew",
    "Version",
    2,
    {"Items",
     {"Item", "ID", "Date", "ChangeType", "HelpContextID", "Version", "Description", "Priority", "Module"}}};

}  // namespace VEXA::WhatsNew::XmlConsts
