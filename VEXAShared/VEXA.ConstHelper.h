#pragma once
// Constant items: the framework in which every code table is declared. A table (an item list)
// maps a stored code (ID) to its display text (Name) and, in a typed table, to a value of a
// program enumeration. Tables are grouped per domain in a group object (TVEXAConsts) that a
// factory creates once, on demand, and frees at shutdown.
//
// Ownership: a group owns its tables through its child list; a table owns its items and its own
// children. Item pointers handed out stay valid until the group is freed (or the item deleted).
//
// Two-phase construction. A table fills itself in the virtual DoInit, which must run after the
// most derived constructor has finished (a C++ constructor cannot reach an override). So groups
// and tables are never created with `new` by callers:
//   - TVEXAConsts::Create<G>() constructs the group, then runs Init (-> DoInit);
//   - TVEXAConstChild::Create<C>(aOwner) constructs the table, hands it to the owner's child list
//     (the owner owns it from then on) and then runs AfterConstruction (-> Init -> DoInit).
// A table constructed any other way has no items.

#include <memory>
#include <string>
#include <typeinfo>
#include <utility>
#include <vector>

#include "VEXAShared/RTL/Classes.h"
#include "VEXAShared/RTL/SysUtils.h"
#include "VEXAShared/VEXA.ConstHelper.Resources.h"

namespace VEXA::ConstHelper {

// The product's class name of a C++ type: the type name without its namespace
// ("TSexConsts"); template arguments are kept with "." between name parts.
std::string ClassNameOf(const std::type_info& Type);
// The unit that declares a type: its namespace with "." for "::" ("VEXA.ConstHelper"), since
// every unit is one namespace. Anonymous namespaces are skipped.
std::string UnitNameOf(const std::type_info& Type);

enum TVEXAConstHelperDuplicateType : int { dtID, dtName, dtTyped };

// "ID", "Name", "Typed Value".
std::string DuplicateTypeText(TVEXAConstHelperDuplicateType aType);

class TVEXAConstItemList;

// A table received an item whose code, non-empty text or typed value it already holds: a
// programming error in the table, raised while its group is being built.
class EVEXAConstHelperDuplicateItem : public SysUtils::Exception {
 public:
  EVEXAConstHelperDuplicateItem(TVEXAConstHelperDuplicateType DuplicateType, const TVEXAConstItemList& List,
                                const std::string& ID, const std::string& Name);
  const char* ClassName() const noexcept override { return "EVEXAConstHelperDuplicateItem"; }
  TVEXAConstHelperDuplicateType DuplicateType() const { return FDuplicateType; }

 private:
  TVEXAConstHelperDuplicateType FDuplicateType;
};

class TVEXAConstItem {
 public:
  TVEXAConstItem(std::string aID, std::string aName) : FID(std::move(aID)), FName(std::move(aName)) {}
  virtual ~TVEXAConstItem() = default;
  TVEXAConstItem(const TVEXAConstItem&) = delete;
  TVEXAConstItem& operator=(const TVEXAConstItem&) = delete;

  const std::string& ID() const { return FID; }
  const std::string& Name() const { return FName; }

 private:
  friend class TVEXAConstItemList;  // PrependIDsToNames rewrites the name once after filling
  std::string FID;
  std::string FName;
};

template <typename T>
class TVEXAConstItemTyped : public TVEXAConstItem {
 public:
  TVEXAConstItemTyped(std::string aID, std::string aName, T aTyped)
      : TVEXAConstItem(std::move(aID), std::move(aName)), FTyped(std::move(aTyped)) {}
  const T& Typed() const { return FTyped; }

 private:
  T FTyped;
};

class TVEXAConsts;

// Base of everything that belongs to a group. Owns the children that registered with it.
class TVEXAConstChild {
 public:
  virtual ~TVEXAConstChild();
  TVEXAConstChild(const TVEXAConstChild&) = delete;
  TVEXAConstChild& operator=(const TVEXAConstChild&) = delete;

  // Creates a C owned by aOwner and initialises it (see the header comment). Returns the new
  // object, which aOwner frees. aOwner must be given (assertion).
  template <class C>
  static C* Create(TVEXAConsts* aOwner);
  template <class C>
  static C* Create(TVEXAConstChild* aOwner);

  // Takes ownership of aChild.
  void AddChild(std::unique_ptr<TVEXAConstChild> aChild);
  int ChildCount() const { return static_cast<int>(FChildList.size()); }

  // The class name and declaring unit that messages report; derived from the C++ type.
  virtual std::string ClassName() const { return ClassNameOf(typeid(*this)); }
  virtual std::string UnitName() const { return UnitNameOf(typeid(*this)); }

 protected:
  TVEXAConstChild() = default;
  // Subclasses fill their items (or create their own children) here.
  virtual void DoInit() {}
  virtual void AfterConstruction() { Init(); }
  void Init() { DoInit(); }

 private:
  template <class C, class TOwner>
  static C* CreateOwned(TOwner* aOwner);

  std::vector<std::unique_ptr<TVEXAConstChild>> FChildList;
};

// A code table. Items stay in the order they were added; every search is a case-sensitive
// linear scan from the first item, so the first match wins.
class TVEXAConstItemList : public TVEXAConstChild {
 public:
  // Duplicate check, then a new item at the end.
  TVEXAConstItem* Add(const std::string& aID, const std::string& aName);
  TVEXAConstItem* Add(int aID, const std::string& aName);
  // Removes and frees the item with that code; nothing when absent.
  void Delete(const std::string& aID);
  void Delete(int aID);

  int Count() const { return static_cast<int>(FItems.size()); }
  // Item by position; EListError outside 0..Count-1.
  TVEXAConstItem* GetItem(int Index) const;
  TVEXAConstItem* GetItemByID(const std::string& ID) const;
  TVEXAConstItem* GetItemByName(const std::string& Name) const;
  // The code of the item with that text, or "".
  std::string GetItemID(const std::string& Name) const;
  int GetItemIndexByID(const std::string& ID) const;
  int GetItemIndexByName(const std::string& ItemName) const;
  // The text of the item with that code, or "Unknown".
  std::string GetItemName(const std::string& ID) const;
  std::string GetItemNameDef(const std::string& ID, const std::string& Default) const;

  // Raises EVEXAConstHelperDuplicateItem when the code, or a non-empty text, is already listed.
  virtual void DuplicateCheck(const std::string& aID, const std::string& aName);
  // Empties both lists, then appends each code to Vals and each text to Desc in item order,
  // so the two stay index-aligned. Both must be given (assertion).
  virtual void FillList(Classes::TStrings* Vals, Classes::TStrings* Desc);
  virtual void FillListNamesOnly(Classes::TStrings* Names);

  // Every Name becomes ID + Separator + Name: for tables whose display shows the code.
  void PrependIDsToNames(const std::string& Separator);

 protected:
  // Appends an item that passed its duplicate check; the list owns it from then on.
  TVEXAConstItem* AppendItem(std::unique_ptr<TVEXAConstItem> Item);

 private:
  std::vector<std::unique_ptr<TVEXAConstItem>> FItems;
};

// A table whose items also carry a value of the enumeration T; code, non-empty text and typed
// value are each unique, so the mapping is one-to-one in every direction.
template <typename T>
class TVEXAConstItemTypedList : public TVEXAConstItemList {
 public:
  using TItem = TVEXAConstItemTyped<T>;
  using TVEXAConstItemList::DuplicateCheck;
  using TVEXAConstItemList::GetItemID;
  using TVEXAConstItemList::GetItemName;

  TItem* Add(const std::string& aID, const std::string& aName, const T& aTyped) {
    DuplicateCheck(aID, aName, aTyped);
    return static_cast<TItem*>(AppendItem(std::make_unique<TItem>(aID, aName, aTyped)));
  }
  TItem* Add(int aID, const std::string& aName, const T& aTyped) {
    return Add(std::to_string(aID), aName, aTyped);
  }
  // The list takes ownership of Item (also when the duplicate check raises: it is freed then).
  TItem* Add(std::unique_ptr<TItem> Item) {
    SysUtils::Assert(Item != nullptr, "Item must be given", "VEXA.ConstHelper");
    DuplicateCheck(Item->ID(), Item->Name(), Item->Typed());
    return static_cast<TItem*>(AppendItem(std::move(Item)));
  }

  virtual void DuplicateCheck(const std::string& aID, const std::string& aName, const T& aTyped) {
    TVEXAConstItemList::DuplicateCheck(aID, aName);
    if (GetItemByTyped(aTyped) != nullptr) throw EVEXAConstHelperDuplicateItem(dtTyped, *this, aID, aName);
  }

  // Typed views of the base lookups; an item added through the untyped base Add reads as none.
  TItem* GetItem(int Index) const { return dynamic_cast<TItem*>(TVEXAConstItemList::GetItem(Index)); }
  TItem* GetItemByID(const std::string& ID) const {
    return dynamic_cast<TItem*>(TVEXAConstItemList::GetItemByID(ID));
  }
  TItem* GetItemByID(int ID) const { return GetItemByID(std::to_string(ID)); }
  TItem* GetItemByName(const std::string& Name) const {
    return dynamic_cast<TItem*>(TVEXAConstItemList::GetItemByName(Name));
  }

  TItem* GetItemByTyped(const T& aTyped) const {
    int Index = GetItemIndexByTyped(aTyped);
    return Index < 0 ? nullptr : GetItem(Index);
  }
  int GetItemIndexByTyped(const T& aTyped) const {
    for (int I = 0; I < Count(); ++I) {
      TItem* Item = GetItem(I);
      if (Item != nullptr && Item->Typed() == aTyped) return I;
    }
    return -1;
  }
  // For a value no item carries: "" and "Unknown", as for an unknown code.
  std::string GetItemID(const T& aTyped) const {
    TItem* Item = GetItemByTyped(aTyped);
    return Item != nullptr ? Item->ID() : std::string();
  }
  std::string GetItemName(const T& aTyped) const {
    TItem* Item = GetItemByTyped(aTyped);
    return Item != nullptr ? Item->Name() : std::string(Resources::_sVEXAUnknown);
  }
  // Raises "<class name>: Could not find ID: <ID>" when no item has that code.
  T GetItemTyped(const std::string& ID) const {
    TItem* Item = GetItemByID(ID);
    if (Item == nullptr) throw SysUtils::Exception(ClassName() + ": Could not find ID: " + ID);
    return Item->Typed();
  }
  T GetItemTypedDef(const std::string& ID, const T& Default) const {
    TItem* Item = GetItemByID(ID);
    return Item != nullptr ? Item->Typed() : Default;
  }
};

// A group of tables. Its DoInit creates each table with the group as owner
// (TVEXAConstChild::Create<TTable>(this)) and keeps it in a field.
class TVEXAConsts {
 public:
  virtual ~TVEXAConsts();
  TVEXAConsts(const TVEXAConsts&) = delete;
  TVEXAConsts& operator=(const TVEXAConsts&) = delete;

  // Constructs a G and runs its DoInit. If DoInit raises, the half-built group is freed.
  template <class G>
  static std::unique_ptr<G> Create() {
    auto Group = std::make_unique<G>();
    static_cast<TVEXAConsts*>(Group.get())->Init();
    return Group;
  }

  // Takes ownership of aChild.
  void AddChild(std::unique_ptr<TVEXAConstChild> aChild);
  int ChildCount() const { return static_cast<int>(FChildList.size()); }

 protected:
  TVEXAConsts() = default;
  virtual void DoInit() {}
  void Init() { DoInit(); }

 private:
  std::vector<std::unique_ptr<TVEXAConstChild>> FChildList;
};

// The one instance of a group, created on first use. Not guarded: groups are created from the
// loading thread before any other thread exists.
template <class T>
class TVEXAConstsFactory {
 public:
  static T* Instance() {
    if (FInstance == nullptr) FInstance = TVEXAConsts::Create<T>().release();
    return FInstance;
  }
  static bool Initialized() { return FInstance != nullptr; }
  static void InitInstance() { Instance(); }
  // Frees the group (and every table and item); nothing when there is none.
  static void FreeInstance() {
    T* Old = FInstance;
    FInstance = nullptr;
    delete Old;
  }

 private:
  static inline T* FInstance = nullptr;
};

template <class C, class TOwner>
C* TVEXAConstChild::CreateOwned(TOwner* aOwner) {
  SysUtils::Assert(aOwner != nullptr, "Owner must be given", "VEXA.ConstHelper");
  auto Child = std::make_unique<C>();
  C* Result = Child.get();
  aOwner->AddChild(std::move(Child));
  static_cast<TVEXAConstChild*>(Result)->AfterConstruction();
  return Result;
}

template <class C>
C* TVEXAConstChild::Create(TVEXAConsts* aOwner) {
  return CreateOwned<C>(aOwner);
}

template <class C>
C* TVEXAConstChild::Create(TVEXAConstChild* aOwner) {
  return CreateOwned<C>(aOwner);
}

// ---- The common codes group -------------------------------------------------------------------
// The enumerations are those the application server's shared interface speaks.

enum TSex { sexMale, sexFemale, sexUnknown };
enum TRace {
  raceUnknown,
  raceDeclinedToSpecify,
  raceAmericanIndianOrAlaskaNative,
  raceAsian,
  raceBlackOrAfricanAmerican,
  raceNativeHawaiianOrOtherPacificIslander,
  raceWhite
};
enum TEthnicity { ethUnknown, ethDeclinedToSpecify, ethHispanicOrLatino, ethNotHispanicOrLatino };
enum TRelationship {
  reUnknown,
  reMother,
  reFather,
  reSon,
  reDaughter,
  reGrandmother,
  reGrandfather,
  reSpouse,
  reSelf
};

class TSexConsts : public TVEXAConstItemTypedList<TSex> {
 public:
  TItem* Unknown = nullptr;
  TItem* Male = nullptr;
  TItem* Female = nullptr;

 protected:
  void DoInit() override;
};

class TRaceConsts : public TVEXAConstItemTypedList<TRace> {
 public:
  TItem* Unknown = nullptr;
  TItem* DeclinedToSpecify = nullptr;
  TItem* AmericanIndianOrAlaskaNative = nullptr;
  TItem* Asian = nullptr;
  TItem* BlackOrAfricanAmerican = nullptr;
  TItem* NativeHawaiianOrOtherPacificIslander = nullptr;
  TItem* White = nullptr;

 protected:
  void DoInit() override;
};

class TEthnicityConsts : public TVEXAConstItemTypedList<TEthnicity> {
 public:
  TItem* HispanicOrLatino = nullptr;
  TItem* NotHispanicOrLatino = nullptr;
  TItem* Unknown = nullptr;
  TItem* DeclinedToSpecify = nullptr;

 protected:
  void DoInit() override;
};

// Codes are letters in insertion order, which is not the enumeration's order.
class TRelationshipConsts : public TVEXAConstItemTypedList<TRelationship> {
 public:
  TItem* Unknown = nullptr;
  TItem* Mother = nullptr;
  TItem* Father = nullptr;
  TItem* Grandmother = nullptr;
  TItem* Grandfather = nullptr;
  TItem* Son = nullptr;
  TItem* Daughter = nullptr;
  TItem* Spouse = nullptr;
  TItem* Self_ = nullptr;

 protected:
  void DoInit() override;
};

class TCommonConsts : public TVEXAConsts {
 public:
  // Owned by the group (through its child list).
  TSexConsts* Sex = nullptr;
  TRaceConsts* Race = nullptr;
  TEthnicityConsts* Ethnicity = nullptr;
  TRelationshipConsts* Relationship = nullptr;

 protected:
  void DoInit() override;
};

// CommonConsts::Instance()->Sex->Male->ID() is "M".
using CommonConsts = TVEXAConstsFactory<TCommonConsts>;

// Unit start-up and shutdown, called by the module initialiser and finaliser: the common group
// exists before any patient screen opens and is freed at unload.
void Initialization();
void Finalization();

}  // namespace VEXA::ConstHelper
