#pragma once
// Script plug-in (compile side): The RelayHealth ATS clearing house: eligibility and claim status requests. Declares the class TRelayHealthATSScriptPlugInExecute and
// the global variable RelayHealthATS of it; the methods run in the application server, so scripts that
// call them are checked here and fail with "External routine ... is not bound" if run here.

#include "ScriptEngine/VEXA.Script.Engine.h"

namespace RelayHealth::ATS::Script::PlugIn::Compile {

class TRelayHealthATSScriptPlugInCompile : public VEXA::Script::Engine::TVEXAScriptEnginePlugIn {
 public:
  using TVEXAScriptEnginePlugIn::TVEXAScriptEnginePlugIn;
  static VEXA::Script::Engine::TVEXAScriptEnginePlugInClass Class();
  static void DoCompile(VEXA::Script::Engine::TScriptRuntime& Script);
  static void DoCompileImport(VEXA::Script::Engine::TScriptCompiler& Compiler);
};

}  // namespace RelayHealth::ATS::Script::PlugIn::Compile
