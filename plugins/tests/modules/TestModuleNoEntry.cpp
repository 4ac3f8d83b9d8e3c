// A loadable module that lacks the plug-in entry point.

#include "plugins/tests/modules/TestModules.h"

extern "C" int TestModuleNoEntryAnswer() {
  return 42;
}
