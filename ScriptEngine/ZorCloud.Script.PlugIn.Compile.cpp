/*
 * Declares the ZorCloud data service to scripts for compile-time checking. It adds two record
 * types, a global ZorCloud variable of class TZorCloudScriptPlugInExecute, and eleven method
 * headers of that class. The methods cover adding data, listing and stepping through aggregated
 * and delivered items, fetching by id, and setting up the connection host and port.
 */
#include "ZorCloud.Script.PlugIn.Compile.h"

namespace ZorCloud::Script::PlugIn::Compile {

using namespace VEXA::Script::Engine;
namespace {
// No plug-in declared the type DeliveredData returns, so no script calling it could compile: it is
// declared here with the layout of DataAgg, the record the delivered list walks as well.
constexpr const char* DeliveredLayout =
    "record DataID, PurposeID, FormatID, OriginalFilename: string; FileSize: integer; end;";
}  // namespace
TVEXAScriptEnginePlugInClass TZorCloudScriptPlugInCompile::Class() { return MakePlugInClass<TZorCloudScriptPlugInCompile>("TZorCloudScriptPlugInCompile"); }

void TZorCloudScriptPlugInCompile::DoCompile(TScriptRuntime& Script) { Script.AddRegisteredVariable("ZorCloud", "TZorCloudScriptPlugInExecute"); }

void TZorCloudScriptPlugInCompile::DoCompileImport(TScriptCompiler& Compiler) {
  // DataAgg and Delivered are added before the class, ahead of the method headers that return
  // them.
  Compiler.AddType("DataAgg", "record DataID, PurposeID, FormatID, OriginalFilename: string; FileSize: integer; end;");
  Compiler.AddType("Delivered", DeliveredLayout);
  auto* C = AddExecClass(Compiler, "TZorCloudScriptPlugInCompile", "TZorCloudScriptPlugInExecute");
  // When AddExecClass gives no class, the two types stay declared but no methods are.
  if (!C) return;
  C->RegisterMethod("procedure DataAggAdd(const ServiceID, PurposeID, DestinationID, FormatID, OriginalFileName, LocalFileName: string);");
  C->RegisterMethod("function DataAggData: DataAgg;");
  C->RegisterMethod("function DataAggEOF: boolean;");
  C->RegisterMethod("function DataAggGet(const DataID: string): string;");
  C->RegisterMethod("function DataAggList(const ServiceID, PurposeID: string): boolean;");
  C->RegisterMethod("procedure DataAggNext;");
  C->RegisterMethod("function DeliveredData: Delivered;");
  C->RegisterMethod("function DeliveredEOF: boolean;");
  C->RegisterMethod("function DeliveredList(const ServiceID, PurposeID: string): boolean;");
  C->RegisterMethod("procedure DeliveredNext;");
  C->RegisterMethod("procedure SetupComms(const Hostname: string; const Port: integer);");
}

}  // namespace ZorCloud::Script::PlugIn::Compile
