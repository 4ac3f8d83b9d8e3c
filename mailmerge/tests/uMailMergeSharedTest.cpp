/*
 * Checks the shared mail-merge constants and the field formatting rules. It covers the seven value
 * collections with their field IDs, names, group paths and option editors; the merge types; and
 * the parameter IDs. The zipcode, salutation, age and insurance-order helpers are each driven by a
 * table of inputs and expected outputs.
 */
#include "mailmerge/uMailMergeShared.h"
#include "mailmerge/uMailMergeValColls.h"

#include "VEXAShared/RTL/DateUtils.h"

#include <gtest/gtest.h>

#include <set>

using namespace uMailMergeShared;
using namespace uMailMergeValColls;
using VEXA::MailMerge::Include::TVEXAMailMergeInsertedItem;

TEST(MailMergeShared, CollectionsHoldTheHundredFieldsWithUniqueIDs) {
  auto& C = *MailMergeSharedConsts()->ValColls;
  // The seven collections hold 3+50+8+10+14+14+1 fields, which is 100 in total.
  ASSERT_EQ(C.Count(), 7);
  struct TCase {
    TMailMergeSharedValColl* Coll;
    const char* ID;
    const char* Name;
    int Fields;
  } Cases[] = {
      {C.Misc, "36B2873A821C43EFB922F6243BF55287", "Miscellaneous", 3},
      {C.Patient, "CFD4CDD90F2045EAAA5C3BB787BF2D0A", "Patient", 50},
      {C.Office, "C96B110A07DB4ECA99DF909B1E5240F4", "Office", 8},
      {C.Provider, "B66EC7B22E424B5EBF5BB0D5D4DFDDE3", "Rendering Provider", 10},
      {C.ReferFrom, "4350E61A535245B59E67F94650EF9B04", "Referred By Provider", 14},
      {C.ReferTo, "392326CF803847ABA574D129CE1A49F0", "Referred To Provider", 14},
      {C.Location, "68975A1A24E5400AB8C51546E49A0B45", "Location", 1},
  };
  std::set<std::string> AllIDs;
  int Total = 0;
  for (const TCase& T : Cases) {
    SCOPED_TRACE(T.Name);
    EXPECT_EQ(T.Coll->ID(), T.ID);
    EXPECT_EQ(T.Coll->Name(), T.Name);
    EXPECT_EQ(T.Coll->Values->Count(), T.Fields);
    // Every field ID from every collection goes into one set. A set size of 100 then proves that
    // no ID is shared between collections.
    for (int I = 0; I < T.Coll->Values->Count(); ++I) AllIDs.insert(T.Coll->Values->GetItem(I)->ID());
    Total += T.Coll->Values->Count();
  }
  EXPECT_EQ(Total, 100);
  EXPECT_EQ(AllIDs.size(), 100u);  // a stored field names exactly one collection
}

TEST(MailMergeShared, FieldsCarryTheirIDsGroupPathsAndOptionEditor) {
  auto& C = *MailMergeSharedConsts()->ValColls;
  const auto& P = *C.PatientValues;
  EXPECT_EQ(C.MiscValues->LongDate->ID(), "5002");
  EXPECT_EQ(C.OfficeValues->FaxNumber->Name(), "Office Fax Number");
  EXPECT_EQ(P.Age->ID(), "18");
  // Group holds the nested group path, one level per line, joined by CRLF.
  EXPECT_EQ(P.Zipcode->Group, "Patient\r\nPatient Address");
  EXPECT_EQ(P.InsuredBirthDate->ID(), "54E964CEEB9F4BCD91D5988E43EED16D");
  EXPECT_EQ(P.InsuredBirthDate->Group, "Patient\r\nPatient's Insurance\r\nInsurance Policy Holder");
  EXPECT_EQ(P.InsuranceName->ItemOptionsUIID, "94DFB201ED844C3E823E871709C51AE8");
  // InsuranceName has an option editor ID while EmployerName has none.
  EXPECT_EQ(P.EmployerName->ItemOptionsUIID, "");
  EXPECT_EQ(C.ReferFromValues->Zipcode->ID(), "3010");
  EXPECT_EQ(C.ReferToValues->Street->Group, "Referred To Provider\r\nReferred To Address");
  EXPECT_EQ(C.ProviderValues->Signature->ID(), "D9257CD2072C4F9A9B0F7956A6E25631");
  EXPECT_EQ(C.LocationValues->LocationName->Name(), "Location Name");
  // Table order is list order.
  EXPECT_EQ(P.GetItem(0), P.FirstName);
  EXPECT_EQ(P.GetItem(6), P.Age);
  EXPECT_EQ(P.GetItem(49), P.EmergencyRelation);
  // This is the same option key that the insurance-order rule reads, as in the last test.
  EXPECT_EQ(C.PatientOptions.InsuranceOptions.InsuranceOrderID, "922844F2AB0441948CD0E06CEFD3FE2B");
}

TEST(MailMergeShared, TypesAndParameters) {
  auto& S = *MailMergeSharedConsts();
  // A default-constructed parameter already carries its fixed ParamID.
  EXPECT_EQ(S.Types->Patient->ID(), "1");
  EXPECT_EQ(S.Types->MultiplePatient->Name(), "Multiple Patient");
  EXPECT_EQ(TMailMergeParamSinglePatient().ParamID, "D4CBEAFC95C14E3CA907B760E7A0FB0B");
  EXPECT_EQ(TMailMergeParamMultiplePatients().ParamID, "EAC61D8620EC4658BB5E626049F9116C");
  EXPECT_EQ(TMailMergeParamReferToDoc().ParamID, "4F7BF851BC7446969EE2AA57B065C739");
  EXPECT_EQ(TMailMergeParamReferFromDoc().ParamID, "8B937413EDF94EBFB6F0E8BA910CD7B1");
  EXPECT_EQ(TMailMergeParamRenderingProv().ParamID, "DE28089561004634BCD41F892CCAB7D8");
  EXPECT_EQ(TMailMergeParamLocation().ParamID, "35CAF736672D48908F42926D9A687F49");
}

TEST(MailMergeRules, Zipcode) {
  // Hyphens are dropped before counting. Nine characters become ZIP+4, five are kept as they are,
  // any other length of five or more keeps the first five, and shorter input is returned as is.
  // Letters are kept. For example, 1234-56789 strips to 123456789 and becomes 12345-6789, while
  // 1234567890 has ten characters and is cut to 12345.
  struct TCase {
    const char* In;
    const char* Out;
  } Cases[] = {
      {"12345", "12345"},         {"123456789", "12345-6789"}, {"12345-6789", "12345-6789"},
      {"1234567", "12345"},       {"123456", "12345"},         {"12345678", "12345"},
      {"1234-56789", "12345-6789"}, {"K1A0B1", "K1A0B"},     {"AB-CDE", "ABCDE"},
      {"", ""},                   {"123", "123"},              {"1234567890", "12345"},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.In);
    EXPECT_EQ(MailMergeZipcode(C.In), C.Out);
  }
}

TEST(MailMergeRules, Salutation) {
  // Only upper-case M and F map to a salutation; lower case and other codes give an empty string.
  struct TCase {
    const char* Sex;
    const char* Out;
  } Cases[] = {{"M", "Mr."}, {"F", "Ms."}, {"U", ""}, {"", ""}, {"m", ""}};
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Sex);
    EXPECT_EQ(MailMergeSalutation(C.Sex), C.Out);
  }
}

TEST(MailMergeRules, AgeInWholeYears) {
  // A fixed reference date keeps the results independent of the clock.
  const System::TDateTime Today = DateUtils::EncodeDate(2024, 6, 13);
  // A zero birth date gives an empty string, and a birth date in the future gives 0. Age counts
  // whole years. Going back 731 days from the reference date passes two birthdays because the span
  // includes a leap day, while 730 days falls one day short.
  struct TCase {
    const char* What;
    System::TDateTime Birth;
    const char* Out;
  } Cases[] = {
      {"no birth date", 0, ""},
      {"born today", Today, "0"},
      {"born tomorrow", Today + 1, "0"},
      {"731 days", Today - 731, "2"},
      {"730 days", Today - 730, "1"},
      {"forty years", DateUtils::EncodeDate(1984, 6, 12), "40"},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.What);
    EXPECT_EQ(MailMergeAge(C.Birth, Today), C.Out);
  }
}

TEST(MailMergeRules, InsuranceOrderFromTheFieldsOption) {
  const std::string Key = "922844F2AB0441948CD0E06CEFD3FE2B";
  // A missing, empty or non-numeric option falls back to order 1; values 1 to 3 are used as given.
  struct TCase {
    const char* Option;
    int Order;
  } Cases[] = {{nullptr, 1}, {"1", 1}, {"2", 2}, {"3", 3}, {"", 1}, {"second", 1}};
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Option ? C.Option : "(none)");
    TVEXAMailMergeInsertedItem Item;
    if (C.Option) Item.Options.Add(Key + "=" + C.Option);
    EXPECT_EQ(MailMergeInsuranceOrder(Item), C.Order);
  }
}
