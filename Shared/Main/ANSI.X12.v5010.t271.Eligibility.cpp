/*
 * Registers the segment classes a 271 response is parsed into, and scrubs it: DoScrubRecord passes
 * each NM1 segment to CleanNM1 and each N3 to CleanN3, and leaves every other segment untouched;
 * the scrubber has no parameters.
 */
#include "Shared/Main/ANSI.X12.v5010.t271.Eligibility.h"

namespace ANSI::X12::v5010::t271::Eligibility {

using namespace Include::Segments;
using namespace Include::Shared;

// Appends to the list; the AAA, PER, EB, HSD, MSG and LS/LE segments are accepted here but not by
// the 270.
void TANSIX12v5010_271::AddClassesToList(TANSIX12RecordClassList& List) {
  List.insert(List.end(),
              {TX12v5010ISA::Class(), TX12v5010IEA::Class(), TX12v5010GS::Class(),  TX12v5010GE::Class(),
               TX12v5010ST::Class(),  TX12v5010SE::Class(),  TX12v5010BHT::Class(), TX12v5010HL::Class(),
               TX12v5010AAA::Class(), TX12v5010NM1::Class(), TX12v5010REF::Class(), TX12v5010PER::Class(),
               TX12v5010TRN::Class(), TX12v5010N3::Class(),  TX12v5010N4::Class(),  TX12v5010DMG::Class(),
               TX12v5010INS::Class(), TX12v5010DTP::Class(), TX12v5010EB::Class(),  TX12v5010HSD::Class(),
               TX12v5010MSG::Class(), TX12v5010III::Class(), TX12v5010LS::Class(),  TX12v5010PRV::Class(),
               TX12v5010LE::Class()});
}

void TANSIX12v5010t271EligibilityScrubber::CleanNM1(TX12v5010NM1* Seg, const std::string& First,
                                                    const std::string& Middle, const std::string& Last) {
  Seg->NameFirst()->SetAsString(First);
  Seg->NameMiddle()->SetAsString(Middle);
  Seg->NameLastOrOrganizationName()->SetAsString(Last);
}

// Both address lines are set to "Test", so an address with one line gains a second.
void TANSIX12v5010t271EligibilityScrubber::CleanN3(TX12v5010N3* Seg) {
  Seg->AddressInformation1()->SetAsString("Test");
  Seg->AddressInformation2()->SetAsString("Test");
}

void TANSIX12v5010t271EligibilityScrubber::DoScrubRecord(VEXA::FlatFile::TClaimRecord* Rec) {
  // No qualifier is checked: payer, provider and subscriber names alike become Test T Patient.
  if (auto* NM1 = dynamic_cast<TX12v5010NM1*>(Rec))
    CleanNM1(NM1, "Test", "T", "Patient");
  else if (auto* N3 = dynamic_cast<TX12v5010N3*>(Rec))
    CleanN3(N3);
}

}  // namespace ANSI::X12::v5010::t271::Eligibility
