#include "server/AppServer/ZorServer.Sessions.h"

#include "server/AppServer/ZorServer.Passwords.h"

namespace ZorServer::Sessions {

std::string TSessionList::Open(int UserID, std::string UserName, int LocationID) {
  std::string Token = Passwords::NewSessionToken();
  std::lock_guard G(FLock);
  auto Now = FNow();
  PurgeExpired(Now);
  FSessions[Token] = TSession{std::move(UserName), UserID, LocationID, Now};
  return Token;
}

std::optional<TSession> TSessionList::Touch(const std::string& Token) {
  std::lock_guard G(FLock);
  auto It = FSessions.find(Token);
  if (It == FSessions.end()) return std::nullopt;
  auto Now = FNow();
  if (Now - It->second.LastUsed > FIdleTimeout) {
    FSessions.erase(It);
    return std::nullopt;
  }
  It->second.LastUsed = Now;
  return It->second;
}

void TSessionList::Close(const std::string& Token) {
  std::lock_guard G(FLock);
  FSessions.erase(Token);
}

std::size_t TSessionList::Count() {
  std::lock_guard G(FLock);
  PurgeExpired(FNow());
  return FSessions.size();
}

void TSessionList::PurgeExpired(TClock::time_point Now) {
  if (Now - FLastPurge < std::chrono::seconds(60) && FLastPurge != TClock::time_point{}) return;
  FLastPurge = Now;
  for (auto It = FSessions.begin(); It != FSessions.end();)
    It = Now - It->second.LastUsed > FIdleTimeout ? FSessions.erase(It) : std::next(It);
}

}  // namespace ZorServer::Sessions
