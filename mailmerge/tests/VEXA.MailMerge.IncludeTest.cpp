/*
 * Tests the include-level mail merge types without a database: the item-type and plug-in type
 * constants, a small constant list that fills item lists, membership by item ID and group path,
 * lookup and ownership in the value, inserted-item and parameter lists, copying of values, and
 * plug-in descriptors passing through the client helper. TTestGroup builds its TTestConstList as a
 * child in DoInit, so tests create the group with TVEXAConsts::Create and then read List. The
 * Value helper returns an owned value that tests either keep on the stack or release into a list.
 */
#include "mailmerge/VEXA.MailMerge.Include.h"

#include "plugins/uVEXAPlugInClientHelper.h"

#include <gtest/gtest.h>

using namespace VEXA::MailMerge::Include;

namespace {

class TTestConstList : public TVEXAMailMergeConstList {
 protected:
  void DoInit() override {
    // Items are added in this order, and FillMailMergeItemList is expected to keep it. The second
    // item's group path joins two levels with GroupPathSeparator. The third item also carries an
    // options UI ID.
    Add("1", "First Name", "Patient");
    Add("6", "City", std::string("Patient") + GroupPathSeparator + "Patient Address");
    Add("20", "Insurance Name", "Patient", "94DFB201ED844C3E823E871709C51AE8");
  }
};

class TTestGroup : public VEXA::ConstHelper::TVEXAConsts {
 public:
  // Stays null until DoInit runs during Create, so it is only usable on a group built that way.
  TTestConstList* List = nullptr;

 protected:
  void DoInit() override { List = VEXA::ConstHelper::TVEXAConstChild::Create<TTestConstList>(this); }
};

// Tests pass the result by reference, or release() it into a list that holds the raw pointer from
// then on.
std::unique_ptr<TVEXAMailMergeValue> Value(const std::string& ID, int UniqueID = 0, int GroupID = 0) {
  auto V = std::make_unique<TVEXAMailMergeValue>();
  V->MailMergeItemID = ID;
  V->UniqueID = UniqueID;
  V->GroupID = GroupID;
  return V;
}

}  // namespace

TEST(MailMergeInclude, ItemTypesAndPlugInTypeIDs) {
  auto* C = VEXAMailMergeConsts();
  // The lookup works both ways, enum to item and ID text to enum. The last check shows
  // VEXAMailMergeConsts returns the same object on every call.
  EXPECT_EQ(C->MailMergeItemTypes->GetItemByStonglyTyped(sitUser)->ID(), "U");
  EXPECT_EQ(C->MailMergeItemTypes->GetItemByStonglyTyped(sitData)->Name(), "Data");
  EXPECT_EQ(C->MailMergeItemTypes->GetItemTyped("U"), sitUser);
  EXPECT_EQ(C->PlugInTypeIDs().MailMergeType, "4FF57D9ED7B246FEBA552BA6210A8B32");
  EXPECT_EQ(C->PlugInTypeIDs().ValueCollectionUIMulti, "3AA2F6D3C14B4376999C7E3F71130045");
  EXPECT_EQ(VEXAMailMergeConsts(), C);
}

TEST(MailMergeInclude, ConstListFillsDataItemsInOrder) {
  auto Group = VEXA::ConstHelper::TVEXAConsts::Create<TTestGroup>();
  TVEXAMailMergeItemList Items;
  Group->List->FillMailMergeItemList(Items);
  ASSERT_EQ(Items.Count(), 3);
  EXPECT_EQ(Items[0]->MailMergeItemID, "1");
  // The separator stored in the joined group name is CR LF. The exact-match cases in the next test
  // rely on this.
  EXPECT_EQ(Items[1]->GroupName, "Patient\r\nPatient Address");
  EXPECT_EQ(Items[2]->MailMergeItemOptionsUIID, "94DFB201ED844C3E823E871709C51AE8");
  for (auto* I : Items) EXPECT_EQ(I->MailMergeItemType, sitData);
  EXPECT_EQ(Items.FindByItemID("20"), Items[2]);
  // FindByItemID matches the whole ID, so "2" does not find "20".
  EXPECT_EQ(Items.FindByItemID("2"), nullptr);
}

TEST(MailMergeInclude, ValueListMembershipAndGroupPathsCompareExactly) {
  auto Group = VEXA::ConstHelper::TVEXAConsts::Create<TTestGroup>();
  const TVEXAMailMergeConstList& L = *Group->List;
  TVEXAMailMergeValueList Values;
  Values.Add(Value("5000").release());
  // The result turns true as soon as any value in the list has an ID that the const list defines.
  EXPECT_FALSE(L.ValListContainsAnyItem(Values));
  Values.Add(Value("6").release());
  EXPECT_TRUE(L.ValListContainsAnyItem(Values));

  struct TCase {
    const char* ID;
    std::string Group;
    bool Expected;
  } Cases[] = {
      {"6", "", true},
      {"6", "Patient\r\nPatient Address", true},
      {"6", "Patient\nPatient Address", false},
      {"6", "Patient / Patient Address", false},
      {"6", "Patient", false},
      {"1", "Patient", true},
      {"7", "", false},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(std::string(C.ID) + " [" + C.Group + "]");
    EXPECT_EQ(L.IsValueInList(*Value(C.ID), C.Group), C.Expected);
  }
}

TEST(MailMergeInclude, ListsFindAndOwn) {
  TVEXAMailMergeValueList Values;
  Values.Add(Value("1", 7, 0).release());
  Values.Add(Value("1", 7, 2).release());
  Values.Add(Value("2", 8, 0).release());
  // FindByItemID returns the first of the two values with ID "1". FindByUniqueID needs both the
  // unique ID and the group ID to match.
  EXPECT_EQ(Values.FindByItemID("1"), Values[0]);
  EXPECT_EQ(Values.FindByUniqueID(7, 2), Values[1]);
  EXPECT_EQ(Values.FindByUniqueID(8, 2), nullptr);
  // Extract removes the value without deleting it, so the caller now holds it and deletes it
  // below.
  TVEXAMailMergeValue* Taken = Values.Extract(Values[2]);
  EXPECT_EQ(Values.Count(), 2);
  delete Taken;

  TVEXAMailMergeInsertedItemList Inserted;
  auto* A = new TVEXAMailMergeInsertedItem();
  A->TmpRefID = 3;
  A->UniqueID = 30;
  Inserted.Add(A);
  EXPECT_EQ(Inserted.FindByTmpRefID(3), A);
  EXPECT_EQ(Inserted.FindByUniqueID(30), A);
  EXPECT_EQ(Inserted.FindByUniqueID(3), nullptr);

  TVEXAMailMergeParamList Params;
  Params.Add(new TVEXAMailMergeParam("P1"));
  EXPECT_NE(Params.FindByID("P1"), nullptr);
  // Parameter IDs compare case-sensitively.
  EXPECT_EQ(Params.FindByID("p1"), nullptr);
}

TEST(MailMergeInclude, AssignCopiesInsertedItemsAndValues) {
  TVEXAMailMergeValue Source;
  Source.TmpRefID = 1;
  Source.GroupID = 2;
  Source.UniqueID = 3;
  Source.MailMergeItemID = "20";
  Source.MailMergeItemType = sitUser;
  Source.Options.Add("922844F2AB0441948CD0E06CEFD3FE2B=2");
  Source.ValueType = vtJPG;
  Source.GetStream().WriteString("\x89PNG");
  TVEXAMailMergeValue Copy;
  // Assign is expected to carry over the IDs, item type, options text, value type and stream
  // bytes.
  Copy.Assign(Source);
  EXPECT_EQ(Copy.UniqueID, 3);
  EXPECT_EQ(Copy.GroupID, 2);
  EXPECT_EQ(Copy.MailMergeItemType, sitUser);
  EXPECT_EQ(Copy.Options.Text(), Source.Options.Text());
  EXPECT_EQ(Copy.ValueType, vtJPG);
  EXPECT_EQ(Copy.GetStream().View(), "\x89PNG");
}

TEST(MailMergeInclude, DescriptorsKeepTheirFieldsThroughTheHelpersCopies) {
  uVEXAPlugInClientHelper::TVEXAPlugInClientHelper Helper;
  auto* Type = new TVEXAMailMergePlugInItem();
  Type->ItemTypeID = VEXAMailMergeConsts()->PlugInTypeIDs().MailMergeType;
  Type->Index = "2";
  Type->IsMultiMerge = true;
  Helper.AddPlugInItem(Type, nullptr);
  auto* Coll = new TVEXAPlugInItemMailMergeValColl();
  Coll->ItemTypeID = VEXAMailMergeConsts()->PlugInTypeIDs().ValueCollection;
  Coll->Index = "X";
  Coll->InheritedColls.Add("CFD4CDD90F2045EAAA5C3BB787BF2D0A");
  Helper.AddPlugInItem(Coll, nullptr);

  uVEXAPlugInIntf::TVEXAPlugInGroupList Groups(true);
  uVEXAPlugInIntf::TVEXAPlugInItemList Types(true), Colls(true);
  Helper.GetItems(Type->ItemTypeID, Groups, Types, "ZORLIB.BPL", "");
  Helper.GetItems(Coll->ItemTypeID, Groups, Colls, "ZORLIB.BPL", "");
  // GetItems hands back new objects rather than the registered pointers. The dynamic_cast shows
  // the subclass survives the copy, along with its own fields.
  auto* TypeCopy = dynamic_cast<TVEXAMailMergePlugInItem*>(Types.FindItem("2"));
  ASSERT_NE(TypeCopy, nullptr);
  EXPECT_NE(TypeCopy, Type);
  EXPECT_TRUE(TypeCopy->IsMultiMerge);
  auto* CollCopy = dynamic_cast<TVEXAPlugInItemMailMergeValColl*>(Colls.FindItem("X"));
  ASSERT_NE(CollCopy, nullptr);
  EXPECT_EQ(CollCopy->InheritedColls.Text(), Coll->InheritedColls.Text());
  // The file name passed to GetItems is stamped onto each copied descriptor.
  EXPECT_EQ(CollCopy->PlugInFileName, "ZORLIB.BPL");
}
