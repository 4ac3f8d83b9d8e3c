/*
 * Connects the database abstraction layer to the process's legacy data service client.
 * TLegacyQueryInterface reads with Open, which sends the SQL text and its named parameters and
 * loads the returned DATA stream into its own table. ExecSQL and PSExecuteStatement hand changes
 * to the client's ExecSQL, so an open transaction holds them back until Commit. The query and
 * connection interfaces both act on the one shared client, so they see the same transaction state.
 */
#include "server/uLegacyQueryInterface.h"

#include "VEXAShared/RTL/SysUtils.h"

#include <charconv>

namespace uLegacyQueryInterface {

using uLegacyDataSvcClient::LegacyDataSvcClient;
using uLegacyDataSvcClient::TLegacySQL;
namespace DS = VEXA::DataStream;

namespace {

// Any stream field type not listed here maps to ftUnknown.
uVEXADatabaseAbstractLayer::TFieldType MapType(DS::TFieldType T) {
  switch (T) {
    case DS::TFieldType::ftString:
      return ftString;
    case DS::TFieldType::ftInteger:
      return ftInteger;
    case DS::TFieldType::ftLargeInt:
      return ftLargeint;
    case DS::TFieldType::ftFloat:
      return ftFloat;
    case DS::TFieldType::ftCurrency:
      return ftCurrency;
    case DS::TFieldType::ftDateTime:
      return ftDateTime;
    case DS::TFieldType::ftBoolean:
      return ftBoolean;
    case DS::TFieldType::ftMemo:
      return ftMemo;
    case DS::TFieldType::ftBlob:
      return ftBlob;
    default:
      return ftUnknown;
  }
}

// Accepts ASCII letters, digits, '_' and '$', not starting with a digit: "ORDERS_2" passes, while
// "2X" and "A;B" fail.
bool IsPlainName(std::string_view S) {
  if (S.empty()) return false;
  for (char C : S)
    if (!((C >= 'A' && C <= 'Z') || (C >= 'a' && C <= 'z') || (C >= '0' && C <= '9') || C == '_' || C == '$'))
      return false;
  return !(S[0] >= '0' && S[0] <= '9');
}

}  // namespace

// Reset comes first, so Target is left empty when the name check throws. Rows are moved out of
// Source rather than copied, and the cursor is then placed on the first row.
void LoadDataTable(DS::TDataTable&& Source, TVEXATable& Target) {
  Target.Reset();
  if (!SysUtils::SameText(Source.Name, "DATA"))
    throw EDatabaseError("The result stream holds no dataset named \"DATA\" (found \"" + Source.Name + "\")");
  auto& Defs = Target.FieldDefs();
  Defs.reserve(Source.Columns.size());
  for (const DS::TDataColumn& C : Source.Columns) Defs.push_back({C.Name, MapType(C.DataType), C.Size});
  Target.Rows() = std::move(Source.Rows);
  Target.MoveFirst();
}

// The dataset it exposes is its own table, which Open fills.
TLegacyQueryInterface::TLegacyQueryInterface() {
  SetDataSet(&FData);
}

std::string TLegacyQueryInterface::SQLText() const {
  return FSQL != nullptr ? FSQL->Text() : std::string();
}

// Parses again only when the SQL text differs from the last parsed text, so repeated calls with
// unchanged text keep the same parameter objects and their values.
TParams& TLegacyQueryInterface::Params() {
  std::string Text = SQLText();
  if (!FParsed || Text != FParsedText) {
    FParams.ParseSQL(Text);
    FParsedText = std::move(Text);
    FParsed = true;
  }
  return FParams;
}

void TLegacyQueryInterface::Open() {
  TLegacySQL Request;
  Request.SQL = SQLText();
  // The call to Params() refreshes FParams, which the loop body then reads directly.
  for (int I = 0; I < Params().Count(); ++I)
    Request.RequestInfo.Parameters.push_back({FParams[I]->Name(), FParams[I]->Value()});
  LoadDataTable(LegacyDataSvcClient().GetLegacyData(Request), FData);
}

void TLegacyQueryInterface::Close() {
  FData.Reset();
}

void TLegacyQueryInterface::ExecSQL() {
  FRowsAffected = PSExecuteStatement(SQLText(), Params());
}

// The name the Index-th "?" marker is sent under: P0, P1, ...
static std::string PositionalName(int Index) {
  // Index 12 gives "P12"; the buffer has room for any int's digits and sign.
  char Name[16] = {'P'};
  auto [End, Ec] = std::to_chars(Name + 1, Name + sizeof(Name), Index);
  return std::string(Name, End);
}

// Outside a transaction this returns the rows the statement affected; inside one the client
// returns -1.
int TLegacyQueryInterface::PSExecuteStatement(const std::string& SQL, const TParams& Params) {
  TLegacySQL Request;
  // A cached query sends the same statement text many times in a row: rewrite it once.
  if (SQL != FPositional.Source || Params.Count() != FPositional.Count) {
    FPositional.Source = SQL;
    FPositional.Count = Params.Count();
    FPositional.IsPositional = HasPositionalMarkers(SQL);
    FPositional.Rewritten = SQL;
    // Each pass replaces the first "?" still left. With two parameters, "SET A=? WHERE B=?"
    // becomes "SET A=:P0 WHERE B=:P1".
    if (FPositional.IsPositional)
      for (int I = 0; I < Params.Count(); ++I)
        ReplaceFirstPositionalMarker(FPositional.Rewritten, ":" + PositionalName(I));
  }
  Request.SQL = FPositional.Rewritten;
  Request.RequestInfo.Parameters.reserve(size_t(Params.Count()));
  // Positional statements send their values under P0, P1, ... in order, matching the rewritten
  // markers. Named statements keep their own parameter names.
  if (FPositional.IsPositional) {
    for (int I = 0; I < Params.Count(); ++I) Request.RequestInfo.Parameters.push_back({PositionalName(I), Params[I]->Value()});
  } else {
    for (int I = 0; I < Params.Count(); ++I)
      Request.RequestInfo.Parameters.push_back({Params[I]->Name(), Params[I]->Value()});
  }
  return static_cast<int>(LegacyDataSvcClient().ExecSQL(std::move(Request)));
}

std::string TLegacyQueryInterface::PSGetTableName() {
  return TableNameFromSQL(SQLText());
}

std::string TLegacyQueryInterface::PSGetKeyFields() {
  return FirstColumnFromSQL(SQLText());
}

bool TLegacyQueryInterface::PSInTransaction() {
  return LegacyDataSvcClient().InTransaction();
}
void TLegacyQueryInterface::PSStartTransaction() {
  LegacyDataSvcClient().StartTransaction();
}
// The row count returned by Commit is dropped here.
void TLegacyQueryInterface::PSEndTransaction(bool Commit) {
  if (Commit) {
    LegacyDataSvcClient().Commit();
  } else {
    LegacyDataSvcClient().Rollback();
  }
}

bool TLegacyConnectionInterface::InTransaction() const {
  return LegacyDataSvcClient().InTransaction();
}
void TLegacyConnectionInterface::StartTransaction() {
  LegacyDataSvcClient().StartTransaction();
}
void TLegacyConnectionInterface::Commit() {
  LegacyDataSvcClient().Commit();
}
void TLegacyConnectionInterface::Rollback() {
  LegacyDataSvcClient().Rollback();
}

void TLegacyConnectionInterface::GetFieldNames(std::string_view TableName, Classes::TStringList& List) {
  List.Clear();
  // The table name becomes part of the statement text, so only a plain name is accepted.
  if (!IsPlainName(TableName))
    throw EDatabaseError("GetFieldNames: invalid table name \"" + std::string(TableName) + "\"");
  TLegacySQL Request;
  // FIRST 0 asks for no rows, so only the column list comes back.
  Request.SQL = "SELECT FIRST 0 * FROM " + std::string(TableName);
  DS::TDataTable Table = LegacyDataSvcClient().GetLegacyData(Request);
  for (const DS::TDataColumn& C : Table.Columns) List.Add(C.Name);
}

std::unique_ptr<TVEXAAbstractConnection> CreateLegacyConnection(const std::string& ConnectionName) {
  auto Connection = std::make_unique<TVEXAAbstractConnection>(std::make_unique<TLegacyConnectionInterface>());
  Connection->SetConnectionName(ConnectionName);
  return Connection;
}

// After this call, each query interface the abstraction layer creates by default is a
// TLegacyQueryInterface. FinalizeUnit empties the factory again.
void InitializeUnit() {
  DefaultIntfClass() = [] {
    return std::unique_ptr<TVEXAAbstractQueryInterface>(new TLegacyQueryInterface());
  };
}

void FinalizeUnit() {
  DefaultIntfClass() = nullptr;
}

}  // namespace uLegacyQueryInterface
