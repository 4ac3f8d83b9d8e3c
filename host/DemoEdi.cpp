/*
 * Loads the host plug-in globals so the viewer formats get registered, then lists them. Next it
 * builds an eligibility inquiry segment by segment with the record-ID generator helper, and writes
 * it and a fixed response text to the data folder. Show then prints each file's chosen format, its
 * warnings and its record tree. After Finalize the format count is printed again from the same
 * list.
 */
#include "Demo.h"
#include "HostPlugIn.h"

#include "EDIViewer/VEXA.EDIViewer.Frame.h"
#include "Shared/Main/ANSI.X12.v5010.t270.Eligibility.h"
#include "VEXAShared/RTL/DateUtils.h"

#include <fmt/format.h>

#include <filesystem>
#include <fstream>
#include <ostream>

namespace Demo {

namespace {

using namespace ANSI::X12::v5010::Include::Segments;
using namespace ANSI::X12::v5010::Include::Shared;
using namespace ANSI::X12::v5010::t270::Eligibility;
using namespace VEXA::FlatFile;
using namespace VEXA::EDIViewer::Frame;

// An inquiry for one subscriber built segment by segment, as the eligibility script does.
std::string BuildInquiry() {
  using C = ANSIX12v5010_270Consts;
  auto File = TVEXAFlatFile::Create<TANSIX12v5010_270>();
  File->AddCarriageReturn = true;
  // Gen holds File's raw pointer. It is declared after File, so it is destroyed first.
  TVEXAFlatFileWithRecordIDsGeneratorHelper Gen(File.get());
  // One value feeds every date and time field, so the ISA, GS and BHT headers agree.
  const System::TDateTime When = DateUtils::EncodeDate(2024, 3, 7) + DateUtils::EncodeTime(13, 5, 0, 0);

  // Records go into the file in the order they are added, so this order is the segment order.
  auto* ISA = Gen.AddRecord<TX12v5010ISA>();
  ISA->AuthorizationInformationQualifier()->SetAsString(ISA::AuthorizationInformationQualifier::None);
  ISA->SecurityInformationQualifier()->SetAsString("00");
  ISA->InterchangeIDQualifier1()->SetAsString(ISA::InterchangeIDQualifier::MutuallyDefined);
  // The value is padded to fifteen characters, the fixed width of the ISA sender and receiver IDs.
  ISA->InterchangeSenderID()->SetAsString("WELBYPRACTICE  ");
  ISA->InterchangeIDQualifier2()->SetAsString(ISA::InterchangeIDQualifier::MutuallyDefined);
  ISA->InterchangeReceiverID()->SetAsString("ACMEHEALTH     ");
  ISA->InterchangeDate()->SetAsDateTime(When);
  ISA->InterchangeTime()->SetAsDateTime(When);
  ISA->RepetitionSeparator()->SetAsString("^");
  // This must equal the IEA control number; likewise the GS and GE group numbers and the ST and SE
  // set numbers must match.
  ISA->InterchangeControlNumber()->SetAsString("000000815");
  ISA->AcknowledgmentRequested()->SetAsString("0");
  ISA->TestIndicator()->SetAsString(ISA::UsageIndicator::Test);

  auto* GS = Gen.AddRecord<TX12v5010GS>();
  GS->FunctionalIdentifierCode()->SetAsString("HS");
  GS->ApplicationSendersCode()->SetAsString("WELBYPRACTICE");
  GS->ApplicationReceiversCode()->SetAsString("ACMEHEALTH");
  GS->Date()->SetAsDateTime(When);
  GS->Time()->SetAsDateTime(When);
  GS->GroupControlNumber()->SetAsString("815");
  GS->ResponsibleAgencyCode()->SetAsString("X");
  // Taken from the file class, so GS and ST name the same version that the file carries.
  GS->VersionReleaseIndustryIdentifierCode()->SetAsString(File->Versions().IndustryIdentifier);

  auto* ST = Gen.AddRecord<TX12v5010ST>();
  ST->TransactionSetIdentifierCode()->SetAsString("270");
  ST->TransactionSetControlNumber()->SetAsString("0001");
  ST->ImplementationConventionReference()->SetAsString(File->Versions().IndustryIdentifier);
  // The index of ST, counting from 0. ISA is 0 and GS is 1, so First is 2.
  const int First = File->RecordCount() - 1;

  auto* BHT = Gen.AddRecord<TX12v5010BHT>();
  BHT->HierarchialStructureCode()->SetAsString(C::BHT::StructureCode::InformationSource);
  BHT->TransactionSetPurposeCode()->SetAsInteger(C::BHT::TransactionSetPurposeCode::Request);
  BHT->ReferenceNumber()->SetAsString("REQ0815");
  BHT->Date()->SetAsDateTime(When);
  BHT->Time()->SetAsDateTime(When);

  // A Parent of 0 leaves the parent field empty, as the top level needs.
  auto AddHL = [&](int ID, int Parent, int Level, int Child) {
    auto* HL = Gen.AddRecord<TX12v5010HL>();
    HL->HierarchialIDNumber()->SetAsInteger(ID);
    if (Parent > 0) HL->HierarchialParentIDNumber()->SetAsInteger(Parent);
    HL->HierarchialLevelCode()->SetAsInteger(Level);
    HL->HierarchialChildCode()->SetAsInteger(Child);
  };
  // An empty FirstName, tested by its first character, leaves NameFirst unset, as for the payer
  // organization.
  auto AddNM1 = [&](const char* Qualifier, const char* Type, const char* Last, const char* FirstName,
                    const char* IDQ, const char* ID) {
    auto* NM1 = Gen.AddRecord<TX12v5010NM1>();
    NM1->EntityIdentifierCode()->SetAsString(Qualifier);
    NM1->EntityTypeQualifier()->SetAsString(Type);
    NM1->NameLastOrOrganizationName()->SetAsString(Last);
    if (*FirstName) NM1->NameFirst()->SetAsString(FirstName);
    NM1->IdentificationCodeQualifier()->SetAsString(IDQ);
    NM1->IdentificationCode()->SetAsString(ID);
  };
  // The three HL levels nest through their parent IDs: 1, then 2 under 1, then 3 under 2.
  AddHL(1, 0, C::HL::LevelCode::InformationSource, C::HL::ChildCode::AdditionalSubordinateHLData);
  AddNM1(C::NM1::Qualifiers::Payer, "2", "ACME HEALTH", "", "PI", "84261");
  AddHL(2, 1, 21, 1);
  AddNM1(C::NM1::Qualifiers::BillingProvider, "1", "WELBY", "MARCUS", "XX", "1234567893");
  AddHL(3, 2, 22, 0);
  Gen.AddRecord<TX12v5010TRN>()->TraceTypeCode()->SetAsString("1");
  // The TRN is the last record at this point, so RecordCount() - 1 finds it again to set its
  // reference.
  static_cast<TX12v5010TRN*>(File->Record(File->RecordCount() - 1))->ReferenceID()->SetAsString("93175-0815");
  AddNM1(C::NM1::Qualifiers::Subscriber, "1", "DOE", "JANE", "MI", "W123456789");
  auto* DMG = Gen.AddRecord<TX12v5010DMG>();
  DMG->DateTimePeriodFormatQualifier()->SetAsString(DTP::DateTimePeriodFormatQualifier::D8);
  DMG->DateTimePeriod()->SetAsDateTime(DateUtils::EncodeDate(1970, 5, 12));
  DMG->GenderCode()->SetAsString("F");
  auto* DTPSeg = Gen.AddRecord<TX12v5010DTP>();
  DTPSeg->DateTimeQualifier()->SetAsString("291");
  DTPSeg->DateTimePeriodFormatQualifier()->SetAsString(DTP::DateTimePeriodFormatQualifier::D8);
  DTPSeg->DateTimePeriod()->SetAsDateTime(DateUtils::EncodeDate(2024, 3, 7));
  Gen.AddRecord<TX12v5010EQ>()->ServiceTypeCode()->SetAsString("30");

  auto* SE = Gen.AddRecord<TX12v5010SE>();
  // After SE is added the file has 15 records, so 15 - 2 = 13, which counts ST through SE
  // inclusive.
  SE->NumberOfIncludedSegments()->SetAsInteger(File->RecordCount() - First);
  SE->TransactionSetControlNumber()->SetAsString("0001");
  auto* GE = Gen.AddRecord<TX12v5010GE>();
  GE->NumberOfTransactionSetsIncluded()->SetAsInteger(1);
  GE->GroupControlNumber()->SetAsString("815");
  auto* IEA = Gen.AddRecord<TX12v5010IEA>();
  IEA->NumberOfIncludedFunctionalGroups()->SetAsInteger(1);
  IEA->InterchangeControlNumber()->SetAsString("000000815");
  // Turns every record added above into the file's text.
  return File->AsString();
}

// The payer's answer: active coverage with an office-visit copay for JANE DOE, and a rejection
// (subscriber not found) for a second inquiry.
constexpr const char* kResponse =
    "ISA*00*          *00*          *ZZ*ACMEHEALTH     *ZZ*WELBYPRACTICE  "
    "*240307*1306*^*00501*000000816*0*T*:~\r\n"
    "GS*HB*ACMEHEALTH*WELBYPRACTICE*20240307*1306*816*X*005010X279A1~\r\n"
    "ST*271*0001*005010X279A1~\r\nBHT*0022*11*REQ0815*20240307*1306~\r\n"
    "HL*1**20*1~\r\nNM1*PR*2*ACME HEALTH*****PI*84261~\r\n"
    "HL*2*1*21*1~\r\nNM1*1P*1*WELBY*MARCUS****XX*1234567893~\r\n"
    "HL*3*2*22*0~\r\nTRN*2*93175-0815*9877281234~\r\nNM1*IL*1*DOE*JANE****MI*W123456789~\r\n"
    "DMG*D8*19700512*F~\r\nEB*1*IND*30^1^33*HM*GOLD PLAN~\r\nEB*B*IND*98**GOLD PLAN*27*25~\r\n"
    "MSG*COPAY APPLIES TO OFFICE VISITS~\r\n"
    "HL*4*2*22*0~\r\nNM1*IL*1*ROE*RICHARD****MI*W987654321~\r\nAAA*N**75*C~\r\n"
    "SE*18*0001~\r\nGE*1*816~\r\nIEA*1*000000816~\r\n";

// A new frame for each file. The format name shows which format the frame chose for the file.
void Show(std::ostream& Out, const std::string& Path) {
  TfraVEXAEDIViewerFrame Frame;
  Frame.LoadFromFile(Path);
  Out << fmt::format("viewed {}: {}\n", Path, Frame.CurrentFormat()->FormatName());
  for (const auto& M : Frame.Messages())
    if (M.Kind != vmkMessage) Out << "  warning: " << M.Text << '\n';
  for (const auto& [Depth, D] : Frame.TreeInOrder())
    Out << fmt::format("  {:{}}[{}] {}\n", "", 2 * Depth, D->RecordIndex, D->Caption);
}

}  // namespace

void DemoEdi(TDemoContext& Ctx) {
  std::ostream& Out = *Ctx.Out;
  // The viewer formats are registered by ZORLIB.BPL's units while the host loads the package.
  HostPlugIn::TZorHostGlobals Globals(Ctx.Out);
  // Must run before VEXAEDIViewerFormatList is read, or the list is still empty.
  Globals.Initialize();
  // Formats is a reference, so the count after Finalize reads the same list as it stands then.
  const auto& Formats = VEXA::EDIViewer::Format::VEXAEDIViewerFormatList();
  Out << fmt::format("viewer formats registered by ZORLIB.BPL: {}\n", Formats.Count());
  for (const auto* F : Formats.List()) Out << "  " << F->FormatName() << '\n';

  const std::string Inquiry = (std::filesystem::path(Ctx.DataDir) / "eligibility-inquiry-270.x12").string();
  // The temporary stream is closed at the end of this statement, so the file is complete before
  // Show loads it.
  std::ofstream(Inquiry, std::ios::binary) << BuildInquiry();
  Out << "built a 270 inquiry for JANE DOE with the generator helper\n";
  Show(Out, Inquiry);

  const std::string Response = (std::filesystem::path(Ctx.DataDir) / "eligibility-response-271.x12").string();
  // The response text is written as-is, with its own segment endings, and closed before Show reads
  // it.
  std::ofstream(Response, std::ios::binary) << kResponse;
  Show(Out, Response);

  // Runs after both Show calls, whose frames were already destroyed when Show returned.
  Globals.Finalize();
  Out << fmt::format("after unloading the package: {} viewer formats\n", Formats.Count());
}

}  // namespace Demo
