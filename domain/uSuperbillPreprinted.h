#pragma once
// The preprinted superbill path: the reports service's SuperbillPreprinted call. The client sends a
// TSuperbillPreprintedOptions record; the server draws the superbills with the same generator and
// answers with the PDF itself (empty when no superbill matched), so nothing is left on a disk.
//
//   ReportsSvc.SuperbillPreprinted(Options: record) -> Result: PDF bytes

#include <string>

#include "domain/uSuperbillInclude.h"
#include "server/VEXA.RemoteService.h"
#include "server/VEXA.ServiceValue.h"

namespace uSuperbillPreprinted {

using uSuperbillInclude::TSuperbillPreprintedOptions;

// The record as it travels, field by field by name.
VEXA::ServiceValue::TValue OptionsToRecord(const TSuperbillPreprintedOptions& Options);
// Missing fields keep their defaults; a field of the wrong kind raises.
TSuperbillPreprintedOptions OptionsFromRecord(const VEXA::ServiceValue::TValue& Record);

// The client's call: the PDF of the superbills, or "" for an empty report.
std::string SuperbillPreprinted(VEXA::RemoteService::TServiceConnection& Connection,
                                const TSuperbillPreprintedOptions& Options);

// Adds ReportsSvc.SuperbillPreprinted to the application servers of this process.
void RegisterSuperbillReportService();
void UnregisterSuperbillReportService();

}  // namespace uSuperbillPreprinted
