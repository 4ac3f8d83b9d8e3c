// The module entry of ZORLIB.BPL: the one initialiser that runs the package's units' registrations
// in a fixed order, the one finaliser that undoes them in reverse, and the plug-in entry point.
// Nothing here relies on the order in which static constructors of different files run.

#include "Client/Packages/ZorLib.PlugIn.h"
#include "Client/Packages/ZorLib.StandardGroups.h"
#include "VEXAShared/VEXA.VersionLib.h"

#include <spdlog/spdlog.h>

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
    {"ZorLib.StandardGroups", ZorLib::StandardGroups::Register, nullptr},
};

}  // namespace

__attribute__((constructor)) static void ZorLibModuleInitialize() {
  for (const TUnitEntry& Unit : Units) {
    spdlog::trace("ZORLIB initialize {}", Unit.Name);
    Unit.Initialize();
  }
}

__attribute__((destructor)) static void ZorLibModuleFinalize() {
  for (size_t I = std::size(Units); I-- > 0;) {
    spdlog::trace("ZORLIB finalize {}", Units[I].Name);
    if (Units[I].Finalize) Units[I].Finalize();
  }
}

extern "C" uVEXAPlugInIntf::IVEXAPlugInIntf* GetVEXAPlugInInterface() {
  return &ZorLib::PlugIn::PlugIn();
}
