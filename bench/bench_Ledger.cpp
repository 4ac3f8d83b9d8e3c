// Ledger maintenance on the embedded SQLite database, against the same statements run raw:
//   update    UpdateTransactions over one patient's 1,000 visits (two lines and a copay applied to
//             the second line each, the first line billed to insurance), claims already in place,
//             vs the statements that run sent, replayed through the database's own execution
//             (reads one by one, the batch in one database transaction);
//   balance   UpdatePatientBalances over 1,000 patients in families of four, vs the same replay.
// The ratios and the statements per visit and per patient are printed at the end (target: within 3x).
#include "domain/uAccounting.h"
#include "bench/BenchServer.h"
#include "server/AppServer/Database/ZorServer.Database.h"
#include "server/VEXA.RemoteService.h"
#include "server/uLegacyDataSvcClient.h"
#include "server/uVEXADatabaseAbstractLayer.h"

#include "VEXAShared/RTL/DateUtils.h"
#include "bench/BenchRatio.h"

#include <benchmark/benchmark.h>

#include <cstdio>

namespace Db = ZorServer::Database;
using uLegacyDataSvcClient::TLegacySQL;
using uLegacyDataSvcClient::TLegacySQLArray;
using VEXA::ServiceValue::TNamedValue;
using VEXA::ServiceValue::TValue;

namespace {

constexpr int VisitCount = 1000;
constexpr int PatientCount = 1000;

// The server's legacy data service, keeping a copy of what goes through while recording.
class TRecordingSvc : public uLegacyDataSvcClient::ILegacyDataSvc {
 public:
  // Wraps the remote legacy service on the connection the server hands in; every call is forwarded
  // unchanged, and only copied while Recording is set.
  explicit TRecordingSvc(VEXA::RemoteService::TServiceConnection& C) : FRemote(C) {}
  std::string GetLegacyData(const TLegacySQL& S) override {
    // A read is stored with an empty Batch, which is how Count, Statements and Replay tell a read
    // from a batch.
    if (Recording) Reads.push_back({S, {}});
    return FRemote.GetLegacyData(S);
  }
  int64_t LegacyExecSQL(const TLegacySQLArray& A) override {
    if (Recording) {
      std::vector<TLegacySQL> Batch;
      // Copies each statement out of the array, so the recording lives on after the call's
      // argument is gone.
      for (int I = 0; I < A.Count(); ++I) Batch.push_back(A.Items(I));
      Reads.push_back({{}, std::move(Batch)});
    }
    return FRemote.LegacyExecSQL(A);
  }
  // In order: a read (Batch empty) or a batch.
  struct TOp {
    TLegacySQL Read;
    std::vector<TLegacySQL> Batch;
  };
  // Despite the name it holds reads and batches alike, in the order they were sent.
  std::vector<TOp> Reads;
  // Off by default; TBench switches it on only around the first update run and inside Record.
  bool Recording = false;

 private:
  uLegacyDataSvcClient::TLegacyDataSvcRemote FRemote;
};

struct TBench {
  // Load runs before Start, so the seed data is committed before the service exists; Recorder is
  // assigned by the connection factory passed to Start and is dereferenced further down in this
  // constructor.
  TBench() {
    Load();
    Srv.Start([this](VEXA::RemoteService::TServiceConnection& C) {
      auto Svc = std::make_unique<TRecordingSvc>(C);
      Recorder = Svc.get();
      return Svc;
    });
    // IDs the ledger allocates for new rows come from the server's NextAutonumberID call over the
    // same connection.
    Accounting.OnNextAutonumberID = [this](const std::string& F, const std::string& T) {
      VEXA::RemoteService::TServiceCall C(VEXA::RemoteService::kZorSvrCore, "LegacySvc", "NextAutonumberID");
      C.Param("FieldName", F).Param("TableName", T);
      return static_cast<int32_t>(Srv.Connection->Invoke(std::move(C)).Result().AsInteger());
    };
    // Visit IDs 10000, 10010, 10020, ... match the visits that Load inserts.
    for (int V = 0; V < VisitCount; ++V) Visits.push_back({10000 + V * 10});
    // Patient IDs 100 to 1099 match the second loop of Load.
    for (int P = 0; P < PatientCount; ++P) Patients.push_back({100 + P});
    // The first run creates the claims; the measured runs find everything in place.
    Recorder->Recording = true;
    Accounting.UpdateTransactions(Visits);
    FirstRunStatements = Count();
    Recorder->Reads.clear();
    Recorder->Recording = false;
  }

  void Load() {
    // Dates are relative to today: visit V is V days old, the insurance history starts 4000 days
    // back, and the balance transactions repeat every 200 days.
    const double Today = DateUtils::Date();
    auto L = Srv.Database->Acquire();
    // All seed inserts run in one transaction, committed at the end of Load.
    L->Begin(true);
    auto Run = [&](const std::string& Sql, std::vector<TNamedValue> Params) { Srv.Database->ExecuteLegacy(*L, Sql, Params); };
    auto Patient = [&](int ID, int Responsible) {
      Run("INSERT INTO Patients (PatientID, ResponsiblePatientID, LastName) VALUES (:ID, :R, 'Bench')",
          {{"ID", TValue(ID)}, {"R", TValue(Responsible)}});
    };
    // Patient 1 owns every visit; a responsible ID of 0 makes the patient their own guarantor.
    Patient(1, 0);
    Run("INSERT INTO PatInsHi (PatientInsuranceHistoryID, PatientID, StartDate) VALUES (1, 1, :D)",
        {{"D", TValue::DateTime(Today - 4000)}});
    Run("INSERT INTO PatInsLi (PatientInsuranceLinkID, PatientInsuranceHistoryID, PatientInsuranceID, OrderID) "
        "VALUES (1, 1, 1, 1)",
        {});
    // With T = 10000 + 10V, each visit gets visit row T, a 140.00 charge transaction T, and lines
    // T+1 (100, claimed) and T+2 (40, not claimed) with matching SubTrans. It also gets a -20
    // copay payment T+5 whose SubTrans T+6 links to line T+2. For example, V = 3 uses IDs 10030 to
    // 10036.
    for (int V = 0; V < VisitCount; ++V) {
      const int T = 10000 + V * 10;
      const TValue Date = TValue::DateTime(Today - V);
      Run("INSERT INTO Visits (VisitID, VisitRespType) VALUES (:V, 'I')", {{"V", TValue(T)}});
      const char* TransSql =
          "INSERT INTO Trans (TransactionID, TransactionType, TransactionDate, TransactionAmount, PatientID, DoctorID, "
          "LocationID, DetailID, LinkedTransactionID, PostStatus, UserID) VALUES (:T, :Type, :D, :A, 1, 1, 1, :Detail, "
          ":Link, 'P', 1)";
      // The charge of 140.0 equals the two line prices, 100 + 40.
      Run(TransSql, {{"T", TValue(T)}, {"Type", "V"}, {"D", Date}, {"A", TValue(140.0)}, {"Detail", TValue(T)},
                     {"Link", TValue(0)}});
      for (int K = 1; K <= 2; ++K) {
        Run("INSERT INTO Treatmnt (TreatmentID, VisitID, Quantity, Price, Claim) VALUES (:Id, :V, 1, :P, :C)",
            {{"Id", TValue(T + K)}, {"V", TValue(T)}, {"P", TValue(K == 1 ? 100.0 : 40.0)}, {"C", K == 1 ? "T" : "F"}});
        Run("INSERT INTO SubTrans (SubTransactionID, TransactionID, TransactionType, DetailID, LinkedSubTransactionID, "
            "SubTransactionAmount, SubTransactionDate) VALUES (:S, :T, 'V', :Detail, 0, :A, :D)",
            {{"S", TValue(T + K)}, {"T", TValue(T)}, {"Detail", TValue(T + K)}, {"A", TValue(K == 1 ? 100.0 : 40.0)},
             {"D", Date}});
      }
      Run("INSERT INTO Payments (PaymentID, PaymentType, PaymentAmount) VALUES (:P, 'S', -20)", {{"P", TValue(T + 5)}});
      Run(TransSql, {{"T", TValue(T + 5)}, {"Type", "P"}, {"D", Date}, {"A", TValue(-20.0)}, {"Detail", TValue(T + 5)},
                     {"Link", TValue(T)}});
      Run("INSERT INTO SubTrans (SubTransactionID, TransactionID, TransactionType, DetailID, LinkedSubTransactionID, "
          "SubTransactionAmount, SubTransactionDate) VALUES (:S, :T, 'P', 0, :L, -20, :D)",
          {{"S", TValue(T + 6)}, {"T", TValue(T + 5)}, {"L", TValue(T + 2)}, {"D", Date}});
    }
    for (int P = 0; P < PatientCount; ++P) {
      // Head rounds P down to a multiple of four. For example, P = 6 gives Head 104, so patients
      // 104 to 107 share guarantor 104, which itself gets responsible 0.
      const int ID = 100 + P, Head = 100 + P / 4 * 4;
      Patient(ID, ID == Head ? 0 : Head);
      // Each patient gets one 'B' transaction, 50000+P, of 50, all of it owed by the patient
      // according to its TranPaid row.
      Run("INSERT INTO Trans (TransactionID, TransactionType, TransactionDate, TransactionAmount, PatientID, "
          "LinkedTransactionID, PostStatus) VALUES (:T, 'B', :D, 50, :P, 0, 'P')",
          {{"T", TValue(50000 + P)}, {"D", TValue::DateTime(Today - P % 200)}, {"P", TValue(ID)}});
      Run("INSERT INTO TranPaid (TransactionID, PatientOwes, InsuranceOwes, EmployerOwes) VALUES (:T, 50, 0, 0)",
          {{"T", TValue(50000 + P)}});
    }
    L->Commit();
  }

  // Statements sent: reads, and the statements of the batches.
  size_t Count() const {
    size_t N = 0;
    // A read counts as one statement; a batch counts as the number of statements it holds.
    for (const auto& Op : Recorder->Reads) N += Op.Batch.empty() ? 1 : Op.Batch.size();
    return N;
  }

  // Runs Work once while recording; later calls of Replay run what it sent, raw.
  template <class F>
  void Record(std::vector<TRecordingSvc::TOp>& Into, F&& Work) {
    Recorder->Reads.clear();
    Recorder->Recording = true;
    Work();
    Recorder->Recording = false;
    Into = std::move(Recorder->Reads);
    Recorder->Reads.clear();
  }
  // Each read runs on its own, outside a transaction, and each batch runs inside one Begin/Commit,
  // as the service received them; read results are kept from being optimised away, and batch
  // results are ignored.
  void Replay(const std::vector<TRecordingSvc::TOp>& Ops) {
    auto L = Srv.Database->Acquire();
    for (const auto& Op : Ops) {
      // Rebuilds the named parameters from the parameter list of the recorded request.
      auto Params = [](const TLegacySQL& S) {
        std::vector<TNamedValue> P;
        for (const auto& X : S.RequestInfo.Parameters) P.push_back({X.Name, X.Value});
        return P;
      };
      if (Op.Batch.empty()) {
        benchmark::DoNotOptimize(Srv.Database->ExecuteLegacy(*L, Op.Read.SQL, Params(Op.Read)));
        continue;
      }
      L->Begin(true);
      for (const TLegacySQL& S : Op.Batch) Srv.Database->ExecuteLegacy(*L, S.SQL, Params(S));
      L->Commit();
    }
  }

  // Declared first, so the database already exists when the constructor body calls Load.
  BenchServer::TBenchServer Srv{"ledger"};
  // Not owned here; the service object is handed over through the unique_ptr that the factory
  // returns.
  TRecordingSvc* Recorder = nullptr;
  uAccounting::TAccounting Accounting;
  std::vector<uAccounting::TUpdateTransaction> Visits;
  std::vector<uAccounting::TUpdatePatientBalance> Patients;
  size_t FirstRunStatements = 0;
  // Filled lazily by whichever benchmark of each pair runs first.
  std::vector<TRecordingSvc::TOp> UpdateOps, BalanceOps;
};

TBench& Bench() {
  static TBench B;
  return B;
}

void BM_UpdateLedger(benchmark::State& State) {
  auto& B = Bench();
  // Recording runs the update once more, outside the timed loop; the claims already exist by then,
  // so the recorded ops are those of the in-place case.
  if (B.UpdateOps.empty()) B.Record(B.UpdateOps, [&] { B.Accounting.UpdateTransactions(B.Visits); });
  for (auto _ : State) B.Accounting.UpdateTransactions(B.Visits);
  State.SetItemsProcessed(State.iterations() * VisitCount);
}

void BM_UpdateRaw(benchmark::State& State) {
  auto& B = Bench();
  if (B.UpdateOps.empty()) B.Record(B.UpdateOps, [&] { B.Accounting.UpdateTransactions(B.Visits); });
  // Replays exactly what one in-place UpdateTransactions sent, so the ratio sets the ledger's own
  // work against database execution alone.
  for (auto _ : State) B.Replay(B.UpdateOps);
  State.SetItemsProcessed(State.iterations() * VisitCount);
}

void BM_BalanceLedger(benchmark::State& State) {
  auto& B = Bench();
  // The balance ops are recorded on first use, in the same way as the update ops.
  if (B.BalanceOps.empty()) B.Record(B.BalanceOps, [&] { B.Accounting.UpdatePatientBalances(B.Patients); });
  for (auto _ : State) B.Accounting.UpdatePatientBalances(B.Patients);
  State.SetItemsProcessed(State.iterations() * PatientCount);
}

void BM_BalanceRaw(benchmark::State& State) {
  auto& B = Bench();
  if (B.BalanceOps.empty()) B.Record(B.BalanceOps, [&] { B.Accounting.UpdatePatientBalances(B.Patients); });
  for (auto _ : State) B.Replay(B.BalanceOps);
  State.SetItemsProcessed(State.iterations() * PatientCount);
}

BENCHMARK(BM_UpdateRaw)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UpdateLedger)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BalanceRaw)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BalanceLedger)->Unit(benchmark::kMillisecond);


// Same counting rule as TBench::Count, applied to a saved recording.
size_t Statements(const std::vector<TRecordingSvc::TOp>& Ops) {
  size_t N = 0;
  for (const auto& Op : Ops) N += Op.Batch.empty() ? 1 : Op.Batch.size();
  return N;
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  BenchRatio::TRatioReporter Reporter;
  benchmark::RunSpecifiedBenchmarks(&Reporter);
  // A limit of 3 for both ratios, matching the target.
  Reporter.PrintRatio("BM_UpdateLedger", "BM_UpdateRaw", 3);
  Reporter.PrintRatio("BM_BalanceLedger", "BM_BalanceRaw", 3);
  // Returns the instance the benchmarks built; if none ran, it is built now, which also runs the
  // first update.
  auto& B = Bench();
  std::printf("statements per visit: %.1f on the first run (claims created), %.1f once in place\n",
              double(B.FirstRunStatements) / VisitCount, double(Statements(B.UpdateOps)) / VisitCount);
  // BalanceOps stays empty when neither balance benchmark ran, for example under a filter.
  if (!B.BalanceOps.empty())
    std::printf("statements per patient in the balance run: %.1f\n", double(Statements(B.BalanceOps)) / PatientCount);
  benchmark::Shutdown();
  return 0;
}
