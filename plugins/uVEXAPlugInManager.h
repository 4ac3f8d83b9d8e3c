#pragma once
// The host side of the plug-in contract: the list of module files, item collection with a cache
// per item type, sorting and filtering, routing of execute and create requests to the owning
// module; the helpers forms use (consumer helper, item link, renderer); extension objects of the
// application globals; and the list of module IDs compared with the server's.

#include "VEXAShared/RTL/Classes.h"
#include "VEXAShared/RTL/Interfaces.h"
#include "plugins/uVEXAControls.h"
#include "plugins/uVEXADLLManager.h"
#include "plugins/uVEXAPlugInIntf.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace uVEXAPlugInManager {

using uVEXADLLManager::TVEXADLLManager;
using uVEXADLLManager::TVEXAModuleHandle;
using uVEXAPlugInIntf::TVEXAPlugInGroup;
using uVEXAPlugInIntf::TVEXAPlugInGroupList;
using uVEXAPlugInIntf::TVEXAPlugInItem;
using uVEXAPlugInIntf::TVEXAPlugInItemIntfPtr;
using uVEXAPlugInIntf::TVEXAPlugInItemList;

// One module file the manager knows.
class TVEXAPlugIn {
 public:
  std::string PlugInFileName;  // full path
  bool Package = false;        // load as a runtime package rather than a plain library
  bool KeepLoaded = false;
  bool KeepLoadedFlag = false;  // the permanent keep-loaded reference has been taken
  bool Stored = false;
};

// What the modules returned for one item type. Owns the groups and items.
class TVEXAPlugInCacheItem {
 public:
  std::string ItemTypeID;
  TVEXAPlugInGroupList GrpList{true};
  TVEXAPlugInItemList ItemList{true};
};

class TVEXAPlugInManager {
 public:
  // ADLLMgr is required and not owned.
  explicit TVEXAPlugInManager(TVEXADLLManager* ADLLMgr);
  virtual ~TVEXAPlugInManager();
  TVEXAPlugInManager(const TVEXAPlugInManager&) = delete;
  TVEXAPlugInManager& operator=(const TVEXAPlugInManager&) = delete;

  virtual const char* ClassName() const { return "TVEXAPlugInManager"; }

  // Called when a module cannot be loaded during LoadItems; setting RemovePlugIn drops the plug-in
  // from PlugIns. Does nothing here.
  virtual void OnLoadPlugInFileError(TVEXAPlugIn& PlugIn, const std::string& ErrorMsg, bool& RemovePlugIn);

  // Appends a module file; no duplicate check.
  void AddPlugIn(const std::string& PlugInFileName, bool Package, bool KeepLoaded);
  // Position by file name (case-insensitive), or -1.
  int IndexOf(const std::string& PlugInFileName) const;

  // Fills the caller's lists, which must not own their objects: the cache owns them. Groups are
  // appended, the items replaced. Supports, when not empty, keeps only items whose Supports text
  // contains it.
  void LoadItems(const std::string& ItemTypeID, TVEXAPlugInGroupList& GrpList, TVEXAPlugInItemList& ItemList,
                 bool ForceReload = false, const std::string& Supports = "");
  // The cached descriptor of that type and index, or nullptr.
  TVEXAPlugInItem* FindItem(const std::string& ItemTypeID, const std::string& Idx);

  void ExecuteItem(const std::string& ItemTypeID, const std::string& Idx, const std::string& PlugInFileName,
                   const std::string& CustomStrData);
  void ExecuteItem(const TVEXAPlugInItem& PlugInItem, const std::string& CustomStrData);
  // The instance stays valid only while its module stays loaded through another reference.
  TVEXAPlugInItemIntfPtr CreateInstance(const std::string& ItemTypeID, const std::string& Idx,
                                        const std::string& PlugInFileName);
  TVEXAPlugInItemIntfPtr CreateInstance(const TVEXAPlugInItem& PlugInItem);

  void ClearCache() { FCache.Clear(); }
  // Drops the permanent reference of every keep-loaded module (application shutdown).
  void ReleaseKeepLoaded();

  const Classes::TObjectList<TVEXAPlugIn>& PlugIns() const { return FPlugIns; }
  TVEXADLLManager& DLLMgr() const { return *FDLLMgr; }
  // The entry point most recently resolved (nullptr when the last module had none).
  uVEXAPlugInIntf::TVEXAGetPlugInInterface GetVEXAPlugInInterface() const { return FGetVEXAPlugInInterface; }

 private:
  // Loads the module of a registered plug-in through the DLL manager; exceptions propagate.
  bool LoadPlugInModule(const TVEXAPlugIn& PlugIn);
  uVEXAPlugInIntf::IVEXAPlugInIntf* ResolveInterface(TVEXAModuleHandle Handle, const std::string& FileName);
  void FillCacheItem(TVEXAPlugInCacheItem& Entry);

  TVEXADLLManager* FDLLMgr;  // not owned
  uVEXAPlugInIntf::TVEXAGetPlugInInterface FGetVEXAPlugInInterface = nullptr;
  Classes::TObjectList<TVEXAPlugInCacheItem> FCache{true};
  Classes::TObjectList<TVEXAPlugIn> FPlugIns{true};
};

// The plug-in manager of the running application (its globals set it); nullptr when none.
TVEXAPlugInManager* VEXAPlugInManager();
void SetVEXAPlugInManager(TVEXAPlugInManager* AManager);

// ---- Consumers ----------------------------------------------------------------------------------

// The items of one type as a flat list, for a form. References objects of the manager's cache.
class TVEXAPlugInConsumerHelper {
 public:
  // Uses the application's plug-in manager when AManager is nullptr.
  TVEXAPlugInConsumerHelper(const std::string& PlugInItemID, const std::string& Supports,
                            TVEXAPlugInManager* AManager = nullptr);
  virtual ~TVEXAPlugInConsumerHelper();

  int FindListIndexByPlugInIndex(const std::string& ItemIdx) const;
  TVEXAPlugInItem* FindItemByPlugInIndex(const std::string& ItemIdx) const;
  TVEXAPlugInGroup* FindGroupByPlugInIndex(const std::string& GroupIdx) const;
  // An out-of-range position raises the list's error.
  TVEXAPlugInItem* FindItemByListIndex(int ListIdx) const;
  TVEXAPlugInItemIntfPtr GetInterfaceByListIndex(int ListIdx) const;
  void ExecuteItemByListIndex(int ListIdx, const std::string& CustomStrData) const;

  TVEXAPlugInGroupList& Groups() { return FGroups; }
  TVEXAPlugInItemList& Items() { return FItems; }
  TVEXAPlugInManager& Manager() const { return *FManager; }

 private:
  TVEXAPlugInManager* FManager;  // not owned
  TVEXAPlugInGroupList FGroups{false};
  TVEXAPlugInItemList FItems{false};
};

// Draws a helper's items; what it draws on is the subclass's business.
class TVEXAPlugInRenderer {
 public:
  virtual ~TVEXAPlugInRenderer() = default;
  virtual void Render(TVEXAPlugInItemList& Items, TVEXAPlugInGroupList& Groups,
                      uVEXAControls::TImageList* ImageList) = 0;
  void Render(TVEXAPlugInConsumerHelper& Helper, uVEXAControls::TImageList* ImageList) {
    Render(Helper.Items(), Helper.Groups(), ImageList);
  }
};

class TVEXAPlugInItemLink;

using TVEXAPlugInItemLinkExecuteProc =
    std::function<void(TVEXAPlugInItemLink& Sender, TVEXAPlugInItem& Item, bool& Allow)>;

class TVEXAPlugInItemLinkDisplayItem {
 public:
  bool IsSeparator = false;
  TVEXAPlugInItem* Item = nullptr;  // not owned
  uVEXAControls::TShortCut ShortCut = 0;
};

// The editor a link opens to let the user order its entries. OnChange is called after the user
// changed IndexList.
class TVEXAPlugInItemLinkEditor {
 public:
  virtual ~TVEXAPlugInItemLinkEditor() = default;
  virtual void Edit(TVEXAPlugInItemList& Items, Classes::TStringList& IndexList, bool AllowShortcuts,
                    const std::function<void()>& OnChange) = 0;
};

// A user-ordered list of items of one type with separators and, optionally, shortcuts. IndexList
// holds one item index per line ("" = separator; "index=Ctrl+S" with shortcuts). Create it through
// New<...>() so the virtual filtering and rendering of the subclass run after construction.
class TVEXAPlugInItemLink {
 public:
  TVEXAPlugInItemLink(uVEXAControls::TComponent* AFormOwner, const std::string& APlugInItemType,
                      const std::string& AIndexList, const std::string& ASupports,
                      TVEXAPlugInItemLinkExecuteProc AOnExecute, uVEXAControls::TImageList* AImageList,
                      bool AAllowShortcuts, TVEXAPlugInManager* AManager = nullptr);
  virtual ~TVEXAPlugInItemLink();

  template <class TLink, class... TArgs>
  static std::unique_ptr<TLink> New(TArgs&&... Args) {
    auto Link = std::make_unique<TLink>(std::forward<TArgs>(Args)...);
    Link->AfterConstruction();
    return Link;
  }
  // Filters the helper's items, fills the display list and renders.
  void AfterConstruction();

  virtual const char* ClassName() const { return "TVEXAPlugInItemLink"; }
  virtual void RenderItems() = 0;
  virtual void FillDisplayItems();
  virtual void FilterItem(TVEXAPlugInItem& Item, bool& Allow);
  virtual std::unique_ptr<TVEXAPlugInItemLinkEditor> NeedEditorForm();
  virtual void ExecuteItem(TVEXAPlugInItem& Item);
  // The index list as text, one line per entry, for the caller to store.
  std::string GetIndexList() const;
  void Configure();

  Classes::TStringList TmpStrList;
  Classes::TStringList Supports;
  Classes::TStringList IndexList;
  Classes::TStringList CustomStrData;
  std::string PlugInItemTypeID;
  TVEXAPlugInItemLinkExecuteProc OnExecute;
  uVEXAControls::TComponent* FormOwner;  // not owned
  uVEXAControls::TImageList* ImageList;  // not owned, may be nullptr
  bool AllowShortcuts;
  bool Modified = false;
  TVEXAPlugInConsumerHelper& Helper() { return *FHelper; }
  Classes::TObjectList<TVEXAPlugInItemLinkDisplayItem>& DisplayList() { return FDisplayList; }

 private:
  std::unique_ptr<TVEXAPlugInConsumerHelper> FHelper;
  Classes::TObjectList<TVEXAPlugInItemLinkDisplayItem> FDisplayList{true};
};

// The toolbar link: one menu entry per display entry, then "Configure List".
class TVEXAPlugInItemLinkTBX : public TVEXAPlugInItemLink {
 public:
  using TVEXAPlugInItemLink::TVEXAPlugInItemLink;
  const char* ClassName() const override { return "TVEXAPlugInItemLinkTBX"; }
  void RenderItems() override;
  uVEXAControls::TMenuItem& Menu() { return FMenu; }

 private:
  uVEXAControls::TMenuItem FMenu;
};

// ---- Globals plug-ins ---------------------------------------------------------------------------

// An extension object of the application globals that follows the login lifecycle. Not reference
// counted: the globals own it.
class TVEXAGlobalsPlugIn : public Interfaces::TVEXAInterfacedObjectNoRef {
 public:
  TVEXAGlobalsPlugIn() = default;
  void Initialize() { DoIntialize(); }
  void BeforeLogin() { DoBeforeLogin(); }
  void AfterLogin() { DoAfterLogin(); }
  void BeforeLogout() { DoBeforeLogout(); }
  void AfterLogout() { DoAfterLogout(); }
  void Finalize() { DoFinalize(); }

 protected:
  virtual void DoIntialize() {}
  virtual void DoBeforeLogin() {}
  virtual void DoAfterLogin() {}
  virtual void DoBeforeLogout() {}
  virtual void DoAfterLogout() {}
  virtual void DoFinalize() {}
};

// A class of globals plug-ins: its virtual constructor.
using TVEXAGlobalsPlugInClass = TVEXAGlobalsPlugIn* (*)();

template <class T>
TVEXAGlobalsPlugIn* GlobalsPlugInClass() {
  return new T();
}

class TVEXAGlobalsPlugInClassList : public std::vector<TVEXAGlobalsPlugInClass> {
 public:
  void Add(std::initializer_list<TVEXAGlobalsPlugInClass> Classes) {
    for (auto C : Classes) push_back(C);
  }
};

using TVEXAGlobalsPlugInList = Classes::TObjectList<TVEXAGlobalsPlugIn>;

// ---- Check list ---------------------------------------------------------------------------------

// name=value lines: module ID = module file name.
class TVEXAPlugInCheckList : public Classes::TStringList {
 public:
  void Add(const std::string& ModuleID, const std::string& ModuleName);
  // The file name (without folder) of the loaded module with that handle.
  void Add(const std::string& ModuleID, TVEXAModuleHandle Inst);
  bool Contains(const std::string& ModuleID) const;
  // False when CompareTo lists a module ID this list lacks; FailedMessage then names their files.
  bool Compare(const TVEXAPlugInCheckList& CompareTo, std::string& FailedMessage) const;
  std::string ModuleIDCommaText() const;
};

TVEXAPlugInCheckList& VEXAClientAndServerPlugInCheckList();

}  // namespace uVEXAPlugInManager
