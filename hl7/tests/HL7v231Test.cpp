// The v2.3.1 model: construction, class list, catalogue, recognition, header reading, parsing
// (separators, batches, line ends), header defaults, length rules and the encoding of separators.

#include "hl7/VEXA.HL7.EDIViewer.Formats.h"
#include "hl7/VEXA.HL7.v231.h"
#include "hl7/VEXA.HL7.v251.h"

#include "VEXAShared/RTL/DateUtils.h"
#include "VEXAShared/RTL/SysUtils.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace VEXA::HL7::v231;
using VEXA::FlatFile::IVEXAFlatFileCallback;
using VEXA::FlatFile::TClaimField;
using VEXA::FlatFile::TFlatFileLines;
using VEXA::FlatFile::TVEXAFlatFile;
using VEXA::HL7::FlatFile::kHL7NoMaximum;

namespace {

// Loads text into the line structure that the recognition and header readers take, without
// building a file.
TFlatFileLines LinesOf(const std::string& Text) {
  TFlatFileLines L;
  L.SetText(Text);
  return L;
}

// Parses into a fresh v2.3.1 file. Callback receives the engine's log messages; null means nobody
// is told.
std::unique_ptr<TVEXAHL7> Parsed(const std::string& Text, IVEXAFlatFileCallback* Callback = nullptr) {
  auto F = TVEXAFlatFile::Create<TVEXAHL7>();
  F->ReadFromString(Text, Callback);
  return F;
}

// Segment IDs in record order, used to see which segments were kept and which were dropped.
std::vector<std::string> SegmentIDs(const TVEXAFlatFile& F) {
  std::vector<std::string> R;
  for (auto* Rec : F.RecordList()) R.emplace_back(Rec->ClaimRecordName());
  return R;
}

// Keeps warnings only; info messages are discarded.
struct TCollect : IVEXAFlatFileCallback {
  std::vector<std::string> Warnings;
  void LogInfo(const std::string&) override {}
  void LogWarning(const std::string& M) override { Warnings.push_back(M); }
};

// Also used as the exact expected output of AsHL7Text, so each segment ends with CR and has no
// trailing separator.
const std::string kADT =
    "MSH|^~\\&|QUILLON|OFFICE|LAB|LABFAC|200401011200||ADT^A04|MSG00001|P|2.3.1\r"
    "EVN|A04|200401011200\r"
    "PID|1||12345^^^QUILLON||DOE^JOHN^Q||19600101|M\r"
    "PV1|1|O\r";

}  // namespace

// A new file carries the standard separators and the model's own version before any data is read.
TEST(HL7v231, ConstructionDefaults) {
  auto F = TVEXAFlatFile::Create<TVEXAHL7>();
  // The version is the class constant "2.3", not "2.3.1".
  EXPECT_EQ(F->FVersion(), "2.3");
  EXPECT_EQ(F->DateFormat(), "yyyymmdd");
  // The date-time format stops at minutes, so written date-times have 12 digits (see LengthRules).
  EXPECT_EQ(F->DateTimeFormat(), "yyyymmddhhnn");
  EXPECT_EQ(F->TimeFormat(), "");
  const HL7InfoRec& I = F->HL7Info();
  EXPECT_EQ(I.Delimiter, '|');
  EXPECT_EQ(I.Terminator, '|');
  EXPECT_EQ(I.ComponentDelimiter, '^');
  EXPECT_EQ(I.RepeatDelimiter, '~');
  EXPECT_EQ(I.EscapeCharacter, '\\');
  EXPECT_EQ(I.SubcomponentDelimiter, '&');
  EXPECT_EQ(I.Version, "2.3");
  EXPECT_EQ(F->Delimiter(), '|');
  EXPECT_EQ(F->Terminator(), '|');
  EXPECT_EQ(F->PrettyFormatterClass(), nullptr);
}

TEST(HL7v231, TwentySevenClassesInOrder) {
  auto F = TVEXAFlatFile::Create<TVEXAHL7>();
  std::vector<std::string> Names;
  for (auto* C : F->RecordClassList()) Names.emplace_back(C->ClassName);
  EXPECT_EQ(Names, (std::vector<std::string>{"THL7ADD", "THL7BHS", "THL7BTS", "THL7DG1", "THL7EVN", "THL7FHS",
                                             "THL7FTS", "THL7GT1", "THL7IN1", "THL7MSA", "THL7MSH", "THL7NTE",
                                             "THL7OBR", "THL7OBX", "THL7ORC", "THL7PID", "THL7PV1", "THL7PV2",
                                             "THL7QRD", "THL7RXA", "THL7ZBL", "THL7ZCC", "THL7ZCI", "THL7ZCY",
                                             "THL7ZEF", "THL7ZPS", "THL7ZSA"}));
  // Classes are looked up by their three-letter segment ID.
  EXPECT_EQ(F->FindRecordClass("PID")->ClassRecordID, "PID");
}

// Catalogue rows: segment, number of fields (the segment ID included), one field by position with
// its ID, name, length pair (no length: 0 and no maximum) and component count.
TEST(HL7v231, CatalogueFields) {
  struct TRow {
    const char* Seg;
    int Count;
    int Index;
    int ID;
    const char* Name;
    int Start, End;
    int Components;
  };
  // Start and End are the minimum and maximum lengths; MSH-2 at 4..4 means exactly four encoding
  // characters. ID is Index+1 except in the ZEF row, and GT1 index 29 is a catalogue gap.
  const TRow Rows[] = {
      {"MSH", 19, 1, 2, "Encoding Characters", 4, 4, 0},
      {"MSH", 19, 7, 8, "Security", 0, kHL7NoMaximum, 0},
      {"MSH", 19, 11, 12, "Version ID", 1, 8, 0},
      {"MSH", 19, 18, 19, "Principal Language of Message", 0, kHL7NoMaximum, 0},
      {"BHS", 12, 1, 2, "Batch Encoding Characters", 4, 4, 0},
      {"BTS", 4, 1, 2, "Batch Message Count", 1, 10, 0},
      {"FHS", 12, 11, 12, "Reference Message Control ID", 1, 20, 0},
      {"FTS", 3, 1, 2, "File Batch Count", 1, 10, 0},
      {"PID", 31, 3, 4, "Internal Patient ID", 1, 16, 6},
      {"PID", 31, 5, 6, "Patient Name", 1, 100, 3},
      {"PID", 31, 14, 15, "Work Phone Number", 1, 16, 9},
      {"PID", 31, 30, 31, "Patient Death Indicatory", 0, kHL7NoMaximum, 0},
      {"PV1", 53, 52, 53, "Admitting Doctor", 0, kHL7NoMaximum, 4},
      {"PV2", 38, 37, 38, "Baby Detained Indicator", 1, 1, 0},
      {"ZCC", 4, 3, 4, "Attention Line", 1, 30, 0},
      {"IN1", 50, 12, 13, "Plan Effective Date/Time", 0, kHL7NoMaximum, 0},
      {"GT1", 56, 29, 30, "Not Used", 0, kHL7NoMaximum, 0},
      {"GT1", 56, 30, 31, "Guarantor Marital Status Code", 0, kHL7NoMaximum, 0},
      {"GT1", 56, 55, 56, "Guarantor Race", 0, kHL7NoMaximum, 0},
      {"DG1", 20, 18, 19, "Confidential Indicator ", 0, kHL7NoMaximum, 0},
      {"ZCI", 5, 2, 3, "Weight", 0, kHL7NoMaximum, 2},
      {"ORC", 20, 12, 13, "Ordering Provider", 0, kHL7NoMaximum, 8},
      {"OBR", 44, 13, 14, "Relevant Clinical Info", 0, kHL7NoMaximum, 1},
      {"OBR", 44, 27, 28, "Quantity/Timing", 1, 200, 11},
      {"ZBL", 6, 5, 6, "Blood Lead County", 1, 2, 0},
      {"ZCY", 37, 36, 37, "Hysterectomy, Supracervical", 1, 1, 0},
      {"ZSA", 29, 26, 27, "Sonographer", 0, kHL7NoMaximum, 6},
      {"NTE", 4, 3, 4, "Comment", 1, 78, 0},
      {"ADD", 2, 1, 2, "Continuation of Previous Logical Record", 1, 215, 0},
      {"OBX", 26, 3, 4, "Observation Identifier", 0, kHL7NoMaximum, 6},
      {"OBX", 26, 6, 7, "Unit of Measure Identifier", 1, 15, 0},
      {"ZPS", 8, 7, 8, "Facility Director", 0, kHL7NoMaximum, 7},
      {"MSA", 7, 2, 3, "Message Control ID", 1, 40, 0},
      {"QRD", 13, 6, 7, "Deferred Response Date/Time", 0, 26, 0},
      {"RXA", 23, 22, 23, "System Entry Date/Time", 1, 26, 0},
      {"EVN", 7, 6, 7, "Event Occurred", 1, 26, 0},
      {"ZEF", 3, 2, 2, "Embedded File", 1, 50000, 0},
  };
  auto F = TVEXAFlatFile::Create<TVEXAHL7>();
  for (const TRow& R : Rows) {
    SCOPED_TRACE(std::string(R.Seg) + " " + R.Name);
    // Made straight from its class with this file as owner and held by unique_ptr, because it is
    // never added to the file.
    std::unique_ptr<VEXA::FlatFile::TVEXAFlatFileRecordWithID> Rec(F->FindRecordClass(R.Seg)->Create(F.get()));
    // The count includes position 0, the record ID, so PID's 31 covers index 0 to 30.
    ASSERT_EQ(Rec->FieldCount(), R.Count);
    EXPECT_EQ(Rec->Field(0)->ClaimFieldName(), "Record ID");
    TClaimField* Fd = Rec->Field(R.Index);
    EXPECT_EQ(Fd->ClaimFieldID, R.ID);
    EXPECT_EQ(Fd->ClaimFieldName(), R.Name);
    EXPECT_EQ(Fd->StartPos(), R.Start);
    EXPECT_EQ(Fd->EndPos(), R.End);
    // The component count is 0 for a plain field.
    EXPECT_EQ(static_cast<int>(Fd->SubClaimFields().size()), R.Components);
  }
}

TEST(HL7v231, ComponentsDatesAndMembers) {
  auto F = TVEXAFlatFile::Create<TVEXAHL7>();
  // Create with the file as owner builds the record and sets its defaults. The record stays with
  // this unique_ptr because it is not added to the file.
  std::unique_ptr<THL7PID> PID(THL7PID::Create(F.get()));
  EXPECT_EQ(PID->PatientName()->LastName()->ClaimFieldName(), "Last Name");
  // Last Name, a component of Patient Name, has a maximum length of 25.
  EXPECT_EQ(PID->PatientName()->LastName()->EndPos(), 25);
  EXPECT_EQ(PID->PatientName()->SubClaimFieldDelimiter, '^');
  EXPECT_EQ(PID->DateOfBirth()->ClaimFieldFormat, "yyyymmdd");
  // AnyText is component 9, so its ID is 9 while its zero-based Index is 8.
  EXPECT_EQ(PID->WorkPhoneNumber()->AnyText()->ClaimFieldID, 9);
  EXPECT_EQ(PID->WorkPhoneNumber()->AnyText()->Index(), 8);
  std::unique_ptr<THL7MSH> MSH(THL7MSH::Create(F.get()));
  EXPECT_EQ(MSH->DateTimeOfMessage()->ClaimFieldFormat, "yyyymmddhhnn");
  EXPECT_EQ(MSH->EncodingCharacters()->ClaimFieldName(), "Encoding Characters");
  std::unique_ptr<THL7ZSA> ZSA(THL7ZSA::Create(F.get()));
  // A date component inside a composite also takes the model's date format.
  EXPECT_EQ(ZSA->GestationAge()->GestationAgeDate()->ClaimFieldFormat, "yyyymmdd");
  std::unique_ptr<THL7OBR> OBR(THL7OBR::Create(F.get()));
  // Labels numbered positionally stay as written: the one component of OBR-14 is labelled 2.
  EXPECT_EQ(OBR->RelevantClinicalInfo()->RelevantClinicalInformation()->ClaimFieldID, 2);
  std::unique_ptr<THL7PV1> PV1(THL7PV1::Create(F.get()));
  // The catalogue has two Admitting Doctor fields. The later one's member ends in 53 and has ID
  // 53.
  EXPECT_EQ(PV1->AdmittingDoctor()->ClaimFieldID, 18);
  EXPECT_EQ(PV1->AdmittingDoctor53()->ClaimFieldID, 53);
}

TEST(HL7v231, Recognition) {
  struct TCase {
    const char* Name;
    std::string Text;
    bool V231, V251;
  };
  // V231 is true for any MSH-first text not claimed as 2.5.1, including 2.3, 2.4, 2.5 and a header
  // with no version. FHS first is accepted by both checks; a BHS first line, a blank line, a
  // byte-order mark or lower case is rejected by both.
  const TCase Cases[] = {
      {"no lines", "", false, false},
      {"2.3.1", "MSH|^~\\&|A|B|C|D|20240101||ADT^A04|1|P|2.3.1", true, false},
      {"2.3", "MSH|^~\\&|A|B|C|D|20240101||ADT^A04|1|P|2.3", true, false},
      {"2.4", "MSH|^~\\&|A|B|C|D|20240101||ADT^A04|1|P|2.4", true, false},
      {"no version", "MSH|^~\\&|A|B", true, false},
      {"2.5.1", "MSH|^~\\&|A|B|C|D|20240101||ADT^A04|1|P|2.5.1", false, true},
      {"2.5.1 with components", "MSH|^~\\&|A|B|C|D|20240101||ADT^A04|1|P|2.5.1^USA", false, true},
      {"2.5", "MSH|^~\\&|A|B|C|D|20240101||ADT^A04|1|P|2.5", true, false},
      {"FHS BHS MSH", "FHS|^~\\&\rBHS|^~\\&\rMSH|^~\\&|A|B|C|D|1||ADT|1|P|2.5.1\r", false, true},
      {"BHS first", "BHS|^~\\&\rMSH|^~\\&|A|B|C|D|1||ADT|1|P|2.3.1\r", false, false},
      {"blank line first", "\r\nMSH|^~\\&|A|B|C|D|1||ADT|1|P|2.3.1\r", false, false},
      {"byte-order mark", "\xEF\xBB\xBFMSH|^~\\&|A|B|C|D|1||ADT|1|P|2.3.1\r", false, false},
      {"lower case", "msh|^~\\&|A|B|C|D|1||ADT|1|P|2.3.1\r", false, false},
      {"declared #", "MSH#^~\\&#A#B#C#D#1##ADT#1#P#2.5.1\r", false, true},
      {"X12", "ISA*00*          *00*", false, false},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    const TFlatFileLines L = LinesOf(C.Text);
    EXPECT_EQ(TVEXAHL7::IsHL7Data(L), C.V231);
    EXPECT_EQ(VEXA::HL7::v251::TVEXAHL7v251::IsHL7Data(L), C.V251);
  }
}

TEST(HL7v231, ReadingTheHeader) {
  struct TCase {
    const char* Name;
    std::string Text;
    char Delimiter, Component, Repeat, Escape, Sub;
    std::string Version;
  };
  // Each case starts from standard info whose version is "untouched". A bare "MSH" sets the
  // delimiter to '\0' and the version to empty, and keeps the standard encoding characters. An
  // MSH-2 of two or five characters is ignored. With FHS and BHS first, the MSH further down is
  // the one read.
  const TCase Cases[] = {
      {"standard", kADT, '|', '^', '~', '\\', '&', "2.3.1"},
      {"just MSH", "MSH", '\0', '^', '~', '\\', '&', ""},
      {"other encoding", "MSH|$%*@|A|B|C|D|1||ADT|1|P|2.3", '|', '$', '%', '*', '@', "2.3"},
      {"five encoding characters: not taken", "MSH|$%*@#|A|B|C|D|1||ADT|1|P|2.3", '|', '^', '~', '\\', '&', "2.3"},
      {"two encoding characters: not taken", "MSH|$%|A", '|', '^', '~', '\\', '&', ""},
      {"declared field separator", "MSH#$%*@#A#B#C#D#1##ADT#1#P#2.3.1", '#', '$', '%', '*', '@', "2.3.1"},
      {"MSH further down", "FHS|^~\\&\rBHS|^~\\&\rMSH|!~\\&|A|B|C|D|1||ADT|1|P|2.4\r", '|', '!', '~', '\\', '&',
       "2.4"},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    HL7InfoRec I = VEXA::HL7::FlatFile::StandardHL7Info("untouched");
    TVEXAHL7::ReadHL7InfoFrom(LinesOf(C.Text), I);
    EXPECT_EQ(I.Delimiter, C.Delimiter);
    EXPECT_EQ(I.ComponentDelimiter, C.Component);
    EXPECT_EQ(I.RepeatDelimiter, C.Repeat);
    EXPECT_EQ(I.EscapeCharacter, C.Escape);
    EXPECT_EQ(I.SubcomponentDelimiter, C.Sub);
    EXPECT_EQ(I.Version, C.Version);
  }
  // Text with no header segment leaves the info record exactly as it was.
  HL7InfoRec None = VEXA::HL7::FlatFile::StandardHL7Info("untouched");
  TVEXAHL7::ReadHL7InfoFrom(LinesOf("PID|1\rPV1|1\r"), None);
  EXPECT_EQ(None, VEXA::HL7::FlatFile::StandardHL7Info("untouched"));
}

TEST(HL7v231, ParsesFieldsAndComponents) {
  auto F = Parsed(kADT);
  EXPECT_EQ(SegmentIDs(*F), (std::vector<std::string>{"MSH", "EVN", "PID", "PV1"}));
  EXPECT_EQ(F->HL7Info().Version, "2.3.1");
  auto* MSH = dynamic_cast<THL7MSH*>(F->Record(0));
  ASSERT_NE(MSH, nullptr);
  EXPECT_EQ(MSH->EncodingCharacters()->GetRawValue(), "^~\\&");
  EXPECT_EQ(MSH->SendingApplication()->GetRawValue(), "QUILLON");
  EXPECT_EQ(MSH->MessageType()->GetRawValue(), "ADT^A04");
  EXPECT_EQ(MSH->MessageControlID()->GetRawValue(), "MSG00001");
  EXPECT_EQ(MSH->VersionID()->GetRawValue(), "2.3.1");
  // MSH-7 is parsed with the yyyymmddhhnn format into a date-time.
  EXPECT_EQ(DateUtils::YearOf(MSH->DateTimeOfMessage()->GetAsDateTime()), 2004);
  auto* PID = dynamic_cast<THL7PID*>(F->Record(2));
  ASSERT_NE(PID, nullptr);
  // OrigLineNumber is one-based: PID is on the third line.
  EXPECT_EQ(PID->OrigLineNumber, 3);
  EXPECT_EQ(PID->PatientName()->LastName()->GetRawValue(), "DOE");
  EXPECT_EQ(PID->PatientName()->FirstName()->GetRawValue(), "JOHN");
  EXPECT_EQ(PID->InternalPatientID()->ID()->GetRawValue(), "12345");
  EXPECT_EQ(PID->InternalPatientID()->AssigningAuthority()->GetRawValue(), "QUILLON");
  EXPECT_EQ(PID->Sex()->GetRawValue(), "M");
  // Lookup of fields and components by name ignores case.
  EXPECT_EQ(PID->LookupField("patient name")->LookupSubField("LAST NAME")->GetRawValue(), "DOE");
  // Fields beyond the end of the line read empty.
  EXPECT_EQ(PID->PatientDeathIndicatory()->GetRawValue(), "");
}

TEST(HL7v231, LineEndsAndTruncatedData) {
  const std::string Body[] = {"MSH|^~\\&|A|B|C|D|1||ADT^A04|7|P|2.3.1", "PID|1||9||ROE^ANN", "PV1|1|I"};
  const std::pair<const char*, std::string> Ends[] = {{"CR", "\r"}, {"LF", "\n"}, {"CR LF", "\r\n"}};
  // CR, LF and CR LF each end a segment, and all three give the same three records.
  for (const auto& [Name, End] : Ends) {
    SCOPED_TRACE(Name);
    auto F = Parsed(Body[0] + End + Body[1] + End + Body[2] + End);
    ASSERT_EQ(SegmentIDs(*F), (std::vector<std::string>{"MSH", "PID", "PV1"}));
    EXPECT_EQ(dynamic_cast<THL7PID*>(F->Record(1))->PatientName()->LastName()->GetRawValue(), "ROE");
    EXPECT_EQ(dynamic_cast<THL7PV1*>(F->Record(2))->PatientClass()->GetRawValue(), "I");
  }
  // A message cut off in the middle of the header: what is there is read, the rest is empty.
  auto T = Parsed("MSH|^~\\&|LABA");
  // A header cut off in the middle of a field still gives one MSH record.
  ASSERT_EQ(T->RecordCount(), 1);
  auto* MSH = dynamic_cast<THL7MSH*>(T->Record(0));
  EXPECT_EQ(MSH->SendingApplication()->GetRawValue(), "LABA");
  EXPECT_EQ(MSH->VersionID()->GetRawValue(), "");
  // The text has no MSH-12, so the file's version is read as empty instead of staying at "2.3".
  EXPECT_EQ(T->HL7Info().Version, "");
}

TEST(HL7v231, BatchFilesAndUnknownSegments) {
  const std::string Text =
      "FHS|^~\\&|A|B\rBHS|^~\\&|A|B\rMSH|^~\\&|A|B|C|D|1||ORU^R01|1|P|2.3.1\rPID|1\rOBX|1|ST|GLU^Glucose||95\r"
      "ZZZ|unknown\rPD1|1\rMSH|^~\\&|A|B|C|D|1||ORU^R01|2|P|2.3.1\rBTS|2\rFTS|1\r";
  TCollect Log;
  auto F = Parsed(Text, &Log);
  EXPECT_EQ(SegmentIDs(*F),
            (std::vector<std::string>{"FHS", "BHS", "MSH", "PID", "OBX", "MSH", "BTS", "FTS"}));
  // Each segment ID that has no class gives one warning naming it and is left out of the records;
  // PD1 is unknown to this model as well.
  EXPECT_EQ(Log.Warnings, (std::vector<std::string>{"Unhandled record type: ZZZ", "Unhandled record type: PD1"}));
  EXPECT_EQ(dynamic_cast<THL7BTS*>(F->Record(6))->BatchMessageCount()->GetRawValue(), "2");
  // Text is component 2 of OBX-3, so "GLU^Glucose" gives Glucose.
  EXPECT_EQ(dynamic_cast<THL7OBX*>(F->Record(4))->ObservationIdentifier()->Text()->GetRawValue(), "Glucose");
}

// A declared field separator other than "|" is the one the segments are split at.
TEST(HL7v231, DeclaredFieldSeparator) {
  auto F = Parsed("MSH#^~\\&#QUILLON#OFFICE#LAB#FAC#200401011200##ADT^A08#42#P#2.3.1\rPID#1##7^^^X##DOE^JANE\r");
  ASSERT_EQ(SegmentIDs(*F), (std::vector<std::string>{"MSH", "PID"}));
  // The field separator is the character right after MSH, here '#', and the engine's Delimiter
  // follows it.
  EXPECT_EQ(F->HL7Info().Delimiter, '#');
  EXPECT_EQ(F->Delimiter(), '#');
  auto* MSH = dynamic_cast<THL7MSH*>(F->Record(0));
  EXPECT_EQ(MSH->EncodingCharacters()->GetRawValue(), "^~\\&");
  EXPECT_EQ(MSH->MessageControlID()->GetRawValue(), "42");
  EXPECT_EQ(MSH->VersionID()->GetRawValue(), "2.3.1");
  EXPECT_EQ(dynamic_cast<THL7PID*>(F->Record(1))->PatientName()->FirstName()->GetRawValue(), "JANE");
  // A header made afterwards uses the same separator.
  THL7NTE* NTE = THL7NTE::Create(F.get());
  // Added to the file, so it is written with the file's declared separator.
  F->AddRecord(NTE);
  NTE->Comment()->SetAsString("a|b#c");
  // '#' is the field separator here, so it is written as \F\, while '|' is plain text and stays as
  // it is. Two empty fields come before Comment, and the record ends with a separator.
  EXPECT_EQ(NTE->ClaimRecordData(), "NTE###a|b\\F\\c#");
}

// Delimiters the data does not declare keep their standard values: no NUL in anything written.
TEST(HL7v231, UndeclaredDelimitersStayStandard) {
  // Too few encoding characters, one too many, no MSH, and a bare MSH: in each case the separators
  // stay standard.
  const std::string Texts[] = {"MSH|^~|A|B|C|D|1||ADT|1|P|2.3.1\rPID|1||||DOE^JOHN\r",
                               "MSH|^~\\&!|A|B|C|D|1||ADT|1|P|2.3.1\rPID|1||||DOE^JOHN\r",
                               "PID|1||||DOE^JOHN\r", "MSH\rPID|1||||DOE^JOHN\r"};
  for (const std::string& T : Texts) {
    SCOPED_TRACE(T);
    auto F = Parsed(T);
    const HL7InfoRec& I = F->HL7Info();
    // All five separators are standard, even where MSH-2 was too short or too long to declare
    // them.
    EXPECT_EQ(std::string({I.Delimiter, I.ComponentDelimiter, I.RepeatDelimiter, I.EscapeCharacter,
                           I.SubcomponentDelimiter}),
              "|^~\\&");
    auto* PID = dynamic_cast<THL7PID*>(F->Record(F->RecordCount() - 1));
    ASSERT_NE(PID, nullptr);
    EXPECT_EQ(PID->PatientName()->FirstName()->GetRawValue(), "JOHN");
    // An MSH made afterwards takes its encoding characters from the file's info.
    THL7MSH* MSH = THL7MSH::Create(F.get());
    F->AddRecord(MSH);
    EXPECT_EQ(MSH->EncodingCharacters()->GetRawValue(), "^~\\&");
    // The written text contains no NUL byte.
    EXPECT_EQ(F->AsHL7Text().find('\0'), std::string::npos);
  }
}

TEST(HL7v231, HeaderDefaults) {
  auto F = TVEXAFlatFile::Create<TVEXAHL7>();
  std::unique_ptr<THL7MSH> MSH(THL7MSH::Create(F.get()));
  EXPECT_EQ(MSH->EncodingCharacters()->GetRawValue(), "^~\\&");
  // Version ID defaults to the file's FVersion "2.3", not to the version of any data.
  EXPECT_EQ(MSH->VersionID()->GetRawValue(), "2.3");
  // Unset fields after Version ID are not written; a single closing separator follows.
  EXPECT_EQ(MSH->ClaimRecordData(), "MSH|^~\\&||||||||||2.3|");
  std::unique_ptr<THL7BHS> BHS(THL7BHS::Create(F.get()));
  // BHS is written with only its encoding characters.
  EXPECT_EQ(BHS->ClaimRecordData(), "BHS|^~\\&|");
  std::unique_ptr<THL7FHS> FHS(THL7FHS::Create(F.get()));
  EXPECT_EQ(FHS->EncodingCharacters()->GetRawValue(), "^~\\&");
  std::unique_ptr<THL7PID> PID(THL7PID::Create(F.get()));
  // A segment that is not a header gets no defaults and is written as its ID plus one separator.
  EXPECT_EQ(PID->ClaimRecordData(), "PID|");
  // Other declared delimiters go into new headers.
  HL7InfoRec I = F->HL7Info();
  // Changing the file's info affects headers made afterwards: '$' becomes the first encoding
  // character.
  I.ComponentDelimiter = '$';
  F->SetHL7Info(I);
  std::unique_ptr<THL7MSH> MSH2(THL7MSH::Create(F.get()));
  EXPECT_EQ(MSH2->EncodingCharacters()->GetRawValue(), "$~\\&");
}

TEST(HL7v231, LengthRules) {
  auto F = TVEXAFlatFile::Create<TVEXAHL7>();
  std::unique_ptr<THL7MSH> MSH(THL7MSH::Create(F.get()));
  MSH->EncodingCharacters()->SetAsString("$%*@");
  EXPECT_EQ(MSH->EncodingCharacters()->GetRawValue(), "$%*@");
  // A value shorter than the minimum throws with a message naming the segment, the field, the
  // length and the minimum (2 against 4). The old value survives.
  try {
    MSH->EncodingCharacters()->SetAsString("^~");
    ADD_FAILURE() << "two characters were accepted";
  } catch (const SysUtils::Exception& E) {
    EXPECT_EQ(E.Message(), "MSH:Encoding Characters: Value is too small - 2 4");
  }
  EXPECT_EQ(MSH->EncodingCharacters()->GetRawValue(), "$%*@");
  // Declared maxima cut; fields without a length keep what is written.
  MSH->ProcessingID()->SetAsString("PRODUCTION");
  // ProcessingID has a maximum length of 3, so the value is cut to its first three characters.
  EXPECT_EQ(MSH->ProcessingID()->GetRawValue(), "PRO");
  MSH->Security()->SetAsString("SECRET-TOKEN");
  // Security has no maximum, so the whole value is kept.
  EXPECT_EQ(MSH->Security()->GetRawValue(), "SECRET-TOKEN");
  std::unique_ptr<THL7IN1> IN1(THL7IN1::Create(F.get()));
  IN1->PlanEffectiveDateTime()->SetAsDateTime(DateUtils::EncodeDateTime(2024, 3, 5, 14, 30, 0, 0));
  // Written in the file's yyyymmddhhnn format, so the seconds are dropped.
  EXPECT_EQ(IN1->PlanEffectiveDateTime()->GetRawValue(), "202403051430");
  std::unique_ptr<THL7PID> PID(THL7PID::Create(F.get()));
  PID->InternalPatientID()->AssigningAuthority()->SetAsString("QUILLON MEDICAL GROUP");
  // This 21-character component value is kept whole.
  EXPECT_EQ(PID->InternalPatientID()->AssigningAuthority()->GetRawValue(), "QUILLON MEDICAL GROUP");
  // Setting component 4 writes components 1 to 3 as empty text, giving "^^^" before it in PID-3.
  EXPECT_EQ(PID->ClaimRecordData(), "PID|||^^^QUILLON MEDICAL GROUP|");
}

// Every ID reads the position it names, also after a gap in the catalogue.
TEST(HL7v231, CatalogueGapsKeepTheirPosition) {
  std::string GT1 = "GT1";
  // Each GT1 value names its own position, v1 to v31, so any shift in the catalogue shows.
  for (int I = 1; I <= 31; ++I) GT1 += "|v" + std::to_string(I);
  // The PID line puts w1..w9 at index 14, Work Phone Number.
  auto F = Parsed("MSH|^~\\&|A|B|C|D|1||ADT|1|P|2.3.1\r" + GT1 + "\rPID|1|||||||||||||w1^w2^w3^w4^w5^w6^w7^w8^w9\r");
  auto* G = dynamic_cast<THL7GT1*>(F->Record(1));
  ASSERT_NE(G, nullptr);
  // Index 28 reads v28, and the fields after the gap at index 29 keep their positions too.
  EXPECT_EQ(G->GuarantorHouseholdSize()->GetRawValue(), "v28");
  // Marital Status, just after the gap, reads v30, both through its member and by lookup.
  EXPECT_EQ(G->GuarantorMaritalStatusCode()->GetRawValue(), "v30");
  EXPECT_EQ(G->LookupField("Guarantor Marital Status Code")->GetRawValue(), "v30");
  EXPECT_EQ(G->GuarantorHireEffectiveDate()->GetRawValue(), "v31");
  auto* P = dynamic_cast<THL7PID*>(F->Record(2));
  // Within the phone composite, PhoneNumber is component 7 and AnyText is component 9.
  EXPECT_EQ(P->WorkPhoneNumber()->PhoneNumber()->GetRawValue(), "w7");
  EXPECT_EQ(P->WorkPhoneNumber()->AnyText()->GetRawValue(), "w9");
}

TEST(HL7v231, SeparatorsInsideWrittenValuesAreEncoded) {
  struct TCase {
    const char* Name;
    std::string Value;
    std::string Stored;
  };
  auto F = TVEXAFlatFile::Create<TVEXAHL7>();
  const TCase Fields[] = {
      {"field separator", "BP 120|80", "BP 120\\F\\80"},
      {"line breaks", "line 1\r\nline 2", "line 1\\X0D\\\\X0A\\line 2"},
      {"component separator in a whole field stays", "DOE^JOHN", "DOE^JOHN"},
      {"plain text", "No change, even \\E\\ or ~ or &", "No change, even \\E\\ or ~ or &"},
      {"already encoded", "BP 120\\F\\80", "BP 120\\F\\80"},
  };
  for (const TCase& C : Fields) {
    SCOPED_TRACE(C.Name);
    std::unique_ptr<THL7NTE> NTE(THL7NTE::Create(F.get()));
    NTE->Comment()->SetAsString(C.Value);
    EXPECT_EQ(NTE->Comment()->GetRawValue(), C.Stored);
    // Comment is index 3, so two empty fields precede it.
    EXPECT_EQ(NTE->ClaimRecordData(), "NTE|||" + C.Stored + "|");
  }
  std::unique_ptr<THL7PID> PID(THL7PID::Create(F.get()));
  PID->PatientName()->LastName()->SetAsString("O^Brien");
  PID->PatientName()->FirstName()->SetAsString("Pat|Sue");
  // Inside a component '^' would split it, so it becomes \S\. The composite's raw value joins the
  // encoded components with '^'.
  EXPECT_EQ(PID->PatientName()->GetRawValue(), "O\\S\\Brien^Pat\\F\\Sue");
  EXPECT_EQ(PID->PatientName()->FirstName()->GetRawValue(), "Pat\\F\\Sue");
  // Writing components does not change the field count.
  EXPECT_EQ(PID->FieldCount(), 31);
  // Reading stays verbatim.
  auto R = Parsed("NTE|1||BP 120\\F\\80~again\r");
  // Escapes and repetitions read back exactly as they appear in the text.
  EXPECT_EQ(dynamic_cast<THL7NTE*>(R->Record(0))->Comment()->GetRawValue(), "BP 120\\F\\80~again");
}

TEST(HL7v231, SegmentOutputEndsWithCR) {
  auto F = Parsed(kADT);
  // The output reproduces the input exactly, each segment ending with CR.
  EXPECT_EQ(F->AsHL7Text(), kADT);
  // A different segment end replaces CR completely.
  EXPECT_EQ(F->AsHL7Text("\n").find('\r'), std::string::npos);
}

TEST(HL7v231, SegmentsCheckTheirOwner) {
  auto V251 = TVEXAFlatFile::Create<VEXA::HL7::v251::TVEXAHL7v251>();
  // Each model's segments refuse a file of the other model.
  EXPECT_THROW(THL7PID::Create(V251.get()), SysUtils::EInvalidCast);
  EXPECT_THROW(VEXA::HL7::v251::THL7PID::Create(TVEXAFlatFile::Create<TVEXAHL7>().get()), SysUtils::EInvalidCast);
}

TEST(HL7v231, ViewerFormat) {
  VEXA::HL7::EDIViewer::Formats::TVEXAHL7v231EDIViewerFormat Format;
  EXPECT_EQ(Format.FormatName(), "HL7 v2.3.1");
  EXPECT_EQ(Format.RawViewerFormat(), VEXA::EDIViewer::Format::rvfPlainText);
  EXPECT_EQ(Format.FlatFileScrubberClass(), nullptr);
  EXPECT_TRUE(Format.IsDataThisClaimFile(kADT));
  // v2.5.1 data is rejected by this viewer format.
  EXPECT_FALSE(Format.IsDataThisClaimFile("MSH|^~\\&|A|B|C|D|1||ADT|1|P|2.5.1\r"));
  struct TCollectTree : VEXA::EDIViewer::Format::IVEXAEDIViewerFrameCallback {
    std::vector<std::string> Rows;
    void AddDisplayRecord(int32_t I, int32_t P, const std::string& C) override {
      Rows.push_back(std::to_string(I) + " " + std::to_string(P) + " " + C);
    }
  } Tree;
  auto File = Format.FlatFileClass()->Create();
  // A second PID with an empty name is appended to the message.
  File->ReadFromString(kADT + "PID|2||||\r");
  Format.GetDisplayRecords(File.get(), &Tree);
  // Each row holds the index, the parent (-1 at the top level) and the caption. A PID caption adds
  // the last name after ": ", which is empty for the second PID.
  EXPECT_EQ(Tree.Rows, (std::vector<std::string>{"0 -1 MSH", "1 -1 EVN", "2 -1 PID: DOE", "3 -1 PV1", "4 -1 PID: "}));
}
