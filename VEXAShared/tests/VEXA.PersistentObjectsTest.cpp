/*
 * Exercises the persistent-object library through small classes that register their stored
 * properties in a static Publish and declare themselves with VEXA_PERSISTENT_CLASS. The tests
 * write objects with the string, binary and diagnostic writers and read them back. They check
 * exact texts and byte layouts, line-break escaping, the text forms of numbers and amounts, typed
 * fields in undefined and null states, and lists, plus the errors raised on unsupported kinds or
 * malformed input. Fill, ExpectSame and AwkwardStrings give the round-trip tests one populated
 * TSample and the values to try, and MessageOf turns a thrown library exception into its message
 * text.
 */
#include "VEXAShared/VEXA.PersistentObjects.h"

#include <gtest/gtest.h>

#include <cfloat>

#include <cmath>

#include "VEXAShared/RTL/DateUtils.h"

using namespace VEXA::PersistentObjects;

namespace {

enum TColor { clRed, clGreen, clBlue };
// Gives the identifier texts of TColor in enum order; the text and diagnostic forms below expect
// these names, such as clRed for one colour and clGreen,clBlue for a set.
std::vector<std::string> EnumIdentifiers(TColor) {
  return {"clRed", "clGreen", "clBlue"};
}

// A leaf class with two properties, used alone and as the item type of nested objects and lists;
// the order of Add calls in Publish is the order of its values in every form.
class TChild : public TVEXAPersistent {
 public:
  std::string Name;
  int32_t Rank = 0;
  static void Publish(TPublisher<TChild>& P) {
    P.Add("Name", &TChild::Name);
    P.Add("Rank", &TChild::Rank);
  }
  VEXA_PERSISTENT_CLASS(TChild, TVEXAPersistent)
};

class TBase : public TVEXAPersistent {
 public:
  std::string BaseText;
  static void Publish(TPublisher<TBase>& P) { P.Add("BaseText", &TBase::BaseText); }
  VEXA_PERSISTENT_CLASS(TBase, TVEXAPersistent)
};

// Every kind of stored property, below a parent with one of its own.
class TSample : public TBase {
 public:
  // Child and Children are created up front because Fill and ExpectSame dereference both without a
  // null check.
  TSample() : Child(std::make_unique<TChild>()), Children(std::make_unique<TVEXAPersistentList<TChild>>()) {}
  int32_t Count = 0;
  std::string Text;
  bool Flag = false;
  TColor Color = clRed;
  double Amount = 0;
  System::Currency Money;
  TVEXASet<TColor> Colors;
  TVEXAPersistentStringField Note;
  TVEXAPersistentIntegerField Score;
  std::unique_ptr<TChild> Child;
  std::unique_ptr<TVEXAPersistentList<TChild>> Children;
  std::string Last;
  static void Publish(TPublisher<TSample>& P) {
    P.Add("Count", &TSample::Count);
    P.Add("Text", &TSample::Text);
    P.Add("Flag", &TSample::Flag);
    P.Add("Color", &TSample::Color);
    P.Add("Amount", &TSample::Amount);
    P.Add("Money", &TSample::Money);
    P.Add("Colors", &TSample::Colors);
    P.Add("Note", &TSample::Note);
    P.Add("Score", &TSample::Score);
    P.Add("Child", &TSample::Child);
    P.Add("Children", &TSample::Children);
    P.Add("Last", &TSample::Last);
  }
  VEXA_PERSISTENT_CLASS(TSample, TBase)
};

// Holds an int64_t after a string, a kind the writers and readers refuse; the string before it
// lets a test show how far a read got before failing.
class TWithInt64 : public TVEXAPersistent {
 public:
  std::string Before;
  int64_t Big = 0;
  static void Publish(TPublisher<TWithInt64>& P) {
    P.Add("Before", &TWithInt64::Before);
    P.Add("Big", &TWithInt64::Big);
  }
  VEXA_PERSISTENT_CLASS(TWithInt64, TVEXAPersistent)
};

// Holds its fields through owning raw pointers, deleted in the destructor, to test pointer-held
// field properties next to an object property left null.
class TWithFields : public TVEXAPersistent {
 public:
  TVEXAPersistentStringField* Note = new TVEXAPersistentStringField;
  TVEXAPersistentDateTimeField* When = new TVEXAPersistentDateTimeField;
  TVEXAPersistentCurrencyField* Price = new TVEXAPersistentCurrencyField;
  TVEXAPersistentBooleanField* Done = new TVEXAPersistentBooleanField;
  TChild* Missing = nullptr;  // a class property without an object: nothing stored
  ~TWithFields() override {
    delete Note;
    delete When;
    delete Price;
    delete Done;
  }
  static void Publish(TPublisher<TWithFields>& P) {
    P.Add("Note", &TWithFields::Note);
    P.Add("When", &TWithFields::When);
    P.Add("Price", &TWithFields::Price);
    P.Add("Done", &TWithFields::Done);
    P.Add("Missing", &TWithFields::Missing);
  }
  VEXA_PERSISTENT_CLASS(TWithFields, TVEXAPersistent)
};

// Strings that stress the line-based text form: lone CR and LF, runs of mixed breaks, quotes,
// incomplete markers that must pass through unescaped, multi-byte UTF-8, and one value of over a
// mebibyte of x followed by CRLF and a thousand LFs.
std::vector<std::string> AwkwardStrings() {
  return {"",
          "plain",
          "two\r\nlines",
          "lone\nLF",
          "lone\rCR",
          "\r\r\n\n\n\r",
          "\r\n",
          "ends with CR\r",
          "say \"hi\" and 'bye'",
          "<!CRLF",
          "CRLF!>",
          "<!C<!LF",
          "Müller – 日本語 – \xF0\x9F\x98\x80",
          std::string(1 << 20, 'x') + "\r\n" + std::string(1000, '\n')};
}

// Sets every property away from its default, so a round trip that drops or shifts a value is
// caught. This includes negative numbers, a negative raw amount, two set members, a defined Note,
// a null Score, and child ranks 300 and 70000, which lie outside the 8-bit and 16-bit signed
// ranges.
void Fill(TSample& S, const std::string& Text) {
  S.BaseText = Text;
  S.Count = -123456;
  S.Text = Text;
  S.Flag = true;
  S.Color = clBlue;
  S.Amount = 1234.5;
  S.Money = System::Currency::FromRaw(-123456789);
  S.Colors.Include(clRed);
  S.Colors.Include(clBlue);
  S.Note.SetValue(Text);
  S.Score.SetIsNull(true);
  S.Child->Name = Text;
  S.Child->Rank = 300;
  for (int I = 0; I < 2; ++I) {
    TChild* C = S.Children->Add();
    C->Name = Text + std::to_string(I);
    C->Rank = 70000 * I;
  }
  S.Last = Text;
}

// Compares fields through IsDefined, RawValue and RawIsNull rather than Value(), since Value()
// throws on a field that was never defined. ASSERT_EQ on the list counts stops the test before
// indexing past the shorter list.
void ExpectSame(const TSample& A, const TSample& B) {
  EXPECT_EQ(A.BaseText, B.BaseText);
  EXPECT_EQ(A.Count, B.Count);
  EXPECT_EQ(A.Text, B.Text);
  EXPECT_EQ(A.Flag, B.Flag);
  EXPECT_EQ(A.Color, B.Color);
  EXPECT_EQ(A.Amount, B.Amount);
  EXPECT_EQ(A.Money, B.Money);
  EXPECT_EQ(A.Colors, B.Colors);
  EXPECT_EQ(A.Note.IsDefined(), B.Note.IsDefined());
  EXPECT_EQ(A.Note.RawValue(), B.Note.RawValue());
  EXPECT_EQ(A.Score.IsDefined(), B.Score.IsDefined());
  EXPECT_EQ(A.Score.RawIsNull(), B.Score.RawIsNull());
  EXPECT_EQ(A.Child->Name, B.Child->Name);
  EXPECT_EQ(A.Child->Rank, B.Child->Rank);
  ASSERT_EQ(A.Children->Count(), B.Children->Count());
  for (int I = 0; I < A.Children->Count(); ++I) {
    EXPECT_EQ((*A.Children)[I]->Name, (*B.Children)[I]->Name);
    EXPECT_EQ((*A.Children)[I]->Rank, (*B.Children)[I]->Rank);
  }
  EXPECT_EQ(A.Last, B.Last);
}

// Runs Fn and returns the message of the SysUtils::Exception it throws, or "(no exception)" so
// that a missing throw shows up as a mismatched message; exceptions of other types pass through.
template <class F>
std::string MessageOf(F&& Fn) {
  try {
    Fn();
  } catch (const SysUtils::Exception& E) {
    return E.Message();
  }
  return "(no exception)";
}

}  // namespace

// Properties come out in Publish order, own class first, so TBase's BaseText is last. The integer
// field class publishes IsDefined, RawValue and RawIsNull, and ClassName gives the dynamic class
// through a base reference.
TEST(VEXAPersistentObjects, PropertyOrderIsOwnClassFirstThenParents) {
  std::vector<std::string> Names;
  for (const TPropInfo* P : TSample::StaticClassInfo().Properties()) Names.push_back(P->Name);
  EXPECT_EQ(Names, (std::vector<std::string>{"Count", "Text", "Flag", "Color", "Amount", "Money", "Colors",
                                             "Note", "Score", "Child", "Children", "Last", "BaseText"}));
  std::vector<std::string> FieldNames;
  for (const TPropInfo* P : TVEXAPersistentIntegerField::StaticClassInfo().Properties())
    FieldNames.push_back(P->Name);
  EXPECT_EQ(FieldNames, (std::vector<std::string>{"IsDefined", "RawValue", "RawIsNull"}));
  TSample S;
  const TVEXAPersistent& AsBase = S;
  EXPECT_EQ(AsBase.ClassName(), "TSample");
}

TEST(VEXAPersistentObjects, ObjectToTextToObjectRoundTripsAwkwardValues) {
  for (const auto& Value : AwkwardStrings()) {
    SCOPED_TRACE(Value.substr(0, 40));
    TSample Out, In;
    Fill(Out, Value);
    const std::string Text = TVEXAPersistentWriterString().WriteObjectToString(Out);
    // Every value is on its own line, whatever line breaks the strings held.
    Classes::TStringList Lines;
    TVEXAPersistentReaderString::SplitLines(Text, Lines);
    EXPECT_EQ(Lines.Count(), 22);  // 11 top-level values, 3 + 3 in the fields, 2 in Child, 5 in Children
    TVEXAPersistentReaderString().ReadObjectFromString(Text, In);
    ExpectSame(Out, In);
  }
}

TEST(VEXAPersistentObjects, ObjectToBinaryToObjectRoundTripsAwkwardValues) {
  auto Values = AwkwardStrings();
  Values.push_back("holds <!CRLF!> and <!LF!> markers");  // only the text form refuses markers
  for (const auto& Value : Values) {
    SCOPED_TRACE(Value.substr(0, 40));
    TSample Out, In;
    Fill(Out, Value);
    Classes::TMemoryStream Stream;
    // The six bytes written first check that both sides work from the current position. The reader
    // starts at offset 6, and the two position checks show that each side consumes exactly its own
    // bytes, with false leaving the stream after the object.
    Stream.WriteString("prefix");
    TVEXAPersistentWriterBinary::SingleCall(Out, &Stream, false);
    EXPECT_EQ(Stream.Position(), Stream.Size());
    Stream.SetPosition(6);
    TVEXAPersistentReaderBinary::SingleCall(&Stream, In);
    EXPECT_EQ(Stream.Position(), Stream.Size());
    ExpectSame(Out, In);
  }
}

TEST(VEXAPersistentObjects, NumbersRoundTripInBothForms) {
  // Bounds of the signed 8-bit, 16-bit and 32-bit ranges and the values just past them. These are
  // crossed with fractions, tiny and huge magnitudes and a date-time value, and sent through both
  // forms.
  const int32_t Ints[] = {0, -1, 127, -128, 128, -129, 32767, -32768, 32768, INT32_MAX, INT32_MIN};
  const double Floats[] = {0,
                           1.5,
                           -2.25,
                           0.1,
                           1e-7,
                           123456789.125,
                           99999999999999.9,
                           1e20,
                           -3.5e300,
                           DateUtils::EncodeDate(2020, 1, 31) + 0.75};
  for (int32_t I : Ints)
    for (double F : Floats) {
      SCOPED_TRACE(std::to_string(I) + " " + std::to_string(F));
      TSample Out, ViaText, ViaBinary;
      Out.Count = I;
      Out.Amount = F;
      TVEXAPersistentReaderString().ReadObjectFromString(
          TVEXAPersistentWriterString().WriteObjectToString(Out), ViaText);
      EXPECT_EQ(ViaText.Count, I);
      EXPECT_EQ(ViaText.Amount, F);  // 15 significant digits hold each of these exactly
      Classes::TMemoryStream M;
      // Passing true leaves the stream at position 0, as the list test shows, so the reader can
      // start at once.
      TVEXAPersistentWriterBinary::SingleCall(Out, &M, true);
      TVEXAPersistentReaderBinary::SingleCall(&M, ViaBinary);
      EXPECT_EQ(ViaBinary.Count, I);
      EXPECT_EQ(ViaBinary.Amount, F);
    }
}

TEST(VEXAPersistentObjects, FloatTextForm) {
  struct TCase {
    double Value;
    const char* Text;
  };
  // Fixed notation with 18 decimals carries 15 significant digits padded with zeros: 1/3 gives
  // 0.333333333333333000, and 2/3 rounds its fifteenth digit up to 7. 1e16, with 17 integer
  // digits, switches to exponent form, and 1.23456789012345678e-10 keeps only the digits that fit
  // in 18 decimals.
  const TCase Cases[] = {
      {1.5, "1.500000000000000000"},
      {0.1, "0.100000000000000000"},
      {-2.25, "-2.250000000000000000"},
      {0, "0.000000000000000000"},
      {123456789012345.0, "123456789012345.000000000000000000"},
      {1.0 / 3.0, "0.333333333333333000"},
      {2.0 / 3.0, "0.666666666666667000"},
      {1.23456789012345678e-10, "0.000000000123456789"},
      {1e16, "1.00000000000000E+16"},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Text);
    EXPECT_EQ(PersistentFloatToText(C.Value), C.Text);
    // The read-back tolerance is 1e-14 relative plus 1e-18 absolute, so zero and the cut-off tiny
    // value still pass.
    EXPECT_NEAR(PersistentTextToFloat(C.Text), C.Value, std::fabs(C.Value) * 1e-14 + 1e-18);
  }
  // NaN and negative infinity survive the text round trip as well.
  EXPECT_TRUE(std::isnan(PersistentTextToFloat(PersistentFloatToText(std::nan("")))));
  EXPECT_EQ(PersistentTextToFloat(PersistentFloatToText(-HUGE_VAL)), -HUGE_VAL);
}

TEST(VEXAPersistentObjects, TextFormReadsBackTheExtremesOfFloatsAndAmounts) {
  // DBL_MAX and values near it must read back without overflowing; its text carries 17 significant
  // digits, where 1e16 above gets 15.
  const double Floats[] = {DBL_MAX, -DBL_MAX, 9.99999999999999e307};
  for (double F : Floats) {
    SCOPED_TRACE(F);
    TSample Out, Back;
    Out.Amount = F;
    TVEXAPersistentReaderString().ReadObjectFromString(TVEXAPersistentWriterString().WriteObjectToString(Out), Back);
    EXPECT_NEAR(Back.Amount, F, std::fabs(F) * 1e-14);
  }
  EXPECT_EQ(PersistentFloatToText(DBL_MAX), "1.7976931348623157E+308");

  // An amount holds a raw int64 scaled by 10000, so raw INT64_MAX reads as 922337203685477.5807
  // and raw -15000 as -1.5. Amounts are written with 18 decimals and must read back to the exact
  // raw value.
  const int64_t Amounts[] = {INT64_MAX, INT64_MIN, -1, 123456789012345678, 5};
  for (int64_t Raw : Amounts) {
    SCOPED_TRACE(Raw);
    TSample Out, Back;
    Out.Money = System::Currency::FromRaw(Raw);
    TVEXAPersistentReaderString().ReadObjectFromString(TVEXAPersistentWriterString().WriteObjectToString(Out), Back);
    EXPECT_EQ(Back.Money.Raw(), Raw);  // every digit, also beyond a double's 15
  }
  EXPECT_EQ(PersistentCurrencyToText(System::Currency::FromRaw(INT64_MAX)), "922337203685477.580700000000000000");
  EXPECT_EQ(PersistentCurrencyToText(System::Currency::FromRaw(-15000)), "-1.500000000000000000");
}

TEST(VEXAPersistentObjects, AmountTextsOfEarlierFilesStillRead) {
  struct TCase {
    const char* Text;
    int64_t Raw;
  };
  // Amount texts round to four decimals with halves going to even. 0.00015 is raw 1.5 and becomes
  // 2, -0.00005 is raw -0.5 and becomes 0, and a digit past the half makes 0.000050000000000001
  // round up to 1. Short, signed and E+ exponent texts are accepted too.
  const TCase Cases[] = {
      {"12.340000000000000000", 123400}, {"-0.000050000000000000", 0},     {"0.000150000000000000", 2},
      {"0.000050000000000001", 1},       {"1.5", 15000},                   {"1.00000000000000E+10", 100000000000000},
      {"+3", 30000},                     {"922337203685477.5807", INT64_MAX},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Text);
    TSample Back, Template;
    Template.Money = System::Currency::FromRaw(77);
    // A template with raw 77 writes its Money value as 0.007700000000000000, and replacing that
    // text puts the case text into the Money line alone.
    std::string Text = TVEXAPersistentWriterString().WriteObjectToString(Template);
    const std::string Marker = "0.007700000000000000";
    ASSERT_NE(Text.find(Marker), std::string::npos);
    Text.replace(Text.find(Marker), Marker.size(), C.Text);
    TVEXAPersistentReaderString().ReadObjectFromString(Text, Back);
    EXPECT_EQ(Back.Money.Raw(), C.Raw);
  }
  System::Currency Ignored;
  // Refused: an empty text, a lone sign or dot, two dots, the exponent form 1e5, a text one raw
  // unit past INT64_MAX, and a leading letter.
  for (const char* Bad : {"", "-", ".", "1..2", "1e5", "922337203685477.5808", "x1"}) {
    SCOPED_TRACE(Bad);
    EXPECT_FALSE(TryPersistentTextToCurrency(Bad, Ignored));
  }
}

TEST(VEXAPersistentObjects, TextFormValuesLineByLine) {
  TSample S;
  S.Count = 7;
  S.Text = "a\r\nb";
  S.Colors.Include(clGreen);
  S.Colors.Include(clBlue);
  S.Child->Name = "kid";
  S.Children->Add()->Name = "c1";
  // One value per line in property order, joined by CRLF with none after the last. Note writes
  // False, an empty raw value and True, and Score writes False, 0 and True. Children writes its
  // count 1 before the item, and the two final empty lines are Last and BaseText.
  const std::string Expected =
      "7\r\na<!CRLF!>b\r\nFalse\r\nclRed\r\n0.000000000000000000\r\n0.000000000000000000\r\nclGreen,"
      "clBlue\r\n"
      "False\r\n\r\nTrue\r\nFalse\r\n0\r\nTrue\r\n"
      "kid\r\n0\r\n1\r\nc1\r\n0\r\n\r\n";
  EXPECT_EQ(TVEXAPersistentWriterString().WriteObjectToString(S), Expected);
}

TEST(VEXAPersistentObjects, LoneLineBreaksAreEscapedAndReadBackExactly) {
  // Each lone CR and LF gets its own marker, and a CRLF pair gets one combined marker; an LF
  // followed by a CR is two lone breaks, not a pair.
  EXPECT_EQ(EscapeLineBreaks("a\rb\nc\r\nd\n\r"), "a<!CR!>b<!LF!>c<!CRLF!>d<!LF!><!CR!>");
  EXPECT_EQ(UnescapeLineBreaks("a<!CR!>b<!LF!>c<!CRLF!>d<!LF!><!CR!>"), "a\rb\nc\r\nd\n\r");
  // A lone line break no longer shifts the values after it.
  TChild Out, In;
  Out.Name = "first\nsecond";
  Out.Rank = 42;
  TVEXAPersistentReaderString().ReadObjectFromString(TVEXAPersistentWriterString().WriteObjectToString(Out),
                                                     In);
  EXPECT_EQ(In.Name, "first\nsecond");
  EXPECT_EQ(In.Rank, 42);
}

TEST(VEXAPersistentObjects, ValuesHoldingAMarkerAreRefusedByTheTextWriters) {
  struct TCase {
    const char* Value;
    const char* Message;
  };
  const TCase Cases[] = {
      {"x<!CRLF!>y",
       "CRLF escape sequence found in value - this is not currently allowed in the string reader/writer.  "
       "Sequence: "
       "<!CRLF!>"},
      {"<!CR!>",
       "CR escape sequence found in value - this is not currently allowed in the string reader/writer.  "
       "Sequence: <!CR!>"},
      {"a<!LF!>",
       "LF escape sequence found in value - this is not currently allowed in the string reader/writer.  "
       "Sequence: <!LF!>"},
  };
  // The string writer and the diagnostic writer both raise an error naming the complete marker the
  // value holds, since UnescapeLineBreaks would turn that marker into a real line break on
  // reading.
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Value);
    TChild Obj;
    Obj.Name = C.Value;
    EXPECT_EQ(MessageOf([&] { TVEXAPersistentWriterString().WriteObjectToString(Obj); }), C.Message);
    EXPECT_EQ(MessageOf([&] { TVEXAPersistentWriterDiagnostic::SingleCall(Obj); }), C.Message);
  }
}

TEST(VEXAPersistentObjects, FieldNeverSetAndNullFields) {
  TWithFields Out;
  Out.When->SetAsVariant(Variants::Variant::FromDateTime(DateUtils::EncodeDate(2021, 3, 4)));
  Out.Price->SetIsNull(true);
  Out.Done->SetValue(true);
  const std::string Text = TVEXAPersistentWriterString().WriteObjectToString(Out);
  // Each field writes IsDefined, its raw value and RawIsNull. Note was never set, When holds day
  // serial 44259, Price is null over a zero raw value, and Done is True. The null Missing pointer
  // writes nothing, so no trailing line follows.
  EXPECT_EQ(Text,
            "False\r\n\r\nTrue\r\n"
            "True\r\n44259.000000000000000000\r\nFalse\r\n"
            "True\r\n0.000000000000000000\r\nTrue\r\n"
            "True\r\nTrue\r\nFalse");
  TWithFields In;
  In.Note->SetValue("will be replaced");
  // Reading overwrites the preset Note with the written state, so it becomes undefined again, and
  // both Value() and IsNull() then throw.
  TVEXAPersistentReaderString().ReadObjectFromString(Text, In);
  EXPECT_FALSE(In.Note->IsDefined());
  EXPECT_EQ(In.When->Value(), DateUtils::EncodeDate(2021, 3, 4));
  EXPECT_TRUE(In.Price->IsNull());
  EXPECT_EQ(In.Price->AsString(), "");
  EXPECT_TRUE(In.Done->Value());
  EXPECT_EQ(MessageOf([&] { (void)In.Note->Value(); }),
            "Value has not been defined (VEXA.PersistentObjects)");
  EXPECT_EQ(MessageOf([&] { (void)In.Note->IsNull(); }),
            "Value has not been defined (VEXA.PersistentObjects)");
}

TEST(VEXAPersistentObjects, TypedFieldTexts) {
  TVEXAPersistentIntegerField I;
  // SetIsNull empties the text form but keeps the raw value. The currency field shows only the
  // decimals it needs, an empty-string variant and a Null variant both make a date field null, and
  // SetIsNull also works through the IVEXAPersistentField interface.
  I.SetValue(-12);
  EXPECT_EQ(I.AsString(), "-12");
  I.SetIsNull(true);
  EXPECT_EQ(I.AsString(), "");
  EXPECT_EQ(I.RawValue(), -12);  // nulling leaves the raw value
  TVEXAPersistentCurrencyField C;
  C.SetValue(System::Currency::FromRaw(12345));
  EXPECT_EQ(C.AsString(), "1.2345");
  TVEXAPersistentDateTimeField D;
  D.SetAsVariant(Variants::Variant(""));
  EXPECT_TRUE(D.IsNull());
  D.SetAsVariant(Variants::Variant::Null());
  EXPECT_TRUE(D.IsNull());
  D.SetAsVariant(Variants::Variant::FromDateTime(DateUtils::EncodeDate(2020, 1, 31)));
  EXPECT_EQ(D.AsString("mm/dd/yyyy"), "01/31/2020");
  IVEXAPersistentField& Any = D;
  Any.SetIsNull(true);
  EXPECT_EQ(D.AsString("mm/dd/yyyy"), "");
}

TEST(VEXAPersistentObjects, ListWriteAndAppendingRead) {
  TVEXAPersistentList<TChild> Out;
  Out.Add()->Name = "a";
  TChild* B = new TChild;
  B->Name = "b\r\nc";
  B->Rank = -5;
  EXPECT_EQ(Out.Add(B), 1);
  const std::string Text = TVEXAPersistentWriterString().WriteObjectToString(Out);
  // A list writes its item count and then each item's properties in order; reading into a
  // non-empty list appends after the items already there, so In ends with three.
  EXPECT_EQ(Text, "2\r\na\r\n0\r\nb<!CRLF!>c\r\n-5");
  TVEXAPersistentList<TChild> In;
  In.Add()->Name = "kept";
  TVEXAPersistentReaderString().ReadObjectFromString(Text, In);
  ASSERT_EQ(In.Count(), 3);
  EXPECT_EQ(In[0]->Name, "kept");
  EXPECT_EQ(In[2]->Name, "b\r\nc");
  EXPECT_EQ(In[2]->Rank, -5);

  Classes::TMemoryStream M;
  // The true argument puts the stream back at position 0, ready for the reader.
  TVEXAPersistentWriterBinary().WriteObjectToStream(Out, &M, true);
  EXPECT_EQ(M.Position(), 0);
  TVEXAPersistentList<TChild> FromBinary;
  TVEXAPersistentReaderBinary::SingleCall(&M, FromBinary);
  ASSERT_EQ(FromBinary.Count(), 2);
  EXPECT_EQ(FromBinary[1]->Name, "b\r\nc");
}

TEST(VEXAPersistentObjects, BinaryLayout) {
  TChild C;
  C.Name = "hi";
  C.Rank = 300;
  Classes::TMemoryStream M;
  TVEXAPersistentWriterBinary::SingleCall(C, &M, true);
  // The expected bytes are built with an explicit length of 10 because they hold zero bytes, which
  // would otherwise end the C string.
  EXPECT_EQ(std::string(M.View()), std::string("\x06\x02\x00\x00\x00hi\x03\x2C\x01", 10));
}

TEST(VEXAPersistentObjects, UnsupportedKindRaisesOnWriteAndRead) {
  TWithInt64 Obj;
  EXPECT_EQ(MessageOf([&] { TVEXAPersistentWriterString().WriteObjectToString(Obj); }),
            "Unsupported property type: tkInt64");
  Classes::TMemoryStream M;
  // The binary writer throws the dedicated exception type; the string reader assigns Before from
  // the first line and only then fails on Big.
  EXPECT_THROW(TVEXAPersistentWriterBinary::SingleCall(Obj, &M, false),
               EVEXAPersistentObjectsUnsupportedPropertyKind);
  EXPECT_EQ(MessageOf([&] { TVEXAPersistentReaderString().ReadObjectFromString("x\r\n1", Obj); }),
            "Unsupported property type: tkInt64");
  EXPECT_EQ(Obj.Before, "x");  // values before the unsupported one were assigned
}

TEST(VEXAPersistentObjects, MalformedTextFails) {
  // A single line is too few for TChild's two values, 12x is not an integer, and clPurple is not a
  // TColor identifier; each raises its own error.
  TChild C;
  EXPECT_THROW(TVEXAPersistentReaderString().ReadObjectFromString("only one line", C),
               SysUtils::EStringListError);
  EXPECT_THROW(TVEXAPersistentReaderString().ReadObjectFromString("n\r\n12x", C), SysUtils::EConvertError);
  TSample S;
  std::string Text = TVEXAPersistentWriterString().WriteObjectToString(S);
  Text = SysUtils::StringReplace(Text, "clRed", "clPurple");
  EXPECT_EQ(MessageOf([&] { TVEXAPersistentReaderString().ReadObjectFromString(Text, S); }),
            "Invalid property element: clPurple");
}

TEST(VEXAPersistentObjects, MalformedBinaryFailsWithoutHugeAllocation) {
  struct TCase {
    const char* Name;
    std::string Bytes;
  };
  // Each stream is cut short, has a wrong tag, or claims a string length near 4 GB. Each must fail
  // with EReadError rather than allocate or read past the end, and the explicit lengths keep the
  // zero bytes in.
  const TCase Cases[] = {
      {"empty", ""},
      {"wrong tag", std::string("\x04\x01\x00\x00\x00", 5)},
      {"truncated string", std::string("\x06\x05\x00\x00\x00hi", 7)},
      {"4 GB string", std::string("\x06\xFF\xFF\xFF\xFF", 5)},
      {"truncated integer", std::string("\x06\x00\x00\x00\x00\x04\x01", 7)},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Name);
    Classes::TStringStream S(C.Bytes);
    TChild Obj;
    EXPECT_THROW(TVEXAPersistentReaderBinary::SingleCall(&S, Obj), SysUtils::EReadError);
  }
}

TEST(VEXAPersistentObjects, DiagnosticDump) {
  TSample S;
  S.Text = "x\ny";
  S.Amount = 2.5;
  S.Children->Add()->Name = "c";
  const std::string Dump = TVEXAPersistentWriterDiagnostic::SingleCall(S);
  // Each object opens and closes with BEGIN and END lines, and nested ones are indented one more
  // space and labelled class.property. Floats and amounts use short forms such as 2.5 and 0, line
  // breaks are still escaped, and a list gives its count line before one block per item.
  EXPECT_EQ(Dump,
            "<BEGIN: TSample>\r\n"
            " Count: 0\r\n"
            " Text: x<!LF!>y\r\n"
            " Flag: False\r\n"
            " Color: clRed\r\n"
            " Amount: 2.5\r\n"
            " Money: 0\r\n"
            " Colors: \r\n"
            " <BEGIN: TVEXAPersistentStringField.Note>\r\n"
            "  IsDefined: False\r\n"
            "  RawValue: \r\n"
            "  RawIsNull: True\r\n"
            " <END: TVEXAPersistentStringField.Note>\r\n"
            " <BEGIN: TVEXAPersistentIntegerField.Score>\r\n"
            "  IsDefined: False\r\n"
            "  RawValue: 0\r\n"
            "  RawIsNull: True\r\n"
            " <END: TVEXAPersistentIntegerField.Score>\r\n"
            " <BEGIN: TChild.Child>\r\n"
            "  Name: \r\n"
            "  Rank: 0\r\n"
            " <END: TChild.Child>\r\n"
            " Children: 1\r\n"
            " <BEGIN: TChild.Children>\r\n"
            "  Name: c\r\n"
            "  Rank: 0\r\n"
            " <END: TChild.Children>\r\n"
            " Last: \r\n"
            " BaseText: \r\n"
            "<END: TSample>");
  TVEXAPersistentList<TChild> L;
  L.Add();
  EXPECT_EQ(TVEXAPersistentWriterDiagnostic::SingleCall(L),
            "1\r\n<BEGIN: TChild>\r\n Name: \r\n Rank: 0\r\n<END: TChild>");
}

TEST(VEXAPersistentObjects, StringExAddsLines) {
  // AddLineIfNotBlank skips whitespace-only text but otherwise keeps the surrounding spaces. Lines
  // are joined with CRLF, with no break before the first line or after the last.
  TVEXAPersistentStringEx S;
  S.AddLineIfNotBlank("  \t");
  EXPECT_EQ(S.Value, "");
  S.AddLine("one");
  S.AddLineIfNotBlank(" two ");
  EXPECT_EQ(S.Value, "one\r\n two ");
}

TEST(VEXAPersistentObjects, SafeToDestroyGuardsFree) {
  // Free throws and leaves the object alive until SafeToDestroy has been called; after that call
  // the same Free deletes it.
  class TShared : public TVEXAPersistentSafeToDestroy {
   public:
    static void Publish(TPublisher<TShared>&) {}
    VEXA_PERSISTENT_CLASS(TShared, TVEXAPersistentSafeToDestroy)
  };
  auto* Obj = new TShared;
  EXPECT_EQ(MessageOf([&] { Obj->Free(); }),
            "SafeToDestroy procedure has not been called yet - object should NOT be freed: TShared "
            "(VEXA.PersistentObjects)");
  Obj->SafeToDestroy();
  Obj->Free();  // freed now (the sanitizer build would report a leak otherwise)
}
