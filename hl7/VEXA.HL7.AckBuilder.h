#pragma once
// Building an acknowledgement (MSH + MSA) for the first message of a parsed HL7 file, written once
// for both models: each model instantiates it with its own file and segment classes.

#include "VEXAShared/RTL/DateUtils.h"
#include "VEXAShared/RTL/SysUtils.h"
#include "hl7/VEXA.HL7.FlatFile.h"
#include "hl7/VEXA.HL7.Include.Shared.h"

#include <memory>
#include <string>

namespace VEXA::HL7::AckBuilder {

using VEXA::HL7::FlatFile::HL7InfoRec;

struct THL7AckOptions {
  std::string AckCode = "AA";  // MSA-1: AA, AE, AR (or CA, CE, CR)
  std::string ControlID;       // MSH-10 of the acknowledgement; empty: made from the time
  std::string TextMessage;     // MSA-3, optional
  System::TDateTime Now = 0;   // MSH-7; 0: the current time
};

// The acknowledgement of the first MSH in Message: MSH with sender and receiver swapped, MSH-9
// "ACK", MSH-11 and MSH-12 as in the message, the message's delimiters; MSA with the code and the
// message's MSH-10 as written. Raises when Message holds no MSH.
template <class TFile, class TMSH, class TMSA>
std::unique_ptr<TFile> BuildAck(TFile& Message, const THL7AckOptions& O) {
  TMSH* Src = nullptr;
  for (auto* R : Message.RecordList())
    if ((Src = dynamic_cast<TMSH*>(R)) != nullptr) break;
  if (Src == nullptr) throw SysUtils::Exception("GenerateAck: the message has no MSH segment");

  auto Ack = VEXA::FlatFile::TVEXAFlatFile::Create<TFile>();
  HL7InfoRec Info = Message.HL7Info();
  if (!Src->VersionID()->GetRawValueView().empty()) Info.Version = Src->VersionID()->GetRawValue();
  Ack->SetHL7Info(Info);
  TMSH* MSH = TMSH::Create(Ack.get());
  Ack->AddRecord(MSH);
  const System::TDateTime Now = O.Now != 0 ? O.Now : DateUtils::Now();
  MSH->SendingApplication()->SetAsString(Src->ReceivingApplication()->GetRawValue());
  MSH->SendingFacility()->SetAsString(Src->ReceivingFacility()->GetRawValue());
  MSH->ReceivingApplication()->SetAsString(Src->SendingApplication()->GetRawValue());
  MSH->ReceivingFacility()->SetAsString(Src->SendingFacility()->GetRawValue());
  MSH->DateTimeOfMessage()->SetAsString(SysUtils::FormatDateTime("yyyymmddhhnnss", Now));
  MSH->MessageType()->SetAsString(Include::Shared::HL7MSHConsts.MesssageType.ACK);
  MSH->MessageControlID()->SetAsString(O.ControlID.empty() ? "ACK" + SysUtils::FormatDateTime("yyyymmddhhnnsszzz", Now)
                                                           : O.ControlID);
  MSH->ProcessingID()->SetAsString(Src->ProcessingID()->GetRawValue());
  if (!Src->VersionID()->GetRawValueView().empty()) MSH->VersionID()->SetAsString(Src->VersionID()->GetRawValue());
  TMSA* MSA = TMSA::Create(Ack.get());
  Ack->AddRecord(MSA);
  MSA->AcknowledgmentCode()->SetAsString(O.AckCode);
  MSA->MessageControlID()->SetAsString(Src->MessageControlID()->GetRawValue());
  if (!O.TextMessage.empty()) MSA->TextMessage()->SetAsString(O.TextMessage);
  return Ack;
}

}  // namespace VEXA::HL7::AckBuilder
