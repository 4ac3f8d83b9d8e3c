// zor script check FILE [--engine edi|parse|convert] [--tokens FILE]: compiles a script against the
// plug-ins of an engine and prints the compiler's messages ("[ERROR] (3:5): ..."); exit code 1 when
// it does not compile. zor script run FILE [--tokens FILE] [--limit N]: runs a script with the Log
// and FileIO plug-ins and prints its log; a run-time failure prints the execute message and exits 1.
// zor units parse SCRIPT TEXT: reads TEXT with the unit parse script in the file SCRIPT and prints
// the value. zor units convert FORMULA VALUE [--complex]: converts VALUE with a conversion formula.

#include "Commands.h"

#include "ScriptEngine/EDIClient.Script.Engine.Compile.h"
#include "ScriptEngine/EDIClient.Script.PlugIn.Compile.Register.Main.h"
#include "ScriptEngine/VEXA.FileIO.Script.PlugIn.Compile.h"
#include "ScriptEngine/VEXA.Log.Script.PlugIn.Compile.h"
#include "ScriptEngine/VEXA.Units.Conversion.Script.Engine.h"
#include "ScriptEngine/VEXA.Units.Parse.Script.Engine.h"
#include "VEXAShared/RTL/SysUtils.h"

#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>

namespace {

using namespace VEXA::Script::Engine;

// The engine of "zor script run": the log and file plug-ins.
class TRunScriptEngine : public TVEXAScriptEngine {
 public:
  // Supplies the plug-in classes this engine compiles and runs against: the log plug-in first,
  // then the file plug-in, and nothing else.
  void FillPlugInClassList(TVEXAScriptEnginePlugInClassList& List) override {
    List.Add(VEXA::Log::Script::PlugIn::Compile::TVEXALogScriptPlugInCompile::Class());
    List.Add(VEXA::FileIO::Script::PlugIn::Compile::TVEXAFileIOScriptPlugInCompile::Class());
  }
};

// Writes "zor <Cmd>: <Text>" to standard error, then throws CLI::RuntimeError carrying Code, which
// CLI11 turns into the process exit code. Being [[noreturn]], it can end a branch that must not
// fall through.
[[noreturn]] void Fail(const std::string& Cmd, int Code, const std::string& Text) {
  std::cerr << "zor " << Cmd << ": " << Text << '\n';
  throw CLI::RuntimeError(Code);
}

// Reads the whole file in binary mode, so line endings reach the engine as stored. An unreadable
// file exits with code 2, which keeps it apart from code 1, the code for a failed compile or run.
std::string ReadFile(const std::string& Cmd, const std::string& Name) {
  std::ifstream F(Name, std::ios::binary);
  if (!F) Fail(Cmd, 2, "cannot read " + Name);
  std::ostringstream S;
  S << F.rdbuf();
  return S.str();
}

// Any Kind other than parse, convert or run falls through to the EDI compile engine, the "edi"
// default of --engine. The EDI register initialization runs only on this path, and before that
// engine is created.
std::unique_ptr<TVEXAScriptEngine> MakeEngine(const std::string& Kind) {
  if (Kind == "parse") return TVEXAScriptEngine::Create<VEXA::Units::Parse::Script::Engine::TUnitsParseScriptEngine>();
  if (Kind == "convert")
    return TVEXAScriptEngine::Create<VEXA::Units::Conversion::Script::Engine::TdatUnitConversionScriptEngine>();
  if (Kind == "run") return TVEXAScriptEngine::Create<TRunScriptEngine>();
  EDIClient::Script::PlugIn::Compile::Register::Main::Initialization();
  return TVEXAScriptEngine::Create<EDIClient::Script::Engine::Compile::TEDIClientScriptEngineCompile>();
}

// Compiles; prints every message; false on errors.
bool Compile(TVEXAScriptEngine& E, const std::string& Script, const std::string& TokensFile, const std::string& Cmd) {
  // With no --tokens file the list stays empty but is still passed, so CompileScript always gets a
  // list.
  Classes::TStringList Tokens;
  // SetText splits the file into lines, one NAME=VALUE pair per line as the --tokens help
  // describes.
  if (!TokensFile.empty()) Tokens.SetText(ReadFile(Cmd, TokensFile));
  TVEXACompilerMessageList Messages;
  const bool Ok = E.CompileScript(Script, &Messages, &Tokens, false);
  // Messages are printed whether or not the compile succeeded, so a successful compile still shows
  // what the engine reported.
  for (int I = 0; I < Messages.Count(); ++I) std::cout << Messages[I]->AsString() << '\n';
  return Ok;
}

}  // namespace

namespace Commands {

void RegisterScriptCommand(CLI::App& App) {
  auto* Script = App.add_subcommand("script", "Check or run scripts of the script engine");
  Script->require_subcommand(1);

  // These are static because CLI11 writes parsed values into them and the callbacks run after this
  // function has returned. File and TokensFile are shared by check and run, which works because
  // require_subcommand(1) lets only one of them run.
  static std::string File, Engine = "edi", TokensFile;
  // Zero means no limit, as the --limit help says.
  static int64_t Limit = 0;
  auto* Check = Script->add_subcommand("check", "Compile a script and print the compiler's messages (exit 1 on errors)");
  Check->add_option("FILE", File, "The script file")->required();
  Check->add_option("--engine", Engine, "The plug-ins to compile against: edi (default), parse or convert")
      ->check(CLI::IsMember({"edi", "parse", "convert"}));
  Check->add_option("--tokens", TokensFile, "A file of NAME=VALUE lines replacing %NAME% in the script");
  Check->callback([] {
    auto E = MakeEngine(Engine);
    // A failed compile exits 1 with its messages already printed and no extra line; read errors
    // carry the "script check" prefix.
    if (!Compile(*E, ReadFile("script check", File), TokensFile, "script check")) throw CLI::RuntimeError(1);
    std::cout << File << ": compiled without errors\n";
  });

  auto* Run = Script->add_subcommand("run", "Run a script with the Log and FileIO plug-ins and print its log");
  Run->add_option("FILE", File, "The script file")->required();
  Run->add_option("--tokens", TokensFile, "A file of NAME=VALUE lines replacing %NAME% in the script");
  Run->add_option("--limit", Limit, "End the run after this many statements (default: no limit)");
  Run->callback([] {
    // The "run" kind is not offered by --engine, so this is its only caller.
    auto E = MakeEngine("run");
    // The limit is set before compiling and executing, so it is in place for the whole run.
    E->PSScript.StatementLimit = Limit;
    if (!Compile(*E, ReadFile("script run", File), TokensFile, "script run")) throw CLI::RuntimeError(1);
    const bool Ok = E->ExecuteScript(false);
    // The log is printed before Ok is checked, so a failed run still shows everything it logged up
    // to the failure.
    for (int I = 0; I < E->Log().Count(); ++I) std::cout << E->Log()[I] << '\n';
    if (!Ok) {
      std::string Msg = E->GenerateExecuteExceptionMessage();
      // Removes every carriage return, so "a\r\nb" prints as "a\nb".
      for (size_t P; (P = Msg.find('\r')) != std::string::npos;) Msg.erase(P, 1);
      Fail("script run", 1, "the script failed\n" + Msg);
    }
  });
}

void RegisterUnitsCommand(CLI::App& App) {
  auto* Units = App.add_subcommand("units", "Read and convert measured values with unit scripts");
  Units->require_subcommand(1);

  // Static for the same reason as the script options: the callbacks read them after parsing.
  static std::string ScriptFile, Text, Formula;
  static double Value = 0;
  static bool Complex = false;
  auto* Parse = Units->add_subcommand("parse", "Read TEXT with the unit parse script in the file SCRIPT");
  Parse->add_option("SCRIPT", ScriptFile, "The parse script file")->required();
  Parse->add_option("TEXT", Text, "The entered text, for example \"5 ft 10 in\"")->required();
  Parse->callback([] {
    // A new cache on each call, so nothing is reused between invocations.
    VEXA::Units::Parse::Script::Engine::TUnitsParseCache Cache;
    double V = 0;
    try {
      // A false result exits 1 naming the text. An unreadable SCRIPT still exits 2, because the
      // CLI::RuntimeError thrown by Fail is not a SysUtils::Exception and passes the catch below.
      if (!Cache.Parse("UNIT", Text, V, ReadFile("units parse", ScriptFile)))
        Fail("units parse", 1, "\"" + Text + "\" is not a valid value");
    } catch (const SysUtils::Exception& E) {
      // Engine errors thrown as SysUtils::Exception become exit 1 with their own message.
      Fail("units parse", 1, E.Message());
    }
    std::cout << SysUtils::FloatToStr(V) << '\n';
  });

  auto* Convert = Units->add_subcommand("convert", "Convert VALUE with a conversion formula of X");
  Convert->add_option("FORMULA", Formula, "The formula, for example \"X * 2.54\" (a whole script with --complex)")
      ->required();
  Convert->add_option("VALUE", Value, "The value to convert")->required();
  Convert->add_flag("--complex", Complex, "FORMULA is a whole script that sets Y from X");
  Convert->callback([] {
    VEXA::Units::Conversion::Script::Engine::TUnitConversionCache Cache;
    double Out = 0;
    try {
      // "C" is passed with --complex, where FORMULA is a whole script that sets Y, and "S" for a
      // plain formula of X. FROM and TO are fixed names because only the formula matters here.
      if (!Cache.Convert("FROM", "TO", Complex ? "C" : "S", Value, Formula, Out))
        Fail("units convert", 1, "the conversion failed");
    } catch (const SysUtils::Exception& E) {
      Fail("units convert", 1, E.Message());
    }
    // Printed with SysUtils::FloatToStr, the same formatting as units parse.
    std::cout << SysUtils::FloatToStr(Out) << '\n';
  });
}

}  // namespace Commands
