/*
 * Turns extended dates into display text. It also lists each enumeration's identifiers in
 * declaration order, so position n names value n.
 */
#include "VEXAShared/VEXA.Common.PersistentObjects.h"

namespace VEXA::Common::PersistentObjects {

std::vector<std::string> EnumIdentifiers(TVEXADateTimeExtendedValueType) {
  return {"dvtUnknown", "dvtExact", "dvtAge", "dvtApproximate"};
}
std::vector<std::string> EnumIdentifiers(TVEXADateTimeExtendedAgeUnits) {
  return {"auUnknown", "auDays", "auMonths", "auYears"};
}
std::vector<std::string> EnumIdentifiers(TVEXADateTimeExtendedType) {
  return {"dttUnknown", "dttSingle", "dttRange"};
}

std::string TVEXADateTimeExtendedValue::AsString() const {
  switch (ValType) {
    case dvtExact:
      return ExactDateTime == 0 ? "Unknown" : SysUtils::FormatDateTime("mm/dd/yyyy", ExactDateTime);
    case dvtAge: {
      // Unknown units give no suffix, so an age of 5 in auUnknown shows as "5 " with a trailing
      // blank.
      const char* Units = AgeUnits == auDays     ? "Days Old"
                          : AgeUnits == auMonths ? "Months Old"
                          : AgeUnits == auYears  ? "Years Old"
                                                 : "";
      return std::to_string(Age) + " " + Units;
    }
    case dvtApproximate:
      return ApproximateDateTime;
    default:
      return "Unknown";
  }
}

// All three values exist from construction on, so AsString can dereference any of them whatever
// DateTimeType is.
TVEXADateTimeExtended::TVEXADateTimeExtended()
    : Single(std::make_unique<TVEXADateTimeExtendedValue>()),
      RangeStart(std::make_unique<TVEXADateTimeExtendedValue>()),
      RangeEnd(std::make_unique<TVEXADateTimeExtendedValue>()) {}

std::string TVEXADateTimeExtended::AsString() const {
  switch (DateTimeType) {
    case dttSingle:
      return Single->AsString();
    case dttRange:
      // Both ends render on their own: an unknown start and an age of 3 years give "Unknown to 3
      // Years Old".
      return RangeStart->AsString() + " to " + RangeEnd->AsString();
    default:
      return "Unknown";
  }
}

}  // namespace VEXA::Common::PersistentObjects
