// Test module B: a second module with items interleaving module A's orders, a toolbar item, a
// top-level group, its own permission and configuration defaults.

#include "plugins/tests/modules/TestModules.h"
#include "plugins/uVEXAPlugInClientHelper.h"

using namespace uVEXAPlugInIntf;
using uVEXAPlugInClientHelper::TVEXAPlugInClientHelper;

namespace {

// Module B's own helper slot; the anonymous namespace keeps it apart from module A's.
TVEXAPlugInClientHelper*& Helper() {
  static TVEXAPlugInClientHelper* H = nullptr;
  return H;
}

class TExecuteItem : public Interfaces::TInterfacedObject,
                     public IVEXAPlugInItemIntf,
                     public IVEXAPlugInItemExecuteIntf {
 public:
  explicit TExecuteItem(std::string AIdx) : FIdx(std::move(AIdx)) {}
  // Records "B:Execute:<index>:<data>", so the B prefix tells which module's item ran.
  void Execute(const std::string& CustomStrData) override {
    RecordEvent("B:Execute:" + FIdx + ":" + CustomStrData);
  }

 protected:
  void* GetInterface(const Interfaces::TGUID& IID) override {
    if (IID == IVEXAPlugInItemIntf::IID) return static_cast<IVEXAPlugInItemIntf*>(this);
    if (IID == IVEXAPlugInItemExecuteIntf::IID) return static_cast<IVEXAPlugInItemExecuteIntf*>(this);
    return TInterfacedObject::GetInterface(IID);
  }

 private:
  std::string FIdx;
};

void InitModule() {
  Helper() = new TVEXAPlugInClientHelper();
  TVEXAPlugInClientHelper& H = *Helper();
  // Orders 5, 20 and 40 fall between module A's 10, 30 and 50; B-05 supports "PATIENT", not
  // "PATIENTID".
  for (auto [Index, Order, Supports] :
       {std::tuple{"B-20", 20, "PATIENTID"}, std::tuple{"B-40", 40, ""}, std::tuple{"B-05", 5, "PATIENT"}}) {
    auto* Item = new TVEXAPlugInItem();
    Item->ItemTypeID = TestModules::TypeMenu;
    Item->Index = Index;
    Item->Title = std::string("Title ") + Index;
    Item->OrderID = Order;
    Item->Supports = Supports;
    std::string Idx = Index;
    // Idx is captured by value, so each factory keeps its own index after the loop moves on.
    H.AddPlugInItem(Item, [Idx] { return TVEXAPlugInItemIntfPtr(new TExecuteItem(Idx)); });
  }
  // A toolbar item with no title or order set and no factory.
  auto* Tool = new TVEXAPlugInItemToolbar();
  Tool->ItemTypeID = TestModules::TypeToolbar;
  Tool->Index = "B-TOOL";
  Tool->SeparatorBefore = true;
  Tool->AutoCheck = true;
  H.AddPlugInItem(Tool, nullptr);

  // A top-level group with no title, ordered 10.
  auto* Group = new TVEXAPlugInGroup();
  Group->ItemTypeID = TestModules::TypeMenu;
  Group->GroupIndex = "G-10";
  Group->OrderID = 10;
  H.AddPlugInGroup(Group);

  // Like module A's proc, it ignores the lists and records "B:GetItems:" plus the type.
  H.AddGetItemsProc([](const std::string& ItemTypeID, TVEXAPlugInGroupList&, TVEXAPlugInItemList&,
                       const std::string&, const std::string&) { RecordEvent("B:GetItems:" + ItemTypeID); });

  H.AddPermission("PermB1", "Perm B one", 5);
  H.AddConfigItem("Application", "ModuleBFlag", false);
  H.AddConfigItem("Groups", "ModuleBInt", 42);
  RecordEvent("B:Init");
}

// Deletes and nulls the helper, then records "B:Final".
void FinalizeModule() {
  delete Helper();
  Helper() = nullptr;
  RecordEvent("B:Final");
}

}  // namespace

__attribute__((constructor)) static void TestModuleBInit() {
  InitModule();
}
__attribute__((destructor)) static void TestModuleBFinal() {
  FinalizeModule();
}

extern "C" IVEXAPlugInIntf* GetVEXAPlugInInterface() {
  return Helper();
}
