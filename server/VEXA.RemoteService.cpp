#include "server/VEXA.RemoteService.h"

#include <fmt/format.h>
#include <httplib.h>
#include <nlohmann/json.hpp>
#include <sodium.h>
#include <spdlog/spdlog.h>

#include <algorithm>
#include <cmath>
#include <map>

namespace VEXA::RemoteService {

using json = nlohmann::ordered_json;
using VEXA::ServiceValue::TValueKind;

// ---- faults ----------------------------------------------------------------------------------

namespace {
struct TFaultRegistry {
  std::mutex Lock;
  std::map<std::string, std::function<void(const std::string&)>> Classes;
};
TFaultRegistry& FaultRegistry() {
  static auto* R = new TFaultRegistry;  // lives until exit: faults may be raised during shutdown
  return *R;
}
}  // namespace

void RegisterFaultClass(const std::string& FaultClass, std::function<void(const std::string&)> Raise) {
  auto& R = FaultRegistry();
  std::lock_guard G(R.Lock);
  R.Classes[FaultClass] = std::move(Raise);
}

void RaiseFault(const std::string& FaultClass, const std::string& Msg) {
  std::function<void(const std::string&)> Raise;
  {
    auto& R = FaultRegistry();
    std::lock_guard G(R.Lock);
    auto It = R.Classes.find(FaultClass);
    if (It != R.Classes.end()) Raise = It->second;
  }
  if (Raise) Raise(Msg);
  throw ERemoteServiceFault(FaultClass, Msg);
}

// ---- base64 ----------------------------------------------------------------------------------

static bool SodiumReady() {
  static const bool Ready = sodium_init() >= 0;
  return Ready;
}

std::string Base64Encode(std::string_view Bytes) {
  SodiumReady();
  std::string Out(sodium_base64_ENCODED_LEN(Bytes.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
  sodium_bin2base64(Out.data(), Out.size(), reinterpret_cast<const unsigned char*>(Bytes.data()),
                    Bytes.size(), sodium_base64_VARIANT_ORIGINAL);
  Out.resize(Out.size() - 1);  // the terminating zero
  return Out;
}

bool TryBase64Decode(std::string_view Text, std::string& Bytes) {
  SodiumReady();
  Bytes.assign(Text.size() / 4 * 3 + 3, '\0');
  std::size_t Len = 0;
  const char* End = nullptr;
  if (sodium_base642bin(reinterpret_cast<unsigned char*>(Bytes.data()), Bytes.size(), Text.data(),
                        Text.size(), nullptr, &Len, &End, sodium_base64_VARIANT_ORIGINAL) != 0 ||
      End != Text.data() + Text.size()) {
    Bytes.clear();
    return false;
  }
  Bytes.resize(Len);
  return true;
}

// ---- values <-> JSON -------------------------------------------------------------------------

static json ValueToJson(const TValue& V) {
  switch (V.Kind()) {
    case TValueKind::vkNull:
      return nullptr;
    case TValueKind::vkBoolean:
      return V.AsBoolean();
    case TValueKind::vkInteger:
      return V.AsInteger();
    case TValueKind::vkFloat: {
      double F = V.AsFloat();
      if (!std::isfinite(F)) return json::object({{"$f", std::isnan(F) ? "nan" : (F > 0 ? "inf" : "-inf")}});
      return F;
    }
    case TValueKind::vkCurrency:
      return json::object({{"$cur", V.AsCurrencyScaled()}});
    case TValueKind::vkDateTime:
      return json::object({{"$dt", V.AsDateTime()}});
    case TValueKind::vkString:
      return V.RawText();
    case TValueKind::vkBytes:
      return json::object({{"$b64", Base64Encode(V.RawText())}});
    case TValueKind::vkArray: {
      json A = json::array();
      for (const auto& I : V.Items()) A.push_back(ValueToJson(I));
      return A;
    }
    case TValueKind::vkRecord: {
      json O = json::object();
      for (const auto& F : V.Fields()) O[F.Name] = ValueToJson(F.Value);
      return O;
    }
  }
  return nullptr;
}

[[noreturn]] static void BadMessage(const std::string& What) {
  throw EServiceMessageError("Malformed service message: " + What);
}

static TValue JsonToValue(const json& J, int Depth) {
  if (Depth > 64) BadMessage("values nested too deeply");
  switch (J.type()) {
    case json::value_t::null:
      return TValue();
    case json::value_t::boolean:
      return TValue(J.get<bool>());
    case json::value_t::number_integer:
      return TValue(static_cast<long>(J.get<std::int64_t>()));
    case json::value_t::number_unsigned: {
      auto U = J.get<std::uint64_t>();
      if (U > static_cast<std::uint64_t>(INT64_MAX)) return TValue(static_cast<double>(U));
      return TValue(static_cast<long>(U));
    }
    case json::value_t::number_float:
      return TValue(J.get<double>());
    case json::value_t::string:
      return TValue(J.get_ref<const std::string&>());
    case json::value_t::array: {
      std::vector<TValue> Items;
      Items.reserve(J.size());
      for (const auto& I : J) Items.push_back(JsonToValue(I, Depth + 1));
      return TValue::Array(std::move(Items));
    }
    case json::value_t::object: {
      if (J.size() == 1 && !J.begin().key().empty() && J.begin().key()[0] == '$') {
        const std::string& Tag = J.begin().key();
        const json& P = J.begin().value();
        if (Tag == "$dt" && P.is_number()) return TValue::DateTime(P.get<double>());
        if (Tag == "$cur" && P.is_number_integer()) return TValue::Currency(P.get<std::int64_t>());
        if (Tag == "$b64" && P.is_string()) {
          std::string Bytes;
          if (!TryBase64Decode(P.get_ref<const std::string&>(), Bytes)) BadMessage("invalid base64 value");
          return TValue::Bytes(std::move(Bytes));
        }
        if (Tag == "$f" && P.is_string()) {
          const auto& S = P.get_ref<const std::string&>();
          if (S == "nan") return TValue(std::nan(""));
          if (S == "inf") return TValue(HUGE_VAL);
          if (S == "-inf") return TValue(-HUGE_VAL);
        }
        BadMessage("unknown tagged value " + Tag);
      }
      std::vector<TNamedValue> Fields;
      Fields.reserve(J.size());
      for (auto It = J.begin(); It != J.end(); ++It)
        Fields.push_back({It.key(), JsonToValue(It.value(), Depth + 1)});
      return TValue::Record(std::move(Fields));
    }
    default:
      break;
  }
  BadMessage("unsupported value");
}

static json ParseJson(std::string_view Text) {
  // Depth is checked by our own walk; the parser itself must not throw past us.
  json J = json::parse(Text.begin(), Text.end(), nullptr, /*allow_exceptions=*/false);
  if (J.is_discarded()) BadMessage("not a JSON text");
  if (!J.is_object()) BadMessage("not a JSON object");
  return J;
}

static const std::string& RequiredString(const json& J, const char* Key) {
  auto It = J.find(Key);
  if (It == J.end() || !It->is_string()) BadMessage(fmt::format("\"{}\" missing or not a string", Key));
  return It->get_ref<const std::string&>();
}

const TValue* TServiceCall::FindParam(std::string_view Name) const {
  for (const auto& P : Params)
    if (P.Name == Name) return &P.Value;
  return nullptr;
}

std::string EncodeRequest(const TServiceCall& Call) {
  json J = json::object();
  J["library"] = Call.Library;
  J["interface"] = Call.Interface;
  J["method"] = Call.Method;
  if (!Call.SessionID.empty()) J["session"] = Call.SessionID;
  json P = json::object();
  for (const auto& Param : Call.Params) P[Param.Name] = ValueToJson(Param.Value);
  J["params"] = std::move(P);
  return J.dump(-1, ' ', false, json::error_handler_t::replace);
}

TServiceCall DecodeRequest(std::string_view Text) {
  json J = ParseJson(Text);
  TServiceCall Call;
  Call.Library = RequiredString(J, "library");
  Call.Interface = RequiredString(J, "interface");
  Call.Method = RequiredString(J, "method");
  auto S = J.find("session");
  if (S != J.end()) {
    if (!S->is_string()) BadMessage("\"session\" is not a string");
    Call.SessionID = S->get<std::string>();
  }
  auto P = J.find("params");
  if (P != J.end()) {
    if (!P->is_object()) BadMessage("\"params\" is not an object");
    for (auto It = P->begin(); It != P->end(); ++It)
      Call.Params.push_back({It.key(), JsonToValue(It.value(), 0)});
  }
  return Call;
}

std::string EncodeResponse(const TServiceResponse& Response) {
  json R = json::object();
  for (const auto& V : Response.Values) R[V.Name] = ValueToJson(V.Value);
  json J = json::object();
  J["result"] = std::move(R);
  return J.dump(-1, ' ', false, json::error_handler_t::replace);
}

std::string EncodeFault(std::string_view FaultClass, std::string_view Message) {
  json F = json::object();
  F["class"] = std::string(FaultClass);
  F["message"] = std::string(Message);
  json J = json::object();
  J["fault"] = std::move(F);
  return J.dump(-1, ' ', false, json::error_handler_t::replace);
}

TServiceResponse DecodeResponse(std::string_view Text) {
  json J = ParseJson(Text);
  auto F = J.find("fault");
  if (F != J.end()) {
    if (!F->is_object()) BadMessage("\"fault\" is not an object");
    RaiseFault(RequiredString(*F, "class"), RequiredString(*F, "message"));
  }
  auto R = J.find("result");
  if (R == J.end() || !R->is_object()) BadMessage("neither \"result\" nor \"fault\"");
  TServiceResponse Out;
  for (auto It = R->begin(); It != R->end(); ++It)
    Out.Values.push_back({It.key(), JsonToValue(It.value(), 0)});
  return Out;
}

const TValue& TServiceResponse::Value(std::string_view Name) const {
  for (const auto& V : Values)
    if (V.Name == Name) return V.Value;
  throw EServiceMessageError(fmt::format("The answer carries no value named \"{}\"", Name));
}

bool TServiceResponse::Has(std::string_view Name) const {
  return std::any_of(Values.begin(), Values.end(), [&](const TNamedValue& V) { return V.Name == Name; });
}

// ---- HTTP channel ----------------------------------------------------------------------------

struct THTTPChannel::TImpl {
  explicit TImpl(const std::string& Url) : Client(Url) {}
  httplib::Client Client;
};

THTTPChannel::THTTPChannel(const std::string& Url, const std::string& CACertFile) : FUrl(Url) {
  if (Url.rfind("http://", 0) != 0 && Url.rfind("https://", 0) != 0)
    throw EServiceTransportError("Server address must start with http:// or https://: " + Url);
  FImpl = std::make_unique<TImpl>(Url);
  if (!FImpl->Client.is_valid()) throw EServiceTransportError("Invalid server address: " + Url);
  FImpl->Client.set_keep_alive(true);
  FImpl->Client.set_connection_timeout(10, 0);
  FImpl->Client.set_read_timeout(300, 0);
  FImpl->Client.set_write_timeout(300, 0);
  if (Url.rfind("https://", 0) == 0) {
    if (CACertFile.empty())
      FImpl->Client.enable_server_certificate_verification(false);
    else
      FImpl->Client.set_ca_cert_path(CACertFile.c_str());
  }
}

THTTPChannel::~THTTPChannel() = default;

void THTTPChannel::SetTimeoutSeconds(int Seconds) {
  std::lock_guard G(FLock);
  FImpl->Client.set_read_timeout(Seconds, 0);
  FImpl->Client.set_write_timeout(Seconds, 0);
}

std::string THTTPChannel::Send(const std::string& RequestText) {
  std::lock_guard G(FLock);
  auto Res = FImpl->Client.Post(kServicePath, RequestText, "application/json");
  if (!Res)
    throw EServiceTransportError(
        fmt::format("Could not reach the server at {}: {}", FUrl, httplib::to_string(Res.error())));
  // Faults travel in the body with any status; other statuses without a service body are transport errors.
  if (Res->status != 200 && Res->get_header_value("Content-Type").rfind("application/json", 0) != 0)
    throw EServiceTransportError(fmt::format("The server at {} answered HTTP {}", FUrl, Res->status));
  return std::move(Res->body);
}

std::unique_ptr<IServiceChannel> OpenRemoteChannel(const std::string& Url) {
  return std::make_unique<THTTPChannel>(Url);
}

// ---- connection and services -----------------------------------------------------------------

TServiceConnection::TServiceConnection(std::unique_ptr<IServiceChannel> Channel)
    : FChannel(std::move(Channel)) {
  SysUtils::Assert(FChannel != nullptr, "No channel given", "VEXA.RemoteService");
}

TServiceConnection::~TServiceConnection() = default;

TServiceResponse TServiceConnection::Invoke(TServiceCall Call) {
  Call.SessionID = FSessionID;
  spdlog::trace("Invoke {}.{}.{}", Call.Library, Call.Interface, Call.Method);
  std::string Answer = FChannel->Send(EncodeRequest(Call));
  return DecodeResponse(Answer);
}

bool TServiceConnection::Login(const std::string& UserName, const std::string& Password,
                               const std::string& ConnectionName, int LocationID, const std::string& AppID) {
  char Host[256] = {};
  gethostname(Host, sizeof(Host) - 1);
  TServiceCall Call(kZorSvrCore, "LoginSvc", "Login");
  Call.Param("UserName", UserName)
      .Param("Password", Password)
      .Param("ConnectionName", ConnectionName)
      .Param("ComputerName", std::string(Host))
      .Param("BandwidthType", 0)
      .Param("LocationID", LocationID)
      .Param("Version", fmt::format("{}.{}.{}.{}", ZOR_VERSION_MAJOR, ZOR_VERSION_MINOR, ZOR_VERSION_RELEASE,
                                    ZOR_VERSION_BUILD))
      .Param("AppID", AppID);
  FSessionID.clear();
  TServiceResponse R = Invoke(std::move(Call));
  if (!R.Result().AsBoolean()) return false;
  FSessionID = R.Value("SessionID").AsString();
  return true;
}

void TServiceConnection::Logout() {
  if (FSessionID.empty()) return;
  Invoke(TServiceCall(kZorSvrCore, "LoginSvc", "Logout"));
  FSessionID.clear();
}

void TServiceConnection::RegisterService(TRemoteService* Service) {
  FServices.push_back(Service);
}

void TServiceConnection::UnregisterService(TRemoteService* Service) {
  FServices.erase(std::remove(FServices.begin(), FServices.end(), Service), FServices.end());
}

TRemoteService::TRemoteService(TServiceConnection& Connection, std::string Library, std::string Interface)
    : FConnection(Connection), FLibrary(std::move(Library)), FInterface(std::move(Interface)) {
  FConnection.RegisterService(this);
}

TRemoteService::~TRemoteService() {
  FConnection.UnregisterService(this);
}

TServiceResponse TRemoteService::Invoke(const std::string& Method, std::vector<TNamedValue> Params) {
  TServiceCall Call(FLibrary, FInterface, Method);
  Call.Params = std::move(Params);
  return FConnection.Invoke(std::move(Call));
}

}  // namespace VEXA::RemoteService
