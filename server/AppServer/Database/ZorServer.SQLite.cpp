/*
 * Implements the SQLite backend of IDbConnection. OpenShared prepares the file once, giving it
 * owner-only mode and the WAL journal, and returns a TShared that holds the path and a write
 * mutex. Connect opens a TConnection with its own sqlite3 handle; every connection made from one
 * TShared uses its mutex, so a writer holding it excludes the others. The access set by SetAccess
 * drives the authorizer and progress handler, picks one of three statement caches, and decides
 * whether time and result-size limits apply. Execute prepares or reuses a statement, binds it,
 * locks when writing, and turns the rows into a TExecResult table.
 */
#include "server/AppServer/Database/ZorServer.SQLite.h"

#include "server/AppServer/Database/ZorServer.AccessRules.h"
#include "server/AppServer/Database/ZorServer.SQLDialect.h"

#include <fmt/format.h>
#include <sqlite3.h>

#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>
#include <unordered_map>

namespace ZorServer::SQLite {

using AccessRules::TUserKind;
using Database::EDatabaseError;
using Database::TAccess;
using Database::TExecResult;
using VEXA::DataStream::TFieldType;
using VEXA::ServiceValue::TValue;
using VEXA::ServiceValue::TValueKind;

// One per database file; WriteLock makes writes from all connections built on it wait for one
// another.
struct TShared {
  std::string Path;
  std::mutex WriteLock;
};

namespace {

// The message comes from the handle's last error; a null handle is reported as out of memory.
[[noreturn]] void Fail(sqlite3* Db, const std::string& What) {
  throw EDatabaseError(fmt::format("{}: {}", What, Db ? sqlite3_errmsg(Db) : "out of memory"));
}

sqlite3* OpenFile(const std::string& Path) {
  sqlite3* Db = nullptr;
  // NOMUTEX gives the handle no internal lock, so one handle must not be used by two threads at
  // once.
  int Rc = sqlite3_open_v2(Path.c_str(), &Db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
  if (Rc != SQLITE_OK) {
    std::string Msg = fmt::format("Could not open the database \"{}\": {}", Path, Db ? sqlite3_errmsg(Db) : "");
    sqlite3_close(Db);
    throw EDatabaseError(Msg);
  }
  // Waits up to 30 s for another process's lock instead of failing at once.
  sqlite3_busy_timeout(Db, 30000);
  sqlite3_extended_result_codes(Db, 1);
  return Db;
}

// Runs the whole text, which may hold several ';'-separated statements, without parameters; the
// error text from sqlite3_exec is preferred to the handle's message.
void Exec(sqlite3* Db, const char* Sql) {
  char* Err = nullptr;
  if (sqlite3_exec(Db, Sql, nullptr, nullptr, &Err) != SQLITE_OK) {
    std::string Msg = Err ? Err : sqlite3_errmsg(Db);
    sqlite3_free(Err);
    throw EDatabaseError(Msg);
  }
}

// Declared type -> column type and size ("VARCHAR(10)" -> ftString, 10).
TFieldType TypeOfDecl(const char* Decl, std::int32_t& Size) {
  // The whole declared type must match, case-insensitively. A null Decl, as for expressions, and
  // any unlisted type give ftUnknown, which Cell settles from the first value.
  Size = 0;
  if (!Decl) return TFieldType::ftUnknown;
  std::string D(Decl);
  for (char& C : D)
    if (C >= 'a' && C <= 'z') C = static_cast<char>(C - 32);
  if (D == "INTEGER" || D == "INT" || D == "SMALLINT") return TFieldType::ftInteger;
  if (D == "BIGINT") return TFieldType::ftLargeInt;
  if (D == "DOUBLE PRECISION" || D == "DOUBLE" || D == "FLOAT" || D == "REAL" || D == "NUMERIC")
    return TFieldType::ftFloat;
  if (D == "DATETIME TEXT" || D == "TIMESTAMP" || D == "DATE" || D == "DATETIME") return TFieldType::ftDateTime;
  if (D == "TEXT") return TFieldType::ftMemo;
  if (D == "BLOB") return TFieldType::ftBlob;
  if (D.rfind("VARCHAR(", 0) == 0 || D.rfind("CHAR(", 0) == 0) {
    auto P = D.find('(');
    Size = static_cast<std::int32_t>(std::strtol(D.c_str() + P + 1, nullptr, 10));
    return TFieldType::ftString;
  }
  return TFieldType::ftUnknown;
}

// The pass-through's rules (ZorServer.AccessRules) as SQLite's authorizer sees a statement while
// preparing it: every table and column it reads or writes, and every other kind of action.
int AuthorizePassThrough(TUserKind Kind, int Action, const char* A, const char* B) {
  using namespace AccessRules;
  // For READ, UPDATE, INSERT and DELETE, A is the table name and B the column; a null A counts as
  // empty.
  std::string_view Table(A ? A : "");
  switch (Action) {
    case SQLITE_SELECT:
    // These actions name no table; the READ callbacks that follow judge each table and column.
    case SQLITE_RECURSIVE: return SQLITE_OK;
    case SQLITE_READ: {
      // A table without the read right fails the whole statement while it is prepared.
      if (!(TableRights(Kind, Table) & rRead)) return SQLITE_DENY;
      // A hidden column reads as NULL: "SELECT * FROM Users" keeps working without the hash.
      return B && *B && !(ColumnRights(Kind, Table, B) & rRead) ? SQLITE_IGNORE : SQLITE_OK;
    }
    // An UPDATE is judged column by column, once for each column it sets.
    case SQLITE_UPDATE: return ColumnRights(Kind, Table, B ? B : "") & rUpdate ? SQLITE_OK : SQLITE_DENY;
    case SQLITE_INSERT: return MayInsert(Kind, Table) ? SQLITE_OK : SQLITE_DENY;
    case SQLITE_DELETE: return MayDelete(Kind, Table) ? SQLITE_OK : SQLITE_DENY;
    case SQLITE_FUNCTION: {
      // For SQLITE_FUNCTION, B holds the function name; only the listed names are refused.
      std::string_view F(B ? B : "");
      return F == "load_extension" || F == "readfile" || F == "writefile" || F == "edit" || F == "fts3_tokenizer"
                 ? SQLITE_DENY
                 : SQLITE_OK;
    }
    default:
      // Transactions, savepoints, ATTACH, DETACH, PRAGMA, schema changes, ANALYZE, REINDEX,
      // virtual tables: none is the pass-through's business.
      return SQLITE_DENY;
  }
}

class TConnection : public Database::IDbConnection {
public:
  explicit TConnection(std::shared_ptr<TShared> Shared) : FShared(std::move(Shared)) {
    FDb = OpenFile(FShared->Path);
    try {
      // A negative cache_size is in KiB, so -8192 gives about 8 MiB of page cache.
      Exec(FDb, "PRAGMA synchronous=NORMAL; PRAGMA foreign_keys=OFF; PRAGMA cache_size=-8192");
      // Both stay installed (installing an authorizer expires every prepared statement) and let
      // the server's own statements pass.
      sqlite3_set_authorizer(FDb, &TConnection::Authorize, this);
      // Progress is called every 4000 virtual-machine steps and stops the statement once the
      // deadline has passed.
      sqlite3_progress_handler(FDb, 4000, &TConnection::Progress, this);
      // Turns off extension loading through both the C API and the SQL function.
      sqlite3_db_config(FDb, SQLITE_DBCONFIG_ENABLE_LOAD_EXTENSION, 0, nullptr);
    } catch (...) {
      // The destructor will not run for a constructor that throws, so the handle is closed here.
      sqlite3_close(FDb);
      throw;
    }
  }

  ~TConnection() override {
    // Rollback first releases any write lock; statements are finalised before the handle closes.
    Rollback();
    for (auto& Cache : FCaches)
      for (auto& [Sql, Stmt] : Cache) sqlite3_finalize(Stmt);
    sqlite3_close(FDb);
  }

  void SetAccess(TAccess Access, const Database::TStatementLimits& Limits) override {
    // The authorizer judges a statement while it is prepared: each access keeps its own prepared
    // statements, so one prepared for the server is never run for a user.
    if (Access != FAccess) FLastStmt = nullptr;
    FAccess = Access;
    FLimits = Limits;
  }

  bool MakeClean() noexcept override {
    // Autocommit mode means no transaction is open.
    if (sqlite3_get_autocommit(FDb)) return true;
    // Left inside a transaction: roll it back before the connection serves anybody else.
    TAsServer Server(*this);
    sqlite3_exec(FDb, "ROLLBACK", nullptr, nullptr, nullptr);
    if (FWriter.owns_lock()) FWriter.unlock();
    FInTransaction = false;
    // True only if the handle really left the transaction.
    return sqlite3_get_autocommit(FDb) != 0;
  }

  TExecResult Execute(const std::string& Sql, const std::vector<TValue>& Params) override {
    sqlite3_stmt* Stmt = Prepared(Sql);
    // Resets and unbinds on every exit, exceptions included, so the cached statement is ready for
    // the next call.
    struct TResetter {
      sqlite3_stmt* S;
      ~TResetter() {
        sqlite3_reset(S);
        sqlite3_clear_bindings(S);
      }
    } Reset{Stmt};
    Bind(Stmt, Params);
    // A writing statement outside a transaction takes the write lock for its own duration.
    std::unique_lock<std::mutex> Writer;
    // Inside a transaction no lock is taken here; Begin decides that.
    if (!FInTransaction && !sqlite3_stmt_readonly(Stmt)) Writer = std::unique_lock(FShared->WriteLock);
    // Server statements run without deadline or limits; Progress also lets them through.
    if (FAccess == TAccess::acServer) return Run(Stmt);
    FDeadline = std::chrono::steady_clock::now() + FLimits.Time;
    FTimedOut = false;
    try {
      return Run(Stmt);
    } catch (const EDatabaseError&) {
      // A stopped statement surfaces from Run as an ordinary EDatabaseError; FTimedOut tells the
      // two apart.
      if (FTimedOut)
        throw Database::EStatementLimit(fmt::format(
            "The statement ran longer than {} seconds and was stopped", FLimits.Time.count() / 1000.0));
      throw;
    }
  }

  void ExecuteDirect(const std::string& Sql) override {
    TAsServer Server(*this);
    std::unique_lock<std::mutex> Writer;
    // The text is never prepared, so whether it writes is unknown and the lock is always taken
    // outside a transaction.
    if (!FInTransaction) Writer = std::unique_lock(FShared->WriteLock);
    Exec(FDb, Sql.c_str());
  }

  void Begin(bool Write) override {
    if (FInTransaction) throw EDatabaseError("A transaction is already active");
    TAsServer Server(*this);
    // The mutex is taken before BEGIN IMMEDIATE claims SQLite's write lock; a read transaction
    // takes neither.
    if (Write) FWriter = std::unique_lock(FShared->WriteLock);
    try {
      Exec(FDb, Write ? "BEGIN IMMEDIATE" : "BEGIN");
    } catch (...) {
      // Releasing on failure keeps other connections from waiting on a transaction that never
      // began.
      if (FWriter.owns_lock()) FWriter.unlock();
      throw;
    }
    FInTransaction = true;
  }

  void Commit() override {
    if (!FInTransaction) throw EDatabaseError("No transaction is active");
    TAsServer Server(*this);
    // If COMMIT throws, the transaction flag and the lock stay, so the caller can still Rollback.
    Exec(FDb, "COMMIT");
    FInTransaction = false;
    if (FWriter.owns_lock()) FWriter.unlock();
  }

  void Rollback() noexcept override {
    if (!FInTransaction) return;
    TAsServer Server(*this);
    // The result is ignored, which keeps this noexcept.
    sqlite3_exec(FDb, "ROLLBACK", nullptr, nullptr, nullptr);
    FInTransaction = false;
    if (FWriter.owns_lock()) FWriter.unlock();
  }

  bool InTransaction() const override { return FInTransaction; }

private:
  // The connection's own transaction statements pass the authorizer whoever it serves.
  struct TAsServer {
    // Restores the previous access on scope exit, even when a statement throws.
    explicit TAsServer(TConnection& C) : Conn(C), Saved(C.FAccess) { C.FAccess = TAccess::acServer; }
    ~TAsServer() { Conn.FAccess = Saved; }
    TConnection& Conn;
    TAccess Saved;
  };

  static int Authorize(void* Self, int Action, const char* A, const char* B, const char*, const char*) {
    auto* C = static_cast<TConnection*>(Self);
    if (C->FAccess == TAccess::acServer) return SQLITE_OK;
    // Any access other than server and admin is judged as a user.
    return AuthorizePassThrough(C->FAccess == TAccess::acAdmin ? TUserKind::ukAdmin : TUserKind::ukUser, Action, A, B);
  }

  static int Progress(void* Self) {
    auto* C = static_cast<TConnection*>(Self);
    // Returning 1 interrupts sqlite3_step, which then fails, and Run turns that into an
    // EDatabaseError.
    if (C->FAccess == TAccess::acServer || std::chrono::steady_clock::now() < C->FDeadline) return 0;
    C->FTimedOut = true;
    return 1;
  }

  sqlite3_stmt* Prepared(const std::string& Sql) {
    // The one-entry shortcut skips hashing when the same text comes twice in a row.
    if (FLastStmt && Sql == FLastSql) return FLastStmt;
    auto& Cache = FCaches[static_cast<int>(FAccess)];
    auto It = Cache.find(Sql);
    if (It != Cache.end()) {
      FLastSql = Sql;
      FLastStmt = It->second;
      return It->second;
    }
    // Cleared before the flush below, so the shortcut never points at a finalised statement.
    FLastStmt = nullptr;
    // At 256 entries the whole cache for this access is finalised and emptied.
    if (Cache.size() >= 256) {
      for (auto& [S, Stmt] : Cache) sqlite3_finalize(Stmt);
      Cache.clear();
    }
    sqlite3_stmt* Stmt = nullptr;
    const char* Tail = nullptr;
    // The authorizer runs during this prepare; a refusal gives SQLITE_AUTH and the message "Not
    // allowed".
    if (sqlite3_prepare_v3(FDb, Sql.c_str(), static_cast<int>(Sql.size()), SQLITE_PREPARE_PERSISTENT, &Stmt, &Tail) !=
        SQLITE_OK)
      Fail(FDb, sqlite3_errcode(FDb) == SQLITE_AUTH ? "Not allowed" : "Could not prepare the statement");
    // Text holding only whitespace or comments prepares to a null statement.
    if (!Stmt) throw EDatabaseError("The statement is empty");
    while (Tail && (*Tail == ' ' || *Tail == ';' || *Tail == '\n' || *Tail == '\r' || *Tail == '\t')) ++Tail;
    // Anything left after the first statement other than spaces, semicolons, tabs and line breaks
    // is refused.
    if (Tail && *Tail) {
      sqlite3_finalize(Stmt);
      throw EDatabaseError("Only one statement may be sent at a time");
    }
    Cache.emplace(Sql, Stmt);
    return Stmt;
  }

  void Bind(sqlite3_stmt* Stmt, const std::vector<TValue>& Params) {
    // Translate numbers placeholders 1..N, so the count the statement reports must equal the
    // number of values given.
    int N = sqlite3_bind_parameter_count(Stmt);
    if (N != static_cast<int>(Params.size()))
      throw EDatabaseError(fmt::format("The statement takes {} parameters, {} given", N, Params.size()));
    for (int I = 1; I <= N; ++I) {
      const TValue& V = Params[static_cast<std::size_t>(I - 1)];
      int Rc = SQLITE_OK;
      switch (V.Kind()) {
        case TValueKind::vkNull: Rc = sqlite3_bind_null(Stmt, I); break;
        // Booleans are stored as the one-letter texts "T" and "F".
        case TValueKind::vkBoolean: Rc = sqlite3_bind_text(Stmt, I, V.AsBoolean() ? "T" : "F", 1, SQLITE_STATIC); break;
        case TValueKind::vkInteger: Rc = sqlite3_bind_int64(Stmt, I, V.AsInteger()); break;
        case TValueKind::vkFloat:
        case TValueKind::vkCurrency: Rc = sqlite3_bind_double(Stmt, I, V.AsFloat()); break;
        case TValueKind::vkDateTime: {
          std::string S = VEXA::ServiceValue::DateTimeToISO(V.AsDateTime());
          // TRANSIENT makes SQLite copy the local string; the other texts are STATIC because
          // Params outlives the run and TResetter clears the bindings before Execute returns.
          Rc = sqlite3_bind_text(Stmt, I, S.data(), static_cast<int>(S.size()), SQLITE_TRANSIENT);
          break;
        }
        case TValueKind::vkString:
          Rc = sqlite3_bind_text(Stmt, I, V.RawText().data(), static_cast<int>(V.RawText().size()), SQLITE_STATIC);
          break;
        case TValueKind::vkBytes:
          Rc = sqlite3_bind_blob(Stmt, I, V.RawText().data(), static_cast<int>(V.RawText().size()), SQLITE_STATIC);
          break;
        default: throw EDatabaseError(fmt::format("Parameter {} cannot be bound: it is a {}", I, ValueKindName(V.Kind())));
      }
      if (Rc != SQLITE_OK) Fail(FDb, "Could not bind a parameter");
    }
  }

  TExecResult Run(sqlite3_stmt* Stmt) {
    TExecResult R;
    // Statements returning no columns, such as INSERT, report zero here.
    const int NCols = sqlite3_column_count(Stmt);
    std::vector<TFieldType> Declared(static_cast<std::size_t>(NCols));
    for (int C = 0; C < NCols; ++C) {
      std::int32_t Size;
      Declared[static_cast<std::size_t>(C)] = TypeOfDecl(sqlite3_column_decltype(Stmt, C), Size);
      R.Table.AddColumn(SQLDialect::NormaliseFieldName(sqlite3_column_name(Stmt, C)), Declared[static_cast<std::size_t>(C)],
                        Size);
    }
    const bool Limited = FAccess != TAccess::acServer;
    std::size_t Bytes = 0;
    for (;;) {
      int Rc = sqlite3_step(Stmt);
      if (Rc == SQLITE_DONE) break;
      if (Rc != SQLITE_ROW) Fail(FDb, "The statement failed");
      VEXA::DataStream::TDataRow Row;
      Row.reserve(static_cast<std::size_t>(NCols));
      for (int C = 0; C < NCols; ++C) {
        Row.push_back(Cell(Stmt, C, R.Table.Columns[static_cast<std::size_t>(C)]));
        // Counted from the value made: asking SQLite for the byte size of a number would
        // convert it to text first.
        if (Limited) Bytes += 16 + Row.back().RawText().size();
      }
      R.Table.Rows.push_back(std::move(Row));
      // Checked after a whole row is added, so the result may pass the limit by one row before it
      // stops.
      if (Limited && Bytes > FLimits.ResultBytes)
        throw Database::EStatementLimit(fmt::format(
            "The result is larger than {} MB: narrow the statement", FLimits.ResultBytes >> 20));
    }
    // Expression columns have no declared type: they take the type of their first value.
    for (auto& Col : R.Table.Columns)
      if (Col.DataType == TFieldType::ftUnknown) Col.DataType = TFieldType::ftString;
    // Statements without columns report SQLite's change count; queries report the number of rows
    // returned.
    R.RowsAffected = NCols == 0 ? sqlite3_changes(FDb) : static_cast<std::int64_t>(R.Table.Rows.size());
    return R;
  }

  // Col is changed in place: its first non-null value fixes an unknown type, and later rows are
  // converted by that type. A text of at least 19 characters that parses as ISO, such as
  // "2020-01-02 03:04:05", makes the column ftDateTime; any other text makes it ftMemo.
  static TValue Cell(sqlite3_stmt* Stmt, int C, VEXA::DataStream::TDataColumn& Col) {
    int Type = sqlite3_column_type(Stmt, C);
    if (Type == SQLITE_NULL) return TValue();
    if (Col.DataType == TFieldType::ftUnknown) {
      switch (Type) {
        case SQLITE_INTEGER: Col.DataType = TFieldType::ftLargeInt; break;
        case SQLITE_FLOAT: Col.DataType = TFieldType::ftFloat; break;
        case SQLITE_BLOB: Col.DataType = TFieldType::ftBlob; break;
        default: {
          double D;
          auto* P = reinterpret_cast<const char*>(sqlite3_column_text(Stmt, C));
          std::string_view S(P, static_cast<std::size_t>(sqlite3_column_bytes(Stmt, C)));
          Col.DataType = S.size() >= 19 && VEXA::ServiceValue::TryISOToDateTime(S, D) ? TFieldType::ftDateTime
                                                                                     : TFieldType::ftMemo;
        }
      }
    }
    switch (Col.DataType) {
      case TFieldType::ftInteger:
      case TFieldType::ftLargeInt:
        if (Type == SQLITE_INTEGER) return TValue(static_cast<long>(sqlite3_column_int64(Stmt, C)));
        // A float in an integer column is truncated toward zero.
        if (Type == SQLITE_FLOAT) return TValue(static_cast<long>(sqlite3_column_double(Stmt, C)));
        break;
      case TFieldType::ftFloat:
      case TFieldType::ftCurrency:
        if (Type == SQLITE_INTEGER || Type == SQLITE_FLOAT) return TValue(sqlite3_column_double(Stmt, C));
        break;
      case TFieldType::ftDateTime:
        if (Type == SQLITE_TEXT) {
          auto* P = reinterpret_cast<const char*>(sqlite3_column_text(Stmt, C));
          std::string_view S(P, static_cast<std::size_t>(sqlite3_column_bytes(Stmt, C)));
          double D;
          // Date text is accepted in ISO or US form; a number is taken as the date-time value
          // itself.
          if (VEXA::ServiceValue::TryISOToDateTime(S, D) || VEXA::ServiceValue::TryUSDateToDateTime(S, D))
            return TValue::DateTime(D);
          throw EDatabaseError(fmt::format("Column {} holds \"{}\", which is not a date", Col.Name, S));
        }
        if (Type == SQLITE_FLOAT || Type == SQLITE_INTEGER) return TValue::DateTime(sqlite3_column_double(Stmt, C));
        break;
      case TFieldType::ftBlob: {
        auto* P = static_cast<const char*>(sqlite3_column_blob(Stmt, C));
        // An empty blob comes back as a null pointer and is read as empty.
        return TValue::Bytes(std::string(P ? P : "", static_cast<std::size_t>(sqlite3_column_bytes(Stmt, C))));
      }
      default: break;
    }
    // Any value that no case above matched, such as text in an integer column, is returned as
    // text.
    auto* P = reinterpret_cast<const char*>(sqlite3_column_text(Stmt, C));
    return TValue(std::string(P ? P : "", static_cast<std::size_t>(sqlite3_column_bytes(Stmt, C))));
  }

  std::shared_ptr<TShared> FShared;
  sqlite3* FDb = nullptr;
  // Indexed by the numeric value of FAccess.
  std::unordered_map<std::string, sqlite3_stmt*> FCaches[3];  // per TAccess
  TAccess FAccess = TAccess::acServer;
  Database::TStatementLimits FLimits;
  std::chrono::steady_clock::time_point FDeadline;
  bool FTimedOut = false;
  std::string FLastSql;  // the statement used last, found without hashing its text
  sqlite3_stmt* FLastStmt = nullptr;
  bool FInTransaction = false;
  // Holds the shared mutex from Begin(true) until Commit or Rollback.
  std::unique_lock<std::mutex> FWriter;
};

}  // namespace

std::shared_ptr<TShared> OpenShared(const std::string& Path) {
  auto S = std::make_shared<TShared>();
  S->Path = Path;
  // A new database is readable by its owner only (its WAL and shared-memory files take the same
  // mode): it holds patients' records and password hashes.
  if (Path != ":memory:" && Path.rfind("file:", 0) != 0) {
    int Fd = ::open(Path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (Fd >= 0) ::close(Fd);
  }
  sqlite3* Db = OpenFile(Path);
  try {
    // WAL mode is stored in the file, so handles opened later by Connect find it already set.
    Exec(Db, "PRAGMA journal_mode=WAL");
  } catch (const EDatabaseError& E) {
    sqlite3_close(Db);
    throw EDatabaseError(fmt::format("Could not open the database \"{}\": {}", Path, E.Message()));
  }
  // This handle serves only the setup above.
  sqlite3_close(Db);
  return S;
}

std::unique_ptr<Database::IDbConnection> Connect(const std::shared_ptr<TShared>& Shared) {
  // Each call opens a new handle on the shared path.
  return std::make_unique<TConnection>(Shared);
}

}  // namespace ZorServer::SQLite
