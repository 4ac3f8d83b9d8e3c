/*
 * Tests reading the 271 eligibility response, its scrubber, and reading a 271 whose segments end
 * in line breaks instead of "~". Values flattens every record into one string per record, so two
 * reads can be compared value by value. Without strips a character from the sample to build the
 * line-break variants. The terminated sample, read normally, is the reference every variant must
 * match.
 */
#include "Shared/Main/tests/X12TransactionTestSupport.h"

namespace {

TEST(TransactionSets, ResponseKeepsBenefitsAndRejections) {
  auto F = TVEXAFlatFile::Create<TANSIX12v5010_271>();
  TLog Log;
  F->ReadFromString(X12v5010Samples::k271, &Log);
  // No warnings means every segment in the 271 sample is on the 271 list.
  EXPECT_TRUE(Log.Warnings.empty());
  auto EBs = All<TX12v5010EB>(*F);
  ASSERT_EQ(EBs.size(), 2u);
  // The service type element is "30^1" in the sample. It is split on the repetition separator '^'
  // into two sub fields.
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
  // The response scrubber has no parameters. Unlike the inquiry scrubber, it replaces every NM1
  // whatever its qualifier.
  EXPECT_EQ(S->Params().Count(), 0);
  S->Scrub();
  auto NM1s = All<TX12v5010NM1>(*F);
  // All four NM1 segments of the sample get Patient / Test / T, which are spelled differently from
  // the inquiry scrubber's placeholders.
  ASSERT_EQ(NM1s.size(), 4u);
  for (auto* N : NM1s) {
    SCOPED_TRACE(N->ClaimRecordData());
    const TNames Names = NamesOf(N);
    EXPECT_EQ(Names.Last, "Patient");
    EXPECT_EQ(Names.First, "Test");
    EXPECT_EQ(Names.Middle, "T");
  }
  auto* N3 = All<TX12v5010N3>(*F).at(0);
  // Both N3 address elements become "Test", and the segment text keeps its terminator.
  EXPECT_EQ(N3->ClaimRecordData(), "N3*Test*Test~");
  // The benefit segment is not scrubbed and is written back with its '^' repetition.
  EXPECT_NE(F->AsString().find("EB*1*IND*30^1*HM*GOLD PLAN~"), std::string::npos);
}

}  // namespace

namespace {

// Every value of every record, field by field and component by component, through the field
// objects.
std::vector<std::string> Values(TVEXAFlatFile& F) {
  // Each line starts with the record name and adds "|" before every value, so an empty value still
  // holds its position. A field with sub fields adds only its components, not its composite raw
  // value, so separator characters never enter the comparison.
  std::vector<std::string> Out;
  for (TClaimRecord* R : F.RecordList()) {
    std::string Line(R->ClaimRecordName());
    for (TClaimField* Fd : R->FieldList()) {
      if (Fd->SubClaimFields().empty()) {
        Line += "|" + Fd->GetRawValue();
        continue;
      }
      for (TClaimField* S : Fd->SubClaimFields()) Line += "|" + S->GetRawValue();
    }
    Out.push_back(Line);
  }
  return Out;
}

std::string Without(std::string S, char Ch) {
  // std::erase removes every occurrence of Ch, not just the first.
  std::erase(S, Ch);
  return S;
}

}  // namespace

// Some payers end every segment with a line break instead of a terminator character: the ISA
// line is then 105 characters long. Every element reads whole, the last one of each segment too.
TEST(LineBreakTerminated, ElementsReadWholeAsInTheTerminatedInterchange) {
  // The reference is the normally terminated sample, which reads into 22 records.
  auto Reference = TVEXAFlatFile::Create<TANSIX12v5010_271>();
  Reference->ReadFromString(X12v5010Samples::k271);
  const std::vector<std::string> Expected = Values(*Reference);
  ASSERT_EQ(Expected.size(), 22u);

  // Removing every '~' leaves the sample's line breaks as the only segment ends.
  const std::string Lf = Without(X12v5010Samples::k271, '~');
  std::string CrLf;
  // In the CRLF variant each "\n" becomes "\r\n", so a '\r' must not stay attached to the last
  // element of a segment.
  for (char C : Lf) CrLf += C == '\n' ? std::string("\r\n") : std::string(1, C);
  std::string NoFinalBreak = Lf;
  // Dropping the final character removes the last line break, so the final segment ends at the end
  // of the text.
  NoFinalBreak.pop_back();
  for (const std::string* In : std::initializer_list<const std::string*>{&Lf, &CrLf, &NoFinalBreak}) {
    SCOPED_TRACE(*In);
    auto F = TVEXAFlatFile::Create<TANSIX12v5010_271>();
    TLog Log;
    F->ReadFromString(*In, &Log);
    // All three layouts read with no warning and no info message.
    EXPECT_TRUE(Log.Warnings.empty());
    EXPECT_TRUE(Log.Infos.empty());
    EXPECT_EQ(Values(*F), Expected);
    // The element, component and repetition separators are still found from the ISA line without a
    // terminator.
    EXPECT_EQ(F->Delimiter(), '*');
    EXPECT_EQ(F->ComponentSeparator(), ':');
    EXPECT_EQ(F->RepetitionSeparator(), '^');
    auto* GS = static_cast<TX12v5010GS*>(F->Record(1));
    EXPECT_EQ(GS->VersionReleaseIndustryIdentifierCode()->GetAsString(), "005010X279A1");
    auto* ISA = static_cast<TX12v5010ISA*>(F->Record(0));
    // The ISA sender ID keeps its trailing spaces, filling 15 characters.
    EXPECT_EQ(ISA->InterchangeSenderID()->GetAsString(), "PAYER          ");
    EXPECT_EQ(ISA->ComponentElementSeparator()->GetAsString(), ":");
    EXPECT_EQ(NM1Of(*F, "PR")->NameLastOrOrganizationName()->GetRawValue(), "ACME HEALTH PLAN");
    // FieldValueView counts the segment identifier as 0. Here it reads the last segment's second
    // element whole, even though no terminator follows it.
    EXPECT_EQ(F->Record(F->RecordCount() - 1)->FieldValueView(2), "000000202");
    // The same values straight from the text, without field objects.
    auto Fresh = TVEXAFlatFile::Create<TANSIX12v5010_271>();
    Fresh->ReadFromString(*In);
    auto* EB = All<TX12v5010EB>(*Fresh).at(0);
    std::vector<std::string> Visited;
    // Components are visited one by one: "30" and "1" arrive as separate values after the
    // identifier and the first two elements.
    EB->VisitValues([&](int, int, std::string_view V) { Visited.emplace_back(V); });
    EXPECT_EQ(Visited.at(0), "EB");
    EXPECT_EQ(Visited.at(3), "30");
    EXPECT_EQ(Visited.at(4), "1");
    EXPECT_EQ(Visited.at(Visited.size() - 1), "");
    EXPECT_EQ(All<TX12v5010EB>(*Fresh).at(0)->FieldValueView(5), "GOLD PLAN");
  }

  // Written out (one segment per line) and read again, it keeps its values; a changed element
  // keeps the rest of its segment.
  auto F = TVEXAFlatFile::Create<TANSIX12v5010_271>();
  F->ReadFromString(Lf);
  // Setting the first name rewrites only that element. The segment has no "~" because the input
  // had none.
  NM1Of(*F, "IL")->NameFirst()->SetAsString("JIM");
  EXPECT_EQ(NM1Of(*F, "IL")->ClaimRecordData(), "NM1*IL*1*SMITH*JIM*Q***MI*W123456789");
  auto Again = TVEXAFlatFile::Create<TANSIX12v5010_271>();
  // AsString writes one segment per line, and reading that output again yields the same values.
  Again->ReadFromString(F->AsString());
  EXPECT_EQ(Values(*Again), Values(*F));
}
