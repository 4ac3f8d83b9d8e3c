#include "Shared/Main/ANSI.X12.v5010.t270.Eligibility.h"
#include "Shared/Main/ANSI.X12.v5010.t271.Eligibility.h"
#include "Shared/Main/ANSI.X12.v5010.t999.FuncAck.h"
#include "Shared/Main/tests/X12v5010Samples.h"

#include <gtest/gtest.h>

using namespace ANSI::X12::v5010;
using namespace ANSI::X12::v5010::Include::Segments;
using namespace ANSI::X12::v5010::Include::Shared;
using namespace VEXA::FlatFile;
using t270::Eligibility::ANSIX12v5010_270Consts;
using t270::Eligibility::TANSIX12v5010_270;
using t270::Eligibility::TANSIX12v5010t270EligibilityScrubber;
using t271::Eligibility::TANSIX12v5010_271;
using t271::Eligibility::TANSIX12v5010t271EligibilityScrubber;
using t999::FuncAck::TANSIX12v5010_999;

namespace {

struct TLog : IVEXAFlatFileCallback {
  std::vector<std::string> Infos, Warnings;
  void LogInfo(const std::string& Msg) override { Infos.push_back(Msg); }
  void LogWarning(const std::string& Msg) override { Warnings.push_back(Msg); }
};

[[maybe_unused]] std::string Ids(TVEXAFlatFileWithRecordIDs& F) {
  std::string S;
  for (auto* C : F.RecordClassList()) S += (S.empty() ? "" : ", ") + std::string(C->ClassRecordID);
  return S;
}

template <class T>
std::vector<T*> All(TVEXAFlatFile& F) {
  std::vector<T*> R;
  for (TClaimRecord* Rec : F.RecordList())
    if (auto* S = dynamic_cast<T*>(Rec)) R.push_back(S);
  return R;
}

struct TNames {
  std::string Last, First, Middle;
};
[[maybe_unused]] TNames NamesOf(TX12v5010NM1* N) {
  return {N->NameLastOrOrganizationName()->GetRawValue(), N->NameFirst()->GetRawValue(),
          N->NameMiddle()->GetRawValue()};
}
[[maybe_unused]] TX12v5010NM1* NM1Of(TVEXAFlatFile& F, const std::string& Qualifier) {
  for (auto* N : All<TX12v5010NM1>(F))
    if (N->EntityIdentifierCode()->GetRawValue() == Qualifier) return N;
  return nullptr;
}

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
