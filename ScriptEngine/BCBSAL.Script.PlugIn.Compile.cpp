/*
 * Compile-side plug-in for BCBSAL real-time eligibility. DoCompile registers the global
 * BCBSALRealtime, and DoCompileImport declares a file type constant, the class
 * TBCBSALScriptPlugInExecute and its EligibilityRequest method, so that scripts calling that
 * method can be checked.
 */
#include "BCBSAL.Script.PlugIn.Compile.h"

namespace BCBSAL::Script::PlugIn::Compile {

using namespace VEXA::Script::Engine;

TVEXAScriptEnginePlugInClass TBCBSALScriptPlugInCompile::Class() { return MakePlugInClass<TBCBSALScriptPlugInCompile>("TBCBSALScriptPlugInCompile"); }

// The variable's type name is the same execute class name that DoCompileImport passes to
// AddExecClass.
void TBCBSALScriptPlugInCompile::DoCompile(TScriptRuntime& Script) { Script.AddRegisteredVariable("BCBSALRealtime", "TBCBSALScriptPlugInExecute"); }

void TBCBSALScriptPlugInCompile::DoCompileImport(TScriptCompiler& Compiler) {
  Compiler.AddConstant("ftBCBSALEligibilityResponse", "string", "BCBSALELIGRESP");
  auto* C = AddExecClass(Compiler, "TBCBSALScriptPlugInCompile", "TBCBSALScriptPlugInExecute");
  // When AddExecClass gives no class, the constant is still declared, but no method is registered.
  if (!C) return;
  C->RegisterMethod("procedure EligibilityRequest(const UserID: string; const RequestDataFilename: string; const ResponseDataFilename: string);");
}

}  // namespace BCBSAL::Script::PlugIn::Compile
