/*
 * Declares, for the compiler only, an SFTP global and the class TVEXASFTPScriptPlugInExecute with
 * its connection, transfer, directory and listing methods. Scripts that use them therefore compile
 * and report errors here. No DoExecuteImport or DoBeforeExecute is defined, so the base class's
 * empty versions apply: no method is bound and the variable gets no object.
 */
#include "VEXA.SFTP.Script.PlugIn.Compile.h"

namespace VEXA::SFTP::Script::PlugIn::Compile {

using namespace VEXA::Script::Engine;

TVEXAScriptEnginePlugInClass TVEXASFTPScriptPlugInCompile::Class() { return MakePlugInClass<TVEXASFTPScriptPlugInCompile>("TVEXASFTPScriptPlugInCompile"); }

void TVEXASFTPScriptPlugInCompile::DoCompile(TScriptRuntime& Script) { Script.AddRegisteredVariable("SFTP", "TVEXASFTPScriptPlugInExecute"); }

void TVEXASFTPScriptPlugInCompile::DoCompileImport(TScriptCompiler& Compiler) {
  auto* C = AddExecClass(Compiler, "TVEXASFTPScriptPlugInCompile", "TVEXASFTPScriptPlugInExecute");
  // AddExecClass returns nullptr when the script's TObject is missing, having already marked the
  // import failed, so no method is declared.
  if (!C) return;
  C->RegisterMethod("function Connect(Addr, User, Pwd: string; Passive: boolean): boolean;");
  C->RegisterMethod("function Connected: boolean;");
  C->RegisterMethod("function Put(FileName: string): boolean;");
  C->RegisterMethod("function ChDir(Dir: string; Relative: boolean): boolean;");
  C->RegisterMethod("function Delete(FileName: string): boolean;");
  C->RegisterMethod("function Get(FileName, Dest: string): boolean;");
  C->RegisterMethod("function List(ADest: TStringList; ASpec: string): boolean;");
  C->RegisterMethod("procedure Disconnect;");
  C->RegisterMethod("function ListDirectories(ADest: TStringList; ASpec: string): boolean;");
}

}  // namespace VEXA::SFTP::Script::PlugIn::Compile
