// The data service's statement reader: the input is the SQLArray of a LegacyExecSQL call (or the
// LegacySQL record of a GetLegacyData call), sent through the whole server to a scratch SQLite
// database. Whatever it holds, the answer is a result or a clean fault.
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
    X->Dir = std::filesystem::temp_directory_path() / ("zor-fuzz-exec-" + std::to_string(getpid()));
    std::filesystem::create_directories(X->Dir);
    // The scratch database goes when the fuzzer ends (the world itself is never destroyed).
    std::atexit([] {
      std::error_code Ec;
      std::filesystem::remove_all(World().Dir, Ec);
    });
    X->Db = ZorServer::Database::TDatabase::Open("sqlite:" + (X->Dir / "practice.db").string());
    ZorServer::Setup::TInitOptions O;
    O.AdminPassword = "fuzz-only-password";
    O.HashCost = ZorServer::Passwords::THashCost::hcMinimum;
    ZorServer::Setup::InitDatabase(*X->Db, O);
    X->Server = std::make_unique<ZorServer::AppServer::TAppServer>(X->Db);
    X->Session = X->Server->SessionList().Open(1, "fuzz", 0);
    return X;
  }();
  return *W;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  if (Size == 0) return 0;
  TWorld& W = World();
  // The first byte picks the call; the rest is its parameter as it stands in the message.
  bool Exec = Data[0] & 1;
  std::string Param(reinterpret_cast<const char*>(Data + 1), Size - 1);
  std::string Request = std::string(R"({"library":"ZorSvrCore","interface":"LegacyDataSvc","method":")") +
                        (Exec ? "LegacyExecSQL" : "GetLegacyData") + R"(","session":")" + W.Session +
                        R"(","params":{")" + (Exec ? "SQLArray" : "LegacySQL") + "\":" + Param + "}}";
  std::string Answer = W.Server->Dispatch(Request);
  try {
    VEXA::RemoteService::DecodeResponse(Answer);
  } catch (const VEXA::RemoteService::EServiceMessageError&) {
    std::abort();  // the server's own answer must always be a service message
  } catch (const SysUtils::Exception&) {
  }
  return 0;
}
