// zor ledger update|delete, zor balance and zor aging: the ledger maintenance of a logged-in
// session (what patient, insurance and employer owe, claims, stored balances, aging buckets).

#include "CmdLedger.h"
#include "Commands.h"
#include "HostSession.h"

#include "VEXAShared/RTL/SysUtils.h"
#include "domain/uAccounting.h"
#include "domain/uAccountingInclude.h"
#include "server/uVEXADatabaseAbstractLayer.h"

#include <fmt/format.h>
#include <unistd.h>

#include <iostream>
#include <string>
#include <vector>

namespace CmdLedger {

using uVEXADatabaseAbstractLayer::TVEXAAbstractQuery;

std::function<void(const std::string&, int, int)> TerminalProgress(std::ostream& Err, bool IsTerminal) {
  if (!IsTerminal) return {};
  return [&Err](const std::string& Caption, int I, int N) {
    if (N < 2) return;
    constexpr int Width = 30;
    const int Filled = static_cast<int>(static_cast<long long>(I) * Width / N);
    Err << '\r' << Caption << " [" << std::string(size_t(Filled), '#') << std::string(size_t(Width - Filled), ' ')
        << "] " << I << '/' << N << std::flush;
    if (I == N) Err << '\n';
  };
}

std::vector<int32_t> PostingChargeIDs() {
  TVEXAAbstractQuery Q("qryLedgerAll");
  Q.SetSQLText("SELECT TransactionID FROM Trans WHERE " + uAccountingInclude::ChargeSQL(true, true, false) +
               " AND PostStatus = " +
               SysUtils::QuotedStr(uAccountingInclude::AccountingConsts()->PostStatuses->Posting->ID) +
               " ORDER BY TransactionID");
  Q.Open();
  std::vector<int32_t> IDs;
  for (; !Q.Eof(); Q.Next()) IDs.push_back(static_cast<int32_t>(Q.FieldByName("TransactionID")->AsInteger()));
  return IDs;
}

std::vector<int32_t> AllPatientIDs() {
  TVEXAAbstractQuery Q("qryLedgerPatients");
  Q.SetSQLText("SELECT PatientID FROM Patients ORDER BY PatientID");
  Q.Open();
  std::vector<int32_t> IDs;
  for (; !Q.Eof(); Q.Next()) IDs.push_back(static_cast<int32_t>(Q.FieldByName("PatientID")->AsInteger()));
  return IDs;
}

std::string Money(System::Currency Value) { return SysUtils::FormatCurr("$#,##0.00;($#,##0.00)", Value); }

std::string BalanceText(int32_t PatientID) {
  TVEXAAbstractQuery Q("qryLedgerBalance");
  Q.SetSQLText(
      "SELECT BalanceType, Balance, BalanceIns, EmployerBalance FROM BALANCE WHERE PatientID = :PatientID "
      "ORDER BY BalanceType DESC");
  Q.ParamByName("PatientID")->SetAsInteger(PatientID);
  Q.Open();
  std::string Out;
  for (; !Q.Eof(); Q.Next()) {
    const System::Currency Balance = Q.FieldByName("Balance")->AsCurrency();
    const System::Currency PatientPart = Q.FieldByName("BalanceIns")->AsCurrency();
    const System::Currency Employer = Q.FieldByName("EmployerBalance")->AsCurrency();
    Out += fmt::format("{} {}: balance {} (patient {}, insurance {}, employer {})\n",
                       Q.FieldByName("BalanceType")->AsString() == "P" ? "Patient" : "Family", PatientID,
                       Money(Balance), Money(PatientPart - Employer), Money(Balance - PatientPart), Money(Employer));
  }
  return Out;
}

std::string AgingTable(const uAccounting::TAging& A, bool Family) {
  const auto& P = Family ? A.Family : A.Patient;
  const auto& I = Family ? A.FamilyIns : A.PatientIns;
  const auto& E = Family ? A.FamilyEmp : A.PatientEmp;
  std::string Out = fmt::format("{:<10}", "");
  for (const char* Head : {"0-30", "31-60", "61-90", "91-120", "over 120", "total"}) Out += fmt::format("{:>13}", Head);
  Out += '\n';
  uAccounting::TAging::TBuckets Totals{};
  auto Row = [&](const char* Name, const uAccounting::TAging::TBuckets& B) {
    Out += fmt::format("{:<10}", Name);
    System::Currency Sum;
    for (size_t K = 0; K < B.size(); ++K) {
      Out += fmt::format("{:>13}", Money(B[K]));
      Sum += B[K];
      Totals[K] += B[K];
    }
    Out += fmt::format("{:>13}\n", Money(Sum));
  };
  Row("Patient", P);
  Row("Insurance", I);
  Row("Employer", E);
  Row("Total", Totals);
  return Out;
}

std::string AgingJson(const uAccounting::TAging& A, int32_t PatientID, bool Family) {
  auto Array = [](const uAccounting::TAging::TBuckets& B) {
    std::string Out = "[";
    for (size_t K = 0; K < B.size(); ++K) Out += (K ? "," : "") + B[K].ToString();
    return Out + "]";
  };
  return fmt::format(
      "{{\"patientId\":{},\"family\":{},\"buckets\":[\"0-30\",\"31-60\",\"61-90\",\"91-120\",\"over 120\"],"
      "\"patient\":{},\"insurance\":{},\"employer\":{}}}\n",
      PatientID, Family ? "true" : "false", Array(Family ? A.Family : A.Patient),
      Array(Family ? A.FamilyIns : A.PatientIns), Array(Family ? A.FamilyEmp : A.PatientEmp));
}

}  // namespace CmdLedger

namespace Commands {

void RegisterLedgerCommand(CLI::App& App) {
  static HostSession::TSessionOptions Options;
  static int32_t TransactionID = 0, PatientID = 0, DeleteID = 0;
  static bool All = false, Family = false, Json = false;
  const bool Terminal = ::isatty(2) != 0;

  auto* Ledger = App.add_subcommand("ledger", "Re-derive or delete ledger transactions");
  Ledger->require_subcommand(1);
  auto* Update = Ledger->add_subcommand(
      "update", "Recompute what patient, insurance and employer owe, with the claims and employer transactions");
  auto* T = Update->add_option("--transaction", TransactionID, "One transaction");
  auto* P = Update->add_option("--patient", PatientID, "Every posting visit and charge of a patient");
  auto* A = Update->add_flag("--all", All, "Every posting visit and charge, in one run");
  T->excludes(P)->excludes(A);
  P->excludes(A);
  HostSession::AddSessionOptions(*Update, Options);
  Update->callback([Terminal] {
    if (TransactionID == 0 && PatientID == 0 && !All)
      throw CLI::ValidationError("ledger update", "give --transaction ID, --patient ID or --all");
    auto Session = HostSession::OpenSession(Options, &std::cerr);
    uAccounting::TAccounting Accounting;
    Accounting.OnProgress = CmdLedger::TerminalProgress(std::cerr, Terminal);
    if (TransactionID != 0) {
      Accounting.UpdateSingleTransaction(TransactionID);
      std::cout << "Updated transaction " << TransactionID << "\n";
    } else if (PatientID != 0) {
      Accounting.UpdateAllPatientTransactions(PatientID);
      std::cout << "Updated the transactions of patient " << PatientID << "\n";
    } else {
      std::vector<uAccounting::TUpdateTransaction> List;
      for (int32_t ID : CmdLedger::PostingChargeIDs()) List.push_back({ID});
      Accounting.UpdateTransactions(List);
      std::cout << "Updated " << List.size() << " transactions\n";
    }
    Session->Close();
  });

  auto* Delete = Ledger->add_subcommand(
      "delete", "Delete a transaction with its lines; a visit's payments are kept unlinked, its claims removed");
  Delete->add_option("ID", DeleteID, "The transaction")->required();
  HostSession::AddSessionOptions(*Delete, Options);
  Delete->callback([] {
    auto Session = HostSession::OpenSession(Options, &std::cerr);
    uAccounting::RemoveTransactionSQL(DeleteID);
    std::cout << "Deleted transaction " << DeleteID << "\n";
    Session->Close();
  });

  static HostSession::TSessionOptions BalanceOptions;
  static int32_t BalancePatient = 0;
  static bool BalanceAll = false;
  auto* Balance = App.add_subcommand("balance", "Recompute the stored patient and family balances");
  auto* BP = Balance->add_option("--patient", BalancePatient, "One patient (and its family row), shown afterwards");
  Balance->add_flag("--all", BalanceAll, "Every patient (the default)")->excludes(BP);
  HostSession::AddSessionOptions(*Balance, BalanceOptions);
  Balance->callback([Terminal] {
    auto Session = HostSession::OpenSession(BalanceOptions, &std::cerr);
    uAccounting::TAccounting Accounting;
    Accounting.OnProgress = CmdLedger::TerminalProgress(std::cerr, Terminal);
    if (BalancePatient != 0) {
      Accounting.UpdateSinglePatientBalance(BalancePatient);
      std::cout << CmdLedger::BalanceText(BalancePatient);
    } else {
      std::vector<uAccounting::TUpdatePatientBalance> List;
      for (int32_t ID : CmdLedger::AllPatientIDs()) List.push_back({ID});
      Accounting.UpdatePatientBalances(List);
      std::cout << "Updated the balances of " << List.size() << " patients\n";
    }
    Session->Close();
  });

  static HostSession::TSessionOptions AgingOptions;
  static int32_t AgingPatient = 0;
  auto* Aging = App.add_subcommand("aging", "Open amounts of a patient (or its family) in five age buckets");
  Aging->add_option("--patient", AgingPatient, "The patient")->required();
  Aging->add_flag("--family", Family, "The whole family of the patient's responsible patient");
  Aging->add_flag("--json", Json, "One JSON object instead of a table");
  HostSession::AddSessionOptions(*Aging, AgingOptions);
  Aging->callback([] {
    auto Session = HostSession::OpenSession(AgingOptions, &std::cerr);
    uAccounting::TAging A;
    A.GetAging(AgingPatient, -1, Family);
    std::cout << (Json ? CmdLedger::AgingJson(A, AgingPatient, Family) : CmdLedger::AgingTable(A, Family));
    Session->Close();
  });
}

}  // namespace Commands
