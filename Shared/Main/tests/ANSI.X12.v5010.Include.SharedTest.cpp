/*
 * Tests the shared ANSI X12 5010 layer. It reads separators out of the ISA header and parses one
 * interchange whether its segments sit on separate lines, on one line or use control characters.
 * It also covers typed envelope members, monetary, RD8 and character-filtered fields, generated
 * segments with defaults, the pretty formatter, typed options and the ST/SE parse helper. A small
 * file class registers the envelope classes plus NM1, SV1 and DTP, declared here from field
 * tables, and most parse tests compare field dumps of a read against a reference read of the same
 * segments.
 */
#include "Shared/Main/ANSI.X12.v5010.Include.Shared.h"

#include "VEXAShared/RTL/Classes.h"
#include "VEXAShared/RTL/DateUtils.h"
#include "VEXAShared/RTL/SysUtils.h"

#include <gtest/gtest.h>

using namespace ANSI::X12::v5010::Include::Shared;
using namespace VEXA::FlatFile;
using System::Currency;

namespace {

// Runs F and returns the message of a SysUtils::Exception it throws, or an empty string when F
// returns normally; any other exception type escapes and fails the test.
template <class Fn>
std::string MessageOf(Fn&& F) {
  try {
    F();
  } catch (const SysUtils::Exception& E) {
    return E.Message();
  }
  return "";
}

// Keeps info and warning messages in arrival order, so a test can compare the whole sequence a
// read reports, not just whether one appeared.
struct TLog : IVEXAFlatFileCallback {
  std::vector<std::string> Infos, Warnings;
  void LogInfo(const std::string& Msg) override { Infos.push_back(Msg); }
  void LogWarning(const std::string& Msg) override { Warnings.push_back(Msg); }
};

// Segments declared here the way the catalogue declares them.
constexpr TClaimFieldDef kNM1Fields[] = {
    X12Fld(2, "Entity Identifier Code", 2, 2),
    X12Fld(3, "Entity Type Qualifier", 1, 1),
    X12Fld(4, "Name Last or Organization Name", 1, 60).Valid(kX12AlphaSD),
    X12Fld(5, "Name First", 1, 35).Valid(kX12AlphaSD),
};

// Accessor indices are one less than the first X12Fld number of the matching table entry:
// EntityIdentifierCode 1 pairs with X12Fld(2, ...).
class TX12v5010NM1 : public TANSIX12v5010Record {
  VEXA_X12_SEGMENT(TX12v5010NM1, "NM1")
public:
  // Only two of the four table fields get accessors; element 3 is the name entry carrying the
  // kX12AlphaSD character filter tested in X12Fields.
  VEXA_X12_ELEMENT(EntityIdentifierCode, 1)
  VEXA_X12_ELEMENT(NameLastOrOrganizationName, 3)

protected:
  void DefineFields() override { DefineFieldTable(kNM1Fields); }
};

class TX12v5010SV1 : public TANSIX12v5010Record {
  VEXA_X12_SEGMENT(TX12v5010SV1, "SV1")
public:
  // Component accessors count from 0, while kSV101Components numbers the same components from 1.
  class TSV1_CompositeMedicalProcIDSubField : public TClaimField {
    VEXA_CLAIM_FIELD_CLASS(TSV1_CompositeMedicalProcIDSubField)
  public:
    using TClaimField::TClaimField;
    VEXA_X12_COMPONENT(ProductServiceIDQualifier, 0)
    VEXA_X12_COMPONENT(ProductServiceID, 1)
    VEXA_X12_COMPONENT(ProcedureModifier1, 2)
  };
  // The cast holds because the kSV1Fields entry behind Field(1) names this nested class through
  // .Class(...).
  TSV1_CompositeMedicalProcIDSubField* CompositeMedicalProcedureIdentifier() {
    return static_cast<TSV1_CompositeMedicalProcIDSubField*>(Field(1));
  }
  VEXA_X12_ELEMENT(MonetaryAmount1, 2)

protected:
  void DefineFields() override;
};

constexpr TClaimFieldDef kSV101Components[] = {
    X12Fld(1, "Product/Service ID Qualifier", 2, 2),
    X12Fld(2, "Product/Service ID", 1, 48),
    X12Fld(3, "Procedure Modifier 1", 2, 2),
};
// The composite entry's own length bounds are 0, so its content is carried by the three component
// definitions. ParsingUsesTheInputsOwnSeparators shows the file's own component separator being
// used when the composite is read and written.
constexpr TClaimFieldDef kSV1Fields[] = {
    X12Fld(2, "Composite Medical Procedure Identifier", 0, 0)
        .Class(&TX12v5010SV1::TSV1_CompositeMedicalProcIDSubField::Class)
        .Composite(kSV101Components, kX12ComponentSeparator),
    X12Monetary(3, "Monetary Amount 1", 1, 18),
};
// Defined out of line because kSV1Fields needs the complete nested class for its Class member, and
// this body needs kSV1Fields, so the order must be class, table, then body.
void TX12v5010SV1::DefineFields() { DefineFieldTable(kSV1Fields); }

// The date entry is given TANSIX12v5010Field as its class so that DateTimePeriod's cast holds and
// the RD8 range methods are reachable.
constexpr TClaimFieldDef kDTPFields[] = {
    X12Fld(2, "Date/Time Qualifier", 3, 3),
    X12Fld(3, "Date Time Period Format Qualifier", 2, 3),
    X12DateLong(4, "Date Time Period", 1, 35).Class(&TANSIX12v5010Field::Class),
};

class TX12v5010DTP : public TANSIX12v5010Record {
  VEXA_X12_SEGMENT(TX12v5010DTP, "DTP")
public:
  TANSIX12v5010Field* DateTimePeriod() { return static_cast<TANSIX12v5010Field*>(Field(3)); }

protected:
  void DefineFields() override { DefineFieldTable(kDTPFields); }
};

// The required version equals GS08 in kSegments. Any text whose first line yields valid ISA info
// counts as this format.
class TTestX12File : public TANSIX12v5010File {
public:
  std::string NeedIndustryIdentifierVersion() const override { return "005010X279A1"; }
  bool IsDataThisFormat(const TFlatFileLines& Lines) const override { return GetFileInfo(Lines).Valid; }

protected:
  // STC is never registered, so reading kSegments reports it as unhandled and keeps no record for
  // it.
  void AddClassesToList(TANSIX12RecordClassList& List) override {
    AddEnvelopeClasses(List);
    List.push_back(TX12v5010NM1::Class());
    List.push_back(TX12v5010SV1::Class());
    List.push_back(TX12v5010DTP::Class());
  }
};

// A record-ID file with no X12 behaviour; it exists so the generate test can show an X12 segment
// refusing to be created inside it.
class TPlainIDFile : public TVEXAFlatFileWithRecordIDs {
public:
  bool IsDataThisFormat(const TFlatFileLines&) const override { return false; }

protected:
  void AddClassesToList(TVEXAFlatFileRecordWithIDClassList&) override {}
};

// ISA of exactly 106 characters: repetition "^" at 83, component ":" at 105, "~" at 106.
const char* const kISA =
    "ISA*00*          *00*          *ZZ*SENDERID       *ZZ*RECEIVERID     *240101*1200*^*00501*000000001*0*T*:~";
// Ten segments but nine records once STC is dropped: ISA 0, GS 1, ST 2, NM1 3, SV1 4, DTP 5, SE 6,
// GE 7, IEA 8, the indices the tests use.
const char* const kSegments[] = {
    kISA,
    "GS*HS*SENDER*RECEIVER*20240101*1200*1*X*005010X279A1~",
    "ST*271*0001*005010X279A1~",
    "NM1*IL*1*DOE*JOHN~",
    "SV1*HC:99213:25*100~",
    "DTP*291*RD8*20240101-20241231~",
    "STC*A1*20240101~",
    "SE*6*0001~",
    "GE*1*1~",
    "IEA*1*000000001~",
};

// Between follows every segment including the last, so Joined("") gives a one-line interchange and
// Joined("\r\n") ends with a line break.
std::string Joined(const char* Between) {
  std::string S;
  for (const char* Seg : kSegments) {
    S += Seg;
    S += Between;
  }
  return S;
}

// Every value of every segment, composites by component, as "ID|v1|v2|c1:c2|...".
std::vector<std::string> Dump(TVEXAFlatFile& File, bool SkipISA16) {
  std::vector<std::string> Out;
  for (TClaimRecord* R : File.RecordList()) {
    std::string Line;
    for (TClaimField* F : R->FieldList()) {
      // ISA16 is skipped for control-character input because the reader rewrites the component
      // separator there to '>', while the reference keeps ':'.
      if (SkipISA16 && R->ClaimRecordName() == "ISA" && F->Index() == 16) continue;
      // Composite components are each followed by a comma so that a composite and a plain element
      // with the same text dump differently.
      if (!F->SubClaimFields().empty()) {
        for (TClaimField* S : F->SubClaimFields()) Line += S->GetAsString() + ",";
      } else {
        Line += F->GetAsString();
      }
      Line += "|";
    }
    Out.push_back(Line);
  }
  return Out;
}

}  // namespace

// The full 106-character ISA alone is enough. Cutting off its terminator, giving 105 characters
// with nothing after, and empty input are both invalid.
TEST(X12FileInfo, SeparatorsComeFromTheISAHeader) {
  ANSIX12v5010FileInfo Info = TANSIX12v5010File::GetFileInfo(std::string_view(kISA));
  EXPECT_TRUE(Info.Valid);
  EXPECT_EQ(Info.Delimiter, '*');
  EXPECT_EQ(Info.RepetitionSeparator, '^');
  EXPECT_EQ(Info.ComponentSeparator, ':');
  EXPECT_EQ(Info.Terminator, '~');
  // Segments after the ISA line do not disturb detection.
  EXPECT_TRUE(TANSIX12v5010File::GetFileInfo(Joined("\r\n")).Valid);
  EXPECT_FALSE(TANSIX12v5010File::GetFileInfo(std::string_view(kISA).substr(0, 105)).Valid);
  EXPECT_FALSE(TANSIX12v5010File::GetFileInfo(std::string_view("")).Valid);
  // Only the first line counts.
  EXPECT_FALSE(TANSIX12v5010File::GetFileInfo("GS*X~\r\n" + std::string(kISA)).Valid);
}

// A 105-character ISA directly followed by LF, CRLF or CR treats the line break as the terminator,
// reported as kX12LineBreakTerminator. It only counts when more text follows the break; otherwise
// the header is taken as cut short.
TEST(X12FileInfo, AnISALineOf105CharactersFollowedByALineEndsSegmentsAtLineBreaks) {
  const std::string ISA105 = std::string(kISA).substr(0, 105);
  struct TCase {
    std::string Data;
    bool Valid;
  } const Cases[] = {
      {ISA105 + "\nGS*HS~", true},
      {ISA105 + "\r\nGS*HS", true},
      {ISA105 + "\rGS*HS", true},
      {ISA105 + "\n", false},  // nothing follows: an ISA cut short
      {ISA105 + "\r\n", false},
      {"ISB" + ISA105.substr(3) + "\nGS*HS", false},
      {ISA105.substr(0, 104) + "\nGS*HS", false},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Data);
    // The same text goes through all three GetFileInfo overloads (string_view, TFlatFileLines,
    // TStringList), and each must give the same verdict and separators.
    TFlatFileLines Lines;
    Lines.SetText(C.Data);
    Classes::TStringList List;
    List.SetText(C.Data);
    for (const ANSIX12v5010FileInfo& Info : {TANSIX12v5010File::GetFileInfo(std::string_view(C.Data)),
                                             TANSIX12v5010File::GetFileInfo(Lines),
                                             TANSIX12v5010File::GetFileInfo(List)}) {
      EXPECT_EQ(Info.Valid, C.Valid);
      if (!C.Valid) continue;
      EXPECT_EQ(Info.Delimiter, '*');
      EXPECT_EQ(Info.RepetitionSeparator, '^');
      EXPECT_EQ(Info.ComponentSeparator, ':');
      EXPECT_EQ(Info.Terminator, kX12LineBreakTerminator);
    }
  }
}

// SeparatorProblem returns an empty string when the four separators can be written back, else an
// English description. A non-printable character is named by its code ("character 28") instead of
// being quoted.
TEST(X12FileInfo, SeparatorsThatCannotBeWrittenBackAreNamed) {
  auto Info = [](char D, char T, char C, char R) {
    ANSIX12v5010FileInfo I;
    I.Valid = true;
    I.Delimiter = D;
    I.Terminator = T;
    I.ComponentSeparator = C;
    I.RepetitionSeparator = R;
    return I;
  };
  struct TCase {
    ANSIX12v5010FileInfo Info;
    std::string Problem;
  } const Cases[] = {
      {Info('*', '~', ':', '^'), ""},
      {Info('*', kX12LineBreakTerminator, ':', '^'), ""},
      {Info('|', '\x1c', '>', '!'), ""},
      {Info('0', '~', ':', '^'), "the element separator is a letter or digit (\"0\")"},
      {Info('*', '7', ':', '^'), "the segment terminator is a letter or digit (\"7\")"},
      {Info('*', '~', 'A', '^'), "the component separator is a letter or digit (\"A\")"},
      {Info('*', '~', ':', ' '), "the repetition separator is a space"},
      {Info('~', '~', ':', '^'), "the element separator and the segment terminator are the same character (\"~\")"},
      {Info('*', '~', ':', '~'),
       "the segment terminator and the repetition separator are the same character (\"~\")"},
      {Info('*', '~', '*', '^'), "the element separator and the component separator are the same character (\"*\")"},
      {Info('*', '\x1c', ':', '\x1c'),
       "the segment terminator and the repetition separator are the same character (character 28)"},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Problem);
    EXPECT_EQ(TANSIX12v5010File::SeparatorProblem(C.Info), C.Problem);
  }
  // A default-constructed info must not pass as usable separators.
  EXPECT_FALSE(TANSIX12v5010File::SeparatorProblem(ANSIX12v5010FileInfo()).empty());
}

// The CRLF read is the reference: nine records, one warning for the unregistered STC, and no info
// messages.
TEST(X12Parse, OneLineControlCharactersAndCrLfGiveTheSameSegments) {
  auto Reference = TVEXAFlatFile::Create<TTestX12File>();
  TLog RefLog;
  Reference->ReadFromString(Joined("\r\n"), &RefLog);
  ASSERT_EQ(Reference->RecordCount(), 9);
  EXPECT_EQ(RefLog.Warnings, std::vector<std::string>{"Unhandled record type: STC"});
  EXPECT_TRUE(RefLog.Infos.empty());

  auto OneLine = TVEXAFlatFile::Create<TTestX12File>();
  OneLine->ReadFromString(Joined(""));
  EXPECT_EQ(Dump(*OneLine, false), Dump(*Reference, false));
  EXPECT_EQ(OneLine->Record(3)->OrigLineNumber, 4);

  // Control characters: 29 elements, 28 segments, 31 components.
  std::string Ctl = Joined("");
  // The three separators are swapped for the control characters 29, 28 and 31; ISA11's '^' stays
  // printable.
  for (char& C : Ctl) {
    if (C == '*') C = '\x1d';
    else if (C == '~') C = '\x1c';
    else if (C == ':') C = '\x1f';
  }
  auto Control = TVEXAFlatFile::Create<TTestX12File>();
  TLog Log;
  Control->ReadFromString(Ctl, &Log);
  EXPECT_EQ(Dump(*Control, true), Dump(*Reference, true));
  // Each non-printable separator gets its own info message, in the order delimiter, terminator,
  // component separator.
  EXPECT_EQ(Log.Infos, (std::vector<std::string>{"Replacing non-printable delimiter for easier readability",
                                                 "Replacing non-printable terminator for easier readability",
                                                 "Replacing non-printable component separator for easier readability"}));
  // The replacements are '*', '~' and '>', not the original ':', so the component separator in
  // ISA16 and inside SV1's composite both come back as '>'.
  EXPECT_EQ(static_cast<TX12v5010ISA*>(Control->Record(0))->ComponentElementSeparator()->GetAsString(), ">");
  EXPECT_EQ(Control->ComponentSeparator(), '>');
  EXPECT_EQ(Control->Delimiter(), '*');
  EXPECT_EQ(Control->Terminator(), '~');
  EXPECT_EQ(Control->Record(4)->ClaimRecordData(), "SV1*HC>99213>25*100~");
}

// Builds a single line at least three lookahead windows long and checks that reading it whole
// gives the same result as reading it after TFlatFileLines has cut it. Variants add final line
// breaks, a late LF, a blank final line, or a CR between segments.
TEST(X12Parse, AnInterchangeOnOneLineIsCutOnlyWhenItHasNoOtherLine) {
  // Long enough that no line break shows in its first few thousand characters.
  std::string Long = std::string(kISA) + "GS*HS*SENDER*RECEIVER*20240101*1200*1*X*005010X279A1~";
  while (Long.size() < 3 * TFlatFileLines::kLookAhead) Long += "NM1*IL*1*DOE*JOHN~STC*A1~SV1*HC:99213:25*100~";
  struct TCase {
    const char* Name;
    std::string Text;
  };
  const TCase Cases[] = {
      {"one line", Long},
      {"one line and a final CR LF", Long + "\r\n"},
      {"one line and a final LF", Long + "\n"},
      {"a second line late in the text", Long.substr(0, 9000) + "\n" + Long.substr(9000)},
      {"an empty line at the end", Long + "\n\n"},
      {"a CR between two segments", Long.substr(0, 5000) + "\r" + Long.substr(5000) + "IEA*1*000000001~"},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    // The reference reads the lines as they are cut before the parse.
    TFlatFileLines Cut;
    // The reference path cuts first with TFlatFileLines and reads the resulting list. The other
    // path reads the raw string, and the two must match in records, text, warnings and every
    // OrigLineNumber.
    Cut.SetText(C.Text);
    Classes::TStringList Lines;
    Cut.AssignTo(Lines);
    auto Reference = TVEXAFlatFile::Create<TTestX12File>();
    TLog ReferenceLog;
    Reference->ReadFromStrings(Lines, &ReferenceLog);

    auto File = TVEXAFlatFile::Create<TTestX12File>();
    TLog Log;
    File->ReadFromString(C.Text, &Log);
    ASSERT_EQ(File->RecordCount(), Reference->RecordCount());
    EXPECT_EQ(Dump(*File, false), Dump(*Reference, false));
    EXPECT_EQ(File->AsString(), Reference->AsString());
    EXPECT_EQ(Log.Warnings, ReferenceLog.Warnings);  // none twice
    for (int I = 0; I < File->RecordCount(); ++I)
      ASSERT_EQ(File->Record(I)->OrigLineNumber, Reference->Record(I)->OrigLineNumber) << I;
  }
}

// '|' and '!' replace '*' and ':', including ISA16, so the detected separators must come from this
// header rather than the defaults.
TEST(X12Parse, ParsingUsesTheInputsOwnSeparators) {
  std::string In = Joined("\n");
  for (char& C : In) {
    if (C == '*') C = '|';
    else if (C == ':') C = '!';
  }
  auto File = TVEXAFlatFile::Create<TTestX12File>();
  File->ReadFromString(In);
  EXPECT_EQ(File->Delimiter(), '|');
  EXPECT_EQ(File->ComponentSeparator(), '!');
  auto* SV1 = static_cast<TX12v5010SV1*>(File->Record(4));
  // SubFieldValueView(1, 2) is element 1's third component, the modifier "25", read without going
  // through the typed component accessor.
  EXPECT_EQ(SV1->SubFieldValueView(1, 2), "25");  // straight from the table
  EXPECT_EQ(SV1->CompositeMedicalProcedureIdentifier()->ProductServiceID()->GetAsString(), "99213");
  // Changing one component rewrites the segment text with the file's own separators.
  SV1->CompositeMedicalProcedureIdentifier()->ProcedureModifier1()->SetAsString("59");
  EXPECT_EQ(SV1->ClaimRecordData(), "SV1|HC!99213!59|100~");
}

// Checks typed access to envelope members by record index. ISA IDs keep their padding to 15
// characters, and each date or time field carries its own format.
TEST(X12Parse, EnvelopeMembersAndFormats) {
  auto File = TVEXAFlatFile::Create<TTestX12File>();
  File->ReadFromString(Joined("\r\n"));
  auto* ISASeg = static_cast<TX12v5010ISA*>(File->Record(0));
  EXPECT_EQ(ISASeg->InterchangeSenderID()->GetAsString(), "SENDERID       ");
  EXPECT_EQ(ISASeg->InterchangeReceiverID()->GetAsString(), "RECEIVERID     ");
  EXPECT_EQ(ISASeg->InterchangeControlNumber()->GetAsString(), "000000001");
  EXPECT_EQ(ISASeg->InterchangeDate()->ClaimFieldFormat, "yymmdd");
  EXPECT_EQ(ISASeg->InterchangeTime()->ClaimFieldFormat, "hhmm");
  EXPECT_EQ(ISASeg->InterchangeDate()->ClaimFieldName(), "Interchange Date");
  auto* GS = static_cast<TX12v5010GS*>(File->Record(1));
  EXPECT_EQ(GS->Date()->ClaimFieldFormat, "yyyymmdd");
  EXPECT_EQ(GS->Date()->GetAsDateTime(), DateUtils::EncodeDate(2024, 1, 1));
  EXPECT_EQ(GS->VersionReleaseIndustryIdentifierCode()->GetAsString(), "005010X279A1");
  auto* ST = static_cast<TX12v5010ST*>(File->Record(2));
  EXPECT_EQ(ST->TransactionSetIdentifierCode()->GetAsString(), "271");
  auto* IEA = static_cast<TX12v5010IEA*>(File->Record(8));
  EXPECT_EQ(IEA->InterchangeControlNumber()->GetAsString(), "000000001");
  EXPECT_EQ(File->Versions().IndustryIdentifier, "005010X279A1");

  // Formats are taken when a segment is made: later changes leave it alone.
  File->SetDateFormatLong("mmddyyyy");
  EXPECT_EQ(GS->Date()->ClaimFieldFormat, "yyyymmdd");
}

// Without an ISA header, CleanAndPrepData leaves the single line as it was and logs nothing.
TEST(X12Parse, WithoutISAHeaderNothingIsDetectedOrChanged) {
  const std::string In = "NM1*IL*1*DOE~NM1*IL*2*ROE~";
  Classes::TStringList Lines;
  Lines.Add(In);
  TLog Log;
  TANSIX12v5010File::CleanAndPrepData(Lines, &Log);
  ASSERT_EQ(Lines.Count(), 1);
  EXPECT_EQ(Lines[0], In);
  EXPECT_TRUE(Log.Infos.empty());

  // Reading the same segments split by CRLF falls back to '*' and '~' and still yields both NM1
  // records.
  auto File = TVEXAFlatFile::Create<TTestX12File>();
  File->ReadFromString("NM1*IL*1*DOE~\r\nNM1*IL*2*ROE~");
  EXPECT_EQ(File->Delimiter(), '*');
  EXPECT_EQ(File->Terminator(), '~');
  ASSERT_EQ(File->RecordCount(), 2);
  EXPECT_EQ(static_cast<TX12v5010NM1*>(File->Record(1))->NameLastOrOrganizationName()->GetAsString(), "ROE");
}

TEST(X12Fields, MonetaryRD8AndValidChars) {
  auto File = TVEXAFlatFile::Create<TTestX12File>();
  TVEXAFlatFileWithRecordIDsGeneratorHelper Gen(File.get());
  auto* SV1 = Gen.AddRecord<TX12v5010SV1>();
  struct {
    int64_t Raw;
    const char* Text;
  } Amounts[] = {{0, "0"}, {1000000, "100.00"}, {125000, "12.50"}, {5000, ".50"}};
  // Currency raw values here are 10000 per unit, so 1000000 is 100 and prints as "100.00". 5000
  // prints as ".50" with no leading zero, and 0 prints as plain "0".
  for (const auto& A : Amounts) {
    SCOPED_TRACE(A.Text);
    SV1->MonetaryAmount1()->SetAsCurrency(Currency::FromRaw(A.Raw));
    EXPECT_EQ(SV1->MonetaryAmount1()->GetAsString(), A.Text);
  }
  EXPECT_STREQ(SV1->MonetaryAmount1()->ClassName(), "TANSIX12v5010MonetaryAmountField");

  auto* DTPSeg = Gen.AddRecord<TX12v5010DTP>();
  ANSIX12v5010RD8Value Range{DateUtils::EncodeDate(2024, 1, 1), DateUtils::EncodeDate(2024, 12, 31)};
  // RD8 is written as start and end in yyyymmdd joined by a dash. The two empty qualifiers give
  // "DTP***".
  DTPSeg->DateTimePeriod()->SetAsRD8DateRange(Range);
  EXPECT_EQ(DTPSeg->ClaimRecordData(), "DTP***20240101-20241231~");
  ANSIX12v5010RD8Value Back = DTPSeg->DateTimePeriod()->AsRD8DateRange();
  EXPECT_EQ(Back.StartDate, Range.StartDate);
  EXPECT_EQ(Back.EndDate, Range.EndDate);
  // A single date has no dash, so reading it as a range raises the message below.
  DTPSeg->DateTimePeriod()->SetAsString("20240101");
  EXPECT_EQ(MessageOf([&] { DTPSeg->DateTimePeriod()->GetAsRD8DateRange(); }),
            "Value does not contain dash for date range: 20240101 (ANSI.X12.v5010.Include.Shared)");

  auto* NM1 = Gen.AddRecord<TX12v5010NM1>();
  // The kX12AlphaSD filter trims the outer spaces and drops the apostrophe and the digit, keeping
  // letters, hyphen and inner space: " O'Brien-Smith 3rd " becomes "OBrien-Smith rd".
  NM1->NameLastOrOrganizationName()->SetAsString(" O'Brien-Smith 3rd ");
  EXPECT_EQ(NM1->NameLastOrOrganizationName()->GetAsString(), "OBrien-Smith rd");
  // The minimum length is 2; the message gives the offered length and then the minimum. The
  // rejected value is not stored, so element 1 stays empty below.
  EXPECT_EQ(MessageOf([&] { NM1->EntityIdentifierCode()->SetAsString("I"); }),
            "NM1:Entity Identifier Code: Value is too small - 1 2");
  // Trailing empty elements are left off: Name First is unset, so the segment ends after the name.
  EXPECT_EQ(NM1->ClaimRecordData(), "NM1***OBrien-Smith rd~");
}

// A fresh file starts with the printable separators, short and long date formats, time format,
// control version and carriage returns used when writing.
TEST(X12Generate, EnvelopeDefaults) {
  auto File = TVEXAFlatFile::Create<TTestX12File>();
  EXPECT_EQ(File->Delimiter(), '*');
  EXPECT_EQ(File->Terminator(), '~');
  EXPECT_EQ(File->ComponentSeparator(), ':');
  EXPECT_EQ(File->RepetitionSeparator(), '^');
  EXPECT_EQ(File->DateFormatLong(), "yyyymmdd");
  EXPECT_EQ(File->DateFormatShort(), "yymmdd");
  EXPECT_EQ(File->TimeFormat(), "hhmm");
  EXPECT_EQ(File->Versions().InterchangeControl, "00501");
  EXPECT_TRUE(File->AddCarriageReturn);

  TVEXAFlatFileWithRecordIDsGeneratorHelper Gen(File.get());
  auto* ISASeg = Gen.AddRecord<TX12v5010ISA>();
  const std::string Ten(10, ' ');
  // ISA01..ISA16: only ISA02, ISA04, ISA12 and ISA16 have defaults.
  EXPECT_EQ(ISASeg->ClaimRecordData(), "ISA**" + Ten + "**" + Ten + "********00501****:~");
  // Interchange Sender ID has a minimum length of 15, so the 6-character "SENDER" is rejected.
  EXPECT_EQ(MessageOf([&] { ISASeg->InterchangeSenderID()->SetAsString("SENDER"); }),
            "ISA:Interchange Sender ID: Value is too small - 6 15");
  // Dates and times come out through the ISA field formats: 7 March 2024 with yymmdd gives
  // "240307", and 13:05 with hhmm gives "1305".
  ISASeg->InterchangeDate()->SetAsDateTime(DateUtils::EncodeDate(2024, 3, 7));
  ISASeg->InterchangeTime()->SetAsDateTime(DateUtils::EncodeTime(13, 5, 0, 0));
  EXPECT_EQ(ISASeg->InterchangeDate()->GetAsString(), "240307");
  EXPECT_EQ(ISASeg->InterchangeTime()->GetAsString(), "1305");
  auto* GS = Gen.AddRecord<TX12v5010GS>();
  // GS08 defaults to "004010X092A1" while GS01 to GS07 stay empty.
  EXPECT_EQ(GS->ClaimRecordData(), "GS********004010X092A1~");
  Gen.AddRecord<TX12v5010IEA>()->NumberOfIncludedFunctionalGroups()->SetAsInteger(1);
  EXPECT_EQ(File->Record(2)->ClaimRecordData(), "IEA*1~");

  auto Plain = TVEXAFlatFile::Create<TPlainIDFile>();
  // An X12 segment cannot be created in a file that is not an ANSI X12 5010 file.
  EXPECT_THROW(TX12v5010ISA::Create(Plain.get()), SysUtils::EInvalidCast);
}

TEST(X12Helpers, PrettyFormatterOptionsAndParseHelper) {
  auto File = TVEXAFlatFile::Create<TTestX12File>();
  std::string Ctl = Joined("");
  for (char& C : Ctl)
    if (C == '~') C = '\x1c';
  // With '~' replaced by character 28, the formatter puts back '~' and starts a new CRLF line for
  // each segment. That gives the 106-character ISA, CRLF, then "GS*" (106 + 2 + 3 = 111). The
  // output ends with the IEA segment and no final line break (2 + 16 = 18).
  std::string Pretty = File->PrettyFormat(Ctl);
  EXPECT_EQ(Pretty.substr(0, 111), std::string(kISA) + "\r\nGS*");
  EXPECT_EQ(Pretty.substr(Pretty.size() - 18), "\r\nIEA*1*000000001~");
  // Text without an ISA header passes through unchanged.
  EXPECT_EQ(TANSIX12v5010FilePrettyFormatter::Class()->Format("x\r\ny"), "x\r\ny");

  Classes::TStringList Opts;
  Opts.Add("SECURITYINFO=secret");
  Opts.Add("INTSENDERID=S1");
  Opts.Add("INTRECEIVERID=R1");
  Opts.Add("APPSENDERSCODE=AS");
  Opts.Add("APPRECEIVERSCODE=AR");
  Opts.Add("TESTMODE=T");
  ANSITypedOptions O;
  O.LoadFromStringList(Opts);
  EXPECT_EQ(O.SecurityInformation, "secret");
  EXPECT_EQ(O.InterchangeSenderID, "S1");
  EXPECT_EQ(O.InterchangeReceiverID, "R1");
  EXPECT_EQ(O.ApplicationSendersCode, "AS");
  EXPECT_EQ(O.ApplicationReceiversCode, "AR");
  // Only "T" turns test mode on here; "true" reloads as false.
  EXPECT_TRUE(O.IsTestMode);
  Opts.SetValue("TESTMODE", "true");
  O.LoadFromStringList(Opts);
  EXPECT_FALSE(O.IsTestMode);

  File->ReadFromString(Joined("\r\n"));
  TANSIX12v5010ParseHelper H(File.get());
  // The helper starts at record 0 (ISA), at the start of a block. Searching without the flag moves
  // to ST at index 2 and stays there when repeated. Searching with the flag from ST moves on to
  // SE.
  H.Initialize();
  EXPECT_TRUE(H.AtStartOfBlock());
  H.AdvanceToNextSTOrEnd(false);
  EXPECT_TRUE(H.IsCurrRecordType(TX12v5010ST::Class()));
  EXPECT_FALSE(H.AtStartOfBlock());
  H.AdvanceToNextSTOrEnd(false);  // already at ST
  EXPECT_EQ(H.CurrRecIdx(), 2);
  H.AdvanceToNextSTOrEnd(true);
  EXPECT_TRUE(H.IsCurrRecordType(TX12v5010SE::Class()));
  H.NextRec();
  // From GE there is no ST or SE ahead, so the search raises an error naming both types.
  EXPECT_EQ(MessageOf([&] { H.AdvanceToNextSTOrEnd(true); }), "Could not find record types: ST, SE");
  EXPECT_FALSE(H.AtStartOfBlock());
}
