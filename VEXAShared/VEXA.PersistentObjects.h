#pragma once
// Plain data objects stored by property order. A persistent class declares its stored properties
// in a static Publish function placed right below its fields, one line per property in stored order:
//
//   class TPhoneNumber : public TVEXAPersistent {
//   public:
//     int32_t PhoneID = 0;
//     std::string PhoneNumber;
//     static void Publish(TPublisher<TPhoneNumber>& P) {
//       P.Add("PhoneID", &TPhoneNumber::PhoneID);
//       P.Add("PhoneNumber", &TPhoneNumber::PhoneNumber);
//     }
//     VEXA_PERSISTENT_CLASS(TPhoneNumber, TVEXAPersistent)
//   };
//
// The writers visit the class's own properties first, then those of its parent, and so on up the
// ancestry; the readers visit the same properties in the same order. Nothing but the values is
// stored, so the class layout is the schema. Sub-objects held by properties are created by their
// owner's constructor (readers never create them); list elements are created by the list.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "VEXAShared/RTL/Classes.h"
#include "VEXAShared/RTL/SysUtils.h"
#include "VEXAShared/RTL/System.h"
#include "VEXAShared/RTL/Variants.h"

namespace VEXA::PersistentObjects {

// Kinds of property types, named as reflection names them.
enum TTypeKind {
  tkUnknown,
  tkInteger,
  tkChar,
  tkEnumeration,
  tkFloat,
  tkString,
  tkSet,
  tkClass,
  tkMethod,
  tkWChar,
  tkLString,
  tkWString,
  tkVariant,
  tkArray,
  tkRecord,
  tkInterface,
  tkInt64,
  tkDynArray,
  tkUString,
  tkClassRef,
  tkPointer,
  tkProcedure
};
const char* TypeKindName(TTypeKind Kind);

class TVEXAPersistent;

// Lets writers and readers walk and grow a list without knowing its element class.
class IVEXAPersistentListEnumerator {
 public:
  virtual int GetCount() const = 0;
  virtual TVEXAPersistent* GetItem(int Idx) const = 0;
  // Creates an element, appends it and returns it.
  virtual TVEXAPersistent* AddNewItem() = 0;

 protected:
  ~IVEXAPersistentListEnumerator() = default;
};

// Nulls any field without knowing its type.
class IVEXAPersistentField {
 public:
  virtual void SetIsNull(bool Value) = 0;

 protected:
  ~IVEXAPersistentField() = default;
};

// A set of enumeration values (at most 32 members) as a stored property: written as the member
// identifiers separated by commas.
template <class E>
struct TVEXASet {
  uint32_t Bits = 0;
  bool Contains(E V) const { return Bits & (1u << static_cast<unsigned>(V)); }
  void Include(E V) { Bits |= 1u << static_cast<unsigned>(V); }
  void Exclude(E V) { Bits &= ~(1u << static_cast<unsigned>(V)); }
  friend bool operator==(TVEXASet A, TVEXASet B) { return A.Bits == B.Bits; }
};

// One stored property: its name, kind and type-erased access.
struct TPropInfo {
  std::string Name;
  TTypeKind Kind = tkUnknown;
  std::vector<std::string> Identifiers;                   // enumeration and set members, in ordinal order
  std::function<int32_t(const TVEXAPersistent&)> GetOrd;  // integer value, enumeration ordinal, set bits
  std::function<void(TVEXAPersistent&, int32_t)> SetOrd;
  std::function<std::string(const TVEXAPersistent&)> GetStr;
  std::function<void(TVEXAPersistent&, const std::string&)> SetStr;
  std::function<double(const TVEXAPersistent&)> GetFloat;
  std::function<void(TVEXAPersistent&, double)> SetFloat;
  // Currency properties (float kind) also give their exact value: the text form writes every digit.
  std::function<System::Currency(const TVEXAPersistent&)> GetCurrency;
  std::function<void(TVEXAPersistent&, System::Currency)> SetCurrency;
  // Class kind: the object the property holds (nullptr when none or not persistent) ...
  std::function<TVEXAPersistent*(const TVEXAPersistent&)> GetObject;
  // ... or the list it holds (nullptr when none or not a persistent list).
  std::function<IVEXAPersistentListEnumerator*(const TVEXAPersistent&)> GetList;
};

// The stored properties of one class.
class TClassInfo {
 public:
  TClassInfo(const char* AClassName, const TClassInfo* AParent,
             const std::function<void(std::vector<TPropInfo>&)>& Publish);
  const std::string& ClassName() const { return FClassName; }
  const TClassInfo* Parent() const { return FParent; }
  // Own properties in declaration order, then those of the parent chain.
  const std::vector<const TPropInfo*>& Properties() const { return FAll; }

 private:
  std::string FClassName;
  const TClassInfo* FParent;
  std::vector<TPropInfo> FOwn;
  std::vector<const TPropInfo*> FAll;
};

// Enumeration identifiers are found by argument-dependent lookup of
//   std::vector<std::string> EnumIdentifiers(E)
// declared beside the enumeration, in ordinal order.
template <class C>
class TPublisher {
 public:
  explicit TPublisher(std::vector<TPropInfo>& Out) : FOut(Out) {}

  void Add(const char* Name, int32_t C::*M) {
    TPropInfo& P = New(Name, tkInteger);
    P.GetOrd = [M](const TVEXAPersistent& O) { return Self(O).*M; };
    P.SetOrd = [M](TVEXAPersistent& O, int32_t V) { Self(O).*M = V; };
  }
  void Add(const char* Name, std::string C::*M) {
    TPropInfo& P = New(Name, tkUString);
    P.GetStr = [M](const TVEXAPersistent& O) { return Self(O).*M; };
    P.SetStr = [M](TVEXAPersistent& O, const std::string& V) { Self(O).*M = V; };
  }
  void Add(const char* Name, bool C::*M) {
    TPropInfo& P = New(Name, tkEnumeration);
    P.Identifiers = {"False", "True"};
    P.GetOrd = [M](const TVEXAPersistent& O) { return (Self(O).*M) ? 1 : 0; };
    P.SetOrd = [M](TVEXAPersistent& O, int32_t V) { Self(O).*M = V != 0; };
  }
  // Floats and date-times (TDateTime is a double).
  void Add(const char* Name, double C::*M) {
    TPropInfo& P = New(Name, tkFloat);
    P.GetFloat = [M](const TVEXAPersistent& O) { return Self(O).*M; };
    P.SetFloat = [M](TVEXAPersistent& O, double V) { Self(O).*M = V; };
  }
  void Add(const char* Name, System::Currency C::*M) {
    TPropInfo& P = New(Name, tkFloat);
    P.GetFloat = [M](const TVEXAPersistent& O) { return (Self(O).*M).ToDouble(); };
    P.SetFloat = [M](TVEXAPersistent& O, double V) { Self(O).*M = System::Currency::FromDouble(V); };
    P.GetCurrency = [M](const TVEXAPersistent& O) { return Self(O).*M; };
    P.SetCurrency = [M](TVEXAPersistent& O, System::Currency V) { Self(O).*M = V; };
  }
  template <class E>
  requires std::is_enum_v<E>
  void Add(const char* Name, E C::*M) {
    TPropInfo& P = New(Name, tkEnumeration);
    P.Identifiers = EnumIdentifiers(E{});
    P.GetOrd = [M](const TVEXAPersistent& O) { return static_cast<int32_t>(Self(O).*M); };
    P.SetOrd = [M](TVEXAPersistent& O, int32_t V) { Self(O).*M = static_cast<E>(V); };
  }
  template <class E>
  void Add(const char* Name, TVEXASet<E> C::*M) {
    TPropInfo& P = New(Name, tkSet);
    P.Identifiers = EnumIdentifiers(E{});
    P.GetOrd = [M](const TVEXAPersistent& O) { return static_cast<int32_t>((Self(O).*M).Bits); };
    P.SetOrd = [M](TVEXAPersistent& O, int32_t V) { (Self(O).*M).Bits = static_cast<uint32_t>(V); };
  }
  // 64-bit integers are a kind the writers do not support.
  void Add(const char* Name, int64_t C::*) { New(Name, tkInt64); }
  // An object property: a persistent object, a persistent list, or any other class (not stored).
  template <class T>
  void Add(const char* Name, std::unique_ptr<T> C::*M) {
    AddObject<T>(Name, [M](const TVEXAPersistent& O) { return (Self(O).*M).get(); });
  }
  template <class T>
  requires std::is_class_v<T>
  void Add(const char* Name, T* C::*M) {
    AddObject<T>(Name, [M](const TVEXAPersistent& O) { return Self(O).*M; });
  }
  // A persistent object or list held by value.
  template <class T>
  requires(std::is_base_of_v<TVEXAPersistent, T> ||
           std::is_base_of_v<IVEXAPersistentListEnumerator, T>) void Add(const char* Name, T C::*M) {
    AddObject<T>(Name, [M](const TVEXAPersistent& O) { return const_cast<T*>(&(Self(O).*M)); });
  }
  // A property of a kind that has no C++ member here (variant, record, method, ...).
  void AddKind(const char* Name, TTypeKind Kind) { New(Name, Kind); }

 private:
  static const C& Self(const TVEXAPersistent& O) { return static_cast<const C&>(O); }
  static C& Self(TVEXAPersistent& O) { return static_cast<C&>(O); }
  TPropInfo& New(const char* Name, TTypeKind Kind) {
    FOut.emplace_back();
    FOut.back().Name = Name;
    FOut.back().Kind = Kind;
    return FOut.back();
  }
  template <class T, class Getter>
  void AddObject(const char* Name, Getter G) {
    TPropInfo& P = New(Name, tkClass);
    if constexpr (std::is_base_of_v<TVEXAPersistent, T>)
      P.GetObject = [G](const TVEXAPersistent& O) -> TVEXAPersistent* { return G(O); };
    else
      P.GetObject = [](const TVEXAPersistent&) -> TVEXAPersistent* { return nullptr; };
    if constexpr (std::is_base_of_v<IVEXAPersistentListEnumerator, T>)
      P.GetList = [G](const TVEXAPersistent& O) -> IVEXAPersistentListEnumerator* { return G(O); };
    else
      P.GetList = [](const TVEXAPersistent&) -> IVEXAPersistentListEnumerator* { return nullptr; };
  }
  std::vector<TPropInfo>& FOut;
};

// Declares a persistent class's reflection; the class must define
//   static void Publish(TPublisher<Class>& P)
// listing its own stored properties in order.
#define VEXA_PERSISTENT_CLASS(Class, ParentClass)                           \
 public:                                                                    \
  static const ::VEXA::PersistentObjects::TClassInfo& StaticClassInfo() {   \
    static const ::VEXA::PersistentObjects::TClassInfo Info(                \
        #Class, &ParentClass::StaticClassInfo(),                            \
        [](std::vector<::VEXA::PersistentObjects::TPropInfo>& Out) {        \
          ::VEXA::PersistentObjects::TPublisher<Class> P(Out);              \
          Class::Publish(P);                                                \
        });                                                                 \
    return Info;                                                            \
  }                                                                         \
  const ::VEXA::PersistentObjects::TClassInfo& ClassInfo() const override { \
    return StaticClassInfo();                                               \
  }

// Base of every persistent object. Not reference counted: the creator owns it.
class TVEXAPersistent {
 public:
  TVEXAPersistent() = default;
  virtual ~TVEXAPersistent() = default;
  TVEXAPersistent(const TVEXAPersistent&) = delete;
  TVEXAPersistent& operator=(const TVEXAPersistent&) = delete;

  static const TClassInfo& StaticClassInfo();
  virtual const TClassInfo& ClassInfo() const { return StaticClassInfo(); }
  const std::string& ClassName() const { return ClassInfo().ClassName(); }
};

// An object shared between owners, so that an owner frees it only after the last user released it.
// Free() is the way to destroy it: before SafeToDestroy it fails the assertion
// "SafeToDestroy procedure has not been called yet - object should NOT be freed: <class name>"
// and the object stays alive (a C++ destructor cannot refuse, so the check sits in Free).
class TVEXAPersistentSafeToDestroy : public TVEXAPersistent {
 public:
  void SafeToDestroy() { FSafeToDestroy = true; }
  bool IsSafeToDestroy() const { return FSafeToDestroy; }
  void Free();
  static void Publish(TPublisher<TVEXAPersistentSafeToDestroy>&) {}
  VEXA_PERSISTENT_CLASS(TVEXAPersistentSafeToDestroy, TVEXAPersistent)

 protected:
  ~TVEXAPersistentSafeToDestroy() override = default;

 private:
  bool FSafeToDestroy = false;
};

// Raises "Value has not been defined (VEXA.PersistentObjects)".
void CheckFieldDefined(bool IsDefined);

// A nullable value that remembers whether it was ever set. Stores IsDefined, RawValue, RawIsNull.
template <class T>
class TVEXAPersistentField : public TVEXAPersistent, public IVEXAPersistentField {
 public:
  TVEXAPersistentField() : FRawValue{} {}
  virtual T DefaultValue() const { return T{}; }

  bool IsDefined() const { return FIsDefined; }
  bool RawIsNull() const { return FRawIsNull; }
  const T& RawValue() const { return FRawValue; }
  // Reading Value or IsNull of a field never set is a programming error.
  T Value() const {
    CheckFieldDefined(FIsDefined);
    return FRawValue;
  }
  void SetValue(const T& V) {
    FIsDefined = true;
    FRawIsNull = false;
    FRawValue = V;
  }
  bool IsNull() const {
    CheckFieldDefined(FIsDefined);
    return FRawIsNull;
  }
  void SetIsNull(bool V) override {
    FRawIsNull = V;
    FIsDefined = true;
  }

  static void Publish(TPublisher<TVEXAPersistentField>& P) {
    P.Add("IsDefined", &TVEXAPersistentField::FIsDefined);
    P.Add("RawValue", &TVEXAPersistentField::FRawValue);
    P.Add("RawIsNull", &TVEXAPersistentField::FRawIsNull);
  }
  static const TClassInfo& StaticClassInfo() {
    static const TClassInfo Info("TVEXAPersistentField", &TVEXAPersistent::StaticClassInfo(),
                                 [](std::vector<TPropInfo>& Out) {
                                   TPublisher<TVEXAPersistentField> P(Out);
                                   Publish(P);
                                 });
    return Info;
  }
  const TClassInfo& ClassInfo() const override { return StaticClassInfo(); }

 private:
  bool FIsDefined = false;
  bool FRawIsNull = true;
  T FRawValue;
};

class TVEXAPersistentStringField : public TVEXAPersistentField<std::string> {
 public:
  static void Publish(TPublisher<TVEXAPersistentStringField>&) {}
  VEXA_PERSISTENT_CLASS(TVEXAPersistentStringField, TVEXAPersistentField<std::string>)
};

class TVEXAPersistentIntegerField : public TVEXAPersistentField<int32_t> {
 public:
  // "" when null, else the decimal text.
  std::string AsString() const;
  static void Publish(TPublisher<TVEXAPersistentIntegerField>&) {}
  VEXA_PERSISTENT_CLASS(TVEXAPersistentIntegerField, TVEXAPersistentField<int32_t>)
};

class TVEXAPersistentDateTimeField : public TVEXAPersistentField<System::TDateTime> {
 public:
  // "" when null, else the value in the date-time format ("mm/dd/yyyy hh:nn").
  std::string AsString(const std::string& DateTimeFormat) const;
  // A null or empty variant (or empty text) sets IsNull; anything else is converted to a date-time.
  void SetAsVariant(const Variants::Variant& SomeVal);
  static void Publish(TPublisher<TVEXAPersistentDateTimeField>&) {}
  VEXA_PERSISTENT_CLASS(TVEXAPersistentDateTimeField, TVEXAPersistentField<System::TDateTime>)
};

class TVEXAPersistentCurrencyField : public TVEXAPersistentField<System::Currency> {
 public:
  // "" when null, else the amount as plain text (no currency sign, up to four decimals).
  std::string AsString() const;
  static void Publish(TPublisher<TVEXAPersistentCurrencyField>&) {}
  VEXA_PERSISTENT_CLASS(TVEXAPersistentCurrencyField, TVEXAPersistentField<System::Currency>)
};

class TVEXAPersistentBooleanField : public TVEXAPersistentField<bool> {
 public:
  static void Publish(TPublisher<TVEXAPersistentBooleanField>&) {}
  VEXA_PERSISTENT_CLASS(TVEXAPersistentBooleanField, TVEXAPersistentField<bool>)
};

// A multi-line text value.
class TVEXAPersistentStringEx : public TVEXAPersistent {
 public:
  std::string Value;
  static void Publish(TPublisher<TVEXAPersistentStringEx>& P) {
    P.Add("Value", &TVEXAPersistentStringEx::Value);
  }
  VEXA_PERSISTENT_CLASS(TVEXAPersistentStringEx, TVEXAPersistent)

  // Appends a line (CR LF between lines).
  void AddLine(const std::string& SomeVal);
  // AddLine(SomeVal) unless SomeVal is blank.
  void AddLineIfNotBlank(const std::string& SomeVal);
};

// An owning list of T that writers and readers can walk and grow.
template <class T>
class TVEXAPersistentList : public Classes::TObjectList<T>, public IVEXAPersistentListEnumerator {
 public:
  TVEXAPersistentList() : Classes::TObjectList<T>(true) {}
  virtual ~TVEXAPersistentList() = default;
  // Appends an existing element (the list takes it) and returns its index.
  int Add(T* Value) { return Classes::TObjectList<T>::Add(Value); }
  // Creates, appends and returns a new element.
  T* Add() {
    T* Item = new T();
    Classes::TObjectList<T>::Add(Item);
    return Item;
  }
  int GetCount() const override { return this->Count(); }
  TVEXAPersistent* GetItem(int Idx) const override { return this->Items(Idx); }
  TVEXAPersistent* AddNewItem() override { return Add(); }
};

class EVEXAPersistentObjectsUnsupportedPropertyKind : public SysUtils::Exception {
 public:
  using Exception::Exception;
  const char* ClassName() const noexcept override { return "EVEXAPersistentObjectsUnsupportedPropertyKind"; }
};

// ---- Writers ------------------------------------------------------------------------------------

class TVEXAPersistentWriter {
 public:
  TVEXAPersistentWriter() = default;
  virtual ~TVEXAPersistentWriter() = default;
  TVEXAPersistentWriter(const TVEXAPersistentWriter&) = delete;
  TVEXAPersistentWriter& operator=(const TVEXAPersistentWriter&) = delete;

 protected:
  // Prop is the property through which the object or value was reached, nullptr at the top.
  virtual void DoBeforeObjectWrite(const TVEXAPersistent& AObj, const TPropInfo* Prop) {}
  virtual void DoAfterObjectWrite(const TVEXAPersistent& AObj, const TPropInfo* Prop) {}
  virtual void WriteInteger(int32_t Value, const TPropInfo* Prop) = 0;
  virtual void WriteString(const std::string& Value, const TPropInfo* Prop) = 0;
  virtual void WriteFloat(double Value, const TPropInfo* Prop) = 0;
  // A currency property; by default written as its float.
  virtual void WriteCurrency(System::Currency Value, const TPropInfo* Prop) { WriteFloat(Value.ToDouble(), Prop); }

  void WriteObject(const TVEXAPersistent& AObj, const TPropInfo* Prop);
  void WriteObjectList(const IVEXAPersistentListEnumerator& AObjList);
  void WritePropertyClass(const TVEXAPersistent& AObj, const TPropInfo* Prop);

 public:
  // Raises "Unsupported property type: <kind>".
  [[noreturn]] static void Unsupported(TTypeKind Kind);
};

// Escape markers of the line-text form: a line break inside a value would end its line.
inline constexpr const char* CRLFEscape = "<!CRLF!>";
inline constexpr const char* CREscape = "<!CR!>";
inline constexpr const char* LFEscape = "<!LF!>";
// CR LF, a lone CR and a lone LF become their markers; a value already holding a marker is refused.
std::string EscapeLineBreaks(const std::string& Value);
std::string UnescapeLineBreaks(const std::string& Value);
// Fixed-point text rounded to 15 significant digits with 18 decimals ("1.500000000000000000"),
// exponent form beyond 15 integer digits; "NAN", "INF", "-INF" for the special values.
std::string PersistentFloatToText(double Value);
double PersistentTextToFloat(const std::string& Text);
// Amounts in the text form: every digit, so the whole currency range reads back.
std::string PersistentCurrencyToText(System::Currency Value);
bool TryPersistentTextToCurrency(const std::string& Text, System::Currency& Value);

// The line-text form: one value per line, lines joined by CR LF, no line break after the last.
class TVEXAPersistentWriterString : public TVEXAPersistentWriter {
 public:
  std::string WriteObjectToString(const TVEXAPersistent& AObj);
  std::string WriteObjectToString(const IVEXAPersistentListEnumerator& AObjList);

 protected:
  void WriteInteger(int32_t Value, const TPropInfo* Prop) override;
  void WriteString(const std::string& Value, const TPropInfo* Prop) override;
  void WriteFloat(double Value, const TPropInfo* Prop) override;
  void WriteCurrency(System::Currency Value, const TPropInfo* Prop) override;
  std::string InternalWriteObjectToString(const std::function<void()>& Step);
  Classes::TStringList* FStrList = nullptr;  // only during a call
};

// An indented dump for traces, with BEGIN/END lines around every object and property names.
class TVEXAPersistentWriterDiagnostic : public TVEXAPersistentWriterString {
 public:
  static std::string SingleCall(const TVEXAPersistent& AObj);
  static std::string SingleCall(const IVEXAPersistentListEnumerator& AObjList);

 protected:
  void DoBeforeObjectWrite(const TVEXAPersistent& AObj, const TPropInfo* Prop) override;
  void DoAfterObjectWrite(const TVEXAPersistent& AObj, const TPropInfo* Prop) override;
  void WriteInteger(int32_t Value, const TPropInfo* Prop) override;
  void WriteString(const std::string& Value, const TPropInfo* Prop) override;
  void WriteFloat(double Value, const TPropInfo* Prop) override;
  void WriteCurrency(System::Currency Value, const TPropInfo* Prop) override;

 private:
  void AddLine(const std::string& Text, const TPropInfo* Prop);
  int FIndent = 0;
};

// The binary form; see the byte layout at its encoder in the unit's source.
class TVEXAPersistentWriterBinary : public TVEXAPersistentWriter {
 public:
  // Appends at the stream's position; with ResetPositionOfStream the position is 0 afterwards.
  void WriteObjectToStream(const TVEXAPersistent& AObj, Classes::TStream* Stream, bool ResetPositionOfStream);
  void WriteObjectToStream(const IVEXAPersistentListEnumerator& AObjList, Classes::TStream* Stream,
                           bool ResetPositionOfStream);
  static void SingleCall(const TVEXAPersistent& AObj, Classes::TStream* Stream, bool ResetPositionOfStream);
  static void SingleCall(const IVEXAPersistentListEnumerator& AObjList, Classes::TStream* Stream,
                         bool ResetPositionOfStream);

 protected:
  void WriteInteger(int32_t Value, const TPropInfo* Prop) override;
  void WriteString(const std::string& Value, const TPropInfo* Prop) override;
  void WriteFloat(double Value, const TPropInfo* Prop) override;

 private:
  void InternalWrite(Classes::TStream* Stream, bool ResetPositionOfStream, const std::function<void()>& Step);
  std::string FBuffer;  // values of the running call, flushed to FStream in 1024-byte blocks
  Classes::TStream* FStream = nullptr;
};

// ---- Readers ------------------------------------------------------------------------------------

class TVEXAPersistentReader {
 public:
  TVEXAPersistentReader() = default;
  virtual ~TVEXAPersistentReader() = default;
  TVEXAPersistentReader(const TVEXAPersistentReader&) = delete;
  TVEXAPersistentReader& operator=(const TVEXAPersistentReader&) = delete;

 protected:
  virtual int32_t ReadInteger() = 0;
  virtual std::string ReadString() = 0;
  virtual double ReadFloat() = 0;
  virtual System::Currency ReadCurrency() { return System::Currency::FromDouble(ReadFloat()); }
  // Assigns the next values into AObj, its sub-objects and its lists (new elements are appended).
  void DoObjectRead(TVEXAPersistent& AObj);
  void DoListRead(IVEXAPersistentListEnumerator& AObjList);
  [[noreturn]] static void Unsupported(TTypeKind Kind);
};

// Reads the line-text form. Running out of lines raises the string list's index error, a bad
// number EConvertError, an unknown enumeration identifier EConvertError "Invalid property element: <id>".
class TVEXAPersistentReaderString : public TVEXAPersistentReader {
 public:
  void ReadObjectFromString(const std::string& Data, TVEXAPersistent& AObj);
  void ReadObjectFromString(const std::string& Data, IVEXAPersistentListEnumerator& AObjList);
  // Every CR LF, lone CR and lone LF separates two lines; an empty text is one empty line.
  static void SplitLines(const std::string& Data, Classes::TStringList& Lines);

 protected:
  int32_t ReadInteger() override;
  std::string ReadString() override;
  double ReadFloat() override;
  System::Currency ReadCurrency() override;

 private:
  const std::string& NextLine();
  Classes::TStringList FStrList;
  int FCurrIdx = 0;
};

// Reads the binary form from the stream's current position. Truncated or malformed input raises
// SysUtils::EReadError.
class TVEXAPersistentReaderBinary : public TVEXAPersistentReader {
 public:
  void ReadObjectFromStream(Classes::TStream* Stream, TVEXAPersistent& AObj);
  void ReadObjectFromStream(Classes::TStream* Stream, IVEXAPersistentListEnumerator& AObjList);
  static void SingleCall(Classes::TStream* Stream, TVEXAPersistent& AObj);
  static void SingleCall(Classes::TStream* Stream, IVEXAPersistentListEnumerator& AObjList);

 protected:
  int32_t ReadInteger() override;
  std::string ReadString() override;
  double ReadFloat() override;

 private:
  uint8_t ReadTag();
  Classes::TStream* FStream = nullptr;
};

}  // namespace VEXA::PersistentObjects
