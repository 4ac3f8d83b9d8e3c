#pragma once
// The one query abstraction every SQL statement of the library passes through.
//
// A TVEXAAbstractQuery looks like a dataset (SQL text, named parameters, fields, rows) but does no
// database work itself: it forwards to a query-interface object of the class installed process-wide
// in DefaultIntfClass (the legacy data unit installs the one that talks to the application server).
// A process-wide switch appends the text of every opened query to the file "VEXADAL.LOG".
//
// Ownership: a query owns its interface and its SQL list; an interface owns its parameters and its
// result table; TVEXADALManager owns its connections; a connection owns its connection interface.
// Everything here is used from the user-interface thread only.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "VEXAShared/RTL/Classes.h"
#include "VEXAShared/RTL/SysUtils.h"
#include "VEXAShared/RTL/System.h"
#include "server/VEXA.ServiceValue.h"

namespace uVEXADatabaseAbstractLayer {

using TValue = VEXA::ServiceValue::TValue;
using TValueKind = VEXA::ServiceValue::TValueKind;

// The dataset runtime's error class: bad parameter or field names, closed datasets, wrong states.
using SysUtils::Exception;
VEXA_DECLARE_EXCEPTION(EDatabaseError, Exception);

enum TFieldType {
  ftUnknown,
  ftString,
  ftSmallint,
  ftInteger,
  ftLargeint,
  ftBoolean,
  ftFloat,
  ftCurrency,
  ftDate,
  ftTime,
  ftDateTime,
  ftMemo,
  ftBlob
};

const char* FieldTypeName(TFieldType DataType);
// A value converted to what a field of that type holds (null stays null); EConvertError when the
// value cannot be read as that type.
TValue ValueAsFieldType(const TValue& Value, TFieldType DataType);
// The field type that holds a value of this kind best (ftUnknown for null and composites).
TFieldType FieldTypeOfKind(TValueKind Kind);

// ---- SQL text: parameter markers ------------------------------------------------------------------

// The names of the ":Name" markers of an SQL text in order of first appearance, each once (names
// compare without regard to case). Markers inside '...' and "..." quotes, "--" line comments and
// "/* */" comments are text; "::" is not a marker. A name is letters, digits, '_' and '$'.
std::vector<std::string> ParseParamNames(std::string_view SQL);
// True when the text holds a positional '?' marker outside quotes and comments.
bool HasPositionalMarkers(std::string_view SQL);
// Replaces the first remaining positional '?' (outside quotes and comments) by Replacement;
// false when none is left.
bool ReplaceFirstPositionalMarker(std::string& SQL, std::string_view Replacement);

// ---- Parameters -----------------------------------------------------------------------------------

// What a driver's parameter supplies.
class TVEXAAbstractParamInterface {
 public:
  virtual ~TVEXAAbstractParamInterface() = default;
  virtual void Clear() = 0;
  virtual void LoadFromStream(Classes::TStream& Stream, TFieldType BlobType) = 0;
  virtual void SetBlobData(const void* Data, size_t Size) = 0;
};

class TParam : public TVEXAAbstractParamInterface {
 public:
  explicit TParam(std::string AName) : FName(std::move(AName)) {}

  const std::string& Name() const { return FName; }
  TFieldType DataType() const { return FDataType; }
  void SetDataType(TFieldType Value) { FDataType = Value; }
  const TValue& Value() const { return FValue; }
  // The data type follows the value unless one was set explicitly.
  void SetValue(const TValue& Value);
  bool IsNull() const { return FValue.IsNull(); }
  void Clear() override { FValue = TValue(); }

  int AsInteger() const;
  int64_t AsLargeInt() const;
  double AsFloat() const;
  System::Currency AsCurrency() const;
  System::TDateTime AsDateTime() const;
  std::string AsString() const;
  bool AsBoolean() const;

  void SetAsInteger(int64_t Value);
  void SetAsLargeInt(int64_t Value) { SetAsInteger(Value); }
  void SetAsFloat(double Value);
  void SetAsCurrency(System::Currency Value);
  void SetAsDateTime(System::TDateTime Value);
  void SetAsDate(System::TDateTime Value);
  void SetAsString(std::string_view Value);
  void SetAsMemo(std::string_view Value);
  void SetAsBoolean(bool Value);
  // Binary content (a blob parameter).
  void SetBlobData(const void* Data, size_t Size) override;
  void LoadFromStream(Classes::TStream& Stream, TFieldType BlobType = ftBlob) override;

 private:
  std::string FName;
  TFieldType FDataType = ftUnknown;
  TValue FValue;
};

// An owning, ordered list of parameters; names compare without regard to case.
class TParams {
 public:
  TParams() = default;
  TParams(const TParams&) = delete;
  TParams& operator=(const TParams&) = delete;

  int Count() const { return FItems.Count(); }
  TParam* Items(int Index) const { return FItems.Items(Index); }
  TParam* operator[](int Index) const { return FItems.Items(Index); }
  TParam* CreateParam(std::string_view Name);
  // nullptr when absent.
  TParam* FindParam(std::string_view Name) const;
  // Raises EDatabaseError "Parameter 'Name' not found".
  TParam* ParamByName(std::string_view Name) const;
  void Clear() { FItems.Clear(); }
  // Takes the values of Source's parameters that have the same names as ours.
  void AssignValues(const TParams& Source);
  // Rebuilds the list from the markers of an SQL text, keeping the values of surviving names.
  void ParseSQL(std::string_view SQL);

 private:
  Classes::TObjectList<TParam> FItems;
};

// ---- In-memory rows, fields, datasets ------------------------------------------------------------

struct TFieldDef {
  std::string Name;
  TFieldType DataType = ftUnknown;
  int Size = 0;
};

class TVEXADataSet;

// One column of a dataset's current row. Owned by its dataset; the value is read from the
// dataset's current record every time, so a field stays valid while the cursor moves.
class TField {
 public:
  TField(TVEXADataSet* ADataSet, int AFieldNo, TFieldDef ADef)
      : FDataSet(ADataSet), FFieldNo(AFieldNo), FDef(std::move(ADef)) {}

  const std::string& FieldName() const { return FDef.Name; }
  TFieldType DataType() const { return FDef.DataType; }
  int Size() const { return FDef.Size; }
  int FieldNo() const { return FFieldNo; }
  TVEXADataSet* DataSet() const { return FDataSet; }

  // Reading a closed dataset raises "<dataset name>: dataset closed!".
  const TValue& Value() const;
  bool IsNull() const { return Value().IsNull(); }
  // Conversions follow the dataset runtime: null reads as 0, "", false; text converts strictly
  // (EConvertError); a text read as Boolean is true when it starts with T, t, Y or y.
  int AsInteger() const;
  int64_t AsLargeInt() const;
  double AsFloat() const;
  System::Currency AsCurrency() const;
  System::TDateTime AsDateTime() const;
  std::string AsString() const;
  bool AsBoolean() const;
  // The bytes of a blob or memo (or the text of any other value).
  std::string AsBytes() const;

  // Writing needs a dataset that can modify rows, in edit or insert state.
  void SetValue(const TValue& Value);
  void Clear() { SetValue(TValue()); }
  void SetAsInteger(int64_t Value);
  void SetAsFloat(double Value);
  void SetAsCurrency(System::Currency Value);
  void SetAsDateTime(System::TDateTime Value);
  void SetAsString(std::string_view Value);
  void SetAsBoolean(bool Value);
  void SetAsBytes(std::string Value);

 private:
  TVEXADataSet* FDataSet;
  int FFieldNo;
  TFieldDef FDef;
};

enum TLocateOption { loCaseInsensitive = 1, loPartialKey = 2 };
using TLocateOptions = int;

enum TDataSetState { dsInactive, dsBrowse, dsEdit, dsInsert };

// What every dataset of the layer shares: open/close, fields by name, navigation over a table of
// rows. Subclasses say where the rows are (RowTable) and how opening fills them.
class TVEXATable;

class TVEXADataSet {
 public:
  explicit TVEXADataSet(std::string AName = {}) : FName(std::move(AName)) {}
  virtual ~TVEXADataSet();
  TVEXADataSet(const TVEXADataSet&) = delete;
  TVEXADataSet& operator=(const TVEXADataSet&) = delete;

  const std::string& Name() const { return FName; }
  void SetName(std::string Value) { FName = std::move(Value); }

  bool Active() const { return FState != dsInactive; }
  TDataSetState State() const { return FState; }
  void Open();
  void Close();

  void First();
  void Next();
  void Prior();
  void Last();
  bool Eof() const;
  bool Bof() const;
  bool IsEmpty() const { return RecordCount() == 0; }
  int RecordCount() const;
  // 1-based number of the current record, 0 when there is none.
  int RecNo() const;
  // Moves to the first record whose fields (names separated by ';') equal the values; the cursor
  // stays put when none matches.
  bool Locate(std::string_view KeyFields, const std::vector<TValue>& KeyValues, TLocateOptions Options = 0);
  bool Locate(std::string_view KeyField, const TValue& KeyValue, TLocateOptions Options = 0) {
    return Locate(KeyField, std::vector<TValue>{KeyValue}, Options);
  }

  int FieldCount() const { return FFields.Count(); }
  TField* Fields(int Index) const { return FFields.Items(Index); }
  // Names compare without regard to case; nullptr when absent.
  TField* FindField(std::string_view FieldName) const;
  // Raises EDatabaseError "<dataset name>: Field 'Name' not found".
  TField* FieldByName(std::string_view FieldName) const;

  virtual bool GetCanModify() const { return false; }

  // The current record's value of a field; used by TField.
  virtual const TValue& GetFieldValue(int FieldNo) const;
  virtual void SetFieldValue(int FieldNo, const TValue& Value);

 protected:
  // Called before the cursor moves or the dataset closes: a dataset with an edit buffer posts it.
  virtual void CheckBrowseMode() {}
  // Fills the rows (RowTable) on opening.
  virtual void InternalOpen() = 0;
  virtual void InternalClose() {}
  // The rows this dataset shows; nullptr while it has none.
  virtual TVEXATable* RowTable() const = 0;
  void CheckActive() const;
  void CreateFields();
  void SetState(TDataSetState Value) { FState = Value; }

 private:
  std::string FName;
  TDataSetState FState = dsInactive;
  Classes::TObjectList<TField> FFields;
};

// A table of rows in memory with a cursor: the result of a query ("DATA") and the store of a
// cached dataset.
class TVEXATable : public TVEXADataSet {
 public:
  using TRow = std::vector<TValue>;

  explicit TVEXATable(std::string AName = {}) : TVEXADataSet(std::move(AName)) {}

  std::vector<TFieldDef>& FieldDefs() { return FFieldDefs; }
  const std::vector<TFieldDef>& FieldDefs() const { return FFieldDefs; }
  // Index of a field definition by name (case ignored), -1 when absent.
  int IndexOfFieldDef(std::string_view Name) const;
  std::vector<TRow>& Rows() { return FRows; }
  const std::vector<TRow>& Rows() const { return FRows; }
  // Replaces schema and rows, leaves the table closed.
  void Reset();

  // Cursor over the rows; Cursor() is the 0-based row, -1 when there is none.
  int Cursor() const { return FCursor; }
  void SetCursor(int Row);
  bool AtEof() const { return FEof; }
  bool AtBof() const { return FBof; }
  void MoveFirst();
  void MoveNext();
  void MovePrior();
  void MoveLast();

 protected:
  void InternalOpen() override { MoveFirst(); }
  TVEXATable* RowTable() const override { return const_cast<TVEXATable*>(this); }

 private:
  std::vector<TFieldDef> FFieldDefs;
  std::vector<TRow> FRows;
  int FCursor = -1;
  bool FEof = true;
  bool FBof = true;
};

// ---- Connections ---------------------------------------------------------------------------------

// What a database driver supplies for a connection.
class TVEXAAbstractConnectionInterface {
 public:
  virtual ~TVEXAAbstractConnectionInterface() = default;
  virtual std::string DriverName() const = 0;
  virtual bool Connected() const { return FConnected; }
  virtual void SetConnected(bool Value) { FConnected = Value; }
  virtual bool InTransaction() const = 0;
  virtual void StartTransaction() = 0;
  virtual void Commit() = 0;
  virtual void Rollback() = 0;
  virtual void FlushSchemaCache(std::string_view TableName) = 0;
  virtual void GetFieldNames(std::string_view TableName, Classes::TStringList& List) = 0;

 private:
  bool FConnected = false;
};

// One named database connection; forwards to its connection interface (owned).
class TVEXAAbstractConnection {
 public:
  explicit TVEXAAbstractConnection(std::unique_ptr<TVEXAAbstractConnectionInterface> AIntf);
  virtual ~TVEXAAbstractConnection() = default;
  TVEXAAbstractConnection(const TVEXAAbstractConnection&) = delete;
  TVEXAAbstractConnection& operator=(const TVEXAAbstractConnection&) = delete;

  const std::string& ConnectionName() const { return FConnectionName; }
  void SetConnectionName(std::string Value) { FConnectionName = std::move(Value); }
  std::string DriverName() const;
  const std::string& VendorLib() const { return FVendorLib; }
  void SetVendorLib(std::string Value) { FVendorLib = std::move(Value); }
  Classes::TStringList& Params() { return FParams; }
  bool KeepConnection() const { return FKeepConnection; }
  void SetKeepConnection(bool Value) { FKeepConnection = Value; }
  bool LoginPrompt() const { return FLoginPrompt; }
  void SetLoginPrompt(bool Value) { FLoginPrompt = Value; }
  bool Connected() const;
  void SetConnected(bool Value);
  bool InTransaction() const;
  void StartTransaction();
  void Commit();
  void Rollback();
  void FlushSchemaCache(std::string_view TableName);
  void GetFieldNames(std::string_view TableName, Classes::TStringList& List);
  // Shares the interface of an open connection instead of the own one (not owned).
  void SetToExistingConnection(TVEXAAbstractConnection* Existing);
  TVEXAAbstractConnectionInterface* ConnectionInterface() const;

 private:
  std::string FConnectionName = "TEST";
  std::string FVendorLib;
  Classes::TStringList FParams;
  bool FKeepConnection = true;
  bool FLoginPrompt = false;
  std::unique_ptr<TVEXAAbstractConnectionInterface> FIntf;
  TVEXAAbstractConnection* FShared = nullptr;
};

// The named connections of the process; the application globals own one instance.
class TVEXADALManager {
 public:
  TVEXADALManager() = default;
  ~TVEXADALManager() { ReleasePackages(); }
  TVEXADALManager(const TVEXADALManager&) = delete;
  TVEXADALManager& operator=(const TVEXADALManager&) = delete;

  static const char* ClassName() { return "TVEXADALManager"; }
  int Count() const { return FConnections.Count(); }
  TVEXAAbstractConnection* Connections(int Index) const { return FConnections.Items(Index); }
  // Takes ownership. A second connection of the same name raises
  // "TVEXADALManager: A connection named "X" already exists!" (and the connection is freed).
  void AddConnection(TVEXAAbstractConnection* Connection);
  // Frees the connection; a missing name raises "TVEXADALManager: Connection "X" not found!".
  void DeleteConnection(std::string_view ConnectionName);
  TVEXAAbstractConnection* FindConnection(std::string_view ConnectionName) const;
  // Names compare exactly, case included; -1 when absent.
  int IndexOfConnection(std::string_view ConnectionName) const;
  // Frees every connection. Drivers are linked in here, so there are no driver packages to unload.
  void ReleasePackages();

 private:
  Classes::TObjectList<TVEXAAbstractConnection> FConnections;
};

// ---- Query interfaces ----------------------------------------------------------------------------

// The provider-support operations a cached dataset resolves its changes with.
class IProviderSupport {
 public:
  virtual ~IProviderSupport() = default;
  // Runs a statement with parameters; returns the rows affected when known, else -1.
  virtual int PSExecuteStatement(const std::string& SQL, const TParams& Params) = 0;
  virtual std::string PSGetTableName() = 0;
  virtual std::string PSGetKeyFields() = 0;
  virtual bool PSInTransaction() = 0;
  virtual void PSStartTransaction() = 0;
  virtual void PSEndTransaction(bool Commit) = 0;
};

// What a driver supplies for a query. Owned by its query.
class TVEXAAbstractQueryInterface {
 public:
  TVEXAAbstractQueryInterface() = default;
  virtual ~TVEXAAbstractQueryInterface() = default;
  TVEXAAbstractQueryInterface(const TVEXAAbstractQueryInterface&) = delete;
  TVEXAAbstractQueryInterface& operator=(const TVEXAAbstractQueryInterface&) = delete;

  const std::string& Name() const { return FName; }
  void SetName(std::string Value) { FName = std::move(Value); }

  virtual void Prepare() = 0;
  virtual void UnPrepare() = 0;
  virtual void ExecSQL() = 0;
  virtual void Open() = 0;
  virtual void Close() {}
  // The query's SQL list (owned by the query).
  virtual void SetSQL(Classes::TStringList* SQL) = 0;
  virtual TParams& Params() = 0;
  virtual bool Prepared() const = 0;
  virtual int RowsAffected() const = 0;

  // The table holding the result rows; raises "<Name>: Connection has not been defined!" when the
  // interface has none.
  TVEXATable* GetDataSet() const;
  int GetFieldCount() const;
  void Next();
  // Raises "ParamByIndex: Parameter "N" not found!" for an index out of range.
  TParam* ParamByIndex(int Index);
  TParam* ParamByName(std::string_view Name);
  void SetConnection(TVEXAAbstractConnection* Value) { FConnection = Value; }
  TVEXAAbstractConnection* Connection() const { return FConnection; }

 protected:
  void SetDataSet(TVEXATable* Value) { FDataSet = Value; }

 private:
  std::string FName;
  TVEXATable* FDataSet = nullptr;  // owned by the subclass
  TVEXAAbstractConnection* FConnection = nullptr;
};

// A "class reference": makes a new interface for a new query.
using TVEXAAbstractQueryInterfaceClass = std::function<std::unique_ptr<TVEXAAbstractQueryInterface>()>;

// The class every new query instantiates; empty until a unit installs one.
TVEXAAbstractQueryInterfaceClass& DefaultIntfClass();
// The connection handed to every new query; nullptr unless one has been set.
TVEXAAbstractConnection*& DefaultConnection();
// The query log switch (default off) and the folder of "VEXADAL.LOG" (default empty: the user's
// temporary folder, filled in on first use).
bool& VEXADALLogging();
std::string& VEXADALLoggingPath();
// Appends one line to the query log; raises "Error logging VEXADAL - File: ..." on failure.
void LogQueryText(const std::string& SQLText);

// ---- The query ----------------------------------------------------------------------------------

class TVEXAAbstractQuery : public TVEXADataSet {
 public:
  // Creates the interface from DefaultIntfClass (when one is installed) and hands it the default
  // connection and the SQL list; raises "QueryIntf does not support IProviderSupport" when the
  // interface lacks provider support.
  explicit TVEXAAbstractQuery(std::string AName = {});
  ~TVEXAAbstractQuery() override;

  Classes::TStringList& SQL() { return FSQL; }
  const Classes::TStringList& SQL() const { return FSQL; }
  void SetSQLText(std::string_view Text) { FSQL.SetText(Text); }

  TParams& Params();
  int ParamCount() { return Params().Count(); }
  TParam* ParamByName(std::string_view Name);
  TParam* ParamByIndex(int Index);

  TVEXAAbstractConnection* Connection() const { return FConnection; }
  void SetConnection(TVEXAAbstractConnection* Value);

  bool Prepared() const;
  void Prepare();
  void UnPrepare();
  void ExecSQL();
  int RowsAffected() const;

  bool IsDefined() const { return FIntf != nullptr; }
  void CheckDefined() const;
  TVEXAAbstractQueryInterface* QueryInterface() const { return FIntf.get(); }

  // A copy of a blob (or memo) field's bytes as a stream; the caller owns it.
  std::unique_ptr<Classes::TMemoryStream> CreateBlobStream(TField* Field) const;

  // Provider support, forwarded to the interface.
  int PSExecuteStatement(const std::string& SQL, const TParams& Params);
  std::string PSGetTableName();
  std::string PSGetKeyFields();
  bool PSInTransaction();
  void PSStartTransaction();
  void PSEndTransaction(bool Commit);

 protected:
  void InternalOpen() override;
  void InternalClose() override;
  TVEXATable* RowTable() const override;

 private:
  IProviderSupport& Provider();

  Classes::TStringList FSQL;
  TParams FOwnParams;  // used only when there is no interface
  std::unique_ptr<TVEXAAbstractQueryInterface> FIntf;
  IProviderSupport* FProvider = nullptr;  // the interface, seen as provider
  TVEXAAbstractConnection* FConnection = nullptr;
};

// The table name of a SELECT: the first name after FROM ("" when there is none).
std::string TableNameFromSQL(std::string_view SQL);
// The first column named in a SELECT list, without table prefix, or its alias ("" for "*", an
// expression or none: the first column of the result then stands for it).
std::string FirstColumnFromSQL(std::string_view SQL);

}  // namespace uVEXADatabaseAbstractLayer
