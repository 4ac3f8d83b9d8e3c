/*
 * Opens a SQLite or PostgreSQL database from its connection string and runs the library's SQL on
 * it. Connections come from three pools: one for the server, one for the pass-through of users,
 * and one for the pass-through of administrators. Open builds the factories that make connections
 * for each pool. AcquireFrom hands out an idle connection, creates one up to the pool size, or
 * waits. A TLease gives its connection back when destroyed: rolled back and cleaned, or dropped so
 * that a replacement can be made. Statements are translated once per text and cached, then their
 * named parameters are bound to positions.
 */
#include "server/AppServer/Database/ZorServer.Database.h"

#include "server/AppServer/Database/ZorServer.PostgreSQL.h"
#include "server/AppServer/Database/ZorServer.SQLite.h"
#include "server/AppServer/Database/ZorServer.Schema.h"

#include <fmt/format.h>

#include <regex>

namespace ZorServer::Database {

using VEXA::ServiceValue::TValueKind;

std::string MaskConnectionString(const std::string& S) {
  // URI form user:password@host, and key=value form password=...
  static const std::regex Uri(R"(^([a-z]+://[^:/@]*:)[^@]*@)");
  static const std::regex Kv(R"((password\s*=\s*)('[^']*'|\S+))", std::regex::icase);
  std::string Out = std::regex_replace(S, Uri, "$1***@");
  return std::regex_replace(Out, Kv, "$1***");
}

std::unique_ptr<TDatabase> TDatabase::Open(const std::string& ConnectionString, int PoolSize) {
  const std::string Masked = MaskConnectionString(ConnectionString);
  if (ConnectionString.rfind("sqlite:", 0) == 0) {
    // Everything after the seven characters of "sqlite:" is the file path.
    std::string Path = ConnectionString.substr(7);
    if (Path.empty()) throw EDatabaseError("No database file given in \"" + Masked + "\"");
    auto Shared = SQLite::OpenShared(Path);  // opens once to check and to set WAL
    auto Db = std::make_unique<TDatabase>(
        TBackendKind::bkSQLite, Masked, [Shared] { return SQLite::Connect(Shared); }, PoolSize);
    return Db;
  }
  if (ConnectionString.rfind("postgresql://", 0) == 0 || ConnectionString.rfind("postgres://", 0) == 0) {
    auto Probe = PostgreSQL::Connect(ConnectionString);  // fails now rather than on first use
    // The server's login role is captured so that pass-through connections can be made from it.
    const std::string Role = Probe->Execute("SELECT current_user", {}).Table.Rows.at(0).at(0).AsString();
    auto Db = std::make_unique<TDatabase>(
        TBackendKind::bkPostgreSQL, Masked, [ConnectionString] { return PostgreSQL::Connect(ConnectionString); },
        PoolSize, [ConnectionString, Role](TAccess Access) {
          return PostgreSQL::ConnectPassThrough(ConnectionString, Role, Access);
        });
    // Hands the probe connection to pool 0 as an idle connection, so the first Acquire reuses it.
    Db->Release(std::move(Probe), 0);
    return Db;
  }
  throw EDatabaseError("Unknown database connection string \"" + Masked +
                       "\": use sqlite:PATH or postgresql://USER@HOST:PORT/DATABASE");
}

TDatabase::TDatabase(TBackendKind Kind, std::string Description, TFactory Factory, int PoolSize,
                     TPassThroughFactory PassThrough)
    : FKind(Kind),
      FDescription(std::move(Description)),
      FFactory(std::move(Factory)),
      FPassThrough(std::move(PassThrough)),
      FPoolSize(PoolSize < 1 ? 1 : PoolSize) {}

TDatabase::~TDatabase() = default;

TDatabase::TLease::~TLease() {
  // A moved-from lease has no connection, so it returns nothing.
  if (FOwner && FConn) {
    if (FConn->InTransaction()) FConn->Rollback();
    // Whatever the statements did (a BEGIN sent through the pass-through), the next borrower
    // gets a connection outside any transaction, with the server's rights.
    if (FConn->MakeClean()) {
      // Only pool 0 is shared with the server; pass-through pools keep the access their
      // connections were made for.
      if (FPool == 0) FConn->SetAccess(TAccess::acServer, {});
    } else {
      // A connection that cannot be cleaned is dropped, and Release frees its slot.
      FConn.reset();
    }
    FOwner->Release(std::move(FConn), FPool);
  }
}

TDatabase::TLease TDatabase::Acquire() { return AcquireFrom(0); }

TDatabase::TLease TDatabase::Acquire(TAccess Access, const TStatementLimits& Limits) {
  // acUser and acAdmin select pools 1 and 2. Without a pass-through factory, every access uses
  // pool 0.
  TLease L = AcquireFrom(FPassThrough ? static_cast<int>(Access) : 0);
  // Set on every acquire, because a pooled connection may still carry the rules or limits of its
  // previous use.
  L->SetAccess(Access, Limits);
  return L;
}

TDatabase::TLease TDatabase::AcquireFrom(int Pool) {
  TPool& P = FPools[Pool];
  std::unique_lock G(FLock);
  for (;;) {
    if (!P.Idle.empty()) {
      auto C = std::move(P.Idle.back());
      P.Idle.pop_back();
      return TLease(*this, std::move(C), Pool);
    }
    if (P.Created < FPoolSize) {
      // The count rises before the lock is released, so threads connecting at the same time cannot
      // exceed the pool size.
      ++P.Created;
      G.unlock();
      try {
        return TLease(*this, Pool == 0 ? FFactory() : FPassThrough(static_cast<TAccess>(Pool)), Pool);
      } catch (...) {
        // A failed creation gives its slot back and wakes the waiters, so one of them may try
        // again.
        G.lock();
        --P.Created;
        FFree.notify_all();
        throw;
      }
    }
    // One condition variable serves all three pools, so the loop checks again after every wake-up.
    FFree.wait(G);
  }
}

void TDatabase::Release(std::unique_ptr<IDbConnection> Conn, int Pool) {
  std::lock_guard G(FLock);
  if (Conn)
    FPools[Pool].Idle.push_back(std::move(Conn));
  else
    --FPools[Pool].Created;  // dropped: a new one may be made in its place
  FFree.notify_all();
}

std::shared_ptr<const SQLDialect::TTranslatedSQL> TDatabase::Translate(std::string_view Sql) {
  std::string Key(Sql);
  {
    std::lock_guard G(FCacheLock);
    auto It = FTranslations.find(Key);
    if (It != FTranslations.end()) return It->second;
  }
  // Translation runs outside the lock. Two threads may translate the same text, and emplace keeps
  // the first entry.
  auto T = std::make_shared<const SQLDialect::TTranslatedSQL>(SQLDialect::Translate(
      Sql, FKind == TBackendKind::bkSQLite ? SQLDialect::TDialect::dlSQLite : SQLDialect::TDialect::dlPostgreSQL,
      [](std::string_view C) { return Schema::IsDateTimeColumn(C); }));
  std::lock_guard G(FCacheLock);
  if (FTranslations.size() > 4096) FTranslations.clear();  // statements built with literals must not grow it forever
  FTranslations.emplace(std::move(Key), T);
  return T;
}

// Folds ASCII letters only, so parameter names compare without regard to case.
static bool SameTextAscii(std::string_view A, std::string_view B) {
  if (A.size() != B.size()) return false;
  for (std::size_t I = 0; I < A.size(); ++I) {
    char X = A[I], Y = B[I];
    if (X >= 'a' && X <= 'z') X = static_cast<char>(X - 32);
    if (Y >= 'a' && Y <= 'z') Y = static_cast<char>(Y - 32);
    if (X != Y) return false;
  }
  return true;
}

TExecResult TDatabase::ExecuteLegacy(IDbConnection& Conn, std::string_view Sql, const std::vector<TNamedValue>& Params) {
  return ExecuteTranslated(Conn, *Translate(Sql), Params);
}

TExecResult TDatabase::ExecuteTranslated(IDbConnection& Conn, const SQLDialect::TTranslatedSQL& Tr,
                                         std::span<const TNamedValue> Params) {
  const auto* T = &Tr;
  std::vector<TValue> Bound;
  Bound.reserve(T->ParamNames.size());
  for (std::size_t K = 0; K < T->ParamNames.size(); ++K) {
    const TValue* V = nullptr;
    // Finds the parameter by name; with duplicate names the first one wins. Position K binds
    // placeholder K + 1.
    for (const auto& P : Params)
      if (SameTextAscii(P.Name, T->ParamNames[K])) {
        V = &P.Value;
        break;
      }
    if (!V) throw EDatabaseError(fmt::format("No value given for parameter :{}", T->ParamNames[K]));
    // A date parameter given as text is converted if it reads as a US date or, failing that, an
    // ISO date; otherwise the text is bound as it stands.
    if (T->ParamIsDate[K] && V->Kind() == TValueKind::vkString) {
      double D;
      if (VEXA::ServiceValue::TryUSDateToDateTime(V->RawText(), D) ||
          VEXA::ServiceValue::TryISOToDateTime(V->RawText(), D)) {
        Bound.push_back(TValue::DateTime(D));
        continue;
      }
    }
    Bound.push_back(*V);
  }
  return Conn.Execute(T->Sql, Bound);
}

}  // namespace ZorServer::Database
