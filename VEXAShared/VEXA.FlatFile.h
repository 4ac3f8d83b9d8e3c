#pragma once
// The flat-file record engine under every line-oriented interchange format: a file is a list of
// records, a record is one line of text and a field is a slice of that line (a column range in
// fixed records, the n-th delimited element in variable records, optionally split again into
// sub-fields).
//
// Ownership: a file owns its records (RecordList), a record owns its fields, a field owns its
// sub-fields. Everything else (callbacks, helpers' files) is owned by the caller.
//
// Speed: a parse of a record-identified file reads the text once, finding records and element
// separators together, and keeps the text (one buffer, taken over rather than copied when the
// file reads a string, stream or file), one entry per record and the separators' positions. A
// record object is made only when a caller asks for it (Record, RecordList); RecordDataView,
// RecordNameView, RecordFieldView and VisitRecordValues read the parsed text directly. A made
// record keeps its text where the parse found it and, once read, the start of each element
// (recomputed after every change of the text). Records usually declare their fields with a static
// table (DefineFieldTable); their field objects are then created only when a caller asks for one,
// while ElementView/FieldValueView/SubFieldValueView/VisitValues read values straight from the
// text and the table. All paths give the same values. Records made from a parse live in an arena
// of the file (freed by Clear and with the file).

#include "VEXAShared/RTL/Classes.h"
#include "VEXAShared/RTL/SysUtils.h"
#include "VEXAShared/RTL/System.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <span>
#include <type_traits>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace VEXA::FlatFile {

class TVEXAFlatFile;
class TClaimRecord;
class TClaimField;
class TVEXAFlatFileWithRecordIDs;
class TVEXAFlatFileRecordWithID;

enum TClaimFieldType { cftString, cftNumber };
enum TClaimFieldJustification { cfjLeft, cfjCenter, cfjRight };
enum TClaimRecordType : uint8_t { crtFixed, crtVariable };

// Plain procedure (not bound to an object); setting Abort stops the running operation.
using TClaimFileProgress = void (*)(TVEXAFlatFile* Sender, int Progress, bool& Abort);

struct TClaimFileCounter {
  bool Enabled = false;
  int32_t Count = 0;
};
// Indexed 1..10 through StartRecordCount/GetRecordCount; element 0 holds counter 1.
using TClaimFileCounters = std::array<TClaimFileCounter, 10>;

// Receives what a parse repaired (LogInfo) and what it found wrong in the data (LogWarning).
// Owned by the caller; every parse operation accepts none (nullptr).
class IVEXAFlatFileCallback {
public:
  virtual ~IVEXAFlatFileCallback() = default;
  virtual void LogInfo(const std::string& Msg) = 0;
  virtual void LogWarning(const std::string& Msg) = 0;
};

// A text that either borrows static storage (names from field tables, class identifiers) or owns
// a copy, so that records made from tables allocate nothing for their names.
class TAnsiText {
public:
  TAnsiText() = default;
  TAnsiText(const TAnsiText&) = delete;
  TAnsiText& operator=(const TAnsiText&) = delete;
  ~TAnsiText() { Release(); }
  // S must outlive this object (a literal or a table entry).
  void Borrow(std::string_view S) {
    Release();
    FPtr = S.data();
    FLen = static_cast<uint32_t>(S.size());
  }
  void Assign(std::string_view S);
  std::string_view View() const { return std::string_view(FPtr ? FPtr : "", FLen); }
  std::string Str() const { return std::string(View()); }

private:
  void Release() {
    if (FOwned) delete[] FPtr;
    FPtr = nullptr;
    FLen = 0;
    FOwned = false;
  }
  const char* FPtr = nullptr;
  uint32_t FLen = 0;
  bool FOwned = false;
};

// The text of a record: owned on the heap, or placed in its file's record arena by a parse (it
// is rewritten in place while it fits there).
class TRecordText {
public:
  TRecordText() = default;
  TRecordText(const TRecordText&) = delete;
  TRecordText& operator=(const TRecordText&) = delete;
  ~TRecordText() {
    if (FOwned) delete[] FData;
  }
  TRecordText(TRecordText&&) = delete;
  std::string_view View() const { return std::string_view(FData ? FData : "", FLen); }
  void Assign(std::string_view S);
  // Mem (Len bytes) belongs to the record arena and already holds the text.
  void Place(char* Mem, uint32_t Len) {
    if (FOwned) delete[] FData;
    FData = Mem;
    FLen = FCap = Len;
    FOwned = false;
  }

private:
  char* FData = nullptr;
  uint32_t FLen = 0;
  uint32_t FCap : 31 = 0;
  uint32_t FOwned : 1 = 0;
};

// ---------------------------------------------------------------------------------------------
// Class references. The product creates fields and records from class references ("virtual
// constructors"); here a class reference is a pointer to one constant descriptor per class.

struct TClaimFieldClassInfo {
  const char* ClassName;
  // Creates the field for Owner and runs its DefineSubFields.
  TClaimField* (*Create)(TClaimRecord* Owner);
};
using TClaimFieldClass = const TClaimFieldClassInfo*;

struct TClaimFieldDefineContext;

// One entry of a static field table. Tables are constant data: declaring a segment costs no code
// beyond the table. Formats and sub-field delimiters may come from the owning file's define
// context (slots 0..3) as it is when the record is created.
struct TClaimFieldDef {
  int32_t FieldNo = 0;
  const char* Name = "";
  int32_t StartPos = 0;  // fixed: first column; variable: minimum length
  int32_t EndPos = 0;    // fixed: last column; variable: maximum length
  TClaimFieldClass (*FieldClass)() = nullptr;  // none: TClaimField
  int8_t FormatSlot = -1;                      // -1: Format below, else the context's format
  const char* Format = nullptr;
  const char* ValidChars = nullptr;
  const TClaimFieldDef* SubFields = nullptr;
  int16_t SubFieldCount = 0;
  int8_t SubDelimiterSlot = -1;  // -1: SubDelimiter below, else the context's character
  char SubDelimiter = 0;

  // Builders for readable tables: Fld(2, "Entity Identifier Code", 2, 2).Valid(kAlpha)
  constexpr TClaimFieldDef Class(TClaimFieldClass (*C)()) const {
    TClaimFieldDef D = *this;
    D.FieldClass = C;
    return D;
  }
  constexpr TClaimFieldDef FormatFrom(int8_t Slot) const {
    TClaimFieldDef D = *this;
    D.FormatSlot = Slot;
    return D;
  }
  constexpr TClaimFieldDef FixedFormat(const char* F) const {
    TClaimFieldDef D = *this;
    D.FormatSlot = -1;
    D.Format = F;
    return D;
  }
  constexpr TClaimFieldDef Valid(const char* Chars) const {
    TClaimFieldDef D = *this;
    D.ValidChars = Chars;
    return D;
  }
  template <size_t N>
  constexpr TClaimFieldDef Composite(const TClaimFieldDef (&Subs)[N], int8_t DelimiterSlot) const {
    TClaimFieldDef D = *this;
    D.SubFields = Subs;
    D.SubFieldCount = static_cast<int16_t>(N);
    D.SubDelimiterSlot = DelimiterSlot;
    return D;
  }
};

constexpr TClaimFieldDef Fld(int32_t FieldNo, const char* Name, int32_t StartPos, int32_t EndPos) {
  TClaimFieldDef D;
  D.FieldNo = FieldNo;
  D.Name = Name;
  D.StartPos = StartPos;
  D.EndPos = EndPos;
  return D;
}

// Values a field table may take from its file when a record is created (a snapshot: later
// changes of the file's settings do not change records that exist).
struct TClaimFieldDefineContext {
  std::array<std::string, 4> Formats;
  std::array<char, 4> Chars{};
};

// ---------------------------------------------------------------------------------------------
// Free routines (positions are 1-based as in the product).

std::string ValidCharsOnly(std::string_view S, std::string_view ValidChars);
// Raises "String is not long enough to fill: EndPos %d" when EndPos > Length(S).
void FillWithChar(std::string& S, char Ch, int StartPos, int EndPos);
void InitString(std::string& S, char Ch, int Len);
int PosInStr(std::string_view S, char Ch, int From);
int CountDelimiters(std::string_view S, char Ch, int StartPos, int EndPos);
int FindDelimiterPos(std::string_view S, int Index, char Ch, int EndPos, int StartPos);

// ---------------------------------------------------------------------------------------------

class TClaimField {
public:
  // The product's Create(Owner); DefineSubFields is run by the class descriptor's Create.
  explicit TClaimField(TClaimRecord* AOwner);
  TClaimField(const TClaimField&) = delete;
  TClaimField& operator=(const TClaimField&) = delete;
  virtual ~TClaimField();

  static TClaimFieldClass Class();
  virtual const char* ClassName() const { return "TClaimField"; }
  virtual void DefineSubFields() {}

  TClaimRecord* Owner = nullptr;  // not owned
  int32_t ClaimFieldID = 0;
  TClaimFieldType ClaimFieldType = cftString;
  TClaimFieldJustification ClaimFieldJustification = cfjLeft;
  std::string ClaimFieldFormat;  // date format of the date accessors; empty = "mmddyyyy"
  TClaimField* SubFieldOwner = nullptr;
  char SubClaimFieldDelimiter = 0;
  std::string CurrencyFormat = "0.00";
  bool CurrencyIgnoreFormatOnZero = false;

  std::string_view ClaimFieldName() const { return FClaimFieldName.View(); }
  void SetClaimFieldName(std::string_view Name) { FClaimFieldName.Assign(Name); }
  std::string_view ValidChars() const { return FValidChars.View(); }
  void SetValidChars(std::string_view Chars) { FValidChars.Assign(Chars); }

  int StartPos() const { return FStartPos; }
  int EndPos() const { return FEndPos; }
  int ClaimFieldLength() const { return GetClaimFieldLength(); }
  int GetClaimFieldLength() const;

  // Sub-fields (owned, in order).
  const std::vector<TClaimField*>& SubClaimFields() const { return FSubClaimFields; }
  TClaimField* SubField(int Index) const { return FSubClaimFields.at(static_cast<size_t>(Index)); }
  TClaimField* AddNewSubField(int FieldNo, std::string_view FieldName, int StartPos, int EndPos,
                              TClaimFieldClass FieldClass = nullptr);
  void AddSubField(TClaimField* ClaimField);
  TClaimField* LookupSubField(std::string_view FieldName) const;

  // Position of this field in its owner's list (or its parent's sub-field list), 0-based.
  int Index() const { return FIndex; }

  // Values.
  std::string_view GetRawValueView() const;  // valid until the record's text changes
  std::string GetRawValue() const { return std::string(GetRawValueView()); }
  std::string GetAsString() const { return GetRawValue(); }
  int64_t GetAsInteger() const;
  System::TDateTime GetAsDateTime() const;
  System::Currency GetAsCurrency() const;
  System::Currency AsCurrencyDef(System::Currency Default) const;
  bool IsBlank() const;
  bool IsNull() const { return IsBlank(); }
  bool IsValidDateTime() const;

  void SetRawValue(std::string_view Value);
  void SetAsString(std::string_view Value) { SetRawValue(Value); }
  void SetAsInteger(int64_t Value);
  void SetAsDateTime(System::TDateTime Value);
  void SetAsCurrency(System::Currency Value);

  // Property-style names of the product.
  std::string RawValue() const { return GetRawValue(); }
  std::string AsString() const { return GetAsString(); }
  int64_t AsInteger() const { return GetAsInteger(); }
  System::TDateTime AsDateTime() const { return GetAsDateTime(); }
  System::Currency AsCurrency() const { return GetAsCurrency(); }

  static System::TDateTime StringToDate(std::string_view S, std::string_view Format);

  // The file that owns the field's record (none for a record without owner).
  TVEXAFlatFile* File() const;

private:
  friend class TClaimRecord;
  void InitFromDef(const TClaimFieldDef& D, const TClaimFieldDefineContext* Ctx);
  [[noreturn]] void RaiseTooLarge(const char* What) const;

  int32_t FEndPos = 0;
  int32_t FStartPos = 0;
  int32_t FIndex = 0;
  TAnsiText FClaimFieldName;
  TAnsiText FValidChars;
  std::vector<TClaimField*> FSubClaimFields;
};

// Declares the class descriptor of a field class: VEXA_CLAIM_FIELD_CLASS(TMyField)
#define VEXA_CLAIM_FIELD_CLASS(ClassT)                                                            \
public:                                                                                           \
  static ::VEXA::FlatFile::TClaimFieldClass Class() {                                             \
    static constexpr ::VEXA::FlatFile::TClaimFieldClassInfo Info{                                 \
        #ClassT, [](::VEXA::FlatFile::TClaimRecord* O) -> ::VEXA::FlatFile::TClaimField* {        \
          auto* F = new ClassT(O);                                                                \
          F->DefineSubFields();                                                                   \
          return F;                                                                               \
        }};                                                                                       \
    return &Info;                                                                                 \
  }                                                                                               \
  const char* ClassName() const override { return #ClassT; }

// ---------------------------------------------------------------------------------------------

class TClaimRecord {
public:
  // Use Create<T>(Owner): construction runs the virtual DoDefine afterwards.
  explicit TClaimRecord(TVEXAFlatFile* AOwner);
  TClaimRecord(const TClaimRecord&) = delete;
  TClaimRecord& operator=(const TClaimRecord&) = delete;
  virtual ~TClaimRecord();

  template <class T>
  static T* Create(TVEXAFlatFile* AOwner) {
    std::unique_ptr<T> R(new T(AOwner));
    static_cast<TClaimRecord*>(R.get())->Construct();
    return R.release();
  }

  virtual const char* ClassName() const { return "TClaimRecord"; }

  TVEXAFlatFile* Owner = nullptr;  // not owned
  int32_t OrigLineNumber = 0;
  int32_t ClaimRecordID = 0;

  std::string_view ClaimRecordName() const { return FClaimRecordName.View(); }
  void SetClaimRecordName(std::string_view Name) { FClaimRecordName.Assign(Name); }
  virtual std::string ClaimRecordDisplayName() const { return std::string(ClaimRecordName()); }

  std::string ClaimRecordData() const { return std::string(FClaimRecordData.View()); }
  std::string_view ClaimRecordDataView() const { return FClaimRecordData.View(); }
  void SetClaimRecordData(std::string Value);
  int ClaimRecordLength() const { return FClaimRecordLength; }
  int RecordLength() const { return FClaimRecordLength; }
  void SetClaimRecordLength(int Value) { FClaimRecordLength = Value; }
  TClaimRecordType ClaimRecordType() const { return FClaimRecordType; }
  void SetClaimRecordType(TClaimRecordType Value) { FClaimRecordType = Value; }

  // Fields (owned, in element order). FieldList creates pending table fields.
  const std::vector<TClaimField*>& FieldList();
  const std::vector<TClaimField*>& ClaimFields() { return FieldList(); }
  TClaimField* Field(int Index);
  int FieldCount() const;
  TClaimField* AddNewField(int FieldNo, std::string_view FieldName, int StartPos, int EndPos,
                           TClaimFieldClass FieldClass = nullptr);
  void AddField(TClaimField* ClaimField);
  TClaimField* LookupField(std::string_view FieldName);
  void Clear();
  void InitRecord();

  static std::string InsertDelimiter(std::string_view SomeStr, int Count, char ADelimiter, int StartPos);

  // Fast reads without field objects. Index is 0-based in the field list; N is 1-based.
  inline std::string_view ElementView(int N) const;
  std::string_view FieldValueView(int Index);
  std::string_view SubFieldValueView(int Index, int SubIndex);
  // The table entry of field Index while the record's fields are still pending, else none.
  const TClaimFieldDef* PendingFieldDef(int Index) const;
  // Calls Fn(Index, SubIndex, Value) for every field in order; a composite field (one with
  // sub-fields) gives one call per component (SubIndex 0, 1, ...) instead of one for itself
  // (SubIndex -1). Creates no field objects for a record declared by a table.
  template <class Fn>
  [[gnu::always_inline]] inline void VisitValues(Fn&& F);
  template <class Fn>
  [[gnu::always_inline]] inline static void VisitComponents(int I, std::string_view V, const TClaimFieldDef& D,
                                                           const TClaimFieldDefineContext* Ctx, Fn& F);

protected:
  friend class TVEXAFlatFile;
  friend class TClaimField;
  // The product's constructor body after the C++ constructor: derived classes extend it.
  virtual void Construct() { DoDefine(); }
  virtual void DoBeforeSetClaimRecordData(std::string& Data) {}
  virtual void DoAfterSetClaimRecordData() {}
  virtual void DoDefine() {}

  // Declares the fields of a static table after the fields already declared (no field objects
  // are made until one is asked for). Head is an optional first entry (the record identifier).
  void DefineFieldTable(std::span<const TClaimFieldDef> Table, const TClaimFieldDef* Head = nullptr);

  int32_t FClaimRecordLength = 0;
  TClaimRecordType FClaimRecordType = crtFixed;
  TRecordText FClaimRecordData;
  TAnsiText FClaimRecordName;

private:
  void Materialize();
  void BuildOffsets(char D, char Term) const;
  TClaimField* MakeField(const TClaimFieldDef& D, TClaimField* Parent, int Index);

  std::unique_ptr<std::vector<TClaimField*>> FFields;  // materialized fields
  const TClaimFieldDef* FHeadDef = nullptr;              // pending table
  const TClaimFieldDef* FTableDefs = nullptr;
  uint16_t FTableCount = 0;
  // Start of each element in the text: inline for short records, else on the heap.
  static constexpr uint32_t kInlineOffsets = 16;
  mutable char FOffDelim = 0, FOffTerm = 0;
  mutable bool FOffValid = false;
  mutable bool FOffInline = false;
  bool FInArena = false;  // made by a parse in the file's record arena
  mutable uint32_t FOffCount = 0;
  mutable uint32_t FEffLen = 0;
  mutable uint8_t FInlineOff[kInlineOffsets];  // records shorter than 256 characters
  mutable std::unique_ptr<uint32_t[]> FOffsets;
  const TClaimFieldDefineContext* FDefineCtx = nullptr;

public:
  // Frees a record the way it was made (records of a parse live in their file's arena).
  static void Free(TClaimRecord* Rec);
  // Used by the class descriptors when a parse makes a record in the file's arena.
  void MarkInArena() { FInArena = true; }
  // The text of a parsed line for a record without data hooks: copied into the file's arena.
  void PlaceParsedData(std::string_view Line);
};

// ---------------------------------------------------------------------------------------------

// Lines of text a parse works on: one owned buffer and the position of each line in it.
class TFlatFileLines {
public:
  TFlatFileLines() = default;
  TFlatFileLines(const TFlatFileLines&) = delete;
  TFlatFileLines& operator=(const TFlatFileLines&) = delete;
  TFlatFileLines(TFlatFileLines&&) = default;
  TFlatFileLines& operator=(TFlatFileLines&&) = default;

  // Lines end at CR LF, LF or CR; a final line break does not start another line. The text is
  // cut into lines when they are first asked for, so a parse that finds the line breaks itself
  // while it reads (Pending) need not pass over the text once more. (The first question about the
  // lines may therefore change the object: one object is not read by two threads at once.)
  void SetText(std::string Text);
  void SetLines(const Classes::TStringList& Lines);
  void AssignTo(Classes::TStringList& Lines) const;
  void Assign(const TFlatFileLines& Other) {
    Other.Cut();
    FBuffer = Other.FBuffer;
    FLines = Other.FLines;
    FPending = false;
  }
  // The lines joined, each followed by CR LF.
  std::string Text() const;
  size_t Count() const {
    Cut();
    return FLines.size();
  }
  std::string_view operator[](size_t I) const {
    Cut();
    return std::string_view(FBuffer).substr(FLines[I].first, FLines[I].second);
  }

  // Replaces every Ch of the text (as Text() shows it) by NewCh.
  void ReplaceChar(char Ch, char NewCh);
  // Makes every piece that ends with Ch a line of its own (Ch stays at the end of its line).
  void SplitAfter(char Ch);

  // Where line I starts in Buffer() and how long it is.
  std::pair<uint32_t, uint32_t> Extent(size_t I) const {
    Cut();
    return FLines[I];
  }
  const std::string& Buffer() const { return FBuffer; }
  // Lines made only for one parse may give their buffer to the parsed file instead of a copy.
  bool HandOver() const { return FHandOver; }
  void SetHandOver(bool Value) { FHandOver = Value; }
  // The buffer, moved out; the lines are empty afterwards.
  std::string TakeBuffer() {
    FLines.clear();
    FPending = false;
    return std::move(FBuffer);
  }

  // True while the text is not cut into lines yet.
  bool Pending() const { return FPending; }
  // Cuts the text into lines now, if it is not yet.
  void Cut() const {
    if (FPending) CutNow();
  }
  // The first line, and in More whether anything follows its line break, without cutting the
  // rest: when no line break comes within the first kLookAhead characters, the whole text is
  // taken for one line. A parse that reads the text while Pending() must then check that it is
  // (an interchange on one line runs to megabytes; a reader that cuts lines starts a new line
  // within the first few hundred characters).
  std::string_view FirstLine(bool& More) const;
  // The text is one line (as FirstLine takes it).
  bool OneLine() const {
    bool More = false;
    FirstLine(More);
    return !FBuffer.empty() && !More;
  }
  static constexpr size_t kLookAhead = 4096;

private:
  void CutNow() const;
  std::string FBuffer;
  mutable std::vector<std::pair<uint32_t, uint32_t>> FLines;  // offset and length in FBuffer
  mutable bool FPending = false;
  bool FHandOver = false;
};

// ---------------------------------------------------------------------------------------------
// What a parse of a record-identified file keeps instead of record objects: the text (one buffer),
// one entry per record and the position of every element separator, written in one pass over the
// text. Record objects are made from it when a caller asks for one.

// Values appended in blocks that never move, kept for the next parse of the same file.
template <class T, size_t Shift>
class TBlockArray {
public:
  static constexpr size_t kBlock = size_t(1) << Shift;
  size_t Size() const { return FSize; }
  const T& operator[](size_t I) const { return FBlocks[I >> Shift][I & (kBlock - 1)]; }
  const T* At(size_t I) const { return &FBlocks[I >> Shift][I & (kBlock - 1)]; }
  T* At(size_t I) { return &FBlocks[I >> Shift][I & (kBlock - 1)]; }
  T& Append() {
    if (FSize == FBlocks.size() * kBlock) [[unlikely]]
      AddBlock();
    T* P = At(FSize);
    ++FSize;
    return *P;
  }
  // Makes room for Need values after the last, so that they and the values from Start on lie in
  // one block (Size() - Start + Need <= kBlock): when they would cross a block end, the values from
  // Start on move to the start of the next block first (the slots they leave are not used again).
  // Returns the index of the value that was at Start; the room begins at At(Size()).
  size_t MakeRoom(size_t Start, size_t Need) {
    if ((Start >> Shift) != ((FSize + Need - 1) >> Shift)) {
      const size_t To = ((Start >> Shift) + 1) << Shift;
      const size_t Keep = FSize - Start;
      Reserve(To + Keep + Need);
      if (Keep > 0) std::memcpy(At(To), At(Start), Keep * sizeof(T));
      FSize = To + Keep;
      return To;
    }
    Reserve(FSize + Need);
    return Start;
  }
  // Counts N values written into the room as appended.
  void Grow(size_t N) { FSize += N; }
  // Drops the values from N on (N <= Size()).
  void Truncate(size_t N) { FSize = N; }
  void Clear() { FSize = 0; }

private:
  [[gnu::noinline]] void AddBlock() { FBlocks.push_back(std::make_unique_for_overwrite<T[]>(kBlock)); }
  void Reserve(size_t N) {
    while (FBlocks.size() * kBlock < N) AddBlock();
  }
  std::vector<std::unique_ptr<T[]>> FBlocks;
  size_t FSize = 0;
};

struct TVEXAFlatFileRecordWithIDClassInfo;

// Left uninitialised when made (a parse writes every member), so fresh blocks are not written twice.
struct TParsedRecord {
  uint32_t Begin;     // in the parsed text
  uint32_t Len;
  uint32_t Line;      // 1-based line of the record in the parsed lines
  uint32_t SepIndex;  // its first element separator in TParsedTape::Seps
  uint16_t Class;     // in TParsedTape::Classes
  uint16_t SepCount;  // kTooManySeps: the separators are not kept (too many, or the record is longer than kMaxLen)
  static constexpr uint16_t kTooManySeps = 0xFFFF;
  static constexpr uint32_t kMaxLen = 0xFFFF;  // separators are kept as the low 16 bits of their place
};

// One record class seen by a parse: a record made once to learn the class's field table.
struct TParsedClass {
  const TVEXAFlatFileRecordWithIDClassInfo* Cls = nullptr;
  TClaimRecord* Probe = nullptr;  // in the file's record arena
  const TClaimFieldDef* Head = nullptr;
  const TClaimFieldDef* Table = nullptr;
  int32_t FieldCount = 0;   // head and table
  bool FromTable = false;   // every field comes from the table (no field objects needed to read)
  const TClaimFieldDef& Def(int I) const { return Head ? (I == 0 ? *Head : Table[I - 1]) : Table[I]; }
  // Per field, as the parse's define context resolves it: how many components (0: not a
  // composite) and the character between them.
  struct TShape {
    int16_t SubCount;
    char SubDelimiter;
  };
  std::vector<TShape> Shapes;
};

struct TParsedTape {
  std::string Text;
  TBlockArray<TParsedRecord, 14> Records;
  // The low 16 bits of each separator's place in Text (SepAt gives the place); a record's
  // separators always lie in one block.
  TBlockArray<uint16_t, 16> Seps;
  // The place whose low 16 bits are Low in a record starting at Begin.
  static uint32_t PlaceOf(uint32_t Begin, uint16_t Low) {
    return Begin + static_cast<uint16_t>(Low - static_cast<uint16_t>(Begin));
  }
  // Place of separator I of record R, whose separators start at Sep.
  static uint32_t SepAt(const TParsedRecord& R, const uint16_t* Sep, int I) { return PlaceOf(R.Begin, Sep[I]); }
  std::vector<TParsedClass> Classes;
  const TClaimFieldDefineContext* Ctx = nullptr;  // define context when the text was parsed
  char Delimiter = 0, Terminator = 0;
  uint8_t LastCharCut = 0;  // 1 when the last character of a record is never part of an element
  void Clear() {
    Text = std::string();
    Records.Clear();
    Seps.Clear();
    Classes.clear();
    Ctx = nullptr;
  }
};

// ---------------------------------------------------------------------------------------------

class TVEXAFlatFilePrettyFormatter;
using TVEXAFlatFilePrettyFormatterClass = const TVEXAFlatFilePrettyFormatter*;

class TVEXAFlatFile {
public:
  TVEXAFlatFile();
  TVEXAFlatFile(const TVEXAFlatFile&) = delete;
  TVEXAFlatFile& operator=(const TVEXAFlatFile&) = delete;
  virtual ~TVEXAFlatFile();

  // Creates a file of class T: construction, DoDefine, then AfterConstruction.
  template <class T, class... A>
  static std::unique_ptr<T> Create(A&&... Args) {
    std::unique_ptr<T> F(new T(std::forward<A>(Args)...));
    static_cast<TVEXAFlatFile*>(F.get())->Construct();
    static_cast<TVEXAFlatFile*>(F.get())->AfterConstruction();
    return F;
  }

  virtual const char* ClassName() const { return "TVEXAFlatFile"; }
  virtual TVEXAFlatFilePrettyFormatterClass PrettyFormatterClass() const { return nullptr; }
  virtual void Parse(TFlatFileLines& Lines, IVEXAFlatFileCallback* Callback) = 0;
  virtual bool IsDataThisFormat(const TFlatFileLines& Lines) const = 0;

  bool AddCarriageReturn = false;

  char Delimiter() const { return FDelimiter; }
  void SetDelimiter(char Value) { FDelimiter = Value; }
  char Terminator() const { return FTerminator; }
  void SetTerminator(char Value) { FTerminator = Value; }
  bool AllUppercase() const { return FAllUpperCase; }
  void SetAllUppercase(bool Value) { FAllUpperCase = Value; }
  bool FirstItemNeedsDelimiter() const { return FFirstItemNeedsDelimiter; }
  void SetFirstItemNeedsDelimiter(bool Value) { FFirstItemNeedsDelimiter = Value; }
  void SetOnProgress(TClaimFileProgress Proc) { FOnProgress = Proc; }

  // Records. After a parse they are made from the parsed text when first asked for: RecordList
  // makes them all, Record(Index) only that one (an index out of range raises std::out_of_range).
  const std::vector<TClaimRecord*>& RecordList() const {
    if (FFromTape) MakeAllRecords();
    return FClaimRecords;
  }
  int RecordCount() const {
    return static_cast<int>(FFromTape ? FTape.Records.Size() : FClaimRecords.size());
  }
  TClaimRecord* Record(int Index) const {
    if (FFromTape) return TapeRecord(Index);
    return FClaimRecords.at(static_cast<size_t>(Index));
  }
  // The text, the name, the record-identified class (none for other records) and field Field (as
  // TClaimRecord::FieldValueView reads it) of record Index, without making the record.
  std::string_view RecordDataView(int Index) const;
  std::string_view RecordNameView(int Index) const;
  const TVEXAFlatFileRecordWithIDClassInfo* RecordClassOf(int Index) const;
  std::string_view RecordFieldView(int Index, int Field) const;
  // The text the last parse kept and reads unmade records from; empty when that parse made its
  // records as it went. A record made from it keeps its text there: changing that record changes it.
  std::string_view ParsedText() const { return FTape.Text; }
  // Record(Index)->VisitValues(F), read straight from the parsed text while the record is not made.
  // Inlined into its caller, so that what the caller's F adds up can stay in registers.
  template <class Fn>
  [[gnu::always_inline]] inline void VisitRecordValues(int Index, Fn&& F);

  void Init();
  void AddRecord(TClaimRecord* Rec);  // takes ownership
  void DeleteRecord(TClaimRecord* Rec);
  void Clear();
  TClaimRecord* LookupRecord(std::string_view RecName) const;
  void StartRecordCount(int Index);
  int GetRecordCount(int Index) const;

  // The whole file: records joined by CR LF when AddCarriageReturn is set.
  std::string AsString();
  // Asserts the stream; writes from position 0 and leaves the stream at 0 (not truncated).
  void WriteToStream(Classes::TStream* Stream);
  void WriteToFile(const std::string& AFileName);
  void ReadFromStream(Classes::TStream& Stream, IVEXAFlatFileCallback* Callback = nullptr);
  void ReadFromFile(const std::string& AFileName, IVEXAFlatFileCallback* Callback = nullptr);
  void ReadFromString(std::string S, IVEXAFlatFileCallback* Callback = nullptr);
  void Parse(std::string S, IVEXAFlatFileCallback* Callback = nullptr) { ReadFromString(std::move(S), Callback); }
  void ReadFromStrings(const Classes::TStringList& StrList, IVEXAFlatFileCallback* Callback = nullptr);
  void CopyRawDataTo(TVEXAFlatFile* FlatFile);

  bool IsDataThisFormat(const std::string& Data) const;
  // The same test on the contents of a file.
  bool IsDataThisFormatFile(const std::string& AFileName) const;
  // Factory for formats that make records generically; the base makes none.
  virtual TClaimRecord* NewRecord() { return nullptr; }
  // Formats whose values may hold the format's own separators encode them here, after the value
  // passed the length rules and before it is stored in a delimited record. The base stores values
  // as they are.
  virtual void EncodeValue(const TClaimField& Field, std::string& Value) const {}

  // Asserts both lists.
  void PrettyFormat(const Classes::TStringList* Input, Classes::TStringList* Output) const;
  std::string PrettyFormat(const std::string& InputStr) const;

  // The define context new records take their table formats and separators from.
  const TClaimFieldDefineContext* DefineContext();
  const TClaimFieldDefineContext& CurrentDefineContext() const { return FCtx; }
  void SetDefineFormat(int Slot, std::string Format);
  void SetDefineChar(int Slot, char Ch);

protected:
  // The product's constructor body; derived classes extend it and call the inherited one.
  virtual void Construct();
  virtual void AfterConstruction() { Init(); }
  virtual void DoDefine() {}

  char FDelimiter = 0;
  TClaimFileProgress FOnProgress = nullptr;
  bool FAllUpperCase = false;
  char FTerminator = 0;
  bool FFirstItemNeedsDelimiter = false;
  TClaimFileCounters FCounters{};
  mutable std::vector<TClaimRecord*> FClaimRecords;

public:
  // True when this file is a T: records check their owner's class once per file, not once per
  // record. Kind is any address unique to the check.
  template <class T>
  bool CheckOwnerKind(const void* Kind) {
    for (const void* K : FCheckedKinds)
      if (K == Kind) return true;
    if (dynamic_cast<T*>(this) == nullptr) return false;
    FCheckedKinds[FNextKind++ % FCheckedKinds.size()] = Kind;
    return true;
  }

  // Bump allocator for the records a parse makes; emptied by Clear.
  void* AllocateRecordMemory(size_t Size, size_t Align) {
    const size_t Pad = (Align - reinterpret_cast<uintptr_t>(FArenaCur) % Align) % Align;
    if (FArenaCur != nullptr && Pad + Size <= FArenaLeft) {
      char* P = FArenaCur + Pad;
      FArenaCur += Pad + Size;
      FArenaLeft -= Pad + Size;
      return P;
    }
    return AllocateRecordMemoryBlock(Size, Align);
  }

protected:
  // Records of the last parse not made yet: FClaimRecords is empty or holds one entry per parsed
  // record, null for those not made.
  bool FFromTape = false;
  TParsedTape FTape;
  // Drops the records (made or not) and the parsed text.
  void ClearRecords();

  // Makes C.Cls's record once (with the parse's define context) and learns its field table.
  void ProbeClass(TParsedClass& C);

private:
  void MakeAllRecords() const;
  TClaimRecord* TapeRecord(int Index) const;
  TClaimRecord* MakeTapeRecord(size_t Index);
  TClaimRecord* MakeParsedClassRecord(const TParsedClass& C);
  // The entry of record Index while the record is not made, else none.
  const TParsedRecord* TapeEntry(int Index) const {
    if (!FFromTape || Index < 0 || static_cast<size_t>(Index) >= FTape.Records.Size()) return nullptr;
    if (!FClaimRecords.empty() && FClaimRecords[static_cast<size_t>(Index)] != nullptr) return nullptr;
    return FTape.Records.At(static_cast<size_t>(Index));
  }
  // The entry of record Index while its values can be read from the parsed text, else none.
  const TParsedRecord* UnmadeRecord(int Index) const {
    const TParsedRecord* R = TapeEntry(Index);
    if (R == nullptr) return nullptr;
    if (R->SepCount == TParsedRecord::kTooManySeps || !FTape.Classes[R->Class].FromTable) return nullptr;
    if (FDelimiter != FTape.Delimiter || FTerminator != FTape.Terminator) return nullptr;
    return R;
  }
  void* AllocateRecordMemoryBlock(size_t Size, size_t Align);
  const TClaimFieldDefineContext* FMakingCtx = nullptr;  // context of records made from the tape
  std::array<const void*, 4> FCheckedKinds{};
  uint8_t FNextKind = 0;
  std::vector<std::unique_ptr<char[]>> FArenaBlocks;
  char* FArenaCur = nullptr;
  size_t FArenaLeft = 0;
  TClaimFieldDefineContext FCtx;
  bool FCtxDirty = true;
  std::vector<std::unique_ptr<TClaimFieldDefineContext>> FCtxSnapshots;
};

// ---------------------------------------------------------------------------------------------
// Record-identified layer.

struct TVEXAFlatFileRecordWithIDClassInfo {
  const char* ClassName;
  std::string_view ClassRecordID;
  // Full construction: fields, InitRecord, SetDefaultValues.
  TVEXAFlatFileRecordWithID* (*Create)(TVEXAFlatFile* Owner);
  // Construction for a record whose text comes from input: defaults are not set because the
  // text replaces them at once.
  TVEXAFlatFileRecordWithID* (*CreateForData)(TVEXAFlatFile* Owner);
  // The same, made in memory Mem (Size bytes aligned to Align) that the file owns.
  TVEXAFlatFileRecordWithID* (*CreateForDataAt)(TVEXAFlatFile* Owner, void* Mem);
  size_t Size;
  size_t Align;
  // True when the class overrides neither DoBeforeSetClaimRecordData nor
  // DoAfterSetClaimRecordData, so a parse may place the text without calling them.
  bool PlainData;
  TClaimFieldDef RecordIDDef;  // "Record ID", minimum = maximum = identifier length
};
using TVEXAFlatFileRecordWithIDClass = const TVEXAFlatFileRecordWithIDClassInfo*;
using TVEXAFlatFileRecordWithIDClassList = std::vector<TVEXAFlatFileRecordWithIDClass>;

class TVEXAFlatFileRecordWithID : public TClaimRecord {
public:
  explicit TVEXAFlatFileRecordWithID(TVEXAFlatFile* AOwner) : TClaimRecord(AOwner) {}
  const char* ClassName() const override { return "TVEXAFlatFileRecordWithID"; }

  virtual TVEXAFlatFileRecordWithIDClass RecordClass() const = 0;
  std::string_view ClassRecordID() const { return RecordClass()->ClassRecordID; }
  TVEXAFlatFileWithRecordIDs* TypedOwner() const;
  TClaimField* RecordID() { return Field(0); }

  // Used by the class descriptors; FromData skips InitRecord and SetDefaultValues. Formats that
  // check their owner extend it and call the inherited one.
  virtual void ConstructWithID(bool FromData);

protected:
  void Construct() override { ConstructWithID(false); }
  virtual void DefineFields() = 0;
  virtual void SetDefaultValues();
};

template <class T>
constexpr TVEXAFlatFileRecordWithIDClassInfo MakeRecordWithIDClassInfo(const char* Name, std::string_view ID,
                                                                       bool PlainData) {
  return TVEXAFlatFileRecordWithIDClassInfo{
      Name, ID,
      [](TVEXAFlatFile* O) -> TVEXAFlatFileRecordWithID* {
        std::unique_ptr<T> R(new T(O));
        R->ConstructWithID(false);
        return R.release();
      },
      [](TVEXAFlatFile* O) -> TVEXAFlatFileRecordWithID* {
        std::unique_ptr<T> R(new T(O));
        R->ConstructWithID(true);
        return R.release();
      },
      [](TVEXAFlatFile* O, void* Mem) -> TVEXAFlatFileRecordWithID* {
        T* R = new (Mem) T(O);
        R->MarkInArena();
        try {
          R->ConstructWithID(true);
        } catch (...) {
          R->~T();
          throw;
        }
        return R;
      },
      sizeof(T), alignof(T), PlainData,
      Fld(1, "Record ID", static_cast<int32_t>(ID.size()), static_cast<int32_t>(ID.size()))};
}

// Declares a record class of the record-identified layer:
//   class TMyRec : public TVEXAFlatFileRecordWithID {
//     VEXA_RECORD_WITH_ID(TMyRec, TVEXAFlatFileRecordWithID, "AB")
//    protected:
//     void DefineFields() override { DefineFieldTable(kMyRecFields); }
//   };
// It supplies ClassName, the class descriptor Class(), RecordClass() and T::Create(Owner).
#define VEXA_RECORD_WITH_ID(ClassT, BaseT, RecordIDLiteral)                                           \
public:                                                                                               \
  static ::VEXA::FlatFile::TVEXAFlatFileRecordWithIDClass Class() {                                   \
    static constexpr ::VEXA::FlatFile::TVEXAFlatFileRecordWithIDClassInfo Info =                      \
        ::VEXA::FlatFile::MakeRecordWithIDClassInfo<ClassT>(                                          \
            #ClassT, RecordIDLiteral,                                                                 \
            std::is_same_v<decltype(&ClassT::DoBeforeSetClaimRecordData),                             \
                           void (::VEXA::FlatFile::TClaimRecord::*)(std::string&)> &&                 \
                std::is_same_v<decltype(&ClassT::DoAfterSetClaimRecordData),                          \
                               void (::VEXA::FlatFile::TClaimRecord::*)()>);                          \
    return &Info;                                                                                     \
  }                                                                                                   \
  ::VEXA::FlatFile::TVEXAFlatFileRecordWithIDClass RecordClass() const override { return Class(); }  \
  const char* ClassName() const override { return #ClassT; }                                         \
  static ClassT* Create(::VEXA::FlatFile::TVEXAFlatFile* AOwner) {                                    \
    return static_cast<ClassT*>(Class()->Create(AOwner));                                             \
  }                                                                                                   \
  using TInheritedRecord = BaseT;                                                                     \
  using TInheritedRecord::TInheritedRecord;

class TVEXAFlatFileWithRecordIDs : public TVEXAFlatFile {
public:
  TVEXAFlatFileWithRecordIDs() = default;
  const char* ClassName() const override { return "TVEXAFlatFileWithRecordIDs"; }
  using TVEXAFlatFile::Parse;
  void Parse(TFlatFileLines& Lines, IVEXAFlatFileCallback* Callback) override;
  TVEXAFlatFileRecordWithIDClass FindRecordClass(std::string_view ClassRecordName) const;
  TVEXAFlatFileRecordWithIDClassList& RecordClassList() { return FRecordClassList; }

protected:
  void Construct() override;
  virtual void AddClassesToList(TVEXAFlatFileRecordWithIDClassList& List) = 0;
  virtual void BeforeParse(TFlatFileLines& Lines, IVEXAFlatFileCallback* Callback) {}

  TVEXAFlatFileRecordWithIDClassList FRecordClassList;
  // BeforeParse may ask for every line to be cut after each Ch (Ch stays at the end of its piece),
  // as TFlatFileLines::SplitAfter does; the parse cuts while it reads.
  void SplitLinesAfter(char Ch) {
    FSplitLines = true;
    FSplitChar = Ch;
  }

private:
  // How a parse from the text went: not taken (the records are made line by line instead), done,
  // or given up because the text taken for one line to be cut holds more lines.
  enum class TTextParse { NotTaken, Done, NotOneLine };
  TTextParse ParseFromText(TFlatFileLines& Lines, IVEXAFlatFileCallback* Callback, bool Split);
  bool FSplitLines = false;
  char FSplitChar = 0;
};

class TVEXAFlatFileWithRecordIDsParseHelper {
public:
  explicit TVEXAFlatFileWithRecordIDsParseHelper(TVEXAFlatFileWithRecordIDs* AFile) : FFile(AFile) {}
  virtual ~TVEXAFlatFileWithRecordIDsParseHelper() = default;

  TVEXAFlatFileRecordWithID* CurrRec() const { return FCurrRec; }
  int CurrRecIdx() const { return FCurrRecIdx; }

  void Initialize();
  // The product's EOF (a C library macro in C++).
  bool Eof() const { return FCurrRec == nullptr; }
  void NextRec();
  void NextRecCheckType(TVEXAFlatFileRecordWithIDClass Expected);
  void CheckRecordType(TVEXAFlatFileRecordWithIDClass Expected) const;
  void NextUntil(TVEXAFlatFileRecordWithIDClass RecClass, bool RaiseIfNotFound);
  void NextUntil(std::span<const TVEXAFlatFileRecordWithIDClass> RecClasses, bool RaiseIfNotFound);
  void NextWhile(TVEXAFlatFileRecordWithIDClass RecClass);
  void NextWhile(std::span<const TVEXAFlatFileRecordWithIDClass> RecClasses);
  void IfNotCurrNextUntil(TVEXAFlatFileRecordWithIDClass RecClass, bool RaiseIfNotFound);
  void IfNotCurrNextUntil(std::span<const TVEXAFlatFileRecordWithIDClass> RecClasses, bool RaiseIfNotFound);
  void SkipSingleRecordIfType(TVEXAFlatFileRecordWithIDClass RecClass);
  void SkipMultipleRecordsIfType(TVEXAFlatFileRecordWithIDClass RecClass);
  void SkipMultipleRecordsIfType(std::span<const TVEXAFlatFileRecordWithIDClass> RecClasses);
  bool IsCurrRecordType(TVEXAFlatFileRecordWithIDClass RecClass) const;
  bool IsCurrRecordType(std::span<const TVEXAFlatFileRecordWithIDClass> RecClasses) const;

  // Typed access; a record of another class raises EInvalidCast.
  template <class T>
  T* CurrRecAs() const {
    if (FCurrRec == nullptr) return nullptr;
    auto* R = dynamic_cast<T*>(FCurrRec);
    if (R == nullptr) RaiseInvalidCast();
    return R;
  }
  template <class T>
  T* NextRecAsA() {
    NextRec();
    return CurrRecAs<T>();
  }

protected:
  [[noreturn]] static void RaiseInvalidCast();
  int FCurrRecIdx = -2;
  TVEXAFlatFileRecordWithID* FCurrRec = nullptr;
  TVEXAFlatFileWithRecordIDs* FFile;  // not owned
};

class TVEXAFlatFileWithRecordIDsGeneratorHelper {
public:
  explicit TVEXAFlatFileWithRecordIDsGeneratorHelper(TVEXAFlatFile* AFlatFile);
  TVEXAFlatFileRecordWithID* AddRecord(TVEXAFlatFileRecordWithIDClass RecClass);
  template <class T>
  T* AddRecord() {
    return static_cast<T*>(AddRecord(T::Class()));
  }
  TVEXAFlatFile* FlatFile() const { return FFlatFile; }

private:
  TVEXAFlatFile* FFlatFile;  // not owned
};

// Pretty formatters are stateless: a "class" is one constant instance.
class TVEXAFlatFilePrettyFormatter {
public:
  virtual ~TVEXAFlatFilePrettyFormatter() = default;
  // Asserts both lists; Output is cleared before DoFormat fills it.
  void Format(const Classes::TStringList* Input, Classes::TStringList* Output) const;
  std::string Format(const std::string& InputStr) const;

protected:
  virtual void DoFormat(const TFlatFileLines& Input, TFlatFileLines& Output) const {}
};

// ---------------------------------------------------------------------------------------------
// Hot paths, inline.

inline std::string_view TClaimRecord::ElementView(int N) const {
  const char D = Owner ? Owner->Delimiter() : 0;
  const char Term = Owner ? Owner->Terminator() : 0;
  if (!(FOffValid && FOffDelim == D && FOffTerm == Term)) BuildOffsets(D, Term);
  if (N < 1 || static_cast<uint32_t>(N) > FOffCount) return {};
  const size_t I = static_cast<size_t>(N - 1);
  uint32_t Begin, End;
  if (FOffInline) {
    Begin = FInlineOff[I];
    End = I + 1 < FOffCount ? static_cast<uint32_t>(FInlineOff[I + 1]) - 1 : FEffLen;
  } else {
    Begin = FOffsets[I];
    End = I + 1 < FOffCount ? FOffsets[I + 1] - 1 : FEffLen;
  }
  if (End <= Begin) return {};
  return FClaimRecordData.View().substr(Begin, End - Begin);
}

template <class Fn>
void TClaimRecord::VisitValues(Fn&& F) {
  if (FFields || FClaimRecordType != crtVariable) {
    const std::vector<TClaimField*>& L = FieldList();
    for (size_t I = 0; I < L.size(); ++I) {
      const TClaimField* Fd = L[I];
      if (Fd->SubClaimFields().empty()) {
        F(static_cast<int>(I), -1, Fd->GetRawValueView());
        continue;
      }
      for (size_t J = 0; J < Fd->SubClaimFields().size(); ++J)
        F(static_cast<int>(I), static_cast<int>(J), Fd->SubClaimFields()[J]->GetRawValueView());
    }
    return;
  }
  const int Head = FHeadDef ? 1 : 0;
  const int N = Head + FTableCount;
  for (int I = 0; I < N; ++I) {
    const TClaimFieldDef& D = I < Head ? *FHeadDef : FTableDefs[I - Head];
    const std::string_view V = ElementView(I + 1);
    if (D.SubFieldCount == 0) {
      F(I, -1, V);
      continue;
    }
    VisitComponents(I, V, D, FDefineCtx, F);
  }
}

namespace Detail {
inline char SubDelimiterOf(const TClaimFieldDef& D, const TClaimFieldDefineContext* Ctx) {
  if (D.SubDelimiterSlot >= 0 && D.SubDelimiterSlot < 4)
    return Ctx ? Ctx->Chars[static_cast<size_t>(D.SubDelimiterSlot)] : 0;
  return D.SubDelimiter;
}

// The Count components of composite value V of field I, split at SD in one pass, to F; those
// beyond the last separator are empty.
template <class Fn>
[[gnu::always_inline]] inline void VisitSplit(int I, std::string_view V, int Count, char SD, Fn& F) {
  size_t Start = 0;
  int J = 0;
  for (; J < Count && Start <= V.size(); ++J) {
    size_t End = Start;
    while (End < V.size() && V[End] != SD) ++End;
    F(I, J, V.substr(Start, End - Start));
    Start = End + 1;
  }
  for (; J < Count; ++J) F(I, J, std::string_view());
}
}  // namespace Detail

// The components of composite value V of field I, in one pass; those beyond the last separator
// are empty.
template <class Fn>
void TClaimRecord::VisitComponents(int I, std::string_view V, const TClaimFieldDef& D,
                                   const TClaimFieldDefineContext* Ctx, Fn& F) {
  Detail::VisitSplit(I, V, D.SubFieldCount, Detail::SubDelimiterOf(D, Ctx), F);
}

template <class Fn>
void TVEXAFlatFile::VisitRecordValues(int Index, Fn&& F) {
  const TParsedRecord* R = UnmadeRecord(Index);
  if (R == nullptr) [[unlikely]] {
    Record(Index)->VisitValues(F);
    return;
  }
  // Element K ends at separator K; the last one at the end of the text, less the terminator.
  const TParsedClass& C = FTape.Classes[R->Class];
  const TParsedClass::TShape* Shape = C.Shapes.data();
  const char* Text = FTape.Text.data();
  const int SepCount = R->SepCount;
  const uint16_t* Sep = SepCount > 0 ? FTape.Seps.At(R->SepIndex) : nullptr;
  const uint32_t TextEnd = R->Begin + R->Len - FTape.LastCharCut;
  auto Value = [&](int I, std::string_view V) __attribute__((always_inline)) {
    if (Shape[I].SubCount == 0)
      F(I, -1, V);
    else
      Detail::VisitSplit(I, V, Shape[I].SubCount, Shape[I].SubDelimiter, F);
  };
  const int Present = std::min(C.FieldCount, SepCount + 1);
  uint32_t Begin = R->Begin;
  for (int I = 0; I < Present; ++I) {
    const uint32_t End = I < SepCount ? TParsedTape::SepAt(*R, Sep, I) : TextEnd;
    Value(I, std::string_view(Text + Begin, End > Begin ? End - Begin : 0));
    Begin = End + 1;
  }
  for (int I = Present; I < C.FieldCount; ++I) Value(I, std::string_view());
}

}  // namespace VEXA::FlatFile
