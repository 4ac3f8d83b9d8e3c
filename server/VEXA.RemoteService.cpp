/*
 * Client half of the service protocol: it turns a TServiceCall into request JSON, sends it through
 * an IServiceChannel, and decodes the answer into a TServiceResponse or raises the fault it
 * carries. Servers use the same encoders the other way round, with a two-step request decoder that
 * reads the envelope before the parameters. Two process-wide registries, each guarded by its own
 * mutex, map fault class names to throwers and connection-string prefixes to channel factories.
 * TServiceConnection adds its session to each call and keeps one request buffer for reuse.
 * TRemoteService objects register with it and pass their library and interface to it.
 */
#include "server/VEXA.RemoteService.h"

#include <fmt/format.h>
#include <httplib.h>
#include <spdlog/spdlog.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <unistd.h>

namespace VEXA::RemoteService {

using VEXA::ServiceValue::TValueKind;

// ---- faults ----------------------------------------------------------------------------------

namespace {
// Maps a fault class name to a function that throws the matching local exception;
// RegisterFaultClass fills it and RaiseFault reads it.
struct TFaultRegistry {
  std::mutex Lock;
  std::map<std::string, std::function<void(const std::string&)>> Classes;
};
TFaultRegistry& FaultRegistry() {
  // Allocated and never deleted, so no destructor runs at exit and a lookup stays valid after
  // static destruction has begun.
  static auto* R = new TFaultRegistry;  // lives until exit: faults may be raised during shutdown
  return *R;
}
}  // namespace

void RegisterFaultClass(const std::string& FaultClass, std::function<void(const std::string&)> Raise) {
  auto& R = FaultRegistry();
  std::lock_guard G(R.Lock);
  // A second registration for the same name replaces the first.
  R.Classes[FaultClass] = std::move(Raise);
}

// The thrower is copied out under the lock and called after the lock is released, so it can throw,
// or even register classes, without holding the mutex. If no thrower is registered, or the one
// found returns instead of throwing, the generic ERemoteServiceFault is thrown with the class name
// kept.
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

// ---- messages --------------------------------------------------------------------------------

namespace {

using VEXA::ServiceJson::BadMessage;
using VEXA::ServiceJson::WriteFields;
using VEXA::ServiceJson::WriteString;

// The message as a record; EServiceMessageError for anything else.
TValue ParseMessage(std::string_view Text) {
  TValue Root = VEXA::ServiceJson::TReader(Text).ReadDocument();
  if (Root.Kind() != TValueKind::vkRecord) BadMessage("not a JSON object");
  return Root;
}

// The returned reference points into Message, so it is valid only while that value lives.
const std::string& RequiredString(const TValue& Message, const char* Key) {
  const TValue* V = Message.Field(Key);
  if (!V || V->Kind() != TValueKind::vkString) BadMessage(fmt::format("\"{}\" missing or not a string", Key));
  return V->RawText();
}

}  // namespace

// Linear search in declared order; with duplicate names the first one wins.
const TValue* TServiceCall::FindParam(std::string_view Name) const {
  for (const auto& P : Params)
    if (P.Name == Name) return &P.Value;
  return nullptr;
}

// Writes the envelope keys in a fixed order and omits "session" when the call has none, which is
// how a login request goes out.
void EncodeRequest(const TServiceCall& Call, std::string& Out) {
  // Parameters given as JSON text (a batch of statements) can be large: room for them at once.
  std::size_t Size = 128 + Call.Library.size() + Call.Interface.size() + Call.Method.size() + Call.SessionID.size();
  // Each parameter adds its name plus 8 bytes for quotes, colon and comma, plus its raw text when
  // it is kept JSON or a guess of 16 otherwise. Example: "SQL" holding 1000 bytes of JSON adds 3 +
  // 8 + 1000 = 1011.
  for (const TNamedValue& P : Call.Params)
    Size += P.Name.size() + 8 + (P.Value.Kind() == TValueKind::vkJson ? P.Value.RawText().size() : 16);
  Out.clear();
  Out.reserve(Size);
  Out += "{\"library\":";
  WriteString(Out, Call.Library);
  Out += ",\"interface\":";
  WriteString(Out, Call.Interface);
  Out += ",\"method\":";
  WriteString(Out, Call.Method);
  if (!Call.SessionID.empty()) {
    Out += ",\"session\":";
    WriteString(Out, Call.SessionID);
  }
  Out += ",\"params\":";
  WriteFields(Out, Call.Params);
  Out += '}';
}

std::string EncodeRequest(const TServiceCall& Call) {
  std::string Out;
  EncodeRequest(Call, Out);
  return Out;
}

// Reads the top-level object key by key and keeps only the envelope strings. ParamsText is left as
// a view into Text, so Text must outlive its use. Keys it does not know are skipped.
TServiceCall DecodeRequestEnvelope(std::string_view Text, std::string_view& ParamsText) {
  VEXA::ServiceJson::TReader R(Text);
  if (R.Peek() != '{') BadMessage("not a JSON object");
  TServiceCall Call;
  bool HasLibrary = false, HasInterface = false, HasMethod = false, HasSession = false, HasParams = false;
  std::string Scratch;
  ParamsText = {};
  // Each envelope string may appear once; a repeat is rejected rather than silently overwriting
  // the first value.
  auto ReadText = [&](const char* Key, bool& Seen, std::string& To) {
    if (Seen) BadMessage(fmt::format("\"{}\" given twice", Key));
    Seen = true;
    if (R.Peek() != '"') BadMessage(fmt::format("\"{}\" missing or not a string", Key));
    To = R.ReadString(Scratch);
  };
  R.ReadObject([&](std::string_view Key) {
    if (Key == "library") {
      ReadText("library", HasLibrary, Call.Library);
    } else if (Key == "interface") {
      ReadText("interface", HasInterface, Call.Interface);
    } else if (Key == "method") {
      ReadText("method", HasMethod, Call.Method);
    } else if (Key == "session") {
      // Checked before ReadText so that a non-string session gets its own message; a missing
      // session is allowed and leaves SessionID empty.
      if (R.Peek() != '"') BadMessage("\"session\" is not a string");
      ReadText("session", HasSession, Call.SessionID);
    } else if (Key == "params") {
      if (HasParams) BadMessage("\"params\" given twice");
      HasParams = true;
      if (R.Peek() != '{') BadMessage("\"params\" is not an object");
      // Found, not checked: DecodeRequestParams checks them once the call may go ahead.
      ParamsText = R.SkimValue();
    } else {
      R.SkipValue();
    }
  });
  // Text after the closing brace is rejected. The three required keys are checked only after the
  // whole object has been read, so a message missing several keys reports "library" first.
  R.ExpectEnd();
  if (!HasLibrary) BadMessage("\"library\" missing or not a string");
  if (!HasInterface) BadMessage("\"interface\" missing or not a string");
  if (!HasMethod) BadMessage("\"method\" missing or not a string");
  return Call;
}

void DecodeRequestParams(std::string_view ParamsText, TServiceCall& Call, const TKeepAsJson& KeepAsJson,
                         std::size_t ValueLimit) {
  // An empty view means the envelope had no "params" key, and the call then keeps whatever
  // parameters it already holds.
  if (ParamsText.empty()) return;
  VEXA::ServiceJson::TReader P(ParamsText);
  // The reader's limit bounds nested fields and items, while Count bounds the top-level
  // parameters, so ValueLimit caps both.
  P.SetValueLimit(ValueLimit);
  if (P.Peek() != '{') BadMessage("\"params\" is not an object");
  std::size_t Count = 0;
  P.ReadObject([&](std::string_view Key) {
    if (++Count > ValueLimit) BadMessage("too many values");
    std::string Name(Key);
    // A kept parameter is fully parsed by SkipValue, so malformed JSON is still rejected, but no
    // value tree is built; its exact text is stored instead.
    if (KeepAsJson && KeepAsJson(Call, Name))
      Call.Params.push_back({std::move(Name), TValue::Json(std::string(P.SkipValue()))});
    else
      Call.Params.push_back({std::move(Name), P.ReadValue()});
  });
  P.ExpectEnd();
}

TServiceCall DecodeRequest(std::string_view Text, const TKeepAsJson& KeepAsJson) {
  std::string_view ParamsText;
  TServiceCall Call = DecodeRequestEnvelope(Text, ParamsText);
  // With no ValueLimit given, the default of the largest size_t leaves building unbounded.
  DecodeRequestParams(ParamsText, Call, KeepAsJson);
  return Call;
}

std::string EncodeResponse(const TServiceResponse& Response) {
  std::string Out;
  Out.reserve(64);
  Out += "{\"result\":";
  WriteFields(Out, Response.Values);
  Out += '}';
  return Out;
}

std::string EncodeFault(std::string_view FaultClass, std::string_view Message) {
  std::string Out = "{\"fault\":{\"class\":";
  WriteString(Out, FaultClass);
  Out += ",\"message\":";
  WriteString(Out, Message);
  Out += "}}";
  return Out;
}

// The "fault" key is looked at before "result" and RaiseFault never returns, so an answer carrying
// both raises the fault.
TServiceResponse DecodeResponse(std::string_view Text) {
  TValue M = ParseMessage(Text);
  if (const TValue* F = M.Field("fault")) {
    if (F->Kind() != TValueKind::vkRecord) BadMessage("\"fault\" is not an object");
    RaiseFault(RequiredString(*F, "class"), RequiredString(*F, "message"));
  }
  const TValue* R = M.Field("result");
  if (!R || R->Kind() != TValueKind::vkRecord) BadMessage("neither \"result\" nor \"fault\"");
  TServiceResponse Out;
  // The result's fields are copied in order, with "Result" kept as an ordinary named value.
  Out.Values = R->Fields();
  return Out;
}

const TValue& TServiceResponse::Value(std::string_view Name) const {
  for (const auto& V : Values)
    if (V.Name == Name) return V.Value;
  // The first value with that name is returned; matching is exact and case-sensitive.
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
  // rfind with position 0 only matches at the start, so this accepts exactly the two scheme
  // prefixes.
  if (Url.rfind("http://", 0) != 0 && Url.rfind("https://", 0) != 0)
    throw EServiceTransportError("Server address must start with http:// or https://: " + Url);
  FImpl = std::make_unique<TImpl>(Url);
  if (!FImpl->Client.is_valid()) throw EServiceTransportError("Invalid server address: " + Url);
  FImpl->Client.set_keep_alive(true);
  FImpl->Client.set_tcp_nodelay(true);  // small requests and answers: no Nagle delay
  FImpl->Client.set_connection_timeout(10, 0);
  FImpl->Client.set_read_timeout(60, 0);  // a stalled answer is given up; SetTimeoutSeconds widens it
  FImpl->Client.set_write_timeout(300, 0);
  if (Url.rfind("https://", 0) == 0) {
    FImpl->Client.enable_server_certificate_verification(true);
    if (!CACertFile.empty()) {
      // Readability is checked here so that a wrong path fails with a clear message at
      // construction rather than as a vague handshake error on the first Send.
      if (access(CACertFile.c_str(), R_OK) != 0)
        throw EServiceTransportError(fmt::format("The CA certificate file \"{}\" cannot be read", CACertFile));
      FImpl->Client.set_ca_cert_path(CACertFile.c_str());
    }
  }
}

THTTPChannel::~THTTPChannel() = default;

// Sets both the read and write timeouts; the lock keeps the change from landing in the middle of a
// Send.
void THTTPChannel::SetTimeoutSeconds(int Seconds) {
  std::lock_guard G(FLock);
  FImpl->Client.set_read_timeout(Seconds, 0);
  FImpl->Client.set_write_timeout(Seconds, 0);
}

// The channel lock is held for the whole round trip, which is what serialises the calls made
// through one channel.
std::string THTTPChannel::Send(const std::string& RequestText) {
  std::lock_guard G(FLock);
  auto Res = FImpl->Client.Post(kServicePath, RequestText, "application/json");
  // A refused certificate gets its own message, because the generic text from the library does not
  // tell the user how to name a CA.
  if (!Res && Res.error() == httplib::Error::SSLServerVerification)
    throw EServiceTransportError(fmt::format(
        "The certificate of the server at {} was refused: it is not signed by a trusted authority or does not "
        "name this host (name the practice's CA with --ca FILE)",
        FUrl));
  if (!Res)
    throw EServiceTransportError(
        fmt::format("Could not reach the server at {}: {}", FUrl, httplib::to_string(Res.error())));
  // Faults travel in the body with any status; other statuses without a service body are transport errors.
  if (Res->status != 200 && Res->get_header_value("Content-Type").rfind("application/json", 0) != 0)
    throw EServiceTransportError(fmt::format("The server at {} answered HTTP {}", FUrl, Res->status));
  // A non-200 answer whose content type is JSON gets here, and DecodeResponse then raises the
  // fault in its body.
  return std::move(Res->body);
}

std::unique_ptr<IServiceChannel> OpenRemoteChannel(const std::string& Url, const std::string& CACertFile) {
  auto Query = Url.find("?ca=");
  if (Query == std::string::npos) return std::make_unique<THTTPChannel>(Url, CACertFile);
  return std::make_unique<THTTPChannel>(Url.substr(0, Query), CACertFile.empty() ? Url.substr(Query + 4) : CACertFile);
}

// ---- channel factories -----------------------------------------------------------------------

namespace {
struct TChannelFactories {
  std::mutex Lock;
  std::map<std::string, TChannelFactory> ByPrefix;
};
TChannelFactories& ChannelFactories() {
  static auto* F = new TChannelFactories;  // lives until exit, like the fault registry
  return *F;
}
}  // namespace

void RegisterChannelFactory(const std::string& Prefix, TChannelFactory Factory) {
  auto& F = ChannelFactories();
  std::lock_guard G(F.Lock);
  F.ByPrefix[Prefix] = std::move(Factory);
}

void UnregisterChannelFactory(const std::string& Prefix) {
  auto& F = ChannelFactories();
  std::lock_guard G(F.Lock);
  F.ByPrefix.erase(Prefix);
}

// std::map walks its prefixes in ascending order and the first one that starts the string is
// returned, so of "sqlite" and "sqlite:" the shorter one, which sorts first, always wins. The
// factory is returned by copy, so it can be called after the lock is released.
TChannelFactory FindChannelFactory(const std::string& ConnectionString) {
  auto& F = ChannelFactories();
  std::lock_guard G(F.Lock);
  for (const auto& [Prefix, Factory] : F.ByPrefix)
    if (ConnectionString.rfind(Prefix, 0) == 0) return Factory;
  return {};
}

// ---- connection and services -----------------------------------------------------------------

TServiceConnection::TServiceConnection(std::unique_ptr<IServiceChannel> Channel)
    : FChannel(std::move(Channel)) {
  SysUtils::Assert(FChannel != nullptr, "No channel given", "VEXA.RemoteService");
}

TServiceConnection::~TServiceConnection() = default;

TServiceResponse TServiceConnection::Invoke(TServiceCall Call) {
  // Any session the caller set on the call is overwritten with the connection's own.
  Call.SessionID = FSessionID;
  spdlog::trace("Invoke {}.{}.{}", Call.Library, Call.Interface, Call.Method);
  // The text of a large batch is written into the same buffer call after call: a fresh buffer of
  // megabytes would be faulted in anew every time. A call made while another thread's call holds
  // the buffer writes its own.
  std::string Answer;
  // try_to_lock never waits: a concurrent call encodes into a fresh string instead of blocking
  // behind the one using FRequest.
  std::unique_lock<std::mutex> Buffer(FRequestLock, std::try_to_lock);
  if (Buffer.owns_lock()) {
    EncodeRequest(Call, FRequest);
    Answer = FChannel->Send(FRequest);
    // Swapping with an empty string frees the memory. Example: after a 40 MiB batch the capacity
    // exceeds 16 MiB and is released, while a 2 MiB request keeps its buffer for the next call.
    if (FRequest.capacity() > kKeptRequestCapacity) std::string().swap(FRequest);
  } else {
    Answer = FChannel->Send(EncodeRequest(Call));
  }
  return DecodeResponse(Answer);
}

bool TServiceConnection::Login(const std::string& UserName, const std::string& Password,
                               const std::string& ConnectionName, int LocationID, const std::string& AppID) {
  // Zero-filled, and gethostname is given one byte less than the buffer, so the last byte is
  // always a terminator even when the name is cut short.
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
  // Cleared before Invoke so that the login request is sent with no session and a failed login
  // leaves the connection without one.
  FSessionID.clear();
  // The password must not stay behind in the kept request buffer, whatever the answer.
  struct TWipe {
    TServiceConnection& C;
    // Runs when Login returns or throws, after Invoke has released the buffer lock. explicit_bzero
    // keeps the wipe from being optimised away before clear().
    ~TWipe() {
      std::lock_guard<std::mutex> Buffer(C.FRequestLock);
      explicit_bzero(C.FRequest.data(), C.FRequest.size());
      C.FRequest.clear();
    }
  } Wipe{*this};
  TServiceResponse R = Invoke(std::move(Call));
  if (!R.Result().AsBoolean()) return false;
  // An accepted login with no "SessionID" value raises EServiceMessageError, and the connection
  // then has no session.
  FSessionID = R.Value("SessionID").AsString();
  return true;
}

void TServiceConnection::Logout() {
  if (FSessionID.empty()) return;
  // If the call throws, FSessionID is kept and a later Logout tries again.
  Invoke(TServiceCall(kZorSvrCore, "LoginSvc", "Logout"));
  FSessionID.clear();
}

void TServiceConnection::RegisterService(TRemoteService* Service) {
  // Not locked, and a duplicate pointer is added again; UnregisterService removes every copy.
  FServices.push_back(Service);
}

void TServiceConnection::UnregisterService(TRemoteService* Service) {
  FServices.erase(std::remove(FServices.begin(), FServices.end(), Service), FServices.end());
}

TRemoteService::TRemoteService(TServiceConnection& Connection, std::string Library, std::string Interface)
    : FConnection(Connection), FLibrary(std::move(Library)), FInterface(std::move(Interface)) {
  // The pointer stays in the connection's list until the destructor removes it, so the connection
  // must outlive this object.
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
