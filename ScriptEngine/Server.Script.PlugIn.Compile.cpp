/*
 * Makes the server's file-handling calls known to the checker: DoCompile adds the global Server of
 * the exec class, and DoCompileImport declares that class with eleven methods for queuing and
 * processing files and for walking and marking outgoing files. No handler is bound in this file,
 * so the calls are declared only.
 */
#include "Server.Script.PlugIn.Compile.h"

namespace Server::Script::PlugIn::Compile {

using namespace VEXA::Script::Engine;

TVEXAScriptEnginePlugInClass TServerScriptPlugInCompile::Class() { return MakePlugInClass<TServerScriptPlugInCompile>("TServerScriptPlugInCompile"); }

void TServerScriptPlugInCompile::DoCompile(TScriptRuntime& Script) { Script.AddRegisteredVariable("Server", "TServerScriptPlugInExecute"); }

void TServerScriptPlugInCompile::DoCompileImport(TScriptCompiler& Compiler) {
  auto* C = AddExecClass(Compiler, "TServerScriptPlugInCompile", "TServerScriptPlugInExecute");
  // A null class from AddExecClass leaves every method undeclared.
  if (!C) return;
  C->RegisterMethod("procedure AddFileToProcess(const FileName, FormatID: string);");
  C->RegisterMethod("procedure ProcessFiles;");
  C->RegisterMethod("function CheckForOutgoing: boolean;");
  C->RegisterMethod("function OutgoingFileID: string;");
  C->RegisterMethod("function OutgoingFormatID: string;");
  C->RegisterMethod("function OutgoingFileName: string;");
  C->RegisterMethod("function OutgoingFileNext: boolean;");
  C->RegisterMethod("function LocalFileName: string;");
  C->RegisterMethod("procedure OutgoingFileProcessed;");
  C->RegisterMethod("procedure OutgoingFileSent;");
  C->RegisterMethod("procedure OutgoingFileDelivered(const EDIFileID: string);");
}

}  // namespace Server::Script::PlugIn::Compile
