#pragma once
// Acknowledgements of HL7 message text, whichever model the text belongs to: the functions the
// script library "HL7AckLib" offers (GenerateAckMessage, IsAckMessage, AckMessageValue) and the
// model-neutral entry the host uses. Text in, text out; segments end with CR.

#include "hl7/VEXA.HL7.AckBuilder.h"

#include <string>

namespace VEXA::HL7::Ack {

using VEXA::HL7::AckBuilder::THL7AckOptions;

// Which model takes the text: "HL7 v2.3.1", "HL7 v2.5.1", or empty when it is not HL7.
std::string HL7ModelName(const std::string& Message);

// The acknowledgement of the first message in Message (MSA-1 from Options, "AA" by default).
// Raises for text that is not HL7 or holds no MSH.
std::string GenerateAck(const std::string& Message, const THL7AckOptions& Options);
// The same with the defaults: an application accept.
std::string GenerateAckMessage(const std::string& AMessage);
// True when the first MSH's message type (MSH-9, first component) is "ACK".
bool IsAckMessage(const std::string& AMessage);
// The acknowledgement's verdict: true when MSA-1 is "AA" or "CA"; false for any other code, a
// message without MSA or text that is not HL7.
bool AckMessageValue(const std::string& AMessage);

}  // namespace VEXA::HL7::Ack
