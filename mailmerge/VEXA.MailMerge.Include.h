#pragma once
// The mail merge model: the plug-in types through which merge types, value collections and their
// pages are found, the merge fields offered to a template's author and inserted into documents, the
// values resolved for them, the parameters criteria pages register, and the interfaces between the
// execution, the documents and the plug-ins.
//
// Ownership: every list below owns its elements; an item, inserted item or value owns its Options
// (and a value its stream). The constant lists belong to their group (see VEXA.ConstHelper).

#include "VEXAShared/RTL/Classes.h"
#include "VEXAShared/RTL/Interfaces.h"
#include "VEXAShared/VEXA.ConstHelper.h"
#include "plugins/uVEXAControls.h"
#include "plugins/uVEXAPlugInIntf.h"

#include <memory>
#include <string>

namespace VEXA::MailMerge::Include {

using Classes::TStringList;

// Plug-in item types. The IDs are stored in user data: never change them.
struct TVEXAMailMergePlugInTypeIDs {
  const std::string MailMergeType = "4FF57D9ED7B246FEBA552BA6210A8B32";
  const std::string ValueCollection = "5B9478411D0C4CB5B7FF5E00F139B0F9";
  const std::string Finish = "577CD584899B41DE8169788961508926";
  const std::string ItemOptionsUI = "69687308794C4A608CB2899C89DBC0B2";
  const std::string ValueCollectionUISingle = "D42B4057B07E4BC48DFC14C692D3753F";
  const std::string ValueCollectionUIMulti = "3AA2F6D3C14B4376999C7E3F71130045";
};

enum TVEXAMailMergeItemType { sitData, sitUser };

class TVEXAMailMergeItemTypes : public VEXA::ConstHelper::TVEXAConstItemTypedList<TVEXAMailMergeItemType> {
 public:
  TItem* User = nullptr;
  TItem* Data = nullptr;
  TItem* GetItemByStonglyTyped(TVEXAMailMergeItemType Value) const { return GetItemByTyped(Value); }

 protected:
  void DoInit() override;
};

class TVEXAMailMergeConsts : public VEXA::ConstHelper::TVEXAConsts {
 public:
  TVEXAMailMergeItemTypes* MailMergeItemTypes = nullptr;  // owned by the group
  const TVEXAMailMergePlugInTypeIDs& PlugInTypeIDs() const { return FPlugInTypeIDs; }

 protected:
  void DoInit() override;

 private:
  TVEXAMailMergePlugInTypeIDs FPlugInTypeIDs;
};

// Created on first use, freed by Finalization.
TVEXAMailMergeConsts* VEXAMailMergeConsts();
void Finalization();

// ---- Items offered, items inserted, values ----------------------------------------------------------

// The line break between the levels of a group path.
inline constexpr const char* GroupPathSeparator = "\r\n";

// A field offered to a template's author.
class TVEXAMailMergeItem {
 public:
  TVEXAMailMergeItem() = default;
  virtual ~TVEXAMailMergeItem() = default;
  TVEXAMailMergeItem(const TVEXAMailMergeItem&) = delete;
  TVEXAMailMergeItem& operator=(const TVEXAMailMergeItem&) = delete;

  std::string MailMergeItemID;
  TVEXAMailMergeItemType MailMergeItemType = sitData;
  std::string MailMergeItemName;
  std::string GroupName;                 // levels joined by GroupPathSeparator
  std::string MailMergeItemOptionsUIID;  // empty when the item has no options
  TStringList Options;                   // name=value
};

// One field inserted in a document.
class TVEXAMailMergeInsertedItem {
 public:
  TVEXAMailMergeInsertedItem() = default;
  virtual ~TVEXAMailMergeInsertedItem() = default;
  TVEXAMailMergeInsertedItem(const TVEXAMailMergeInsertedItem&) = delete;
  TVEXAMailMergeInsertedItem& operator=(const TVEXAMailMergeInsertedItem&) = delete;

  virtual void Assign(const TVEXAMailMergeInsertedItem& Source);

  int TmpRefID = 0;
  int GroupID = 0;
  int UniqueID = 0;
  std::string MailMergeItemID;
  TVEXAMailMergeItemType MailMergeItemType = sitData;
  TStringList Options;
};

enum TVEXAMailMergeValueType { vtText, vtRVF, vtJPG };

// An inserted item with its resolved value: text, or rich text / an image in the stream.
class TVEXAMailMergeValue : public TVEXAMailMergeInsertedItem {
 public:
  void Assign(const TVEXAMailMergeInsertedItem& Source) override;

  TVEXAMailMergeValueType ValueType = vtText;
  std::string StrValue;
  Classes::TMemoryStream& GetStream() { return FStream; }
  const Classes::TMemoryStream& GetStream() const { return FStream; }

 private:
  Classes::TMemoryStream FStream;
};

// ---- Owning lists ------------------------------------------------------------------------------------

template <class T>
class TVEXAMailMergeList {
 public:
  TVEXAMailMergeList() = default;
  virtual ~TVEXAMailMergeList() = default;
  TVEXAMailMergeList(const TVEXAMailMergeList&) = delete;
  TVEXAMailMergeList& operator=(const TVEXAMailMergeList&) = delete;

  int Count() const { return FList.Count(); }
  T* Items(int Index) const { return FList.Items(Index); }
  T* operator[](int Index) const { return FList.Items(Index); }
  // The list owns Item from then on.
  int Add(T* Item) { return FList.Add(Item); }
  void Insert(int Index, T* Item) { FList.Insert(Index, Item); }
  // Takes Item out without freeing it; the caller owns it then.
  T* Extract(T* Item) { return FList.Extract(Item); }
  T* First() const { return FList.First(); }
  T* Last() const { return FList.Last(); }
  int IndexOf(const T* Item) const { return FList.IndexOf(Item); }
  // Takes Item out and frees it.
  int Remove(T* Item) { return FList.Remove(Item); }
  void Delete(int Index) { FList.Delete(Index); }
  void Clear() { FList.Clear(); }
  auto begin() const { return FList.begin(); }
  auto end() const { return FList.end(); }

 private:
  Classes::TObjectList<T> FList{true};
};

class TVEXAMailMergeItemList : public TVEXAMailMergeList<TVEXAMailMergeItem> {
 public:
  TVEXAMailMergeItem* FindByItemID(const std::string& ItemID) const;
};

class TVEXAMailMergeInsertedItemList : public TVEXAMailMergeList<TVEXAMailMergeInsertedItem> {
 public:
  TVEXAMailMergeInsertedItem* FindByTmpRefID(int TmpRefID) const;
  TVEXAMailMergeInsertedItem* FindByUniqueID(int UniqueID) const;
};

// An expression inserted in a document: the items it reads and which token stands for which.
class TVEXAMailMergeInsertedExpression {
 public:
  int TmpRefID = 0;
  int UniqueID = 0;
  TVEXAMailMergeInsertedItemList Items;
  TStringList TokenToItems;
};

class TVEXAMailMergeInsertedExpressionList : public TVEXAMailMergeList<TVEXAMailMergeInsertedExpression> {
 public:
  TVEXAMailMergeInsertedExpression* FindByTmpRefID(int TmpRefID) const;
  TVEXAMailMergeInsertedExpression* FindByUniqueID(int UniqueID) const;
};

class TVEXAMailMergeValueList : public TVEXAMailMergeList<TVEXAMailMergeValue> {
 public:
  TVEXAMailMergeValue* FindByItemID(const std::string& ItemID) const;
  TVEXAMailMergeValue* FindByUniqueID(int UniqueID, int GroupID) const;
};

// A criteria parameter; subclasses carry the record chosen on the page.
class TVEXAMailMergeParam {
 public:
  explicit TVEXAMailMergeParam(std::string AParamID) : ParamID(std::move(AParamID)) {}
  virtual ~TVEXAMailMergeParam() = default;
  TVEXAMailMergeParam(const TVEXAMailMergeParam&) = delete;
  TVEXAMailMergeParam& operator=(const TVEXAMailMergeParam&) = delete;

  std::string ParamID;
};

class TVEXAMailMergeParamList : public TVEXAMailMergeList<TVEXAMailMergeParam> {
 public:
  TVEXAMailMergeParam* FindByID(const std::string& ParamID) const;
  // The parameter of that ID as a T, or nullptr when absent or of another class.
  template <class T>
  T* Find(const std::string& ParamID) const {
    return dynamic_cast<T*>(FindByID(ParamID));
  }
};

// A value the user types when the template is merged.
class TVEXAMailMergeUserVariable {
 public:
  std::string UserVariableID;
  std::string UserVariableName;
  std::string UserVariableDefaultValue;
  std::string UserVariableType;  // one letter, stored as written
  int OrderID = 0;
  TStringList UserVariableChoices;
};

class TVEXAMailMergeUserVariableList : public TVEXAMailMergeList<TVEXAMailMergeUserVariable> {
 public:
  TVEXAMailMergeUserVariable* FindByID(const std::string& UserVariableID) const;
};

// ---- Constant lists of merge fields -----------------------------------------------------------------

class TVEXAMailMergeConstItem : public VEXA::ConstHelper::TVEXAConstItem {
 public:
  TVEXAMailMergeConstItem(std::string aID, std::string aName, std::string aGroup, std::string aItemOptionsUIID)
      : TVEXAConstItem(std::move(aID), std::move(aName)),
        Group(std::move(aGroup)),
        ItemOptionsUIID(std::move(aItemOptionsUIID)) {}

  const std::string Group;
  const std::string ItemOptionsUIID;
};

class TVEXAMailMergeConstList : public VEXA::ConstHelper::TVEXAConstItemList {
 public:
  using TItem = TVEXAMailMergeConstItem;
  using TVEXAConstItemList::Add;
  TVEXAMailMergeConstItem* Add(const std::string& aID, const std::string& aName, const std::string& aGroup,
                               const std::string& aItemOptionsUIID = "");

  TVEXAMailMergeConstItem* GetItem(int Index) const {
    return dynamic_cast<TVEXAMailMergeConstItem*>(TVEXAConstItemList::GetItem(Index));
  }
  TVEXAMailMergeConstItem* GetItemByID(const std::string& ID) const {
    return dynamic_cast<TVEXAMailMergeConstItem*>(TVEXAConstItemList::GetItemByID(ID));
  }
  TVEXAMailMergeConstItem* GetItemByName(const std::string& Name) const {
    return dynamic_cast<TVEXAMailMergeConstItem*>(TVEXAConstItemList::GetItemByName(Name));
  }

  // Appends one data item per constant item, in list order.
  void FillMailMergeItemList(TVEXAMailMergeItemList& List) const;
  // True when any value's MailMergeItemID is the ID of one of our items.
  bool ValListContainsAnyItem(const TVEXAMailMergeValueList& ValList) const;
  // True when an item has the value's ID and, when AGroup is given, exactly that group path.
  bool IsValueInList(const TVEXAMailMergeValue& Value, const std::string& AGroup = "") const;
};

// ---- Plug-in descriptors ------------------------------------------------------------------------------

// A merge type.
class TVEXAMailMergePlugInItem : public uVEXAPlugInIntf::TVEXAPlugInItem {
 public:
  void Assign(const uVEXAPlugInIntf::TVEXAPlugInItem& Source) override;
  uVEXAPlugInIntf::TVEXAPlugInItem* Create() const override;

  bool IsMultiMerge = false;  // iterates over many records
};

// A value collection.
class TVEXAPlugInItemMailMergeValColl : public uVEXAPlugInIntf::TVEXAPlugInItem {
 public:
  void Assign(const uVEXAPlugInIntf::TVEXAPlugInItem& Source) override;
  uVEXAPlugInIntf::TVEXAPlugInItem* Create() const override;

  TStringList InheritedColls;  // IDs of the collections whose items this one answers too
};

// ---- Interfaces ---------------------------------------------------------------------------------------

class IVEXAPlugInItemMailMergeMultiIterator;
class IVEXAMailMergeExecuteFormCallback;

class IVEXAPlugInItemMailMergeTypeIntf : public virtual Interfaces::IInterface {
 public:
  static constexpr Interfaces::TGUID IID = Interfaces::MakeGUID("{7511847E-DF2E-4220-AC51-CF1AB80B65B4}");
  // Appends the IDs of the value collections the type uses, in the order they fill values.
  virtual void GetValColls(TStringList& ValCollIDs) = 0;
};

class IVEXAPlugInItemMailMergeValCollIntf : public virtual Interfaces::IInterface {
 public:
  static constexpr Interfaces::TGUID IID = Interfaces::MakeGUID("{C44130C7-DAAF-4006-9F8A-7A06E7D9E91E}");
  virtual void GetValItems(TVEXAMailMergeItemList& Items) = 0;
  virtual void GetValValues(TVEXAMailMergeValueList& Values, const TVEXAMailMergeParamList& Params) = 0;
};

class IVEXAPlugInItemMailMergeMultiIterator : public virtual Interfaces::IInterface {
 public:
  static constexpr Interfaces::TGUID IID = Interfaces::MakeGUID("{07E85871-DC31-42C3-A6C2-E9551F752DC6}");
  // Reads the records from the parameters; First then positions on the first and updates them.
  virtual void Initialize(TVEXAMailMergeParamList& Params) = 0;
  virtual void First() = 0;
  virtual void Next() = 0;
  virtual bool Eof() = 0;
  virtual int Count() = 0;
};

class IVEXAPlugInItemMailMergeCriteriaPanel : public virtual Interfaces::IInterface {
 public:
  static constexpr Interfaces::TGUID IID = Interfaces::MakeGUID("{0B2C0F2E-423F-47A3-89F3-EF2392864859}");
  virtual void NotifyParamsChanged(const TVEXAMailMergeParamList& Params) = 0;
  virtual void Expand() = 0;
  virtual void Collapse() = 0;
  virtual bool IsValid() = 0;
  virtual bool IsExpanded() = 0;
  virtual int AbsoluteBottom() = 0;
  virtual void Init(IVEXAMailMergeExecuteFormCallback* Callback, uVEXAControls::TWinControl* Parent) = 0;
};

class IVEXAPlugInItemMailMergeFinishPanel : public virtual Interfaces::IInterface {
 public:
  static constexpr Interfaces::TGUID IID = Interfaces::MakeGUID("{941CC15C-8E34-4A14-9A53-81EEAFA2501C}");
  virtual void Init(uVEXAControls::TWinControl* Parent, TVEXAMailMergeParamList* Params,
                    IVEXAMailMergeExecuteFormCallback* Callback) = 0;
  virtual void SetSelected(bool Value) = 0;
  virtual bool GetSelected() = 0;
  virtual void Execute() = 0;
  virtual void BeforeExecute() = 0;
  virtual bool CheckValidity() = 0;
};

class IVEXAPlugInItemMailMergeOptionsUI : public virtual Interfaces::IInterface {
 public:
  static constexpr Interfaces::TGUID IID = Interfaces::MakeGUID("{F603C545-D813-41E8-9092-9A2B822B5B49}");
  // True when the options were changed.
  virtual bool EditOptions(TVEXAMailMergeInsertedItem& Item) = 0;
};

class IVEXAMailMergeExecuteFormCallback : public virtual Interfaces::IInterface {
 public:
  static constexpr Interfaces::TGUID IID = Interfaces::MakeGUID("{40BDEB5B-C806-4A65-9722-0707440D9090}");
  virtual void ParamChanged(TVEXAMailMergeParam* Param) = 0;
  // The execution owns the parameter from then on.
  virtual void RegisterParam(TVEXAMailMergeParam* Param) = 0;
  virtual bool DoesParamExist(const std::string& ParamID) = 0;
  virtual void ExpandChanged(IVEXAPlugInItemMailMergeCriteriaPanel* Panel) = 0;
  virtual void CloseExecuteForm() = 0;
  virtual void RenderMerge() = 0;
  virtual bool IsMultiMailMerge() = 0;
  virtual IVEXAPlugInItemMailMergeMultiIterator* MultiIterator() = 0;
  virtual void PrintMailMerge() = 0;
  virtual void GetTiff(Classes::TStream& Stream) = 0;
  virtual void GetAllInfo(Classes::TStream& Stream) = 0;
};

class IVEXAMailMergeEditorCallback : public virtual Interfaces::IInterface {
 public:
  static constexpr Interfaces::TGUID IID = Interfaces::MakeGUID("{A992D558-AE9F-4893-8664-6E4A87701499}");
  virtual void OptionsModified() = 0;
  virtual int GetNextID() = 0;
};

class IVEXAMailMergeUserVariable : public virtual Interfaces::IInterface {
 public:
  static constexpr Interfaces::TGUID IID = Interfaces::MakeGUID("{17BF5151-852A-4247-9D50-B868BC8D7B2E}");
  // Appends a copy of every user variable of the template.
  virtual void AddToUserVariables(TVEXAMailMergeUserVariableList& Variables) = 0;
  // False when the template has no variable of that ID.
  virtual bool GetUserVariableInfo(const std::string& UserVariableID, std::string& Name,
                                   std::string& DefaultValue) = 0;
};

class IVEXAMailMergeSupport : public virtual Interfaces::IInterface {
 public:
  static constexpr Interfaces::TGUID IID = Interfaces::MakeGUID("{6BB54D48-A83C-4DB5-83CB-2B09F9A7ADCC}");
  // Offers the fields a template author may insert.
  virtual void AddMMItems(const TVEXAMailMergeItemList& Items) = 0;
  // Appends one value per field the document holds.
  virtual void GetValuesNeeded(TVEXAMailMergeValueList& Values) = 0;
  // Replaces the document's fields by the values.
  virtual void MergeValues(const TVEXAMailMergeValueList& Values) = 0;
  virtual std::string GetOptions() = 0;
  virtual void SetOptions(const std::string& Options) = 0;
  virtual void SetMailMergeMode(bool Value) = 0;
  // The merged document (its own format) and its printable form (PDF).
  virtual void SaveMergedToStreams(Classes::TStream& Document, Classes::TStream& Printable) = 0;
  // The merged document's first page as an image (PNG).
  virtual void SaveMergedTiffToStream(Classes::TStream& Stream) = 0;
};

class IVEXAMailMergeItemRenderCallback : public virtual Interfaces::IInterface {
 public:
  static constexpr Interfaces::TGUID IID = Interfaces::MakeGUID("{D97E55F7-C1C3-45F0-818B-BBCC5D31736D}");
  virtual void InsertMailMergeItem(const TVEXAMailMergeInsertedItem& Item) = 0;
};

}  // namespace VEXA::MailMerge::Include
