/*
 * Keeps named constants in lists that own them, with string or integer codes, and answers lookups
 * by code, by name and by position. An item given a list joins it at the end of its own
 * constructor through AddToList, which calls the list's Add. Add runs the virtual DuplicateCheck
 * before appending, so a rejected item never enters the list. Lookups scan in insertion order and
 * return the first match, -1 for a missing index and null for a missing item. The string and
 * integer lists downcast stored items with dynamic_cast, so an item of another kind reads as
 * absent or as an empty code.
 */
#include "VEXAShared/uVEXAConstHelper.h"

#include "VEXAShared/VEXA.ConstHelper.h"

namespace uVEXAConstHelper {

namespace {
// Passed to every Assert in this unit as the unit that raised.
constexpr const char* UnitNameText = "uVEXAConstHelper";
}

// The public base constructor joins the list at once; the derived classes use the protected
// constructor instead, because their ID must be stored before DuplicateCheck reads it.
TVEXAConstItem::TVEXAConstItem(TVEXAConstList* List, std::string AName) : Name(std::move(AName)) {
  AddToList(List);
}

void TVEXAConstItem::AddToList(TVEXAConstList* List) {
  if (List != nullptr) List->Add(this);
}

TVEXAConstItemStr::TVEXAConstItemStr(TVEXAConstList* List, std::string AID, std::string AName)
    : TVEXAConstItem(std::move(AName)), ID(std::move(AID)) {
  // Called in the body, after ID is set and while the dynamic type is already TVEXAConstItemStr,
  // so the dynamic_cast in DuplicateCheck sees the code; if the check throws, the exception leaves
  // the new-expression and the language frees the memory.
  AddToList(List);
}

TVEXAConstItemInt::TVEXAConstItemInt(TVEXAConstList* List, int32_t AID, std::string AName)
    : TVEXAConstItem(std::move(AName)), ID(AID) {
  AddToList(List);
}

// ---- TVEXAConstList -----------------------------------------------------------------------------

void TVEXAConstList::Add(TVEXAConstItem* Item) {
  SysUtils::Assert(Item != nullptr, "Item must be given", UnitNameText);
  // The check comes before appending: if it throws, Items is unchanged and the caller still owns
  // Item.
  DuplicateCheck(*Item);
  Items.Add(Item);
}

TVEXAConstItem* TVEXAConstList::GetItemByName(const std::string& Name) const {
  int Index = GetItemIndexByName(Name);
  return Index < 0 ? nullptr : Items[Index];
}

int TVEXAConstList::GetItemIndexByName(const std::string& Name) const {
  // The first match wins; in the integer list, which allows repeated names, later items with the
  // same name are never found here.
  for (int I = 0; I < Items.Count(); ++I)
    if (Items[I]->Name == Name) return I;
  return -1;
}

std::string TVEXAConstList::ClassName() const {
  // typeid of the dereferenced this gives the dynamic type, so a message names the actual
  // subclass.
  return VEXA::ConstHelper::ClassNameOf(typeid(*this));
}

// ---- TVEXAConstListStr --------------------------------------------------------------------------

void TVEXAConstListStr::DuplicateCheck(const TVEXAConstItem& Item) {
  // A plain TVEXAConstItem gives null here and is checked with an empty code, so it clashes with
  // any item whose ID is empty.
  const auto* StrItem = dynamic_cast<const TVEXAConstItemStr*>(&Item);
  std::string ID = StrItem != nullptr ? StrItem->ID : std::string();
  // An empty code must be unique like any other, while an empty name may repeat; e.g. ("A","")
  // twice raises on the code, and ("A","X") then ("B","X") raises on the name.
  if (GetItemIndexByID(ID) >= 0 || (!Item.Name.empty() && GetItemIndexByName(Item.Name) >= 0))
    throw SysUtils::Exception(ClassName() + ": Const item already used (ID:" + ID + ", Name:" + Item.Name +
                              ")");
}

TVEXAConstItemStr* TVEXAConstListStr::AddItem(const std::string& ID, const std::string& Name) {
  // The constructor adds the item to this list, so the list owns the result; on a duplicate the
  // exception reaches the caller and nothing is added.
  return new TVEXAConstItemStr(this, ID, Name);
}

TVEXAConstItemStr* TVEXAConstListStr::GetItem(int Index) const {
  // Null when the item at Index is not a string item; Index is not range-checked here.
  return dynamic_cast<TVEXAConstItemStr*>(Items[Index]);
}

void TVEXAConstListStr::FillList(Classes::TStrings* Vals, Classes::TStrings* Desc) const {
  SysUtils::Assert(Vals != nullptr && Desc != nullptr, "FillList needs both lists", UnitNameText);
  Vals->Clear();
  Desc->Clear();
  for (int I = 0; I < Count(); ++I) {
    TVEXAConstItemStr* Item = GetItem(I);
    Vals->Add(Item != nullptr ? Item->ID : std::string());
    Desc->Add(Items[I]->Name);
  }
}

void TVEXAConstListStr::FillListNamesOnly(Classes::TStrings* Names) const {
  SysUtils::Assert(Names != nullptr, "FillListNamesOnly needs a list", UnitNameText);
  Names->Clear();
  for (TVEXAConstItem* Item : Items) Names->Add(Item->Name);
}

std::string TVEXAConstListStr::GetItemName(const std::string& ItemID) const {
  TVEXAConstItemStr* Item = GetItemByID(ItemID);
  return Item != nullptr ? Item->Name : std::string();
}

std::string TVEXAConstListStr::GetItemID(const std::string& ItemName) const {
  TVEXAConstItemStr* Item = GetItemByName(ItemName);
  return Item != nullptr ? Item->ID : std::string();
}

TVEXAConstItemStr* TVEXAConstListStr::GetItemByID(const std::string& ItemID) const {
  int Index = GetItemIndexByID(ItemID);
  return Index < 0 ? nullptr : GetItem(Index);
}

TVEXAConstItemStr* TVEXAConstListStr::GetItemByName(const std::string& Name) const {
  // Null both when no name matches and when the first match is not a string item.
  return dynamic_cast<TVEXAConstItemStr*>(TVEXAConstList::GetItemByName(Name));
}

int TVEXAConstListStr::GetItemIndexByID(const std::string& ItemID) const {
  for (int I = 0; I < Count(); ++I) {
    TVEXAConstItemStr* Item = GetItem(I);
    // Items of other kinds are skipped, so they can never be found by code.
    if (Item != nullptr && Item->ID == ItemID) return I;
  }
  return -1;
}

// ---- TVEXAConstListInt --------------------------------------------------------------------------

TVEXAConstItemInt* TVEXAConstListInt::GetItem(int Index) const {
  return dynamic_cast<TVEXAConstItemInt*>(Items[Index]);
}

void TVEXAConstListInt::FillList(Classes::TStrings* Vals, Classes::TStrings* Desc) const {
  SysUtils::Assert(Vals != nullptr && Desc != nullptr, "FillList needs both lists", UnitNameText);
  Vals->Clear();
  Desc->Clear();
  for (int I = 0; I < Count(); ++I) {
    TVEXAConstItemInt* Item = GetItem(I);
    // Decimal text, e.g. ID 42 becomes "42" and -7 becomes "-7".
    Vals->Add(Item != nullptr ? std::to_string(Item->ID) : std::string());
    Desc->Add(Items[I]->Name);
  }
}

std::string TVEXAConstListInt::GetItemName(int32_t ItemID) const {
  TVEXAConstItemInt* Item = GetItemByID(ItemID);
  return Item != nullptr ? Item->Name : std::string();
}

int32_t TVEXAConstListInt::GetItemID(const std::string& ItemName) const {
  TVEXAConstItemInt* Item = GetItemByName(ItemName);
  return Item != nullptr ? Item->ID : -1;
}

TVEXAConstItemInt* TVEXAConstListInt::GetItemByID(int32_t ItemID) const {
  int Index = GetItemIndexByID(ItemID);
  return Index < 0 ? nullptr : GetItem(Index);
}

TVEXAConstItemInt* TVEXAConstListInt::GetItemByName(const std::string& Name) const {
  return dynamic_cast<TVEXAConstItemInt*>(TVEXAConstList::GetItemByName(Name));
}

int TVEXAConstListInt::GetItemIndexByID(int32_t ItemID) const {
  for (int I = 0; I < Count(); ++I) {
    TVEXAConstItemInt* Item = GetItem(I);
    if (Item != nullptr && Item->ID == ItemID) return I;
  }
  return -1;
}

}  // namespace uVEXAConstHelper
