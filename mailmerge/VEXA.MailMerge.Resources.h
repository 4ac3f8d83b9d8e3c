/*
 * Holds the user-visible mail merge texts as named string literals and nothing else: there are no
 * functions, types or state here. Each is an inline constexpr pointer, so every translation unit
 * that includes the header shares one definition and no separate source file is needed. Most texts
 * stand alone, but a few are fragments meant to be joined with other text where they are used, and
 * one is a pattern with placeholders. The same words recur under different constants (types,
 * collections, pages and groups), so each can be translated on its own.
 */
#pragma once
// The mail merge texts a translation would change (captions, group and field names, messages).
// Field and group names of the value collections are in uMailMergeShared.cpp, beside their IDs.

namespace VEXA::MailMerge::Resources {

// Captions for the two kinds of merge item; the ODT header describes "{{U:ID}}" as a user
// variable, beside plain data fields.
inline constexpr const char* _sMMItemTypeUser = "User";
inline constexpr const char* _sMMItemTypeData = "Data";

// Messages for a missing record or plug-in item and for objects that lack mail merge support; each
// is a complete sentence shown as is.
inline constexpr const char* _sMailMergeRecordNotFound = "Mail Merge record not found!";
inline constexpr const char* _sCouldNotFindPlugInItem = "Could not find mail merge plug in item!";
// Ends in a colon and a space because more text is appended after it, so a translation must keep
// the point where that text joins at the end.
inline constexpr const char* _sPlugInItemNotMailMerge = "Plugin item is NOT TVEXAMailMergePlugInItem: ";
inline constexpr const char* _sOnlyOneMultiIterator = "Mail merge can only have one multi iterator!";
inline constexpr const char* _sObjectDoesNotSupportMailMerge = "Object does not support mail merge";
inline constexpr const char* _sObjectDoesNotSupportParamColl = "Object does not support param coll callback";
// Contains the identifier CurrEditor verbatim inside the message.
inline constexpr const char* _sCurrEditorNotDefined = "CurrEditor is not defined";
inline constexpr const char* _sSelectMailMergeItem = "Select a mail merge item to begin the merge process.";

inline constexpr const char* _sMailMergeTemplates = "Mail Merge Templates";
// Starts with a space because the number of exported templates is written in front of it: 12
// followed by this text reads "12 mail merge templates successfully exported."
inline constexpr const char* _sTemplatesExported = " mail merge templates successfully exported.";
// Title used for the export, kept apart from the plain "Mail Merge Templates" caption above it.
inline constexpr const char* _sExportTitle = "Quillon Mail Merge Templates";

// Merge types and value collections of the practice.
inline constexpr const char* _sMMTypePatient = "Patient";
// "Multiple Patient" is the only type here that covers more than one patient, matching the
// separate "Patients" criteria page below.
inline constexpr const char* _sMMTypeMultiplePatient = "Multiple Patient";
// The value collection captions repeat words also used by the types, pages and groups ("Patient",
// "Rendering Provider", "Location", "Miscellaneous"). They are distinct constants, so translating
// one leaves the others untouched.
inline constexpr const char* _sMMValCollMisc = "Miscellaneous";
inline constexpr const char* _sMMValCollPatient = "Patient";
inline constexpr const char* _sMMValCollOffice = "Office";
inline constexpr const char* _sMMValCollProvider = "Rendering Provider";
inline constexpr const char* _sMMValCollReferFrom = "Referred By Provider";
inline constexpr const char* _sMMValCollReferTo = "Referred To Provider";
inline constexpr const char* _sMMValCollLocation = "Location";

// Messages naming a criteria parameter that could not be found, one for each of the patient,
// referral, provider and location collections.
inline constexpr const char* _sMMSharedConstsSelfReference = "MailMergeSharedConsts refers to itself in contructor";
// The patient, referred-by, referred-to, rendering provider and location messages pair with the
// collections listed above.
inline constexpr const char* _sPatientParamNotFound = "Patient param not found";
inline constexpr const char* _sReferFromParamNotFound = "Referred By parameter not found";
inline constexpr const char* _sReferToParamNotFound = "Referred To parameter not found";
inline constexpr const char* _sProviderParamNotFound = "Rendering Provider param not found!";
inline constexpr const char* _sLocationParamNotFound = "Location param not found!";

// Criteria pages.
inline constexpr const char* _sMMPagePatient = "Patient";
// Page captions reuse the collection wording except for "Patients", which has no collection of its
// own.
inline constexpr const char* _sMMPagePatients = "Patients";
inline constexpr const char* _sMMPageReferredBy = "Referred By";
inline constexpr const char* _sMMPageReferredTo = "Referred To";
inline constexpr const char* _sMMPageRenderingProvider = "Rendering Provider";
inline constexpr const char* _sMMPageLocation = "Location";
// A pattern with two "{}" placeholders filled in order. The first sits inside quotes after
// "criteria page", so with the page "Location" the text reads: The criteria page "Location" has no
// value: give followed by the second value.
inline constexpr const char* _sMMPageNoValue = "The criteria page \"{}\" has no value: give {}";

// Merge fields (names) and the levels of their group paths.
inline constexpr const char* _sMMMisc_ShortDate = "Current Short Date";
// The date and time fields form the Miscellaneous group and carry no prefix naming a person or
// place.
inline constexpr const char* _sMMMisc_LongDate = "Current Long Date";
inline constexpr const char* _sMMMisc_Time = "Current Time";
// Office fields all start with "Office", which keeps them apart from the patient's unprefixed
// address names further down.
inline constexpr const char* _sMMOffice_OfficeName = "Office Name";
inline constexpr const char* _sMMOffice_Street = "Office Address Line 1";
inline constexpr const char* _sMMOffice_Street2 = "Office Address Line 2";
inline constexpr const char* _sMMOffice_City = "Office City";
inline constexpr const char* _sMMOffice_State = "Office State";
inline constexpr const char* _sMMOffice_Zipcode = "Office Zipcode";
inline constexpr const char* _sMMOffice_PhoneNumber = "Office Phone Number";
inline constexpr const char* _sMMOffice_FaxNumber = "Office Fax Number";
// Only the patient's name fields carry the "Patient" prefix. The address, contact and identity
// fields that follow carry none, so "City" here is the patient's city while "Office City" is the
// office's.
inline constexpr const char* _sMMPatient_FirstName = "Patient First Name";
inline constexpr const char* _sMMPatient_MiddleName = "Patient Middle Name";
inline constexpr const char* _sMMPatient_LastName = "Patient Last Name";
inline constexpr const char* _sMMPatient_GoByName = "Go By Name";
inline constexpr const char* _sMMPatient_Generation = "Generation";
inline constexpr const char* _sMMPatient_Salutation = "Salutation";
inline constexpr const char* _sMMPatient_Age = "Age";
inline constexpr const char* _sMMPatient_Street = "Address Line 1";
inline constexpr const char* _sMMPatient_Street2 = "Address Line 2";
inline constexpr const char* _sMMPatient_City = "City";
inline constexpr const char* _sMMPatient_State = "State";
inline constexpr const char* _sMMPatient_Zipcode = "Zipcode";
inline constexpr const char* _sMMPatient_PatientID = "Patient ID";
inline constexpr const char* _sMMPatient_ChartNumber = "Chart Number";
inline constexpr const char* _sMMPatient_PhoneNumber = "Phone Number";
inline constexpr const char* _sMMPatient_SocialSecurityNumber = "Social Security";
inline constexpr const char* _sMMPatient_DriversLicenseNumber = "Driver's License Number";
inline constexpr const char* _sMMPatient_BirthDate = "Birth Date";
inline constexpr const char* _sMMPatient_MaritalStatus = "Marital Status";
inline constexpr const char* _sMMPatient_Sex = "Sex";
// Employer, insurance, insured and emergency contact fields each carry their own prefix, matching
// the group names at the end of the file.
inline constexpr const char* _sMMPatient_EmployerName = "Employer Name";
inline constexpr const char* _sMMPatient_EmployerStreet1 = "Employer Address Line 1";
inline constexpr const char* _sMMPatient_EmployerStreet2 = "Employer Address Line 2";
inline constexpr const char* _sMMPatient_EmployerCity = "Employer City";
inline constexpr const char* _sMMPatient_EmployerState = "Employer State";
inline constexpr const char* _sMMPatient_EmployerZipcode = "Employer Zipcode";
inline constexpr const char* _sMMPatient_EmployerPhoneNumber = "Employer Phone Number";
inline constexpr const char* _sMMPatient_EmployerPhoneNumberExt = "Employer Phone Number Extension";
inline constexpr const char* _sMMPatient_EmployerFaxNumber = "Employer Fax Number";
inline constexpr const char* _sMMPatient_InsuranceName = "Insurance Name";
inline constexpr const char* _sMMPatient_InsuranceGroup = "Insurance Group";
inline constexpr const char* _sMMPatient_InsuranceClaimID = "Insurance Claim ID";
inline constexpr const char* _sMMPatient_InsuranceCoPay = "Insurance Co-Pay";
inline constexpr const char* _sMMPatient_InsurancePhoneNumber = "Insurance Phone Number";
inline constexpr const char* _sMMPatient_InsuranceStreet1 = "Insurance Address Line 1";
inline constexpr const char* _sMMPatient_InsuranceStreet2 = "Insurance Address Line 2";
inline constexpr const char* _sMMPatient_InsuranceCity = "Insurance City";
inline constexpr const char* _sMMPatient_InsuranceState = "Insurance State";
inline constexpr const char* _sMMPatient_InsuranceZipcode = "Insurance Zipcode";
inline constexpr const char* _sMMPatient_InsuredFirstName = "Insured First Name";
inline constexpr const char* _sMMPatient_InsuredMiddleName = "Insured Middle Name";
inline constexpr const char* _sMMPatient_InsuredLastName = "Insured Last Name";
inline constexpr const char* _sMMPatient_InsuredSex = "Insured Sex";
inline constexpr const char* _sMMPatient_InsuredSocialSecurityNumber = "Insured Social Security Number";
inline constexpr const char* _sMMPatient_InsuredBirthDate = "Insured Birth Date";
inline constexpr const char* _sMMPatient_InsuredPhoneNumber = "Insured Phone Number";
inline constexpr const char* _sMMPatient_InsuredRelationshipToPatient = "Insured Relationship to Patient";
inline constexpr const char* _sMMPatient_EmergencyName = "Emergency Contact Name";
inline constexpr const char* _sMMPatient_EmergencyPhoneNumber = "Emergency Contact Phone Number";
inline constexpr const char* _sMMPatient_EmergencyRelation = "Emergency Contact Relation to Patient";
// The rendering provider has ten fields: name parts, an alias, three registry numbers and a
// signature.
inline constexpr const char* _sMMProvider_NamePrefix = "Rendering Provider Prefix";
inline constexpr const char* _sMMProvider_FirstName = "Rendering Provider First Name";
inline constexpr const char* _sMMProvider_MiddleName = "Rendering Provider Middle Name";
inline constexpr const char* _sMMProvider_LastName = "Rendering Provider Last Name";
inline constexpr const char* _sMMProvider_NameSuffix = "Rendering Provider Suffix";
inline constexpr const char* _sMMProvider_NameAlias = "Rendering Provider Name Alias";
inline constexpr const char* _sMMProvider_UPIN = "Rendering Provider UPIN Number";
inline constexpr const char* _sMMProvider_NPI = "Rendering Provider NPI Number";
inline constexpr const char* _sMMProvider_DEANumber = "Rendering Provider DEA Number";
// The only field here that names a signature, the kind of value the ODT header says is merged as a
// picture instead of text.
inline constexpr const char* _sMMProvider_Signature = "Rendering Provider Signature";
// The referred-by and referred-to sets mirror each other field for field, fourteen each, and
// differ only in their prefix.
inline constexpr const char* _sMMReferFrom_NamePrefix = "Referred By Prefix";
inline constexpr const char* _sMMReferFrom_FirstName = "Referred By First Name";
inline constexpr const char* _sMMReferFrom_MiddleName = "Referred By Middle Name";
inline constexpr const char* _sMMReferFrom_LastName = "Referred By Last Name";
inline constexpr const char* _sMMReferFrom_NameSuffix = "Referred By Suffix";
inline constexpr const char* _sMMReferFrom_NameAlias = "Referred By Name Alias";
inline constexpr const char* _sMMReferFrom_PhoneNumber = "Referred By Phone Number";
inline constexpr const char* _sMMReferFrom_FaxNumber = "Referred By Fax Number";
inline constexpr const char* _sMMReferFrom_LocationName = "Referred By Location Name";
inline constexpr const char* _sMMReferFrom_Street = "Referred By Address Line 1";
inline constexpr const char* _sMMReferFrom_Street2 = "Referred By Address Line 2";
inline constexpr const char* _sMMReferFrom_City = "Referred By City";
inline constexpr const char* _sMMReferFrom_State = "Referred By State";
inline constexpr const char* _sMMReferFrom_Zipcode = "Referred By Zipcode";
inline constexpr const char* _sMMReferTo_NamePrefix = "Referred To Prefix";
inline constexpr const char* _sMMReferTo_FirstName = "Referred To First Name";
inline constexpr const char* _sMMReferTo_MiddleName = "Referred To Middle Name";
inline constexpr const char* _sMMReferTo_LastName = "Referred To Last Name";
inline constexpr const char* _sMMReferTo_NameSuffix = "Referred To Suffix";
inline constexpr const char* _sMMReferTo_NameAlias = "Referred To Name Alias";
inline constexpr const char* _sMMReferTo_PhoneNumber = "Referred To Phone Number";
inline constexpr const char* _sMMReferTo_FaxNumber = "Referred To Fax Number";
inline constexpr const char* _sMMReferTo_LocationName = "Referred To Location Name";
inline constexpr const char* _sMMReferTo_Street = "Referred To Address Line 1";
inline constexpr const char* _sMMReferTo_Street2 = "Referred To Address Line 2";
inline constexpr const char* _sMMReferTo_City = "Referred To City";
inline constexpr const char* _sMMReferTo_State = "Referred To State";
inline constexpr const char* _sMMReferTo_Zipcode = "Referred To Zipcode";
// Location has a single field, its name.
inline constexpr const char* _sMMLocation_LocationName = "Location Name";
// Group names are the levels of the group paths that the fields are shown under. Several repeat a
// collection or page caption but are separate constants.
inline constexpr const char* _sMMGroup_Miscellaneous = "Miscellaneous";
inline constexpr const char* _sMMGroup_Office = "Office";
inline constexpr const char* _sMMGroup_Patient = "Patient";
// The patient groups split the patient's fields by theme: address, employer, insurance, insurance
// address, policy holder and emergency contact.
inline constexpr const char* _sMMGroup_PatientAddress = "Patient Address";
inline constexpr const char* _sMMGroup_PatientsEmployer = "Patient's Employer";
inline constexpr const char* _sMMGroup_PatientsInsurance = "Patient's Insurance";
inline constexpr const char* _sMMGroup_InsuranceAddress = "Insurance Address";
inline constexpr const char* _sMMGroup_InsurancePolicyHolder = "Insurance Policy Holder";
inline constexpr const char* _sMMGroup_EmergencyContact = "Emergency Contact";
inline constexpr const char* _sMMGroup_RenderingProvider = "Rendering Provider";
inline constexpr const char* _sMMGroup_ReferredByProvider = "Referred By Provider";
// Referred-by and referred-to each have a provider group and an address group, matching the
// prefixed address fields above.
inline constexpr const char* _sMMGroup_ReferredByAddress = "Referred By Address";
inline constexpr const char* _sMMGroup_ReferredToProvider = "Referred To Provider";
inline constexpr const char* _sMMGroup_ReferredToAddress = "Referred To Address";
inline constexpr const char* _sMMGroup_Location = "Location";

}  // namespace VEXA::MailMerge::Resources
