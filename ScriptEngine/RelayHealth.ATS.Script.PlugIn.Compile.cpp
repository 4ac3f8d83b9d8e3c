/*
 * Compile-side plug-in for RelayHealth ATS eligibility and claim status requests: DoCompile adds
 * the global RelayHealthATS of the exec class, and DoCompileImport declares that class and its two
 * request methods. Nothing in this file binds a handler for them.
 */
#include "RelayHealth.ATS.Script.PlugIn.Compile.h"

namespace RelayHealth::ATS::Script::PlugIn::Compile {

using namespace VEXA::Script::Engine;

TVEXAScriptEnginePlugInClass TRelayHealthATSScriptPlugInCompile::Class() { return MakePlugInClass<TRelayHealthATSScriptPlugInCompile>("TRelayHealthATSScriptPlugInCompile"); }

void TRelayHealthATSScriptPlugInCompile::DoCompile(TScriptRuntime& Script) { Script.AddRegisteredVariable("RelayHealthATS", "TRelayHealthATSScriptPlugInExecute"); }

void TRelayHealthATSScriptPlugInCompile::DoCompileImport(TScriptCompiler& Compiler) {
  auto* C = AddExecClass(Compiler, "TRelayHealthATSScriptPlugInCompile", "TRelayHealthATSScriptPlugInExecute");
  // When AddExecClass returns null, no method is declared.
  if (!C) return;
  C->RegisterMethod("procedure EligibilityRequest(const UserID, Password, SubmitterID, RequestDataFilename, ResponseDataFilename: string);");
  C->RegisterMethod("procedure ClaimStatusRequest(const UserID, Password, SubmitterID, RequestDataFilename, ResponseDataFilename: string);");
}

}  // namespace RelayHealth::ATS::Script::PlugIn::Compile
