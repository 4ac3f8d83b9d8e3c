// Reading every value of a segment in one pass (VisitSegmentValues) against the engine's reading
// (VisitValues): the same fields and components, in the same order, with the same text, for every
// segment class of both models, declared separators, records made before a separator change,
// fields made as objects, and text of any shape.

#include "hl7/VEXA.HL7.v231.h"
#include "hl7/VEXA.HL7.v251.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <tuple>
#include <vector>

using VEXA::FlatFile::TClaimRecord;
using VEXA::FlatFile::TVEXAFlatFile;
using VEXA::HL7::FlatFile::VisitSegmentValues;

namespace {

using TVisit = std::tuple<int, int, std::string>;

std::vector<TVisit> OnePass(TClaimRecord& R) {
  std::vector<TVisit> V;
  VisitSegmentValues(R, [&](int I, int J, std::string_view S) { V.emplace_back(I, J, std::string(S)); });
  return V;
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
  for (TClaimRecord* R : F->RecordList()) {
    const auto Expected = Engine(*R);
    ASSERT_EQ(OnePass(*R), Expected) << R->ClaimRecordDataView();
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
  for (TClaimRecord* R : F->RecordList()) ASSERT_EQ(OnePass(*R), Engine(*R)) << R->ClaimRecordDataView();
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
  auto* PID = static_cast<THL7PID*>(F->Record(0));
  const auto V = OnePass(*PID);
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

TEST(HL7Visit, DeclaredSeparatorsAndSegmentsMadeBeforeAChange) {
  using namespace VEXA::HL7::v231;
  auto F = TVEXAFlatFile::Create<TVEXAHL7>();
  F->ReadFromString("MSH#*~\\&#LAB#ACME#####ADT*A01#1#P#2.3.1\rPID#1##9*8*7##DOE*JOHN^X\rPV1#1#O#A*B*C\r");
  ASSERT_EQ(F->RecordCount(), 3);
  for (TClaimRecord* R : F->RecordList()) EXPECT_EQ(OnePass(*R), Engine(*R));
  EXPECT_EQ(ValueAt(OnePass(*F->Record(1)), 3, 1), "8");  // split at "*"
  EXPECT_EQ(ValueAt(OnePass(*F->Record(1)), 5, 1), "JOHN^X");

  // A segment keeps the component separator it was made with.
  VEXA::HL7::FlatFile::HL7InfoRec Info = F->HL7Info();
  Info.ComponentDelimiter = '^';
  F->SetHL7Info(Info);
  THL7PV1* New = THL7PV1::Create(F.get());
  F->AddRecord(New);
  New->SetClaimRecordData("PV1#1#O#A^B*C");
  EXPECT_EQ(New->ComponentDelimiter(), '^');
  EXPECT_EQ(static_cast<THL7Record*>(F->Record(2))->ComponentDelimiter(), '*');
  for (TClaimRecord* R : F->RecordList()) EXPECT_EQ(OnePass(*R), Engine(*R)) << R->ClaimRecordDataView();
}

TEST(HL7Visit, FieldObjectsAndAnotherTerminatorReadTheEngineWay) {
  using namespace VEXA::HL7::v251;
  auto F = TVEXAFlatFile::Create<TVEXAHL7v251>();
  F->ReadFromString("OBX|1|NM|2345-7^GLUCOSE^LN||95|mg/dL\rOBX|2|NM|2160-0^CREATININE^LN||1.1|mg/dL|\r");
  auto* OBX = static_cast<THL7OBX*>(F->Record(0));
  OBX->ObservationValue()->SetAsString("96");  // fields made as objects
  EXPECT_EQ(OnePass(*OBX), Engine(*OBX));
  EXPECT_EQ(OBX->ObservationValue()->GetRawValue(), "96");
  F->SetTerminator('\r');
  for (TClaimRecord* R : F->RecordList()) EXPECT_EQ(OnePass(*R), Engine(*R)) << R->ClaimRecordDataView();
}
