// Test module A: items at several orders, a nested group tree, permissions and configuration
// defaults, item factories with and without an execute interface.

#include "plugins/tests/modules/TestModules.h"
#include "plugins/uVEXAPlugInClientHelper.h"

using namespace uVEXAPlugInIntf;
using uVEXAPlugInClientHelper::TVEXAPlugInClientHelper;

namespace {

// Returned by reference so InitModule and FinalizeModule can assign it; it stays null until
// InitModule runs and again after FinalizeModule.
TVEXAPlugInClientHelper*& Helper() {
  static TVEXAPlugInClientHelper* H = nullptr;
  return H;
}

// An item that also answers the execute interface; Execute records "A:Execute:<index>:<data>", so
// index A-10 with data "x" records "A:Execute:A-10:x".
class TExecuteItem : public Interfaces::TInterfacedObject,
                     public IVEXAPlugInItemIntf,
                     public IVEXAPlugInItemExecuteIntf {
 public:
  explicit TExecuteItem(std::string AIdx) : FIdx(std::move(AIdx)) {}
  void Execute(const std::string& CustomStrData) override {
    RecordEvent("A:Execute:" + FIdx + ":" + CustomStrData);
  }

 protected:
  // The object has several bases, so each static_cast hands back the matching subobject's address;
  // any other IID goes to TInterfacedObject.
  void* GetInterface(const Interfaces::TGUID& IID) override {
    if (IID == IVEXAPlugInItemIntf::IID) return static_cast<IVEXAPlugInItemIntf*>(this);
    if (IID == IVEXAPlugInItemExecuteIntf::IID) return static_cast<IVEXAPlugInItemExecuteIntf*>(this);
    return TInterfacedObject::GetInterface(IID);
  }

 private:
  std::string FIdx;
};

// An instance that is only an item, with nothing to execute.
class TPlainItem : public Interfaces::TInterfacedObject, public IVEXAPlugInItemIntf {
 protected:
  // Only the item interface is answered here, so a query for the execute interface falls through
  // to TInterfacedObject.
  void* GetInterface(const Interfaces::TGUID& IID) override {
    if (IID == IVEXAPlugInItemIntf::IID) return static_cast<IVEXAPlugInItemIntf*>(this);
    return TInterfacedObject::GetInterface(IID);
  }
};

// Every item is heap-allocated and titled "Title " plus its index; Supports defaults to empty, and
// nothing here deletes the item.
TVEXAPlugInItem* MakeItem(const char* Type, const char* Index, int OrderID, const char* Supports = "") {
  auto* Item = new TVEXAPlugInItem();
  Item->ItemTypeID = Type;
  Item->Index = Index;
  Item->Title = std::string("Title ") + Index;
  Item->OrderID = OrderID;
  Item->Supports = Supports;
  return Item;
}

// Every group made here is of the menu type.
TVEXAPlugInGroup* MakeGroup(const char* Index, int OrderID) {
  auto* Group = new TVEXAPlugInGroup();
  Group->ItemTypeID = TestModules::TypeMenu;
  Group->GroupIndex = Index;
  Group->GroupTitle = std::string("Group ") + Index;
  Group->OrderID = OrderID;
  return Group;
}

// The helper must exist first because every registration goes through it; "A:Init" is recorded
// last, after all registrations.
void InitModule() {
  Helper() = new TVEXAPlugInClientHelper();
  TVEXAPlugInClientHelper& H = *Helper();
  auto* A30 = MakeItem(TestModules::TypeMenu, "A-30", 30);
  // One pixel for a 1 by 1 bitmap, which satisfies TBitmap's pixel count check.
  A30->Bitmap = std::make_unique<uVEXAControls::TBitmap>(1, 1, std::vector<uint32_t>{0xFF00FF00u});
  // This factory yields an item without the execute interface.
  H.AddPlugInItem(A30, [] { return TVEXAPlugInItemIntfPtr(new TPlainItem()); });
  H.AddPlugInItem(MakeItem(TestModules::TypeMenu, "A-10", 10, "CLAIMID,PATIENTID"),
                  [] { return TVEXAPlugInItemIntfPtr(new TExecuteItem("A-10")); });
  // Registered with no factory at all.
  H.AddPlugInItem(MakeItem(TestModules::TypeMenu, "A-50", 50), nullptr);
  // The same index under another type is a different item.
  H.AddPlugInItem(MakeItem(TestModules::TypeOther, "A-10", 1), nullptr);

  // Group tree: top 20 { sub 30 { leaf 2, leaf 1 }, sub 10 }
  auto* Top = MakeGroup("G-20", 20);
  // Both the leaves and the subgroups are added in the reverse of their OrderID order.
  auto* Sub30 = MakeGroup("G-20-30", 30);
  Sub30->SubGroups().Add(MakeGroup("G-20-30-2", 2));
  Sub30->SubGroups().Add(MakeGroup("G-20-30-1", 1));
  Top->SubGroups().Add(Sub30);
  Top->SubGroups().Add(MakeGroup("G-20-10", 10));
  H.AddPlugInGroup(Top);

  // The proc leaves the group and item lists untouched and only records "A:GetItems:" plus the
  // type.
  H.AddGetItemsProc([](const std::string& ItemTypeID, TVEXAPlugInGroupList&, TVEXAPlugInItemList&,
                       const std::string&, const std::string&) { RecordEvent("A:GetItems:" + ItemTypeID); });

  H.AddPermission("PermA1", "Perm A one", 1);
  H.AddPermission("Perm A two", 2);
  H.AddConfigItem("Application", "ModuleAFlag", true);
  H.AddConfigItem("Application", "ModuleAText", "hello");
  H.AddConfigItem("Users", "ModuleAInt", 7);
  RecordEvent("A:Init");
}

// Resetting to null makes GetVEXAPlugInInterface return null after unload instead of a freed
// pointer.
void FinalizeModule() {
  delete Helper();
  Helper() = nullptr;
  RecordEvent("A:Final");
}

}  // namespace

// The module initialiser and finaliser: everything the module registers, in one place.
__attribute__((constructor)) static void TestModuleAInit() {
  // Runs when the shared library is loaded, before the entry point can be looked up.
  InitModule();
}
__attribute__((destructor)) static void TestModuleAFinal() {
  FinalizeModule();
}

// Exported unmangled so a loader can find it by name; returns null if InitModule has not run.
extern "C" IVEXAPlugInIntf* GetVEXAPlugInInterface() {
  return Helper();
}
