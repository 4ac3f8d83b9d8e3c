// The language table: each case is a script with the output it prints, or the message (line:column:
// text) it stops with at compile time or at run time.

#include "ScriptTestHelpers.h"

#include <gtest/gtest.h>

namespace {

// How a case is judged: by what it prints, by its compile message, or by its run-time error.
enum TExpect { Output, CompileError, RunError };

// Expected is the exact output, each Print adding a newline, or a message in line:column: text
// form with both counted from 1. In the unterminated string case, for example, the opening quote
// is at 2:9.
struct TCase {
  const char* Name;
  const char* Source;
  TExpect Kind;
  const char* Expected;
};

// Wraps statements in a program with a few variables.
#define BODY(S) "var i, j, k: Integer; s, t: string; r: Double; b: Boolean; c: Char;\nbegin\n" S "\nend."

const TCase Cases[] = {
    // ---- lexis
    {"case-insensitive names", "VAR x: INTEGER; BEGIN X := 2; print(INTTOSTR(x)); END.", Output, "2\n"},
    {"comments of three kinds", "begin { a } (* b *) // c\n Print('ok'); end.", Output, "ok\n"},
    {"doubled quote", BODY("Print('it''s');"), Output, "it's\n"},
    {"char codes glued", BODY("s := 'a'#65#$42'c'; Print(s); Print(IntToStr(Length('x'#13#10)));"), Output, "aABc\n3\n"},
    {"hex and real literals", BODY("i := $1F; r := 2.54; Print(IntToStr(i)); Print(FloatToStr(r)); Print(FloatToStr(1e3));"), Output, "31\n2.54\n1000\n"},
    {"length in bytes", BODY("Print(IntToStr(Length('\xC3\xA9t\xC3\xA9')));"), Output, "5\n"},
    {"unterminated string", "begin\n  Print('abc);\nend.", CompileError, "2:9: Unterminated string"},
    {"unterminated brace comment", "begin\n { never closed\nend.", CompileError, "2:2: Unterminated comment"},
    {"unterminated paren comment", "begin (* open\nend.", CompileError, "1:7: Unterminated comment"},
    // ---- program structure
    {"program header", "program Demo; begin Print('x'); end.", Output, "x\n"},
    {"missing main block", "var x: Integer;", CompileError, "1:16: Unexpected end of file"},
    {"missing final dot", "begin Print('x'); end", CompileError, "1:22: Unexpected end of file"},
    {"const section", "const A = 5; B = A * 2; S = 'hi'; begin Print(IntToStr(B) + S); end.", Output, "10hi\n"},
    {"constant expression expected", "var x: Integer;\nconst C = x;\nbegin end.", CompileError, "2:11: Constant expression expected"},
    {"forward declaration",
     "function IsEven(n: Integer): Boolean; forward;\n"
     "function IsOdd(n: Integer): Boolean; begin if n = 0 then Result := False else Result := IsEven(n - 1); end;\n"
     "function IsEven(n: Integer): Boolean; begin if n = 0 then Result := True else Result := IsOdd(n - 1); end;\n"
     "begin if IsEven(10) then Print('even'); end.",
     Output, "even\n"},
    {"local var and const", "procedure P; const K = 3; var x: Integer; begin x := K * 2; Print(IntToStr(x)); end; begin P; P(); end.", Output, "6\n6\n"},
    {"duplicate identifier", "var x: Integer;\n    x: string;\nbegin end.", CompileError, "2:5: Duplicate identifier 'x'"},
    {"unknown identifier", BODY("  i := nope + 1;"), CompileError, "3:8: Unknown identifier 'nope'"},
    {"missing semicolon", BODY("  i := 1\n  j := 2;"), CompileError, "4:3: ';' expected"},
    {"identifier expected", "var 5: Integer; begin end.", CompileError, "1:5: Identifier expected"},
    {"then expected", BODY("  if b Print('x');"), CompileError, "3:8: 'then' expected"},
    // ---- types
    {"integer wraps at 32 bits", BODY("i := 2147483647; i := i + 1; Print(IntToStr(i));"), Output, "-2147483648\n"},
    {"int64 does not wrap at 32", "var x: Int64; begin x := 2147483647; x := x + 1; Print(IntToStr(x)); end.", Output, "2147483648\n"},
    {"byte wraps", "var x: Byte; begin x := 255; Inc(x); Print(IntToStr(x)); end.", Output, "0\n"},
    {"word cardinal and longint widths",
     "var w: Word; c: Cardinal; l: LongInt; begin w := 65535; Inc(w); c := 4294967295; Inc(c); l := 2147483647; Inc(l);\n"
     "c := c - 1; Print(IntToStr(w) + ' ' + IntToStr(c) + ' ' + IntToStr(l)); end.",
     Output, "0 4294967295 -2147483648\n"},
    {"single and extended are double precision", "var f: Single; e: Extended; begin f := 0.1; e := f * 3; Print(FloatToStr(f) + ' ' + FloatToStr(e)); end.", Output, "0.1 0.3\n"},
    {"real to integer is an error", BODY("  i := 2.5;"), CompileError, "3:8: Type mismatch"},
    {"integer to real widens", BODY("r := 3; r := r / 2; Print(FloatToStr(r));"), Output, "1.5\n"},
    {"enumeration", "type TColor = (Red, Green, Blue); var c: TColor; begin c := Green; if c = Green then Print(IntToStr(Ord(c))); c := Succ(c); if c = Blue then Print('blue'); end.", Output, "1\nblue\n"},
    {"record copies on assignment",
     "type TP = record X, Y: Integer; N: string; end; var a, b: TP;\n"
     "begin a.X := 1; a.N := 'a'; b := a; b.X := 2; b.N := 'b'; Print(IntToStr(a.X) + a.N + IntToStr(b.X) + b.N); end.",
     Output, "1a2b\n"},
    {"static array", "var a: array[1..3] of Integer; i: Integer; begin for i := 1 to 3 do a[i] := i * i; Print(IntToStr(a[1] + a[2] + a[3])); Print(IntToStr(Low(a)) + IntToStr(High(a))); end.", Output, "14\n13\n"},
    {"static array index out of range", "var a: array[1..3] of Integer; i: Integer;\nbegin\n  i := 4;\n  a[i] := 1;\nend.", RunError, "4:4: Index out of range"},
    {"dynamic array", "var a: array of string; i: Integer; begin SetLength(a, 3); for i := 0 to High(a) do a[i] := IntToStr(i); Print(a[0] + a[2] + IntToStr(Length(a))); SetLength(a, 1); Print(IntToStr(Length(a)) + a[0]); end.", Output, "023\n10\n"},
    {"dynamic array out of range", "var a: array of Integer;\nbegin SetLength(a, 2);\n  Print(IntToStr(a[2]));\nend.", RunError, "3:19: Index out of range"},
    {"two-dimensional array", "var m: array[0..1, 0..2] of Integer; begin m[1, 2] := 7; m[0][1] := 5; Print(IntToStr(m[1][2] + m[0, 1])); end.", Output, "12\n"},
    {"open array parameter",
     "function Join(const A: array of string): string; var i: Integer; begin Result := ''; for i := 0 to High(A) do Result := Result + A[i]; end;\n"
     "begin Print(Join(['a', 'b', 'c'])); end.",
     Output, "abc\n"},
    {"set constructor is no string", "begin\n  Print(['x']);\nend.", CompileError, "2:9: Type mismatch"},
    {"open array of char", "function Count(const A: array of Char): Integer; begin Result := Length(A); end; begin Print(IntToStr(Count(['a', 'b']))); end.", Output, "2\n"},
    {"set constructor with in", BODY("c := '5'; if c in ['0'..'9'] then Print('digit'); c := 'x'; if not (c in ['a', 'b', '0'..'9']) then Print('other');"), Output, "digit\nother\n"},
    {"nil and Assigned", "var L: TStringList; begin if not Assigned(L) then Print('nil'); L := TStringList.Create; if L <> nil then Print('set'); L.Free; end.", Output, "nil\nset\n"},
    // ---- parameters and functions
    {"var and out parameters", "procedure Swap(var a, b: Integer); var t: Integer; begin t := a; a := b; b := t; end;\nprocedure Get(out x: string); begin x := 'out'; end;\nvar x, y: Integer; s: string; begin x := 1; y := 2; Swap(x, y); Get(s); Print(IntToStr(x) + IntToStr(y) + s); end.", Output, "21out\n"},
    {"var parameter needs a variable", "procedure Inc2(var a: Integer); begin a := a + 2; end;\nbegin\n  Inc2(3);\nend.", CompileError, "3:8: Variable required"},
    {"value parameter is a copy", "procedure P(a: Integer); begin a := 9; end; var x: Integer; begin x := 1; P(x); Print(IntToStr(x)); end.", Output, "1\n"},
    {"assignment to function name", "function F: Integer; begin F := 42; end; begin Print(IntToStr(F)); end.", Output, "42\n"},
    {"recursion", "function Fact(n: Integer): Int64; begin if n <= 1 then Result := 1 else Result := n * Fact(n - 1); end; begin Print(IntToStr(Fact(20))); end.", Output, "2432902008176640000\n"},
    {"wrong argument count", "procedure P(a: Integer); begin end;\nbegin\n  P(1, 2);\nend.", CompileError, "3:3: Invalid number of parameters"},
    {"wrong argument type", "procedure P(a: Integer); begin end;\nbegin\n  P('x');\nend.", CompileError, "3:5: Type mismatch"},
    {"exit leaves a routine", "procedure P; begin Print('a'); Exit; Print('b'); end; begin P; end.", Output, "a\n"},
    {"exit with value", "function F(x: Integer): string; begin if x > 0 then Exit('pos'); Result := 'neg'; end; begin Print(F(1) + F(-1)); end.", Output, "posneg\n"},
    // ---- statements
    {"else binds to nearest if", BODY("i := 1; j := 2; if i = 1 then if j = 3 then Print('a') else Print('b');"), Output, "b\n"},
    {"case with lists ranges and else",
     BODY("for i := 0 to 5 do case i of 0: Print('zero'); 1, 2: Print('small'); 3..4: Print('mid'); else Print('big'); end;"),
     Output, "zero\nsmall\nsmall\nmid\nmid\nbig\n"},
    {"case on char", BODY("c := 'b'; case c of 'a': Print('A'); 'b'..'z': Print('lower'); end;"), Output, "lower\n"},
    {"while and repeat", BODY("i := 0; while i < 3 do i := i + 1; Print(IntToStr(i)); repeat i := i - 1; until i = 0; Print(IntToStr(i));"), Output, "3\n0\n"},
    {"for bounds evaluated once", BODY("j := 3; k := 0; for i := 1 to j do begin j := 10; k := k + 1; end; Print(IntToStr(k));"), Output, "3\n"},
    {"for with empty range", BODY("k := 0; for i := 5 to 1 do k := k + 1; for i := 1 downto 5 do k := k + 1; Print(IntToStr(k));"), Output, "0\n"},
    {"for over an enumeration and over chars",
     "type TE = (Lo, Mid, Hi); var e: TE; c: Char; s: string; begin for e := Lo to Hi do s := s + IntToStr(Ord(e)); for c := 'x' to 'z' do s := s + c; Print(s); end.",
     Output, "012xyz\n"},
    {"for downto", BODY("s := ''; for i := 3 downto 1 do s := s + IntToStr(i); Print(s);"), Output, "321\n"},
    {"break and continue", BODY("s := ''; for i := 1 to 10 do begin if i mod 2 = 0 then Continue; if i > 7 then Break; s := s + IntToStr(i); end; Print(s);"), Output, "1357\n"},
    {"break outside a loop", BODY("  Break;"), CompileError, "3:3: Break or Continue outside a loop"},
    {"procedure call without parentheses", "procedure Hello; begin Print('hello'); end; begin Hello; Hello(); end.", Output, "hello\nhello\n"},
    // ---- operators
    {"div and mod signs", BODY("Print(IntToStr(7 div 2) + ' ' + IntToStr(-7 div 2) + ' ' + IntToStr(7 mod -2) + ' ' + IntToStr(-7 mod 2));"), Output, "3 -3 1 -1\n"},
    {"slash is always real", BODY("r := 7 / 2; Print(FloatToStr(r));"), Output, "3.5\n"},
    {"precedence", BODY("Print(IntToStr(2 + 3 * 4)); Print(IntToStr(-2 * 3)); b := 1 < 2; if b and not False then Print('t');"), Output, "14\n-6\nt\n"},
    {"short-circuit and", "function Boom: Boolean; begin Print('evaluated'); Result := True; end; begin if False and Boom then Print('x'); if True or Boom then Print('y'); end.", Output, "y\n"},
    {"bitwise on integers", BODY("Print(IntToStr(12 and 10) + IntToStr(12 or 3) + IntToStr(5 xor 1) + IntToStr(1 shl 4) + IntToStr(256 shr 4));"), Output, "815416" "16\n"},
    {"shift count masked", BODY("i := 1; j := 33; Print(IntToStr(i shl j));"), Output, "2\n"},
    {"min integer div -1 wraps", BODY("i := -2147483647 - 1; j := -1; Print(IntToStr(i div j)); Print(IntToStr(i mod j));"), Output, "-2147483648\n0\n"},
    {"string concatenation and comparison", BODY("s := 'ab' + 'c'; c := 'd'; s := s + c; if s = 'abcd' then Print(s); if 'B' < 'a' then Print('bytewise');"), Output, "abcd\nbytewise\n"},
    {"string indexing from 1", BODY("s := 'hello'; Print(s[1] + s[5]); s[1] := 'j'; Print(s);"), Output, "ho\njello\n"},
    {"string index out of range", BODY("s := 'abc';\n  c := s[4];"), RunError, "4:9: Index out of range"},
    {"string index zero", BODY("s := 'abc';\n  s[0] := 'x';"), RunError, "4:4: Index out of range"},
    {"division by zero", BODY("j := 0;\n  i := 5 div j;"), RunError, "4:10: Division by zero"},
    {"mod by zero", BODY("j := 0;\n  i := 5 mod j;"), RunError, "4:10: Division by zero"},
    {"real division by zero", BODY("r := 0;\n  r := 1 / r;"), RunError, "4:10: Floating point division by zero"},
    {"type mismatch in operator", BODY("  s := 'a' - 'b';"), CompileError, "3:12: Type mismatch"},
    // ---- exceptions
    {"try except catches and continues", BODY("try i := 0; i := 1 div i; Print('not here'); except Print('caught'); end; Print('after');"), Output, "caught\nafter\n"},
    {"on E: Exception gives the message", BODY("try raise Exception.Create('boom'); except on E: Exception do Print('got ' + E.Message); end;"), Output, "got boom\n"},
    {"finally runs then the exception goes on",
     BODY("try try Print('body'); raise Exception.Create('x'); finally Print('finally'); end; except Print('outer'); end;"),
     Output, "body\nfinally\nouter\n"},
    {"finally runs on normal exit", BODY("try Print('a'); finally Print('b'); end;"), Output, "a\nb\n"},
    {"bare raise re-raises", BODY("try try raise Exception.Create('inner'); except Print('log'); raise; end; except on E: Exception do Print(E.Message); end;"), Output, "log\ninner\n"},
    {"exception in a function", "function F: Integer; begin raise Exception.Create('in F'); end;\nvar x: Integer; begin try x := F; except on E: Exception do Print(E.Message); end; end.", Output, "in F\n"},
    {"uncaught raise position", "begin\n  Print('a');\n    raise Exception.Create('stop here');\nend.", RunError, "3:5: stop here"},
    {"run-time error inside a function", "function F(x: Integer): Integer; begin\n  Result := 10 div x;\nend;\nbegin Print(IntToStr(F(0))); end.", RunError, "2:16: Division by zero"},
    {"error message of a built-in caught", BODY("try i := StrToInt('12a'); except on E: Exception do Print(E.Message); end;"), Output, "'12a' is not a valid integer value\n"},
    {"StrToFloat failure", BODY("\n  r := StrToFloat('x1');"), RunError, "4:8: 'x1' is not a valid floating point value"},
    // ---- built-ins
    {"Copy clamps", BODY("s := 'abcdef'; Print(Copy(s, 2, 3) + '|' + Copy(s, 5, 100) + '|' + Copy(s, 0, 2) + '|' + Copy(s, 9, 1) + '|');"), Output, "bcd|ef|ab||\n"},
    {"Pos", BODY("Print(IntToStr(Pos('cd', 'abcdcd')) + IntToStr(Pos('x', 'abc')) + IntToStr(Pos('', 'abc')));"), Output, "300\n"},
    {"Delete and Insert", BODY("s := 'abcdef'; Delete(s, 2, 2); Print(s); Insert('XY', s, 2); Print(s); Delete(s, 10, 1); Print(s);"), Output, "adef\naXYdef\naXYdef\n"},
    {"case and trim", BODY("Print(UpperCase('aBc') + LowerCase('DeF') + '[' + Trim('  x  ') + '][' + TrimLeft(' y ') + '][' + TrimRight(' z ') + ']');"), Output, "ABCdef[x][y ][ z]\n"},
    {"integer conversions", BODY("Print(IntToStr(StrToInt('-42')) + ' ' + IntToStr(StrToIntDef('zz', 7)) + ' ' + IntToStr(StrToIntDef('8', 7)));"), Output, "-42 7 8\n"},
    {"FloatToStr shortest", BODY("Print(FloatToStr(25.4) + ' ' + FloatToStr(2.0) + ' ' + FloatToStr(0.1 + 0.2) + ' ' + FloatToStr(-1.5));"), Output, "25.4 2 0.3 -1.5\n"},
    {"Format", BODY("Print(Format('%d-%s-%.2f-%x-%%', [42, 'ab', 3.14159, 255]));"), Output, "42-ab-3.14-FF-%\n"},
    {"Format %f has two decimals", BODY("Print(Format('%f|%f|%.0f', [2.5, -1, 2.5]));"), Output, "2.50|-1.00|2\n"},
    {"Format mismatch", BODY("\n  s := Format('%d', ['x']);"), RunError, "4:8: Format '%d' invalid or incompatible with argument"},
    {"Chr Ord Succ Pred", BODY("c := Chr(65); Print(c + IntToStr(Ord('a')) + Succ('a') + Pred('c') + IntToStr(Succ(5)));"), Output, "A97bb6\n"},
    {"Inc and Dec", BODY("i := 5; Inc(i); Inc(i, 10); Dec(i, 3); Dec(i); Print(IntToStr(i));"), Output, "12\n"},
    {"Round half to even and Trunc", BODY("Print(IntToStr(Round(2.5)) + IntToStr(Round(3.5)) + IntToStr(Round(-2.5)) + ' ' + IntToStr(Trunc(-2.7)) + IntToStr(Trunc(2.7)));"), Output, "24-2 -22\n"},
    {"Abs Sqr Sqrt Int Frac", BODY("Print(IntToStr(Abs(-3)) + FloatToStr(Abs(-2.5)) + IntToStr(Sqr(4)) + FloatToStr(Sqrt(16)) + FloatToStr(Int(3.7)) + FloatToStr(Frac(3.25)));"), Output, "32.51643" "0.25\n"},
    {"SameText CompareText StringOfChar BoolToStr", BODY("if SameText('AbC', 'aBc') then Print('same'); if CompareText('a', 'B') < 0 then Print('less'); Print(StringOfChar('*', 3) + BoolToStr(True) + BoolToStr(False, True));"), Output, "same\nless\n***-1False\n"},
    {"SetLength on a string", BODY("s := 'abc'; SetLength(s, 2); Print(s + IntToStr(Length(s)));"), Output, "ab2\n"},
    // ---- classes
    {"string list", "var L: TStringList; i: Integer; begin L := TStringList.Create; try L.Add('b'); L.Add('a'); L.Sort; for i := 0 to L.Count - 1 do Print(L[i]); L.Strings[0] := 'x'; Print(L.Strings[0] + IntToStr(L.IndexOf('b'))); L.Text := 'p'#13#10'q'; Print(IntToStr(L.Count)); finally L.Free; end; end.", Output, "a\nb\nx1\n2\n"},
    {"string list index error caught", "var L: TStringList; begin L := TStringList.Create; try Print(L[3]); except on E: Exception do Print(E.Message); end; end.", Output, "List index out of bounds (3)\n"},
    {"nil object reference", "var L: TStringList;\nbegin\n  L.Add('x');\nend.", RunError, "3:5: Nil object reference"},
    {"unknown method", "var L: TStringList;\nbegin\n  L.Nope;\nend.", CompileError, "3:5: Unknown identifier 'Nope'"},
    {"read-only property", "var L: TStringList;\nbegin L := TStringList.Create;\n  L.Count := 3;\nend.", CompileError, "3:5: Variable required"},
    {"string list text joins with CR LF", "var L: TStringList; begin L := TStringList.Create; L.Add('a'); L.Add('b'); Print(L.Text + IntToStr(Length(L.Text))); L.Free; end.", Output, "a\r\nb\r\n6\n"},
    {"memory stream", "var M: TMemoryStream; begin M := TMemoryStream.Create; Print(IntToStr(M.Size)); M.Free; end.", Output, "0\n"},
    // ---- limits
    {"call depth limit", "procedure R(n: Integer); begin R(n + 1); end;\nbegin\n  R(0);\nend.", RunError, "1:32: Stack overflow"},
    {"stack overflow is not caught by the script", "procedure R; begin try R; except Print('caught'); end; end; begin R; end.", RunError, "1:24: Stack overflow"},
    {"depth 1000 is allowed", "function D(n: Integer): Integer; begin if n = 0 then Result := 0 else Result := 1 + D(n - 1); end; begin Print(IntToStr(D(999))); end.", Output, "999\n"},
};

// A parameterized fixture with no state of its own; gtest runs the Case body once per table entry.
class ScriptLanguage : public testing::TestWithParam<TCase> {};

TEST_P(ScriptLanguage, Case) {
  const TCase& C = GetParam();
  SCOPED_TRACE(C.Source);
  // RunScript compiles and runs the source. The case reads Compiled and CompileMessage for the
  // compile, and Ran, Output and Error for the run.
  const auto R = ScriptTest::RunScript(C.Source);
  switch (C.Kind) {
    case Output:
      // The compile message is printed with a failure, so an unexpected compile error shows its
      // text.
      ASSERT_TRUE(R.Compiled) << R.CompileMessage;
      ASSERT_TRUE(R.Ran) << R.Error;
      // The whole output is compared, so a missing or extra line fails. For example, Round of 2.5,
      // 3.5 and -2.5, then Trunc of -2.7 and 2.7, must give 24-2 -22, rounding half to even.
      EXPECT_EQ(R.Output, C.Expected);
      break;
    case CompileError:
      ASSERT_FALSE(R.Compiled);
      // Only the compile message is compared. In the unterminated paren comment case the error is
      // at 1:7, where the opening parenthesis stands after begin and a space.
      EXPECT_EQ(R.CompileMessage, C.Expected);
      break;
    case RunError:
      ASSERT_TRUE(R.Compiled) << R.CompileMessage;
      // Output is shown on failure, so a run that finished when it should have failed shows what
      // it printed.
      ASSERT_FALSE(R.Ran) << R.Output;
      EXPECT_EQ(R.Error, C.Expected);
      break;
  }
}

// Turns a case name into a test name by replacing each character that is not a letter or digit
// with an underscore; 'div and mod signs' becomes div_and_mod_signs. Names must stay distinct
// after this mapping.
std::string CaseName(const testing::TestParamInfo<TCase>& Info) {
  std::string N;
  // isalnum gets the byte as unsigned char, since passing it a negative char value is undefined.
  for (const char* P = Info.param.Name; *P; ++P) N += std::isalnum(static_cast<unsigned char>(*P)) ? *P : '_';
  return N;
}

// Runs the Case test once for each table entry, naming each instance with CaseName.
INSTANTIATE_TEST_SUITE_P(Table, ScriptLanguage, testing::ValuesIn(Cases), CaseName);

TEST(ScriptLimits, StatementBudgetEndsEndlessLoops) {
  // None of these loops ends on its own; each must stop with an error. The third shows an empty
  // except does not swallow the limit, or its loop would never end. The last recurses inside both
  // try and except, so it may stop on the stack limit or the execution limit; a null Error accepts
  // either.
  struct {
    const char* Source;
    const char* Error;
  } Loops[] = {
      {"begin\n  while True do ;\nend.", "Script execution limit exceeded"},
      {"begin repeat until False; end.", "Script execution limit exceeded"},
      {"var i: Integer; begin while True do try i := 1; except end; end.", "Script execution limit exceeded"},
      {"procedure P; begin try P; except P; end; end; begin P; end.", nullptr},  // either limit
  };
  for (const auto& L : Loops) {
    SCOPED_TRACE(L.Source);
    // A second argument of 100000 is given to RunScript for these endless sources; each must come
    // back with Ran false.
    const auto R = ScriptTest::RunScript(L.Source, 100000);
    ASSERT_TRUE(R.Compiled) << R.CompileMessage;
    EXPECT_FALSE(R.Ran);
    if (L.Error) {
      // A substring match, since the reported error may carry a position before the text.
      EXPECT_NE(R.Error.find(L.Error), std::string::npos) << R.Error;
    } else {
      // The recursive case passes on either message, whichever limit is reached first.
      EXPECT_TRUE(R.Error.find("Stack overflow") != std::string::npos || R.Error.find("limit exceeded") != std::string::npos) << R.Error;
    }
  }
}

// Uses the compiler and executor directly, without the engine, to show that resetting globals is
// the executor's own behavior.
TEST(ScriptLimits, GlobalsStartAtZeroOnEveryRun) {
  using namespace VEXA::Script;
  Compiler::TScriptCompiler C;
  // Declares the standard classes before the script is compiled, so names such as IntToStr
  // resolve.
  StdClasses::DeclareStdClasses(C);
  // Print is declared with no body, so the executor must bind it before Run.
  C.AddFunction("procedure Print(const S: string);");
  ASSERT_TRUE(C.Compile("var n: Integer; s: string; begin n := n + 1; s := s + 'x'; Print(IntToStr(n) + s); end."));
  // TakeProgram hands the compiled program over. P is declared before E, so it is destroyed after
  // the executor built from it.
  auto P = C.TakeProgram();
  Exec::TScriptExec E(*P);
  std::string Out;
  // Each Print appends its argument and a semicolon, so the outputs of the two runs stay apart in
  // Out.
  E.RegisterFunction("Print", [&Out](Exec::TNativeCall& Call) { Out += Call.Args[0].S + ";"; });
  ASSERT_TRUE(E.Run());
  // The second Run on the same executor must print 1x again. n restarts at 0 and s at empty, so no
  // global value survives between runs.
  ASSERT_TRUE(E.Run());
  EXPECT_EQ(Out, "1x;1x;");
}

}  // namespace
