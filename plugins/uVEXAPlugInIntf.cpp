/*
 * Implements copying and lookup for the plug-in descriptors. Create gives an empty object of the
 * caller's dynamic class, and Assign fills it: each subclass runs the base copy first and then
 * copies its own fields only when the source has the same subclass. A group copies its whole
 * sub-group tree recursively, while an item leaves SubItems alone. Both list lookups scan from the
 * front and return the first exact string match.
 */
#include "plugins/uVEXAPlugInIntf.h"

namespace uVEXAPlugInIntf {

namespace {

// Leaves Dest unchanged when Source is null or empty. Otherwise Dest gets a new bitmap filled by
// its Assign from Source, so the copy never holds the source's bitmap object.
void CopyBitmap(const std::unique_ptr<uVEXAControls::TBitmap>& Source,
                std::unique_ptr<uVEXAControls::TBitmap>& Dest) {
  if (Source && !Source->Empty()) {
    Dest = std::make_unique<uVEXAControls::TBitmap>();
    Dest->Assign(*Source);
  }
}

}  // namespace

// ---- Items --------------------------------------------------------------------------------------

TVEXAPlugInItem::TVEXAPlugInItem() : FSubItems(std::make_unique<TVEXAPlugInItemList>(true)) {}

TVEXAPlugInItem::~TVEXAPlugInItem() = default;

void TVEXAPlugInItem::Assign(const TVEXAPlugInItem& Source) {
  ItemTypeID = Source.ItemTypeID;
  Index = Source.Index;
  GroupIndex = Source.GroupIndex;
  Title = Source.Title;
  Description = Source.Description;
  PlugInFileName = Source.PlugInFileName;
  OrderID = Source.OrderID;
  Permission = Source.Permission;
  CustomStrData = Source.CustomStrData;
  Supports = Source.Supports;
  CopyBitmap(Source.Bitmap, Bitmap);
}

TVEXAPlugInItem* TVEXAPlugInItem::Create() const {
  return new TVEXAPlugInItem();
}

void TVEXAPlugInItemToolbar::Assign(const TVEXAPlugInItem& Source) {
  TVEXAPlugInItem::Assign(Source);
  // A source of another class supplies only the base fields, and the toolbar flags keep their
  // current values.
  if (const auto* S = dynamic_cast<const TVEXAPlugInItemToolbar*>(&Source)) {
    SeparatorBefore = S->SeparatorBefore;
    ShowCaption = S->ShowCaption;
    AutoCheck = S->AutoCheck;
  }
}

TVEXAPlugInItem* TVEXAPlugInItemToolbar::Create() const {
  return new TVEXAPlugInItemToolbar();
}

void TVEXAPlugInItemReport::Assign(const TVEXAPlugInItem& Source) {
  TVEXAPlugInItem::Assign(Source);
  // As with the toolbar item, a non-report source leaves Report, Graph and ShowInMasterList
  // unchanged.
  if (const auto* S = dynamic_cast<const TVEXAPlugInItemReport*>(&Source)) {
    Report = S->Report;
    Graph = S->Graph;
    ShowInMasterList = S->ShowInMasterList;
  }
}

TVEXAPlugInItem* TVEXAPlugInItemReport::Create() const {
  return new TVEXAPlugInItemReport();
}

TVEXAPlugInItem* TVEXAPlugInItemList::FindItem(const std::string& Idx) const {
  for (TVEXAPlugInItem* Item : *this)
    if (Item->Index == Idx) return Item;
  return nullptr;
}

// ---- Groups -------------------------------------------------------------------------------------

TVEXAPlugInGroup::TVEXAPlugInGroup() : FSubGroups(std::make_unique<TVEXAPlugInGroupList>(true)) {}

TVEXAPlugInGroup::~TVEXAPlugInGroup() = default;

void TVEXAPlugInGroup::Assign(const TVEXAPlugInGroup& Source) {
  GroupIndex = Source.GroupIndex;
  GroupTitle = Source.GroupTitle;
  ItemTypeID = Source.ItemTypeID;
  OrderID = Source.OrderID;
  CopyBitmap(Source.Bitmap, Bitmap);
  // Each copy is added to this group's owning sub-group list before its own Assign recurses into
  // deeper levels. The tree is therefore copied depth-first, with every level in source order.
  for (const TVEXAPlugInGroup* Sub : Source.SubGroups()) {
    auto* Copy = new TVEXAPlugInGroup();
    SubGroups().Add(Copy);
    Copy->Assign(*Sub);
  }
}

TVEXAPlugInGroup* TVEXAPlugInGroupList::FindGroup(const std::string& AGroupIdx) const {
  for (TVEXAPlugInGroup* Group : *this)
    if (Group->GroupIndex == AGroupIdx) return Group;
  return nullptr;
}

void TVEXAPlugInGroupList::Assign(const TVEXAPlugInGroupList& AList) {
  for (TVEXAPlugInGroup* Group : AList) Add(Group);
}

}  // namespace uVEXAPlugInIntf
