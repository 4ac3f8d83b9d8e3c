/*
 * Compile-time English strings for the plug-in framework: a toolbar item caption, plus the heading
 * and message shown when client plug-ins lack matching server plug-ins.
 */
#pragma once
// Translatable texts of the plug-in framework.

namespace uVEXAPlugInResources {

inline constexpr const char* _sVEXAPlugInItemLinkTBXConfigureList = "Configure List";
inline constexpr const char* _sVEXAPlugInCheckListMissingOnServer =
    "This client has one or more plug-ins loading that requires an equivalent plug-in that is missing on the "
    "server.";
inline constexpr const char* _sVEXAPlugInCheckListClientMissingServer =
    "Client plug-ins missing server plugins:";

}  // namespace uVEXAPlugInResources
