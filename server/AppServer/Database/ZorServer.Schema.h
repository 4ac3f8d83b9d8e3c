#pragma once
// The practice schema: every table and column the library's statements address, described once
// (PracticeTables) and turned into DDL for each backend (CreateSchemaSQL).
//
// Logical types map to physical ones as follows (SQLite declared types are chosen for their
// affinity: text columns must have TEXT affinity so that "00123" stays text):
//   Integer   INTEGER            | INTEGER
//   Float     DOUBLE PRECISION   | DOUBLE PRECISION
//   DateTime  DATETIME TEXT      | TIMESTAMP          (SQLite stores "yyyy-mm-dd hh:nn:ss")
//   String(n) VARCHAR(n)         | VARCHAR(n)         (n = 20 when the description gives none)
//   Memo      TEXT               | TEXT
//   Blob      BLOB               | BYTEA
// Identifiers are created unquoted, so both backends treat them case-insensitively.

#include <string>
#include <string_view>
#include <vector>

namespace ZorServer::Schema {

enum class TColumnType { ctInteger, ctFloat, ctDateTime, ctString, ctMemo, ctBlob };

struct TColumnDef {
  std::string Name;
  TColumnType Type;
  int Size = 0;  // ctString only
};

struct TTableDef {
  std::string Name;
  std::string SelectedBy;  // the column rows are fetched by (indexed); may be empty
  std::vector<TColumnDef> Columns;
  const TColumnDef* FindColumn(std::string_view ColumnName) const;  // case-insensitive
};

enum class TSchemaDialect { sdSQLite, sdPostgreSQL };

// Every table, in the order of the description.
const std::vector<TTableDef>& PracticeTables();
const TTableDef* FindTable(std::string_view TableName);  // case-insensitive
// CREATE TABLE and CREATE INDEX statements, one per element.
std::vector<std::string> CreateSchemaSQL(TSchemaDialect Dialect);
std::string PhysicalType(const TColumnDef& Column, TSchemaDialect Dialect);
// True when some table has a DateTime column of that name (compared case-insensitively).
bool IsDateTimeColumn(std::string_view ColumnName);
// Parses a table description: one table per line, "Name [SelectedBy]: Col Type, Col Type(n), ...".
// Raises SysUtils::EConvertError naming the line for anything else.
std::vector<TTableDef> ParseTableDescription(std::string_view Text);

}  // namespace ZorServer::Schema
