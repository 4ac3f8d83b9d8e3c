/*
 * Keeps the session list either in an in-memory map guarded by FLock or, once a store is set, in
 * the ZorSessions table keyed by each token's SHA-256. With a store, the map stays beside the
 * table to hold the rights read on this server. Open, Touch and Close run their statements before
 * taking FLock and take the lock only to change the map; the purge alone queries while the lock is
 * held. Times in the table are wall-clock seconds that StoreTime derives from the steady clock, so
 * servers compare the same idle time while FNow can still be a test clock.
 */
#include "server/AppServer/ZorServer.Sessions.h"

#include "server/AppServer/Database/ZorServer.Database.h"
#include "server/AppServer/ZorServer.Passwords.h"

#include <sodium.h>

namespace ZorServer::Sessions {

using VEXA::ServiceValue::TValue;

namespace {

// What the store keeps of a token: its SHA-256 in hexadecimal.
std::string TokenHash(const std::string& Token) {
  unsigned char Digest[crypto_hash_sha256_BYTES];
  crypto_hash_sha256(Digest, reinterpret_cast<const unsigned char*>(Token.data()), Token.size());
  // The 32-byte digest becomes 64 hex digits; the extra byte is the terminator, which the returned
  // string drops.
  char Hex[2 * crypto_hash_sha256_BYTES + 1];
  sodium_bin2hex(Hex, sizeof Hex, Digest, sizeof Digest);
  return std::string(Hex, 2 * crypto_hash_sha256_BYTES);
}

// The stored time of last use is written again only when it is this much behind: a call costs one
// read, not a write.
constexpr double kTouchEverySeconds = 30;

}  // namespace

double TSessionList::StoreTime(TClock::time_point Now) const {
  // Example: with FWallBase at 1000.0 and Now 12.5 s after FSteadyBase, the store time is 1012.5;
  // a test clock moved forward through SetClock moves store times by the same amount.
  return FWallBase + std::chrono::duration<double>(Now - FSteadyBase).count();
}

std::string TSessionList::Open(int UserID, std::string UserName, int LocationID) {
  std::string Token = Passwords::NewSessionToken();
  auto Now = FNow();
  // The row is written before the lock is taken, so a failing insert raises before the map changes
  // and no token is handed out.
  if (FStore) {
    auto L = FStore->Acquire();
    FStore->ExecuteLegacy(*L,
                          "INSERT INTO ZorSessions (TokenHash, UserID, UserName, LocationID, LastUsed) VALUES "
                          "(:TokenHash, :UserID, :UserName, :LocationID, :LastUsed)",
                          {{"TokenHash", TokenHash(Token)},
                           {"UserID", UserID},
                           {"UserName", UserName},
                           {"LocationID", LocationID},
                           {"LastUsed", TValue(StoreTime(Now))}});
  }
  std::lock_guard G(FLock);
  // Purging here keeps the in-memory map from growing with sessions nobody touches again.
  PurgeExpired(Now);
  // The map is keyed by the token itself, the table only by its hash.
  FSessions[Token] = TSession{std::move(UserName), UserID, LocationID, Now};
  return Token;
}

std::optional<TSession> TSessionList::TouchStored(const std::string& Token, TClock::time_point Now) {
  const std::string Hash = TokenHash(Token);
  auto L = FStore->Acquire();
  auto R = FStore->ExecuteLegacy(
      *L, "SELECT UserID, UserName, LocationID, LastUsed FROM ZorSessions WHERE TokenHash = :TokenHash",
      {{"TokenHash", Hash}});
  // No row means the token is unknown; more than one row is treated the same way.
  if (R.Table.Rows.size() != 1) return std::nullopt;
  const auto& Row = R.Table.Rows[0];
  const double NowStored = StoreTime(Now), LastUsed = Row[3].AsFloat();
  // Idle longer than the timeout: the row is deleted at once, so every other server refuses the
  // token too.
  if (NowStored - LastUsed > static_cast<double>(FIdleTimeout.count())) {
    FStore->ExecuteLegacy(*L, "DELETE FROM ZorSessions WHERE TokenHash = :TokenHash", {{"TokenHash", Hash}});
    return std::nullopt;
  }
  // With the 30 s threshold, a row last written 20 s ago is left alone and one written 45 s ago is
  // rewritten, so the stored time can trail the real last use by up to 30 s.
  if (NowStored - LastUsed > kTouchEverySeconds)
    FStore->ExecuteLegacy(*L, "UPDATE ZorSessions SET LastUsed = :LastUsed WHERE TokenHash = :TokenHash",
                          {{"LastUsed", TValue(NowStored)}, {"TokenHash", Hash}});
  TSession S;
  S.UserID = static_cast<int>(Row[0].AsInteger());
  S.UserName = Row[1].AsString();
  // A NULL location reads as 0.
  S.LocationID = Row[2].IsNull() ? 0 : static_cast<int>(Row[2].AsInteger());
  // LastUsed is set from this server's clock, not from the stored time.
  S.LastUsed = Now;
  return S;
}

std::optional<TSession> TSessionList::Touch(const std::string& Token) {
  auto Now = FNow();
  if (FStore) {
    // An empty token is refused before any query.
    if (Token.empty()) return std::nullopt;
    auto Stored = TouchStored(Token, Now);
    std::lock_guard G(FLock);
    if (!Stored) {
      FSessions.erase(Token);
      return std::nullopt;
    }
    // The rights read on this server stay with the session here.
    auto& Local = FSessions[Token];
    Stored->Admin = Local.Admin;
    Stored->Active = Local.Active;
    Stored->RightsRead = Local.RightsRead;
    // The local entry takes the stored user data but keeps its rights, so the next Touch copies
    // them back again.
    Local = *Stored;
    return Stored;
  }
  std::lock_guard G(FLock);
  auto It = FSessions.find(Token);
  if (It == FSessions.end()) return std::nullopt;
  // In-memory path: elapsed time is measured on FNow's clock; an expired entry is erased as soon
  // as it is looked up.
  if (Now - It->second.LastUsed > FIdleTimeout) {
    FSessions.erase(It);
    return std::nullopt;
  }
  It->second.LastUsed = Now;
  return It->second;
}

void TSessionList::SetRights(const std::string& Token, bool Admin, bool Active) {
  std::lock_guard G(FLock);
  auto It = FSessions.find(Token);
  // An unknown token changes nothing; with a store, only this server's map learns the rights.
  if (It == FSessions.end()) return;
  It->second.Admin = Admin;
  It->second.Active = Active;
  It->second.RightsRead = TClock::now();  // real time, whatever clock the idle time follows
}

void TSessionList::Close(const std::string& Token) {
  // Deleting the row ends the session on every server sharing the table; an unknown token deletes
  // nothing.
  if (FStore) {
    auto L = FStore->Acquire();
    FStore->ExecuteLegacy(*L, "DELETE FROM ZorSessions WHERE TokenHash = :TokenHash", {{"TokenHash", TokenHash(Token)}});
  }
  std::lock_guard G(FLock);
  FSessions.erase(Token);
}

std::size_t TSessionList::Count() {
  auto Now = FNow();
  if (FStore) {
    auto L = FStore->Acquire();
    // Counts the rows of every server still within the idle time, purged or not; at(0) raises if
    // the query returns no row.
    auto R = FStore->ExecuteLegacy(*L, "SELECT COUNT(*) FROM ZorSessions WHERE LastUsed >= :Since",
                                   {{"Since", TValue(StoreTime(Now) - static_cast<double>(FIdleTimeout.count()))}});
    return static_cast<std::size_t>(R.Table.Rows.at(0).at(0).AsInteger());
  }
  std::lock_guard G(FLock);
  // The purge runs at most once a minute, so the size can still include sessions that expired
  // within the last 60 s.
  PurgeExpired(Now);
  return FSessions.size();
}

void TSessionList::PurgeExpired(TClock::time_point Now) {
  // The zero FLastPurge of a new list lets the first call through; after that, calls less than 60
  // s apart return at once.
  if (Now - FLastPurge < std::chrono::seconds(60) && FLastPurge != TClock::time_point{}) return;
  FLastPurge = Now;
  for (auto It = FSessions.begin(); It != FSessions.end();)
    It = Now - It->second.LastUsed > FIdleTimeout ? FSessions.erase(It) : std::next(It);
  if (FStore) {
    // Sessions idle past the timeout on every server go too.
    try {
      // This query runs while the caller holds FLock; only SysUtils::Exception is caught, anything
      // else reaches the caller.
      auto L = FStore->Acquire();
      FStore->ExecuteLegacy(*L, "DELETE FROM ZorSessions WHERE LastUsed < :Before",
                            {{"Before", TValue(StoreTime(Now) - static_cast<double>(FIdleTimeout.count()))}});
    } catch (const SysUtils::Exception&) {
      // Left for the next purge; the sessions stay expired when touched.
    }
  }
}

}  // namespace ZorServer::Sessions
