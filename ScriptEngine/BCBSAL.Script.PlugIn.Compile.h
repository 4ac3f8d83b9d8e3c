#pragma once
// Script plug-in (compile side): Real-time eligibility with BCBS of Alabama. Declares the class TBCBSALScriptPlugInExecute and
// the global variable BCBSALRealtime of it; the methods run in the application server, so scripts that
// call them are checked here and fail with "External routine ... is not bound" if run here.

#include "ScriptEngine/VEXA.Script.Engine.h"

namespace BCBSAL::Script::PlugIn::Compile {

class TBCBSALScriptPlugInCompile : public VEXA::Script::Engine::TVEXAScriptEnginePlugIn {
 public:
  using TVEXAScriptEnginePlugIn::TVEXAScriptEnginePlugIn;
  static VEXA::Script::Engine::TVEXAScriptEnginePlugInClass Class();
  static void DoCompile(VEXA::Script::Engine::TScriptRuntime& Script);
  static void DoCompileImport(VEXA::Script::Engine::TScriptCompiler& Compiler);
};

}  // namespace BCBSAL::Script::PlugIn::Compile
