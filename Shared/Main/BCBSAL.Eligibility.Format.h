#pragma once
// The payer's fixed-width eligibility messages for summary plan description look-ups: two
// requests (AB50, AB51) and two responses (AB5A, AB5B). A message is one fixed-width record whose
// columns 1-6 hold its length and 7-10 its identifier. Response records grow their fields from
// the counts in their data (text lines of AB5A, category groups of AB5B).
//
// Ownership: a file owns its records, a record its fields, an AB5B record its category list
// (whose entries point at the record's fields).

#include "VEXAShared/VEXA.FlatFile.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace BCBSAL::Eligibility::Format {

using VEXA::FlatFile::IVEXAFlatFileCallback;
using VEXA::FlatFile::TClaimField;
using VEXA::FlatFile::TClaimRecord;
using VEXA::FlatFile::TFlatFileLines;
using VEXA::FlatFile::TVEXAFlatFile;

class TBCBSALEligibilityRecord;

struct TBCBSALEligibilityRecordClassInfo {
  const char* ClassName;
  const char* MessageID;
  TBCBSALEligibilityRecord* (*Create)(TVEXAFlatFile* Owner);
};
using TBCBSALEligibilityRecordClass = const TBCBSALEligibilityRecordClassInfo*;

#define VEXA_BCBSAL_RECORD(ClassT, MessageIDLiteral)                                                    \
 public:                                                                                                \
  static TBCBSALEligibilityRecordClass Class() {                                                        \
    static constexpr TBCBSALEligibilityRecordClassInfo Info{                                            \
        #ClassT, MessageIDLiteral,                                                                      \
        [](TVEXAFlatFile* O) -> TBCBSALEligibilityRecord* { return TClaimRecord::Create<ClassT>(O); }}; \
    return &Info;                                                                                       \
  }                                                                                                     \
  static std::string_view ClassMessageIDOf() {                                                          \
    return MessageIDLiteral;                                                                            \
  }                                                                                                     \
  std::string_view ClassMessageID() const override {                                                    \
    return MessageIDLiteral;                                                                            \
  }                                                                                                     \
  const char* ClassName() const override {                                                              \
    return #ClassT;                                                                                     \
  }                                                                                                     \
  using TBCBSALEligibilityRecord::TBCBSALEligibilityRecord;

class TBCBSALEligibilityRecord : public TClaimRecord {
 public:
  using TClaimRecord::TClaimRecord;
  const char* ClassName() const override { return "TBCBSALEligibilityRecord"; }
  virtual std::string_view ClassMessageID() const = 0;

 protected:
  // Inherited construction, the record name, the fields, then a record of spaces.
  void Construct() override;
  virtual void DefineFields() = 0;
};

class TAB50Record : public TBCBSALEligibilityRecord {
  VEXA_BCBSAL_RECORD(TAB50Record, "AB50")
  TClaimField* Length = nullptr;
  TClaimField* MessageID = nullptr;
  TClaimField* Release = nullptr;
  TClaimField* SubmitterID = nullptr;
  TClaimField* Filler1 = nullptr;
  TClaimField* Password = nullptr;
  TClaimField* Filler2 = nullptr;
  TClaimField* ProviderIDQualifier = nullptr;
  TClaimField* ProviderID = nullptr;
  TClaimField* TypeOfBusiness = nullptr;
  TClaimField* GroupNumber = nullptr;
  TClaimField* Division = nullptr;
  TClaimField* Filler3 = nullptr;
  TClaimField* DateOfService = nullptr;
  TClaimField* CategoryGroup = nullptr;
  TClaimField* ContractPrefix = nullptr;

 protected:
  void DefineFields() override;
};

class TAB51Record : public TBCBSALEligibilityRecord {
  VEXA_BCBSAL_RECORD(TAB51Record, "AB51")
  TClaimField* Length = nullptr;
  TClaimField* MessageID = nullptr;
  TClaimField* Release = nullptr;
  TClaimField* SubmitterID = nullptr;
  TClaimField* Filler1 = nullptr;
  TClaimField* Password = nullptr;
  TClaimField* Filler2 = nullptr;
  TClaimField* ProviderIDQualifier = nullptr;
  TClaimField* ProviderID = nullptr;
  TClaimField* TypeOfBusiness = nullptr;

 protected:
  void DefineFields() override;
};

class TAB5ARecord : public TBCBSALEligibilityRecord {
  VEXA_BCBSAL_RECORD(TAB5ARecord, "AB5A")
  TClaimField* Length = nullptr;
  TClaimField* MessageID = nullptr;
  TClaimField* Release = nullptr;
  TClaimField* ProviderIDQualifier = nullptr;
  TClaimField* ProviderID = nullptr;
  TClaimField* TypeOfBusiness = nullptr;
  TClaimField* GroupNumber = nullptr;
  TClaimField* Division = nullptr;
  TClaimField* Filler = nullptr;
  TClaimField* EffectiveDate = nullptr;
  TClaimField* CategoryGroup = nullptr;
  TClaimField* ContractPrefix = nullptr;
  TClaimField* GroupName = nullptr;
  TClaimField* SequenceNumber = nullptr;
  TClaimField* GroupPlanCategoryCode = nullptr;
  TClaimField* TextLineCount = nullptr;
  TClaimField* TextLine = nullptr;  // none when the text line count is 0

 protected:
  void DefineFields() override;
  void DoBeforeSetClaimRecordData(std::string& Data) override;
};

struct TAB5BCategory {
  TClaimField* CategoryGroup = nullptr;
  TClaimField* OptionCodeDescription = nullptr;
};
using TAB5BCategoryList = std::vector<std::unique_ptr<TAB5BCategory>>;

class TAB5BRecord : public TBCBSALEligibilityRecord {
  VEXA_BCBSAL_RECORD(TAB5BRecord, "AB5B")
  TClaimField* Length = nullptr;
  TClaimField* MessageID = nullptr;
  TClaimField* Release = nullptr;
  TClaimField* ProviderIDQualifier = nullptr;
  TClaimField* ProviderID = nullptr;
  TClaimField* TypeOfBusiness = nullptr;
  TClaimField* CategoryGroupCount = nullptr;
  TAB5BCategoryList CategoryList;

 protected:
  void DefineFields() override;
  void DoBeforeSetClaimRecordData(std::string& Data) override;
};

class TALBCBSEligibility : public TVEXAFlatFile {
 public:
  const char* ClassName() const override { return "TALBCBSEligibility"; }
  bool IsDataThisFormat(const TFlatFileLines&) const override { return false; }
  // The first registered class whose message identifier equals MessageID exactly, or none.
  TBCBSALEligibilityRecordClass FindRecordClass(std::string_view MessageID) const;
  const std::vector<TBCBSALEligibilityRecordClass>& RecordClassList() const { return FRecordClassList; }

 protected:
  void Construct() override;
  virtual void AddClassesToList(std::vector<TBCBSALEligibilityRecordClass>& List) = 0;
  // Requests: the first line is one record of the class its identifier names.
  void ParseByIdentifier(TFlatFileLines& Lines, IVEXAFlatFileCallback* Callback);

  std::vector<TBCBSALEligibilityRecordClass> FRecordClassList;
};

class TBCBSALEligibilityAB50Request : public TALBCBSEligibility {
 public:
  const char* ClassName() const override { return "TBCBSALEligibilityAB50Request"; }
  void Parse(TFlatFileLines& Lines, IVEXAFlatFileCallback* Callback) override {
    ParseByIdentifier(Lines, Callback);
  }

 protected:
  void AddClassesToList(std::vector<TBCBSALEligibilityRecordClass>& List) override {
    List.push_back(TAB50Record::Class());
  }
};

class TBCBSALEligibilityAB51Request : public TALBCBSEligibility {
 public:
  const char* ClassName() const override { return "TBCBSALEligibilityAB51Request"; }
  void Parse(TFlatFileLines& Lines, IVEXAFlatFileCallback* Callback) override {
    ParseByIdentifier(Lines, Callback);
  }

 protected:
  void AddClassesToList(std::vector<TBCBSALEligibilityRecordClass>& List) override {
    List.push_back(TAB51Record::Class());
  }
};

// Several messages back to back, each as long as its length prefix says.
class TBCBSALEligibilityAB5AResponse : public TALBCBSEligibility {
 public:
  const char* ClassName() const override { return "TBCBSALEligibilityAB5AResponse"; }
  // A length that is not a number, or below 1, raises "Could not process message length from
  // MessageData: " with the six characters; messages read before it stay in the file.
  void Parse(TFlatFileLines& Lines, IVEXAFlatFileCallback* Callback) override;

 protected:
  void AddClassesToList(std::vector<TBCBSALEligibilityRecordClass>& List) override {
    List.push_back(TAB5ARecord::Class());
  }
};

// The first line as one message.
class TBCBSALEligibilityAB5BResponse : public TALBCBSEligibility {
 public:
  const char* ClassName() const override { return "TBCBSALEligibilityAB5BResponse"; }
  void Parse(TFlatFileLines& Lines, IVEXAFlatFileCallback* Callback) override;

 protected:
  void AddClassesToList(std::vector<TBCBSALEligibilityRecordClass>& List) override {
    List.push_back(TAB5BRecord::Class());
  }
};

}  // namespace BCBSAL::Eligibility::Format
