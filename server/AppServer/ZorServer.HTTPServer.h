#pragma once
// The application server behind HTTP (or HTTPS with a certificate and key): POST kServicePath with
// one encoded request, answered with one encoded result or fault. Connections are kept alive.

#include "server/AppServer/ZorServer.AppServer.h"

#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace httplib {
class Server;
}

namespace ZorServer::HTTPServer {

struct THTTPOptions {
  // Each read of a request (its header or a piece of its body) waits at most this long; a
  // kept-alive connection waits KeepAliveSeconds for its next call.
  int ReadTimeoutSeconds = 10;
  int KeepAliveSeconds = 15;
  // Connections served at once; a connection holds a worker while it lives.
  int MaxWorkers = 512;
  int ListenBacklog = 1024;
  // Host names the calls may name (the Host header) besides the address listened on; a server
  // behind a load balancer lists the name the clients use.
  std::vector<std::string> HostNames;
};

class THTTPServer {
public:
  // The application server must outlive this object. With CertFile and KeyFile it speaks HTTPS.
  // Calls are POSTs of application/json to kServicePath naming an expected host; their body is
  // limited to the application server's MaxRequestBytes however it is sent (plain, chunked or
  // compressed). Anything else is answered at once, its body unread, and the connection closed.
  explicit THTTPServer(AppServer::TAppServer& App, const std::string& CertFile = {}, const std::string& KeyFile = {},
                       THTTPOptions Options = {});
  ~THTTPServer();

  // Binds Host:Port (Port 0 = any free port) and returns the port; EOSError when it cannot.
  int Bind(const std::string& Host, int Port);
  // Serves until Stop(); call after Bind.
  void Run();
  // Runs in a background thread.
  void Start();
  void Stop();
  bool IsHTTPS() const { return FHTTPS; }

private:
  bool HostAllowed(const std::string& Host) const;

  AppServer::TAppServer& FApp;
  THTTPOptions FOptions;
  std::unique_ptr<httplib::Server> FServer;
  std::thread FThread;
  bool FHTTPS = false;
  int FListenSocket = -1;
  int FPort = 0;
  std::vector<std::string> FHostNames;  // lower case; empty: any (a wildcard address without names)
};

// "127.0.0.1:8080" -> host and port; a bare port means loopback. EConvertError when malformed.
void ParseListenAddress(const std::string& Text, std::string& Host, int& Port);

}  // namespace ZorServer::HTTPServer
