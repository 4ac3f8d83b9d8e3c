#pragma once
// Script plug-in: the HL7 format identifier scripts file ORM orders under (ftHL7ORM = "HL7ORM").

#include "ScriptEngine/VEXA.Script.Engine.h"

namespace VEXA::HL7Consts::Script::PlugIn::Compile {

class TVEXAHL7ConstsScriptPlugInCompile : public VEXA::Script::Engine::TVEXAScriptEnginePlugIn {
 public:
  using TVEXAScriptEnginePlugIn::TVEXAScriptEnginePlugIn;
  static VEXA::Script::Engine::TVEXAScriptEnginePlugInClass Class();
  static void DoCompileImport(VEXA::Script::Engine::TScriptCompiler& Compiler);
};

}  // namespace VEXA::HL7Consts::Script::PlugIn::Compile
