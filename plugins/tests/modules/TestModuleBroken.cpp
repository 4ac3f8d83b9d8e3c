// A module that cannot be loaded: it needs a symbol that no library of the process defines.

#include "plugins/tests/modules/TestModules.h"
#include "plugins/uVEXAPlugInIntf.h"

extern "C" int VEXATestSymbolThatDoesNotExist();

extern "C" uVEXAPlugInIntf::IVEXAPlugInIntf* GetVEXAPlugInInterface() {
  return VEXATestSymbolThatDoesNotExist() ? nullptr : nullptr;
}
