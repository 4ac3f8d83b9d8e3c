/*
 * Converts a Variant between its tagged kinds and compares two variants. Each As* accessor
 * switches on FType and reads the matching field (FInt, FFloat, FCurrency, FString or FBytes),
 * gives a neutral value for Empty, and raises EVariantError through CannotConvert for kinds it has
 * no rule for, Null among them. The range checks here raise EVariantError "Variant overflow"
 * rather than the EOverflow of Currency.
 */
#include "VEXAShared/RTL/Variants.h"

#include <cmath>
#include <limits>

#include <fmt/format.h>

namespace Variants {

namespace {

[[noreturn]] void RaiseOverflow() {
  throw SysUtils::EVariantError("Variant overflow");
}

int64_t RoundToInt64(double Value) {
  // The upper bound is exclusive because 2^63 itself does not fit int64; nearbyint rounds in the
  // current floating mode, half to even by default, so 2.5 gives 2.
  if (!std::isfinite(Value) || Value >= 9223372036854775808.0 || Value < -9223372036854775808.0)
    RaiseOverflow();
  return static_cast<int64_t>(std::nearbyint(Value));
}

}  // namespace

const char* VarTypeName(TVarType Type) {
  switch (Type) {
    case varEmpty:
      return "Empty";
    case varNull:
      return "Null";
    case varInteger:
      return "Integer";
    case varInt64:
      return "Int64";
    case varDouble:
      return "Double";
    case varCurrency:
      return "Currency";
    case varDate:
      return "Date";
    case varBoolean:
      return "Boolean";
    case varString:
      return "String";
    case varBytes:
      return "Array Byte";
  }
  return "Unknown";
}

Variant Variant::FromDateTime(System::TDateTime Value) {
  Variant V;
  V.FType = varDate;
  V.FFloat = Value;
  return V;
}

Variant Variant::Null() {
  Variant V;
  V.FType = varNull;
  return V;
}

bool Variant::IsNumeric() const {
  return FType == varInteger || FType == varInt64 || FType == varDouble || FType == varCurrency;
}

// Always throws; the message names the source kind and the requested one, such as "(String) into
// type (Integer)".
void Variant::CannotConvert(TVarType To) const {
  throw SysUtils::EVariantError(fmt::format("Could not convert variant of type ({}) into type ({})",
                                            VarTypeName(FType), VarTypeName(To)));
}

int64_t Variant::AsInt64() const {
  return ToInt64(varInt64);
}

// Target only names the requested kind in the error message, so AsInteger reports Integer while
// sharing this path.
int64_t Variant::ToInt64(TVarType Target) const {
  switch (FType) {
    case varEmpty:
      return 0;
    case varInteger:
    case varInt64:
    case varBoolean:
      return FType == varBoolean ? -FInt : FInt;  // True is -1 as in the runtime
    case varDouble:
    case varDate:
      return RoundToInt64(FFloat);
    case varCurrency: {
      // Half to even on the exact value.
      int64_t Raw = FCurrency.Raw();
      // Q truncates toward zero and R keeps the sign of Raw; a tie moves Q only when it is odd:
      // raw 25000 (2.5) gives 2, 35000 gives 4, -35000 gives -4.
      int64_t Q = Raw / System::Currency::Scale, R = Raw % System::Currency::Scale;
      int64_t Twice = (R < 0 ? -R : R) * 2;
      if (Twice > System::Currency::Scale || (Twice == System::Currency::Scale && Q % 2 != 0))
        Q += Raw < 0 ? -1 : 1;
      return Q;
    }
    case varString: {
      int64_t I;
      // Integer text is tried first so large Int64 values keep every digit; only then a float
      // reading, rounded like a Double, so "2.5" gives 2 and "1E3" gives 1000.
      if (SysUtils::TryStrToInt64(SysUtils::Trim(FString), I)) return I;
      double D;
      if (SysUtils::TryStrToFloat(FString, D)) return RoundToInt64(D);
      CannotConvert(Target);
    }
    default:
      CannotConvert(Target);
  }
}

int Variant::AsInteger() const {
  int64_t V = ToInt64(varInteger);
  // Values that fit Int64 but not 32 bits raise "Variant overflow" rather than being truncated.
  if (V < std::numeric_limits<int>::min() || V > std::numeric_limits<int>::max()) RaiseOverflow();
  return static_cast<int>(V);
}

double Variant::AsFloat() const {
  switch (FType) {
    case varEmpty:
      return 0;
    case varInteger:
    case varInt64:
      return static_cast<double>(FInt);
    case varBoolean:
      return FInt ? -1.0 : 0.0;
    case varDouble:
    case varDate:
      return FFloat;
    case varCurrency:
      return FCurrency.ToDouble();
    case varString: {
      double D;
      if (SysUtils::TryStrToFloat(FString, D)) return D;
      CannotConvert(varDouble);
    }
    default:
      CannotConvert(varDouble);
  }
}

System::Currency Variant::AsCurrency() const {
  switch (FType) {
    case varEmpty:
      return System::Currency();
    case varInteger:
    case varInt64:
      return System::Currency(FInt);
    case varBoolean:
      return System::Currency(FInt ? -1 : 0);
    case varCurrency:
      return FCurrency;
    case varDouble:
    case varDate:
      // The EOverflow of FromDouble for NaN, infinity or out-of-range values is rethrown as
      // EVariantError, so callers see one exception kind.
      try {
        return System::Currency::FromDouble(FFloat);
      } catch (const SysUtils::EOverflow&) {
        RaiseOverflow();
      }
    case varString: {
      System::Currency C;
      // TryStrToCurr rounds half to even to four decimals, so "0.00005" becomes 0.
      if (SysUtils::TryStrToCurr(FString, C)) return C;
      CannotConvert(varCurrency);
    }
    default:
      CannotConvert(varCurrency);
  }
}

System::TDateTime Variant::AsDateTime() const {
  switch (FType) {
    case varEmpty:
      return 0;
    case varInteger:
    case varInt64:
      return static_cast<double>(FInt);
    case varDouble:
    case varDate:
      return FFloat;
    case varCurrency:
      return FCurrency.ToDouble();
    case varString: {
      System::TDateTime D;
      if (SysUtils::TryStrToDateTime(FString, D)) return D;
      CannotConvert(varDate);
    }
    // Boolean has no case here, so it raises, unlike in the other numeric accessors.
    default:
      CannotConvert(varDate);
  }
}

bool Variant::AsBoolean() const {
  switch (FType) {
    case varEmpty:
      return false;
    case varInteger:
    case varInt64:
    case varBoolean:
      return FInt != 0;
    case varDouble:
    case varDate:
      return FFloat != 0;
    case varCurrency:
      return FCurrency.Raw() != 0;
    case varString: {
      // Only "True" and "False" in any ASCII case after trimming, or a number, are accepted: "
      // false " is false, "0.0" is false, "yes" raises.
      std::string T = SysUtils::Trim(FString);
      if (SysUtils::SameText(T, "True")) return true;
      if (SysUtils::SameText(T, "False")) return false;
      double D;
      if (SysUtils::TryStrToFloat(T, D)) return D != 0;
      CannotConvert(varBoolean);
    }
    default:
      CannotConvert(varBoolean);
  }
}

std::string Variant::AsString() const {
  switch (FType) {
    case varEmpty:
      return std::string();
    case varInteger:
    case varInt64:
      return std::to_string(FInt);
    case varBoolean:
      return FInt ? "True" : "False";
    case varDouble:
      return SysUtils::FloatToStr(FFloat);
    case varDate:
      // Formatted with the process-wide FormatSettings, so the text depends on how that was set
      // up.
      return SysUtils::DateTimeToStr(FFloat);
    case varCurrency:
      return SysUtils::CurrToStr(FCurrency);
    case varString:
      return FString;
    case varBytes:
      return std::string(FBytes.begin(), FBytes.end());
    default:
      CannotConvert(varString);
  }
}

std::vector<uint8_t> Variant::AsBytes() const {
  switch (FType) {
    case varEmpty:
      return {};
    case varBytes:
      return FBytes;
    case varString:
      return std::vector<uint8_t>(FString.begin(), FString.end());
    default:
      CannotConvert(varBytes);
  }
}

bool operator==(const Variant& A, const Variant& B) {
  // Mixed numeric kinds compare by value instead of failing the type test below. Currency against
  // Integer or Int64 compares as Currency, so 3 equals 3.0000 exactly; two integer kinds compare
  // FInt; any pair with a Double, Currency against Double included, compares as doubles. Boolean
  // and Date are not numeric, so Integer 1 never equals a Boolean or Date.
  if (A.IsNumeric() && B.IsNumeric() && A.FType != B.FType) {
    if (A.FType == varCurrency || B.FType == varCurrency) {
      if ((A.FType == varCurrency || A.FType == varInteger || A.FType == varInt64) &&
          (B.FType == varCurrency || B.FType == varInteger || B.FType == varInt64))
        return A.AsCurrency() == B.AsCurrency();
    }
    if (A.FType != varDouble && B.FType != varDouble && A.FType != varCurrency && B.FType != varCurrency)
      return A.FInt == B.FInt;
    return A.AsFloat() == B.AsFloat();
  }
  if (A.FType != B.FType) return false;
  switch (A.FType) {
    case varEmpty:
    case varNull:
      return true;
    case varInteger:
    case varInt64:
    case varBoolean:
      return A.FInt == B.FInt;
    case varDouble:
    case varDate:
      return A.FFloat == B.FFloat;
    case varCurrency:
      return A.FCurrency == B.FCurrency;
    case varString:
      return A.FString == B.FString;
    case varBytes:
      return A.FBytes == B.FBytes;
  }
  return false;
}

std::string VarToStr(const Variant& V) {
  // When IsClear holds nothing is converted and no conversion error can be raised; otherwise the
  // rules and errors of AsString apply.
  return V.IsClear() ? std::string() : V.AsString();
}

std::string VarToStrDef(const Variant& V, std::string_view Default) {
  return V.IsClear() ? std::string(Default) : V.AsString();
}

}  // namespace Variants
