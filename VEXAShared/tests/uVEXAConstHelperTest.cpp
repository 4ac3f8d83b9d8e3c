/*
 * Tests of the constant lists that map codes to display names: string-coded, integer-coded and
 * name-only lists. Items join a list either through AddItem or through a constructor given the
 * list, and the list then owns them. String lists refuse an item whose code or name is already
 * used and name their class in the error; integer lists accept duplicate codes. Lookups are
 * case-sensitive and report absence with an empty string, a null pointer or -1.
 */
#include "VEXAShared/uVEXAConstHelper.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace uVEXAConstHelperTest {

using namespace uVEXAConstHelper;

// A subclass so that the duplicate-item error shows a class name other than the base's.
class TTestCodes : public TVEXAConstListStr {};

TEST(OlderConstListStr, LookupsInEveryDirection) {
  TVEXAConstListStr List;
  // AddItem returns the new item, which the list owns.
  TVEXAConstItemStr* Male = List.AddItem("M", "Male");
  List.AddItem("F", "Female");
  EXPECT_EQ(List.Count(), 2);
  EXPECT_EQ(List.GetItemName("F"), "Female");
  EXPECT_EQ(List.GetItemID("Male"), "M");
  EXPECT_EQ(List.GetItemByID("M"), Male);
  EXPECT_EQ(List.GetItemByName("Male"), Male);
  EXPECT_EQ(List.GetItemIndexByID("F"), 1);
  EXPECT_EQ(List.GetItemIndexByName("Female"), 1);
  // Absent: empty text, none, -1; case matters.
  EXPECT_EQ(List.GetItemName("m"), "");
  EXPECT_EQ(List.GetItemID("Nobody"), "");
  EXPECT_EQ(List.GetItemByID("X"), nullptr);
  EXPECT_EQ(List.GetItemByName("male"), nullptr);
  EXPECT_EQ(List.GetItemIndexByID("X"), -1);
}

TEST(OlderConstListStr, DuplicateCodeOrNameRaisesWithClassName) {
  struct TCase {
    const char* ID;
    const char* Name;
    const char* Expected;
  };
  // A reused code, a reused name, or both raise; the message gives the class name and the rejected
  // item's ID and name. Each case expects the list to still hold one item afterwards.
  const TCase Cases[] = {
      {"U", "Unknown", "TTestCodes: Const item already used (ID:U, Name:Unknown)"},
      {"U", "Other", "TTestCodes: Const item already used (ID:U, Name:Other)"},
      {"X", "Unknown", "TTestCodes: Const item already used (ID:X, Name:Unknown)"},
  };
  for (const TCase& Case : Cases) {
    SCOPED_TRACE(Case.Expected);
    TTestCodes List;
    List.AddItem("U", "Unknown");
    try {
      List.AddItem(Case.ID, Case.Name);
      ADD_FAILURE() << "no exception";
    } catch (const SysUtils::Exception& E) {
      EXPECT_EQ(E.Message(), Case.Expected);
    }
    EXPECT_EQ(List.Count(), 1);
  }
  TVEXAConstListStr Plain;
  // Empty names are not treated as clashing with each other; only the code is checked then.
  Plain.AddItem("A", "");
  EXPECT_NO_THROW(Plain.AddItem("B", ""));
  EXPECT_THROW(Plain.AddItem("A", "Alpha"), SysUtils::Exception);
  try {
    // B is already used, so the message check applies only to the exception raised here.
    Plain.AddItem("B", "Bee");
  } catch (const SysUtils::Exception& E) {
    EXPECT_EQ(E.Message(), "TVEXAConstListStr: Const item already used (ID:B, Name:Bee)");
  }
}

TEST(OlderConstListStr, ItemsCreatedWithAListJoinIt) {
  TVEXAConstListStr List;
  // A constructor given a list adds the item to that list, which then deletes it.
  auto* Item = new TVEXAConstItemStr(&List, "Q", "Queue");  // owned by List
  EXPECT_EQ(List.GetItemByID("Q"), Item);
  // A duplicate code raised from the constructor leaves the list at one item.
  EXPECT_THROW(new TVEXAConstItemStr(&List, "Q", "Again"), SysUtils::Exception);
  EXPECT_EQ(List.Count(), 1);
  // Without a list the creator owns the item.
  std::unique_ptr<TVEXAConstItemStr> Loose(new TVEXAConstItemStr(nullptr, "L", "Loose"));
  TVEXAConstListStr Other;
  // CopyItem adds a new item with the same code and name, owned by Other.
  TVEXAConstItemStr* Copy = Other.CopyItem(*Loose);
  EXPECT_NE(Copy, Loose.get());
  EXPECT_EQ(Other.GetItemName("L"), "Loose");
}

TEST(OlderConstListStr, FillListEmptiesTargetsFirst) {
  TVEXAConstListStr List;
  List.AddItem("U", "Unknown");
  List.AddItem("M", "Male");
  Classes::TStringList Vals, Desc, Names;
  Vals.Add("stale");
  Names.Add("stale");
  // FillList clears both targets first, so stale entries go, then writes codes and names in
  // insertion order.
  List.FillList(&Vals, &Desc);
  EXPECT_EQ(Vals.Items(), (std::vector<std::string>{"U", "M"}));
  EXPECT_EQ(Desc.Items(), (std::vector<std::string>{"Unknown", "Male"}));
  List.FillListNamesOnly(&Names);
  EXPECT_EQ(Names.Items(), (std::vector<std::string>{"Unknown", "Male"}));
  // A null target fails an assertion.
  EXPECT_THROW(List.FillList(&Vals, nullptr), SysUtils::EAssertionFailed);
}

TEST(OlderConstListInt, IntegerCodesAcceptDuplicates) {
  TVEXAConstListInt List;
  auto* Five = new TVEXAConstItemInt(&List, 5, "Five");
  new TVEXAConstItemInt(&List, -2, "Minus two");
  // Integer codes may repeat, so three items are kept.
  EXPECT_NO_THROW(new TVEXAConstItemInt(&List, 5, "Five"));
  EXPECT_EQ(List.Count(), 3);
  // With the code 5 used twice, the item added first is returned.
  EXPECT_EQ(List.GetItemByID(5), Five);
  EXPECT_EQ(List.GetItemName(-2), "Minus two");
  EXPECT_EQ(List.GetItemID("Five"), 5);
  // An unknown name gives -1 as its code, and an unknown code gives an empty name.
  EXPECT_EQ(List.GetItemID("Six"), -1);
  EXPECT_EQ(List.GetItemName(6), "");
  EXPECT_EQ(List.GetItemIndexByID(-2), 1);
  EXPECT_EQ(List.GetItemByName("Five"), Five);
  Classes::TStringList Vals, Desc;
  List.FillList(&Vals, &Desc);
  // Integer codes are written as decimal text, duplicates included.
  EXPECT_EQ(Vals.Items(), (std::vector<std::string>{"5", "-2", "5"}));
  EXPECT_EQ(Desc.Items(), (std::vector<std::string>{"Five", "Minus two", "Five"}));
}

TEST(OlderConstItem, PlainItemJoinsTheGivenList) {
  TVEXAConstList List;
  auto* Item = new TVEXAConstItem(&List, "Plain");
  EXPECT_EQ(List.GetItemByName("Plain"), Item);
  EXPECT_EQ(List.GetItemIndexByName("Plain"), 0);
  // ClassName reports the list's own class name.
  EXPECT_EQ(List.ClassName(), "TVEXAConstList");
}

}  // namespace uVEXAConstHelperTest
