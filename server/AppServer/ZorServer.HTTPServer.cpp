#include "server/AppServer/ZorServer.HTTPServer.h"

#include <fmt/format.h>
#include <httplib.h>
#include <spdlog/spdlog.h>

#include <chrono>

namespace ZorServer::HTTPServer {

THTTPServer::THTTPServer(AppServer::TAppServer& App, const std::string& CertFile, const std::string& KeyFile)
    : FApp(App) {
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
  FServer->set_keep_alive_max_count(100000);
  FServer->set_tcp_nodelay(true);
  // A kept-alive connection holds a worker while it waits for its next call: size the pool for
  // many workstations rather than for the cores.
  FServer->new_task_queue = [] { return new httplib::ThreadPool(64); };
  FServer->set_keep_alive_timeout(30);
  FServer->set_payload_max_length(512u * 1024u * 1024u);
  FServer->Post(VEXA::RemoteService::kServicePath, [this](const httplib::Request& Req, httplib::Response& Res) {
    Res.set_content(FApp.Dispatch(Req.body), "application/json");
  });
  FServer->set_exception_handler([](const httplib::Request&, httplib::Response& Res, std::exception_ptr) {
    Res.status = 500;
    Res.set_content(VEXA::RemoteService::EncodeFault("EServerError", "The server failed to answer the call"),
                    "application/json");
  });
}

THTTPServer::~THTTPServer() { Stop(); }

int THTTPServer::Bind(const std::string& Host, int Port) {
  int Bound = Port == 0 ? FServer->bind_to_any_port(Host.c_str()) : (FServer->bind_to_port(Host.c_str(), Port) ? Port : -1);
  if (Bound <= 0) throw SysUtils::EOSError(fmt::format("Could not listen on {}:{}", Host, Port));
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
