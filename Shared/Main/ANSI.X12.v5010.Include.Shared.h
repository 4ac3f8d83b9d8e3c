#pragma once
// ANSI ASC X12 version 5010 interchanges on the record-identified flat-file engine: each segment
// is a record whose identifier (ISA, GS, ST, NM1 ...) is its first element; composite elements
// are fields with sub-fields. This unit holds the file class with its separators and formats,
// the segment and field base classes, separator detection and input clean-up, the envelope
// segments (ISA/IEA, GS/GE, ST/SE), code constants, validation character sets, the RD8 date
// range and the X12 parse-helper extensions.
//
// Declaring a segment (the catalogue builds on this):
//   class TX12v5010N3 : public TANSIX12v5010Record {
//     VEXA_X12_SEGMENT(TX12v5010N3, "N3")
//     VEXA_X12_ELEMENT(AddressInformation1, 1)
//    protected:
//     void DefineFields() override;   // DefineFieldTable(kN3Fields)
//   };
// Element members are accessors returning the field object (created on first use).
//
// A composite element names its class (nested in the segment, members for its components) and
// its components; the separator comes from the file when the segment is made:
//   class TX12v5010SV1 : public TANSIX12v5010Record {
//     VEXA_X12_SEGMENT(TX12v5010SV1, "SV1")
//    public:
//     class TSV1_CompositeMedicalProcIDSubField : public TClaimField {
//       VEXA_CLAIM_FIELD_CLASS(TSV1_CompositeMedicalProcIDSubField)
//      public:
//       using TClaimField::TClaimField;
//       VEXA_X12_COMPONENT(ProductServiceIDQualifier, 0)
//     };
//     ...
//   };
//   constexpr TClaimFieldDef kSV101[] = {X12Fld(1, "Product/Service ID Qualifier", 2, 2), ...};
//   constexpr TClaimFieldDef kSV1Fields[] = {
//       X12Fld(2, "Composite Medical Procedure Identifier", 0, 0)
//           .Class(&TX12v5010SV1::TSV1_CompositeMedicalProcIDSubField::Class)
//           .Composite(kSV101, kX12ComponentSeparator),        // kX12RepetitionSeparator for EB03
//       X12Monetary(3, "Monetary Amount 1", 1, 18), ...};
// Dates: X12DateLong/X12DateShort/X12Time, or .FixedFormat("yyyymmdd"); valid characters:
// .Valid(kX12AlphaSD).

#include "VEXAShared/VEXA.FlatFile.h"

#include "VEXAShared/RTL/Classes.h"
#include "VEXAShared/RTL/System.h"

#include <string>
#include <string_view>

namespace ANSI::X12::v5010::Include::Shared {

using VEXA::FlatFile::IVEXAFlatFileCallback;
using VEXA::FlatFile::TClaimField;
using VEXA::FlatFile::TClaimFieldDef;
using VEXA::FlatFile::TFlatFileLines;

struct ANSIX12v5010FileVersions {
  std::string InterchangeControl = "00501";  // ISA12
  std::string IndustryIdentifier;            // GS08 of the transaction type
};

// The terminator GetFileInfo reports for an interchange whose segments end at a line break.
constexpr char kX12LineBreakTerminator = '\n';

struct ANSIX12v5010FileInfo {
  bool Valid = false;
  char Terminator = 0;
  char Delimiter = 0;
  char ComponentSeparator = 0;
  char RepetitionSeparator = 0;
};

struct ANSIX12v5010RD8Value {
  System::TDateTime StartDate = 0;
  System::TDateTime EndDate = 0;
};

struct ANSITypedOptions {
  std::string SecurityInformation;
  std::string InterchangeSenderID;
  std::string InterchangeReceiverID;
  std::string ApplicationSendersCode;
  std::string ApplicationReceiversCode;
  bool IsTestMode = false;
  // Reads SECURITYINFO, INTSENDERID, INTRECEIVERID, APPSENDERSCODE, APPRECEIVERSCODE and
  // TESTMODE ("T" is true) from name=value lines.
  void LoadFromStringList(const Classes::TStringList& Options);
};

// Slots of the file's define context that segment tables refer to.
constexpr int8_t kX12DateFormatLong = 0;
constexpr int8_t kX12DateFormatShort = 1;
constexpr int8_t kX12TimeFormat = 2;
constexpr int8_t kX12ComponentSeparator = 0;
constexpr int8_t kX12RepetitionSeparator = 1;

// ---- Code constants ----------------------------------------------------------------------------

struct ISA {
  struct AuthorizationInformationQualifier {
    static constexpr const char* None = "00";
  };
  struct SecurityInformationQualifier {
    static constexpr const char* Password = "01";
  };
  struct InterchangeIDQualifier {
    static constexpr const char* MutuallyDefined = "ZZ";
  };
  struct UsageIndicator {
    static constexpr const char* Production = "P";
    static constexpr const char* Test = "T";
  };
};

struct DTP {
  struct DateTimePeriodFormatQualifier {
    static constexpr const char* RD8 = "RD8";  // date range
    static constexpr const char* D8 = "D8";    // single date
  };
};

// Validation character sets, for a field's ValidChars.
inline constexpr char kX12Alpha[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
inline constexpr char kX12Num[] = "0123456789";
inline constexpr char kX12SD[] = "- ";
inline constexpr char kX12AlphaNum[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
inline constexpr char kX12AlphaSD[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz- ";
inline constexpr char kX12AlphaNumSD[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789- ";
inline constexpr char kX12Curr[] = "0123456789-.";

struct TANSIX12v5010ConstsValidChars {
  static std::string Alpha() { return kX12Alpha; }
  static std::string Num() { return kX12Num; }
  static std::string SD() { return kX12SD; }
  static std::string AlphaNum() { return kX12AlphaNum; }
  static std::string AlphaSD() { return kX12AlphaSD; }
  static std::string AlphaNumSD() { return kX12AlphaNumSD; }
  static std::string Curr() { return kX12Curr; }
};

// ---- Fields --------------------------------------------------------------------------------------

class TANSIX12v5010Field : public TClaimField {
  VEXA_CLAIM_FIELD_CLASS(TANSIX12v5010Field)
public:
  using TClaimField::TClaimField;
  // "20240101-20241231" read and written with the file's DateFormatLong. Reading a value without
  // a dash is an assertion failure.
  ANSIX12v5010RD8Value GetAsRD8DateRange() const;
  void SetAsRD8DateRange(const ANSIX12v5010RD8Value& Value);
  ANSIX12v5010RD8Value AsRD8DateRange() const { return GetAsRD8DateRange(); }
};

// 12.5 is written "12.50", 0.5 ".50" and zero "0".
class TANSIX12v5010MonetaryAmountField : public TClaimField {
  VEXA_CLAIM_FIELD_CLASS(TANSIX12v5010MonetaryAmountField)
public:
  explicit TANSIX12v5010MonetaryAmountField(VEXA::FlatFile::TClaimRecord* AOwner);
};

// Table helpers for segment declarations.
constexpr TClaimFieldDef X12Fld(int32_t FieldNo, const char* Name, int32_t Min, int32_t Max) {
  return VEXA::FlatFile::Fld(FieldNo, Name, Min, Max);
}
constexpr TClaimFieldDef X12DateLong(int32_t FieldNo, const char* Name, int32_t Min, int32_t Max) {
  return X12Fld(FieldNo, Name, Min, Max).FormatFrom(kX12DateFormatLong);
}
constexpr TClaimFieldDef X12DateShort(int32_t FieldNo, const char* Name, int32_t Min, int32_t Max) {
  return X12Fld(FieldNo, Name, Min, Max).FormatFrom(kX12DateFormatShort);
}
constexpr TClaimFieldDef X12Time(int32_t FieldNo, const char* Name, int32_t Min, int32_t Max) {
  return X12Fld(FieldNo, Name, Min, Max).FormatFrom(kX12TimeFormat);
}
constexpr TClaimFieldDef X12Monetary(int32_t FieldNo, const char* Name, int32_t Min, int32_t Max) {
  return X12Fld(FieldNo, Name, Min, Max).Class(&TANSIX12v5010MonetaryAmountField::Class);
}

// ---- File and records ----------------------------------------------------------------------------

class TANSIX12v5010FilePrettyFormatter;

class TANSIX12v5010File : public VEXA::FlatFile::TVEXAFlatFileWithRecordIDs {
public:
  const char* ClassName() const override { return "TANSIX12v5010File"; }
  VEXA::FlatFile::TVEXAFlatFilePrettyFormatterClass PrettyFormatterClass() const override;

  ANSIX12v5010FileVersions& Versions() { return FVersions; }
  const ANSIX12v5010FileVersions& Versions() const { return FVersions; }
  const std::string& DateFormatLong() const { return CurrentDefineContext().Formats[kX12DateFormatLong]; }
  void SetDateFormatLong(std::string Value) { SetDefineFormat(kX12DateFormatLong, std::move(Value)); }
  const std::string& DateFormatShort() const { return CurrentDefineContext().Formats[kX12DateFormatShort]; }
  void SetDateFormatShort(std::string Value) { SetDefineFormat(kX12DateFormatShort, std::move(Value)); }
  const std::string& TimeFormat() const { return CurrentDefineContext().Formats[kX12TimeFormat]; }
  void SetTimeFormat(std::string Value) { SetDefineFormat(kX12TimeFormat, std::move(Value)); }
  char ComponentSeparator() const { return CurrentDefineContext().Chars[kX12ComponentSeparator]; }
  void SetComponentSeparator(char Value) { SetDefineChar(kX12ComponentSeparator, Value); }
  char RepetitionSeparator() const { return CurrentDefineContext().Chars[kX12RepetitionSeparator]; }
  void SetRepetitionSeparator(char Value) { SetDefineChar(kX12RepetitionSeparator, Value); }

  virtual std::string NeedIndustryIdentifierVersion() const = 0;

  // Separator detection from the ISA header of the first line. A first line of 105 characters
  // starting with "ISA" and followed by another line is an interchange terminated by line breaks:
  // its terminator is reported as kX12LineBreakTerminator.
  static ANSIX12v5010FileInfo GetFileInfo(std::string_view Data);
  static ANSIX12v5010FileInfo GetFileInfo(const TFlatFileLines& Lines);
  static ANSIX12v5010FileInfo GetFileInfo(const Classes::TStringList& Lines);
  // Why an interchange with these separators cannot be rewritten faithfully (a separator that is
  // a letter, a digit or a space, or two separators that are the same character); empty when the
  // separators are usable.
  static std::string SeparatorProblem(const ANSIX12v5010FileInfo& Info);
  // Makes unprintable separators visible and splits a one-line interchange into segments.
  static void CleanAndPrepData(TFlatFileLines& Lines, IVEXAFlatFileCallback* Callback);
  static void CleanAndPrepData(Classes::TStringList& Lines, IVEXAFlatFileCallback* Callback);
  static void ReplaceUnprintableChars(TFlatFileLines& Lines, char Ch, char NewCh, std::string_view Name,
                                      IVEXAFlatFileCallback* Callback);

protected:
  void Construct() override;
  void BeforeParse(TFlatFileLines& Lines, IVEXAFlatFileCallback* Callback) override;
  static bool CleanData(TFlatFileLines& Lines, IVEXAFlatFileCallback* Callback, char& SplitAt);

  ANSIX12v5010FileVersions FVersions;
};

class TANSIX12v5010Record : public VEXA::FlatFile::TVEXAFlatFileRecordWithID {
public:
  using TVEXAFlatFileRecordWithID::TVEXAFlatFileRecordWithID;
  const char* ClassName() const override { return "TANSIX12v5010Record"; }
  TANSIX12v5010File* TypedOwner() const { return static_cast<TANSIX12v5010File*>(Owner); }
  void ConstructWithID(bool FromData) override;
};

using TANSIX12v5010RecordClass = VEXA::FlatFile::TVEXAFlatFileRecordWithIDClass;
using TANSIX12RecordClassList = VEXA::FlatFile::TVEXAFlatFileRecordWithIDClassList;

#define VEXA_X12_SEGMENT(ClassT, SegmentID) \
  VEXA_RECORD_WITH_ID(ClassT, ::ANSI::X12::v5010::Include::Shared::TANSIX12v5010Record, SegmentID)

// An element member: the field at position Index of the segment (element 01 is 1).
#define VEXA_X12_ELEMENT(Member, Index) \
  ::VEXA::FlatFile::TClaimField* Member() { return Field(Index); }

// An element member of a composite class: the component at position Index (first is 0).
#define VEXA_X12_COMPONENT(Member, Index) \
  ::VEXA::FlatFile::TClaimField* Member() const { return SubField(Index); }

// ---- Envelope segments -------------------------------------------------------------------------

class TX12v5010ISA : public TANSIX12v5010Record {
  VEXA_X12_SEGMENT(TX12v5010ISA, "ISA")
public:
  static constexpr int FixedRecordLength = 106;  // including the terminator
  VEXA_X12_ELEMENT(AuthorizationInformationQualifier, 1)
  VEXA_X12_ELEMENT(AuthorizationInformation, 2)
  VEXA_X12_ELEMENT(SecurityInformationQualifier, 3)
  VEXA_X12_ELEMENT(SecurityInformation, 4)
  VEXA_X12_ELEMENT(InterchangeIDQualifier1, 5)
  VEXA_X12_ELEMENT(InterchangeSenderID, 6)
  VEXA_X12_ELEMENT(InterchangeIDQualifier2, 7)
  VEXA_X12_ELEMENT(InterchangeReceiverID, 8)
  VEXA_X12_ELEMENT(InterchangeDate, 9)
  VEXA_X12_ELEMENT(InterchangeTime, 10)
  VEXA_X12_ELEMENT(RepetitionSeparator, 11)
  VEXA_X12_ELEMENT(InterchangeControlVersionNumber, 12)
  VEXA_X12_ELEMENT(InterchangeControlNumber, 13)
  VEXA_X12_ELEMENT(AcknowledgmentRequested, 14)
  VEXA_X12_ELEMENT(TestIndicator, 15)
  VEXA_X12_ELEMENT(ComponentElementSeparator, 16)

protected:
  void DefineFields() override;
  void SetDefaultValues() override;
};

class TX12v5010IEA : public TANSIX12v5010Record {
  VEXA_X12_SEGMENT(TX12v5010IEA, "IEA")
public:
  VEXA_X12_ELEMENT(NumberOfIncludedFunctionalGroups, 1)
  VEXA_X12_ELEMENT(InterchangeControlNumber, 2)

protected:
  void DefineFields() override;
};

class TX12v5010GS : public TANSIX12v5010Record {
  VEXA_X12_SEGMENT(TX12v5010GS, "GS")
public:
  VEXA_X12_ELEMENT(FunctionalIdentifierCode, 1)
  VEXA_X12_ELEMENT(ApplicationSendersCode, 2)
  VEXA_X12_ELEMENT(ApplicationReceiversCode, 3)
  VEXA_X12_ELEMENT(Date, 4)
  VEXA_X12_ELEMENT(Time, 5)
  VEXA_X12_ELEMENT(GroupControlNumber, 6)
  VEXA_X12_ELEMENT(ResponsibleAgencyCode, 7)
  VEXA_X12_ELEMENT(VersionReleaseIndustryIdentifierCode, 8)

protected:
  void DefineFields() override;
  void SetDefaultValues() override;
};

class TX12v5010GE : public TANSIX12v5010Record {
  VEXA_X12_SEGMENT(TX12v5010GE, "GE")
public:
  VEXA_X12_ELEMENT(NumberOfTransactionSetsIncluded, 1)
  VEXA_X12_ELEMENT(GroupControlNumber, 2)

protected:
  void DefineFields() override;
};

class TX12v5010ST : public TANSIX12v5010Record {
  VEXA_X12_SEGMENT(TX12v5010ST, "ST")
public:
  VEXA_X12_ELEMENT(TransactionSetIdentifierCode, 1)
  VEXA_X12_ELEMENT(TransactionSetControlNumber, 2)
  VEXA_X12_ELEMENT(ImplementationConventionReference, 3)

protected:
  void DefineFields() override;
};

class TX12v5010SE : public TANSIX12v5010Record {
  VEXA_X12_SEGMENT(TX12v5010SE, "SE")
public:
  VEXA_X12_ELEMENT(NumberOfIncludedSegments, 1)
  VEXA_X12_ELEMENT(TransactionSetControlNumber, 2)

protected:
  void DefineFields() override;
};

// Appends the six envelope segment classes to a transaction file's class list.
void AddEnvelopeClasses(TANSIX12RecordClassList& List);

// ---- Parse helper and pretty formatter -----------------------------------------------------------

class TANSIX12v5010ParseHelper : public VEXA::FlatFile::TVEXAFlatFileWithRecordIDsParseHelper {
public:
  using TVEXAFlatFileWithRecordIDsParseHelper::TVEXAFlatFileWithRecordIDsParseHelper;
  // Moves to the next ST or SE segment (raising "Could not find record types: ST, SE" at the end).
  void AdvanceToNextSTOrEnd(bool IncRecordFirst);
  bool AtStartOfBlock() const;
};

class TANSIX12v5010FilePrettyFormatter : public VEXA::FlatFile::TVEXAFlatFilePrettyFormatter {
public:
  static const TANSIX12v5010FilePrettyFormatter* Class();

protected:
  void DoFormat(const TFlatFileLines& Input, TFlatFileLines& Output) const override;
};

}  // namespace ANSI::X12::v5010::Include::Shared
