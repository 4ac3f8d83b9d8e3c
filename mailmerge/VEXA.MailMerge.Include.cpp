/*
 * Holds the mail-merge constants and the record types that move merge items, values, parameters
 * and user variables between templates, documents and plug-ins. Item types U and D map to sitUser
 * and sitData, and their list hangs off a single shared constants instance that Finalization
 * frees. The lists' lookups scan linearly and return the first match or nullptr, so a duplicate
 * key is hidden behind its first entry. Assign methods copy the base fields and, when the source
 * has the same derived type, that type's fields too. For plug-in descriptors, Create supplies a
 * blank object of the derived type so that Create followed by Assign clones an item fully.
 */
#include "mailmerge/VEXA.MailMerge.Include.h"

#include "mailmerge/VEXA.MailMerge.Resources.h"

namespace VEXA::MailMerge::Include {

using VEXA::ConstHelper::TVEXAConstChild;
using VEXA::ConstHelper::TVEXAConstsFactory;

void TVEXAMailMergeItemTypes::DoInit() {
  // User fields take their values from template variables; Data fields take theirs from value
  // collections.
  User = Add("U", Resources::_sMMItemTypeUser, sitUser);
  Data = Add("D", Resources::_sMMItemTypeData, sitData);
}

void TVEXAMailMergeConsts::DoInit() {
  MailMergeItemTypes = TVEXAConstChild::Create<TVEXAMailMergeItemTypes>(this);
}

// Returns the shared constants instance from the factory.
TVEXAMailMergeConsts* VEXAMailMergeConsts() {
  return TVEXAConstsFactory<TVEXAMailMergeConsts>::Instance();
}

void Finalization() {
  TVEXAConstsFactory<TVEXAMailMergeConsts>::FreeInstance();
}

// ---- Inserted items and values ----------------------------------------------------------------------

void TVEXAMailMergeInsertedItem::Assign(const TVEXAMailMergeInsertedItem& Source) {
  TmpRefID = Source.TmpRefID;
  GroupID = Source.GroupID;
  UniqueID = Source.UniqueID;
  MailMergeItemID = Source.MailMergeItemID;
  MailMergeItemType = Source.MailMergeItemType;
  // Options are copied through Assign rather than swapped for the source's list object.
  Options.Assign(Source.Options);
}

void TVEXAMailMergeValue::Assign(const TVEXAMailMergeInsertedItem& Source) {
  TVEXAMailMergeInsertedItem::Assign(Source);
  // Assigning from a plain inserted item copies only the base fields and leaves ValueType,
  // StrValue and the stream as they were.
  if (auto* Value = dynamic_cast<const TVEXAMailMergeValue*>(&Source)) {
    ValueType = Value->ValueType;
    StrValue = Value->StrValue;
    FStream.Clear();
    FStream.WriteString(Value->FStream.View());
    // The stream copy is rewound so that a reader starts from its first byte.
    FStream.SetPosition(0);
  }
}

// ---- Lookups --------------------------------------------------------------------------------------------

TVEXAMailMergeItem* TVEXAMailMergeItemList::FindByItemID(const std::string& ItemID) const {
  for (TVEXAMailMergeItem* Item : *this)
    if (Item->MailMergeItemID == ItemID) return Item;
  return nullptr;
}

TVEXAMailMergeInsertedItem* TVEXAMailMergeInsertedItemList::FindByTmpRefID(int TmpRefID) const {
  for (TVEXAMailMergeInsertedItem* Item : *this)
    if (Item->TmpRefID == TmpRefID) return Item;
  return nullptr;
}

TVEXAMailMergeInsertedItem* TVEXAMailMergeInsertedItemList::FindByUniqueID(int UniqueID) const {
  for (TVEXAMailMergeInsertedItem* Item : *this)
    if (Item->UniqueID == UniqueID) return Item;
  return nullptr;
}

TVEXAMailMergeInsertedExpression* TVEXAMailMergeInsertedExpressionList::FindByTmpRefID(int TmpRefID) const {
  for (TVEXAMailMergeInsertedExpression* Item : *this)
    if (Item->TmpRefID == TmpRefID) return Item;
  return nullptr;
}

TVEXAMailMergeInsertedExpression* TVEXAMailMergeInsertedExpressionList::FindByUniqueID(int UniqueID) const {
  for (TVEXAMailMergeInsertedExpression* Item : *this)
    if (Item->UniqueID == UniqueID) return Item;
  return nullptr;
}

TVEXAMailMergeValue* TVEXAMailMergeValueList::FindByItemID(const std::string& ItemID) const {
  for (TVEXAMailMergeValue* Value : *this)
    if (Value->MailMergeItemID == ItemID) return Value;
  return nullptr;
}

// The same UniqueID can occur in several groups, so a value matches only when both IDs agree.
TVEXAMailMergeValue* TVEXAMailMergeValueList::FindByUniqueID(int UniqueID, int GroupID) const {
  for (TVEXAMailMergeValue* Value : *this)
    if (Value->UniqueID == UniqueID && Value->GroupID == GroupID) return Value;
  return nullptr;
}

TVEXAMailMergeParam* TVEXAMailMergeParamList::FindByID(const std::string& ParamID) const {
  for (TVEXAMailMergeParam* Param : *this)
    if (Param->ParamID == ParamID) return Param;
  return nullptr;
}

TVEXAMailMergeUserVariable* TVEXAMailMergeUserVariableList::FindByID(const std::string& UserVariableID) const {
  for (TVEXAMailMergeUserVariable* Variable : *this)
    if (Variable->UserVariableID == UserVariableID) return Variable;
  return nullptr;
}

// ---- Constant lists ---------------------------------------------------------------------------------------

TVEXAMailMergeConstItem* TVEXAMailMergeConstList::Add(const std::string& aID, const std::string& aName,
                                                      const std::string& aGroup,
                                                      const std::string& aItemOptionsUIID) {
  // DuplicateCheck runs before the item is appended.
  DuplicateCheck(aID, aName);
  return static_cast<TVEXAMailMergeConstItem*>(
      AppendItem(std::make_unique<TVEXAMailMergeConstItem>(aID, aName, aGroup, aItemOptionsUIID)));
}

void TVEXAMailMergeConstList::FillMailMergeItemList(TVEXAMailMergeItemList& List) const {
  for (int I = 0; I < Count(); ++I) {
    auto Item = std::make_unique<TVEXAMailMergeItem>();
    const VEXA::ConstHelper::TVEXAConstItem* Const = TVEXAConstItemList::GetItem(I);
    Item->MailMergeItemID = Const->ID();
    // Every constant becomes a data item. Group and options UI are copied only for items created
    // as mail-merge constants; other items keep their defaults.
    Item->MailMergeItemType = sitData;
    Item->MailMergeItemName = Const->Name();
    if (auto* MM = dynamic_cast<const TVEXAMailMergeConstItem*>(Const)) {
      Item->GroupName = MM->Group;
      Item->MailMergeItemOptionsUIID = MM->ItemOptionsUIID;
    }
    List.Add(Item.release());
  }
}

bool TVEXAMailMergeConstList::ValListContainsAnyItem(const TVEXAMailMergeValueList& ValList) const {
  for (const TVEXAMailMergeValue* Value : ValList)
    if (TVEXAConstItemList::GetItemByID(Value->MailMergeItemID) != nullptr) return true;
  return false;
}

bool TVEXAMailMergeConstList::IsValueInList(const TVEXAMailMergeValue& Value, const std::string& AGroup) const {
  for (int I = 0; I < Count(); ++I) {
    const VEXA::ConstHelper::TVEXAConstItem* Const = TVEXAConstItemList::GetItem(I);
    if (Const->ID() != Value.MailMergeItemID) continue;
    // An empty group matches any constant with that ID. A non-empty group requires a mail-merge
    // constant in exactly that group, and the scan goes on past a mismatch in case a later entry
    // with the same ID matches.
    if (AGroup.empty()) return true;
    auto* MM = dynamic_cast<const TVEXAMailMergeConstItem*>(Const);
    if (MM != nullptr && MM->Group == AGroup) return true;
  }
  return false;
}

// ---- Plug-in descriptors -----------------------------------------------------------------------------------

void TVEXAMailMergePlugInItem::Assign(const uVEXAPlugInIntf::TVEXAPlugInItem& Source) {
  TVEXAPlugInItem::Assign(Source);
  // IsMultiMerge is copied only from a source of the same class; any other source leaves it
  // unchanged.
  if (auto* MM = dynamic_cast<const TVEXAMailMergePlugInItem*>(&Source)) IsMultiMerge = MM->IsMultiMerge;
}

uVEXAPlugInIntf::TVEXAPlugInItem* TVEXAMailMergePlugInItem::Create() const {
  // Returns a blank object of this class, so that Assign can fill in IsMultiMerge when an item is
  // cloned.
  return new TVEXAMailMergePlugInItem();
}

void TVEXAPlugInItemMailMergeValColl::Assign(const uVEXAPlugInIntf::TVEXAPlugInItem& Source) {
  TVEXAPlugInItem::Assign(Source);
  if (auto* VC = dynamic_cast<const TVEXAPlugInItemMailMergeValColl*>(&Source))
    InheritedColls.Assign(VC->InheritedColls);
}

uVEXAPlugInIntf::TVEXAPlugInItem* TVEXAPlugInItemMailMergeValColl::Create() const {
  return new TVEXAPlugInItemMailMergeValColl();
}

}  // namespace VEXA::MailMerge::Include
