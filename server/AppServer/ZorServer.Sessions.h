#pragma once
// The live sessions of the application server. A session is created by a successful login, is
// kept alive by every call that carries it, and ends at logout or after the idle time.
// Thread-safe: the HTTP server calls from many threads.
//
// Kept in this process, or, with a database store (the server does so on PostgreSQL), in the
// table ZorSessions, so that several servers behind a load balancer share them: a session opened
// on one server works on the others, and a logout or the idle time ends it on all. The table holds
// a hash of each token (SHA-256), never the token.

#include <chrono>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>

namespace ZorServer::Database {
class TDatabase;
}

namespace ZorServer::Sessions {

using TClock = std::chrono::steady_clock;

struct TSession {
  std::string UserName;
  int UserID = 0;
  int LocationID = 0;
  TClock::time_point LastUsed;
  // The user's rights as last read from Users (kind and active flag), and when.
  bool Admin = false;
  bool Active = false;
  TClock::time_point RightsRead{};
};

class TSessionList {
public:
  explicit TSessionList(std::chrono::seconds IdleTimeout) : FIdleTimeout(IdleTimeout) {}
  // Keeps the sessions in Db from now on (before the first login); Db must outlive the list.
  void SetStore(Database::TDatabase* Db) { FStore = Db; }

  // A new session with a fresh random token.
  std::string Open(int UserID, std::string UserName, int LocationID);
  // The session of Token, its idle time restarted; nullopt when unknown or expired.
  std::optional<TSession> Touch(const std::string& Token);
  void Close(const std::string& Token);
  // Keeps the rights just read for the session of Token.
  void SetRights(const std::string& Token, bool Admin, bool Active);
  std::size_t Count();

  std::chrono::seconds IdleTimeout() const { return FIdleTimeout; }
  // Tests move time forward through this.
  void SetClock(std::function<TClock::time_point()> Now) { FNow = std::move(Now); }

private:
  void PurgeExpired(TClock::time_point Now);
  // The store's time (seconds since the epoch) that goes with a time of the clock.
  double StoreTime(TClock::time_point Now) const;
  std::optional<TSession> TouchStored(const std::string& Token, TClock::time_point Now);

  Database::TDatabase* FStore = nullptr;
  const TClock::time_point FSteadyBase = TClock::now();
  const double FWallBase =
      std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();

  std::chrono::seconds FIdleTimeout;
  std::function<TClock::time_point()> FNow = [] { return TClock::now(); };
  std::mutex FLock;
  std::unordered_map<std::string, TSession> FSessions;
  TClock::time_point FLastPurge{};
};

}  // namespace ZorServer::Sessions
