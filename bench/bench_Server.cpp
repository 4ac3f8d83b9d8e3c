// The application server's hot paths beside the raw database call, in the same run:
//   select one row by key: raw SQLite | in-process channel | HTTP on loopback (keep-alive)
//   10,000 inserts: raw SQLite in one transaction | one LegacyExecSQL batch
// The ratios are printed after the run.

#include "server/AppServer/Database/ZorServer.Database.h"
#include "server/AppServer/ZorServer.AppServer.h"
#include "server/AppServer/ZorServer.HTTPServer.h"
#include "server/AppServer/ZorServer.Setup.h"
#include "server/VEXA.DataStream.h"
#include "server/VEXA.RemoteService.h"
#include "server/uLegacyDataSvcClient.h"

#include <benchmark/benchmark.h>
#include <fmt/format.h>
#include <sqlite3.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <unistd.h>


namespace {

// The same password sets the admin account in InitDatabase and is used at each Login.
constexpr const char* kPassword = "bench-only-password";
constexpr int kBatch = 10000;

// Holds the on-disk database, the application server and its HTTP front end. The destructor stops
// HTTP and removes the directory, passing an error code so that a failed removal does not throw.
struct TWorld {
  std::string Dir, Path;
  std::shared_ptr<ZorServer::Database::TDatabase> Db;
  std::unique_ptr<ZorServer::AppServer::TAppServer> Server;
  std::unique_ptr<ZorServer::HTTPServer::THTTPServer> Http;
  int Port = 0;
  ~TWorld() {
    if (Http) Http->Stop();
    std::error_code Ec;
    std::filesystem::remove_all(Dir, Ec);
  }
};

TWorld& World() {
  // The immediately invoked lambda builds the world once, on the first call from any benchmark.
  static TWorld* W = [] {
    auto* X = new TWorld;
    X->Dir = (std::filesystem::temp_directory_path() / fmt::format("zorbench-{}", getpid())).string();
    std::filesystem::create_directories(X->Dir);
    X->Path = X->Dir + "/practice.db";
    X->Db = ZorServer::Database::TDatabase::Open("sqlite:" + X->Path);
    ZorServer::Setup::TInitOptions O;
    O.AdminPassword = kPassword;
    // The minimum hash cost keeps each benchmark's Login from adding password-hashing time.
    O.HashCost = ZorServer::Passwords::THashCost::hcMinimum;
    O.Demo = true;
    ZorServer::Setup::InitDatabase(*X->Db, O);
    X->Server = std::make_unique<ZorServer::AppServer::TAppServer>(X->Db);
    X->Http = std::make_unique<ZorServer::HTTPServer::THTTPServer>(*X->Server);
    // Port 0 lets the system pick a free port, and the port Bind returns is used to build the HTTP
    // channel's URL.
    X->Port = X->Http->Bind("127.0.0.1", 0);
    X->Http->Start();
    return X;
  }();
  return *W;
}

// Nanoseconds per operation of each benchmark, for the ratios.
std::map<std::string, double>& Results() {
  // Keyed by the names passed to Record; main reads it after all benchmarks have run.
  static std::map<std::string, double> R;
  return R;
}

// Nanoseconds per operation equal the total time divided by iterations times operations; for
// example, 2 s over 100,000 iterations of one operation gives 20,000 ns, reported as 50,000
// ops_per_s.
void Record(benchmark::State& State, const char* Name, std::chrono::steady_clock::duration Total, double OpsPerIteration) {
  double Ns = std::chrono::duration<double, std::nano>(Total).count() /
              (static_cast<double>(State.iterations()) * OpsPerIteration);
  Results()[Name] = Ns;
  State.counters["ops_per_s"] = 1e9 / Ns;
}

// The named :PatientID is filled from the request's parameters, while the raw benchmark binds a
// positional ?.
constexpr const char* kSelectSql =
    "SELECT PatientID, ChartNumber, LastName, FirstName, BirthDate FROM Patients WHERE PatientID = :PatientID";

using uLegacyDataSvcClient::TLegacySQL;

TLegacySQL LegacySQL(const char* Sql, std::vector<uLegacyDataSvcClient::TLegacyRequestParameter> Params) {
  TLegacySQL S;
  S.SQL = Sql;
  S.RequestInfo.Parameters = std::move(Params);
  return S;
}

void BM_SelectByKey_RawSQLite(benchmark::State& State) {
  sqlite3* Db = nullptr;
  // A separate raw connection is opened on the same file the server's database uses.
  sqlite3_open_v2(World().Path.c_str(), &Db, SQLITE_OPEN_READWRITE, nullptr);
  sqlite3_stmt* S = nullptr;
  sqlite3_prepare_v2(Db, "SELECT PatientID, ChartNumber, LastName, FirstName, BirthDate FROM Patients WHERE PatientID = ?",
                     -1, &S, nullptr);
  // Key makes the lookups cycle through PatientID 1 to 50, as 1 + Key % 50.
  int Key = 0;
  // One start time covers the whole loop; with nothing paused inside it, the full loop is timed.
  auto Start = std::chrono::steady_clock::now();
  for (auto _ : State) {
    sqlite3_bind_int(S, 1, 1 + (Key++ % 50));
    while (sqlite3_step(S) == SQLITE_ROW) {
      benchmark::DoNotOptimize(sqlite3_column_int(S, 0));
      benchmark::DoNotOptimize(sqlite3_column_text(S, 1));
      benchmark::DoNotOptimize(sqlite3_column_text(S, 2));
      benchmark::DoNotOptimize(sqlite3_column_text(S, 3));
      benchmark::DoNotOptimize(sqlite3_column_text(S, 4));
    }
    sqlite3_reset(S);
  }
  Record(State, "select raw", std::chrono::steady_clock::now() - Start, 1);
  sqlite3_finalize(S);
  sqlite3_close(Db);
}

// Used by both the in-process and HTTP benchmarks. It logs in once, then each iteration sends one
// GetLegacyData request and decodes the DATA stream, so both the transport and the decoding are
// timed.
void SelectThrough(benchmark::State& State, std::unique_ptr<VEXA::RemoteService::IServiceChannel> Channel, const char* Name) {
  VEXA::RemoteService::TServiceConnection Conn(std::move(Channel));
  if (!Conn.Login("admin", kPassword)) {
    State.SkipWithError("login failed");
    return;
  }
  uLegacyDataSvcClient::TLegacyDataSvcRemote Svc(Conn);
  int Key = 0;
  auto Start = std::chrono::steady_clock::now();
  for (auto _ : State) {
    auto T = VEXA::DataStream::DecodeDataStream(Svc.GetLegacyData(LegacySQL(kSelectSql, {{"PatientID", 1 + (Key++ % 50)}})));
    benchmark::DoNotOptimize(T.Rows.data());
  }
  Record(State, Name, std::chrono::steady_clock::now() - Start, 1);
}

void BM_SelectByKey_InProcess(benchmark::State& State) {
  SelectThrough(State, std::make_unique<VEXA::RemoteService::TInProcessChannel>(*World().Server), "select in-process");
}

void BM_SelectByKey_HTTP(benchmark::State& State) {
  SelectThrough(State,
                std::make_unique<VEXA::RemoteService::THTTPChannel>(fmt::format("http://127.0.0.1:{}", World().Port)),
                "select http");
}

void BM_Insert10000_RawSQLite(benchmark::State& State) {
  sqlite3* Db = nullptr;
  sqlite3_open_v2(World().Path.c_str(), &Db, SQLITE_OPEN_READWRITE, nullptr);
  // The connection waits up to 10,000 ms for a lock held by another connection on the same file,
  // instead of failing at once.
  sqlite3_busy_timeout(Db, 10000);
  sqlite3_exec(Db, "PRAGMA synchronous=NORMAL", nullptr, nullptr, nullptr);
  sqlite3_stmt* S = nullptr;
  sqlite3_prepare_v2(Db, "INSERT INTO TmpSrch (TEMPSEARCHID, TEMPSEARCHRESULTID) VALUES (?, ?)", -1, &S, nullptr);
  // Total adds up only the measured spans, because PauseTiming does not stop steady_clock; the
  // DELETE is left out of it.
  std::chrono::steady_clock::duration Total{};
  for (auto _ : State) {
    auto Start = std::chrono::steady_clock::now();
    // BEGIN IMMEDIATE takes the write lock up front, so the 10,000 inserts run in one transaction.
    sqlite3_exec(Db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    for (int I = 0; I < kBatch; ++I) {
      // SQLITE_STATIC is fitting here because the bound text is a string literal that outlives the
      // statement.
      sqlite3_bind_text(S, 1, "RAW", 3, SQLITE_STATIC);
      sqlite3_bind_int(S, 2, I);
      sqlite3_step(S);
      sqlite3_reset(S);
    }
    sqlite3_exec(Db, "COMMIT", nullptr, nullptr, nullptr);
    Total += std::chrono::steady_clock::now() - Start;
    State.PauseTiming();
    sqlite3_exec(Db, "DELETE FROM TmpSrch", nullptr, nullptr, nullptr);
    State.ResumeTiming();
  }
  Record(State, "batch raw", Total, 1);
  sqlite3_finalize(S);
  sqlite3_close(Db);
}

void BM_Insert10000_LegacyExecSQL(benchmark::State& State) {
  VEXA::RemoteService::TServiceConnection Conn(std::make_unique<VEXA::RemoteService::TInProcessChannel>(*World().Server));
  Conn.Login("admin", kPassword);
  uLegacyDataSvcClient::TLegacyDataSvcRemote Svc(Conn);
  std::chrono::steady_clock::duration Total{};
  for (auto _ : State) {
    // Building the batch is the client's work (the query layer collects it); it is timed too.
    auto Start = std::chrono::steady_clock::now();
    // The batch is built anew each iteration, so collecting 10,000 requests counts toward the
    // service time.
    uLegacyDataSvcClient::TLegacySQLArray Batch;
    for (int I = 0; I < kBatch; ++I)
      Batch.Add(LegacySQL("INSERT INTO TmpSrch (TEMPSEARCHID, TEMPSEARCHRESULTID) VALUES (:ID, :N)",
                          {{"ID", "SVC"}, {"N", I}}));
    // All 10,000 inserts are sent in a single LegacyExecSQL call.
    benchmark::DoNotOptimize(Svc.LegacyExecSQL(Batch));
    Total += std::chrono::steady_clock::now() - Start;
    State.PauseTiming();
    // The cleanup goes through the same service while timing is paused and outside Total.
    uLegacyDataSvcClient::TLegacySQLArray Clear;
    Clear.Add(LegacySQL("DELETE FROM TmpSrch", {}));
    Svc.LegacyExecSQL(Clear);
    State.ResumeTiming();
  }
  Record(State, "batch service", Total, 1);
}

}  // namespace

BENCHMARK(BM_SelectByKey_RawSQLite);
BENCHMARK(BM_SelectByKey_InProcess);
// Wall-clock time decides this benchmark's run length, so the loopback round trip is counted while
// the thread waits.
BENCHMARK(BM_SelectByKey_HTTP)->UseRealTime();
BENCHMARK(BM_Insert10000_RawSQLite)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Insert10000_LegacyExecSQL)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  auto& R = Results();
  // A pair is skipped when either name is absent, as when a benchmark was filtered out or skipped
  // before Record. The ratio compares nanoseconds; for example, 30,000 ns against 5,000 ns prints
  // 6.00x.
  auto Ratio = [&](const char* A, const char* B) {
    if (!R.count(A) || !R.count(B)) return;
    std::printf("%-18s %10.0f ops/s  %6.2fx %s\n", A, 1e9 / R[A], R[A] / R[B], B);
  };
  std::printf("\nServer beside raw SQLite (targets: in-process >= 30,000/s and <= 6x; HTTP >= 5,000/s; batch <= 2x)\n");
  Ratio("select in-process", "select raw");
  Ratio("select http", "select raw");
  Ratio("batch service", "batch raw");
  return 0;
}
