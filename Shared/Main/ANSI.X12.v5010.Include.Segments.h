#pragma once
// The X12 5010 segment catalogue: one class per segment the library reads or writes, each with
// its elements in segment order (description, minimum and maximum length, composite structure,
// monetary, date/time or valid-character rules) and one member per element.
//
// The classes are declared from ANSI.X12.v5010.Include.Segments.def, one block per segment, so
// that a layout is written down once and the members, the field tables and the class list cannot
// drift apart. The envelope segments (ISA, IEA, GS, GE, ST, SE) live in
// ANSI.X12.v5010.Include.Shared; X12v5010SegmentClasses() lists all 79.
//
// Member accessors return the field object of the element (a composite's accessor returns its
// composite class, whose members are the components). Records are owned by their file.

#include "Shared/Main/ANSI.X12.v5010.Include.Shared.h"

#include <array>
#include <vector>

namespace ANSI::X12::v5010::Include::Segments {

using Shared::TANSIX12RecordClassList;
using Shared::TANSIX12v5010Record;
using Shared::TANSIX12v5010RecordClass;
using VEXA::FlatFile::TClaimField;

// One adjustment triplet of a CAS segment.
struct TClaimAdjustmentReasonCode {
  TClaimField* ClaimAdjustmentReasonCode = nullptr;
  TClaimField* MonetaryAmount = nullptr;
  TClaimField* Quantity = nullptr;
};

// Helpers of single segments, spliced into their classes by X12_SEGMENT_DECLS.
#define X12_DECLS_CAS                    \
 public:                                 \
  /* CAS02-04, CAS05-07, ... CAS17-19 */ \
  std::array<TClaimAdjustmentReasonCode, 6> ClaimAdjustmentReasonCodeFields();
#define X12_DECLS_MOA \
 public:              \
  /* MOA03-MOA07 */   \
  std::array<TClaimField*, 5> ReferenceIdentificationFields();

#define X12_SEGMENT_BEGIN(Seg)                        \
  class TX12v5010##Seg : public TANSIX12v5010Record { \
    VEXA_X12_SEGMENT(TX12v5010##Seg, #Seg)            \
   public:
#define X12_COMPOSITE_BEGIN(Seg, Cls, Count) \
  class Cls : public TClaimField {           \
    VEXA_CLAIM_FIELD_CLASS(Cls)              \
   public:                                   \
    using TClaimField::TClaimField;          \
    static constexpr int ComponentCount = Count;
#define X12_REPETITION_BEGIN(Seg, Cls, Count) \
  X12_COMPOSITE_BEGIN(Seg, Cls, Count)        \
  static constexpr int MaxRepitions = Count;
#define X12_COMPONENT(Seg, Cls, No, Member, Desc, Min, Max, Mods) VEXA_X12_COMPONENT(Member, (No)-1)
#define X12_COMPONENT_ANON(Seg, Cls, No, Desc, Min, Max, Mods)
#define X12_COMPOSITE_END(Seg, Cls) \
  }                                 \
  ;
#define X12_FIELDS_BEGIN(Seg)
#define X12_ELEMENT(Seg, Pos, FNo, Member, Desc, Min, Max, Mods) VEXA_X12_ELEMENT(Member, Pos)
#define X12_ELEMENT_ANON(Seg, Pos, FNo, Desc, Min, Max, Mods)
#define X12_COMPOSITE_ELEMENT(Seg, Pos, FNo, Member, Desc, Min, Max, Cls, Sep) \
  Cls* Member() {                                                              \
    return static_cast<Cls*>(Field(Pos));                                      \
  }
#define X12_SEGMENT_DECLS(Seg) X12_DECLS_##Seg
#define X12_SEGMENT_END(Seg)    \
 protected:                     \
  void DefineFields() override; \
  }                             \
  ;

#include "Shared/Main/ANSI.X12.v5010.Include.Segments.def"

#undef X12_SEGMENT_BEGIN
#undef X12_COMPOSITE_BEGIN
#undef X12_REPETITION_BEGIN
#undef X12_COMPONENT
#undef X12_COMPONENT_ANON
#undef X12_COMPOSITE_END
#undef X12_FIELDS_BEGIN
#undef X12_ELEMENT
#undef X12_ELEMENT_ANON
#undef X12_COMPOSITE_ELEMENT
#undef X12_SEGMENT_DECLS
#undef X12_SEGMENT_END
#undef X12_DECLS_CAS
#undef X12_DECLS_MOA

// Every segment class of the catalogue (the envelope segments included), ordered by identifier.
const std::vector<TANSIX12v5010RecordClass>& X12v5010SegmentClasses();
// The class of a segment identifier, or none.
TANSIX12v5010RecordClass FindX12v5010SegmentClass(std::string_view SegmentID);

}  // namespace ANSI::X12::v5010::Include::Segments
