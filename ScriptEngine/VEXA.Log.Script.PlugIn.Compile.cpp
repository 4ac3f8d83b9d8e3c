/*
 * Gives scripts a global Log object whose Information, Error and Warning procedures each add one
 * line, prefixed with the method name, to the running engine's log. Its script object carries a
 * pointer to that log: DoBeforeExecute creates a TLogObject holding the owner engine's log list,
 * and each bound method casts the call's Self back to TLogObject to reach it.
 */
#include "VEXA.Log.Script.PlugIn.Compile.h"

namespace VEXA::Log::Script::PlugIn::Compile {

using namespace VEXA::Script::Engine;
using VEXA::Script::Ast::TScriptObject;
using VEXA::Script::Exec::TNativeCall;

namespace {

// The script's Log object: writes to the log of the engine that runs the script.
struct TLogObject : TScriptObject {
  // Log is not owned; it points at the owning engine's log list, which must outlive the object.
  TLogObject(VEXA::Script::Ast::TClassInfo* C, Classes::TStringList* ALog) : TScriptObject(C), Log(ALog) {}
  Classes::TStringList* Log;
};

// The prefix is built once per method when it is bound and captured by value, so Log.Warning('disk
// low') adds "Warning: disk low".
void Bind(TScriptExec& Exec, const char* Method) {
  const std::string Prefix = std::string(Method) + ": ";
  Exec.RegisterMethod("TVEXALogScriptPlugInExecute", Method,
                      [Prefix](TNativeCall& C) { static_cast<TLogObject*>(C.Self)->Log->Add(Prefix + C.Args[0].S); });
}

}  // namespace

TVEXAScriptEnginePlugInClass TVEXALogScriptPlugInCompile::Class() {
  return MakePlugInClass<TVEXALogScriptPlugInCompile>("TVEXALogScriptPlugInCompile");
}

void TVEXALogScriptPlugInCompile::DoCompile(TScriptRuntime& Script) {
  Script.AddRegisteredVariable("Log", "TVEXALogScriptPlugInExecute");
}

void TVEXALogScriptPlugInCompile::DoCompileImport(TScriptCompiler& Compiler) {
  auto* C = AddExecClass(Compiler, "TVEXALogScriptPlugInCompile", "TVEXALogScriptPlugInExecute");
  if (!C) return;
  C->RegisterMethod("procedure Information(const Msg: string);");
  C->RegisterMethod("procedure Error(const Msg: string);");
  C->RegisterMethod("procedure Warning(const Msg: string);");
}

void TVEXALogScriptPlugInCompile::DoExecuteImport(TScriptExec& Exec, TScriptExec&) {
  Bind(Exec, "Information");
  Bind(Exec, "Error");
  Bind(Exec, "Warning");
}

void TVEXALogScriptPlugInCompile::DoBeforeExecute(TScriptRuntime& Script) {
  auto* Var = Script.Variable("Log");
  auto* Class = Script.Exec() ? Script.Exec()->Program().FindClass("TVEXALogScriptPlugInExecute") : nullptr;
  // A new object is made on every run, tied to this plug-in instance's owner; when the variable or
  // the class is missing, nothing is assigned.
  if (Var && Class) Var->O = std::make_shared<TLogObject>(Class, &Owner->Log());
}

}  // namespace VEXA::Log::Script::PlugIn::Compile
