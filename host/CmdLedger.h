#pragma once
// What the ledger subcommands and the demo's ledger step share: the progress bar, the work lists of
// a whole practice, and the balance and aging texts. Each runs on the logged-in session's query layer.

#include "domain/uAccounting.h"

#include <cstdint>
#include <functional>
#include <iosfwd>
#include <string>
#include <vector>

namespace CmdLedger {

// A progress bar redrawn on one line of Err for runs of two or more entries; nothing (an empty
// callback) when Err is not a terminal.
std::function<void(const std::string& Caption, int I, int N)> TerminalProgress(std::ostream& Err, bool IsTerminal);
// Every posting visit and charge, in key order.
std::vector<int32_t> PostingChargeIDs();
std::vector<int32_t> AllPatientIDs();
// The stored "P" and "F" rows of a patient, one line each.
std::string BalanceText(int32_t PatientID);
// The patient's (or the family's) buckets as a table with totals, or as one JSON object.
std::string AgingTable(const uAccounting::TAging& A, bool Family);
std::string AgingJson(const uAccounting::TAging& A, int32_t PatientID, bool Family);

}  // namespace CmdLedger
