#pragma once
// Script plug-in: SHA-256 digests as lower-case hexadecimal text, of a string, a stream or a file.

#include "ScriptEngine/VEXA.Script.Engine.h"

namespace VEXA::HashLib::Script::PlugIn::Compile {

class TVEXAHashLibScriptPlugInCompile : public VEXA::Script::Engine::TVEXAScriptEnginePlugIn {
 public:
  using TVEXAScriptEnginePlugIn::TVEXAScriptEnginePlugIn;
  static VEXA::Script::Engine::TVEXAScriptEnginePlugInClass Class();
  static void DoCompile(VEXA::Script::Engine::TScriptRuntime& Script);
  static void DoCompileImport(VEXA::Script::Engine::TScriptCompiler& Compiler);
  static void DoExecuteImport(VEXA::Script::Engine::TScriptExec& Exec,
                              VEXA::Script::Engine::TScriptExec& ClassImporter);
  void DoBeforeExecute(VEXA::Script::Engine::TScriptRuntime& Script) override;
};

}  // namespace VEXA::HashLib::Script::PlugIn::Compile
