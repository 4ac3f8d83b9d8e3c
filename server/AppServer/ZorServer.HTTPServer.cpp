#include "server/AppServer/ZorServer.HTTPServer.h"

#include <fmt/format.h>
#include <httplib.h>
#include <spdlog/spdlog.h>
#include <sys/socket.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <vector>

namespace ZorServer::HTTPServer {

namespace {

// httplib runs each connection on one worker for as long as the connection lives, so a fixed pool
// is held by as many slow or idle clients as it has threads. This one starts a worker whenever a
// connection finds none free, up to Max: slow clients cost a thread each, not the others' turn.
class TGrowingPool : public httplib::TaskQueue {
public:
  explicit TGrowingPool(std::size_t Max) : FMax(Max) {}
  ~TGrowingPool() override { shutdown(); }

  void enqueue(std::function<void()> Job) override {
    std::lock_guard G(FLock);
    FJobs.push_back(std::move(Job));
    if (FJobs.size() > FIdle && FThreads.size() < FMax) FThreads.emplace_back([this] { Work(); });
    FWake.notify_one();
  }

  void shutdown() override {
    {
      std::lock_guard G(FLock);
      if (FStopping && FThreads.empty()) return;
      FStopping = true;
    }
    FWake.notify_all();
    std::vector<std::thread> Threads;
    {
      std::lock_guard G(FLock);
      Threads.swap(FThreads);
    }
    for (auto& T : Threads) T.join();
  }

private:
  void Work() {
    for (;;) {
      std::function<void()> Job;
      {
        std::unique_lock G(FLock);
        ++FIdle;
        FWake.wait(G, [&] { return FStopping || !FJobs.empty(); });
        --FIdle;
        if (FJobs.empty()) return;  // stopping, nothing left
        Job = std::move(FJobs.front());
        FJobs.pop_front();
      }
      Job();
    }
  }

  std::size_t FMax;
  std::mutex FLock;
  std::condition_variable FWake;
  std::deque<std::function<void()>> FJobs;
  std::vector<std::thread> FThreads;
  std::size_t FIdle = 0;
  bool FStopping = false;
};

constexpr std::size_t kDrainAfterLimit = 16u << 20;

std::string Lower(std::string S) {
  for (char& C : S)
    if (C >= 'A' && C <= 'Z') C = static_cast<char>(C + 32);
  return S;
}

bool IsLoopback(const std::string& Host) {
  return Host == "127.0.0.1" || Host == "::1" || Host == "localhost" || Host.rfind("127.", 0) == 0;
}

void Refuse(httplib::Response& Res, int Status, std::string_view FaultClass, std::string_view Message) {
  Res.status = Status;
  // What is left of the request is never read: the connection ends with this answer.
  Res.set_header("Connection", "close");
  Res.set_content(VEXA::RemoteService::EncodeFault(FaultClass, Message), "application/json");
}

}  // namespace

THTTPServer::THTTPServer(AppServer::TAppServer& App, const std::string& CertFile, const std::string& KeyFile,
                         THTTPOptions Options)
    : FApp(App), FOptions(std::move(Options)) {
  if (!CertFile.empty() || !KeyFile.empty()) {
    if (CertFile.empty() || KeyFile.empty())
      throw SysUtils::EInvalidArgument("HTTPS needs both a certificate file and a key file");
    auto Ssl = std::make_unique<httplib::SSLServer>(CertFile.c_str(), KeyFile.c_str());
    if (!Ssl->is_valid())
      throw SysUtils::EFOpenError(fmt::format("Could not load the certificate \"{}\" and key \"{}\"", CertFile, KeyFile));
    FServer = std::move(Ssl);
    FHTTPS = true;
  } else {
    FServer = std::make_unique<httplib::Server>();
  }
  const std::size_t MaxBody = FApp.Options().MaxRequestBytes;
  FServer->set_keep_alive_max_count(100000);
  FServer->set_tcp_nodelay(true);
  const std::size_t Workers = FOptions.MaxWorkers;
  FServer->new_task_queue = [Workers] { return new TGrowingPool(Workers); };
  FServer->set_keep_alive_timeout(FOptions.KeepAliveSeconds);
  FServer->set_read_timeout(FOptions.ReadTimeoutSeconds, 0);
  FServer->set_write_timeout(FOptions.ReadTimeoutSeconds, 0);
  FServer->set_payload_max_length(MaxBody);
  FServer->set_socket_options([this](int Sock) {
    int On = 1;
    setsockopt(Sock, SOL_SOCKET, SO_REUSEADDR, &On, sizeof On);
    FListenSocket = Sock;
  });
  // Everything but a call is turned away before its body is read (the library would otherwise read
  // the body of any request into memory, a chunked one without limit).
  FServer->set_pre_routing_handler([this](const httplib::Request& Req, httplib::Response& Res) {
    using R = httplib::Server::HandlerResponse;
    if (Req.method != "POST" || Req.path != VEXA::RemoteService::kServicePath) {
      Refuse(Res, 404, "EServiceNotFound", "Nothing is served here");
      return R::Handled;
    }
    if (!HostAllowed(Req.get_header_value("Host"))) {
      Refuse(Res, 421, "EServiceTransportError", "The request names a host this server does not serve");
      return R::Handled;
    }
    if (Req.get_header_value("Content-Type").rfind("application/json", 0) != 0) {
      Refuse(Res, 415, "EServiceTransportError", "Calls are sent as application/json");
      return R::Handled;
    }
    return R::Unhandled;
  });
  FServer->Post(VEXA::RemoteService::kServicePath, [this, MaxBody](const httplib::Request& Req, httplib::Response& Res,
                                                                   const httplib::ContentReader& Reader) {
    // One limit on the body as the server gets it: plain, chunked or inflated alike. (A declared
    // length above it is skipped unread by the library, which answers 413.) What follows the limit
    // is read and dropped for a while, so that the client, still sending, gets the answer rather
    // than a reset connection.
    std::string Body;
    std::size_t Dropped = 0;
    bool Read = Reader([&](const char* Data, std::size_t Length) {
      if (Dropped == 0 && Length <= MaxBody - Body.size()) {
        Body.append(Data, Length);
        return true;
      }
      Dropped += Length;
      return Dropped <= kDrainAfterLimit;
    });
    const std::string TooLarge = fmt::format("The call is larger than {} bytes", MaxBody);
    if (Dropped || Res.status == 413) return Refuse(Res, 413, "EServiceTransportError", TooLarge);
    if (!Read) return Refuse(Res, 400, "EServiceTransportError", "The body of the call could not be read");
    Res.set_content(FApp.Dispatch(Body, Req.remote_addr), "application/json");
  });
  FServer->set_exception_handler([](const httplib::Request&, httplib::Response& Res, std::exception_ptr) {
    Res.status = 500;
    Res.set_content(VEXA::RemoteService::EncodeFault("EServerError", "The server failed to answer the call"),
                    "application/json");
  });
}

THTTPServer::~THTTPServer() { Stop(); }

bool THTTPServer::HostAllowed(const std::string& Host) const {
  // Without a Host check a web page in a browser of this machine could reach a loopback server
  // under a name of its own (DNS rebinding).
  std::string H = Lower(Host);
  for (const auto& Name : FHostNames)
    if (H == Name || H == Name + ":" + std::to_string(FPort)) return true;
  return FHostNames.empty();
}

int THTTPServer::Bind(const std::string& Host, int Port) {
  int Bound = Port == 0 ? FServer->bind_to_any_port(Host.c_str()) : (FServer->bind_to_port(Host.c_str(), Port) ? Port : -1);
  if (Bound <= 0) throw SysUtils::EOSError(fmt::format("Could not listen on {}:{}", Host, Port));
  // The library listens with a backlog of 5, which resets a burst of new connections.
  if (FListenSocket >= 0) ::listen(FListenSocket, FOptions.ListenBacklog);
  FPort = Bound;
  FHostNames.clear();
  for (const auto& Name : FOptions.HostNames) FHostNames.push_back(Lower(Name));
  if (IsLoopback(Host))
    for (const char* Name : {"127.0.0.1", "localhost", "[::1]"}) FHostNames.emplace_back(Name);
  else if (Host != "0.0.0.0" && Host != "::")
    FHostNames.push_back(Lower(Host.find(':') != std::string::npos ? "[" + Host + "]" : Host));
  return Bound;
}

void THTTPServer::Run() { FServer->listen_after_bind(); }

void THTTPServer::Start() {
  FThread = std::thread([this] { Run(); });
  // Wait until it accepts calls, but not forever should the listener have failed.
  for (int I = 0; I < 5000 && !FServer->is_running(); ++I) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

void THTTPServer::Stop() {
  if (FServer) FServer->stop();
  if (FThread.joinable()) FThread.join();
}

void ParseListenAddress(const std::string& Text, std::string& Host, int& Port) {
  auto Colon = Text.rfind(':');
  std::string PortText = Colon == std::string::npos ? Text : Text.substr(Colon + 1);
  Host = Colon == std::string::npos ? "127.0.0.1" : Text.substr(0, Colon);
  if (Host.size() > 2 && Host.front() == '[' && Host.back() == ']') Host = Host.substr(1, Host.size() - 2);
  char* End = nullptr;
  long P = std::strtol(PortText.c_str(), &End, 10);
  if (PortText.empty() || *End || P < 0 || P > 65535 || Host.empty())
    throw SysUtils::EConvertError(fmt::format("\"{}\" is not an address to listen on (HOST:PORT)", Text));
  Port = static_cast<int>(P);
}

}  // namespace ZorServer::HTTPServer
