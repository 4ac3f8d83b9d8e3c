#pragma once
// Translatable texts of the ledger maintenance: the failures it reports and the captions of its
// progress, so a translation has one place to go.

namespace uAccounting::Resources {

inline constexpr const char* SCantFindMatchingTransaction = "Can't find matching transaction";
inline constexpr const char* SInvalidTransactionType = "Invalid TransactionType!";
inline constexpr const char* SVisitIDNotFound = "VisitID not found: ";
inline constexpr const char* SCouldNotFindTransaction = "Could not find transaction!";
inline constexpr const char* SCouldNotFindPatient = "Could not find patient!";
inline constexpr const char* SUpdatingTransactions = "Updating Transactions...";
inline constexpr const char* SUpdatingPatientBalances = "Updating Patient Balances...";

}  // namespace uAccounting::Resources
