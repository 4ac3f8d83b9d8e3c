/*
 * Tests the flat-file layer with gtest, using a small concrete file class that turns each input
 * line into one fixed-column record. The fixed-record tests share a fixture that gives each test
 * one initialised record attached to its file. The variable-record tests build a file, set its
 * delimiter and terminator, create a record against it and then load that record's text. Separate
 * tests cover the free position helpers, per-file record counters, the progress callback, stream
 * and file round trips, and the line splitter.
 */
#include "VEXAShared/VEXA.FlatFile.h"

#include "VEXAShared/RTL/Classes.h"
#include "VEXAShared/RTL/DateUtils.h"
#include "VEXAShared/RTL/SysUtils.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>

using namespace VEXA::FlatFile;
using System::Currency;

namespace {

// Runs F and returns the message of the SysUtils::Exception it raises ("" when none).
template <class Fn>
std::string MessageOf(Fn&& F) {
  try {
    F();
  } catch (const SysUtils::Exception& E) {
    return E.Message();
  }
  // Returning an empty string when F finishes lets each test compare against the expected message,
  // so a call that should have thrown fails visibly.
  return "";
}

// Concrete file whose data matches only when the first line is exactly HDR. It parses every line,
// the header included, as a TFixedRec. The using declarations bring the base overloads of
// IsDataThisFormat and Parse back into scope next to the overrides, so the string and file forms
// the tests call stay reachable.
class TTestFile : public TVEXAFlatFile {
public:
  const char* ClassName() const override { return "TTestFile"; }
  using TVEXAFlatFile::IsDataThisFormat;
  using TVEXAFlatFile::Parse;
  // Plain line reader: one fixed record per line.
  void Parse(TFlatFileLines& Lines, IVEXAFlatFileCallback*) override;
  bool IsDataThisFormat(const TFlatFileLines& Lines) const override { return Lines.Count() > 0 && Lines[0] == "HDR"; }
};

// Four fixed columns, 1-based and inclusive: Num 1..5, Text 6..10, Money 11..16 and Date 17..24.
// An initialised record is therefore 24 characters. The field pointers stay null until DoDefine
// assigns them.
class TFixedRec : public TClaimRecord {
public:
  using TClaimRecord::TClaimRecord;
  const char* ClassName() const override { return "TFixedRec"; }
  TClaimField* Num = nullptr;
  TClaimField* Text = nullptr;
  TClaimField* Money = nullptr;
  TClaimField* Date = nullptr;

protected:
  void DoDefine() override {
    SetClaimRecordName("FX");
    Num = AddNewField(1, "Num", 1, 5);
    Text = AddNewField(2, "Text", 6, 10);
    Money = AddNewField(3, "Money", 11, 16);
    Date = AddNewField(4, "Date", 17, 24);
  }
};

// Clear runs before the loop, so a second read does not keep the earlier records. Each line is
// loaded into a new TFixedRec and handed to AddRecord without any length check.
void TTestFile::Parse(TFlatFileLines& Lines, IVEXAFlatFileCallback*) {
  Clear();
  for (size_t I = 0; I < Lines.Count(); ++I) {
    auto* R = TClaimRecord::Create<TFixedRec>(this);
    R->SetClaimRecordData(std::string(Lines[I]));
    AddRecord(R);
  }
}

// A variable record: identifier, E1 (2..5), E2, a composite C of three components, E4.
class TVarRec : public TClaimRecord {
public:
  using TClaimRecord::TClaimRecord;
  const char* ClassName() const override { return "TVarRec"; }

protected:
  // For a variable record, start and end act as minimum and maximum lengths. E1 must be 2 to 5
  // characters, which is why writing 7 gives 07 and writing X is refused. C splits on ':' into
  // three components.
  void DoDefine() override {
    SetClaimRecordName("TR");
    FClaimRecordType = crtVariable;
    AddNewField(1, "ID", 0, 20);
    AddNewField(2, "E1", 2, 5);
    AddNewField(3, "E2", 0, 20);
    TClaimField* C = AddNewField(4, "C", 0, 40);
    C->SubClaimFieldDelimiter = ':';
    C->AddNewSubField(1, "S1", 0, 10);
    C->AddNewSubField(2, "S2", 0, 10);
    C->AddNewSubField(3, "S3", 0, 10);
    AddNewField(5, "E4", 0, 20);
  }
};

// One row of the write table. Delimiter and terminator are set on the file, with 0 meaning none.
// Before is the record text, Field and SubField pick the target, Value is written, and After is
// the expected text.
struct TWriteCase {
  char Delimiter;
  char Terminator;
  const char* Before;
  int Field;     // index in the record's field list
  int SubField;  // -1: the field itself
  const char* Value;
  const char* After;
};

}  // namespace

TEST(FlatFileRoutines, PositionsAndCountsFollowTheOneBasedRules) {
  // FindDelimiterPos gives the 1-based position where element N starts. For AB*CD*EF, element 2
  // follows the '*' at 3, so it starts at 4. Element 4 does not exist, so the result is one past
  // the eight characters.
  EXPECT_EQ(FindDelimiterPos("AB*CD*EF", 1, '*', 0, 1), 1);
  EXPECT_EQ(FindDelimiterPos("AB*CD*EF", 2, '*', 0, 1), 4);
  EXPECT_EQ(FindDelimiterPos("AB*CD*EF", 3, '*', 0, 1), 7);
  EXPECT_EQ(FindDelimiterPos("AB*CD*EF", 4, '*', 0, 1), 9);  // past the text
  // Window S[4..7] of "AB*C:D:E*F": component 2 starts after the first ':'.
  EXPECT_EQ(FindDelimiterPos("AB*C:D:E*F", 2, ':', 9, 4), 6);
  EXPECT_EQ(FindDelimiterPos("AB*C:D:E*F", 4, ':', 9, 4), 9);  // just past the window
  // With 0 as the last argument, both '*' of A*B*C are counted from position 1. The range 3..3
  // holds only B, and a start of 6 is past the five characters, so both give 0.
  EXPECT_EQ(CountDelimiters("A*B*C", '*', 1, 0), 2);
  EXPECT_EQ(CountDelimiters("A*B*C", '*', 3, 3), 0);
  EXPECT_EQ(CountDelimiters("A*B*C", '*', 6, 0), 0);
  // PosInStr returns the first match at or after the 1-based start, or 0 when there is none:
  // starting from 3, the next '*' is at 4.
  EXPECT_EQ(PosInStr("A*B*C", '*', 3), 4);
  EXPECT_EQ(PosInStr("A*B*C", '#', 1), 0);
  // A position of 0 inserts the delimiters before the final character, here the '~'. A position of
  // 1 puts them at the front.
  EXPECT_EQ(TClaimRecord::InsertDelimiter("AB~", 2, '*', 0), "AB**~");
  EXPECT_EQ(TClaimRecord::InsertDelimiter("AB~", 1, '*', 1), "*AB~");
  // Only characters found in the set are kept, in their original order.
  EXPECT_EQ(ValidCharsOnly("A-1 b.2", "0123456789"), "12");
  std::string S = "abc";
  // FillWithChar throws rather than growing the string when the end position is past its length. A
  // fill that fits replaces the 1-based range 2..3 in place.
  EXPECT_EQ(MessageOf([&] { FillWithChar(S, ' ', 2, 5); }), "String is not long enough to fill: EndPos 5");
  FillWithChar(S, '#', 2, 3);
  EXPECT_EQ(S, "a##");
  InitString(S, '0', 4);
  EXPECT_EQ(S, "0000");
}

class FlatFileFixed : public ::testing::Test {
protected:
  // Each test gets a fresh file holding one TFixedRec that is already initialised, so the record
  // starts as 24 spaces.
  void SetUp() override {
    File = TVEXAFlatFile::Create<TTestFile>();
    Rec = TClaimRecord::Create<TFixedRec>(File.get());
    File->AddRecord(Rec);
    Rec->InitRecord();
  }
  std::unique_ptr<TTestFile> File;
  TFixedRec* Rec = nullptr;
};

TEST_F(FlatFileFixed, InitialisedRecordIsSpacesUpToTheLastColumn) {
  EXPECT_EQ(Rec->ClaimRecordData(), std::string(24, ' '));
  // A record length longer than the last column takes effect on the next InitRecord.
  Rec->SetClaimRecordLength(30);
  Rec->InitRecord();
  EXPECT_EQ(Rec->ClaimRecordData().size(), 30u);
}

TEST_F(FlatFileFixed, IntegerAndCurrencyAreZeroPaddedWholeCents) {
  // Integers are right-aligned with leading zeros. Currency is stored as whole cents: raw 123450
  // (12.345) is written as 1234 in six columns and read back as 12.34. A six-digit integer does
  // not fit the five Num columns.
  Rec->Num->SetAsInteger(12);
  EXPECT_EQ(Rec->ClaimRecordData().substr(0, 5), "00012");
  EXPECT_EQ(Rec->Num->GetAsInteger(), 12);
  EXPECT_EQ(MessageOf([&] { Rec->Num->SetAsInteger(123456); }),
            "TClaimField: Record = FX: Field = Num:Integer is too large for field!");
  Rec->Money->SetAsCurrency(Currency::FromRaw(123450));  // 12.345
  EXPECT_EQ(Rec->ClaimRecordData().substr(10, 6), "001234");
  EXPECT_EQ(Rec->Money->GetAsCurrency(), Currency::FromRaw(123400));
  // Text longer than the five columns is cut. Shorter text is padded with spaces, and the record
  // length stays 24.
  Rec->Text->SetAsString("ABCDEFGH");  // cut to the columns
  EXPECT_EQ(Rec->Text->GetAsString(), "ABCDE");
  Rec->Text->SetAsString("X");
  EXPECT_EQ(Rec->Text->GetAsString(), "X    ");
  EXPECT_EQ(Rec->ClaimRecordData().size(), 24u);
}

TEST_F(FlatFileFixed, ShortLineReadsEmptyAndRefusesWrites) {
  // The data ends before column 5, so Num reads as empty and blank. Writing to it throws from the
  // fill step, and the text stays as it was.
  Rec->SetClaimRecordData("123");
  EXPECT_EQ(Rec->Num->GetRawValue(), "");
  EXPECT_TRUE(Rec->Num->IsBlank());
  EXPECT_EQ(MessageOf([&] { Rec->Num->SetAsString("1"); }), "String is not long enough to fill: EndPos 5");
  EXPECT_EQ(Rec->ClaimRecordData(), "123");
}

TEST_F(FlatFileFixed, DatesUseTheFieldFormat) {
  // The default date format writes month, day, year as eight characters, exactly the eight Date
  // columns. A format with hours and minutes needs twelve characters, so that write is refused.
  Rec->Date->SetAsDateTime(DateUtils::EncodeDate(2024, 3, 7));
  EXPECT_EQ(Rec->Date->GetRawValue(), "03072024");
  EXPECT_EQ(Rec->Date->GetAsDateTime(), DateUtils::EncodeDate(2024, 3, 7));
  EXPECT_TRUE(Rec->Date->IsValidDateTime());
  Rec->Date->ClaimFieldFormat = "yyyymmddhhnn";
  EXPECT_EQ(MessageOf([&] { Rec->Date->SetAsDateTime(DateUtils::EncodeDateTime(2024, 3, 7, 13, 45, 0, 0)); }),
            "TClaimField: Record = FX: Field = Date:DateTime is too large for field!");
  EXPECT_DOUBLE_EQ(TClaimField::StringToDate("202403071345", "yyyymmddhhnn"),
                   DateUtils::EncodeDateTime(2024, 3, 7, 13, 45, 0, 0));
  // Format letters are compared lower-cased, so YYYYMMDD behaves like yyyymmdd. Month 13 fails
  // validation and reading it throws EConvertError. An all-space value is also not a valid date.
  Rec->Date->ClaimFieldFormat = "YYYYMMDD";  // read lower-cased
  Rec->Date->SetAsString("20241301");
  EXPECT_FALSE(Rec->Date->IsValidDateTime());
  EXPECT_THROW(Rec->Date->GetAsDateTime(), SysUtils::EConvertError);
  Rec->Date->SetAsString("        ");
  EXPECT_FALSE(Rec->Date->IsValidDateTime());
}

TEST_F(FlatFileFixed, LookupsAndDeclarationErrors) {
  // Field lookup ignores case, but record lookup by name does not. A declaration whose start is
  // after its end is refused, and the message names the field.
  EXPECT_EQ(Rec->LookupField("num"), Rec->Num);
  EXPECT_EQ(MessageOf([&] { Rec->LookupField("Nope"); }), "TFixedRec: Nope field not found!");
  EXPECT_EQ(MessageOf([&] { Rec->AddNewField(9, "Bad", 5, 4); }),
            "TFixedRec: Field \"Bad\" start position is greater than field end position: Start 5, End 4");
  EXPECT_EQ(MessageOf([&] { Rec->Num->AddNewSubField(1, "Sub", 3, 2); }),
            "TClaimField: Field \"Sub\" start position is greater than field end position!");
  EXPECT_EQ(MessageOf([&] { Rec->Num->LookupSubField("X"); }), "TClaimField: X field not found!");
  EXPECT_EQ(File->LookupRecord("FX"), Rec);
  EXPECT_EQ(MessageOf([&] { File->LookupRecord("fx"); }), "fx: Record not found!");
}

TEST(FlatFileWrite, VariableRecordWriteRules) {
  // Field indexes are 0-based over ID, E1, E2, C, E4. In the first row, index 3 is C, so an empty
  // E2 is added before it: AB*1 becomes AB*1**X. Writing an empty value past the last element adds
  // nothing.
  const TWriteCase Cases[] = {
      // No terminator: a "~" sentinel stands in for it while writing.
      {'*', 0, "AB*1", 3, -1, "X", "AB*1**X"},
      {'*', 0, "AB*1", 4, -1, "X", "AB*1***X"},
      {'*', 0, "AB*1", 2, -1, "X", "AB*1*X"},
      {'*', 0, "AB*1", 4, -1, "", "AB*1"},
      {'*', 0, "AB*1*2*3", 1, -1, "ZZ", "AB*ZZ*2*3"},
      {'*', 0, "AB*11*2*3", 2, -1, "", "AB*11**3"},
      {'*', 0, "AB*11**", 2, -1, "Q", "AB*11*Q*"},
      {'*', 0, "", 0, -1, "AB", "AB"},
      {'*', 0, "AB*1~", 2, -1, "Q", "AB*1~*Q"},
      // Terminator distinct from the delimiter: it closes every record.
      {'*', '~', "AB*11~", 4, -1, "X", "AB*11***X~"},
      {'*', '~', "AB*11~", 4, -1, "", "AB*11~"},
      {'*', '~', "~", 0, -1, "AB", "AB~"},
      {'*', '~', "AB*11*2~", 2, -1, "", "AB*11*~"},
      {'*', '~', "AB*11*2*3~", 1, -1, "", "AB**2*3~"},
      // Terminator equal to the delimiter: it is put back after every write.
      {'|', '|', "AB|11|", 1, -1, "ZZ", "AB|ZZ|"},
      {'|', '|', "AB|11|", 4, -1, "", "AB|11|"},
      {'|', '|', "AB|11|", 4, -1, "X", "AB|11|||X|"},
      {'|', '|', "AB|11", 2, -1, "Y", "AB|11|Y|"},
      // Sub-fields: missing separators are added inside the element only.
      {'*', '~', "AB*11*2*X:Y*4~", 3, 1, "Q", "AB*11*2*X:Q*4~"},
      {'*', '~', "AB*11*2*X*4~", 3, 2, "Z", "AB*11*2*X::Z*4~"},
      {'*', '~', "AB*11*2*X*4~", 3, 2, "", "AB*11*2*X*4~"},
      {'*', '~', "AB*11~", 3, 0, "W", "AB*11**W~"},
      {'*', '~', "AB*11~", 3, 1, "W", "AB*11**:W~"},
      {'*', '~', "AB*11*2*X:Y:Z*4~", 3, 0, "", "AB*11*2*:Y:Z*4~"},
      // Values are cut to the maximum length and trimmed.
      {'*', '~', "AB*11~", 1, -1, "ABCD EFG", "AB*ABCD~"},
  };
  // Each row builds its own file and record, so delimiter and terminator settings never carry over
  // between rows. The record is never passed to AddRecord and is released by its unique_ptr.
  for (const TWriteCase& C : Cases) {
    SCOPED_TRACE(std::string(C.Before) + " field " + std::to_string(C.Field) + "/" + std::to_string(C.SubField) +
                 " <- \"" + C.Value + "\"");
    auto File = TVEXAFlatFile::Create<TTestFile>();
    File->SetDelimiter(C.Delimiter);
    File->SetTerminator(C.Terminator);
    std::unique_ptr<TVarRec> Rec(TClaimRecord::Create<TVarRec>(File.get()));
    Rec->SetClaimRecordData(C.Before);
    TClaimField* F = Rec->Field(C.Field);
    // SubField is 0-based like Field. A SubField of -1 writes the whole element.
    if (C.SubField >= 0) F = F->SubField(C.SubField);
    F->SetAsString(C.Value);
    EXPECT_EQ(Rec->ClaimRecordData(), C.After);
  }
}

TEST(FlatFileWrite, RefusedValueLeavesTheTextAsItWas) {
  // X is shorter than E1's two-character minimum, so the write throws before touching the text.
  // This holds with no terminator, a distinct terminator and a terminator equal to the delimiter.
  for (char Term : {'\0', '~', '*'}) {
    SCOPED_TRACE(std::string("terminator ") + (Term ? std::string(1, Term) : std::string("none")));
    auto File = TVEXAFlatFile::Create<TTestFile>();
    File->SetDelimiter('*');
    File->SetTerminator(Term);
    std::unique_ptr<TVarRec> Rec(TClaimRecord::Create<TVarRec>(File.get()));
    const std::string Before = Term == '~' ? "AB*11~" : "AB*11*";
    Rec->SetClaimRecordData(Before);
    EXPECT_EQ(MessageOf([&] { Rec->Field(1)->SetAsString("X"); }), "TR:E1: Value is too small - 1 5");
    EXPECT_EQ(Rec->ClaimRecordData(), Before);
  }
}

TEST(FlatFileRead, VariableElementsAndSubFields) {
  auto File = TVEXAFlatFile::Create<TTestFile>();
  File->SetDelimiter('*');
  File->SetTerminator('~');
  std::unique_ptr<TVarRec> Rec(TClaimRecord::Create<TVarRec>(File.get()));
  Rec->SetClaimRecordData("AB*11**X:Y~");
  EXPECT_EQ(Rec->Field(0)->GetRawValue(), "AB");
  EXPECT_EQ(Rec->Field(1)->GetRawValue(), "11");
  EXPECT_EQ(Rec->Field(2)->GetRawValue(), "");
  EXPECT_EQ(Rec->Field(3)->GetRawValue(), "X:Y");  // the terminator is never part of the last element
  EXPECT_EQ(Rec->Field(3)->SubField(0)->GetRawValue(), "X");
  EXPECT_EQ(Rec->Field(3)->SubField(1)->GetRawValue(), "Y");
  EXPECT_EQ(Rec->Field(3)->SubField(2)->GetRawValue(), "");
  EXPECT_EQ(Rec->Field(4)->GetRawValue(), "");
  EXPECT_EQ(Rec->FieldValueView(3), "X:Y");
  // Long records and records of many elements read the same way.
  const std::string Long(300, 'L');
  // ElementView is 1-based with the identifier as element 1. Element 18 of this text is 17,
  // element 19 is 18, and element 20, past the terminator, reads empty.
  Rec->SetClaimRecordData("AB*" + Long + "*2*3*4*5*6*7*8*9*10*11*12*13*14*15*16*17*18~");
  EXPECT_EQ(Rec->Field(1)->GetRawValue(), Long);
  EXPECT_EQ(Rec->ElementView(18), "17");
  EXPECT_EQ(Rec->ElementView(19), "18");
  EXPECT_EQ(Rec->ElementView(20), "");
  Rec->SetClaimRecordData("AB*1*2*3*4*5*6*7*8*9*10*11*12*13*14*15*16*17*18~");
  EXPECT_EQ(Rec->ElementView(17), "16");
  EXPECT_EQ(Rec->ElementView(20), "");
  EXPECT_EQ(Rec->ElementView(19), "18");
  // An initialised record holds only the terminator.
  Rec->InitRecord();
  // On a record with a terminator, InitRecord leaves only the terminator, and every field reads
  // empty.
  EXPECT_EQ(Rec->ClaimRecordData(), "~");
  EXPECT_EQ(Rec->Field(0)->GetRawValue(), "");
}

TEST(FlatFileRead, TrailingTildeOfTheDataIsKeptWithoutTerminator) {
  // Mended: the "~" sentinel is appended on every read, so a real trailing "~" stays in the value.
  auto File = TVEXAFlatFile::Create<TTestFile>();
  File->SetDelimiter('*');
  std::unique_ptr<TVarRec> Rec(TClaimRecord::Create<TVarRec>(File.get()));
  Rec->SetClaimRecordData("AB*11~");
  EXPECT_EQ(Rec->Field(1)->GetRawValue(), "11~");
  // A last element with no trailing mark at all is read in full.
  Rec->SetClaimRecordData("AB*11*2");
  EXPECT_EQ(Rec->Field(2)->GetRawValue(), "2");
}

TEST(FlatFileValues, VariableCurrencyIntegerAndCase) {
  auto File = TVEXAFlatFile::Create<TTestFile>();
  File->SetDelimiter('*');
  File->SetTerminator('~');
  std::unique_ptr<TVarRec> Rec(TClaimRecord::Create<TVarRec>(File.get()));
  Rec->InitRecord();
  TClaimField* E2 = Rec->Field(2);
  // A variable field writes currency with a point and two decimals: raw 125000 becomes 12.50. Zero
  // is written as 0.00 unless CurrencyIgnoreFormatOnZero is set, in which case it is written as 0.
  E2->SetAsCurrency(Currency::FromRaw(125000));
  EXPECT_EQ(E2->GetRawValue(), "12.50");
  EXPECT_EQ(E2->GetAsCurrency(), Currency::FromRaw(125000));
  E2->SetAsCurrency(Currency());
  EXPECT_EQ(E2->GetRawValue(), "0.00");
  E2->CurrencyIgnoreFormatOnZero = true;
  E2->SetAsCurrency(Currency());
  EXPECT_EQ(E2->GetRawValue(), "0");
  // Non-numeric text reads as zero currency, or as the given default through AsCurrencyDef.
  // Reading it as an integer throws instead.
  E2->SetAsString("abc");
  EXPECT_EQ(E2->GetAsCurrency(), Currency());
  EXPECT_EQ(E2->AsCurrencyDef(Currency(7)), Currency(7));
  EXPECT_THROW(E2->GetAsInteger(), SysUtils::EConvertError);
  Rec->Field(1)->SetAsInteger(7);  // padded to the minimum length
  EXPECT_EQ(Rec->Field(1)->GetRawValue(), "07");
  // Upper-casing must happen before filtering, because the valid set holds only capitals. So " a-b
  // c! " becomes " AB C " after removing the invalid characters, then AB C after trimming.
  File->SetAllUppercase(true);
  E2->SetValidChars("ABC ");
  E2->SetAsString(" a-b c! ");
  EXPECT_EQ(E2->GetRawValue(), "AB C");
}

TEST(FlatFileFile, CountersProgressAndText) {
  auto File = TVEXAFlatFile::Create<TTestFile>();
  // Counter 2 is usable, while 0 and 11 are refused. Reading a counter before StartRecordCount
  // throws.
  EXPECT_EQ(MessageOf([&] { File->StartRecordCount(11); }), "TTestFile:Counter index is out of bounds!");
  EXPECT_EQ(MessageOf([&] { File->GetRecordCount(0); }), "Counter index is out of bounds!");
  EXPECT_EQ(MessageOf([&] { File->GetRecordCount(2); }), "TTestFile: Not in record counting mode!");
  File->StartRecordCount(2);
  // Each of \r\n, \n and a lone \r ends a line, so three records are read and counter 2 shows 3.
  // DeleteRecord then lowers the counter to 2.
  File->ReadFromString("HDR\r\nLINE2\nLINE3\r");
  EXPECT_EQ(File->RecordCount(), 3);
  EXPECT_EQ(File->GetRecordCount(2), 3);
  File->DeleteRecord(File->Record(0));
  EXPECT_EQ(File->GetRecordCount(2), 2);
  File->Clear();
  EXPECT_EQ(File->GetRecordCount(2), 2);  // counts calls, not records

  File->ReadFromString("A\nB\nC");
  // Without AddCarriageReturn, records are joined with nothing between them. With it, \r\n
  // separates the records but is not added after the last one.
  EXPECT_EQ(File->AsString(), "ABC");
  File->AddCarriageReturn = true;
  EXPECT_EQ(File->AsString(), "A\r\nB\r\nC");
  // The lambda captures nothing, so it records progress into this static vector, which is cleared
  // first.
  static std::vector<int> Seen;
  Seen.clear();
  // Progress for three records arrives as 0, 33 and 66. Setting Abort at 66 drops the third
  // record, so only A and B are output.
  File->SetOnProgress([](TVEXAFlatFile*, int Progress, bool& Abort) {
    Seen.push_back(Progress);
    Abort = Progress >= 66;
  });
  EXPECT_EQ(File->AsString(), "A\r\nB");
  EXPECT_EQ(Seen, (std::vector<int>{0, 33, 66}));
  EXPECT_TRUE(File->IsDataThisFormat(std::string("HDR\r\nX")));
  EXPECT_FALSE(File->IsDataThisFormat(std::string("X\r\nHDR")));
}

TEST(FlatFileFile, StreamsFilesAndCopies) {
  auto File = TVEXAFlatFile::Create<TTestFile>();
  File->AddCarriageReturn = true;
  File->ReadFromString("ONE\r\nTWO");
  Classes::TMemoryStream MS;
  MS.WriteString("garbage that is longer than the file");
  // WriteToStream rewinds and overwrites from the start without truncating. The 36-character
  // garbage therefore keeps the stream size at 36.
  File->WriteToStream(&MS);
  EXPECT_EQ(MS.Position(), 0);
  EXPECT_EQ(MS.View().substr(0, 8), "ONE\r\nTWO");
  EXPECT_EQ(MS.Size(), 36);  // not truncated
  EXPECT_THROW(File->WriteToStream(nullptr), SysUtils::EAssertionFailed);

  auto Other = TVEXAFlatFile::Create<TTestFile>();
  File->CopyRawDataTo(Other.get());
  EXPECT_EQ(Other->RecordCount(), 2);
  EXPECT_EQ(Other->Record(1)->ClaimRecordData(), "TWO");

  const std::string Path = (std::filesystem::temp_directory_path() / "vexa_flatfile_test.txt").string();
  File->WriteToFile(Path);
  Other->ReadFromFile(Path);
  // The written file starts with ONE rather than HDR, so it is not this format. Other has
  // AddCarriageReturn off, so its text joins the lines.
  EXPECT_FALSE(Other->IsDataThisFormatFile(Path));
  std::remove(Path.c_str());
  EXPECT_EQ(Other->AsString(), "ONETWO");

  Classes::TStringList In, Out;
  In.Add("x");
  In.Add("y");
  // For this class, PrettyFormat copies the lines unchanged. The string form drops the trailing
  // line break, and a null input asserts.
  File->PrettyFormat(&In, &Out);
  EXPECT_EQ(Out.Text(), In.Text());
  EXPECT_EQ(File->PrettyFormat(std::string("a\r\nb\r\n")), "a\r\nb");
  EXPECT_THROW(File->PrettyFormat(nullptr, &Out), SysUtils::EAssertionFailed);
}

TEST(FlatFileLines, LineBreaksAndSplitting) {
  // A final line break adds no empty line. \n\r counts as two breaks, giving an empty line between
  // a and b.
  struct {
    const char* Text;
    std::vector<std::string> Lines;
  } Cases[] = {
      {"", {}},
      {"a", {"a"}},
      {"a\r\nb\nc\rd", {"a", "b", "c", "d"}},
      {"a\r\n", {"a"}},
      {"a\r\n\r\nb", {"a", "", "b"}},
      {"a\n\rb", {"a", "", "b"}},
      {"\n", {""}},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Text);
    TFlatFileLines L;
    L.SetText(C.Text);
    std::vector<std::string> Got;
    for (size_t I = 0; I < L.Count(); ++I) Got.emplace_back(L[I]);
    EXPECT_EQ(Got, C.Lines);
  }
  TFlatFileLines L;
  L.SetText("A~B~~C\r\nD~");
  // Each line is split after every '~', and the '~' stays with its piece, so ~~ leaves a piece
  // holding only '~'. A trailing '~' creates no empty piece. Text() ends every line, including the
  // last, with \r\n.
  L.SplitAfter('~');
  std::vector<std::string> Got;
  for (size_t I = 0; I < L.Count(); ++I) Got.emplace_back(L[I]);
  EXPECT_EQ(Got, (std::vector<std::string>{"A~", "B~", "~", "C", "D~"}));
  L.ReplaceChar('~', '!');
  EXPECT_EQ(L.Text(), "A!\r\nB!\r\n!\r\nC\r\nD!\r\n");
}
