// zor patient show|find: one patient at a glance (name and number, age and sex, address and
// phones, the insurance in force on a date, the patient's and the family's balance rows), and the
// patient search by name, chart number or id.

#include "Commands.h"
#include "CmdPatient.h"
#include "HostSession.h"

#include "VEXAShared/RTL/DateUtils.h"
#include "VEXAShared/RTL/SysUtils.h"
#include "VEXAShared/VEXA.FormatSettings.h"
#include "domain/PatientLib.h"
#include "domain/PatientSummary.h"

#include <nlohmann/json.hpp>

#include <iostream>
#include <string>

namespace Commands {

namespace {

using VEXA::FormatSettings::VEXAFormatSettings;

// "mm/dd/yyyy" or "yyyy-mm-dd"; anything else (also an impossible day) is refused.
bool ParseDate(const std::string& Text, System::TDateTime& Value) {
  // Accepts exactly ten characters, in one of two fixed layouts.
  int Y = 0, M = 0, D = 0;
  // Reads Count characters starting at From as a decimal number. It fails if the range runs past
  // the end or meets a non-digit, so "03/1a/2024" fails at 'a'.
  auto Digits = [&Text](size_t From, size_t Count, int& Out) {
    if (From + Count > Text.size()) return false;
    Out = 0;
    for (size_t I = From; I < From + Count; ++I) {
      if (Text[I] < '0' || Text[I] > '9') return false;
      Out = Out * 10 + (Text[I] - '0');
    }
    return true;
  };
  bool Shape = false;
  // The layout is chosen by the separator positions. "03/15/2024" gives M=3, D=15, Y=2024, and
  // "2024-03-15" gives the same values. "3/15/2024" has nine characters and matches neither
  // layout.
  if (Text.size() == 10 && Text[2] == '/' && Text[5] == '/')
    Shape = Digits(0, 2, M) && Digits(3, 2, D) && Digits(6, 4, Y);
  else if (Text.size() == 10 && Text[4] == '-' && Text[7] == '-')
    Shape = Digits(0, 4, Y) && Digits(5, 2, M) && Digits(8, 2, D);
  // TryEncodeDate refuses a day that does not exist, such as "02/30/2024", even when the layout
  // matched.
  return Shape && DateUtils::TryEncodeDate(Y, M, D, Value);
}

std::string DateText(System::TDateTime Value) {
  // A zero date becomes an empty string rather than a formatted date.
  return Value == 0 ? std::string() : VEXAFormatSettings::FormatDate(Value);
}

nlohmann::json BalanceJson(const PatientSummary::TBalanceRow& Row) {
  // A patient with no stored balance row gets null in the JSON.
  if (!Row.Found) return nullptr;
  return {{"patientId", Row.PatientID},
          {"balance", Row.Balance.ToDouble()},
          {"balanceIns", Row.BalanceIns.ToDouble()},
          {"employerBalance", Row.EmployerBalance.ToDouble()}};
}

nlohmann::json SummaryJson(const PatientSummary::TPatientSummary& S, System::TDateTime When) {
  nlohmann::json Phones = nlohmann::json::array();
  for (const auto& P : S.Phones)
    Phones.push_back({{"type", P.PhoneType}, {"number", P.PhoneNumber}, {"extension", P.PhoneExtension}});
  nlohmann::json Coverage = nlohmann::json::array();
  for (const auto& C : S.Coverage)
    Coverage.push_back({{"order", C.OrderID},
                        {"insuranceId", C.InsuranceID},
                        {"insuranceName", C.InsuranceName},
                        {"claimIdNumber", C.ClaimIDNumber},
                        {"groupNumber", C.GroupNumber},
                        {"relationshipToInsured", C.RelationshipToInsuredText},
                        {"copay", C.Copay},
                        {"startDate", DateText(C.StartDate)},
                        {"endDate", C.EndDate == 0 ? nlohmann::json(nullptr) : nlohmann::json(DateText(C.EndDate))}});
  return {{"patientId", S.PatientID},
          {"name", S.Name},
          {"number", S.Number},
          {"ageAndSex", S.AgeAndSex},
          {"responsiblePatientId", S.ResponsiblePatientID},
          {"address", S.Address},
          {"phones", Phones},
          {"date", DateText(When)},
          {"insurance", Coverage},
          {"patientBalance", BalanceJson(S.PatientBalance)},
          {"familyBalance", BalanceJson(S.FamilyBalance)}};
}

std::string BalanceText(const PatientSummary::TBalanceRow& Row) {
  // Prints "none" when no row was found. Otherwise it prints the three currency amounts in a fixed
  // order.
  if (!Row.Found) return "none";
  return VEXAFormatSettings::FormatCurrency(Row.Balance) + " patient, " +
         VEXAFormatSettings::FormatCurrency(Row.BalanceIns) + " insurance, " +
         VEXAFormatSettings::FormatCurrency(Row.EmployerBalance) + " employer";
}

}  // namespace

// The text form of a summary; also used by the demo.
void PrintPatientSummary(std::ostream& Out, const PatientSummary::TPatientSummary& S, System::TDateTime When) {
  Out << S.Name << "  [" << S.Number << "]\n";
  Out << "  Age and sex: " << S.AgeAndSex << "\n";
  // The guarantor line appears only when a responsible patient ID is set (non-zero).
  if (S.ResponsiblePatientID != 0) Out << "  Guarantor: patient " << S.ResponsiblePatientID << "\n";
  Out << "  Address: " << (S.Address.empty() ? "none" : S.Address) << "\n";
  Out << "  Phones:";
  if (S.Phones.empty()) Out << " none";
  for (const auto& P : S.Phones) {
    Out << " " << P.PhoneType << " " << P.PhoneNumber;
    if (!P.PhoneExtension.empty()) Out << " x" << P.PhoneExtension;
    // A semicolon goes between phones but not after the last one. This is decided by comparing
    // element addresses with the vector's last element.
    if (&P != &S.Phones.back()) Out << ";";
  }
  Out << "\n  Insurance on " << DateText(When) << ":";
  // "none" appears only when there is no coverage. Otherwise each policy is printed on its own
  // indented line below.
  if (S.Coverage.empty()) Out << " none";
  Out << "\n";
  for (const auto& C : S.Coverage) {
    Out << "    " << C.OrderID << ". " << C.InsuranceName << " - claim ID " << C.ClaimIDNumber;
    if (!C.GroupNumber.empty()) Out << ", group " << C.GroupNumber;
    // An EndDate of 0 is shown as "open", meaning the coverage has no end.
    Out << ", " << C.RelationshipToInsuredText << ", copay " << C.Copay << " (" << DateText(C.StartDate) << " to "
        << (C.EndDate == 0 ? std::string("open") : DateText(C.EndDate)) << ")\n";
  }
  Out << "  Patient balance: " << BalanceText(S.PatientBalance) << "\n";
  // The family line is always printed, even when no family row was found.
  Out << "  Family balance (guarantor " << S.FamilyBalance.PatientID << "): " << BalanceText(S.FamilyBalance) << "\n";
}

void RegisterPatientCommand(CLI::App& App) {
  auto* Patient = App.add_subcommand("patient", "Look up patients: their names, ages, insurance and balances");
  Patient->require_subcommand(1);

  static HostSession::TSessionOptions ShowOptions;
  static int PatientID = 0;
  static std::string DateOption;
  static bool Json = false;
  auto* Show = Patient->add_subcommand(
      "show", "Show a patient: name and number, age and sex, address, phones, insurance in force, balances");
  Show->add_option("ID", PatientID, "Patient ID")->required();
  Show->add_option("--date", DateOption, "The date of the insurance in force and of the age (mm/dd/yyyy or "
                                         "yyyy-mm-dd; default today)");
  Show->add_flag("--json", Json, "Write the patient as one JSON object");
  HostSession::AddSessionOptions(*Show, ShowOptions);
  Show->callback([] {
    // Today is the default. A valid --date overwrites When.
    System::TDateTime When = DateUtils::Date();
    // The date is checked before the session opens, so a bad date fails without logging in.
    if (!DateOption.empty() && !ParseDate(DateOption, When))
      throw SysUtils::Exception("patient show: \"" + DateOption + "\" is not a date (use mm/dd/yyyy or yyyy-mm-dd)");
    auto Session = HostSession::OpenSession(ShowOptions, &std::cerr);
    datPatientData::TdatPatientData Data;
    PatientSummary::TPatientSummary Summary;
    // A false result from BuildPatientSummary is reported as an unknown patient ID.
    if (!PatientSummary::BuildPatientSummary(Data, PatientID, When, PatientLib::UseChartNumberSetting(), Summary))
      throw SysUtils::Exception("patient show: no patient has the ID " + std::to_string(PatientID));
    if (Json)
      std::cout << SummaryJson(Summary, When).dump(2) << "\n";
    else
      PrintPatientSummary(std::cout, Summary, When);
    Session->Close();
  });

  static HostSession::TSessionOptions FindOptions;
  static std::string Text;
  auto* Find = Patient->add_subcommand("find", "List the patients whose name contains TEXT, or whose chart "
                                               "number or ID is TEXT");
  Find->add_option("TEXT", Text, "Part of a first or last name, a chart number or a patient ID")->required();
  HostSession::AddSessionOptions(*Find, FindOptions);
  Find->callback([] {
    auto Session = HostSession::OpenSession(FindOptions, &std::cerr);
    const auto Matches = PatientSummary::FindPatients(Text);
    for (const auto& M : Matches)
      std::cout << M.PatientID << "\t" << (M.ChartNumber.empty() ? "-" : M.ChartNumber) << "\t" << M.Name << "\n";
    // Uses the singular "patient" only for exactly one match.
    std::cout << Matches.size() << (Matches.size() == 1 ? " patient" : " patients") << " found\n";
    Session->Close();
  });
}

}  // namespace Commands
