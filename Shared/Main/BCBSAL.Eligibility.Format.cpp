/*
 * Fixed-column eligibility records and the files that parse them. Each DefineFields lays out
 * 1-based, inclusive column ranges, and Construct sets the record name from ClassMessageID before
 * the fields are defined. AB5A and AB5B records rebuild their fields from the incoming data,
 * because a count in that data decides how many trailing fields follow. TALBCBSEligibility picks a
 * record class by the message ID in columns 7-10 of the first line. The AB5A response cuts its
 * text into length-prefixed messages, and the AB5B response reads one record from its first line.
 */
#include "Shared/Main/BCBSAL.Eligibility.Format.h"

#include "VEXAShared/RTL/SysUtils.h"

namespace BCBSAL::Eligibility::Format {

namespace {

// The integer in columns First..Last (1-based) of Data, Default when they are not a number.
int CountIn(const std::string& Data, size_t First, size_t Last, int Default) {
  // Data shorter than First gives Default, and substr cuts a range that runs past the end: with
  // First 127, Last 129 and 128 characters of data, only columns 127 and 128 are read.
  if (Data.size() < First) return Default;
  int N = 0;
  if (!SysUtils::TryStrToInt(std::string_view(Data).substr(First - 1, Last - First + 1), N)) return Default;
  return N;
}

}  // namespace

// InitRecord runs only once the fields exist.
void TBCBSALEligibilityRecord::Construct() {
  TClaimRecord::Construct();
  SetClaimRecordName(ClassMessageID());
  DefineFields();
  InitRecord();
}

// Columns 7-10 hold the message ID that ParseByIdentifier reads with substr(6, 4).
void TAB50Record::DefineFields() {
  Length = AddNewField(1, "Length", 1, 6);
  MessageID = AddNewField(2, "Message ID", 7, 10);
  Release = AddNewField(3, "Release", 11, 13);
  SubmitterID = AddNewField(4, "Submitter ID", 14, 21);
  Filler1 = AddNewField(5, "Filler 1", 22, 30);
  Password = AddNewField(6, "Password", 31, 38);
  Filler2 = AddNewField(7, "Filler 2", 39, 41);
  ProviderIDQualifier = AddNewField(8, "Provider ID Qualifier", 42, 43);
  ProviderID = AddNewField(9, "Provider ID", 44, 58);
  TypeOfBusiness = AddNewField(10, "Type of Business", 59, 60);
  GroupNumber = AddNewField(11, "Group Number", 61, 67);
  Division = AddNewField(12, "Division", 68, 70);
  Filler3 = AddNewField(13, "Filler 3", 71, 72);
  DateOfService = AddNewField(14, "Date of Service", 73, 80);
  CategoryGroup = AddNewField(15, "Category Group", 81, 83);
  ContractPrefix = AddNewField(16, "Contract Prefix", 84, 86);
}

void TAB51Record::DefineFields() {
  Length = AddNewField(1, "Length", 1, 6);
  MessageID = AddNewField(2, "Message ID", 7, 10);
  Release = AddNewField(3, "Release", 11, 13);
  SubmitterID = AddNewField(4, "Submitter ID", 14, 21);
  Filler1 = AddNewField(5, "Filler 1", 22, 30);
  Password = AddNewField(6, "Password", 31, 38);
  Filler2 = AddNewField(7, "Filler 2", 39, 41);
  ProviderIDQualifier = AddNewField(8, "Provider ID Qualifier", 42, 43);
  ProviderID = AddNewField(9, "Provider ID", 44, 58);
  TypeOfBusiness = AddNewField(10, "Type of Business", 59, 60);
}

void TAB5ARecord::DefineFields() {
  Length = AddNewField(1, "Length", 1, 6);
  MessageID = AddNewField(2, "Message ID", 7, 10);
  Release = AddNewField(3, "Release", 11, 13);
  ProviderIDQualifier = AddNewField(4, "Provider ID Qualifier", 14, 15);
  ProviderID = AddNewField(5, "Provider ID", 16, 30);
  TypeOfBusiness = AddNewField(6, "Type of Business", 31, 32);
  GroupNumber = AddNewField(7, "Group Number", 33, 39);
  Division = AddNewField(8, "Division", 40, 42);
  Filler = AddNewField(9, "Filler", 43, 44);
  EffectiveDate = AddNewField(10, "Effective Date", 45, 52);
  CategoryGroup = AddNewField(11, "Category Group", 53, 55);
  ContractPrefix = AddNewField(12, "Contract Prefix", 56, 58);
  GroupName = AddNewField(13, "Group Name", 59, 118);
  SequenceNumber = AddNewField(14, "Sequence Number", 119, 122);
  GroupPlanCategoryCode = AddNewField(15, "Group Plan Category Code", 123, 126);
  TextLineCount = AddNewField(16, "Text Line Count", 127, 129);
  TextLine = nullptr;
}

void TAB5ARecord::DoBeforeSetClaimRecordData(std::string& Data) {
  // The fields are declared again for every new text: the text line field spans as many
  // 72-character lines as the count says, and none when the count is 0 (or below).
  const int N = CountIn(Data, 127, 129, 1);
  // Clear drops the previous text's fields, so the field list and TextLine match the new data
  // alone.
  Clear();
  DefineFields();
  // With a count of 3 the text covers columns 130 to 345; an unreadable count is taken as 1.
  if (N >= 1) TextLine = AddNewField(17, "TextLine", 130, 129 + 72 * N);
}

void TAB5BRecord::DefineFields() {
  Length = AddNewField(1, "Length", 1, 6);
  MessageID = AddNewField(2, "Message ID", 7, 10);
  Release = AddNewField(3, "Release", 11, 13);
  ProviderIDQualifier = AddNewField(4, "Provider ID Qualifier", 14, 15);
  ProviderID = AddNewField(5, "Provider ID", 16, 30);
  TypeOfBusiness = AddNewField(6, "Type of Business", 31, 32);
  CategoryGroupCount = AddNewField(7, "Category Group Count", 33, 35);
}

void TAB5BRecord::DoBeforeSetClaimRecordData(std::string& Data) {
  const int N = CountIn(Data, 33, 35, 1);
  // The category entries are dropped together with the fields they point at.
  CategoryList.clear();
  Clear();
  DefineFields();
  int FieldNo = 8;
  // Each category takes 63 columns, a 3-column group and a 60-column description. K 1 covers 36-38
  // and 39-98, and K 2 starts at 99. Field numbers run on from 8, so the K-th group is field 2K+6.
  // A count of 0 or below adds no categories.
  for (int K = 1; K <= N; ++K) {
    const int S = 36 + 63 * (K - 1);
    auto Cat = std::make_unique<TAB5BCategory>();
    Cat->CategoryGroup = AddNewField(FieldNo++, "Category Group " + std::to_string(K), S, S + 2);
    Cat->OptionCodeDescription =
        AddNewField(FieldNo++, "Option Code Description " + std::to_string(K), S + 3, S + 62);
    CategoryList.push_back(std::move(Cat));
  }
}

void TALBCBSEligibility::Construct() {
  TVEXAFlatFile::Construct();
  AddClassesToList(FRecordClassList);
}

// Linear search in which the first class with a matching MessageID wins. An exception from the
// comparison is rethrown with the class name, and nullptr means there is no match.
TBCBSALEligibilityRecordClass TALBCBSEligibility::FindRecordClass(std::string_view MessageID) const {
  for (TBCBSALEligibilityRecordClass C : FRecordClassList) {
    try {
      if (MessageID == C->MessageID) return C;
    } catch (const std::exception& E) {
      throw SysUtils::Exception(std::string("Exception looking for record: ") + E.what() +
                                " Record class object: " + C->ClassName);
    }
  }
  return nullptr;
}

void TALBCBSEligibility::ParseByIdentifier(TFlatFileLines& Lines, IVEXAFlatFileCallback* Callback) {
  Clear();
  // Only the first line becomes a record; any further lines are ignored.
  if (Lines.Count() == 0) return;
  const std::string_view Line = Lines[0];
  // A line of 6 characters or fewer gives an empty ID, and one shorter than 10 gives a partial ID.
  const std::string ID(Line.size() > 6 ? Line.substr(6, 4) : std::string_view());
  TBCBSALEligibilityRecordClass C = FindRecordClass(ID);
  if (C == nullptr) {
    // An unknown ID leaves the file empty, with a warning only when a callback is given.
    if (Callback) Callback->LogWarning("Unhandled record type: " + ID);
    return;
  }
  // The record is held by unique_ptr until AddRecord takes it, so a throw from SetClaimRecordData
  // deletes it.
  std::unique_ptr<TBCBSALEligibilityRecord> Rec(C->Create(this));
  Rec->SetClaimRecordData(std::string(Line));
  AddRecord(Rec.release());
}

void TBCBSALEligibilityAB5AResponse::Parse(TFlatFileLines& Lines, IVEXAFlatFileCallback* Callback) {
  Clear();
  std::string Text = Lines.Text();
  // A final line break is dropped so it does not become a trailing "~"; the other line breaks
  // become "~" and count toward each message's length.
  if (Text.size() >= 2 && Text.compare(Text.size() - 2, 2, "\r\n") == 0) Text.resize(Text.size() - 2);
  Text = SysUtils::StringReplace(Text, "\r\n", "~", SysUtils::rfReplaceAll);
  Text = SysUtils::StringReplace(Text, "\n", "~", SysUtils::rfReplaceAll);
  size_t At = 0;
  // Each message begins with its total length in six columns and is always made an AB5A record,
  // whatever its message ID.
  while (At < Text.size()) {
    const std::string Prefix = Text.substr(At, 6);
    int N = 0;
    // A length below 1 would never move on: refused like one that is not a number.
    if (!SysUtils::TryStrToInt(Prefix, N) || N < 1)
      throw SysUtils::Exception("Could not process message length from MessageData: " + Prefix);
    std::unique_ptr<TBCBSALEligibilityRecord> Rec(TAB5ARecord::Class()->Create(this));
    Rec->SetClaimRecordData(Text.substr(At, static_cast<size_t>(N)));
    AddRecord(Rec.release());
    // A message that reaches or passes the end takes the rest and stops the loop: with 300
    // characters, At 200 and N 130, only 100 characters remain, so At becomes 300.
    At = Text.size() - At <= static_cast<size_t>(N) ? Text.size() : At + static_cast<size_t>(N);
  }
}

void TBCBSALEligibilityAB5BResponse::Parse(TFlatFileLines& Lines, IVEXAFlatFileCallback* Callback) {
  Clear();
  // Only the first line is read, as one AB5B record.
  if (Lines.Count() == 0) return;
  std::unique_ptr<TBCBSALEligibilityRecord> Rec(TAB5BRecord::Class()->Create(this));
  Rec->SetClaimRecordData(std::string(Lines[0]));
  AddRecord(Rec.release());
}

}  // namespace BCBSAL::Eligibility::Format
