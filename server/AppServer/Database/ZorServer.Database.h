#pragma once
// The database behind the application server: one interface, a SQLite and a PostgreSQL
// implementation, a pool of connections, and the execution of the library's SQL (translated per
// backend by ZorServer.SQLDialect, with translations cached and statements prepared once per
// connection).
//
// Connection strings: "sqlite:PATH" (one file, WAL journal) or "postgresql://..." / "postgres://..."
// (a libpq URI; "postgresql://" alone takes host, port, user and database from PG* variables).
//
// Ownership: TDatabase owns its connections; a TLease lends one to a single thread and returns it
// when destroyed.

#include "server/AppServer/Database/ZorServer.SQLDialect.h"
#include "server/VEXA.DataStream.h"
#include "server/VEXA.ServiceValue.h"

#include "VEXAShared/RTL/SysUtils.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

namespace ZorServer::Database {

using VEXA::DataStream::TDataTable;
using VEXA::ServiceValue::TNamedValue;
using VEXA::ServiceValue::TValue;

// A database refused or failed a statement; the message is the database's own.
class EDatabaseError : public SysUtils::Exception {
public:
  using Exception::Exception;
  const char* ClassName() const noexcept override { return "EDatabaseError"; }
};

enum class TBackendKind { bkSQLite, bkPostgreSQL };

// Whom a statement runs for: the server itself, or the SQL pass-through of a user or of an
// administrator, bound by the rules of ZorServer.AccessRules and by the statement limits.
enum class TAccess { acServer, acUser, acAdmin };

// What one pass-through statement may cost; each limit ends the statement with EStatementLimit.
struct TStatementLimits {
  std::chrono::milliseconds Time{30000};
  std::size_t ResultBytes = 256u << 20;
};

// A pass-through statement ran too long or returned too much, and was stopped.
class EStatementLimit : public SysUtils::Exception {
public:
  using Exception::Exception;
  const char* ClassName() const noexcept override { return "EStatementLimit"; }
};

struct TExecResult {
  TDataTable Table;  // columns and rows of a statement that returns rows; empty otherwise
  std::int64_t RowsAffected = 0;
};

// One session with the database, used by one thread at a time.
class IDbConnection {
public:
  virtual ~IDbConnection() = default;
  // Runs one statement of this backend's dialect with positional parameters (placeholder k binds
  // Params[k - 1]). Result column names are upper case. The prepared statement is kept for reuse.
  virtual TExecResult Execute(const std::string& Sql, const std::vector<TValue>& Params) = 0;
  // Runs statements without parameters or statement reuse (schema creation).
  virtual void ExecuteDirect(const std::string& Sql) = 0;
  // Write transactions of one process are serialised where the backend needs it (SQLite).
  virtual void Begin(bool Write) = 0;
  virtual void Commit() = 0;
  virtual void Rollback() noexcept = 0;
  virtual bool InTransaction() const = 0;
  // The rules and limits of the statements that follow. SQLite enforces the access rules with its
  // authorizer; a PostgreSQL connection is made for one access (its role) and only takes limits.
  virtual void SetAccess(TAccess Access, const TStatementLimits& Limits) = 0;
  // True when the connection is outside any transaction (whatever its statements did) and may be
  // lent again; a connection left inside one is rolled back first, and dropped when that fails.
  virtual bool MakeClean() noexcept = 0;
};

class TDatabase {
public:
  using TFactory = std::function<std::unique_ptr<IDbConnection>()>;

  // Raises EDatabaseError when the database cannot be opened; the message never shows a password.
  static std::unique_ptr<TDatabase> Open(const std::string& ConnectionString, int PoolSize = 8);
  // PassThrough makes the connections of a user's or administrator's statements (PostgreSQL logs
  // them in as roles of their own); without it those borrow the server's connections (SQLite).
  using TPassThroughFactory = std::function<std::unique_ptr<IDbConnection>(TAccess)>;
  TDatabase(TBackendKind Kind, std::string Description, TFactory Factory, int PoolSize,
            TPassThroughFactory PassThrough = {});
  ~TDatabase();

  TBackendKind Kind() const { return FKind; }
  // The connection string with any password masked.
  const std::string& Description() const { return FDescription; }

  class TLease {
  public:
    TLease(TDatabase& Owner, std::unique_ptr<IDbConnection> Conn, int Pool)
        : FOwner(&Owner), FConn(std::move(Conn)), FPool(Pool) {}
    TLease(TLease&& Other) noexcept = default;
    TLease& operator=(TLease&&) = delete;
    ~TLease();
    IDbConnection& operator*() { return *FConn; }
    IDbConnection* operator->() { return FConn.get(); }

  private:
    TDatabase* FOwner;
    std::unique_ptr<IDbConnection> FConn;
    int FPool;
  };
  // Waits for a free connection when all PoolSize connections (of that access) are lent out.
  TLease Acquire();
  // A connection for the pass-through of a user or administrator, bound by the access rules and
  // by Limits until it is returned.
  TLease Acquire(TAccess Access, const TStatementLimits& Limits);

  // Runs one statement of the library's SQL with named parameters.
  TExecResult ExecuteLegacy(IDbConnection& Conn, std::string_view Sql, const std::vector<TNamedValue>& Params);
  // The same with a translation at hand (a batch repeats one statement text many times).
  TExecResult ExecuteTranslated(IDbConnection& Conn, const SQLDialect::TTranslatedSQL& T,
                                std::span<const TNamedValue> Params);
  // The translation of a statement for this backend (cached).
  std::shared_ptr<const SQLDialect::TTranslatedSQL> Translate(std::string_view Sql);

  // Runs Work(Conn) in one transaction: committed when Work returns, rolled back when it throws.
  template <class F>
  auto InTransaction(bool Write, F&& Work) {
    TLease L = Acquire();
    L->Begin(Write);
    try {
      if constexpr (std::is_void_v<decltype(Work(*L))>) {
        Work(*L);
        L->Commit();
      } else {
        auto R = Work(*L);
        L->Commit();
        return R;
      }
    } catch (...) {
      L->Rollback();
      throw;
    }
  }

private:
  // Pool 0 serves the server (and, without a pass-through factory, everybody); pools 1 and 2 the
  // pass-through of users and administrators.
  struct TPool {
    std::vector<std::unique_ptr<IDbConnection>> Idle;
    int Created = 0;
  };
  TLease AcquireFrom(int Pool);
  void Release(std::unique_ptr<IDbConnection> Conn, int Pool);

  TBackendKind FKind;
  std::string FDescription;
  TFactory FFactory;
  TPassThroughFactory FPassThrough;
  int FPoolSize;
  std::mutex FLock;
  std::condition_variable FFree;
  TPool FPools[3];
  std::mutex FCacheLock;
  std::unordered_map<std::string, std::shared_ptr<const SQLDialect::TTranslatedSQL>> FTranslations;
};

// Masks the password of a connection string for messages and logs.
std::string MaskConnectionString(const std::string& ConnectionString);

}  // namespace ZorServer::Database
