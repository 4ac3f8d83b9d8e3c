#pragma once
// The EDI client's compile engine: the script editors of the EDI client compile scripts against
// the declarations of the plug-in classes registered in CompilePlugInClassList.

#include "ScriptEngine/VEXA.Script.Engine.h"

namespace EDIClient::Script::Engine::Compile {

// The process-wide list, created on first use; filled at initialisation by
// EDIClient.Script.PlugIn.Compile.Register.Main.
VEXA::Script::Engine::TVEXAScriptEnginePlugInClassList& CompilePlugInClassList();

class TEDIClientScriptEngineCompile : public VEXA::Script::Engine::TVEXAScriptEngine {
 public:
  void FillPlugInClassList(VEXA::Script::Engine::TVEXAScriptEnginePlugInClassList& List) override {
    List.CopyFrom(CompilePlugInClassList());
  }
};

}  // namespace EDIClient::Script::Engine::Compile
