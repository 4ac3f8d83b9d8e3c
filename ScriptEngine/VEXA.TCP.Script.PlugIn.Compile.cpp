/*
 * Registers, for compile-time checking only, a global TCP variable of class
 * TVEXATCPScriptPlugInExecute and the six method headers of that class.
 */
#include "VEXA.TCP.Script.PlugIn.Compile.h"

namespace VEXA::TCP::Script::PlugIn::Compile {

using namespace VEXA::Script::Engine;

TVEXAScriptEnginePlugInClass TVEXATCPScriptPlugInCompile::Class() { return MakePlugInClass<TVEXATCPScriptPlugInCompile>("TVEXATCPScriptPlugInCompile"); }

void TVEXATCPScriptPlugInCompile::DoCompile(TScriptRuntime& Script) { Script.AddRegisteredVariable("TCP", "TVEXATCPScriptPlugInExecute"); }

void TVEXATCPScriptPlugInCompile::DoCompileImport(TScriptCompiler& Compiler) {
  auto* C = AddExecClass(Compiler, "TVEXATCPScriptPlugInCompile", "TVEXATCPScriptPlugInExecute");
  // When AddExecClass gives no class, no methods are declared.
  if (!C) return;
  C->RegisterMethod("function Connect(const Addr: string; const Port: integer): boolean;");
  C->RegisterMethod("function Connected: boolean;");
  C->RegisterMethod("procedure Disconnect;");
  C->RegisterMethod("procedure Write(const SomeStr: string);");
  C->RegisterMethod("function Read(const ByteCount: integer): string;");
  C->RegisterMethod("function WaitFor(const AStr: string; AReadTimeout: integer): string;");
}

}  // namespace VEXA::TCP::Script::PlugIn::Compile
