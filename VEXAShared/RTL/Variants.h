#pragma once
// A value of one of the runtime's variant types: the field values of datasets and the arguments
// of late-bound calls.
//
// A default Variant is Unassigned (empty); Null() is the database null. Conversions that make no
// sense raise SysUtils::EVariantError "Could not convert variant of type (<from>) into type (<to>)",
// with the runtime's type names: Empty, Null, Integer, Int64, Double, Currency, Date, Boolean,
// String, Array Byte. Unassigned converts to 0, "" and false; Null converts to nothing (VarToStr
// gives "" for it).

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "VEXAShared/RTL/SysUtils.h"
#include "VEXAShared/RTL/System.h"

namespace Variants {

enum TVarType {
  varEmpty,
  varNull,
  varInteger,
  varInt64,
  varDouble,
  varCurrency,
  varDate,
  varBoolean,
  varString,
  varBytes
};

class Variant {
 public:
  Variant() = default;
  Variant(int Value) : FType(varInteger), FInt(Value) {}
  Variant(int64_t Value) : FType(varInt64), FInt(Value) {}
  Variant(double Value) : FType(varDouble), FFloat(Value) {}
  Variant(System::Currency Value) : FType(varCurrency), FCurrency(Value) {}
  Variant(bool Value) : FType(varBoolean), FInt(Value ? 1 : 0) {}
  Variant(std::string Value) : FType(varString), FString(std::move(Value)) {}
  Variant(std::string_view Value) : FType(varString), FString(Value) {}
  Variant(const char* Value) : FType(varString), FString(Value ? Value : "") {}
  Variant(std::vector<uint8_t> Value) : FType(varBytes), FBytes(std::move(Value)) {}
  // TDateTime is a double, so a date needs its own constructor.
  static Variant FromDateTime(System::TDateTime Value);
  static Variant Null();
  static Variant Unassigned() { return Variant(); }

  TVarType VarType() const { return FType; }
  bool IsNull() const { return FType == varNull; }
  bool IsEmpty() const { return FType == varEmpty; }
  // Null or Unassigned.
  bool IsClear() const { return FType == varNull || FType == varEmpty; }
  bool IsNumeric() const;

  // Integer conversions round a fraction half to even and raise EVariantError "Variant overflow"
  // when the value does not fit. Strings are read with StrToInt/StrToFloat/StrToDateTime rules.
  int AsInteger() const;
  int64_t AsInt64() const;
  double AsFloat() const;
  System::Currency AsCurrency() const;
  System::TDateTime AsDateTime() const;
  // Numbers: non-zero is true. Strings: "True"/"False" in any case, or a number.
  bool AsBoolean() const;
  // Integer and Int64 in decimal, Double by FloatToStr, Currency by CurrToStr, Date by
  // DateTimeToStr, Boolean "True"/"False", bytes as they are.
  std::string AsString() const;
  std::vector<uint8_t> AsBytes() const;

  // Same type and value; numbers of different types compare by value; Null equals Null.
  friend bool operator==(const Variant& A, const Variant& B);

 private:
  [[noreturn]] void CannotConvert(TVarType To) const;
  int64_t ToInt64(TVarType Target) const;

  TVarType FType = varEmpty;
  int64_t FInt = 0;
  double FFloat = 0;
  System::Currency FCurrency;
  std::string FString;
  std::vector<uint8_t> FBytes;
};

inline Variant Null() {
  return Variant::Null();
}
inline Variant Unassigned() {
  return Variant();
}
inline bool VarIsNull(const Variant& V) {
  return V.IsNull();
}
inline bool VarIsEmpty(const Variant& V) {
  return V.IsEmpty();
}
inline bool VarIsClear(const Variant& V) {
  return V.IsClear();
}
inline TVarType VarType(const Variant& V) {
  return V.VarType();
}
// "Integer", "Null", "Array Byte", ...
const char* VarTypeName(TVarType Type);
// "" for Null and Unassigned, AsString otherwise.
std::string VarToStr(const Variant& V);
std::string VarToStrDef(const Variant& V, std::string_view Default);

}  // namespace Variants
