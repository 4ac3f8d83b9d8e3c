/*
 * Implements the release-notes model: lists that fill new entries from arguments, a lazily built
 * ID index over the modules, per-priority counts, and a sort that orders items by where their
 * module stands in the module list.
 */
#include "VEXAShared/VEXA.WhatsNew.PersistentObjects.h"

#include <cmath>

#include "VEXAShared/RTL/DateUtils.h"

namespace VEXA::WhatsNew::PersistentObjects {

// One name per value, in the enum's declaration order; both must change together when a value is
// added.
std::vector<std::string> EnumIdentifiers(TVEXAWhatsNewChangeType) {
  return {"wnctUnknown", "wnctNew", "wnctFix", "wnctImproved"};
}
std::vector<std::string> EnumIdentifiers(TVEXAWhatsNewPriority) {
  return {"wnprNormal", "wnprHigh"};
}

TVEXAWhatsNewModule* TVEXAWhatsNewModuleList::Add(const std::string& ID, const std::string& Name) {
  TVEXAWhatsNewModule* M = Add();
  M->ID = ID;
  M->Name = Name;
  return M;
}

int TVEXAWhatsNewModuleList::IndexOfByID(const std::string& ID) {
  // The size test is the only trigger for a rebuild, so adding or removing modules refreshes the
  // index at the next lookup.
  if (static_cast<int>(FIDToIdxDict.size()) != Count()) {
    FIDToIdxDict.clear();
    for (int I = 0; I < Count(); ++I)
      if (!FIDToIdxDict.emplace(Items(I)->ID, I).second) {
        // Clearing leaves the sizes unequal, so every later lookup retries the rebuild and raises
        // again until the duplicate is gone.
        FIDToIdxDict.clear();
        throw SysUtils::EListError("Duplicates not allowed");
      }
  }
  auto It = FIDToIdxDict.find(ID);
  return It == FIDToIdxDict.end() ? -1 : It->second;
}

TVEXAWhatsNewModule* TVEXAWhatsNewModuleList::FindByID(const std::string& ID) {
  int I = IndexOfByID(ID);
  return I < 0 ? nullptr : Items(I);
}

void TVEXAWhatsNewItem::CopyFrom(const TVEXAWhatsNewItem& ASource) {
  ID = ASource.ID;
  Description = ASource.Description;
  Version = ASource.Version;
  Date = ASource.Date;
  ChangeType = ASource.ChangeType;
  Priority = ASource.Priority;
  HelpContextID = ASource.HelpContextID;
  ModuleID = ASource.ModuleID;
}

TVEXAWhatsNewItem* TVEXAWhatsNewItemList::Add(int32_t ID, const std::string& Description,
                                              const std::string& Version, System::TDateTime Date,
                                              TVEXAWhatsNewChangeType ChangeType,
                                              TVEXAWhatsNewPriority Priority, const std::string& ModuleID,
                                              int32_t HelpContext) {
  TVEXAWhatsNewItem* I = Add();
  I->ID = ID;
  I->Description = Description;
  I->Version = Version;
  I->Date = Date;
  I->ChangeType = ChangeType;
  I->Priority = Priority;
  I->ModuleID = ModuleID;
  I->HelpContextID = HelpContext;
  return I;
}

TVEXAWhatsNewItemListPriorityCounts TVEXAWhatsNewItemList::GetPriorityCounts() const {
  TVEXAWhatsNewItemListPriorityCounts Counts{};
  for (const TVEXAWhatsNewItem* I : *this)
    if (I->Priority >= 0 && static_cast<size_t>(I->Priority) < Counts.size()) ++Counts[I->Priority];
  return Counts;
}

TVEXAWhatsNew::TVEXAWhatsNew()
    : ModuleList(std::make_unique<TVEXAWhatsNewModuleList>()),
      ItemList(std::make_unique<TVEXAWhatsNewItemList>()) {}

void TVEXAWhatsNew::Clear() {
  ModuleList->Clear();
  ItemList->Clear();
}

void TVEXAWhatsNew::SortItems() {
  TVEXAWhatsNewModuleList& Modules = *ModuleList;
  // Because the index is built here first, the comparator's lookups do not rebuild it during the
  // sort, and a duplicate ID raises before any item moves.
  Modules.IndexOfByID("");  // builds the index once (and raises on duplicate IDs) before sorting
  ItemList->Sort([&Modules](const TVEXAWhatsNewItem* A, const TVEXAWhatsNewItem* B) {
    int MA = Modules.IndexOfByID(A->ModuleID), MB = Modules.IndexOfByID(B->ModuleID);
    if (MA != MB) return MA < MB;
    // Flooring drops the time of day: two items of the same day but different hours fall through
    // to the description.
    double DA = std::floor(A->Date), DB = std::floor(B->Date);
    if (DA != DB) return DA < DB;
    return SysUtils::CompareText(A->Description, B->Description) < 0;
  });
}

}  // namespace VEXA::WhatsNew::PersistentObjects
