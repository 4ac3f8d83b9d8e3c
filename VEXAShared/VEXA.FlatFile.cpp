/*
 * Holds flat files of records, fixed-width or delimited, whose fields and sub-fields read their
 * values as views into the record text and write them by rebuilding that text. TVEXAFlatFile owns
 * the records, a bump arena for records made from parsed text, snapshots of the define context
 * that fields resolve format and delimiter slots against, and ten record counters.
 * TVEXAFlatFileWithRecordIDs picks each record's class by its leading identifier, along one of two
 * paths. One is a tape path that scans the whole text sixty-four characters at a time, keeping
 * only each record's extent and separator places and making record objects on first access. The
 * other makes a record object per line. The parse helper walks the records in order and checks
 * their types, the generator helper appends new records, and the pretty formatter rewrites lines.
 */
#include "VEXAShared/VEXA.FlatFile.h"

#include "VEXAShared/RTL/DateUtils.h"

#include <fmt/format.h>
#include <spdlog/spdlog.h>

#include <algorithm>
#include <bit>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace VEXA::FlatFile {

using SysUtils::Exception;

namespace {

// Unit name passed with every Assert in this file.
constexpr const char* kUnit = "VEXA.FlatFile";

// Sentinel appended to delimited record text while it is read or written, so that the last
// element ends before the last character just as when the record carries its terminator.
constexpr char kSentinel = '~';

// True when the text has no terminator of its own: either none is set, or it is the delimiter
// itself. Then the sentinel stands in for the last character, so that "A|B" is worked on as
// "A|B~".
bool UsesSentinel(char Delimiter, char Terminator) { return Terminator == 0 || Terminator == Delimiter; }

// Every character at or below space counts as blank, control characters included; empty text is
// blank.
bool IsBlankText(std::string_view S) {
  for (char C : S)
    if (static_cast<unsigned char>(C) > ' ') return false;
  return true;
}

// Whole percent of Current in Total, truncated; 0 when Total is 0.
int CalcPercent(uint32_t Current, uint32_t Total) {
  // The product is taken in 64 bits so large counts cannot overflow: Current 3, Total 7 gives 300
  // / 7 = 42.
  if (Total == 0) return 0;
  return static_cast<int>(static_cast<uint64_t>(Current) * 100 / Total);
}

int ParseInt(std::string_view S) { return SysUtils::StrToInt(S); }

// Component Index (0-based) of a value split at D; empty when there are fewer components.
std::string_view NthComponent(std::string_view P, char D, int Index) {
  const char* Data = P.data();
  const size_t N = P.size();
  size_t Start = 0;
  // Each pass skips one component and the delimiter after it.
  for (int K = 0; K < Index; ++K) {
    while (Start < N && Data[Start] != D) ++Start;
    if (Start >= N) return {};
    ++Start;
  }
  size_t End = Start;
  while (End < N && Data[End] != D) ++End;
  return P.substr(Start, End - Start);
}

// Finds one character (or either of two) in sixty-four at a time: a bit for each place one stands.
class TCharMatcher {
public:
  // A single character is matched as a pair of the same character, which lets Hits skip its second
  // compare.
  explicit TCharMatcher(char C) : TCharMatcher(C, C) {}
  // With SSE2 each character is broadcast to all sixteen byte lanes once, so every later compare
  // is a single instruction.
  TCharMatcher(char C1, char C2) : FC1(C1), FC2(C2) {
#if defined(__SSE2__)
    FNeed1 = _mm_set1_epi8(C1);
    FNeed2 = _mm_set1_epi8(C2);
#endif
  }
  // Bit K is set when P[K] matches. P must have sixty-four readable bytes, which is why Read
  // copies a short tail into a padded buffer.
  uint64_t Mask64(const char* P) const {
#if defined(__SSE2__)
    // Four sixteen-byte compares each give a 16-bit movemask, shifted into its quarter of the
    // 64-bit result.
    return Bits(Hits(P)) | Bits(Hits(P + 16)) << 16 | Bits(Hits(P + 32)) << 32 | Bits(Hits(P + 48)) << 48;
#else
    uint64_t M = 0;
    for (int K = 0; K < 64; ++K) M |= static_cast<uint64_t>(P[K] == FC1 || P[K] == FC2) << K;
    return M;
#endif
  }
  // Whether any of the sixty-four characters matches (cheaper than the mask).
  bool Any64(const char* P) const {
#if defined(__SSE2__)
    const __m128i All = _mm_or_si128(_mm_or_si128(Hits(P), Hits(P + 16)), _mm_or_si128(Hits(P + 32), Hits(P + 48)));
    return _mm_movemask_epi8(All) != 0;
#else
    return Mask64(P) != 0;
#endif
  }

private:
#if defined(__SSE2__)
  // Unaligned load, so P may point anywhere. Each lane is 0xFF where the byte matches either
  // character.
  __m128i Hits(const char* P) const {
    const __m128i Chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(P));
    const __m128i H = _mm_cmpeq_epi8(Chunk, FNeed1);
    return FC1 == FC2 ? H : _mm_or_si128(H, _mm_cmpeq_epi8(Chunk, FNeed2));
  }
  // The movemask is narrowed to 16 bits before widening, so each quarter occupies only its own
  // bits when shifted.
  static uint64_t Bits(__m128i H) { return static_cast<uint16_t>(_mm_movemask_epi8(H)); }
  __m128i FNeed1, FNeed2;
#endif
  // Kept for the scalar fallback and to tell whether the two characters are the same.
  char FC1, FC2;
};

// Set bits of Mask (the processor's instruction when the build may use it).
inline unsigned CountBits(uint64_t Mask) {
#if defined(__POPCNT__)
  return static_cast<unsigned>(std::popcount(Mask));
#else
  // Portable population count: sums bits in pairs, then nibbles, then bytes. The multiply adds all
  // eight byte sums into the top byte, which the shift by 56 brings down.
  Mask = Mask - ((Mask >> 1) & 0x5555555555555555ull);
  Mask = (Mask & 0x3333333333333333ull) + ((Mask >> 2) & 0x3333333333333333ull);
  Mask = (Mask + (Mask >> 4)) & 0x0F0F0F0F0F0F0F0Full;
  return static_cast<unsigned>((Mask * 0x0101010101010101ull) >> 56);
#endif
}

// Writes the low 16 bits of Base plus the place of every set bit of Mask to Out, in order, and
// returns how many. Out has room for 72 entries: they are written eight at a time, past the last one.
inline unsigned FlattenBits(uint16_t* Out, uint32_t Base, uint64_t Mask) {
  // Writes run in groups of eight. Once Mask is used up, countr_zero of zero gives 64, so the
  // surplus entries hold Base + 64 and only the first N are meaningful. Example: Base 100, Mask
  // 0b1010 writes 101, 103 and six surplus entries, and returns 2.
  const unsigned N = CountBits(Mask);
  for (unsigned K = 0; K < N; K += 8)
    for (int J = 0; J < 8; ++J) {
      *Out++ = static_cast<uint16_t>(Base + static_cast<uint32_t>(std::countr_zero(Mask)));
      // Clears the lowest set bit, so the next countr_zero finds the next place.
      Mask &= Mask - 1;
    }
  return N;
}

}  // namespace

// ---------------------------------------------------------------------------------------------

void TAnsiText::Assign(std::string_view S) {
  // The previous text is released first, so empty input leaves the object holding nothing.
  Release();
  if (S.empty()) return;
  // A private copy of the bytes, marked owned; the length is stored as 32 bits.
  char* Copy = new char[S.size()];
  std::memcpy(Copy, S.data(), S.size());
  FPtr = Copy;
  FLen = static_cast<uint32_t>(S.size());
  FOwned = true;
}

// ---------------------------------------------------------------------------------------------
// Free routines.

std::string ValidCharsOnly(std::string_view S, std::string_view ValidChars) {
  // Lookup table indexed by unsigned char, so characters above 127 can be allowed too. Order is
  // kept: with ValidChars "0123456789", "12-3" becomes "123".
  bool Allowed[256] = {};
  for (char C : ValidChars) Allowed[static_cast<unsigned char>(C)] = true;
  std::string Result;
  Result.reserve(S.size());
  for (char C : S)
    if (Allowed[static_cast<unsigned char>(C)]) Result += C;
  return Result;
}

// Positions are 1-based and inclusive. A StartPos below 1 is raised to 1, a StartPos past EndPos
// fills nothing, and an EndPos past the text throws before anything is written.
void FillWithChar(std::string& S, char Ch, int StartPos, int EndPos) {
  if (EndPos > static_cast<int>(S.size()))
    throw Exception(fmt::format("String is not long enough to fill: EndPos {}", EndPos));
  for (int I = std::max(StartPos, 1); I <= EndPos; ++I) S[static_cast<size_t>(I - 1)] = Ch;
}

// A negative length gives an empty string.
void InitString(std::string& S, char Ch, int Len) { S.assign(static_cast<size_t>(std::max(Len, 0)), Ch); }

// 1-based result, with 0 for not found. A From below 1 searches from the start.
int PosInStr(std::string_view S, char Ch, int From) {
  for (int I = std::max(From, 1); I <= static_cast<int>(S.size()); ++I)
    if (S[static_cast<size_t>(I - 1)] == Ch) return I;
  return 0;
}

// EndPos 0 means up to the end of S, and EndPos is inclusive here. Example: "A|B|C" with '|' and
// positions 1..3 counts 1.
int CountDelimiters(std::string_view S, char Ch, int StartPos, int EndPos) {
  const int Len = static_cast<int>(S.size());
  int Last = EndPos == 0 ? Len : std::min(EndPos, Len);
  int Count = 0;
  for (int I = std::max(StartPos, 1); I <= Last; ++I)
    if (S[static_cast<size_t>(I - 1)] == Ch) ++Count;
  return Count;
}

// Returns the 1-based start of element Index (also 1-based) in the window that begins at StartPos;
// EndPos is one past the window, 0 meaning the end of S. When the element is missing, the result
// is one past the window end. Example on "A|BB|C" with '|': Index 2 gives 3, Index 3 gives 6, and
// Index 4 gives 7.
int FindDelimiterPos(std::string_view S, int Index, char Ch, int EndPos, int StartPos) {
  if (Index == 1) return StartPos;
  const int Len = static_cast<int>(S.size());
  // Unlike in CountDelimiters, EndPos here is exclusive, so the window stops at EndPos - 1.
  const int Last = EndPos == 0 ? Len : std::min(EndPos - 1, Len);  // window S[StartPos..Last]
  const int WindowLen = std::max(0, Last - StartPos + 1);
  int Need = Index - 1;
  if (Need > 0) {
    for (int P = std::max(StartPos, 1); P <= Last; ++P) {
      // The element begins just after the (Index-1)th delimiter.
      if (S[static_cast<size_t>(P - 1)] == Ch && --Need == 0) return P + 1;
    }
  }
  // One past the window's last position. SetRawValue relies on this to see that an element or
  // component runs to the end of its window.
  return WindowLen + StartPos;
}

// ---------------------------------------------------------------------------------------------
// TClaimField

TClaimField::TClaimField(TClaimRecord* AOwner) : Owner(AOwner) {}

// Each field owns its sub-fields and frees them with itself.
TClaimField::~TClaimField() {
  for (TClaimField* F : FSubClaimFields) delete F;
}

TClaimFieldClass TClaimField::Class() {
  // Factory for plain fields: it calls DefineSubFields right after creation, so any sub-fields
  // declared there exist before the field is used.
  static constexpr TClaimFieldClassInfo Info{"TClaimField", [](TClaimRecord* O) -> TClaimField* {
                                               auto* F = new TClaimField(O);
                                               F->DefineSubFields();
                                               return F;
                                             }};
  return &Info;
}

// Fields reach their file only through the owning record; a field without a record has no file.
TVEXAFlatFile* TClaimField::File() const { return Owner ? Owner->Owner : nullptr; }

void TClaimField::InitFromDef(const TClaimFieldDef& D, const TClaimFieldDefineContext* Ctx) {
  ClaimFieldID = D.FieldNo;
  // Name and ValidChars are taken with Borrow from the definition, while AddNewSubField copies its
  // name with Assign.
  FClaimFieldName.Borrow(D.Name ? std::string_view(D.Name) : std::string_view());
  FStartPos = D.StartPos;
  FEndPos = D.EndPos;
  // Slots 0..3 take one of the define context's formats. A slot in range with no context leaves
  // the format unchanged. A slot outside that range uses D.Format, and only when it is set.
  if (D.FormatSlot >= 0 && D.FormatSlot < 4) {
    if (Ctx) ClaimFieldFormat = Ctx->Formats[static_cast<size_t>(D.FormatSlot)];
  } else if (D.Format) {
    ClaimFieldFormat = D.Format;
  }
  if (D.ValidChars) FValidChars.Borrow(D.ValidChars);
  // The sub-delimiter follows the same slot rule, except that a slot outside 0..3 always takes
  // D.SubDelimiter, even a zero one.
  if (D.SubDelimiterSlot >= 0 && D.SubDelimiterSlot < 4) {
    if (Ctx) SubClaimFieldDelimiter = Ctx->Chars[static_cast<size_t>(D.SubDelimiterSlot)];
  } else {
    SubClaimFieldDelimiter = D.SubDelimiter;
  }
}

int TClaimField::GetClaimFieldLength() const {
  // In variable records EndPos is the longest value allowed, and StartPos the shortest (see
  // SetRawValue). In fixed records the width is inclusive: 5..12 gives 8.
  if (Owner && Owner->FClaimRecordType == crtVariable) return FEndPos;
  return FEndPos - FStartPos + 1;
}

TClaimField* TClaimField::AddNewSubField(int FieldNo, std::string_view FieldName, int AStartPos, int AEndPos,
                                         TClaimFieldClass FieldClass) {
  // Sub-fields are made for the same record as their parent, and their names are copied.
  if (AEndPos < AStartPos)
    throw Exception(std::string(ClassName()) + ": Field \"" + std::string(FieldName) +
                    "\" start position is greater than field end position!");
  TClaimFieldClass Cls = FieldClass ? FieldClass : TClaimField::Class();
  TClaimField* F = Cls->Create(Owner);
  F->ClaimFieldID = FieldNo;
  F->FClaimFieldName.Assign(FieldName);
  F->FStartPos = AStartPos;
  F->FEndPos = AEndPos;
  AddSubField(F);
  return F;
}

void TClaimField::AddSubField(TClaimField* ClaimField) {
  if (ClaimField == nullptr) return;
  // FIndex is the place in the parent's list; GetRawValueView uses it to pick which component of
  // the parent's value is this one.
  ClaimField->SubFieldOwner = this;
  ClaimField->FIndex = static_cast<int>(FSubClaimFields.size());
  FSubClaimFields.push_back(ClaimField);
}

// First case-insensitive match wins; a missing name throws rather than returning null.
TClaimField* TClaimField::LookupSubField(std::string_view FieldName) const {
  for (TClaimField* F : FSubClaimFields)
    if (SysUtils::SameText(F->ClaimFieldName(), FieldName)) return F;
  throw Exception(std::string(ClassName()) + ": " + std::string(FieldName) + " field not found!");
}

std::string_view TClaimField::GetRawValueView() const {
  if (SubFieldOwner != nullptr) {
    // The parent's value followed by one space, split at the parent's sub-field delimiter: the
    // space only ends the last component, so it never shows in a value.
    return NthComponent(SubFieldOwner->GetRawValueView(), SubFieldOwner->SubClaimFieldDelimiter, FIndex);
  }
  // A field that is not in a record has no value.
  if (Owner == nullptr) return {};
  if (Owner->FClaimRecordType == crtFixed) {
    const std::string_view T = Owner->FClaimRecordData.View();
    // The whole field must lie inside the text and start at 1 or later. On a 10-character record,
    // a field at 5..12 reads as empty, not as a partial value.
    if (static_cast<int>(T.size()) >= FEndPos && FStartPos >= 1) {
      int Len = GetClaimFieldLength();
      if (Len <= 0) return {};
      return T.substr(static_cast<size_t>(FStartPos - 1), static_cast<size_t>(Len));
    }
    return {};
  }
  // A top-level field of a variable record is element FIndex + 1 (1-based) of the record text.
  return Owner->ElementView(FIndex + 1);
}

int64_t TClaimField::GetAsInteger() const { return ParseInt(GetRawValueView()); }

System::Currency TClaimField::GetAsCurrency() const {
  // Fixed records keep currency as integer digits in hundredths. They are scaled by 100 into
  // Currency's raw units, the reverse of SetAsCurrency's division by 100.
  if (Owner && Owner->FClaimRecordType == crtFixed) return System::Currency::FromRaw(GetAsInteger() * 100);
  System::Currency C;
  // Text that does not parse gives a zero Currency.
  if (SysUtils::TryStrToCurr(GetRawValueView(), C)) return C;
  return System::Currency();
}

// Unlike GetAsCurrency, this parses the text as a currency string even in fixed records.
System::Currency TClaimField::AsCurrencyDef(System::Currency Default) const {
  System::Currency C;
  if (SysUtils::TryStrToCurr(GetRawValueView(), C)) return C;
  return Default;
}

bool TClaimField::IsBlank() const { return IsBlankText(GetRawValueView()); }

System::TDateTime TClaimField::GetAsDateTime() const {
  // The format is lowercased so that StringToDate can compare it with its fixed patterns; an empty
  // format means "mmddyyyy".
  std::string Pattern = ClaimFieldFormat.empty() ? std::string("mmddyyyy") : SysUtils::LowerCase(ClaimFieldFormat);
  return StringToDate(GetRawValueView(), Pattern);
}

// Empty text, a conversion error, or a date not after zero all count as invalid. Exceptions of any
// other type still propagate.
bool TClaimField::IsValidDateTime() const {
  if (GetRawValueView().empty()) return false;
  try {
    return GetAsDateTime() > 0;
  } catch (const SysUtils::EConvertError&) {
    return false;
  }
}

System::TDateTime TClaimField::StringToDate(std::string_view S, std::string_view Format) {
  // A part starting past the end of S is parsed from an empty view, and substr clips a part that
  // runs past the end.
  auto Part = [&](size_t From, size_t Len) { return ParseInt(From < S.size() ? S.substr(From, Len) : std::string_view()); };
  // "mmddyyyy": year from characters 4..7, month from 0..1, day from 2..3.
  if (Format == "mmddyyyy") return DateUtils::EncodeDate(Part(4, 4), Part(0, 2), Part(2, 2));
  if (Format == "yyyymmdd" || Format == "yyyymmddhhnn") {
    System::TDateTime D = DateUtils::EncodeDate(Part(0, 4), Part(4, 2), Part(6, 2));
    // Hours and minutes are added only when the text is longer than eight characters; seconds and
    // milliseconds are always zero.
    if (S.size() > 8) D += DateUtils::EncodeTime(Part(8, 2), Part(10, 2), 0, 0);
    return D;
  }
  // Any other pattern is left to StrToDate's own rules.
  return SysUtils::StrToDate(S);
}

void TClaimField::RaiseTooLarge(const char* What) const {
  throw Exception(std::string(ClassName()) + ": Record = " + std::string(Owner ? Owner->ClaimRecordName() : "") +
                  ": Field = " + std::string(ClaimFieldName()) + ":" + What + " is too large for field!");
}

// Fixed records are left-padded with zeros to the full width, so width 6 and value 42 give
// "000042", and a longer number throws. Variable records are padded only up to the shortest
// length: with StartPos 3, the value 7 becomes "007".
void TClaimField::SetAsInteger(int64_t Value) {
  std::string S = SysUtils::IntToStr(Value);
  if (Owner && Owner->FClaimRecordType == crtFixed) {
    const int Len = GetClaimFieldLength();
    if (static_cast<int>(S.size()) > Len) RaiseTooLarge("Integer");
    S.insert(0, static_cast<size_t>(Len) - S.size(), '0');
  } else if (static_cast<int>(S.size()) < FStartPos) {
    S.insert(0, static_cast<size_t>(FStartPos) - S.size(), '0');
  }
  SetRawValue(S);
}

void TClaimField::SetAsCurrency(System::Currency Value) {
  if (Owner && Owner->FClaimRecordType == crtFixed) {
    SetAsInteger(Value.Raw() / 100);  // whole cents, truncated toward zero
    return;
  }
  // With CurrencyIgnoreFormatOnZero set, a zero value is written as the bare "0" instead of
  // through CurrencyFormat.
  if (CurrencyIgnoreFormatOnZero && Value == System::Currency())
    SetRawValue("0");
  else
    SetRawValue(SysUtils::FormatCurr(CurrencyFormat, Value));
}

void TClaimField::SetAsDateTime(System::TDateTime Value) {
  // The format is used as written, not lowercased as on reading. Too long is judged by
  // GetClaimFieldLength, which for variable records is EndPos.
  std::string S = SysUtils::FormatDateTime(ClaimFieldFormat.empty() ? std::string("mmddyyyy") : ClaimFieldFormat, Value);
  if (static_cast<int>(S.size()) > GetClaimFieldLength()) RaiseTooLarge("DateTime");
  SetRawValue(S);
}

// Writes a field's text back into its record. Fixed records overwrite the field's range in place;
// variable records rebuild the delimited text, adding missing elements or components when a
// non-empty value needs them. The record text is replaced only through SetClaimRecordData.
void TClaimField::SetRawValue(std::string_view Value) {
  TVEXAFlatFile* F = File();
  std::string V(Value);
  // Uppercasing comes first, so ValidChars is checked against the uppercased characters.
  if (F && F->AllUppercase()) V = SysUtils::UpperCase(V);
  if (!ValidChars().empty()) V = SysUtils::Trim(ValidCharsOnly(V, ValidChars()));
  // Without a record the processed value has nowhere to go and is dropped.
  if (Owner == nullptr) return;
  TClaimRecord& Rec = *Owner;

  if (Rec.FClaimRecordType == crtFixed) {
    std::string T(Rec.FClaimRecordData.View());
    // The copy is blanked over the field first; this throws when the record is shorter than
    // EndPos, before anything changes.
    FillWithChar(T, ' ', FStartPos, FEndPos);
    const int Len = FEndPos - FStartPos + 1;
    // The replacement is the same length as the text it replaces, so the record keeps its length.
    // In a field at 3..6, "AB" fills 3..4 and leaves 5..6 blank, and "ABCDEF" is cut to "ABCD".
    if (Len > 0 && FStartPos >= 1) T.replace(static_cast<size_t>(FStartPos - 1), std::min(V.size(), static_cast<size_t>(Len)), V, 0, static_cast<size_t>(Len));
    Rec.SetClaimRecordData(std::move(T));
    return;
  }

  // Variable record. The value is checked before the text is touched, and the text is worked on
  // as a copy, so a refused value leaves the record exactly as it was.
  if (!V.empty()) {
    // An empty value skips both length checks and the encoding, so clearing a value is always
    // accepted.
    if (static_cast<int>(V.size()) < FStartPos)
      throw Exception(std::string(Rec.ClaimRecordName()) + ":" + std::string(ClaimFieldName()) +
                      ": Value is too small - " + std::to_string(V.size()) + " " + std::to_string(FEndPos));
    // Too long is cut to EndPos characters and trimmed, not refused.
    if (static_cast<int>(V.size()) > FEndPos) V = SysUtils::Trim(V.substr(0, static_cast<size_t>(std::max(FEndPos, 0))));
    // The file's EncodeValue is given the field and the value after the length checks and before
    // the value is placed.
    if (F) F->EncodeValue(*this, V);
  }

  const char D = F ? F->Delimiter() : 0;
  const char Term = F ? F->Terminator() : 0;
  const bool Sentinel = UsesSentinel(D, Term);
  std::string T(Rec.FClaimRecordData.View());
  // Only when the terminator is the delimiter can a trailing one be dropped here; it is restored
  // at the end.
  if (Sentinel) {
    if (!T.empty() && T.back() == Term) T.pop_back();
    T += kSentinel;
  }

  // The element is chosen by the top-level field; a sub-field then works inside that element.
  const TClaimField* Top = this;
  while (Top->SubFieldOwner) Top = Top->SubFieldOwner;
  const int N = Top->FIndex + 1;
  // Start is the element's 1-based first position, and Len runs up to the next element's start
  // less its delimiter. On "A|BB|C~", N 2 gives Start 3 and Len 2; N 3 gives Start 6 and Len 1,
  // which leaves the sentinel out.
  int Start = FindDelimiterPos(T, N, D, 0, 1);
  int Len = FindDelimiterPos(T, N + 1, D, 0, 1) - 1 - Start;
  bool Store = true;
  // The element ends just before the last character, so it is either the last element or missing.
  // The delimiter count tells which.
  if (static_cast<int>(T.size()) == Start + Len) {
    const int Count = CountDelimiters(T, D, 1, 0);
    if (Count + 1 < N) {
      if (V.empty()) {
        Store = false;
      } else {
        // Missing delimiters go in before the final character (sentinel or terminator). "A~" with
        // N 3 becomes "A||~", giving Start 4 and Len 0.
        T = TClaimRecord::InsertDelimiter(T, N - (Count + 1), D, 0);
        Start = FindDelimiterPos(T, N, D, 0, 1);
        Len = FindDelimiterPos(T, N + 1, D, 0, 1) - 1 - Start;
      }
    }
  }

  int RStart = Start, RLen = Len;
  if (Store && SubFieldOwner != nullptr) {
    const char SD = SubFieldOwner->SubClaimFieldDelimiter;
    const int M = FIndex + 1;
    int WinEnd = Start + Len;  // one past the element
    // Component positions within the element's window. When component M + 1 is missing, SubEnd is
    // the window end and the trailing -1 would lose one character; the check below resolves this.
    int SubStart = FindDelimiterPos(T, M, SD, WinEnd, Start);
    int SubEnd = FindDelimiterPos(T, M + 1, SD, WinEnd, Start);
    int SubLen = SubEnd - SubStart - 1;
    // When component M runs to the end of the element (SubEnd equals the element's length as read
    // from the record), it is the last component or missing. Its length is then measured without
    // the delimiter adjustment.
    if (static_cast<int>(Top->GetRawValueView().size()) == SubEnd - Start) {
      const int Count = Len > 0 ? CountDelimiters(T, SD, Start, WinEnd - 1) : 0;
      if (Count + 1 < M) {
        if (V.empty()) {
          Store = false;
        } else {
          const int Missing = M - (Count + 1);
          // SubStart is the element end here, so the missing sub-delimiters are appended to the
          // element. Element "X" with sub-index 2 (M 3) becomes "X^^".
          T.insert(static_cast<size_t>(SubStart - 1), static_cast<size_t>(Missing), SD);
          Len += Missing;
          WinEnd = Start + Len;
        }
      }
      SubStart = FindDelimiterPos(T, M, SD, WinEnd, Start);
      SubEnd = FindDelimiterPos(T, M + 1, SD, WinEnd, Start);
      SubLen = SubEnd - SubStart;
    }
    RStart = SubStart;
    RLen = SubLen;
  }

  if (Store) {
    // The position is clamped into the text so that erase and insert stay in range.
    const size_t At = static_cast<size_t>(std::clamp(RStart, 1, static_cast<int>(T.size()) + 1) - 1);
    if (RLen > 0) T.erase(At, static_cast<size_t>(RLen));
    T.insert(At, V);
  }

  if (Sentinel) {
    // Drops the sentinel, which after the edits is still the last character.
    if (!T.empty()) T.pop_back();
    Rec.SetClaimRecordData(T);
    // When the delimiter doubles as terminator it is restored at the end. The record text is then
    // set twice, so its before and after hooks run twice.
    if (Term == D && Term != 0) Rec.SetClaimRecordData(std::string(Rec.FClaimRecordData.View()) + Term);
  } else {
    Rec.SetClaimRecordData(std::move(T));
  }
}

// ---------------------------------------------------------------------------------------------
// TClaimRecord

TClaimRecord::TClaimRecord(TVEXAFlatFile* AOwner) : Owner(AOwner) {}

// Only materialized fields are objects to free; pending definitions are not owned.
TClaimRecord::~TClaimRecord() {
  if (FFields)
    for (TClaimField* F : *FFields) delete F;
}

// The hooks run around the store. Clearing FOffValid makes the element offsets be rebuilt from the
// new text on the next read.
void TClaimRecord::SetClaimRecordData(std::string Value) {
  DoBeforeSetClaimRecordData(Value);
  FClaimRecordData.Assign(Value);
  FOffValid = false;
  DoAfterSetClaimRecordData();
}

// Before materialization the pending definitions are counted without building any field objects.
int TClaimRecord::FieldCount() const {
  if (FFields) return static_cast<int>(FFields->size());
  return (FHeadDef ? 1 : 0) + FTableCount;
}

// Definitions start out lazy: one head and one table are remembered by pointer (Table.data()), not
// copied, so the table must outlive the record. The define context is captured only on the first
// define.
void TClaimRecord::DefineFieldTable(std::span<const TClaimFieldDef> Table, const TClaimFieldDef* Head) {
  if (Owner && !FDefineCtx) FDefineCtx = Owner->DefineContext();
  // Only one pending table and one pending head can be held. A second one, or any define after
  // fields exist, turns everything into objects first and appends the new ones.
  if (FFields || (FTableDefs && !Table.empty()) || (FHeadDef && Head)) {
    // Fields already exist: declare these as objects right away.
    Materialize();
    if (Head) FFields->push_back(MakeField(*Head, nullptr, static_cast<int>(FFields->size())));
    for (const TClaimFieldDef& D : Table) FFields->push_back(MakeField(D, nullptr, static_cast<int>(FFields->size())));
    return;
  }
  if (Head) FHeadDef = Head;
  if (!Table.empty()) {
    FTableDefs = Table.data();
    FTableCount = static_cast<uint16_t>(Table.size());
  }
}

// Builds a field and its sub-fields recursively. The unique_ptr frees a half-built field when a
// sub-field throws, and that field's destructor frees the sub-fields already attached. Index is
// the place in the parent's or the record's list.
TClaimField* TClaimRecord::MakeField(const TClaimFieldDef& D, TClaimField* Parent, int Index) {
  if (D.EndPos < D.StartPos) {
    if (Parent)
      throw Exception(std::string(Parent->ClassName()) + ": Field \"" + D.Name +
                      "\" start position is greater than field end position!");
    throw Exception(fmt::format("{}: Field \"{}\" start position is greater than field end position: Start {}, End {}",
                                ClassName(), D.Name, D.StartPos, D.EndPos));
  }
  TClaimFieldClass Cls = D.FieldClass ? D.FieldClass() : TClaimField::Class();
  std::unique_ptr<TClaimField> F(Cls->Create(this));
  F->InitFromDef(D, FDefineCtx);
  F->SubFieldOwner = Parent;
  F->FIndex = Index;
  for (int I = 0; I < D.SubFieldCount; ++I)
    F->FSubClaimFields.push_back(MakeField(D.SubFields[I], F.get(), static_cast<int>(F->FSubClaimFields.size())));
  return F.release();
}

// Either all pending definitions become objects or none do. On a throw, the fields built so far
// are freed and the pending definitions stay as they were.
void TClaimRecord::Materialize() {
  if (FFields) return;
  auto Fields = std::make_unique<std::vector<TClaimField*>>();
  Fields->reserve(static_cast<size_t>((FHeadDef ? 1 : 0) + FTableCount));
  try {
    if (FHeadDef) Fields->push_back(MakeField(*FHeadDef, nullptr, 0));
    for (int I = 0; I < FTableCount; ++I)
      Fields->push_back(MakeField(FTableDefs[I], nullptr, static_cast<int>(Fields->size())));
  } catch (...) {
    for (TClaimField* F : *Fields) delete F;
    throw;
  }
  FFields = std::move(Fields);
  FHeadDef = nullptr;
  FTableDefs = nullptr;
  FTableCount = 0;
}

const std::vector<TClaimField*>& TClaimRecord::FieldList() {
  Materialize();
  return *FFields;
}

// Materializes the fields if needed; an index out of range gives null.
TClaimField* TClaimRecord::Field(int Index) {
  const auto& L = FieldList();
  if (Index < 0 || Index >= static_cast<int>(L.size())) return nullptr;
  return L[static_cast<size_t>(Index)];
}

TClaimField* TClaimRecord::AddNewField(int FieldNo, std::string_view FieldName, int AStartPos, int AEndPos,
                                       TClaimFieldClass FieldClass) {
  // Fields added here are copied by name and owned by the record, which deletes them with itself.
  if (AEndPos < AStartPos)
    throw Exception(fmt::format("{}: Field \"{}\" start position is greater than field end position: Start {}, End {}",
                                ClassName(), FieldName, AStartPos, AEndPos));
  TClaimFieldClass Cls = FieldClass ? FieldClass : TClaimField::Class();
  TClaimField* F = Cls->Create(this);
  F->ClaimFieldID = FieldNo;
  F->FClaimFieldName.Assign(FieldName);
  F->FStartPos = AStartPos;
  F->FEndPos = AEndPos;
  AddField(F);
  return F;
}

void TClaimRecord::AddField(TClaimField* ClaimField) {
  if (ClaimField == nullptr) return;
  // Pending definitions are turned into objects first, so the new field's FIndex follows them.
  Materialize();
  ClaimField->FIndex = static_cast<int>(FFields->size());
  FFields->push_back(ClaimField);
}

// First case-insensitive match; a missing name throws.
TClaimField* TClaimRecord::LookupField(std::string_view FieldName) {
  for (TClaimField* F : FieldList())
    if (SysUtils::SameText(F->ClaimFieldName(), FieldName)) return F;
  throw Exception(std::string(ClassName()) + ": " + std::string(FieldName) + " field not found!");
}

void TClaimRecord::Clear() {
  if (FFields) {
    for (TClaimField* F : *FFields) delete F;
    FFields->clear();
  } else {
    // Leaves an empty materialized list, so fields defined later are built as objects right away.
    FFields = std::make_unique<std::vector<TClaimField*>>();
  }
  FHeadDef = nullptr;
  FTableDefs = nullptr;
  FTableCount = 0;
}

void TClaimRecord::InitRecord() {
  if (FClaimRecordType == crtFixed) {
    // When no record length is set, the largest field EndPos decides, and the record starts as
    // that many spaces.
    int Len = FClaimRecordLength;
    if (Len == 0)
      for (TClaimField* F : FieldList()) Len = std::max(Len, F->EndPos());
    std::string S;
    InitString(S, ' ', Len);
    SetClaimRecordData(std::move(S));
    return;
  }
  const char D = Owner ? Owner->Delimiter() : 0;
  const char Term = Owner ? Owner->Terminator() : 0;
  // A variable record starts as just its terminator when that differs from the delimiter;
  // otherwise it starts empty, and SetRawValue supplies the sentinel.
  if (Term != 0 && Term != D)
    SetClaimRecordData(std::string(1, Term));
  else
    SetClaimRecordData(std::string());
}

// StartPos 0 means before the last character: "AB~" with Count 2 becomes "AB||~". An empty string
// takes them at the start, and a Count of zero or less leaves it unchanged.
std::string TClaimRecord::InsertDelimiter(std::string_view SomeStr, int Count, char ADelimiter, int StartPos) {
  std::string S(SomeStr);
  int Pos = StartPos == 0 ? static_cast<int>(S.size()) : StartPos;
  Pos = std::clamp(Pos, 1, static_cast<int>(S.size()) + 1);
  if (Count > 0) S.insert(static_cast<size_t>(Pos - 1), static_cast<size_t>(Count), ADelimiter);
  return S;
}

// Caches each element's 0-based start, together with the delimiter and terminator it was built
// for. "A|BB|C" with '|' gives 0, 2, 5. Short texts keep up to kInlineOffsets starts in a byte
// array; others use a heap array.
void TClaimRecord::BuildOffsets(char D, char Term) const {
  // Elements are the pieces of the text read with the sentinel rule: the last character of the
  // (sentinel-extended) text is never part of an element.
  const std::string_view T = FClaimRecordData.View();
  size_t Eff = T.size();
  // A distinct terminator is the last character and belongs to no element, so it is left out.
  if (!T.empty() && !UsesSentinel(D, Term)) --Eff;
  const char* P = T.data();
  FEffLen = static_cast<uint32_t>(Eff);
  FOffDelim = D;
  FOffTerm = Term;
  FOffValid = true;
  // Below 255 characters every offset fits in one byte.
  if (Eff < 255) {
    uint32_t Count = 1;
    FInlineOff[0] = 0;
    size_t I = 0;
#if defined(__SSE2__)
    // Sixteen characters at a time: one compare gives a bit per delimiter.
    const __m128i Needle = _mm_set1_epi8(D);
    for (; I + 16 <= Eff; I += 16) {
      unsigned Mask = static_cast<unsigned>(_mm_movemask_epi8(
          _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(P + I)), Needle)));
      while (Mask != 0 && Count < kInlineOffsets) {
        FInlineOff[Count++] = static_cast<uint8_t>(I + static_cast<size_t>(__builtin_ctz(Mask)) + 1);
        Mask &= Mask - 1;
      }
      if (Mask != 0) break;  // more delimiters than the inline offsets hold
      // The inline table filled exactly at this block, so scanning moves on and memchr decides
      // whether any delimiters remain.
      if (Count == kInlineOffsets) {
        I += 16;
        break;
      }
    }
#endif
    // Branch-free on the data: the offset is always written, the count moves on a delimiter.
    for (; I < Eff && Count < kInlineOffsets; ++I) {
      FInlineOff[Count] = static_cast<uint8_t>(I + 1);
      Count += P[I] == D;
    }
    // The inline table is used when every character was scanned, or when it is full and no
    // delimiter remains after it.
    if (I == Eff || (Count == kInlineOffsets && std::memchr(P + I, D, Eff - I) == nullptr)) {
      FOffInline = true;
      FOffCount = Count;
      return;
    }
  }
  // Two passes: first the count, to size the array, then the starts.
  uint32_t Count = 1;
  for (size_t I = 0; I < Eff; ++I)
    if (P[I] == D) ++Count;
  FOffsets = std::make_unique<uint32_t[]>(Count);
  uint32_t* O = FOffsets.get();
  O[0] = 0;
  uint32_t K = 1;
  for (size_t I = 0; I < Eff; ++I)
    if (P[I] == D) O[K++] = static_cast<uint32_t>(I + 1);
  FOffInline = false;
  FOffCount = Count;
}

// An owned or placed buffer is reused whenever the new text fits, so placed text is rewritten in
// place. At least one byte is allocated, and the new block is taken before the old one is freed.
void TRecordText::Assign(std::string_view S) {
  if (S.size() > FCap || FData == nullptr) {
    char* Mem = new char[std::max<size_t>(S.size(), 1)];
    if (FOwned) delete[] FData;
    FData = Mem;
    FCap = static_cast<uint32_t>(std::max<size_t>(S.size(), 1));
    FOwned = true;
  }
  // memmove, because S may be a view into this same buffer.
  if (!S.empty()) std::memmove(FData, S.data(), S.size());
  FLen = static_cast<uint32_t>(S.size());
}

void TClaimRecord::PlaceParsedData(std::string_view Line) {
  // The line is copied into the file's arena, so its memory lives and dies with the arena, not
  // with the record.
  char* Mem = static_cast<char*>(Owner->AllocateRecordMemory(std::max<size_t>(Line.size(), 1), 1));
  std::memcpy(Mem, Line.data(), Line.size());
  FClaimRecordData.Place(Mem, static_cast<uint32_t>(Line.size()));
  FOffValid = false;
}

void TClaimRecord::Free(TClaimRecord* Rec) {
  if (Rec == nullptr) return;
  // A record in the arena is only destroyed; its memory goes back when the arena is cleared.
  if (Rec->FInArena)
    Rec->~TClaimRecord();
  else
    delete Rec;
}

// Answers only while fields are still pending. With a head, index 0 is the head and the table
// starts at 1.
const TClaimFieldDef* TClaimRecord::PendingFieldDef(int Index) const {
  if (FFields) return nullptr;
  if (FHeadDef) {
    if (Index == 0) return FHeadDef;
    --Index;
  }
  if (Index < 0 || Index >= FTableCount) return nullptr;
  return &FTableDefs[Index];
}

std::string_view TClaimRecord::FieldValueView(int Index) {
  if (FFields) {
    if (Index < 0 || Index >= static_cast<int>(FFields->size())) return {};
    return (*FFields)[static_cast<size_t>(Index)]->GetRawValueView();
  }
  if (Index < 0 || Index >= FieldCount()) return {};
  // Variable records answer from the element text without building field objects; fixed ones
  // materialize their fields through Field.
  if (FClaimRecordType == crtVariable) return ElementView(Index + 1);
  return Field(Index)->GetRawValueView();
}

std::string_view TClaimRecord::SubFieldValueView(int Index, int SubIndex) {
  const TClaimFieldDef* D = PendingFieldDef(Index);
  if (D == nullptr || FClaimRecordType != crtVariable) {
    TClaimField* F = Field(Index);
    if (F == nullptr || SubIndex < 0 || SubIndex >= static_cast<int>(F->SubClaimFields().size())) return {};
    return F->SubField(SubIndex)->GetRawValueView();
  }
  if (SubIndex < 0 || SubIndex >= D->SubFieldCount) return {};
  char SD = D->SubDelimiter;
  // A slot in range reads the define context's character, and gives 0 when there is no context.
  if (D->SubDelimiterSlot >= 0 && D->SubDelimiterSlot < 4) SD = FDefineCtx ? FDefineCtx->Chars[static_cast<size_t>(D->SubDelimiterSlot)] : 0;
  return NthComponent(ElementView(Index + 1), SD, SubIndex);
}

// ---------------------------------------------------------------------------------------------
// TFlatFileLines

void TFlatFileLines::SetText(std::string Text) {
  // Lines are not cut here; FPending defers that until Cut or the parse needs them.
  FBuffer = std::move(Text);
  FLines.clear();
  FPending = true;
}

// Gives the first line without cutting the text.
std::string_view TFlatFileLines::FirstLine(bool& More) const {
  More = false;
  if (!FPending) {
    if (FLines.empty()) return {};
    More = FLines.size() > 1;
    return std::string_view(FBuffer).substr(FLines[0].first, FLines[0].second);
  }
  const std::string_view T(FBuffer);
  // When pending, only the first kLookAhead characters are searched for a break. If none lies
  // there, the whole buffer is returned and More stays false.
  const size_t End = T.substr(0, kLookAhead).find_first_of("\r\n");
  if (End == std::string_view::npos) return T;
  size_t Next = End + 1;
  // CR LF counts as one break; More tells whether any text follows it.
  if (T[End] == '\r' && Next < T.size() && T[Next] == '\n') ++Next;
  More = Next < T.size();
  return T.substr(0, End);
}

// Splits at CR, LF or CR LF. "A\r\n\r\nB" gives "A", "", "B". A final break adds no empty line,
// and text after the last break becomes the last line.
void TFlatFileLines::CutNow() const {
  FPending = false;
  FLines.clear();
  const size_t N = FBuffer.size();
  const char* P = FBuffer.data();
  // Next CR and LF found so far (N when there is none); each is searched again only once passed.
  auto Next = [&](char C, size_t From) {
    const void* Hit = From < N ? std::memchr(P + From, C, N - From) : nullptr;
    return Hit ? static_cast<size_t>(static_cast<const char*>(Hit) - P) : N;
  };
  size_t Cr = Next('\r', 0), Lf = Next('\n', 0);
  size_t Start = 0;
  while (Start < N) {
    const size_t Brk = std::min(Cr, Lf);
    if (Brk == N) break;
    FLines.emplace_back(static_cast<uint32_t>(Start), static_cast<uint32_t>(Brk - Start));
    size_t I = Brk + 1;
    // A CR followed by LF is one break, so no empty line appears between them.
    if (P[Brk] == '\r' && I < N && P[I] == '\n') ++I;
    Start = I;
    // Each character is searched for again only once its last hit lies behind Start, so the text
    // is scanned about once per character kind.
    if (Cr < Start) Cr = Next('\r', Start);
    if (Lf < Start) Lf = Next('\n', Start);
  }
  if (Start < N) FLines.emplace_back(static_cast<uint32_t>(Start), static_cast<uint32_t>(N - Start));
}

// The lines are joined with nothing between them; the extents alone keep them apart.
void TFlatFileLines::SetLines(const Classes::TStringList& Lines) {
  FPending = false;
  size_t Total = 0;
  for (const std::string& S : Lines) Total += S.size();
  FBuffer.clear();
  FBuffer.reserve(Total);
  FLines.clear();
  FLines.reserve(static_cast<size_t>(Lines.Count()));
  for (const std::string& S : Lines) {
    FLines.emplace_back(static_cast<uint32_t>(FBuffer.size()), static_cast<uint32_t>(S.size()));
    FBuffer += S;
  }
}

void TFlatFileLines::AssignTo(Classes::TStringList& Lines) const {
  Cut();
  Lines.Clear();
  for (size_t I = 0; I < Count(); ++I) Lines.Add((*this)[I]);
}

// Every line is followed by CR LF, the last one included.
std::string TFlatFileLines::Text() const {
  Cut();
  std::string S;
  S.reserve(FBuffer.size() + 2 * FLines.size());
  for (size_t I = 0; I < Count(); ++I) {
    S += (*this)[I];
    S += "\r\n";
  }
  return S;
}

void TFlatFileLines::ReplaceChar(char Ch, char NewCh) {
  Cut();
  // Replacing into the joined text and calling SetText leaves the lines to be cut again lazily.
  if (Ch == '\r' || Ch == '\n') {
    // The line breaks themselves are part of the text: replace in the joined text and split again.
    std::string T = Text();
    std::replace(T.begin(), T.end(), Ch, NewCh);
    SetText(std::move(T));
    return;
  }
  // The buffer holds the lines' characters and, between them, only CR and LF.
  std::replace(FBuffer.begin(), FBuffer.end(), Ch, NewCh);
}

// Each line is cut after every Ch, and the Ch stays at the end of its piece. With '~', "A~B~"
// gives "A~", "B~", and "A~B" gives "A~", "B".
void TFlatFileLines::SplitAfter(char Ch) {
  Cut();
  std::vector<std::pair<uint32_t, uint32_t>> Out;
  // Generous: pages of the reserve that are never written cost nothing.
  Out.reserve(FLines.size() + FBuffer.size() / 8);
  for (auto [Off, Len] : FLines) {
    uint32_t Start = Off;
    const uint32_t End = Off + Len;
    while (Start < End) {
      const void* Hit = std::memchr(FBuffer.data() + Start, Ch, End - Start);
      if (Hit == nullptr) {
        Out.emplace_back(Start, End - Start);
        break;
      }
      uint32_t Pos = static_cast<uint32_t>(static_cast<const char*>(Hit) - FBuffer.data());
      Out.emplace_back(Start, Pos + 1 - Start);
      Start = Pos + 1;
    }
    // The loop adds nothing for an empty line, so it is kept here as one empty piece.
    if (Len == 0) Out.emplace_back(Off, 0);
  }
  FLines = std::move(Out);
}

// ---------------------------------------------------------------------------------------------
// TVEXAFlatFile

TVEXAFlatFile::TVEXAFlatFile() = default;

TVEXAFlatFile::~TVEXAFlatFile() { ClearRecords(); }

// FClaimRecords may hold null slots for tape records never made; Free skips those.
void TVEXAFlatFile::ClearRecords() {
  for (TClaimRecord* R : FClaimRecords) TClaimRecord::Free(R);
  FClaimRecords.clear();
  for (TParsedClass& C : FTape.Classes) TClaimRecord::Free(C.Probe);
  FTape.Clear();
  FFromTape = false;
}

TClaimRecord* TVEXAFlatFile::MakeParsedClassRecord(const TParsedClass& C) {
  // Made as the parse would have made it: with the define context of that time.
  FMakingCtx = FTape.Ctx;
  TClaimRecord* Rec;
  try {
    // Parsed records always come from the arena.
    Rec = C.Cls->CreateForDataAt(this, AllocateRecordMemory(C.Cls->Size, C.Cls->Align));
  } catch (...) {
    FMakingCtx = nullptr;
    throw;
  }
  FMakingCtx = nullptr;
  return Rec;
}

// The first record of each class acts as a probe. Its pending definitions are copied, so field
// values can be read straight from the tape without making records.
void TVEXAFlatFile::ProbeClass(TParsedClass& C) {
  C.Probe = MakeParsedClassRecord(C);
  const TClaimRecord& P = *C.Probe;
  C.Head = P.FHeadDef;
  C.Table = P.FTableDefs;
  C.FieldCount = (P.FHeadDef ? 1 : 0) + P.FTableCount;
  // Fields are answered from the table only when they are still pending, the record is variable,
  // and the probe saw the tape's own context.
  C.FromTable = !P.FFields && P.FClaimRecordType == crtVariable && P.FDefineCtx == FTape.Ctx;
  C.Shapes.resize(static_cast<size_t>(C.FieldCount));
  for (int I = 0; I < C.FieldCount; ++I) {
    const TClaimFieldDef& D = C.Def(I);
    C.Shapes[static_cast<size_t>(I)] = {D.SubFieldCount, Detail::SubDelimiterOf(D, FTape.Ctx)};
  }
}

TClaimRecord* TVEXAFlatFile::MakeTapeRecord(size_t Index) {
  const TParsedRecord& R = *FTape.Records.At(Index);
  TClaimRecord* Rec = MakeParsedClassRecord(FTape.Classes[R.Class]);
  Rec->OrigLineNumber = static_cast<int32_t>(R.Line);
  // The text stays where the parse found it (the record rewrites it in place while it fits).
  Rec->FClaimRecordData.Place(FTape.Text.data() + R.Begin, R.Len);
  Rec->FOffValid = false;
  return Rec;
}

// Const, yet it fills FClaimRecords lazily: the list is sized on first use and each slot is made
// on first access.
TClaimRecord* TVEXAFlatFile::TapeRecord(int Index) const {
  auto* Self = const_cast<TVEXAFlatFile*>(this);
  const size_t N = FTape.Records.Size();
  // The index is checked against the tape's records, not against the made list.
  if (Index < 0 || static_cast<size_t>(Index) >= N) throw std::out_of_range("record index out of range");
  if (FClaimRecords.empty()) FClaimRecords.assign(N, nullptr);
  TClaimRecord*& Slot = FClaimRecords[static_cast<size_t>(Index)];
  if (Slot == nullptr) Slot = Self->MakeTapeRecord(static_cast<size_t>(Index));
  return Slot;
}

void TVEXAFlatFile::MakeAllRecords() const {
  auto* Self = const_cast<TVEXAFlatFile*>(this);
  const size_t N = FTape.Records.Size();
  if (FClaimRecords.empty()) FClaimRecords.assign(N, nullptr);
  for (size_t I = 0; I < N; ++I)
    if (FClaimRecords[I] == nullptr) FClaimRecords[I] = Self->MakeTapeRecord(I);
  // Once every record is made, the list stands alone and the tape is no longer read for records.
  Self->FFromTape = false;
}

std::string_view TVEXAFlatFile::RecordDataView(int Index) const {
  // An entry from TapeEntry is answered from the tape text, which leaves the record unmade.
  if (const TParsedRecord* R = TapeEntry(Index)) return std::string_view(FTape.Text).substr(R->Begin, R->Len);
  return Record(Index)->ClaimRecordDataView();
}

std::string_view TVEXAFlatFile::RecordNameView(int Index) const {
  if (const TParsedRecord* R = TapeEntry(Index)) return FTape.Classes[R->Class].Probe->ClaimRecordName();
  return Record(Index)->ClaimRecordName();
}

const TVEXAFlatFileRecordWithIDClassInfo* TVEXAFlatFile::RecordClassOf(int Index) const {
  if (const TParsedRecord* R = TapeEntry(Index)) return FTape.Classes[R->Class].Cls;
  const auto* WithID = dynamic_cast<const TVEXAFlatFileRecordWithID*>(Record(Index));
  return WithID ? WithID->RecordClass() : nullptr;
}

// An unmade record's field Field lies between separators Field - 1 and Field. Field 0 starts at
// Begin, and the last runs to the record end less LastCharCut. "ID|X|YZ" at 0 with separators 2
// and 4 gives "ID", "X", "YZ".
std::string_view TVEXAFlatFile::RecordFieldView(int Index, int Field) const {
  const TParsedRecord* R = UnmadeRecord(Index);
  if (R == nullptr) return Record(Index)->FieldValueView(Field);
  // A field past the separators present has no element and reads as empty.
  if (Field < 0 || Field >= FTape.Classes[R->Class].FieldCount || Field > R->SepCount) return {};
  const uint16_t* Sep = R->SepCount > 0 ? FTape.Seps.At(R->SepIndex) : nullptr;
  const uint32_t Begin = Field == 0 ? R->Begin : TParsedTape::SepAt(*R, Sep, Field - 1) + 1;
  const uint32_t End = Field < R->SepCount ? TParsedTape::SepAt(*R, Sep, Field) : R->Begin + R->Len - FTape.LastCharCut;
  if (End <= Begin) return {};
  return std::string_view(FTape.Text).substr(Begin, End - Begin);
}

// Bump allocation from 1 MiB blocks, never freed one at a time. Pad brings the cursor up to Align:
// a cursor three past a multiple of 8 needs Pad 5. A request too big for a block gets a block of
// its own, Size + Align bytes. Align must be nonzero.
void* TVEXAFlatFile::AllocateRecordMemoryBlock(size_t Size, size_t Align) {
  constexpr size_t kBlock = 1 << 20;
  size_t Pad = FArenaCur ? (Align - reinterpret_cast<uintptr_t>(FArenaCur) % Align) % Align : 0;
  if (FArenaCur == nullptr || Pad + Size > FArenaLeft) {
    const size_t BlockSize = std::max(kBlock, Size + Align);
    FArenaBlocks.push_back(std::make_unique_for_overwrite<char[]>(BlockSize));
    FArenaCur = FArenaBlocks.back().get();
    FArenaLeft = BlockSize;
    // A new block has its own start address, so its padding is worked out again.
    Pad = (Align - reinterpret_cast<uintptr_t>(FArenaCur) % Align) % Align;
  }
  void* P = FArenaCur + Pad;
  FArenaCur += Pad + Size;
  FArenaLeft -= Pad + Size;
  return P;
}

void TVEXAFlatFile::Construct() {
  FAllUpperCase = false;
  FFirstItemNeedsDelimiter = false;
  for (auto& C : FCounters) C.Enabled = false;
  // The defaults come first, so DoDefine can override them.
  DoDefine();
}

void TVEXAFlatFile::Init() {
  for (TClaimRecord* R : RecordList()) R->InitRecord();
}

const TClaimFieldDefineContext* TVEXAFlatFile::DefineContext() {
  // While a parsed record is being made, it gets the tape's context.
  if (FMakingCtx) return FMakingCtx;
  // A new snapshot is made only after a slot changes. Records defined between changes share one,
  // and older snapshots stay alive for the records that point at them.
  if (FCtxDirty || FCtxSnapshots.empty()) {
    FCtxSnapshots.push_back(std::make_unique<TClaimFieldDefineContext>(FCtx));
    FCtxDirty = false;
  }
  return FCtxSnapshots.back().get();
}

void TVEXAFlatFile::SetDefineFormat(int Slot, std::string Format) {
  // at() throws for a slot outside the context's arrays.
  FCtx.Formats.at(static_cast<size_t>(Slot)) = std::move(Format);
  FCtxDirty = true;
}

void TVEXAFlatFile::SetDefineChar(int Slot, char Ch) {
  FCtx.Chars.at(static_cast<size_t>(Slot)) = Ch;
  FCtxDirty = true;
}

void TVEXAFlatFile::AddRecord(TClaimRecord* Rec) {
  // The tape is made into objects first, so the new record lands after every parsed one. The file
  // then owns the record.
  if (FFromTape) MakeAllRecords();
  for (auto& C : FCounters)
    if (C.Enabled) ++C.Count;
  FClaimRecords.push_back(Rec);
}

void TVEXAFlatFile::DeleteRecord(TClaimRecord* Rec) {
  if (FFromTape) MakeAllRecords();
  auto It = std::find(FClaimRecords.begin(), FClaimRecords.end(), Rec);
  if (It != FClaimRecords.end()) {
    FClaimRecords.erase(It);
    TClaimRecord::Free(Rec);
  }
  for (auto& C : FCounters)
    if (C.Enabled) --C.Count;
}

void TVEXAFlatFile::Clear() {
  ClearRecords();
  // Only parsed records live in the arena and all of them were just freed.
  if (FArenaBlocks.size() > 1) FArenaBlocks.resize(1);
  if (!FArenaBlocks.empty()) {
    FArenaCur = FArenaBlocks.front().get();
    FArenaLeft = 1 << 20;
  }
}

TClaimRecord* TVEXAFlatFile::LookupRecord(std::string_view RecName) const {
  // Names are compared exactly, unlike field lookups. RecordNameView reads names from the tape, so
  // only the matching record is made.
  for (int I = 0; I < RecordCount(); ++I)
    if (RecordNameView(I) == RecName) return Record(I);
  throw Exception(std::string(RecName) + ": Record not found!");
}

void TVEXAFlatFile::StartRecordCount(int Index) {
  // Counters are numbered 1..10. Starting one resets it to zero.
  if (Index < 1 || Index > 10) throw Exception(std::string(ClassName()) + ":Counter index is out of bounds!");
  FCounters[static_cast<size_t>(Index - 1)].Enabled = true;
  FCounters[static_cast<size_t>(Index - 1)].Count = 0;
}

int TVEXAFlatFile::GetRecordCount(int Index) const {
  if (Index < 1 || Index > 10) throw Exception("Counter index is out of bounds!");
  const auto& C = FCounters[static_cast<size_t>(Index - 1)];
  if (!C.Enabled) throw Exception(std::string(ClassName()) + ": Not in record counting mode!");
  return C.Count;
}

std::string TVEXAFlatFile::AsString() {
  std::string Result;
  const size_t Count = static_cast<size_t>(RecordCount());
  size_t Total = 0;
  // Two extra bytes per record leave room for the CR LF separators.
  for (size_t I = 0; I < Count; ++I) Total += RecordDataView(static_cast<int>(I)).size() + 2;
  Result.reserve(Total);
  bool Abort = false;
  for (size_t I = 0; I < Count && !Abort; ++I) {
    if (FOnProgress) {
      // Progress is reported before each record as the percent already done. Setting Abort stops
      // and returns the text built so far.
      FOnProgress(this, CalcPercent(static_cast<uint32_t>(I), static_cast<uint32_t>(Count)), Abort);
      if (Abort) break;
    }
    // CR LF goes between records, not after the last one.
    if (AddCarriageReturn && !Result.empty()) Result += "\r\n";
    Result += RecordDataView(static_cast<int>(I));
  }
  return Result;
}

void TVEXAFlatFile::WriteToStream(Classes::TStream* Stream) {
  SysUtils::Assert(Stream != nullptr, "WriteToStream: Stream is nil!", kUnit);
  std::string S = AsString();
  // Written from position 0; the stream is left rewound for the reader.
  Stream->SetPosition(0);
  Stream->WriteBuffer(S.data(), static_cast<int64_t>(S.size()));
  Stream->SetPosition(0);
}

void TVEXAFlatFile::WriteToFile(const std::string& AFileName) {
  Classes::TFileStream FS(AFileName, Classes::fmCreate);
  std::string S = AsString();
  FS.WriteBuffer(S.data(), static_cast<int64_t>(S.size()));
}

void TVEXAFlatFile::ReadFromStream(Classes::TStream& Stream, IVEXAFlatFileCallback* Callback) {
  Stream.SetPosition(0);
  ReadFromString(Stream.ReadRest(), Callback);
}

void TVEXAFlatFile::ReadFromFile(const std::string& AFileName, IVEXAFlatFileCallback* Callback) {
  // Straight into the text the parse keeps: one buffer, no copy.
  std::string Text;
  {
    Classes::TFileStream FS(AFileName, Classes::fmOpenRead | Classes::fmShareDenyWrite);
    Text.resize(static_cast<size_t>(FS.Size()));
    if (!Text.empty()) FS.ReadBuffer(Text.data(), static_cast<int64_t>(Text.size()));
  }
  ReadFromString(std::move(Text), Callback);
}

void TVEXAFlatFile::ReadFromString(std::string S, IVEXAFlatFileCallback* Callback) {
  TFlatFileLines Lines;
  Lines.SetText(std::move(S));
  // Hand-over lets the tape take this buffer instead of copying it.
  Lines.SetHandOver(true);
  Parse(Lines, Callback);
}

void TVEXAFlatFile::ReadFromStrings(const Classes::TStringList& StrList, IVEXAFlatFileCallback* Callback) {
  TFlatFileLines Lines;
  Lines.SetLines(StrList);
  // No hand-over: the caller's lines stay theirs, and the tape copies the joined buffer.
  Parse(Lines, Callback);
}

void TVEXAFlatFile::CopyRawDataTo(TVEXAFlatFile* FlatFile) {
  SysUtils::Assert(FlatFile != nullptr, "CopyRawDataTo: FlatFile is nil!", kUnit);
  Classes::TMemoryStream MS;
  WriteToStream(&MS);
  MS.SetPosition(0);
  // The target parses the written text, so only the raw record text carries over.
  FlatFile->ReadFromStream(MS, nullptr);
}

bool TVEXAFlatFile::IsDataThisFormat(const std::string& Data) const {
  TFlatFileLines Lines;
  Lines.SetText(Data);
  return IsDataThisFormat(Lines);
}

bool TVEXAFlatFile::IsDataThisFormatFile(const std::string& AFileName) const {
  Classes::TMemoryStream MS;
  MS.LoadFromFile(AFileName);
  TFlatFileLines Lines;
  Lines.SetText(std::string(MS.View()));
  return IsDataThisFormat(Lines);
}

void TVEXAFlatFile::PrettyFormat(const Classes::TStringList* Input, Classes::TStringList* Output) const {
  SysUtils::Assert(Input != nullptr, "PrettyFormat: Input is nil!", kUnit);
  SysUtils::Assert(Output != nullptr, "PrettyFormat: Output is nil!", kUnit);
  TVEXAFlatFilePrettyFormatterClass Cls = PrettyFormatterClass();
  // Without a formatter class the input is copied unchanged.
  if (Cls == nullptr) {
    Output->Assign(*Input);
    return;
  }
  Cls->Format(Input, Output);
}

std::string TVEXAFlatFile::PrettyFormat(const std::string& InputStr) const {
  Classes::TStringList In, Out;
  In.SetText(InputStr);
  PrettyFormat(&In, &Out);
  std::string S = Out.Text();
  // Only the one CR LF that TStringList::Text adds after the last line is removed.
  if (S.size() >= 2 && S.compare(S.size() - 2, 2, "\r\n") == 0) S.resize(S.size() - 2);
  return S;
}

// ---------------------------------------------------------------------------------------------
// Record-identified layer

namespace {

// Identifier -> position of the first class registered with it in the class list (-1: none).
// Identifiers of up to seven characters (all real ones) are packed into one integer and found by
// open addressing; longer ones use a map.
class TRecordIDTable {
public:
  // The slot count is a power of two, at least 16 and at least four times the class count. The
  // table is therefore at most a quarter full, and probing always reaches an empty slot.
  explicit TRecordIDTable(const TVEXAFlatFileRecordWithIDClassList& Classes) {
    size_t Size = 16;
    while (Size < Classes.size() * 4) Size *= 2;
    FSlots.assign(Size, {0, -1});
    FMask = Size - 1;
    for (size_t K = 0; K < Classes.size(); ++K) {
      const std::string_view ID = Classes[K]->ClassRecordID;
      uint64_t Key;
      if (!Pack(ID, Key)) {
        // The string_view keys point at the class infos' identifiers.
        FLong.emplace(ID, static_cast<int>(K));
        continue;
      }
      size_t I = Hash(Key);
      while (FSlots[I].second >= 0 && FSlots[I].first != Key) I = (I + 1) & FMask;
      // A slot is written only when empty, so the first class registered with an identifier wins.
      // emplace above keeps the first one too.
      if (FSlots[I].second < 0) FSlots[I] = {Key, static_cast<int>(K)};
    }
  }
  int Find(std::string_view ID) const {
    uint64_t Key;
    if (!Pack(ID, Key)) {
      auto It = FLong.find(ID);
      return It == FLong.end() ? -1 : It->second;
    }
    return FindKey(Key);
  }
  // The same for the Len characters at ID, of which Avail (>= Len) may be read.
  int Find(const char* ID, size_t Len, size_t Avail) const {
    // The fast path needs a little-endian load and eight readable bytes.
    if (Len > 7 || Avail < 8 || std::endian::native != std::endian::little) return Find(std::string_view(ID, Len));
    // Eight characters read at once, those beyond the identifier masked off (as Pack lays them).
    uint64_t Word;
    std::memcpy(&Word, ID, 8);
    const uint64_t Keep = Len == 7 ? ~uint64_t(0) : (uint64_t(1) << (8 * (Len + 1))) - 1;
    return FindKey(((Word << 8) & Keep) | Len);
  }

private:
  static bool Pack(std::string_view S, uint64_t& Key) {
    if (S.size() > 7) return false;
    Key = S.size();
    for (size_t I = 0; I < S.size(); ++I) Key |= static_cast<uint64_t>(static_cast<unsigned char>(S[I])) << (8 * (I + 1));
    return true;
  }
  int FindKey(uint64_t Key) const {
    // Linear probing until the key or an empty slot is found.
    for (size_t I = Hash(Key);; I = (I + 1) & FMask) {
      if (FSlots[I].second < 0) return -1;
      if (FSlots[I].first == Key) return FSlots[I].second;
    }
  }
  // Multiplies by a 64-bit odd constant and takes bits from 32 upward, so every key byte affects
  // the slot.
  size_t Hash(uint64_t Key) const { return static_cast<size_t>((Key * 0x9E3779B97F4A7C15ull) >> 32) & FMask; }

  std::vector<std::pair<uint64_t, int>> FSlots;
  size_t FMask = 0;
  std::unordered_map<std::string_view, int> FLong;
};

}  // namespace

TVEXAFlatFileWithRecordIDs* TVEXAFlatFileRecordWithID::TypedOwner() const {
  return static_cast<TVEXAFlatFileWithRecordIDs*>(Owner);
}

void TVEXAFlatFileRecordWithID::ConstructWithID(bool FromData) {
  static const char kKind = 0;
  // EInvalidCast when the owner exists but CheckOwnerKind refuses it.
  if (Owner != nullptr && !Owner->CheckOwnerKind<TVEXAFlatFileWithRecordIDs>(&kKind))
    throw SysUtils::EInvalidCast("Invalid class typecast");
  TClaimRecord::Construct();
  TVEXAFlatFileRecordWithIDClass Cls = RecordClass();
  // The record name is the class identifier, and the identifier definition is the head field, so
  // field 0 is always the identifier.
  FClaimRecordName.Borrow(Cls->ClassRecordID);
  FClaimRecordType = crtVariable;
  DefineFieldTable({}, &Cls->RecordIDDef);
  DefineFields();
  // Records made from parsed text skip this, since their text is placed right after.
  if (!FromData) {
    // A new record starts from its empty layout, so the defaults are written into a well-formed
    // text (a generated segment otherwise keeps whatever the text held before).
    InitRecord();
    SetDefaultValues();
  }
}

void TVEXAFlatFileRecordWithID::SetDefaultValues() { RecordID()->SetAsString(ClassRecordID()); }

void TVEXAFlatFileWithRecordIDs::Construct() {
  // Set before the base Construct, so DoDefine can still change them.
  FDelimiter = '|';
  FTerminator = 0;
  AddCarriageReturn = true;
  TVEXAFlatFile::Construct();
  AddClassesToList(FRecordClassList);
}

TVEXAFlatFileRecordWithIDClass TVEXAFlatFileWithRecordIDs::FindRecordClass(std::string_view ClassRecordName) const {
  for (TVEXAFlatFileRecordWithIDClass C : FRecordClassList)
    if (C->ClassRecordID == ClassRecordName) return C;
  return nullptr;
}

// BeforeParse may ask for lines to be cut after FSplitChar through FSplitLines. The flag is read
// once and reset before any parse runs.
void TVEXAFlatFileWithRecordIDs::Parse(TFlatFileLines& Lines, IVEXAFlatFileCallback* Callback) {
  Clear();
  FSplitLines = false;
  BeforeParse(Lines, Callback);
  const bool Split = FSplitLines;
  FSplitLines = false;
  switch (ParseFromText(Lines, Callback, Split)) {
    case TTextParse::Done:
      return;
    case TTextParse::NotOneLine:
      // Read again from the start, with the lines cut as they are.
      Lines.Cut();
      // Cutting ends the pending state, so the retry cannot answer NotOneLine again and recurses
      // at most once; Clear and BeforeParse run again.
      Parse(Lines, Callback);
      return;
    case TTextParse::NotTaken:
      break;
  }
  // Line-by-line path: records are made as objects, one per line or per cut piece.
  if (Split) Lines.SplitAfter(FSplitChar);

  // Distinct identifier lengths, longest first, and a table from identifier to the first class
  // registered with it.
  std::vector<size_t> Lengths;
  TRecordIDTable ByID(FRecordClassList);
  for (TVEXAFlatFileRecordWithIDClass C : FRecordClassList) {
    if (std::find(Lengths.begin(), Lengths.end(), C->ClassRecordID.size()) == Lengths.end())
      Lengths.push_back(C->ClassRecordID.size());
  }
  // Longest first, so the longest identifier that fits wins.
  std::sort(Lengths.begin(), Lengths.end(), std::greater<size_t>());

  const char D = FDelimiter;
  const char Term = FTerminator;
  FClaimRecords.reserve(FClaimRecords.size() + Lines.Count());
  for (size_t I = 0; I < Lines.Count(); ++I) {
    std::string_view Line = Lines[I];
    if (Line.empty()) continue;
    TVEXAFlatFileRecordWithIDClass Found = nullptr;
    for (size_t L : Lengths) {
      if (L > Line.size()) continue;
      // In delimited files the identifier is a whole element: "STC*..." is not an "ST" record.
      if (D != 0 && L < Line.size() && Line[L] != D && (Term == 0 || Line[L] != Term)) continue;
      const int K = ByID.Find(Line.substr(0, L));
      Found = K >= 0 ? FRecordClassList[static_cast<size_t>(K)] : nullptr;
      if (Found != nullptr) break;
    }
    // Lines of no known class are skipped. The warning names the first element, or in undelimited
    // files the prefix of the shortest identifier length.
    if (Found == nullptr) {
      std::string_view ID;
      if (D != 0) {
        size_t End = 0;
        while (End < Line.size() && Line[End] != D && (Term == 0 || Line[End] != Term)) ++End;
        ID = Line.substr(0, End);
      } else if (!Lengths.empty()) {
        ID = Line.substr(0, std::min(Lengths.back(), Line.size()));
      }
      if (!ID.empty() && Callback) Callback->LogWarning("Unhandled record type: " + std::string(ID));
      continue;
    }
    TVEXAFlatFileRecordWithID* Rec = Found->CreateForDataAt(this, AllocateRecordMemory(Found->Size, Found->Align));
    // The line number is the 1-based place in Lines, which after SplitAfter counts pieces.
    Rec->OrigLineNumber = static_cast<int32_t>(I + 1);
    try {
      // PlainData classes get their text copied into the arena; the others go through
      // SetClaimRecordData and its hooks.
      if (Found->PlainData)
        Rec->PlaceParsedData(Line);
      else
        Rec->SetClaimRecordData(std::string(Line));
    } catch (...) {
      TClaimRecord::Free(Rec);
      throw;
    }
    // AddRecord also moves the enabled counters on.
    AddRecord(Rec);
  }
}

// Tape path: one scan over the text records each record's extent, class and separator places, and
// no record objects are made. Records become objects only later, through TapeRecord. It answers
// NotTaken when the format rules below fail, and NotOneLine when text to be cut at terminators
// holds an inner line break.
TVEXAFlatFileWithRecordIDs::TTextParse TVEXAFlatFileWithRecordIDs::ParseFromText(TFlatFileLines& Lines, IVEXAFlatFileCallback* Callback, bool Split) {
  const char D = FDelimiter;
  const char Term = FTerminator;
  // Records read from the text need identifiers that are whole elements, classes that take their
  // text as it is, and (when lines are cut) the terminator as the cutting character.
  constexpr TTextParse NotTaken = TTextParse::NotTaken;
  // Class places must fit the tape's 16-bit class index.
  if (D == 0 || FRecordClassList.size() >= 0xFFFF) return NotTaken;
  // Cutting is taken only at a terminator that differs from the delimiter.
  if (Split && (FSplitChar != Term || Term == 0 || Term == D)) return NotTaken;
  for (TVEXAFlatFileRecordWithIDClass C : FRecordClassList) {
    // Every identifier must be non-empty and hold no separator, so it ends at the first separator.
    if (!C->PlainData || C->ClassRecordID.empty()) return NotTaken;
    if (C->ClassRecordID.find(D) != std::string_view::npos) return NotTaken;
    if (Term != 0 && C->ClassRecordID.find(Term) != std::string_view::npos) return NotTaken;
  }

  const TRecordIDTable ByID(FRecordClassList);
  FTape.Ctx = DefineContext();
  FTape.Delimiter = D;
  FTape.Terminator = Term;
  // A distinct terminator is cut from every record's last field.
  FTape.LastCharCut = UsesSentinel(D, Term) ? 0 : 1;
  // Classes stay unset until their first record is met; only then are they probed.
  FTape.Classes.assign(FRecordClassList.size(), TParsedClass());
  auto& Records = FTape.Records;
  auto& Seps = FTape.Seps;
  // Separators kept for one record at most (with room for a chunk's more, it fits one block).
  constexpr size_t kMaxSeps = std::remove_reference_t<decltype(Seps)>::kBlock - 128;
  constexpr size_t kChunkRoom = 64 + 8;  // what FlattenBits may write

  const std::string& Buffer = Lines.Buffer();
  const char* P = Buffer.data();
  // The record being read: where it starts and where its separators start in Seps.
  uint32_t Begin = 0;
  size_t SepStart = Seps.Size();
  bool TooMany = false;
  uint32_t LineNo = 0;
  // Text not cut into lines yet is cut while it is read. When it is to be one line, the line
  // breaks found tell whether it is (else the parse is given up), and warnings wait until then.
  auto IsBreak = [](char C) { return C == '\r' || C == '\n'; };
  // Cutting first keeps line breaks used as separators out of the scan for breaks.
  if (IsBreak(D) || IsBreak(Term)) Lines.Cut();  // such separators never reach a record
  // Raw text is cut by the scan itself. Presumed means the raw text is taken to be one line cut at
  // terminators. Warnings are held back then, because the parse may be thrown away and run again.
  const bool Raw = Lines.Pending();
  const bool Presumed = Raw && Split;
  std::vector<std::string> Warnings;
  auto Warn = [&](std::string Message) {
    if (Presumed)
      Warnings.push_back(std::move(Message));
    else if (Callback)
      Callback->LogWarning(Message);
  };

  // Where the identifier of the record being read ends when it has separators: at the first one,
  // or at a terminator before it (a cut piece holds one only at its end).
  auto IdentifierEnd = [&]() __attribute__((always_inline)) {
    // Separators are kept as the low 16 bits of their places (see FlattenBits); PlaceOf turns the
    // first one back into a place using Begin.
    const uint32_t Stop = TParsedTape::PlaceOf(Begin, Seps[SepStart]);
    // In a whole line, a terminator before the first separator ends the identifier.
    if (!Split && Term != 0)
      for (uint32_t K = Begin; K < Stop; ++K)
        if (P[K] == Term) return K;
    return Stop;
  };
  auto AddParsed = [&](int K, uint32_t End, size_t SepEnd, uint16_t SepCount) __attribute__((always_inline)) {
    TParsedRecord& R = Records.Append();
    R.Begin = Begin;
    R.Len = End - Begin;
    R.Line = LineNo;
    R.SepIndex = static_cast<uint32_t>(SepStart);
    R.Class = static_cast<uint16_t>(K);
    R.SepCount = SepCount;
    // The next record's separators start where this one's end.
    SepStart = SepEnd;
  };
  // Ends the record (or piece of a line) at End; its separators end at SepEnd.
  auto FinishAny = [&](uint32_t End, size_t SepEnd) __attribute__((noinline)) {
    // Every finished piece counts toward the line number, even an empty one that is then dropped.
    ++LineNo;
    const bool Many = TooMany || SepEnd - SepStart > kMaxSeps || End - Begin > TParsedRecord::kMaxLen;
    TooMany = false;
    if (End == Begin) return;
    const size_t Count = Many ? 0 : SepEnd - SepStart;
    // The identifier ends at the first separator or terminator.
    uint32_t Stop = End;
    // The separators were not kept, so the identifier is found by scanning the text.
    if (Many) {
      Stop = Begin;
      while (Stop < End && P[Stop] != D && (Term == 0 || P[Stop] != Term)) ++Stop;
    } else if (Count > 0) {
      Stop = IdentifierEnd();
    } else if (Term != 0) {
      // Up to the terminator: the last character of a cut piece, anywhere in a whole line.
      Stop = Split ? (P[End - 1] == Term ? End - 1 : End) : Begin;
      while (Stop < End && P[Stop] != Term) ++Stop;
    }
    // Avail is all the buffer from Begin on, so the eight-byte load stays inside the text.
    const int K = ByID.Find(P + Begin, Stop - Begin, Buffer.size() - Begin);
    if (K < 0) [[unlikely]] {
      if (Stop > Begin && Callback) Warn("Unhandled record type: " + std::string(P + Begin, Stop - Begin));
      // Its separators are dropped unless those of the next records follow them already.
      if (SepEnd == Seps.Size()) {
        Seps.Truncate(SepStart);
        return;
      }
      SepStart = SepEnd;
      return;
    }
    TParsedClass& C = FTape.Classes[static_cast<size_t>(K)];
    if (C.Cls == nullptr) [[unlikely]] {
      C.Cls = FRecordClassList[static_cast<size_t>(K)];
      ProbeClass(C);
    }
    // Records that kept no separators are marked with kTooManySeps instead of a count.
    AddParsed(K, End, SepEnd, Many ? TParsedRecord::kTooManySeps : static_cast<uint16_t>(Count));
  };
  // The same, inline for the usual record: with separators, its class met before.
  auto Finish = [&](uint32_t End, size_t SepEnd) __attribute__((always_inline)) {
    // Fast path. Anything unusual (no separators, too many, too long, an unknown or unprobed
    // class) goes to FinishAny.
    const size_t Count = SepEnd - SepStart;
    if (TooMany || Count == 0 || Count > kMaxSeps || End - Begin > TParsedRecord::kMaxLen) [[unlikely]]
      return FinishAny(End, SepEnd);
    const uint32_t Stop = IdentifierEnd();
    const int K = ByID.Find(P + Begin, Stop - Begin, Buffer.size() - Begin);
    if (K < 0 || FTape.Classes[static_cast<size_t>(K)].Cls == nullptr) [[unlikely]]
      return FinishAny(End, SepEnd);
    ++LineNo;
    AddParsed(K, End, SepEnd, static_cast<uint16_t>(Count));
  };
  // Where the line being read starts, when the parse cuts the lines itself.
  uint32_t LineStart = 0;
  const uint32_t Size = static_cast<uint32_t>(Buffer.size());
  // A line break at Pos, ending the line and the record read (the separators before SepEnd);
  // false when the text taken for one line holds more.
  auto Break = [&](uint32_t Pos, size_t SepEnd) {
    // The LF of a CR LF is skipped, because LineStart already moved past both characters.
    if (Pos < LineStart) return true;  // the LF of a CR LF
    uint32_t Next = Pos + 1;
    if (P[Pos] == '\r' && Next < Size && P[Next] == '\n') ++Next;
    if (Split) {
      // Only a line break at the very end leaves the text one line.
      if (Next < Size) return false;
    } else {
      // A break ends the record before itself, and the next record begins after the whole break.
      Finish(Pos, SepEnd);
      Begin = Next;
    }
    LineStart = Next;
    return true;
  };
  // Sixty-four characters at Base, with a bit for each separator (Delims), each terminator when
  // lines are cut (Terms) and each line break when the parse cuts the lines (Breaks). The
  // separators are written straight into Seps; those of the record being read always lie in one block.
  auto Chunk = [&](uint32_t Base, uint64_t Delims, uint64_t Terms, uint64_t Breaks) __attribute__((always_inline)) {
    // MakeRoom guarantees space for FlattenBits' writes and keeps the current record's separators
    // in one block. It returns the SepStart to use from then on.
    SepStart = Seps.MakeRoom(SepStart, kChunkRoom);
    const size_t ChunkStart = Seps.Size();
    Seps.Grow(FlattenBits(Seps.At(ChunkStart), Base, Delims));
    for (uint64_t Stops = Terms | Breaks; Stops != 0; Stops &= Stops - 1) {
      const unsigned T = static_cast<unsigned>(std::countr_zero(Stops));
      const uint64_t Below = (uint64_t(1) << T) - 1;
      // (A record not recognised drops its separators when none follow in this chunk: the
      // records after it in the chunk then have none either.)
      const size_t SepEnd = std::min(ChunkStart + CountBits(Delims & Below), Seps.Size());
      if ((Breaks >> T) & 1) [[unlikely]] {
        if (!Break(Base + T, SepEnd)) return false;
        continue;
      }
      // A terminator belongs to its record, and the next one starts right after it.
      Finish(Base + T + 1, SepEnd);
      Begin = Base + T + 1;
    }
    // A record with more separators than are kept: they are dropped, the record is made to be read.
    if (Seps.Size() - SepStart > kMaxSeps) [[unlikely]] {
      // The record is still finished later through FinishAny, which finds its identifier by
      // scanning. TooMany stays set until then.
      TooMany = true;
      Seps.Truncate(SepStart);
    }
    return true;
  };
  // MatchT with a zero terminator is used only when cutting, and cutting requires a nonzero
  // terminator.
  const TCharMatcher MatchD(D), MatchT(Term), MatchBreak('\r', '\n');
  auto ChunkAt = [&](uint32_t Base, const char* C) __attribute__((always_inline)) {
    // Line breaks are rare inside a line to be cut: looked for in full only when there is one.
    const uint64_t Breaks = !Raw ? 0 : !Split || MatchBreak.Any64(C) ? MatchBreak.Mask64(C) : 0;
    return Chunk(Base, MatchD.Mask64(C), Split ? MatchT.Mask64(C) : 0, Breaks);
  };
  // Reads [From, To); false when the text taken for one line holds more.
  auto Read = [&](uint32_t From, uint32_t To) {
    uint32_t I = From;
    for (; I + 64 <= To; I += 64)
      if (!ChunkAt(I, P + I)) return false;
    if (I < To) {
      // The rest, padded with characters that match none.
      char Tail[64];
      // Zero padding matches nothing, because the delimiter and any terminator in use are nonzero.
      std::memset(Tail, 0, sizeof Tail);
      std::memcpy(Tail, P + I, To - I);
      return ChunkAt(I, Tail);
    }
    return true;
  };

  if (Raw) {
    Begin = 0;
    // Text taken for one line held an inner break, so everything gathered is dropped before the
    // retry.
    if (!Read(0, Size)) {
      Seps.Truncate(0);
      Records.Clear();
      return TTextParse::NotOneLine;
    }
    if (Split) {
      // The one line, less its final line break.
      uint32_t End = Size;
      // LineStart above zero means a break was seen, and only a final one is allowed. That break
      // (CR LF or a single character) is left out.
      if (LineStart > 0) End = P[Size - 1] == '\n' && Size >= 2 && P[Size - 2] == '\r' ? Size - 2 : Size - 1;
      // Finishes what follows the last terminator. A text that is only a line break still counts
      // one empty piece.
      if (Size > 0 && (Begin < End || End == 0)) Finish(End, Seps.Size());
    } else if (LineStart < Size) {
      Finish(Size, Seps.Size());
    }
  } else {
    for (size_t L = 0; L < Lines.Count(); ++L) {
      const auto [Off, Len] = Lines.Extent(L);
      const uint32_t End = Off + Len;
      Begin = Off;
      // Read can return false only for raw text, so its result does not matter here.
      Read(Off, End);
      // When cutting, a line ends a record only if something follows its last terminator. An empty
      // line still counts a line number.
      if (!Split || Begin < End || Len == 0) Finish(End, Seps.Size());
    }
  }
  for (std::string& W : Warnings)
    if (Callback) Callback->LogWarning(W);

  // The counters are moved on by the whole count at once, since AddRecord is not called here.
  for (auto& C : FCounters)
    if (C.Enabled) C.Count += static_cast<int32_t>(Records.Size());
  // Record extents index this buffer, which is taken without a copy when handed over.
  if (Lines.HandOver())
    FTape.Text = Lines.TakeBuffer();
  else
    FTape.Text = Lines.Buffer();
  FFromTape = true;
  return TTextParse::Done;
}

// ---------------------------------------------------------------------------------------------
// Parse helper

void TVEXAFlatFileWithRecordIDsParseHelper::RaiseInvalidCast() {
  throw SysUtils::EInvalidCast("Invalid class typecast");
}

void TVEXAFlatFileWithRecordIDsParseHelper::Initialize() {
  // Walks the file's records in order, making any still on the tape as they are reached.
  FCurrRecIdx = -1;
  NextRec();
}

void TVEXAFlatFileWithRecordIDsParseHelper::NextRec() {
  // An index below -1 means Initialize has not run yet.
  if (FCurrRecIdx < -1)
    throw Exception(
        "ParseHelper has not been initialized.  Initialize method must be called after data is loaded in target "
        "file.");
  if (FCurrRecIdx + 1 >= FFile->RecordCount()) {
    // At the end the current record is null and the index stays on the last record.
    FCurrRec = nullptr;
    return;
  }
  ++FCurrRecIdx;
  TClaimRecord* R = FFile->Record(FCurrRecIdx);
  auto* WithID = dynamic_cast<TVEXAFlatFileRecordWithID*>(R);
  // Every record walked must be an identified record; otherwise EInvalidCast.
  if (WithID == nullptr) RaiseInvalidCast();
  FCurrRec = WithID;
  SPDLOG_TRACE("NextRec {}", WithID->ClaimRecordDataView());
}

bool TVEXAFlatFileWithRecordIDsParseHelper::IsCurrRecordType(TVEXAFlatFileRecordWithIDClass RecClass) const {
  if (FCurrRec == nullptr || RecClass == nullptr) return false;
  // Types are compared by identifier, so two classes with the same identifier count as one type.
  return FCurrRec->ClassRecordID() == RecClass->ClassRecordID;
}

bool TVEXAFlatFileWithRecordIDsParseHelper::IsCurrRecordType(
    std::span<const TVEXAFlatFileRecordWithIDClass> RecClasses) const {
  for (TVEXAFlatFileRecordWithIDClass C : RecClasses)
    if (IsCurrRecordType(C)) return true;
  return false;
}

void TVEXAFlatFileWithRecordIDsParseHelper::CheckRecordType(TVEXAFlatFileRecordWithIDClass Expected) const {
  if (FCurrRec == nullptr)
    throw Exception(fmt::format("ClaimRecord is nil: unexpected end of file.  Expecting record: {}",
                                Expected->ClassRecordID));
  if (!IsCurrRecordType(Expected))
    throw Exception(fmt::format("Expected: {}.  Actual: {}.  Line No: {}.", Expected->ClassRecordID,
                                FCurrRec->ClaimRecordName(), FCurrRec->OrigLineNumber));
}

void TVEXAFlatFileWithRecordIDsParseHelper::NextRecCheckType(TVEXAFlatFileRecordWithIDClass Expected) {
  NextRec();
  CheckRecordType(Expected);
}

void TVEXAFlatFileWithRecordIDsParseHelper::NextUntil(TVEXAFlatFileRecordWithIDClass RecClass, bool RaiseIfNotFound) {
  NextUntil(std::span<const TVEXAFlatFileRecordWithIDClass>(&RecClass, 1), RaiseIfNotFound);
}

void TVEXAFlatFileWithRecordIDsParseHelper::NextUntil(std::span<const TVEXAFlatFileRecordWithIDClass> RecClasses,
                                                      bool RaiseIfNotFound) {
  // Always moves at least once, even when the current record already matches; IfNotCurrNextUntil
  // does not.
  if (!Eof()) {
    do {
      NextRec();
    } while (!Eof() && !IsCurrRecordType(RecClasses));
  }
  // Reaching the end raises only when asked to, naming every identifier that was sought.
  if (Eof() && RaiseIfNotFound) {
    std::string Names;
    for (TVEXAFlatFileRecordWithIDClass C : RecClasses) {
      if (!Names.empty()) Names += ", ";
      Names += C->ClassRecordID;
    }
    throw Exception("Could not find record types: " + Names);
  }
}

void TVEXAFlatFileWithRecordIDsParseHelper::NextWhile(TVEXAFlatFileRecordWithIDClass RecClass) {
  NextWhile(std::span<const TVEXAFlatFileRecordWithIDClass>(&RecClass, 1));
}

// Stops at the end as well, since a null current record matches no type.
void TVEXAFlatFileWithRecordIDsParseHelper::NextWhile(std::span<const TVEXAFlatFileRecordWithIDClass> RecClasses) {
  while (IsCurrRecordType(RecClasses)) NextRec();
}

void TVEXAFlatFileWithRecordIDsParseHelper::IfNotCurrNextUntil(TVEXAFlatFileRecordWithIDClass RecClass,
                                                               bool RaiseIfNotFound) {
  IfNotCurrNextUntil(std::span<const TVEXAFlatFileRecordWithIDClass>(&RecClass, 1), RaiseIfNotFound);
}

void TVEXAFlatFileWithRecordIDsParseHelper::IfNotCurrNextUntil(
    std::span<const TVEXAFlatFileRecordWithIDClass> RecClasses, bool RaiseIfNotFound) {
  if (IsCurrRecordType(RecClasses)) return;
  NextUntil(RecClasses, RaiseIfNotFound);
}

void TVEXAFlatFileWithRecordIDsParseHelper::SkipSingleRecordIfType(TVEXAFlatFileRecordWithIDClass RecClass) {
  if (IsCurrRecordType(RecClass)) NextRec();
}

void TVEXAFlatFileWithRecordIDsParseHelper::SkipMultipleRecordsIfType(TVEXAFlatFileRecordWithIDClass RecClass) {
  SkipMultipleRecordsIfType(std::span<const TVEXAFlatFileRecordWithIDClass>(&RecClass, 1));
}

void TVEXAFlatFileWithRecordIDsParseHelper::SkipMultipleRecordsIfType(
    std::span<const TVEXAFlatFileRecordWithIDClass> RecClasses) {
  while (!Eof() && IsCurrRecordType(RecClasses)) NextRec();
}

// ---------------------------------------------------------------------------------------------
// Generator helper and pretty formatter

TVEXAFlatFileWithRecordIDsGeneratorHelper::TVEXAFlatFileWithRecordIDsGeneratorHelper(TVEXAFlatFile* AFlatFile)
    : FFlatFile(AFlatFile) {
  SysUtils::Assert(AFlatFile != nullptr, "GeneratorHelper: FlatFile is nil!", kUnit);
}

TVEXAFlatFileRecordWithID* TVEXAFlatFileWithRecordIDsGeneratorHelper::AddRecord(TVEXAFlatFileRecordWithIDClass RecClass) {
  // If AddRecord throws, the unique_ptr frees the new record; once it is added, the file owns it.
  std::unique_ptr<TVEXAFlatFileRecordWithID> Rec(RecClass->Create(FFlatFile));
  FFlatFile->AddRecord(Rec.get());
  return Rec.release();
}

void TVEXAFlatFilePrettyFormatter::Format(const Classes::TStringList* Input, Classes::TStringList* Output) const {
  SysUtils::Assert(Input != nullptr, "Format: Input is nil!", kUnit);
  SysUtils::Assert(Output != nullptr, "Format: Output is nil!", kUnit);
  Output->Clear();
  TFlatFileLines In, Out;
  In.SetLines(*Input);
  DoFormat(In, Out);
  // The formatter fills Out through DoFormat, and the result replaces Output's contents.
  Out.AssignTo(*Output);
}

std::string TVEXAFlatFilePrettyFormatter::Format(const std::string& InputStr) const {
  Classes::TStringList In, Out;
  In.SetText(InputStr);
  Format(&In, &Out);
  std::string S = Out.Text();
  // Only the one CR LF that TStringList::Text adds after the last line is removed.
  if (S.size() >= 2 && S.compare(S.size() - 2, 2, "\r\n") == 0) S.resize(S.size() - 2);
  return S;
}

}  // namespace VEXA::FlatFile
