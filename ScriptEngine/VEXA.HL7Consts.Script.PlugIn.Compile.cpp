/*
 * Adds one string constant, ftHL7ORM, to the compiler, its value taken from the ORM format ID of
 * the shared HL7 constants; it declares no variable, class or handler.
 */
#include "VEXA.HL7Consts.Script.PlugIn.Compile.h"

#include "hl7/VEXA.HL7.Include.Shared.h"

namespace VEXA::HL7Consts::Script::PlugIn::Compile {

using namespace VEXA::Script::Engine;

TVEXAScriptEnginePlugInClass TVEXAHL7ConstsScriptPlugInCompile::Class() {
  return MakePlugInClass<TVEXAHL7ConstsScriptPlugInCompile>("TVEXAHL7ConstsScriptPlugInCompile");
}

void TVEXAHL7ConstsScriptPlugInCompile::DoCompileImport(TScriptCompiler& Compiler) {
  Compiler.AddConstant("ftHL7ORM", "string", VEXA::HL7::Include::Shared::HL7ConstsShared().ORM->FormatID);
}

}  // namespace VEXA::HL7Consts::Script::PlugIn::Compile
