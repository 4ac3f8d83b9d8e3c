/*
 * Parses HL7 message text with whichever model claims it: v2.5.1 is tried before v2.3.1, both in
 * ParseWithModel and in HL7ModelName, which only asks the models and does not parse. GenerateAck,
 * IsAckMessage and AckMessageValue each parse the text again through ParseWithModel, so no state
 * is kept between calls. Text that neither model claims gives an exception in GenerateAck and
 * false in the two tests.
 */
#include "hl7/VEXA.HL7.Ack.h"

#include "hl7/VEXA.HL7.v231.h"
#include "hl7/VEXA.HL7.v251.h"

namespace VEXA::HL7::Ack {

using VEXA::FlatFile::TFlatFileLines;
using VEXA::FlatFile::TVEXAFlatFile;
using VEXA::HL7::FlatFile::FirstComponent;
using VEXA::HL7::FlatFile::TVEXAHL7File;

namespace {

// Parses Message with the model that claims it; none when neither does.
std::unique_ptr<TVEXAHL7File> ParseWithModel(const std::string& Message) {
  TFlatFileLines Lines;
  Lines.SetText(Message);
  std::unique_ptr<TVEXAHL7File> File;
  // v2.5.1 is asked first, so text that both models claim is parsed as v2.5.1, in the same order
  // HL7ModelName reports.
  if (v251::TVEXAHL7v251::IsHL7Data(Lines))
    File = TVEXAFlatFile::Create<v251::TVEXAHL7v251>();
  else if (v231::TVEXAHL7::IsHL7Data(Lines))
    File = TVEXAFlatFile::Create<v231::TVEXAHL7>();
  else
    return nullptr;
  File->Parse(Lines, nullptr);
  return File;
}

// Element N of the first segment named ID, or empty.
std::string_view FirstSegmentElement(TVEXAHL7File& File, std::string_view ID, int N) {
  for (auto* R : File.RecordList())
    if (R->ClaimRecordName() == ID) return R->FieldValueView(N - 1);
  return {};
}

}  // namespace

std::string HL7ModelName(const std::string& Message) {
  TFlatFileLines Lines;
  Lines.SetText(Message);
  if (v251::TVEXAHL7v251::IsHL7Data(Lines)) return "HL7 v2.5.1";
  if (v231::TVEXAHL7::IsHL7Data(Lines)) return "HL7 v2.3.1";
  return "";
}

std::string GenerateAck(const std::string& Message, const THL7AckOptions& Options) {
  std::unique_ptr<TVEXAHL7File> File = ParseWithModel(Message);
  if (!File) throw SysUtils::Exception("GenerateAck: the text is not an HL7 message");
  // ParseWithModel only creates the two models, so a file that is not v2.5.1 is v2.3.1 and the
  // static_cast holds.
  if (auto* F251 = dynamic_cast<v251::TVEXAHL7v251*>(File.get())) return v251::GenerateAck(*F251, Options)->AsHL7Text();
  return v231::GenerateAck(static_cast<v231::TVEXAHL7&>(*File), Options)->AsHL7Text();
}

std::string GenerateAckMessage(const std::string& AMessage) { return GenerateAck(AMessage, THL7AckOptions()); }

bool IsAckMessage(const std::string& AMessage) {
  std::unique_ptr<TVEXAHL7File> File = ParseWithModel(AMessage);
  if (!File) return false;
  // An MSH-9 of "ACK^A01" is split at the file's own component delimiter, giving "ACK" and true.
  return FirstComponent(FirstSegmentElement(*File, "MSH", 9), File->HL7Info().ComponentDelimiter) == "ACK";
}

bool AckMessageValue(const std::string& AMessage) {
  std::unique_ptr<TVEXAHL7File> File = ParseWithModel(AMessage);
  if (!File) return false;
  const std::string_view Code = FirstSegmentElement(*File, "MSA", 2);
  // Any other code, such as "AE" or "AR", gives false, and so does the empty view returned when no
  // MSA segment exists.
  return Code == "AA" || Code == "CA";
}

}  // namespace VEXA::HL7::Ack
