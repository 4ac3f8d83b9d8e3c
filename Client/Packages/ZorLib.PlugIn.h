#pragma once
// The package's plug-in registry: the one helper every unit of ZORLIB.BPL registers its items,
// groups, permissions and configuration defaults with, and that the module's entry point returns.

#include "plugins/uVEXAPlugInClientHelper.h"

namespace ZorLib::PlugIn {

class TPlugIn : public uVEXAPlugInClientHelper::TVEXAPlugInClientHelper {};

// Created by the first call (the module initialiser makes that call before any unit registers).
TPlugIn& PlugIn();
// The module finaliser's last step. A later PlugIn() would create a fresh, empty helper.
void FreePlugIn();
bool PlugInExists();

}  // namespace ZorLib::PlugIn
