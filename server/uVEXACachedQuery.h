#pragma once
// A query with a client-side cached copy of its rows. Opening reads the rows through an ordinary
// query of the layer; Append, Insert, Edit, Post, Cancel and Delete change only the cache; and
// ApplyUpdates turns each change into a parameterised INSERT, UPDATE or DELETE on the query's
// table, keyed by its key fields, sent through the same query layer. Inside a transaction the
// statements wait in the client's batch like any other; outside one, ApplyUpdates runs them in a
// transaction of its own, so they reach the server as one all-or-nothing batch.
//
// Only changed values appear in an UPDATE; every value travels as a parameter, never as SQL text.
// The table is the first name after FROM and the key is the first column of the SELECT (the first
// column of the result for "SELECT *") unless SetTableName / SetKeyFields say otherwise. A change
// whose key values are shared by another row read is refused before anything is sent, so an edit
// of one row never reaches its neighbours.
//
// Ownership: the cached query owns its source query and its rows.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "server/uVEXADatabaseAbstractLayer.h"

namespace uVEXACachedQuery {

using namespace uVEXADatabaseAbstractLayer;

enum TUpdateStatus { usUnmodified, usModified, usInserted, usDeleted };

class TVEXACachedQuery : public TVEXATable {
 public:
  explicit TVEXACachedQuery(std::string AName = {});
  ~TVEXACachedQuery() override;

  // The source query: its SQL and parameters decide what Open reads.
  TVEXAAbstractQuery& Query() { return FQuery; }
  Classes::TStringList& SQL() { return FQuery.SQL(); }
  void SetSQLText(std::string_view Text) { FQuery.SetSQLText(Text); }
  TParams& Params() { return FQuery.Params(); }
  TParam* ParamByName(std::string_view Name) { return FQuery.ParamByName(Name); }

  // Key field names separated by ';'. Empty: the first column of the SELECT.
  void SetKeyFields(std::string Value) { FKeyFields = std::move(Value); }
  std::string KeyFields();
  // The table changes are written to. Empty: the first table after FROM.
  void SetTableName(std::string Value) { FTableName = std::move(Value); }
  std::string UpdateTableName();
  void SetReadOnly(bool Value) { FReadOnly = Value; }
  bool GetCanModify() const override { return !FReadOnly; }

  // A new empty row at the end (Append) or before the current row (Insert), in insert state.
  void Append();
  void Insert();
  // Puts the current row in edit state.
  void Edit();
  // Stores the edit buffer in the cache; an edit that changed nothing records no change.
  void Post();
  // Drops the edit buffer (and the new row of an insert).
  void Cancel();
  // Removes the current row from the cache and records its deletion.
  void Delete();
  void Refresh();

  // Rows inserted, modified or deleted and not yet applied.
  int ChangeCount() const;
  TUpdateStatus UpdateStatus() const;
  // Sends the changes in the order they were made. Each change that fails counts as an error; once
  // the errors exceed MaxErrors (-1: no limit) the run stops, its own transaction (if it started
  // one) is rolled back, and the failure is raised. Applied changes leave the change log, failed
  // ones stay. Returns the number of errors.
  int ApplyUpdates(int MaxErrors);
  // Restores the rows as they were read.
  void CancelUpdates();

  const TValue& GetFieldValue(int FieldNo) const override;
  void SetFieldValue(int FieldNo, const TValue& Value) override;

 protected:
  void InternalOpen() override;
  void InternalClose() override;
  void CheckBrowseMode() override;

 private:
  struct TRowInfo {
    TUpdateStatus Status = usUnmodified;
    TRow Original;        // as read, for the key of an UPDATE (modified rows only)
    uint64_t Change = 0;  // order of the first change
  };
  struct TDeletedRow {
    TRow Original;
    uint64_t Change = 0;
  };
  struct TChange {
    uint64_t Order;
    bool Deleted;
    size_t Index;  // into the rows, or into the deleted rows
  };
  struct TStatement {
    std::string SQL;
    std::vector<TValue> Values;
  };

  void StartInsert(int Position);
  void CheckEditing() const;
  std::vector<std::string> KeyFieldList();
  TStatement InsertStatement(const std::string& Table, const TRow& Row);
  TStatement UpdateStatement(const std::string& Table, const TRow& Original, const TRow& Row);
  TStatement DeleteStatement(const std::string& Table, const TRow& Original);
  void AppendKeyCondition(TStatement& S, const TRow& Original);
  void Execute(const TStatement& S);
  // Raises before anything is sent when an UPDATE or DELETE would be keyed by values that more
  // than one of the rows read shares.
  void CheckKeysIdentifyOneRow(const std::vector<TChange>& Changes);

  TVEXAAbstractQuery FQuery;
  TParams FApplyParams;  // the values of the statement ApplyUpdates is sending
  struct {
    std::vector<bool> Filled;
    std::string Table, SQL;
  } FLastInsert;  // the INSERT text for rows whose non-null fields are Filled
  std::string FKeyFields;
  std::string FTableName;
  bool FReadOnly = false;
  std::vector<TRowInfo> FInfo;  // parallel to Rows()
  std::vector<TDeletedRow> FDeleted;
  TRow FBuffer;
  uint64_t FChangeCounter = 0;
};

}  // namespace uVEXACachedQuery
