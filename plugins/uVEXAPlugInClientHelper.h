#pragma once
// The module side of the plug-in contract: the registry that a module's units fill at module
// initialisation and that answers the host through IVEXAPlugInIntf.

#include "VEXAShared/RTL/Classes.h"
#include "VEXAShared/RTL/Interfaces.h"
#include "plugins/uVEXAControls.h"
#include "plugins/uVEXAPlugInIntf.h"

#include <cstdint>
#include <memory>
#include <string>

namespace uVEXAPlugInClientHelper {

using uVEXAPlugInIntf::TVEXAPlugInClientHelperGetItemProc;
using uVEXAPlugInIntf::TVEXAPlugInClientHelperGetItemsProc;
using uVEXAPlugInIntf::TVEXAPlugInClientHelperItemFactory;
using uVEXAPlugInIntf::TVEXAPlugInGroup;
using uVEXAPlugInIntf::TVEXAPlugInGroupList;
using uVEXAPlugInIntf::TVEXAPlugInItem;
using uVEXAPlugInIntf::TVEXAPlugInItemIntfPtr;
using uVEXAPlugInIntf::TVEXAPlugInItemList;

// The running application's login as the modules' declarations reach it: permissions go to its
// permission list, configuration defaults to its configuration section of that name. The login
// registers itself here while it exists; a module calls through the host's copy of this function
// (the host exports its symbols), so every module of the process reaches the same login.
class IVEXAPlugInLoginTarget {
 public:
  // Permissions.AddConfigItem(PermID, PermName, PermVal)
  virtual void AddPermission(const std::string& PermID, const std::string& PermName, int32_t PermVal) = 0;
  // LookUpConfig(ConfigName).AddConfigItem(ItemName, Value), by the type of the default.
  virtual void AddConfigBool(const std::string& ConfigName, const std::string& ItemName, bool Value) = 0;
  virtual void AddConfigStr(const std::string& ConfigName, const std::string& ItemName,
                            const std::string& Value) = 0;
  virtual void AddConfigInt(const std::string& ConfigName, const std::string& ItemName, int32_t Value) = 0;

 protected:
  ~IVEXAPlugInLoginTarget() = default;
};

// nullptr while no login exists.
IVEXAPlugInLoginTarget* VEXAPlugInLoginTarget();
void SetVEXAPlugInLoginTarget(IVEXAPlugInLoginTarget* ATarget);

// A new GUID as 32 upper-case hexadecimal digits.
std::string NewGUIDString();

class TVEXAPlugInClientHelperItem {
 public:
  std::unique_ptr<TVEXAPlugInItem> Item;
  TVEXAPlugInClientHelperItemFactory FactoryProc;  // may be empty
};

class TVEXAPlugInClientHelperPermission {
 public:
  std::string PermID;
  std::string PermName;
  int32_t PermVal = 0;
};

enum TVEXAPlugInClientHelperConfigType { hctBoolean = 0, hctString = 1, hctInteger = 2 };

class TVEXAPlugInClientHelperConfig {
 public:
  std::string ConfigName;
  std::string ConfigItemName;
  std::string ConfigValStr;
  bool ConfigValBool = false;
  int32_t ConfigValInt = 0;
  TVEXAPlugInClientHelperConfigType ConfigValType = hctBoolean;
};

// A module's registry. Owns every descriptor, group, permission and configuration default
// registered with it; callers of GetItems receive copies. Not reference counted: the module's
// finaliser frees it.
class TVEXAPlugInClientHelper : public Interfaces::TVEXAInterfacedObjectNoRef,
                                public uVEXAPlugInIntf::IVEXAPlugInIntf {
 public:
  // Registers the module's reserved permissions and configuration items, each with a fresh index.
  TVEXAPlugInClientHelper();
  ~TVEXAPlugInClientHelper() override;

  // Takes ownership of Item (also when it raises: a refused item is freed). Raises on a missing
  // item and on a type ID and index already registered.
  virtual void AddPlugInItem(TVEXAPlugInItem* Item, TVEXAPlugInClientHelperItemFactory FactoryProc);
  virtual void AddPlugInGroup(TVEXAPlugInGroup* Group);
  // Held but called by no operation of the helper.
  virtual void AddGetItemProc(TVEXAPlugInClientHelperGetItemProc Proc);
  // Called by every GetItems request; an empty procedure is ignored.
  virtual void AddGetItemsProc(TVEXAPlugInClientHelperGetItemsProc Proc);

  void ExecuteItem(const std::string& ItemTypeID, const std::string& Idx,
                   const std::string& CustomStrData) override;
  TVEXAPlugInItemIntfPtr CreateInstance(const std::string& ItemTypeID, const std::string& Idx,
                                        const std::string& CustomStrData) override;
  void GetItems(const std::string& ItemTypeID, TVEXAPlugInGroupList& GrpList, TVEXAPlugInItemList& ItemList,
                const std::string& PlugInName, const std::string& CustomStrData) override;

  void AddPermission(const std::string& PermID, const std::string& PermName, int32_t PermVal);
  void AddPermission(const std::string& PermName, int32_t PermVal) {
    AddPermission(PermName, PermName, PermVal);
  }
  void AddConfigItem(const std::string& ConfigName, const std::string& ConfigItemName, bool Value);
  void AddConfigItem(const std::string& ConfigName, const std::string& ConfigItemName,
                     const std::string& Value);
  void AddConfigItem(const std::string& ConfigName, const std::string& ConfigItemName, const char* Value) {
    AddConfigItem(ConfigName, ConfigItemName, std::string(Value));
  }
  void AddConfigItem(const std::string& ConfigName, const std::string& ConfigItemName, int32_t Value);

  TVEXAPlugInGroup* GetGroup(const TVEXAPlugInGroupList& AGroupList, const std::string& GroupID) const {
    return AGroupList.FindGroup(GroupID);
  }

  // The indexes of this instance's reserved items.
  const std::string& PermID() const { return FPermID; }
  const std::string& ConfigID() const { return FConfigID; }
  const Classes::TObjectList<TVEXAPlugInClientHelperPermission>& Perms() const { return FPerms; }
  const Classes::TObjectList<TVEXAPlugInClientHelperConfig>& Configs() const { return FConfigs; }

 protected:
  void* GetInterface(const Interfaces::TGUID& IID) override;

 private:
  TVEXAPlugInGroupList FGrpList{true};
  Classes::TObjectList<TVEXAPlugInClientHelperItem> FItemList{true};
  std::vector<TVEXAPlugInClientHelperGetItemsProc> FGetItemsProcList;
  std::vector<TVEXAPlugInClientHelperGetItemProc> FGetItemProcList;
  Classes::TObjectList<TVEXAPlugInClientHelperPermission> FPerms{true};
  Classes::TObjectList<TVEXAPlugInClientHelperConfig> FConfigs{true};
  std::string FPermID;
  std::string FConfigID;
};

// Adapts a form into a panel item: the host's panel becomes its parent and owner.
class TVEXAEmbeddedFormWrapper : public Interfaces::TInterfacedObject,
                                 public uVEXAPlugInIntf::IVEXAPlugInItemPanelIntf,
                                 public uVEXAPlugInIntf::IVEXAPlugInItemIntf {
 public:
  // Takes ownership of AForm.
  explicit TVEXAEmbeddedFormWrapper(uVEXAControls::TForm* AForm);
  ~TVEXAEmbeddedFormWrapper() override;

  void Prepare(uVEXAControls::TWinControl* AParent) override;
  uVEXAControls::TWinControl* GetWinControl() override;
  void FreePanel() override;
  // Queries for interfaces the wrapper lacks go on to the form.
  int32_t QueryInterface(const Interfaces::TGUID& IID, void** Obj) override;

 protected:
  void* GetInterface(const Interfaces::TGUID& IID) override;

 private:
  uVEXAControls::TForm* FForm;  // owned until Prepare hands it to the parent
};

}  // namespace uVEXAPlugInClientHelper
