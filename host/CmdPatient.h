#pragma once
// The text form of "zor patient show", shared with the demo.

#include <iosfwd>

#include "VEXAShared/RTL/System.h"
#include "domain/PatientSummary.h"

namespace Commands {

void PrintPatientSummary(std::ostream& Out, const PatientSummary::TPatientSummary& S, System::TDateTime When);

}  // namespace Commands
