/*
 * Builds the unit parse engine. A private plug-in declares TextInput, UnitValue and ValidValue and
 * the ten helper headers, and binds nine of them to C++ bodies at import; ShowMessage is bound
 * before each run to the engine's log. Parse copies the text into the script, runs it and reads
 * both results back, where a ValidValue of zero means the text was not understood.
 * TUnitsParseCache keeps one compiled engine per unit id in a map and compiles a unit's script on
 * first use.
 */
#include "VEXA.Units.Parse.Script.Engine.h"

#include "Interpreter/VEXA.Script.StdClasses.h"
#include "VEXA.Script.Resources.h"
#include "VEXA.StrUtils.Script.PlugIn.Compile.h"

#include "VEXAShared/RTL/SysUtils.h"

#include <spdlog/spdlog.h>

namespace VEXA::Units::Parse::Script::Engine {

using namespace VEXA::Script::Engine;
using VEXA::Script::Exec::TNativeCall;

namespace {

bool ContainsChar(const std::string& Set, char C) { return Set.find(C) != std::string::npos; }

// Gathers the last compile's messages into one string, each preceded by LF CR; the string is empty
// when there are no messages.
std::string ErrorTextOf(TVEXAScriptEngine& E) {
  // LF before CR, as the product writes it.
  Classes::TStringList Lines;
  E.ConvertPSCompileMsgs(false, false, &Lines);
  std::string Text;
  for (int I = 0; I < Lines.Count(); ++I) Text += "\n\r" + Lines.Strings(I);
  return Text;
}

// The variables and functions a parse script sees.
class TUnitsParseScriptPlugIn : public TVEXAScriptEnginePlugIn {
 public:
  using TVEXAScriptEnginePlugIn::TVEXAScriptEnginePlugIn;

  static void DoCompile(TScriptRuntime& Script) {
    Script.AddRegisteredVariable("TextInput", "string");
    Script.AddRegisteredVariable("UnitValue", "Double");
    Script.AddRegisteredVariable("ValidValue", "Double");
  }

  static void DoCompileImport(TScriptCompiler& C) {
    C.AddFunction("function FindSubStringPos(const SomeStr: string; const StrArray: array of string; var FoundStrLen, FoundStrIdx: integer): integer;");
    C.AddFunction("function LeftStr(const AText: string; const ACount: Integer): string;");
    C.AddFunction("function RightStr(const AText: string; const ACount: Integer): string;");
    C.AddFunction("function ExtractStrings(Separators, WhiteSpace: array of char; Content: string; Strings: TStringList): integer;");
    C.AddFunction("function BreakAllStrings(Content: string; Strings: TStringList): integer;");
    C.AddFunction("function StringReplace(const S, OldPattern, NewPattern: string): string;");
    C.AddFunction("function Pos(const substr, str: string): Integer;");
    // Declared without its final ";" as the product wrote it; the header parser accepts both.
    C.AddFunction("function LastDelimiter(const Delimiters: string; const S: string): Integer");
    C.AddFunction("procedure ShowMessage(const Msg: string);");
    C.AddFunction("function TryStrToFloat(const S: string; out Value: Extended): Boolean;");
  }

  static void DoExecuteImport(TScriptExec& Exec, TScriptExec&) {
    Exec.RegisterFunction("FindSubStringPos", [](TNativeCall& C) {
      std::vector<std::string> Items;
      // A null array argument gives an empty list, so the result is 0 and FoundStrIdx is -1.
      if (C.Args[1].A)
        for (const auto& V : C.Args[1].A->Items) Items.push_back(V.S);
      // Arguments 2 and 3 are var parameters, written through the references FindSubStringPos
      // receives.
      C.Result.I = FindSubStringPos(C.Args[0].S, Items, C.Args[2].I, C.Args[3].I);
    });
    Exec.RegisterFunction("LeftStr", [](TNativeCall& C) {
      // Negative counts become 0, and counts past the end take the whole string: LeftStr("abc", 5)
      // gives "abc".
      const int64_t N = std::max<int64_t>(0, C.Args[1].I);
      C.Result.S = C.Args[0].S.substr(0, static_cast<size_t>(std::min<int64_t>(N, C.Args[0].S.size())));
    });
    Exec.RegisterFunction("RightStr", [](TNativeCall& C) {
      const std::string& S = C.Args[0].S;
      // N is clamped to 0..size, so the start index cannot pass below zero: RightStr("abcdef", 2)
      // starts at 4 and gives "ef".
      const size_t N = static_cast<size_t>(std::min<int64_t>(std::max<int64_t>(0, C.Args[1].I), S.size()));
      C.Result.S = S.substr(S.size() - N);
    });
    Exec.RegisterFunction("ExtractStrings", [](TNativeCall& C) {
      // Script char arrays arrive as integer items; each one is narrowed to a single byte to build
      // the character set.
      auto Chars = [](const VEXA::Script::Ast::TValue& V) {
        std::string S;
        if (V.A)
          for (const auto& E : V.A->Items) S += static_cast<char>(E.I);
        return S;
      };
      C.Result.I = ExtractStrings(Chars(C.Args[0]), Chars(C.Args[1]), C.Args[2].S,
                                  VEXA::Script::StdClasses::StringListOf(C.Args[3]));
    });
    Exec.RegisterFunction("BreakAllStrings", [](TNativeCall& C) {
      C.Result.I = BreakAllStrings(C.Args[0].S, VEXA::Script::StdClasses::StringListOf(C.Args[1]));
    });
    Exec.RegisterFunction("StringReplace", [](TNativeCall& C) {
      C.Result.S = VEXA::StrUtils::Script::PlugIn::Compile::ReplaceAll(C.Args[0].S, C.Args[1].S, C.Args[2].S);
    });
    Exec.RegisterFunction("Pos", [](TNativeCall& C) {
      // The result is 1-based and 0 when absent; an empty substr gives 0 rather than a match at
      // the start.
      const size_t P = C.Args[0].S.empty() ? std::string::npos : C.Args[1].S.find(C.Args[0].S);
      C.Result.I = P == std::string::npos ? 0 : static_cast<int64_t>(P) + 1;
    });
    Exec.RegisterFunction("LastDelimiter", [](TNativeCall& C) { C.Result.I = LastDelimiter(C.Args[0].S, C.Args[1].S); });
    Exec.RegisterFunction("TryStrToFloat", [](TNativeCall& C) {
      double V = 0;
      // Leading and trailing spaces are trimmed first; on failure the out parameter is set to 0
      // and the result is false.
      C.Result.I = SysUtils::TryStrToFloat(SysUtils::Trim(C.Args[0].S), V);
      C.Args[1].D = C.Result.I ? V : 0;
    });
  }

  // ShowMessage has no window here: the message goes to the engine's log.
  void DoBeforeExecute(TScriptRuntime& Script) override {
    // Without an executor there is nothing to bind.
    if (!Script.Exec()) return;
    auto* Log = &Owner->Log();
    // The lambda keeps a pointer to the owner's log, which must outlive the run.
    Script.Exec()->RegisterFunction("ShowMessage", [Log](TNativeCall& C) { Log->Add(C.Args[0].S); });
  }
};

}  // namespace

int FindSubStringPos(const std::string& SomeStr, const std::vector<std::string>& StrArray, int64_t& FoundStrLen,
                     int64_t& FoundStrIdx) {
  // The earliest occurrence of any of the strings, compared without regard to case; at the same
  // position the longer string wins ("feet" before "f").
  const std::string Text = SysUtils::LowerCase(SomeStr);
  // With no match, FoundStrLen stays 0, FoundStrIdx stays -1 and the result is 0; empty entries
  // are skipped and never match.
  size_t Best = std::string::npos;
  FoundStrLen = 0;
  FoundStrIdx = -1;
  for (size_t I = 0; I < StrArray.size(); ++I) {
    if (StrArray[I].empty()) continue;
    const size_t P = Text.find(SysUtils::LowerCase(StrArray[I]));
    if (P == std::string::npos) continue;
    // For example, "5 Feet" with {"f", "feet"} matches both at 2; "feet" is longer, so the result
    // is 3 with FoundStrLen 4 and FoundStrIdx 1.
    if (Best == std::string::npos || P < Best || (P == Best && static_cast<int64_t>(StrArray[I].size()) > FoundStrLen)) {
      Best = P;
      FoundStrLen = static_cast<int64_t>(StrArray[I].size());
      FoundStrIdx = static_cast<int64_t>(I);
    }
  }
  return Best == std::string::npos ? 0 : static_cast<int>(Best) + 1;
}

int ExtractStrings(const std::string& Separators, const std::string& WhiteSpace, const std::string& Content,
                   Classes::TStringList& Strings) {
  int Added = 0;
  size_t I = 0;
  // For each field, leading white space is skipped, then everything up to the next separator is
  // taken; white space before a separator stays in the field. Empty fields add nothing, so "a,
  // b,,c" with separator "," and white space " " adds a, b and c and returns 3.
  while (I < Content.size()) {
    while (I < Content.size() && ContainsChar(WhiteSpace, Content[I])) ++I;
    const size_t Start = I;
    while (I < Content.size() && !ContainsChar(Separators, Content[I])) ++I;
    if (I > Start) {
      Strings.Add(Content.substr(Start, I - Start));
      ++Added;
    }
    // Exactly one separator is skipped, so the next field starts right after it.
    if (I < Content.size()) ++I;  // the separator
  }
  return Added;
}

int BreakAllStrings(const std::string& Content, Classes::TStringList& Strings) {
  // Runs of digits (with a decimal point), runs of letters, and every other visible character on
  // its own: "5ft10.5in" gives 5, ft, 10.5, in; white space only separates.
  auto Kind = [](char C) {
    // '.' counts as a digit, so "1.2.3" is a single run.
    if ((C >= '0' && C <= '9') || C == '.') return 1;
    if ((C >= 'a' && C <= 'z') || (C >= 'A' && C <= 'Z')) return 2;
    if (C == ' ' || C == '\t' || C == '\r' || C == '\n') return 0;
    return 3;
  };
  int Added = 0;
  size_t I = 0;
  while (I < Content.size()) {
    const int K = Kind(Content[I]);
    if (K == 0) {
      ++I;
      continue;
    }
    const size_t Start = I++;
    // Other characters are never grouped: "<=" gives two items.
    if (K != 3)
      while (I < Content.size() && Kind(Content[I]) == K) ++I;
    Strings.Add(Content.substr(Start, I - Start));
    ++Added;
  }
  return Added;
}

// Returns the 1-based position of the last character of S found in Delimiters, or 0 when there is
// none or Delimiters is empty: ("/.", "a/b.c") gives 4.
int LastDelimiter(const std::string& Delimiters, const std::string& S) {
  const size_t P = S.find_last_of(Delimiters);
  return P == std::string::npos || Delimiters.empty() ? 0 : static_cast<int>(P) + 1;
}

TUnitsParseScriptEngine::TUnitsParseScriptEngine() { PSScript.StatementLimit = UnitScriptStatementLimit; }

void TUnitsParseScriptEngine::FillPlugInClassList(TVEXAScriptEnginePlugInClassList& List) {
  List.Add(MakePlugInClass<TUnitsParseScriptPlugIn>("TUnitsParseScriptPlugIn"));
}

bool TUnitsParseScriptEngine::SetParseScript(const std::string& Script, std::string& ErrorText) {
  ErrorText.clear();
  if (CompileScript(Script, static_cast<TVEXACompilerMessageList*>(nullptr), nullptr, false)) return true;
  ErrorText = ErrorTextOf(*this);
  return false;
}

bool TUnitsParseScriptEngine::Parse(const std::string& Text, double& Value) {
  FTextInput = Text;
  // Both start at 0 on every run: a script that sets them only on success must not report the
  // previous entry's value for this one.
  FUnitValue = 0;
  FValidValue = 0;
  // The fields and the script variables are set alike; any variable the script lacks is skipped.
  if (auto* V = PSScript.Variable("TextInput")) V->S = FTextInput;
  if (auto* V = PSScript.Variable("UnitValue")) V->D = 0;
  if (auto* V = PSScript.Variable("ValidValue")) V->D = 0;
  // A failed run is only logged at debug level, and Value is left unchanged.
  if (!ExecuteScript(false)) {
    spdlog::debug("{}", VEXA::Script::Resources::SExecuteScriptFailed);
    return false;
  }
  if (auto* V = PSScript.Variable("UnitValue")) FUnitValue = V->D;
  if (auto* V = PSScript.Variable("ValidValue")) FValidValue = V->D;
  // A run that leaves ValidValue at 0 counts as not understood, and Value is not written even if
  // UnitValue was set.
  if (FValidValue == 0) return false;
  Value = FUnitValue;
  return true;
}

TUnitsParseCacheItem::TUnitsParseCacheItem(const std::string& UnitID, const std::string& ParseScript)
    : FUnitID(UnitID), FEngine(TVEXAScriptEngine::Create<TUnitsParseScriptEngine>()) {
  std::string Error;
  // On failure the constructor throws, so the cache holds no parser whose script did not compile.
  if (!FEngine->SetParseScript(ParseScript, Error))
    throw SysUtils::Exception(std::string(VEXA::Script::Resources::SCouldNotSetParseScript) + Error);
}

TUnitsParseCacheItem* TUnitsParseCache::AddParser(const std::string& UnitID, const std::string& ParseScript) {
  auto Item = std::make_unique<TUnitsParseCacheItem>(UnitID, ParseScript);
  auto* Raw = Item.get();
  // Assignment replaces any parser already stored under UnitID; GetParser calls this only for an
  // id it did not find.
  FItems[UnitID] = std::move(Item);
  return Raw;
}

TUnitsParseCacheItem* TUnitsParseCache::GetParser(const std::string& UnitID, const std::string& ParseScript) {
  auto It = FItems.find(UnitID);
  // Only UnitID is the key, so ParseScript is used only when the unit is first seen.
  return It != FItems.end() ? It->second.get() : AddParser(UnitID, ParseScript);
}

bool TUnitsParseCache::Parse(const std::string& UnitID, const std::string& Text, double& Value,
                             const std::string& ParseScript) {
  return GetParser(UnitID, ParseScript)->Parse(Text, Value);
}

}  // namespace VEXA::Units::Parse::Script::Engine
