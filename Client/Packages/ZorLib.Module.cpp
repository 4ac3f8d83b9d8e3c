// The module entry of ZORLIB.BPL: the one initialiser that runs the package's units' registrations
// in a fixed order, the one finaliser that undoes them in reverse, and the plug-in entry point.
// Nothing here relies on the order in which static constructors of different files run.
//
// The finaliser runs when the host unloads the package. A module still loaded when the process
// exits is finalised by the loader only after every exit handler has run: the static objects of
// the module and of the host (among them the trace sink) are destroyed by then, so the units are
// not finalised at that point; their registrations end with the process.

#include "Client/Packages/ZorLib.PlugIn.h"
#include "Client/Packages/ZorLib.StandardGroups.h"
#include "EDIViewer/ANSI.X12.v5010.EDIViewer.Formats.ZorLib.h"
#include "EDIViewer/BCBSAL.EDIViewer.Formats.h"
#include "VEXAShared/VEXA.ConstHelper.h"
#include "VEXAShared/VEXA.VersionLib.h"
#include "hl7/VEXA.HL7.EDIViewer.Formats.h"
#include "hl7/VEXA.HL7.Include.Shared.h"
#include "mailmerge/uMailMergeCriteria.h"
#include "mailmerge/uMailMergeValColls.h"

#include <spdlog/spdlog.h>

#include <cstdlib>

VEXA_DECLARE_MODULE_VERSION();

namespace {

struct TUnitEntry {
  const char* Name;
  void (*Initialize)();
  void (*Finalize)();  // nullptr when the unit has nothing to undo
};

// Units in initialisation order. ZorLib.PlugIn comes first: every later unit registers with it, and
// its finalisation (last) frees what they registered.
constexpr TUnitEntry Units[] = {
    {"ZorLib.PlugIn", [] { ZorLib::PlugIn::PlugIn(); }, ZorLib::PlugIn::FreePlugIn},
    // The common code lists (sex, race, ethnicity, relationship) exist before any screen asks.
    {"VEXA.ConstHelper", VEXA::ConstHelper::Initialization, VEXA::ConstHelper::Finalization},
    {"ZorLib.StandardGroups", ZorLib::StandardGroups::Register, nullptr},
    // The EDI viewer formats: detection takes the first that accepts the data, so this order is
    // the order of the viewer's format list.
    {"ANSI.X12.v5010.EDIViewer.Formats.ZorLib", ANSI::X12::v5010::EDIViewer::Formats::ZorLib::Register,
     ANSI::X12::v5010::EDIViewer::Formats::ZorLib::Unregister},
    {"BCBSAL.EDIViewer.Formats", BCBSAL::EDIViewer::Formats::Register,
     BCBSAL::EDIViewer::Formats::Unregister},
    {"VEXA.HL7.EDIViewer.Formats", VEXA::HL7::EDIViewer::Formats::Register,
     VEXA::HL7::EDIViewer::Formats::Unregister},
    // The HL7 vocabulary's singletons are made on first use; unloading the package frees them.
    {"VEXA.HL7.Include.Shared", [] {}, VEXA::HL7::Include::Shared::Finalization},
    // Mail merge: the merge types and value collections, then the criteria pages that feed them.
    {"uMailMergeValColls", [] { uMailMergeValColls::Register(ZorLib::PlugIn::PlugIn()); },
     uMailMergeValColls::Unregister},
    {"uMailMergeCriteria", [] { uMailMergeCriteria::Register(ZorLib::PlugIn::PlugIn()); }, nullptr},
};

bool& ProcessExiting() {
  static bool Exiting = false;
  return Exiting;
}

// Registered by the module itself: runs among the exit handlers (so before the loader's late
// finalisation), or after the finaliser when the package is unloaded, when it no longer matters.
void MarkProcessExiting() {
  ProcessExiting() = true;
}

}  // namespace

__attribute__((constructor)) static void ZorLibModuleInitialize() {
  ProcessExiting() = false;
  std::atexit(MarkProcessExiting);
  for (const TUnitEntry& Unit : Units) {
    spdlog::trace("ZORLIB initialize {}", Unit.Name);
    Unit.Initialize();
  }
}

__attribute__((destructor)) static void ZorLibModuleFinalize() {
  if (ProcessExiting()) return;
  for (size_t I = std::size(Units); I-- > 0;) {
    spdlog::trace("ZORLIB finalize {}", Units[I].Name);
    if (Units[I].Finalize) Units[I].Finalize();
  }
}

extern "C" uVEXAPlugInIntf::IVEXAPlugInIntf* GetVEXAPlugInInterface() {
  return &ZorLib::PlugIn::PlugIn();
}
