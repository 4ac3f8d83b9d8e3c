/*
 * Text helpers for the shared persistent objects: relation identifiers, a one-line rendering of
 * HIE codes, and address setters, copying and display strings. All address formats share one
 * private city-state-zip builder.
 */
#include "Shared/Main/Common.PersistentObjects.h"

#include "VEXAShared/VEXA.FormatSettings.h"

namespace Common::PersistentObjects {

using VEXA::FormatSettings::VEXAFormatSettings;

// Identifiers are in the enum's declaration order, so a relation's value is the index of its name.
// The parameter only selects this overload.
std::vector<std::string> EnumIdentifiers(TRelation) {
  return {"relUnknown", "relChild", "relSelf", "relSpouse", "relOther"};
}

std::string THIECodes::AsSingleLine() const {
  std::string S;
  for (const THIECodeType* Code : *this) {
    if (!S.empty()) S += "; ";
    // Each code's text is "CodingSystem: Value"; "; " goes only between codes, so an empty list
    // gives "".
    S += Code->CodingSystem + ": " + Code->Value;
  }
  return S;
}

void TAddress::SetValue(const std::string& aStreet1, const std::string& aStreet2, const std::string& aCity,
                        const std::string& aState, const std::string& aZipcode) {
  Street1 = aStreet1;
  Street2 = aStreet2;
  City = aCity;
  State = aState;
  Zipcode = aZipcode;
}

void TAddress::SetValue(const std::string& aStreet1, const std::string& aCity, const std::string& aState,
                        const std::string& aZipcode) {
  // The four-part form passes "" for Street2, so an earlier Street2 is overwritten, not kept.
  SetValue(aStreet1, "", aCity, aState, aZipcode);
}

void TAddress::CopyFrom(const TAddress* Address) {
  SysUtils::Assert(Address != nullptr, "Assertion failure", "Common.PersistentObjects");
  AddressID = Address->AddressID;
  AddressType = Address->AddressType;
  City = Address->City;
  State = Address->State;
  Street1 = Address->Street1;
  Street2 = Address->Street2;
  Zipcode = Address->Zipcode;
}

std::string TAddress::Street1And2() const {
  // Example: "1 Main" and "Apt 2" give "1 Main Apt 2"; with Street2 empty, Street1 alone is
  // returned.
  return Street2.empty() ? Street1 : Street1 + " " + Street2;
}

std::string TAddress::CityStateZip() const {
  // No part is checked for emptiness, so the ", " and " " separators are always present. CSZ adds
  // the guard; SingleLine and FullWithLineFeeds call this directly.
  return City + ", " + State + " " + VEXAFormatSettings::FormatZipcode(Zipcode);
}

std::string TAddress::CSZ() const {
  if (City.empty() || State.empty() || Zipcode.empty()) return "";
  return CityStateZip();
}

std::string TAddress::SingleLine() const {
  std::string S;
  if (!Street1.empty()) S += Street1 + ", ";
  if (!Street2.empty()) S += Street2 + ", ";
  return S + CityStateZip();
}

std::string TAddress::FullWithLineFeeds() const {
  std::string S = Street1;
  // Unlike SingleLine, an empty Street1 is not dropped, so the result then starts with CR LF.
  if (!Street2.empty()) S += "\r\n" + Street2;
  return S + "\r\n" + CityStateZip();
}

}  // namespace Common::PersistentObjects
