#pragma once
// The shared test database of the domain tests: a fresh practice schema behind an application
// server running in this process, on SQLite (a temporary file) or on PostgreSQL (a new database in
// the test run's cluster of the "postgres" fixture), with the query layer wired to it as the
// library wires it: the legacy query interface installed, the service connection handed over and
// "DBMain" the default connection. Domain code under test then runs its statements exactly as in
// the product.
//
// Use it through TDomainBackendTest:
//   class MyTest : public DomainTestDb::TDomainBackendTest {};
//   TEST_P(MyTest, Something) { Db().LoadFixture("patients.sql"); ... }
//   INSTANTIATE_TEST_SUITE_P(Backends, MyTest, DomainTestDb::AllBackends(), DomainTestDb::BackendName);
//
// Fixtures are files of domain/tests/data: one statement of the library's SQL per line (a line
// starting with "--" is a comment), run in one transaction through the query layer.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "server/AppServer/Database/ZorServer.Database.h"
#include "server/uVEXADatabaseAbstractLayer.h"

namespace DomainTestDb {

// "sqlite" and "postgresql".
::testing::internal::ParamGenerator<std::string> AllBackends();
std::string BackendName(const ::testing::TestParamInfo<std::string>& Info);
// True when the PostgreSQL cluster of the test run is reachable.
bool PostgresAvailable();

class TDomainTestDb {
 public:
  // Kind: "sqlite" or "postgresql". Raises when the database cannot be made.
  explicit TDomainTestDb(const std::string& Kind);
  ~TDomainTestDb();
  TDomainTestDb(const TDomainTestDb&) = delete;
  TDomainTestDb& operator=(const TDomainTestDb&) = delete;

  // Runs the statements of domain/tests/data/<FileName> in one transaction.
  void LoadFixture(const std::string& FileName);
  // Runs one statement through the query layer (outside a transaction: at once).
  void Exec(const std::string& SQL);
  // The database behind the server (for baselines that bypass the query layer).
  ZorServer::Database::TDatabase& Database();
  uVEXADatabaseAbstractLayer::TVEXAAbstractConnection& Main();

 private:
  struct TImpl;
  std::unique_ptr<TImpl> FImpl;
};

// A test run once per backend (the parameter is the backend kind).
class TDomainBackendTest : public ::testing::TestWithParam<std::string> {
 protected:
  void SetUp() override;
  void TearDown() override;
  TDomainTestDb& Db() { return *FDb; }

 private:
  std::unique_ptr<TDomainTestDb> FDb;
};

}  // namespace DomainTestDb
