#pragma once
// The practice's value collections and merge types as plug-in items: each collection lists its
// merge fields and fills the values of its own fields for the records the criteria pages chose;
// the merge types name the collections they use. Register() adds them to a module's plug-in
// helper (ZORLIB.BPL does it from its initialiser).
//
// Every statement goes through the query layer on the main connection; a collection whose fields
// the document does not use sends none, and each record is read once per merge.

#include "mailmerge/VEXA.MailMerge.Include.h"
#include "mailmerge/uMailMergeShared.h"

#include "VEXAShared/RTL/System.h"
#include "plugins/uVEXAPlugInClientHelper.h"

#include <string>

namespace uMailMergeValColls {

namespace Include = VEXA::MailMerge::Include;

// ---- The value rules ----------------------------------------------------------------------------------

// Remove every "-"; nine characters left give "12345-6789", anything else its first five characters.
std::string MailMergeZipcode(const std::string& Zip);
// "Mr." for sex M, "Ms." for sex F, empty otherwise.
std::string MailMergeSalutation(const std::string& Sex);
// Whole years between Today and the birth date in decimal; empty without a birth date (0), "0"
// for a birth date after Today.
std::string MailMergeAge(System::TDateTime BirthDate, System::TDateTime Today);
// The insurance order an inserted item asks for: its InsuranceOrderID option, 1 when absent or
// not a number.
int MailMergeInsuranceOrder(const Include::TVEXAMailMergeInsertedItem& Item);

// ---- Value collections ------------------------------------------------------------------------------------

class TMailMergeValColl : public Interfaces::TInterfacedObject,
                          public uVEXAPlugInIntf::IVEXAPlugInItemIntf,
                          public Include::IVEXAPlugInItemMailMergeValCollIntf {
 public:
  void GetValItems(Include::TVEXAMailMergeItemList& Items) override;
  // Returns at once when no value is ours; otherwise finds the parameter (raising the
  // collection's message when it is missing) and fills our values.
  void GetValValues(Include::TVEXAMailMergeValueList& Values, const Include::TVEXAMailMergeParamList& Params) override;

 protected:
  void* GetInterface(const Interfaces::TGUID& IID) override;
  virtual const Include::TVEXAMailMergeConstList& ValuesList() const = 0;
  // Fills the values of our fields (only those; the list holds values of other collections too).
  virtual void Fill(Include::TVEXAMailMergeValueList& Values, const Include::TVEXAMailMergeParamList& Params) = 0;
};

class TMailMergeMiscValColl : public TMailMergeValColl {
 protected:
  const Include::TVEXAMailMergeConstList& ValuesList() const override;
  void Fill(Include::TVEXAMailMergeValueList& Values, const Include::TVEXAMailMergeParamList& Params) override;
};

class TMailMergeOfficeValColl : public TMailMergeValColl {
 protected:
  const Include::TVEXAMailMergeConstList& ValuesList() const override;
  void Fill(Include::TVEXAMailMergeValueList& Values, const Include::TVEXAMailMergeParamList& Params) override;
};

class TMailMergePatientValColl : public TMailMergeValColl {
 protected:
  const Include::TVEXAMailMergeConstList& ValuesList() const override;
  void Fill(Include::TVEXAMailMergeValueList& Values, const Include::TVEXAMailMergeParamList& Params) override;
};

class TMailMergeProviderValColl : public TMailMergeValColl {
 protected:
  const Include::TVEXAMailMergeConstList& ValuesList() const override;
  void Fill(Include::TVEXAMailMergeValueList& Values, const Include::TVEXAMailMergeParamList& Params) override;
};

class TMailMergeReferFromValColl : public TMailMergeValColl {
 protected:
  const Include::TVEXAMailMergeConstList& ValuesList() const override;
  void Fill(Include::TVEXAMailMergeValueList& Values, const Include::TVEXAMailMergeParamList& Params) override;
};

class TMailMergeReferToValColl : public TMailMergeValColl {
 protected:
  const Include::TVEXAMailMergeConstList& ValuesList() const override;
  void Fill(Include::TVEXAMailMergeValueList& Values, const Include::TVEXAMailMergeParamList& Params) override;
};

class TMailMergeLocationValColl : public TMailMergeValColl {
 protected:
  const Include::TVEXAMailMergeConstList& ValuesList() const override;
  void Fill(Include::TVEXAMailMergeValueList& Values, const Include::TVEXAMailMergeParamList& Params) override;
};

// ---- Merge types ------------------------------------------------------------------------------------------

class TMailMergeType : public Interfaces::TInterfacedObject,
                       public uVEXAPlugInIntf::IVEXAPlugInItemIntf,
                       public Include::IVEXAPlugInItemMailMergeTypeIntf {
 protected:
  void* GetInterface(const Interfaces::TGUID& IID) override;
  // The IDs of the registered value collections that are not the practice's own (their
  // InheritedColls name a collection the type uses), in registration order.
  void AddFurtherValColls(Classes::TStringList& ValCollIDs);
};

// Misc, Office, Patient, Provider, further collections, ReferFrom, ReferTo, Location.
class TMailMergePatientType : public TMailMergeType {
 public:
  void GetValColls(Classes::TStringList& ValCollIDs) override;
};

// Misc, Office, Patient, further collections.
class TMailMergeMultiplePatientType : public TMailMergeType {
 public:
  void GetValColls(Classes::TStringList& ValCollIDs) override;
};

// Adds the two merge types and the seven value collections to Helper, in that order.
void Register(uVEXAPlugInClientHelper::TVEXAPlugInClientHelper& Helper);
// Frees the shared constants (the helper frees what was registered with it).
void Unregister();

}  // namespace uMailMergeValColls
