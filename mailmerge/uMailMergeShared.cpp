/*
 * Builds the mail merge constant lists: the merge types, the parameter each merge kind needs, and
 * seven value collections. Each collection names every merge field with a fixed ID, a display name
 * from the resources and a group path of nested group names. Each list fills itself in DoInit, and
 * TMailMergeSharedConsts holds Types, ValColls and Params as its children. MailMergeSharedConsts
 * builds that tree once, on first use, and keeps it until FreeMailMergeSharedConsts. The param
 * classes' constructors reach into the same singleton, so nothing inside the tree's construction
 * may create them.
 */
#include "mailmerge/uMailMergeShared.h"

#include "mailmerge/VEXA.MailMerge.Resources.h"

#include <initializer_list>

namespace uMailMergeShared {

namespace R = VEXA::MailMerge::Resources;
using VEXA::ConstHelper::TVEXAConstChild;

namespace {

// Passed as the extra Add argument on each patient-insurance field below, and on no other field.
constexpr const char* kInsuranceEditorUIID = "94DFB201ED844C3E823E871709C51AE8";

// A group path: its levels joined by a line break.
std::string Path(std::initializer_list<const char*> Levels) {
  // A separator is added only between levels. {A} gives "A" alone, and {A, B} gives A, separator,
  // B, with no leading or trailing separator. An empty list gives "".
  std::string Result;
  for (const char* Level : Levels) {
    if (!Result.empty()) Result += Include::GroupPathSeparator;
    Result += Level;
  }
  return Result;
}

// Instance holds the single tree after MailMergeSharedConsts releases it from its unique_ptr. It
// is deleted only by FreeMailMergeSharedConsts.
TMailMergeSharedConsts* Instance = nullptr;
// Constructing is true only while the tree is being built. It lets a nested call be detected
// instead of recursing.
bool Constructing = false;

}  // namespace

void TMailMergeSharedTypes::DoInit() {
  // Each Add returns its new item, kept in the member of the same name so callers can use items
  // without a lookup by ID.
  Patient = Add("1", R::_sMMTypePatient);
  MultiplePatient = Add("2", R::_sMMTypeMultiplePatient);
}

// Each param class binds to one item of Params by fetching the singleton. Constructing a param
// therefore builds the shared constants if they do not exist yet. Doing so from inside their
// construction, for example from a DoInit, raises the self-reference error.
TMailMergeParamSinglePatient::TMailMergeParamSinglePatient()
    : TVEXAMailMergeParam(MailMergeSharedConsts()->Params->PatientID) {}
TMailMergeParamMultiplePatients::TMailMergeParamMultiplePatients()
    : TVEXAMailMergeParam(MailMergeSharedConsts()->Params->DataMiningID) {}
TMailMergeParamReferToDoc::TMailMergeParamReferToDoc()
    : TVEXAMailMergeParam(MailMergeSharedConsts()->Params->ReferToID) {}
TMailMergeParamReferFromDoc::TMailMergeParamReferFromDoc()
    : TVEXAMailMergeParam(MailMergeSharedConsts()->Params->ReferFromID) {}
TMailMergeParamRenderingProv::TMailMergeParamRenderingProv()
    : TVEXAMailMergeParam(MailMergeSharedConsts()->Params->RenderingProviderID) {}
TMailMergeParamLocation::TMailMergeParamLocation()
    : TVEXAMailMergeParam(MailMergeSharedConsts()->Params->LocationID) {}

void TMailMergeSharedValCollMiscValues::DoInit() {
  // The three fields share one single-level group. Their IDs are not in Add order: Time is 5001
  // but is added after LongDate, which is 5002.
  ShortDate = Add("5000", R::_sMMMisc_ShortDate, Path({R::_sMMGroup_Miscellaneous}));
  LongDate = Add("5002", R::_sMMMisc_LongDate, Path({R::_sMMGroup_Miscellaneous}));
  Time = Add("5001", R::_sMMMisc_Time, Path({R::_sMMGroup_Miscellaneous}));
}

void TMailMergeSharedValCollOfficeValues::DoInit() {
  // All eight office fields sit in one single-level group, with IDs 6000 to 6007 in Add order.
  OfficeName = Add("6000", R::_sMMOffice_OfficeName, Path({R::_sMMGroup_Office}));
  Street = Add("6001", R::_sMMOffice_Street, Path({R::_sMMGroup_Office}));
  Street2 = Add("6002", R::_sMMOffice_Street2, Path({R::_sMMGroup_Office}));
  City = Add("6003", R::_sMMOffice_City, Path({R::_sMMGroup_Office}));
  State = Add("6004", R::_sMMOffice_State, Path({R::_sMMGroup_Office}));
  Zipcode = Add("6005", R::_sMMOffice_Zipcode, Path({R::_sMMGroup_Office}));
  PhoneNumber = Add("6006", R::_sMMOffice_PhoneNumber, Path({R::_sMMGroup_Office}));
  FaxNumber = Add("6007", R::_sMMOffice_FaxNumber, Path({R::_sMMGroup_Office}));
}

void TMailMergeSharedValCollPatientValues::DoInit() {
  // Patient IDs mix short numeric texts with 32-hex-digit texts, and the numbers do not follow Add
  // order. Salutation is "19" but comes before Age, which is "18". Each ID must differ from every
  // other ID in this list.
  FirstName = Add("1", R::_sMMPatient_FirstName, Path({R::_sMMGroup_Patient}));
  MiddleName = Add("2", R::_sMMPatient_MiddleName, Path({R::_sMMGroup_Patient}));
  LastName = Add("3", R::_sMMPatient_LastName, Path({R::_sMMGroup_Patient}));
  GoByName = Add("16", R::_sMMPatient_GoByName, Path({R::_sMMGroup_Patient}));
  Generation = Add("17", R::_sMMPatient_Generation, Path({R::_sMMGroup_Patient}));
  Salutation = Add("19", R::_sMMPatient_Salutation, Path({R::_sMMGroup_Patient}));
  Age = Add("18", R::_sMMPatient_Age, Path({R::_sMMGroup_Patient}));
  // The two-level path puts the address fields in a subgroup of the patient group, rather than
  // beside FirstName and the other top-level fields.
  Street = Add("4", R::_sMMPatient_Street, Path({R::_sMMGroup_Patient, R::_sMMGroup_PatientAddress}));
  Street2 = Add("5", R::_sMMPatient_Street2, Path({R::_sMMGroup_Patient, R::_sMMGroup_PatientAddress}));
  City = Add("6", R::_sMMPatient_City, Path({R::_sMMGroup_Patient, R::_sMMGroup_PatientAddress}));
  State = Add("7", R::_sMMPatient_State, Path({R::_sMMGroup_Patient, R::_sMMGroup_PatientAddress}));
  Zipcode = Add("8", R::_sMMPatient_Zipcode, Path({R::_sMMGroup_Patient, R::_sMMGroup_PatientAddress}));
  PatientID = Add("9", R::_sMMPatient_PatientID, Path({R::_sMMGroup_Patient}));
  ChartNumber = Add("10", R::_sMMPatient_ChartNumber, Path({R::_sMMGroup_Patient}));
  PhoneNumber = Add("11", R::_sMMPatient_PhoneNumber, Path({R::_sMMGroup_Patient}));
  SocialSecurityNumber = Add("12", R::_sMMPatient_SocialSecurityNumber, Path({R::_sMMGroup_Patient}));
  DriversLicenseNumber = Add("B86BE8F5CCD5472B845BB92E6624FA31", R::_sMMPatient_DriversLicenseNumber, Path({R::_sMMGroup_Patient}));
  BirthDate = Add("13", R::_sMMPatient_BirthDate, Path({R::_sMMGroup_Patient}));
  MaritalStatus = Add("14", R::_sMMPatient_MaritalStatus, Path({R::_sMMGroup_Patient}));
  Sex = Add("15", R::_sMMPatient_Sex, Path({R::_sMMGroup_Patient}));
  // The employer fields form their own second-level subgroup under the patient group, each with a
  // 32-hex-digit ID.
  EmployerName = Add("0775FF5DA9DF4C95888C329BF7F1F87F", R::_sMMPatient_EmployerName, Path({R::_sMMGroup_Patient, R::_sMMGroup_PatientsEmployer}));
  EmployerStreet1 = Add("37FFFB08F37C4E1B90A8833ED4FAE226", R::_sMMPatient_EmployerStreet1, Path({R::_sMMGroup_Patient, R::_sMMGroup_PatientsEmployer}));
  EmployerStreet2 = Add("9924DDBBAF4D4E74836B5C18B7A3A516", R::_sMMPatient_EmployerStreet2, Path({R::_sMMGroup_Patient, R::_sMMGroup_PatientsEmployer}));
  EmployerCity = Add("759610E948964B04AD29DF7929AA41CC", R::_sMMPatient_EmployerCity, Path({R::_sMMGroup_Patient, R::_sMMGroup_PatientsEmployer}));
  EmployerState = Add("5DC6931C0EFA4C359F6BCC200CBCD1BC", R::_sMMPatient_EmployerState, Path({R::_sMMGroup_Patient, R::_sMMGroup_PatientsEmployer}));
  EmployerZipcode = Add("EED80D843F614B9A97A953E1CF9B75B2", R::_sMMPatient_EmployerZipcode, Path({R::_sMMGroup_Patient, R::_sMMGroup_PatientsEmployer}));
  EmployerPhoneNumber = Add("9A1C2BB002CF47FF8D5FB858B0DDA385", R::_sMMPatient_EmployerPhoneNumber, Path({R::_sMMGroup_Patient, R::_sMMGroup_PatientsEmployer}));
  EmployerPhoneNumberExt = Add("FEA1D2B6130C4556B90BD5735A839C62", R::_sMMPatient_EmployerPhoneNumberExt, Path({R::_sMMGroup_Patient, R::_sMMGroup_PatientsEmployer}));
  EmployerFaxNumber = Add("14F5ABAE474A4572B292B7AF57A96E48", R::_sMMPatient_EmployerFaxNumber, Path({R::_sMMGroup_Patient, R::_sMMGroup_PatientsEmployer}));
  // The insurance fields form a second-level subgroup, and each one carries kInsuranceEditorUIID
  // as its extra argument.
  InsuranceName = Add("20", R::_sMMPatient_InsuranceName, Path({R::_sMMGroup_Patient, R::_sMMGroup_PatientsInsurance}), kInsuranceEditorUIID);
  InsuranceGroup = Add("21", R::_sMMPatient_InsuranceGroup, Path({R::_sMMGroup_Patient, R::_sMMGroup_PatientsInsurance}), kInsuranceEditorUIID);
  InsuranceClaimID = Add("22", R::_sMMPatient_InsuranceClaimID, Path({R::_sMMGroup_Patient, R::_sMMGroup_PatientsInsurance}), kInsuranceEditorUIID);
  InsuranceCoPay = Add("CE8276E5A2034BBFB3207A4DE6235DF0", R::_sMMPatient_InsuranceCoPay, Path({R::_sMMGroup_Patient, R::_sMMGroup_PatientsInsurance}), kInsuranceEditorUIID);
  InsurancePhoneNumber = Add("70F6E46F535A4986BB4019F0A9866F29", R::_sMMPatient_InsurancePhoneNumber, Path({R::_sMMGroup_Patient, R::_sMMGroup_PatientsInsurance}), kInsuranceEditorUIID);
  // The claim address goes one level deeper, to a three-level path: patient, insurance, insurance
  // address.
  InsuranceStreet1 = Add("EE2357756D134E708E2CB92B4D6B450B", R::_sMMPatient_InsuranceStreet1, Path({R::_sMMGroup_Patient, R::_sMMGroup_PatientsInsurance, R::_sMMGroup_InsuranceAddress}), kInsuranceEditorUIID);
  InsuranceStreet2 = Add("B08C3ABED0654969A1E066D6A901CF30", R::_sMMPatient_InsuranceStreet2, Path({R::_sMMGroup_Patient, R::_sMMGroup_PatientsInsurance, R::_sMMGroup_InsuranceAddress}), kInsuranceEditorUIID);
  InsuranceCity = Add("6D43050F5D40402DA799F9A6EF659087", R::_sMMPatient_InsuranceCity, Path({R::_sMMGroup_Patient, R::_sMMGroup_PatientsInsurance, R::_sMMGroup_InsuranceAddress}), kInsuranceEditorUIID);
  InsuranceState = Add("99519C898CE04BED834C36543A3D1F6E", R::_sMMPatient_InsuranceState, Path({R::_sMMGroup_Patient, R::_sMMGroup_PatientsInsurance, R::_sMMGroup_InsuranceAddress}), kInsuranceEditorUIID);
  InsuranceZipcode = Add("D7E6069BD62748E5A36F27DA2A0D31CE", R::_sMMPatient_InsuranceZipcode, Path({R::_sMMGroup_Patient, R::_sMMGroup_PatientsInsurance, R::_sMMGroup_InsuranceAddress}), kInsuranceEditorUIID);
  // The policy holder's fields share a third level of their own, beside the insurance address
  // group, and also carry kInsuranceEditorUIID.
  InsuredFirstName = Add("FE8B8CF7A7F649E8A26040F2A6B21D7E", R::_sMMPatient_InsuredFirstName, Path({R::_sMMGroup_Patient, R::_sMMGroup_PatientsInsurance, R::_sMMGroup_InsurancePolicyHolder}), kInsuranceEditorUIID);
  InsuredMiddleName = Add("27F8C486318C4532AC6F9194CA142BE4", R::_sMMPatient_InsuredMiddleName, Path({R::_sMMGroup_Patient, R::_sMMGroup_PatientsInsurance, R::_sMMGroup_InsurancePolicyHolder}), kInsuranceEditorUIID);
  InsuredLastName = Add("C96F41B7A0B141F7B61B3EC0E733D991", R::_sMMPatient_InsuredLastName, Path({R::_sMMGroup_Patient, R::_sMMGroup_PatientsInsurance, R::_sMMGroup_InsurancePolicyHolder}), kInsuranceEditorUIID);
  InsuredSex = Add("12DE7BC0B7A949519283A5217F8EBA98", R::_sMMPatient_InsuredSex, Path({R::_sMMGroup_Patient, R::_sMMGroup_PatientsInsurance, R::_sMMGroup_InsurancePolicyHolder}), kInsuranceEditorUIID);
  InsuredSocialSecurityNumber = Add("358945DD93FF43AC8431D3D8CF57E1B9", R::_sMMPatient_InsuredSocialSecurityNumber, Path({R::_sMMGroup_Patient, R::_sMMGroup_PatientsInsurance, R::_sMMGroup_InsurancePolicyHolder}), kInsuranceEditorUIID);
  InsuredBirthDate = Add("54E964CEEB9F4BCD91D5988E43EED16D", R::_sMMPatient_InsuredBirthDate, Path({R::_sMMGroup_Patient, R::_sMMGroup_PatientsInsurance, R::_sMMGroup_InsurancePolicyHolder}), kInsuranceEditorUIID);
  InsuredPhoneNumber = Add("47A599963FAB4B41B5B547D116E98B4B", R::_sMMPatient_InsuredPhoneNumber, Path({R::_sMMGroup_Patient, R::_sMMGroup_PatientsInsurance, R::_sMMGroup_InsurancePolicyHolder}), kInsuranceEditorUIID);
  InsuredRelationshipToPatient = Add("1A6BDEB299D4436EBF664BD7B6A57FEC", R::_sMMPatient_InsuredRelationshipToPatient, Path({R::_sMMGroup_Patient, R::_sMMGroup_PatientsInsurance, R::_sMMGroup_InsurancePolicyHolder}), kInsuranceEditorUIID);
  // The emergency contact fields have their own subgroup, without the insurance editor argument.
  EmergencyName = Add("3203ADACE2C24384A40C01F4A8C25263", R::_sMMPatient_EmergencyName, Path({R::_sMMGroup_Patient, R::_sMMGroup_EmergencyContact}));
  EmergencyPhoneNumber = Add("DE61C9AC939A46BAB3086A1739FD0AAF", R::_sMMPatient_EmergencyPhoneNumber, Path({R::_sMMGroup_Patient, R::_sMMGroup_EmergencyContact}));
  EmergencyRelation = Add("44727F61B29B41B99BDD6BB2F7D1C812", R::_sMMPatient_EmergencyRelation, Path({R::_sMMGroup_Patient, R::_sMMGroup_EmergencyContact}));
}

void TMailMergeSharedValCollProviderValues::DoInit() {
  // All provider fields use 32-hex-digit IDs and one single-level group, Signature included.
  NamePrefix = Add("15B22284DC174E98831B7B009083F537", R::_sMMProvider_NamePrefix, Path({R::_sMMGroup_RenderingProvider}));
  FirstName = Add("7810DA8FD4AC4B04BD730CAF370AF2C7", R::_sMMProvider_FirstName, Path({R::_sMMGroup_RenderingProvider}));
  MiddleName = Add("E1864B9868B74514B0CFBAE3EEE350FA", R::_sMMProvider_MiddleName, Path({R::_sMMGroup_RenderingProvider}));
  LastName = Add("DF0A1F4E08FB4200995D14ED061AB4EB", R::_sMMProvider_LastName, Path({R::_sMMGroup_RenderingProvider}));
  NameSuffix = Add("24C0C9E473E448FFAE66EDD2D076398D", R::_sMMProvider_NameSuffix, Path({R::_sMMGroup_RenderingProvider}));
  NameAlias = Add("62BC5B36A898434FB98DF5DC891E5670", R::_sMMProvider_NameAlias, Path({R::_sMMGroup_RenderingProvider}));
  UPIN = Add("48D2ABAE3B644B2AB346217BF95C27F0", R::_sMMProvider_UPIN, Path({R::_sMMGroup_RenderingProvider}));
  NPI = Add("84BBD25463AE49279548D4F646D971B9", R::_sMMProvider_NPI, Path({R::_sMMGroup_RenderingProvider}));
  DEANumber = Add("64F15373382D4F86AB5315CF6D452939", R::_sMMProvider_DEANumber, Path({R::_sMMGroup_RenderingProvider}));
  Signature = Add("D9257CD2072C4F9A9B0F7956A6E25631", R::_sMMProvider_Signature, Path({R::_sMMGroup_RenderingProvider}));
}

void TMailMergeSharedValCollReferFromValues::DoInit() {
  // Refer-from IDs run from 3001 to 3012, except NameAlias and LocationName, which have
  // 32-hex-digit IDs.
  NamePrefix = Add("3001", R::_sMMReferFrom_NamePrefix, Path({R::_sMMGroup_ReferredByProvider}));
  FirstName = Add("3002", R::_sMMReferFrom_FirstName, Path({R::_sMMGroup_ReferredByProvider}));
  MiddleName = Add("3003", R::_sMMReferFrom_MiddleName, Path({R::_sMMGroup_ReferredByProvider}));
  LastName = Add("3004", R::_sMMReferFrom_LastName, Path({R::_sMMGroup_ReferredByProvider}));
  NameSuffix = Add("3005", R::_sMMReferFrom_NameSuffix, Path({R::_sMMGroup_ReferredByProvider}));
  NameAlias = Add("1339B93CD2C848EBBED0D00581A11E5F", R::_sMMReferFrom_NameAlias, Path({R::_sMMGroup_ReferredByProvider}));
  PhoneNumber = Add("3011", R::_sMMReferFrom_PhoneNumber, Path({R::_sMMGroup_ReferredByProvider}));
  FaxNumber = Add("3012", R::_sMMReferFrom_FaxNumber, Path({R::_sMMGroup_ReferredByProvider}));
  // LocationName stays in the provider's top group; only Street to Zipcode go into the address
  // subgroup.
  LocationName = Add("B76D84F9719C4F46A1A1EF76912C19BF", R::_sMMReferFrom_LocationName, Path({R::_sMMGroup_ReferredByProvider}));
  Street = Add("3006", R::_sMMReferFrom_Street, Path({R::_sMMGroup_ReferredByProvider, R::_sMMGroup_ReferredByAddress}));
  Street2 = Add("3007", R::_sMMReferFrom_Street2, Path({R::_sMMGroup_ReferredByProvider, R::_sMMGroup_ReferredByAddress}));
  City = Add("3008", R::_sMMReferFrom_City, Path({R::_sMMGroup_ReferredByProvider, R::_sMMGroup_ReferredByAddress}));
  State = Add("3009", R::_sMMReferFrom_State, Path({R::_sMMGroup_ReferredByProvider, R::_sMMGroup_ReferredByAddress}));
  Zipcode = Add("3010", R::_sMMReferFrom_Zipcode, Path({R::_sMMGroup_ReferredByProvider, R::_sMMGroup_ReferredByAddress}));
}

void TMailMergeSharedValCollReferToValues::DoInit() {
  // The refer-to list has the same shape as refer-from, but every ID is a 32-hex-digit text and
  // its groups are the referred-to ones. A field is told apart by its collection as well as its
  // ID.
  NamePrefix = Add("3BB662037C23412EBC9A3AF8F8AF2310", R::_sMMReferTo_NamePrefix, Path({R::_sMMGroup_ReferredToProvider}));
  FirstName = Add("0AA8BB56EAA44C5C89BC18268EBE305F", R::_sMMReferTo_FirstName, Path({R::_sMMGroup_ReferredToProvider}));
  MiddleName = Add("19E966B73D4C4DBD9623DB84A7A024A1", R::_sMMReferTo_MiddleName, Path({R::_sMMGroup_ReferredToProvider}));
  LastName = Add("CBE4B12638DA496290FB77BBA6F657F6", R::_sMMReferTo_LastName, Path({R::_sMMGroup_ReferredToProvider}));
  NameSuffix = Add("108DF2B2BB9945BF86B9ED9BDB07DFE6", R::_sMMReferTo_NameSuffix, Path({R::_sMMGroup_ReferredToProvider}));
  NameAlias = Add("9D2E7254FA6944179FC82955DB0CDFC1", R::_sMMReferTo_NameAlias, Path({R::_sMMGroup_ReferredToProvider}));
  PhoneNumber = Add("CB7D3220911B41069216A1390CA38D61", R::_sMMReferTo_PhoneNumber, Path({R::_sMMGroup_ReferredToProvider}));
  FaxNumber = Add("F6A41BDF01C642EB945FCB88DFEF4199", R::_sMMReferTo_FaxNumber, Path({R::_sMMGroup_ReferredToProvider}));
  LocationName = Add("ECDC32A919B045CE8AB1E3B982FA1C35", R::_sMMReferTo_LocationName, Path({R::_sMMGroup_ReferredToProvider}));
  Street = Add("C6311FF1616B4159A4256EE95EBC600D", R::_sMMReferTo_Street, Path({R::_sMMGroup_ReferredToProvider, R::_sMMGroup_ReferredToAddress}));
  Street2 = Add("B3C8A43CD6D742E3B05DBD83FAA7911F", R::_sMMReferTo_Street2, Path({R::_sMMGroup_ReferredToProvider, R::_sMMGroup_ReferredToAddress}));
  City = Add("4C867BFEA92D4F759C2C9BA8BCD4C23A", R::_sMMReferTo_City, Path({R::_sMMGroup_ReferredToProvider, R::_sMMGroup_ReferredToAddress}));
  State = Add("EB2654CD63EB4DDB9C5C862F01F9FBC3", R::_sMMReferTo_State, Path({R::_sMMGroup_ReferredToProvider, R::_sMMGroup_ReferredToAddress}));
  Zipcode = Add("4C624029F0324EF9A417A5F36440F2C9", R::_sMMReferTo_Zipcode, Path({R::_sMMGroup_ReferredToProvider, R::_sMMGroup_ReferredToAddress}));
}

void TMailMergeSharedValCollLocationValues::DoInit() {
  // The location collection has a single field.
  LocationName = Add("7924DBFDB3BF48278AC17E2DAB3620F0", R::_sMMLocation_LocationName, Path({R::_sMMGroup_Location}));
}
TMailMergeSharedValColl* TMailMergeSharedValColls::AddValColl(const std::string& aID, const std::string& aName,
                                                              Include::TVEXAMailMergeConstList* aValues) {
  // The duplicate check on ID and name runs before AppendItem. So the list is never appended to
  // ahead of the check.
  DuplicateCheck(aID, aName);
  // The cast depends on AppendItem returning the item it was given, which was made here as a
  // TMailMergeSharedValColl.
  return static_cast<TMailMergeSharedValColl*>(
      AppendItem(std::make_unique<TMailMergeSharedValColl>(aID, aName, aValues)));
}

void TMailMergeSharedValColls::DoInit() {
  // The value lists are created first because each AddValColl below takes one as aValues.
  // Reversing the two blocks would pass members that are not yet set.
  MiscValues = TVEXAConstChild::Create<TMailMergeSharedValCollMiscValues>(this);
  PatientValues = TVEXAConstChild::Create<TMailMergeSharedValCollPatientValues>(this);
  OfficeValues = TVEXAConstChild::Create<TMailMergeSharedValCollOfficeValues>(this);
  ProviderValues = TVEXAConstChild::Create<TMailMergeSharedValCollProviderValues>(this);
  ReferFromValues = TVEXAConstChild::Create<TMailMergeSharedValCollReferFromValues>(this);
  ReferToValues = TVEXAConstChild::Create<TMailMergeSharedValCollReferToValues>(this);
  LocationValues = TVEXAConstChild::Create<TMailMergeSharedValCollLocationValues>(this);
  // Each collection gets a fixed 32-hex-digit ID, a resource name and the value list built above.
  // AddValColl checks the ID and name against those already added.
  Misc = AddValColl("36B2873A821C43EFB922F6243BF55287", R::_sMMValCollMisc, MiscValues);
  Patient = AddValColl("CFD4CDD90F2045EAAA5C3BB787BF2D0A", R::_sMMValCollPatient, PatientValues);
  Office = AddValColl("C96B110A07DB4ECA99DF909B1E5240F4", R::_sMMValCollOffice, OfficeValues);
  Provider = AddValColl("B66EC7B22E424B5EBF5BB0D5D4DFDDE3", R::_sMMValCollProvider, ProviderValues);
  ReferFrom = AddValColl("4350E61A535245B59E67F94650EF9B04", R::_sMMValCollReferFrom, ReferFromValues);
  ReferTo = AddValColl("392326CF803847ABA574D129CE1A49F0", R::_sMMValCollReferTo, ReferToValues);
  Location = AddValColl("68975A1A24E5400AB8C51546E49A0B45", R::_sMMValCollLocation, LocationValues);
}

// Types, ValColls and Params are built as children of this tree. The param classes read Params
// through MailMergeSharedConsts, which is not ready until this whole construction returns.
void TMailMergeSharedConsts::DoInit() {
  Types = TVEXAConstChild::Create<TMailMergeSharedTypes>(this);
  ValColls = TVEXAConstChild::Create<TMailMergeSharedValColls>(this);
  Params = TVEXAConstChild::Create<TMailMergeSharedParams>(this);
}

// A later call returns the stored tree, so every caller shares one instance until
// FreeMailMergeSharedConsts.
TMailMergeSharedConsts* MailMergeSharedConsts() {
  if (Instance != nullptr) return Instance;
  // Instance is still null during construction. A nested call made while the tree is being built
  // lands here and raises the self-reference error instead of starting a second build.
  if (Constructing) throw SysUtils::Exception(R::_sMMSharedConstsSelfReference);
  Constructing = true;
  try {
    // Ownership passes from the unique_ptr to Instance, which is set only after construction
    // finishes.
    Instance = VEXA::ConstHelper::TVEXAConsts::Create<TMailMergeSharedConsts>().release();
  } catch (...) {
    // The flag is cleared before rethrowing, so a later call can try to build the tree again
    // instead of reporting self-reference.
    Constructing = false;
    throw;
  }
  Constructing = false;
  return Instance;
}

void FreeMailMergeSharedConsts() {
  // std::exchange nulls Instance and hands the old pointer to delete. Calling this twice deletes
  // nullptr, which does nothing, and the next MailMergeSharedConsts builds a fresh tree.
  delete std::exchange(Instance, nullptr);
}

}  // namespace uMailMergeShared
