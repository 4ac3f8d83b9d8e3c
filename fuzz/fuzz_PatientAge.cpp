// Card-number masking and the age in words, from arbitrary bytes: arbitrary date-times (NaN,
// infinities, far past and future, either order, the clock's today) may be refused with the
// product's exception but never crash, and an age that is given is never negative. A masked
// number keeps its last four characters and hides every other one.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "VEXAShared/RTL/DateUtils.h"
#include "VEXAShared/RTL/SysUtils.h"
#include "domain/PatientLib.h"
#include "domain/uAccountingInclude.h"

namespace {

void CheckAge(const std::string& Age) {
  if (Age.empty()) return;
  // "<whole number> <unit>": the number is never negative.
  if (Age[0] < '0' || Age[0] > '9') std::abort();
  if (Age.find(' ') == std::string::npos) std::abort();
}

void Ages(double Birth, double AsOf) {
  for (int Flags = 0; Flags < 4; ++Flags) {
    try {
      CheckAge(PatientLib::InternalCalcAgeStr(Birth, AsOf, Flags & 1, Flags & 2));
    } catch (const SysUtils::Exception&) {
    }
  }
  try {
    const std::string Text = PatientLib::AgeAndSexStr(Birth, DateUtils::Date(), "F");
    CheckAge(Text.substr(0, Text.rfind(' ')));
  } catch (const SysUtils::Exception&) {
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  if (Size >= 16) {
    double Birth = 0, AsOf = 0;
    std::memcpy(&Birth, Data, 8);
    std::memcpy(&AsOf, Data + 8, 8);
    Ages(Birth, AsOf);
    // The same bits as day numbers of the calendar's range, so most inputs reach the texts.
    int32_t B = 0, A = 0;
    std::memcpy(&B, Data, 4);
    std::memcpy(&A, Data + 8, 4);
    Ages(static_cast<double>(B % 2958466) + (Data[4] / 256.0), static_cast<double>(A % 2958466));
  }

  const char Mask = Size > 0 ? static_cast<char>(Data[0]) : 'X';
  const std::string Number(reinterpret_cast<const char*>(Data), Size);
  const std::string Masked = uAccountingInclude::MaskCreditCardNumber(Number, Mask);
  // Characters are UTF-8 sequences; continuation bytes before the first lead byte belong to no
  // sequence and count as one character each.
  size_t Chars = 0;
  bool SeenLead = false;
  for (char C : Number) {
    const bool Continuation = (static_cast<unsigned char>(C) & 0xC0) == 0x80;
    SeenLead = SeenLead || !Continuation;
    if (!Continuation || !SeenLead) ++Chars;
  }
  if (Number.size() <= 4 && Masked != Number) std::abort();
  // The kept tail is the input's own ending; whatever precedes it is mask characters only.
  size_t Keep = Number.size();
  for (int Kept = 0; Keep > 0 && Kept < 4;)
    if ((static_cast<unsigned char>(Number[--Keep]) & 0xC0) != 0x80) ++Kept;
  if (Masked != Number) {
    const std::string Tail = Number.substr(Keep);
    if (Masked.size() < Tail.size() || Masked.compare(Masked.size() - Tail.size(), Tail.size(), Tail) != 0)
      std::abort();
    for (size_t I = 0; I + Tail.size() < Masked.size(); ++I)
      if (Masked[I] != Mask) std::abort();
    if (Masked.size() - Tail.size() > Chars) std::abort();
  }
  return 0;
}
