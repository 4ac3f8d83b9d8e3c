/*
 * Tests the fixed-length payer formats that register after the X12 ones. They check the order of
 * registration and the formats' properties, and detection by the four-character message identifier
 * that follows a six-digit length. They also check how consecutive messages appear in the viewer,
 * and that request passwords are masked in the field rows while the file and the raw text keep
 * them. Each test starts with every format registered and leaves the shared format list empty.
 */
#include "EDIViewer/BCBSAL.EDIViewer.Formats.h"
#include "EDIViewer/VEXA.EDIViewer.Formats.h"
#include "EDIViewer/VEXA.EDIViewer.Frame.h"
#include "Shared/Main/BCBSAL.Eligibility.Format.h"
#include "Shared/Main/tests/X12v5010Samples.h"

#include <gtest/gtest.h>

#include <map>

using namespace VEXA::EDIViewer::Format;
using namespace VEXA::EDIViewer::Frame;

namespace {

// SetUp and TearDown bracket each test, so registrations never leak from one test into the next
// through the global format list.
class PayerFormats : public ::testing::Test {
 protected:
  void SetUp() override { VEXA::EDIViewer::Formats::RegisterEDIViewerFormats(); }
  void TearDown() override { VEXA::EDIViewer::Formats::UnregisterEDIViewerFormats(); }
};

// Builds a blank message of Length characters: the first six hold Length zero-padded and the next
// four hold ID. For example, Message(86, "AB50") gives "000086AB50" followed by 76 spaces.
std::string Message(int Length, const char* ID) {
  std::string M(static_cast<size_t>(Length), ' ');
  char L[16];
  std::snprintf(L, sizeof L, "%06d", Length);
  M.replace(0, 6, L);
  M.replace(6, 4, ID);
  return M;
}

TEST_F(PayerFormats, RegisteredAfterTheX12FormatsInOrder) {
  std::vector<std::string> Names;
  for (auto* F : VEXAEDIViewerFormatList().List()) Names.push_back(F->FormatName());
  EXPECT_EQ(Names, (std::vector<std::string>{
                       "ANSI X12 5010 271",
                       "ANSI X12 5010 270",
                       "ANSI X12 5010 999",
                       "AL BCBS Eligibility File (AB50): Summary Plan Description Request (SPD)",
                       "AL BCBS Eligibility File (AB51): Summary Plan Description Options Request",
                       "AL BCBS Eligibility File (AB5A): Summary Plan Description Response",
                       "AL BCBS Eligibility File (AB5B): Summary Plan Description Options Response",
                   }));
  // Positions 3 and up are the payer formats: none of them has a scrubber, and each shows its raw
  // text as plain text rather than XML.
  for (size_t I = 3; I < Names.size(); ++I) {
    EXPECT_EQ(VEXAEDIViewerFormatList().Items(static_cast<int>(I))->FlatFileScrubberClass(), nullptr);
    EXPECT_EQ(VEXAEDIViewerFormatList().Items(static_cast<int>(I))->RawViewerFormat(), rvfPlainText);
  }
  // Unregistering here empties the list; TearDown then unregisters a second time on an already
  // empty list.
  VEXA::EDIViewer::Formats::UnregisterEDIViewerFormats();
  EXPECT_EQ(VEXAEDIViewerFormatList().Count(), 0);
}

// Each data string is either recognised as the format named by its identifier or rejected. An
// unknown identifier (AB59) is rejected, and so is any data of 11 characters or fewer, even with a
// valid prefix.
TEST_F(PayerFormats, DetectionByMessageIdentifier) {
  struct TCase {
    std::string Data;
    const char* Expected;
  } Cases[] = {
      {Message(86, "AB50"), "AB50"}, {Message(60, "AB51"), "AB51"},  {Message(201, "AB5A"), "AB5A"},
      {Message(98, "AB5B"), "AB5B"}, {"000010AB50", nullptr},  // 10 characters
      {"000012AB50 ", nullptr},                                // 11 characters: not longer than 11
      {"000012AB50  ", "AB50"},      {Message(86, "AB59"), nullptr},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Data);
    TVEXAEDIViewerFormatWrapper* F = VEXAEDIViewerFormatList().Detect(C.Data);
    if (C.Expected == nullptr) {
      EXPECT_EQ(F, nullptr);
      continue;
    }
    ASSERT_NE(F, nullptr);
    // The identifier appears in parentheses in the format name, so it is matched there rather than
    // against the whole name.
    EXPECT_NE(F->FormatName().find(std::string("(") + C.Expected + ")"), std::string::npos);
  }
  // The X12 270 sample still goes to the X12 format: the payer formats do not capture it.
  EXPECT_EQ(VEXAEDIViewerFormatList().Detect(X12v5010Samples::k270)->FormatName(), "ANSI X12 5010 270");
}

TEST_F(PayerFormats, ViewerShowsEveryMessageAtTheTop) {
  TfraVEXAEDIViewerFrame Frame;
  // Two 140-character AB5A messages placed back to back. Offset 266 is 140 + 126, so the two
  // replacements change the same three characters in each message.
  std::string Two = Message(140, "AB5A") + Message(140, "AB5A");
  Two.replace(126, 3, "000");
  Two.replace(266, 3, "000");
  ASSERT_TRUE(Frame.LoadFromString(Two));
  ASSERT_NE(Frame.FlatFile(), nullptr);
  // Each message becomes one top-level display record, and its caption is the message identifier.
  ASSERT_EQ(Frame.DisplayRecords().size(), 2u);
  EXPECT_EQ(Frame.DisplayRecords()[1].Caption, "AB5A");
  EXPECT_EQ(Frame.DisplayRecords()[1].ParentRecordIndex, -1);
  // These formats have no scrubber class, so the frame reports that the file cannot be scrubbed.
  EXPECT_FALSE(Frame.CanScrub());
  // After a load the first record is selected, so these are its 16 rows; row 1 holds the
  // identifier.
  EXPECT_EQ(Frame.FieldRows().size(), 16u);
  EXPECT_EQ(Frame.FieldRows()[1].Value, "AB5A");
}

TEST_F(PayerFormats, RequestPasswordsAreMaskedButKeptInTheFile) {
  struct TCase {
    const char* ID;
    int Length;
    std::string Password;  // columns 31-38
    std::string Shown;
  } Cases[] = {
      {"AB50", 86, "S3cr3t!x", "********"},
      {"AB51", 60, "pw      ", "********"},  // the mask does not tell the secret's length
      {"AB50", 86, "        ", "        "},  // no password: nothing to hide
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(std::string(C.ID) + " [" + C.Password + "]");
    std::string Data = Message(C.Length, C.ID);
    // The submitter ID occupies offsets 13 to 20 and the password offsets 30 to 37, which are
    // columns 31 to 38.
    Data.replace(13, 8, "SUBMIT01");
    Data.replace(30, 8, C.Password);
    TfraVEXAEDIViewerFrame Frame;
    ASSERT_TRUE(Frame.LoadFromString(Data));
    ASSERT_NE(Frame.FlatFile(), nullptr);
    Frame.SelectRecord(0);
    std::map<std::string, std::string> Rows;
    for (const auto& R : Frame.FieldRows()) Rows[R.Name] = R.Value;
    // A password of any length shows as the fixed eight-asterisk mask, and an all-blank password
    // shows blank.
    EXPECT_EQ(Rows.at("Password"), C.Shown);
    EXPECT_EQ(Rows.at("Submitter ID"), "SUBMIT01") << "only the secret is masked";
    // Masking applies only to the field rows: the parsed record and the raw text still hold the
    // password.
    EXPECT_EQ(Frame.FlatFile()->Record(0)->ClaimRecordDataView().substr(30, 8), C.Password)
        << "the file keeps the password";
    EXPECT_EQ(Frame.RawText(), Data);
  }
}

}  // namespace
