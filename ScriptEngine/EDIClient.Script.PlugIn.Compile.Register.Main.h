#pragma once
// Registers the EDI client's compile plug-ins in CompilePlugInClassList, in their fixed order.

namespace EDIClient::Script::PlugIn::Compile::Register::Main {

// Fills the list (once; a second call changes nothing).
void Initialization();
// Empties it.
void Finalization();

}  // namespace EDIClient::Script::PlugIn::Compile::Register::Main
