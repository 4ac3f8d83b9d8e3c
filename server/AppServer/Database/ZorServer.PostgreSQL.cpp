/*
 * Implements the PostgreSQL backend over libpq. TConnection wraps one PGconn. It caches a prepared
 * statement per SQL text, binds parameters as text (bytes as binary), and turns each result column
 * into typed cells according to its type OID. Server-access statements fetch the whole result at
 * once. Limited access goes through single-row mode, so a byte budget and statement_timeout can
 * stop a statement part way. Transaction state is a local flag, cleared together with the
 * statement cache when a lost connection is reset. Connect and ConnectPassThrough build
 * connections, and the pass-through one runs as a derived role that is checked for server-level
 * rights.
 */
#include "server/AppServer/Database/ZorServer.PostgreSQL.h"

#include "server/AppServer/Database/ZorServer.SQLDialect.h"

#include <fmt/format.h>
#include <libpq-fe.h>

#include <chrono>
#include <cstdlib>
#include <unordered_map>

namespace ZorServer::PostgreSQL {

using Database::EDatabaseError;
using Database::TAccess;
using Database::TExecResult;
using VEXA::DataStream::TFieldType;
using VEXA::ServiceValue::TValue;
using VEXA::ServiceValue::TValueKind;

namespace {

// Type OIDs of the built-in types we read (pg_type.dat).
enum : Oid {
  kBool = 16,
  kBytea = 17,
  kInt8 = 20,
  kInt2 = 21,
  kInt4 = 23,
  kText = 25,
  kOid = 26,
  kFloat4 = 700,
  kFloat8 = 701,
  kBpchar = 1042,
  kVarchar = 1043,
  kDate = 1082,
  kTime = 1083,
  kTimestamp = 1114,
  kTimestampTz = 1184,
  kNumeric = 1700
};

// Clears the result on every way out of the scope, including when an EDatabaseError is thrown
// after the result was read.
struct TResultGuard {
  PGresult* R;
  ~TResultGuard() { PQclear(R); }
};

// Prefers the primary message of the result and falls back to the connection's message; trailing
// newlines and spaces that libpq appends are trimmed off.
std::string ErrorOf(PGconn* Conn, PGresult* Res) {
  const char* Primary = Res ? PQresultErrorField(Res, PG_DIAG_MESSAGE_PRIMARY) : nullptr;
  std::string Msg = Primary ? Primary : PQerrorMessage(Conn);
  while (!Msg.empty() && (Msg.back() == '\n' || Msg.back() == ' ')) Msg.pop_back();
  return Msg;
}

class TConnection : public Database::IDbConnection {
public:
  // Role, when given, overrides the user of the URI (a pass-through role).
  TConnection(const std::string& Uri, const std::string& Role = {}) {
    // With expand_dbname set to 1, the "dbname" value is parsed as a whole connection string or
    // URI, and a later "user" overrides the user given in it. With no role, the null at index 1
    // ends both arrays, so only dbname is passed.
    const char* Keys[] = {"dbname", Role.empty() ? nullptr : "user", nullptr};
    const char* Values[] = {Uri.c_str(), Role.empty() ? nullptr : Role.c_str(), nullptr};
    FConn = PQconnectdbParams(Keys, Values, 1);
    if (PQstatus(FConn) != CONNECTION_OK) {
      // The message is taken before PQfinish frees the connection that holds it; the thrown text
      // shows the URI only in masked form.
      std::string Msg = ErrorOf(FConn, nullptr);
      PQfinish(FConn);
      throw EDatabaseError(fmt::format("Could not connect to {}{}: {}", Database::MaskConnectionString(Uri),
                                       Role.empty() ? "" : " as " + Role, Msg));
    }
    PQsetClientEncoding(FConn, "UTF8");
    // ISO dates and UTC are what Cell relies on to parse timestamps and to drop the "+00" of
    // timestamptz values.
    ExecuteDirect("SET DateStyle = 'ISO, MDY'; SET TimeZone = 'UTC'; SET standard_conforming_strings = on");
  }

  ~TConnection() override { PQfinish(FConn); }

  // Only limited access changes anything. FTimeSet remembers the last timeout sent, starting at 0,
  // so a repeated call with the same limit costs no round trip.
  void SetAccess(TAccess Access, const Database::TStatementLimits& Limits) override {
    FLimited = Access != TAccess::acServer;
    if (!FLimited) return;
    FLimits = Limits;
    if (Limits.Time != FTimeSet) {
      ExecuteDirect(fmt::format("SET statement_timeout = {}", Limits.Time.count()));
      FTimeSet = Limits.Time;
    }
  }

  // Returns false on a broken connection. Otherwise any open or failed transaction is rolled back,
  // and the result says whether the session is idle afterwards.
  bool MakeClean() noexcept override {
    if (PQstatus(FConn) != CONNECTION_OK) return false;
    if (PQtransactionStatus(FConn) == PQTRANS_IDLE) return true;
    FInTransaction = false;
    PQclear(PQexec(FConn, "ROLLBACK"));
    return PQtransactionStatus(FConn) == PQTRANS_IDLE;
  }

  // Texts owns the text form of each parameter until the call returns, and Values points into it.
  // Formats stays 0 (text) except for bytes. A `continue` skips the shared Values/Lengths
  // assignment below the switch for nulls and bytes.
  TExecResult Execute(const std::string& Sql, const std::vector<TValue>& Params) override {
    const std::string& Name = Prepared(Sql, static_cast<int>(Params.size()));
    std::vector<std::string> Texts(Params.size());
    std::vector<const char*> Values(Params.size());
    std::vector<int> Lengths(Params.size()), Formats(Params.size());
    for (std::size_t I = 0; I < Params.size(); ++I) {
      const TValue& V = Params[I];
      switch (V.Kind()) {
        case TValueKind::vkNull: Values[I] = nullptr; continue;
        case TValueKind::vkBoolean: Texts[I] = V.AsBoolean() ? "T" : "F"; break;
        case TValueKind::vkFloat: Texts[I] = fmt::format("{}", V.AsFloat()); break;
        case TValueKind::vkBytes:
          // Bytes go in binary format pointing at the value's own storage, so embedded zero bytes
          // survive.
          Values[I] = V.RawText().data();
          Lengths[I] = static_cast<int>(V.RawText().size());
          Formats[I] = 1;
          continue;
        case TValueKind::vkArray:
        case TValueKind::vkRecord:
          // I + 1 gives a 1-based position, matching the $n placeholders.
          throw EDatabaseError(fmt::format("Parameter {} cannot be bound: it is a {}", I + 1, ValueKindName(V.Kind())));
        default: Texts[I] = V.AsString();
      }
      Values[I] = Texts[I].c_str();
      Lengths[I] = static_cast<int>(Texts[I].size());
    }
    if (FLimited) return ExecuteLimited(Name, Values, Lengths, Formats);
    PGresult* Res = PQexecPrepared(FConn, Name.c_str(), static_cast<int>(Params.size()), Values.data(), Lengths.data(),
                                   Formats.data(), 0);
    TResultGuard G{Res};
    auto Status = PQresultStatus(Res);
    if (Status != PGRES_TUPLES_OK && Status != PGRES_COMMAND_OK) {
      // The message is read before CheckConnection, whose reset would replace the connection's
      // error text.
      std::string Msg = ErrorOf(FConn, Res);
      CheckConnection();
      throw EDatabaseError(Msg);
    }
    return ReadResult(Res, Status);
  }

  void ExecuteDirect(const std::string& Sql) override {
    PGresult* Res = PQexec(FConn, Sql.c_str());
    TResultGuard G{Res};
    auto Status = PQresultStatus(Res);
    if (Status != PGRES_TUPLES_OK && Status != PGRES_COMMAND_OK) {
      std::string Msg = ErrorOf(FConn, Res);
      CheckConnection();
      throw EDatabaseError(Msg);
    }
  }

  // The flag is set only after BEGIN succeeds, so a failed BEGIN leaves no transaction marked
  // active.
  void Begin(bool Write) override {
    if (FInTransaction) throw EDatabaseError("A transaction is already active");
    ExecuteDirect("BEGIN");
    FInTransaction = true;
  }

  void Commit() override {
    if (!FInTransaction) throw EDatabaseError("No transaction is active");
    // Cleared before COMMIT, so a commit that throws still leaves no transaction marked active
    // here.
    FInTransaction = false;
    ExecuteDirect("COMMIT");
  }

  void Rollback() noexcept override {
    if (!FInTransaction) return;
    FInTransaction = false;
    PQclear(PQexec(FConn, "ROLLBACK"));
  }

  bool InTransaction() const override { return FInTransaction; }

private:
  // A pass-through statement: rows are taken one at a time, so that a result larger than the limit
  // is given up before it is all in memory; the statement time is the server's statement_timeout.
  TExecResult ExecuteLimited(const std::string& Name, const std::vector<const char*>& Values,
                             const std::vector<int>& Lengths, const std::vector<int>& Formats) {
    // Single-row mode has to be switched on right after the send and before the first PQgetResult.
    if (!PQsendQueryPrepared(FConn, Name.c_str(), static_cast<int>(Values.size()), Values.data(), Lengths.data(),
                             Formats.data(), 0))
      throw EDatabaseError(ErrorOf(FConn, nullptr));
    PQsetSingleRowMode(FConn);
    TExecResult R;
    std::vector<Oid> Types;
    std::size_t Bytes = 0;
    std::string Error, Limit;
    bool Header = false;
    while (PGresult* Res = PQgetResult(FConn)) {
      TResultGuard G{Res};
      auto Status = PQresultStatus(Res);
      // Once an error or limit is recorded, the remaining results are still fetched and dropped
      // until PQgetResult returns null. libpq needs that before the connection takes the next
      // command.
      if (!Error.empty() || !Limit.empty()) continue;  // drain what is left
      // Each row arrives as PGRES_SINGLE_TUPLE and is followed by a zero-row PGRES_TUPLES_OK. A
      // statement with no rows yields only the latter, so the columns are read from it when no row
      // came first.
      if (Status == PGRES_SINGLE_TUPLE || (Status == PGRES_TUPLES_OK && !Header)) {
        if (!Header) {
          ReadColumns(Res, R, Types);
          Header = true;
        }
        if (Status == PGRES_TUPLES_OK) continue;
        ReadRows(Res, R, Types);
        // Estimates 16 bytes per cell plus its text length; a row of 3 columns holding 10-byte
        // values adds 3 × (16 + 10) = 78.
        for (int C = 0; C < PQnfields(Res); ++C) Bytes += 16 + static_cast<std::size_t>(PQgetlength(Res, 0, C));
        if (Bytes > FLimits.ResultBytes) {
          // ResultBytes >> 20 gives whole MB rounded down, e.g. 64 MiB shows as 64.
          Limit = fmt::format("The result is larger than {} MB: narrow the statement", FLimits.ResultBytes >> 20);
          // Asks the server to stop the statement; whatever it still sends is drained by the loop
          // above.
          PGcancel* Cancel = PQgetCancel(FConn);
          char Buf[256];
          if (Cancel) PQcancel(Cancel, Buf, sizeof Buf);
          PQfreeCancel(Cancel);
        }
      } else if (Status == PGRES_COMMAND_OK) {
        const char* N = PQcmdTuples(Res);
        R.RowsAffected = N && *N ? std::strtoll(N, nullptr, 10) : 0;
      } else if (Status != PGRES_TUPLES_OK) {
        const char* State = PQresultErrorField(Res, PG_DIAG_SQLSTATE);
        // SQLSTATE 57014 is a cancelled query. Results after the own cancel above are already
        // skipped, so here it comes from statement_timeout, e.g. 30000 ms reported as 30 seconds.
        Error = State && std::string_view(State) == "57014"
                    ? fmt::format("The statement ran longer than {} seconds and was stopped",
                                  FLimits.Time.count() / 1000.0)
                    : ErrorOf(FConn, Res);
        if (State && std::string_view(State) == "57014") Limit = Error;
      }
    }
    // A limit is thrown as EStatementLimit before any plain error, and without checking the
    // connection.
    if (!Limit.empty()) throw Database::EStatementLimit(Limit);
    if (!Error.empty()) {
      CheckConnection();
      throw EDatabaseError(Error);
    }
    // For row results the count is the number of rows collected.
    if (Header) R.RowsAffected = static_cast<std::int64_t>(R.Table.Rows.size());
    return R;
  }

  // A lost connection is re-established for the next statement; its prepared statements are gone.
  void CheckConnection() {
    // PQreset reconnects in place. Server-side prepared statements and any transaction die with
    // the old session, so the cache and flag are cleared, and session settings are sent again only
    // when the reset worked.
    if (PQstatus(FConn) == CONNECTION_OK) return;
    PQreset(FConn);
    FStatements.clear();
    FInTransaction = false;
    if (PQstatus(FConn) == CONNECTION_OK) {
      PQsetClientEncoding(FConn, "UTF8");
      PQclear(PQexec(FConn, "SET DateStyle = 'ISO, MDY'; SET TimeZone = 'UTC'"));
    }
  }

  // The cache is keyed by exact SQL text. At 256 entries every server statement is deallocated and
  // the cache emptied. Names come from a counter that is never reset ("zs1", "zs2", …), so a name
  // is never reused. The returned reference stays valid until the cache is next cleared.
  const std::string& Prepared(const std::string& Sql, int NParams) {
    auto It = FStatements.find(Sql);
    if (It != FStatements.end()) return It->second;
    if (FStatements.size() >= 256) {
      PQclear(PQexec(FConn, "DEALLOCATE ALL"));
      FStatements.clear();
    }
    std::string Name = fmt::format("zs{}", ++FCounter);
    // No parameter types are given, so the server infers them from the statement.
    PGresult* Res = PQprepare(FConn, Name.c_str(), Sql.c_str(), 0, nullptr);
    TResultGuard G{Res};
    if (PQresultStatus(Res) != PGRES_COMMAND_OK) {
      std::string Msg = ErrorOf(FConn, Res);
      CheckConnection();
      throw EDatabaseError(Msg);
    }
    return FStatements.emplace(Sql, std::move(Name)).first->second;
  }

  // OIDs not listed, text among them, fall to ftMemo.
  static TFieldType TypeOf(Oid T) {
    switch (T) {
      case kInt2:
      case kInt4:
      case kOid: return TFieldType::ftInteger;
      case kInt8: return TFieldType::ftLargeInt;
      case kFloat4:
      case kFloat8:
      case kNumeric: return TFieldType::ftFloat;
      case kBool: return TFieldType::ftBoolean;
      case kBytea: return TFieldType::ftBlob;
      case kDate:
      case kTimestamp:
      case kTimestampTz:
      case kTime: return TFieldType::ftDateTime;
      case kVarchar:
      case kBpchar: return TFieldType::ftString;
      default: return TFieldType::ftMemo;
    }
  }

  static void ReadColumns(PGresult* Res, TExecResult& R, std::vector<Oid>& Types) {
    const int NCols = PQnfields(Res);
    Types.resize(static_cast<std::size_t>(NCols));
    for (int C = 0; C < NCols; ++C) {
      Types[static_cast<std::size_t>(C)] = PQftype(Res, C);
      TFieldType T = TypeOf(Types[static_cast<std::size_t>(C)]);
      int Mod = PQfmod(Res, C);
      // For varchar and bpchar the typmod is the declared length plus 4: varchar(40) reports 44,
      // giving Size 40. An unconstrained column reports -1, giving 0.
      std::int32_t Size = (T == TFieldType::ftString && Mod > 4) ? Mod - 4 : 0;
      R.Table.AddColumn(SQLDialect::NormaliseFieldName(PQfname(Res, C)), T, Size);
    }
  }

  TExecResult ReadResult(PGresult* Res, ExecStatusType Status) {
    TExecResult R;
    if (Status == PGRES_COMMAND_OK) {
      const char* N = PQcmdTuples(Res);
      R.RowsAffected = N && *N ? std::strtoll(N, nullptr, 10) : 0;
      return R;
    }
    std::vector<Oid> Types;
    ReadColumns(Res, R, Types);
    R.Table.Rows.reserve(static_cast<std::size_t>(PQntuples(Res)));
    ReadRows(Res, R, Types);
    R.RowsAffected = PQntuples(Res);
    return R;
  }

  static void ReadRows(PGresult* Res, TExecResult& R, const std::vector<Oid>& Types) {
    const int NCols = PQnfields(Res), NRows = PQntuples(Res);
    for (int Row = 0; Row < NRows; ++Row) {
      VEXA::DataStream::TDataRow Cells;
      Cells.reserve(static_cast<std::size_t>(NCols));
      for (int C = 0; C < NCols; ++C) {
        // NULL cells become default-constructed values.
        if (PQgetisnull(Res, Row, C)) {
          Cells.emplace_back();
          continue;
        }
        const char* V = PQgetvalue(Res, Row, C);
        std::string_view S(V, static_cast<std::size_t>(PQgetlength(Res, Row, C)));
        Cells.push_back(Cell(Types[static_cast<std::size_t>(C)], R.Table.Columns[static_cast<std::size_t>(C)].DataType, S));
      }
      R.Table.Rows.push_back(std::move(Cells));
    }
  }

  static TValue Cell(Oid T, TFieldType Type, std::string_view S) {
    switch (Type) {
      case TFieldType::ftInteger:
      case TFieldType::ftLargeInt: return TValue(std::strtol(std::string(S).c_str(), nullptr, 10));
      case TFieldType::ftFloat: return TValue(std::strtod(std::string(S).c_str(), nullptr));
      // PostgreSQL's text output for booleans is "t" or "f".
      case TFieldType::ftBoolean: return TValue(S == "t");
      case TFieldType::ftDateTime: {
        double D;
        if (T == kTime) {
          // A bare time of day: hh:mm:ss on day 0.
          std::string Full = "1899-12-30 " + std::string(S);
          if (VEXA::ServiceValue::TryISOToDateTime(Full, D)) return TValue::DateTime(D);
        }
        std::string_view X = S;
        // timestamptz carries "+00"; the session runs in UTC.
        if (T == kTimestampTz && X.size() > 3 && (X[X.size() - 3] == '+' || X[X.size() - 3] == '-'))
          X.remove_suffix(3);
        if (VEXA::ServiceValue::TryISOToDateTime(X, D)) return TValue::DateTime(D);
        // Text that parses as no date-time is kept as a string.
        return TValue(S);
      }
      case TFieldType::ftBlob: {
        std::size_t Len = 0;
        // The temporary std::string lives until the end of the full expression, which covers the
        // unescape call; the returned buffer is copied and then freed with PQfreemem.
        unsigned char* Bytes = PQunescapeBytea(reinterpret_cast<const unsigned char*>(std::string(S).c_str()), &Len);
        if (!Bytes) throw EDatabaseError("Could not read a binary value");
        std::string Out(reinterpret_cast<char*>(Bytes), Len);
        PQfreemem(Bytes);
        return TValue::Bytes(std::move(Out));
      }
      default: return TValue(S);
    }
  }

  PGconn* FConn = nullptr;
  // Maps SQL text to the prepared statement name.
  std::unordered_map<std::string, std::string> FStatements;
  long FCounter = 0;
  bool FInTransaction = false;
  bool FLimited = false;
  Database::TStatementLimits FLimits;
  // Last statement_timeout sent to the server, in milliseconds.
  std::chrono::milliseconds FTimeSet{0};
};

}  // namespace

// A connection as the URI's own user, with no access limits until SetAccess is called.
std::unique_ptr<Database::IDbConnection> Connect(const std::string& Uri) { return std::make_unique<TConnection>(Uri); }

// Replaces a trailing "_server" by "_admin" for acAdmin and by "_user" for other limited access;
// "zor_server" becomes "zor_user". Returns empty for acServer, for names without the suffix and
// for the bare "_server".
std::string PassThroughRole(const std::string& ServerRole, TAccess Access) {
  static constexpr std::string_view Suffix = "_server";
  if (Access == TAccess::acServer) return {};
  if (ServerRole.size() <= Suffix.size() || ServerRole.compare(ServerRole.size() - Suffix.size(), Suffix.size(), Suffix) != 0)
    return {};
  return ServerRole.substr(0, ServerRole.size() - Suffix.size()) + (Access == TAccess::acAdmin ? "_admin" : "_user");
}

std::unique_ptr<Database::IDbConnection> ConnectPassThrough(const std::string& Uri, const std::string& ServerRole,
                                                            TAccess Access) {
  const std::string Role = PassThroughRole(ServerRole, Access);
  if (Role.empty())
    throw EDatabaseError(fmt::format(
        "The server connects as \"{}\": the SQL pass-through needs the roles \"zor db init\" makes "
        "(connect the server as the role NAME_server it printed)",
        ServerRole));
  // The check below runs before any SetAccess, so it takes the unlimited path. It refuses a
  // superuser role or one in any of the server program/file roles, and a missing row also counts
  // as refusal.
  auto C = std::make_unique<TConnection>(Uri, Role);
  // The pass-through runs what users send: never with rights beyond the tables.
  auto R = C->Execute(
      "SELECT rolsuper OR pg_has_role(current_user, 'pg_execute_server_program', 'MEMBER') OR "
      "pg_has_role(current_user, 'pg_read_server_files', 'MEMBER') OR "
      "pg_has_role(current_user, 'pg_write_server_files', 'MEMBER') FROM pg_roles WHERE rolname = current_user",
      {});
  if (R.Table.Rows.empty() || R.Table.Rows[0][0].AsBoolean())
    throw EDatabaseError(fmt::format("The role \"{}\" is a superuser or may reach server files or programs: the "
                                     "SQL pass-through refuses to run as it",
                                     Role));
  return C;
}

}  // namespace ZorServer::PostgreSQL
