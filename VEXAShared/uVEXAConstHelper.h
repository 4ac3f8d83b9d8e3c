#pragma once
// The older generation of constant items, still used by the data-include units of the practice
// tables and by some HL7 and connection settings: items with a string or an integer code in a
// list that owns them. It declares some classes under the same names as VEXA.ConstHelper; the
// namespaces keep them apart.
//
// Ownership: a list owns its items. An item created with a list adds itself to that list at the
// end of its constructor (after its code is stored, so the duplicate check sees code and name);
// create such items with `new` - the list frees them. When the duplicate check raises, the
// constructor raises and the item is never in the list.

#include <cstdint>
#include <string>

#include "VEXAShared/RTL/Classes.h"
#include "VEXAShared/RTL/SysUtils.h"

namespace uVEXAConstHelper {

class TVEXAConstList;

class TVEXAConstItem {
 public:
  // Adds the item to List when List is given.
  TVEXAConstItem(TVEXAConstList* List, std::string AName);
  virtual ~TVEXAConstItem() = default;
  TVEXAConstItem(const TVEXAConstItem&) = delete;
  TVEXAConstItem& operator=(const TVEXAConstItem&) = delete;

  std::string Name;

 protected:
  // For derived classes: they store their code and then call AddToList themselves.
  explicit TVEXAConstItem(std::string AName) : Name(std::move(AName)) {}
  void AddToList(TVEXAConstList* List);
};

class TVEXAConstItemStr : public TVEXAConstItem {
 public:
  TVEXAConstItemStr(TVEXAConstList* List, std::string AID, std::string AName);
  std::string ID;
};

class TVEXAConstItemInt : public TVEXAConstItem {
 public:
  TVEXAConstItemInt(TVEXAConstList* List, int32_t AID, std::string AName);
  int32_t ID;
};

class TVEXAConstList {
 public:
  TVEXAConstList() = default;
  virtual ~TVEXAConstList() = default;
  TVEXAConstList(const TVEXAConstList&) = delete;
  TVEXAConstList& operator=(const TVEXAConstList&) = delete;

  // Raises when Item may not join the list; the base accepts everything.
  virtual void DuplicateCheck(const TVEXAConstItem& Item) {}
  // Duplicate check, then appends; the list owns Item once it is appended (when the check
  // raises, the caller still owns it).
  void Add(TVEXAConstItem* Item);
  int Count() const { return Items.Count(); }
  virtual TVEXAConstItem* GetItemByName(const std::string& Name) const;
  int GetItemIndexByName(const std::string& Name) const;
  // The class name messages report ("TVEXAConstListStr" or the subclass's own).
  virtual std::string ClassName() const;

  Classes::TObjectList<TVEXAConstItem> Items{true};
};

// A string-coded list: codes and non-empty names are unique.
class TVEXAConstListStr : public TVEXAConstList {
 public:
  // Raises "<class name>: Const item already used (ID:<ID>, Name:<Name>)".
  void DuplicateCheck(const TVEXAConstItem& Item) override;
  TVEXAConstItemStr* AddItem(const std::string& ID, const std::string& Name);
  TVEXAConstItemStr* CopyItem(const TVEXAConstItemStr& Item) { return AddItem(Item.ID, Item.Name); }
  TVEXAConstItemStr* GetItem(int Index) const;
  // Empties both lists, then appends codes to Vals and names to Desc in item order.
  void FillList(Classes::TStrings* Vals, Classes::TStrings* Desc) const;
  void FillListNamesOnly(Classes::TStrings* Names) const;
  // "" when absent.
  std::string GetItemName(const std::string& ItemID) const;
  std::string GetItemID(const std::string& ItemName) const;
  TVEXAConstItemStr* GetItemByID(const std::string& ItemID) const;
  TVEXAConstItemStr* GetItemByName(const std::string& Name) const override;
  int GetItemIndexByID(const std::string& ItemID) const;
};

// An integer-coded list. Its duplicate check accepts everything.
class TVEXAConstListInt : public TVEXAConstList {
 public:
  TVEXAConstItemInt* GetItem(int Index) const;
  // Codes go to Vals as decimal text.
  void FillList(Classes::TStrings* Vals, Classes::TStrings* Desc) const;
  // "" when absent.
  std::string GetItemName(int32_t ItemID) const;
  // -1 when absent.
  int32_t GetItemID(const std::string& ItemName) const;
  TVEXAConstItemInt* GetItemByID(int32_t ItemID) const;
  TVEXAConstItemInt* GetItemByName(const std::string& Name) const override;
  int GetItemIndexByID(int32_t ItemID) const;
};

// Empty base of the older group objects; a unit keeps one in a unit variable from its
// initialization to its finalization.
class TVEXAConst {
 public:
  TVEXAConst() = default;
  virtual ~TVEXAConst() = default;
  TVEXAConst(const TVEXAConst&) = delete;
  TVEXAConst& operator=(const TVEXAConst&) = delete;
};

}  // namespace uVEXAConstHelper
