#pragma once
// Script plug-in: ReplaceStr(AText, AFromText, AToText), every occurrence, case-sensitive.

#include "ScriptEngine/VEXA.Script.Engine.h"

namespace VEXA::StrUtils::Script::PlugIn::Compile {

class TVEXAStrUtilsScriptPlugInCompile : public VEXA::Script::Engine::TVEXAScriptEnginePlugIn {
 public:
  using TVEXAScriptEnginePlugIn::TVEXAScriptEnginePlugIn;
  static VEXA::Script::Engine::TVEXAScriptEnginePlugInClass Class();
  static void DoCompileImport(VEXA::Script::Engine::TScriptCompiler& Compiler);
  static void DoExecuteImport(VEXA::Script::Engine::TScriptExec& Exec,
                              VEXA::Script::Engine::TScriptExec& ClassImporter);
};

// Every occurrence of FromText replaced, compared case-sensitively; an empty FromText changes nothing.
std::string ReplaceAll(std::string_view Text, std::string_view FromText, std::string_view ToText);

}  // namespace VEXA::StrUtils::Script::PlugIn::Compile
