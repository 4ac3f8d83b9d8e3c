/*
 * Registers the package's standard groups and one configuration default with the shared plug-in
 * helper. MakeGroup turns an index and title pair, plus an optional list of sub-groups, into a
 * heap-allocated group tree that shares one item type. Register passes each top-level tree to the
 * helper through AddPlugInGroup, in three families: code-table groups, main-toolbar groups and
 * central tabs. Within each family and each sub-group list, OrderID counts up in steps of 10 in
 * listed order. It then adds the UseChartNumber default under the Application section.
 */
#include "Client/Packages/ZorLib.StandardGroups.h"

#include "Client/Packages/ZorLib.PlugIn.h"
#include "Client/Packages/ZorLib.Resources.h"
#include "plugins/uVEXAPlugInIntf.h"

#include <initializer_list>

namespace ZorLib::StandardGroups {

using namespace uVEXAPlugInIntf;
namespace R = ZorLib::Resources;

namespace {

// Pairs a group's stored index with its display title. In this file both point to constants with
// static storage.
struct TGroupDef {
  const char* Index;
  const char* Title;
};

// A group with its sub-groups, ordered as listed (OrderID steps of 10 leave room in between).
TVEXAPlugInGroup* MakeGroup(const char* ItemTypeID, const TGroupDef& Def, int OrderID,
                            std::initializer_list<TGroupDef> SubGroups = {}) {
  // Each call allocates one group. A top-level group goes to AddPlugInGroup, and a sub-group goes
  // to its parent's SubGroups().Add.
  auto* Group = new TVEXAPlugInGroup();
  Group->ItemTypeID = ItemTypeID;
  Group->GroupIndex = Def.Index;
  Group->GroupTitle = Def.Title;
  Group->OrderID = OrderID;
  // SubOrder is increased before each recursive call, so sub-groups get 10, 20, 30 and so on. For
  // Libraries, Common gets 10 and Billing 40. Sub-groups take the parent's ItemTypeID and get no
  // sub-groups of their own.
  int SubOrder = 0;
  for (const TGroupDef& Sub : SubGroups) Group->SubGroups().Add(MakeGroup(ItemTypeID, Sub, SubOrder += 10));
  return Group;
}

}  // namespace

void Register() {
  auto& P = ZorLib::PlugIn::PlugIn();

  // Top-level code-table groups take OrderIDs 10, 20 and 30. Only Libraries carries sub-groups.
  P.AddPlugInGroup(MakeGroup(PlugInItemTypeCodeTables, {GroupManagement, R::_zor_mmgrp_N_Management}, 10));
  P.AddPlugInGroup(MakeGroup(PlugInItemTypeCodeTables, {GroupUtilities, R::_zor_mmgrp_N_Utilities}, 20));
  P.AddPlugInGroup(MakeGroup(PlugInItemTypeCodeTables, {GroupLibraries, R::_zor_mmgrp_N_Libraries}, 30,
                             {{GroupLibrariesCommon, R::_zor_mmgrp_N_Libraries_Common},
                              {GroupLibrariesClinical, R::_zor_mmgrp_N_Libraries_Clinical},
                              {GroupLibrariesScheduling, R::_zor_mmgrp_N_Libraries_Scheduling},
                              {GroupLibrariesBilling, R::_zor_mmgrp_N_Libraries_Billing}}));

  // The toolbar family restarts at 10. OrderIDs are compared only within one item type, so they
  // can repeat the code-table numbers.
  P.AddPlugInGroup(MakeGroup(PlugInItemTypeMainToolbar, {GroupToolbarMain, R::_zor_mmtbr_N_Main}, 10));
  P.AddPlugInGroup(MakeGroup(PlugInItemTypeMainToolbar, {GroupToolbarMainMenu, R::_zor_mmtbr_N_MainMenu}, 20,
                             {{GroupToolbarMainMenuFile, R::_zor_mmtbr_N_MainMenu_File},
                              {GroupToolbarMainMenuWindow, R::_zor_mmtbr_N_MainMenu_Window},
                              {GroupToolbarMainMenuHelp, R::_zor_mmtbr_N_MainMenu_Help}}));

  // Tabs use the same 10-step scheme, so Billing gets 10 and Patient Portal 60, in listed order.
  int TabOrder = 0;
  for (const TGroupDef& Tab : {TGroupDef{GroupTabBilling, R::_zor_grp_N_CentralTabs_Billing},
                               TGroupDef{GroupTabFamily, R::_zor_grp_N_CentralTabs_Family},
                               TGroupDef{GroupTabAppointments, R::_zor_grp_N_CentralTabs_Appointments},
                               TGroupDef{GroupTabChart, R::_zor_grp_N_CentralTabs_Chart},
                               TGroupDef{GroupTabAlerts, R::_zor_grp_N_CentralTabs_Alerts},
                               TGroupDef{GroupTabPatientPortal, R::_zor_grp_N_CentralTabs_PatientPortal}})
    P.AddPlugInGroup(MakeGroup(PlugInItemTypeCentralTabs, Tab, TabOrder += 10));

  // Whether patients are identified by their chart number rather than their patient ID.
  P.AddConfigItem("Application", "UseChartNumber", false);
}

}  // namespace ZorLib::StandardGroups
