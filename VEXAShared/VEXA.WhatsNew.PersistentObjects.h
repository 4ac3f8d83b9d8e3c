#pragma once
// The in-memory model of the release notes: modules, change items, their sort order and counts.

#include <array>
#include <string>
#include <unordered_map>
#include <vector>

#include "VEXAShared/VEXA.PersistentObjects.h"

namespace VEXA::WhatsNew::PersistentObjects {

using VEXA::PersistentObjects::TPublisher;
using VEXA::PersistentObjects::TVEXAPersistent;
using VEXA::PersistentObjects::TVEXAPersistentList;

enum TVEXAWhatsNewChangeType { wnctUnknown, wnctNew, wnctFix, wnctImproved };
enum TVEXAWhatsNewPriority { wnprNormal, wnprHigh };
std::vector<std::string> EnumIdentifiers(TVEXAWhatsNewChangeType);
std::vector<std::string> EnumIdentifiers(TVEXAWhatsNewPriority);

// One count per priority, indexed by TVEXAWhatsNewPriority.
using TVEXAWhatsNewItemListPriorityCounts = std::array<int, 2>;

class TVEXAWhatsNewModule : public TVEXAPersistent {
 public:
  std::string ID;
  std::string Name;
  static void Publish(TPublisher<TVEXAWhatsNewModule>& P) {
    P.Add("ID", &TVEXAWhatsNewModule::ID);
    P.Add("Name", &TVEXAWhatsNewModule::Name);
  }
  VEXA_PERSISTENT_CLASS(TVEXAWhatsNewModule, TVEXAPersistent)
};

class TVEXAWhatsNewModuleList : public TVEXAPersistentList<TVEXAWhatsNewModule> {
 public:
  TVEXAWhatsNewModule* Add(const std::string& ID, const std::string& Name);
  using TVEXAPersistentList<TVEXAWhatsNewModule>::Add;
  // Exact, case-sensitive; nullptr / -1 when absent. The index is rebuilt whenever its size differs
  // from the list's; two modules with one ID make the rebuild raise EListError "Duplicates not allowed".
  TVEXAWhatsNewModule* FindByID(const std::string& ID);
  int IndexOfByID(const std::string& ID);

 private:
  std::unordered_map<std::string, int> FIDToIdxDict;
};

class TVEXAWhatsNewItem : public TVEXAPersistent {
 public:
  int32_t ID = 0;
  std::string Description;
  std::string Version;
  System::TDateTime Date = 0;
  TVEXAWhatsNewChangeType ChangeType = wnctUnknown;
  TVEXAWhatsNewPriority Priority = wnprNormal;
  int32_t HelpContextID = 0;
  std::string ModuleID;
  static void Publish(TPublisher<TVEXAWhatsNewItem>& P) {
    P.Add("ID", &TVEXAWhatsNewItem::ID);
    P.Add("Description", &TVEXAWhatsNewItem::Description);
    P.Add("Version", &TVEXAWhatsNewItem::Version);
    P.Add("Date", &TVEXAWhatsNewItem::Date);
    P.Add("ChangeType", &TVEXAWhatsNewItem::ChangeType);
    P.Add("Priority", &TVEXAWhatsNewItem::Priority);
    P.Add("HelpContextID", &TVEXAWhatsNewItem::HelpContextID);
    P.Add("ModuleID", &TVEXAWhatsNewItem::ModuleID);
  }
  VEXA_PERSISTENT_CLASS(TVEXAWhatsNewItem, TVEXAPersistent)

  void CopyFrom(const TVEXAWhatsNewItem& ASource);
};

class TVEXAWhatsNewItemList : public TVEXAPersistentList<TVEXAWhatsNewItem> {
 public:
  TVEXAWhatsNewItem* Add(int32_t ID, const std::string& Description, const std::string& Version,
                         System::TDateTime Date, TVEXAWhatsNewChangeType ChangeType,
                         TVEXAWhatsNewPriority Priority, const std::string& ModuleID, int32_t HelpContext);
  using TVEXAPersistentList<TVEXAWhatsNewItem>::Add;
  TVEXAWhatsNewItemListPriorityCounts GetPriorityCounts() const;
};

// The notes: owns both lists (created here, so readers can fill them).
class TVEXAWhatsNew : public TVEXAPersistent {
 public:
  TVEXAWhatsNew();
  std::unique_ptr<TVEXAWhatsNewModuleList> ModuleList;
  std::unique_ptr<TVEXAWhatsNewItemList> ItemList;
  static void Publish(TPublisher<TVEXAWhatsNew>& P) {
    P.Add("ModuleList", &TVEXAWhatsNew::ModuleList);
    P.Add("ItemList", &TVEXAWhatsNew::ItemList);
  }
  VEXA_PERSISTENT_CLASS(TVEXAWhatsNew, TVEXAPersistent)

  void Clear();
  // By module position in ModuleList (unlisted modules first), then date (day only), then
  // description ignoring case.
  void SortItems();
};

}  // namespace VEXA::WhatsNew::PersistentObjects
