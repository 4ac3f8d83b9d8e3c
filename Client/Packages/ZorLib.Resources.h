/*
 * Holds the display texts, as compile-time string constants, that StandardGroups::Register passes
 * as group titles. Those groups are the code-table groups of the main menu, the main toolbar's
 * groups and the central form's tabs. Each constant is only a title. The group's identity is the
 * separate index constant paired with it in ZorLib.StandardGroups.h, so a title can change without
 * touching stored layouts. The module tests expect exactly these texts, in the order Register
 * lists them.
 */
#pragma once
// Translatable texts of the package: the titles of the standard groups of the host's main menu,
// main toolbar and tab sets.

namespace ZorLib::Resources {

// The three top-level code-table titles come first, then the four Libraries sub-group titles,
// which are registered as children of Libraries.
inline constexpr const char* _zor_mmgrp_N_Management = "Management";
inline constexpr const char* _zor_mmgrp_N_Utilities = "Utilities";
inline constexpr const char* _zor_mmgrp_N_Libraries = "Libraries";
inline constexpr const char* _zor_mmgrp_N_Libraries_Common = "Common";
inline constexpr const char* _zor_mmgrp_N_Libraries_Clinical = "Clinical";
inline constexpr const char* _zor_mmgrp_N_Libraries_Scheduling = "Scheduling";
inline constexpr const char* _zor_mmgrp_N_Libraries_Billing = "Billing";
// Main-toolbar titles. The leading & stays part of the text, and the module test expects "&File",
// "&Window" and "&Help" exactly so.
inline constexpr const char* _zor_mmtbr_N_Main = "Main";
inline constexpr const char* _zor_mmtbr_N_MainMenu = "Main Menu";
inline constexpr const char* _zor_mmtbr_N_MainMenu_File = "&File";
inline constexpr const char* _zor_mmtbr_N_MainMenu_Help = "&Help";
inline constexpr const char* _zor_mmtbr_N_MainMenu_Window = "&Window";
// Central-form tab titles. "Billing" here names the Billing tab group, a different group from the
// Billing library sub-group that has the same text.
inline constexpr const char* _zor_grp_N_CentralTabs_Billing = "Billing";
inline constexpr const char* _zor_grp_N_CentralTabs_Family = "Family";
inline constexpr const char* _zor_grp_N_CentralTabs_Appointments = "Appointments";
inline constexpr const char* _zor_grp_N_CentralTabs_Chart = "Chart";
inline constexpr const char* _zor_grp_N_CentralTabs_Alerts = "Alerts";
inline constexpr const char* _zor_grp_N_CentralTabs_PatientPortal = "Patient Portal";
inline constexpr const char* _zor_grp_N_ChartTabs = "Documents";
inline constexpr const char* _zor_grp_N_ExploreEncTabs = "Encounters";
inline constexpr const char* _zor_grp_N_ExploreMedTabs = "Medication";
inline constexpr const char* _zor_grp_N_ExploreProbTabs = "Problems";
inline constexpr const char* _zor_grp_N_ExploreRefTabs = "Referrals";
inline constexpr const char* _zor_grp_N_ExploreVaccTabs = "Vaccinations";
inline constexpr const char* _zor_grp_N_ExploreAllergyTabs = "Allergies";
inline constexpr const char* _zor_grp_N_ExploreLabOrderTabs = "Lab Orders";
inline constexpr const char* _zor_grp_N_ExploreRadiologyOrderTabs = "Radiology Orders";
inline constexpr const char* _zor_grp_N_ExploreAmendmentTabs = "Amendments";

}  // namespace ZorLib::Resources
