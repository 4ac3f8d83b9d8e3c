// The module side of the contract: descriptors, lists, the client helper and the form wrapper.

#include "plugins/uVEXAControls.h"
#include "plugins/uVEXAPlugInClientHelper.h"
#include "plugins/uVEXAPlugInIntf.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace uVEXAPlugInIntf;
using namespace uVEXAPlugInClientHelper;

namespace {

std::unique_ptr<TVEXAPlugInItem> FilledItem() {
  auto Item = std::make_unique<TVEXAPlugInItem>();
  Item->ItemTypeID = "T";
  Item->Index = "I";
  Item->GroupIndex = "G";
  Item->Title = "Title";
  Item->Description = "Desc";
  Item->PlugInFileName = "mod.ZORP";
  Item->CustomStrData = "custom";
  Item->OrderID = -7;
  Item->Permission = "Zipcodes";
  Item->Supports = "PATIENTID";
  Item->Bitmap = std::make_unique<uVEXAControls::TBitmap>(2, 1, std::vector<uint32_t>{1, 2});
  Item->SubItems().Add(new TVEXAPlugInItem());
  return Item;
}

// Assign copies every scalar field and gives the copy its own image object: the pointers differ
// but the pixels compare equal. The source's sub-item is not carried over, so the copy's SubItems
// list stays empty.
TEST(PlugInItem, AssignCopiesDescriptionAndImageButNotSubItems) {
  auto Source = FilledItem();
  TVEXAPlugInItem Copy;
  Copy.Assign(*Source);
  EXPECT_EQ(Copy.ItemTypeID, "T");
  EXPECT_EQ(Copy.Index, "I");
  EXPECT_EQ(Copy.GroupIndex, "G");
  EXPECT_EQ(Copy.Title, "Title");
  EXPECT_EQ(Copy.Description, "Desc");
  EXPECT_EQ(Copy.PlugInFileName, "mod.ZORP");
  EXPECT_EQ(Copy.CustomStrData, "custom");
  EXPECT_EQ(Copy.OrderID, -7);
  EXPECT_EQ(Copy.Permission, "Zipcodes");
  EXPECT_EQ(Copy.Supports, "PATIENTID");
  ASSERT_TRUE(Copy.Bitmap);
  EXPECT_NE(Copy.Bitmap.get(), Source->Bitmap.get());
  EXPECT_EQ(*Copy.Bitmap, *Source->Bitmap);
  EXPECT_EQ(Copy.SubItems().Count(), 0);

  // An empty source image leaves no image behind.
  TVEXAPlugInItem NoImage;
  // A TBitmap built without arguments counts as empty. Assign then leaves the destination with no
  // image at all rather than an empty one, so callers can test the Bitmap pointer alone.
  NoImage.Bitmap = std::make_unique<uVEXAControls::TBitmap>();
  TVEXAPlugInItem Copy2;
  Copy2.Assign(NoImage);
  EXPECT_FALSE(Copy2.Bitmap);
}

// Create acts as a virtual constructor: called on a toolbar item it returns a new toolbar item, so
// a later Assign from the original can copy the toolbar flags too. Between different classes only
// the base fields move, as the report part below shows.
TEST(PlugInItem, SubclassFlagsAreCopiedOnlyBetweenTheSameClass) {
  TVEXAPlugInItemToolbar Tool;
  Tool.SeparatorBefore = true;
  Tool.ShowCaption = true;
  Tool.AutoCheck = true;
  Tool.Title = "tool";

  std::unique_ptr<TVEXAPlugInItem> Copy(Tool.Create());
  ASSERT_NE(dynamic_cast<TVEXAPlugInItemToolbar*>(Copy.get()), nullptr)
      << "the virtual constructor keeps the class";
  Copy->Assign(Tool);
  auto& ToolCopy = dynamic_cast<TVEXAPlugInItemToolbar&>(*Copy);
  EXPECT_TRUE(ToolCopy.SeparatorBefore && ToolCopy.ShowCaption && ToolCopy.AutoCheck);
  EXPECT_EQ(ToolCopy.Title, "tool");

  // A report item takes the base fields of a toolbar item and keeps its own defaults.
  TVEXAPlugInItemReport Report;
  // A report item starts with Report and ShowInMasterList true and Graph false. Setting Graph
  // before the Assign lets the check after it tell whether an Assign from a toolbar item reset it.
  EXPECT_TRUE(Report.Report);
  EXPECT_FALSE(Report.Graph);
  EXPECT_TRUE(Report.ShowInMasterList);
  Report.Graph = true;
  Report.Assign(Tool);
  EXPECT_EQ(Report.Title, "tool");
  EXPECT_TRUE(Report.Graph) << "flags of another class are not copied";

  // A default-constructed toolbar item has all three flags false, so the true values read from the
  // copy above can only have come from Assign.
  TVEXAPlugInItemToolbar Fresh;
  EXPECT_FALSE(Fresh.SeparatorBefore || Fresh.ShowCaption || Fresh.AutoCheck);
}

// Group Assign copies the scalar fields and clones the whole sub-group tree. Each level in the
// copy is a new object with the same GroupIndex, checked two levels deep by pointer inequality.
TEST(PlugInGroup, AssignDeepCopiesTheTree) {
  TVEXAPlugInGroup Root;
  Root.GroupIndex = "R";
  Root.GroupTitle = "Root";
  Root.ItemTypeID = "T";
  Root.OrderID = 3;
  auto* Child = new TVEXAPlugInGroup();
  Child->GroupIndex = "C";
  auto* Grandchild = new TVEXAPlugInGroup();
  Grandchild->GroupIndex = "GC";
  Child->SubGroups().Add(Grandchild);
  Root.SubGroups().Add(Child);

  TVEXAPlugInGroup Copy;
  Copy.Assign(Root);
  EXPECT_EQ(Copy.GroupIndex, "R");
  EXPECT_EQ(Copy.GroupTitle, "Root");
  EXPECT_EQ(Copy.ItemTypeID, "T");
  EXPECT_EQ(Copy.OrderID, 3);
  ASSERT_EQ(Copy.SubGroups().Count(), 1);
  EXPECT_NE(Copy.SubGroups()[0], Child);
  ASSERT_EQ(Copy.SubGroups()[0]->SubGroups().Count(), 1);
  EXPECT_EQ(Copy.SubGroups()[0]->SubGroups()[0]->GroupIndex, "GC");
  EXPECT_NE(Copy.SubGroups()[0]->SubGroups()[0], Grandchild);
}

TEST(PlugInLists, FindAndAssignFollowTheirRules) {
  // true makes the list own and free its groups. Sub is reached only through Top's SubGroups, so
  // it is freed with Top.
  TVEXAPlugInGroupList Owner(true);
  auto* Top = new TVEXAPlugInGroup();
  Top->GroupIndex = "TOP";
  auto* Sub = new TVEXAPlugInGroup();
  Sub->GroupIndex = "SUB";
  Top->SubGroups().Add(Sub);
  Owner.Add(Top);
  EXPECT_EQ(Owner.FindGroup("TOP"), Top);
  EXPECT_EQ(Owner.FindGroup("SUB"), nullptr) << "only the top level is searched";
  EXPECT_EQ(Owner.FindGroup("top"), nullptr) << "case-sensitive";

  // Refs does not own its entries, so it may hold the same pointers as Owner without freeing them
  // twice when both lists go out of scope.
  TVEXAPlugInGroupList Refs(false);
  Refs.Assign(Owner);
  Refs.Assign(Owner);
  ASSERT_EQ(Refs.Count(), 2) << "Assign appends without clearing";
  EXPECT_EQ(Refs[0], Top);

  TVEXAPlugInItemList Items(true);
  // Titles come from the count before each Add: "a" gets n0, "b" n1 and the second "a" n2.
  // FindItem("a") returning n0 therefore shows that the search stops at the first match.
  for (const char* Idx : {"a", "b", "a"}) {
    auto* Item = new TVEXAPlugInItem();
    Item->Index = Idx;
    Item->Title = std::string("n") + std::to_string(Items.Count());
    Items.Add(Item);
  }
  ASSERT_NE(Items.FindItem("a"), nullptr);
  EXPECT_EQ(Items.FindItem("a")->Title, "n0") << "the first match";
  EXPECT_EQ(Items.FindItem("A"), nullptr);
}

// ---- Client helper ----------------------------------------------------------------------------------

// Records what a module's reserved items add to the login.
class TRecordingLogin : public IVEXAPlugInLoginTarget {
 public:
  // Each call is kept as one string of kind, identifiers and value, so a test can compare the
  // whole sequence, order included, against one vector.
  std::vector<std::string> Calls;
  void AddPermission(const std::string& PermID, const std::string& PermName, int32_t PermVal) override {
    Calls.push_back("perm " + PermID + "|" + PermName + "|" + std::to_string(PermVal));
  }
  void AddConfigBool(const std::string& C, const std::string& I, bool V) override {
    Calls.push_back("bool " + C + "." + I + "=" + (V ? "true" : "false"));
  }
  void AddConfigStr(const std::string& C, const std::string& I, const std::string& V) override {
    Calls.push_back("str " + C + "." + I + "=" + V);
  }
  void AddConfigInt(const std::string& C, const std::string& I, int32_t V) override {
    Calls.push_back("int " + C + "." + I + "=" + std::to_string(V));
  }
};

// Installs a login target for the lifetime of the scope object and restores the previous one in
// the destructor. A test that fails early therefore does not leave its recorder installed for
// later tests.
class TLoginTargetScope {
 public:
  explicit TLoginTargetScope(IVEXAPlugInLoginTarget* T) : FOld(VEXAPlugInLoginTarget()) {
    SetVEXAPlugInLoginTarget(T);
  }
  ~TLoginTargetScope() { SetVEXAPlugInLoginTarget(FOld); }

 private:
  IVEXAPlugInLoginTarget* FOld;
};

// Answers both the base item interface and the execute interface. Execute appends "execute " plus
// the passed data to the shared log, so a test can see whether the helper ran the item and with
// what data.
class TExecItem : public Interfaces::TInterfacedObject,
                  public IVEXAPlugInItemIntf,
                  public IVEXAPlugInItemExecuteIntf {
 public:
  explicit TExecItem(std::vector<std::string>* ALog) : FLog(ALog) {}
  void Execute(const std::string& CustomStrData) override { FLog->push_back("execute " + CustomStrData); }

 protected:
  // Maps each supported IID to the matching base pointer and passes every other IID to
  // TInterfacedObject. This is how an interface query on a created instance finds the execute
  // interface.
  void* GetInterface(const Interfaces::TGUID& IID) override {
    if (IID == IVEXAPlugInItemIntf::IID) return static_cast<IVEXAPlugInItemIntf*>(this);
    if (IID == IVEXAPlugInItemExecuteIntf::IID) return static_cast<IVEXAPlugInItemExecuteIntf*>(this);
    return TInterfacedObject::GetInterface(IID);
  }

 private:
  std::vector<std::string>* FLog;
};

// Answers only the base item interface, so the helper can create an instance but finds nothing to
// execute on it.
class TPlainItem : public Interfaces::TInterfacedObject, public IVEXAPlugInItemIntf {
 protected:
  void* GetInterface(const Interfaces::TGUID& IID) override {
    if (IID == IVEXAPlugInItemIntf::IID) return static_cast<IVEXAPlugInItemIntf*>(this);
    return TInterfacedObject::GetInterface(IID);
  }
};

// Returns a raw heap descriptor. These tests pass it straight to AddPlugInItem and never free it
// themselves.
TVEXAPlugInItem* NewItem(const std::string& Type, const std::string& Index, const std::string& Title = "") {
  auto* Item = new TVEXAPlugInItem();
  Item->ItemTypeID = Type;
  Item->Index = Index;
  Item->Title = Title;
  return Item;
}

// True only for exactly 32 characters drawn from 0-9 and upper-case A-F. A lower-case hex digit, a
// brace or a dash makes it false.
bool IsGUIDDigits(const std::string& S) {
  if (S.size() != 32) return false;
  for (char C : S)
    if (!((C >= '0' && C <= '9') || (C >= 'A' && C <= 'F'))) return false;
  return true;
}

// With nothing registered, GetItems for the permissions and config types still returns one
// reserved item each. Its Index is 32 hex digits and differs between two helper instances, so two
// modules' reserved items do not share a key. It has no title or group, carries the module name
// passed in, and adds no groups.
TEST(PlugInClientHelper, AnEmptyModuleAnswersOneReservedItemOfEachKindWithItsOwnIndex) {
  TVEXAPlugInClientHelper First, Second;
  for (const char* Type : {PlugInItemTypePermissions, PlugInItemTypeConfig}) {
    SCOPED_TRACE(Type);
    TVEXAPlugInGroupList Groups(true);
    TVEXAPlugInItemList Items1(true), Items2(true);
    First.GetItems(Type, Groups, Items1, "first", "");
    Second.GetItems(Type, Groups, Items2, "second", "");
    ASSERT_EQ(Items1.Count(), 1);
    ASSERT_EQ(Items2.Count(), 1);
    EXPECT_TRUE(IsGUIDDigits(Items1[0]->Index)) << Items1[0]->Index;
    EXPECT_NE(Items1[0]->Index, Items2[0]->Index);
    EXPECT_EQ(Items1[0]->Title, "");
    EXPECT_EQ(Items1[0]->GroupIndex, "");
    EXPECT_EQ(Items1[0]->PlugInFileName, "first");
    EXPECT_EQ(Groups.Count(), 0);
  }
  // A helper's permissions item and config item get different indexes, so ExecuteItem can tell
  // from the index alone which declarations to replay.
  EXPECT_NE(First.PermID(), First.ConfigID());

  // Executing them adds nothing.
  TRecordingLogin Login;
  TLoginTargetScope Scope(&Login);
  First.ExecuteItem(PlugInItemTypePermissions, First.PermID(), "");
  First.ExecuteItem(PlugInItemTypeConfig, First.ConfigID(), "");
  EXPECT_TRUE(Login.Calls.empty());
}

TEST(PlugInClientHelper, RegistrationFailuresCarryTheProductsTexts) {
  TVEXAPlugInClientHelper Helper;
  try {
    // A null descriptor is refused with a message that names the method, compared here character
    // for character.
    Helper.AddPlugInItem(nullptr, nullptr);
    FAIL() << "no exception";
  } catch (const SysUtils::Exception& E) {
    EXPECT_EQ(E.Message(), "TVEXAPlugInClientHelper.AddPlugInItem: Item is nil!");
  }

  Helper.AddPlugInItem(NewItem("TYPE", "IDX", "First"), nullptr);
  // Uniqueness is per pair of type ID and index. The same index under another type is accepted,
  // and so is an index that differs only by case. Only the exact duplicate raises, and its message
  // lists the type, the index and the title of the refused item.
  Helper.AddPlugInItem(NewItem("OTHER", "IDX"), nullptr);  // same index, other type: accepted
  try {
    Helper.AddPlugInItem(NewItem("TYPE", "IDX", "Second"), nullptr);
    FAIL() << "no exception";
  } catch (const SysUtils::Exception& E) {
    EXPECT_EQ(
        E.Message(),
        "A plug in with Type ID and Index already exists:\r\nType ID: TYPE\r\nIndex: IDX\r\nTitle: Second");
  }
  // "idx" differs by case only and is a different item.
  Helper.AddPlugInItem(NewItem("TYPE", "idx"), nullptr);

  // P1 is registered first so the duplicate cases have something to collide with. Both a repeated
  // ID (P1) and a repeated name (Name one) are refused with the same "already added" text.
  Helper.AddPermission("P1", "Name one", 1);
  struct TCase {
    const char* ID;
    const char* Name;
    const char* Message;
  };
  // An ID made only of spaces counts as blank, like an empty one, and so does a name of a single
  // space. Because all five calls raise, the check below finds only P1 registered: a refused call
  // adds nothing.
  const TCase Cases[] = {
      {"  ", "Some name", "PermID is blank.  PermName = Some name"},
      {"", "Some name", "PermID is blank.  PermName = Some name"},
      {"P2", " ", "PermName is blank.  PermID = P2"},
      {"P1", "Other name", "PermID already added. PermID, PermName: P1, Other name"},
      {"P3", "Name one", "PermID already added. PermID, PermName: P3, Name one"},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(std::string(C.ID) + "/" + C.Name);
    try {
      Helper.AddPermission(C.ID, C.Name, 2);
      ADD_FAILURE() << "no exception";
    } catch (const SysUtils::Exception& E) {
      EXPECT_EQ(E.Message(), C.Message);
    }
  }
  EXPECT_EQ(Helper.Perms().Count(), 1);
  // The two-argument form uses the name as ID.
  Helper.AddPermission("Zipcodes", 3);
  EXPECT_EQ(Helper.Perms()[1]->PermID, "Zipcodes");
  EXPECT_EQ(Helper.Perms()[1]->PermName, "Zipcodes");
}

// GetItems copies only the items and groups whose ItemTypeID matches, in registration order, so
// ELSE/NOT and OtherGroup are left out. Each copy is a new object that keeps its class, so the
// toolbar's AutoCheck survives, and a group is copied with its sub-groups.
TEST(PlugInClientHelper, GetItemsHandsOutStampedCopiesAndCallsTheItemsProcedures) {
  TVEXAPlugInClientHelper Helper;
  auto* Tool = new TVEXAPlugInItemToolbar();
  Tool->ItemTypeID = "TYPE";
  Tool->Index = "TOOL";
  Tool->AutoCheck = true;
  Helper.AddPlugInItem(Tool, nullptr);
  Helper.AddPlugInItem(NewItem("TYPE", "PLAIN"), nullptr);
  Helper.AddPlugInItem(NewItem("ELSE", "NOT"), nullptr);
  auto* Group = new TVEXAPlugInGroup();
  Group->ItemTypeID = "TYPE";
  Group->GroupIndex = "G";
  Group->SubGroups().Add(new TVEXAPlugInGroup());
  Helper.AddPlugInGroup(Group);
  auto* OtherGroup = new TVEXAPlugInGroup();
  OtherGroup->ItemTypeID = "ELSE";
  Helper.AddPlugInGroup(OtherGroup);
  std::vector<std::string> Calls;
  // A null procedure is not stored, so Calls ends up with exactly one entry from the lambda below.
  Helper.AddGetItemsProc(nullptr);  // ignored
  Helper.AddGetItemsProc([&](const std::string& Type, TVEXAPlugInGroupList& G, TVEXAPlugInItemList& I,
                             const std::string& Name, const std::string& Data) {
    Calls.push_back(Type + "|" + std::to_string(G.Count()) + "|" + std::to_string(I.Count()) + "|" + Name +
                    "|" + Data);
  });

  TVEXAPlugInGroupList Groups(true);
  TVEXAPlugInItemList Items(true);
  Helper.GetItems("TYPE", Groups, Items, "/app/mod.ZORP", "xyz");
  ASSERT_EQ(Items.Count(), 2);
  EXPECT_EQ(Items[0]->Index, "TOOL");
  EXPECT_NE(Items[0], Tool);
  auto* ToolCopy = dynamic_cast<TVEXAPlugInItemToolbar*>(Items[0]);
  ASSERT_NE(ToolCopy, nullptr);
  EXPECT_TRUE(ToolCopy->AutoCheck);
  EXPECT_EQ(Items[0]->PlugInFileName, "/app/mod.ZORP");
  // PlugInFileName is written into the caller's copy and into the registered descriptor alike.
  EXPECT_EQ(Tool->PlugInFileName, "/app/mod.ZORP") << "the registered descriptor is stamped too";
  ASSERT_EQ(Groups.Count(), 1);
  EXPECT_NE(Groups[0], Group);
  EXPECT_EQ(Groups[0]->SubGroups().Count(), 1);
  ASSERT_EQ(Calls.size(), 1u);
  // The procedure runs once, after the registered items are in the lists, so it sees one group and
  // two items along with the module name and data passed in.
  EXPECT_EQ(Calls[0], "TYPE|1|2|/app/mod.ZORP|xyz") << "the procedure runs after the registered items";
}

// ExecuteItem on the permissions index replays every AddPermission into the login target in
// registration order. The two-argument form sends its name as both ID and name. On the config
// index, the bool, string and int items replay in their own registration order, each through the
// matching typed call.
TEST(PlugInClientHelper, ReservedItemsAddDeclarationsToTheLoginInOrder) {
  TVEXAPlugInClientHelper Helper;
  Helper.AddPermission("PermX", "Perm X", 4);
  Helper.AddPermission("Perm Y", 9);
  Helper.AddConfigItem("Application", "Flag", true);
  Helper.AddConfigItem("Users", "Text", "abc");
  Helper.AddConfigItem("Groups", "Count", 12);
  Helper.AddConfigItem("Application", "Off", false);

  TRecordingLogin Login;
  TLoginTargetScope Scope(&Login);
  Helper.ExecuteItem(PlugInItemTypePermissions, Helper.PermID(), "");
  EXPECT_EQ(Login.Calls, (std::vector<std::string>{"perm PermX|Perm X|4", "perm Perm Y|Perm Y|9"}));
  Login.Calls.clear();
  Helper.ExecuteItem(PlugInItemTypeConfig, Helper.ConfigID(), "");
  EXPECT_EQ(Login.Calls, (std::vector<std::string>{"bool Application.Flag=true", "str Users.Text=abc",
                                                   "int Groups.Count=12", "bool Application.Off=false"}));
  Login.Calls.clear();
  // The other module instance's index, or the other reserved type, adds nothing.
  Helper.ExecuteItem(PlugInItemTypePermissions, Helper.ConfigID(), "");
  Helper.ExecuteItem(PlugInItemTypeConfig, "00000000000000000000000000000000", "");
  EXPECT_TRUE(Login.Calls.empty());
}

// Each ExecuteItem asks the item's factory for a new instance and calls Execute only when that
// instance answers the execute interface. After RUN and PLAIN the counter is 2. No factory, an
// unknown type or an index that differs only by case leads to no call and no creation.
// CreateInstance returns an empty pointer in the same cases.
TEST(PlugInClientHelper, ExecuteAndCreateInstanceGoThroughTheItemsFactory) {
  TVEXAPlugInClientHelper Helper;
  std::vector<std::string> Log;
  int Created = 0;
  Helper.AddPlugInItem(NewItem("TYPE", "RUN"), [&] {
    ++Created;
    return TVEXAPlugInItemIntfPtr(new TExecItem(&Log));
  });
  Helper.AddPlugInItem(NewItem("TYPE", "PLAIN"), [&] {
    ++Created;
    return TVEXAPlugInItemIntfPtr(new TPlainItem());
  });
  Helper.AddPlugInItem(NewItem("TYPE", "NOFACTORY"), nullptr);

  Helper.ExecuteItem("TYPE", "RUN", "data");
  EXPECT_EQ(Log, std::vector<std::string>{"execute data"});
  Helper.ExecuteItem("TYPE", "PLAIN", "data");  // no execute interface: nothing happens
  EXPECT_EQ(Created, 2);
  EXPECT_EQ(Log.size(), 1u);
  Helper.ExecuteItem("TYPE", "NOFACTORY", "");
  Helper.ExecuteItem("OTHER", "RUN", "");
  EXPECT_EQ(Log.size(), 1u);

  EXPECT_TRUE(Helper.CreateInstance("TYPE", "RUN", ""));
  EXPECT_FALSE(Helper.CreateInstance("TYPE", "NOFACTORY", ""));
  EXPECT_FALSE(Helper.CreateInstance("TYPE", "run", ""));
  EXPECT_FALSE(Helper.CreateInstance("OTHER", "RUN", ""));

  // The helper answers IVEXAPlugInIntf and is not reference counted.
  auto Intf =
      Interfaces::Supports<IVEXAPlugInIntf>(static_cast<Interfaces::TVEXAInterfacedObjectNoRef*>(&Helper));
  EXPECT_TRUE(Intf);
}

// ---- Form wrapper ------------------------------------------------------------------------------------

class ISomethingExtra : public virtual Interfaces::IInterface {
 public:
  static constexpr Interfaces::TGUID IID = Interfaces::MakeGUID("{0D7E3C52-3C55-4C1B-9C57-4F4C1E9C5A01}");
  virtual int Answer() = 0;
};

// A form that also answers ISomethingExtra. Alive counts live instances, so a test can see exactly
// when the wrapper frees its form.
class TExtraForm : public uVEXAControls::TForm, public ISomethingExtra {
 public:
  int Answer() override { return 42; }
  static int& Alive() {
    static int N = 0;
    return N;
  }
  TExtraForm() : TForm(nullptr) { ++Alive(); }
  ~TExtraForm() override { --Alive(); }

 protected:
  // Adds ISomethingExtra to what the form answers and passes every other IID on to TForm.
  void* GetInterface(const Interfaces::TGUID& IID) override {
    if (IID == ISomethingExtra::IID) return static_cast<ISomethingExtra*>(this);
    return TForm::GetInterface(IID);
  }
};

// The wrapper answers IVEXAPlugInItemIntf itself and passes other queries to its form, so
// ISomethingExtra reaches the form's Answer. The execute interface, which neither of them answers,
// stays empty. Prepare makes the panel the form's parent and owner and shows the form. FreePanel
// frees the form and removes it from the panel's control and component lists.
TEST(EmbeddedFormWrapper, PreparesIntoTheParentAndPassesUnknownQueriesToTheForm) {
  auto* Form = new TExtraForm();
  uVEXAControls::TWinControl Panel(nullptr);
  {
    Interfaces::TIntfPtr<IVEXAPlugInItemPanelIntf> PanelIntf(new TVEXAEmbeddedFormWrapper(Form));
    EXPECT_TRUE(PanelIntf.As<IVEXAPlugInItemIntf>());
    {
      // Extra is released at the end of this block, before FreePanel frees the form it points
      // into.
      auto Extra = PanelIntf.As<ISomethingExtra>();
      ASSERT_TRUE(Extra) << "the wrapper passes the query on to its form";
      EXPECT_EQ(Extra->Answer(), 42);
    }
    EXPECT_FALSE(PanelIntf.As<IVEXAPlugInItemExecuteIntf>());

    PanelIntf->Prepare(&Panel);
    EXPECT_EQ(PanelIntf->GetWinControl(), Form);
    EXPECT_EQ(Form->Parent(), &Panel);
    EXPECT_EQ(Form->Owner(), &Panel);
    EXPECT_TRUE(Form->Visible());
    PanelIntf->FreePanel();
    EXPECT_EQ(TExtraForm::Alive(), 0);
    EXPECT_EQ(Panel.ControlCount(), 0);
    EXPECT_EQ(Panel.ComponentCount(), 0);
  }
  // A wrapper released without being prepared frees its form.
  { Interfaces::TIntfPtr<IVEXAPlugInItemPanelIntf> P(new TVEXAEmbeddedFormWrapper(new TExtraForm())); }
  EXPECT_EQ(TExtraForm::Alive(), 0);
}

// ---- Shortcuts -----------------------------------------------------------------------------------------

TEST(ShortCuts, MenuShortcutTextsParseAndPrint) {
  using namespace uVEXAControls;
  struct TCase {
    const char* Text;
    TShortCut Expected;
  };
  // Modifier and key names parse without regard to case. Empty text, a modifier with no key, an
  // unknown key or modifier name, a key of two letters, and a single-letter prefix that is not a
  // modifier all parse to 0.
  const TCase Cases[] = {
      {"Ctrl+S", static_cast<TShortCut>(scCtrl | 'S')},
      {"ctrl+shift+s", static_cast<TShortCut>(scCtrl | scShift | 'S')},
      {"Alt+F4", static_cast<TShortCut>(scAlt | 0x73)},
      {"F12", 0x7B},
      {"Del", 0x2E},
      {"Shift+Ins", static_cast<TShortCut>(scShift | 0x2D)},
      {"Ctrl+PgDn", static_cast<TShortCut>(scCtrl | 0x22)},
      {"7", '7'},
      {"", 0},
      {"Ctrl+", 0},
      {"Ctrl+F13", 0},
      {"Hyper+S", 0},
      {"Ctrl+SS", 0},
      {"F+1", 0},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Text);
    EXPECT_EQ(TextToShortCut(C.Text), C.Expected);
    // For every case that parses to a non-zero code, printing that code and parsing the text again
    // must give the same code back.
    if (C.Expected != 0) {
      EXPECT_EQ(TextToShortCut(ShortCutToText(C.Expected)), C.Expected);
    }
  }
  // Printing puts Shift before Ctrl, so "ctrl+shift+s" comes back as "Shift+Ctrl+S". This is why
  // the round trip above compares codes rather than texts.
  EXPECT_EQ(ShortCutToText(static_cast<TShortCut>(scCtrl | scShift | 'S')), "Shift+Ctrl+S");
}

}  // namespace
