#pragma once
// Client side of the application server's services.
//
// A call names a service library, an interface and a method ("ZorSvrCore", "LegacySvc",
// "NextAutonumberID") and carries named parameters in declared order. The answer carries "Result"
// and the by-reference parameters by name. A fault raised by the server comes back with its class
// name and message and is raised at the call site (RaiseFault): as the registered exception class
// of that name, or as ERemoteServiceFault whose ClassName() is the fault's class name.
//
// Requests and answers are JSON texts (EncodeRequest/DecodeRequest, EncodeResponse/DecodeResponse);
// both channels carry exactly these texts:
//   request  {"library":L,"interface":I,"method":M,"session":S,"params":{name:value,...}}
//   answer   {"result":{"Result":value,name:value,...}}  or  {"fault":{"class":C,"message":T}}
// Values are written as VEXA.ServiceJson describes.
//
// Ownership: a TServiceConnection owns its channel; TRemoteService objects reference a connection
// that must outlive them and register with it while they exist.

#include "server/VEXA.ServiceJson.h"
#include "server/VEXA.ServiceValue.h"

#include "VEXAShared/RTL/SysUtils.h"

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace VEXA::RemoteService {

using VEXA::ServiceValue::TNamedValue;
using VEXA::ServiceValue::TValue;

// Library names of the services.
inline constexpr const char* kZorSvrCore = "ZorSvrCore";

// A fault from the server whose class is not registered on this side.
class ERemoteServiceFault : public SysUtils::Exception {
public:
  ERemoteServiceFault(std::string FaultClass, std::string Msg)
      : SysUtils::Exception(std::move(Msg)), FFaultClass(std::move(FaultClass)) {}
  const char* ClassName() const noexcept override { return FFaultClass.c_str(); }

private:
  std::string FFaultClass;
};

// The channel could not deliver a call or the answer was not a service message.
class EServiceTransportError : public SysUtils::Exception {
public:
  using Exception::Exception;
  const char* ClassName() const noexcept override { return "EServiceTransportError"; }
};
// A request or answer text that is not a well-formed service message.
using VEXA::ServiceJson::EServiceMessageError;

// Makes faults of class FaultClass arrive as the exception Raise throws (it must throw).
void RegisterFaultClass(const std::string& FaultClass, std::function<void(const std::string& Msg)> Raise);
template <class E>
void RegisterFaultClass(const std::string& FaultClass) {
  RegisterFaultClass(FaultClass, [](const std::string& Msg) { throw E(Msg); });
}
[[noreturn]] void RaiseFault(const std::string& FaultClass, const std::string& Msg);

class TServiceCall {
public:
  TServiceCall() = default;
  TServiceCall(std::string Library, std::string Interface, std::string Method)
      : Library(std::move(Library)), Interface(std::move(Interface)), Method(std::move(Method)) {}
  // Appends a parameter; call in the method's declared order.
  TServiceCall& Param(std::string Name, TValue Value) {
    Params.push_back({std::move(Name), std::move(Value)});
    return *this;
  }
  // The parameter of that name (exact), or nullptr.
  const TValue* FindParam(std::string_view Name) const;

  std::string Library;
  std::string Interface;
  std::string Method;
  std::string SessionID;  // empty for calls that need no session (login)
  std::vector<TNamedValue> Params;
};

class TServiceResponse {
public:
  TServiceResponse& Add(std::string Name, TValue Value) {
    Values.push_back({std::move(Name), std::move(Value)});
    return *this;
  }
  // "Result" or a by-reference value; raises EServiceMessageError naming the value when absent.
  const TValue& Result() const { return Value("Result"); }
  const TValue& Value(std::string_view Name) const;
  bool Has(std::string_view Name) const;

  std::vector<TNamedValue> Values;
};

// Which parameters of a call the request decoder leaves as their JSON text (TValue::Json): the
// service taking them reads them itself, straight from the message. The text is checked to be one
// well-formed JSON value; what a tagged value ({"$b64":...}) holds is checked when it is read.
using TKeepAsJson = std::function<bool(const TServiceCall& Call, std::string_view ParamName)>;

std::string EncodeRequest(const TServiceCall& Call);
// The same into Out (cleared first), whose capacity is reused.
void EncodeRequest(const TServiceCall& Call, std::string& Out);
// EServiceMessageError when malformed (also when a parameter kept as JSON text is).
TServiceCall DecodeRequest(std::string_view Text, const TKeepAsJson& KeepAsJson = {});
// A request in two steps, for a server that checks the method and the session before it spends
// memory on the parameters: first library, interface, method and session (the parameters are only
// checked to be well-formed JSON and left as text in ParamsText), then the parameters, building at
// most ValueLimit fields and items.
TServiceCall DecodeRequestEnvelope(std::string_view Text, std::string_view& ParamsText);
void DecodeRequestParams(std::string_view ParamsText, TServiceCall& Call, const TKeepAsJson& KeepAsJson,
                         std::size_t ValueLimit = static_cast<std::size_t>(-1));
std::string EncodeResponse(const TServiceResponse& Response);
std::string EncodeFault(std::string_view FaultClass, std::string_view Message);
// Decodes an answer; a fault is raised through RaiseFault.
TServiceResponse DecodeResponse(std::string_view Text);

using VEXA::ServiceJson::Base64Encode;
using VEXA::ServiceJson::TryBase64Decode;

// What a server offers a channel: one encoded request in, one encoded answer out. Never throws
// for a bad request: the answer is then a fault.
class IServiceDispatcher {
public:
  virtual ~IServiceDispatcher() = default;
  virtual std::string Dispatch(std::string_view RequestText) = 0;
};

class IServiceChannel {
public:
  virtual ~IServiceChannel() = default;
  // Sends one encoded request and returns the encoded answer; EServiceTransportError on failure.
  virtual std::string Send(const std::string& RequestText) = 0;
  // "in-process" or the URL, for messages.
  virtual std::string Description() const = 0;
};

// Channel to a server object in this process. The dispatcher must outlive the channel.
class TInProcessChannel : public IServiceChannel {
public:
  explicit TInProcessChannel(IServiceDispatcher& Server) : FServer(Server) {}
  std::string Send(const std::string& RequestText) override { return FServer.Dispatch(RequestText); }
  std::string Description() const override { return "in-process"; }

private:
  IServiceDispatcher& FServer;
};

// Channel to a "zor server" over HTTP or HTTPS with keep-alive ("http://127.0.0.1:8080").
// Calls through one channel are serialised.
class THTTPChannel : public IServiceChannel {
public:
  // For https the server's certificate is always verified, host name included: against the
  // system's trusted authorities, or against CACertFile (PEM) when given (a practice's own CA).
  // A certificate that fails is refused with EServiceTransportError; nothing turns checking off.
  explicit THTTPChannel(const std::string& Url, const std::string& CACertFile = {});
  ~THTTPChannel() override;
  std::string Send(const std::string& RequestText) override;
  std::string Description() const override { return FUrl; }
  void SetTimeoutSeconds(int Seconds);

private:
  struct TImpl;
  std::string FUrl;
  std::mutex FLock;
  std::unique_ptr<TImpl> FImpl;
};

// Channels for connection strings other than http:// and https:// (an application server inside
// this process over a database, "sqlite:PATH", "postgresql://..."): the program that links a server
// registers the factory for their prefixes, so that the framework that opens connections does not
// depend on the server. A later registration of a prefix replaces the earlier one.
using TChannelFactory = std::function<std::unique_ptr<IServiceChannel>(const std::string& ConnectionString)>;
void RegisterChannelFactory(const std::string& Prefix, TChannelFactory Factory);
void UnregisterChannelFactory(const std::string& Prefix);
// The factory registered for the beginning of ConnectionString; empty when there is none.
TChannelFactory FindChannelFactory(const std::string& ConnectionString);

// The path the server answers calls on.
inline constexpr const char* kServicePath = "/zor/svc";

class TRemoteService;

// One channel and the session it carries; the service objects of a client share it.
class TServiceConnection {
public:
  explicit TServiceConnection(std::unique_ptr<IServiceChannel> Channel);
  ~TServiceConnection();
  TServiceConnection(const TServiceConnection&) = delete;
  TServiceConnection& operator=(const TServiceConnection&) = delete;

  // Sends the call with this connection's session and returns the answer; faults are raised.
  TServiceResponse Invoke(TServiceCall Call);

  const std::string& SessionID() const { return FSessionID; }
  void SetSessionID(std::string Value) { FSessionID = std::move(Value); }
  IServiceChannel& Channel() { return *FChannel; }

  // "LoginSvc" login: true and the session kept when the credentials are accepted.
  bool Login(const std::string& UserName, const std::string& Password,
             const std::string& ConnectionName = "DBMain", int LocationID = 0,
             const std::string& AppID = "zor");
  void Logout();

  void RegisterService(TRemoteService* Service);
  void UnregisterService(TRemoteService* Service);
  std::size_t ServiceCount() const { return FServices.size(); }

private:
  std::unique_ptr<IServiceChannel> FChannel;
  // A request buffer larger than this is given back after the call instead of being kept.
  static constexpr std::size_t kKeptRequestCapacity = 16u << 20;

  std::string FSessionID;
  std::mutex FRequestLock;
  std::string FRequest;  // the last request's text; its capacity serves the next one
  std::vector<TRemoteService*> FServices;  // not owned
};

// A client proxy of one service interface.
class TRemoteService {
public:
  TRemoteService(TServiceConnection& Connection, std::string Library, std::string Interface);
  virtual ~TRemoteService();
  TRemoteService(const TRemoteService&) = delete;
  TRemoteService& operator=(const TRemoteService&) = delete;

  TServiceResponse Invoke(const std::string& Method, std::vector<TNamedValue> Params = {});
  TServiceConnection& Connection() { return FConnection; }
  const std::string& Library() const { return FLibrary; }
  const std::string& Interface() const { return FInterface; }

private:
  TServiceConnection& FConnection;
  std::string FLibrary;
  std::string FInterface;
};

// Opens a channel from a connection string: "http://HOST:PORT" or "https://HOST:PORT", the latter
// optionally naming the CA its certificate is checked against: "https://HOST:PORT?ca=FILE".
// CACertFile, when given, takes the place of a CA named in the string.
std::unique_ptr<IServiceChannel> OpenRemoteChannel(const std::string& Url, const std::string& CACertFile = {});

}  // namespace VEXA::RemoteService
