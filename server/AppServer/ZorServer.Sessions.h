#pragma once
// The live sessions of the application server. A session is created by a successful login, is
// kept alive by every call that carries it, and ends at logout or after the idle time.
// Thread-safe: the HTTP server calls from many threads.

#include <chrono>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>

namespace ZorServer::Sessions {

using TClock = std::chrono::steady_clock;

struct TSession {
  std::string UserName;
  int UserID = 0;
  int LocationID = 0;
  TClock::time_point LastUsed;
};

class TSessionList {
public:
  explicit TSessionList(std::chrono::seconds IdleTimeout) : FIdleTimeout(IdleTimeout) {}

  // A new session with a fresh random token.
  std::string Open(int UserID, std::string UserName, int LocationID);
  // The session of Token, its idle time restarted; nullopt when unknown or expired.
  std::optional<TSession> Touch(const std::string& Token);
  void Close(const std::string& Token);
  std::size_t Count();

  std::chrono::seconds IdleTimeout() const { return FIdleTimeout; }
  // Tests move time forward through this.
  void SetClock(std::function<TClock::time_point()> Now) { FNow = std::move(Now); }

private:
  void PurgeExpired(TClock::time_point Now);

  std::chrono::seconds FIdleTimeout;
  std::function<TClock::time_point()> FNow = [] { return TClock::now(); };
  std::mutex FLock;
  std::unordered_map<std::string, TSession> FSessions;
  TClock::time_point FLastPurge{};
};

}  // namespace ZorServer::Sessions
