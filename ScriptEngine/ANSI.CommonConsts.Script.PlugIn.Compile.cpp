/*
 * Registers three X12 file type constants with the script compiler, each typed string, with its
 * value taken from ANSIX12CommonConsts.
 */
#include "ANSI.CommonConsts.Script.PlugIn.Compile.h"

#include "Shared/Main/ANSI.CommonConsts.h"

namespace ANSI::CommonConsts::Script::PlugIn::Compile {

using namespace VEXA::Script::Engine;

TVEXAScriptEnginePlugInClass TANSICommonConstsScriptPlugInCompile::Class() {
  return MakePlugInClass<TANSICommonConstsScriptPlugInCompile>("TANSICommonConstsScriptPlugInCompile");
}

void TANSICommonConstsScriptPlugInCompile::DoCompileImport(TScriptCompiler& Compiler) {
  // The script names end in 270, 271 and 999, while the values come from the constants named
  // 5010270, 5010271 and 5010999.
  Compiler.AddConstant("ftANSIX12270", "string", ANSIX12CommonConsts::ANSIX125010270);
  Compiler.AddConstant("ftANSIX12271", "string", ANSIX12CommonConsts::ANSIX125010271);
  Compiler.AddConstant("ftANSIX12999", "string", ANSIX12CommonConsts::ANSIX125010999);
}

}  // namespace ANSI::CommonConsts::Script::PlugIn::Compile
