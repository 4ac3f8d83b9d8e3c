/*
 * Tests the 270 eligibility inquiry transaction set and its scrubber. It checks the segment lists
 * and implementation-guide identifiers of the 270, 271 and 999 file types, the 270 constants, what
 * reading does with a segment outside the 270 list, and which names the inquiry scrubber replaces.
 * Each test builds a file through TVEXAFlatFile::Create and reads sample text from
 * X12v5010Samples. Records are inspected through the shared support helpers Ids, All, NM1Of and
 * NamesOf.
 */
#include "Shared/Main/tests/X12TransactionTestSupport.h"

namespace {

TEST(TransactionSets, SegmentListsAndImplementationGuides) {
  auto F270 = TVEXAFlatFile::Create<TANSIX12v5010_270>();
  auto F271 = TVEXAFlatFile::Create<TANSIX12v5010_271>();
  auto F999 = TVEXAFlatFile::Create<TANSIX12v5010_999>();
  // Ids lists the segment identifiers a file type handles, in declared order. The 270 list has no
  // EB, and the unhandled-segment test below depends on that.
  EXPECT_EQ(Ids(*F270),
            "IEA, GS, GE, ISA, ST, SE, BHT, HL, NM1, REF, N3, N4, PRV, TRN, INS, DTP, EQ, AMT, III, DMG");
  EXPECT_EQ(Ids(*F271),
            "ISA, IEA, GS, GE, ST, SE, BHT, HL, AAA, NM1, REF, PER, TRN, N3, N4, DMG, INS, DTP, EB, HSD, "
            "MSG, III, LS, "
            "PRV, LE");
  EXPECT_EQ(Ids(*F999), "ISA, IEA, GS, GE, ST, SE, TA1, AK1, AK2, AK3, AK4, AK5, AK9, IK3, IK4, IK5, CTX");
  EXPECT_EQ(F270->Versions().IndustryIdentifier, "005010X279A1");
  EXPECT_EQ(F271->Versions().IndustryIdentifier, "005010X279A1");
  EXPECT_EQ(F999->Versions().IndustryIdentifier, "005010X231A1");
  // None of these three types claims the 270 sample through IsDataThisFormat, so format detection
  // never chooses among them here.
  TFlatFileLines Lines;
  Lines.SetText(X12v5010Samples::k270);
  EXPECT_FALSE(F270->IsDataThisFormat(Lines));
  EXPECT_FALSE(F271->IsDataThisFormat(Lines));
  EXPECT_FALSE(F999->IsDataThisFormat(Lines));
}

TEST(TransactionSets, InquiryConstants) {
  EXPECT_STREQ(ANSIX12v5010_270Consts::NM1::Qualifiers::Submitter, "41");
  EXPECT_STREQ(ANSIX12v5010_270Consts::NM1::Qualifiers::Receiver, "40");
  EXPECT_STREQ(ANSIX12v5010_270Consts::NM1::Qualifiers::BillingProvider, "85");
  EXPECT_STREQ(ANSIX12v5010_270Consts::NM1::Qualifiers::PayToProvider, "87");
  EXPECT_STREQ(ANSIX12v5010_270Consts::NM1::Qualifiers::Subscriber, "IL");
  EXPECT_STREQ(ANSIX12v5010_270Consts::NM1::Qualifiers::Payer, "PR");
  EXPECT_STREQ(ANSIX12v5010_270Consts::NM1::Qualifiers::RenderingProvider, "82");
  EXPECT_STREQ(ANSIX12v5010_270Consts::NM1::Qualifiers::ServiceFacility, "77");
  EXPECT_STREQ(ANSIX12v5010_270Consts::BHT::StructureCode::InformationSource, "0022");
  EXPECT_EQ(ANSIX12v5010_270Consts::BHT::TransactionSetPurposeCode::Request, 13);
  EXPECT_EQ(ANSIX12v5010_270Consts::HL::LevelCode::InformationSource, 20);
  EXPECT_EQ(ANSIX12v5010_270Consts::HL::ChildCode::AdditionalSubordinateHLData, 1);
}

TEST(TransactionSets, SegmentsOutsideTheListAreReportedAndSkipped) {
  auto F = TVEXAFlatFile::Create<TANSIX12v5010_270>();
  std::string Text = X12v5010Samples::k270;
  // The EB segment goes in just before the SE trailer, written with its own "~" terminator and
  // line break in the sample's layout.
  Text.insert(Text.find("SE*16"), "EB*1*IND*30~\n");
  TLog Log;
  F->ReadFromString(Text, &Log);
  // EB is not on the 270 list, so reading logs exactly one warning naming it and builds no EB
  // record. The record count of 19 therefore does not include it.
  EXPECT_EQ(F->RecordCount(), 19);
  EXPECT_EQ(Log.Warnings, std::vector<std::string>{"Unhandled record type: EB"});
  EXPECT_TRUE(All<TX12v5010EB>(*F).empty());
}

TEST(InquiryScrubber, ParameterIsDeclaredWithItsCaptionAndDefault) {
  auto F = TVEXAFlatFile::Create<TANSIX12v5010_270>();
  auto S = Scrubber::TVEXAFlatFileScrubber::Create<TANSIX12v5010t270EligibilityScrubber>(F.get());
  // The inquiry scrubber declares exactly one parameter: a boolean that defaults to true.
  ASSERT_EQ(S->Params().Count(), 1);
  EXPECT_EQ(S->Params().Items(0)->Name(), "ScrubProviderNames");
  EXPECT_EQ(S->Params().Items(0)->Caption(), "Scrub Provider Names");
  EXPECT_EQ(S->Params().Items(0)->ParamType(), Scrubber::vptBoolean);
  EXPECT_TRUE(S->Params().Items(0)->AsBoolean());
}

TEST(InquiryScrubber, ProviderNamesFollowTheParameterSubscriberAlwaysScrubbed) {
  // Both parameter values are tried on a fresh file. The subscriber (IL) always gets the
  // placeholders PATIENT / SOME / M. The billing provider (85) gets the same placeholders only
  // when the parameter is true, and otherwise keeps the sample names. The payer name, the N3
  // address and the DMG birth date and gender stay as read in both cases.
  for (bool ScrubProviders : {true, false}) {
    SCOPED_TRACE(ScrubProviders);
    auto F = TVEXAFlatFile::Create<TANSIX12v5010_270>();
    F->ReadFromString(X12v5010Samples::k270);
    auto S = Scrubber::TVEXAFlatFileScrubber::Create<TANSIX12v5010t270EligibilityScrubber>(F.get());
    // The parameter is set after the scrubber is created and before Scrub runs, which is when it
    // takes effect.
    S->Params().ParamByName("ScrubProviderNames")->SetAsBoolean(ScrubProviders);
    S->Scrub();
    const TNames Sub = NamesOf(NM1Of(*F, "IL"));
    EXPECT_EQ(Sub.Last, "PATIENT");
    EXPECT_EQ(Sub.First, "SOME");
    EXPECT_EQ(Sub.Middle, "M");
    const TNames Prov = NamesOf(NM1Of(*F, "85"));
    EXPECT_EQ(Prov.Last, ScrubProviders ? "PROVIDER" : "WELBY");
    EXPECT_EQ(Prov.First, ScrubProviders ? "SOME" : "MARCUS");
    EXPECT_EQ(Prov.Middle, ScrubProviders ? "M" : "J");
    EXPECT_EQ(NamesOf(NM1Of(*F, "PR")).Last, "ACME HEALTH PLAN");
    auto* N3 = All<TX12v5010N3>(*F).at(0);
    EXPECT_EQ(N3->AddressInformation1()->GetRawValue(), "123 ANYWHERE ST");
    EXPECT_EQ(N3->AddressInformation2()->GetRawValue(), "");
    EXPECT_EQ(All<TX12v5010DMG>(*F).at(0)->DateTimePeriod()->GetRawValue(), "19800102");
    EXPECT_EQ(All<TX12v5010DMG>(*F).at(0)->GenderCode()->GetRawValue(), "M");
  }
}

}  // namespace
