/*
 * Builds the v2.5.1 model's segment catalogues and file behaviour. The segment definition file is
 * expanded here once with macros that turn each segment's component and field rows into constexpr
 * field-definition tables, each inside its own per-segment namespace, and each segment's
 * DefineFields hands its table to the engine. The file class lists its segment classes, recognises
 * v2.5.1 data by the first component of MSH-12, and reads the header with longer encoding
 * characters allowed. Records throw when their owner is not a v2.5.1 file, and the MSH, BHS and
 * FHS headers take their encoding characters from the owner when defaults are set; MSH also takes
 * its version. GenerateAck hands the work to the shared acknowledgement builder with this model's
 * MSH and MSA classes.
 */
#include "hl7/VEXA.HL7.v251.h"

#include "VEXAShared/RTL/SysUtils.h"

namespace VEXA::HL7::v251 {

using namespace VEXA::FlatFile;
using namespace VEXA::HL7::FlatFile;

namespace {

// Compared only with the first component of the version read from the header, so "2.5.1^USA"
// matches as well.
constexpr const char* kThisVersion = "2.5.1";

// A position the catalogue skips: it keeps its place, so the next ID reads its own position.
constexpr TClaimFieldDef HL7Gap(int32_t FieldNo) { return HL7Fld(FieldNo, "Not Used", 0, 0); }

}  // namespace

// ---- Segment tables ---------------------------------------------------------------------------------

#define PLAIN
// These are pasted in as the Mods argument after HL7Fld(...), so a row written with DATE becomes
// HL7Fld(...).FormatFrom(kHL7DateFormat). PLAIN adds nothing.
#define DATE .FormatFrom(kHL7DateFormat)
#define DATETIME .FormatFrom(kHL7DateTimeFormat)
#define HL7_CLASS_BEGIN(Cls, Base)
#define HL7_CLASS_MEMBER(Cls, Member, Name)
#define HL7_CLASS_PHONE(Cls)
#define HL7_CLASS_END(Cls)
// Shared component classes get their tables at namespace scope as kCls, so later rows can name
// them by class. A table must be expanded before any row that refers to it.
#define HL7_TYPE_BEGIN(Cls) constexpr TClaimFieldDef k##Cls[] = {
#define HL7_TYPE_COMPONENT(Cls, No, Name, Min, Max, Mods) HL7Fld(No, Name, Min, Max) Mods,
// A component that has components of its own points at its sub-class and nests that class's kSub
// table, split at the component delimiter.
#define HL7_TYPE_COMPONENT_TYPED(Cls, No, Name, Min, Max, Mods, Sub) \
  HL7Fld(No, Name, Min, Max) Mods.Class(&THL7Record::Sub::Class).Composite(k##Sub, kHL7ComponentDelimiter),
#define HL7_TYPE_END(Cls) \
  }                       \
  ;
// Each segment's tables live in their own Seg_Tables namespace, so every segment can name its
// field table kFields and its local component tables kKey without clashing.
#define HL7_SEGMENT_BEGIN(Seg) namespace Seg##_Tables {
#define HL7_COMPONENTS_BEGIN(Seg, Key) constexpr TClaimFieldDef k##Key[] = {
#define HL7_COMPONENT(Seg, Key, No, Name, Min, Max, Mods) HL7Fld(No, Name, Min, Max) Mods,
#define HL7_COMPONENT_GAP(Seg, Key, No) HL7Gap(No),
#define HL7_COMPONENTS_END(Seg, Key) \
  }                                  \
  ;
#define HL7_FIELDS_BEGIN(Seg) constexpr TClaimFieldDef kFields[] = {
#define HL7_FIELD(Seg, Pos, No, Member, Name, Min, Max, Mods) HL7Fld(No, Name, Min, Max) Mods,
// A composite field uses the segment-local component table named by Key. HL7_TYPED reuses the
// shared table named after its class, and HL7_CLASSED sets only the class, with no components.
#define HL7_COMPOSITE(Seg, Pos, No, Member, Name, Min, Max, Mods, Cls, Key) \
  HL7Fld(No, Name, Min, Max) Mods.Class(&THL7Record::Cls::Class).Composite(k##Key, kHL7ComponentDelimiter),
#define HL7_TYPED(Seg, Pos, No, Member, Name, Min, Max, Mods, Cls) \
  HL7Fld(No, Name, Min, Max) Mods.Class(&THL7Record::Cls::Class).Composite(k##Cls, kHL7ComponentDelimiter),
#define HL7_CLASSED(Seg, Pos, No, Member, Name, Min, Max, Mods, Cls) \
  HL7Fld(No, Name, Min, Max) Mods.Class(&THL7Record::Cls::Class),
// A gap is still an entry in the table, so the fields after it keep their positions.
#define HL7_GAP(Seg, Pos, No) HL7Gap(No),
#define HL7_FIELDS_END(Seg) \
  }                         \
  ;
// Closes the segment's namespace and defines THL7Seg::DefineFields against its kFields. This is
// why the class declarations from the header must already be visible.
#define HL7_SEGMENT_END(Seg) \
  }                          \
  void THL7##Seg::DefineFields() { DefineFieldTable(Seg##_Tables::kFields); }
#include "hl7/VEXA.HL7.v251.Segments.def"
#include "hl7/VEXA.HL7.UndefSegmentMacros.h"
#undef PLAIN
#undef DATE
#undef DATETIME

// ---- File -------------------------------------------------------------------------------------------

void TVEXAHL7v251::AddClassesToList(TVEXAFlatFileRecordWithIDClassList& List) {
  // The classes this file parses into. The order of this list is the order in which
  // RecordClassList holds them.
  List.insert(List.end(), {THL7MSH::Class(), THL7BHS::Class(), THL7BTS::Class(), THL7FHS::Class(), THL7FTS::Class(),
                           THL7PID::Class(), THL7PV1::Class(), THL7PV2::Class(), THL7ZCC::Class(), THL7IN1::Class(),
                           THL7GT1::Class(), THL7DG1::Class(), THL7ZCI::Class(), THL7ORC::Class(), THL7OBR::Class(),
                           THL7ZBL::Class(), THL7ZCY::Class(), THL7ZSA::Class(), THL7NTE::Class(), THL7ADD::Class(),
                           THL7OBX::Class(), THL7ZPS::Class(), THL7MSA::Class(), THL7QRD::Class(), THL7RXA::Class(),
                           THL7RXR::Class(), THL7EVN::Class(), THL7TQ1::Class(), THL7SPM::Class()});
}

void TVEXAHL7v251::ReadHL7InfoFrom(const TFlatFileLines& Lines, HL7InfoRec& Info) {
  // AcceptLonger is passed as true. The v2.3.1 reader takes MSH-2 only when it has exactly four
  // characters.
  ReadHL7Header(Lines, Info, /*AcceptLonger=*/true);
}

bool TVEXAHL7v251::IsHL7Data(const TFlatFileLines& Lines) {
  // Only text whose first line is a header segment is considered. In the recognition tests a BHS
  // first line, a leading blank line, a byte-order mark or a lower-case ID all fail.
  if (!StartsWithHL7Header(Lines)) return false;
  // Starts with an empty version. Data without an MSH-12 therefore compares "" and is rejected
  // here, while the v2.3.1 check accepts it.
  HL7InfoRec Info = StandardHL7Info("");
  ReadHL7InfoFrom(Lines, Info);
  // Splits at the component delimiter the header declared, so "2.5.1^USA" gives "2.5.1".
  return FirstComponent(Info.Version, Info.ComponentDelimiter) == kThisVersion;
}

// ---- Records ----------------------------------------------------------------------------------------

void THL7Record::ConstructWithID(bool FromData) {
  // Only the address of this static is used, as a marker unique to this function that is passed to
  // CheckOwnerKind.
  static const char kKind = 0;
  // Checked before the base construction runs, so no v2.5.1 segment is ever built for a missing
  // owner or a v2.3.1 file. The tests expect EInvalidCast in both directions.
  if (Owner == nullptr || !Owner->CheckOwnerKind<TVEXAHL7v251>(&kKind)) throw SysUtils::EInvalidCast("Invalid class typecast");
  TVEXAFlatFileRecordWithID::ConstructWithID(FromData);
}

void THL7Record::SetDefaultValues() {
  // The engine's defaults are set first, so the header values below overwrite them.
  TVEXAFlatFileRecordWithID::SetDefaultValues();
  const std::string_view ID = ClassRecordID();
  // Only the three header segments carry encoding characters. Every other segment keeps the engine
  // defaults.
  if (ID != "MSH" && ID != "BHS" && ID != "FHS") return;
  const HL7InfoRec& I = TypedOwner()->HL7Info();
  // Index 11 is MSH-12, because index 0 holds the segment ID.
  if (ID == "MSH") Field(12 - 1)->SetAsString(TypedOwner()->FVersion());  // "Version ID"
  // "Encoding Characters" / "Batch Encoding Characters"
  Field(1)->SetAsString(std::string{I.ComponentDelimiter, I.RepeatDelimiter, I.EscapeCharacter, I.SubcomponentDelimiter});
}

std::unique_ptr<TVEXAHL7v251> GenerateAck(TVEXAHL7v251& Message, const THL7AckOptions& Options) {
  // The builder is given this model's file, MSH and MSA types. It returns a new file that the
  // caller owns.
  return VEXA::HL7::AckBuilder::BuildAck<TVEXAHL7v251, THL7MSH, THL7MSA>(Message, Options);
}

}  // namespace VEXA::HL7::v251
