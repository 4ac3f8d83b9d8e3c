// The query layer against the raw database call it ends in, on the embedded SQLite database:
//   read    open a query of 10,000 rows and read five fields of every row, through the layer
//           (in-process channel, service message, DATA stream, memory table) vs the backend's own
//           statement execution reading the same rows;
//   apply   10,000 rows appended to a cached query and applied in one transaction (one batch)
//           vs 10,000 prepared inserts in one database transaction.
// The ratios layer/raw are printed at the end (targets: read within 4x, apply within 3x).
#include "server/AppServer/Database/ZorServer.Database.h"
#include "server/AppServer/Database/ZorServer.Schema.h"
#include "server/AppServer/ZorServer.AppServer.h"
#include "server/VEXA.RemoteService.h"
#include "server/uLegacyDataSvcClient.h"
#include "server/uLegacyQueryInterface.h"
#include "server/uVEXACachedQuery.h"
#include "server/uVEXADatabaseAbstractLayer.h"

#include "bench/BenchRatio.h"

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>

using namespace uVEXADatabaseAbstractLayer;
namespace Db = ZorServer::Database;
using VEXA::ServiceValue::TValue;

namespace {

// RowCount is both the number of Trans rows seeded by the fixture and the number of SubTPaid rows
// each apply iteration writes; the read benchmarks skip with an error when they see a different
// count.
constexpr int RowCount = 10000;

// Shared fixture, built once: a SQLite file seeded with the schema, 10,000 Trans rows and the
// session's user, then an application server, an in-process service connection with an open
// session, and a DBMain connection installed as the default for the query layer.
struct TBench {
  TBench() {
    // The process ID in the file name keeps two concurrent runs from writing to the same database
    // file.
    File = (std::filesystem::temp_directory_path() / ("zor-bench-ql-" + std::to_string(::getpid()) + ".db"))
               .string();
    Database = Db::TDatabase::Open("sqlite:" + File);
    {
      // The inner block ends L's lifetime before the application server is built over the same
      // database.
      auto L = Database->Acquire();
      for (const std::string& Sql :
           ZorServer::Schema::CreateSchemaSQL(ZorServer::Schema::TSchemaDialect::sdSQLite))
        L->ExecuteDirect(Sql);
      // All 10,000 inserts go into one transaction, so seeding costs one commit rather than one
      // per row.
      L->Begin(true);
      for (int I = 1; I <= RowCount; ++I)
        L->Execute(
            "INSERT INTO Trans (TransactionID, PatientID, TransactionType, TransactionAmount, PostStatus) "
            "VALUES (?1, ?2, ?3, ?4, ?5)",
            {TValue(I), TValue(I % 50), TValue("V"), TValue(I * 1.25), TValue("P")});
      // The session's user: the server reads his rights from Users.
      L->Execute("INSERT INTO Users (UserID, UserName, UserType, UserInactive) VALUES (1, 'bench', 'U', 'F')", {});
      L->Commit();
    }
    Server = std::make_unique<ZorServer::AppServer::TAppServer>(Database);
    Connection = std::make_unique<VEXA::RemoteService::TServiceConnection>(
        std::make_unique<VEXA::RemoteService::TInProcessChannel>(*Server));
    // The session is opened for user 1, the row inserted into Users above, and its ID is set on
    // the connection.
    Connection->SetSessionID(Server->SessionList().Open(1, "bench", 0));
    // The legacy client gets its service connection before the query unit is initialized and
    // DBMain is created.
    uLegacyDataSvcClient::LegacyDataSvcClient().SetServiceConnection(Connection.get());
    uLegacyQueryInterface::InitializeUnit();
    Main = uLegacyQueryInterface::CreateLegacyConnection("DBMain");
    // DefaultConnection holds a raw pointer to Main, so the destructor clears it before Main is
    // destroyed.
    DefaultConnection() = Main.get();
  }
  // Teardown runs roughly in reverse of setup: the default connection and the query unit go first,
  // then the client's service, connection, server and database. Finally the database file and its
  // -wal and -shm side files are removed.
  ~TBench() {
    DefaultConnection() = nullptr;
    uLegacyQueryInterface::FinalizeUnit();
    uLegacyDataSvcClient::LegacyDataSvcClient().SetService(nullptr);
    Connection.reset();
    Server.reset();
    Database.reset();
    std::filesystem::remove(File);
    std::filesystem::remove(File + "-wal");
    std::filesystem::remove(File + "-shm");
  }
  // Empties SubTPaid while timing is paused, so each apply iteration inserts IDs 1 to 10,000 into
  // an empty table.
  void ClearSubTPaid() { Database->Acquire()->Execute("DELETE FROM SubTPaid", {}); }

  std::string File;
  std::shared_ptr<Db::TDatabase> Database;
  std::unique_ptr<ZorServer::AppServer::TAppServer> Server;
  std::unique_ptr<VEXA::RemoteService::TServiceConnection> Connection;
  std::unique_ptr<TVEXAAbstractConnection> Main;
};

// The function-local static builds the fixture on the first benchmark call rather than at program
// start, and destroys it at exit.
TBench& Bench() {
  static TBench B;
  return B;
}

const char* ReadSQL =
    "SELECT TransactionID, PatientID, TransactionType, TransactionAmount, PostStatus FROM Trans";

void BM_ReadRaw(benchmark::State& State) {
  auto& B = Bench();
  for (auto _ : State) {
    auto L = B.Database->Acquire();
    // The whole result is read into R.Table before the loop, so the raw timing includes fetching
    // every row.
    Db::TExecResult R = L->Execute(ReadSQL, {});
    int64_t Sum = 0;
    for (const auto& Row : R.Table.Rows) {
      // Reading all five fields into Sum matches the work of the layer loop and keeps the reads
      // from being optimized away; the text fields contribute their lengths.
      Sum += Row[0].AsInteger() + Row[1].AsInteger() + static_cast<int64_t>(Row[3].AsFloat());
      Sum += static_cast<int64_t>(Row[2].RawText().size() + Row[4].RawText().size());
    }
    if (R.Table.Rows.size() != RowCount) State.SkipWithError("wrong row count");
    benchmark::DoNotOptimize(Sum);
  }
  State.SetItemsProcessed(State.iterations() * RowCount);
}

void BM_ReadQueryLayer(benchmark::State& State) {
  // This call only makes sure the fixture and default connection exist; the query below names no
  // fixture member.
  Bench();
  for (auto _ : State) {
    // The query is created and opened inside the loop, so each iteration pays for opening as well
    // as reading.
    TVEXAAbstractQuery Q("qryBench");
    Q.SetSQLText(ReadSQL);
    Q.Open();
    // Field pointers are looked up once after Open; each row read then goes through the same
    // TField objects as the cursor moves.
    TField* Id = Q.FieldByName("TransactionID");
    TField* Patient = Q.FieldByName("PatientID");
    TField* Type = Q.FieldByName("TransactionType");
    TField* Amount = Q.FieldByName("TransactionAmount");
    TField* Status = Q.FieldByName("PostStatus");
    int64_t Sum = 0;
    int Rows = 0;
    for (; !Q.Eof(); Q.Next(), ++Rows) {
      Sum += Id->AsInteger() + Patient->AsInteger() + static_cast<int64_t>(Amount->AsFloat());
      Sum += static_cast<int64_t>(Type->AsString().size() + Status->AsString().size());
    }
    if (Rows != RowCount) State.SkipWithError("wrong row count");
    benchmark::DoNotOptimize(Sum);
  }
  State.SetItemsProcessed(State.iterations() * RowCount);
}

void BM_ApplyRaw(benchmark::State& State) {
  auto& B = Bench();
  for (auto _ : State) {
    {
      auto L = B.Database->Acquire();
      L->Begin(true);
      for (int I = 1; I <= RowCount; ++I)
        L->Execute(
            "INSERT INTO SubTPaid (SubTransactionID, PatientOwes, InsuranceOwes, InsuranceOrderID) "
            "VALUES (?1, ?2, ?3, ?4)",
            {TValue(I), TValue(I * 0.5), TValue(0.0), TValue(1)});
      L->Commit();
    }
    State.PauseTiming();
    B.ClearSubTPaid();
    State.ResumeTiming();
  }
  State.SetItemsProcessed(State.iterations() * RowCount);
}

void BM_ApplyCachedQuery(benchmark::State& State) {
  auto& B = Bench();
  for (auto _ : State) {
    uVEXACachedQuery::TVEXACachedQuery C("qrySubTPaid");
    C.SetSQLText("SELECT * FROM SubTPaid WHERE SubTransactionID = :SubTransactionID");
    // SubTPaid is empty at this point, so opening with key -1 yields only the field layout to
    // append into.
    C.ParamByName("SubTransactionID")->SetAsInteger(-1);
    C.Open();
    TField* Id = C.FieldByName("SubTransactionID");
    TField* Patient = C.FieldByName("PatientOwes");
    TField* Insurance = C.FieldByName("InsuranceOwes");
    TField* Order = C.FieldByName("InsuranceOrderID");
    // Append and Post only add rows to the cached query; nothing reaches the database until
    // ApplyUpdates.
    for (int I = 1; I <= RowCount; ++I) {
      C.Append();
      Id->SetAsInteger(I);
      Patient->SetAsFloat(I * 0.5);
      Insurance->SetAsFloat(0.0);
      Order->SetAsInteger(1);
      C.Post();
    }
    // The transaction on Main wraps ApplyUpdates, so all 10,000 rows are written under one commit,
    // matching Begin/Commit in BM_ApplyRaw.
    B.Main->StartTransaction();
    C.ApplyUpdates(0);
    B.Main->Commit();
    State.PauseTiming();
    B.ClearSubTPaid();
    State.ResumeTiming();
  }
  State.SetItemsProcessed(State.iterations() * RowCount);
}

BENCHMARK(BM_ReadRaw)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadQueryLayer)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ApplyRaw)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ApplyCachedQuery)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  // The ratio reporter collects each benchmark's result during the run, so PrintRatio can compare
  // pairs once all have finished.
  BenchRatio::TRatioReporter Reporter;
  benchmark::RunSpecifiedBenchmarks(&Reporter);
  Reporter.PrintRatio("BM_ReadQueryLayer", "BM_ReadRaw", 4);
  Reporter.PrintRatio("BM_ApplyCachedQuery", "BM_ApplyRaw", 3);
  benchmark::Shutdown();
  return 0;
}
