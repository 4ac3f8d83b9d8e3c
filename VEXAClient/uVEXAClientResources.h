#pragma once
// Translatable texts of the client framework.

namespace uVEXAClientResources {

inline constexpr const char* _sVEXALoginConfigNotFound = "Configuration profile %s was not found!";
inline constexpr const char* _sVEXAPermConfigureGroupsAndUsers = "Configure - Groups and Users";
inline constexpr const char* _sVEXALogoutConfirm = "Are you sure you want to log out?";

}  // namespace uVEXAClientResources
