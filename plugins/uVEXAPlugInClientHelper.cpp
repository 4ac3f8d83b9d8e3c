/*
 * Implements a module's plug-in registry and the wrapper that turns a form into a panel item. The
 * constructor registers two reserved items, one for permissions and one for configuration
 * defaults, each indexed by a fresh GUID. Units then add items, groups, permissions and defaults.
 * GetItems hands the host copies of whatever matches a type ID and then lets every registered
 * GetItems procedure add more. ExecuteItem either pushes permissions or defaults into the login
 * target held in a single static slot, or builds an instance through the item's factory and runs
 * it when it can execute.
 */
#include "plugins/uVEXAPlugInClientHelper.h"

#include "VEXAShared/RTL/SysUtils.h"

#include <spdlog/spdlog.h>

namespace uVEXAPlugInClientHelper {

using namespace uVEXAPlugInIntf;

namespace {
// A function-local static exists on first call whatever the order of static initialisation; it
// stays nullptr until a login registers itself.
IVEXAPlugInLoginTarget*& LoginTargetSlot() {
  static IVEXAPlugInLoginTarget* Target = nullptr;
  return Target;
}
}  // namespace

IVEXAPlugInLoginTarget* VEXAPlugInLoginTarget() {
  return LoginTargetSlot();
}

void SetVEXAPlugInLoginTarget(IVEXAPlugInLoginTarget* ATarget) {
  LoginTargetSlot() = ATarget;
}

// Removing braces and hyphens from the GUID text leaves only its hexadecimal digits, the form used
// as a reserved item's index.
std::string NewGUIDString() {
  std::string Text = Interfaces::GUIDToString(Interfaces::NewGUID());
  std::string Digits;
  for (char C : Text)
    if (C != '{' && C != '}' && C != '-') Digits += C;
  return Digits;
}

// ---- TVEXAPlugInClientHelper ----------------------------------------------------------------------

TVEXAPlugInClientHelper::TVEXAPlugInClientHelper() {
  // Reserved items carry no factory; ExecuteItem matches them on type ID and these indexes before
  // any factory lookup, and CreateInstance for them returns nullptr.
  FPermID = NewGUIDString();
  auto* PermItem = new TVEXAPlugInItem();
  PermItem->ItemTypeID = PlugInItemTypePermissions;
  PermItem->Index = FPermID;
  AddPlugInItem(PermItem, nullptr);

  FConfigID = NewGUIDString();
  auto* ConfigItem = new TVEXAPlugInItem();
  ConfigItem->ItemTypeID = PlugInItemTypeConfig;
  ConfigItem->Index = FConfigID;
  AddPlugInItem(ConfigItem, nullptr);
}

TVEXAPlugInClientHelper::~TVEXAPlugInClientHelper() = default;

void* TVEXAPlugInClientHelper::GetInterface(const Interfaces::TGUID& IID) {
  if (IID == IVEXAPlugInIntf::IID) return static_cast<IVEXAPlugInIntf*>(this);
  return TVEXAInterfacedObjectNoRef::GetInterface(IID);
}

void TVEXAPlugInClientHelper::AddPlugInItem(TVEXAPlugInItem* Item,
                                            TVEXAPlugInClientHelperItemFactory FactoryProc) {
  // Wrapping the item first means either throw below frees it, as the header promises.
  std::unique_ptr<TVEXAPlugInItem> Owned(Item);
  if (!Owned) throw SysUtils::Exception("TVEXAPlugInClientHelper.AddPlugInItem: Item is nil!");
  for (const TVEXAPlugInClientHelperItem* Existing : FItemList) {
    // Both type ID and index must match exactly for a clash; the same index under another type ID
    // is accepted.
    if (Existing->Item->ItemTypeID == Owned->ItemTypeID && Existing->Item->Index == Owned->Index)
      throw SysUtils::Exception(
          "A plug in with Type ID and Index already exists:\r\nType ID: " + Owned->ItemTypeID +
          "\r\nIndex: " + Owned->Index + "\r\nTitle: " + Owned->Title);
  }
  auto* HelperItem = new TVEXAPlugInClientHelperItem();
  HelperItem->Item = std::move(Owned);
  HelperItem->FactoryProc = std::move(FactoryProc);
  FItemList.Add(HelperItem);
}

void TVEXAPlugInClientHelper::AddPlugInGroup(TVEXAPlugInGroup* Group) {
  // No null or duplicate check here; the group is taken into the helper's list as given.
  FGrpList.Add(Group);
}

void TVEXAPlugInClientHelper::AddGetItemProc(TVEXAPlugInClientHelperGetItemProc Proc) {
  // An empty procedure is dropped, so GetItems never calls an empty function.
  if (Proc) FGetItemProcList.push_back(std::move(Proc));
}

void TVEXAPlugInClientHelper::AddGetItemsProc(TVEXAPlugInClientHelperGetItemsProc Proc) {
  if (Proc) FGetItemsProcList.push_back(std::move(Proc));
}

void TVEXAPlugInClientHelper::AddPermission(const std::string& PermID, const std::string& PermName,
                                            int32_t PermVal) {
  // Blank means empty after trimming, so "  " is refused too; each message names the other field
  // so the caller can be found.
  if (SysUtils::Trim(PermID).empty()) throw SysUtils::Exception("PermID is blank.  PermName = " + PermName);
  if (SysUtils::Trim(PermName).empty()) throw SysUtils::Exception("PermName is blank.  PermID = " + PermID);
  for (const TVEXAPlugInClientHelperPermission* P : FPerms) {
    // A match on either field refuses, e.g. ("A","X") after ("A","Y") or after ("B","X").
    if (P->PermID == PermID || P->PermName == PermName)
      throw SysUtils::Exception("PermID already added. PermID, PermName: " + PermID + ", " + PermName);
  }
  auto* Perm = new TVEXAPlugInClientHelperPermission();
  Perm->PermID = PermID;
  Perm->PermName = PermName;
  Perm->PermVal = PermVal;
  FPerms.Add(Perm);
}

void TVEXAPlugInClientHelper::AddConfigItem(const std::string& ConfigName, const std::string& ConfigItemName,
                                            bool Value) {
  // Defaults are neither checked for blanks nor deduplicated; each call appends, and the login
  // receives them in this order.
  auto* Config = new TVEXAPlugInClientHelperConfig();
  Config->ConfigName = ConfigName;
  Config->ConfigItemName = ConfigItemName;
  Config->ConfigValBool = Value;
  Config->ConfigValType = hctBoolean;
  FConfigs.Add(Config);
}

void TVEXAPlugInClientHelper::AddConfigItem(const std::string& ConfigName, const std::string& ConfigItemName,
                                            const std::string& Value) {
  auto* Config = new TVEXAPlugInClientHelperConfig();
  Config->ConfigName = ConfigName;
  Config->ConfigItemName = ConfigItemName;
  Config->ConfigValStr = Value;
  Config->ConfigValType = hctString;
  FConfigs.Add(Config);
}

void TVEXAPlugInClientHelper::AddConfigItem(const std::string& ConfigName, const std::string& ConfigItemName,
                                            int32_t Value) {
  auto* Config = new TVEXAPlugInClientHelperConfig();
  Config->ConfigName = ConfigName;
  Config->ConfigItemName = ConfigItemName;
  Config->ConfigValInt = Value;
  Config->ConfigValType = hctInteger;
  FConfigs.Add(Config);
}

void TVEXAPlugInClientHelper::GetItems(const std::string& ItemTypeID, TVEXAPlugInGroupList& GrpList,
                                       TVEXAPlugInItemList& ItemList, const std::string& PlugInName,
                                       const std::string& CustomStrData) {
  for (const TVEXAPlugInGroup* Group : FGrpList) {
    if (Group->ItemTypeID != ItemTypeID) continue;
    auto* Copy = new TVEXAPlugInGroup();
    // Adding before Assign leaves the copy in the caller's list even if Assign raises.
    GrpList.Add(Copy);
    Copy->Assign(*Group);
  }
  for (TVEXAPlugInClientHelperItem* HelperItem : FItemList) {
    TVEXAPlugInItem& Registered = *HelperItem->Item;
    if (Registered.ItemTypeID != ItemTypeID) continue;
    // The caller's plug-in name is stamped on the stored descriptor itself, so the copy carries it
    // and the stored item keeps the latest name asked for.
    Registered.PlugInFileName = PlugInName;
    TVEXAPlugInItem* Copy = Registered.Create();
    ItemList.Add(Copy);
    Copy->Assign(Registered);
  }
  // These procedures run after the built-in copies, in registration order, and see everything
  // added so far.
  for (const auto& Proc : FGetItemsProcList) Proc(ItemTypeID, GrpList, ItemList, PlugInName, CustomStrData);
}

void TVEXAPlugInClientHelper::ExecuteItem(const std::string& ItemTypeID, const std::string& Idx,
                                          const std::string& CustomStrData) {
  // Reserved items are handled before any factory lookup; without a login nothing is sent and only
  // a warning is logged.
  if (ItemTypeID == PlugInItemTypePermissions && Idx == FPermID) {
    IVEXAPlugInLoginTarget* Login = VEXAPlugInLoginTarget();
    if (!Login) {
      spdlog::warn("TVEXAPlugInClientHelper.ExecuteItem: no login to add permissions to");
      return;
    }
    for (const TVEXAPlugInClientHelperPermission* P : FPerms)
      Login->AddPermission(P->PermID, P->PermName, P->PermVal);
    return;
  }
  if (ItemTypeID == PlugInItemTypeConfig && Idx == FConfigID) {
    IVEXAPlugInLoginTarget* Login = VEXAPlugInLoginTarget();
    if (!Login) {
      spdlog::warn("TVEXAPlugInClientHelper.ExecuteItem: no login to add configuration defaults to");
      return;
    }
    for (const TVEXAPlugInClientHelperConfig* C : FConfigs) {
      // Only the field that ConfigValType selects is passed on; the other value fields are
      // ignored.
      switch (C->ConfigValType) {
        case hctBoolean:
          Login->AddConfigBool(C->ConfigName, C->ConfigItemName, C->ConfigValBool);
          break;
        case hctString:
          Login->AddConfigStr(C->ConfigName, C->ConfigItemName, C->ConfigValStr);
          break;
        case hctInteger:
          Login->AddConfigInt(C->ConfigName, C->ConfigItemName, C->ConfigValInt);
          break;
      }
    }
    return;
  }
  // Any other pair goes to its factory; Execute runs only when the instance answers the execute
  // interface.
  TVEXAPlugInItemIntfPtr Instance = CreateInstance(ItemTypeID, Idx, CustomStrData);
  if (auto Exec = Instance.As<IVEXAPlugInItemExecuteIntf>()) Exec->Execute(CustomStrData);
}

TVEXAPlugInItemIntfPtr TVEXAPlugInClientHelper::CreateInstance(const std::string& ItemTypeID,
                                                               const std::string& Idx,
                                                               const std::string& /*CustomStrData*/) {
  for (const TVEXAPlugInClientHelperItem* HelperItem : FItemList) {
    if (HelperItem->Item->Index == Idx && HelperItem->Item->ItemTypeID == ItemTypeID) {
      // The first match is the only one, since AddPlugInItem refuses duplicate pairs; a match
      // without a factory gives nullptr rather than searching on.
      if (HelperItem->FactoryProc) return HelperItem->FactoryProc();
      return nullptr;
    }
  }
  return nullptr;
}

// ---- TVEXAEmbeddedFormWrapper --------------------------------------------------------------------

TVEXAEmbeddedFormWrapper::TVEXAEmbeddedFormWrapper(uVEXAControls::TForm* AForm) : FForm(AForm) {}

// Prepare with a parent makes that parent the owner, which then frees the form; deleting it here
// as well would free it twice. A form never prepared, or prepared with no parent, is freed here.
TVEXAEmbeddedFormWrapper::~TVEXAEmbeddedFormWrapper() {
  // Once prepared, the parent owns the form.
  if (FForm && !FForm->Owner()) delete FForm;
}

void* TVEXAEmbeddedFormWrapper::GetInterface(const Interfaces::TGUID& IID) {
  if (IID == IVEXAPlugInItemPanelIntf::IID) return static_cast<IVEXAPlugInItemPanelIntf*>(this);
  if (IID == IVEXAPlugInItemIntf::IID) return static_cast<IVEXAPlugInItemIntf*>(this);
  return TInterfacedObject::GetInterface(IID);
}

int32_t TVEXAEmbeddedFormWrapper::QueryInterface(const Interfaces::TGUID& IID, void** Obj) {
  // The wrapper's own interfaces win; the form is asked only when that query fails, so interfaces
  // the form implements appear to belong to the wrapper.
  int32_t Result = TInterfacedObject::QueryInterface(IID, Obj);
  if (Result != Interfaces::S_OK && FForm) Result = FForm->QueryInterface(IID, Obj);
  return Result;
}

void TVEXAEmbeddedFormWrapper::Prepare(uVEXAControls::TWinControl* AParent) {
  if (!FForm) return;
  // With a nullptr parent the form is shown without an owner and the wrapper stays responsible for
  // freeing it.
  FForm->SetParent(AParent);
  if (AParent) AParent->InsertComponent(FForm);
  FForm->Show();
}

uVEXAControls::TWinControl* TVEXAEmbeddedFormWrapper::GetWinControl() {
  return FForm;
}

void TVEXAEmbeddedFormWrapper::FreePanel() {
  delete FForm;
  // Clearing the pointer keeps the destructor from deleting the form a second time.
  FForm = nullptr;
}

}  // namespace uVEXAPlugInClientHelper
