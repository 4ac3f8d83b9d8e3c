/*
 * Keeps a client-side copy of a query's rows and turns edits of that copy into SQL statements.
 * InternalOpen moves the rows out of the source query's result table, then closes the query.
 * Append, Insert, Edit, Post, Cancel and Delete change only Rows(). They record each change in
 * FInfo, which runs parallel to Rows(), or in FDeleted, and stamp each change with FChangeCounter.
 * ApplyUpdates orders those stamps, checks that the keys are unique, builds one parameterised
 * statement per change and sends them through FQuery's provider. It then drops the applied entries
 * from the change log.
 */
#include "server/uVEXACachedQuery.h"

#include <algorithm>

#include "VEXAShared/RTL/SysUtils.h"

namespace uVEXACachedQuery {

namespace {

[[noreturn]] void DatabaseError(const std::string& Msg, const std::string& ComponentName) {
  if (ComponentName.empty()) throw EDatabaseError(Msg);
  throw EDatabaseError(ComponentName + ": " + Msg);
}

// Names go into the statement text, so only plain SQL names are accepted.
bool IsPlainName(std::string_view S) {
  // A name starting with a digit, or an empty one, is refused. For example, "ORDER_ID" and "$X"
  // pass, while "1ST" and "A-B" fail.
  if (S.empty() || (S[0] >= '0' && S[0] <= '9')) return false;
  for (char C : S)
    if (!((C >= 'A' && C <= 'Z') || (C >= 'a' && C <= 'z') || (C >= '0' && C <= '9') || C == '_' || C == '$'))
      return false;
  return true;
}

}  // namespace

// The cached query and its source query share one name, so error messages from either carry the
// same prefix.
TVEXACachedQuery::TVEXACachedQuery(std::string AName) : TVEXATable(AName), FQuery(AName) {}

TVEXACachedQuery::~TVEXACachedQuery() = default;

std::string TVEXACachedQuery::KeyFields() {
  if (!FKeyFields.empty()) return FKeyFields;
  // An explicit SetKeyFields wins; otherwise the key comes from the installed provider, or from
  // the SQL text when no interface is installed. For "SELECT *" that text yields nothing, so the
  // first field definition is used.
  std::string Key = FQuery.IsDefined() ? FQuery.PSGetKeyFields() : FirstColumnFromSQL(FQuery.SQL().Text());
  if ((Key.empty() || Key == "*") && !FieldDefs().empty()) Key = FieldDefs()[0].Name;
  return Key;
}

std::string TVEXACachedQuery::UpdateTableName() {
  if (!FTableName.empty()) return FTableName;
  // Same order of precedence as KeyFields: SetTableName first, then the provider, then the first
  // name after FROM.
  return FQuery.IsDefined() ? FQuery.PSGetTableName() : TableNameFromSQL(FQuery.SQL().Text());
}

void TVEXACachedQuery::InternalOpen() {
  FQuery.Open();
  // The query interface's table is read before FQuery.Close(). Its rows are moved out, not copied,
  // so the source table is left empty.
  TVEXATable* Source = FQuery.QueryInterface() != nullptr ? FQuery.QueryInterface()->GetDataSet() : nullptr;
  FieldDefs().clear();
  Rows().clear();
  if (Source != nullptr) {
    FieldDefs() = Source->FieldDefs();
    Rows() = std::move(Source->Rows());
  }
  FQuery.Close();
  // Every row read starts as unmodified. The change log and the counter restart, so stamps from an
  // earlier open never mix with new ones.
  FInfo.assign(Rows().size(), TRowInfo{});
  FDeleted.clear();
  FBuffer.clear();
  FChangeCounter = 0;
}

void TVEXACachedQuery::InternalClose() {
  FBuffer.clear();
  FieldDefs().clear();
  Rows().clear();
  FInfo.clear();
  FDeleted.clear();
  SetCursor(-1);
}

void TVEXACachedQuery::Refresh() {
  Close();
  Open();
}

void TVEXACachedQuery::CheckBrowseMode() {
  if (State() == dsEdit || State() == dsInsert) Post();
}

void TVEXACachedQuery::CheckEditing() const {
  if (State() != dsEdit && State() != dsInsert) DatabaseError("Dataset not in edit or insert mode", Name());
}

const TValue& TVEXACachedQuery::GetFieldValue(int FieldNo) const {
  if ((State() == dsEdit || State() == dsInsert) && size_t(FieldNo) < FBuffer.size())
    return FBuffer[size_t(FieldNo)];
  return TVEXATable::GetFieldValue(FieldNo);
}

void TVEXACachedQuery::SetFieldValue(int FieldNo, const TValue& Value) {
  if (!GetCanModify()) DatabaseError("Cannot modify a read-only dataset", Name());
  CheckEditing();
  SysUtils::Assert(size_t(FieldNo) < FBuffer.size(), "SetFieldValue: no such field", "uVEXACachedQuery");
  // The value is converted to the column's declared type on entry. A string "42" stored into an
  // integer column is therefore held as 42.
  FBuffer[size_t(FieldNo)] = ValueAsFieldType(Value, FieldDefs()[size_t(FieldNo)].DataType);
}

void TVEXACachedQuery::StartInsert(int Position) {
  CheckActive();
  CheckBrowseMode();
  if (!GetCanModify()) DatabaseError("Cannot modify a read-only dataset", Name());
  // An out-of-range position is clamped. With 5 rows, Position 9 becomes 5, which appends the row.
  Position = std::clamp(Position, 0, static_cast<int>(Rows().size()));
  TRow Row(FieldDefs().size());
  Rows().insert(Rows().begin() + Position, Row);
  // The row is marked inserted before it is posted. ChangeCount subtracts it while in insert
  // state, and Cancel removes both entries.
  FInfo.insert(FInfo.begin() + Position, TRowInfo{usInserted, {}, ++FChangeCounter});
  SetCursor(Position);
  FBuffer = std::move(Row);
  SetState(dsInsert);
}

void TVEXACachedQuery::Append() {
  CheckActive();
  CheckBrowseMode();
  StartInsert(static_cast<int>(Rows().size()));
}

void TVEXACachedQuery::Insert() {
  CheckActive();
  CheckBrowseMode();
  // Insert places the new row at the current row's index, pushing that row down. With no current
  // row it inserts at 0.
  StartInsert(Cursor() < 0 ? 0 : Cursor());
}

void TVEXACachedQuery::Edit() {
  CheckActive();
  if (State() == dsEdit || State() == dsInsert) return;
  if (!GetCanModify()) DatabaseError("Cannot modify a read-only dataset", Name());
  if (Cursor() < 0) {
    // Editing a dataset with no current row starts an append instead.
    Append();
    return;
  }
  FBuffer = Rows()[size_t(Cursor())];
  SetState(dsEdit);
}

void TVEXACachedQuery::Post() {
  CheckEditing();
  size_t R = size_t(Cursor());
  TRowInfo& Info = FInfo[R];
  // Only the first real change of an unmodified row saves its original and takes a change stamp.
  // Later edits keep that original, which the UPDATE keys on. Inserted rows stay usInserted.
  if (State() == dsEdit && Info.Status == usUnmodified && FBuffer != Rows()[R]) {
    Info.Status = usModified;
    Info.Original = Rows()[R];
    Info.Change = ++FChangeCounter;
  }
  Rows()[R] = std::move(FBuffer);
  FBuffer.clear();
  SetState(dsBrowse);
}

void TVEXACachedQuery::Cancel() {
  if (State() == dsInsert) {
    size_t R = size_t(Cursor());
    Rows().erase(Rows().begin() + static_cast<std::ptrdiff_t>(R));
    FInfo.erase(FInfo.begin() + static_cast<std::ptrdiff_t>(R));
    // SetCursor clamps, so cancelling an insert at the last index moves to the new last row, or to
    // -1 when the set is empty.
    SetCursor(static_cast<int>(R));
  }
  if (State() == dsEdit || State() == dsInsert) SetState(dsBrowse);
  FBuffer.clear();
}

void TVEXACachedQuery::Delete() {
  CheckActive();
  if (State() == dsInsert) {
    Cancel();
    return;
  }
  if (State() == dsEdit) Cancel();
  if (!GetCanModify()) DatabaseError("Cannot modify a read-only dataset", Name());
  if (Cursor() < 0 || Rows().empty())
    DatabaseError("Cannot perform this operation on an empty dataset", Name());
  size_t R = size_t(Cursor());
  TRowInfo& Info = FInfo[R];
  // A row that was inserted and never sent leaves no trace. A modified row is deleted by its
  // original key values, not its edited ones.
  if (Info.Status != usInserted)
    FDeleted.push_back({Info.Status == usModified ? Info.Original : Rows()[R], ++FChangeCounter});
  Rows().erase(Rows().begin() + static_cast<std::ptrdiff_t>(R));
  FInfo.erase(FInfo.begin() + static_cast<std::ptrdiff_t>(R));
  SetCursor(static_cast<int>(R));
}

int TVEXACachedQuery::ChangeCount() const {
  int N = static_cast<int>(FDeleted.size());
  for (const TRowInfo& I : FInfo)
    if (I.Status != usUnmodified) ++N;
  // StartInsert already marked the unposted row as usInserted, which the loop above counted.
  if (State() == dsInsert) --N;  // the row being inserted is not a change until posted
  return N;
}

TUpdateStatus TVEXACachedQuery::UpdateStatus() const {
  if (Cursor() < 0 || size_t(Cursor()) >= FInfo.size()) return usUnmodified;
  return FInfo[size_t(Cursor())].Status;
}

void TVEXACachedQuery::CancelUpdates() {
  Cancel();
  // The loop walks backwards so erasing an inserted row does not shift the indices still to be
  // visited.
  for (size_t R = Rows().size(); R-- > 0;) {
    if (FInfo[R].Status == usInserted) {
      Rows().erase(Rows().begin() + static_cast<std::ptrdiff_t>(R));
      FInfo.erase(FInfo.begin() + static_cast<std::ptrdiff_t>(R));
    } else if (FInfo[R].Status == usModified) {
      Rows()[R] = std::move(FInfo[R].Original);
      FInfo[R] = TRowInfo{};
    }
  }
  for (TDeletedRow& D : FDeleted) {
    // Deleted rows come back at the end of the set, not at their former positions.
    Rows().push_back(std::move(D.Original));
    FInfo.push_back(TRowInfo{});
  }
  FDeleted.clear();
  MoveFirst();
}

std::vector<std::string> TVEXACachedQuery::KeyFieldList() {
  std::vector<std::string> Keys;
  std::string Text = KeyFields();
  size_t Start = 0;
  // The condition uses <= so the segment after the last ';' is read. For example, "ID; CODE;"
  // gives ID and CODE, and the empty tail is dropped.
  while (Start <= Text.size()) {
    size_t End = Text.find(';', Start);
    if (End == std::string::npos) End = Text.size();
    std::string Key = SysUtils::Trim(std::string_view(Text).substr(Start, End - Start));
    if (!Key.empty()) Keys.push_back(Key);
    Start = End + 1;
  }
  if (Keys.empty()) DatabaseError("Unable to find record. No key specified", Name());
  return Keys;
}

void TVEXACachedQuery::AppendKeyCondition(TStatement& S, const TRow& Original) {
  S.SQL += " WHERE ";
  bool First = true;
  for (const std::string& Key : KeyFieldList()) {
    int Col = IndexOfFieldDef(Key);
    if (Col < 0) DatabaseError("Field '" + Key + "' not found", Name());
    if (!IsPlainName(FieldDefs()[size_t(Col)].Name))
      DatabaseError("Invalid key field name '" + Key + "'", Name());
    if (!First) S.SQL += " AND ";
    First = false;
    const TValue& V = Original[size_t(Col)];
    // A null key is written as IS NULL because "= ?" with a null parameter matches no row in SQL.
    if (V.IsNull()) {
      S.SQL += FieldDefs()[size_t(Col)].Name + " IS NULL";
    } else {
      S.SQL += FieldDefs()[size_t(Col)].Name + " = ?";
      S.Values.push_back(V);
    }
  }
}

TVEXACachedQuery::TStatement TVEXACachedQuery::InsertStatement(const std::string& Table, const TRow& Row) {
  TStatement S;
  // Appended rows usually fill the same fields: the text is built again only when the set of
  // non-null fields changes.
  std::vector<bool> Filled(FieldDefs().size());
  S.Values.reserve(FieldDefs().size());
  for (size_t C = 0; C < FieldDefs().size(); ++C) {
    if (Row[C].IsNull()) continue;
    Filled[C] = true;
    S.Values.push_back(Row[C]);
  }
  if (S.Values.empty()) DatabaseError("Cannot insert a row without values", Name());
  // Example: rows filling only columns A and C of table T both give "INSERT INTO T (A, C) VALUES
  // (?, ?)". A row that also fills B rebuilds the text.
  if (Filled != FLastInsert.Filled || Table != FLastInsert.Table) {
    std::string Columns, Marks;
    for (size_t C = 0; C < FieldDefs().size(); ++C) {
      if (!Filled[C]) continue;
      const std::string& Name = FieldDefs()[C].Name;
      if (!IsPlainName(Name)) DatabaseError("Invalid field name '" + Name + "'", this->Name());
      Columns += (Columns.empty() ? "" : ", ") + Name;
      Marks += Marks.empty() ? "?" : ", ?";
    }
    FLastInsert.SQL = "INSERT INTO " + Table + " (" + Columns + ") VALUES (" + Marks + ")";
    FLastInsert.Filled = std::move(Filled);
    FLastInsert.Table = Table;
  }
  S.SQL = FLastInsert.SQL;
  return S;
}

TVEXACachedQuery::TStatement TVEXACachedQuery::UpdateStatement(const std::string& Table, const TRow& Original,
                                                               const TRow& Row) {
  TStatement S;
  std::string Sets;
  for (size_t C = 0; C < FieldDefs().size(); ++C) {
    if (Row[C] == Original[C]) continue;
    const std::string& Name = FieldDefs()[C].Name;
    if (!IsPlainName(Name)) DatabaseError("Invalid field name '" + Name + "'", this->Name());
    Sets += (Sets.empty() ? "" : ", ") + Name + " = ?";
    S.Values.push_back(Row[C]);
  }
  // When nothing differs, the SQL stays empty and Execute sends nothing.
  if (Sets.empty()) return S;
  S.SQL = "UPDATE " + Table + " SET " + Sets;
  AppendKeyCondition(S, Original);
  return S;
}

TVEXACachedQuery::TStatement TVEXACachedQuery::DeleteStatement(const std::string& Table,
                                                               const TRow& Original) {
  TStatement S;
  S.SQL = "DELETE FROM " + Table;
  AppendKeyCondition(S, Original);
  return S;
}

void TVEXACachedQuery::Execute(const TStatement& S) {
  if (S.SQL.empty()) return;
  // One parameter list serves every statement of a run: P0, P1, ... are created once.
  if (FApplyParams.Count() != static_cast<int>(S.Values.size())) {
    FApplyParams.Clear();
    for (size_t I = 0; I < S.Values.size(); ++I) FApplyParams.CreateParam("P" + SysUtils::IntToStr(static_cast<int>(I)));
  }
  for (size_t I = 0; I < S.Values.size(); ++I) FApplyParams[static_cast<int>(I)]->SetValue(S.Values[I]);
  FQuery.PSExecuteStatement(S.SQL, FApplyParams);
}

void TVEXACachedQuery::CheckKeysIdentifyOneRow(const std::vector<TChange>& Changes) {
  std::vector<int> Cols;
  for (const std::string& Key : KeyFieldList()) {
    int Col = IndexOfFieldDef(Key);
    if (Col < 0) DatabaseError("Field '" + Key + "' not found", Name());
    Cols.push_back(Col);
  }
  // The rows as the database holds them: an UPDATE or DELETE keyed by values that several of them
  // share would reach them all, not only the row that changed.
  std::vector<const TRow*> Stored;
  for (size_t R = 0; R < FInfo.size(); ++R) {
    // Inserted rows are left out because they are not yet in the database. Deleted rows are
    // included because they still are until the DELETE runs.
    if (FInfo[R].Status == usUnmodified) Stored.push_back(&Rows()[R]);
    if (FInfo[R].Status == usModified) Stored.push_back(&FInfo[R].Original);
  }
  for (const TDeletedRow& D : FDeleted) Stored.push_back(&D.Original);
  for (const TChange& C : Changes) {
    // Only updates of modified rows and deletions are checked. Updated and inserted rows with no
    // saved original are skipped.
    if (!C.Deleted && FInfo[C.Index].Status != usModified) continue;
    const TRow& Original = C.Deleted ? FDeleted[C.Index].Original : FInfo[C.Index].Original;
    int Matches = 0;
    for (const TRow* Row : Stored) {
      bool Same = true;
      for (int Col : Cols) Same = Same && (*Row)[size_t(Col)] == Original[size_t(Col)];
      // The change's own original is in Stored, so one match is expected. Two stored rows both
      // keyed ID = 5 make the second match raise.
      if (Same && ++Matches > 1)
        DatabaseError("The key (" + KeyFields() + ") does not identify one row; the change would reach others",
                      Name());
    }
  }
}

int TVEXACachedQuery::ApplyUpdates(int MaxErrors) {
  CheckActive();
  CheckBrowseMode();
  // CheckBrowseMode posts any open edit first, so the edit counts as a change.
  if (ChangeCount() == 0) return 0;
  std::string Table = UpdateTableName();
  if (!IsPlainName(Table)) DatabaseError("Unable to resolve the table to update (\"" + Table + "\")", Name());
  FQuery.CheckDefined();

  // The change log in the order the changes were made: a deletion of a key before an insertion
  // of the same key must reach the server first.
  std::vector<TChange> Changes;
  for (size_t R = 0; R < FInfo.size(); ++R)
    if (FInfo[R].Status != usUnmodified) Changes.push_back({FInfo[R].Change, false, R});
  for (size_t D = 0; D < FDeleted.size(); ++D) Changes.push_back({FDeleted[D].Change, true, D});
  std::sort(Changes.begin(), Changes.end(),
            [](const TChange& A, const TChange& B) { return A.Order < B.Order; });

  CheckKeysIdentifyOneRow(Changes);

  // A transaction already open is reused. Its statements then wait in the caller's batch, and
  // commit or rollback stays with the caller.
  bool OwnTransaction = !FQuery.PSInTransaction();
  if (OwnTransaction) FQuery.PSStartTransaction();
  int Errors = 0;
  std::vector<TChange> Applied;
  std::exception_ptr FirstError;
  try {
    for (const TChange& C : Changes) {
      try {
        if (C.Deleted) {
          Execute(DeleteStatement(Table, FDeleted[C.Index].Original));
        } else if (FInfo[C.Index].Status == usInserted) {
          Execute(InsertStatement(Table, Rows()[C.Index]));
        } else {
          Execute(UpdateStatement(Table, FInfo[C.Index].Original, Rows()[C.Index]));
        }
        Applied.push_back(C);
      } catch (...) {
        ++Errors;
        if (!FirstError) FirstError = std::current_exception();
        // When the error limit is not exceeded, the failing change is skipped and the loop goes
        // on. The run still commits what succeeded, and the failed entries stay in the log.
        if (MaxErrors >= 0 && Errors > MaxErrors) throw;
      }
    }
    if (OwnTransaction) FQuery.PSEndTransaction(true);
  } catch (...) {
    // Nothing of this run has reached the database when its own batch is dropped; a caller's
    // transaction is the caller's to roll back.
    if (OwnTransaction && FQuery.PSInTransaction()) FQuery.PSEndTransaction(false);
    // On this path the method leaves before the cleanup below, so the change log keeps every
    // entry, including those already executed in the rolled-back batch.
    throw;
  }

  // What was sent leaves the change log.
  std::vector<size_t> DeletedDone;
  for (const TChange& C : Applied) {
    if (C.Deleted) {
      DeletedDone.push_back(C.Index);
    } else {
      // An applied insert or update becomes an unmodified row whose current values are now the
      // stored ones.
      FInfo[C.Index] = TRowInfo{};
    }
  }
  // Deleted entries are erased from the highest index down so earlier indices stay valid.
  std::sort(DeletedDone.rbegin(), DeletedDone.rend());
  for (size_t D : DeletedDone) FDeleted.erase(FDeleted.begin() + static_cast<std::ptrdiff_t>(D));
  return Errors;
}

}  // namespace uVEXACachedQuery
