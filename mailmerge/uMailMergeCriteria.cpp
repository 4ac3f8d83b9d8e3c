/*
 * Implements the criteria pages that have no widgets. Each page reads its record from the host's
 * named inputs, builds a merge parameter and passes it to the execution callback stored by Init.
 * It later learns through NotifyParamsChanged whether a parameter with its ID exists. One
 * TRecordPage template covers the five single-record pages by writing a positive integer into a
 * chosen member of the parameter type. TMailMergeDataMiningPage also walks patients for
 * multi-record merges: Initialize loads them, and First and Next rewrite the single-patient
 * parameter. Register adds all six pages with rising order numbers.
 */
#include "mailmerge/uMailMergeCriteria.h"

#include "mailmerge/VEXA.MailMerge.Resources.h"

#include "VEXAShared/RTL/SysUtils.h"
#include "server/uVEXADatabaseAbstractLayer.h"

namespace uMailMergeCriteria {

using namespace Include;
using namespace uMailMergeShared;
namespace R = VEXA::MailMerge::Resources;

namespace {

// The text is trimmed before parsing, and zero, negative or non-numeric input fails. For example,
// " 42 " gives 42 and true, while "0" gives false.
bool PositiveInt(const std::string& S, int& V) {
  return SysUtils::TryStrToInt(SysUtils::Trim(S), V) && V > 0;
}

// A page for one record of one value collection, chosen by its integer ID.
template <class TParam, int TParam::*Field>
class TRecordPage : public TMailMergeCriteriaPage {
 public:
  TRecordPage(std::string Caption, std::string Input, std::string ParamIDValue, std::string CollID)
      : FCaption(std::move(Caption)), FInput(std::move(Input)), FParamID(std::move(ParamIDValue)),
        FCollID(std::move(CollID)) {}
  std::string PageCaption() override { return FCaption; }
  std::string ValCollID() override { return FCollID; }
  std::string InputName() override { return FInput; }

 protected:
  std::string ParamID() override { return FParamID; }
  // Field is a pointer to member fixed at compile time, so one template fills PatientID,
  // ReferFromDocID and the other ID members. A null return for bad input makes ProvideParams
  // register nothing.
  TVEXAMailMergeParam* MakeParam(const std::string& Input) override {
    int ID = 0;
    if (!PositiveInt(Input, ID)) return nullptr;
    auto* P = new TParam();
    P->*Field = ID;
    return P;
  }

 private:
  std::string FCaption, FInput, FParamID, FCollID;
};

}  // namespace

// Casting this to each base returns the pointer adjusted to that base's subobject under multiple
// inheritance. Any other interface falls through to TInterfacedObject.
void* TMailMergeCriteriaPage::GetInterface(const Interfaces::TGUID& IID) {
  if (IID == uVEXAPlugInIntf::IVEXAPlugInItemIntf::IID) return static_cast<uVEXAPlugInIntf::IVEXAPlugInItemIntf*>(this);
  if (IID == IVEXAPlugInItemMailMergeCriteriaPanel::IID)
    return static_cast<IVEXAPlugInItemMailMergeCriteriaPanel*>(this);
  if (IID == Execution::IVEXAMailMergeParamProvider::IID)
    return static_cast<Execution::IVEXAMailMergeParamProvider*>(this);
  return TInterfacedObject::GetInterface(IID);
}

// Only the callback is kept; the parent control is not used.
void TMailMergeCriteriaPage::Init(IVEXAMailMergeExecuteFormCallback* Callback, uVEXAControls::TWinControl*) {
  FCallback = Callback;
}

void TMailMergeCriteriaPage::NotifyParamsChanged(const TVEXAMailMergeParamList& Params) {
  // The page is valid once a parameter with its ID is in the execution's list, whoever added it.
  FValid = Params.FindByID(ParamID()) != nullptr;
}

void TMailMergeCriteriaPage::ProvideParams(const Classes::TStringList& Inputs) {
  // Nothing happens before Init, or when this page's input name is absent. An input that is
  // present but blank still reaches MakeParam, which refuses it.
  if (FCallback == nullptr || Inputs.IndexOfName(InputName()) < 0) return;
  TVEXAMailMergeParam* Param = MakeParam(Inputs.Values(InputName()));
  if (Param == nullptr) return;
  // The parameter is registered before the change is reported, so the callback already knows it
  // when ParamChanged arrives.
  FCallback->RegisterParam(Param);
  FCallback->ParamChanged(Param);
}

// ---- Stored patient search --------------------------------------------------------------------------------------

std::vector<int> DataMiningPatients(const std::string& DataMiningID) {
  // Returns the search's patient IDs sorted by PatientID, or an empty vector when the search has
  // none. The search ID is bound as a query parameter.
  uVEXADatabaseAbstractLayer::TVEXAAbstractQuery Q("qryMMDataMining");
  Q.SetSQLText("SELECT PatientID FROM DatMinRS\r\nWHERE DataMiningID = :DataMiningID\r\nORDER BY PatientID");
  Q.ParamByName("DataMiningID")->SetAsString(DataMiningID);
  Q.Open();
  std::vector<int> Out;
  for (Q.First(); !Q.Eof(); Q.Next()) Out.push_back(Q.FieldByName("PatientID")->AsInteger());
  return Out;
}

void* TMailMergeDataMiningPage::GetInterface(const Interfaces::TGUID& IID) {
  // Adds the multi-record iterator interface on top of the three base interfaces.
  if (IID == IVEXAPlugInItemMailMergeMultiIterator::IID) return static_cast<IVEXAPlugInItemMailMergeMultiIterator*>(this);
  return TMailMergeCriteriaPage::GetInterface(IID);
}

std::string TMailMergeDataMiningPage::PageCaption() {
  return R::_sMMPagePatients;
}

std::string TMailMergeDataMiningPage::ParamID() {
  return MailMergeSharedConsts()->Params->DataMiningID;
}

// The search ID stays as trimmed text; only empty or blank input is refused.
TVEXAMailMergeParam* TMailMergeDataMiningPage::MakeParam(const std::string& Input) {
  std::string ID = SysUtils::Trim(Input);
  if (ID.empty()) return nullptr;
  auto* P = new TMailMergeParamMultiplePatients();
  P->DataMiningID = ID;
  return P;
}

void TMailMergeDataMiningPage::ProvideParams(const Classes::TStringList& Inputs) {
  TMailMergeCriteriaPage::ProvideParams(Inputs);
  // The base call has already registered a search if DataMiningID is among the inputs. Only when
  // it is absent does a positive PatientID input register a single patient, so a search wins over
  // a patient. For example, PatientID=7 with no DataMiningID registers patient 7.
  int ID = 0;
  if (FCallback == nullptr || Inputs.IndexOfName(InputName()) >= 0 || !PositiveInt(Inputs.Values("PatientID"), ID))
    return;
  auto* Patient = new TMailMergeParamSinglePatient();
  Patient->PatientID = ID;
  FCallback->RegisterParam(Patient);
  FCallback->ParamChanged(Patient);
}

void TMailMergeDataMiningPage::NotifyParamsChanged(const TVEXAMailMergeParamList& Params) {
  // Either a search or a single patient makes the page valid, matching the two sources that
  // Initialize reads.
  FHasRecords = Params.FindByID(ParamID()) != nullptr ||
                Params.FindByID(MailMergeSharedConsts()->Params->PatientID) != nullptr;
}

// Keeps the execution's list for SetPatientParam. The patient list becomes the search's patients
// if a search is registered, otherwise the single patient, otherwise nothing. The cursor is reset,
// but no parameter is set until First.
void TMailMergeDataMiningPage::Initialize(TVEXAMailMergeParamList& Params) {
  FParams = &Params;
  FPatients.clear();
  if (auto* Search = Params.Find<TMailMergeParamMultiplePatients>(ParamID()))
    FPatients = DataMiningPatients(Search->DataMiningID);
  else if (auto* One = Params.Find<TMailMergeParamSinglePatient>(MailMergeSharedConsts()->Params->PatientID))
    FPatients.push_back(One->PatientID);
  FPosition = 0;
}

void TMailMergeDataMiningPage::SetPatientParam() {
  // Returns past the end or before Initialize. Otherwise it reuses the single-patient parameter,
  // or adds one to the list, and overwrites its ID, so each record sees one patient parameter
  // holding the current patient.
  if (FParams == nullptr || Eof()) return;
  const std::string& ID = MailMergeSharedConsts()->Params->PatientID;
  auto* Patient = FParams->Find<TMailMergeParamSinglePatient>(ID);
  if (Patient == nullptr) {
    Patient = new TMailMergeParamSinglePatient();
    FParams->Add(Patient);
  }
  Patient->PatientID = FPatients[static_cast<size_t>(FPosition)];
}

void TMailMergeDataMiningPage::First() {
  FPosition = 0;
  SetPatientParam();
}

void TMailMergeDataMiningPage::Next() {
  // Once the cursor passes the end, Eof is true and the parameter keeps the last patient's ID.
  ++FPosition;
  SetPatientParam();
}

// ---- Registration ------------------------------------------------------------------------------------------------

void Register(uVEXAPlugInClientHelper::TVEXAPlugInClientHelper& Helper) {
  const auto& IDs = VEXAMailMergeConsts()->PlugInTypeIDs();
  auto& Shared = *MailMergeSharedConsts();
  const auto& P = *Shared.Params;
  const auto& C = *Shared.ValColls;
  // Order counts across all Add calls, so the six pages get OrderIDs 1 to 6 in the order they are
  // added.
  int Order = 0;
  auto Add = [&](const std::string& Type, const std::string& Index, const std::string& Title,
                 uVEXAPlugInIntf::TVEXAPlugInClientHelperItemFactory Factory) {
    auto* Item = new uVEXAPlugInIntf::TVEXAPlugInItem();
    Item->ItemTypeID = Type;
    Item->Index = Index;
    Item->Title = Title;
    Item->OrderID = ++Order;
    Helper.AddPlugInItem(Item, std::move(Factory));
  };
  // Wraps a new page in the plug-in item pointer through its IVEXAPlugInItemIntf base.
  auto Page = [](auto* Obj) {
    return uVEXAPlugInIntf::TVEXAPlugInItemIntfPtr(static_cast<uVEXAPlugInIntf::IVEXAPlugInItemIntf*>(Obj));
  };
  // The pages carry their texts with them: an instance may outlive the shared constants' reads.
  const std::string PatientParam = P.PatientID, PatientColl = C.Patient->ID();
  // Each factory captures its strings by value and builds a new page on every call. The input name
  // given here is the key that ProvideParams looks up.
  Add(IDs.ValueCollectionUISingle, P.PatientID, R::_sMMPagePatient, [=] {
    return Page(new TRecordPage<TMailMergeParamSinglePatient, &TMailMergeParamSinglePatient::PatientID>(
        R::_sMMPagePatient, "PatientID", PatientParam, PatientColl));
  });
  const std::string ReferFromParam = P.ReferFromID, ReferFromColl = C.ReferFrom->ID();
  Add(IDs.ValueCollectionUISingle, P.ReferFromID, R::_sMMPageReferredBy, [=] {
    return Page(new TRecordPage<TMailMergeParamReferFromDoc, &TMailMergeParamReferFromDoc::ReferFromDocID>(
        R::_sMMPageReferredBy, "ReferFromID", ReferFromParam, ReferFromColl));
  });
  const std::string ReferToParam = P.ReferToID, ReferToColl = C.ReferTo->ID();
  Add(IDs.ValueCollectionUISingle, P.ReferToID, R::_sMMPageReferredTo, [=] {
    return Page(new TRecordPage<TMailMergeParamReferToDoc, &TMailMergeParamReferToDoc::ReferToDocID>(
        R::_sMMPageReferredTo, "ReferToID", ReferToParam, ReferToColl));
  });
  const std::string ProviderParam = P.RenderingProviderID, ProviderColl = C.Provider->ID();
  Add(IDs.ValueCollectionUISingle, P.RenderingProviderID, R::_sMMPageRenderingProvider, [=] {
    return Page(new TRecordPage<TMailMergeParamRenderingProv, &TMailMergeParamRenderingProv::RenderingProvID>(
        R::_sMMPageRenderingProvider, "RenderingProviderID", ProviderParam, ProviderColl));
  });
  const std::string LocationParam = P.LocationID, LocationColl = C.Location->ID();
  Add(IDs.ValueCollectionUISingle, P.LocationID, R::_sMMPageLocation, [=] {
    return Page(new TRecordPage<TMailMergeParamLocation, &TMailMergeParamLocation::LocationID>(
        R::_sMMPageLocation, "LocationID", LocationParam, LocationColl));
  });
  // The multi-record page needs no captured strings: its caption, input name and parameter ID come
  // from its own overrides.
  Add(IDs.ValueCollectionUIMulti, P.DataMiningID, R::_sMMPagePatients, [=] { return Page(new TMailMergeDataMiningPage()); });
}

}  // namespace uMailMergeCriteria
