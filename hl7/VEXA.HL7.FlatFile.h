#pragma once
// What the HL7 v2.3.1 and v2.5.1 models share on the record-identified flat-file engine: the
// delimiters a message declares (HL7InfoRec), the file base with its date formats, the reading of
// the MSH header, recognition by the first segment, encoding of separators inside written values
// and segment output with HL7's CR. Each model derives its own file class from TVEXAHL7File and
// its own segment classes, so segments of the two models never mix.
//
// Field positions: the segment ID is element 1 (field index 0); for MSH, BHS and FHS field index i
// is HL7 sequence i + 1 (HL7 counts the field separator as MSH-1), for every other segment it is i.
// A catalogue field declared without a length has no maximum here: written values are stored.

#include "VEXAShared/RTL/System.h"
#include "VEXAShared/VEXA.FlatFile.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>

namespace VEXA::HL7::FlatFile {

using VEXA::FlatFile::IVEXAFlatFileCallback;
using VEXA::FlatFile::TClaimField;
using VEXA::FlatFile::TClaimFieldDef;
using VEXA::FlatFile::TFlatFileLines;

// The delimiters and version a message declares; 8-bit characters.
struct HL7InfoRec {
  char Delimiter = '|';   // field separator (MSH-1)
  char Terminator = '|';  // the field separator again: segments end with it when generated
  char ComponentDelimiter = '^';
  char RepeatDelimiter = '~';
  char EscapeCharacter = '\\';
  char SubcomponentDelimiter = '&';
  std::string Version;
  bool operator==(const HL7InfoRec&) const = default;
};

// The standard delimiters with the given version.
HL7InfoRec StandardHL7Info(std::string Version);

// Slots of the define context the segment tables refer to.
constexpr int8_t kHL7DateFormat = 0;
constexpr int8_t kHL7DateTimeFormat = 1;
constexpr int8_t kHL7ComponentDelimiter = 0;

// End position of a field the catalogue declares without a length.
constexpr int32_t kHL7NoMaximum = std::numeric_limits<int32_t>::max();

// A catalogue field: (0, 0) means no length, i.e. no maximum.
constexpr TClaimFieldDef HL7Fld(int32_t FieldNo, const char* Name, int32_t Min, int32_t Max) {
  return VEXA::FlatFile::Fld(FieldNo, Name, Min, Min == 0 && Max == 0 ? kHL7NoMaximum : Max);
}

// HL7 sequence number of the field at Index of a segment (see above).
int HL7Sequence(std::string_view SegmentID, int Index);

// The part of a value before the first component delimiter ("2.5.1" of "2.5.1^USA").
std::string_view FirstComponent(std::string_view Value, char ComponentDelimiter);

// Usable as field separator: not NUL, CR or LF.
bool IsUsableSeparator(char Ch);

// Element N (1-based, the segment ID is 1) of a segment line split at Delimiter; empty when absent.
std::string_view SegmentElement(std::string_view Line, char Delimiter, int N);

// Reads what the first MSH line of Lines declares into Info: Delimiter = its fourth character (NUL
// when the line is just "MSH"); the line is split at that character; the encoding characters
// (MSH-2) replace the four delimiters when they have exactly four characters, or at least four
// with AcceptLonger (the first four are used); Version = MSH-12 as written. Without an MSH line
// Info is unchanged. Never fails on short data.
void ReadHL7Header(const TFlatFileLines& Lines, HL7InfoRec& Info, bool AcceptLonger);

// True when the first line starts with "MSH" or "FHS" (exact, case-sensitive).
bool StartsWithHL7Header(const TFlatFileLines& Lines);

class TVEXAHL7File : public VEXA::FlatFile::TVEXAFlatFileWithRecordIDs {
 public:
  const char* ClassName() const override { return "TVEXAHL7File"; }

  // The version a new MSH carries ("2.3" or "2.5.1").
  const std::string& FVersion() const { return FVersionText; }
  const std::string& DateFormat() const { return CurrentDefineContext().Formats[kHL7DateFormat]; }
  void SetDateFormat(std::string Value) { SetDefineFormat(kHL7DateFormat, std::move(Value)); }
  const std::string& DateTimeFormat() const { return CurrentDefineContext().Formats[kHL7DateTimeFormat]; }
  void SetDateTimeFormat(std::string Value) { SetDefineFormat(kHL7DateTimeFormat, std::move(Value)); }
  const std::string& TimeFormat() const { return FTimeFormat; }

  const HL7InfoRec& HL7Info() const { return FHL7Info; }
  // Adopts Info: segments made afterwards split components at its component delimiter, new
  // headers write its encoding characters, and the engine splits and ends segments at its field
  // separator (when usable, else "|").
  void SetHL7Info(const HL7InfoRec& Info);

  // The segments joined by SegmentEnd: HL7 ends every segment with CR.
  std::string AsHL7Text(std::string_view SegmentEnd = "\r");
  void WriteHL7ToFile(const std::string& AFileName, std::string_view SegmentEnd = "\r");

  // The model's reading of the header (ReadHL7Header with the model's rule for MSH-2).
  virtual void ReadHL7Info(const TFlatFileLines& Lines, HL7InfoRec& Info) const = 0;

 protected:
  // The models' constructors: engine defaults, then version, delimiters and date formats.
  void ConstructHL7(std::string Version);
  // Adopts what the data declares, starting from the standard delimiters.
  void BeforeParse(TFlatFileLines& Lines, IVEXAFlatFileCallback* Callback) override;
  // The field separator as "\F\", CR and LF as "\X0D\" and "\X0A\", and inside a component the
  // component separator as "\S\". Nothing else: text without separators stays as it is.
  void EncodeValue(const TClaimField& Field, std::string& Value) const override;

 private:
  std::string FVersionText;
  std::string FTimeFormat;
  HL7InfoRec FHL7Info;
};

// The base of both models' segment classes: remembers the separators its fields were declared
// with, so that its values can be read straight from its text.
class THL7Segment : public VEXA::FlatFile::TVEXAFlatFileRecordWithID {
 public:
  using TVEXAFlatFileRecordWithID::TVEXAFlatFileRecordWithID;
  const char* ClassName() const override { return "THL7Segment"; }
  void ConstructWithID(bool FromData) override;
  // The component separator the segment's fields were declared with (its file's at creation).
  char ComponentDelimiter() const { return FDefineChars[kHL7ComponentDelimiter]; }

  // The values VisitValues gives, in the same order, read in one pass over the text without an
  // element table: field separators found sixteen characters at a time, each composite field
  // split into its components as it is given. Falls back to VisitValues where that reading does
  // not apply (fields made as objects, a file whose terminator is not the field separator).
  template <class Fn>
  void VisitSegmentValues(Fn&& F);

 private:
  template <class Fn>
  void VisitInOnePass(Fn& F);
  // The separators of the define context the fields took theirs from.
  std::array<char, 4> FDefineChars{};
};

// Every value of a record: one pass for an HL7 segment, VisitValues for any other record.
template <class Fn>
void VisitSegmentValues(VEXA::FlatFile::TClaimRecord& Record, Fn&& F) {
  if (auto* S = dynamic_cast<THL7Segment*>(&Record))
    S->VisitSegmentValues(F);
  else
    Record.VisitValues(F);
}

// Sets "Area Code" and "Local Number" of a telephone field from a phone number in any layout
// (ParsePhoneNum); nothing changes when the number cannot be split.
void SetTenDigitPhone(TClaimField& Phone, std::string_view PhoneNumber);

// ---- One-pass reading ---------------------------------------------------------------------------

template <class Fn>
void THL7Segment::VisitSegmentValues(Fn&& F) {
  const VEXA::FlatFile::TVEXAFlatFile* File = Owner;
  // Pending table fields only; a terminator other than the field separator changes where the
  // last element ends, which the engine's own reading handles.
  if (File == nullptr || PendingFieldDef(0) == nullptr ||
      (File->Terminator() != 0 && File->Terminator() != File->Delimiter())) {
    VisitValues(F);
    return;
  }
  VisitInOnePass(F);
}

template <class Fn>
void THL7Segment::VisitInOnePass(Fn& F) {
  using VEXA::FlatFile::TClaimFieldDef;
  const int N = FieldCount();
  // Entry 0 is the head (or the table's first entry); the others follow entry 1 in one table.
  const TClaimFieldDef* const Head = PendingFieldDef(0);
  const TClaimFieldDef* const Rest = N > 1 ? PendingFieldDef(1) : nullptr;
  auto Def = [&](int I) -> const TClaimFieldDef& { return I == 0 ? *Head : Rest[I - 1]; };

  const std::string_view Text = ClaimRecordDataView();
  const char* const P = Text.data();
  const size_t Len = Text.size();
  const char D = Owner->Delimiter();

  if (N == 0) return;
  int I = 0;         // field being read
  size_t Start = 0;  // where it began
  // The field ending at End (a field separator or the end of the text), split into its declared
  // components: components not present are empty, those beyond the declared ones are not given.
  // Returns false once every declared field has been given.
  auto EndField = [&](size_t End) {
    const char* const V = P + Start;
    const size_t VLen = End - Start;
    const TClaimFieldDef& FD = Def(I);
    const int K = FD.SubFieldCount;
    if (K == 0) {
      F(I, -1, std::string_view(V, VLen));
    } else {
      const char C = FD.SubDelimiterSlot >= 0 && FD.SubDelimiterSlot < 4
                         ? FDefineChars[static_cast<size_t>(FD.SubDelimiterSlot)]
                         : FD.SubDelimiter;
      size_t S = 0;
      int J = 0;
      while (J < K) {
        size_t E = S;
        while (E < VLen && V[E] != C) ++E;
        F(I, J++, std::string_view(V + S, E - S));
        if (E == VLen) break;
        S = E + 1;
      }
      for (; J < K; ++J) F(I, J, std::string_view());
    }
    Start = End + 1;
    return ++I < N;
  };

  size_t Pos = 0;
#if defined(__SSE2__)
  // Sixteen characters at a time: one bit per field separator, taken in order.
  const __m128i VD = _mm_set1_epi8(D);
  for (; Pos + 16 <= Len; Pos += 16) {
    unsigned Mask = static_cast<unsigned>(
        _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(P + Pos)), VD)));
    for (; Mask != 0; Mask &= Mask - 1)
      if (!EndField(Pos + static_cast<size_t>(__builtin_ctz(Mask)))) return;
  }
#endif
  for (; Pos < Len; ++Pos)
    if (P[Pos] == D && !EndField(Pos)) return;
  // The end of the text ends the last field present; the fields after it are empty.
  if (!EndField(Len)) return;
  for (; I < N; ++I) {
    const int K = Def(I).SubFieldCount;
    if (K == 0)
      F(I, -1, std::string_view());
    else
      for (int J = 0; J < K; ++J) F(I, J, std::string_view());
  }
}

}  // namespace VEXA::HL7::FlatFile
