/*
 * Builds an HL7 v2.5.1 registration message in memory, writes it to a file in the data directory,
 * reads that file back into a separate flat file and answers it with an acknowledgement. Each
 * segment is created against the owning flat file, appended with AddRecord and then filled field
 * by field. The segment order in the file is therefore the order of the AddRecord calls. The
 * written and read-back objects share only the file path, and the acknowledgement is generated
 * from the read-back copy.
 */
#include "Demo.h"

#include "VEXAShared/RTL/DateUtils.h"
#include "hl7/VEXA.HL7.EDIViewer.Formats.h"
#include "hl7/VEXA.HL7.Include.Shared.h"
#include "hl7/VEXA.HL7.v251.h"

#include <fmt/format.h>

#include <filesystem>
#include <ostream>

namespace Demo {

namespace {

using namespace VEXA::HL7::v251;
using VEXA::FlatFile::TVEXAFlatFile;
using VEXA::HL7::Include::Shared::HL7EVNConsts;
using VEXA::HL7::Include::Shared::HL7MSHConsts;
using VEXA::HL7::Include::Shared::HL7PV1Consts;

// Segments on separate lines for the terminal (the file ends them with CR as HL7 does).
std::string Shown(std::string Text) {
  // Text is taken by value, so only this copy has its carriage returns turned into newlines and
  // the caller's HL7 text keeps its separators.
  for (char& C : Text)
    if (C == '\r') C = '\n';
  return Text;
}

}  // namespace

void DemoHl7(TDemoContext& Ctx) {
  std::ostream& Out = *Ctx.Out;
  // One fixed timestamp feeds the header, the event and the acknowledgement, so all three carry
  // the same time.
  const System::TDateTime When = DateUtils::EncodeDateTime(2024, 3, 7, 13, 5, 0, 0);

  // An ADT^A04 (register patient) built segment by segment; the header defaults fill MSH-2 and MSH-12.
  auto Adt = TVEXAFlatFile::Create<TVEXAHL7v251>();
  auto* MSH = THL7MSH::Create(Adt.get());
  Adt->AddRecord(MSH);
  MSH->SendingApplication()->NamespaceID()->SetAsString("QUILLON");
  MSH->SendingFacility()->NamespaceID()->SetAsString("WELBY PRACTICE");
  MSH->ReceivingApplication()->NamespaceID()->SetAsString("LABSYS");
  MSH->ReceivingFacility()->NamespaceID()->SetAsString("ACME LAB");
  MSH->DateTimeOfMessage()->SetAsDateTime(When);
  // MSH-9 is a composite of the message code and the event ID joined by the component separator,
  // and the same event ID is written again to EVN-1 below.
  MSH->MessageType()->SetAsString(std::string(HL7MSHConsts.MesssageType.ADT) + "^" +
                                  HL7EVNConsts().EventTypes->RegisterPatient->ID);
  MSH->MessageControlID()->SetAsString("ADT-20240307-0001");
  MSH->ProcessingID()->SetAsString(HL7MSHConsts.ProcessingID.Production);
  auto* EVN = THL7EVN::Create(Adt.get());
  Adt->AddRecord(EVN);
  EVN->EventTypeCode()->SetAsString(HL7EVNConsts().EventTypes->RegisterPatient->ID);
  EVN->RecordedDateTime()->SetAsDateTime(When);
  auto* PID = THL7PID::Create(Adt.get());
  Adt->AddRecord(PID);
  PID->SequenceNumber()->SetAsInteger(1);
  PID->InternalPatientID()->IDNumber()->SetAsString("100234");
  PID->InternalPatientID()->AssigningAuthority()->SetAsString("QUILLON");
  PID->PatientName()->LastName()->SetAsString("O'Brien");
  PID->PatientName()->FirstName()->SetAsString("Maeve");
  PID->DateOfBirth()->SetAsDateTime(DateUtils::EncodeDate(1984, 11, 2));
  PID->Sex()->SetAsString("F");
  PID->HomePhoneNumber()->Set10DigitPhone("(205) 555-0147");
  auto* PV1 = THL7PV1::Create(Adt.get());
  Adt->AddRecord(PV1);
  PV1->SequenceNumber()->SetAsInteger(1);
  PV1->PatientClass()->SetAsString(HL7PV1Consts().PatientClasses->Outpatient->ID);

  const std::string Path = (std::filesystem::path(Ctx.DataDir) / "adt-a04.hl7").string();
  Adt->WriteHL7ToFile(Path);
  Out << "wrote " << Path << " (segments end with CR):\n" << Shown(Adt->AsHL7Text());

  // Read back as the viewer does: the format is recognised from MSH-12.
  auto Read = TVEXAFlatFile::Create<TVEXAHL7v251>();
  Read->ReadFromFile(Path);
  // IsDataThisFormatFile inspects the written file itself, so "?" is printed only when that file
  // is not recognised as this format.
  Out << fmt::format("read back as {} ({} segments):", Read->IsDataThisFormatFile(Path) ? "HL7 v2.5.1" : "?",
                     Read->RecordCount());
  for (int I = 0; I < Read->RecordCount(); ++I)
    Out << " [" << VEXA::HL7::EDIViewer::Formats::HL7SegmentCaption(*Read->Record(I)) << "]";
  // Index 2 is the third segment read back, the PID, because the segments were added in the order
  // MSH, EVN, PID, PV1.
  auto* ReadPID = dynamic_cast<THL7PID*>(Read->Record(2));
  Out << fmt::format("\npatient {}, {} born {}, area code {}\n", ReadPID->PatientName()->LastName()->GetRawValue(),
                     ReadPID->PatientName()->FirstName()->GetRawValue(), ReadPID->DateOfBirth()->GetRawValue(),
                     ReadPID->HomePhoneNumber()->AreaCode()->GetRawValue());

  VEXA::HL7::AckBuilder::THL7AckOptions Options;
  Options.ControlID = "ACK-20240307-0001";
  // Now is set to the message time, so the acknowledgement carries the same timestamp as the
  // message it answers.
  Options.Now = When;
  auto Ack = GenerateAck(*Read, Options);
  Out << "acknowledgement:\n" << Shown(Ack->AsHL7Text());
}

}  // namespace Demo
