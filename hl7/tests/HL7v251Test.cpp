// The v2.5.1 model: its class list, the changed and new segments, data-type components,
// recognition by version, the encoding characters rule and Set10DigitPhone.

#include "hl7/VEXA.HL7.EDIViewer.Formats.h"
#include "hl7/VEXA.HL7.v251.h"

#include "VEXAShared/RTL/SysUtils.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace VEXA::HL7::v251;
using VEXA::FlatFile::IVEXAFlatFileCallback;
using VEXA::FlatFile::TClaimField;
using VEXA::FlatFile::TFlatFileLines;
using VEXA::FlatFile::TVEXAFlatFile;
using VEXA::HL7::FlatFile::kHL7NoMaximum;

namespace {

// Builds an HL7 v2.5.1 file, parses Text into it and hands the file to the caller. Callback is
// passed through to ReadFromString, so a test can see the warnings the parse emits.
std::unique_ptr<TVEXAHL7v251> Parsed(const std::string& Text, IVEXAFlatFileCallback* Callback = nullptr) {
  auto F = TVEXAFlatFile::Create<TVEXAHL7v251>();
  F->ReadFromString(Text, Callback);
  return F;
}

// Collects field names in their list order, so a whole component list can be compared as one
// vector.
std::vector<std::string> Names(const std::vector<TClaimField*>& Fields) {
  std::vector<std::string> R;
  for (auto* F : Fields) R.emplace_back(F->ClaimFieldName());
  return R;
}

// Keeps every warning in arrival order and drops info messages, so a test can compare the exact
// warning sequence of a parse.
struct TCollect : IVEXAFlatFileCallback {
  std::vector<std::string> Warnings;
  void LogInfo(const std::string&) override {}
  void LogWarning(const std::string& M) override { Warnings.push_back(M); }
};

// Six segments, each of a type in the class list, so a parse yields six records in this order.
// MSH-12 is exactly "2.5.1", which ViewerFormat relies on for detection.
const std::string kVXU =
    "MSH|^~\\&|QUILLON|OFFICE|IIS|STATE|20240105093000||VXU^V04^VXU_V04|0123456789abcdef0123456789abcdef|P|2.5.1\r"
    "PID|1||12345^^^QUILLON^MR||DOE^JOHN^Q^JR||20200101|M\r"
    "ORC|RE||197023^QUILLON\r"
    "RXA|0|1|20240105|20240105|08^HepB^CVX|0.5|mL^milliliters^UCUM\r"
    "RXR|C28161^Intramuscular^NCIT|LA^Left Arm^HL70163\r"
    "OBX|1|CE|64994-7^Eligibility^LN||V02^Medicaid^HL70064\r";

}  // namespace

TEST(HL7v251, ConstructionAndClassList) {
  auto F = TVEXAFlatFile::Create<TVEXAHL7v251>();
  EXPECT_EQ(F->FVersion(), "2.5.1");
  EXPECT_EQ(F->HL7Info().Version, "2.5.1");
  EXPECT_EQ(F->DateFormat(), "yyyymmdd");
  EXPECT_EQ(F->DateTimeFormat(), "yyyymmddhhnn");
  EXPECT_EQ(F->Delimiter(), '|');
  std::vector<std::string> Classes;
  for (auto* C : F->RecordClassList()) Classes.emplace_back(C->ClassName);
  // Order matters here, not just membership. PD1 and NK1 are absent even though their classes
  // exist, which is why parsing those segments only warns.
  EXPECT_EQ(Classes, (std::vector<std::string>{"THL7MSH", "THL7BHS", "THL7BTS", "THL7FHS", "THL7FTS", "THL7PID",
                                               "THL7PV1", "THL7PV2", "THL7ZCC", "THL7IN1", "THL7GT1", "THL7DG1",
                                               "THL7ZCI", "THL7ORC", "THL7OBR", "THL7ZBL", "THL7ZCY", "THL7ZSA",
                                               "THL7NTE", "THL7ADD", "THL7OBX", "THL7ZPS", "THL7MSA", "THL7QRD",
                                               "THL7RXA", "THL7RXR", "THL7EVN", "THL7TQ1", "THL7SPM"}));
  EXPECT_EQ(F->FindRecordClass("ZEF"), nullptr);
  // A freshly created MSH already holds the version and encoding characters, before any text is
  // read.
  std::unique_ptr<THL7MSH> MSH(THL7MSH::Create(F.get()));
  EXPECT_EQ(MSH->VersionID()->GetRawValue(), "2.5.1");
  EXPECT_EQ(MSH->EncodingCharacters()->GetRawValue(), "^~\\&");
}

TEST(HL7v251, ChangedAndNewSegments) {
  struct TRow {
    const char* Name;
    TClaimField* (*Get)(TVEXAHL7v251&);
    int ID;
    const char* FieldName;
    int Start, End;
    int Components;
  };
// Each lambda creates a new, unowned segment on F and returns one of its fields. The loop frees
// that segment through the field's Owner.
#define SEG(Cls, Expr) [](TVEXAHL7v251& F) -> TClaimField* { return Cls::Create(&F)->Expr; }
  const TRow Rows[] = {
      {"MSH-3 HD", SEG(THL7MSH, SendingApplication()), 3, "Sending Application", 1, 180, 3},
      {"MSH-8", SEG(THL7MSH, Security()), 8, "Security", 1, 40, 0},
      {"MSH-21 EI", SEG(THL7MSH, MessageTypeProfileIdentifier()), 21, "MessageType Profile Identifier", 0,
       kHL7NoMaximum, 4},
      {"FHS-11", SEG(THL7FHS, MessageControlID()), 11, "Message Control ID", 1, 20, 0},
      {"PID-3 plain", SEG(THL7PID, ExternalPatientID()), 3, "External Patient ID", 1, 16, 0},
      {"PID-4 CX", SEG(THL7PID, InternalPatientID()), 4, "Internal Patient ID", 1, 200, 5},
      {"PID-6 XPN", SEG(THL7PID, PatientName()), 6, "Patient Name", 1, 100, 7},
      {"PID-12 XAD", SEG(THL7PID, PatientAddress()), 12, "Patient Address", 0, kHL7NoMaximum, 9},
      {"PID-14 XTN", SEG(THL7PID, HomePhoneNumber()), 14, "Home Phone Number", 1, 200, 7},
      {"PID-19 kept", SEG(THL7PID, PatientAccountNumber()), 19, "Patient Account Number", 0, kHL7NoMaximum, 7},
      {"PV1-20 CX", SEG(THL7PV1, VisitNumber()), 20, "Visit Number", 1, 20, 5},
      {"GT1-40", SEG(THL7GT1, ProtectionIndicator()), 40, "Protection Indicator", 1, 1, 0},
      {"DG1-4", SEG(THL7DG1, DiagnosisCode()), 4, "Diagnosis Code", 0, kHL7NoMaximum, 3},
      {"ORC-13 XCN", SEG(THL7ORC, OrderingProvider()), 13, "Ordering Provider", 1, 200, 13},
      {"OBR-10 no positions", SEG(THL7OBR, CollectionUrineVolume()), 10, "Collection/Urine Volume", 0, kHL7NoMaximum,
       2},
      {"OBR-14", SEG(THL7OBR, RelevantClinicalInfo()), 14, "Relevant Clinical Info", 1, 200, 2},
      {"OBR-27 PRL", SEG(THL7OBR, ParentResult()), 27, "Parent Result", 1, 200, 3},
      {"OBR-28 whole", SEG(THL7OBR, QuantityTiming()), 28, "Quantity/Timing", 0, kHL7NoMaximum, 0},
      {"OBX-7 Units", SEG(THL7OBX, Units()), 7, "Units", 1, 15, 6},
      {"OBX-24 XON", SEG(THL7OBX, PerformingOrganizationName()), 24, "Performing Organization Name", 1, 60, 10},
      {"OBX-26 XCN", SEG(THL7OBX, PerformingOrganizationMedicalDirector()), 26,
       "Performing Organization Medical Director", 1, 200, 13},
      {"MSA-3", SEG(THL7MSA, MessageControlID()), 3, "Message Control ID", 1, 40, 0},
      {"RXA-19 CE", SEG(THL7RXA, SubstanceRefusalReason()), 19, "Substance Refusal Reason", 1, 200, 6},
      {"EVN-8 HD", SEG(THL7EVN, EventFacility()), 8, "Event Facility", 0, kHL7NoMaximum, 3},
      {"RXR-2 CWE", SEG(THL7RXR, AdministrationSite()), 2, "Administration Site", 1, 200, 9},
      {"TQ1-9", SEG(THL7TQ1, EndDateTime()), 9, "End Date Time", 1, 26, 0},
      {"SPM-25 CWE", SEG(THL7SPM, SpecimenCondition()), 25, "Specimen Condition", 0, kHL7NoMaximum, 9},
      {"PD1-9", SEG(THL7PD1, SeperateBill()), 9, "Seperate Bill", 1, 2, 0},
      {"NK1-5 XTN", SEG(THL7NK1, PhoneNumber()), 5, "Phone Number", 1, 200, 7},
  };
#undef SEG
  // A fresh file per row keeps the rows independent. A component count of 0 marks a plain field
  // with no sub-fields; for example, ORC-13 as XCN has 13.
  for (const TRow& R : Rows) {
    SCOPED_TRACE(R.Name);
    auto F = TVEXAFlatFile::Create<TVEXAHL7v251>();
    TClaimField* Fd = R.Get(*F);
    // Takes ownership of the segment the lambda created, so it is freed when the row's iteration
    // ends.
    std::unique_ptr<VEXA::FlatFile::TClaimRecord> Owner(Fd->Owner);
    EXPECT_EQ(Fd->ClaimFieldID, R.ID);
    EXPECT_EQ(Fd->ClaimFieldName(), R.FieldName);
    EXPECT_EQ(Fd->StartPos(), R.Start);
    EXPECT_EQ(Fd->EndPos(), R.End);
    EXPECT_EQ(static_cast<int>(Fd->SubClaimFields().size()), R.Components);
  }
  auto F = TVEXAFlatFile::Create<TVEXAHL7v251>();
  std::unique_ptr<THL7PID> PID(THL7PID::Create(F.get()));
  EXPECT_EQ(PID->FieldCount(), 31);
  EXPECT_EQ(Names(PID->PatientName()->SubClaimFields()),
            (std::vector<std::string>{"Last Name", "First Name", "Middle Name", "Suffix", "Prefix", "Degree",
                                      "Name Type Code"}));
  // ClaimFieldID and Index are different numberings: the first component has ID 2 but Index 0.
  EXPECT_EQ(PID->PatientName()->LastName()->ClaimFieldID, 2);
  EXPECT_EQ(PID->PatientName()->LastName()->Index(), 0);
  std::unique_ptr<THL7OBR> OBR(THL7OBR::Create(F.get()));
  // A component can itself be split: the PRL's parent observation identifier has six parts
  // separated by '^'.
  TClaimField* Parent = OBR->ParentResult()->ParentObservationIdentifier();
  EXPECT_EQ(Parent->SubClaimFields().size(), 6u);
  EXPECT_EQ(Parent->SubClaimFieldDelimiter, '^');
  std::unique_ptr<THL7GT1> GT1(THL7GT1::Create(F.get()));
  EXPECT_EQ(GT1->GuarantorMaritalStatusCode()->Index(), 30);
  std::unique_ptr<THL7RXR> RXR(THL7RXR::Create(F.get()));
  EXPECT_EQ(RXR->FieldCount(), 3);
  // RXR-2 must be usable as a coded element, the same base that gives Route its Text accessor.
  EXPECT_NE(dynamic_cast<THL7Record::THL7_CodedElement*>(RXR->AdministrationSite()), nullptr);
}

TEST(HL7v251, ParsesAVaccinationMessage) {
  TCollect Log;
  // PD1 and NK1 have no class in the list, so each produces one "Unhandled record type" warning
  // and no record; the count stays at six.
  auto F = Parsed(kVXU + "PD1|||\rNK1|1|DOE^JANE\r", &Log);
  ASSERT_EQ(F->RecordCount(), 6);
  EXPECT_EQ(Log.Warnings, (std::vector<std::string>{"Unhandled record type: PD1", "Unhandled record type: NK1"}));
  // Record indices follow segment order: 0 MSH, 1 PID, 4 RXR, 5 OBX.
  auto* PID = dynamic_cast<THL7PID*>(F->Record(1));
  ASSERT_NE(PID, nullptr);
  EXPECT_EQ(PID->PatientName()->LastName()->GetRawValue(), "DOE");
  EXPECT_EQ(PID->PatientName()->Suffix()->GetRawValue(), "JR");
  // Field IDs run one ahead of the pipe-split position. "12345^^^QUILLON^MR", the third field
  // after PID, is read as InternalPatientID (ID 4), and its fifth component "MR" is the identifier
  // type code.
  EXPECT_EQ(PID->InternalPatientID()->IdentifierTypeCode()->GetRawValue(), "MR");
  auto* RXR = dynamic_cast<THL7RXR*>(F->Record(4));
  ASSERT_NE(RXR, nullptr);
  EXPECT_EQ(RXR->Route()->Text()->GetRawValue(), "Intramuscular");
  EXPECT_EQ(RXR->AdministrationSite()->NameOfCodingSystem()->GetRawValue(), "HL70163");
  auto* OBX = dynamic_cast<THL7OBX*>(F->Record(5));
  EXPECT_EQ(OBX->ObservationIdentifier()->Identifier()->GetRawValue(), "64994-7");
}

TEST(HL7v251, FiveEncodingCharactersUseTheFirstFour) {
  HL7InfoRec I = VEXA::HL7::FlatFile::StandardHL7Info("");
  TFlatFileLines L;
  // FHS and BHS come first with the usual "^~\&", while MSH-2 has five characters.
  L.SetText("FHS|^~\\&\rBHS|^~\\&\rMSH|$%*@#|A|B|C|D|1||ADT|1|P|2.5.1\rPID|1\r");
  // The resulting delimiters are "$%*@": they come from MSH rather than the earlier headers, and
  // the fifth character '#' is ignored.
  TVEXAHL7v251::ReadHL7InfoFrom(L, I);
  EXPECT_EQ(std::string({I.ComponentDelimiter, I.RepeatDelimiter, I.EscapeCharacter, I.SubcomponentDelimiter}),
            "$%*@");
  EXPECT_EQ(I.Version, "2.5.1");
  // With "^~\&#" the component delimiter is still '^', so PID-6 "DOE^JOHN" splits into last and
  // first name.
  auto F = Parsed("MSH|^~\\&#|A|B|C|D|1||ADT|1|P|2.5.1^USA\rPID|1||||DOE^JOHN\r");
  EXPECT_EQ(dynamic_cast<THL7PID*>(F->Record(1))->PatientName()->FirstName()->GetRawValue(), "JOHN");
  // The version keeps all of MSH-12, its component included, rather than only the first part.
  EXPECT_EQ(F->HL7Info().Version, "2.5.1^USA");
}

TEST(HL7v251, Set10DigitPhone) {
  struct TCase {
    const char* Input;
    const char* Area;
    const char* Local;
  };
  // "(205) 555-1234" keeps digits only: area 205, local 5551234. Seven digits clear the area code
  // to "". "12345" fits neither shape, so both parts keep their earlier value.
  const TCase Cases[] = {
      {"(205) 555-1234", "205", "5551234"},
      {"555-1234", "", "5551234"},
      {"12345", "old", "old"},
  };
  auto F = TVEXAFlatFile::Create<TVEXAHL7v251>();
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Input);
    std::unique_ptr<THL7PID> PID(THL7PID::Create(F.get()));
    auto* Phone = PID->HomePhoneNumber();
    // Sentinel values show whether each part was overwritten, cleared or left alone.
    // TelephoneNumber must always stay "keep".
    Phone->TelephoneNumber()->SetAsString("keep");
    Phone->AreaCode()->SetAsString("old");
    Phone->LocalNumber()->SetAsString("old");
    Phone->Set10DigitPhone(C.Input);
    EXPECT_EQ(Phone->AreaCode()->GetRawValue(), C.Area);
    EXPECT_EQ(Phone->LocalNumber()->GetRawValue(), C.Local);
    EXPECT_EQ(Phone->TelephoneNumber()->GetRawValue(), "keep");
  }
}

TEST(HL7v251, ViewerFormat) {
  VEXA::HL7::EDIViewer::Formats::TVEXAHL7v251EDIViewerFormat Format;
  EXPECT_EQ(Format.FormatName(), "HL7 v2.5.1");
  EXPECT_EQ(Format.FlatFileScrubberClass(), nullptr);
  EXPECT_TRUE(Format.IsDataThisClaimFile(kVXU));
  // The same message shape with version "2.5" is refused; detection needs 2.5.1.
  EXPECT_FALSE(Format.IsDataThisClaimFile("MSH|^~\\&|A|B|C|D|1||ADT|1|P|2.5\r"));
  auto File = Format.FlatFileClass()->Create();
  File->ReadFromString(kVXU);
  // Checks that every display record arrives at top level (parent -1), with indices 0, 1, 2… in
  // call order.
  struct TCollectTree : VEXA::EDIViewer::Format::IVEXAEDIViewerFrameCallback {
    std::vector<std::string> Captions;
    void AddDisplayRecord(int32_t I, int32_t P, const std::string& C) override {
      Captions.push_back(C);
      EXPECT_EQ(P, -1);
      EXPECT_EQ(I, static_cast<int32_t>(Captions.size()) - 1);
    }
  } Tree;
  Format.GetDisplayRecords(File.get(), &Tree);
  // Only PID gets a caption beyond its segment name: its patient's last name.
  EXPECT_EQ(Tree.Captions, (std::vector<std::string>{"MSH", "PID: DOE", "ORC", "RXA", "RXR", "OBX"}));
}
