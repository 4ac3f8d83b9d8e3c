#pragma once
// Script plug-in: HL7 acknowledgements (HL7AckLib.GenerateAckMessage, IsAckMessage, AckMessageValue),
// bound to the HL7 models. An acknowledgement echoes the message's control ID (MSH-10) whole in
// MSA-2; AckMessageValue is true only for the accept codes AA and CA.

#include "ScriptEngine/VEXA.Script.Engine.h"

namespace VEXA::HL7AckLib::Script::PlugIn::Compile {

class TVEXAHL7AckLibScriptPlugInCompile : public VEXA::Script::Engine::TVEXAScriptEnginePlugIn {
 public:
  using TVEXAScriptEnginePlugIn::TVEXAScriptEnginePlugIn;
  static VEXA::Script::Engine::TVEXAScriptEnginePlugInClass Class();
  static void DoCompile(VEXA::Script::Engine::TScriptRuntime& Script);
  static void DoCompileImport(VEXA::Script::Engine::TScriptCompiler& Compiler);
  static void DoExecuteImport(VEXA::Script::Engine::TScriptExec& Exec,
                              VEXA::Script::Engine::TScriptExec& ClassImporter);
  void DoBeforeExecute(VEXA::Script::Engine::TScriptRuntime& Script) override;
};

}  // namespace VEXA::HL7AckLib::Script::PlugIn::Compile
