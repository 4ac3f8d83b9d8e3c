/*
 * Tests the BCBS AL eligibility fixed-column formats. It covers the AB50, AB51, AB5A and AB5B
 * layouts, the trailing fields whose number follows a count in the message, and how each file type
 * splits text into records. AB50 and AB51 requests and the AB5B response take only the first line,
 * while the AB5A response splits on the six-digit length prefix. The helpers work together:
 * Message builds a space-padded message with its prefix, Parsed reads text into a new file,
 * ExpectColumns checks a layout against a column table, and TLog captures reader messages.
 */
#include "Shared/Main/BCBSAL.Eligibility.Format.h"
#include "Shared/Main/BCBSAL.Eligibility.Include.Shared.h"

#include "VEXAShared/RTL/SysUtils.h"

#include <gtest/gtest.h>

using namespace BCBSAL::Eligibility::Format;
using namespace VEXA::FlatFile;

namespace {

// TLog keeps every message the reader reports, so tests can compare the exact warning list.
struct TLog : IVEXAFlatFileCallback {
  std::vector<std::string> Infos, Warnings;
  void LogInfo(const std::string& Msg) override { Infos.push_back(Msg); }
  void LogWarning(const std::string& Msg) override { Warnings.push_back(Msg); }
};

struct TColumn {
  const char* Name;
  int Start, End;
};

// Only the first Columns.size() fields are checked, so records with extra trailing fields still
// pass. ClaimFieldID must run 1, 2, 3 in field order.
void ExpectColumns(TClaimRecord* Rec, const std::vector<TColumn>& Columns) {
  ASSERT_GE(Rec->FieldCount(), static_cast<int>(Columns.size()));
  for (size_t I = 0; I < Columns.size(); ++I) {
    SCOPED_TRACE(Columns[I].Name);
    TClaimField* F = Rec->Field(static_cast<int>(I));
    EXPECT_EQ(F->ClaimFieldName(), Columns[I].Name);
    EXPECT_EQ(F->StartPos(), Columns[I].Start);
    EXPECT_EQ(F->EndPos(), Columns[I].End);
    EXPECT_EQ(F->ClaimFieldID, static_cast<int>(I) + 1);
  }
}

// Start and End are 1-based and inclusive, so a field is End - Start + 1 characters long. For
// example, Provider ID 44..58 is 15 characters, and the layout ends at column 86.
const std::vector<TColumn> kAB50 = {
    {"Length", 1, 6},           {"Message ID", 7, 10},
    {"Release", 11, 13},        {"Submitter ID", 14, 21},
    {"Filler 1", 22, 30},       {"Password", 31, 38},
    {"Filler 2", 39, 41},       {"Provider ID Qualifier", 42, 43},
    {"Provider ID", 44, 58},    {"Type of Business", 59, 60},
    {"Group Number", 61, 67},   {"Division", 68, 70},
    {"Filler 3", 71, 72},       {"Date of Service", 73, 80},
    {"Category Group", 81, 83}, {"Contract Prefix", 84, 86},
};
// The fixed AB5A part ends at column 129. Text Line Count (127..129) decides the text field that
// follows.
const std::vector<TColumn> kAB5A = {
    {"Length", 1, 6},
    {"Message ID", 7, 10},
    {"Release", 11, 13},
    {"Provider ID Qualifier", 14, 15},
    {"Provider ID", 16, 30},
    {"Type of Business", 31, 32},
    {"Group Number", 33, 39},
    {"Division", 40, 42},
    {"Filler", 43, 44},
    {"Effective Date", 45, 52},
    {"Category Group", 53, 55},
    {"Contract Prefix", 56, 58},
    {"Group Name", 59, 118},
    {"Sequence Number", 119, 122},
    {"Group Plan Category Code", 123, 126},
    {"Text Line Count", 127, 129},
};
// The fixed AB5B part ends at column 35. Category Group Count decides how many category pairs
// follow.
const std::vector<TColumn> kAB5B = {
    {"Length", 1, 6},
    {"Message ID", 7, 10},
    {"Release", 11, 13},
    {"Provider ID Qualifier", 14, 15},
    {"Provider ID", 16, 30},
    {"Type of Business", 31, 32},
    {"Category Group Count", 33, 35},
};

// A message of Length characters with its prefix, identifier and a count at the given column.
std::string Message(int Length, const char* ID, const std::string& Count = "", size_t CountColumn = 127) {
  // The message is built from Length spaces. The first six characters are the zero-padded length
  // (86 becomes "000086") and columns 7..10 hold the ID. Count overwrites from the 1-based
  // CountColumn, which defaults to 127, the AB5A Text Line Count.
  std::string M(static_cast<size_t>(Length), ' ');
  char L[16];
  std::snprintf(L, sizeof L, "%06d", Length);
  M.replace(0, 6, L);
  M.replace(6, 4, ID);
  if (!Count.empty()) M.replace(CountColumn - 1, Count.size(), Count);
  return M;
}

template <class T>
std::unique_ptr<T> Parsed(const std::string& Text, TLog* Log = nullptr) {
  auto F = TVEXAFlatFile::Create<T>();
  F->ReadFromString(Text, Log);
  return F;
}

TEST(BCBSALRecords, ColumnLayouts) {
  auto F = TVEXAFlatFile::Create<TBCBSALEligibilityAB50Request>();
  std::unique_ptr<TAB50Record> AB50(TClaimRecord::Create<TAB50Record>(F.get()));
  ExpectColumns(AB50.get(), kAB50);
  EXPECT_EQ(AB50->FieldCount(), 16);
  EXPECT_EQ(AB50->ClaimRecordName(), "AB50");
  // A new record's data is all spaces, one per column up to 86.
  EXPECT_EQ(AB50->ClaimRecordData(), std::string(86, ' '));
  EXPECT_EQ(AB50->ContractPrefix, AB50->Field(15));

  std::unique_ptr<TAB51Record> AB51(TClaimRecord::Create<TAB51Record>(F.get()));
  // AB51 is the first ten AB50 columns, ending with Type of Business at column 60. This is why
  // AB51 test messages are 60 characters long.
  ExpectColumns(AB51.get(), std::vector<TColumn>(kAB50.begin(), kAB50.begin() + 10));
  EXPECT_EQ(AB51->FieldCount(), 10);
  EXPECT_EQ(AB51->ClaimRecordName(), "AB51");

  std::unique_ptr<TAB5ARecord> AB5A(TClaimRecord::Create<TAB5ARecord>(F.get()));
  ExpectColumns(AB5A.get(), kAB5A);
  std::unique_ptr<TAB5BRecord> AB5B(TClaimRecord::Create<TAB5BRecord>(F.get()));
  ExpectColumns(AB5B.get(), kAB5B);
}

TEST(BCBSALRecords, FixedFieldsAreLeftAlignedAndZeroFilled) {
  auto F = TVEXAFlatFile::Create<TBCBSALEligibilityAB50Request>();
  std::unique_ptr<TAB50Record> AB50(TClaimRecord::Create<TAB50Record>(F.get()));
  AB50->Length->SetAsInteger(86);
  AB50->MessageID->SetAsString("AB50");
  AB50->SubmitterID->SetAsString("SUB1");
  EXPECT_EQ(AB50->ClaimRecordData().substr(0, 21), "000086AB50   SUB1    ");
  EXPECT_EQ(AB50->ClaimRecordData().size(), 86u);
}

TEST(BCBSALRecords, TextLinesFollowTheirCount) {
  auto F = TVEXAFlatFile::Create<TBCBSALEligibilityAB5AResponse>();
  struct TCase {
    const char* Count;
    int Lines;  // 0: no TextLine field
  } Cases[] = {{"002", 2}, {"001", 1}, {"ABC", 1}, {"000", 0}};
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Count);
    std::unique_ptr<TAB5ARecord> Rec(TClaimRecord::Create<TAB5ARecord>(F.get()));
    // The message length is 129 plus 72 per line, with at least one line even for "000". For
    // example, "002" gives 273.
    Rec->SetClaimRecordData(Message(129 + 72 * std::max(C.Lines, 1), "AB5A", C.Count));
    if (C.Lines == 0) {
      EXPECT_EQ(Rec->FieldCount(), 16);
      EXPECT_EQ(Rec->TextLine, nullptr);
      // With no text line, the field is absent from the list, so looking it up by name throws
      // instead of returning null.
      EXPECT_THROW(Rec->LookupField("TextLine"), SysUtils::Exception);
      continue;
    }
    ASSERT_EQ(Rec->FieldCount(), 17);
    ASSERT_NE(Rec->TextLine, nullptr);
    EXPECT_EQ(Rec->TextLine, Rec->LookupField("TextLine"));
    EXPECT_EQ(Rec->TextLine->ClaimFieldID, 17);
    EXPECT_EQ(Rec->TextLine->StartPos(), 130);
    // TextLine runs from column 130 to 129 + 72 × count. For "002" that is 130..273, or 144
    // characters.
    EXPECT_EQ(Rec->TextLine->EndPos(), 129 + 72 * C.Lines);
    EXPECT_EQ(Rec->TextLine->ClaimFieldLength(), 72 * C.Lines);
  }
}

TEST(BCBSALRecords, CategoryGroupsFollowTheirCount) {
  auto F = TVEXAFlatFile::Create<TBCBSALEligibilityAB5BResponse>();
  std::unique_ptr<TAB5BRecord> Rec(TClaimRecord::Create<TAB5BRecord>(F.get()));
  // Each category takes 63 columns: a 3-character group followed by a 60-character description.
  // Three categories after column 35 end at 35 + 3 × 63 = 224. The 0-based offsets 35, 98 and 161
  // are columns 36, 99 and 162.
  std::string Data = Message(224, "AB5B", "003", 33);
  Data.replace(35, 3, "G01");
  Data.replace(98, 3, "G02");
  Data.replace(161, 3, "G03");
  Data.replace(164, 5, "OPT 3");
  Rec->SetClaimRecordData(Data);
  ASSERT_EQ(Rec->CategoryList.size(), 3u);
  // There are 7 fixed fields plus two per category. Category K gets the IDs 8 + 2K for its group.
  ASSERT_EQ(Rec->FieldCount(), 7 + 6);
  const int Starts[] = {36, 99, 162};
  for (int K = 0; K < 3; ++K) {
    SCOPED_TRACE(K);
    TAB5BCategory& C = *Rec->CategoryList[static_cast<size_t>(K)];
    EXPECT_EQ(C.CategoryGroup->ClaimFieldName(), "Category Group " + std::to_string(K + 1));
    EXPECT_EQ(C.CategoryGroup->StartPos(), Starts[K]);
    EXPECT_EQ(C.CategoryGroup->EndPos(), Starts[K] + 2);
    EXPECT_EQ(C.CategoryGroup->ClaimFieldID, 8 + 2 * K);
    EXPECT_EQ(C.OptionCodeDescription->ClaimFieldName(), "Option Code Description " + std::to_string(K + 1));
    EXPECT_EQ(C.OptionCodeDescription->StartPos(), Starts[K] + 3);
    EXPECT_EQ(C.OptionCodeDescription->EndPos(), Starts[K] + 62);
    EXPECT_EQ(C.CategoryGroup->GetRawValue(), "G0" + std::to_string(K + 1));
  }
  EXPECT_EQ(Rec->CategoryList[2]->OptionCodeDescription->GetRawValue().substr(0, 5), "OPT 3");
  EXPECT_EQ(Rec->Field(Rec->FieldCount() - 1)->EndPos(), 224);
}

TEST(BCBSALFiles, RequestsParseTheFirstLineByIdentifier) {
  const std::string AB50 = Message(86, "AB50");
  TLog Log;
  // The request keeps only the first line, so the second AB50 after the CRLF is never read.
  auto F = Parsed<TBCBSALEligibilityAB50Request>(AB50 + "\r\n" + Message(86, "AB50"), &Log);
  ASSERT_EQ(F->RecordCount(), 1);
  EXPECT_NE(dynamic_cast<TAB50Record*>(F->Record(0)), nullptr);
  EXPECT_EQ(F->Record(0)->ClaimRecordData(), AB50);
  EXPECT_TRUE(Log.Warnings.empty());

  // The same Log is reused here, and its Warnings were just shown to be empty. An AB51 line in an
  // AB50 request gives no record and one warning.
  auto Wrong = Parsed<TBCBSALEligibilityAB50Request>(Message(60, "AB51"), &Log);
  EXPECT_EQ(Wrong->RecordCount(), 0);
  EXPECT_EQ(Log.Warnings, std::vector<std::string>{"Unhandled record type: AB51"});

  auto AB51 = Parsed<TBCBSALEligibilityAB51Request>(Message(60, "AB51"));
  ASSERT_EQ(AB51->RecordCount(), 1);
  EXPECT_EQ(AB51->FindRecordClass("AB51"), TAB51Record::Class());
  // Record class lookup is case-sensitive.
  EXPECT_EQ(AB51->FindRecordClass("ab51"), nullptr);
}

TEST(BCBSALFiles, ResponsesSplitByLengthPrefix) {
  // Two messages back to back (200 and 272 characters); the line break inside the second counts as
  // one character once it has become "~".
  const std::string First = Message(200, "AB5A", "001");
  // The line break sits at column 151, inside the text lines.
  std::string Second = Message(272, "AB5A", "002");
  Second.replace(150, 1, "\n");
  auto F = Parsed<TBCBSALEligibilityAB5AResponse>(First + Second + "\r\n");
  ASSERT_EQ(F->RecordCount(), 2);
  EXPECT_EQ(F->Record(0)->ClaimRecordData(), First);
  std::string Expected = Second;
  Expected[150] = '~';
  EXPECT_EQ(F->Record(1)->ClaimRecordData(), Expected);
  // TextLine's end follows the count ("002" gives 273), not the 272-character message length.
  EXPECT_EQ(static_cast<TAB5ARecord*>(F->Record(1))->TextLine->EndPos(), 273);
  // Written back to back without line breaks.
  EXPECT_EQ(F->AsString(), First + Expected);
}

TEST(BCBSALFiles, BadLengthsAreRefusedAndEarlierMessagesRemain) {
  const std::string Good = Message(140, "AB5A", "000");
  // Three bad prefixes are tried: non-numeric, zero and negative. Each one makes reading throw,
  // with the six prefix characters in the message.
  for (const char* Bad : {"ABCDEF", "000000", "-00005"}) {
    SCOPED_TRACE(Bad);
    auto F = TVEXAFlatFile::Create<TBCBSALEligibilityAB5AResponse>();
    std::string Text = Good + Bad + "AB5A      ";
    try {
      F->ReadFromString(Text);
      ADD_FAILURE() << "no exception";
    } catch (const SysUtils::Exception& E) {
      EXPECT_EQ(E.Message(), std::string("Could not process message length from MessageData: ") + Bad);
    }
    // The good message read before the bad prefix stays as a record.
    ASSERT_EQ(F->RecordCount(), 1);
    EXPECT_EQ(F->Record(0)->ClaimRecordData(), Good);
  }
}

TEST(BCBSALFiles, OptionsResponseIsTheFirstLine) {
  const std::string Line = Message(98, "AB5B", "001", 33);
  // The AB5B response keeps only the first line, and empty text gives no record.
  auto F = Parsed<TBCBSALEligibilityAB5BResponse>(Line + "\r\nsecond line");
  ASSERT_EQ(F->RecordCount(), 1);
  EXPECT_EQ(F->Record(0)->ClaimRecordData(), Line);
  EXPECT_EQ(static_cast<TAB5BRecord*>(F->Record(0))->CategoryList.size(), 1u);
  EXPECT_EQ(Parsed<TBCBSALEligibilityAB5BResponse>("")->RecordCount(), 0);
}

TEST(BCBSALFiles, ShortLinesReadEmptyFieldsAndNoFileClaimsData) {
  // This line is only 16 characters long. Release (11..13) reads "001", and fields past the end
  // read as empty.
  auto F = Parsed<TBCBSALEligibilityAB50Request>("000020AB50001SUB");
  ASSERT_EQ(F->RecordCount(), 1);
  auto* Rec = static_cast<TAB50Record*>(F->Record(0));
  EXPECT_EQ(Rec->Release->GetRawValue(), "001");
  EXPECT_EQ(Rec->ContractPrefix->GetRawValue(), "");
  TFlatFileLines Lines;
  Lines.SetText(Message(86, "AB50"));
  // IsDataThisFormat refuses even a well-formed AB50 message, and the type has no pretty
  // formatter.
  EXPECT_FALSE(F->IsDataThisFormat(Lines));
  EXPECT_EQ(F->PrettyFormatterClass(), nullptr);
}

TEST(BCBSALFiles, FileFormatCodes) {
  using namespace BCBSAL::Eligibility::Include::Shared;
  EXPECT_STREQ(ftBCBSALEligibilityRequest, "BCBSALELIGREQ");
  EXPECT_STREQ(ftBCBSALEligibilityResponse, "BCBSALELIGRESP");
  EXPECT_EQ(BCBSALFileFormatName("BCBSALELIGREQ"), "BCBS AL Eligibility Request");
  EXPECT_EQ(BCBSALFileFormatName("BCBSALELIGRESP"), "BCBS AL Eligibility Response");
  // An unknown format code gives an empty name.
  EXPECT_EQ(BCBSALFileFormatName("X"), "");
}

}  // namespace
