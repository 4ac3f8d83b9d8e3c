// Acknowledgements built with the models, and the three functions of the script library.

#include "hl7/VEXA.HL7.Ack.h"
#include "hl7/VEXA.HL7.v231.h"
#include "hl7/VEXA.HL7.v251.h"

#include "VEXAShared/RTL/DateUtils.h"
#include "VEXAShared/RTL/SysUtils.h"

#include <gtest/gtest.h>

#include <string>

using namespace VEXA::HL7;
using VEXA::FlatFile::TVEXAFlatFile;

namespace {

// A 36-character control ID. The v2.5.1 case uses it to check that MSA-2 echoes the control ID
// unchanged.
const std::string kControl36 = "6f1c2b3a-0d4e-4f5a-8b6c-7d8e9f0a1b2c";

// Builds one ORU message with Version in MSH-12 and Control in MSH-10. Every '|' is then replaced
// by D, so D becomes the declared field separator while the encoding characters stay ^~\&.
std::string Message(const std::string& Version, const std::string& Control, char D = '|') {
  std::string M = "MSH|^~\\&|LABAPP|LABFAC|QUILLON|OFFICE|20240105093000||ORU^R01|" + Control + "|P|" + Version +
                  "\rPID|1||77||ROE^ANN\rOBX|1|ST|GLU^Glucose||95\r";
  for (char& C : M)
    if (C == '|') C = D;
  return M;
}

}  // namespace

TEST(HL7Ack, BuiltWithEachModel) {
  struct TCase {
    const char* Name;
    std::string Text;
    std::string Version;
  };
  const TCase Cases[] = {{"v2.3.1", Message("2.3.1", "MSG-1"), "2.3.1"},
                         {"v2.5.1, 36-character control ID", Message("2.5.1", kControl36), "2.5.1"}};
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    AckBuilder::THL7AckOptions O;
    O.AckCode = "AE";
    O.ControlID = "ACK-1";
    O.TextMessage = "Result rejected: unknown patient";
    O.Now = DateUtils::EncodeDateTime(2024, 1, 5, 9, 31, 0, 0);
    // One call serves both versions. The expected ACK swaps sender and receiver, writes Now as
    // MSH-7 to the minute, and ends each segment with a separator before the CR.
    const std::string Ack = Ack::GenerateAck(C.Text, O);
    const std::string Control = C.Version == "2.5.1" ? kControl36 : "MSG-1";
    EXPECT_EQ(Ack, "MSH|^~\\&|QUILLON|OFFICE|LABAPP|LABFAC|20240105093100||ACK|ACK-1|P|" + C.Version +
                       "|\rMSA|AE|" + Control + "|Result rejected: unknown patient|\r");
    EXPECT_EQ(Ack::HL7ModelName(Ack), C.Version == "2.5.1" ? "HL7 v2.5.1" : "HL7 v2.3.1");
    EXPECT_TRUE(Ack::IsAckMessage(Ack));
    // AE is an error code, so the value is false. The ORU being acknowledged is not itself an ACK.
    EXPECT_FALSE(Ack::AckMessageValue(Ack));
    EXPECT_FALSE(Ack::IsAckMessage(C.Text));
  }
}

TEST(HL7Ack, DefaultsAcceptAndKeepTheDeclaredSeparator) {
  // With no options the code is AA and MSA-2 repeats the control ID X1, all written with the
  // declared '#' separator.
  const std::string Ack = Ack::GenerateAckMessage(Message("2.3.1", "X1", '#'));
  EXPECT_EQ(Ack.substr(0, 9), "MSH#^~\\&#");
  EXPECT_NE(Ack.find("\rMSA#AA#X1#\r"), std::string::npos);
  EXPECT_TRUE(Ack::IsAckMessage(Ack));
  EXPECT_TRUE(Ack::AckMessageValue(Ack));
  // CA counts as an accept, like AA. AR, or an ACK with no MSA at all, gives false.
  EXPECT_TRUE(Ack::AckMessageValue("MSH|^~\\&|A|B|C|D|1||ACK|2|P|2.3.1\rMSA|CA|1\r"));
  EXPECT_FALSE(Ack::AckMessageValue("MSH|^~\\&|A|B|C|D|1||ACK|2|P|2.3.1\rMSA|AR|1\r"));
  EXPECT_FALSE(Ack::AckMessageValue("MSH|^~\\&|A|B|C|D|1||ACK|2|P|2.3.1\r"));
  EXPECT_FALSE(Ack::IsAckMessage("not HL7"));
  EXPECT_THROW(Ack::GenerateAckMessage("not HL7"), SysUtils::Exception);
  // A file header with no MSH has no message to acknowledge, so generation throws, just as it does
  // for text that is not HL7.
  EXPECT_THROW(Ack::GenerateAckMessage("FHS|^~\\&\rFTS|0\r"), SysUtils::Exception);
}

TEST(HL7Ack, ModelLevelAck) {
  auto M = TVEXAFlatFile::Create<v251::TVEXAHL7v251>();
  M->ReadFromString(Message("2.5.1", kControl36));
  // Uses the model-level function directly. Record 0 of the result is MSH and record 1 is MSA.
  auto A = v251::GenerateAck(*M);
  auto* MSA = dynamic_cast<v251::THL7MSA*>(A->Record(1));
  ASSERT_NE(MSA, nullptr);
  EXPECT_EQ(MSA->AcknowledgmentCode()->GetRawValue(), "AA");
  EXPECT_EQ(MSA->MessageControlID()->GetRawValue(), kControl36);
  auto* MSH = dynamic_cast<v251::THL7MSH*>(A->Record(0));
  EXPECT_EQ(MSH->MessageType()->GetRawValue(), "ACK");
  // The receiving application is the original message's sending application.
  EXPECT_EQ(MSH->ReceivingApplication()->GetRawValue(), "LABAPP");
  // No ControlID option was given, so MSH-10 is generated; the test checks only that it starts
  // with ACK.
  EXPECT_EQ(MSH->MessageControlID()->GetRawValue().substr(0, 3), "ACK");
}
