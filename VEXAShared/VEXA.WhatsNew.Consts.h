#pragma once
// Code tables and file names of the release notes.

#include <string>

#include "VEXAShared/VEXA.ConstHelper.h"
#include "VEXAShared/VEXA.WhatsNew.PersistentObjects.h"

namespace VEXA::WhatsNew::Consts {

using VEXA::WhatsNew::PersistentObjects::TVEXAWhatsNewChangeType;
using VEXA::WhatsNew::PersistentObjects::TVEXAWhatsNewPriority;

// Translatable texts of the tables.
namespace Resources {
inline constexpr const char* _sWhatsNewUnknown = "Unknown";
inline constexpr const char* _sWhatsNewFixed = "Fixed";
inline constexpr const char* _sWhatsNewImproved = "Improved";
inline constexpr const char* _sWhatsNewNew = "New";
inline constexpr const char* _sWhatsNewNormal = "Normal";
inline constexpr const char* _sWhatsNewHigh = "High";
}  // namespace Resources

class TVEXAWhatsNewChangeTypes : public VEXA::ConstHelper::TVEXAConstItemTypedList<TVEXAWhatsNewChangeType> {
 public:
  TItem* Unknown = nullptr;
  TItem* Fixed = nullptr;
  TItem* Improved = nullptr;
  TItem* New = nullptr;

 protected:
  void DoInit() override;
};

class TVEXAWhatsNewPriorities : public VEXA::ConstHelper::TVEXAConstItemTypedList<TVEXAWhatsNewPriority> {
 public:
  TItem* Normal = nullptr;
  TItem* High = nullptr;

 protected:
  void DoInit() override;
};

class TVEXAWhatsNewConsts : public VEXA::ConstHelper::TVEXAConsts {
 public:
  const std::string CompressedFileName = "whatsnew.dat";
  const std::string RawFileName = "whatsnew.xml";
  // The module ID of changes that concern every module.
  const std::string CommonChangeDescriptor = "Common";
  TVEXAWhatsNewChangeTypes* ChangeTypes = nullptr;  // owned by the group
  TVEXAWhatsNewPriorities* Priorities = nullptr;

 protected:
  void DoInit() override;
};

// The group, created on first use.
TVEXAWhatsNewConsts* VEXAWhatsNewConsts();

}  // namespace VEXA::WhatsNew::Consts
