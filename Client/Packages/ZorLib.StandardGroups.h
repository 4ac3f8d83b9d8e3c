#pragma once
// The standard groups the package offers to the host: the main menu's library groups (under which
// the code-table managers sit), the main toolbar's groups and the central form's tab groups; and
// the package-wide configuration defaults.

namespace ZorLib::StandardGroups {

// Group indexes. They are stored in users' toolbar and menu layouts: never change them.
inline constexpr const char* GroupManagement = "02404EFD12374314A9AECA80DC2EC0E5";
inline constexpr const char* GroupUtilities = "50C57FED1CCB4CDEBB209635961DB09E";
inline constexpr const char* GroupLibraries = "AC4348A5AFF644D9B21609400389D968";
inline constexpr const char* GroupLibrariesCommon = "EEDEF772670347769EB3786B896E16BA";
inline constexpr const char* GroupLibrariesClinical = "4483C0E00578465B96D59ACF0699F92C";
inline constexpr const char* GroupLibrariesScheduling = "93A24E04FA55427590AE4490F2D2637D";
inline constexpr const char* GroupLibrariesBilling = "0244BD1C8E3C46A0A0C60BC4A1F53C8C";
inline constexpr const char* GroupToolbarMain = "8C678AC008A54D1FAC30022452428558";
inline constexpr const char* GroupToolbarMainMenu = "2CD71095A76A4FB69DE72AF48C05C40A";
inline constexpr const char* GroupToolbarMainMenuFile = "7FFBC779D6C146129F9F03C566C8D0C6";
inline constexpr const char* GroupToolbarMainMenuHelp = "A816E665A60643C8B16FE4B2C16F17A6";
inline constexpr const char* GroupToolbarMainMenuWindow = "E77A4C4BC355457E8DF835BE73031B09";
inline constexpr const char* GroupTabBilling = "0871523A27204A32822F2C80FB2DB5C5";
inline constexpr const char* GroupTabFamily = "8E554D3AB0004CA2A291C2594A1C42B2";
inline constexpr const char* GroupTabAppointments = "DA524FAB2CB441D59372197EC35F2E44";
inline constexpr const char* GroupTabChart = "37E8CA6E05484EF59D00993D59BB4F74";
inline constexpr const char* GroupTabAlerts = "FB45ECF5A061458E9702BB8A0906227E";
inline constexpr const char* GroupTabPatientPortal = "2831AEAFD5C44D9F85944720365AE421";

// Registers with ZorLib::PlugIn::PlugIn(). Called once by the module initialiser.
void Register();

}  // namespace ZorLib::StandardGroups
