// The appointment type list of a superbill run travels into SQL text: whatever the input, the
// check either refuses it or answers numbers separated by single commas, and the filter built from
// an accepted list carries exactly that text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "domain/uSuperbillInclude.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  const std::string_view Input(reinterpret_cast<const char*>(Data), Size);
  std::string Checked;
  try {
    Checked = uSuperbillInclude::CheckApptTypeIDs(Input);
  } catch (const uSuperbillInclude::ESuperbillError&) {
    return 0;
  }
  bool Digit = false;
  for (char C : Checked) {
    if (C >= '0' && C <= '9') {
      Digit = true;
    } else if (C == ',' && Digit) {
      Digit = false;
    } else {
      std::abort();
    }
  }
  if (!Checked.empty() && !Digit) std::abort();
  uSuperbillInclude::TSuperbillOptionSet O;
  O.ApptTypeIDs = std::string(Input);
  const std::string W = uSuperbillInclude::AppointmentFilterSQL(O);
  if (!Checked.empty() && W.find("IN (" + Checked + ")") == std::string::npos) std::abort();
  return 0;
}
