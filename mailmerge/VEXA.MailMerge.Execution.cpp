/*
 * Runs a mail-merge template for a host without widgets. SetMailMergeID reads the template,
 * resolves its merge type to a plug-in item, and builds the criteria pages, which register their
 * parameters back through the callback methods (RegisterParam, ParamChanged). CheckPanelsValidity
 * then stops the merge if a needed page has no valid parameter. RenderMerge loads a fresh ODT
 * document, collects values from the merge type's value collections and the user variables, and
 * merges them in. MergeToPDF and MergeToODT call these steps in that order, rendering once per
 * record for a multi-record merge. Plug-in items come through one of two adapters: a module
 * interface or the application's plug-in manager.
 */
#include "mailmerge/VEXA.MailMerge.Execution.h"

#include "mailmerge/VEXA.MailMerge.ODT.h"
#include "mailmerge/VEXA.MailMerge.Resources.h"

#include "plugins/uVEXAPlugInManager.h"
#if ZOR_MAILMERGE_PDF
#include "printing/VEXA.Printing.h"
#endif

#include <fmt/format.h>

namespace VEXA::MailMerge::Execution {

using namespace Include;
namespace R = VEXA::MailMerge::Resources;

// ---- Plug-in sources ----------------------------------------------------------------------------------------

void TVEXAMailMergePlugInsIntf::GetItems(const std::string& ItemTypeID, TVEXAPlugInItemList& Items) {
  uVEXAPlugInIntf::TVEXAPlugInGroupList Groups(true);
  // The interface fills a group list too, but only Items is kept, and Groups is discarded at
  // return.
  FIntf.GetItems(ItemTypeID, Groups, Items, "", "");
}

TVEXAPlugInItemIntfPtr TVEXAMailMergePlugInsIntf::CreateInstance(const TVEXAPlugInItem& Item) {
  return FIntf.CreateInstance(Item.ItemTypeID, Item.Index, Item.CustomStrData);
}

void TVEXAMailMergePlugInsManager::GetItems(const std::string& ItemTypeID, TVEXAPlugInItemList& Items) {
  uVEXAPlugInIntf::TVEXAPlugInGroupList Groups(false);
  TVEXAPlugInItemList Cached(false);
  // The manager fills Cached with its own items. Each one is copied with Create and Assign, so
  // Items receives separate objects of the same class rather than the manager's.
  FManager.LoadItems(ItemTypeID, Groups, Cached);
  for (TVEXAPlugInItem* Item : Cached) {
    TVEXAPlugInItem* Copy = Item->Create();
    Copy->Assign(*Item);
    Items.Add(Copy);
  }
}

TVEXAPlugInItemIntfPtr TVEXAMailMergePlugInsManager::CreateInstance(const TVEXAPlugInItem& Item) {
  return FManager.CreateInstance(Item);
}

// ---- Execution ---------------------------------------------------------------------------------------------------

TVEXAMailMergeExecution::TVEXAMailMergeExecution(TVEXAMailMergePlugIns& PlugIns) : FPlugIns(PlugIns) {}

TVEXAMailMergeExecution::~TVEXAMailMergeExecution() {
  // Pages and collections may come from a module: release them before anything they point to.
  FDocument = nullptr;
  FValColls.clear();
  FMultiIterator = nullptr;
  FPanels.clear();
}

void* TVEXAMailMergeExecution::GetInterface(const Interfaces::TGUID& IID) {
  if (IID == IVEXAMailMergeExecuteFormCallback::IID) return static_cast<IVEXAMailMergeExecuteFormCallback*>(this);
  return TVEXAInterfacedObjectNoRef::GetInterface(IID);
}

// Replaces the template and everything derived from it. Value collections are reset because a new
// merge type may use different ones, and the pages and parameters are rebuilt in
// GetCriteriaPanels.
void TVEXAMailMergeExecution::SetMailMergeID(const std::string& MailMergeID) {
  uMailMergeData::TdatMailMergeData Data;
  FTemplate = Data.ReadTemplate(MailMergeID);
  const auto& IDs = VEXAMailMergeConsts()->PlugInTypeIDs();
  TVEXAPlugInItemList Types(true);
  FPlugIns.GetItems(IDs.MailMergeType, Types);
  // Plug-in items are looked up by the template's numeric merge type written as a string.
  TVEXAPlugInItem* Found = Types.FindItem(std::to_string(FTemplate->MailMergeType));
  if (Found == nullptr) throw SysUtils::Exception(R::_sCouldNotFindPlugInItem);
  auto* TypeItem = dynamic_cast<TVEXAMailMergePlugInItem*>(Found);
  if (TypeItem == nullptr) throw SysUtils::Exception(R::_sPlugInItemNotMailMerge + Found->Title);
  // Extract takes the found item out of Types, so FTypeItem alone holds it once Types goes out of
  // scope.
  FTypeItem.reset(Types.Extract(Found));
  FIsMultiMerge = TypeItem->IsMultiMerge;
  FValColls.clear();
  FValCollsReady = false;
  GetCriteriaPanels();
}

void TVEXAMailMergeExecution::GetCriteriaPanels() {
  FMultiIterator = nullptr;
  FPanels.clear();
  FParams.Clear();
  const auto& IDs = VEXAMailMergeConsts()->PlugInTypeIDs();
  TVEXAPlugInItemList Items(true);
  // The merge type's IsMultiMerge flag selects whether single-record or multi-record criteria
  // pages are loaded.
  FPlugIns.GetItems(FIsMultiMerge ? IDs.ValueCollectionUIMulti : IDs.ValueCollectionUISingle, Items);
  for (TVEXAPlugInItem* Item : Items) {
    TVEXAPlugInItemIntfPtr Instance = FPlugIns.CreateInstance(*Item);
    auto Panel = Instance.As<IVEXAPlugInItemMailMergeCriteriaPanel>();
    // Instances that are not criteria pages are skipped.
    if (!Panel) continue;
    if (auto Iterator = Instance.As<IVEXAPlugInItemMailMergeMultiIterator>()) {
      // A merge can have only one page that iterates records; a second one raises.
      if (FMultiIterator) throw SysUtils::Exception(R::_sOnlyOneMultiIterator);
      FMultiIterator = Iterator;
    }
    Panel->Init(this, nullptr);
    FPanels.push_back(Panel);
  }
  // Inputs are handed out only after every page has run Init, so the ParamChanged notifications
  // raised while parameters are provided reach all pages.
  for (auto& Panel : FPanels)
    if (auto Provider = Interfaces::TIntfPtr<IVEXAPlugInItemMailMergeCriteriaPanel>(Panel).As<IVEXAMailMergeParamProvider>())
      Provider->ProvideParams(FInputs);
  if (!FPanels.empty()) FPanels.front()->Expand();
  NotifyPanelsOfParamsChanged();
}

void TVEXAMailMergeExecution::NotifyPanelsOfParamsChanged() {
  for (auto& Panel : FPanels) Panel->NotifyParamsChanged(FParams);
}

void TVEXAMailMergeExecution::ParamChanged(TVEXAMailMergeParam*) {
  NotifyPanelsOfParamsChanged();
}

// Takes ownership of Param. An existing parameter with the same ID is removed first, so the list
// holds at most one per ID. Owned keeps Param freed if the lookup or removal throws.
void TVEXAMailMergeExecution::RegisterParam(TVEXAMailMergeParam* Param) {
  std::unique_ptr<TVEXAMailMergeParam> Owned(Param);
  if (TVEXAMailMergeParam* Old = FParams.FindByID(Param->ParamID)) FParams.Remove(Old);
  FParams.Add(Owned.release());
}

bool TVEXAMailMergeExecution::DoesParamExist(const std::string& ParamID) {
  return FParams.FindByID(ParamID) != nullptr;
}

// Each call loads a new document from the template's stored bytes. Only an ODT template with a
// non-empty body can be merged.
Interfaces::TIntfPtr<IVEXAMailMergeSupport> TVEXAMailMergeExecution::NewDocument() {
  if (!FTemplate) throw SysUtils::Exception(R::_sCurrEditorNotDefined);
  if (FTemplate->ObjType != ODT::ODTObjectType || FTemplate->Document.empty())
    throw SysUtils::Exception(R::_sObjectDoesNotSupportMailMerge);
  auto* Doc = new ODT::TVEXAMailMergeODTDocument();
  // The document is wrapped before loading, so an exception from LoadFromBytes leaves it owned by
  // Support.
  Interfaces::TIntfPtr<IVEXAMailMergeSupport> Support(Doc);
  Doc->LoadFromBytes(FTemplate->Document);
  return Support;
}

// Only pages that provide parameters are checked. For example, an invalid page whose collection
// offers fields that the document never uses is allowed, while one whose collection supplies any
// sitData value in the document raises with the page caption and input name.
void TVEXAMailMergeExecution::CheckPanelsValidity() {
  TVEXAMailMergeValueList Values;
  NewDocument()->GetValuesNeeded(Values);
  TVEXAPlugInItemList Colls(true);
  FPlugIns.GetItems(VEXAMailMergeConsts()->PlugInTypeIDs().ValueCollection, Colls);
  for (auto& Panel : FPanels) {
    auto Provider = Interfaces::TIntfPtr<IVEXAPlugInItemMailMergeCriteriaPanel>(Panel).As<IVEXAMailMergeParamProvider>();
    if (!Provider || Panel->IsValid()) continue;
    // A page whose collection the document does not use may stay empty; a page without a
    // collection of its own (the iterating page) is always needed.
    bool Needed = true;
    if (TVEXAPlugInItem* Item = Colls.FindItem(Provider->ValCollID())) {
      TVEXAMailMergeItemList CollItems;
      // Needed becomes false even when the instance is not a value collection; in that case
      // CollItems stays empty and nothing sets it back to true.
      if (auto VC = FPlugIns.CreateInstance(*Item).As<IVEXAPlugInItemMailMergeValCollIntf>()) VC->GetValItems(CollItems);
      Needed = false;
      for (const TVEXAMailMergeValue* V : Values)
        if (V->MailMergeItemType == sitData && CollItems.FindByItemID(V->MailMergeItemID) != nullptr) Needed = true;
    }
    if (Needed)
      throw SysUtils::Exception(fmt::format(fmt::runtime(R::_sMMPageNoValue), Provider->PageCaption(),
                                            Provider->InputName()));
  }
}

void TVEXAMailMergeExecution::FillUserValues(TVEXAMailMergeValueList& Values) {
  // Each variable starts from its default; the host's input (by name, or by ID) replaces it.
  for (TVEXAMailMergeValue* Value : Values) {
    if (Value->MailMergeItemType != sitUser) continue;
    const TVEXAMailMergeUserVariable* Variable = FTemplate->UserVariables.FindByID(Value->MailMergeItemID);
    // A field whose variable was deleted from the template since prints empty.
    if (Variable == nullptr) {
      Value->StrValue.clear();
      continue;
    }
    Value->StrValue = Variable->UserVariableDefaultValue;
    // The input keyed by the variable's name takes precedence over one keyed by its ID. For
    // example, with a default of Hi, "Greeting=Hello" gives Hello, and without either input the
    // value stays Hi.
    if (FInputs.IndexOfName(Variable->UserVariableName) >= 0)
      Value->StrValue = FInputs.Values(Variable->UserVariableName);
    else if (FInputs.IndexOfName(Variable->UserVariableID) >= 0)
      Value->StrValue = FInputs.Values(Variable->UserVariableID);
  }
}

// Requires SetMailMergeID first. The values are fetched again with the current parameters on every
// call, so each record of a multi-record merge gets its own data.
void TVEXAMailMergeExecution::RenderMerge() {
  if (!FTypeItem) throw SysUtils::Exception(R::_sCurrEditorNotDefined);
  Interfaces::TIntfPtr<IVEXAMailMergeSupport> Doc = NewDocument();
  Doc->SetMailMergeMode(true);
  TVEXAMailMergeValueList Values;
  Doc->GetValuesNeeded(Values);
  // The merge type's collections are created on the first render only and reused for later
  // records.
  if (!FValCollsReady) {
    auto Type = FPlugIns.CreateInstance(*FTypeItem).As<IVEXAPlugInItemMailMergeTypeIntf>();
    if (!Type) throw SysUtils::Exception(R::_sObjectDoesNotSupportParamColl);
    Classes::TStringList CollIDs;
    Type->GetValColls(CollIDs);
    TVEXAPlugInItemList Colls(true);
    FPlugIns.GetItems(VEXAMailMergeConsts()->PlugInTypeIDs().ValueCollection, Colls);
    for (const std::string& ID : CollIDs) {
      TVEXAPlugInItem* Item = Colls.FindItem(ID);
      if (Item == nullptr) continue;  // a collection that is not registered gives no values
      if (auto VC = FPlugIns.CreateInstance(*Item).As<IVEXAPlugInItemMailMergeValCollIntf>()) FValColls.push_back(VC);
    }
    FValCollsReady = true;
  }
  for (auto& VC : FValColls) VC->GetValValues(Values, FParams);
  FillUserValues(Values);
  Doc->MergeValues(Values);
  // Template options are applied only when the template has any.
  if (!FTemplate->Options.empty()) Doc->SetOptions(FTemplate->Options);
  // The merged document is kept for CurrentDocument, GetTiff and GetAllInfo.
  FDocument = Doc;
}

#if ZOR_MAILMERGE_PDF
int TVEXAMailMergeExecution::MergeToPDF(const std::string& FileName, const TMailMergeProgress& Progress) {
  // Validity is checked before the file is opened, so a missing parameter stops the merge before
  // any page is written.
  CheckPanelsValidity();
  VEXA::Printing::TPdfWriter Writer(FileName);
  auto AddDocument = [&] {
    RenderMerge();
    auto* Doc = dynamic_cast<ODT::TVEXAMailMergeODTDocument*>(FDocument.get());
    for (const auto& Page : Doc->RenderPages()) Writer.AddPage(*Page);
    FDocument = nullptr;  // one record's document at a time, however many records there are
  };
  if (FIsMultiMerge) {
    if (!FMultiIterator) throw SysUtils::Exception(R::_sCurrEditorNotDefined);
    FMultiIterator->Initialize(FParams);
    // Count is read after Initialize, and Position counts from 1, so the last record reports Count
    // of Count.
    int Count = FMultiIterator->Count(), Position = 0;
    for (FMultiIterator->First(); !FMultiIterator->Eof(); FMultiIterator->Next()) {
      AddDocument();
      if (Progress) Progress(++Position, Count);
    }
  } else {
    AddDocument();
  }
  // The returned count covers the pages of every record's document.
  Writer.Close();
  return Writer.PageCount();
}
#else
int TVEXAMailMergeExecution::MergeToPDF(const std::string&, const TMailMergeProgress&) {
  throw SysUtils::Exception("PDF output is not part of this build: write an .odt file");
}
#endif

void TVEXAMailMergeExecution::MergeToODT(const std::string& FileName) {
  CheckPanelsValidity();
  // An ODT file holds a single merged document, so a multi-record merge is refused here.
  if (FIsMultiMerge) throw SysUtils::Exception("A merge of many records is written as PDF");
  RenderMerge();
  Classes::TStringStream S(dynamic_cast<ODT::TVEXAMailMergeODTDocument*>(FDocument.get())->SaveToBytes());
  S.SaveToFile(FileName);
}

void TVEXAMailMergeExecution::GetTiff(Classes::TStream& Stream) {
  // Renders on demand only when no document is current. After MergeToPDF has cleared it, this
  // renders again for the current parameters.
  if (!FDocument) RenderMerge();
  FDocument->SaveMergedTiffToStream(Stream);
}

void TVEXAMailMergeExecution::GetAllInfo(Classes::TStream& Stream) {
  if (!FDocument) RenderMerge();
  Classes::TMemoryStream Printable;
  FDocument->SaveMergedToStreams(Stream, Printable);
}

}  // namespace VEXA::MailMerge::Execution
