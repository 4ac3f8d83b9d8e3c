/*
 * Builds the field tables and the segment list from the segment definition file by expanding it
 * twice with different macro sets. The first pass turns each segment block into a namespace
 * holding one constant table per composite and one for the segment's elements, and gives every
 * segment class a DefineFields that hands its table to DefineFieldTable. The second pass keeps
 * only one push_back per segment, so X12v5010SegmentClasses gets the catalogue classes after the
 * envelope classes from AddEnvelopeClasses. That list is sorted by record identifier, and
 * FindX12v5010SegmentClass searches it.
 */
#include "Shared/Main/ANSI.X12.v5010.Include.Segments.h"

#include <algorithm>
#include <iterator>

namespace ANSI::X12::v5010::Include::Segments {

using namespace VEXA::FlatFile;
using namespace ANSI::X12::v5010::Include::Shared;

// Field tables: one constant table per segment and per composite class.
#define PLAIN
// The modifiers are builder calls chained onto X12Fld in the definition file's Mods argument;
// PLAIN expands to nothing and leaves the default field.
#define MONETARY .Class(&TANSIX12v5010MonetaryAmountField::Class)
#define X12FIELD .Class(&TANSIX12v5010Field::Class)
#define DATE_LONG .FormatFrom(kX12DateFormatLong)
#define DATE_SHORT .FormatFrom(kX12DateFormatShort)
#define TIME .FormatFrom(kX12TimeFormat)
#define FIXED_YYYYMMDD .FixedFormat("yyyymmdd")
// Token pasting picks the valid-character set constant, so VALID(Name) refers to kX12Name, which
// must exist.
#define VALID(Set) .Valid(kX12##Set)

// Each segment gets its own namespace so that the kFields and composite table names of different
// segments do not clash; X12_SEGMENT_END closes both the element array and this namespace.
#define X12_SEGMENT_BEGIN(Seg) \
  namespace Seg##_Tables {     \
    using TSeg = TX12v5010##Seg;
#define X12_COMPOSITE_BEGIN(Seg, Cls, Count) constexpr TClaimFieldDef k##Cls[] = {
#define X12_REPETITION_BEGIN(Seg, Cls, Count) X12_COMPOSITE_BEGIN(Seg, Cls, Count)
#define X12_COMPONENT(Seg, Cls, No, Member, Desc, Min, Max, Mods) X12Fld(No, Desc, Min, Max) Mods,
// Anonymous components still add a table entry even though the header gives them no member, so the
// table positions stay in step with the component numbers.
#define X12_COMPONENT_ANON(Seg, Cls, No, Desc, Min, Max, Mods) X12Fld(No, Desc, Min, Max) Mods,
#define X12_COMPOSITE_END(Seg, Cls) \
  }                                 \
  ;                                 \
  static_assert(std::size(k##Cls) == TSeg::Cls::ComponentCount);
#define X12_FIELDS_BEGIN(Seg) constexpr TClaimFieldDef kFields[] = {
#define X12_ELEMENT(Seg, Pos, FNo, Member, Desc, Min, Max, Mods) X12Fld(FNo, Desc, Min, Max) Mods,
#define X12_ELEMENT_ANON(Seg, Pos, FNo, Desc, Min, Max, Mods) X12Fld(FNo, Desc, Min, Max) Mods,
// A composite element takes its field class from the segment's nested composite class and attaches
// that composite's component table together with the named separator constant.
#define X12_COMPOSITE_ELEMENT(Seg, Pos, FNo, Member, Desc, Min, Max, Cls, Sep) \
  X12Fld(FNo, Desc, Min, Max).Class(&TSeg::Cls::Class).Composite(k##Cls, kX12##Sep),
// Segment helper declarations belong only to the header; here they expand to nothing.
#define X12_SEGMENT_DECLS(Seg)
// The first two closers end the kFields array and the segment namespace; then DefineFields is
// defined outside them, at namespace scope.
#define X12_SEGMENT_END(Seg)                 \
  }                                          \
  ;                                          \
  }                                          \
  void TX12v5010##Seg::DefineFields() {      \
    DefineFieldTable(Seg##_Tables::kFields); \
  }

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
#undef PLAIN
#undef MONETARY
#undef X12FIELD
#undef DATE_LONG
#undef DATE_SHORT
#undef TIME
#undef FIXED_YYYYMMDD
#undef VALID

std::array<TClaimAdjustmentReasonCode, 6> TX12v5010CAS::ClaimAdjustmentReasonCodeFields() {
  std::array<TClaimAdjustmentReasonCode, 6> Result;
  // Six triplets fill CAS02 to CAS19: for I = 0, First is 2, giving fields 2, 3 and 4, and for I =
  // 5, First is 17, giving 17, 18 and 19.
  for (int I = 0; I < 6; ++I) {
    const int First = 2 + 3 * I;  // CAS02, CAS05, ...
    Result[static_cast<size_t>(I)] = {Field(First), Field(First + 1), Field(First + 2)};
  }
  return Result;
}

std::array<TClaimField*, 5> TX12v5010MOA::ReferenceIdentificationFields() {
  return {ReferenceIdentification1(), ReferenceIdentification2(), ReferenceIdentification3(),
          ReferenceIdentification4(), ReferenceIdentification5()};
}

const std::vector<TANSIX12v5010RecordClass>& X12v5010SegmentClasses() {
  // Built once, on the first call, by an immediately invoked lambda; C++ makes the initialisation
  // of a function-local static thread-safe, and later calls return the same vector.
  static const std::vector<TANSIX12v5010RecordClass> List = [] {
    std::vector<TANSIX12v5010RecordClass> L;
    AddEnvelopeClasses(L);
// In this pass every macro other than the segment opener expands to nothing, so including the
// definition file adds exactly one class per segment block.
#define X12_SEGMENT_BEGIN(Seg) L.push_back(TX12v5010##Seg::Class());
#define X12_COMPOSITE_BEGIN(Seg, Cls, Count)
#define X12_REPETITION_BEGIN(Seg, Cls, Count)
#define X12_COMPONENT(Seg, Cls, No, Member, Desc, Min, Max, Mods)
#define X12_COMPONENT_ANON(Seg, Cls, No, Desc, Min, Max, Mods)
#define X12_COMPOSITE_END(Seg, Cls)
#define X12_FIELDS_BEGIN(Seg)
#define X12_ELEMENT(Seg, Pos, FNo, Member, Desc, Min, Max, Mods)
#define X12_ELEMENT_ANON(Seg, Pos, FNo, Desc, Min, Max, Mods)
#define X12_COMPOSITE_ELEMENT(Seg, Pos, FNo, Member, Desc, Min, Max, Cls, Sep)
#define X12_SEGMENT_DECLS(Seg)
#define X12_SEGMENT_END(Seg)
#include "Shared/Main/ANSI.X12.v5010.Include.Segments.def"
    // Sorting by ClassRecordID mixes the envelope classes in with the others, so the order of the
    // list does not follow the definition file.
    std::sort(L.begin(), L.end(), [](TANSIX12v5010RecordClass A, TANSIX12v5010RecordClass B) {
      return A->ClassRecordID < B->ClassRecordID;
    });
    return L;
  }();
  return List;
}

TANSIX12v5010RecordClass FindX12v5010SegmentClass(std::string_view SegmentID) {
  // Exact, case-sensitive comparison of the identifier; the scan returns the first class whose
  // identifier matches.
  for (TANSIX12v5010RecordClass C : X12v5010SegmentClasses())
    if (C->ClassRecordID == SegmentID) return C;
  return nullptr;
}

}  // namespace ANSI::X12::v5010::Include::Segments
