#pragma once
// An extended date that may be exact, an age or approximate, alone or as a range.

#include <string>
#include <vector>

#include "VEXAShared/VEXA.PersistentObjects.h"

namespace VEXA::Common::PersistentObjects {

using VEXA::PersistentObjects::TPublisher;
using VEXA::PersistentObjects::TVEXAPersistent;

enum TVEXADateTimeExtendedValueType { dvtUnknown, dvtExact, dvtAge, dvtApproximate };
enum TVEXADateTimeExtendedAgeUnits { auUnknown, auDays, auMonths, auYears };
enum TVEXADateTimeExtendedType { dttUnknown, dttSingle, dttRange };

std::vector<std::string> EnumIdentifiers(TVEXADateTimeExtendedValueType);
std::vector<std::string> EnumIdentifiers(TVEXADateTimeExtendedAgeUnits);
std::vector<std::string> EnumIdentifiers(TVEXADateTimeExtendedType);

class TVEXADateTimeExtendedValue : public TVEXAPersistent {
 public:
  TVEXADateTimeExtendedValueType ValType = dvtUnknown;
  int32_t Age = 0;
  TVEXADateTimeExtendedAgeUnits AgeUnits = auUnknown;
  std::string ApproximateDateTime;
  System::TDateTime ExactDateTime = 0;
  static void Publish(TPublisher<TVEXADateTimeExtendedValue>& P) {
    P.Add("ValType", &TVEXADateTimeExtendedValue::ValType);
    P.Add("Age", &TVEXADateTimeExtendedValue::Age);
    P.Add("AgeUnits", &TVEXADateTimeExtendedValue::AgeUnits);
    P.Add("ApproximateDateTime", &TVEXADateTimeExtendedValue::ApproximateDateTime);
    P.Add("ExactDateTime", &TVEXADateTimeExtendedValue::ExactDateTime);
  }
  VEXA_PERSISTENT_CLASS(TVEXADateTimeExtendedValue, TVEXAPersistent)

  // "Unknown"; an exact date as "mm/dd/yyyy" ("Unknown" when 0); an age as "3 Years Old";
  // an approximate value as stored.
  std::string AsString() const;
};

// Owns its three values (created here so that readers can fill them).
class TVEXADateTimeExtended : public TVEXAPersistent {
 public:
  TVEXADateTimeExtended();
  TVEXADateTimeExtendedType DateTimeType = dttUnknown;
  std::unique_ptr<TVEXADateTimeExtendedValue> Single;
  std::unique_ptr<TVEXADateTimeExtendedValue> RangeStart;
  std::unique_ptr<TVEXADateTimeExtendedValue> RangeEnd;
  static void Publish(TPublisher<TVEXADateTimeExtended>& P) {
    P.Add("DateTimeType", &TVEXADateTimeExtended::DateTimeType);
    P.Add("Single", &TVEXADateTimeExtended::Single);
    P.Add("RangeStart", &TVEXADateTimeExtended::RangeStart);
    P.Add("RangeEnd", &TVEXADateTimeExtended::RangeEnd);
  }
  VEXA_PERSISTENT_CLASS(TVEXADateTimeExtended, TVEXAPersistent)

  // "Unknown", the single value, or "<start> to <end>".
  std::string AsString() const;
};

}  // namespace VEXA::Common::PersistentObjects
