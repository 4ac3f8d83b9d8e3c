// The query layer without a server: parameter markers, the legacy query interface and its batching
// against a recording service, the memory table "DATA", fields, navigation, the query log, the
// connection manager and the cached query's statements.
#include "server/uLegacyDataSvcClient.h"
#include "server/uLegacyQueryInterface.h"
#include "server/uVEXACachedQuery.h"
#include "server/uVEXADatabaseAbstractLayer.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

using namespace uVEXADatabaseAbstractLayer;
using uLegacyDataSvcClient::LegacyDataSvcClient;
using uLegacyDataSvcClient::TLegacySQL;
using uLegacyDataSvcClient::TLegacySQLArray;
using uVEXACachedQuery::TVEXACachedQuery;
namespace DS = VEXA::DataStream;
namespace fs = std::filesystem;

namespace {

// Records what the client sends; answers reads with a prepared table.
class TRecordingLegacyDataSvc : public uLegacyDataSvcClient::ILegacyDataSvc {
 public:
  // Logs each read request, then answers it with whatever Result holds at that moment, encoded as
  // a data stream. A test can therefore change Result between a Close and the next Open and see
  // the new rows.
  std::string GetLegacyData(const TLegacySQL& LegacySQL) override {
    Reads.push_back(LegacySQL);
    return DS::EncodeDataStream(Result);
  }
  // With FailNext set, this throws once and clears the flag, so the next call succeeds. Nothing is
  // recorded for the failing call, which is why tests find Batches still empty after a failed
  // commit.
  int64_t LegacyExecSQL(const TLegacySQLArray& SQLArray) override {
    if (FailNext) {
      FailNext = false;
      throw EDatabaseError("violation of PRIMARY or UNIQUE KEY constraint");
    }
    std::vector<TLegacySQL> Batch;
    for (int I = 0; I < SQLArray.Count(); ++I) Batch.push_back(SQLArray.Items(I));
    Batches.push_back(std::move(Batch));
    // Each statement counts as two rows, so a single statement sent on its own reports 2. That is
    // the value RowsAffected is checked against.
    return SQLArray.Count() * 2;  // as if every statement touched two rows
  }

  // The table every read returns. SetUp fills it with LedgerTable, and a test may replace it or
  // clear its rows before opening.
  DS::TDataTable Result;
  // One entry per GetLegacyData call, in call order.
  std::vector<TLegacySQL> Reads;
  // One inner list per successful LegacyExecSQL call. The count of outer entries is how tests tell
  // whether statements went in one call or in several.
  std::vector<std::vector<TLegacySQL>> Batches;
  bool FailNext = false;
};

// A small ledger result: TransactionID, TransactionType, TransactionDate, TransactionAmount, Claim.
DS::TDataTable LedgerTable() {
  // Row 101 fills every column. Row 102 leaves Notes and Image null. Row 103 sets only the ID and
  // the type, so the tests can read null date, amount, flag, memo and blob fields from it.
  DS::TDataTable T;
  T.AddColumn("TransactionID", DS::TFieldType::ftInteger);
  T.AddColumn("TransactionType", DS::TFieldType::ftString, 1);
  T.AddColumn("TransactionDate", DS::TFieldType::ftDateTime);
  T.AddColumn("TransactionAmount", DS::TFieldType::ftFloat);
  T.AddColumn("Claim", DS::TFieldType::ftString, 1);
  T.AddColumn("Notes", DS::TFieldType::ftMemo);
  T.AddColumn("Image", DS::TFieldType::ftBlob);
  // Dates are day-count doubles, so Day + 1 in the second row is exactly one day later at the same
  // time.
  double Day = VEXA::ServiceValue::EncodeDateTime(2024, 3, 7, 14, 30);
  T.Rows.push_back({TValue(101), TValue("V"), TValue::DateTime(Day), TValue(125.5), TValue("T"),
                    TValue("first\r\nsecond"), TValue::Bytes(std::string("\x00\x01\xff", 3))});
  T.Rows.push_back(
      {TValue(102), TValue("P"), TValue::DateTime(Day + 1), TValue(-40.25), TValue("F"), TValue(), TValue()});
  T.Rows.push_back({TValue(103), TValue("A"), TValue(), TValue(), TValue(), TValue(), TValue()});
  return T;
}

class QueryLayerTest : public ::testing::Test {
 protected:
  // The service goes into the client before InitializeUnit runs, so queries built in the test talk
  // to the fake. Fake keeps a raw pointer while the client owns the object. Logging is switched
  // off and its path cleared so that no test inherits a log setting from another.
  void SetUp() override {
    auto Svc = std::make_unique<TRecordingLegacyDataSvc>();
    Fake = Svc.get();
    Fake->Result = LedgerTable();
    LegacyDataSvcClient().SetService(std::move(Svc));
    uLegacyQueryInterface::InitializeUnit();
    VEXADALLogging() = false;
    VEXADALLoggingPath().clear();
  }
  // FinalizeUnit runs before the service is removed. After SetService(nullptr), Fake no longer
  // points at a live object.
  void TearDown() override {
    uLegacyQueryInterface::FinalizeUnit();
    LegacyDataSvcClient().SetService(nullptr);
    VEXADALLogging() = false;
    VEXADALLoggingPath().clear();
  }

  // Joins the parameter names in the order they were sent, separated by commas; for example, two
  // positional markers give "P0,P1".
  static std::string ParamNames(const TLegacySQL& S) {
    std::string Out;
    for (const auto& P : S.RequestInfo.Parameters) Out += (Out.empty() ? "" : ",") + P.Name;
    return Out;
  }

  // Not owned: the client holds the service, and this pointer is only valid between SetUp and
  // TearDown.
  TRecordingLegacyDataSvc* Fake = nullptr;
};

// A folder of its own under the build's temporary area, removed afterwards.
struct TTempFolder {
  // mkdtemp replaces the trailing XXXXXX in place, so it needs the writable buffer of Templ. Path
  // takes the name it returns.
  TTempFolder() {
    std::string Templ = (fs::temp_directory_path() / "vexadal-XXXXXX").string();
    Path = ::mkdtemp(Templ.data());
  }
  // Removes the folder together with any log file or link a test left in it.
  ~TTempFolder() { fs::remove_all(Path); }
  fs::path Path;
};

// Reads in binary mode so that any carriage return written to the log survives and can be checked
// for.
std::string ReadFile(const fs::path& P) {
  std::ifstream In(P, std::ios::binary);
  std::stringstream S;
  S << In.rdbuf();
  return S.str();
}

}  // namespace

// ---- Parameter markers ---------------------------------------------------------------------------

TEST(SQLParamMarkers, NamesOutsideQuotesAndComments) {
  struct TCase {
    const char* SQL;
    std::vector<std::string> Names;
  };
  // Covers the scanner's rules. Markers inside single-quoted or double-quoted text or comments are
  // skipped, and an unclosed quote hides everything after it. ":A" and ":a" yield the single name
  // "A", so names are compared without case. A double colon cast and a colon followed by a space
  // are not markers. "12:30" sits inside a literal.
  const TCase Cases[] = {
      {"SELECT * FROM Trans WHERE TransactionID = :TransactionID", {"TransactionID"}},
      {"SELECT * FROM SubTrans\r\nWHERE (LinkedSubTransactionID = :SubTransactionID)\r\nAND (TransactionType "
       "<> 'I')",
       {"SubTransactionID"}},
      {"WHERE Name = ':NotAParam' AND ID = :ID", {"ID"}},
      {"WHERE Name = 'it''s :quoted' AND ID = :ID", {"ID"}},
      {"SELECT \"odd:name\" FROM T WHERE A = :A", {"A"}},
      {"SELECT * FROM T -- :Commented\r\nWHERE A = :A", {"A"}},
      {"SELECT * FROM T /* :Hidden\r\n :AlsoHidden */ WHERE A = :A", {"A"}},
      {"WHERE AppTime = '12:30' AND StartDate >= :StartDate AND EndDate <= :EndDate",
       {"StartDate", "EndDate"}},
      {"WHERE A = :A OR B = :a OR C = :B", {"A", "B"}},
      {"SELECT a::int FROM T", {}},
      {"WHERE A = : B", {}},
      {"WHERE A = :_x$1", {"_x$1"}},
      {"WHERE A = ':open quote never closed :X", {}},
      {"WHERE A = :Last", {"Last"}},
      {"", {}},
  };
  for (const auto& C : Cases) {
    // Puts the SQL text into any failure message, so a failing case can be identified.
    SCOPED_TRACE(C.SQL);
    EXPECT_EQ(ParseParamNames(C.SQL), C.Names);
  }
}

TEST(SQLParamMarkers, PositionalMarksOutsideLiteralsOnly) {
  EXPECT_TRUE(HasPositionalMarkers("UPDATE T SET A = ? WHERE K = ?"));
  EXPECT_FALSE(HasPositionalMarkers("UPDATE T SET Note = 'Why?' WHERE K = :K"));
  EXPECT_FALSE(HasPositionalMarkers("SELECT 1 FROM T /* ? */ -- ?"));
  // The question mark inside 'Why?' is skipped. The first call replaces the mark after "A = " and
  // the second the one after "K = ". The third finds none left, returns false and leaves the text
  // unchanged.
  std::string S = "UPDATE T SET Note = 'Why?', A = ? WHERE K = ?";
  EXPECT_TRUE(ReplaceFirstPositionalMarker(S, ":P0"));
  EXPECT_TRUE(ReplaceFirstPositionalMarker(S, ":P1"));
  EXPECT_FALSE(ReplaceFirstPositionalMarker(S, ":P2"));
  EXPECT_EQ(S, "UPDATE T SET Note = 'Why?', A = :P0 WHERE K = :P1");
}

TEST(SQLParamMarkers, TableAndFirstColumnOfASelect) {
  struct TCase {
    const char* SQL;
    const char* Table;
    const char* Column;
  };
  // "SELECT *" gives a table but no column. An alias ("ID AS Code") is returned in place of the
  // column. FIRST, SKIP and DISTINCT are stepped over. A FROM inside a literal is not taken as the
  // table, and that case yields no column. A DELETE names a table but no column.
  const TCase Cases[] = {
      {"SELECT TransactionID, TransactionType FROM Trans WHERE TransactionID = :TransactionID", "Trans",
       "TransactionID"},
      {"SELECT * FROM SubTPaid\r\nWHERE SubTransactionID = :SubTransactionID", "SubTPaid", ""},
      {"SELECT PatInsHi.PatientInsuranceHistoryID, PatInsHi.StartDate FROM PatInsHi", "PatInsHi",
       "PatientInsuranceHistoryID"},
      {"select first 5 skip 10 distinct VisitID from Visits", "Visits", "VisitID"},
      {"SELECT ID AS Code, Name FROM Real", "Real", "Code"},
      {"SELECT 'FROM x' AS Label, ID FROM Real", "Real", ""},
      {"DELETE FROM Trans WHERE TransactionID = 5", "Trans", ""},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.SQL);
    EXPECT_EQ(TableNameFromSQL(C.SQL), C.Table);
    EXPECT_EQ(FirstColumnFromSQL(C.SQL), C.Column);
  }
}

// ---- Parameters of a query -------------------------------------------------------------------------

TEST_F(QueryLayerTest, ChangingTheTextKeepsValuesOfSurvivingNames) {
  TVEXAAbstractQuery Q("qryTrans");
  Q.SQL().Add("SELECT * FROM Trans WHERE PatientID = :PatientID AND TransactionDate >= :FromDate");
  // Values set now must survive the text change below for any name that is still present.
  Q.ParamByName("PatientID")->SetAsInteger(42);
  Q.ParamByName("FromDate")->SetAsDate(45000);
  Q.SQL().Clear();
  // ":PATIENTID" matches the earlier "PatientID" without regard to case, so its value 42 is kept.
  // DoctorID is new and starts null.
  Q.SQL().Add("SELECT * FROM Trans WHERE PatientID = :PATIENTID AND DoctorID = :DoctorID");
  ASSERT_EQ(Q.ParamCount(), 2);
  EXPECT_EQ(Q.ParamByName("PatientID")->AsInteger(), 42);
  EXPECT_TRUE(Q.ParamByName("DoctorID")->IsNull());
  // FromDate vanished from the new text, so it is no longer a parameter at all.
  EXPECT_THROW(Q.ParamByName("FromDate"), EDatabaseError);
  // A name that comes back after it was dropped starts empty again.
  Q.SetSQLText("SELECT * FROM Trans WHERE TransactionDate >= :FromDate");
  EXPECT_TRUE(Q.ParamByName("FromDate")->IsNull());
}

TEST_F(QueryLayerTest, ParamLookupMessages) {
  TVEXAAbstractQuery Q("qry");
  Q.SetSQLText("SELECT * FROM Trans WHERE TransactionID = :TransactionID");
  EXPECT_EQ(Q.ParamByIndex(0)->Name(), "TransactionID");
  // Both an index past the end (1 with one parameter) and a negative one must fail, and the
  // message must quote the index given.
  for (int Bad : {1, -1}) {
    try {
      Q.ParamByIndex(Bad);
      ADD_FAILURE() << "no exception for " << Bad;
    } catch (const EDatabaseError& E) {
      EXPECT_EQ(E.Message(), "ParamByIndex: Parameter \"" + std::to_string(Bad) + "\" not found!");
    }
  }
  try {
    Q.ParamByName("PatientID");
    ADD_FAILURE() << "no exception";
  } catch (const EDatabaseError& E) {
    // A failed lookup by name uses a differently worded message, with single quotes and no
    // trailing exclamation mark.
    EXPECT_EQ(E.Message(), "Parameter 'PatientID' not found");
  }
}

// ---- Opening and reading -----------------------------------------------------------------------------

TEST_F(QueryLayerTest, OpenSendsTextAndNamedParametersAndLoadsTheDataTable) {
  TVEXAAbstractQuery Q("qryTrans");
  Q.SQL().Add("SELECT * FROM Trans");
  Q.SQL().Add("WHERE PatientID = :PatientID AND PostStatus = :PostStatus");
  Q.ParamByName("PatientID")->SetAsInteger(7);
  Q.ParamByName("PostStatus")->SetAsString("P");
  Q.Open();
  ASSERT_EQ(Fake->Reads.size(), 1u);
  const TLegacySQL& Sent = Fake->Reads[0];
  // The SQL lines are sent joined with CRLF, including one after the last line. Parameters travel
  // by name, not spliced into the text.
  EXPECT_EQ(Sent.SQL, "SELECT * FROM Trans\r\nWHERE PatientID = :PatientID AND PostStatus = :PostStatus\r\n");
  EXPECT_EQ(ParamNames(Sent), "PatientID,PostStatus");
  EXPECT_EQ(Sent.RequestInfo.Parameters[0].Value, TValue(7));
  EXPECT_EQ(Sent.RequestInfo.Parameters[1].Value, TValue("P"));

  // The query's interface has to be the legacy one for the dataset checks below to apply.
  auto* Intf = dynamic_cast<uLegacyQueryInterface::TLegacyQueryInterface*>(Q.QueryInterface());
  ASSERT_NE(Intf, nullptr);
  EXPECT_EQ(Intf->Data().Name(), "DATA");
  EXPECT_EQ(Intf->GetFieldCount(), 7);
  EXPECT_EQ(Q.RecordCount(), 3);
  EXPECT_EQ(Q.FieldCount(), 7);
  // Field lookup ignores case: lower-case and upper-case spellings both find the column.
  EXPECT_EQ(Q.FieldByName("transactionid")->DataType(), ftInteger);
  EXPECT_EQ(Q.FieldByName("TRANSACTIONTYPE")->Size(), 1);
}

TEST_F(QueryLayerTest, NavigationOverTheResult) {
  TVEXAAbstractQuery Q("qry");
  Q.SetSQLText("SELECT * FROM Trans");
  Q.Open();
  // Right after Open the cursor is on the first row and reports Bof while Eof stays false.
  EXPECT_TRUE(Q.Bof());
  EXPECT_FALSE(Q.Eof());
  std::vector<int> Seen;
  for (Q.First(); !Q.Eof(); Q.Next()) Seen.push_back(Q.FieldByName("TransactionID")->AsInteger());
  EXPECT_EQ(Seen, (std::vector<int>{101, 102, 103}));
  EXPECT_EQ(Q.RecNo(), 3);  // Next at the last row sets Eof and stays there
  // From the Eof state the cursor is still on row 3, so a single Prior lands on row 2 (ID 102).
  Q.Prior();
  EXPECT_EQ(Q.FieldByName("TransactionID")->AsInteger(), 102);
  // The first Prior reaches row 1. The second, already at the first row, only sets Bof and leaves
  // the cursor on ID 101.
  Q.Prior();
  Q.Prior();
  EXPECT_TRUE(Q.Bof());
  EXPECT_EQ(Q.FieldByName("TransactionID")->AsInteger(), 101);

  // With loCaseInsensitive, "p" matches the stored "P" in row 2.
  EXPECT_TRUE(Q.Locate("TransactionType", TValue("p"), loCaseInsensitive));
  EXPECT_EQ(Q.FieldByName("TransactionID")->AsInteger(), 102);
  // Without options the comparison keeps case, so "p" matches nothing and the cursor stays on row
  // 2.
  EXPECT_FALSE(Q.Locate("TransactionType", TValue("p")));
  EXPECT_EQ(Q.FieldByName("TransactionID")->AsInteger(), 102) << "a failed Locate leaves the cursor";
  // Several fields are named in one string separated by semicolons, each with its own value in the
  // same order.
  EXPECT_TRUE(Q.Locate("TransactionID;TransactionType", {TValue(103), TValue("A")}));
  EXPECT_EQ(Q.RecNo(), 3);
  // A raw currency of -402500 at four decimals is -40.25, which matches row 2's float amount, so
  // the values are compared after conversion.
  EXPECT_TRUE(Q.Locate("TransactionAmount", TValue::Currency(-402500)));
  EXPECT_EQ(Q.RecNo(), 2);
  EXPECT_THROW(Q.Locate("NoSuchField", TValue(1)), EDatabaseError);

  // An empty result is at both ends at once.
  Fake->Result.Rows.clear();
  // A new Open is needed to fetch again; the reopened query reads the now empty Result.
  Q.Close();
  Q.Open();
  EXPECT_TRUE(Q.Eof());
  EXPECT_TRUE(Q.Bof());
  EXPECT_EQ(Q.RecordCount(), 0);
  // On an empty result, fields still exist by name and read as null.
  EXPECT_TRUE(Q.FieldByName("TransactionID")->IsNull());
}

TEST_F(QueryLayerTest, TypedFieldReads) {
  TVEXAAbstractQuery Q("qry");
  Q.SetSQLText("SELECT * FROM Trans");
  Q.Open();
  TField* Amount = Q.FieldByName("TransactionAmount");
  TField* Date = Q.FieldByName("TransactionDate");
  TField* Claim = Q.FieldByName("Claim");
  // A raw currency value counts in ten-thousandths, so 1255000 is 125.5, the stored float.
  EXPECT_EQ(Amount->AsCurrency(), System::Currency::FromRaw(1255000));
  EXPECT_DOUBLE_EQ(Amount->AsFloat(), 125.5);
  EXPECT_EQ(Amount->AsInteger(), 126);  // rounds, as the runtime's float field does
  EXPECT_DOUBLE_EQ(Date->AsDateTime(), VEXA::ServiceValue::EncodeDateTime(2024, 3, 7, 14, 30));
  EXPECT_TRUE(Claim->AsBoolean());
  EXPECT_EQ(Q.FieldByName("TransactionID")->AsString(), "101");
  EXPECT_EQ(Q.FieldByName("Notes")->AsString(), "first\r\nsecond");
  EXPECT_EQ(Q.FieldByName("Image")->AsBytes(), std::string("\x00\x01\xff", 3));
  // The blob stream wraps the three bytes of the Image value and starts at position 0.
  auto Blob = Q.CreateBlobStream(Q.FieldByName("Image"));
  EXPECT_EQ(Blob->Size(), 3);
  EXPECT_EQ(Blob->Position(), 0);

  // Field pointers taken before the move stay valid and read the new current row.
  Q.Next();
  EXPECT_FALSE(Claim->AsBoolean());
  EXPECT_EQ(Amount->AsCurrency(), System::Currency::FromRaw(-402500));
  EXPECT_TRUE(Q.FieldByName("Notes")->IsNull());

  Q.Next();  // nulls read as the empty value of each type
  EXPECT_TRUE(Amount->IsNull());
  EXPECT_EQ(Amount->AsCurrency(), System::Currency());
  EXPECT_EQ(Date->AsDateTime(), 0);
  EXPECT_EQ(Claim->AsString(), "");
  EXPECT_FALSE(Claim->AsBoolean());
  // Nulls convert to empty values without complaint, but the non-numeric text "A" cannot become an
  // integer and throws.
  EXPECT_THROW(Q.FieldByName("TransactionType")->AsInteger(), SysUtils::EConvertError);
}

TEST(QueryLayerFields, FlagTextAndConversions) {
  struct TCase {
    TValue V;
    bool AsBool;
  };
  // Text flags such as T, t, Y and yes read true, while F, N and empty text read false. Numbers
  // read true when non-zero, and an actual boolean passes through.
  const TCase Cases[] = {{TValue("T"), true},   {TValue("t"), true},  {TValue("Y"), true},
                         {TValue("yes"), true}, {TValue("F"), false}, {TValue("N"), false},
                         {TValue(""), false},   {TValue(), false},    {TValue(1), true},
                         {TValue(0), false},    {TValue(true), true}};
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.V.AsString());
    // The null check lets both a null value and a conversion that yields null count as false.
    EXPECT_EQ(
        ValueAsFieldType(C.V, ftBoolean).IsNull() ? false : ValueAsFieldType(C.V, ftBoolean).AsBoolean(),
        C.AsBool);
  }
  // Surrounding spaces are trimmed before the integer conversion.
  EXPECT_EQ(ValueAsFieldType(TValue(" 12 "), ftInteger), TValue(12));
  // 12.345 becomes a raw currency value of 123450 at four decimals.
  EXPECT_EQ(ValueAsFieldType(TValue(12.345), ftCurrency), TValue::Currency(123450));
  // Date text is read month first: the expected value is built with month 3 and day 7.
  EXPECT_EQ(ValueAsFieldType(TValue("03/07/2024"), ftDateTime),
            TValue::DateTime(VEXA::ServiceValue::EncodeDateTime(2024, 3, 7)));
  EXPECT_THROW(ValueAsFieldType(TValue("12x"), ftInteger), SysUtils::EConvertError);
  // With the month read first, 31 is out of range, so the conversion throws instead of adjusting
  // the value.
  EXPECT_THROW(ValueAsFieldType(TValue("31/31/2024"), ftDateTime), SysUtils::EConvertError);
}

TEST_F(QueryLayerTest, ReadingAClosedQueryNamesIt) {
  TVEXAAbstractQuery Q("qryPatients");
  Q.SetSQLText("SELECT * FROM Trans");
  Q.Open();
  TField* F = Q.FieldByName("TransactionID");
  Q.Close();
  // Closing drops the field list entirely, not just the rows.
  EXPECT_EQ(Q.FieldCount(), 0);
  try {
    // Reading a closed dataset must fail with a message that starts with the query's name.
    Q.GetFieldValue(0);
    ADD_FAILURE() << "no exception";
  } catch (const EDatabaseError& E) {
    EXPECT_EQ(E.Message(), "qryPatients: dataset closed!");
  }
  EXPECT_THROW(Q.Next(), EDatabaseError);
  (void)F;
}

TEST_F(QueryLayerTest, QueriesNeverModifyRows) {
  TVEXAAbstractQuery Q("qry");
  Q.SetSQLText("SELECT * FROM Trans");
  Q.Open();
  // A plain query is read-only, so even a field taken from it refuses writes.
  EXPECT_FALSE(Q.GetCanModify());
  EXPECT_THROW(Q.FieldByName("TransactionID")->SetAsInteger(5), EDatabaseError);
}

TEST_F(QueryLayerTest, ResultWithoutTheDataDatasetIsRefused) {
  // The layer only accepts a result whose dataset is named "DATA". Here it must refuse to open and
  // stay inactive.
  Fake->Result.Name = "OTHER";
  TVEXAAbstractQuery Q("qry");
  Q.SetSQLText("SELECT * FROM Trans");
  EXPECT_THROW(Q.Open(), EDatabaseError);
  EXPECT_FALSE(Q.Active());
}

TEST_F(QueryLayerTest, ServerFaultsOnReadPropagate) {
  class TFailing : public uLegacyDataSvcClient::ILegacyDataSvc {
   public:
    std::string GetLegacyData(const TLegacySQL&) override {
      // The remote fault carries an exception class name and a message, which the caller is
      // expected to receive as is.
      throw VEXA::RemoteService::ERemoteServiceFault("EDatabaseError", "Table unknown: NOPE");
    }
    int64_t LegacyExecSQL(const TLegacySQLArray&) override { return 0; }
  };
  LegacyDataSvcClient().SetService(std::make_unique<TFailing>());
  TVEXAAbstractQuery Q("qry");
  Q.SetSQLText("SELECT * FROM NOPE");
  try {
    Q.Open();
    ADD_FAILURE() << "no exception";
  } catch (const SysUtils::Exception& E) {
    EXPECT_STREQ(E.ClassName(), "EDatabaseError");
    EXPECT_EQ(E.Message(), "Table unknown: NOPE");
  }
  EXPECT_FALSE(Q.Active());
}

// ---- Statements and batching -------------------------------------------------------------------------

TEST_F(QueryLayerTest, QuestionMarksBecomeP0P1InOrder) {
  TVEXAAbstractQuery Q("qry");
  TParams Params;
  Params.CreateParam("Status")->SetAsString("R");
  Params.CreateParam("ClaimID")->SetAsInteger(9);
  // Question marks are numbered left to right and bound to the parameters in list order. The names
  // "Status" and "ClaimID" are not sent; P0 gets "R" and P1 gets 9.
  Q.PSExecuteStatement("UPDATE PatClaim SET ClaimStatus = ? WHERE PatientClaimID = ?", Params);
  ASSERT_EQ(Fake->Batches.size(), 1u);
  ASSERT_EQ(Fake->Batches[0].size(), 1u);
  const TLegacySQL& Sent = Fake->Batches[0][0];
  EXPECT_EQ(Sent.SQL, "UPDATE PatClaim SET ClaimStatus = :P0 WHERE PatientClaimID = :P1");
  EXPECT_EQ(ParamNames(Sent), "P0,P1");
  EXPECT_EQ(Sent.RequestInfo.Parameters[0].Value, TValue("R"));
  EXPECT_EQ(Sent.RequestInfo.Parameters[1].Value, TValue(9));
}

TEST_F(QueryLayerTest, NamedStatementKeepsItsNamesAndAQuestionMarkInALiteral) {
  TVEXAAbstractQuery Q("qry");
  // The text uses named markers, so the question mark in the literal is left alone and nothing is
  // renamed.
  Q.SetSQLText("UPDATE Patients SET Notes = 'Allergic? ask' WHERE PatientID = :PatientID");
  Q.ParamByName("PatientID")->SetAsInteger(3);
  Q.ExecSQL();
  ASSERT_EQ(Fake->Batches.size(), 1u);
  EXPECT_EQ(Fake->Batches[0][0].SQL,
            "UPDATE Patients SET Notes = 'Allergic? ask' WHERE PatientID = :PatientID\r\n");
  EXPECT_EQ(ParamNames(Fake->Batches[0][0]), "PatientID");
  EXPECT_EQ(Q.RowsAffected(), 2) << "outside a transaction the statement has run";
  // The transaction is started on the client itself, not through a connection object; the query's
  // statements still join it.
  LegacyDataSvcClient().StartTransaction();
  Q.ExecSQL();
  EXPECT_EQ(Q.RowsAffected(), -1) << "inside one it waits in the batch";
  // Rolling back keeps the queued statement from ever being sent and leaves the client outside a
  // transaction.
  LegacyDataSvcClient().Rollback();
}

TEST_F(QueryLayerTest, StatementsBetweenStartTransactionAndCommitGoInOneCall) {
  // Without an argument the connection takes the name "DBMain".
  auto Conn = uLegacyQueryInterface::CreateLegacyConnection();
  EXPECT_EQ(Conn->ConnectionName(), "DBMain");
  EXPECT_EQ(Conn->DriverName(), "INTRBASE");
  TVEXAAbstractQuery Q("qry");
  Q.SetConnection(Conn.get());
  Conn->StartTransaction();
  EXPECT_TRUE(Conn->InTransaction());
  // One query object is run three times with different values. Each ExecSQL queues its own copy,
  // as the 1, 2, 3 in the batch show.
  for (int Id : {1, 2, 3}) {
    Q.SetSQLText("DELETE FROM SubTrans WHERE TransactionID = :ID");
    Q.ParamByName("ID")->SetAsInteger(Id);
    Q.ExecSQL();
  }
  EXPECT_TRUE(Fake->Batches.empty()) << "nothing leaves the client before Commit";
  Conn->Commit();
  ASSERT_EQ(Fake->Batches.size(), 1u);
  ASSERT_EQ(Fake->Batches[0].size(), 3u);
  for (int I = 0; I < 3; ++I)
    EXPECT_EQ(Fake->Batches[0][size_t(I)].RequestInfo.Parameters[0].Value, TValue(I + 1));
  EXPECT_FALSE(Conn->InTransaction());

  // Rollback sends nothing; an empty Commit sends nothing either.
  Conn->StartTransaction();
  // Two statements are queued here and then thrown away by Rollback without any call to the
  // service.
  Q.ExecSQL();
  Q.ExecSQL();
  Conn->Rollback();
  EXPECT_FALSE(Conn->InTransaction());
  // A commit with nothing pending makes no call, so the batch count stays at 1.
  Conn->StartTransaction();
  Conn->Commit();
  EXPECT_EQ(Fake->Batches.size(), 1u);

  // Outside a transaction every statement is a call of its own.
  Q.ExecSQL();
  // Without a transaction each ExecSQL is a separate call, so two more runs bring the count from 1
  // to 3.
  Q.ExecSQL();
  EXPECT_EQ(Fake->Batches.size(), 3u);
}

TEST_F(QueryLayerTest, FailedCommitKeepsThePendingList) {
  auto& Client = LegacyDataSvcClient();
  TVEXAAbstractQuery Q("qry");
  Client.StartTransaction();
  Q.SetSQLText("INSERT INTO Trans (TransactionID) VALUES (1)");
  Q.ExecSQL();
  Q.ExecSQL();
  Fake->FailNext = true;
  // The failing commit leaves the transaction open with both statements still pending, so the
  // caller can still retry or roll back.
  EXPECT_THROW(Client.Commit(), EDatabaseError);
  EXPECT_TRUE(Client.InTransaction());
  EXPECT_EQ(Client.Pending().Count(), 2);
  Client.Rollback();
  EXPECT_EQ(Client.Pending().Count(), 0);
  // The failed call recorded nothing, and Rollback sent nothing.
  EXPECT_TRUE(Fake->Batches.empty());

  // A statement of its own that fails is not sent again with the next one.
  Fake->FailNext = true;
  // Outside a transaction the failing statement is sent alone. Its failure must not leave it
  // queued to go out with the DELETE that follows.
  EXPECT_THROW(Q.ExecSQL(), EDatabaseError);
  Q.SetSQLText("DELETE FROM Trans WHERE TransactionID = 1");
  Q.ExecSQL();
  ASSERT_EQ(Fake->Batches.size(), 1u);
  ASSERT_EQ(Fake->Batches[0].size(), 1u);
  EXPECT_EQ(Fake->Batches[0][0].SQL, "DELETE FROM Trans WHERE TransactionID = 1\r\n");
}

TEST_F(QueryLayerTest, ReadsInsideATransactionGoStraightToTheServer) {
  TVEXAAbstractQuery Q("qry");
  LegacyDataSvcClient().StartTransaction();
  Q.SetSQLText("SELECT * FROM Trans");
  // A read inside a transaction is sent at once and does not end the transaction.
  Q.Open();
  EXPECT_EQ(Fake->Reads.size(), 1u);
  EXPECT_TRUE(LegacyDataSvcClient().InTransaction());
  LegacyDataSvcClient().Rollback();
}

// ---- Query log ---------------------------------------------------------------------------------

TEST_F(QueryLayerTest, LogGoesToTheTemporaryFolderOneLinePerQuery) {
  TTempFolder Tmp;
  // TMPDIR is process-wide, so its old value is saved and restored after the opens. Otherwise
  // later tests would see the temporary folder.
  std::string OldTmp = getenv("TMPDIR") ? getenv("TMPDIR") : "";
  setenv("TMPDIR", Tmp.Path.c_str(), 1);
  // SetUp cleared the log path, so the first logged query must derive it from TMPDIR. The
  // assertion below expects that path with a trailing slash.
  VEXADALLogging() = true;
  TVEXAAbstractQuery Q("qry");
  Q.SQL().Add("SELECT * FROM Trans");
  Q.SQL().Add("WHERE PatientID = :PatientID");
  // This value is checked below never to appear in the log file.
  Q.ParamByName("PatientID")->SetAsString("secret-value-123");
  Q.Open();
  Q.Close();
  Q.SetSQLText("SELECT * FROM Patients");
  Q.Open();
  if (OldTmp.empty())
    unsetenv("TMPDIR");
  else
    setenv("TMPDIR", OldTmp.c_str(), 1);

  EXPECT_EQ(VEXADALLoggingPath(), Tmp.Path.string() + "/");
  fs::path Log = Tmp.Path / "VEXADAL.LOG";
  ASSERT_TRUE(fs::exists(Log));
  std::string Text = ReadFile(Log);
  std::vector<std::string> Lines;
  std::stringstream In(Text);
  for (std::string L; std::getline(In, L);) Lines.push_back(L);
  // Two Opens give exactly two lines. The CRLF that joins the two SQL lines of the first query
  // becomes a space in the log, which yields "Trans WHERE".
  ASSERT_EQ(Lines.size(), 2u);
  EXPECT_NE(Lines[0].find("SELECT * FROM Trans WHERE PatientID = :PatientID "), std::string::npos)
      << Lines[0];
  EXPECT_EQ(Lines[0].find('\r'), std::string::npos);
  EXPECT_NE(Lines[1].find("SELECT * FROM Patients "), std::string::npos);
  EXPECT_EQ(Text.find("secret-value-123"), std::string::npos) << "parameter values are never logged";
  // Masking the mode with 0077 must leave nothing, meaning no group or other permission bits are
  // set on the log file.
  struct stat St {};
  ASSERT_EQ(::stat(Log.c_str(), &St), 0);
  EXPECT_EQ(St.st_mode & 0077, 0u) << "the log holds patients' data: owner only";
}

TEST_F(QueryLayerTest, LogLineCannotBeSplitByAStrayLineBreak) {
  TTempFolder Tmp;
  VEXADALLogging() = true;
  VEXADALLoggingPath() = Tmp.Path.string() + "/";
  // The text holds a bare line feed and a carriage return inside a literal. Both must be flattened
  // so the entry stays one line, ending in one line feed.
  LogQueryText("SELECT 1 FROM T\nWHERE A = 'x\r' -- forged");
  std::string Text = ReadFile(Tmp.Path / "VEXADAL.LOG");
  EXPECT_EQ(std::count(Text.begin(), Text.end(), '\n'), 1);
  EXPECT_EQ(Text.find('\r'), std::string::npos);
}

TEST_F(QueryLayerTest, FailingLogStopsTheOpen) {
  TTempFolder Tmp;
  VEXADALLogging() = true;
  // A symbolic link planted where the log goes is refused rather than followed.
  fs::path Target = Tmp.Path / "elsewhere";
  // The link points at a file that does not exist, so following it would create that file. The
  // test checks at the end that it was not created.
  fs::create_symlink(Target, Tmp.Path / "VEXADAL.LOG");
  VEXADALLoggingPath() = Tmp.Path.string() + "/";
  TVEXAAbstractQuery Q("qry");
  Q.SetSQLText("SELECT * FROM Trans");
  std::string File = Tmp.Path.string() + "/VEXADAL.LOG";
  try {
    Q.Open();
    ADD_FAILURE() << "no exception";
  } catch (const SysUtils::Exception& E) {
    // rfind with start position 0 returning 0 is a prefix test. The message must start with the
    // file path and "Cannot open file"; whatever follows is not checked.
    EXPECT_EQ(
        E.Message().rfind("Error logging VEXADAL - File: " + File + " - Exception: Cannot open file", 0), 0u)
        << E.Message();
  }
  EXPECT_FALSE(Q.Active());
  // Logging happens before the request is sent: the failed log left the fake with no recorded
  // read.
  EXPECT_TRUE(Fake->Reads.empty());
  EXPECT_FALSE(fs::exists(Target));
}

// ---- Interfaces, connections, the manager ---------------------------------------------------------

TEST(QueryLayerInterfaces, WithoutAnInstalledClassAQueryIsUndefinedAndOpensNothing) {
  // With no interface factory installed, the query has no interface to delegate to.
  DefaultIntfClass() = nullptr;
  TVEXAAbstractQuery Q("qry");
  EXPECT_FALSE(Q.IsDefined());
  Q.SetSQLText("SELECT * FROM T WHERE A = :A");
  EXPECT_EQ(Q.ParamCount(), 1);
  // With no interface, Open still activates the query, but over an empty dataset with no rows.
  Q.Open();
  EXPECT_TRUE(Q.Active());
  EXPECT_EQ(Q.RecordCount(), 0);
  // Running a statement, by contrast, fails with an assertion error.
  EXPECT_THROW(Q.ExecSQL(), SysUtils::EAssertionFailed);
}

TEST(QueryLayerInterfaces, InterfaceWithoutProviderSupportIsRefused) {
  // A query interface that implements only these members. The query constructor refuses it, and
  // asking it for a dataset without a connection fails.
  class TBare : public TVEXAAbstractQueryInterface {
   public:
    void Prepare() override {}
    void UnPrepare() override {}
    void ExecSQL() override {}
    void Open() override {}
    void SetSQL(Classes::TStringList*) override {}
    TParams& Params() override { return FParams; }
    bool Prepared() const override { return false; }
    int RowsAffected() const override { return 0; }
    TParams FParams;
  };
  // The factory is called when each query is constructed, so the refusal happens in the
  // constructor below.
  DefaultIntfClass() = [] { return std::unique_ptr<TVEXAAbstractQueryInterface>(new TBare()); };
  try {
    TVEXAAbstractQuery Q("qry");
    ADD_FAILURE() << "no exception";
  } catch (const EDatabaseError& E) {
    EXPECT_EQ(E.Message(), "QueryIntf does not support IProviderSupport");
  }
  TBare Bare;
  Bare.SetName("intfBare");
  try {
    Bare.GetDataSet();
    ADD_FAILURE() << "no exception";
  } catch (const EDatabaseError& E) {
    EXPECT_EQ(E.Message(), "intfBare: Connection has not been defined!");
  }
  // Clears the factory so later tests do not construct TBare interfaces.
  DefaultIntfClass() = nullptr;
}

TEST(QueryLayerInterfaces, NewQueriesGetTheDefaultConnection) {
  // This test has no fixture, so it sets up the legacy unit itself and tears it down at the end.
  uLegacyQueryInterface::InitializeUnit();
  auto Conn = uLegacyQueryInterface::CreateLegacyConnection();
  // A query picks up the default connection when it is constructed and hands it to its interface.
  DefaultConnection() = Conn.get();
  TVEXAAbstractQuery Q("qry");
  EXPECT_EQ(Q.Connection(), Conn.get());
  EXPECT_EQ(Q.QueryInterface()->Connection(), Conn.get());
  // Resetting the default only affects queries made afterwards: Q2 gets no connection, while Q
  // keeps its own.
  DefaultConnection() = nullptr;
  TVEXAAbstractQuery Q2("qry2");
  EXPECT_EQ(Q2.Connection(), nullptr);
  uLegacyQueryInterface::FinalizeUnit();
}

TEST(QueryLayerManager, ConnectionsByExactName) {
  TVEXADALManager M;
  // Hands the manager a raw pointer; the released unique_ptr no longer deletes the connection.
  auto Make = [](const char* Name) {
    auto C = uLegacyQueryInterface::CreateLegacyConnection(Name);
    return C.release();
  };
  M.AddConnection(Make("DBMain"));
  M.AddConnection(Make("dbmain"));  // names compare case included
  EXPECT_EQ(M.Count(), 2);
  EXPECT_EQ(M.IndexOfConnection("DBMain"), 0);
  EXPECT_EQ(M.IndexOfConnection("dbmain"), 1);
  EXPECT_EQ(M.IndexOfConnection("DBMAIN"), -1);
  EXPECT_EQ(M.FindConnection("dbmain")->ConnectionName(), "dbmain");
  try {
    M.AddConnection(Make("DBMain"));
    ADD_FAILURE() << "no exception";
  } catch (const EDatabaseError& E) {
    EXPECT_EQ(E.Message(), "TVEXADALManager: A connection named \"DBMain\" already exists!");
  }
  try {
    M.FindConnection("Reports");
    ADD_FAILURE() << "no exception";
  } catch (const EDatabaseError& E) {
    EXPECT_EQ(E.Message(), "TVEXADALManager: Connection \"Reports\" not found!");
  }
  EXPECT_THROW(M.DeleteConnection("Reports"), EDatabaseError);
  // Deleting "DBMain" shifts "dbmain" down to index 0.
  M.DeleteConnection("DBMain");
  EXPECT_EQ(M.IndexOfConnection("dbmain"), 0);
  // ReleasePackages empties the manager's list.
  M.ReleasePackages();
  EXPECT_EQ(M.Count(), 0);

  // A connection built straight from a legacy interface is named "TEST", unlike the "DBMain" that
  // CreateLegacyConnection gives.
  TVEXAAbstractConnection Plain(std::make_unique<uLegacyQueryInterface::TLegacyConnectionInterface>());
  EXPECT_EQ(Plain.ConnectionName(), "TEST");
}

TEST_F(QueryLayerTest, SharedConnectionForwardsTransactions) {
  auto Main = uLegacyQueryInterface::CreateLegacyConnection("DBMain");
  // Built with no interface of its own; after SetToExistingConnection its transaction calls act on
  // Main.
  TVEXAAbstractConnection Second(nullptr);
  Second.SetToExistingConnection(Main.get());
  Second.StartTransaction();
  EXPECT_TRUE(Main->InTransaction());
  Second.Rollback();
  EXPECT_FALSE(Main->InTransaction());
}

TEST_F(QueryLayerTest, GetFieldNamesReadsTheColumnsAndRefusesOddTableNames) {
  auto Conn = uLegacyQueryInterface::CreateLegacyConnection();
  Classes::TStringList Names;
  // The column names come from a read that asks for zero rows, so only the column list of the
  // result is used.
  Conn->GetFieldNames("Trans", Names);
  EXPECT_EQ(Names.Count(), 7);
  EXPECT_EQ(Names[0], "TransactionID");
  ASSERT_EQ(Fake->Reads.size(), 1u);
  EXPECT_EQ(Fake->Reads[0].SQL, "SELECT FIRST 0 * FROM Trans");
  // A table name containing a semicolon and spaces is refused before anything is sent, so the read
  // count stays at 1.
  EXPECT_THROW(Conn->GetFieldNames("Trans; DROP TABLE Trans", Names), EDatabaseError);
  EXPECT_EQ(Fake->Reads.size(), 1u);
}

// ---- Cached query --------------------------------------------------------------------------------

class CachedQueryTest : public QueryLayerTest {
 protected:
  // The explicit column list puts TransactionID first, which then serves as the key for updates
  // and deletes.
  void OpenTrans(TVEXACachedQuery& C) {
    C.SetSQLText(
        "SELECT TransactionID, TransactionType, TransactionDate, TransactionAmount, Claim, Notes, Image "
        "FROM Trans WHERE PatientID = :PatientID");
    C.ParamByName("PatientID")->SetAsInteger(1);
    C.Open();
  }
  std::vector<TLegacySQL> AllSent() const {
    std::vector<TLegacySQL> All;
    for (const auto& B : Fake->Batches) All.insert(All.end(), B.begin(), B.end());
    return All;
  }
};

TEST_F(CachedQueryTest, EditsStayInTheCacheUntilApplied) {
  TVEXACachedQuery C("qryTrans");
  OpenTrans(C);
  EXPECT_EQ(C.RecordCount(), 3);
  EXPECT_TRUE(C.GetCanModify());
  // Changes go into the cached rows; nothing reaches the service until ApplyUpdates.
  C.Edit();
  // A raw value of 1000000 at four decimals is 100, as the read back shows.
  C.FieldByName("TransactionAmount")->SetAsCurrency(System::Currency::FromRaw(1000000));
  EXPECT_EQ(C.FieldByName("TransactionAmount")->AsCurrency(), System::Currency(100));
  C.Post();
  C.Next();
  C.Edit();
  C.FieldByName("Claim")->SetAsString("F");  // same value: no change
  C.Post();
  C.Append();
  C.FieldByName("TransactionID")->SetAsInteger(200);
  C.FieldByName("TransactionType")->SetAsString("B");
  C.Post();
  // Moves to row 103 so that the Delete below removes that row.
  C.Locate("TransactionID", TValue(103));
  C.Delete();
  // Three rows remain: 3 loaded, plus 1 appended, minus 1 deleted.
  EXPECT_EQ(C.RecordCount(), 3);
  // Three changes are counted: the edit of 101, the insert of 200 and the delete of 103. The edit
  // of 102 that wrote back the same value does not count.
  EXPECT_EQ(C.ChangeCount(), 3);
  EXPECT_TRUE(Fake->Batches.empty());

  // The edit, insert and delete all go to the service in one call and appear in that order.
  EXPECT_EQ(C.ApplyUpdates(0), 0);
  ASSERT_EQ(Fake->Batches.size(), 1u) << "one batch: ApplyUpdates runs its own transaction";
  const auto& B = Fake->Batches[0];
  ASSERT_EQ(B.size(), 3u);
  // The SET list holds only the changed column, and the key comes from the first selected column.
  EXPECT_EQ(B[0].SQL, "UPDATE Trans SET TransactionAmount = :P0 WHERE TransactionID = :P1");
  EXPECT_EQ(ParamNames(B[0]), "P0,P1");
  // A currency set on the field is sent as the float 100.0.
  EXPECT_EQ(B[0].RequestInfo.Parameters[0].Value, TValue(100.0));
  EXPECT_EQ(B[0].RequestInfo.Parameters[1].Value, TValue(101));
  // The insert names only the columns that were set, in the order they were set.
  EXPECT_EQ(B[1].SQL, "INSERT INTO Trans (TransactionID, TransactionType) VALUES (:P0, :P1)");
  EXPECT_EQ(B[1].RequestInfo.Parameters[1].Value, TValue("B"));
  EXPECT_EQ(B[2].SQL, "DELETE FROM Trans WHERE TransactionID = :P0");
  EXPECT_EQ(B[2].RequestInfo.Parameters[0].Value, TValue(103));
  EXPECT_EQ(C.ChangeCount(), 0);
  EXPECT_FALSE(LegacyDataSvcClient().InTransaction());
}

TEST_F(CachedQueryTest, KeyUsesTheValueAsReadAndValuesNeverEnterTheText) {
  TVEXACachedQuery C("qryTrans");
  OpenTrans(C);
  C.Edit();
  // Changing the key column itself: the WHERE clause must still match the row by the 101 it was
  // read with.
  C.FieldByName("TransactionID")->SetAsInteger(999);
  // The text goes out as the bound value P1; the generated SQL keeps only markers.
  C.FieldByName("TransactionType")->SetAsString("x'); DELETE FROM Trans; --");
  C.Post();
  C.ApplyUpdates(0);
  ASSERT_EQ(Fake->Batches.size(), 1u);
  const TLegacySQL& S = Fake->Batches[0][0];
  EXPECT_EQ(S.SQL, "UPDATE Trans SET TransactionID = :P0, TransactionType = :P1 WHERE TransactionID = :P2");
  EXPECT_EQ(S.RequestInfo.Parameters[1].Value, TValue("x'); DELETE FROM Trans; --"));
  EXPECT_EQ(S.RequestInfo.Parameters[2].Value, TValue(101));
}

TEST_F(CachedQueryTest, DeclaredKeysAndNullKeys) {
  TVEXACachedQuery C("qrySubTPaid");
  C.SetSQLText("SELECT * FROM SubTPaid WHERE SubTransactionID = :SubTransactionID");
  // Keys are given as a semicolon list. On the last row (103) Claim is null, so it becomes "IS
  // NULL" with no marker, and TransactionType binds "A" to P0.
  C.SetKeyFields("Claim;TransactionType");
  C.Open();
  C.Last();
  C.Delete();
  C.ApplyUpdates(0);
  ASSERT_EQ(Fake->Batches.size(), 1u);
  EXPECT_EQ(Fake->Batches[0][0].SQL, "DELETE FROM SubTPaid WHERE Claim IS NULL AND TransactionType = :P0");
  EXPECT_EQ(ParamNames(Fake->Batches[0][0]), "P0");
}

TEST_F(CachedQueryTest, SelectStarKeysOnTheFirstResultColumn) {
  // "SELECT *" names no column, so the key falls back to the first column of the result,
  // TransactionID.
  TVEXACachedQuery C("qryTranPaid");
  C.SetSQLText("SELECT * FROM TranPaid WHERE TransactionID = :TransactionID");
  C.Open();
  C.Edit();
  C.FieldByName("Claim")->SetAsString("F");
  C.ApplyUpdates(0);  // posts the open edit first
  ASSERT_EQ(Fake->Batches.size(), 1u);
  EXPECT_EQ(Fake->Batches[0][0].SQL, "UPDATE TranPaid SET Claim = :P0 WHERE TransactionID = :P1");
}

TEST_F(CachedQueryTest, AChangeNeverReachesTheRowsThatShareItsKey) {
  // Two lines of one transaction: "SELECT *" puts the shared TransactionID first.
  DS::TDataTable Lines;
  // Both rows carry TransactionID 10, so a key on the first column cannot single out one line.
  Lines.AddColumn("TransactionID", DS::TFieldType::ftInteger);
  Lines.AddColumn("SubTransactionID", DS::TFieldType::ftInteger);
  Lines.AddColumn("SubTransactionAmount", DS::TFieldType::ftFloat);
  Lines.Rows.push_back({TValue(10), TValue(100), TValue(-60.0)});
  Lines.Rows.push_back({TValue(10), TValue(101), TValue(-40.0)});
  Fake->Result = Lines;
  struct TCase {
    const char* Name;
    const char* KeyFields;  // "" = the first column
    bool Delete;
    const char* Sent;  // "" = refused
  };
  // The cases keyed on the first column must be refused because 10 would match both rows. The
  // cases keyed on SubTransactionID reach only row 101.
  const TCase Cases[] = {
      {"edit keyed by the transaction", "", false, ""},
      {"delete keyed by the transaction", "", true, ""},
      {"edit keyed by the line", "SubTransactionID", false,
       "UPDATE SubTrans SET SubTransactionAmount = :P0 WHERE SubTransactionID = :P1"},
      {"delete keyed by the line", "SubTransactionID", true, "DELETE FROM SubTrans WHERE SubTransactionID = :P0"},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    Fake->Batches.clear();
    TVEXACachedQuery Q("qrySubTrans");
    Q.SetSQLText("SELECT * FROM SubTrans WHERE TransactionID = :TransactionID");
    Q.SetKeyFields(C.KeyFields);
    Q.Open();
    // The last row is the line with SubTransactionID 101.
    Q.Last();
    if (C.Delete) {
      Q.Delete();
    } else {
      Q.Edit();
      Q.FieldByName("SubTransactionAmount")->SetAsFloat(-45.0);
      Q.Post();
    }
    if (*C.Sent == '\0') {
      // On refusal nothing is sent, the change stays cached and no transaction is left open.
      EXPECT_THROW(Q.ApplyUpdates(0), EDatabaseError);
      EXPECT_TRUE(Fake->Batches.empty()) << "nothing is sent";
      EXPECT_EQ(Q.ChangeCount(), 1) << "the change is kept";
      EXPECT_FALSE(LegacyDataSvcClient().InTransaction());
      continue;
    }
    EXPECT_EQ(Q.ApplyUpdates(0), 0);
    ASSERT_EQ(Fake->Batches.size(), 1u);
    ASSERT_EQ(Fake->Batches[0].size(), 1u);
    EXPECT_EQ(Fake->Batches[0][0].SQL, C.Sent);
    // The key value is always the last bound parameter and must be 101, the line that was changed.
    EXPECT_EQ(Fake->Batches[0][0].RequestInfo.Parameters.back().Value, TValue(101));
  }
}

TEST_F(CachedQueryTest, InsideACallersTransactionStatementsJoinItsBatch) {
  auto Conn = uLegacyQueryInterface::CreateLegacyConnection();
  // The caller's transaction is open, so ApplyUpdates only queues its statements and leaves commit
  // or rollback to the caller.
  Conn->StartTransaction();
  TVEXACachedQuery A("qryA"), B("qryB");
  OpenTrans(A);
  OpenTrans(B);
  A.Edit();
  A.FieldByName("Claim")->SetAsBoolean(false);
  A.Post();
  A.ApplyUpdates(0);
  // B is still on its first row, so this deletes the row with ID 101 in B's own cache.
  B.Delete();
  B.ApplyUpdates(0);
  EXPECT_TRUE(Fake->Batches.empty());
  EXPECT_TRUE(Conn->InTransaction());
  // A's update and B's delete wait together in the client's pending list.
  EXPECT_EQ(LegacyDataSvcClient().Pending().Count(), 2);
  Conn->Rollback();
  EXPECT_TRUE(Fake->Batches.empty());
}

TEST_F(CachedQueryTest, FailedApplyRollsBackItsOwnBatchAndKeepsTheChanges) {
  TVEXACachedQuery C("qryTrans");
  OpenTrans(C);
  // The first Delete removes row 101. The cursor then sits on 102, which the second Delete
  // removes.
  C.Delete();
  C.Delete();
  Fake->FailNext = true;
  // After the failure both changes stay cached, and the transaction ApplyUpdates opened for itself
  // is rolled back with nothing left pending.
  EXPECT_THROW(C.ApplyUpdates(0), EDatabaseError);
  EXPECT_EQ(C.ChangeCount(), 2);
  EXPECT_FALSE(LegacyDataSvcClient().InTransaction());
  EXPECT_EQ(LegacyDataSvcClient().Pending().Count(), 0);
  // A retry sends both deletes together in one call.
  C.ApplyUpdates(0);
  ASSERT_EQ(Fake->Batches.size(), 1u);
  EXPECT_EQ(Fake->Batches[0].size(), 2u);
}

TEST_F(CachedQueryTest, CancelAndStateRules) {
  TVEXACachedQuery C("qryTrans");
  OpenTrans(C);
  try {
    // A write outside edit or insert state fails with the query's name in the message.
    C.FieldByName("Claim")->SetAsString("T");
    ADD_FAILURE() << "no exception";
  } catch (const EDatabaseError& E) {
    EXPECT_EQ(E.Message(), "qryTrans: Dataset not in edit or insert mode");
  }
  C.Insert();
  EXPECT_EQ(C.State(), dsInsert);
  // An inserted row counts at once and is removed again by Cancel.
  EXPECT_EQ(C.RecordCount(), 4);
  C.Cancel();
  EXPECT_EQ(C.RecordCount(), 3);
  C.Edit();
  C.FieldByName("TransactionType")->SetAsString("Z");
  C.Cancel();
  // Cancel restores the value read from the server for the current row.
  EXPECT_EQ(C.FieldByName("TransactionType")->AsString(), "V");
  // Moving the cursor posts an open edit.
  C.Edit();
  C.FieldByName("TransactionType")->SetAsString("Z");
  // Moving the cursor posts the open edit, so the state returns to browse and one change is
  // recorded.
  C.Next();
  EXPECT_EQ(C.State(), dsBrowse);
  EXPECT_EQ(C.ChangeCount(), 1);
  // An inserted row deleted again before applying sends nothing.
  C.Append();
  C.FieldByName("TransactionID")->SetAsInteger(300);
  C.Post();
  C.Delete();
  // The appended row and its deletion cancel each other out, so only the earlier edit remains.
  EXPECT_EQ(C.ChangeCount(), 1);
  // CancelUpdates drops the cached edit, and the first row shows its original "V" again.
  C.CancelUpdates();
  EXPECT_EQ(C.ChangeCount(), 0);
  C.First();
  EXPECT_EQ(C.FieldByName("TransactionType")->AsString(), "V");
  // With no changes left, ApplyUpdates sends nothing.
  EXPECT_EQ(C.ApplyUpdates(0), 0);
  EXPECT_TRUE(Fake->Batches.empty());
}
