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

TEST(TransactionSets, AcknowledgementContextIsSplitIntoComponents) {
  auto F = TVEXAFlatFile::Create<TANSIX12v5010_999>();
  TLog Log;
  F->ReadFromString(X12v5010Samples::k999, &Log);
  EXPECT_TRUE(Log.Warnings.empty());
  auto CTXs = All<TX12v5010CTX>(*F);
  ASSERT_EQ(CTXs.size(), 1u);
  EXPECT_EQ(CTXs[0]->ContextInfo()->ContextName()->GetRawValue(), "SITUATIONAL TRIGGER");
  EXPECT_EQ(CTXs[0]->ContextInfo()->ContextReference()->GetRawValue(), "1");
  EXPECT_EQ(CTXs[0]->PositionInSegment()->ComponentDataElementPositionInComposite()->GetRawValue(), "1");
  EXPECT_EQ(CTXs[0]->ReferenceInSegment()->DataElementReferenceNumber1()->GetRawValue(), "66");
  EXPECT_EQ(CTXs[0]->ReferenceInSegment()->DataElementReferenceNumber2()->GetRawValue(), "67");
  auto IK4s = All<TX12v5010IK4>(*F);
  ASSERT_EQ(IK4s.size(), 1u);
  EXPECT_EQ(IK4s[0]->PositionInSegment()->ElementPositionInSegment()->GetRawValue(), "9");
  ASSERT_EQ(All<TX12v5010IK5>(*F).size(), 1u);
  EXPECT_EQ(All<TX12v5010AK9>(*F)[0]->FunctionalGroupAcknowledgmentCode()->GetRawValue(), "R");
}

}  // namespace
