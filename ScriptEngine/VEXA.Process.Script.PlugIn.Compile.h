#pragma once
// Script plug-in: runs a program and waits for it (Processes.CreateProcessAndWait). The file name is the program
// itself, started without a shell; the result is its exit code, -1 when it could not be started.

#include "ScriptEngine/VEXA.Script.Engine.h"

namespace VEXA::Process::Script::PlugIn::Compile {

class TVEXAProcessScriptPlugInCompile : public VEXA::Script::Engine::TVEXAScriptEnginePlugIn {
 public:
  using TVEXAScriptEnginePlugIn::TVEXAScriptEnginePlugIn;
  static VEXA::Script::Engine::TVEXAScriptEnginePlugInClass Class();
  static void DoCompile(VEXA::Script::Engine::TScriptRuntime& Script);
  static void DoCompileImport(VEXA::Script::Engine::TScriptCompiler& Compiler);
  static void DoExecuteImport(VEXA::Script::Engine::TScriptExec& Exec,
                              VEXA::Script::Engine::TScriptExec& ClassImporter);
  void DoBeforeExecute(VEXA::Script::Engine::TScriptRuntime& Script) override;
};

}  // namespace VEXA::Process::Script::PlugIn::Compile
