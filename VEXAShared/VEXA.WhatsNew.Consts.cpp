/*
 * Fills the release-notes code tables: each entry ties the one-letter code written in the file to
 * a caption and an enum value, and the group creates both tables as its children.
 */
#include "VEXAShared/VEXA.WhatsNew.Consts.h"

namespace VEXA::WhatsNew::Consts {

using namespace VEXA::WhatsNew::PersistentObjects;

// Codes are unique only within one table: "N" means New here and Normal among the priorities.
void TVEXAWhatsNewChangeTypes::DoInit() {
  Unknown = Add("U", Resources::_sWhatsNewUnknown, wnctUnknown);
  Fixed = Add("F", Resources::_sWhatsNewFixed, wnctFix);
  Improved = Add("I", Resources::_sWhatsNewImproved, wnctImproved);
  New = Add("N", Resources::_sWhatsNewNew, wnctNew);
}

void TVEXAWhatsNewPriorities::DoInit() {
  Normal = Add("N", Resources::_sWhatsNewNormal, wnprNormal);
  High = Add("H", Resources::_sWhatsNewHigh, wnprHigh);
}

void TVEXAWhatsNewConsts::DoInit() {
  ChangeTypes = VEXA::ConstHelper::TVEXAConstChild::Create<TVEXAWhatsNewChangeTypes>(this);
  Priorities = VEXA::ConstHelper::TVEXAConstChild::Create<TVEXAWhatsNewPriorities>(this);
}

TVEXAWhatsNewConsts* VEXAWhatsNewConsts() {
  return VEXA::ConstHelper::TVEXAConstsFactory<TVEXAWhatsNewConsts>::Instance();
}

}  // namespace VEXA::WhatsNew::Consts
