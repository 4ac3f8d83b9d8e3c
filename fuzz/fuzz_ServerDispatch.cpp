// The server's front door as a client without a session reaches it: the request decoder, the
// method lookup and the session check in front of the parameters, through the whole server to a
// scratch SQLite database. The first byte picks whether the input is the whole request, or the
// parameters of a call of a logged-in session (decoded under the server's limit on values).
// Whatever the input, the answer is a service message: a result or a clean fault.
#include "server/AppServer/Database/ZorServer.Database.h"
#include "server/AppServer/ZorServer.AppServer.h"
#include "server/AppServer/ZorServer.Setup.h"
#include "server/VEXA.RemoteService.h"

#include "VEXAShared/RTL/SysUtils.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace {

struct TWorld {
  std::filesystem::path Dir;
  std::shared_ptr<ZorServer::Database::TDatabase> Db;
  std::unique_ptr<ZorServer::AppServer::TAppServer> Server;
  std::string Session;
};

TWorld& World() {
  static TWorld* W = [] {
    auto* X = new TWorld;
    X->Dir = std::filesystem::temp_directory_path() / ("zor-fuzz-dispatch-" + std::to_string(getpid()));
    std::filesystem::create_directories(X->Dir);
    std::atexit([] {
      std::error_code Ec;
      std::filesystem::remove_all(World().Dir, Ec);
    });
    X->Db = ZorServer::Database::TDatabase::Open("sqlite:" + (X->Dir / "practice.db").string());
    ZorServer::Setup::TInitOptions O;
    O.AdminPassword = "fuzz-only-password";
    O.HashCost = ZorServer::Passwords::THashCost::hcMinimum;
    ZorServer::Setup::InitDatabase(*X->Db, O);
    ZorServer::AppServer::TAppServerOptions Options;
    Options.MaxRequestValues = 10000;
    X->Server = std::make_unique<ZorServer::AppServer::TAppServer>(X->Db, Options);
    X->Session = X->Server->SessionList().Open(1, "fuzz", 0);
    return X;
  }();
  return *W;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  if (Size == 0) return 0;
  TWorld& W = World();
  std::string In(reinterpret_cast<const char*>(Data + 1), Size - 1);
  std::string Request =
      Data[0] & 1 ? In
                  : R"({"library":"ZorSvrCore","interface":"LegacySvc","method":"ReadConfig","session":")" + W.Session +
                        R"(","params":)" + In + "}";
  std::string Answer = W.Server->Dispatch(Request, "192.0.2.1");
  try {
    VEXA::RemoteService::DecodeResponse(Answer);
  } catch (const VEXA::RemoteService::EServiceMessageError&) {
    std::abort();  // the server's own answer must always be a service message
  } catch (const SysUtils::Exception&) {
  }
  return 0;
}
