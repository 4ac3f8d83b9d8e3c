/*
 * Tests flat files whose records are chosen by a leading identifier. The identifier is matched
 * against the whole first element (or a prefix when there is no delimiter), longest and
 * case-sensitive, and a record class is found for it. Fields come from constexpr tables or are
 * added one by one. The tests also cover generated records, the parse helper's cursor and
 * messages, scrubbers driven by named parameters, and values read straight from the parsed text
 * before any record object exists. The segment-file tests parse each input twice, once cutting
 * lines while reading and once cutting them beforehand, and require identical dumps, warnings and
 * output.
 */
#include "VEXAShared/VEXA.FlatFile.h"
#include "VEXAShared/VEXA.FlatFile.Scrubber.h"

#include "VEXAShared/RTL/Classes.h"
#include "VEXAShared/RTL/SysUtils.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace VEXA::FlatFile;

namespace {

template <class Fn>
std::string MessageOf(Fn&& F) {
  try {
    F();
  } catch (const SysUtils::Exception& E) {
    return E.Message();
  }
  return "";
}

// Collects callback messages so that tests can compare the exact warnings and infos emitted during
// a read.
struct TLog : IVEXAFlatFileCallback {
  std::vector<std::string> Infos, Warnings;
  void LogInfo(const std::string& Msg) override { Infos.push_back(Msg); }
  void LogWarning(const std::string& Msg) override { Warnings.push_back(Msg); }
};

// Both AB and ABC records use this table; their identifiers differ only in length, which the
// longest-match test relies on.
constexpr TClaimFieldDef kTwoFields[] = {Fld(2, "Value", 0, 10), Fld(3, "Other", 0, 10)};

class TRecAB : public TVEXAFlatFileRecordWithID {
  VEXA_RECORD_WITH_ID(TRecAB, TVEXAFlatFileRecordWithID, "AB")
protected:
  void DefineFields() override { DefineFieldTable(kTwoFields); }
};

class TRecABC : public TVEXAFlatFileRecordWithID {
  VEXA_RECORD_WITH_ID(TRecABC, TVEXAFlatFileRecordWithID, "ABC")
protected:
  void DefineFields() override { DefineFieldTable(kTwoFields); }
};

// Declares its fields one by one, as a format without a table would.
class TRecST : public TVEXAFlatFileRecordWithID {
  VEXA_RECORD_WITH_ID(TRecST, TVEXAFlatFileRecordWithID, "ST")
public:
  TClaimField* Value = nullptr;

protected:
  void DefineFields() override {
    Value = AddNewField(2, "Value", 0, 10);
    AddNewField(3, "Other", 0, 10);
  }
};

// The date field takes its format from the file's define format 0 at the moment each record is
// created, as the format test shows.
constexpr TClaimFieldDef kDated[] = {Fld(3, "When", 8, 8).FormatFrom(0)};

// Mixes a field declared one by one with a table whose format comes from the file.
class TRecDT : public TVEXAFlatFileRecordWithID {
  VEXA_RECORD_WITH_ID(TRecDT, TVEXAFlatFileRecordWithID, "DT")
protected:
  void DefineFields() override {
    AddNewField(2, "Kind", 0, 3);
    DefineFieldTable(kDated);
  }
};

// AB is listed before ABC, so a correct match of "ABC" shows that identifier lookup does not
// depend on list order.
class TIDFile : public TVEXAFlatFileWithRecordIDs {
public:
  const char* ClassName() const override { return "TIDFile"; }
  bool IsDataThisFormat(const TFlatFileLines&) const override { return false; }

protected:
  void AddClassesToList(TVEXAFlatFileRecordWithIDClassList& List) override {
    List.push_back(TRecAB::Class());
    List.push_back(TRecST::Class());
    List.push_back(TRecABC::Class());
  }
};

// A flat file without record identifiers; record-with-ID classes refuse to be created for it.
class TPlainFile : public TVEXAFlatFile {
public:
  using TVEXAFlatFile::Parse;
  void Parse(TFlatFileLines&, IVEXAFlatFileCallback*) override {}
  bool IsDataThisFormat(const TFlatFileLines&) const override { return false; }
};

}  // namespace

TEST(FlatFileRecordIDs, ConstructionSettings) {
  auto File = TVEXAFlatFile::Create<TIDFile>();
  EXPECT_EQ(File->Delimiter(), '|');
  EXPECT_EQ(File->Terminator(), '\0');
  EXPECT_TRUE(File->AddCarriageReturn);
  // Lookup is exact and case-sensitive: neither "abc" nor the shorter "A" finds a class.
  EXPECT_EQ(File->FindRecordClass("ABC"), TRecABC::Class());
  EXPECT_EQ(File->FindRecordClass("abc"), nullptr);
  EXPECT_EQ(File->FindRecordClass("A"), nullptr);
}

TEST(FlatFileRecordIDs, IdentifiersMatchWholeElementsLongestFirst) {
  auto File = TVEXAFlatFile::Create<TIDFile>();
  TLog Log;
  // Trace by input line: 1 ABC and 2 AB are records; 3 "STC" is no known identifier and is warned
  // about; 4 is ST; 5 is empty and skipped silently; 6 "ZZ" is warned about; 7 is an ST with no
  // data; 8 has an empty first element and is dropped without a warning, leaving four records.
  File->ReadFromString("ABC|1\r\nAB|2\r\nSTC|x\r\nST|9\r\n\r\nZZ|1\r\nST\r\n|lead", &Log);
  ASSERT_EQ(File->RecordCount(), 4);
  EXPECT_STREQ(File->Record(0)->ClassName(), "TRecABC");
  EXPECT_STREQ(File->Record(1)->ClassName(), "TRecAB");
  EXPECT_STREQ(File->Record(2)->ClassName(), "TRecST");
  EXPECT_STREQ(File->Record(3)->ClassName(), "TRecST");
  EXPECT_EQ(File->Record(0)->OrigLineNumber, 1);
  EXPECT_EQ(File->Record(1)->OrigLineNumber, 2);
  EXPECT_EQ(File->Record(2)->OrigLineNumber, 4);
  // OrigLineNumber counts from 1 and includes blank and rejected lines, so the last ST reports 7.
  EXPECT_EQ(File->Record(3)->OrigLineNumber, 7);
  EXPECT_EQ(File->Record(1)->ClaimRecordName(), "AB");
  EXPECT_EQ(File->Record(1)->Field(1)->GetAsString(), "2");
  EXPECT_EQ(static_cast<TRecST*>(File->Record(2))->Value->GetAsString(), "9");
  EXPECT_EQ(Log.Warnings, (std::vector<std::string>{"Unhandled record type: STC", "Unhandled record type: ZZ"}));
  EXPECT_TRUE(Log.Infos.empty());
  // Records are joined with "\r\n" and no break follows the last one; rejected lines are gone from
  // the output.
  EXPECT_EQ(File->AsString(), "ABC|1\r\nAB|2\r\nST|9\r\nST");

  // Without a delimiter the identifier is a plain prefix.
  File->SetDelimiter('\0');
  Log.Warnings.clear();
  File->ReadFromString("ABCxyz\nABxyz\nQQQ", &Log);
  ASSERT_EQ(File->RecordCount(), 2);
  EXPECT_STREQ(File->Record(0)->ClassName(), "TRecABC");
  EXPECT_STREQ(File->Record(1)->ClassName(), "TRecAB");
  // The prefix-mode warning names "QQ", not the whole "QQQ" line.
  EXPECT_EQ(Log.Warnings, (std::vector<std::string>{"Unhandled record type: QQ"}));

  // No callback: unknown lines are skipped silently.
  Classes::TStringList Lines;
  Lines.Add("XX|1");
  Lines.Add("AB|5");
  File->SetDelimiter('|');
  // Without a callback an unknown line is dropped with no error, so only the AB record remains.
  File->ReadFromStrings(Lines);
  ASSERT_EQ(File->RecordCount(), 1);
  EXPECT_EQ(File->Record(0)->Field(1)->GetAsString(), "5");
}

TEST(FlatFileRecordIDs, TableFieldsReadLikeFieldObjects) {
  auto File = TVEXAFlatFile::Create<TIDFile>();
  File->ReadFromString("AB|one|two\nST|one|two");
  for (int R = 0; R < 2; ++R) {
    SCOPED_TRACE(R);
    TClaimRecord* Rec = File->Record(R);
    // Three fields: index 0 is the record identifier, and 1 and 2 are the two defined fields,
    // whether they come from a table (AB) or from AddNewField (ST).
    ASSERT_EQ(Rec->FieldCount(), 3);
    EXPECT_EQ(Rec->FieldValueView(0), std::string_view(R == 0 ? "AB" : "ST"));
    EXPECT_EQ(Rec->FieldValueView(1), "one");
    EXPECT_EQ(Rec->FieldValueView(2), "two");
    TClaimField* ID = static_cast<TVEXAFlatFileRecordWithID*>(Rec)->RecordID();
    EXPECT_EQ(ID->ClaimFieldName(), "Record ID");
    EXPECT_EQ(ID->StartPos(), 2);
    EXPECT_EQ(ID->EndPos(), 2);
    // LookupField finds "Other" from the lower-case name.
    EXPECT_EQ(Rec->LookupField("other")->GetAsString(), "two");
    EXPECT_EQ(Rec->FieldList().size(), 3u);
  }
}

TEST(FlatFileRecordIDs, TableFormatsComeFromTheFileWhenTheRecordIsMade) {
  auto File = TVEXAFlatFile::Create<TIDFile>();
  File->SetDefineFormat(0, "yyyymmdd");
  // Each record copies define format 0 when created, so changing it afterwards affects only
  // records made later.
  std::unique_ptr<TRecDT> First(TRecDT::Create(File.get()));
  File->SetDefineFormat(0, "mmddyyyy");
  std::unique_ptr<TRecDT> Second(TRecDT::Create(File.get()));
  ASSERT_EQ(First->FieldCount(), 3);
  EXPECT_EQ(First->Field(2)->ClaimFieldName(), "When");
  EXPECT_EQ(First->Field(2)->ClaimFieldFormat, "yyyymmdd");
  EXPECT_EQ(Second->Field(2)->ClaimFieldFormat, "mmddyyyy");
  First->Field(2)->SetAsString("20240307");
  // The unset Kind field still occupies an element, which gives the double delimiter.
  EXPECT_EQ(First->ClaimRecordData(), "DT||20240307");
  // 20240307 read as yyyymmdd and 03072024 read as mmddyyyy are the same date.
  EXPECT_EQ(First->Field(2)->GetAsDateTime(), Second->Field(2)->StringToDate("03072024", "mmddyyyy"));
}

TEST(FlatFileRecordIDs, GeneratedRecordsAreInitialisedBeforeDefaults) {
  auto File = TVEXAFlatFile::Create<TIDFile>();
  File->SetDelimiter('*');
  File->SetTerminator('~');
  TVEXAFlatFileWithRecordIDsGeneratorHelper Gen(File.get());
  TRecAB* AB = Gen.AddRecord<TRecAB>();
  // A generated record already has the file's terminator, and trailing empty elements are not
  // written.
  EXPECT_EQ(AB->ClaimRecordData(), "AB~");
  AB->Field(2)->SetAsString("X");
  // Setting field 2 while field 1 is empty keeps the empty element, giving two delimiters in a
  // row.
  EXPECT_EQ(AB->ClaimRecordData(), "AB**X~");
  TRecST* ST = Gen.AddRecord<TRecST>();
  ST->Value->SetAsString("9");
  EXPECT_EQ(File->AsString(), "AB**X~\r\nST*9~");
  EXPECT_EQ(File->RecordCount(), 2);
  // Generated records were never read from text, so their OrigLineNumber is 0.
  EXPECT_EQ(AB->OrigLineNumber, 0);

  std::unique_ptr<TRecABC> Direct(TRecABC::Create(File.get()));
  EXPECT_EQ(Direct->ClaimRecordData(), "ABC~");

  TPlainFile* NoFile = nullptr;
  // The helper asserts that it has a file, and Create below refuses a file that does not hold
  // records with identifiers.
  EXPECT_THROW(TVEXAFlatFileWithRecordIDsGeneratorHelper{NoFile}, SysUtils::EAssertionFailed);
  auto Plain = TVEXAFlatFile::Create<TPlainFile>();
  EXPECT_THROW(TRecAB::Create(Plain.get()), SysUtils::EInvalidCast);
}

TEST(FlatFileRecordIDs, ParseHelperCursorAndMessages) {
  auto File = TVEXAFlatFile::Create<TIDFile>();
  File->ReadFromString("AB|1\nABC|2\nAB|3\nST|4");
  TVEXAFlatFileWithRecordIDsParseHelper H(File.get());
  // Before Initialize the cursor is -2 and moving it raises the message below, because the helper
  // must see the loaded records.
  EXPECT_EQ(H.CurrRecIdx(), -2);
  EXPECT_EQ(MessageOf([&] { H.NextRec(); }),
            "ParseHelper has not been initialized.  Initialize method must be called after data is loaded in "
            "target file.");
  H.Initialize();
  EXPECT_EQ(H.CurrRecIdx(), 0);
  EXPECT_TRUE(H.IsCurrRecordType(TRecAB::Class()));
  EXPECT_FALSE(H.IsCurrRecordType(TRecABC::Class()));
  // The message reports the input line of the current record, 1-based.
  EXPECT_EQ(MessageOf([&] { H.CheckRecordType(TRecABC::Class()); }), "Expected: ABC.  Actual: AB.  Line No: 1.");
  EXPECT_NE(H.CurrRecAs<TRecAB>(), nullptr);
  H.SkipSingleRecordIfType(TRecAB::Class());
  EXPECT_EQ(H.CurrRecIdx(), 1);
  EXPECT_THROW(H.CurrRecAs<TRecAB>(), SysUtils::EInvalidCast);
  // SkipSingleRecordIfType moves only when the current record has the given class; ABC is not AB,
  // so the cursor stays at 1.
  H.SkipSingleRecordIfType(TRecAB::Class());  // not an AB: stays
  EXPECT_EQ(H.CurrRecIdx(), 1);
  const TVEXAFlatFileRecordWithIDClass ABs[] = {TRecAB::Class(), TRecABC::Class()};
  H.SkipMultipleRecordsIfType(ABs);
  EXPECT_TRUE(H.IsCurrRecordType(TRecST::Class()));
  H.IfNotCurrNextUntil(TRecST::Class(), true);  // already there
  EXPECT_EQ(H.CurrRecIdx(), 3);
  H.NextRec();
  EXPECT_TRUE(H.Eof());
  // Moving past the last record sets Eof but leaves the index at 3, and the current record is then
  // nil, which the messages below report.
  EXPECT_EQ(H.CurrRecIdx(), 3);
  EXPECT_EQ(MessageOf([&] { H.CheckRecordType(TRecAB::Class()); }),
            "ClaimRecord is nil: unexpected end of file.  Expecting record: AB");
  EXPECT_EQ(MessageOf([&] { H.NextUntil(ABs, true); }), "Could not find record types: AB, ABC");
  // With false as the second argument, a failed search ends without raising.
  EXPECT_NO_THROW(H.NextUntil(ABs, false));

  H.Initialize();
  H.NextUntil(TRecST::Class(), true);
  EXPECT_EQ(H.CurrRecIdx(), 3);
  H.Initialize();
  H.NextRecCheckType(TRecABC::Class());
  // NextRecCheckType moves to index 1 and checks that it is ABC; NextWhile then skips ABC and AB
  // and stops on the ST at index 3.
  H.NextWhile(ABs);
  EXPECT_EQ(H.CurrRecAs<TRecST>()->Value->GetAsString(), "4");
  // From the last record the next move reaches the end of the file, so the type check reports a
  // nil record.
  EXPECT_EQ(MessageOf([&] { H.NextRecCheckType(TRecST::Class()); }),
            "ClaimRecord is nil: unexpected end of file.  Expecting record: ST");
}

namespace {

using namespace VEXA::FlatFile::Scrubber;

// Removes one character from the first data element of every record.
class TRemoveCharScrubber : public TVEXAFlatFileScrubber {
public:
  using TVEXAFlatFileScrubber::TVEXAFlatFileScrubber;
  std::string Removed;

protected:
  void DoDefineParams(TVEXAParamCollection& P) override {
    P.Add("Char", "Character to remove", vptString, "-");
    P.Add("Upper", "Upper-case the value", vptBoolean, "F");
  }
  void DoReadParamValues(TVEXAParamCollection& P) override {
    // Lower-case "char" finds "Char", so parameter lookup ignores case; the read values are stored
    // for DoScrubRecord.
    Removed = P.ParamByName("char")->AsString();
    Upper = P.ParamByName("Upper")->AsBoolean();
  }
  void DoScrubRecord(TClaimRecord* Rec) override {
    // Field 1 is the first data element after the identifier; all occurrences of the chosen
    // character are removed.
    std::string V = SysUtils::StringReplace(Rec->Field(1)->GetAsString(), Removed, "", SysUtils::rfReplaceAll);
    Rec->Field(1)->SetAsString(Upper ? SysUtils::UpperCase(V) : V);
  }

private:
  bool Upper = false;
};

}  // namespace

TEST(FlatFileScrubber, VisitsEveryRecordWithItsParameters) {
  auto File = TVEXAFlatFile::Create<TIDFile>();
  File->ReadFromString("AB|a-b|x\nST|c-d-e\nABC|f");
  auto S = TVEXAFlatFileScrubber::Create<TRemoveCharScrubber>(File.get());
  ASSERT_EQ(S->Params().Count(), 2);
  EXPECT_EQ(S->Params().Items(0)->Caption(), "Character to remove");
  EXPECT_EQ(S->Params().Items(1)->ParamType(), vptBoolean);
  EXPECT_EQ(S->Params().FindParam("nothing"), nullptr);
  EXPECT_EQ(MessageOf([&] { S->Params().ParamByName("nothing"); }), "Parameter not found: nothing");
  // Duplicate detection also ignores case, so "CHAR" clashes with "Char".
  EXPECT_EQ(MessageOf([&] { S->Params().Add("CHAR", "again", vptString); }), "Duplicate parameter name: CHAR");
  Classes::TStringList Values;
  Values.Add("Upper=T");
  Values.Add("Unknown=1");
  // Unknown names in the list are ignored, and Char keeps its default "-".
  S->Params().LoadValues(Values);
  S->Scrub();
  // Trace: "a-b" becomes "ab", then "AB"; "c-d-e" becomes "CDE"; "f" becomes "F". The second
  // element "x" is untouched.
  EXPECT_EQ(File->AsString(), "AB|AB|x\r\nST|CDE\r\nABC|F");
  EXPECT_EQ(S->FlatFile(), File.get());
  EXPECT_THROW(TVEXAFlatFileScrubber::Create<TRemoveCharScrubber>(nullptr), SysUtils::EAssertionFailed);

  TVEXAParam P("N", "Number", vptInteger, "12");
  EXPECT_EQ(P.AsInteger(), 12);
  P.SetAsString("x");
  // SetAsString accepts any text; conversion fails only when it is read as an integer, and Reset
  // restores the default.
  EXPECT_THROW(P.AsInteger(), SysUtils::EConvertError);
  P.Reset();
  EXPECT_EQ(P.AsString(), "12");
}

// ---------------------------------------------------------------------------------------------
// Records read from the parsed text before (and without) their record objects.

namespace {

constexpr TClaimFieldDef kCodes[] = {Fld(1, "Code", 0, 5), Fld(2, "Modifier", 0, 5), Fld(3, "Extra", 0, 5)};
// The Codes element is split into the three kCodes components using the file's define character 0.
constexpr TClaimFieldDef kComposite[] = {Fld(2, "Codes", 0, 0).Composite(kCodes, 0), Fld(3, "Note", 0, 20)};

class TRecCM : public TVEXAFlatFileRecordWithID {
  VEXA_RECORD_WITH_ID(TRecCM, TVEXAFlatFileRecordWithID, "CM")
protected:
  void DefineFields() override { DefineFieldTable(kComposite); }
};

// Segments ending in "~", several on a line. Cut selects who cuts the lines: the parse while it
// reads, or the lines themselves before the parse (as files did before reading in one pass).
class TSegmentFile : public TVEXAFlatFileWithRecordIDs {
public:
  // The flag picks which of the two line-cutting paths BeforeParse takes, so both can parse the
  // same text.
  explicit TSegmentFile(bool CutWhileReading) : FCutWhileReading(CutWhileReading) {}
  const char* ClassName() const override { return "TSegmentFile"; }
  bool IsDataThisFormat(const TFlatFileLines&) const override { return false; }

protected:
  void Construct() override {
    TVEXAFlatFileWithRecordIDs::Construct();
    FDelimiter = '*';
    FTerminator = '~';
    // Define character 0, here ':', separates the components of composite fields such as CM's
    // Codes.
    SetDefineChar(0, ':');
  }
  void AddClassesToList(TVEXAFlatFileRecordWithIDClassList& List) override {
    List.push_back(TRecAB::Class());
    List.push_back(TRecST::Class());
    List.push_back(TRecABC::Class());
    List.push_back(TRecCM::Class());
  }
  void BeforeParse(TFlatFileLines& Lines, IVEXAFlatFileCallback*) override {
    if (FCutWhileReading)
      SplitLinesAfter('~');
    else
      Lines.SplitAfter('~');
  }

private:
  bool FCutWhileReading;
};

// Everything a reader sees of a file: per record its line, name, text and every value visited,
// read either from the parsed text or through record objects.
std::string Dump(TVEXAFlatFile& File, bool ThroughRecords) {
  std::string S;
  for (int I = 0; I < File.RecordCount(); ++I) {
    // The dump from the text has no line numbers, so it writes 0 there; WithoutLines makes the
    // record dump match.
    S += std::to_string(ThroughRecords ? File.Record(I)->OrigLineNumber : 0) + " ";
    S += std::string(ThroughRecords ? File.Record(I)->ClaimRecordName() : File.RecordNameView(I)) + " [";
    S += std::string(ThroughRecords ? File.Record(I)->ClaimRecordDataView() : File.RecordDataView(I)) + "]";
    auto Add = [&](int F, int C, std::string_view V) { S += " " + std::to_string(F) + "." + std::to_string(C) + "=" + std::string(V); };
    if (ThroughRecords)
      File.Record(I)->VisitValues(Add);
    else
      File.VisitRecordValues(I, Add);
    // Indices -1 through 4 include places before and past the fields, so both sources must also
    // agree on what out-of-range positions yield.
    for (int F = -1; F <= 4; ++F)
      S += " f" + std::to_string(F) + "=" +
           std::string(ThroughRecords ? File.Record(I)->FieldValueView(F) : File.RecordFieldView(I, F));
    const TVEXAFlatFileRecordWithIDClass Cls =
        ThroughRecords ? static_cast<TVEXAFlatFileRecordWithID*>(File.Record(I))->RecordClass() : File.RecordClassOf(I);
    S += std::string(" ") + Cls->ClassName + "\n";
  }
  return S;
}

// Line numbers are only known to records; the dump from the text leaves them out.
std::string WithoutLines(std::string S) {
  std::string Out;
  size_t Start = 0;
  while (Start < S.size()) {
    const size_t End = S.find('\n', Start);
    const std::string Line = S.substr(Start, End - Start);
    Out += "0" + Line.substr(Line.find(' ')) + "\n";
    Start = End + 1;
  }
  return Out;
}

}  // namespace

TEST(FlatFileParsedText, ValuesFromTheTextEqualThoseOfTheRecords) {
  const char* const Inputs[] = {
      "AB*1*2~ABC*x~ST*9*8~CM*a:b:c*note~",
      "AB*1*2~\r\nAB**~\r\n\r\nAB*~AB~AB",            // empty elements, a separator just before the terminator
      "ZZ*1~AB*1~QQ~~AB*last",                        // unknown and empty segments, no final terminator
      "ZZ*1*2~QQ~AB~CM~",                             // an unknown segment's separators dropped, none after it
      "CM*a::c~CM*:~CM~CM*a:b:c:d*n*extra*more~",     // components missing, beyond the table, extra elements
      "AB*1~AB*2\nAB*3~AB*4~\rAB*5*",                 // several lines cut again; a trailing separator at the end
      "STC*1~ST~AB*x~y*z~",                           // identifiers are whole elements
  };
  for (const char* Input : Inputs) {
    SCOPED_TRACE(Input);
    auto Cut = TVEXAFlatFile::Create<TSegmentFile>(true);
    auto Reference = TVEXAFlatFile::Create<TSegmentFile>(false);
    TLog CutLog, ReferenceLog;
    Cut->ReadFromString(Input, &CutLog);
    Reference->ReadFromString(Input, &ReferenceLog);
    const std::string FromText = Dump(*Cut, false);
    const std::string Expected = Dump(*Reference, true);
    // The text-based dump of the cutting file must match the record dump of the file whose lines
    // were cut beforehand, apart from line numbers.
    EXPECT_EQ(FromText, WithoutLines(Expected));
    EXPECT_EQ(Dump(*Cut, true), Expected);  // the records made from the text, line numbers too
    EXPECT_EQ(CutLog.Warnings, ReferenceLog.Warnings);
    EXPECT_EQ(Cut->AsString(), Reference->AsString());
  }
}

TEST(FlatFileParsedText, RecordsMadeLaterKeepWhatTheParseSaw) {
  auto File = TVEXAFlatFile::Create<TSegmentFile>(true);
  File->ReadFromString("CM*a:b*n~AB*1~CM*c:d~");
  // A later change of the file's component separator does not reach the records of this parse,
  // whether read from the text or made now.
  File->SetDefineChar(0, '^');
  std::vector<std::string> Values;
  File->VisitRecordValues(0, [&](int, int, std::string_view V) { Values.emplace_back(V); });
  // Codes "a:b" is split with ':' although ':' is no longer the separator, and the missing third
  // component is visited as an empty value.
  EXPECT_EQ(Values, (std::vector<std::string>{"CM", "a", "b", "", "n"}));
  // Record 2 is created only now, after the change, yet still splits "c:d" at ':'.
  EXPECT_EQ(File->Record(2)->SubFieldValueView(1, 1), "d");
  EXPECT_EQ(File->Record(2)->Field(1)->SubField(0)->GetAsString(), "c");

  // Made one at a time, then all: the same objects, in order.
  TClaimRecord* Second = File->Record(1);
  const auto& All = File->RecordList();
  ASSERT_EQ(All.size(), 3u);
  EXPECT_EQ(All[1], Second);
  EXPECT_EQ(File->LookupRecord("AB"), Second);
  // Indices outside 0 to RecordCount-1 throw std::out_of_range, both above and below the range.
  EXPECT_THROW(File->Record(3), std::out_of_range);
  EXPECT_THROW(File->Record(-1), std::out_of_range);

  // A changed record is read through its object, its neighbours still from the text.
  Second->Field(1)->SetAsString("22");
  // Only the AB record was changed; the CM records are written from their original text.
  EXPECT_EQ(File->AsString(), "CM*a:b*n~\r\nAB*22~\r\nCM*c:d~");
  File->DeleteRecord(File->Record(0));
  File->AddRecord(TRecAB::Create(File.get()));
  // The new AB record has no data, so it is written as identifier plus terminator.
  EXPECT_EQ(File->AsString(), "AB*22~\r\nCM*c:d~\r\nAB~");

  // The same file object reads another text from scratch.
  File->SetDefineChar(0, ':');
  File->ReadFromString("AB*x*y~");
  ASSERT_EQ(File->RecordCount(), 1);
  EXPECT_EQ(File->Record(0)->FieldValueView(2), "y");
  EXPECT_EQ(File->AsString(), "AB*x*y~");
}

TEST(FlatFileParsedText, ManySeparatorsAndVeryLongRecords) {
  // Enough separators to fill several blocks of the separator list, with records that straddle
  // the block ends, and one record with more separators than a record keeps.
  std::string Text;
  for (int I = 0; I < 40000; ++I) Text += "AB*" + std::to_string(I) + "*" + std::to_string(I % 7) + "*x~";
  Text += "CM*";
  for (int I = 0; I < 70000; ++I) Text += "*";
  Text += "end~";
  for (int I = 0; I < 30000; ++I) Text += "CM*a:" + std::to_string(I) + "*n~";
  // The longest record whose separators are kept (65,535 characters, its places crossing a
  // multiple of 65,536) and one character longer.
  for (const size_t Filler : {65527u, 65528u}) Text += "AB*" + std::string(Filler, 'y') + "*z*w~";
  auto Cut = TVEXAFlatFile::Create<TSegmentFile>(true);
  auto Reference = TVEXAFlatFile::Create<TSegmentFile>(false);
  Cut->ReadFromString(Text);
  Reference->ReadFromString(Text);
  // Trace: 40000 AB records, 1 long CM, 30000 short CM and 2 long AB records give 70003.
  ASSERT_EQ(Cut->RecordCount(), 70003);
  // The length includes the terminator: "AB*" (3) + 65527 + "*z*w" (4) + "~" (1) = 65535.
  EXPECT_EQ(Cut->RecordDataView(70001).size(), 65535u);
  EXPECT_EQ(Cut->RecordFieldView(70001, 2), "z");
  EXPECT_EQ(Cut->RecordFieldView(70002, 2), "z");
  const std::string Expected = Dump(*Reference, true);
  EXPECT_EQ(Dump(*Cut, false), WithoutLines(Expected));
  const std::string_view Long = Cut->Record(40000)->ClaimRecordDataView();
  const int LastElement = static_cast<int>(std::count(Long.begin(), Long.end(), '*')) + 1;
  // 70000 extra '*' plus the one after "CM" make 70001 separators, so "end" is element 70002.
  EXPECT_EQ(LastElement, 70002);
  EXPECT_EQ(Cut->Record(40000)->ElementView(LastElement), "end");
  // Record 70000 is the last short CM (I = 29999); component 1 of Codes is the part after ':'.
  EXPECT_EQ(Cut->Record(70000)->SubFieldValueView(1, 1), "29999");
}
