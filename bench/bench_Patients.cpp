// The "zor patient show" logic for 1,000 patients against the same statements run raw through the
// server's database layer, on the embedded SQLite database:
//   show    PatientSummary::BuildPatientSummary for every patient: TdatPatientData's lookups through
//           the query layer (in-process channel, service message, DATA stream, memory table);
//   raw     the same statements, in the same order and with the same parameters, executed by the
//           database layer directly (TDatabase::ExecuteLegacy), reading the same columns.
// The ratio show/raw is printed at the end (target: within 2x).
#include "domain/PatientSummary.h"
#include "bench/BenchServer.h"
#include "server/AppServer/Database/ZorServer.Database.h"
#include "server/uVEXADatabaseAbstractLayer.h"

#include "VEXAShared/RTL/DateUtils.h"
#include "bench/BenchRatio.h"

#include <benchmark/benchmark.h>

#include <cstdio>

using namespace uVEXADatabaseAbstractLayer;
namespace Db = ZorServer::Database;
using VEXA::ServiceValue::TNamedValue;
using VEXA::ServiceValue::TValue;

namespace {

// Patients 1 to 1000.
constexpr int PatientCount = 1000;

struct TBench {
  TBench() {
    // A fixed date, so birth dates and the summaries are the same on every run.
    Today = DateUtils::EncodeDate(2024, 5, 1);
    {
      auto L = Srv.Database->Acquire();
      L->Begin(true);
      auto Insert = [&](const char* Sql, std::vector<TNamedValue> Params) { Srv.Database->ExecuteLegacy(*L, Sql, Params); };
      // Three carriers are inserted; the policies below use carriers 1 and 2 only.
      for (int I = 1; I <= 3; ++I)
        Insert("INSERT INTO InsComp (InsuranceID, InsuranceName) VALUES (:ID, :Name)",
               {{"ID", TValue(I)}, {"Name", TValue("Carrier " + std::to_string(I))}});
      // Families of four: the guarantor holds a primary (and every other family a secondary) policy.
      int Link = 0, History = 0;
      for (int P = 1; P <= PatientCount; ++P) {
        // The guarantor is the first patient of each block of four. For example, P = 7 gives 7 -
        // (6 % 4) = 5.
        const int Guarantor = P - (P - 1) % 4;
        const bool IsGuarantor = P == Guarantor;
        // Birth dates step back 23 days per patient from 223 days before Today, and MainPhoneID is
        // P*10, the home phone inserted next.
        Insert(
            "INSERT INTO Patients (PatientID, ResponsiblePatientID, ChartNumber, FirstName, MiddleName, LastName, "
            "GoByName, Sex, BirthDate, MailingAddressID, MainPhoneID) VALUES (:P, :R, :C, :F, '', :L, '', :S, :B, :P, "
            ":Phone)",
            {{"P", TValue(P)},
             {"R", TValue(IsGuarantor ? 0 : Guarantor)},
             {"C", TValue("C" + std::to_string(P))},
             {"F", TValue(P % 2 ? "Anna" : "Ben")},
             {"L", TValue("Family" + std::to_string(Guarantor))},
             {"S", TValue(P % 2 ? "F" : "M")},
             {"B", TValue::DateTime(Today - 200 - P * 23)},
             {"Phone", TValue(P * 10)}});
        Insert("INSERT INTO PatAddr (PatientAddressID, PatientID, Street, City, State, Zipcode) VALUES (:ID, :P, "
               "'1 Main St', 'Springfield', 'IL', '62704')",
               {{"ID", TValue(P)}, {"P", TValue(P)}});
        Insert("INSERT INTO PatFone (PatientPhoneNumberID, PatientID, PhoneType, PhoneNumber) VALUES (:ID, :P, "
               "'Home', '2175550100')",
               {{"ID", TValue(P * 10)}, {"P", TValue(P)}});
        // Only guarantors get a work phone, the two policies G*10 (carrier 1, copay 20) and G*10+1
        // (carrier 2, copay 10, IsPercent 'T'), and the family 'F' balance row.
        if (IsGuarantor) {
          Insert("INSERT INTO PatFone (PatientPhoneNumberID, PatientID, PhoneType, PhoneNumber) VALUES (:ID, :P, "
                 "'Work', '2175550199')",
                 {{"ID", TValue(P * 10 + 1)}, {"P", TValue(P)}});
          Insert("INSERT INTO PatIns (PatientInsuranceID, PatientID, InsuranceID, ClaimIDNumber, Copay, IsPercent) "
                 "VALUES (:ID, :P, 1, 'X1', 20, 'F')",
                 {{"ID", TValue(P * 10)}, {"P", TValue(P)}});
          Insert("INSERT INTO PatIns (PatientInsuranceID, PatientID, InsuranceID, ClaimIDNumber, Copay, IsPercent) "
                 "VALUES (:ID, :P, 2, 'X2', 10, 'T')",
                 {{"ID", TValue(P * 10 + 1)}, {"P", TValue(P)}});
          Insert("INSERT INTO BALANCE (PatientID, BalanceType, Balance, BalanceIns, EmployerBalance) VALUES (:P, "
                 "'F', 100, 50, 0)",
                 {{"P", TValue(P)}});
        }
        // Every patient has a personal 'P' balance row.
        Insert("INSERT INTO BALANCE (PatientID, BalanceType, Balance, BalanceIns, EmployerBalance) VALUES (:P, 'P', "
               "25, 10, 0)",
               {{"P", TValue(P)}});
        // Each patient has two history rows: a closed one, and then an open one with EndDate NULL.
        // Both link to the guarantor's first policy as order 1.
        Insert("INSERT INTO PatInsHi (PatientInsuranceHistoryID, PatientID, StartDate, EndDate) VALUES (:ID, :P, "
               "'01/01/2020', '12/31/2022')",
               {{"ID", TValue(++History)}, {"P", TValue(P)}});
        Insert("INSERT INTO PatInsLi (PatientInsuranceLinkID, PatientInsuranceHistoryID, PatientInsuranceID, "
               "OrderID, RelationshipToInsured) VALUES (:ID, :H, :Policy, 1, 'L')",
               {{"ID", TValue(++Link)}, {"H", TValue(History)}, {"Policy", TValue(Guarantor * 10)}});
        Insert("INSERT INTO PatInsHi (PatientInsuranceHistoryID, PatientID, StartDate, EndDate) VALUES (:ID, :P, "
               "'01/01/2023', NULL)",
               {{"ID", TValue(++History)}, {"P", TValue(P)}});
        Insert("INSERT INTO PatInsLi (PatientInsuranceLinkID, PatientInsuranceHistoryID, PatientInsuranceID, "
               "OrderID, RelationshipToInsured) VALUES (:ID, :H, :Policy, 1, :Rel)",
               {{"ID", TValue(++Link)},
                {"H", TValue(History)},
                {"Policy", TValue(Guarantor * 10)},
                {"Rel", TValue(IsGuarantor ? "L" : "C")}});
        // Guarantor % 8 == 1 holds for guarantors 1, 9, 17, ..., which is every other family. The
        // link goes on History, the open row just inserted, and adds the secondary policy as order
        // 2.
        if (Guarantor % 8 == 1)
          Insert("INSERT INTO PatInsLi (PatientInsuranceLinkID, PatientInsuranceHistoryID, PatientInsuranceID, "
                 "OrderID, RelationshipToInsured) VALUES (:ID, :H, :Policy, 2, :Rel)",
                 {{"ID", TValue(++Link)},
                  {"H", TValue(History)},
                  {"Policy", TValue(Guarantor * 10 + 1)},
                  {"Rel", TValue(IsGuarantor ? "L" : "C")}});
      }
      L->Commit();
    }
    // The server starts after the seed commit.
    Srv.Start();
  }

  BenchServer::TBenchServer Srv{"pat"};
  System::TDateTime Today = 0;
};

TBench& Bench() {
  static TBench B;
  return B;
}

void BM_PatientShow(benchmark::State& State) {
  auto& B = Bench();
  for (auto _ : State) {
    // One TdatPatientData serves all 1,000 patients of an iteration.
    datPatientData::TdatPatientData Data;
    size_t Policies = 0;
    for (int P = 1; P <= PatientCount; ++P) {
      PatientSummary::TPatientSummary S;
      // A false result marks the run as errored, but the loop still goes on through the remaining
      // patients.
      if (!PatientSummary::BuildPatientSummary(Data, P, B.Today, true, S)) State.SkipWithError("missing patient");
      Policies += S.Coverage.size();
      benchmark::DoNotOptimize(S);
    }
    benchmark::DoNotOptimize(Policies);
  }
  State.SetItemsProcessed(State.iterations() * PatientCount);
}

// The statements BuildPatientSummary sends for one patient, in its order, straight to the database.
void RawPatientShow(Db::TDatabase& D, Db::IDbConnection& C, int P, System::TDateTime Today, size_t& Policies) {
  // Each statement runs on connection C, outside an explicit transaction.
  auto Run = [&](const char* Sql, std::vector<TNamedValue> Params) { return D.ExecuteLegacy(C, Sql, Params); };
  auto Patient = Run(
      "SELECT PatientID, ResponsiblePatientID, ChartNumber, FirstName, MiddleName, LastName, PatientGeneration, "
      "GoByName, Sex, MailingAddressID, MainPhoneID, BirthDate, CreatedDate, SocialSecurity, DriversLicense, "
      "Deceased, MaritalStatus, DeceasedDate, DoctorID, PatientInactive, FeeScheduleID, EmergencyContactName, "
      "EmergencyContactPhone, EmergencyContactRelation FROM Patients\nWHERE PatientID = :PatientID",
      {{"PatientID", TValue(P)}});
  const auto& T = Patient.Table;
  // Responsible decides, at the end, whose family balance is read.
  const int Responsible = static_cast<int>(T.Cell(0, "ResponsiblePatientID").AsInteger());
  benchmark::DoNotOptimize(T.Cell(0, "FirstName").AsString() + T.Cell(0, "LastName").AsString());
  // The address and main phone are fetched by the IDs stored on the patient row, not by patient
  // ID.
  Run("SELECT * FROM PatAddr\nWHERE PatientAddressID = :PatientAddressID",
      {{"PatientAddressID", TValue(T.Cell(0, "MailingAddressID").AsInteger())}});
  Run("SELECT * FROM PatFone\nWHERE PatientPhoneNumberID = :PatientPhoneNumberID",
      {{"PatientPhoneNumberID", TValue(T.Cell(0, "MainPhoneID").AsInteger())}});
  Run("SELECT * FROM PatFone\nWHERE PatientID = :PatientID AND UPPER(PHONETYPE) LIKE '%WORK%'\nORDER BY "
      "PatientPhoneNumberID",
      {{"PatientID", TValue(P)}});
  auto History = Run("SELECT * FROM PatInsHi\nWHERE PatientID = :PatientID", {{"PatientID", TValue(P)}});
  int64_t HistoryID = -1;
  // HistoryID ends as the ID of the last row with a NULL EndDate, and stays -1 when there is none.
  for (size_t I = 0; I < History.Table.Rows.size(); ++I) {
    const TValue& End = History.Table.Cell(I, "EndDate");
    benchmark::DoNotOptimize(History.Table.Cell(I, "StartDate"));
    if (End.IsNull()) HistoryID = History.Table.Cell(I, "PatientInsuranceHistoryID").AsInteger();
  }
  auto LinksOf = [&] {
    return Run(
        "SELECT * FROM PatInsLi\nWHERE PatientInsuranceHistoryID = :PatientInsuranceHistoryID\nORDER BY OrderID",
        {{"PatientInsuranceHistoryID", TValue(HistoryID)}});
  };
  // Links come ordered by OrderID, so the primary policy comes before the secondary.
  auto Links = LinksOf();
  auto PolicyOf = [&](const Db::TExecResult& L, size_t Index) {
    return Run("SELECT * FROM PatIns\nWHERE PatientInsuranceID = :PatientInsuranceID",
               {{"PatientInsuranceID", TValue(L.Table.Cell(Index, "PatientInsuranceID").AsInteger())}});
  };
  PolicyOf(Links, 0);
  for (size_t I = 0; I < Links.Table.Rows.size(); ++I) {
    auto Again = LinksOf();
    auto Policy = PolicyOf(Again, I);
    Run("SELECT * FROM InsComp\nWHERE InsuranceID = :InsuranceID",
        {{"InsuranceID", TValue(Policy.Table.Cell(0, "InsuranceID").AsInteger())}});
    ++Policies;
  }
  Run("SELECT * FROM Balance\nWHERE PatientID = :PatientID AND BalanceType = :BalanceType",
      {{"PatientID", TValue(P)}, {"BalanceType", TValue("P")}});
  // The family balance belongs to the responsible patient, or to the patient itself when
  // Responsible is 0, as for a guarantor.
  Run("SELECT * FROM Balance\nWHERE PatientID = :PatientID AND BalanceType = :BalanceType",
      {{"PatientID", TValue(Responsible != 0 ? Responsible : P)}, {"BalanceType", TValue("F")}});
  (void)Today;
}

void BM_PatientShowRaw(benchmark::State& State) {
  auto& B = Bench();
  for (auto _ : State) {
    // One connection serves all patients of an iteration.
    auto L = B.Srv.Database->Acquire();
    size_t Policies = 0;
    for (int P = 1; P <= PatientCount; ++P) RawPatientShow(*B.Srv.Database, *L, P, B.Today, Policies);
    benchmark::DoNotOptimize(Policies);
  }
  State.SetItemsProcessed(State.iterations() * PatientCount);
}

// The raw run is registered first; main prints show/raw against a limit of 2.
BENCHMARK(BM_PatientShowRaw)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PatientShow)->Unit(benchmark::kMillisecond);


}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  BenchRatio::TRatioReporter Reporter;
  benchmark::RunSpecifiedBenchmarks(&Reporter);
  Reporter.PrintRatio("BM_PatientShow", "BM_PatientShowRaw", 2);
  benchmark::Shutdown();
  return 0;
}
