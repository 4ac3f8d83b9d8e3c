#pragma once
// The plug-in contract between a host and its modules: item and group descriptors, their lists,
// and the interfaces a module answers through its one export GetVEXAPlugInInterface.
//
// Descriptors cross module boundaries: a module creates the copies it hands out and the host
// frees them, possibly after the module was unloaded. That is safe because the descriptor classes
// live here, in a library the host links too, and the host exports its symbols (-rdynamic), so a
// module's copies use the host's class tables. A module must not hand out descriptors of classes
// of its own unless it stays loaded as long as they live.

#include "VEXAShared/RTL/Classes.h"
#include "VEXAShared/RTL/Interfaces.h"
#include "plugins/uVEXAControls.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace uVEXAPlugInIntf {

// Item types every module answers itself (see TVEXAPlugInClientHelper).
inline constexpr const char* PlugInItemTypePermissions = "FE3F87DB564A4891B93C182CC4E40020";
inline constexpr const char* PlugInItemTypeConfig = "DD70BF4DFC86402884235FC0144E4F11";

// Item types offered by the package and consumed by the host's forms.
inline constexpr const char* PlugInItemTypeMainWindows = "84E3A7C3C9314835B5CE04A8551CA992";
inline constexpr const char* PlugInItemTypeCodeTables = "9C7F042AB5894C88A24A8D210E9CC71A";
inline constexpr const char* PlugInItemTypeMainToolbar = "AE87046BAD484F7A825A98326EA2EA4E";
inline constexpr const char* PlugInItemTypeAdminToolbar = "C8975F27647B476C963D543B1CE9E2AA";
inline constexpr const char* PlugInItemTypePatientReports = "B0B93BB3BF1F432089C92C1FAB3DE9C6";
inline constexpr const char* PlugInItemTypeAdminPages = "ACB15EE49BD54C4BA8552D5C73C23B06";
inline constexpr const char* PlugInItemTypeCentralTabs = "4458F3F58B4041BFA300F4E8AD38598B";
inline constexpr const char* PlugInItemTypeObjectEditors = "F0C6B1E6C59C499396B061CE0F8AB443";

class TVEXAPlugInItem;
class TVEXAPlugInGroup;

// ---- Item descriptors ---------------------------------------------------------------------------

class TVEXAPlugInItemList;

// Describes one item a module offers. Copies are made with Create + Assign (see GetItems).
class TVEXAPlugInItem {
 public:
  TVEXAPlugInItem();
  virtual ~TVEXAPlugInItem();
  TVEXAPlugInItem(const TVEXAPlugInItem&) = delete;
  TVEXAPlugInItem& operator=(const TVEXAPlugInItem&) = delete;

  // Copies the descriptive fields and the bitmap; SubItems are not copied.
  virtual void Assign(const TVEXAPlugInItem& Source);
  // The virtual constructor: a new, empty object of this object's own class.
  virtual TVEXAPlugInItem* Create() const;

  std::string ItemTypeID;
  std::string Index;
  std::string GroupIndex;
  std::string Title;
  std::string Description;
  std::string PlugInFileName;
  std::unique_ptr<uVEXAControls::TBitmap> Bitmap;  // none when the item has no image
  std::string CustomStrData;
  int32_t OrderID = 0;
  std::string Permission;
  std::string Supports;  // capability keys; matched by substring
  TVEXAPlugInItemList& SubItems() { return *FSubItems; }

 private:
  std::unique_ptr<TVEXAPlugInItemList> FSubItems;  // owning, created empty
};

class TVEXAPlugInItemToolbar : public TVEXAPlugInItem {
 public:
  void Assign(const TVEXAPlugInItem& Source) override;
  TVEXAPlugInItem* Create() const override;

  bool SeparatorBefore = false;
  bool ShowCaption = false;
  bool AutoCheck = false;
};

class TVEXAPlugInItemReport : public TVEXAPlugInItem {
 public:
  void Assign(const TVEXAPlugInItem& Source) override;
  TVEXAPlugInItem* Create() const override;

  bool Report = true;
  bool Graph = false;
  bool ShowInMasterList = true;
};

// Descriptors; whether the list owns them is chosen at construction.
class TVEXAPlugInItemList : public Classes::TObjectList<TVEXAPlugInItem> {
 public:
  explicit TVEXAPlugInItemList(bool AOwnsObjects) : Classes::TObjectList<TVEXAPlugInItem>(AOwnsObjects) {}
  // The first item whose Index equals Idx (case-sensitive), else nullptr.
  TVEXAPlugInItem* FindItem(const std::string& Idx) const;
};

// ---- Groups ------------------------------------------------------------------------------------

class TVEXAPlugInGroupList;

// A node of the tree of groups the consumers of one item type show.
class TVEXAPlugInGroup {
 public:
  TVEXAPlugInGroup();
  virtual ~TVEXAPlugInGroup();
  TVEXAPlugInGroup(const TVEXAPlugInGroup&) = delete;
  TVEXAPlugInGroup& operator=(const TVEXAPlugInGroup&) = delete;

  // Copies texts, OrderID and bitmap, and deep-copies every sub-group.
  void Assign(const TVEXAPlugInGroup& Source);

  std::string GroupIndex;
  std::string GroupTitle;
  std::string ItemTypeID;
  std::unique_ptr<uVEXAControls::TBitmap> Bitmap;
  int32_t OrderID = 0;
  TVEXAPlugInGroupList& SubGroups() { return *FSubGroups; }
  const TVEXAPlugInGroupList& SubGroups() const { return *FSubGroups; }

 private:
  std::unique_ptr<TVEXAPlugInGroupList> FSubGroups;  // owning
};

class TVEXAPlugInGroupList : public Classes::TObjectList<TVEXAPlugInGroup> {
 public:
  explicit TVEXAPlugInGroupList(bool AOwnsObjects) : Classes::TObjectList<TVEXAPlugInGroup>(AOwnsObjects) {}
  // The first top-level group whose GroupIndex equals AGroupIdx; sub-groups are not searched.
  TVEXAPlugInGroup* FindGroup(const std::string& AGroupIdx) const;
  // Appends every group of AList by reference; the list is not cleared first.
  void Assign(const TVEXAPlugInGroupList& AList);
};

// ---- Interfaces ---------------------------------------------------------------------------------

// Identifies an item instance a module created.
class IVEXAPlugInItemIntf : public virtual Interfaces::IInterface {
 public:
  static constexpr Interfaces::TGUID IID = Interfaces::MakeGUID("{28D819E4-FE27-4D48-A72F-484E16534438}");
};

using TVEXAPlugInItemIntfPtr = Interfaces::TIntfPtr<IVEXAPlugInItemIntf>;

// What a module answers to its host.
class IVEXAPlugInIntf : public virtual Interfaces::IInterface {
 public:
  static constexpr Interfaces::TGUID IID = Interfaces::MakeGUID("{47F9C9B2-6AD3-4690-A823-BD2AFA9232F3}");
  // Appends copies (made by the module, owned by the caller from then on) of the groups and items
  // of one type. PlugInName is the module's file name as the host knows it.
  virtual void GetItems(const std::string& ItemTypeID, TVEXAPlugInGroupList& GrpList,
                        TVEXAPlugInItemList& ItemList, const std::string& PlugInName,
                        const std::string& CustomStrData) = 0;
  virtual void ExecuteItem(const std::string& ItemTypeID, const std::string& Idx,
                           const std::string& CustomStrData) = 0;
  // None when the module has no such item or the item has no factory.
  virtual TVEXAPlugInItemIntfPtr CreateInstance(const std::string& ItemTypeID, const std::string& Idx,
                                                const std::string& CustomStrData) = 0;
};

// An item instance that runs an action (most often: opens its form).
class IVEXAPlugInItemExecuteIntf : public virtual Interfaces::IInterface {
 public:
  static constexpr Interfaces::TGUID IID = Interfaces::MakeGUID("{9371B956-FD05-4D70-A08B-6BBC8BCE575D}");
  virtual void Execute(const std::string& CustomStrData) = 0;
};

// An item instance that is a page embedded into a panel of the host.
class IVEXAPlugInItemPanelIntf : public virtual Interfaces::IInterface {
 public:
  static constexpr Interfaces::TGUID IID = Interfaces::MakeGUID("{374F2BB9-6E18-4477-B1AE-47DCECF0399E}");
  virtual void Prepare(uVEXAControls::TWinControl* AParent) = 0;
  virtual uVEXAControls::TWinControl* GetWinControl() = 0;
  virtual void FreePanel() = 0;
};

class TVEXAPlugInItemDockItemPassObj;

// A panel that docks into the host's dock sites. Nothing here implements or calls it yet.
class IVEXAPlugInItemDockItemIntf : public IVEXAPlugInItemPanelIntf {
 public:
  static constexpr Interfaces::TGUID IID = Interfaces::MakeGUID("{76714254-B63F-4C54-A313-F736FF513E6E}");
  // Hands the dock item its link to the host's entry for it.
  virtual void SetDockItemPassObj(TVEXAPlugInItemDockItemPassObj* APassObj) = 0;
};

// ---- Procedure types ----------------------------------------------------------------------------

// The one export of every module: extern "C" IVEXAPlugInIntf* GetVEXAPlugInInterface().
// The interface lives as long as the module is loaded; callers hold a reference while they use it.
using TVEXAGetPlugInInterface = IVEXAPlugInIntf* (*)();
inline constexpr const char* GetVEXAPlugInInterfaceName = "GetVEXAPlugInInterface";

using TVEXAPlugInClientHelperItemFactory = std::function<TVEXAPlugInItemIntfPtr()>;
using TVEXAPlugInClientHelperGetItemProc = std::function<TVEXAPlugInItemIntfPtr(
    const std::string& ItemTypeID, const std::string& Idx, const std::string& CustomStrData)>;
using TVEXAPlugInClientHelperGetItemsProc = std::function<void(
    const std::string& ItemTypeID, TVEXAPlugInGroupList& GrpList, TVEXAPlugInItemList& ItemList,
    const std::string& PlugInName, const std::string& CustomStrData)>;
using TVEXAPlugInItemDockItemUpdateUIProc = std::function<void(
    TVEXAPlugInItem* Item, const std::string& Caption, bool Visible, bool Enabled, bool Checked)>;

class TVEXAPlugInItemDockItemPassObj {
 public:
  TVEXAPlugInItem* LinkedItem = nullptr;  // not owned
  TVEXAPlugInItemDockItemUpdateUIProc UpdateUI;
};

}  // namespace uVEXAPlugInIntf
