#include "server/uLegacyDataSvcClient.h"

#include "VEXAShared/RTL/SysUtils.h"

namespace uLegacyDataSvcClient {

using VEXA::ServiceValue::TNamedValue;

// Fields are moved into vectors of their exact size: an initializer list would copy every name,
// value and the SQL text once more, and a batch builds this record for every statement.
TValue TLegacySQL::ToValue() const {
  std::vector<TValue> Params;
  Params.reserve(RequestInfo.Parameters.size());
  for (const TLegacyRequestParameter& P : RequestInfo.Parameters) {
    std::vector<TNamedValue> Pair;
    Pair.reserve(2);
    Pair.push_back({"Name", TValue(P.Name)});
    Pair.push_back({"Value", P.Value});
    Params.push_back(TValue::Record(std::move(Pair)));
  }
  std::vector<TNamedValue> Info;
  Info.reserve(1);
  Info.push_back({"Parameters", TValue::Array(std::move(Params))});
  std::vector<TNamedValue> Statement;
  Statement.reserve(2);
  Statement.push_back({"SQL", TValue(SQL)});
  Statement.push_back({"RequestInfo", TValue::Record(std::move(Info))});
  return TValue::Record(std::move(Statement));
}

TValue TLegacySQLArray::ToValue() const {
  std::vector<TValue> Items;
  Items.reserve(FItems.size());
  for (const TLegacySQL& S : FItems) Items.push_back(S.ToValue());
  return TValue::Array(std::move(Items));
}

TLegacyDataSvcRemote::TLegacyDataSvcRemote(VEXA::RemoteService::TServiceConnection& Connection)
    : FService(Connection, VEXA::RemoteService::kZorSvrCore, LegacyDataSvcName) {}

std::string TLegacyDataSvcRemote::GetLegacyData(const TLegacySQL& LegacySQL) {
  auto Response = FService.Invoke("GetLegacyData", {{"LegacySQL", LegacySQL.ToValue()}});
  return Response.Result().RawText();
}

int64_t TLegacyDataSvcRemote::LegacyExecSQL(const TLegacySQLArray& SQLArray) {
  auto Response = FService.Invoke("LegacyExecSQL", {{"SQLArray", SQLArray.ToValue()}});
  if (!Response.Has("Result") || Response.Result().Kind() != VEXA::ServiceValue::TValueKind::vkInteger)
    return -1;
  return Response.Result().AsInteger();
}

void TLegacyDataSvcClient::SetServiceConnection(VEXA::RemoteService::TServiceConnection* Connection) {
  SetService(Connection != nullptr ? std::make_unique<TLegacyDataSvcRemote>(*Connection) : nullptr);
}

void TLegacyDataSvcClient::SetService(std::unique_ptr<ILegacyDataSvc> Service) {
  FService = std::move(Service);
  FPending.Clear();
  FInTransaction = false;
}

ILegacyDataSvc& TLegacyDataSvcClient::Service() {
  SysUtils::Assert(FService != nullptr, "LegacyDataSvcClient: no service connection has been set",
                   "uLegacyDataSvcClient");
  return *FService;
}

void TLegacyDataSvcClient::StartTransaction() {
  FInTransaction = true;
}

int64_t TLegacyDataSvcClient::ExecSQL(TLegacySQL LegacySQL) {
  FPending.Add(std::move(LegacySQL));
  if (!FInTransaction) {
    try {
      return Commit();
    } catch (...) {
      // A statement of its own that failed must not ride along with the next one.
      FPending.Clear();
      throw;
    }
  }
  return -1;
}

int64_t TLegacyDataSvcClient::Commit() {
  int64_t Rows = FPending.Count() > 0 ? Service().LegacyExecSQL(FPending) : 0;
  FInTransaction = false;
  FPending.Clear();
  return Rows;
}

void TLegacyDataSvcClient::Rollback() {
  FPending.Clear();
  FInTransaction = false;
}

VEXA::DataStream::TDataTable TLegacyDataSvcClient::GetLegacyData(const TLegacySQL& LegacySQL) {
  return VEXA::DataStream::DecodeDataStream(Service().GetLegacyData(LegacySQL));
}

TLegacyDataSvcClient& LegacyDataSvcClient() {
  static TLegacyDataSvcClient Client;
  return Client;
}

}  // namespace uLegacyDataSvcClient
