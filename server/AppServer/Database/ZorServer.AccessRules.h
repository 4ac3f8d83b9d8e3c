#pragma once
// What the SQL pass-through (LegacyDataSvc) may reach, per kind of user: one table of rules that
// both backends enforce inside the database (the SQLite authorizer, the PostgreSQL role
// privileges), so that a statement sent by a logged-in user can neither read a password hash, nor
// change the rights of anybody, nor touch the tables the server keeps for itself.
//
// A table or column not listed is read and written by every user: practice tables added to the
// schema are reachable without an edit here. The server's own statements are not bound by these
// rules.

#include <string>
#include <string_view>
#include <vector>

namespace ZorServer::AccessRules {

// Who sends the statement: a user (Users.UserType other than "A") or an administrator.
enum class TUserKind { ukUser, ukAdmin };

// What a kind of user may do with a table or column, as a set of rights. A column without rRead
// is hidden: SQLite reads it as NULL, PostgreSQL refuses the statement that names it.
enum TRight : unsigned { rNone = 0, rRead = 1, rInsert = 2, rUpdate = 4, rDelete = 8, rWrite = 15 };

struct TAccessRule {
  std::string_view Table;
  std::string_view Column;  // empty: the whole table
  unsigned User;            // TRight flags
  unsigned Admin;
};

// Every rule (tables first, then columns).
const std::vector<TAccessRule>& Rules();

// The rights on a table (Table compared case-insensitively); rWrite when no rule names it.
unsigned TableRights(TUserKind Kind, std::string_view Table);
// The rights on a column: its own rule, else its table's.
unsigned ColumnRights(TUserKind Kind, std::string_view Table, std::string_view Column);
// Rows may be inserted (deleted): the table allows it, and so does every column rule of the table
// that does not hide its column.
bool MayInsert(TUserKind Kind, std::string_view Table);
bool MayDelete(TUserKind Kind, std::string_view Table);

// The first keyword of a statement in upper case, after white space, comments and parentheses.
std::string LeadingKeyword(std::string_view Sql);
// The pass-through runs data statements only (SELECT, INSERT, UPDATE, DELETE, WITH): transaction
// control, session settings, COPY, ATTACH, PRAGMA and schema changes are refused before they reach
// the database. Empty when allowed, otherwise the reason.
std::string RefusalOfStatement(std::string_view Sql);

// The SQL that gives the PostgreSQL role of a kind of user exactly the reach of the rules on the
// given tables (GRANT statements on tables and columns). Role and table names must be plain
// identifiers.
struct TTableColumns {
  std::string Table;
  std::vector<std::string> Columns;
};
std::vector<std::string> PostgreSQLGrants(TUserKind Kind, const std::string& Role,
                                          const std::vector<TTableColumns>& Tables);

}  // namespace ZorServer::AccessRules
