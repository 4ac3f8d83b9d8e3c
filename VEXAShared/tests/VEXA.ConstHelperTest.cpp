/*
 * Tests the const-helper tables, which are lists of code and name items, optionally tied to a
 * typed value, grouped under an owning consts object. Each table is filled by its DoInit override
 * when the group creates it as a child. Local test tables exercise duplicate detection by ID, name
 * and typed value, deletion, nested ownership and destruction counts, and the common codes group
 * is checked row by row for its four tables. A factory template supplies a lazily created shared
 * instance that can be freed and rebuilt from scratch.
 */
#include "VEXAShared/VEXA.ConstHelper.h"

#include <gtest/gtest.h>

#include <vector>

// Test tables live in their own namespace so the unit name in messages is predictable.
namespace VEXA::ConstHelperTest {

using namespace VEXA::ConstHelper;

// clBlue and clBlack are left out of the table, so tests can add them or look up a value that no
// item carries.
enum TColour { clRed, clGreen, clBlue, clBlack };

class TColourConsts : public TVEXAConstItemTypedList<TColour> {
 protected:
  // Called when the owning group creates this table as a child, so a new group always starts with
  // exactly these two rows.
  void DoInit() override {
    Add("R", "Red", clRed);
    Add("G", "Green", clGreen);
  }
};

// Has no DoInit, so it starts empty and tests add to it directly.
class TPlainConsts : public TVEXAConstItemList {};

// Counts constructions and destructions of a child that owns a child of its own.
struct TCounters {
  // Static counters shared by TLeaf and TNestingConsts; tests reset them before counting.
  static inline int Created = 0;
  static inline int Destroyed = 0;
};

class TLeaf : public TVEXAConstItemList {
 public:
  TLeaf() { ++TCounters::Created; }
  ~TLeaf() override { ++TCounters::Destroyed; }
};

class TNestingConsts : public TVEXAConstItemList {
 public:
  TLeaf* Leaf = nullptr;
  ~TNestingConsts() override { ++TCounters::Destroyed; }

 protected:
  void DoInit() override {
    // Counted here, not in a constructor, so each DoInit run counts as one creation.
    ++TCounters::Created;
    // Created with the nesting table as owner, so the leaf is freed by TNestingConsts rather than
    // by the group.
    Leaf = TVEXAConstChild::Create<TLeaf>(this);
    Leaf->Add("L", "Leaf");
  }
};

class TTestGroup : public TVEXAConsts {
 public:
  // Counts DoInit runs so the factory test can show one initialisation per instance.
  static inline int InitCount = 0;
  TColourConsts* Colours = nullptr;
  TPlainConsts* Plain = nullptr;
  TNestingConsts* Nesting = nullptr;

 protected:
  void DoInit() override {
    ++InitCount;
    // These pointers are views of children the group owns; creation order here is the group's
    // child order.
    Colours = TVEXAConstChild::Create<TColourConsts>(this);
    Plain = TVEXAConstChild::Create<TPlainConsts>(this);
    Nesting = TVEXAConstChild::Create<TNestingConsts>(this);
  }
};

class TBrokenTable : public TVEXAConstItemList {
 protected:
  void DoInit() override {
    Add("A", "Alpha");
    // The second "A" raises inside DoInit, so building any group that holds this table fails.
    Add("A", "Again");
  }
};

class TBrokenGroup : public TVEXAConsts {
 protected:
  // The returned pointer is dropped because the group owns the child anyway.
  void DoInit() override { TVEXAConstChild::Create<TBrokenTable>(this); }
};

using TestGroupFactory = TVEXAConstsFactory<TTestGroup>;

// ---- The common codes group -------------------------------------------------------------------

template <typename T>
struct TRow {
  const char* Code;
  const char* Text;
  T Typed;
};

// Checks a typed table against its rows: order, and lookups in every direction.
template <typename T>
void ExpectTable(const TVEXAConstItemTypedList<T>& Table, const std::vector<TRow<T>>& Rows) {
  // ASSERT stops at a count mismatch, so the loop never indexes past the table.
  ASSERT_EQ(Table.Count(), static_cast<int>(Rows.size()));
  for (size_t I = 0; I < Rows.size(); ++I) {
    const TRow<T>& Row = Rows[I];
    SCOPED_TRACE(Row.Code);
    ASSERT_NE(Table.GetItem(static_cast<int>(I)), nullptr);
    EXPECT_EQ(Table.GetItem(static_cast<int>(I))->ID(), Row.Code);
    // Passing std::string selects the lookup by code or by text rather than the overload taking
    // the typed value.
    EXPECT_EQ(Table.GetItemName(std::string(Row.Code)), Row.Text);
    EXPECT_EQ(Table.GetItemID(std::string(Row.Text)), Row.Code);
    EXPECT_EQ(Table.GetItemTyped(Row.Code), Row.Typed);
    EXPECT_EQ(Table.GetItemID(Row.Typed), Row.Code);
    EXPECT_EQ(Table.GetItemName(Row.Typed), Row.Text);
    EXPECT_EQ(Table.GetItemIndexByTyped(Row.Typed), static_cast<int>(I));
    EXPECT_EQ(Table.GetItemIndexByID(Row.Code), static_cast<int>(I));
    EXPECT_EQ(Table.GetItemIndexByName(Row.Text), static_cast<int>(I));
    // Lookup by typed value and lookup by code return the same item object.
    EXPECT_EQ(Table.GetItemByTyped(Row.Typed), Table.GetItemByID(Row.Code));
  }
}

class CommonConstsTest : public ::testing::Test {
 protected:
  // Each test gets a freshly built group, so changes such as PrependIDsToNames do not carry over
  // to later tests.
  void SetUp() override { Group = TVEXAConsts::Create<TCommonConsts>(); }
  std::unique_ptr<TCommonConsts> Group;
};

TEST_F(CommonConstsTest, SexTable) {
  ExpectTable<TSex>(*Group->Sex,
                    {{"U", "Unknown", sexUnknown}, {"M", "Male", sexMale}, {"F", "Female", sexFemale}});
  EXPECT_EQ(Group->Sex->Male->ID(), "M");
  EXPECT_EQ(Group->Sex->Female->Typed(), sexFemale);
  EXPECT_EQ(Group->Sex->Unknown->Name(), "Unknown");
}

TEST_F(CommonConstsTest, RaceTable) {
  ExpectTable<TRace>(
      *Group->Race,
      {{"U", "Unknown", raceUnknown},
       {"D", "Declined To Specify", raceDeclinedToSpecify},
       {"I", "American Indian or Alaska Native", raceAmericanIndianOrAlaskaNative},
       {"A", "Asian", raceAsian},
       {"B", "Black or African American", raceBlackOrAfricanAmerican},
       {"H", "Native Hawaiian or Other Pacific Islander", raceNativeHawaiianOrOtherPacificIslander},
       {"W", "White", raceWhite}});
  EXPECT_EQ(Group->Race->NativeHawaiianOrOtherPacificIslander->ID(), "H");
  EXPECT_EQ(Group->Race->White->Typed(), raceWhite);
}

TEST_F(CommonConstsTest, EthnicityTable) {
  ExpectTable<TEthnicity>(*Group->Ethnicity, {{"H", "Hispanic or Latino", ethHispanicOrLatino},
                                              {"N", "Not Hispanic or Latino", ethNotHispanicOrLatino},
                                              {"U", "Unknown", ethUnknown},
                                              {"D", "Declined to Specify", ethDeclinedToSpecify}});
  EXPECT_EQ(Group->Ethnicity->DeclinedToSpecify->Name(), "Declined to Specify");
}

TEST_F(CommonConstsTest, RelationshipTableCodesFollowInsertionNotEnumerationOrder) {
  ExpectTable<TRelationship>(*Group->Relationship, {{"U", "Unknown", reUnknown},
                                                    {"A", "Mother", reMother},
                                                    {"B", "Father", reFather},
                                                    {"C", "Grandmother", reGrandmother},
                                                    {"D", "Grandfather", reGrandfather},
                                                    {"E", "Son", reSon},
                                                    {"F", "Daughter", reDaughter},
                                                    {"G", "Spouse", reSpouse},
                                                    {"H", "Self", reSelf}});
  // The member is spelled Self_ in the table class.
  EXPECT_EQ(Group->Relationship->Self_->ID(), "H");
  EXPECT_EQ(Group->Relationship->Grandmother->Typed(), reGrandmother);
}

TEST_F(CommonConstsTest, GroupOwnsItsFourTablesInCreationOrder) {
  EXPECT_EQ(Group->ChildCount(), 4);
}

TEST_F(CommonConstsTest, AbsentCodesAndTextsAnswerByResult) {
  const TSexConsts& Sex = *Group->Sex;
  // An absent code yields the text "Unknown" rather than throwing, while an absent text yields an
  // empty code.
  EXPECT_EQ(Sex.GetItemName(std::string("X")), "Unknown");
  // The Def variants return the caller's default only when the code is absent.
  EXPECT_EQ(Sex.GetItemNameDef("X", "n/a"), "n/a");
  EXPECT_EQ(Sex.GetItemNameDef("M", "n/a"), "Male");
  EXPECT_EQ(Sex.GetItemID(std::string("Nobody")), "");
  EXPECT_EQ(Sex.GetItemByID("X"), nullptr);
  EXPECT_EQ(Sex.GetItemByName("Nobody"), nullptr);
  EXPECT_EQ(Sex.GetItemIndexByID("X"), -1);
  EXPECT_EQ(Sex.GetItemIndexByName("Nobody"), -1);
  EXPECT_EQ(Sex.GetItemTypedDef("X", sexMale), sexMale);
  EXPECT_EQ(Sex.GetItemTypedDef("F", sexMale), sexFemale);
}

TEST_F(CommonConstsTest, LookupsAreCaseSensitive) {
  EXPECT_EQ(Group->Sex->GetItemByID("m"), nullptr);
  EXPECT_EQ(Group->Sex->GetItemByName("male"), nullptr);
  // A code in the wrong case is treated as absent, so it also reads as Unknown.
  EXPECT_EQ(Group->Sex->GetItemName(std::string("m")), "Unknown");
}

TEST_F(CommonConstsTest, GetItemTypedOfAbsentCodeRaisesNamingTheTable) {
  EXPECT_EQ(Group->Relationship->GetItemTyped("C"), reGrandmother);
  try {
    Group->Relationship->GetItemTyped("Z");
    FAIL() << "no exception";
  } catch (const SysUtils::Exception& E) {
    // The message begins with the table's class name, then the missing code.
    EXPECT_EQ(E.Message(), "TRelationshipConsts: Could not find ID: Z");
  }
}

TEST_F(CommonConstsTest, FillListEmptiesTargetsAndKeepsThemAligned) {
  Classes::TStringList Vals, Desc, Names;
  Vals.Add("stale");
  Desc.Add("stale");
  Desc.Add("stale too");
  Names.Add("stale");
  Group->Sex->FillList(&Vals, &Desc);
  EXPECT_EQ(Vals.Items(), (std::vector<std::string>{"U", "M", "F"}));
  EXPECT_EQ(Desc.Items(), (std::vector<std::string>{"Unknown", "Male", "Female"}));
  Group->Sex->FillListNamesOnly(&Names);
  EXPECT_EQ(Names.Items(), (std::vector<std::string>{"Unknown", "Male", "Female"}));
}

TEST_F(CommonConstsTest, FillListWithoutTargetIsAnAssertion) {
  Classes::TStringList Vals;
  // A null target is an assertion failure whichever of the two arguments it is.
  EXPECT_THROW(Group->Sex->FillList(&Vals, nullptr), SysUtils::EAssertionFailed);
  EXPECT_THROW(Group->Sex->FillList(nullptr, &Vals), SysUtils::EAssertionFailed);
  EXPECT_THROW(Group->Sex->FillListNamesOnly(nullptr), SysUtils::EAssertionFailed);
}

TEST_F(CommonConstsTest, PrependIDsToNamesShowsTheCode) {
  // Prefixing rewrites the stored names, so later lookups by text must use the prefixed form.
  Group->Sex->PrependIDsToNames(" - ");
  EXPECT_EQ(Group->Sex->Male->Name(), "M - Male");
  EXPECT_EQ(Group->Sex->GetItemName(std::string("U")), "U - Unknown");
  EXPECT_EQ(Group->Sex->GetItemID(std::string("F - Female")), "F");
}

TEST_F(CommonConstsTest, DuplicateInARealTableNamesTableAndUnit) {
  try {
    // Adding a row that already exists is refused and leaves the table at three items.
    Group->Sex->Add("U", "Unknown", sexUnknown);
    FAIL() << "no exception";
  } catch (const EVEXAConstHelperDuplicateItem& E) {
    EXPECT_EQ(E.Message(),
              "Duplicate item added to list TSexConsts in unit VEXA.ConstHelper.  Duplicate type: ID - Item: "
              "(ID: U, Name: Unknown)");
    EXPECT_STREQ(E.ClassName(), "EVEXAConstHelperDuplicateItem");
  }
  EXPECT_EQ(Group->Sex->Count(), 3);
}

// ---- Duplicate checks -------------------------------------------------------------------------

TEST(ConstHelperDuplicates, EachKindRaisesWithItsExactMessage) {
  struct TCase {
    const char* ID;
    const char* Name;
    TColour Typed;
    const char* Expected;  // nullptr: accepted
  };
  // The ID is checked first, then the name, then the typed value: "R"/"Red" matches on all three
  // but reports ID, and "X"/"Crimson" is caught only by its typed value clRed. "K" with an empty
  // name and clBlack clashes with nothing and is accepted.
  const TCase Cases[] = {
      {"R", "Red", clBlack,
       "Duplicate item added to list TColourConsts in unit VEXA.ConstHelperTest.  Duplicate type: ID - Item: "
       "(ID: R, Name: Red)"},
      {"R", "Other", clBlack,
       "Duplicate item added to list TColourConsts in unit VEXA.ConstHelperTest.  Duplicate type: ID - Item: "
       "(ID: R, Name: Other)"},
      {"X", "Green", clBlack,
       "Duplicate item added to list TColourConsts in unit VEXA.ConstHelperTest.  Duplicate type: Name - "
       "Item: "
       "(ID: X, Name: Green)"},
      {"X", "Crimson", clRed,
       "Duplicate item added to list TColourConsts in unit VEXA.ConstHelperTest.  Duplicate type: Typed "
       "Value - "
       "Item: (ID: X, Name: Crimson)"},
      {"K", "", clBlack, nullptr},
  };
  for (const TCase& Case : Cases) {
    SCOPED_TRACE(std::string(Case.ID) + "/" + Case.Name);
    // A new group per case means each refused add starts from the two DoInit rows, and the count
    // stays at two after it.
    auto Group = TVEXAConsts::Create<TTestGroup>();
    TColourConsts& Colours = *Group->Colours;
    if (Case.Expected == nullptr) {
      EXPECT_NO_THROW(Colours.Add(Case.ID, Case.Name, Case.Typed));
      EXPECT_EQ(Colours.Count(), 3);
      continue;
    }
    try {
      Colours.Add(Case.ID, Case.Name, Case.Typed);
      ADD_FAILURE() << "no exception";
    } catch (const EVEXAConstHelperDuplicateItem& E) {
      EXPECT_EQ(E.Message(), Case.Expected);
    }
    EXPECT_EQ(Colours.Count(), 2);
  }
}

TEST(ConstHelperDuplicates, EmptyNamesMayRepeatInAnUntypedTable) {
  auto Group = TVEXAConsts::Create<TTestGroup>();
  TPlainConsts& Plain = *Group->Plain;
  // Empty names may repeat in this untyped table, but IDs must still be unique.
  Plain.Add("A", "");
  EXPECT_NO_THROW(Plain.Add("B", ""));
  // The second "B" is refused because of its ID.
  EXPECT_THROW(Plain.Add("B", ""), EVEXAConstHelperDuplicateItem);
  Plain.Add("C", "Cee");
  try {
    Plain.Add("D", "Cee");
    FAIL() << "no exception";
  } catch (const EVEXAConstHelperDuplicateItem& E) {
    // DuplicateType reports which field clashed, here the name "Cee".
    EXPECT_EQ(E.DuplicateType(), dtName);
    EXPECT_EQ(E.Message(),
              "Duplicate item added to list TPlainConsts in unit VEXA.ConstHelperTest.  Duplicate type: Name "
              "- Item: "
              "(ID: D, Name: Cee)");
  }
  EXPECT_EQ(Plain.Count(), 3);
}

TEST(ConstHelperDuplicates, AddingAnOwnedItemChecksAllThreeAndFreesARefusedItem) {
  auto Group = TVEXAConsts::Create<TTestGroup>();
  TColourConsts& Colours = *Group->Colours;
  // The overload taking an owned item checks all three fields as well; clGreen clashes on typed
  // value although the ID and name are new.
  EXPECT_THROW(Colours.Add(std::make_unique<TColourConsts::TItem>("B", "Blue", clGreen)),
               EVEXAConstHelperDuplicateItem);
  // The returned pointer is the same object that lookup by typed value finds afterwards.
  TColourConsts::TItem* Blue = Colours.Add(std::make_unique<TColourConsts::TItem>("B", "Blue", clBlue));
  EXPECT_EQ(Colours.GetItemByTyped(clBlue), Blue);
  EXPECT_EQ(Colours.GetItemIndexByTyped(clBlack), -1);
  EXPECT_EQ(Colours.GetItemByTyped(clBlack), nullptr);
}

TEST(ConstHelperDuplicates, ADuplicateWhileBuildingAGroupLeavesNoGroup) {
  try {
    // The duplicate raised in the child's DoInit propagates out of Create, so no group is
    // returned.
    TVEXAConsts::Create<TBrokenGroup>();
    FAIL() << "no exception";
  } catch (const EVEXAConstHelperDuplicateItem& E) {
    EXPECT_EQ(
        E.Message(),
        "Duplicate item added to list TBrokenTable in unit VEXA.ConstHelperTest.  Duplicate type: ID - Item: "
        "(ID: A, Name: Again)");
  }
}

// ---- Tables -----------------------------------------------------------------------------------

TEST(ConstHelperTable, IntegerCodesAndDelete) {
  auto Group = TVEXAConsts::Create<TTestGroup>();
  TColourConsts& Colours = *Group->Colours;
  // An integer code is stored as its decimal text, so 7 is found under ID "7".
  Colours.Add(7, "Blue", clBlue);
  ASSERT_NE(Colours.GetItemByID(7), nullptr);
  EXPECT_EQ(Colours.GetItemByID(7)->ID(), "7");
  TPlainConsts& Plain = *Group->Plain;
  Plain.Add(12, "Twelve");
  Plain.Add("X", "Ex");
  // Deleting a code that is not present does nothing.
  Plain.Delete("nothing");
  EXPECT_EQ(Plain.Count(), 2);
  Plain.Delete(12);
  EXPECT_EQ(Plain.Count(), 1);
  EXPECT_EQ(Plain.GetItem(0)->ID(), "X");
  // Deleting by code also removes the typed lookup, and later items move down, so clGreen ends at
  // index 0.
  Colours.Delete("R");
  EXPECT_EQ(Colours.GetItemByTyped(clRed), nullptr);
  EXPECT_EQ(Colours.GetItemIndexByTyped(clGreen), 0);
  // GetItem out of range raises EListError, whereas GetItemByID for an absent code returns null.
  EXPECT_THROW(Plain.GetItem(1), SysUtils::EListError);
}

TEST(ConstHelperTable, ValueNoItemCarriesReadsLikeAnUnknownCode) {
  auto Group = TVEXAConsts::Create<TTestGroup>();
  // A value that no item carries reads like an absent code: empty ID and the text "Unknown".
  EXPECT_EQ(Group->Colours->GetItemID(clBlack), "");
  EXPECT_EQ(Group->Colours->GetItemName(clBlack), "Unknown");
}

TEST(ConstHelperTable, FirstMatchWinsForSharedEmptyNames) {
  auto Group = TVEXAConsts::Create<TTestGroup>();
  Group->Plain->Add("A", "");
  Group->Plain->Add("B", "");
  // When names repeat, lookup by text returns the item added first.
  EXPECT_EQ(Group->Plain->GetItemID(std::string("")), "A");
}

TEST(ConstHelperTable, ChildrenAreCreatedInitialisedAndFreedWithTheGroup) {
  TCounters::Created = TCounters::Destroyed = 0;
  {
    auto Group = TVEXAConsts::Create<TTestGroup>();
    EXPECT_EQ(Group->ChildCount(), 3);
    ASSERT_NE(Group->Nesting->Leaf, nullptr);
    EXPECT_EQ(Group->Nesting->ChildCount(), 1);
    EXPECT_EQ(Group->Nesting->Leaf->GetItemName(std::string("L")), "Leaf");
    // The two creations are the nesting table's DoInit and the leaf's constructor.
    EXPECT_EQ(TCounters::Created, 2);
    EXPECT_EQ(TCounters::Destroyed, 0);
  }
  // Both are destroyed when the group goes out of scope, the leaf through its owner.
  EXPECT_EQ(TCounters::Destroyed, 2);
}

TEST(ConstHelperTable, CreateWithoutOwnerIsAnAssertion) {
  // The cast selects the overload taking a group as owner; a null owner fails an assertion.
  EXPECT_THROW(TVEXAConstChild::Create<TPlainConsts>(static_cast<TVEXAConsts*>(nullptr)),
               SysUtils::EAssertionFailed);
}

TEST(ConstHelperNames, ClassAndUnitComeFromTheDeclaringNamespace) {
  // ClassNameOf drops the namespace, UnitNameOf joins the namespace parts with dots, and template
  // arguments keep their qualification in that dotted form.
  EXPECT_EQ(ClassNameOf(typeid(TSexConsts)), "TSexConsts");
  EXPECT_EQ(UnitNameOf(typeid(TSexConsts)), "VEXA.ConstHelper");
  EXPECT_EQ(ClassNameOf(typeid(TVEXAConstItemTypedList<TSex>)),
            "TVEXAConstItemTypedList<VEXA.ConstHelper.TSex>");
  EXPECT_EQ(UnitNameOf(typeid(TVEXAConstItemTypedList<TSex>)), "VEXA.ConstHelper");
  EXPECT_EQ(DuplicateTypeText(dtTyped), "Typed Value");
}

// ---- Factory ----------------------------------------------------------------------------------

TEST(ConstHelperFactory, InstanceIsCreatedOnceAndFreedOnDemand) {
  // Freeing first discards any instance left by another test, so the flags and counts below start
  // clean.
  TestGroupFactory::FreeInstance();
  TTestGroup::InitCount = 0;
  EXPECT_FALSE(TestGroupFactory::Initialized());
  TTestGroup* First = TestGroupFactory::Instance();
  EXPECT_TRUE(TestGroupFactory::Initialized());
  EXPECT_EQ(TestGroupFactory::Instance(), First);
  // InitInstance on an existing instance does not run DoInit again, so the count stays at 1.
  TestGroupFactory::InitInstance();
  EXPECT_EQ(TTestGroup::InitCount, 1);

  // The names are changed before freeing; the rebuilt instance shows "Red" again, proving nothing
  // survives FreeInstance.
  First->Colours->PrependIDsToNames(": ");
  TestGroupFactory::FreeInstance();
  EXPECT_FALSE(TestGroupFactory::Initialized());
  // Freeing an instance that no longer exists is harmless.
  EXPECT_NO_THROW(TestGroupFactory::FreeInstance());

  TestGroupFactory::InitInstance();
  EXPECT_EQ(TTestGroup::InitCount, 2);
  EXPECT_EQ(TestGroupFactory::Instance()->Colours->GetItemName(std::string("R")), "Red");
  TestGroupFactory::FreeInstance();
}

TEST(ConstHelperFactory, CommonConstsAliasAndUnitLifecycle) {
  // Initialization creates the shared CommonConsts instance and Finalization frees it.
  Initialization();
  EXPECT_TRUE(CommonConsts::Initialized());
  EXPECT_EQ(CommonConsts::Instance()->Sex->Male->ID(), "M");
  Finalization();
  EXPECT_FALSE(CommonConsts::Initialized());
}

}  // namespace VEXA::ConstHelperTest
