#pragma once
// X12 common constants: the EDI file type codes of the X12 5010 transaction sets the product
// exchanges (eligibility inquiry and response, implementation acknowledgement).

namespace ANSI::CommonConsts {

struct ANSIX12CommonConsts {
  static constexpr const char* ANSIX125010270 = "ANSIX125010270";
  static constexpr const char* ANSIX125010271 = "ANSIX125010271";
  static constexpr const char* ANSIX125010999 = "ANSIX125010999";
};

}  // namespace ANSI::CommonConsts
