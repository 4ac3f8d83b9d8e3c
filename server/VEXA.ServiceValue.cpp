/*
 * Holds and converts the tagged service values: each TValue carries a kind and keeps its payload
 * in one of three places, a scalar union (boolean, integer, scaled currency, float or date-time
 * days), a text (string, bytes, JSON), or a shared composite (array items or record fields). The
 * factory functions set the kind and fill the matching place; the As* readers accept a fixed set
 * of source kinds and raise EVariantError through CannotConvert for any other. Date-times are days
 * on a scale with 1899-12-30 as day 0, and the calendar helpers at the end convert between that
 * scale, civil dates and ISO or US date texts.
 */
#include "server/VEXA.ServiceValue.h"

#include "VEXAShared/RTL/SysUtils.h"

#include <fmt/format.h>

#include <charconv>
#include <cmath>

namespace VEXA::ServiceValue {

// One composite type serves both kinds: arrays fill only Items, records fill only Fields.
struct TValue::TComposite {
  std::vector<TValue> Items;
  std::vector<TNamedValue> Fields;
};

// Only used to name kinds in conversion errors; "Unknown" covers a value outside the enumeration.
const char* ValueKindName(TValueKind Kind) {
  switch (Kind) {
    case TValueKind::vkNull:
      return "Null";
    case TValueKind::vkBoolean:
      return "Boolean";
    case TValueKind::vkInteger:
      return "Integer";
    case TValueKind::vkFloat:
      return "Float";
    case TValueKind::vkCurrency:
      return "Currency";
    case TValueKind::vkDateTime:
      return "DateTime";
    case TValueKind::vkString:
      return "String";
    case TValueKind::vkBytes:
      return "Bytes";
    case TValueKind::vkArray:
      return "Array";
    case TValueKind::vkRecord:
      return "Record";
    case TValueKind::vkJson:
      return "Json";
  }
  return "Unknown";
}

// Scaled holds the amount times 10000, as AsFloat and AsString read it: 125000 is 12.5.
TValue TValue::Currency(std::int64_t Scaled) {
  TValue V;
  V.FKind = TValueKind::vkCurrency;
  V.FScalar.I = Scaled;
  return V;
}

TValue TValue::DateTime(double Days) {
  TValue V;
  V.FKind = TValueKind::vkDateTime;
  V.FScalar.F = Days;
  return V;
}

TValue TValue::Bytes(std::string Data) {
  TValue V;
  V.FKind = TValueKind::vkBytes;
  V.FText = std::move(Data);
  return V;
}

TValue TValue::Json(std::string Text) {
  TValue V;
  V.FKind = TValueKind::vkJson;
  V.FText = std::move(Text);
  return V;
}

TValue TValue::Array(std::vector<TValue> Items) {
  TValue V;
  V.FKind = TValueKind::vkArray;
  auto C = std::make_shared<TComposite>();
  C->Items = std::move(Items);
  V.FComposite = std::move(C);
  return V;
}

TValue TValue::Record(std::vector<TNamedValue> Fields) {
  TValue V;
  V.FKind = TValueKind::vkRecord;
  auto C = std::make_shared<TComposite>();
  C->Fields = std::move(Fields);
  V.FComposite = std::move(C);
  return V;
}

[[noreturn]] static void CannotConvert(TValueKind From, const char* To) {
  throw SysUtils::EVariantError(
      fmt::format("Could not convert variant of type ({}) into type ({})", ValueKindName(From), To));
}

// Trims spaces only (not tabs), then drops one leading '+' because from_chars does not take it;
// the whole rest must parse, so " +42 " gives 42 and "42x" or "" fail.
static bool ParseInt64(std::string_view S, std::int64_t& V) {
  while (!S.empty() && S.front() == ' ') S.remove_prefix(1);
  while (!S.empty() && S.back() == ' ') S.remove_suffix(1);
  if (!S.empty() && S.front() == '+') S.remove_prefix(1);
  auto [P, Ec] = std::from_chars(S.data(), S.data() + S.size(), V);
  return Ec == std::errc() && P == S.data() + S.size() && !S.empty();
}

// Same trimming as ParseInt64 but without the '+' step, so "+1.5" is refused here.
static bool ParseDouble(std::string_view S, double& V) {
  while (!S.empty() && S.front() == ' ') S.remove_prefix(1);
  while (!S.empty() && S.back() == ' ') S.remove_suffix(1);
  auto [P, Ec] = std::from_chars(S.data(), S.data() + S.size(), V);
  return Ec == std::errc() && P == S.data() + S.size() && !S.empty();
}

bool TValue::AsBoolean() const {
  switch (FKind) {
    case TValueKind::vkBoolean:
      return FScalar.B;
    case TValueKind::vkInteger:
    case TValueKind::vkCurrency:
      return FScalar.I != 0;
    case TValueKind::vkFloat:
      return FScalar.F != 0;
    // Only these exact spellings are accepted; any other text falls through to the conversion
    // error.
    case TValueKind::vkString:
      if (FText == "T" || FText == "t" || FText == "true" || FText == "True" || FText == "TRUE" ||
          FText == "1")
        return true;
      if (FText == "F" || FText == "f" || FText == "false" || FText == "False" || FText == "FALSE" ||
          FText == "0")
        return false;
      break;
    default:
      break;
  }
  CannotConvert(FKind, "Boolean");
}

std::int64_t TValue::AsInteger() const {
  switch (FKind) {
    case TValueKind::vkBoolean:
      return FScalar.B ? 1 : 0;
    case TValueKind::vkInteger:
      return FScalar.I;
    case TValueKind::vkCurrency:
      // Rounds half away from zero: 25000 (2.5) gives 3, -25000 gives -3.
      return static_cast<std::int64_t>(std::llround(FScalar.I / 10000.0));
    case TValueKind::vkFloat:
    case TValueKind::vkDateTime:
      // The 9.2e18 bound keeps llround inside the int64 range; NaN, infinities and larger values
      // raise instead.
      if (std::isfinite(FScalar.F) && std::fabs(FScalar.F) < 9.2e18) return std::llround(FScalar.F);
      break;
    case TValueKind::vkString: {
      std::int64_t V;
      if (ParseInt64(FText, V)) return V;
      break;
    }
    default:
      break;
  }
  CannotConvert(FKind, "Int64");
}

double TValue::AsFloat() const {
  switch (FKind) {
    case TValueKind::vkBoolean:
      return FScalar.B ? 1 : 0;
    case TValueKind::vkInteger:
      return static_cast<double>(FScalar.I);
    case TValueKind::vkCurrency:
      return FScalar.I / 10000.0;
    case TValueKind::vkFloat:
    case TValueKind::vkDateTime:
      return FScalar.F;
    case TValueKind::vkString: {
      double V;
      if (ParseDouble(FText, V)) return V;
      break;
    }
    default:
      break;
  }
  CannotConvert(FKind, "Double");
}

std::int64_t TValue::AsCurrencyScaled() const {
  if (FKind == TValueKind::vkCurrency) return FScalar.I;
  // Integers are scaled exactly, without passing through double.
  if (FKind == TValueKind::vkInteger) return FScalar.I * 10000;
  double F = AsFloat();
  // Anything above 9.2e14 would leave the int64 range once multiplied by 10000. Example: 1.23456
  // becomes 12345.6 and rounds to 12346.
  if (!std::isfinite(F) || std::fabs(F) > 9.2e14) CannotConvert(FKind, "Currency");
  return std::llround(F * 10000.0);
}

double TValue::AsDateTime() const {
  switch (FKind) {
    case TValueKind::vkDateTime:
    case TValueKind::vkFloat:
      return FScalar.F;
    case TValueKind::vkInteger:
      return static_cast<double>(FScalar.I);
    case TValueKind::vkString: {
      double D;
      // The ISO form is tried first, then M/D/YYYY.
      if (TryISOToDateTime(FText, D) || TryUSDateToDateTime(FText, D)) return D;
      break;
    }
    default:
      break;
  }
  CannotConvert(FKind, "Date");
}

std::string TValue::AsString() const {
  switch (FKind) {
    case TValueKind::vkNull:
      return {};
    case TValueKind::vkBoolean:
      return FScalar.B ? "True" : "False";
    case TValueKind::vkInteger:
      return std::to_string(FScalar.I);
    case TValueKind::vkCurrency: {
      std::int64_t A = FScalar.I < 0 ? -FScalar.I : FScalar.I;
      // Always four decimals first, then trailing zeros and a bare point are cut: 125000 gives
      // "12.5000" then "12.5", 30000 gives "3", -12345 gives "-1.2345".
      std::string S = fmt::format("{}{}.{:04}", FScalar.I < 0 ? "-" : "", A / 10000, A % 10000);
      while (S.back() == '0') S.pop_back();
      if (S.back() == '.') S.pop_back();
      return S;
    }
    case TValueKind::vkFloat:
      return fmt::format("{}", FScalar.F);
    case TValueKind::vkDateTime:
      // Empty for date-times outside the range DateTimeToISO accepts.
      return DateTimeToISO(FScalar.F);
    case TValueKind::vkString:
    case TValueKind::vkBytes:
      return FText;
    default:
      break;
  }
  CannotConvert(FKind, "String");
}

const std::vector<TValue>& TValue::Items() const {
  if (FKind != TValueKind::vkArray) CannotConvert(FKind, "Array");
  return FComposite->Items;
}

const std::vector<TNamedValue>& TValue::Fields() const {
  if (FKind != TValueKind::vkRecord) CannotConvert(FKind, "Record");
  return FComposite->Fields;
}

// Linear search; with repeated names the first field wins, and any non-record gives nullptr rather
// than an error.
const TValue* TValue::Field(std::string_view Name) const {
  if (FKind != TValueKind::vkRecord) return nullptr;
  for (const auto& F : FComposite->Fields)
    if (F.Name == Name) return &F.Value;
  return nullptr;
}

bool TValue::operator==(const TValue& Other) const {
  // Kinds must match, so Integer 1 is not equal to Float 1.0; floats compare with ==, so a NaN
  // never equals itself.
  if (FKind != Other.FKind) return false;
  switch (FKind) {
    case TValueKind::vkNull:
      return true;
    case TValueKind::vkBoolean:
      return FScalar.B == Other.FScalar.B;
    case TValueKind::vkInteger:
    case TValueKind::vkCurrency:
      return FScalar.I == Other.FScalar.I;
    case TValueKind::vkFloat:
    case TValueKind::vkDateTime:
      return FScalar.F == Other.FScalar.F;
    case TValueKind::vkString:
    case TValueKind::vkBytes:
    case TValueKind::vkJson:
      return FText == Other.FText;
    case TValueKind::vkArray:
      return FComposite->Items == Other.FComposite->Items;
    case TValueKind::vkRecord:
      return FComposite->Fields == Other.FComposite->Fields;
  }
  return false;
}

// Civil calendar <-> day number (proleptic Gregorian), counted from 1970-01-01.
static std::int64_t DaysFromCivil(std::int64_t Y, unsigned M, unsigned D) {
  // Shifts the year to begin in March so the leap day falls at its end. Example 1970-01-01:
  // Y=1969, Era=4, Yoe=369, Doy=306, Doe=135080, and 4*146097+135080-719468 = 0.
  Y -= M <= 2;
  const std::int64_t Era = (Y >= 0 ? Y : Y - 399) / 400;
  const unsigned Yoe = static_cast<unsigned>(Y - Era * 400);
  const unsigned Doy = (153 * (M + (M > 2 ? -3 : 9)) + 2) / 5 + D - 1;
  const unsigned Doe = Yoe * 365 + Yoe / 4 - Yoe / 100 + Doy;
  return Era * 146097 + static_cast<std::int64_t>(Doe) - 719468;
}

static void CivilFromDays(std::int64_t Z, int& Y, int& M, int& D) {
  Z += 719468;
  // Floor division for negative day numbers, so each era is a whole 400-year cycle of 146097 days.
  const std::int64_t Era = (Z >= 0 ? Z : Z - 146096) / 146097;
  const unsigned Doe = static_cast<unsigned>(Z - Era * 146097);
  const unsigned Yoe = (Doe - Doe / 1460 + Doe / 36524 - Doe / 146096) / 365;
  const unsigned Doy = Doe - (365 * Yoe + Yoe / 4 - Yoe / 100);
  const unsigned Mp = (5 * Doy + 2) / 153;
  D = static_cast<int>(Doy - (153 * Mp + 2) / 5 + 1);
  M = static_cast<int>(Mp < 10 ? Mp + 3 : Mp - 9);
  Y = static_cast<int>(static_cast<std::int64_t>(Yoe) + Era * 400 + (M <= 2));
}

// 1899-12-30 is day 0 of the date-time scale; 1970-01-01 is day 25569.
static constexpr std::int64_t kUnixEpochDays = 25569;

static bool ValidDate(int Y, int M, int D) {
  static const int Len[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // Years outside 1..9999 are refused, which keeps every parsed date within four digits.
  if (Y < 1 || Y > 9999 || M < 1 || M > 12 || D < 1) return false;
  bool Leap = (Y % 4 == 0 && Y % 100 != 0) || Y % 400 == 0;
  return D <= Len[M - 1] + ((M == 2 && Leap) ? 1 : 0);
}

double EncodeDateTime(int Year, int Month, int Day, int Hour, int Minute, int Second, int MilliSecond) {
  double Days = static_cast<double>(
      DaysFromCivil(Year, static_cast<unsigned>(Month), static_cast<unsigned>(Day)) + kUnixEpochDays);
  // Milliseconds of the day as a fraction: 12:00 is 43200000/86400000 = 0.5, so 1970-01-01 12:00
  // encodes as 25569.5.
  double Frac = (Hour * 3600000.0 + Minute * 60000.0 + Second * 1000.0 + MilliSecond) / 86400000.0;
  // Before day 0 the fraction counts away from zero, as in the product's date-time scale.
  return Days >= 0 ? Days + Frac : Days - Frac;
}

void DecodeDate(double Days, int& Year, int& Month, int& Day) {
  // Truncates toward zero to match EncodeDateTime's sign rule: -1.25 is day -1, the day before day
  // 0, at 06:00.
  CivilFromDays(static_cast<std::int64_t>(std::trunc(Days)) - kUnixEpochDays, Year, Month, Day);
}

std::string DateTimeToISO(double Days) {
  // Non-finite values and those beyond 3e6 days give an empty text instead of a date.
  if (!std::isfinite(Days) || std::fabs(Days) > 3.0e6) return {};
  double Whole = std::trunc(Days);
  std::int64_t Ms = std::llround(std::fabs(Days - Whole) * 86400000.0);
  // Rounding can reach a full day (a fraction of 0.9999999999 rounds to 86400000 ms); the carry
  // moves one day away from zero and restarts at midnight.
  if (Ms >= 86400000) {
    Ms -= 86400000;
    Whole += Days >= 0 ? 1 : -1;
  }
  int Y, M, D;
  DecodeDate(Whole, Y, M, D);
  int H = static_cast<int>(Ms / 3600000), N = static_cast<int>(Ms / 60000 % 60),
      S = static_cast<int>(Ms / 1000 % 60), Z = static_cast<int>(Ms % 1000);
  // Milliseconds are written only when not zero: 25569.5 gives "1970-01-01 12:00:00".
  if (Z) return fmt::format("{:04}-{:02}-{:02} {:02}:{:02}:{:02}.{:03}", Y, M, D, H, N, S, Z);
  return fmt::format("{:04}-{:02}-{:02} {:02}:{:02}:{:02}", Y, M, D, H, N, S);
}

// Reads exactly Count digits with no sign; false when the text is too short or any character is
// not a digit.
static bool Digits(std::string_view S, std::size_t Pos, std::size_t Count, int& V) {
  if (Pos + Count > S.size()) return false;
  V = 0;
  for (std::size_t I = Pos; I < Pos + Count; ++I) {
    if (S[I] < '0' || S[I] > '9') return false;
    V = V * 10 + (S[I] - '0');
  }
  return true;
}

// Accepts "YYYY-MM-DD", optionally followed by a space or 'T' and "HH:MM", then ":SS", then '.'
// with 1 to 6 digits; no zone suffix is accepted.
bool TryISOToDateTime(std::string_view T, double& Days) {
  int Y, M, D, H = 0, N = 0, S = 0, Z = 0;
  if (!Digits(T, 0, 4, Y) || T.size() < 10 || T[4] != '-' || !Digits(T, 5, 2, M) || T[7] != '-' ||
      !Digits(T, 8, 2, D))
    return false;
  if (!ValidDate(Y, M, D)) return false;
  std::size_t P = 10;
  if (P < T.size()) {
    if (T[P] != ' ' && T[P] != 'T') return false;
    if (!Digits(T, P + 1, 2, H) || P + 3 >= T.size() || T[P + 3] != ':' || !Digits(T, P + 4, 2, N))
      return false;
    P += 6;
    if (P < T.size()) {
      if (T[P] != ':' || !Digits(T, P + 1, 2, S)) return false;
      P += 3;
      if (P < T.size()) {
        if (T[P] != '.') return false;
        std::size_t FracLen = T.size() - P - 1;
        if (FracLen < 1 || FracLen > 6 || !Digits(T, P + 1, FracLen, Z)) return false;
        while (FracLen > 3) Z /= 10, --FracLen;
        while (FracLen < 3) Z *= 10, ++FracLen;
      }
    }
    // The time fields are checked only when a time is present; a bare date is midnight.
    if (H > 23 || N > 59 || S > 59) return false;
  }
  Days = EncodeDateTime(Y, M, D, H, N, S, Z);
  return true;
}

// Accepts only M/D/YYYY with a one- or two-digit month and day and exactly four year digits; no
// time part is read, so the result is midnight.
bool TryUSDateToDateTime(std::string_view T, double& Days) {
  auto S1 = T.find('/');
  if (S1 == std::string_view::npos || S1 < 1 || S1 > 2) return false;
  auto S2 = T.find('/', S1 + 1);
  if (S2 == std::string_view::npos || S2 - S1 - 1 < 1 || S2 - S1 - 1 > 2 || T.size() - S2 - 1 != 4)
    return false;
  int M, D, Y;
  if (!Digits(T, 0, S1, M) || !Digits(T, S1 + 1, S2 - S1 - 1, D) || !Digits(T, S2 + 1, 4, Y)) return false;
  if (!ValidDate(Y, M, D)) return false;
  Days = EncodeDateTime(Y, M, D);
  return true;
}

}  // namespace VEXA::ServiceValue
