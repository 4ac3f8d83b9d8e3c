#pragma once
// HL7 v2.3.1 files on the record-identified flat-file engine: segments identified by their
// three-letter ID, fields split at the declared field separator ("|"), composite fields split
// into components at the declared component separator ("^"). The file class TVEXAHL7, the segment
// base THL7Record with the component classes, one class per segment with its catalogue (declared
// from VEXA.HL7.v231.Segments.def), recognition of v2.3.1 data, the header defaults and
// acknowledgements. The v2.5.1 model (VEXA.HL7.v251) has classes of the same names in its own
// namespace.
//
// Members: every field has a member named after it (THL7PID::PatientName()), returning the field
// object (a composite field's member returns its component class); a component class's members
// find their component by name (THL7_NameSubField::LastName()). Records are owned by their file.
// Text is read verbatim (escape sequences and repetitions are not decoded); values written are
// encoded only where a separator would change the segment's structure.

#include "hl7/VEXA.HL7.AckBuilder.h"
#include "hl7/VEXA.HL7.FlatFile.h"

#include <memory>
#include <string>
#include <string_view>

namespace VEXA::HL7::v231 {

using VEXA::FlatFile::TClaimField;
using VEXA::FlatFile::TFlatFileLines;
using VEXA::HL7::AckBuilder::THL7AckOptions;
using VEXA::HL7::FlatFile::HL7InfoRec;

class TVEXAHL7 : public VEXA::HL7::FlatFile::TVEXAHL7File {
 public:
  static constexpr const char* kVersion = "2.3";
  const char* ClassName() const override { return "TVEXAHL7"; }
  // HL7 data (first line MSH or FHS) whose MSH-12 (first component) is not "2.5.1".
  static bool IsHL7Data(const TFlatFileLines& Lines);
  bool IsDataThisFormat(const TFlatFileLines& Lines) const override { return IsHL7Data(Lines); }
  using TVEXAFlatFile::IsDataThisFormat;
  // MSH-2 is taken only when it has exactly four characters.
  static void ReadHL7InfoFrom(const TFlatFileLines& Lines, HL7InfoRec& Info);
  void ReadHL7Info(const TFlatFileLines& Lines, HL7InfoRec& Info) const override { ReadHL7InfoFrom(Lines, Info); }

 protected:
  void Construct() override { ConstructHL7(kVersion); }
  void AddClassesToList(VEXA::FlatFile::TVEXAFlatFileRecordWithIDClassList& List) override;
};

class THL7Record : public VEXA::FlatFile::TVEXAFlatFileRecordWithID {
 public:
  using TVEXAFlatFileRecordWithID::TVEXAFlatFileRecordWithID;
  const char* ClassName() const override { return "THL7Record"; }
  TVEXAHL7* TypedOwner() const { return static_cast<TVEXAHL7*>(Owner); }
  // Raises EInvalidCast when the owner is not a TVEXAHL7.
  void ConstructWithID(bool FromData) override;

  // Component classes.
#define HL7_CLASS_BEGIN(Cls, Base) \
  class Cls : public Base {        \
    VEXA_CLAIM_FIELD_CLASS(Cls)    \
   public:                         \
    using Base::Base;
#define HL7_CLASS_MEMBER(Cls, Member, Name) \
  TClaimField* Member() const { return LookupSubField(Name); }
#define HL7_CLASS_PHONE(Cls) \
  void Set10DigitPhone(std::string_view PhoneNumber) { VEXA::HL7::FlatFile::SetTenDigitPhone(*this, PhoneNumber); }
#define HL7_CLASS_END(Cls) \
  }                        \
  ;
#define HL7_TYPE_BEGIN(Cls)
#define HL7_TYPE_COMPONENT(Cls, No, Name, Min, Max, Mods)
#define HL7_TYPE_COMPONENT_TYPED(Cls, No, Name, Min, Max, Mods, Sub)
#define HL7_TYPE_END(Cls)
#define HL7_SEGMENT_BEGIN(Seg)
#define HL7_COMPONENTS_BEGIN(Seg, Key)
#define HL7_COMPONENT(Seg, Key, No, Name, Min, Max, Mods)
#define HL7_COMPONENT_GAP(Seg, Key, No)
#define HL7_COMPONENTS_END(Seg, Key)
#define HL7_FIELDS_BEGIN(Seg)
#define HL7_FIELD(Seg, Pos, No, Member, Name, Min, Max, Mods)
#define HL7_COMPOSITE(Seg, Pos, No, Member, Name, Min, Max, Mods, Cls, Key)
#define HL7_TYPED(Seg, Pos, No, Member, Name, Min, Max, Mods, Cls)
#define HL7_CLASSED(Seg, Pos, No, Member, Name, Min, Max, Mods, Cls)
#define HL7_GAP(Seg, Pos, No)
#define HL7_FIELDS_END(Seg)
#define HL7_SEGMENT_END(Seg)
#include "hl7/VEXA.HL7.v231.Segments.def"
#include "hl7/VEXA.HL7.UndefSegmentMacros.h"

 protected:
  // The engine's defaults, then for MSH, BHS and FHS the encoding characters of the owner's
  // HL7Info, and for MSH "Version ID" := the owner's FVersion.
  void SetDefaultValues() override;
};

#define HL7_CLASS_BEGIN(Cls, Base)
#define HL7_CLASS_MEMBER(Cls, Member, Name)
#define HL7_CLASS_PHONE(Cls)
#define HL7_CLASS_END(Cls)
#define HL7_TYPE_BEGIN(Cls)
#define HL7_TYPE_COMPONENT(Cls, No, Name, Min, Max, Mods)
#define HL7_TYPE_COMPONENT_TYPED(Cls, No, Name, Min, Max, Mods, Sub)
#define HL7_TYPE_END(Cls)
#define HL7_SEGMENT_BEGIN(Seg)                                               \
  class THL7##Seg : public THL7Record {                                      \
    VEXA_RECORD_WITH_ID(THL7##Seg, ::VEXA::HL7::v231::THL7Record, #Seg)      \
   public:
#define HL7_COMPONENTS_BEGIN(Seg, Key)
#define HL7_COMPONENT(Seg, Key, No, Name, Min, Max, Mods)
#define HL7_COMPONENT_GAP(Seg, Key, No)
#define HL7_COMPONENTS_END(Seg, Key)
#define HL7_FIELDS_BEGIN(Seg)
#define HL7_FIELD(Seg, Pos, No, Member, Name, Min, Max, Mods) \
  TClaimField* Member() { return Field(Pos); }
#define HL7_COMPOSITE(Seg, Pos, No, Member, Name, Min, Max, Mods, Cls, Key) \
  Cls* Member() { return static_cast<Cls*>(Field(Pos)); }
#define HL7_TYPED(Seg, Pos, No, Member, Name, Min, Max, Mods, Cls) \
  Cls* Member() { return static_cast<Cls*>(Field(Pos)); }
#define HL7_CLASSED(Seg, Pos, No, Member, Name, Min, Max, Mods, Cls) \
  Cls* Member() { return static_cast<Cls*>(Field(Pos)); }
#define HL7_GAP(Seg, Pos, No)
#define HL7_FIELDS_END(Seg)
#define HL7_SEGMENT_END(Seg)    \
 protected:                     \
  void DefineFields() override; \
  }                             \
  ;
#include "hl7/VEXA.HL7.v231.Segments.def"
#include "hl7/VEXA.HL7.UndefSegmentMacros.h"

// The acknowledgement of the first message of Message (see VEXA.HL7.AckBuilder).
std::unique_ptr<TVEXAHL7> GenerateAck(TVEXAHL7& Message, const THL7AckOptions& Options = {});

}  // namespace VEXA::HL7::v231
