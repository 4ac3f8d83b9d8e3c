#pragma once
// The one test database of the domain tests: a fresh practice schema (optionally with the demo
// practice) behind an application server running in this process, on SQLite (a temporary file) or
// on PostgreSQL (a new database in the test run's cluster of the "postgres" fixture, or in one
// started for the run), with the query layer wired to it as the library wires it: the legacy query
// interface installed, the service connection handed over and "DBMain" the default connection.
// Domain code under test then runs its statements exactly as in the product.
//
// A database per test, through TDomainBackendTest:
//   class MyTest : public DomainTestDb::TDomainBackendTest {};
//   TEST_P(MyTest, Something) { Db().LoadFixture("patients.sql"); ... }
//   INSTANTIATE_TEST_SUITE_P(Backends, MyTest, DomainTestDb::AllBackends(), DomainTestDb::BackendName);
// or one per test program and backend (TDomainTestDb::Shared), attached by the tests that use it.
//
// Fixtures are files of domain/tests/data: one statement of the library's SQL per line (a line
// starting with "--" is a comment), run in one transaction through the query layer. Rows can also
// be written and read straight on the database, beside the code under test.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "server/AppServer/Database/ZorServer.Database.h"
#include "server/VEXA.RemoteService.h"
#include "server/uLegacyDataSvcClient.h"
#include "server/uVEXADatabaseAbstractLayer.h"

namespace DomainTestDb {

// "sqlite" and "postgresql".
::testing::internal::ParamGenerator<std::string> AllBackends();
std::string BackendName(const ::testing::TestParamInfo<std::string>& Info);
// True when the PostgreSQL cluster of the test run is reachable.
bool PostgresAvailable();

class TDomainTestDb {
 public:
  // Kind: "sqlite" or "postgresql"; Demo: the demo practice of today in it. Attached at once
  // unless Attach is false. Raises when the database cannot be made.
  explicit TDomainTestDb(const std::string& Kind, bool Demo = false, bool Attach = true);
  ~TDomainTestDb();
  TDomainTestDb(const TDomainTestDb&) = delete;
  TDomainTestDb& operator=(const TDomainTestDb&) = delete;

  // The database of a kind (with or without the demo) for the whole test program, made on first
  // use, not attached, and dropped when the test environment goes (before a cluster started for
  // the run stops). Kind "postgresql" needs PostgresAvailable().
  static TDomainTestDb& Shared(const std::string& Kind, bool Demo = false);

  // Points the query layer at this database, through Service when given (a stand-in for the
  // server's legacy data service) or else through the logged-in connection. Detach undoes it and
  // rolls back a transaction left open.
  void Attach(std::unique_ptr<uLegacyDataSvcClient::ILegacyDataSvc> Service = nullptr);
  void Detach();

  // Runs the statements of domain/tests/data/<FileName> in one transaction.
  void LoadFixture(const std::string& FileName);
  // Runs one statement through the query layer (outside a transaction: at once).
  void Exec(const std::string& SQL);

  // Straight on the database: a statement with named parameters, an INSERT of named values, and
  // the first column of the first row of a SELECT as text ("" when there is no row or it is null).
  ZorServer::Database::TExecResult Run(const std::string& SQL,
                                       const std::vector<VEXA::ServiceValue::TNamedValue>& Params = {});
  void Insert(const std::string& Table, const std::vector<VEXA::ServiceValue::TNamedValue>& Values);
  std::string Scalar(const std::string& SQL);

  // The database behind the server (for baselines that bypass the query layer).
  ZorServer::Database::TDatabase& Database();
  // The administrator's logged-in connection to the server.
  VEXA::RemoteService::TServiceConnection& Connection();
  uVEXADatabaseAbstractLayer::TVEXAAbstractConnection& Main();

 private:
  struct TImpl;
  std::unique_ptr<TImpl> FImpl;
};

// A test run once per backend (the parameter is the backend kind), on a database of its own.
class TDomainBackendTest : public ::testing::TestWithParam<std::string> {
 protected:
  void SetUp() override;
  void TearDown() override;
  TDomainTestDb& Db() { return *FDb; }

 private:
  std::unique_ptr<TDomainTestDb> FDb;
};

}  // namespace DomainTestDb
