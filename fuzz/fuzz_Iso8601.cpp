// ISO 8601 reading: date, time and date-time texts. Any input may be refused with the product's
// exception, never crash; and whatever the date-time reader accepts, it reads back from its own
// writing to the same text.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "VEXAShared/RTL/SysUtils.h"
#include "VEXAShared/VEXA.DateTime.Lib.h"

using namespace VEXA::DateTime::Lib;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  const std::string Text(reinterpret_cast<const char*>(Data), Size);

  try {
    TVEXAISO8601Date Date;
    Date.SetAsISO8601(Text);
    Date.GetAsISO8601(false);
    Date.GetAsISO8601(true);
    Date.GetAsDateTime();
  } catch (const SysUtils::Exception&) {
  }

  try {
    TVEXAISO8601Time Time;
    Time.SetAsISO8601(Text);
    Time.GetAsISO8601(false, true);
    Time.GetAsISO8601(true, true);
    Time.GetAsDateTime();
  } catch (const SysUtils::Exception&) {
  }

  TVEXAISO8601DateTime Value;
  bool Accepted = true;
  try {
    Value.SetAsISO8601(Text);
  } catch (const SysUtils::Exception&) {
    Accepted = false;
  }
  if (Accepted) {
    const std::string Written = Value.GetAsISO8601(false, true);
    TVEXAISO8601DateTime Again;
    Again.SetAsISO8601(Written);  // must not raise: it is our own writing
    if (Again.DateTimeType != Value.DateTimeType || Again.GetAsISO8601(false, true) != Written) std::abort();
    try {
      Value.GetAsDateTime();
    } catch (const SysUtils::Exception&) {
    }
  }

  try {
    VEXADateTimeLib::ISO8601ToDateTime(Text);
  } catch (const SysUtils::Exception&) {
  }
  return 0;
}
