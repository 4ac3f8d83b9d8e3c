/*
 * Declares the constant tables the mail-merge plug-in is built from: the two merge types, the
 * seven value collections with their typed field lists, the parameter keys, and the parameter
 * classes that fill code looks up by key. TMailMergeSharedConsts groups the three lists and is
 * reached through MailMergeSharedConsts(), which builds it on first call;
 * FreeMailMergeSharedConsts releases it. Each collection entry pairs an ID and name with its field
 * list, and TMailMergeSharedValColls also keeps a typed pointer to each field list. Fill code
 * identifies a requested field by comparing it against these named member pointers. Every pointer
 * starts null, so none may be read before the group is built.
 */
#pragma once
// The practice's merge data: the two merge types, the seven value collections with their 100 merge
// fields, and the parameters the criteria pages register. Item IDs are stored inside saved
// templates: they are fixed data, never change them.

#include "mailmerge/VEXA.MailMerge.Include.h"

#include <string>
#include <vector>

namespace uMailMergeShared {

namespace Include = VEXA::MailMerge::Include;

// ---- Merge types --------------------------------------------------------------------------------------

class TMailMergeSharedTypes : public VEXA::ConstHelper::TVEXAConstItemList {
 public:
  // Registered as the single-patient type with order 1; Register reads its ID and name without a
  // null check.
  VEXA::ConstHelper::TVEXAConstItem* Patient = nullptr;
  // Registered as the multi-merge type with order 2.
  VEXA::ConstHelper::TVEXAConstItem* MultiplePatient = nullptr;

 protected:
  void DoInit() override;
};

// ---- Parameters ---------------------------------------------------------------------------------------

class TMailMergeSharedParams : public VEXA::ConstHelper::TVEXAConstChild {
 public:
  // Each string is the key a parameter object is found under in a TVEXAMailMergeParamList. The
  // value collections' Fill methods pass PatientID, ReferFromID, ReferToID, RenderingProviderID
  // and LocationID to Params.Find. A key that does not match the one the parameter was registered
  // under makes that Fill throw.
  const std::string PatientID = "D4CBEAFC95C14E3CA907B760E7A0FB0B";
  const std::string DataMiningID = "EAC61D8620EC4658BB5E626049F9116C";
  const std::string ReferToID = "4F7BF851BC7446969EE2AA57B065C739";
  const std::string ReferFromID = "8B937413EDF94EBFB6F0E8BA910CD7B1";
  const std::string RenderingProviderID = "DE28089561004634BCD41F892CCAB7D8";
  const std::string LocationID = "35CAF736672D48908F42926D9A687F49";
};

// Found under Params->PatientID; the Patient collection fills every patient, employer and
// insurance field from the record with this PatientID.
class TMailMergeParamSinglePatient : public Include::TVEXAMailMergeParam {
 public:
  TMailMergeParamSinglePatient();
  int PatientID = 0;
};

class TMailMergeParamMultiplePatients : public Include::TVEXAMailMergeParam {
 public:
  TMailMergeParamMultiplePatients();
  std::string DataMiningID;
};

// Found under Params->ReferToID; only ReferToDocID is passed to the referral-doctor lookup.
class TMailMergeParamReferToDoc : public Include::TVEXAMailMergeParam {
 public:
  TMailMergeParamReferToDoc();
  int ReferToDocID = 0;
  std::vector<int> QuickIDs;  // referred-to doctors picked on the page
  bool QuickIDsChanged = false;
};

class TMailMergeParamReferFromDoc : public Include::TVEXAMailMergeParam {
 public:
  TMailMergeParamReferFromDoc();
  // Found under Params->ReferFromID; ReferFromDocID selects the referral doctor for the
  // referred-by fields.
  int ReferFromDocID = 0;
};

class TMailMergeParamRenderingProv : public Include::TVEXAMailMergeParam {
 public:
  TMailMergeParamRenderingProv();
  // Found under Params->RenderingProviderID; RenderingProvID selects the doctor row for the
  // provider fields.
  int RenderingProvID = 0;
};

class TMailMergeParamLocation : public Include::TVEXAMailMergeParam {
 public:
  TMailMergeParamLocation();
  // Found under Params->LocationID; LocationID selects the row whose LocationName fills the only
  // location field.
  int LocationID = 0;
};

// ---- Merge fields -------------------------------------------------------------------------------------

class TMailMergeSharedValCollMiscValues : public Include::TVEXAMailMergeConstList {
 public:
  // Misc Fill formats one clock reading with a fixed pattern for each of these three fields.
  TItem* ShortDate = nullptr;
  TItem* LongDate = nullptr;
  TItem* Time = nullptr;

 protected:
  void DoInit() override;
};

class TMailMergeSharedValCollOfficeValues : public Include::TVEXAMailMergeConstList {
 public:
  TItem* OfficeName = nullptr;
  TItem* Street = nullptr;
  TItem* Street2 = nullptr;
  TItem* City = nullptr;
  TItem* State = nullptr;
  TItem* Zipcode = nullptr;
  TItem* PhoneNumber = nullptr;
  TItem* FaxNumber = nullptr;

 protected:
  void DoInit() override;
};

// Patient Fill matches the name, address, ID and emergency fields by pointer. It sends the
// employer and insurance fields to their branches by searching each field's Group text. A new
// field therefore needs either its own comparison or the matching group name.
class TMailMergeSharedValCollPatientValues : public Include::TVEXAMailMergeConstList {
 public:
  TItem* FirstName = nullptr;
  TItem* MiddleName = nullptr;
  TItem* LastName = nullptr;
  TItem* GoByName = nullptr;
  TItem* Generation = nullptr;
  TItem* Salutation = nullptr;
  TItem* Age = nullptr;
  TItem* Street = nullptr;
  TItem* Street2 = nullptr;
  TItem* City = nullptr;
  TItem* State = nullptr;
  TItem* Zipcode = nullptr;
  TItem* PatientID = nullptr;
  TItem* ChartNumber = nullptr;
  TItem* PhoneNumber = nullptr;
  TItem* SocialSecurityNumber = nullptr;
  TItem* DriversLicenseNumber = nullptr;
  TItem* BirthDate = nullptr;
  TItem* MaritalStatus = nullptr;
  TItem* Sex = nullptr;
  TItem* EmployerName = nullptr;
  TItem* EmployerStreet1 = nullptr;
  TItem* EmployerStreet2 = nullptr;
  TItem* EmployerCity = nullptr;
  TItem* EmployerState = nullptr;
  TItem* EmployerZipcode = nullptr;
  TItem* EmployerPhoneNumber = nullptr;
  TItem* EmployerPhoneNumberExt = nullptr;
  TItem* EmployerFaxNumber = nullptr;
  TItem* InsuranceName = nullptr;
  TItem* InsuranceGroup = nullptr;
  TItem* InsuranceClaimID = nullptr;
  TItem* InsuranceCoPay = nullptr;
  TItem* InsurancePhoneNumber = nullptr;
  TItem* InsuranceStreet1 = nullptr;
  TItem* InsuranceStreet2 = nullptr;
  TItem* InsuranceCity = nullptr;
  TItem* InsuranceState = nullptr;
  TItem* InsuranceZipcode = nullptr;
  TItem* InsuredFirstName = nullptr;
  TItem* InsuredMiddleName = nullptr;
  TItem* InsuredLastName = nullptr;
  TItem* InsuredSex = nullptr;
  TItem* InsuredSocialSecurityNumber = nullptr;
  TItem* InsuredBirthDate = nullptr;
  TItem* InsuredPhoneNumber = nullptr;
  TItem* InsuredRelationshipToPatient = nullptr;
  TItem* EmergencyName = nullptr;
  TItem* EmergencyPhoneNumber = nullptr;
  TItem* EmergencyRelation = nullptr;

 protected:
  void DoInit() override;
};

class TMailMergeSharedValCollProviderValues : public Include::TVEXAMailMergeConstList {
 public:
  // Provider fields; only Signature yields a JPG stream instead of text.
  TItem* NamePrefix = nullptr;
  TItem* FirstName = nullptr;
  TItem* MiddleName = nullptr;
  TItem* LastName = nullptr;
  TItem* NameSuffix = nullptr;
  TItem* NameAlias = nullptr;
  TItem* UPIN = nullptr;
  TItem* NPI = nullptr;
  TItem* DEANumber = nullptr;
  TItem* Signature = nullptr;

 protected:
  void DoInit() override;
};

class TMailMergeSharedValCollReferFromValues : public Include::TVEXAMailMergeConstList {
 public:
  // These member names must stay identical to the referred-to list's, since one FillReferral
  // template compares against both lists by name.
  TItem* NamePrefix = nullptr;
  TItem* FirstName = nullptr;
  TItem* MiddleName = nullptr;
  TItem* LastName = nullptr;
  TItem* NameSuffix = nullptr;
  TItem* NameAlias = nullptr;
  TItem* PhoneNumber = nullptr;
  TItem* FaxNumber = nullptr;
  TItem* LocationName = nullptr;
  TItem* Street = nullptr;
  TItem* Street2 = nullptr;
  TItem* City = nullptr;
  TItem* State = nullptr;
  TItem* Zipcode = nullptr;

 protected:
  void DoInit() override;
};

class TMailMergeSharedValCollReferToValues : public Include::TVEXAMailMergeConstList {
 public:
  TItem* NamePrefix = nullptr;
  TItem* FirstName = nullptr;
  TItem* MiddleName = nullptr;
  TItem* LastName = nullptr;
  TItem* NameSuffix = nullptr;
  TItem* NameAlias = nullptr;
  TItem* PhoneNumber = nullptr;
  TItem* FaxNumber = nullptr;
  TItem* LocationName = nullptr;
  TItem* Street = nullptr;
  TItem* Street2 = nullptr;
  TItem* City = nullptr;
  TItem* State = nullptr;
  TItem* Zipcode = nullptr;

 protected:
  void DoInit() override;
};

class TMailMergeSharedValCollLocationValues : public Include::TVEXAMailMergeConstList {
 public:
  // The single field of the Location collection.
  TItem* LocationName = nullptr;

 protected:
  void DoInit() override;
};

// The option of the insurance fields: which of the patient's insurances (1 primary, 2 secondary, 3
// tertiary) they read. Stored in the inserted item's options under InsuranceOrderID.
class TMailMergeSharedPatientOptionsInsuranceOptions {
 public:
  // Key read by MailMergeInsuranceOrder from an inserted item's options; a missing key or
  // non-integer text there means order 1.
  const std::string InsuranceOrderID = "922844F2AB0441948CD0E06CEFD3FE2B";
  const std::string EditorUIID = "94DFB201ED844C3E823E871709C51AE8";
};

class TMailMergeSharedPatientOptions {
 public:
  TMailMergeSharedPatientOptionsInsuranceOptions InsuranceOptions;
};

// A value collection: its ID and name, and the merge fields it fills.
class TMailMergeSharedValColl : public VEXA::ConstHelper::TVEXAConstItem {
 public:
  // ID and name are moved into the base item; the Values pointer is kept as given and never freed
  // here.
  TMailMergeSharedValColl(std::string aID, std::string aName, Include::TVEXAMailMergeConstList* aValues)
      : TVEXAConstItem(std::move(aID), std::move(aName)), Values(aValues) {}
  Include::TVEXAMailMergeConstList* const Values;  // owned by the collections' list
};

class TMailMergeSharedValColls : public VEXA::ConstHelper::TVEXAConstItemList {
 public:
  TMailMergeSharedValColl* Misc = nullptr;
  TMailMergeSharedValColl* Patient = nullptr;
  TMailMergeSharedValColl* Office = nullptr;
  TMailMergeSharedValColl* Provider = nullptr;
  TMailMergeSharedValColl* ReferFrom = nullptr;
  TMailMergeSharedValColl* ReferTo = nullptr;
  TMailMergeSharedValColl* Location = nullptr;

  // Typed views of the fields of each collection.
  TMailMergeSharedValCollMiscValues* MiscValues = nullptr;
  TMailMergeSharedValCollPatientValues* PatientValues = nullptr;
  TMailMergeSharedValCollOfficeValues* OfficeValues = nullptr;
  TMailMergeSharedValCollProviderValues* ProviderValues = nullptr;
  TMailMergeSharedValCollReferFromValues* ReferFromValues = nullptr;
  TMailMergeSharedValCollReferToValues* ReferToValues = nullptr;
  TMailMergeSharedValCollLocationValues* LocationValues = nullptr;
  TMailMergeSharedPatientOptions PatientOptions;

  // dynamic_cast on a pointer, so an item at Index that is not a TMailMergeSharedValColl yields
  // nullptr.
  TMailMergeSharedValColl* GetValColl(int Index) const {
    return dynamic_cast<TMailMergeSharedValColl*>(GetItem(Index));
  }

 protected:
  void DoInit() override;

 private:
  TMailMergeSharedValColl* AddValColl(const std::string& aID, const std::string& aName,
                                      Include::TVEXAMailMergeConstList* aValues);
};

class TMailMergeSharedConsts : public VEXA::ConstHelper::TVEXAConsts {
 public:
  // In this order; owned by the group.
  TMailMergeSharedTypes* Types = nullptr;
  // The value collections dereference ValColls without checking it, so it must be set once the
  // group is built.
  TMailMergeSharedValColls* ValColls = nullptr;
  TMailMergeSharedParams* Params = nullptr;

 protected:
  void DoInit() override;
};

// Created on first use. A call made while the group is being built raises
// "MailMergeSharedConsts refers to itself in contructor".
TMailMergeSharedConsts* MailMergeSharedConsts();
// Unregister calls this after clearing the registered helper and before Include::Finalization.
void FreeMailMergeSharedConsts();

}  // namespace uMailMergeShared
