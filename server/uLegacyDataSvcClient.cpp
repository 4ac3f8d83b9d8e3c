#include "server/uLegacyDataSvcClient.h"

#include "server/VEXA.ServiceJson.h"

#include "VEXAShared/RTL/SysUtils.h"

namespace uLegacyDataSvcClient {

using VEXA::ServiceValue::TNamedValue;

// Written straight into the message text: a batch of thousands of statements builds no values.
void TLegacySQL::WriteJson(std::string& Out) const {
  Out += "{\"SQL\":";
  VEXA::ServiceJson::WriteString(Out, SQL);
  Out += ",\"RequestInfo\":{\"Parameters\":[";
  bool First = true;
  for (const TLegacyRequestParameter& P : RequestInfo.Parameters) {
    if (!First) Out += ',';
    First = false;
    Out += "{\"Name\":";
    VEXA::ServiceJson::WriteString(Out, P.Name);
    Out += ",\"Value\":";
    VEXA::ServiceJson::WriteValue(Out, P.Value);
    Out += '}';
  }
  Out += "]}}";
}

TValue TLegacySQL::ToValue() const {
  std::string Out;
  WriteJson(Out);
  return TValue::Json(std::move(Out));
}

TValue TLegacySQLArray::ToValue() const {
  std::string Out = "[";
  for (std::size_t I = 0; I < FItems.size(); ++I) {
    if (I) Out += ',';
    FItems[I].WriteJson(Out);
    // A batch mostly repeats one statement with other values: room for all of them at once, going
    // by the first, so that a batch of thousands is not copied on every growth step.
    if (I == 0 && FItems.size() > 1) Out.reserve(Out.size() * FItems.size() + Out.size() * FItems.size() / 8);
  }
  Out += ']';
  return TValue::Json(std::move(Out));
}

// The parameter list of a call with one parameter; an initializer list would copy the value, which
// holds the whole batch.
static std::vector<TNamedValue> OneParam(const char* Name, TValue Value) {
  std::vector<TNamedValue> Params;
  Params.push_back({Name, std::move(Value)});
  return Params;
}

TLegacyDataSvcRemote::TLegacyDataSvcRemote(VEXA::RemoteService::TServiceConnection& Connection)
    : FService(Connection, VEXA::RemoteService::kZorSvrCore, LegacyDataSvcName) {}

std::string TLegacyDataSvcRemote::GetLegacyData(const TLegacySQL& LegacySQL) {
  auto Response = FService.Invoke("GetLegacyData", OneParam("LegacySQL", LegacySQL.ToValue()));
  return Response.Result().RawText();
}

int64_t TLegacyDataSvcRemote::LegacyExecSQL(const TLegacySQLArray& SQLArray) {
  auto Response = FService.Invoke("LegacyExecSQL", OneParam("SQLArray", SQLArray.ToValue()));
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
