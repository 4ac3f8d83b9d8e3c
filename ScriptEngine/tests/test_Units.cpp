// Unit parse and conversion scripts, their caches and their messages.

#include "ScriptEngine/VEXA.Units.Consts.h"
#include "ScriptEngine/VEXA.Units.Conversion.Script.Engine.h"
#include "ScriptEngine/VEXA.Units.Parse.Script.Engine.h"

#include <gtest/gtest.h>

namespace {

using namespace VEXA::Units::Conversion::Script::Engine;
using namespace VEXA::Units::Parse::Script::Engine;

// Feet and inches ("5 ft 10 in", "5'10\"", "70 in") to inches.
const char* HeightScript = R"(var p, L, I: Integer; t: string; ft, inch: Extended;
begin
  t := Trim(TextInput);
  ft := 0; inch := 0;
  p := FindSubStringPos(t, ['ft', 'feet', ''''], L, I);
  if p > 0 then begin
    if not TryStrToFloat(Trim(LeftStr(t, p - 1)), ft) then Exit;
    t := Trim(Copy(t, p + L, Length(t)));
  end;
  p := FindSubStringPos(t, ['in', 'inches', '"'], L, I);
  if p > 0 then t := Trim(LeftStr(t, p - 1));
  if t <> '' then
    if not TryStrToFloat(t, inch) then Exit;
  UnitValue := ft * 12 + inch;
  ValidValue := 1;
end.)";

// The hardcoded unit list has exactly seven entries, and its display names are looked up by
// upper-case identifier.
TEST(UnitsConsts, Lists) {
  VEXA::Units::Consts::TUnitConversionScriptType T;
  EXPECT_EQ(T.Simple->ID, "S");
  EXPECT_EQ(T.Complex->Name, "Complex");
  VEXA::Units::Consts::THardcodedUnits U;
  ASSERT_EQ(U.Count(), 7);
  EXPECT_EQ(U.GetItemName("KILOGRAMSPERMETERSSQUARED"), "kg/m^2");
  EXPECT_EQ(U.GetItemName("CENTIMETERS"), "Centimeters");
}

TEST(UnitsParse, HeightsInFeetAndInches) {
  TUnitsParseCache Cache;
  struct {
    const char* Text;
    bool Ok;
    double Value;
  } Cases[] = {{"5 ft 10 in", true, 70}, {"5'10\"", true, 70}, {"70 in", true, 70}, {"6 feet", true, 72},
               {"abc", false, 0},        {"5 ft x", false, 0},   {"5 ft 10 in", true, 70}};
  // Each case is traced through HeightScript; for example "5 ft 10 in" gives ft = 5 and inch = 10,
  // so 5 * 12 + 10 = 70, and "6 feet" leaves empty text after the marker, so inch stays 0 and the
  // result is 72.
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Text);
    double V = -1;
    // The same id is used for every case, so from the second case on the cached script is reused,
    // and the repeated first case at the end must still give 70.
    EXPECT_EQ(Cache.Parse("HEIGHT", C.Text, V, HeightScript), C.Ok);
    if (C.Ok) {
      EXPECT_DOUBLE_EQ(V, C.Value);
    }
  }
}

TEST(UnitsParse, ValuesResetBeforeEveryRun) {
  // This script sets the values only for numbers: an invalid entry after a valid one must not
  // report the previous value.
  const char* Script = "var v: Extended; begin if TryStrToFloat(TextInput, v) then begin UnitValue := v; ValidValue := 1; end; end.";
  TUnitsParseCache Cache;
  double V = 0;
  ASSERT_TRUE(Cache.Parse("U", "12.5", V, Script));
  EXPECT_DOUBLE_EQ(V, 12.5);
  // The script sets nothing for non-numeric text; V must then stay unchanged at the -1 written
  // here.
  V = -1;
  EXPECT_FALSE(Cache.Parse("U", "oops", V, Script));
  EXPECT_DOUBLE_EQ(V, -1);
}

TEST(UnitsParse, RanButNotValid) {
  TUnitsParseCache Cache;
  double V = -1;
  // The script sets UnitValue but never ValidValue, so Parse reports failure and does not write V.
  EXPECT_FALSE(Cache.Parse("U", "7", V, "begin UnitValue := 7; end."));
  EXPECT_DOUBLE_EQ(V, -1);
}

TEST(UnitsParse, RunFailureIsAnUnsuccessfulResult) {
  TUnitsParseCache Cache;
  double V = -1;
  // StrToInt on "x" raises inside the script, and Parse reports that as false rather than
  // throwing.
  EXPECT_FALSE(Cache.Parse("U", "x", V, "var i: Integer; begin i := StrToInt(TextInput); UnitValue := i; ValidValue := 1; end."));
  EXPECT_FALSE(Cache.Parse("L", "x", V, "begin while True do ; end."));  // the statement budget ends it
}

TEST(UnitsParse, CompileFailureRaises) {
  TUnitsParseCache Cache;
  double V = 0;
  try {
    Cache.Parse("U", "x", V, "begin\n  UnitValue := ;\nend.");
    FAIL();
  } catch (const SysUtils::Exception& E) {
    // The position points at the ';' in column 16 of the second line: two spaces, then UnitValue
    // in columns 3 to 11 and := in columns 13 and 14.
    EXPECT_EQ(E.Message(), "Could not set parse script - error: \n\r[ERROR] (2:16): Identifier expected");
  }
}

TEST(UnitsParse, CacheKeepsTheFirstScript) {
  TUnitsParseCache Cache;
  double V = 0;
  ASSERT_TRUE(Cache.Parse("U", "", V, "begin UnitValue := 1; ValidValue := 1; end."));
  // Same id "U", so the cached first script runs and the second text is ignored, which leaves V at
  // 1.
  ASSERT_TRUE(Cache.Parse("U", "", V, "begin UnitValue := 2; ValidValue := 1; end."));
  EXPECT_DOUBLE_EQ(V, 1);
}

TEST(UnitsParse, ParseFunctions) {
  const char* Script = R"(var L: TStringList; a, b: Integer; s: string;
begin
  L := TStringList.Create;
  a := ExtractStrings([',', ';'], [' '], 'x, y;;z', L);
  s := IntToStr(a) + L.CommaText;
  L.Clear;
  b := BreakAllStrings('5ft10.5in', L);
  s := s + '|' + IntToStr(b) + L.CommaText;
  s := s + '|' + StringReplace('aXbXc', 'X', '-') + '|' + StringReplace('aaa', 'A', 'b');
  s := s + '|' + IntToStr(Pos('b', 'abc')) + IntToStr(LastDelimiter('/\', 'a/b\c')) + IntToStr(LastDelimiter('x', 'abc'));
  s := s + '|' + LeftStr('abc', 2) + RightStr('abc', 2) + LeftStr('abc', 9) + RightStr('abc', -1);
  ShowMessage(s);
  UnitValue := Length(s);
  ValidValue := 1;
end.)";
  auto E = VEXA::Script::Engine::TVEXAScriptEngine::Create<TUnitsParseScriptEngine>();
  std::string Error;
  ASSERT_TRUE(E->SetParseScript(Script, Error)) << Error;
  double V = 0;
  ASSERT_TRUE(E->Parse("", V));
  ASSERT_EQ(E->Log().Count(), 1);
  // Traced from the expected text: three strings because the empty piece between ";;" is dropped;
  // four pieces from '5ft10.5in'; the replace is case-sensitive, so 'aaa' stays; Pos gives 2,
  // LastDelimiter gives 4 and then 0 for no match; LeftStr('abc', 9) gives the whole text and
  // RightStr with -1 gives nothing.
  EXPECT_EQ(E->Log()[0], "3x,y,z|45,ft,10.5,in|a-b-c|aaa|240|abbcabc");
}

TEST(UnitsConvert, SimpleFormula) {
  TUnitConversionCache Cache;
  double Out = 0;
  ASSERT_TRUE(Cache.Convert("INCHES", "CENTIMETERS", "S", 10, "X * 2.54", Out));
  EXPECT_DOUBLE_EQ(Out, 25.4);
}

TEST(UnitsConvert, SimpleFormulaIsThreeLines) {
  auto E = VEXA::Script::Engine::TVEXAScriptEngine::Create<TdatUnitConversionScriptEngine>();
  std::string Error;
  ASSERT_TRUE(E->SetConvFormula("S", "X * 2.54", Error));
  // A simple formula is wrapped as three script lines that assign the expression to Y.
  ASSERT_EQ(E->PSScript.Script.Count(), 3);
  EXPECT_EQ(E->PSScript.Script[0], "begin");
  EXPECT_EQ(E->PSScript.Script[1], "Y := X * 2.54;");
  EXPECT_EQ(E->PSScript.Script[2], "end.");
}

TEST(UnitsConvert, ComplexFormulaAndCacheKeepsTheFirst) {
  TUnitConversionCache Cache;
  double Out = 0;
  const char* Bmi = "begin if X > 100 then Y := X / 2.2046 else Y := X; end.";
  ASSERT_TRUE(Cache.Convert("POUNDS", "KILOGRAMS", "C", 220.46, Bmi, Out));
  EXPECT_NEAR(Out, 100, 1e-9);
  // The cache key is the unit pair, so the cached complex script runs again; 220.46 / 2.2046 =
  // 100, and the new type and formula have no effect.
  ASSERT_TRUE(Cache.Convert("POUNDS", "KILOGRAMS", "S", 220.46, "X * 1000", Out));
  EXPECT_NEAR(Out, 100, 1e-9);
}

TEST(UnitsConvert, YResetBeforeEveryRun) {
  TUnitConversionCache Cache;
  double Out = 0;
  const char* Script = "begin if X > 0 then Y := X * 2; end.";
  ASSERT_TRUE(Cache.Convert("A", "B", "C", 4, Script, Out));
  EXPECT_DOUBLE_EQ(Out, 8);
  ASSERT_TRUE(Cache.Convert("A", "B", "C", -1, Script, Out));
  // With X = -1 the script does not assign Y, so the 0 result comes from Y being reset before the
  // run.
  EXPECT_DOUBLE_EQ(Out, 0);
}

TEST(UnitsConvert, CompileErrorText) {
  TUnitConversionCache Cache;
  double Out = 0;
  try {
    Cache.Convert("A", "B", "S", 1, "X *", Out);
    FAIL();
  } catch (const SysUtils::Exception& E) {
    EXPECT_EQ(E.Message(), "Could not compile conversion formula: \n\r[ERROR] (2:9): Identifier expected");
  }
  // The error text is LF CR before each message: two messages give LF CR m1 LF CR m2. Our compiler
  // stops at the first error, so the import fallback (no message) shows the single-message form.
  auto E = VEXA::Script::Engine::TVEXAScriptEngine::Create<TdatUnitConversionScriptEngine>();
  std::string Error;
  EXPECT_FALSE(E->SetConvFormula("C", "begin Y := Z; end.", Error));
  // Column 12 of "begin Y := Z; end." is the Z.
  EXPECT_EQ(Error, "\n\r[ERROR] (1:12): Unknown identifier 'Z'");
}

TEST(UnitsConvert, RunFailureIsUnsuccessful) {
  TUnitConversionCache Cache;
  double Out = 0;
  // X = 0 makes the formula divide by zero, the run fails, and Convert returns false instead of
  // throwing.
  EXPECT_FALSE(Cache.Convert("A", "B", "S", 0, "1 / X", Out));
}

}  // namespace
