/*
 * Implements the plug-in side of the mail merge. It holds formatting rules for zip codes,
 * salutations, ages and insurance order, plus one value-collection class per shared collection
 * that fills requested merge values from database lookups. It also has the two merge types, which
 * list the collections they offer, and Register/Unregister, which publish all of them to a plug-in
 * client helper. A merge hands GetValValues a list of values and parameters; a collection ignores
 * the list unless it holds one of its fields, otherwise its Fill finds its parameter, reads only
 * the rows the requested fields need and writes each matched value. Field identity is decided by
 * pointer comparison against the shared constants.
 */
#include "mailmerge/uMailMergeValColls.h"

#include "mailmerge/VEXA.MailMerge.Resources.h"
#include "mailmerge/uMailMergeLookups.h"

#include "VEXAShared/RTL/DateUtils.h"
#include "VEXAShared/RTL/SysUtils.h"
#include "VEXAShared/VEXA.FormatSettings.h"
#include "plugins/uVEXAPlugInManager.h"

#include <map>
#include <optional>

namespace uMailMergeValColls {

using namespace Include;
using namespace uMailMergeShared;
namespace R = VEXA::MailMerge::Resources;
using VEXA::FormatSettings::VEXAFormatSettings;
using uMailMergeLookups::TRow;

namespace {

// Set by Register and cleared by Unregister; AddFurtherValColls asks it for value collections only
// when no plug-in manager exists.
uVEXAPlugInClientHelper::TVEXAPlugInClientHelper* RegisteredWith = nullptr;  // not owned

// Builds the shared constants group on first call.
TMailMergeSharedValColls& ValColls() {
  return *MailMergeSharedConsts()->ValColls;
}

// The field of List that Value stands for, or nullptr when the value is another collection's.
const TVEXAMailMergeConstItem* FieldOf(const TVEXAMailMergeConstList& List, const TVEXAMailMergeValue& Value) {
  // Only values of type sitData name a field; any other value is skipped even when its item ID
  // matches.
  if (Value.MailMergeItemType != sitData) return nullptr;
  return List.GetItemByID(Value.MailMergeItemID);
}

std::string Phone(const std::string& Number) {
  return VEXAFormatSettings::FormatPhoneNumber(Number);
}

std::string DateText(const TRow& Row, const char* Column) {
  // A null column gives empty text rather than a formatted zero date.
  if (Row.IsNull(Column)) return "";
  return VEXAFormatSettings::FormatDate(Row.AsDateTime(Column));
}

// Marked noreturn, so callers go on to dereference Param right after their null check.
[[noreturn]] void ParamNotFound(const char* Message) {
  throw SysUtils::Exception(Message);
}

}  // namespace

// ---- Rules ------------------------------------------------------------------------------------------------------

std::string MailMergeZipcode(const std::string& Zip) {
  // Dashes are stripped first, so "12345-6789" and "123456789" both end as nine digits.
  std::string S;
  for (char C : Zip)
    if (C != '-') S += C;
  // Nine digits become ZIP+4: "123456789" gives "12345-6789".
  if (S.size() == 9) return S.substr(0, 5) + "-" + S.substr(5);
  // Any other length keeps at most the first five characters: "1234567" gives "12345", "123" stays
  // "123" and "" stays "".
  return S.substr(0, std::min<size_t>(5, S.size()));
}

std::string MailMergeSalutation(const std::string& Sex) {
  // Exact, case-sensitive match; any other code, including lowercase, gives an empty salutation.
  if (Sex == "M") return "Mr.";
  if (Sex == "F") return "Ms.";
  return "";
}

std::string MailMergeAge(System::TDateTime BirthDate, System::TDateTime Today) {
  // A missing birth date is 0 (the calendar's day 0): an age counted from it is meaningless.
  if (BirthDate == 0) return "";
  // A birth date after today yields "0" rather than a negative age.
  if (BirthDate > Today) return "0";
  // Whole years between today and the birth date, as text.
  return std::to_string(DateUtils::YearsBetween(Today, BirthDate));
}

int MailMergeInsuranceOrder(const TVEXAMailMergeInsertedItem& Item) {
  const std::string& Key = MailMergeSharedConsts()->ValColls->PatientOptions.InsuranceOptions.InsuranceOrderID;
  int Order = 1;
  // Returns 1 when the option is absent or not an integer; a parsed number is returned unchecked,
  // so "5" yields 5 and finds no insurance row unless one exists at that order.
  if (Item.Options.IndexOfName(Key) < 0 || !SysUtils::TryStrToInt(Item.Options.Values(Key), Order)) return 1;
  return Order;
}

// ---- Collections ------------------------------------------------------------------------------------------------

void* TMailMergeValColl::GetInterface(const Interfaces::TGUID& IID) {
  // Answers the value-collection and plug-in item interface IDs itself and passes every other ID
  // to the base class.
  if (IID == IVEXAPlugInItemMailMergeValCollIntf::IID) return static_cast<IVEXAPlugInItemMailMergeValCollIntf*>(this);
  if (IID == uVEXAPlugInIntf::IVEXAPlugInItemIntf::IID) return static_cast<uVEXAPlugInIntf::IVEXAPlugInItemIntf*>(this);
  return TInterfacedObject::GetInterface(IID);
}

void TMailMergeValColl::GetValItems(TVEXAMailMergeItemList& Items) {
  ValuesList().FillMailMergeItemList(Items);
}

// The pre-scan keeps Fill, with its parameter check and lookups, from running when no value
// belongs to this collection. Without it, a merge lacking a patient parameter would throw even
// when no patient field is used.
void TMailMergeValColl::GetValValues(TVEXAMailMergeValueList& Values, const TVEXAMailMergeParamList& Params) {
  bool Any = false;
  for (const TVEXAMailMergeValue* V : Values)
    if (FieldOf(ValuesList(), *V) != nullptr) Any = true;
  if (!Any) return;
  Fill(Values, Params);
}

// Miscellaneous: today and now.
const TVEXAMailMergeConstList& TMailMergeMiscValColl::ValuesList() const {
  return *ValColls().MiscValues;
}

void TMailMergeMiscValColl::Fill(TVEXAMailMergeValueList& Values, const TVEXAMailMergeParamList&) {
  const auto& L = *ValColls().MiscValues;
  // Read once so that all three fields in one merge show the same moment.
  System::TDateTime Now = DateUtils::Now();
  for (TVEXAMailMergeValue* V : Values) {
    const TVEXAMailMergeConstItem* F = FieldOf(L, *V);
    // Fixed format strings, independent of the locale's settings; values of other collections
    // match none of the branches and stay unchanged.
    if (F == L.ShortDate) V->StrValue = SysUtils::FormatDateTime("mm/dd/yyyy", Now);
    else if (F == L.Time) V->StrValue = SysUtils::FormatDateTime("hh:mm AM/PM", Now);
    else if (F == L.LongDate) V->StrValue = SysUtils::FormatDateTime("dddd, mmmm d, yyyy", Now);
  }
}

// Office: the practice's office record.
const TVEXAMailMergeConstList& TMailMergeOfficeValColl::ValuesList() const {
  return *ValColls().OfficeValues;
}

void TMailMergeOfficeValColl::Fill(TVEXAMailMergeValueList& Values, const TVEXAMailMergeParamList&) {
  const auto& L = *ValColls().OfficeValues;
  // The office row is read once per Fill, whatever number of office fields is requested.
  TRow Office = uMailMergeLookups::LookupOffice();
  for (TVEXAMailMergeValue* V : Values) {
    const TVEXAMailMergeConstItem* F = FieldOf(L, *V);
    if (F == nullptr) continue;
    if (F == L.OfficeName) V->StrValue = Office.AsString("OfficeName");
    else if (F == L.Street) V->StrValue = Office.AsString("Street");
    else if (F == L.Street2) V->StrValue = Office.AsString("Street2");
    else if (F == L.City) V->StrValue = Office.AsString("City");
    else if (F == L.State) V->StrValue = Office.AsString("State");
    else if (F == L.Zipcode) V->StrValue = MailMergeZipcode(Office.AsString("Zipcode"));
    else if (F == L.PhoneNumber) V->StrValue = Phone(Office.AsString("PhoneNumber"));
    else if (F == L.FaxNumber) V->StrValue = Phone(Office.AsString("FaxNumber"));
  }
}

// Patient: the record, its mailing address, main phone, employment, insurances and their holders.
const TVEXAMailMergeConstList& TMailMergePatientValColl::ValuesList() const {
  return *ValColls().PatientValues;
}

void TMailMergePatientValColl::Fill(TVEXAMailMergeValueList& Values, const TVEXAMailMergeParamList& Params) {
  const auto& L = *ValColls().PatientValues;
  auto* Param = Params.Find<TMailMergeParamSinglePatient>(MailMergeSharedConsts()->Params->PatientID);
  // Throws before any lookup when the merge carries no single-patient parameter.
  if (Param == nullptr) ParamNotFound(R::_sPatientParamNotFound);
  const int PatientID = Param->PatientID;
  // Date only; used both for the age and to choose the employment in effect today.
  const System::TDateTime Today = DateUtils::Date();

  // Shared by the patient, address and phone lookups.
  datPatientData::TdatPatientData Data;
  TRow Patient = uMailMergeLookups::LookupPatient(Data, PatientID);
  // Lazy caches: each row is read at most once per Fill, and only when a requested field needs it.
  std::optional<TRow> Address, MainPhone, Employment;
  std::map<int, TRow> Insurance, Holder;

  auto GetAddress = [&]() -> const TRow& {
    if (!Address) Address = uMailMergeLookups::LookupPatientAddress(Data, Patient.AsInteger("MailingAddressID"));
    return *Address;
  };
  auto GetPhone = [&]() -> const TRow& {
    if (!MainPhone) MainPhone = uMailMergeLookups::LookupPatientPhoneNumber(Data, Patient.AsInteger("MainPhoneID"));
    return *MainPhone;
  };
  auto GetEmployment = [&]() -> const TRow& {
    if (!Employment) Employment = uMailMergeLookups::LookupPatientEmployment(PatientID, Today);
    return *Employment;
  };
  // Cached per order, so fields reading the primary and the secondary insurance in one template
  // each get their own row with one lookup apiece.
  auto GetInsurance = [&](int Order) -> const TRow& {
    auto It = Insurance.find(Order);
    if (It == Insurance.end()) It = Insurance.emplace(Order, uMailMergeLookups::LookupPatientInsurance(PatientID, Order)).first;
    return It->second;
  };
  auto GetHolder = [&](int Order) -> const TRow& {
    auto It = Holder.find(Order);
    if (It != Holder.end()) return It->second;
    const TRow& Ins = GetInsurance(Order);
    // With no insurance at this order the holder ID is 0, giving an empty holder row.
    int HolderID = Ins.Empty() ? 0 : Ins.AsInteger("InsuredPatientID");
    // The patient is often their own policy holder: the record read above answers then.
    TRow Row = HolderID == 0 ? TRow() : HolderID == PatientID ? Patient : uMailMergeLookups::LookupPolicyHolder(HolderID);
    // When the patient holds the policy, the patient row gets a MainPhoneNumber column set from
    // the main-phone lookup, because InsuredPhoneNumber reads that column from the holder row.
    if (!Row.Empty() && HolderID == PatientID)
      Row.Set("MainPhoneNumber", GetPhone().AsString("PhoneNumber"));
    // Empty rows are cached too, so a missing holder is not looked up again for the next Insured
    // field.
    return Holder.emplace(Order, std::move(Row)).first->second;
  };

  for (TVEXAMailMergeValue* V : Values) {
    const TVEXAMailMergeConstItem* F = FieldOf(L, *V);
    if (F == nullptr) continue;
    std::string& S = V->StrValue;
    if (F == L.FirstName) S = Patient.AsString("FirstName");
    else if (F == L.MiddleName) S = Patient.AsString("MiddleName");
    else if (F == L.LastName) S = Patient.AsString("LastName");
    else if (F == L.GoByName) S = Patient.AsString("GoByName");
    else if (F == L.Generation) S = Patient.AsString("PatientGeneration");
    else if (F == L.Salutation) S = MailMergeSalutation(Patient.AsString("Sex"));
    else if (F == L.Age) S = MailMergeAge(Patient.IsNull("BirthDate") ? 0 : Patient.AsDateTime("BirthDate"), Today);
    else if (F == L.Street) S = GetAddress().AsString("Street");
    else if (F == L.Street2) S = GetAddress().AsString("Street2");
    else if (F == L.City) S = GetAddress().AsString("City");
    else if (F == L.State) S = GetAddress().AsString("State");
    else if (F == L.Zipcode) S = MailMergeZipcode(GetAddress().AsString("Zipcode"));
    else if (F == L.PatientID) S = std::to_string(PatientID);
    else if (F == L.ChartNumber) S = Patient.AsString("ChartNumber");
    else if (F == L.PhoneNumber) S = Phone(GetPhone().AsString("PhoneNumber"));
    else if (F == L.SocialSecurityNumber) S = Patient.AsString("SocialSecurity");
    else if (F == L.DriversLicenseNumber) S = Patient.AsString("DriversLicense");
    else if (F == L.BirthDate) S = DateText(Patient, "BirthDate");
    else if (F == L.MaritalStatus) S = uMailMergeLookups::MaritalStatusName(Patient.AsString("MaritalStatus"));
    else if (F == L.Sex) S = uMailMergeLookups::SexName(Patient.AsString("Sex"));
    else if (F == L.EmergencyName) S = Patient.AsString("EmergencyContactName");
    else if (F == L.EmergencyPhoneNumber) S = Phone(Patient.AsString("EmergencyContactPhone"));
    else if (F == L.EmergencyRelation) S = Patient.AsString("EmergencyContactRelation");
    else if (F->Group.find(R::_sMMGroup_PatientsEmployer) != std::string::npos) {
      // Reached for any field whose Group contains the employer group name, only after every
      // direct comparison above has failed.
      const TRow& E = GetEmployment();
      // An employment without an employer record names the employer in its own text.
      bool HasEmployer = !E.IsNull("EmployerName") || !E.AsString("EmployerRecordID").empty();
      if (F == L.EmployerName) S = HasEmployer ? E.AsString("EmployerName") : E.AsString("Employer");
      else if (!HasEmployer) S.clear();
      else if (F == L.EmployerStreet1) S = E.AsString("Street");
      else if (F == L.EmployerStreet2) S = E.AsString("Street2");
      else if (F == L.EmployerCity) S = E.AsString("City");
      else if (F == L.EmployerState) S = E.AsString("State");
      else if (F == L.EmployerZipcode) S = MailMergeZipcode(E.AsString("Zipcode"));
      else if (F == L.EmployerPhoneNumber) S = Phone(E.AsString("PhoneNumber"));
      else if (F == L.EmployerPhoneNumberExt) S = E.AsString("PhoneExtension");
      else if (F == L.EmployerFaxNumber) S = Phone(E.AsString("FaxNumber"));
    } else if (F->Group.find(R::_sMMGroup_PatientsInsurance) != std::string::npos) {
      // Each value carries its own order in its options, so two InsuranceName fields can read
      // different insurances.
      const int Order = MailMergeInsuranceOrder(*V);
      const TRow& I = GetInsurance(Order);
      // No insurance at this order clears the field and skips the holder lookup.
      if (I.Empty()) {
        S.clear();
      } else if (F == L.InsuranceName) S = I.AsString("InsuranceName");
      else if (F == L.InsuranceGroup) S = I.AsString("GroupNumber");
      else if (F == L.InsuranceClaimID) S = I.AsString("ClaimIDNumber");
      else if (F == L.InsuranceCoPay) S = uMailMergeLookups::CopayText(I);
      else if (F == L.InsurancePhoneNumber) S = Phone(I.AsString("PhoneNumber"));
      else if (F == L.InsuranceStreet1) S = I.AsString("Street");
      else if (F == L.InsuranceStreet2) S = I.AsString("Street2");
      else if (F == L.InsuranceCity) S = I.AsString("City");
      else if (F == L.InsuranceState) S = I.AsString("State");
      else if (F == L.InsuranceZipcode) S = MailMergeZipcode(I.AsString("Zipcode"));
      else if (F == L.InsuredRelationshipToPatient)
        S = uMailMergeLookups::RelationshipName(I.AsString("RelationshipToInsured"));
      else {
        // The holder row is read only for the Insured* fields, which reach this last branch.
        const TRow& H = GetHolder(Order);
        if (F == L.InsuredFirstName) S = H.AsString("FirstName");
        else if (F == L.InsuredMiddleName) S = H.AsString("MiddleName");
        else if (F == L.InsuredLastName) S = H.AsString("LastName");
        else if (F == L.InsuredSex) S = uMailMergeLookups::SexName(H.AsString("Sex"));
        else if (F == L.InsuredSocialSecurityNumber) S = H.AsString("SocialSecurity");
        else if (F == L.InsuredBirthDate) S = DateText(H, "BirthDate");
        else if (F == L.InsuredPhoneNumber) S = Phone(H.AsString("MainPhoneNumber"));
      }
    }
  }
}

// Rendering provider.
const TVEXAMailMergeConstList& TMailMergeProviderValColl::ValuesList() const {
  return *ValColls().ProviderValues;
}

void TMailMergeProviderValColl::Fill(TVEXAMailMergeValueList& Values, const TVEXAMailMergeParamList& Params) {
  const auto& L = *ValColls().ProviderValues;
  auto* Param = Params.Find<TMailMergeParamRenderingProv>(MailMergeSharedConsts()->Params->RenderingProviderID);
  if (Param == nullptr) ParamNotFound(R::_sProviderParamNotFound);
  // The signature is loaded only when some requested value is the Signature field; the flag is
  // passed to the doctor lookup.
  bool NeedSignature = false;
  for (const TVEXAMailMergeValue* V : Values)
    if (FieldOf(L, *V) == L.Signature) NeedSignature = true;
  TRow D = uMailMergeLookups::LookupDoctor(Param->RenderingProvID, NeedSignature);
  for (TVEXAMailMergeValue* V : Values) {
    const TVEXAMailMergeConstItem* F = FieldOf(L, *V);
    if (F == nullptr) continue;
    if (F == L.NamePrefix) V->StrValue = D.AsString("NamePrefix");
    else if (F == L.FirstName) V->StrValue = D.AsString("FirstName");
    else if (F == L.MiddleName) V->StrValue = D.AsString("MiddleName");
    else if (F == L.LastName) V->StrValue = D.AsString("LastName");
    else if (F == L.NameSuffix) V->StrValue = D.AsString("NameSuffix");
    else if (F == L.NameAlias) V->StrValue = D.AsString("NameAlias");
    else if (F == L.UPIN) V->StrValue = D.AsString("PINNumber");
    else if (F == L.NPI) V->StrValue = D.AsString("NPINumber");
    else if (F == L.DEANumber) V->StrValue = D.AsString("DEANumber");
    else if (F == L.Signature) {
      // The signature goes out as a JPG stream: the stream is cleared, the signature column
      // written, and the position reset to 0 so a reader starts at its beginning. StrValue is left
      // as it was.
      V->ValueType = vtJPG;
      V->GetStream().Clear();
      V->GetStream().WriteString(D.AsString("DoctorSignature"));
      V->GetStream().SetPosition(0);
    }
  }
}

// Referred by and referred to: the referral doctor and its referral location.
namespace {

// Generic over the list type so the referred-by and referred-to lists, whose members share names,
// use one body; D is the referral doctor row.
template <class TList>
void FillReferral(const TList& L, const TRow& D, TVEXAMailMergeValueList& Values) {
  for (TVEXAMailMergeValue* V : Values) {
    const TVEXAMailMergeConstItem* F = FieldOf(L, *V);
    if (F == nullptr) continue;
    std::string& S = V->StrValue;
    if (F == L.NamePrefix) S = D.AsString("NamePrefix");
    else if (F == L.FirstName) S = D.AsString("FirstName");
    else if (F == L.MiddleName) S = D.AsString("MiddleName");
    else if (F == L.LastName) S = D.AsString("LastName");
    else if (F == L.NameSuffix) S = D.AsString("NameSuffix");
    else if (F == L.NameAlias) S = D.AsString("NameAlias");
    else if (F == L.PhoneNumber) S = Phone(D.AsString("PhoneNumber"));
    else if (F == L.FaxNumber) S = Phone(D.AsString("FaxNumber"));
    else if (F == L.LocationName) S = D.AsString("ReferLocationName");
    else if (F == L.Street) S = D.AsString("Street");
    else if (F == L.Street2) S = D.AsString("Street2");
    else if (F == L.City) S = D.AsString("City");
    else if (F == L.State) S = D.AsString("State");
    else if (F == L.Zipcode) S = MailMergeZipcode(D.AsString("Zipcode"));
  }
}

}  // namespace

const TVEXAMailMergeConstList& TMailMergeReferFromValColl::ValuesList() const {
  return *ValColls().ReferFromValues;
}

void TMailMergeReferFromValColl::Fill(TVEXAMailMergeValueList& Values, const TVEXAMailMergeParamList& Params) {
  auto* Param = Params.Find<TMailMergeParamReferFromDoc>(MailMergeSharedConsts()->Params->ReferFromID);
  if (Param == nullptr) ParamNotFound(R::_sReferFromParamNotFound);
  // One referral-doctor lookup per Fill, keyed by the referred-by doctor ID.
  FillReferral(*ValColls().ReferFromValues, uMailMergeLookups::LookupReferDoctor(Param->ReferFromDocID), Values);
}

const TVEXAMailMergeConstList& TMailMergeReferToValColl::ValuesList() const {
  return *ValColls().ReferToValues;
}

void TMailMergeReferToValColl::Fill(TVEXAMailMergeValueList& Values, const TVEXAMailMergeParamList& Params) {
  // Written without a message of its own and reading the parameter regardless; a missing
  // parameter is refused here like the other collections refuse theirs.
  auto* Param = Params.Find<TMailMergeParamReferToDoc>(MailMergeSharedConsts()->Params->ReferToID);
  if (Param == nullptr) ParamNotFound(R::_sReferToParamNotFound);
  FillReferral(*ValColls().ReferToValues, uMailMergeLookups::LookupReferDoctor(Param->ReferToDocID), Values);
}

// Location.
const TVEXAMailMergeConstList& TMailMergeLocationValColl::ValuesList() const {
  return *ValColls().LocationValues;
}

void TMailMergeLocationValColl::Fill(TVEXAMailMergeValueList& Values, const TVEXAMailMergeParamList& Params) {
  const auto& L = *ValColls().LocationValues;
  auto* Param = Params.Find<TMailMergeParamLocation>(MailMergeSharedConsts()->Params->LocationID);
  if (Param == nullptr) ParamNotFound(R::_sLocationParamNotFound);
  // One location lookup per Fill; only LocationName is filled from it.
  TRow Loc = uMailMergeLookups::LookupLocation(Param->LocationID);
  for (TVEXAMailMergeValue* V : Values)
    if (FieldOf(L, *V) == L.LocationName) V->StrValue = Loc.AsString("LocationName");
}

// ---- Merge types ----------------------------------------------------------------------------------------------

void* TMailMergeType::GetInterface(const Interfaces::TGUID& IID) {
  if (IID == IVEXAPlugInItemMailMergeTypeIntf::IID) return static_cast<IVEXAPlugInItemMailMergeTypeIntf*>(this);
  if (IID == uVEXAPlugInIntf::IVEXAPlugInItemIntf::IID) return static_cast<uVEXAPlugInIntf::IVEXAPlugInItemIntf*>(this);
  return TInterfacedObject::GetInterface(IID);
}

// Appends the IDs of value-collection plug-in items that inherit from a collection listed on
// entry, skipping shared collections and IDs already present. Inheritance is checked against the
// snapshot Own, so a collection inheriting only from one added in this same call is not added.
void TMailMergeType::AddFurtherValColls(Classes::TStringList& ValCollIDs) {
  const std::string& Type = VEXAMailMergeConsts()->PlugInTypeIDs().ValueCollection;
  // These lists own their entries; the Cached lists do not, as their items stay with the manager.
  uVEXAPlugInIntf::TVEXAPlugInItemList Items(true);
  uVEXAPlugInIntf::TVEXAPlugInGroupList Groups(true);
  if (auto* Manager = uVEXAPlugInManager::VEXAPlugInManager()) {
    uVEXAPlugInIntf::TVEXAPlugInItemList Cached(false);
    uVEXAPlugInIntf::TVEXAPlugInGroupList CachedGroups(false);
    Manager->LoadItems(Type, CachedGroups, Cached);
    for (auto* Item : Cached) {
      // Each cached item is copied into the owning list, so the items this method frees are its
      // own.
      auto* Copy = Item->Create();
      Copy->Assign(*Item);
      Items.Add(Copy);
    }
  } else if (RegisteredWith != nullptr) {
    RegisteredWith->GetItems(Type, Groups, Items, "", "");
  }
  Classes::TStringList Own;
  Own.Assign(ValCollIDs);
  for (auto* Item : Items) {
    auto* VC = dynamic_cast<TVEXAPlugInItemMailMergeValColl*>(Item);
    // VC->Index is the collection's ID; non-collection items, duplicates and the seven shared
    // collections are skipped.
    if (VC == nullptr || ValCollIDs.IndexOf(VC->Index) >= 0 || ValColls().GetItemByID(VC->Index) != nullptr) continue;
    for (const std::string& Inherited : VC->InheritedColls)
      if (Own.IndexOf(Inherited) >= 0) {
        ValCollIDs.Add(VC->Index);
        break;
      }
  }
}

void TMailMergePatientType::GetValColls(Classes::TStringList& ValCollIDs) {
  auto& C = ValColls();
  // Offered in this order: Misc, Office, Patient, Provider, then inheriting collections, then
  // ReferFrom, ReferTo and Location. Only these first four count as parents for inheritance.
  for (auto* VC : {C.Misc, C.Office, C.Patient, C.Provider}) ValCollIDs.Add(VC->ID());
  AddFurtherValColls(ValCollIDs);
  for (auto* VC : {C.ReferFrom, C.ReferTo, C.Location}) ValCollIDs.Add(VC->ID());
}

// The multiple-patient type offers only Misc, Office, Patient and collections inheriting from
// them; no provider, referral or location fields.
void TMailMergeMultiplePatientType::GetValColls(Classes::TStringList& ValCollIDs) {
  auto& C = ValColls();
  for (auto* VC : {C.Misc, C.Office, C.Patient}) ValCollIDs.Add(VC->ID());
  AddFurtherValColls(ValCollIDs);
}

// ---- Registration ---------------------------------------------------------------------------------------------

namespace {

template <class T>
uVEXAPlugInIntf::TVEXAPlugInClientHelperItemFactory Factory() {
  // Each call of the returned factory creates a new instance and returns it as a plug-in item
  // interface pointer.
  return [] { return uVEXAPlugInIntf::TVEXAPlugInItemIntfPtr(static_cast<uVEXAPlugInIntf::IVEXAPlugInItemIntf*>(new T())); };
}

}  // namespace

void Register(uVEXAPlugInClientHelper::TVEXAPlugInClientHelper& Helper) {
  // Stored first, so AddFurtherValColls can query this helper when no plug-in manager exists.
  RegisteredWith = &Helper;
  const auto& IDs = VEXAMailMergeConsts()->PlugInTypeIDs();
  auto& Shared = *MailMergeSharedConsts();
  auto AddType = [&](const VEXA::ConstHelper::TVEXAConstItem* Type, bool Multi, int Order, auto Fac) {
    auto* Item = new TVEXAMailMergePlugInItem();
    Item->ItemTypeID = IDs.MailMergeType;
    // The item is identified by the shared type's ID and titled with its name.
    Item->Index = Type->ID();
    Item->Title = Type->Name();
    Item->OrderID = Order;
    Item->IsMultiMerge = Multi;
    Helper.AddPlugInItem(Item, Fac);
  };
  AddType(Shared.Types->Patient, false, 1, Factory<TMailMergePatientType>());
  AddType(Shared.Types->MultiplePatient, true, 2,
          Factory<TMailMergeMultiplePatientType>());

  auto& C = *Shared.ValColls;
  // Pre-incremented, so the collections get OrderIDs 1 to 7 in the call order below: Misc 1,
  // Patient 2, Office 3, through Location 7. This differs from the order GetValColls lists them
  // in.
  int Order = 0;
  auto AddValColl = [&](const TMailMergeSharedValColl* VC, auto Fac) {
    auto* Item = new TVEXAPlugInItemMailMergeValColl();
    Item->ItemTypeID = IDs.ValueCollection;
    Item->Index = VC->ID();
    Item->Title = VC->Name();
    Item->OrderID = ++Order;
    Helper.AddPlugInItem(Item, Fac);
  };
  AddValColl(C.Misc, Factory<TMailMergeMiscValColl>());
  AddValColl(C.Patient, Factory<TMailMergePatientValColl>());
  AddValColl(C.Office, Factory<TMailMergeOfficeValColl>());
  AddValColl(C.Provider, Factory<TMailMergeProviderValColl>());
  AddValColl(C.ReferFrom, Factory<TMailMergeReferFromValColl>());
  AddValColl(C.ReferTo, Factory<TMailMergeReferToValColl>());
  AddValColl(C.Location, Factory<TMailMergeLocationValColl>());
}

void Unregister() {
  // The helper is forgotten first, then the shared constants are freed, and finally the include
  // unit is finalized.
  RegisteredWith = nullptr;
  FreeMailMergeSharedConsts();
  Include::Finalization();
}

}  // namespace uMailMergeValColls
