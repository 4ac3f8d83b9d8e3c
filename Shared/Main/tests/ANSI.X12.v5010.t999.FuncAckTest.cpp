/*
 * Reads the 999 acknowledgement sample and checks that the composite elements of CTX and IK4 come
 * out as named components. It also checks that one IK5 is present and that AK9 carries the group
 * acknowledgement code "R".
 */
#include "Shared/Main/tests/X12TransactionTestSupport.h"

namespace {

TEST(TransactionSets, AcknowledgementContextIsSplitIntoComponents) {
  auto F = TVEXAFlatFile::Create<TANSIX12v5010_999>();
  TLog Log;
  F->ReadFromString(X12v5010Samples::k999, &Log);
  EXPECT_TRUE(Log.Warnings.empty());
  auto CTXs = All<TX12v5010CTX>(*F);
  ASSERT_EQ(CTXs.size(), 1u);
  EXPECT_EQ(CTXs[0]->ContextInfo()->ContextName()->GetRawValue(), "SITUATIONAL TRIGGER");
  EXPECT_EQ(CTXs[0]->ContextInfo()->ContextReference()->GetRawValue(), "1");
  // CTX has three composites, each reached through its own accessor before the component.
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
