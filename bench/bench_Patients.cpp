// The "zor patient show" logic for 1,000 patients against the same statements run raw through the
// server's database layer, on the embedded SQLite database:
//   show    PatientSummary::BuildPatientSummary for every patient: TdatPatientData's lookups through
//           the query layer (in-process channel, service message, DATA stream, memory table);
//   raw     the same statements, in the same order and with the same parameters, executed by the
//           database layer directly (TDatabase::ExecuteLegacy), reading the same columns.
// The ratio show/raw is printed at the end (target: within 2x).
#include "domain/PatientSummary.h"
#include "server/AppServer/Database/ZorServer.Database.h"
#include "server/AppServer/ZorServer.AppServer.h"
#include "server/AppServer/ZorServer.Passwords.h"
#include "server/AppServer/ZorServer.Setup.h"
#include "server/VEXA.RemoteService.h"
#include "server/uLegacyDataSvcClient.h"
#include "server/uLegacyQueryInterface.h"
#include "server/uVEXADatabaseAbstractLayer.h"

#include "VEXAShared/RTL/DateUtils.h"

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <stdexcept>

using namespace uVEXADatabaseAbstractLayer;
namespace Db = ZorServer::Database;
using VEXA::ServiceValue::TNamedValue;
using VEXA::ServiceValue::TValue;

namespace {

constexpr const char* kBenchPassword = "bench only";

constexpr int PatientCount = 1000;

struct TBench {
  TBench() {
    File = (std::filesystem::temp_directory_path() / ("zor-bench-pat-" + std::to_string(::getpid()) + ".db")).string();
    Database = Db::TDatabase::Open("sqlite:" + File);
    // The practice schema and its administrator as db init makes them: the server serves only
    // sessions of an active user.
    ZorServer::Setup::TInitOptions Init;
    Init.AdminPassword = kBenchPassword;
    Init.HashCost = ZorServer::Passwords::THashCost::hcMinimum;
    ZorServer::Setup::InitDatabase(*Database, Init);
    Today = DateUtils::EncodeDate(2024, 5, 1);
    {
      auto L = Database->Acquire();
      L->Begin(true);
      auto Insert = [&](const char* Sql, std::vector<TNamedValue> Params) { Database->ExecuteLegacy(*L, Sql, Params); };
      for (int I = 1; I <= 3; ++I)
        Insert("INSERT INTO InsComp (InsuranceID, InsuranceName) VALUES (:ID, :Name)",
               {{"ID", TValue(I)}, {"Name", TValue("Carrier " + std::to_string(I))}});
      // Families of four: the guarantor holds a primary (and every other family a secondary) policy.
      int Link = 0, History = 0;
      for (int P = 1; P <= PatientCount; ++P) {
        const int Guarantor = P - (P - 1) % 4;
        const bool IsGuarantor = P == Guarantor;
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
        Insert("INSERT INTO BALANCE (PatientID, BalanceType, Balance, BalanceIns, EmployerBalance) VALUES (:P, 'P', "
               "25, 10, 0)",
               {{"P", TValue(P)}});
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
    Server = std::make_unique<ZorServer::AppServer::TAppServer>(Database, ZorServer::AppServer::LoadOptions(*Database));
    Connection = std::make_unique<VEXA::RemoteService::TServiceConnection>(
        std::make_unique<VEXA::RemoteService::TInProcessChannel>(*Server));
    if (!Connection->Login(Init.AdminName, kBenchPassword))
      throw std::runtime_error("bench: the administrator's login was refused");
    uLegacyDataSvcClient::LegacyDataSvcClient().SetServiceConnection(Connection.get());
    uLegacyQueryInterface::InitializeUnit();
    Main = uLegacyQueryInterface::CreateLegacyConnection("DBMain");
    DefaultConnection() = Main.get();
  }
  ~TBench() {
    DefaultConnection() = nullptr;
    uLegacyQueryInterface::FinalizeUnit();
    uLegacyDataSvcClient::LegacyDataSvcClient().SetService(nullptr);
    Connection.reset();
    Server.reset();
    Database.reset();
    for (const char* Suffix : {"", "-wal", "-shm"}) std::filesystem::remove(File + Suffix);
  }

  std::string File;
  System::TDateTime Today = 0;
  std::shared_ptr<Db::TDatabase> Database;
  std::unique_ptr<ZorServer::AppServer::TAppServer> Server;
  std::unique_ptr<VEXA::RemoteService::TServiceConnection> Connection;
  std::unique_ptr<TVEXAAbstractConnection> Main;
};

TBench& Bench() {
  static TBench B;
  return B;
}

void BM_PatientShow(benchmark::State& State) {
  auto& B = Bench();
  for (auto _ : State) {
    datPatientData::TdatPatientData Data;
    size_t Policies = 0;
    for (int P = 1; P <= PatientCount; ++P) {
      PatientSummary::TPatientSummary S;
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
  auto Run = [&](const char* Sql, std::vector<TNamedValue> Params) { return D.ExecuteLegacy(C, Sql, Params); };
  auto Patient = Run(
      "SELECT PatientID, ResponsiblePatientID, ChartNumber, FirstName, MiddleName, LastName, PatientGeneration, "
      "GoByName, Sex, MailingAddressID, MainPhoneID, BirthDate, CreatedDate, SocialSecurity, DriversLicense, "
      "Deceased, MaritalStatus, DeceasedDate, DoctorID, PatientInactive, FeeScheduleID, EmergencyContactName, "
      "EmergencyContactPhone, EmergencyContactRelation FROM Patients\nWHERE PatientID = :PatientID",
      {{"PatientID", TValue(P)}});
  const auto& T = Patient.Table;
  const int Responsible = static_cast<int>(T.Cell(0, "ResponsiblePatientID").AsInteger());
  benchmark::DoNotOptimize(T.Cell(0, "FirstName").AsString() + T.Cell(0, "LastName").AsString());
  Run("SELECT * FROM PatAddr\nWHERE PatientAddressID = :PatientAddressID",
      {{"PatientAddressID", TValue(T.Cell(0, "MailingAddressID").AsInteger())}});
  Run("SELECT * FROM PatFone\nWHERE PatientPhoneNumberID = :PatientPhoneNumberID",
      {{"PatientPhoneNumberID", TValue(T.Cell(0, "MainPhoneID").AsInteger())}});
  Run("SELECT * FROM PatFone\nWHERE PatientID = :PatientID AND UPPER(PHONETYPE) LIKE '%WORK%'\nORDER BY "
      "PatientPhoneNumberID",
      {{"PatientID", TValue(P)}});
  auto History = Run("SELECT * FROM PatInsHi\nWHERE PatientID = :PatientID", {{"PatientID", TValue(P)}});
  int64_t HistoryID = -1;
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
  Run("SELECT * FROM Balance\nWHERE PatientID = :PatientID AND BalanceType = :BalanceType",
      {{"PatientID", TValue(Responsible != 0 ? Responsible : P)}, {"BalanceType", TValue("F")}});
  (void)Today;
}

void BM_PatientShowRaw(benchmark::State& State) {
  auto& B = Bench();
  for (auto _ : State) {
    auto L = B.Database->Acquire();
    size_t Policies = 0;
    for (int P = 1; P <= PatientCount; ++P) RawPatientShow(*B.Database, *L, P, B.Today, Policies);
    benchmark::DoNotOptimize(Policies);
  }
  State.SetItemsProcessed(State.iterations() * PatientCount);
}

BENCHMARK(BM_PatientShowRaw)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PatientShow)->Unit(benchmark::kMillisecond);

class TRatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& Runs) override {
    for (const Run& R : Runs)
      if (R.run_type == Run::RT_Iteration && R.iterations > 0) Times[R.benchmark_name()] = R.GetAdjustedRealTime();
    ConsoleReporter::ReportRuns(Runs);
  }
  std::map<std::string, double> Times;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  TRatioReporter Reporter;
  benchmark::RunSpecifiedBenchmarks(&Reporter);
  auto Show = Reporter.Times.find("BM_PatientShow"), Raw = Reporter.Times.find("BM_PatientShowRaw");
  if (Show != Reporter.Times.end() && Raw != Reporter.Times.end() && Raw->second > 0) {
    const double X = Show->second / Raw->second;
    std::printf("BM_PatientShow       BM_PatientShowRaw ratio %.2fx (target within 2x: %s)\n", X,
                X <= 2 ? "met" : "NOT met");
  }
  benchmark::Shutdown();
  return 0;
}
