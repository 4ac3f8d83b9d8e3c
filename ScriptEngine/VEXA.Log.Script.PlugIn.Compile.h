#pragma once
// Script plug-in: the script's log. Log.Information, Log.Warning and Log.Error add a line to the
// engine's log ("Information: text"), which the caller shows after the run.

#include "ScriptEngine/VEXA.Script.Engine.h"

namespace VEXA::Log::Script::PlugIn::Compile {

class TVEXALogScriptPlugInCompile : public VEXA::Script::Engine::TVEXAScriptEnginePlugIn {
 public:
  using TVEXAScriptEnginePlugIn::TVEXAScriptEnginePlugIn;
  static VEXA::Script::Engine::TVEXAScriptEnginePlugInClass Class();
  static void DoCompile(VEXA::Script::Engine::TScriptRuntime& Script);
  static void DoCompileImport(VEXA::Script::Engine::TScriptCompiler& Compiler);
  static void DoExecuteImport(VEXA::Script::Engine::TScriptExec& Exec,
                              VEXA::Script::Engine::TScriptExec& ClassImporter);
  void DoBeforeExecute(VEXA::Script::Engine::TScriptRuntime& Script) override;
};

}  // namespace VEXA::Log::Script::PlugIn::Compile
