#include "server/AppServer/Database/ZorServer.PostgreSQL.h"

#include "server/AppServer/Database/ZorServer.SQLDialect.h"

#include <fmt/format.h>
#include <libpq-fe.h>

#include <cstdlib>
#include <unordered_map>

namespace ZorServer::PostgreSQL {

using Database::EDatabaseError;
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

struct TResultGuard {
  PGresult* R;
  ~TResultGuard() { PQclear(R); }
};

std::string ErrorOf(PGconn* Conn, PGresult* Res) {
  const char* Primary = Res ? PQresultErrorField(Res, PG_DIAG_MESSAGE_PRIMARY) : nullptr;
  std::string Msg = Primary ? Primary : PQerrorMessage(Conn);
  while (!Msg.empty() && (Msg.back() == '\n' || Msg.back() == ' ')) Msg.pop_back();
  return Msg;
}

class TConnection : public Database::IDbConnection {
public:
  explicit TConnection(const std::string& Uri) {
    FConn = PQconnectdb(Uri.c_str());
    if (PQstatus(FConn) != CONNECTION_OK) {
      std::string Msg = ErrorOf(FConn, nullptr);
      PQfinish(FConn);
      throw EDatabaseError(fmt::format("Could not connect to {}: {}", Database::MaskConnectionString(Uri), Msg));
    }
    PQsetClientEncoding(FConn, "UTF8");
    ExecuteDirect("SET DateStyle = 'ISO, MDY'; SET TimeZone = 'UTC'; SET standard_conforming_strings = on");
  }

  ~TConnection() override { PQfinish(FConn); }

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
          Values[I] = V.RawText().data();
          Lengths[I] = static_cast<int>(V.RawText().size());
          Formats[I] = 1;
          continue;
        case TValueKind::vkArray:
        case TValueKind::vkRecord:
          throw EDatabaseError(fmt::format("Parameter {} cannot be bound: it is a {}", I + 1, ValueKindName(V.Kind())));
        default: Texts[I] = V.AsString();
      }
      Values[I] = Texts[I].c_str();
      Lengths[I] = static_cast<int>(Texts[I].size());
    }
    PGresult* Res = PQexecPrepared(FConn, Name.c_str(), static_cast<int>(Params.size()), Values.data(), Lengths.data(),
                                   Formats.data(), 0);
    TResultGuard G{Res};
    auto Status = PQresultStatus(Res);
    if (Status != PGRES_TUPLES_OK && Status != PGRES_COMMAND_OK) {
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

  void Begin(bool Write) override {
    if (FInTransaction) throw EDatabaseError("A transaction is already active");
    ExecuteDirect("BEGIN");
    FInTransaction = true;
  }

  void Commit() override {
    if (!FInTransaction) throw EDatabaseError("No transaction is active");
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
  // A lost connection is re-established for the next statement; its prepared statements are gone.
  void CheckConnection() {
    if (PQstatus(FConn) == CONNECTION_OK) return;
    PQreset(FConn);
    FStatements.clear();
    FInTransaction = false;
    if (PQstatus(FConn) == CONNECTION_OK) {
      PQsetClientEncoding(FConn, "UTF8");
      PQclear(PQexec(FConn, "SET DateStyle = 'ISO, MDY'; SET TimeZone = 'UTC'"));
    }
  }

  const std::string& Prepared(const std::string& Sql, int NParams) {
    auto It = FStatements.find(Sql);
    if (It != FStatements.end()) return It->second;
    if (FStatements.size() >= 256) {
      PQclear(PQexec(FConn, "DEALLOCATE ALL"));
      FStatements.clear();
    }
    std::string Name = fmt::format("zs{}", ++FCounter);
    PGresult* Res = PQprepare(FConn, Name.c_str(), Sql.c_str(), 0, nullptr);
    TResultGuard G{Res};
    if (PQresultStatus(Res) != PGRES_COMMAND_OK) {
      std::string Msg = ErrorOf(FConn, Res);
      CheckConnection();
      throw EDatabaseError(Msg);
    }
    return FStatements.emplace(Sql, std::move(Name)).first->second;
  }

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

  TExecResult ReadResult(PGresult* Res, ExecStatusType Status) {
    TExecResult R;
    if (Status == PGRES_COMMAND_OK) {
      const char* N = PQcmdTuples(Res);
      R.RowsAffected = N && *N ? std::strtoll(N, nullptr, 10) : 0;
      return R;
    }
    const int NCols = PQnfields(Res), NRows = PQntuples(Res);
    std::vector<Oid> Types(static_cast<std::size_t>(NCols));
    for (int C = 0; C < NCols; ++C) {
      Types[static_cast<std::size_t>(C)] = PQftype(Res, C);
      TFieldType T = TypeOf(Types[static_cast<std::size_t>(C)]);
      int Mod = PQfmod(Res, C);
      std::int32_t Size = (T == TFieldType::ftString && Mod > 4) ? Mod - 4 : 0;
      R.Table.AddColumn(SQLDialect::NormaliseFieldName(PQfname(Res, C)), T, Size);
    }
    R.Table.Rows.reserve(static_cast<std::size_t>(NRows));
    for (int Row = 0; Row < NRows; ++Row) {
      VEXA::DataStream::TDataRow Cells;
      Cells.reserve(static_cast<std::size_t>(NCols));
      for (int C = 0; C < NCols; ++C) {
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
    R.RowsAffected = NRows;
    return R;
  }

  static TValue Cell(Oid T, TFieldType Type, std::string_view S) {
    switch (Type) {
      case TFieldType::ftInteger:
      case TFieldType::ftLargeInt: return TValue(std::strtol(std::string(S).c_str(), nullptr, 10));
      case TFieldType::ftFloat: return TValue(std::strtod(std::string(S).c_str(), nullptr));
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
        return TValue(S);
      }
      case TFieldType::ftBlob: {
        std::size_t Len = 0;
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
  std::unordered_map<std::string, std::string> FStatements;
  long FCounter = 0;
  bool FInTransaction = false;
};

}  // namespace

std::unique_ptr<Database::IDbConnection> Connect(const std::string& Uri) { return std::make_unique<TConnection>(Uri); }

}  // namespace ZorServer::PostgreSQL
