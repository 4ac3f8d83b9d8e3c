/*
 * One process-wide plug-in class list, a function-local static made on first call and shared by
 * callers.
 */
#include "EDIClient.Script.Engine.Compile.h"

namespace EDIClient::Script::Engine::Compile {

VEXA::Script::Engine::TVEXAScriptEnginePlugInClassList& CompilePlugInClassList() {
  static VEXA::Script::Engine::TVEXAScriptEnginePlugInClassList List;
  return List;
}

}  // namespace EDIClient::Script::Engine::Compile
