/*
 * Registers the segment classes a 270 inquiry is parsed into, and scrubs personal data out of it.
 * DoScrubRecord takes one record at a time, picks its segment type and hands it to the static
 * Clean helpers, which overwrite fields with fixed placeholders. DoDefineParams declares the
 * ScrubProviderNames switch, and DoReadParamValues copies its value into the member of the same
 * name; until then the member keeps its default of true.
 */
#include "Shared/Main/ANSI.X12.v5010.t270.Eligibility.h"

#include "VEXAShared/RTL/SysUtils.h"
#include "VEXAShared/VEXA.Lib.h"

namespace ANSI::X12::v5010::t270::Eligibility {

using namespace Include::Segments;
using namespace Include::Shared;
using VEXA::FlatFile::Scrubber::TVEXAParamCollection;

void TANSIX12v5010_270::AddClassesToList(TANSIX12RecordClassList& List) {
  List.insert(List.end(),
              {TX12v5010IEA::Class(), TX12v5010GS::Class(),  TX12v5010GE::Class(),  TX12v5010ISA::Class(),
               TX12v5010ST::Class(),  TX12v5010SE::Class(),  TX12v5010BHT::Class(), TX12v5010HL::Class(),
               TX12v5010NM1::Class(), TX12v5010REF::Class(), TX12v5010N3::Class(),  TX12v5010N4::Class(),
               TX12v5010PRV::Class(), TX12v5010TRN::Class(), TX12v5010INS::Class(), TX12v5010DTP::Class(),
               TX12v5010EQ::Class(),  TX12v5010AMT::Class(), TX12v5010III::Class(), TX12v5010DMG::Class()});
}

// Only the first, middle and last name elements change; the qualifier and identification elements
// keep their values.
void TANSIX12v5010t270EligibilityScrubber::CleanNM1(TX12v5010NM1* Seg, const std::string& First,
                                                    const std::string& Middle, const std::string& Last) {
  Seg->NameFirst()->SetAsString(First);
  Seg->NameMiddle()->SetAsString(Middle);
  Seg->NameLastOrOrganizationName()->SetAsString(Last);
}

void TANSIX12v5010t270EligibilityScrubber::CleanN3(TX12v5010N3* Seg) {
  Seg->AddressInformation1()->SetAsString("123 ANYWHERE ST");
  Seg->AddressInformation2()->SetAsString("");
}

void TANSIX12v5010t270EligibilityScrubber::CleanDMG(TX12v5010DMG* Seg) {
  // Converted with the platform's short date format, as the product does: 2 January only under
  // a month-first setting; a failing conversion propagates.
  Seg->DateTimePeriod()->SetAsDateTime(SysUtils::StrToDate("01/02/1980"));
}

void TANSIX12v5010t270EligibilityScrubber::DoScrubRecord(VEXA::FlatFile::TClaimRecord* Rec) {
  if (auto* NM1 = dynamic_cast<TX12v5010NM1*>(Rec)) {
    const std::string Qualifier = NM1->EntityIdentifierCode()->GetRawValue();
    // Billing provider names are replaced but control falls through; the subscriber test below
    // cannot match "85", so the outcome is the same as returning.
    if (ScrubProviderNames && Qualifier == ANSIX12v5010_270Consts::NM1::Qualifiers::BillingProvider)
      CleanNM1(NM1, "SOME", "M", "PROVIDER");
    // A "1P" provider is replaced under the same switch and returns at once.
    if (ScrubProviderNames && Qualifier == "1P") {
      CleanNM1(NM1, "SOME", "M", "PROVIDER");
      return;
    }
    // Subscriber names are replaced whether or not ScrubProviderNames is set; payer, receiver and
    // other qualifiers are left as they are.
    if (Qualifier == ANSIX12v5010_270Consts::NM1::Qualifiers::Subscriber)
      CleanNM1(NM1, "SOME", "M", "PATIENT");
  } else if (auto* N3 = dynamic_cast<TX12v5010N3*>(Rec)) {
    // Every N3 and DMG segment is scrubbed, whatever loop it belongs to.
    CleanN3(N3);
  } else if (auto* DMG = dynamic_cast<TX12v5010DMG*>(Rec)) {
    CleanDMG(DMG);
  }
}

void TANSIX12v5010t270EligibilityScrubber::DoDefineParams(TVEXAParamCollection& Params) {
  Params.Add(ANSIX12v5010_270ScrubberParams::ScrubProviderNames::Identifier,
             ANSIX12v5010_270ScrubberParams::ScrubProviderNames::Caption,
             VEXA::FlatFile::Scrubber::vptBoolean, VEXA::Lib::VEXALib::BoolToStr(true));
}

// Sets the switch that DoScrubRecord reads; DoDefineParams gives it the string form of true as its
// default.
void TANSIX12v5010t270EligibilityScrubber::DoReadParamValues(TVEXAParamCollection& Params) {
  ScrubProviderNames =
      Params.ParamByName(ANSIX12v5010_270ScrubberParams::ScrubProviderNames::Identifier)->AsBoolean();
}

}  // namespace ANSI::X12::v5010::t270::Eligibility
