#pragma once
// Script plug-in: the X12 file type constants ftANSIX12270, ftANSIX12271 and ftANSIX12999.

#include "ScriptEngine/VEXA.Script.Engine.h"

namespace ANSI::CommonConsts::Script::PlugIn::Compile {

class TANSICommonConstsScriptPlugInCompile : public VEXA::Script::Engine::TVEXAScriptEnginePlugIn {
 public:
  using TVEXAScriptEnginePlugIn::TVEXAScriptEnginePlugIn;
  static VEXA::Script::Engine::TVEXAScriptEnginePlugInClass Class();
  static void DoCompileImport(VEXA::Script::Engine::TScriptCompiler& Compiler);
};

}  // namespace ANSI::CommonConsts::Script::PlugIn::Compile
