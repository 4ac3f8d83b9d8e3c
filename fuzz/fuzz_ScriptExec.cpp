// Compiling and running arbitrary text as a script with a statement budget: every run ends, with
// success or a run-time error, never a crash or a hang.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "ScriptEngine/Interpreter/VEXA.Script.Compiler.h"
#include "ScriptEngine/Interpreter/VEXA.Script.Exec.h"
#include "ScriptEngine/Interpreter/VEXA.Script.StdClasses.h"

using namespace VEXA::Script;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  const std::string Text(reinterpret_cast<const char*>(Data), Size);
  Compiler::TScriptCompiler C;
  StdClasses::DeclareStdClasses(C);
  C.AddFunction("procedure Print(const S: string);");
  C.AddFunction("function Unbound(const S: string): Integer;");
  if (!C.Compile(Text)) return 0;
  auto P = C.TakeProgram();
  Exec::TScriptExec E(*P);
  StdClasses::BindStdClasses(E);
  size_t Printed = 0;
  E.RegisterFunction("Print", [&Printed](Exec::TNativeCall& Call) { Printed += Call.Args[0].S.size(); });
  E.SetStatementLimit(20000);
  if (!E.Run() && E.LastError().Message.empty()) std::abort();
  return 0;
}
