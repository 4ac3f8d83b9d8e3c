/*
 * Provides the dataset runtime shared by the server's queries: value conversions between column
 * types, SQL text scanning, parameters, fields, datasets and their row tables, connections and the
 * connection manager. It also defines the abstract query, which forwards to a pluggable query
 * interface. A TVEXAAbstractQuery creates its interface from DefaultIntfClass() at construction,
 * hands it its SQL list and the DefaultConnection(), and reads rows from the interface's
 * TVEXATable. TField reads and writes go through the dataset's GetFieldValue and SetFieldValue, so
 * subclasses such as cached queries can redirect them. When VEXADALLogging() is set, each query
 * text opened is appended to a log file.
 */
#include "server/uVEXADatabaseAbstractLayer.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace uVEXADatabaseAbstractLayer {

using SysUtils::EConvertError;

namespace {

constexpr const char* UnitName = "uVEXADatabaseAbstractLayer";

// The dataset runtime prefixes its messages with the component's name when it has one.
[[noreturn]] void DatabaseError(const std::string& Msg, const std::string& ComponentName) {
  if (ComponentName.empty()) throw EDatabaseError(Msg);
  throw EDatabaseError(ComponentName + ": " + Msg);
}

// Bytes of 0x80 and above count as name characters, so multi-byte UTF-8 letters stay inside a
// name.
bool IsNameChar(unsigned char C) {
  return (C >= 'A' && C <= 'Z') || (C >= 'a' && C <= 'z') || (C >= '0' && C <= '9') || C == '_' || C == '$' ||
         C >= 0x80;
}

// Walks an SQL text and calls OnCode(Pos) for every character that is SQL code, skipping quoted
// literals, quoted identifiers and comments. OnCode returns how many characters it consumed
// (at least 1). An unterminated quote or comment runs to the end of the text.
template <class F>
void ScanCode(std::string_view S, F&& OnCode) {
  // Doubled-quote literals such as 'it''s' work because the first quote pair closes and the next
  // quote reopens the literal, so no character inside is ever passed to OnCode.
  size_t I = 0;
  const size_t N = S.size();
  while (I < N) {
    char C = S[I];
    if (C == '\'' || C == '"') {
      // A doubled quote inside the literal is part of it; the scan simply re-enters the literal.
      size_t Close = S.find(C, I + 1);
      I = Close == std::string_view::npos ? N : Close + 1;
    } else if (C == '-' && I + 1 < N && S[I + 1] == '-') {
      size_t Eol = S.find_first_of("\r\n", I + 2);
      I = Eol == std::string_view::npos ? N : Eol;
    } else if (C == '/' && I + 1 < N && S[I + 1] == '*') {
      size_t End = S.find("*/", I + 2);
      I = End == std::string_view::npos ? N : End + 2;
    } else {
      I += OnCode(I);
    }
  }
}

// The text of a value for messages and conversions of text-typed reads.
std::string ValueText(const TValue& V) {
  // Null reads as an empty string. Currency goes through its fixed-point text and floats through
  // FloatToStr, so neither depends on TValue's own string form.
  switch (V.Kind()) {
    case TValueKind::vkNull:
      return {};
    case TValueKind::vkBoolean:
      return V.AsBoolean() ? "True" : "False";
    case TValueKind::vkCurrency:
      return System::Currency::FromRaw(V.AsCurrencyScaled()).ToString();
    case TValueKind::vkFloat:
      return SysUtils::FloatToStr(V.AsFloat());
    default:
      return V.AsString();
  }
}

// Null and False give 0. Currency and floats round to nearest, so 2.5 gives 3. A float beyond
// ±9.2e18, just inside the 64-bit range, raises rather than overflowing. Strings are trimmed, then
// parsed.
int64_t ValueToInt64(const TValue& V) {
  switch (V.Kind()) {
    case TValueKind::vkNull:
      return 0;
    case TValueKind::vkBoolean:
      return V.AsBoolean() ? 1 : 0;
    case TValueKind::vkInteger:
      return V.AsInteger();
    case TValueKind::vkCurrency: {
      System::Currency C = System::Currency::FromRaw(V.AsCurrencyScaled());
      return static_cast<int64_t>(std::llround(C.ToDouble()));
    }
    case TValueKind::vkFloat:
    case TValueKind::vkDateTime: {
      double D = V.Kind() == TValueKind::vkFloat ? V.AsFloat() : V.AsDateTime();
      if (!std::isfinite(D) || std::fabs(D) > 9.2e18)
        throw EConvertError("'" + ValueText(V) + "' is not a valid integer value");
      return static_cast<int64_t>(std::llround(D));
    }
    case TValueKind::vkString:
      return SysUtils::StrToInt64(SysUtils::Trim(V.RawText()));
    default:
      throw EConvertError("'" + ValueText(V) + "' is not a valid integer value");
  }
}

// Date-times convert as their day count, so values of every kind except bytes compare numerically
// in Locate.
double ValueToFloat(const TValue& V) {
  switch (V.Kind()) {
    case TValueKind::vkNull:
      return 0;
    case TValueKind::vkBoolean:
      return V.AsBoolean() ? 1 : 0;
    case TValueKind::vkInteger:
      return static_cast<double>(V.AsInteger());
    case TValueKind::vkCurrency:
      return System::Currency::FromRaw(V.AsCurrencyScaled()).ToDouble();
    case TValueKind::vkFloat:
      return V.AsFloat();
    case TValueKind::vkDateTime:
      return V.AsDateTime();
    case TValueKind::vkString:
      return SysUtils::StrToFloat(SysUtils::Trim(V.RawText()));
    default:
      throw EConvertError("'" + ValueText(V) + "' is not a valid floating point value");
  }
}

// Integers convert exactly, null gives zero, and every other kind goes through a double.
System::Currency ValueToCurrency(const TValue& V) {
  switch (V.Kind()) {
    case TValueKind::vkCurrency:
      return System::Currency::FromRaw(V.AsCurrencyScaled());
    case TValueKind::vkInteger:
      return System::Currency(V.AsInteger());
    case TValueKind::vkNull:
      return System::Currency();
    default:
      return System::Currency::FromDouble(ValueToFloat(V));
  }
}

// A string is tried first as an ISO date and then as a US-style date; if both fail, the conversion
// raises.
System::TDateTime ValueToDateTime(const TValue& V) {
  switch (V.Kind()) {
    case TValueKind::vkNull:
      return 0;
    case TValueKind::vkDateTime:
      return V.AsDateTime();
    case TValueKind::vkString: {
      double Days = 0;
      std::string T = SysUtils::Trim(V.RawText());
      if (VEXA::ServiceValue::TryISOToDateTime(T, Days) || VEXA::ServiceValue::TryUSDateToDateTime(T, Days))
        return Days;
      throw EConvertError("'" + T + "' is not a valid date and time");
    }
    default:
      return ValueToFloat(V);
  }
}

bool ValueToBoolean(const TValue& V) {
  switch (V.Kind()) {
    case TValueKind::vkNull:
      return false;
    case TValueKind::vkBoolean:
      return V.AsBoolean();
    case TValueKind::vkString: {
      // The product stores flags as the letters T and F.
      const std::string& S = V.RawText();
      // Only the first letter counts. "True", "t" and "Yes" give true; "F", "N" and the empty
      // string give false.
      return !S.empty() && (S[0] == 'T' || S[0] == 't' || S[0] == 'Y' || S[0] == 'y');
    }
    default:
      return ValueToFloat(V) != 0;
  }
}

TValue CurrencyValue(System::Currency C) {
  return TValue::Currency(C.Raw());
}

// The user's temporary folder with a trailing delimiter.
std::string TempFolder() {
  // TMPDIR is used unless it is unset or empty, in which case /tmp is used.
  const char* Tmp = std::getenv("TMPDIR");
  std::string Dir = (Tmp != nullptr && *Tmp != '\0') ? Tmp : "/tmp";
  return SysUtils::IncludeTrailingPathDelimiter(Dir);
}

// Appends one line to a log file. The log may sit in a shared temporary folder and holds SQL text
// with patients' data, so it is created readable by its owner only and a symbolic link planted
// in its place is refused rather than followed.
void AppendLogLine(const std::string& FileName, const std::string& Line) {
  // With O_APPEND each write lands at the current end, even when other processes append to the
  // same file. The 0600 mode applies only when the file is created here.
  int Fd = ::open(FileName.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (Fd < 0) throw SysUtils::EFOpenError("Cannot open file \"" + FileName + "\". " + std::strerror(errno));
  std::string Data = Line + "\n";
  const char* P = Data.data();
  size_t Left = Data.size();
  while (Left > 0) {
    ssize_t W = ::write(Fd, P, Left);
    // An interrupted write is retried. A short write advances P and writes the rest, so a line is
    // never half-written without an error.
    if (W < 0 && errno == EINTR) continue;
    if (W <= 0) {
      int Err = errno;
      ::close(Fd);
      throw SysUtils::EWriteError(std::string("Stream write error: ") + std::strerror(Err));
    }
    P += W;
    Left -= static_cast<size_t>(W);
  }
  ::close(Fd);
}

// A stamp for the log line prefix: local date and time.
std::string LogStamp() {
  // localtime_r fills a caller-owned struct, so concurrent log calls do not share the static
  // result of localtime.
  time_t Now = ::time(nullptr);
  struct tm Local {};
  ::localtime_r(&Now, &Local);
  char Buf[32];
  std::strftime(Buf, sizeof Buf, "%Y-%m-%d %H:%M:%S", &Local);
  return Buf;
}

bool SameName(std::string_view A, std::string_view B) {
  return SysUtils::SameText(A, B);
}

}  // namespace

// ---- Field types ----------------------------------------------------------------------------------

const char* FieldTypeName(TFieldType DataType) {
  // Names used in messages. Any type without a case here, ftUnknown included, reads as "Unknown".
  switch (DataType) {
    case ftString:
      return "String";
    case ftSmallint:
      return "Smallint";
    case ftInteger:
      return "Integer";
    case ftLargeint:
      return "Largeint";
    case ftBoolean:
      return "Boolean";
    case ftFloat:
      return "Float";
    case ftCurrency:
      return "Currency";
    case ftDate:
      return "Date";
    case ftTime:
      return "Time";
    case ftDateTime:
      return "DateTime";
    case ftMemo:
      return "Memo";
    case ftBlob:
      return "Blob";
    default:
      return "Unknown";
  }
}

TValue ValueAsFieldType(const TValue& Value, TFieldType DataType) {
  // Null passes through whatever the column type is, and a value already of the matching kind is
  // returned unchanged. Otherwise it is converted. For example, the string " 7 " for an ftSmallint
  // column becomes the integer 7, and 1.0 for ftBoolean becomes true.
  if (Value.IsNull()) return Value;
  switch (DataType) {
    case ftSmallint:
    case ftInteger:
    case ftLargeint:
      return Value.Kind() == TValueKind::vkInteger ? Value
                                                   : TValue(static_cast<long long>(ValueToInt64(Value)));
    case ftBoolean:
      return Value.Kind() == TValueKind::vkBoolean ? Value : TValue(ValueToBoolean(Value));
    case ftFloat:
      return Value.Kind() == TValueKind::vkFloat ? Value : TValue(ValueToFloat(Value));
    case ftCurrency:
      return Value.Kind() == TValueKind::vkCurrency ? Value : CurrencyValue(ValueToCurrency(Value));
    case ftDate:
    case ftTime:
    case ftDateTime:
      return Value.Kind() == TValueKind::vkDateTime ? Value : TValue::DateTime(ValueToDateTime(Value));
    case ftString:
    case ftMemo:
      return Value.Kind() == TValueKind::vkString ? Value : TValue(ValueText(Value));
    case ftBlob:
      return Value.Kind() == TValueKind::vkBytes ? Value : TValue::Bytes(ValueText(Value));
    default:
      return Value;
  }
}

// Every integer value maps to ftLargeint, so a parameter given an int value never narrows.
TFieldType FieldTypeOfKind(TValueKind Kind) {
  switch (Kind) {
    case TValueKind::vkBoolean:
      return ftBoolean;
    case TValueKind::vkInteger:
      return ftLargeint;
    case TValueKind::vkFloat:
      return ftFloat;
    case TValueKind::vkCurrency:
      return ftCurrency;
    case TValueKind::vkDateTime:
      return ftDateTime;
    case TValueKind::vkString:
      return ftString;
    case TValueKind::vkBytes:
      return ftBlob;
    default:
      return ftUnknown;
  }
}

// ---- SQL text ------------------------------------------------------------------------------------

std::vector<std::string> ParseParamNames(std::string_view SQL) {
  std::vector<std::string> Names;
  ScanCode(SQL, [&](size_t I) -> size_t {
    // A "::" pair is consumed whole, so a cast such as x::INT yields no parameter named INT.
    if (SQL[I] != ':') return 1;
    if (I + 1 < SQL.size() && SQL[I + 1] == ':') return 2;
    size_t E = I + 1;
    while (E < SQL.size() && IsNameChar(static_cast<unsigned char>(SQL[E]))) ++E;
    if (E == I + 1) return 1;
    std::string_view Name = SQL.substr(I + 1, E - I - 1);
    bool Seen = false;
    for (const auto& N : Names)
      if (SameName(N, Name)) Seen = true;
    // Names repeat once only, ignoring case. For example, "A = :id OR B = :ID" gives the single
    // name "id".
    if (!Seen) Names.emplace_back(Name);
    return E - I;
  });
  return Names;
}

bool HasPositionalMarkers(std::string_view SQL) {
  bool Found = false;
  ScanCode(SQL, [&](size_t I) -> size_t {
    if (SQL[I] == '?') Found = true;
    return 1;
  });
  return Found;
}

bool ReplaceFirstPositionalMarker(std::string& SQL, std::string_view Replacement) {
  size_t At = std::string::npos;
  ScanCode(SQL, [&](size_t I) -> size_t {
    if (SQL[I] == '?' && At == std::string::npos) At = I;
    // Once the first marker is found, returning the remaining length ends the scan. Only one '?'
    // is replaced per call, so callers loop to number each marker in turn.
    return At == std::string::npos ? 1 : SQL.size() - I;
  });
  if (At == std::string::npos) return false;
  SQL.replace(At, 1, Replacement);
  return true;
}

namespace {

// Skips blanks and comments from Pos; returns the position of the next code character.
size_t SkipBlanks(std::string_view S, size_t Pos) {
  while (Pos < S.size()) {
    unsigned char C = static_cast<unsigned char>(S[Pos]);
    if (C <= ' ') {
      ++Pos;
    } else if (C == '-' && Pos + 1 < S.size() && S[Pos + 1] == '-') {
      // A "--" comment runs to the next LF; the LF is skipped with it.
      size_t Eol = S.find('\n', Pos);
      Pos = Eol == std::string_view::npos ? S.size() : Eol + 1;
    } else if (C == '/' && Pos + 1 < S.size() && S[Pos + 1] == '*') {
      size_t End = S.find("*/", Pos + 2);
      Pos = End == std::string_view::npos ? S.size() : End + 2;
    } else {
      break;
    }
  }
  return Pos;
}

// Position of the first code-level occurrence of a keyword (a whole word, case ignored), npos if none.
size_t FindKeyword(std::string_view S, std::string_view Word) {
  size_t Found = std::string_view::npos;
  ScanCode(S, [&](size_t I) -> size_t {
    if (Found != std::string_view::npos) return S.size() - I;
    bool StartOk = I == 0 || !IsNameChar(static_cast<unsigned char>(S[I - 1]));
    if (StartOk && I + Word.size() <= S.size() && SameName(S.substr(I, Word.size()), Word) &&
        (I + Word.size() == S.size() || !IsNameChar(static_cast<unsigned char>(S[I + Word.size()])))) {
      Found = I;
      return S.size() - I;
    }
    return 1;
  });
  return Found;
}

std::string_view ReadName(std::string_view S, size_t Pos) {
  size_t E = Pos;
  while (E < S.size() && (IsNameChar(static_cast<unsigned char>(S[E])) || S[E] == '.')) ++E;
  return S.substr(Pos, E - Pos);
}

}  // namespace

std::string TableNameFromSQL(std::string_view SQL) {
  size_t From = FindKeyword(SQL, "FROM");
  if (From == std::string_view::npos) return {};
  // Example: "SELECT * FROM ORDERS O WHERE ..." gives "ORDERS". A FROM inside a subquery in the
  // column list would be found first.
  return std::string(ReadName(SQL, SkipBlanks(SQL, From + 4)));
}

std::string FirstColumnFromSQL(std::string_view SQL) {
  size_t Select = FindKeyword(SQL, "SELECT");
  if (Select == std::string_view::npos) return {};
  size_t Pos = SkipBlanks(SQL, Select + 6);
  // "SELECT FIRST n [SKIP m]" and DISTINCT come before the list.
  for (;;) {
    std::string_view W = ReadName(SQL, Pos);
    if (SameName(W, "FIRST") || SameName(W, "SKIP")) {
      Pos = SkipBlanks(SQL, Pos + W.size());
      // FIRST and SKIP each consume the following word, so "FIRST 10 SKIP 5" is stepped over
      // whole.
      Pos = SkipBlanks(SQL, Pos + ReadName(SQL, Pos).size());
    } else if (SameName(W, "DISTINCT") || SameName(W, "ALL")) {
      Pos = SkipBlanks(SQL, Pos + W.size());
    } else {
      break;
    }
  }
  std::string_view Column = ReadName(SQL, Pos);
  // "SELECT *" ends here with an empty result, because '*' is not a name character.
  if (Column.empty()) return {};
  // An alias names the result column.
  size_t After = SkipBlanks(SQL, Pos + Column.size());
  std::string_view Next = ReadName(SQL, After);
  if (SameName(Next, "AS")) {
    std::string_view Alias = ReadName(SQL, SkipBlanks(SQL, After + 2));
    if (!Alias.empty()) return std::string(Alias);
  }
  size_t Dot = Column.rfind('.');
  // Example: "SELECT FIRST 1 a.ID AS KEYID, ..." gives "KEYID". Without the alias, "a.ID" gives
  // "ID".
  if (Dot != std::string_view::npos) Column = Column.substr(Dot + 1);
  return std::string(Column);
}

// ---- TParam ----------------------------------------------------------------------------------------

void TParam::SetValue(const TValue& Value) {
  FValue = Value;
  // An explicit data type stays. Only a parameter whose type is still unknown takes it from the
  // kind of its first value.
  if (FDataType == ftUnknown) FDataType = FieldTypeOfKind(Value.Kind());
}

int TParam::AsInteger() const {
  // Values beyond the int range are truncated by the cast; AsLargeInt keeps them.
  return static_cast<int>(ValueToInt64(FValue));
}
int64_t TParam::AsLargeInt() const {
  return ValueToInt64(FValue);
}
double TParam::AsFloat() const {
  return ValueToFloat(FValue);
}
System::Currency TParam::AsCurrency() const {
  return ValueToCurrency(FValue);
}
System::TDateTime TParam::AsDateTime() const {
  return ValueToDateTime(FValue);
}
std::string TParam::AsString() const {
  return ValueText(FValue);
}
bool TParam::AsBoolean() const {
  return ValueToBoolean(FValue);
}

void TParam::SetAsInteger(int64_t Value) {
  FDataType = ftInteger;
  FValue = TValue(static_cast<long long>(Value));
}
void TParam::SetAsFloat(double Value) {
  FDataType = ftFloat;
  FValue = TValue(Value);
}
void TParam::SetAsCurrency(System::Currency Value) {
  FDataType = ftCurrency;
  FValue = CurrencyValue(Value);
}
void TParam::SetAsDateTime(System::TDateTime Value) {
  FDataType = ftDateTime;
  FValue = TValue::DateTime(Value);
}
void TParam::SetAsDate(System::TDateTime Value) {
  FDataType = ftDate;
  // The time part is dropped by flooring the day count. For example, 45000.75 is stored as 45000.
  FValue = TValue::DateTime(std::floor(Value));
}
void TParam::SetAsString(std::string_view Value) {
  FDataType = ftString;
  FValue = TValue(Value);
}
void TParam::SetAsMemo(std::string_view Value) {
  FDataType = ftMemo;
  FValue = TValue(Value);
}
void TParam::SetAsBoolean(bool Value) {
  FDataType = ftBoolean;
  FValue = TValue(Value);
}
void TParam::SetBlobData(const void* Data, size_t Size) {
  FDataType = ftBlob;
  FValue = TValue::Bytes(std::string(static_cast<const char*>(Data), Size));
}
void TParam::LoadFromStream(Classes::TStream& Stream, TFieldType BlobType) {
  // The stream is rewound, so its whole content is read wherever its position was.
  Stream.SetPosition(0);
  std::string Bytes = Stream.ReadRest();
  FDataType = BlobType;
  FValue = BlobType == ftMemo ? TValue(std::move(Bytes)) : TValue::Bytes(std::move(Bytes));
}

// ---- TParams --------------------------------------------------------------------------------------

TParam* TParams::CreateParam(std::string_view Name) {
  // FItems takes ownership of each new parameter.
  auto* P = new TParam(std::string(Name));
  FItems.Add(P);
  return P;
}

TParam* TParams::FindParam(std::string_view Name) const {
  for (TParam* P : FItems)
    if (SameName(P->Name(), Name)) return P;
  return nullptr;
}

TParam* TParams::ParamByName(std::string_view Name) const {
  TParam* P = FindParam(Name);
  if (P == nullptr) throw EDatabaseError("Parameter '" + std::string(Name) + "' not found");
  return P;
}

// Only names present in both lists are copied. The source's data type is set first, so SetValue
// does not infer a type of its own.
void TParams::AssignValues(const TParams& Source) {
  for (TParam* P : FItems) {
    if (TParam* S = Source.FindParam(P->Name())) {
      P->SetDataType(S->DataType());
      P->SetValue(S->Value());
    }
  }
}

void TParams::ParseSQL(std::string_view SQL) {
  std::vector<std::string> Names = ParseParamNames(SQL);
  Classes::TObjectList<TParam> Old(true);
  while (FItems.Count() > 0) Old.Add(FItems.ExtractAt(0));
  for (const std::string& Name : Names) {
    TParam* Kept = nullptr;
    for (int I = 0; I < Old.Count(); ++I)
      if (SameName(Old[I]->Name(), Name)) {
        Kept = Old.ExtractAt(I);
        break;
      }
    // A surviving name keeps its TParam object, with its value and type. For example, re-parsing
    // ":A, :B" as ":B, :C" keeps B and adds a new C.
    FItems.Add(Kept != nullptr ? Kept : new TParam(Name));
  }
}

// ---- TField ---------------------------------------------------------------------------------------

const TValue& TField::Value() const {
  // The read goes through the dataset's virtual GetFieldValue, so an edit buffer that overrides it
  // is seen by every As* reader.
  return FDataSet->GetFieldValue(FFieldNo);
}
int TField::AsInteger() const {
  return static_cast<int>(ValueToInt64(Value()));
}
int64_t TField::AsLargeInt() const {
  return ValueToInt64(Value());
}
double TField::AsFloat() const {
  return ValueToFloat(Value());
}
System::Currency TField::AsCurrency() const {
  return ValueToCurrency(Value());
}
System::TDateTime TField::AsDateTime() const {
  return ValueToDateTime(Value());
}
std::string TField::AsString() const {
  return ValueText(Value());
}
bool TField::AsBoolean() const {
  return ValueToBoolean(Value());
}
std::string TField::AsBytes() const {
  const TValue& V = Value();
  // Bytes and strings return their raw content; other kinds return their display text.
  if (V.Kind() == TValueKind::vkBytes || V.Kind() == TValueKind::vkString) return V.RawText();
  return ValueText(V);
}

void TField::SetValue(const TValue& Value) {
  // Writes go through the dataset's SetFieldValue. The base dataset refuses them; a dataset that
  // allows edits overrides it.
  FDataSet->SetFieldValue(FFieldNo, Value);
}
void TField::SetAsInteger(int64_t Value) {
  SetValue(TValue(static_cast<long long>(Value)));
}
void TField::SetAsFloat(double Value) {
  SetValue(TValue(Value));
}
void TField::SetAsCurrency(System::Currency Value) {
  SetValue(CurrencyValue(Value));
}
void TField::SetAsDateTime(System::TDateTime Value) {
  SetValue(TValue::DateTime(Value));
}
void TField::SetAsString(std::string_view Value) {
  SetValue(TValue(Value));
}
void TField::SetAsBoolean(bool Value) {
  SetValue(TValue(Value));
}
void TField::SetAsBytes(std::string Value) {
  SetValue(TValue::Bytes(std::move(Value)));
}

// ---- TVEXADataSet ---------------------------------------------------------------------------------

TVEXADataSet::~TVEXADataSet() = default;

void TVEXADataSet::Open() {
  if (Active()) return;
  // InternalOpen must run first because CreateFields builds one TField per field definition of the
  // row table that opening fills.
  InternalOpen();
  CreateFields();
  FState = dsBrowse;
  if (TVEXATable* T = RowTable()) T->MoveFirst();
}

void TVEXADataSet::Close() {
  if (!Active()) return;
  InternalClose();
  FFields.Clear();
  FState = dsInactive;
}

void TVEXADataSet::CreateFields() {
  FFields.Clear();
  TVEXATable* T = RowTable();
  if (T == nullptr) return;
  int No = 0;
  for (const TFieldDef& Def : T->FieldDefs()) FFields.Add(new TField(this, No++, Def));
}

void TVEXADataSet::CheckActive() const {
  if (!Active()) throw EDatabaseError(FName + ": dataset closed!");
}

void TVEXADataSet::First() {
  CheckActive();
  // Each move first lets the dataset leave edit or insert mode (the cached query posts the edit),
  // so a pending edit is never lost by navigating.
  CheckBrowseMode();
  if (TVEXATable* T = RowTable()) T->MoveFirst();
}
void TVEXADataSet::Next() {
  CheckActive();
  CheckBrowseMode();
  if (TVEXATable* T = RowTable()) T->MoveNext();
}
void TVEXADataSet::Prior() {
  CheckActive();
  CheckBrowseMode();
  if (TVEXATable* T = RowTable()) T->MovePrior();
}
void TVEXADataSet::Last() {
  CheckActive();
  CheckBrowseMode();
  if (TVEXATable* T = RowTable()) T->MoveLast();
}
bool TVEXADataSet::Eof() const {
  TVEXATable* T = RowTable();
  return !Active() || T == nullptr || T->AtEof();
}
bool TVEXADataSet::Bof() const {
  TVEXATable* T = RowTable();
  return !Active() || T == nullptr || T->AtBof();
}
int TVEXADataSet::RecordCount() const {
  TVEXATable* T = RowTable();
  return Active() && T != nullptr ? static_cast<int>(T->Rows().size()) : 0;
}
int TVEXADataSet::RecNo() const {
  TVEXATable* T = RowTable();
  // RecNo is 1-based. It is 0 when there is no current row, because a cursor of -1 plus 1 gives 0.
  return Active() && T != nullptr ? T->Cursor() + 1 : 0;
}

bool TVEXADataSet::Locate(std::string_view KeyFields, const std::vector<TValue>& KeyValues,
                          TLocateOptions Options) {
  CheckActive();
  CheckBrowseMode();
  TVEXATable* T = RowTable();
  if (T == nullptr) return false;
  Classes::TStringList Names;
  Names.SetDelimiter(';');
  Names.SetStrictDelimiter(true);
  Names.SetDelimitedText(KeyFields);
  // Names are split on ';' only, with strict delimiting, so a space inside a segment never splits
  // it. Each name needs exactly one value.
  SysUtils::Assert(Names.Count() == static_cast<int>(KeyValues.size()), "Locate: one value per key field",
                   UnitName);
  std::vector<int> Cols;
  for (const std::string& N : Names) Cols.push_back(FieldByName(SysUtils::Trim(N))->FieldNo());
  auto Matches = [&](const TVEXATable::TRow& Row) {
    for (size_t K = 0; K < Cols.size(); ++K) {
      const TValue& Have = Row[size_t(Cols[K])];
      const TValue& Want = KeyValues[K];
      if (Want.IsNull() || Have.IsNull()) {
        // A null key matches only a null value, and a null value only a null key.
        if (Want.IsNull() != Have.IsNull()) return false;
        continue;
      }
      if (Want.Kind() == TValueKind::vkString || Have.Kind() == TValueKind::vkString) {
        std::string H = ValueText(Have), W = ValueText(Want);
        // With loPartialKey only the first characters of the stored text are compared. For
        // example, "AB" with loCaseInsensitive matches a stored "abcd".
        if (Options & loPartialKey) H = H.substr(0, W.size());
        if ((Options & loCaseInsensitive) ? !SysUtils::SameText(H, W) : H != W) return false;
      } else if (Have.Kind() == TValueKind::vkBoolean || Want.Kind() == TValueKind::vkBoolean) {
        if (ValueToBoolean(Have) != ValueToBoolean(Want)) return false;
      } else if (ValueToFloat(Have) != ValueToFloat(Want)) {
        return false;
      }
    }
    return true;
  };
  for (size_t R = 0; R < T->Rows().size(); ++R)
    if (Matches(T->Rows()[R])) {
      // The cursor moves to the first matching row only. With no match it stays where it was.
      T->SetCursor(static_cast<int>(R));
      return true;
    }
  return false;
}

TField* TVEXADataSet::FindField(std::string_view FieldName) const {
  for (TField* F : FFields)
    if (SameName(F->FieldName(), FieldName)) return F;
  return nullptr;
}

TField* TVEXADataSet::FieldByName(std::string_view FieldName) const {
  TField* F = FindField(FieldName);
  if (F == nullptr) DatabaseError("Field '" + std::string(FieldName) + "' not found", FName);
  return F;
}

const TValue& TVEXADataSet::GetFieldValue(int FieldNo) const {
  CheckActive();
  // One shared null is returned when there is no current row or the field number is out of range,
  // so callers always get a valid reference.
  static const TValue Null;
  TVEXATable* T = RowTable();
  if (T == nullptr || T->Cursor() < 0 || T->Cursor() >= static_cast<int>(T->Rows().size())) return Null;
  const TVEXATable::TRow& Row = T->Rows()[size_t(T->Cursor())];
  return size_t(FieldNo) < Row.size() ? Row[size_t(FieldNo)] : Null;
}

void TVEXADataSet::SetFieldValue(int, const TValue&) {
  DatabaseError("Cannot modify a read-only dataset", FName);
}

// ---- TVEXATable -----------------------------------------------------------------------------------

int TVEXATable::IndexOfFieldDef(std::string_view Name) const {
  for (size_t I = 0; I < FFieldDefs.size(); ++I)
    if (SameName(FFieldDefs[I].Name, Name)) return static_cast<int>(I);
  return -1;
}

void TVEXATable::Reset() {
  Close();
  FFieldDefs.clear();
  FRows.clear();
  FCursor = -1;
  FEof = FBof = true;
}

void TVEXATable::SetCursor(int Row) {
  // An empty table has no current row: the cursor is -1 and both Bof and Eof are set. Otherwise
  // the requested row is clamped into range.
  if (FRows.empty()) {
    FCursor = -1;
    FEof = FBof = true;
    return;
  }
  FCursor = std::clamp(Row, 0, static_cast<int>(FRows.size()) - 1);
  FEof = FBof = false;
}

void TVEXATable::MoveFirst() {
  SetCursor(0);
  // Bof is set while standing on row 0, so a loop that calls Prior from there stops at once.
  FBof = true;
}

void TVEXATable::MoveNext() {
  FBof = false;
  if (FCursor + 1 < static_cast<int>(FRows.size())) {
    ++FCursor;
  } else {
    // At the last row the cursor stays put and only Eof is raised, so the usual "while not Eof:
    // Next" loop visits each row once.
    FEof = true;
  }
}

void TVEXATable::MovePrior() {
  FEof = false;
  if (FCursor > 0) {
    --FCursor;
  } else {
    FBof = true;
  }
  if (FRows.empty()) FEof = true;
}

void TVEXATable::MoveLast() {
  SetCursor(static_cast<int>(FRows.size()) - 1);
  FEof = true;
}

// ---- Connections ----------------------------------------------------------------------------------

TVEXAAbstractConnection::TVEXAAbstractConnection(std::unique_ptr<TVEXAAbstractConnectionInterface> AIntf)
    : FIntf(std::move(AIntf)) {}

TVEXAAbstractConnectionInterface* TVEXAAbstractConnection::ConnectionInterface() const {
  // A connection set to share another delegates everything to it, following the chain when that
  // one shares in turn.
  if (FShared != nullptr) return FShared->ConnectionInterface();
  SysUtils::Assert(FIntf != nullptr, "Connection has no connection interface", UnitName);
  return FIntf.get();
}

std::string TVEXAAbstractConnection::DriverName() const {
  return ConnectionInterface()->DriverName();
}
bool TVEXAAbstractConnection::Connected() const {
  return ConnectionInterface()->Connected();
}
void TVEXAAbstractConnection::SetConnected(bool Value) {
  ConnectionInterface()->SetConnected(Value);
}
bool TVEXAAbstractConnection::InTransaction() const {
  return ConnectionInterface()->InTransaction();
}
void TVEXAAbstractConnection::StartTransaction() {
  ConnectionInterface()->StartTransaction();
}
void TVEXAAbstractConnection::Commit() {
  ConnectionInterface()->Commit();
}
void TVEXAAbstractConnection::Rollback() {
  ConnectionInterface()->Rollback();
}
void TVEXAAbstractConnection::FlushSchemaCache(std::string_view TableName) {
  ConnectionInterface()->FlushSchemaCache(TableName);
}
void TVEXAAbstractConnection::GetFieldNames(std::string_view TableName, Classes::TStringList& List) {
  ConnectionInterface()->GetFieldNames(TableName, List);
}
void TVEXAAbstractConnection::SetToExistingConnection(TVEXAAbstractConnection* Existing) {
  // Only direct self-sharing is refused.
  SysUtils::Assert(Existing != this, "A connection cannot share itself", UnitName);
  FShared = Existing;
}

void TVEXADALManager::AddConnection(TVEXAAbstractConnection* Connection) {
  // Ownership passes on entry, so a connection refused for a duplicate name is destroyed by Guard
  // before the exception leaves.
  std::unique_ptr<TVEXAAbstractConnection> Guard(Connection);
  SysUtils::Assert(Connection != nullptr, "AddConnection: no connection", UnitName);
  if (IndexOfConnection(Connection->ConnectionName()) >= 0)
    throw EDatabaseError(std::string(ClassName()) + ": A connection named \"" + Connection->ConnectionName() +
                         "\" already exists!");
  FConnections.Add(Guard.release());
}

void TVEXADALManager::DeleteConnection(std::string_view ConnectionName) {
  // An unknown name raises from FindConnection rather than being ignored.
  FConnections.Remove(FindConnection(ConnectionName));
}

TVEXAAbstractConnection* TVEXADALManager::FindConnection(std::string_view ConnectionName) const {
  int Index = IndexOfConnection(ConnectionName);
  if (Index < 0)
    throw EDatabaseError(std::string(ClassName()) + ": Connection \"" + std::string(ConnectionName) +
                         "\" not found!");
  return FConnections[Index];
}

int TVEXADALManager::IndexOfConnection(std::string_view ConnectionName) const {
  for (int I = 0; I < FConnections.Count(); ++I)
    if (FConnections[I]->ConnectionName() == ConnectionName) return I;
  return -1;
}

void TVEXADALManager::ReleasePackages() {
  // Queries may still point at a connection that is going away.
  for (TVEXAAbstractConnection* C : FConnections)
    if (DefaultConnection() == C) DefaultConnection() = nullptr;
  // The default is cleared before the list is cleared, so DefaultConnection() never points at a
  // connection taken out here.
  FConnections.Clear();
}

// ---- Query interfaces -----------------------------------------------------------------------------

TVEXATable* TVEXAAbstractQueryInterface::GetDataSet() const {
  // Without a row table the interface cannot serve rows or field counts, so each such access
  // raises.
  if (FDataSet == nullptr) throw EDatabaseError(FName + ": Connection has not been defined!");
  return FDataSet;
}

int TVEXAAbstractQueryInterface::GetFieldCount() const {
  return static_cast<int>(GetDataSet()->FieldDefs().size());
}

void TVEXAAbstractQueryInterface::Next() {
  GetDataSet()->MoveNext();
}

TParam* TVEXAAbstractQueryInterface::ParamByIndex(int Index) {
  TParams& P = Params();
  if (Index < 0 || Index >= P.Count())
    throw EDatabaseError("ParamByIndex: Parameter \"" + SysUtils::IntToStr(Index) + "\" not found!");
  return P[Index];
}

TParam* TVEXAAbstractQueryInterface::ParamByName(std::string_view Name) {
  return Params().ParamByName(Name);
}

TVEXAAbstractQueryInterfaceClass& DefaultIntfClass() {
  // The class and the values below are function-local statics, created on first use and shared by
  // every query in the process.
  static TVEXAAbstractQueryInterfaceClass Class;
  return Class;
}

TVEXAAbstractConnection*& DefaultConnection() {
  static TVEXAAbstractConnection* Connection = nullptr;
  return Connection;
}

bool& VEXADALLogging() {
  static bool Logging = false;
  return Logging;
}

std::string& VEXADALLoggingPath() {
  static std::string Path;
  return Path;
}

void LogQueryText(const std::string& SQLText) {
  if (VEXADALLoggingPath().empty()) VEXADALLoggingPath() = TempFolder();
  std::string FileName = VEXADALLoggingPath() + "VEXADAL.LOG";
  // One line per query: CR LF pairs become one space; a stray CR or LF would split the entry (or
  // forge another one), so it becomes a space too.
  std::string Line = SysUtils::StringReplace(SQLText, "\r\n", " ", SysUtils::rfReplaceAll);
  for (char& C : Line)
    if (C == '\r' || C == '\n') C = ' ';
  try {
    AppendLogLine(FileName, LogStamp() + " " + Line);
  } catch (const SysUtils::Exception& E) {
    // File errors are rethrown with the log file's name, so a failing log aborts the open that
    // called it.
    throw SysUtils::Exception("Error logging VEXADAL - File: " + FileName + " - Exception: " + E.Message());
  }
}

// ---- TVEXAAbstractQuery ---------------------------------------------------------------------------

TVEXAAbstractQuery::TVEXAAbstractQuery(std::string AName) : TVEXADataSet(std::move(AName)) {
  // With no interface class installed, the query has no interface. Row access then returns
  // nothing, and calls that need the interface fail in CheckDefined.
  if (DefaultIntfClass()) {
    FIntf = DefaultIntfClass()();
    FProvider = dynamic_cast<IProviderSupport*>(FIntf.get());
    if (FProvider == nullptr) throw EDatabaseError("QueryIntf does not support IProviderSupport");
    FIntf->SetName(Name());
    // The default connection is taken at construction; changing DefaultConnection() later does not
    // move existing queries.
    FConnection = DefaultConnection();
    FIntf->SetConnection(FConnection);
    // The interface keeps a pointer to this query's SQL list, so text set later is the text it
    // runs.
    FIntf->SetSQL(&FSQL);
  }
}

TVEXAAbstractQuery::~TVEXAAbstractQuery() {
  if (Active()) {
    try {
      // A destructor must not throw, so a failing close is swallowed here.
      Close();
    } catch (...) {
    }
  }
}

TParams& TVEXAAbstractQuery::Params() {
  if (FIntf) return FIntf->Params();
  // Without an interface, the parameters are re-parsed from the current text on each call; values
  // of surviving names are kept by ParseSQL.
  FOwnParams.ParseSQL(FSQL.Text());
  return FOwnParams;
}

TParam* TVEXAAbstractQuery::ParamByName(std::string_view Name) {
  return FIntf ? FIntf->ParamByName(Name) : Params().ParamByName(Name);
}

TParam* TVEXAAbstractQuery::ParamByIndex(int Index) {
  CheckDefined();
  return FIntf->ParamByIndex(Index);
}

void TVEXAAbstractQuery::SetConnection(TVEXAAbstractConnection* Value) {
  FConnection = Value;
  if (FIntf) FIntf->SetConnection(Value);
}

bool TVEXAAbstractQuery::Prepared() const {
  return FIntf && FIntf->Prepared();
}
void TVEXAAbstractQuery::Prepare() {
  CheckDefined();
  FIntf->Prepare();
}
void TVEXAAbstractQuery::UnPrepare() {
  if (FIntf) FIntf->UnPrepare();
}

void TVEXAAbstractQuery::ExecSQL() {
  CheckDefined();
  FIntf->SetName(Name());
  FIntf->ExecSQL();
}

int TVEXAAbstractQuery::RowsAffected() const {
  return FIntf ? FIntf->RowsAffected() : -1;
}

void TVEXAAbstractQuery::CheckDefined() const {
  SysUtils::Assert(IsDefined(), Name() + ": no query interface is installed", UnitName);
}

void TVEXAAbstractQuery::InternalOpen() {
  // Logging happens before the interface check, so the text is logged even when no interface is
  // installed.
  if (VEXADALLogging()) LogQueryText(FSQL.Text());
  if (!FIntf) return;
  FIntf->SetName(Name());
  FIntf->Open();
}

void TVEXAAbstractQuery::InternalClose() {
  if (FIntf) FIntf->Close();
}

TVEXATable* TVEXAAbstractQuery::RowTable() const {
  return FIntf ? FIntf->GetDataSet() : nullptr;
}

std::unique_ptr<Classes::TMemoryStream> TVEXAAbstractQuery::CreateBlobStream(TField* Field) const {
  SysUtils::Assert(Field != nullptr && Field->DataSet() == this, "CreateBlobStream: field of another dataset",
                   UnitName);
  auto Stream = std::make_unique<Classes::TMemoryStream>();
  // The stream holds a copy of the field's bytes, positioned at the start for reading.
  Stream->WriteString(Field->AsBytes());
  Stream->SetPosition(0);
  return Stream;
}

IProviderSupport& TVEXAAbstractQuery::Provider() {
  CheckDefined();
  // FProvider is the same object as the interface, cast once at construction, so it exists exactly
  // when IsDefined holds.
  return *FProvider;
}

int TVEXAAbstractQuery::PSExecuteStatement(const std::string& SQL, const TParams& Params) {
  return Provider().PSExecuteStatement(SQL, Params);
}
std::string TVEXAAbstractQuery::PSGetTableName() {
  return Provider().PSGetTableName();
}
std::string TVEXAAbstractQuery::PSGetKeyFields() {
  return Provider().PSGetKeyFields();
}
bool TVEXAAbstractQuery::PSInTransaction() {
  return Provider().PSInTransaction();
}
void TVEXAAbstractQuery::PSStartTransaction() {
  Provider().PSStartTransaction();
}
void TVEXAAbstractQuery::PSEndTransaction(bool Commit) {
  Provider().PSEndTransaction(Commit);
}

}  // namespace uVEXADatabaseAbstractLayer
