#pragma once
// Compiles and runs a script with the standard classes and one routine, Print, that appends a
// line to the output the test compares.

#include "Interpreter/VEXA.Script.Compiler.h"
#include "Interpreter/VEXA.Script.Exec.h"
#include "Interpreter/VEXA.Script.StdClasses.h"

#include <string>

namespace ScriptTest {

struct TRunResult {
  bool Compiled = false;
  std::string CompileMessage;  // "line:col: text"
  bool Ran = false;
  std::string Output;          // Print lines, each ended by "\n"
  std::string Error;           // "line:col: text"
};

inline TRunResult RunScript(const std::string& Source, int64_t StatementLimit = 0) {
  using namespace VEXA::Script;
  TRunResult R;
  Compiler::TScriptCompiler C;
  StdClasses::DeclareStdClasses(C);
  C.AddFunction("procedure Print(const S: string);");
  R.Compiled = C.Compile(Source);
  if (!R.Compiled) {
    if (!C.Messages().empty()) {
      const auto& M = C.Messages().front();
      R.CompileMessage = std::to_string(M.Line) + ":" + std::to_string(M.Column) + ": " + M.Text;
    }
    return R;
  }
  auto P = C.TakeProgram();
  Exec::TScriptExec E(*P);
  StdClasses::BindStdClasses(E);
  E.RegisterFunction("Print", [&R](Exec::TNativeCall& Call) { R.Output += Call.Args[0].S + "\n"; });
  E.SetStatementLimit(StatementLimit);
  R.Ran = E.Run();
  if (!R.Ran)
    R.Error = std::to_string(E.LastError().Row) + ":" + std::to_string(E.LastError().Col) + ": " + E.LastError().Message;
  return R;
}

}  // namespace ScriptTest
