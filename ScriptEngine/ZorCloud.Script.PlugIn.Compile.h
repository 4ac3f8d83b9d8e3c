#pragma once
// Script plug-in (compile side): The ZorCloud data aggregation service: files added, listed, fetched and delivered. Declares the class TZorCloudScriptPlugInExecute and
// the global variable ZorCloud of it; the methods run in the application server, so scripts that
// call them are checked here and fail with "External routine ... is not bound" if run here.

#include "ScriptEngine/VEXA.Script.Engine.h"

namespace ZorCloud::Script::PlugIn::Compile {

class TZorCloudScriptPlugInCompile : public VEXA::Script::Engine::TVEXAScriptEnginePlugIn {
 public:
  using TVEXAScriptEnginePlugIn::TVEXAScriptEnginePlugIn;
  static VEXA::Script::Engine::TVEXAScriptEnginePlugInClass Class();
  static void DoCompile(VEXA::Script::Engine::TScriptRuntime& Script);
  static void DoCompileImport(VEXA::Script::Engine::TScriptCompiler& Compiler);
};

}  // namespace ZorCloud::Script::PlugIn::Compile
