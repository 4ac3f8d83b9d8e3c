#include "server/AppServer/Database/ZorServer.AccessRules.h"

#include <fmt/format.h>

namespace ZorServer::AccessRules {

namespace {

constexpr unsigned None = rNone, R = rRead, W = rWrite, Append = rInsert, ReadAppend = rRead | rInsert;

std::string Upper(std::string_view S) {
  std::string U(S);
  for (char& C : U)
    if (C >= 'a' && C <= 'z') C = static_cast<char>(C - 32);
  return U;
}

bool SameText(std::string_view A, std::string_view B) { return Upper(A) == Upper(B); }

unsigned Of(const TAccessRule& Rule, TUserKind Kind) { return Kind == TUserKind::ukAdmin ? Rule.Admin : Rule.User; }

// Rows of Table may be written with Right: by the table's rule and every column rule of it that
// does not hide its column.
bool MayRows(TUserKind Kind, std::string_view Table, unsigned Right) {
  if (!(TableRights(Kind, Table) & Right)) return false;
  for (const auto& Rule : Rules())
    if (!Rule.Column.empty() && SameText(Rule.Table, Table) && Of(Rule, Kind) != None && !(Of(Rule, Kind) & Right))
      return false;
  return true;
}

}  // namespace

const std::vector<TAccessRule>& Rules() {
  static const std::vector<TAccessRule> List = {
      // The server's own tables: reached through their services only.
      {"ZorSettings", "", None, None},
      {"AutoNum", "", None, None},        // LegacySvc.NextAutonumberID
      {"SBTrack", "", None, None},        // SuperbillSvc.InsertSuperbillTrack
      {"Prmssion", "", None, None},       // LegacySvc.ReadConfig / WriteConfig, guarded per user and group
      {"ZorSessions", "", None, None},    // the sessions of every server of the practice
      {"ZorLoginFailures", "", None, None},
      // The activity log: the library appends to it; nobody changes it, administrators read it.
      {"ActLog", "", Append, ReadAppend},
      // Rights: read by everybody, changed by administrators.
      {"Groups", "", R, W},
      {"Roles", "", R, W},
      {"USER2ROLE", "", R, W},
      {"GrpCnfig", "", R, W},
      // Credentials: the hash never leaves the server (LoginSvc.ChangePassword sets it); the
      // columns that make a user an administrator, reactivate him or move him to another group
      // are changed by administrators only.
      {"Users", "UserPassword", None, None},
      {"Users", "UserType", R, W},
      {"Users", "UserInactive", R, W},
      {"Users", "GroupID", R, W},
  };
  return List;
}

unsigned TableRights(TUserKind Kind, std::string_view Table) {
  for (const auto& Rule : Rules())
    if (Rule.Column.empty() && SameText(Rule.Table, Table)) return Of(Rule, Kind);
  return W;
}

unsigned ColumnRights(TUserKind Kind, std::string_view Table, std::string_view Column) {
  for (const auto& Rule : Rules())
    if (!Rule.Column.empty() && SameText(Rule.Table, Table) && SameText(Rule.Column, Column)) return Of(Rule, Kind);
  return TableRights(Kind, Table);
}

bool MayInsert(TUserKind Kind, std::string_view Table) { return MayRows(Kind, Table, rInsert); }
bool MayDelete(TUserKind Kind, std::string_view Table) { return MayRows(Kind, Table, rDelete); }

std::string LeadingKeyword(std::string_view Sql) {
  std::size_t P = 0;
  for (;;) {
    while (P < Sql.size() && (Sql[P] == ' ' || Sql[P] == '\t' || Sql[P] == '\r' || Sql[P] == '\n' || Sql[P] == '('))
      ++P;
    if (Sql.substr(P, 2) == "--") {
      auto E = Sql.find('\n', P);
      P = E == std::string_view::npos ? Sql.size() : E + 1;
    } else if (Sql.substr(P, 2) == "/*") {
      auto E = Sql.find("*/", P + 2);
      P = E == std::string_view::npos ? Sql.size() : E + 2;
    } else {
      break;
    }
  }
  std::size_t E = P;
  while (E < Sql.size() && ((Sql[E] >= 'A' && Sql[E] <= 'Z') || (Sql[E] >= 'a' && Sql[E] <= 'z'))) ++E;
  return Upper(Sql.substr(P, E - P));
}

std::string RefusalOfStatement(std::string_view Sql) {
  const std::string K = LeadingKeyword(Sql);
  if (K == "SELECT" || K == "INSERT" || K == "UPDATE" || K == "DELETE" || K == "WITH") return {};
  if (K == "BEGIN" || K == "START" || K == "COMMIT" || K == "END" || K == "ROLLBACK" || K == "ABORT" ||
      K == "SAVEPOINT" || K == "RELEASE" || K == "SET" || K == "RESET")
    return "transaction control and session settings are not allowed here: each call is its own transaction";
  if (K.empty()) return "the statement is empty";
  return fmt::format("{} statements are not allowed here", K);
}

std::vector<std::string> PostgreSQLGrants(TUserKind Kind, const std::string& Role,
                                          const std::vector<TTableColumns>& Tables) {
  std::vector<std::string> Out;
  for (const auto& T : Tables) {
    bool ColumnRules = false;
    for (const auto& Rule : Rules()) ColumnRules |= !Rule.Column.empty() && SameText(Rule.Table, T.Table);
    if (!ColumnRules && TableRights(Kind, T.Table) == W) {
      Out.push_back(fmt::format("GRANT SELECT, INSERT, UPDATE, DELETE ON {} TO {}", T.Table, Role));
      continue;
    }
    std::string Read, Update, Insert;
    for (const auto& C : T.Columns) {
      const unsigned Column = ColumnRights(Kind, T.Table, C);
      if (Column & rRead) Read += (Read.empty() ? "" : ", ") + C;
      if (Column & rUpdate) Update += (Update.empty() ? "" : ", ") + C;
      if (Column & rInsert) Insert += (Insert.empty() ? "" : ", ") + C;
    }
    if (!Read.empty()) Out.push_back(fmt::format("GRANT SELECT ({}) ON {} TO {}", Read, T.Table, Role));
    if (!Update.empty()) Out.push_back(fmt::format("GRANT UPDATE ({}) ON {} TO {}", Update, T.Table, Role));
    if (!Insert.empty() && MayInsert(Kind, T.Table))
      Out.push_back(fmt::format("GRANT INSERT ({}) ON {} TO {}", Insert, T.Table, Role));
    if (MayDelete(Kind, T.Table)) Out.push_back(fmt::format("GRANT DELETE ON {} TO {}", T.Table, Role));
  }
  return Out;
}

}  // namespace ZorServer::AccessRules
