#pragma once
// Translation of the library's SQL (InterBase/Firebird dialect) into what a backend speaks.
//
// What changes, per backend:
// - "SELECT FIRST n [SKIP m]" (also "SELECT SKIP m") becomes "LIMIT n OFFSET m" at the end of that
//   SELECT (before the parenthesis that closes a sub-select);
// - ":Name" parameters become positional placeholders ("?1" for SQLite, "$1" for PostgreSQL); one
//   name used twice binds one value. Names match case-insensitively, as in the library;
// - a "mm/dd/yyyy" text literal compared with a date-time column (=, <>, <, >, <=, >=, BETWEEN, IN,
//   SET col =, and INSERT column lists) becomes "yyyy-mm-dd 00:00:00", the form both backends store
//   and compare date-times in; parameters in such places are marked so the binder converts them;
// - quoted upper-case identifiers (the form Firebird folds to) are lower-cased for PostgreSQL, whose
//   unquoted identifiers fold to lower case. Unquoted identifiers need no change on either backend.
// Text inside string literals and comments is never touched.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace ZorServer::SQLDialect {

enum class TDialect { dlSQLite, dlPostgreSQL };

struct TTranslatedSQL {
  std::string Sql;
  // Parameter names (upper case) in placeholder order: placeholder k binds ParamNames[k - 1].
  std::vector<std::string> ParamNames;
  // Per placeholder: the parameter stands where a date-time column value is expected.
  std::vector<bool> ParamIsDate;
};

// IsDateColumn receives an unqualified column name in upper case.
using TDateColumnTest = std::function<bool(std::string_view UpperColumnName)>;

TTranslatedSQL Translate(std::string_view Sql, TDialect Dialect, const TDateColumnTest& IsDateColumn);

// Result field names as the library expects them: unquoted identifiers in upper case.
std::string NormaliseFieldName(std::string_view Name);

// True when Text is one identifier of letters, digits, "_" and "$" not starting with a digit.
bool IsPlainIdentifier(std::string_view Text);

}  // namespace ZorServer::SQLDialect
