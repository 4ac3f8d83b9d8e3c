/*
 * Supplies the ReplaceStr script function: the compile side declares its Pascal header and the
 * execute side binds it to ReplaceAll, which the unit parse engine also uses for StringReplace.
 */
#include "VEXA.StrUtils.Script.PlugIn.Compile.h"

namespace VEXA::StrUtils::Script::PlugIn::Compile {

using namespace VEXA::Script::Engine;
using VEXA::Script::Exec::TNativeCall;

std::string ReplaceAll(std::string_view Text, std::string_view FromText, std::string_view ToText) {
  if (FromText.empty()) return std::string(Text);
  std::string Out;
  size_t At = 0;
  // Each search resumes after the previous match, so matches never overlap and inserted text is
  // not searched again: replacing "aa" by "a" in "aaaa" gives "aa".
  for (size_t P = Text.find(FromText); P != std::string_view::npos; P = Text.find(FromText, At)) {
    Out.append(Text.substr(At, P - At));
    Out.append(ToText);
    At = P + FromText.size();
  }
  Out.append(Text.substr(At));
  return Out;
}

TVEXAScriptEnginePlugInClass TVEXAStrUtilsScriptPlugInCompile::Class() {
  return MakePlugInClass<TVEXAStrUtilsScriptPlugInCompile>("TVEXAStrUtilsScriptPlugInCompile");
}

void TVEXAStrUtilsScriptPlugInCompile::DoCompileImport(TScriptCompiler& Compiler) {
  Compiler.AddFunction("function ReplaceStr(const AText, AFromText, AToText: string): string;");
}

void TVEXAStrUtilsScriptPlugInCompile::DoExecuteImport(TScriptExec& Exec, TScriptExec&) {
  Exec.RegisterFunction("ReplaceStr", [](TNativeCall& C) {
    const std::string R = ReplaceAll(C.Args[0].S, C.Args[1].S, C.Args[2].S);
    // Results longer than 64 MiB (64 << 20 bytes) raise a script exception instead of being
    // returned.
    if (R.size() > (size_t(64) << 20)) throw SysUtils::Exception("Out of memory");
    C.Result.S = R;
  });
}

}  // namespace VEXA::StrUtils::Script::PlugIn::Compile
