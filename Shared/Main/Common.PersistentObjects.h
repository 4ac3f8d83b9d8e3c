#pragma once
// Persistent objects shared by the product's records: addresses, phone numbers and HIE codes.

#include <string>
#include <vector>

#include "VEXAShared/VEXA.PersistentObjects.h"

namespace Common::PersistentObjects {

using VEXA::PersistentObjects::TPublisher;
using VEXA::PersistentObjects::TVEXAPersistent;
using VEXA::PersistentObjects::TVEXAPersistentList;

enum TRelation { relUnknown, relChild, relSelf, relSpouse, relOther };
std::vector<std::string> EnumIdentifiers(TRelation);

class THIECodeType : public TVEXAPersistent {
 public:
  std::string Value;
  std::string CodingSystem;
  std::string Version;
  static void Publish(TPublisher<THIECodeType>& P) {
    P.Add("Value", &THIECodeType::Value);
    P.Add("CodingSystem", &THIECodeType::CodingSystem);
    P.Add("Version", &THIECodeType::Version);
  }
  VEXA_PERSISTENT_CLASS(THIECodeType, TVEXAPersistent)
};

class THIECodes : public TVEXAPersistentList<THIECodeType> {
 public:
  // "CodingSystem: Value" of each code joined by "; "; "" for no codes.
  std::string AsSingleLine() const;
};

class TAddress : public TVEXAPersistent {
 public:
  int32_t AddressID = 0;
  std::string AddressType;
  std::string City;
  std::string State;
  std::string Street1;
  std::string Street2;
  std::string Zipcode;
  static void Publish(TPublisher<TAddress>& P) {
    P.Add("AddressID", &TAddress::AddressID);
    P.Add("AddressType", &TAddress::AddressType);
    P.Add("City", &TAddress::City);
    P.Add("State", &TAddress::State);
    P.Add("Street1", &TAddress::Street1);
    P.Add("Street2", &TAddress::Street2);
    P.Add("Zipcode", &TAddress::Zipcode);
  }
  VEXA_PERSISTENT_CLASS(TAddress, TVEXAPersistent)

  void SetValue(const std::string& aStreet1, const std::string& aStreet2, const std::string& aCity,
                const std::string& aState, const std::string& aZipcode);
  // Street2 becomes empty.
  void SetValue(const std::string& aStreet1, const std::string& aCity, const std::string& aState,
                const std::string& aZipcode);
  // Copies all seven values; Address must be given.
  void CopyFrom(const TAddress* Address);
  // Street1, then a blank and Street2 when there is one.
  std::string Street1And2() const;
  // "City, ST 12345-6789" with the zip code formatted for display; "" unless city, state and zip
  // code are all present.
  std::string CSZ() const;
  // "Street1, Street2, City, ST zip" leaving out empty streets.
  std::string SingleLine() const;
  // Street1, Street2 (when present) and city-state-zip on lines separated by CR LF.
  std::string FullWithLineFeeds() const;

 private:
  std::string CityStateZip() const;
};

class TAddressList : public TVEXAPersistentList<TAddress> {};

class TPhoneNumber : public TVEXAPersistent {
 public:
  int32_t PhoneID = 0;
  std::string PhoneNumber;
  std::string PhoneType;
  static void Publish(TPublisher<TPhoneNumber>& P) {
    P.Add("PhoneID", &TPhoneNumber::PhoneID);
    P.Add("PhoneNumber", &TPhoneNumber::PhoneNumber);
    P.Add("PhoneType", &TPhoneNumber::PhoneType);
  }
  VEXA_PERSISTENT_CLASS(TPhoneNumber, TVEXAPersistent)
};

class TPhoneNumberList : public TVEXAPersistentList<TPhoneNumber> {};

}  // namespace Common::PersistentObjects
