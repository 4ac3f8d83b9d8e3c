#pragma once
// The application server behind HTTP (or HTTPS with a certificate and key): POST kServicePath with
// one encoded request, answered with one encoded result or fault. Connections are kept alive.

#include "server/AppServer/ZorServer.AppServer.h"

#include <memory>
#include <string>
#include <thread>

namespace httplib {
class Server;
}

namespace ZorServer::HTTPServer {

class THTTPServer {
public:
  // The application server must outlive this object. With CertFile and KeyFile it speaks HTTPS.
  explicit THTTPServer(AppServer::TAppServer& App, const std::string& CertFile = {}, const std::string& KeyFile = {});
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
  AppServer::TAppServer& FApp;
  std::unique_ptr<httplib::Server> FServer;
  std::thread FThread;
  bool FHTTPS = false;
};

// "127.0.0.1:8080" -> host and port; a bare port means loopback. EConvertError when malformed.
void ParseListenAddress(const std::string& Text, std::string& Host, int& Port);

}  // namespace ZorServer::HTTPServer
