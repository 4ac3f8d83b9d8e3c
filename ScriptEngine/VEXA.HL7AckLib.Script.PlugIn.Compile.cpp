/*
 * Gives scripts an HL7AckLib object for HL7 acknowledgements. DoCompile adds the global,
 * DoCompileImport declares three methods on the exec class, DoExecuteImport binds each to the
 * matching VEXA::HL7::Ack function, and DoBeforeExecute assigns the global an object of that
 * class. Each handler passes the message text from Args[0] straight through.
 */
#include "VEXA.HL7AckLib.Script.PlugIn.Compile.h"

#include "hl7/VEXA.HL7.Ack.h"

namespace VEXA::HL7AckLib::Script::PlugIn::Compile {

using namespace VEXA::Script::Engine;
using VEXA::Script::Exec::TNativeCall;

namespace {

// Shared by declaration, binding and assignment so the class name agrees in all three.
constexpr const char* ExecClass = "TVEXAHL7AckLibScriptPlugInExecute";

}  // namespace

TVEXAScriptEnginePlugInClass TVEXAHL7AckLibScriptPlugInCompile::Class() {
  return MakePlugInClass<TVEXAHL7AckLibScriptPlugInCompile>("TVEXAHL7AckLibScriptPlugInCompile");
}

void TVEXAHL7AckLibScriptPlugInCompile::DoCompile(TScriptRuntime& Script) {
  Script.AddRegisteredVariable("HL7AckLib", ExecClass);
}

void TVEXAHL7AckLibScriptPlugInCompile::DoCompileImport(TScriptCompiler& Compiler) {
  auto* C = AddExecClass(Compiler, "TVEXAHL7AckLibScriptPlugInCompile", ExecClass);
  if (!C) return;
  C->RegisterMethod("function GenerateAckMessage(const AMessage: string): string;");
  C->RegisterMethod("function IsAckMessage(const AMessage: string): boolean;");
  C->RegisterMethod("function AckMessageValue(const AMessage: string): boolean;");
}

void TVEXAHL7AckLibScriptPlugInCompile::DoExecuteImport(TScriptExec& Exec, TScriptExec&) {
  // GenerateAckMessage raises for text that is not an HL7 message: the script sees that exception.
  Exec.RegisterMethod(ExecClass, "GenerateAckMessage",
                      [](TNativeCall& C) { C.Result.S = VEXA::HL7::Ack::GenerateAckMessage(C.Args[0].S); });
  // Boolean results are returned as 1 or 0 in Result.I, the form script Boolean values take here.
  Exec.RegisterMethod(ExecClass, "IsAckMessage",
                      [](TNativeCall& C) { C.Result.I = VEXA::HL7::Ack::IsAckMessage(C.Args[0].S) ? 1 : 0; });
  Exec.RegisterMethod(ExecClass, "AckMessageValue",
                      [](TNativeCall& C) { C.Result.I = VEXA::HL7::Ack::AckMessageValue(C.Args[0].S) ? 1 : 0; });
}

// Gives HL7AckLib its object of the exec class, the object the handlers bound above are attached
// to.
void TVEXAHL7AckLibScriptPlugInCompile::DoBeforeExecute(TScriptRuntime& Script) {
  AssignExecObject(Script, "HL7AckLib", ExecClass);
}

}  // namespace VEXA::HL7AckLib::Script::PlugIn::Compile
