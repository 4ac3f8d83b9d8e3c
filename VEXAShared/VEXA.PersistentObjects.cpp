/*
 * Turns objects into a property-by-property stream and back, using per-class reflection lists.
 * TClassInfo collects a class's property descriptors, its own first and then its ancestors'.
 * TVEXAPersistentWriter::WriteObject walks that list and hands each value, by kind, to the virtual
 * WriteInteger, WriteString, WriteFloat and WriteCurrency of one of three writers: CR LF line
 * text, an indented diagnostic dump, or tagged little-endian binary. The readers walk the same
 * list in the same order and consume one value per property. Nothing names the values, so writer
 * and reader must see identical class info. During a call, each writer keeps its target in a
 * member (FStrList, or FStream and FBuffer) and clears it afterwards.
 */
#include "VEXAShared/VEXA.PersistentObjects.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <fmt/format.h>

namespace VEXA::PersistentObjects {

namespace {
// Source name passed to every SysUtils::Assert in this file.
constexpr const char* UnitName = "VEXA.PersistentObjects";

// Binary value tags (see the layout at the encoder below).
constexpr uint8_t TagInt8 = 0x02;
constexpr uint8_t TagInt16 = 0x03;
constexpr uint8_t TagInt32 = 0x04;
constexpr uint8_t TagFloat64 = 0x05;
constexpr uint8_t TagString = 0x06;
// The binary writer flushes FBuffer to the stream once it reaches this many bytes. One value can
// push it well past the limit, for example a long string, and the whole buffer is then written at
// once.
constexpr size_t BinaryBufferSize = 1024;

// Message used when a value already holds one of the escape markers. Such a value is refused
// because reading it back would turn the marker into a real line break.
std::string EscapeRefusal(const char* Name, const char* Marker) {
  return std::string(Name) +
         " escape sequence found in value - this is not currently allowed in the string reader/writer.  "
         "Sequence: " +
         Marker;
}
}  // namespace

// The table is indexed by the kind's ordinal, so its order must match the TTypeKind enumerators.
const char* TypeKindName(TTypeKind Kind) {
  static const char* const Names[] = {
      "tkUnknown", "tkInteger",  "tkChar",    "tkEnumeration", "tkFloat",   "tkString",
      "tkSet",     "tkClass",    "tkMethod",  "tkWChar",       "tkLString", "tkWString",
      "tkVariant", "tkArray",    "tkRecord",  "tkInterface",   "tkInt64",   "tkDynArray",
      "tkUString", "tkClassRef", "tkPointer", "tkProcedure"};
  return Names[Kind];
}

// ---- Reflection ---------------------------------------------------------------------------------

TClassInfo::TClassInfo(const char* AClassName, const TClassInfo* AParent,
                       const std::function<void(std::vector<TPropInfo>&)>& Publish)
    : FClassName(AClassName), FParent(AParent) {
  // FAll stores pointers into FOwn, so FOwn must not grow after this loop, since reallocation
  // would leave those pointers dangling.
  if (Publish) Publish(FOwn);
  for (const auto& P : FOwn) FAll.push_back(&P);
  // The parent's list already holds its own ancestors, so FAll ends up as this class's properties,
  // then the parent's, then the grandparent's, and so on. This is the wire order.
  if (FParent) FAll.insert(FAll.end(), FParent->Properties().begin(), FParent->Properties().end());
}

const TClassInfo& TVEXAPersistent::StaticClassInfo() {
  // The root class publishes nothing and has no parent; the function-local static is built once on
  // first use.
  static const TClassInfo Info("TVEXAPersistent", nullptr, nullptr);
  return Info;
}

// The flag is asserted before deleting, and delete this requires the object to have been created
// with new.
void TVEXAPersistentSafeToDestroy::Free() {
  SysUtils::Assert(
      FSafeToDestroy,
      "SafeToDestroy procedure has not been called yet - object should NOT be freed: " + ClassName(),
      UnitName);
  delete this;
}

void CheckFieldDefined(bool IsDefined) {
  SysUtils::Assert(IsDefined, "Value has not been defined", UnitName);
}

std::string TVEXAPersistentIntegerField::AsString() const {
  // A null field reads as an empty string, never as "0".
  return RawIsNull() ? std::string() : std::to_string(RawValue());
}

std::string TVEXAPersistentDateTimeField::AsString(const std::string& DateTimeFormat) const {
  return RawIsNull() ? std::string() : SysUtils::FormatDateTime(DateTimeFormat, RawValue());
}

void TVEXAPersistentDateTimeField::SetAsVariant(const Variants::Variant& SomeVal) {
  // A cleared variant or an empty string makes the field null; any other value goes through
  // AsDateTime.
  if (SomeVal.IsClear() || (SomeVal.VarType() == Variants::varString && SomeVal.AsString().empty()))
    SetIsNull(true);
  else
    SetValue(SomeVal.AsDateTime());
}

std::string TVEXAPersistentCurrencyField::AsString() const {
  return RawIsNull() ? std::string() : RawValue().ToString();
}

void TVEXAPersistentStringEx::AddLine(const std::string& SomeVal) {
  // Lines are joined by CR LF with no leading break, so adding "a" then "b" gives "a\r\nb".
  if (Value.empty())
    Value = SomeVal;
  else
    Value += "\r\n" + SomeVal;
}

void TVEXAPersistentStringEx::AddLineIfNotBlank(const std::string& SomeVal) {
  // Only whitespace-only text is skipped; text that is kept is added untrimmed.
  if (!SysUtils::Trim(SomeVal).empty()) AddLine(SomeVal);
}

// ---- Value texts --------------------------------------------------------------------------------

std::string EscapeLineBreaks(const std::string& Value) {
  // The markers are checked before any escaping, so text that already looks escaped can never be
  // confused with an escaped break.
  if (Value.find(CRLFEscape) != std::string::npos)
    throw SysUtils::Exception(EscapeRefusal("CRLF", CRLFEscape));
  if (Value.find(CREscape) != std::string::npos) throw SysUtils::Exception(EscapeRefusal("CR", CREscape));
  if (Value.find(LFEscape) != std::string::npos) throw SysUtils::Exception(EscapeRefusal("LF", LFEscape));
  // Fast path: text without CR or LF is returned as it is.
  size_t Brk = Value.find_first_of("\r\n");
  if (Brk == std::string::npos) return Value;
  std::string Out;
  Out.reserve(Value.size() + 16);
  size_t Start = 0;
  while (Brk != std::string::npos) {
    Out.append(Value, Start, Brk - Start);
    // A CR directly followed by LF becomes one CRLF marker; a lone CR or LF gets its own marker.
    // For example, "a\r\nb\rc" becomes a, CRLFEscape, b, CREscape, c.
    if (Value[Brk] == '\r' && Brk + 1 < Value.size() && Value[Brk + 1] == '\n') {
      Out += CRLFEscape;
      Start = Brk + 2;
    } else {
      Out += Value[Brk] == '\r' ? CREscape : LFEscape;
      Start = Brk + 1;
    }
    Brk = Value.find_first_of("\r\n", Start);
  }
  Out.append(Value, Start, std::string::npos);
  return Out;
}

std::string UnescapeLineBreaks(const std::string& Value) {
  // Only "<!" can start a marker, so text without it is returned unchanged.
  size_t Mark = Value.find("<!");
  if (Mark == std::string::npos) return Value;
  std::string Out;
  Out.reserve(Value.size());
  size_t Start = 0;
  while (Mark != std::string::npos) {
    Out.append(Value, Start, Mark - Start);
    // Each comparison takes 8 or 6 characters and compares them with the whole marker, so these
    // counts must equal the lengths of CRLFEscape, CREscape and LFEscape.
    if (Value.compare(Mark, 8, CRLFEscape) == 0) {
      Out += "\r\n";
      Start = Mark + 8;
    } else if (Value.compare(Mark, 6, CREscape) == 0) {
      Out += '\r';
      Start = Mark + 6;
    } else if (Value.compare(Mark, 6, LFEscape) == 0) {
      Out += '\n';
      Start = Mark + 6;
    } else {
      // An unrecognised "<!" copies only the '<' and resumes right after it, so the '!' is copied
      // with the next chunk and a marker starting there is still found.
      Out += '<';
      Start = Mark + 1;
    }
    Mark = Value.find("<!", Start);
  }
  Out.append(Value, Start, std::string::npos);
  return Out;
}

std::string PersistentFloatToText(double Value) {
  // Fixed texts that PersistentTextToFloat maps back to NaN and the infinities.
  if (std::isnan(Value)) return "NAN";
  if (std::isinf(Value)) return Value < 0 ? "-INF" : "INF";
  char Buf[64];
  std::snprintf(Buf, sizeof Buf, "%.14e", Value);  // 15 significant digits: d.dddddddddddddde±x
  std::string S = Buf;
  const bool Negative = S[0] == '-';
  if (Negative) S.erase(0, 1);
  const size_t EPos = S.find('e');
  const int Exp = std::atoi(S.c_str() + EPos + 1);
  // An exponent of 15 or more means 16 or more integer digits, which the 15 significant digits
  // cannot fill, so exponent form is written instead.
  if (Exp >= 15) {  // more than 15 digits before the separator: exponent form
    std::snprintf(Buf, sizeof Buf, "%.14E", Value);
    // Near the largest double, 15 digits round up past it and would read back as out of range:
    // there all 17 digits are written.
    if (std::isinf(std::strtod(Buf, nullptr))) std::snprintf(Buf, sizeof Buf, "%.16E", Value);
    return Buf;
  }
  // Removes the '.' from "d.dddddddddddddd", leaving the 15 significant digits.
  std::string Digits = S.substr(0, 1) + S.substr(2, EPos - 2);  // 15 digits
  // Example: 1234.5 gives "1.23450000000000e+03", so Exp is 3 and Point is 4. Int becomes "1234",
  // Frac becomes "50000000000", and padding turns the result into "1234.500000000000000000".
  const int Point = Exp + 1;                                    // digits before the separator
  std::string Int, Frac;
  if (Point > 0) {
    Int = Digits.substr(0, static_cast<size_t>(Point));
    Frac = Digits.substr(static_cast<size_t>(Point));
  } else {
    Int = "0";
    // For values below 1, zeros shift the digits right. 0.00123 has Exp -3 and Point -2, so Frac
    // is "00" followed by the 15 digits, giving 17 digits.
    Frac = std::string(static_cast<size_t>(-Point), '0') + Digits;
  }
  constexpr size_t Decimals = 18;
  // From Exp -5 downward the fraction is longer than 18 digits. It is cut to 18 and rounded half
  // up on the 19th digit, with the carry running through the integer digits too.
  if (Frac.size() > Decimals) {
    const bool RoundUp = Frac[Decimals] >= '5';
    Frac.resize(Decimals);
    if (RoundUp) {
      std::string All = Int + Frac;
      int K = static_cast<int>(All.size()) - 1;
      while (K >= 0 && All[static_cast<size_t>(K)] == '9') All[static_cast<size_t>(K--)] = '0';
      if (K >= 0)
        ++All[static_cast<size_t>(K)];
      else
        All.insert(All.begin(), '1');
      // After the carry, the last 18 digits are again the fraction and everything before them is
      // the integer part, which may have grown by a leading '1'.
      Int = All.substr(0, All.size() - Decimals);
      Frac = All.substr(All.size() - Decimals);
    }
  } else {
    Frac.append(Decimals - Frac.size(), '0');
  }
  return (Negative ? "-" : "") + Int + "." + Frac;
}

// Every digit of the amount in the float form's shape (18 decimals): 922337203685477.5807 cannot
// pass through a double and come back, as the largest amount's nearest double lies above it.
std::string PersistentCurrencyToText(System::Currency Value) {
  // Raw is the amount scaled by 10000, as Magnitude % 10000 and FromRaw show.
  const int64_t Raw = Value.Raw();
  // Negating in unsigned arithmetic also handles INT64_MIN, whose magnitude does not fit in
  // int64_t.
  const uint64_t Magnitude = Raw < 0 ? 0 - static_cast<uint64_t>(Raw) : static_cast<uint64_t>(Raw);
  // Example: Raw -12345 gives "-1.2345" followed by 14 zeros, which fills the 18 decimals of the
  // float form.
  return fmt::format("{}{}.{:04}00000000000000", Raw < 0 ? "-" : "", Magnitude / 10000, Magnitude % 10000);
}

// An amount in plain decimal notation, rounded to four decimals half to even; false for any other
// text (an exponent form written by older files is read through the float form).
bool TryPersistentTextToCurrency(const std::string& Text, System::Currency& Value) {
  size_t P = 0;
  // An optional leading '-' or '+' is accepted; only '-' negates.
  const bool Negative = P < Text.size() && Text[P] == '-';
  if (P < Text.size() && (Text[P] == '-' || Text[P] == '+')) ++P;
  __int128 Raw = 0;
  size_t Digits = 0, Decimals = 0;
  bool Point = false, Above = false;  // Above: a non-zero digit after the rounding digit
  int Rounding = -1;                  // the fifth decimal
  // The limit is one above INT64_MAX, so the magnitude of INT64_MIN can be collected before it is
  // negated. The early check also keeps __int128 from overflowing.
  constexpr __int128 Limit = static_cast<__int128>(INT64_MAX) + 1;
  for (; P < Text.size(); ++P) {
    const char C = Text[P];
    if (C == '.' && !Point) {
      Point = true;
      continue;
    }
    // Any other character, such as a second '.', an exponent letter or a space, rejects the text,
    // so ReadCurrency falls back to the float path.
    if (C < '0' || C > '9') return false;
    ++Digits;
    // Only four decimals are accumulated. The fifth is kept as the rounding digit, and later
    // digits only record whether any of them is non-zero.
    if (Point && Decimals >= 4) {
      if (Decimals++ == 4)
        Rounding = C - '0';
      else
        Above = Above || C != '0';
      continue;
    }
    if (Point) ++Decimals;
    Raw = Raw * 10 + (C - '0');
    if (Raw > Limit) return false;
  }
  // "", "-" and "." hold no digits and are rejected.
  if (Digits == 0) return false;
  // Scales to four decimals: "1.5" gives Raw 15 with one decimal, then 15000.
  for (size_t D = std::min<size_t>(Decimals, 4); D < 4; ++D) Raw *= 10;
  // Half to even is applied to the magnitude: "0.00005" stays 0, "0.00015" becomes 2, and
  // "0.000051" becomes 1 because a later digit is non-zero.
  if (Rounding > 5 || (Rounding == 5 && (Above || Raw % 2 != 0))) ++Raw;
  if (Negative) Raw = -Raw;
  // The final range check catches magnitudes that only pass the limit before rounding, or positive
  // values equal to the limit.
  if (Raw > INT64_MAX || Raw < INT64_MIN) return false;
  Value = System::Currency::FromRaw(static_cast<int64_t>(Raw));
  return true;
}

double PersistentTextToFloat(const std::string& Text) {
  // Inverse of the fixed texts written by PersistentFloatToText; any other text goes through
  // StrToFloat.
  if (Text == "NAN") return std::nan("");
  if (Text == "INF") return HUGE_VAL;
  if (Text == "-INF") return -HUGE_VAL;
  return SysUtils::StrToFloat(Text);
}

// ---- Writer -------------------------------------------------------------------------------------

void TVEXAPersistentWriter::Unsupported(TTypeKind Kind) {
  // Raises the unsupported-kind exception with the kind's name, for example "tkMethod".
  throw EVEXAPersistentObjectsUnsupportedPropertyKind(std::string("Unsupported property type: ") +
                                                      TypeKindName(Kind));
}

namespace {
std::string SetText(const TPropInfo& P, uint32_t Bits) {
  std::string S;
  for (size_t I = 0; I < P.Identifiers.size() && I < 32; ++I)
    if (Bits & (1u << I)) {
      if (!S.empty()) S += ',';
      S += P.Identifiers[I];
    }
  return S;
}

// Ordinals outside the identifier list raise EConvertError instead of indexing past the end.
const std::string& EnumText(const TPropInfo& P, int32_t Ord) {
  if (Ord < 0 || static_cast<size_t>(Ord) >= P.Identifiers.size())
    throw SysUtils::EConvertError("Invalid property element: " + std::to_string(Ord));
  return P.Identifiers[static_cast<size_t>(Ord)];
}

// Matching ignores case through SameText, and the first match wins. An unknown identifier raises
// EConvertError.
int32_t EnumOrdinal(const TPropInfo& P, const std::string& Identifier) {
  for (size_t I = 0; I < P.Identifiers.size(); ++I)
    if (SysUtils::SameText(P.Identifiers[I], Identifier)) return static_cast<int32_t>(I);
  throw SysUtils::EConvertError("Invalid property element: " + Identifier);
}

uint32_t SetBits(const TPropInfo& P, const std::string& Text) {
  uint32_t Bits = 0;
  size_t Start = 0;
  // Empty text gives no bits. Otherwise each comma-separated item is trimmed and looked up, so a
  // trailing comma, as in "a,", also looks up an empty final item.
  while (Start <= Text.size() && !Text.empty()) {
    size_t End = Text.find(',', Start);
    if (End == std::string::npos) End = Text.size();
    std::string Id = SysUtils::Trim(Text.substr(Start, End - Start));
    int32_t Ord = EnumOrdinal(P, Id);
    // Ordinals of 32 and above are looked up but set no bit.
    if (Ord < 32) Bits |= 1u << Ord;
    Start = End + 1;
  }
  return Bits;
}
}  // namespace

void TVEXAPersistentWriter::WriteObject(const TVEXAPersistent& AObj, const TPropInfo* Prop) {
  // The before and after hooks frame every object, including nested ones and list items. The
  // diagnostic writer uses them for its BEGIN and END lines.
  DoBeforeObjectWrite(AObj, Prop);
  // This list order is the only thing that tells values apart in the output; DoObjectRead walks
  // the same list.
  for (const TPropInfo* P : AObj.ClassInfo().Properties()) {
    switch (P->Kind) {
      case tkInteger:
        WriteInteger(P->GetOrd(AObj), P);
        break;
      case tkChar:
      case tkString:
      case tkWChar:
      case tkLString:
      case tkWString:
      case tkUString:
        WriteString(P->GetStr(AObj), P);
        break;
      case tkEnumeration:
        WriteString(EnumText(*P, P->GetOrd(AObj)), P);
        break;
      case tkFloat:
        // A currency getter selects the exact currency path. The reader makes the same choice by
        // testing SetCurrency, so a property needs both accessors or neither to read back what was
        // written.
        if (P->GetCurrency)
          WriteCurrency(P->GetCurrency(AObj), P);
        else
          WriteFloat(P->GetFloat(AObj), P);
        break;
      case tkSet:
        WriteString(SetText(*P, static_cast<uint32_t>(P->GetOrd(AObj))), P);
        break;
      case tkClass:
        WritePropertyClass(AObj, P);
        break;
      default:
        Unsupported(P->Kind);
    }
  }
  DoAfterObjectWrite(AObj, Prop);
}

void TVEXAPersistentWriter::WritePropertyClass(const TVEXAPersistent& AObj, const TPropInfo* Prop) {
  // An object is written inline, and a list is written as a count followed by its items. When
  // neither is present nothing is written, and the reader then also reads nothing, so both sides
  // must agree on which class properties are present.
  if (TVEXAPersistent* Obj = Prop->GetObject(AObj)) {
    WriteObject(*Obj, Prop);
  } else if (IVEXAPersistentListEnumerator* List = Prop->GetList(AObj)) {
    const int Count = List->GetCount();
    WriteInteger(Count, Prop);
    for (int I = 0; I < Count; ++I) WriteObject(*List->GetItem(I), Prop);
  }
}

void TVEXAPersistentWriter::WriteObjectList(const IVEXAPersistentListEnumerator& AObjList) {
  const int Count = AObjList.GetCount();
  // A top-level list is a count followed by its items, with no property attached to any value.
  WriteInteger(Count, nullptr);
  for (int I = 0; I < Count; ++I) WriteObject(*AObjList.GetItem(I), nullptr);
}

// ---- Line text ----------------------------------------------------------------------------------

std::string TVEXAPersistentWriterString::InternalWriteObjectToString(const std::function<void()>& Step) {
  // Step performs the actual write through the virtual Write methods.
  SysUtils::Assert(static_cast<bool>(Step), "Assertion failure", UnitName);
  Classes::TStringList Lines;
  // FStrList points at this local list only while Step runs. It is reset on both the normal and
  // the exception path, so no pointer to the destroyed list remains.
  FStrList = &Lines;
  try {
    Step();
  } catch (...) {
    FStrList = nullptr;
    throw;
  }
  FStrList = nullptr;
  // Lines joined by CR LF: the list's text without its final line break.
  std::string Text;
  // Lines "3" and "abc" give "3\r\nabc". Escaping keeps each value on one line, which keeps the
  // line count in step with SplitLines on the reading side.
  for (int I = 0; I < Lines.Count(); ++I) {
    if (I > 0) Text += "\r\n";
    Text += Lines[I];
  }
  return Text;
}

std::string TVEXAPersistentWriterString::WriteObjectToString(const TVEXAPersistent& AObj) {
  return InternalWriteObjectToString([&] { WriteObject(AObj, nullptr); });
}

std::string TVEXAPersistentWriterString::WriteObjectToString(const IVEXAPersistentListEnumerator& AObjList) {
  return InternalWriteObjectToString([&] { WriteObjectList(AObjList); });
}

void TVEXAPersistentWriterString::WriteInteger(int32_t Value, const TPropInfo*) {
  // Every value takes exactly one line.
  FStrList->Add(std::to_string(Value));
}

void TVEXAPersistentWriterString::WriteString(const std::string& Value, const TPropInfo*) {
  FStrList->Add(EscapeLineBreaks(Value));
}

void TVEXAPersistentWriterString::WriteFloat(double Value, const TPropInfo*) {
  FStrList->Add(PersistentFloatToText(Value));
}

void TVEXAPersistentWriterString::WriteCurrency(System::Currency Value, const TPropInfo*) {
  FStrList->Add(PersistentCurrencyToText(Value));
}

// ---- Diagnostic dump ----------------------------------------------------------------------------

std::string TVEXAPersistentWriterDiagnostic::SingleCall(const TVEXAPersistent& AObj) {
  // Each SingleCall uses a fresh writer, so indentation and list state start from zero.
  TVEXAPersistentWriterDiagnostic W;
  return W.WriteObjectToString(AObj);
}

std::string TVEXAPersistentWriterDiagnostic::SingleCall(const IVEXAPersistentListEnumerator& AObjList) {
  TVEXAPersistentWriterDiagnostic W;
  return W.WriteObjectToString(AObjList);
}

void TVEXAPersistentWriterDiagnostic::AddLine(const std::string& Text, const TPropInfo* Prop) {
  // One space of indent per nesting level, then "Name: " when a property is given.
  std::string Line(static_cast<size_t>(FIndent), ' ');
  if (Prop) Line += Prop->Name + ": ";
  Line += Text;
  FStrList->Add(Line);
}

void TVEXAPersistentWriterDiagnostic::DoBeforeObjectWrite(const TVEXAPersistent& AObj,
                                                          const TPropInfo* Prop) {
  // BEGIN is written before the indent grows and END after it shrinks, so the two lines of an
  // object line up.
  WriteString("<BEGIN: " + AObj.ClassName() + (Prop ? "." + Prop->Name : std::string()) + ">", nullptr);
  ++FIndent;
}

void TVEXAPersistentWriterDiagnostic::DoAfterObjectWrite(const TVEXAPersistent& AObj, const TPropInfo* Prop) {
  // The guard keeps the indent from going below zero.
  if (FIndent > 0) --FIndent;
  WriteString("<END: " + AObj.ClassName() + (Prop ? "." + Prop->Name : std::string()) + ">", nullptr);
}

void TVEXAPersistentWriterDiagnostic::WriteInteger(int32_t Value, const TPropInfo* Prop) {
  AddLine(std::to_string(Value), Prop);
}

void TVEXAPersistentWriterDiagnostic::WriteString(const std::string& Value, const TPropInfo* Prop) {
  AddLine(EscapeLineBreaks(Value), Prop);
}

void TVEXAPersistentWriterDiagnostic::WriteCurrency(System::Currency Value, const TPropInfo* Prop) {
  // Shows the amount's own text rather than the 18-decimal form of the line writer.
  AddLine(Value.ToString(), Prop);
}

void TVEXAPersistentWriterDiagnostic::WriteFloat(double Value, const TPropInfo* Prop) {
  // Shown as a four-decimal amount; a trace must not fail on a value outside the currency range.
  std::string Text;
  try {
    // Values beyond the currency range raise EOverflow and are shown through FloatToStr instead.
    Text = System::Currency::FromDouble(Value).ToString();
  } catch (const SysUtils::EOverflow&) {
    Text = SysUtils::FloatToStr(Value);
  }
  AddLine(Text, Prop);
}

// ---- Binary -------------------------------------------------------------------------------------
//
// Byte layout of the binary form: the values in property order, nothing else (no names, no count of
// values, no header). Every value starts with a one-byte tag; multi-byte numbers are little-endian.
//   integer  0x02 int8 | 0x03 int16 | 0x04 int32   the smallest that holds the value
//   float    0x05 float64                          IEEE 754 double (date-times and currency too)
//   string   0x06 uint32 length, then that many bytes of UTF-8 (enumerations and sets as their text)
// A list is an integer count followed by its elements' values.

void TVEXAPersistentWriterBinary::InternalWrite(Classes::TStream* Stream, bool ResetPositionOfStream,
                                                const std::function<void()>& Step) {
  SysUtils::Assert(Stream != nullptr, "Assertion failure", UnitName);
  SysUtils::Assert(static_cast<bool>(Step), "Assertion failure", UnitName);
  FStream = Stream;
  // The buffer is cleared first, so bytes left over from an earlier failed call are never written.
  FBuffer.clear();
  try {
    Step();
  } catch (...) {
    FStream = nullptr;
    FBuffer.clear();
    throw;
  }
  // The final flush writes whatever remains below the threshold.
  if (!FBuffer.empty()) FStream->WriteBuffer(FBuffer.data(), static_cast<int64_t>(FBuffer.size()));
  FBuffer.clear();
  FStream = nullptr;
  // Stream is used here because FStream has already been cleared.
  if (ResetPositionOfStream) Stream->SetPosition(0);
}

void TVEXAPersistentWriterBinary::WriteObjectToStream(const TVEXAPersistent& AObj, Classes::TStream* Stream,
                                                      bool ResetPositionOfStream) {
  InternalWrite(Stream, ResetPositionOfStream, [&] { WriteObject(AObj, nullptr); });
}

void TVEXAPersistentWriterBinary::WriteObjectToStream(const IVEXAPersistentListEnumerator& AObjList,
                                                      Classes::TStream* Stream, bool ResetPositionOfStream) {
  InternalWrite(Stream, ResetPositionOfStream, [&] { WriteObjectList(AObjList); });
}

void TVEXAPersistentWriterBinary::SingleCall(const TVEXAPersistent& AObj, Classes::TStream* Stream,
                                             bool ResetPositionOfStream) {
  TVEXAPersistentWriterBinary W;
  W.WriteObjectToStream(AObj, Stream, ResetPositionOfStream);
}

void TVEXAPersistentWriterBinary::SingleCall(const IVEXAPersistentListEnumerator& AObjList,
                                             Classes::TStream* Stream, bool ResetPositionOfStream) {
  TVEXAPersistentWriterBinary W;
  W.WriteObjectToStream(AObjList, Stream, ResetPositionOfStream);
}

namespace {
// Least significant byte first: 0x1234 with two bytes gives 34 12.
void PutLE(std::string& Out, uint64_t V, int Bytes) {
  for (int I = 0; I < Bytes; ++I) Out += static_cast<char>((V >> (8 * I)) & 0xFF);
}
}  // namespace

void TVEXAPersistentWriterBinary::WriteInteger(int32_t Value, const TPropInfo*) {
  // The smallest width that holds the value is used: 100 gives 02 64, 300 gives 03 2C 01, and -1
  // gives 02 FF.
  if (Value >= INT8_MIN && Value <= INT8_MAX) {
    FBuffer += static_cast<char>(TagInt8);
    PutLE(FBuffer, static_cast<uint8_t>(static_cast<int8_t>(Value)), 1);
  } else if (Value >= INT16_MIN && Value <= INT16_MAX) {
    FBuffer += static_cast<char>(TagInt16);
    PutLE(FBuffer, static_cast<uint16_t>(static_cast<int16_t>(Value)), 2);
  } else {
    FBuffer += static_cast<char>(TagInt32);
    PutLE(FBuffer, static_cast<uint32_t>(Value), 4);
  }
  if (FBuffer.size() >= BinaryBufferSize) {
    FStream->WriteBuffer(FBuffer.data(), static_cast<int64_t>(FBuffer.size()));
    FBuffer.clear();
  }
}

void TVEXAPersistentWriterBinary::WriteString(const std::string& Value, const TPropInfo*) {
  // The length must fit the four-byte field. The bytes follow exactly as stored in the string.
  if (Value.size() > UINT32_MAX) throw SysUtils::EWriteError("Stream write error");
  FBuffer += static_cast<char>(TagString);
  PutLE(FBuffer, static_cast<uint32_t>(Value.size()), 4);
  FBuffer += Value;
  if (FBuffer.size() >= BinaryBufferSize) {
    FStream->WriteBuffer(FBuffer.data(), static_cast<int64_t>(FBuffer.size()));
    FBuffer.clear();
  }
}

void TVEXAPersistentWriterBinary::WriteFloat(double Value, const TPropInfo*) {
  uint64_t Bits;
  // The double's bit pattern is copied unchanged, so NaN and infinities pass through as they are.
  std::memcpy(&Bits, &Value, sizeof Bits);
  FBuffer += static_cast<char>(TagFloat64);
  PutLE(FBuffer, Bits, 8);
  if (FBuffer.size() >= BinaryBufferSize) {
    FStream->WriteBuffer(FBuffer.data(), static_cast<int64_t>(FBuffer.size()));
    FBuffer.clear();
  }
}

// ---- Readers ------------------------------------------------------------------------------------

void TVEXAPersistentReader::Unsupported(TTypeKind Kind) {
  // Readers raise the same unsupported-kind exception as writers.
  TVEXAPersistentWriter::Unsupported(Kind);
}

void TVEXAPersistentReader::DoObjectRead(TVEXAPersistent& AObj) {
  // Mirrors WriteObject's order, but calls no before or after hooks, because the streams hold
  // nothing for them.
  for (const TPropInfo* P : AObj.ClassInfo().Properties()) {
    switch (P->Kind) {
      case tkInteger:
        P->SetOrd(AObj, ReadInteger());
        break;
      case tkChar:
      case tkString:
      case tkWChar:
      case tkLString:
      case tkWString:
      case tkUString:
        P->SetStr(AObj, ReadString());
        break;
      case tkEnumeration:
        // The stored identifier is mapped back to its ordinal; text that is not an identifier
        // raises EConvertError.
        P->SetOrd(AObj, EnumOrdinal(*P, ReadString()));
        break;
      case tkFloat:
        if (P->SetCurrency)
          P->SetCurrency(AObj, ReadCurrency());
        else
          P->SetFloat(AObj, ReadFloat());
        break;
      case tkSet:
        P->SetOrd(AObj, static_cast<int32_t>(SetBits(*P, ReadString())));
        break;
      case tkClass:
        // A nested object is read into the object the property already holds. A list gets one new
        // item from AddNewItem for each counted element.
        if (TVEXAPersistent* Obj = P->GetObject(AObj))
          DoObjectRead(*Obj);
        else if (IVEXAPersistentListEnumerator* List = P->GetList(AObj))
          DoListRead(*List);
        break;
      default:
        Unsupported(P->Kind);
    }
  }
}

void TVEXAPersistentReader::DoListRead(IVEXAPersistentListEnumerator& AObjList) {
  // A count of zero or less adds no items.
  const int32_t Count = ReadInteger();
  for (int32_t I = 0; I < Count; ++I) DoObjectRead(*AObjList.AddNewItem());
}

void TVEXAPersistentReaderString::SplitLines(const std::string& Data, Classes::TStringList& Lines) {
  Lines.Clear();
  size_t Start = 0;
  while (true) {
    // CR LF, a lone CR and a lone LF each end a line.
    size_t Brk = Data.find_first_of("\r\n", Start);
    if (Brk == std::string::npos) break;
    Lines.Add(std::string_view(Data).substr(Start, Brk - Start));
    Start = Brk + ((Data[Brk] == '\r' && Brk + 1 < Data.size() && Data[Brk + 1] == '\n') ? 2 : 1);
  }
  // The last piece is always added, so "" gives one empty line and "3\r\nabc" gives "3" and "abc",
  // matching the writer's join.
  Lines.Add(std::string_view(Data).substr(Start));
}

void TVEXAPersistentReaderString::ReadObjectFromString(const std::string& Data, TVEXAPersistent& AObj) {
  SplitLines(Data, FStrList);
  // Each Read call consumes the next line from the start.
  FCurrIdx = 0;
  DoObjectRead(AObj);
}

void TVEXAPersistentReaderString::ReadObjectFromString(const std::string& Data,
                                                       IVEXAPersistentListEnumerator& AObjList) {
  SplitLines(Data, FStrList);
  FCurrIdx = 0;
  DoListRead(AObjList);
}

const std::string& TVEXAPersistentReaderString::NextLine() {
  return FStrList.Strings(FCurrIdx++);
}

int32_t TVEXAPersistentReaderString::ReadInteger() {
  return SysUtils::StrToInt(NextLine());
}

std::string TVEXAPersistentReaderString::ReadString() {
  return UnescapeLineBreaks(NextLine());
}

double TVEXAPersistentReaderString::ReadFloat() {
  return PersistentTextToFloat(NextLine());
}

System::Currency TVEXAPersistentReaderString::ReadCurrency() {
  const std::string Line = NextLine();
  System::Currency Value;
  // A plain decimal is converted exactly. Other text, such as an exponent form, goes through the
  // float form and FromDouble.
  return TryPersistentTextToCurrency(Line, Value) ? Value : System::Currency::FromDouble(PersistentTextToFloat(Line));
}

void TVEXAPersistentReaderBinary::ReadObjectFromStream(Classes::TStream* Stream, TVEXAPersistent& AObj) {
  SysUtils::Assert(Stream != nullptr, "Assertion failure", UnitName);
  // Reading starts at the stream's current position.
  FStream = Stream;
  DoObjectRead(AObj);
}

void TVEXAPersistentReaderBinary::ReadObjectFromStream(Classes::TStream* Stream,
                                                       IVEXAPersistentListEnumerator& AObjList) {
  SysUtils::Assert(Stream != nullptr, "Assertion failure", UnitName);
  FStream = Stream;
  DoListRead(AObjList);
}

void TVEXAPersistentReaderBinary::SingleCall(Classes::TStream* Stream, TVEXAPersistent& AObj) {
  TVEXAPersistentReaderBinary R;
  R.ReadObjectFromStream(Stream, AObj);
}

void TVEXAPersistentReaderBinary::SingleCall(Classes::TStream* Stream,
                                             IVEXAPersistentListEnumerator& AObjList) {
  TVEXAPersistentReaderBinary R;
  R.ReadObjectFromStream(Stream, AObjList);
}

namespace {
// Reads Bytes bytes and assembles them from the highest index down, so byte 0 is least
// significant.
uint64_t GetLE(Classes::TStream& S, int Bytes) {
  uint8_t B[8] = {};
  S.ReadBuffer(B, Bytes);
  uint64_t V = 0;
  for (int I = Bytes - 1; I >= 0; --I) V = (V << 8) | B[I];
  return V;
}

// The message names the expected kind and the tag found in hex, such as 0x05.
[[noreturn]] void BadTag(const char* Expected, uint8_t Tag) {
  char Buf[16];
  std::snprintf(Buf, sizeof Buf, "0x%02X", Tag);
  throw SysUtils::EReadError(std::string("Invalid binary value: expected ") + Expected + ", found tag " +
                             Buf);
}
}  // namespace

uint8_t TVEXAPersistentReaderBinary::ReadTag() {
  return static_cast<uint8_t>(GetLE(*FStream, 1));
}

int32_t TVEXAPersistentReaderBinary::ReadInteger() {
  uint8_t Tag = ReadTag();
  switch (Tag) {
    case TagInt8:
      // The casts sign-extend, so tag 02 with FF reads as -1.
      return static_cast<int8_t>(GetLE(*FStream, 1));
    case TagInt16:
      return static_cast<int16_t>(GetLE(*FStream, 2));
    case TagInt32:
      return static_cast<int32_t>(GetLE(*FStream, 4));
    default:
      BadTag("integer", Tag);
  }
}

std::string TVEXAPersistentReaderBinary::ReadString() {
  uint8_t Tag = ReadTag();
  if (Tag != TagString) BadTag("string", Tag);
  const uint64_t Len = GetLE(*FStream, 4);
  // Check the length against what is left before allocating, so corrupt input cannot ask for 4 GB.
  if (static_cast<int64_t>(Len) > FStream->Size() - FStream->Position())
    throw SysUtils::EReadError("Stream read error");
  std::string S(static_cast<size_t>(Len), '\0');
  // Zero-length strings skip the read and return "".
  if (Len > 0) FStream->ReadBuffer(S.data(), static_cast<int64_t>(Len));
  return S;
}

double TVEXAPersistentReaderBinary::ReadFloat() {
  uint8_t Tag = ReadTag();
  // Only the float tag is accepted; anything else raises EReadError through BadTag.
  if (Tag != TagFloat64) BadTag("float", Tag);
  uint64_t Bits = GetLE(*FStream, 8);
  double V;
  std::memcpy(&V, &Bits, sizeof V);
  return V;
}

}  // namespace VEXA::PersistentObjects
