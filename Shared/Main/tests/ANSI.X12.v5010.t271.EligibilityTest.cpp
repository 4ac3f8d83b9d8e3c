#include "Shared/Main/tests/X12TransactionTestSupport.h"

namespace {

TEST(TransactionSets, ResponseKeepsBenefitsAndRejections) {
  auto F = TVEXAFlatFile::Create<TANSIX12v5010_271>();
  TLog Log;
  F->ReadFromString(X12v5010Samples::k271, &Log);
  EXPECT_TRUE(Log.Warnings.empty());
  auto EBs = All<TX12v5010EB>(*F);
  ASSERT_EQ(EBs.size(), 2u);
  EXPECT_EQ(EBs[0]->ServiceTypeCode()->SubField(0)->GetRawValue(), "30");
  EXPECT_EQ(EBs[0]->ServiceTypeCode()->SubField(1)->GetRawValue(), "1");
  EXPECT_EQ(EBs[1]->MonetaryAmount()->GetRawValue(), "25");
  auto AAAs = All<TX12v5010AAA>(*F);
  ASSERT_EQ(AAAs.size(), 1u);
  EXPECT_EQ(AAAs[0]->RejectReasonCode()->GetRawValue(), "72");
}

TEST(ResponseScrubber, EveryNameAndAddressBecomesAPlaceholder) {
  auto F = TVEXAFlatFile::Create<TANSIX12v5010_271>();
  F->ReadFromString(X12v5010Samples::k271);
  auto S = Scrubber::TVEXAFlatFileScrubber::Create<TANSIX12v5010t271EligibilityScrubber>(F.get());
  EXPECT_EQ(S->Params().Count(), 0);
  S->Scrub();
  auto NM1s = All<TX12v5010NM1>(*F);
  ASSERT_EQ(NM1s.size(), 4u);
  for (auto* N : NM1s) {
    SCOPED_TRACE(N->ClaimRecordData());
    const TNames Names = NamesOf(N);
    EXPECT_EQ(Names.Last, "Patient");
    EXPECT_EQ(Names.First, "Test");
    EXPECT_EQ(Names.Middle, "T");
  }
  auto* N3 = All<TX12v5010N3>(*F).at(0);
  EXPECT_EQ(N3->ClaimRecordData(), "N3*Test*Test~");
  EXPECT_NE(F->AsString().find("EB*1*IND*30^1*HM*GOLD PLAN~"), std::string::npos);
}

}  // namespace
