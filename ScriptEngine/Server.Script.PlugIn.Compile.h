#pragma once
// Script plug-in (compile side): The application server's file processing: outgoing files to send and incoming files to process. Declares the class TServerScriptPlugInExecute and
// the global variable Server of it; the methods run in the application server, so scripts that
// call them are checked here and fail with "External routine ... is not bound" if run here.

#include "ScriptEngine/VEXA.Script.Engine.h"

namespace Server::Script::PlugIn::Compile {

class TServerScriptPlugInCompile : public VEXA::Script::Engine::TVEXAScriptEnginePlugIn {
 public:
  using TVEXAScriptEnginePlugIn::TVEXAScriptEnginePlugIn;
  static VEXA::Script::Engine::TVEXAScriptEnginePlugInClass Class();
  static void DoCompile(VEXA::Script::Engine::TScriptRuntime& Script);
  static void DoCompileImport(VEXA::Script::Engine::TScriptCompiler& Compiler);
};

}  // namespace Server::Script::PlugIn::Compile
