// Every value of a segment read straight from the parsed text (VisitRecordValues, before the
// segment is made) against the made segment's own reading (VisitValues): the same fields and
// components, in the same order, with the same text, for every segment class of both models,
// declared separators and text of any shape.

#include "hl7/VEXA.HL7.v231.h"
#include "hl7/VEXA.HL7.v251.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <tuple>
#include <vector>

using VEXA::FlatFile::TClaimRecord;
using VEXA::FlatFile::TVEXAFlatFile;

namespace {

using TVisit = std::tuple<int, int, std::string>;

// Every segment's values read from the text; call before anything makes the segments.
std::vector<std::vector<TVisit>> FromText(TVEXAFlatFile& F) {
  std::vector<std::vector<TVisit>> All(static_cast<size_t>(F.RecordCount()));
  for (int I = 0; I < F.RecordCount(); ++I)
    F.VisitRecordValues(I, [&](int FI, int FJ, std::string_view S) {
      All[static_cast<size_t>(I)].emplace_back(FI, FJ, std::string(S));
    });
  return All;
}

std::vector<TVisit> Engine(TClaimRecord& R) {
  std::vector<TVisit> V;
  R.VisitValues([&](int I, int J, std::string_view S) { V.emplace_back(I, J, std::string(S)); });
  return V;
}

std::string ValueAt(const std::vector<TVisit>& V, int I, int J) {
  for (const auto& [FI, FJ, S] : V)
    if (FI == I && FJ == J) return S;
  return "<not visited>";
}

// Segment bodies (after the ID) of the shapes that decide where values end.
const std::vector<std::string>& Bodies() {
  static const std::vector<std::string> B = [] {
    std::vector<std::string> R = {
        "",
        "|",
        "||||",
        "|1",
        "|1|",
        "|A^B^C|D^E|F",
        "|^^^|^|^^",
        "|A^B^C^D^E^F^G^H^I^J^K^L^M^N^O^P^Q^R^S^T^U^V^W^X^Y^Z^1^2^3^4^5",  // more components than declared
        "|1|2|3|4|5|6|7|8|9|10|11|12|13|14|15|16|17|18|19|20|21|22|23|24|25|26|27|28|29|30|31|32|33|34|35|36|37|38|39|"
        "40|41|42|43|44|45|46|47|48|49|50|51|52|53|54|55|56|57|58|59|60",  // more fields than declared
        "|a~b^c&d\\e|x\\F\\y^z",
        "|" + std::string(300, 'x') + "^" + std::string(20, 'y') + "|" + std::string(17, 'z'),  // long records
        "|" + std::string(15, 'p') + "|" + std::string(16, 'q') + "^" + std::string(31, 'r') + "|^",  // block edges
        std::string("|a\0b^c|\0", 8),
    };
    return R;
  }();
  return B;
}

template <class TFile>
void ExpectSameOnEveryClass() {
  auto F = TVEXAFlatFile::Create<TFile>();
  std::string Text;
  for (auto* C : F->RecordClassList())
    for (const std::string& B : Bodies()) Text += std::string(C->ClassRecordID) + B + "\r";
  F->ReadFromString(Text);
  ASSERT_EQ(F->RecordCount(), static_cast<int>(F->RecordClassList().size() * Bodies().size()));
  const auto Read = FromText(*F);
  for (int I = 0; I < F->RecordCount(); ++I) {
    TClaimRecord* R = F->Record(I);
    const auto Expected = Engine(*R);
    ASSERT_EQ(Read[static_cast<size_t>(I)], Expected) << R->ClaimRecordDataView();
    ASSERT_EQ(static_cast<int>(std::get<0>(Expected.back())), R->FieldCount() - 1);
  }
}

// Text of any shape made of separators, escape characters and letters, some of it long.
template <class TFile>
void ExpectSameOnRandomText(unsigned Seed) {
  std::mt19937 Rng(Seed);
  const std::string Alphabet = "|||^^^~&\\ab";
  auto F = TVEXAFlatFile::Create<TFile>();
  std::string Text;
  for (int N = 0; N < 400; ++N) {
    const auto& Classes = F->RecordClassList();
    std::string Line(Classes[Rng() % Classes.size()]->ClassRecordID);
    Line += '|';
    const size_t Len = Rng() % 4 == 0 ? 200 + Rng() % 400 : Rng() % 60;
    for (size_t K = 0; K < Len; ++K) Line += Rng() % 8 == 0 ? 'x' : Alphabet[Rng() % Alphabet.size()];
    Text += Line + "\r";
  }
  F->ReadFromString(Text);
  ASSERT_EQ(F->RecordCount(), 400);
  const auto Read = FromText(*F);
  for (int I = 0; I < F->RecordCount(); ++I)
    ASSERT_EQ(Read[static_cast<size_t>(I)], Engine(*F->Record(I))) << F->Record(I)->ClaimRecordDataView();
}

}  // namespace

TEST(HL7Visit, SameValuesAsTheEngineForEverySegmentClass) {
  ExpectSameOnEveryClass<VEXA::HL7::v231::TVEXAHL7>();
  ExpectSameOnEveryClass<VEXA::HL7::v251::TVEXAHL7v251>();
}

TEST(HL7Visit, SameValuesAsTheEngineOnRandomText) {
  for (unsigned Seed : {1u, 2u, 3u}) {
    ExpectSameOnRandomText<VEXA::HL7::v231::TVEXAHL7>(Seed);
    ExpectSameOnRandomText<VEXA::HL7::v251::TVEXAHL7v251>(Seed);
  }
}

TEST(HL7Visit, ValuesOfAPatientSegment) {
  using namespace VEXA::HL7::v251;
  auto F = TVEXAFlatFile::Create<TVEXAHL7v251>();
  F->ReadFromString("PID|1||12345^^^QUILLON^MR||DOE^JOHN^Q^JR~ALIAS\r");
  const auto V = FromText(*F).at(0);
  auto* PID = static_cast<THL7PID*>(F->Record(0));
  auto Find = [&](int I, int J) { return ValueAt(V, I, J); };
  EXPECT_EQ(Find(0, -1), "PID");
  EXPECT_EQ(Find(1, -1), "1");
  EXPECT_EQ(Find(2, -1), "");
  EXPECT_EQ(Find(3, 0), "12345");
  EXPECT_EQ(Find(3, 1), "");
  EXPECT_EQ(Find(3, 3), "QUILLON");
  EXPECT_EQ(Find(3, 4), "MR");
  EXPECT_EQ(Find(5, 0), "DOE");
  EXPECT_EQ(Find(5, 3), "JR~ALIAS");  // repetitions read verbatim
  EXPECT_EQ(Find(5, 4), "");
  EXPECT_EQ(Find(7, -1), "");  // beyond the text
  EXPECT_EQ(Find(3, -1), "<not visited>");  // a composite field gives its components only
  EXPECT_EQ(std::get<0>(V.back()), PID->FieldCount() - 1);
  EXPECT_EQ(PID->PatientName()->LastName()->GetRawValue(), "DOE");  // the field objects agree
}

TEST(HL7Visit, DeclaredSeparators) {
  using namespace VEXA::HL7::v231;
  auto F = TVEXAFlatFile::Create<TVEXAHL7>();
  F->ReadFromString("MSH#*~\\&#LAB#ACME#####ADT*A01#1#P#2.3.1\rPID#1##9*8*7##DOE*JOHN^X\rPV1#1#O#A*B*C\r");
  ASSERT_EQ(F->RecordCount(), 3);
  const auto Text = FromText(*F);
  EXPECT_EQ(ValueAt(Text[1], 3, 1), "8");  // split at "*"
  EXPECT_EQ(ValueAt(Text[1], 5, 1), "JOHN^X");
  for (int I = 0; I < F->RecordCount(); ++I) EXPECT_EQ(Text[static_cast<size_t>(I)], Engine(*F->Record(I)));
}
