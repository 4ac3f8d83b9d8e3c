/*
 * Declares the FTP global and its exec class so scripts using FTP calls can be checked: DoCompile
 * adds the variable and DoCompileImport the eight method declarations; no handler is bound in this
 * file.
 */
#include "VEXA.FTP.Script.PlugIn.Compile.h"

namespace VEXA::FTP::Script::PlugIn::Compile {

using namespace VEXA::Script::Engine;

TVEXAScriptEnginePlugInClass TVEXAFTPScriptPlugInCompile::Class() { return MakePlugInClass<TVEXAFTPScriptPlugInCompile>("TVEXAFTPScriptPlugInCompile"); }

void TVEXAFTPScriptPlugInCompile::DoCompile(TScriptRuntime& Script) { Script.AddRegisteredVariable("FTP", "TVEXAFTPScriptPlugInExecute"); }

void TVEXAFTPScriptPlugInCompile::DoCompileImport(TScriptCompiler& Compiler) {
  auto* C = AddExecClass(Compiler, "TVEXAFTPScriptPlugInCompile", "TVEXAFTPScriptPlugInExecute");
  if (!C) return;
  C->RegisterMethod("function Connect(Addr, User, Pwd: string; Passive: boolean): boolean;");
  C->RegisterMethod("function Connected: boolean;");
  C->RegisterMethod("function Put(FileName: string): boolean;");
  C->RegisterMethod("function ChDir(Dir: string): boolean;");
  C->RegisterMethod("function Delete(FileName: string): boolean;");
  C->RegisterMethod("function Get(FileName, Dest: string): boolean;");
  // The TStringList parameter type resolves only because the standard classes are declared before
  // plug-in imports.
  C->RegisterMethod("function List(ADest: TStringList; ASpec: string): boolean;");
  C->RegisterMethod("procedure Disconnect;");
}

}  // namespace VEXA::FTP::Script::PlugIn::Compile
