#pragma once
// Script plug-in (compile side): File transfer over SFTP: the FTP methods, a relative ChDir and a directory listing. Declares the class TVEXASFTPScriptPlugInExecute and
// the global variable SFTP of it; the methods run in the application server, so scripts that
// call them are checked here and fail with "External routine ... is not bound" if run here.

#include "ScriptEngine/VEXA.Script.Engine.h"

namespace VEXA::SFTP::Script::PlugIn::Compile {

class TVEXASFTPScriptPlugInCompile : public VEXA::Script::Engine::TVEXAScriptEnginePlugIn {
 public:
  using TVEXAScriptEnginePlugIn::TVEXAScriptEnginePlugIn;
  static VEXA::Script::Engine::TVEXAScriptEnginePlugInClass Class();
  static void DoCompile(VEXA::Script::Engine::TScriptRuntime& Script);
  static void DoCompileImport(VEXA::Script::Engine::TScriptCompiler& Compiler);
};

}  // namespace VEXA::SFTP::Script::PlugIn::Compile
