#pragma once
// Script plug-in: files and folders for scripts (FileIO.FileList, FileIO.CopyFile, ...).
// FileSize is declared as a function returning Int64: declared as a procedure with a result, the
// declaration could not be imported and no EDI script would compile.

#include "ScriptEngine/VEXA.Script.Engine.h"

namespace VEXA::FileIO::Script::PlugIn::Compile {

class TVEXAFileIOScriptPlugInCompile : public VEXA::Script::Engine::TVEXAScriptEnginePlugIn {
 public:
  using TVEXAScriptEnginePlugIn::TVEXAScriptEnginePlugIn;
  static VEXA::Script::Engine::TVEXAScriptEnginePlugInClass Class();
  static void DoCompile(VEXA::Script::Engine::TScriptRuntime& Script);
  static void DoCompileImport(VEXA::Script::Engine::TScriptCompiler& Compiler);
  static void DoExecuteImport(VEXA::Script::Engine::TScriptExec& Exec,
                              VEXA::Script::Engine::TScriptExec& ClassImporter);
  void DoBeforeExecute(VEXA::Script::Engine::TScriptRuntime& Script) override;
};

}  // namespace VEXA::FileIO::Script::PlugIn::Compile
