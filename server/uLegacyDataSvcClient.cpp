#include "server/uLegacyDataSvcClient.h"

#include "VEXAShared/RTL/SysUtils.h"

namespace uLegacyDataSvcClient {

using VEXA::ServiceValue::TNamedValue;

TValue TLegacySQL::ToValue() const {
  std::vector<TValue> Params;
  Params.reserve(RequestInfo.Parameters.size());
  for (const TLegacyRequestParameter& P : RequestInfo.Parameters)
    Params.push_back(TValue::Record({{"Name", TValue(P.Name)}, {"Value", P.Value}}));
  return TValue::Record(
      {{"SQL", TValue(SQL)},
       {"RequestInfo", TValue::Record({{"Parameters", TValue::Array(std::move(Params))}})}});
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
