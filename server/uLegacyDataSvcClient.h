#pragma once
// The client of the server's legacy data service ("ZorSvrCore", LegacyDataSvc): reads rows with
// GetLegacyData and runs changes with LegacyExecSQL. Statements that change data wait in a pending
// list between StartTransaction and Commit and reach the server in one LegacyExecSQL call, so a
// batch is all-or-nothing on the server; outside a transaction each statement is sent at once.
//
// One client per process, created on first use by LegacyDataSvcClient(). It talks through the
// process's service connection (SetServiceConnection, owned by the application globals) or
// through a service object handed to SetService (owned by the client).

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "server/VEXA.DataStream.h"
#include "server/VEXA.RemoteService.h"
#include "server/VEXA.ServiceValue.h"

namespace uLegacyDataSvcClient {

using VEXA::ServiceValue::TValue;

// Identity of the remote legacy data service interface.
inline constexpr const char* LegacyDataSvcGUID = "{71004CC3-495E-47CA-A385-60A91E66DA91}";
inline constexpr const char* LegacyDataSvcName = "LegacyDataSvc";

// One request parameter: the name as UTF-8 text and the value.
struct TLegacyRequestParameter {
  std::string Name;
  TValue Value;
};

struct TLegacyRequestInfo {
  std::vector<TLegacyRequestParameter> Parameters;
};

// One statement with its parameters, as the service receives it.
struct TLegacySQL {
  std::string SQL;
  TLegacyRequestInfo RequestInfo;

  // The wire record {SQL, RequestInfo: {Parameters: [{Name, Value}, ...]}}, as JSON text
  // (TValue::Json): appended to Out, or as a value to pass as a call's parameter.
  void WriteJson(std::string& Out) const;
  TValue ToValue() const;
};

// An ordered array of statements: one batch.
class TLegacySQLArray {
 public:
  int Count() const { return static_cast<int>(FItems.size()); }
  const TLegacySQL& Items(int Index) const { return FItems.at(size_t(Index)); }
  void Add(TLegacySQL Item) { FItems.push_back(std::move(Item)); }
  void Clear() { FItems.clear(); }
  // The statements as one JSON array (TValue::Json).
  TValue ToValue() const;

 private:
  std::vector<TLegacySQL> FItems;
};

// What the client needs of the remote service; tests and other transports supply their own.
class ILegacyDataSvc {
 public:
  virtual ~ILegacyDataSvc() = default;
  // The rows of a SELECT as a DATA stream (VEXA::DataStream).
  virtual std::string GetLegacyData(const TLegacySQL& LegacySQL) = 0;
  // Runs the statements of one batch in order, in one database transaction; returns the rows they
  // affected (-1 when the service does not tell).
  virtual int64_t LegacyExecSQL(const TLegacySQLArray& SQLArray) = 0;
};

// ILegacyDataSvc over a service connection (the connection must outlive it).
class TLegacyDataSvcRemote : public ILegacyDataSvc {
 public:
  explicit TLegacyDataSvcRemote(VEXA::RemoteService::TServiceConnection& Connection);
  std::string GetLegacyData(const TLegacySQL& LegacySQL) override;
  int64_t LegacyExecSQL(const TLegacySQLArray& SQLArray) override;

 private:
  VEXA::RemoteService::TRemoteService FService;
};

class TLegacyDataSvcClient {
 public:
  TLegacyDataSvcClient() = default;
  TLegacyDataSvcClient(const TLegacyDataSvcClient&) = delete;
  TLegacyDataSvcClient& operator=(const TLegacyDataSvcClient&) = delete;

  // Uses the process's service connection (not owned); drops any pending statements.
  void SetServiceConnection(VEXA::RemoteService::TServiceConnection* Connection);
  // Uses this service object instead (owned); drops any pending statements.
  void SetService(std::unique_ptr<ILegacyDataSvc> Service);
  bool HasService() const { return FService != nullptr; }

  // Only marks the transaction; nothing is sent.
  void StartTransaction();
  // Appends to the pending list; outside a transaction commits at once and returns the rows the
  // statement affected; inside one returns -1 (the statement has not run yet).
  int64_t ExecSQL(TLegacySQL LegacySQL);
  // Ships the pending list in one LegacyExecSQL call (none when it is empty), then clears the
  // transaction flag and the list. When the call fails both stay as they were. Returns the rows
  // the batch affected (0 for an empty one).
  int64_t Commit();
  // Drops the pending list; nothing is sent, since nothing of the batch reached the server.
  void Rollback();
  bool InTransaction() const { return FInTransaction; }
  const TLegacySQLArray& Pending() const { return FPending; }

  // Reads rows; goes straight to the server, so it does not see pending changes.
  VEXA::DataStream::TDataTable GetLegacyData(const TLegacySQL& LegacySQL);

 private:
  ILegacyDataSvc& Service();

  std::unique_ptr<ILegacyDataSvc> FService;
  TLegacySQLArray FPending;
  bool FInTransaction = false;
};

// The process's client, created on first use.
TLegacyDataSvcClient& LegacyDataSvcClient();

}  // namespace uLegacyDataSvcClient
