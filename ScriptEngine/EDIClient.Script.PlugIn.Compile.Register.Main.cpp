/*
 * Fills the shared compile plug-in class list with the EDI client's fifteen compile plug-ins, and
 * empties it again on shutdown. Initialization adds one class descriptor per plug-in in a fixed
 * order; Finalization clears the list. TEDIClientScriptEngineCompile copies this list in
 * FillPlugInClassList, so a fill made before Initialization gets an empty list, and one made after
 * Finalization gets no plug-ins.
 */
#include "EDIClient.Script.PlugIn.Compile.Register.Main.h"

#include "ANSI.CommonConsts.Script.PlugIn.Compile.h"
#include "BCBSAL.Script.PlugIn.Compile.h"
#include "EDIClient.Script.Engine.Compile.h"
#include "RelayHealth.ATS.Script.PlugIn.Compile.h"
#include "Server.Script.PlugIn.Compile.h"
#include "VEXA.FTP.Script.PlugIn.Compile.h"
#include "VEXA.FileIO.Script.PlugIn.Compile.h"
#include "VEXA.HL7AckLib.Script.PlugIn.Compile.h"
#include "VEXA.HL7Consts.Script.PlugIn.Compile.h"
#include "VEXA.HashLib.Script.PlugIn.Compile.h"
#include "VEXA.Log.Script.PlugIn.Compile.h"
#include "VEXA.Process.Script.PlugIn.Compile.h"
#include "VEXA.SFTP.Script.PlugIn.Compile.h"
#include "VEXA.StrUtils.Script.PlugIn.Compile.h"
#include "VEXA.TCP.Script.PlugIn.Compile.h"
#include "ZorCloud.Script.PlugIn.Compile.h"

namespace EDIClient::Script::PlugIn::Compile::Register::Main {

void Initialization() {
  // This is a reference, so the Adds below change the process-wide static itself rather than a
  // copy.
  auto& List = EDIClient::Script::Engine::Compile::CompilePlugInClassList();
  // The guard looks only at the count: any entry already present, even one added elsewhere, leaves
  // the list untouched, so repeated calls add no duplicates.
  if (List.Count() > 0) return;
  List.Add(::Server::Script::PlugIn::Compile::TServerScriptPlugInCompile::Class());
  List.Add(ANSI::CommonConsts::Script::PlugIn::Compile::TANSICommonConstsScriptPlugInCompile::Class());
  List.Add(BCBSAL::Script::PlugIn::Compile::TBCBSALScriptPlugInCompile::Class());
  List.Add(ZorCloud::Script::PlugIn::Compile::TZorCloudScriptPlugInCompile::Class());
  List.Add(RelayHealth::ATS::Script::PlugIn::Compile::TRelayHealthATSScriptPlugInCompile::Class());
  List.Add(VEXA::Log::Script::PlugIn::Compile::TVEXALogScriptPlugInCompile::Class());
  List.Add(VEXA::FTP::Script::PlugIn::Compile::TVEXAFTPScriptPlugInCompile::Class());
  List.Add(VEXA::FileIO::Script::PlugIn::Compile::TVEXAFileIOScriptPlugInCompile::Class());
  List.Add(VEXA::HL7AckLib::Script::PlugIn::Compile::TVEXAHL7AckLibScriptPlugInCompile::Class());
  List.Add(VEXA::HL7Consts::Script::PlugIn::Compile::TVEXAHL7ConstsScriptPlugInCompile::Class());
  List.Add(VEXA::HashLib::Script::PlugIn::Compile::TVEXAHashLibScriptPlugInCompile::Class());
  List.Add(VEXA::Process::Script::PlugIn::Compile::TVEXAProcessScriptPlugInCompile::Class());
  List.Add(VEXA::SFTP::Script::PlugIn::Compile::TVEXASFTPScriptPlugInCompile::Class());
  List.Add(VEXA::StrUtils::Script::PlugIn::Compile::TVEXAStrUtilsScriptPlugInCompile::Class());
  List.Add(VEXA::TCP::Script::PlugIn::Compile::TVEXATCPScriptPlugInCompile::Class());
}

// Clearing also reopens the guard in Initialization, so a later call fills the list again.
void Finalization() { EDIClient::Script::Engine::Compile::CompilePlugInClassList().Clear(); }

}  // namespace EDIClient::Script::PlugIn::Compile::Register::Main
