#pragma once
// The query interface the library installs: every query's SELECT goes to the server's legacy data
// service (GetLegacyData) and its rows land in the memory table "DATA"; every other statement goes
// through the legacy data service client, which batches it inside a transaction.
//
// InitializeUnit() installs TLegacyQueryInterface as the DefaultIntfClass of the query layer; the
// module initialiser calls it, FinalizeUnit() takes it out again.

#include <memory>
#include <string>

#include "server/uLegacyDataSvcClient.h"
#include "server/uVEXADatabaseAbstractLayer.h"

namespace uLegacyQueryInterface {

using namespace uVEXADatabaseAbstractLayer;

// Copies a decoded result table into a memory table (schema and rows), leaving it closed.
void LoadDataTable(VEXA::DataStream::TDataTable&& Source, TVEXATable& Target);

class TLegacyQueryInterface : public TVEXAAbstractQueryInterface, public IProviderSupport {
 public:
  TLegacyQueryInterface();

  void Prepare() override { FPrepared = true; }
  void UnPrepare() override { FPrepared = false; }
  // Runs the query text through PSExecuteStatement.
  void ExecSQL() override;
  void Open() override;
  void Close() override;
  void SetSQL(Classes::TStringList* SQL) override { FSQL = SQL; }
  // The parameters of the current SQL text (re-parsed when the text has changed since last time,
  // keeping the values of the names that survive).
  TParams& Params() override;
  bool Prepared() const override { return FPrepared; }
  // The rows the last ExecSQL affected; -1 inside a transaction, where the statement waits in the
  // client's batch and has not run yet.
  int RowsAffected() const override { return FRowsAffected; }

  // Positional '?' markers become :P0, :P1, ... and the parameters are sent as P0, P1, ...;
  // otherwise each parameter is sent under its own name. Returns the rows affected, -1 inside a
  // transaction.
  int PSExecuteStatement(const std::string& SQL, const TParams& Params) override;
  std::string PSGetTableName() override;
  std::string PSGetKeyFields() override;
  bool PSInTransaction() override;
  void PSStartTransaction() override;
  void PSEndTransaction(bool Commit) override;

  TVEXATable& Data() { return FData; }

 private:
  std::string SQLText() const;

  TVEXATable FData{"DATA"};
  Classes::TStringList* FSQL = nullptr;  // the query's list, not owned
  TParams FParams;
  std::string FParsedText;
  bool FParsed = false;
  bool FPrepared = false;
  int FRowsAffected = -1;
  struct {
    std::string Source, Rewritten;
    int Count = -1;
    bool IsPositional = false;
  } FPositional;  // the last statement PSExecuteStatement rewrote
};

// The connection interface of the legacy data service: transactions are the client's batches.
class TLegacyConnectionInterface : public TVEXAAbstractConnectionInterface {
 public:
  std::string DriverName() const override { return "INTRBASE"; }
  bool InTransaction() const override;
  void StartTransaction() override;
  void Commit() override;
  void Rollback() override;
  void FlushSchemaCache(std::string_view) override {}
  // The column names of a table, read from an empty result of "SELECT FIRST 0 * FROM <table>".
  void GetFieldNames(std::string_view TableName, Classes::TStringList& List) override;
};

// A connection named ConnectionName over the legacy data service.
std::unique_ptr<TVEXAAbstractConnection> CreateLegacyConnection(const std::string& ConnectionName = "DBMain");

void InitializeUnit();
void FinalizeUnit();

}  // namespace uLegacyQueryInterface
