/*
 * Tests the common persistent classes for addresses, phone numbers and HIE codes. They go through
 * the string, binary and diagnostic writers and the string and binary readers. TPersonRecord nests
 * an address and a phone list, so round trips cover nested objects and lists. Other tests check
 * the formatted address texts, CopyFrom and the single-line form of HIE codes.
 */
#include "Shared/Main/Common.PersistentObjects.h"

#include <gtest/gtest.h>

using namespace Common::PersistentObjects;
using namespace VEXA::PersistentObjects;

namespace {

// A record holding an address the way the patient record does.
class TPersonRecord : public TVEXAPersistent {
 public:
  std::string Name;
  TAddress MainAddress;
  TPhoneNumberList Phones;
  // Properties are written in the order they are registered here: the diagnostic dump puts
  // MainAddress after Name.
  static void Publish(TPublisher<TPersonRecord>& P) {
    P.Add("Name", &TPersonRecord::Name);
    P.Add("MainAddress", &TPersonRecord::MainAddress);
    P.Add("Phones", &TPersonRecord::Phones);
  }
  VEXA_PERSISTENT_CLASS(TPersonRecord, TVEXAPersistent)
};

TAddress* NewAddress(TAddressList& L, const std::string& Street1, const std::string& Street2,
                     const std::string& City, const std::string& State, const std::string& Zip) {
  // The address is owned by the list. The returned pointer lets a caller set AddressID afterwards.
  TAddress* A = L.Add();
  A->SetValue(Street1, Street2, City, State, Zip);
  return A;
}

}  // namespace

TEST(CommonPersistentObjects, PhoneNumberTextIsThreeLines) {
  TPhoneNumber Out;
  Out.PhoneID = 7;
  Out.PhoneNumber = "(205) 555-0100";
  Out.PhoneType = "Home";
  const std::string Text = TVEXAPersistentWriterString().WriteObjectToString(Out);
  // The string form puts one property per line, separated by CRLF, with no trailing CRLF.
  EXPECT_EQ(Text, "7\r\n(205) 555-0100\r\nHome");
  TPhoneNumber In;
  TVEXAPersistentReaderString().ReadObjectFromString(Text, In);
  EXPECT_EQ(In.PhoneID, 7);
  EXPECT_EQ(In.PhoneNumber, "(205) 555-0100");
  EXPECT_EQ(In.PhoneType, "Home");
}

TEST(CommonPersistentObjects, AddressListOfTwoIsCountAnd14LinesAndReadAppends) {
  TAddressList Out;
  NewAddress(Out, "1 Main St", "", "Mobile", "AL", "36602");
  NewAddress(Out, "2 Oak Ave", "Suite\r\n5", "Montgomery", "AL", "361040001")->AddressID = 12;
  const std::string Text = TVEXAPersistentWriterString().WriteObjectToString(Out);
  Classes::TStringList Lines;
  TVEXAPersistentReaderString::SplitLines(Text, Lines);
  // The output is a count line plus seven lines per address, each address starting with its
  // AddressID. A CRLF inside a value is written as "<!CRLF!>", so the value stays on one line.
  ASSERT_EQ(Lines.Count(), 15);
  EXPECT_EQ(Lines[0], "2");
  EXPECT_EQ(Lines[8], "12");
  EXPECT_EQ(Lines[13], "Suite<!CRLF!>5");

  TAddressList In;
  NewAddress(In, "existing", "", "X", "Y", "Z");
  // Reading into a list that already has items appends to it. The existing address stays first,
  // and the two read addresses become items 1 and 2.
  TVEXAPersistentReaderString().ReadObjectFromString(Text, In);
  ASSERT_EQ(In.Count(), 3);
  EXPECT_EQ(In[0]->Street1, "existing");
  EXPECT_EQ(In[2]->Street2, "Suite\r\n5");
  EXPECT_EQ(In[2]->Zipcode, "361040001");
}

TEST(CommonPersistentObjects, AddressesToTextAndBinaryRoundTripAwkwardValues) {
  const std::string Values[] = {
      "", "Line1\r\nLine2", "a\rb\nc", "O'Brien \"Bud\"", "Ñandú – 東京", std::string(200000, 'z')};
  for (const auto& V : Values) {
    SCOPED_TRACE(V.substr(0, 30));
    TPersonRecord Out;
    Out.Name = V;
    Out.MainAddress.SetValue(V, V, V, V, V);
    Out.MainAddress.AddressType = V;
    Out.MainAddress.AddressID = -1;
    TPhoneNumber* P = Out.Phones.Add();
    P->PhoneNumber = V;
    P->PhoneID = 99999;

    TPersonRecord ViaText;
    TVEXAPersistentReaderString().ReadObjectFromString(TVEXAPersistentWriterString().WriteObjectToString(Out),
                                                       ViaText);
    Classes::TMemoryStream M;
    TVEXAPersistentWriterBinary::SingleCall(Out, &M, true);
    TPersonRecord ViaBinary;
    TVEXAPersistentReaderBinary::SingleCall(&M, ViaBinary);
    for (const TPersonRecord* In : {&ViaText, &ViaBinary}) {
      EXPECT_EQ(In->Name, V);
      EXPECT_EQ(In->MainAddress.AddressID, -1);
      EXPECT_EQ(In->MainAddress.AddressType, V);
      EXPECT_EQ(In->MainAddress.Street2, V);
      EXPECT_EQ(In->MainAddress.Zipcode, V);
      ASSERT_EQ(In->Phones.Count(), 1);
      EXPECT_EQ(In->Phones[0]->PhoneNumber, V);
      EXPECT_EQ(In->Phones[0]->PhoneID, 99999);
    }
  }
}

TEST(CommonPersistentObjects, DiagnosticDumpNamesTheAddressProperty) {
  TPersonRecord R;
  Classes::TStringList Lines;
  TVEXAPersistentReaderString::SplitLines(TVEXAPersistentWriterDiagnostic::SingleCall(R), Lines);
  EXPECT_EQ(Lines[0], "<BEGIN: TPersonRecord>");
  // A nested object is indented one space per level and named as class and property.
  EXPECT_EQ(Lines[2], " <BEGIN: TAddress.MainAddress>");
  EXPECT_EQ(Lines[3], "  AddressID: 0");
}

TEST(CommonPersistentObjects, AddressTexts) {
  TAddress A;
  A.SetValue("1 Main St", "Apt 2", "Mobile", "AL", "366021234");
  EXPECT_EQ(A.Street1And2(), "1 Main St Apt 2");
  // A nine-digit zip is written as 5-4 with a hyphen. Street1And2 joins the streets with a space,
  // and SingleLine joins every part with ", ".
  EXPECT_EQ(A.CSZ(), "Mobile, AL 36602-1234");
  EXPECT_EQ(A.SingleLine(), "1 Main St, Apt 2, Mobile, AL 36602-1234");
  EXPECT_EQ(A.FullWithLineFeeds(), "1 Main St\r\nApt 2\r\nMobile, AL 36602-1234");

  // The four-argument SetValue leaves Street2 empty. FullWithLineFeeds still starts with an empty
  // street line.
  A.SetValue("", "Mobile", "AL", "36602");
  EXPECT_EQ(A.Street2, "");
  EXPECT_EQ(A.SingleLine(), "Mobile, AL 36602");
  EXPECT_EQ(A.Street1And2(), "");
  EXPECT_EQ(A.FullWithLineFeeds(), "\r\nMobile, AL 36602");

  // CSZ is empty as soon as any one of city, state or zip is empty.
  for (int Missing = 0; Missing < 3; ++Missing) {
    TAddress B;
    B.SetValue("x", Missing == 0 ? "" : "City", Missing == 1 ? "" : "ST", Missing == 2 ? "" : "12345");
    EXPECT_EQ(B.CSZ(), "") << Missing;
  }
}

TEST(CommonPersistentObjects, CopyFromCopiesAllSevenAndAssertsSource) {
  TAddress Src, Dst;
  Src.AddressID = 5;
  Src.AddressType = "Home";
  Src.SetValue("s1", "s2", "c", "st", "z");
  Dst.CopyFrom(&Src);
  // The string forms are compared so that all seven values, ID and type included, are checked at
  // once.
  EXPECT_EQ(TVEXAPersistentWriterString().WriteObjectToString(Dst),
            TVEXAPersistentWriterString().WriteObjectToString(Src));
  EXPECT_THROW(Dst.CopyFrom(nullptr), SysUtils::EAssertionFailed);
}

TEST(CommonPersistentObjects, HIECodesSingleLine) {
  THIECodes Codes;
  // An empty list gives an empty string. Otherwise each code is written as "system: value", joined
  // by "; ".
  EXPECT_EQ(Codes.AsSingleLine(), "");
  THIECodeType* C = Codes.Add();
  C->CodingSystem = "CVX";
  C->Value = "08";
  C = Codes.Add();
  C->CodingSystem = "LN";
  C->Value = "1234-5";
  EXPECT_EQ(Codes.AsSingleLine(), "CVX: 08; LN: 1234-5");
}
