/*
 * Implements the constant-item tables: ordered lists of ID/name items with duplicate checks and
 * lookups, the containers that own child tables, and the common codes group. Each table's DoInit
 * fills it through Add, which rejects a repeated ID or non-empty name before appending. Lookups
 * are linear scans with exact, case-sensitive string comparison that return the first match.
 * Helpers turn a C++ type into dotted class and unit names. Initialization creates the common
 * group instance and Finalization frees it.
 */
#include "VEXAShared/VEXA.ConstHelper.h"

#include <cxxabi.h>

#include <cstdlib>
#include <fmt/format.h>

namespace VEXA::ConstHelper {

namespace {

constexpr const char* UnitNameText = "VEXA.ConstHelper";

// __cxa_demangle returns a malloc'd buffer that the caller must free. On failure it returns
// nullptr, which free accepts, and the raw mangled name is returned instead.
std::string Demangle(const std::type_info& Type) {
  int Status = 0;
  char* Name = abi::__cxa_demangle(Type.name(), nullptr, nullptr, &Status);
  std::string Result = (Status == 0 && Name != nullptr) ? std::string(Name) : std::string(Type.name());
  std::free(Name);
  return Result;
}

std::string ReplaceAll(std::string Text, const std::string& From, const std::string& To) {
  size_t Pos = 0;
  while ((Pos = Text.find(From, Pos)) != std::string::npos) {
    Text.replace(Pos, From.size(), To);
    // Skipping past the inserted text keeps a replacement that contains From from being matched
    // again.
    Pos += To.size();
  }
  return Text;
}

// Splits "A::B::TName<X::Y>" into the scope "A::B" and the name "TName<X::Y>"; only "::" before
// the template arguments separates scopes.
std::pair<std::string, std::string> SplitQualifiedName(const std::string& Full) {
  size_t ArgsStart = Full.find('<');
  std::string Head = Full.substr(0, ArgsStart);
  size_t Sep = Head.rfind("::");
  // With no "::" before any '<', the scope is empty. Example: "X::TList<A::B>" gives Head
  // "X::TList" and Sep 1, so the result is {"X", "TList<A::B>"}.
  if (Sep == std::string::npos) return {std::string(), Full};
  return {Full.substr(0, Sep), Full.substr(Sep + 2)};
}

}  // namespace

std::string ClassNameOf(const std::type_info& Type) {
  // Example: "VEXA::ConstHelper::TSexConsts" becomes "TSexConsts". Any "::" inside template
  // arguments then turns into ".", so "TList<A::B>" becomes "TList<A.B>".
  std::string Name = SplitQualifiedName(Demangle(Type)).second;
  Name = ReplaceAll(Name, "(anonymous namespace)::", "");
  return ReplaceAll(Name, "::", ".");
}

std::string UnitNameOf(const std::type_info& Type) {
  std::string Scope = SplitQualifiedName(Demangle(Type)).first;
  Scope = ReplaceAll(Scope, "(anonymous namespace)::", "");
  // The three replacements run in order: the first removes a mid-scope anonymous namespace, the
  // second a trailing one, the third a scope that is only the anonymous namespace. Example:
  // "VEXA::ConstHelper::(anonymous namespace)" becomes "VEXA::ConstHelper", then
  // "VEXA.ConstHelper".
  Scope = ReplaceAll(Scope, "::(anonymous namespace)", "");
  Scope = ReplaceAll(Scope, "(anonymous namespace)", "");
  return ReplaceAll(Scope, "::", ".");
}

std::string DuplicateTypeText(TVEXAConstHelperDuplicateType aType) {
  switch (aType) {
    case dtID:
      return "ID";
    case dtName:
      return "Name";
    case dtTyped:
      return "Typed Value";
  }
  // A value outside the enum is shown as its number.
  return std::to_string(static_cast<int>(aType));
}

EVEXAConstHelperDuplicateItem::EVEXAConstHelperDuplicateItem(TVEXAConstHelperDuplicateType DuplicateType,
                                                             const TVEXAConstItemList& List,
                                                             const std::string& ID, const std::string& Name)
    : SysUtils::Exception(fmt::format(
          "Duplicate item added to list {} in unit {}.  Duplicate type: {} - Item: (ID: {}, Name: {})",
          List.ClassName(), List.UnitName(), DuplicateTypeText(DuplicateType), ID, Name)),
      FDuplicateType(DuplicateType) {}

// ---- TVEXAConstChild ----------------------------------------------------------------------------

TVEXAConstChild::~TVEXAConstChild() = default;

void TVEXAConstChild::AddChild(std::unique_ptr<TVEXAConstChild> aChild) {
  SysUtils::Assert(aChild != nullptr, "Child must be given", UnitNameText);
  // The container takes ownership; the child lives until the container is destroyed.
  FChildList.push_back(std::move(aChild));
}

// ---- TVEXAConstItemList -------------------------------------------------------------------------

TVEXAConstItem* TVEXAConstItemList::Add(const std::string& aID, const std::string& aName) {
  // The check runs before appending, so a rejected Add leaves the list unchanged.
  DuplicateCheck(aID, aName);
  return AppendItem(std::make_unique<TVEXAConstItem>(aID, aName));
}

TVEXAConstItem* TVEXAConstItemList::Add(int aID, const std::string& aName) {
  // Integer IDs are stored as decimal text, so Add(5, ...) collides with Add("5", ...) but not
  // with "05".
  return Add(std::to_string(aID), aName);
}

TVEXAConstItem* TVEXAConstItemList::AppendItem(std::unique_ptr<TVEXAConstItem> Item) {
  FItems.push_back(std::move(Item));
  // The returned pointer is owned by the list. It stays valid when later items are added, because
  // the vector holds unique_ptrs, but not after the item is deleted.
  return FItems.back().get();
}

void TVEXAConstItemList::Delete(const std::string& aID) {
  int Index = GetItemIndexByID(aID);
  // An unknown ID is ignored.
  if (Index >= 0) FItems.erase(FItems.begin() + Index);
}

void TVEXAConstItemList::Delete(int aID) {
  Delete(std::to_string(aID));
}

TVEXAConstItem* TVEXAConstItemList::GetItem(int Index) const {
  if (Index < 0 || Index >= Count())
    throw SysUtils::EListError(fmt::format("List index out of bounds ({})", Index));
  return FItems[static_cast<size_t>(Index)].get();
}

int TVEXAConstItemList::GetItemIndexByID(const std::string& ID) const {
  for (size_t I = 0; I < FItems.size(); ++I)
    if (FItems[I]->ID() == ID) return static_cast<int>(I);
  return -1;
}

int TVEXAConstItemList::GetItemIndexByName(const std::string& ItemName) const {
  for (size_t I = 0; I < FItems.size(); ++I)
    if (FItems[I]->Name() == ItemName) return static_cast<int>(I);
  return -1;
}

TVEXAConstItem* TVEXAConstItemList::GetItemByID(const std::string& ID) const {
  int Index = GetItemIndexByID(ID);
  return Index < 0 ? nullptr : FItems[static_cast<size_t>(Index)].get();
}

TVEXAConstItem* TVEXAConstItemList::GetItemByName(const std::string& Name) const {
  int Index = GetItemIndexByName(Name);
  return Index < 0 ? nullptr : FItems[static_cast<size_t>(Index)].get();
}

// Returns empty text when no item has the name, which cannot be told apart from an item whose ID
// is empty.
std::string TVEXAConstItemList::GetItemID(const std::string& Name) const {
  TVEXAConstItem* Item = GetItemByName(Name);
  return Item != nullptr ? Item->ID() : std::string();
}

std::string TVEXAConstItemList::GetItemName(const std::string& ID) const {
  // An unknown ID returns the translatable "Unknown" text.
  return GetItemNameDef(ID, Resources::_sVEXAUnknown);
}

std::string TVEXAConstItemList::GetItemNameDef(const std::string& ID, const std::string& Default) const {
  TVEXAConstItem* Item = GetItemByID(ID);
  return Item != nullptr ? Item->Name() : Default;
}

void TVEXAConstItemList::DuplicateCheck(const std::string& aID, const std::string& aName) {
  // The ID is checked first, so an Add that repeats both the ID and the name reports dtID.
  if (GetItemByID(aID) != nullptr) throw EVEXAConstHelperDuplicateItem(dtID, *this, aID, aName);
  // Several items may share the empty text.
  if (!aName.empty() && GetItemByName(aName) != nullptr)
    throw EVEXAConstHelperDuplicateItem(dtName, *this, aID, aName);
}

void TVEXAConstItemList::FillList(Classes::TStrings* Vals, Classes::TStrings* Desc) {
  SysUtils::Assert(Vals != nullptr, "Vals must be given", UnitNameText);
  SysUtils::Assert(Desc != nullptr, "Desc must be given", UnitNameText);
  Vals->Clear();
  Desc->Clear();
  for (const auto& Item : FItems) {
    Vals->Add(Item->ID());
    Desc->Add(Item->Name());
  }
}

void TVEXAConstItemList::FillListNamesOnly(Classes::TStrings* Names) {
  SysUtils::Assert(Names != nullptr, "Names must be given", UnitNameText);
  Names->Clear();
  for (const auto& Item : FItems) Names->Add(Item->Name());
}

void TVEXAConstItemList::PrependIDsToNames(const std::string& Separator) {
  // Names change in place: ID "M", separator " - " and name "Male" give "M - Male". A second call
  // prefixes again, and later name lookups must use the new text.
  for (const auto& Item : FItems) Item->FName = Item->FID + Separator + Item->FName;
}

// ---- TVEXAConsts --------------------------------------------------------------------------------

TVEXAConsts::~TVEXAConsts() = default;

void TVEXAConsts::AddChild(std::unique_ptr<TVEXAConstChild> aChild) {
  SysUtils::Assert(aChild != nullptr, "Child must be given", UnitNameText);
  FChildList.push_back(std::move(aChild));
}

// ---- The common codes group ---------------------------------------------------------------------

void TSexConsts::DoInit() {
  // The one-letter codes are the stored IDs, and the Add order is the order FillList reports.
  Unknown = Add("U", Resources::_sSexUnknown, sexUnknown);
  Male = Add("M", Resources::_sSexMale, sexMale);
  Female = Add("F", Resources::_sSexFemale, sexFemale);
}

void TRaceConsts::DoInit() {
  Unknown = Add("U", Resources::_sRaceUnknown, raceUnknown);
  DeclinedToSpecify = Add("D", Resources::_sRaceDeclinedToSpecify, raceDeclinedToSpecify);
  AmericanIndianOrAlaskaNative =
      Add("I", Resources::_sRaceAmericanIndianOrAlaskaNative, raceAmericanIndianOrAlaskaNative);
  Asian = Add("A", Resources::_sRaceAsian, raceAsian);
  BlackOrAfricanAmerican = Add("B", Resources::_sRaceBlackOrAfricanAmerican, raceBlackOrAfricanAmerican);
  NativeHawaiianOrOtherPacificIslander = Add("H", Resources::_sRaceNativeHawaiianOrOtherPacificIslander,
                                             raceNativeHawaiianOrOtherPacificIslander);
  White = Add("W", Resources::_sRaceWhite, raceWhite);
}

void TEthnicityConsts::DoInit() {
  HispanicOrLatino = Add("H", Resources::_sEthnicityHispanicOrLatino, ethHispanicOrLatino);
  NotHispanicOrLatino = Add("N", Resources::_sEthnicityNotHispanicOrLatino, ethNotHispanicOrLatino);
  Unknown = Add("U", Resources::_sEthnicityUnknown, ethUnknown);
  DeclinedToSpecify = Add("D", Resources::_sEthnicityDeclinedToSpecify, ethDeclinedToSpecify);
}

void TRelationshipConsts::DoInit() {
  // Literal texts: this table is not translated.
  Unknown = Add("U", "Unknown", reUnknown);
  // These codes are letters in sequence (A to H), not initials of the texts.
  Mother = Add("A", "Mother", reMother);
  Father = Add("B", "Father", reFather);
  Grandmother = Add("C", "Grandmother", reGrandmother);
  Grandfather = Add("D", "Grandfather", reGrandfather);
  Son = Add("E", "Son", reSon);
  Daughter = Add("F", "Daughter", reDaughter);
  Spouse = Add("G", "Spouse", reSpouse);
  Self_ = Add("H", "Self", reSelf);
}

void TCommonConsts::DoInit() {
  // Each child table is created with this group as its parent.
  Sex = TVEXAConstChild::Create<TSexConsts>(this);
  Race = TVEXAConstChild::Create<TRaceConsts>(this);
  Ethnicity = TVEXAConstChild::Create<TEthnicityConsts>(this);
  Relationship = TVEXAConstChild::Create<TRelationshipConsts>(this);
}

void Initialization() {
  // Must run before CommonConsts is used; Finalization frees what it created.
  CommonConsts::InitInstance();
}

void Finalization() {
  CommonConsts::FreeInstance();
}

}  // namespace VEXA::ConstHelper
