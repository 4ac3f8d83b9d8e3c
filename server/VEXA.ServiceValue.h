#pragma once
// The value carried by service calls and result tables: null, Boolean, integer, float, currency,
// date-time, text, binary, and the composites that records travel in (arrays and records whose
// fields keep their declared order). Values are small and cheap to copy; composites share their
// contents (copy-on-write is not needed: composites are built once and then only read).

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace VEXA::ServiceValue {

enum class TValueKind : std::uint8_t {
  vkNull,
  vkBoolean,
  vkInteger,   // 64-bit signed
  vkFloat,     // IEEE double
  vkCurrency,  // 64-bit fixed point, scaled by 10000
  vkDateTime,  // days since 1899-12-30, fraction = time of day
  vkString,    // UTF-8 text
  vkBytes,     // binary (streams, blobs)
  vkArray,
  vkRecord,
  vkJson  // a value still in (or already put into) the JSON text of a service message
};

const char* ValueKindName(TValueKind Kind);

struct TNamedValue;

class TValue {
public:
  TValue() = default;
  TValue(bool V) : FKind(TValueKind::vkBoolean) { FScalar.B = V; }
  TValue(int V) : FKind(TValueKind::vkInteger) { FScalar.I = V; }
  TValue(long V) : FKind(TValueKind::vkInteger) { FScalar.I = V; }
  TValue(long long V) : FKind(TValueKind::vkInteger) { FScalar.I = V; }
  TValue(double V) : FKind(TValueKind::vkFloat) { FScalar.F = V; }
  TValue(const char* V) : FKind(TValueKind::vkString), FText(V ? V : "") {}
  TValue(std::string V) : FKind(TValueKind::vkString), FText(std::move(V)) {}
  TValue(std::string_view V) : FKind(TValueKind::vkString), FText(V) {}

  static TValue Null() { return TValue(); }
  static TValue Currency(std::int64_t Scaled);
  static TValue DateTime(double Days);
  static TValue Bytes(std::string Data);
  static TValue Array(std::vector<TValue> Items);
  static TValue Record(std::vector<TNamedValue> Fields);
  // A value given as its JSON text (VEXA.ServiceJson), which must hold exactly one well-formed value.
  // Large parameters travel this way: the client writes a batch straight into the message, and the
  // server hands the text on to the service that reads it, without building values in between.
  static TValue Json(std::string Text);

  TValueKind Kind() const noexcept { return FKind; }
  bool IsNull() const noexcept { return FKind == TValueKind::vkNull; }

  // Conversions raise SysUtils::EVariantError when the value cannot be read as asked.
  bool AsBoolean() const;
  std::int64_t AsInteger() const;
  double AsFloat() const;
  std::int64_t AsCurrencyScaled() const;
  double AsDateTime() const;
  // Text of any scalar ("" for null); date-times as "yyyy-mm-dd hh:nn:ss".
  std::string AsString() const;
  // The raw text, binary payload or JSON text, without conversion (empty for other kinds).
  const std::string& RawText() const noexcept { return FText; }
  const std::vector<TValue>& Items() const;
  const std::vector<TNamedValue>& Fields() const;
  // A record's field by name (exact); nullptr when absent or not a record.
  const TValue* Field(std::string_view Name) const;

  bool operator==(const TValue& Other) const;

private:
  struct TComposite;
  TValueKind FKind = TValueKind::vkNull;
  union {
    bool B;
    std::int64_t I;
    double F;
  } FScalar{};
  std::string FText;
  std::shared_ptr<const TComposite> FComposite;
};

struct TNamedValue {
  std::string Name;
  TValue Value;
  bool operator==(const TNamedValue& Other) const = default;
};

// Date-time <-> ISO text ("yyyy-mm-dd hh:nn:ss", with ".zzz" milliseconds only when not zero).
std::string DateTimeToISO(double Days);
// Accepts "yyyy-mm-dd", "yyyy-mm-dd hh:nn[:ss[.fff]]" and the same with a "T" separator.
bool TryISOToDateTime(std::string_view Text, double& Days);
// Accepts "m/d/yyyy" and "mm/dd/yyyy", the form dates take inside the library's SQL text.
bool TryUSDateToDateTime(std::string_view Text, double& Days);
double EncodeDateTime(int Year, int Month, int Day, int Hour = 0, int Minute = 0, int Second = 0,
                      int MilliSecond = 0);
void DecodeDate(double Days, int& Year, int& Month, int& Day);

}  // namespace VEXA::ServiceValue
