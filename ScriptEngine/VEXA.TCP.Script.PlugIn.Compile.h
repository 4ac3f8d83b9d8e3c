#pragma once
// Script plug-in (compile side): A TCP connection: connect, write, read a number of bytes or up to a text. Declares the class TVEXATCPScriptPlugInExecute and
// the global variable TCP of it; the methods run in the application server, so scripts that
// call them are checked here and fail with "External routine ... is not bound" if run here.

#include "ScriptEngine/VEXA.Script.Engine.h"

namespace VEXA::TCP::Script::PlugIn::Compile {

class TVEXATCPScriptPlugInCompile : public VEXA::Script::Engine::TVEXAScriptEnginePlugIn {
 public:
  using TVEXAScriptEnginePlugIn::TVEXAScriptEnginePlugIn;
  static VEXA::Script::Engine::TVEXAScriptEnginePlugInClass Class();
  static void DoCompile(VEXA::Script::Engine::TScriptRuntime& Script);
  static void DoCompileImport(VEXA::Script::Engine::TScriptCompiler& Compiler);
};

}  // namespace VEXA::TCP::Script::PlugIn::Compile
