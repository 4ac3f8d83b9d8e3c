// Parsing and checking arbitrary text as a script, against the standard classes and a few plug-in
// style declarations: it compiles or stops with one message, never crashes.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "ScriptEngine/Interpreter/VEXA.Script.Compiler.h"
#include "ScriptEngine/Interpreter/VEXA.Script.StdClasses.h"

using namespace VEXA::Script;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  const std::string Text(reinterpret_cast<const char*>(Data), Size);
  Compiler::TScriptCompiler C;
  StdClasses::DeclareStdClasses(C);
  C.AddFunction("procedure Print(const S: string);");
  C.AddVariable("X", "Double");
  C.AddType("DataAgg", "record DataID: string; FileSize: integer; end;");
  const bool Ok = C.Compile(Text);
  if (!Ok && C.Messages().size() != 1) std::abort();
  if (Ok) C.TakeProgram();
  return 0;
}
