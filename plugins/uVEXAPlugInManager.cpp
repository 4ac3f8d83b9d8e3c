/*
 * Keeps the host's list of module files and a cache of the descriptors that all modules return for
 * each item type. LoadItems fills a cache entry once per type: it loads each module through the
 * DLL manager, calls the exported entry point's GetItems, and sorts the results by OrderID.
 * Callers then receive non-owning lists that point into that entry. Execute and create requests
 * find the module by file name, load it, hold a module reference for the length of the call and
 * forward the request. The consumer helper and item links build form lists and menus on these
 * lists, and the check list compares module IDs.
 */
#include "plugins/uVEXAPlugInManager.h"

#include "VEXAShared/RTL/SysUtils.h"
#include "plugins/uVEXAPlugInResources.h"

#include <spdlog/spdlog.h>

namespace uVEXAPlugInManager {

using namespace uVEXAPlugInIntf;

namespace {

// A function-local static holding the application's manager. SetVEXAPlugInManager writes it, and
// the manager's destructor resets it.
TVEXAPlugInManager*& ManagerSlot() {
  static TVEXAPlugInManager* Manager = nullptr;
  return Manager;
}

// Holds one reference on a listed module for the length of a call into it.
class TModuleReference {
 public:
  // The matching DecDLLFormCount runs in the destructor, so the count is lowered even when the
  // call into the module throws.
  TModuleReference(TVEXADLLManager& AMgr, TVEXAModuleHandle AHandle) : FMgr(AMgr), FHandle(AHandle) {
    FMgr.IncDLLFormCount(FHandle);
  }
  ~TModuleReference() { FMgr.DecDLLFormCount(FHandle); }
  TModuleReference(const TModuleReference&) = delete;
  TModuleReference& operator=(const TModuleReference&) = delete;

 private:
  TVEXADLLManager& FMgr;
  TVEXAModuleHandle FHandle;
};

void SortGroups(TVEXAPlugInGroupList& Groups) {
  // Sorts this level by OrderID, then recurses only into groups that have sub-groups, so every
  // level of the tree ends up ordered.
  Groups.Sort([](const TVEXAPlugInGroup* A, const TVEXAPlugInGroup* B) { return A->OrderID < B->OrderID; });
  for (TVEXAPlugInGroup* Group : Groups)
    if (Group->SubGroups().Count() > 0) SortGroups(Group->SubGroups());
}

}  // namespace

TVEXAPlugInManager* VEXAPlugInManager() {
  return ManagerSlot();
}
void SetVEXAPlugInManager(TVEXAPlugInManager* AManager) {
  ManagerSlot() = AManager;
}

// ---- TVEXAPlugInManager ----------------------------------------------------------------------------

TVEXAPlugInManager::TVEXAPlugInManager(TVEXADLLManager* ADLLMgr) : FDLLMgr(ADLLMgr) {
  if (!FDLLMgr) throw SysUtils::Exception("TVEXAPlugInManager: could not create!  No DLLMgr specified!");
}

TVEXAPlugInManager::~TVEXAPlugInManager() {
  // The slot is cleared only when it points at this manager, so VEXAPlugInManager() stops
  // returning this manager once it is destroyed.
  if (ManagerSlot() == this) ManagerSlot() = nullptr;
  FPlugIns.Clear();
  FCache.Clear();
}

void TVEXAPlugInManager::OnLoadPlugInFileError(TVEXAPlugIn& /*PlugIn*/, const std::string& /*ErrorMsg*/,
                                               bool& /*RemovePlugIn*/) {}

void TVEXAPlugInManager::AddPlugIn(const std::string& PlugInFileName, bool Package, bool KeepLoaded) {
  auto* PlugIn = new TVEXAPlugIn();
  PlugIn->PlugInFileName = PlugInFileName;
  PlugIn->Package = Package;
  PlugIn->KeepLoaded = KeepLoaded;
  FPlugIns.Add(PlugIn);
}

int TVEXAPlugInManager::IndexOf(const std::string& PlugInFileName) const {
  for (int I = 0; I < FPlugIns.Count(); ++I)
    if (SysUtils::SameText(FPlugIns[I]->PlugInFileName, PlugInFileName)) return I;
  return -1;
}

bool TVEXAPlugInManager::LoadPlugInModule(const TVEXAPlugIn& PlugIn) {
  return FDLLMgr->Add(PlugIn.PlugInFileName, false,
                      PlugIn.Package ? uVEXADLLManager::dtPackage : uVEXADLLManager::dtDLL);
}

IVEXAPlugInIntf* TVEXAPlugInManager::ResolveInterface(TVEXAModuleHandle Handle, const std::string& FileName) {
  // The resolved entry point is kept in FGetVEXAPlugInInterface for the GetVEXAPlugInInterface
  // accessor. A module without the export leaves that field null and returns nullptr.
  FGetVEXAPlugInInterface = reinterpret_cast<TVEXAGetPlugInInterface>(
      TVEXADLLManager::GetProcAddress(Handle, GetVEXAPlugInInterfaceName));
  if (!FGetVEXAPlugInInterface) {
    spdlog::warn("{} does not have {}", FileName, GetVEXAPlugInInterfaceName);
    return nullptr;
  }
  return FGetVEXAPlugInInterface();
}

void TVEXAPlugInManager::FillCacheItem(TVEXAPlugInCacheItem& Entry) {
  Entry.GrpList.Clear();
  Entry.ItemList.Clear();
  int I = 0;
  while (I < FPlugIns.Count()) {
    TVEXAPlugIn& PlugIn = *FPlugIns[I];
    bool Loaded = false;
    bool RemovePlugIn = false;
    try {
      Loaded = LoadPlugInModule(PlugIn);
      // A plain library that cannot be loaded comes back as false, not as an exception; the hook
      // must hear of it all the same, or a broken module is never reported nor dropped.
      if (!Loaded) {
        spdlog::warn("LoadItems: could not load {}: {}", PlugIn.PlugInFileName, FDLLMgr->LastLoadError());
        OnLoadPlugInFileError(PlugIn, FDLLMgr->LastLoadError(), RemovePlugIn);
      }
    } catch (const std::exception& E) {
      spdlog::warn("LoadItems: could not load {}: {}", PlugIn.PlugInFileName, E.what());
      OnLoadPlugInFileError(PlugIn, E.what(), RemovePlugIn);
      Loaded = false;
    }
    if (!Loaded) {
      if (RemovePlugIn)
        FPlugIns.Delete(I);  // the next plug-in moves into this position
      else
        ++I;
      continue;
    }
    ++I;
    TVEXAModuleHandle Handle = FDLLMgr->GetHandle(PlugIn.PlugInFileName);
    if (Handle == 0) continue;
    // The permanent keep-loaded reference is taken once per plug-in. KeepLoadedFlag stops later
    // cache fills from adding more, and ReleaseKeepLoaded gives it back.
    if (PlugIn.KeepLoaded && !PlugIn.KeepLoadedFlag) {
      FDLLMgr->IncDLLFormCount(Handle);
      PlugIn.KeepLoadedFlag = true;
    }
    TModuleReference Reference(*FDLLMgr, Handle);
    Interfaces::TIntfPtr<IVEXAPlugInIntf> Intf(ResolveInterface(Handle, PlugIn.PlugInFileName));
    // Every module appends into the same entry lists, which own the copies. The module's file name
    // goes in as PlugInName and CustomStrData is empty.
    if (Intf) Intf->GetItems(Entry.ItemTypeID, Entry.GrpList, Entry.ItemList, PlugIn.PlugInFileName, "");
  }
  // Sorting after all modules have answered mixes items of different modules into one OrderID
  // sequence.
  Entry.ItemList.Sort(
      [](const TVEXAPlugInItem* A, const TVEXAPlugInItem* B) { return A->OrderID < B->OrderID; });
  SortGroups(Entry.GrpList);
}

void TVEXAPlugInManager::LoadItems(const std::string& ItemTypeID, TVEXAPlugInGroupList& GrpList,
                                   TVEXAPlugInItemList& ItemList, bool ForceReload,
                                   const std::string& Supports) {
  spdlog::trace("LoadItems {}", ItemTypeID);
  // The caller's lists receive pointers owned by the cache, so an owning list would free cache
  // objects.
  if (GrpList.OwnsObjects() || ItemList.OwnsObjects())
    throw SysUtils::Exception(std::string(ClassName()) + ": GrpList or ItemList set to own objects.");

  TVEXAPlugInCacheItem* Entry = nullptr;
  // With ForceReload the lookup is skipped, and a new entry is filled and added. Earlier entries
  // for the same type stay in FCache, so pointers handed out from them stay valid.
  if (!ForceReload) {
    for (TVEXAPlugInCacheItem* Cached : FCache)
      if (Cached->ItemTypeID == ItemTypeID) {
        Entry = Cached;
        break;
      }
  }
  if (!Entry) {
    Entry = new TVEXAPlugInCacheItem();
    Entry->ItemTypeID = ItemTypeID;
    FCache.Add(Entry);
    FillCacheItem(*Entry);
  }

  GrpList.Assign(Entry->GrpList);
  // Items are replaced rather than appended, unlike GrpList. The pointers added below still belong
  // to the cache entry.
  ItemList.Clear();
  for (TVEXAPlugInItem* Item : Entry->ItemList) ItemList.Add(Item);

  if (!Supports.empty()) {
    // The loop runs backwards so Delete does not skip the item that moves into the freed position.
    // The match is a substring test: Supports "X" keeps an item whose Supports is "AX,B".
    for (int I = ItemList.Count() - 1; I >= 0; --I)
      if (ItemList[I]->Supports.find(Supports) == std::string::npos) ItemList.Delete(I);
  }
}

TVEXAPlugInItem* TVEXAPlugInManager::FindItem(const std::string& ItemTypeID, const std::string& Idx) {
  // These lists are local and non-owning. The returned pointer belongs to the manager's cache and
  // outlives them.
  TVEXAPlugInGroupList Groups(false);
  TVEXAPlugInItemList Items(false);
  LoadItems(ItemTypeID, Groups, Items, false, "");
  return Items.FindItem(Idx);
}

void TVEXAPlugInManager::ExecuteItem(const std::string& ItemTypeID, const std::string& Idx,
                                     const std::string& PlugInFileName, const std::string& CustomStrData) {
  int Position = IndexOf(PlugInFileName);
  // An unregistered file name makes the call do nothing. Load errors are not caught here and
  // propagate to the caller.
  if (Position < 0) return;
  TVEXAPlugIn& PlugIn = *FPlugIns[Position];
  if (!LoadPlugInModule(PlugIn)) return;
  TVEXAModuleHandle Handle = FDLLMgr->GetHandle(PlugIn.PlugInFileName);
  if (Handle == 0) return;
  TModuleReference Reference(*FDLLMgr, Handle);
  Interfaces::TIntfPtr<IVEXAPlugInIntf> Intf(ResolveInterface(Handle, PlugIn.PlugInFileName));
  if (Intf) Intf->ExecuteItem(ItemTypeID, Idx, CustomStrData);
}

void TVEXAPlugInManager::ExecuteItem(const TVEXAPlugInItem& PlugInItem, const std::string& CustomStrData) {
  ExecuteItem(PlugInItem.ItemTypeID, PlugInItem.Index, PlugInItem.PlugInFileName, CustomStrData);
}

TVEXAPlugInItemIntfPtr TVEXAPlugInManager::CreateInstance(const std::string& ItemTypeID,
                                                          const std::string& Idx,
                                                          const std::string& PlugInFileName) {
  std::string FileName = PlugInFileName;
  // An empty file name is resolved through the cached descriptor of that type and index, which
  // records the module it came from.
  if (FileName.empty()) {
    TVEXAPlugInItem* Item = FindItem(ItemTypeID, Idx);
    if (!Item) return nullptr;
    FileName = Item->PlugInFileName;
  }
  int Position = IndexOf(FileName);
  if (Position < 0) return nullptr;
  TVEXAPlugIn& PlugIn = *FPlugIns[Position];
  if (!LoadPlugInModule(PlugIn)) return nullptr;
  TVEXAModuleHandle Handle = FDLLMgr->GetHandle(PlugIn.PlugInFileName);
  if (Handle == 0) return nullptr;
  TModuleReference Reference(*FDLLMgr, Handle);
  Interfaces::TIntfPtr<IVEXAPlugInIntf> Intf(ResolveInterface(Handle, PlugIn.PlugInFileName));
  if (!Intf) return nullptr;
  return Intf->CreateInstance(ItemTypeID, Idx, "");
}

TVEXAPlugInItemIntfPtr TVEXAPlugInManager::CreateInstance(const TVEXAPlugInItem& PlugInItem) {
  return CreateInstance(PlugInItem.ItemTypeID, PlugInItem.Index, PlugInItem.PlugInFileName);
}

void TVEXAPlugInManager::ReleaseKeepLoaded() {
  for (TVEXAPlugIn* PlugIn : FPlugIns) {
    if (!PlugIn->KeepLoadedFlag) continue;
    // The flag is cleared even when the module's handle can no longer be found, so a later cache
    // fill takes the reference again.
    PlugIn->KeepLoadedFlag = false;
    TVEXAModuleHandle Handle = FDLLMgr->GetHandle(PlugIn->PlugInFileName);
    if (Handle != 0) FDLLMgr->DecDLLFormCount(Handle);
  }
}

// ---- TVEXAPlugInConsumerHelper ----------------------------------------------------------------------

TVEXAPlugInConsumerHelper::TVEXAPlugInConsumerHelper(const std::string& PlugInItemID,
                                                     const std::string& Supports,
                                                     TVEXAPlugInManager* AManager)
    : FManager(AManager ? AManager : VEXAPlugInManager()) {
  // AManager, or else the application manager, must exist before the items are loaded.
  SysUtils::Assert(FManager != nullptr, "TVEXAPlugInConsumerHelper: no plug-in manager",
                   "uVEXAPlugInManager");
  // The helper's lists are non-owning, as LoadItems requires. Supports filtering happens in the
  // manager.
  FManager->LoadItems(PlugInItemID, FGroups, FItems, false, Supports);
}

TVEXAPlugInConsumerHelper::~TVEXAPlugInConsumerHelper() = default;

// Returns the position in the helper's list, which shifts when a link deletes filtered items, or
// -1 when no item has that Index.
int TVEXAPlugInConsumerHelper::FindListIndexByPlugInIndex(const std::string& ItemIdx) const {
  for (int I = 0; I < FItems.Count(); ++I)
    if (FItems[I]->Index == ItemIdx) return I;
  return -1;
}

TVEXAPlugInItem* TVEXAPlugInConsumerHelper::FindItemByPlugInIndex(const std::string& ItemIdx) const {
  return FItems.FindItem(ItemIdx);
}

TVEXAPlugInGroup* TVEXAPlugInConsumerHelper::FindGroupByPlugInIndex(const std::string& GroupIdx) const {
  return FGroups.FindGroup(GroupIdx);
}

TVEXAPlugInItem* TVEXAPlugInConsumerHelper::FindItemByListIndex(int ListIdx) const {
  return FItems.Items(ListIdx);
}

TVEXAPlugInItemIntfPtr TVEXAPlugInConsumerHelper::GetInterfaceByListIndex(int ListIdx) const {
  TVEXAPlugInItem* Item = FindItemByListIndex(ListIdx);
  if (!Item) return nullptr;
  // Returns nullptr for a missing item, for an unknown module, or when the module gives no
  // instance.
  return FManager->CreateInstance(*Item);
}

void TVEXAPlugInConsumerHelper::ExecuteItemByListIndex(int ListIdx, const std::string& CustomStrData) const {
  TVEXAPlugInItem* Item = FindItemByListIndex(ListIdx);
  if (Item) FManager->ExecuteItem(*Item, CustomStrData);
}

// ---- TVEXAPlugInItemLink --------------------------------------------------------------------------

TVEXAPlugInItemLink::TVEXAPlugInItemLink(uVEXAControls::TComponent* AFormOwner,
                                         const std::string& APlugInItemType, const std::string& AIndexList,
                                         const std::string& ASupports,
                                         TVEXAPlugInItemLinkExecuteProc AOnExecute,
                                         uVEXAControls::TImageList* AImageList, bool AAllowShortcuts,
                                         TVEXAPlugInManager* AManager)
    : PlugInItemTypeID(APlugInItemType),
      OnExecute(std::move(AOnExecute)),
      FormOwner(AFormOwner),
      ImageList(AImageList),
      AllowShortcuts(AAllowShortcuts) {
  IndexList.SetText(AIndexList);
  Supports.SetText(ASupports);
  // The helper loads with no Supports filter. The link's own Supports keys are applied later
  // through the virtual FilterItem in AfterConstruction, because a virtual call from this
  // constructor would not reach the subclass override.
  FHelper = std::make_unique<TVEXAPlugInConsumerHelper>(PlugInItemTypeID, "", AManager);
}

TVEXAPlugInItemLink::~TVEXAPlugInItemLink() = default;

void TVEXAPlugInItemLink::AfterConstruction() {
  TVEXAPlugInItemList& Items = FHelper->Items();
  for (int I = Items.Count() - 1; I >= 0; --I) {
    bool Allow = true;
    FilterItem(*Items[I], Allow);
    // Walking backwards keeps the positions of the items still to be checked valid after each
    // Delete.
    if (!Allow) Items.Delete(I);  // the helper's list does not own: the cache keeps the item
  }
  FillDisplayItems();
  RenderItems();
}

void TVEXAPlugInItemLink::FilterItem(TVEXAPlugInItem& Item, bool& Allow) {
  // No keys lets every item through. Otherwise one key found as a substring of the item's Supports
  // is enough.
  if (Supports.Count() == 0) {
    Allow = true;
    return;
  }
  Allow = false;
  for (const std::string& Key : Supports)
    if (Item.Supports.find(Key) != std::string::npos) {
      Allow = true;
      return;
    }
}

void TVEXAPlugInItemLink::FillDisplayItems() {
  FDisplayList.Clear();
  for (const std::string& Line : IndexList) {
    std::string Key = Line;
    std::string ShortCutText;
    if (AllowShortcuts) {
      size_t Eq = Line.find('=');
      // Only the first '=' splits the line. With shortcuts, "A=Ctrl+S" gives key "A" and shortcut
      // text "Ctrl+S". Without shortcuts the whole line, including any '=', is the key.
      if (Eq != std::string::npos) {
        Key = Line.substr(0, Eq);
        ShortCutText = Line.substr(Eq + 1);
      }
    }
    // An empty key becomes a separator entry. With shortcuts allowed this includes a line such as
    // "=Ctrl+S".
    if (Key.empty()) {
      auto* Separator = new TVEXAPlugInItemLinkDisplayItem();
      Separator->IsSeparator = true;
      FDisplayList.Add(Separator);
      continue;
    }
    TVEXAPlugInItem* Item = FHelper->FindItemByPlugInIndex(Key);
    // Indexes with no item in the helper's list, such as items removed by the filter, are dropped
    // without an entry.
    if (!Item) continue;
    auto* Entry = new TVEXAPlugInItemLinkDisplayItem();
    Entry->Item = Item;
    if (AllowShortcuts) Entry->ShortCut = uVEXAControls::TextToShortCut(ShortCutText);
    FDisplayList.Add(Entry);
  }
}

std::unique_ptr<TVEXAPlugInItemLinkEditor> TVEXAPlugInItemLink::NeedEditorForm() {
  // Returns no editor here, so Configure throws unless a subclass supplies one.
  return nullptr;
}

void TVEXAPlugInItemLink::ExecuteItem(TVEXAPlugInItem& Item) {
  bool Allow = true;
  // The OnExecute handler can veto the call by setting Allow to false.
  if (OnExecute) OnExecute(*this, Item, Allow);
  if (Allow) FHelper->Manager().ExecuteItem(Item, CustomStrData.Text());
}

std::string TVEXAPlugInItemLink::GetIndexList() const {
  return IndexList.Text();
}

void TVEXAPlugInItemLink::Configure() {
  std::unique_ptr<TVEXAPlugInItemLinkEditor> Editor = NeedEditorForm();
  if (!Editor) throw SysUtils::Exception(std::string(ClassName()) + ": NeedEditorForm not defined!");
  // After an edit the callback sets Modified, so the owner knows to store GetIndexList. It then
  // rebuilds the display list and the menu from the changed IndexList.
  Editor->Edit(FHelper->Items(), IndexList, AllowShortcuts, [this] {
    Modified = true;
    FillDisplayItems();
    RenderItems();
  });
}

void TVEXAPlugInItemLinkTBX::RenderItems() {
  // The menu is rebuilt from scratch on each render, so a Configure change shows at once.
  FMenu.Clear();
  for (const TVEXAPlugInItemLinkDisplayItem* Entry : DisplayList()) {
    if (Entry->IsSeparator) {
      FMenu.Add("-");
      continue;
    }
    TVEXAPlugInItem* Item = Entry->Item;
    uVEXAControls::TMenuItem& MenuItem = FMenu.Add(Item->Title);
    MenuItem.ShortCut = Entry->ShortCut;
    if (ImageList && Item->Bitmap && !Item->Bitmap->Empty())
      MenuItem.ImageIndex = ImageList->Add(*Item->Bitmap);
    // The click handler captures the cached descriptor pointer and the link itself. It stays
    // usable while both of them live.
    MenuItem.OnClick = [this, Item] { ExecuteItem(*Item); };
  }
  // A separator goes before "Configure List" only when the menu already has entries.
  if (FMenu.Count() > 0) FMenu.Add("-");
  FMenu.Add(uVEXAPlugInResources::_sVEXAPlugInItemLinkTBXConfigureList).OnClick = [this] { Configure(); };
}

// ---- TVEXAPlugInCheckList ----------------------------------------------------------------------------

void TVEXAPlugInCheckList::Add(const std::string& ModuleID, const std::string& ModuleName) {
  // The entry is stored as a name=value line through SetValue, keyed by ModuleID.
  SetValue(ModuleID, ModuleName);
}

void TVEXAPlugInCheckList::Add(const std::string& ModuleID, TVEXAModuleHandle Inst) {
  Add(ModuleID, SysUtils::ExtractFileName(TVEXADLLManager::GetModuleFileName(Inst)));
}

bool TVEXAPlugInCheckList::Contains(const std::string& ModuleID) const {
  return IndexOfName(ModuleID) >= 0;
}

bool TVEXAPlugInCheckList::Compare(const TVEXAPlugInCheckList& CompareTo, std::string& FailedMessage) const {
  bool Result = true;
  // The message starts with two resource texts separated by a blank line. Each module missing here
  // is then added on its own line by file name only.
  std::string Message = std::string(uVEXAPlugInResources::_sVEXAPlugInCheckListMissingOnServer) + "\r\n\r\n" +
                        uVEXAPlugInResources::_sVEXAPlugInCheckListClientMissingServer;
  for (int I = 0; I < CompareTo.Count(); ++I) {
    if (Contains(CompareTo.Names(I))) continue;
    Result = false;
    if (!Message.empty()) Message += "\r\n";
    Message += SysUtils::ExtractFileName(CompareTo.ValueFromIndex(I));
  }
  // FailedMessage is cleared on success, so no earlier text stays in the caller's string.
  FailedMessage = Result ? std::string() : Message;
  spdlog::trace("Result {}", Result);
  spdlog::trace("FailedMessage {}", FailedMessage);
  return Result;
}

std::string TVEXAPlugInCheckList::ModuleIDCommaText() const {
  // Joins the module IDs with commas and no spaces, for example "A,B" for two entries.
  std::string Text;
  for (int I = 0; I < Count(); ++I) {
    if (I > 0) Text += ",";
    Text += Names(I);
  }
  return Text;
}

TVEXAPlugInCheckList& VEXAClientAndServerPlugInCheckList() {
  // A function-local static shared by every caller for the life of the program.
  static TVEXAPlugInCheckList List;
  return List;
}

}  // namespace uVEXAPlugInManager
