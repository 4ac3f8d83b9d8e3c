// zor server: the application server over HTTP(S), on loopback unless told otherwise.

#include "Commands.h"

#include "server/AppServer/Database/ZorServer.Database.h"
#include "server/AppServer/ZorServer.AppServer.h"
#include "server/AppServer/ZorServer.HTTPServer.h"
#include "server/AppServer/ZorServer.Setup.h"

#include <csignal>
#include <iostream>
#include <pthread.h>
#include <thread>

namespace Commands {

void RegisterServerCommand(CLI::App& App) {
  auto* Cmd = App.add_subcommand("server", "Run the application server");
  static std::string ConnStr, Listen = "127.0.0.1:8390", Cert, Key;
  static std::vector<std::string> HostNames;
  Cmd->add_option("--db", ConnStr, "Database: sqlite:PATH or postgresql://USER@HOST:PORT/DATABASE")->required();
  Cmd->add_option("--listen", Listen, "Address to listen on, HOST:PORT (loopback unless told otherwise)")
      ->capture_default_str();
  Cmd->add_option("--cert", Cert, "Certificate file (PEM): serve HTTPS");
  Cmd->add_option("--key", Key, "Private key file (PEM) of the certificate");
  Cmd->add_option("--host-name", HostNames,
                  "A host name clients reach this server by (behind a load balancer); calls naming another host "
                  "are refused. The address listened on is always accepted");
  Cmd->callback([] {
    std::string Host;
    int Port = 0;
    ZorServer::HTTPServer::ParseListenAddress(Listen, Host, Port);
    auto Db = std::shared_ptr<ZorServer::Database::TDatabase>(ZorServer::Database::TDatabase::Open(ConnStr, 16));
    if (!ZorServer::Setup::SchemaExists(*Db))
      throw SysUtils::EAbort("The database " + Db->Description() + " holds no practice schema: run \"zor db init\" first");
    // PostgreSQL: the pass-through's roles are tried now (a missing role, or one with rights beyond
    // the tables, stops the server here rather than at the first call).
    if (Db->Kind() == ZorServer::Database::TBackendKind::bkPostgreSQL)
      for (auto Access : {ZorServer::Database::TAccess::acUser, ZorServer::Database::TAccess::acAdmin})
        (void)Db->Acquire(Access, {});
    ZorServer::AppServer::TAppServer App(Db, ZorServer::AppServer::LoadOptions(*Db));

    // SIGINT and SIGTERM stop the server: they are taken by one thread before the workers start.
    sigset_t Signals;
    sigemptyset(&Signals);
    sigaddset(&Signals, SIGINT);
    sigaddset(&Signals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &Signals, nullptr);

    ZorServer::HTTPServer::THTTPOptions HttpOptions;
    HttpOptions.HostNames = HostNames;
    ZorServer::HTTPServer::THTTPServer Http(App, Cert, Key, HttpOptions);
    int Bound = Http.Bind(Host, Port);
    std::thread Stopper([&] {
      int Sig = 0;
      sigwait(&Signals, &Sig);
      Http.Stop();
    });
    std::cout << "zor server: listening on " << (Http.IsHTTPS() ? "https://" : "http://") << Host << ":" << Bound
              << " (database " << Db->Description() << ")" << std::endl;
    Http.Run();
    // Run returned: either a signal stopped it, or the listener failed; make sure the stopper ends.
    pthread_kill(Stopper.native_handle(), SIGTERM);
    Stopper.join();
    std::cout << "zor server: stopped" << std::endl;
  });
}

}  // namespace Commands
