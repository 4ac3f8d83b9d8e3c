/*
 * Keeps the package's one plug-in helper in a function-local owner: PlugIn() makes it on the first
 * call, and FreePlugIn() destroys it.
 */
#include "Client/Packages/ZorLib.PlugIn.h"

#include <memory>

namespace ZorLib::PlugIn {

namespace {
std::unique_ptr<TPlugIn>& Instance() {
  static std::unique_ptr<TPlugIn> P;
  return P;
}
}  // namespace

TPlugIn& PlugIn() {
  if (!Instance()) Instance() = std::make_unique<TPlugIn>();
  return *Instance();
}

void FreePlugIn() {
  Instance().reset();
}

bool PlugInExists() {
  return Instance() != nullptr;
}

}  // namespace ZorLib::PlugIn
