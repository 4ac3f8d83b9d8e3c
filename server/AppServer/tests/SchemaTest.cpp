/*
 * Tests the built-in schema description and how it shows on live databases. The pure tests look up
 * tables and columns with FindTable and FindColumn, and feed broken text to ParseTableDescription.
 * The Schema and Reliability suites run once per backend. They open a database through
 * TServerHarness or TScratchDatabase and issue SQL through ExecuteLegacy on a connection taken
 * from Acquire. The reliability test forks a server process, kills it inside a transaction, and
 * reads the table back over a fresh connection.
 */
#include "TestServer.h"

#include "server/AppServer/Database/ZorServer.Schema.h"
#include "server/VEXA.DataStream.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

using namespace ZorServerTest;
using namespace ZorServer::Schema;
using VEXA::DataStream::TFieldType;
using VEXA::ServiceValue::TValue;

namespace {

class Schema : public ::testing::TestWithParam<TBackend> {};

// The cast to unsigned char keeps bytes above 127 from reaching toupper as negative values, which
// the standard leaves undefined.
std::string Upper(std::string S) {
  for (char& C : S) C = static_cast<char>(std::toupper(static_cast<unsigned char>(C)));
  return S;
}
std::string Lower(std::string S) {
  for (char& C : S) C = static_cast<char>(std::tolower(static_cast<unsigned char>(C)));
  return S;
}

}  // namespace

// Each TEST_P of this suite runs for SQLite and for PostgreSQL, and BackendName supplies the
// test-name suffix.
INSTANTIATE_TEST_SUITE_P(Backends, Schema, ::testing::Values(TBackend::SQLite, TBackend::PostgreSQL),
                         [](const auto& I) { return BackendName(I.param); });

TEST(SchemaDescription, NamesTheTablesAndTypesTheLibraryUses) {
  // Finding the table named Patients through a lower-case name shows that FindTable ignores case,
  // and FindColumn does the same with CHARTNUMBER.
  const TTableDef* P = FindTable("patients");
  ASSERT_NE(P, nullptr);
  EXPECT_EQ(P->Name, "Patients");
  EXPECT_EQ(P->SelectedBy, "PatientID");
  ASSERT_NE(P->FindColumn("CHARTNUMBER"), nullptr);
  EXPECT_EQ(P->FindColumn("ChartNumber")->Type, TColumnType::ctString);
  EXPECT_EQ(P->FindColumn("ChartNumber")->Size, 10);
  EXPECT_EQ(FindTable("Users")->FindColumn("UserPassword")->Type, TColumnType::ctBlob);
  EXPECT_EQ(FindTable("Payments")->FindColumn("PaymentComments")->Type, TColumnType::ctMemo);
  EXPECT_TRUE(IsDateTimeColumn("appointmentdate"));
  EXPECT_FALSE(IsDateTimeColumn("PatientID"));
  for (const char* T : {"Trans", "PatInsLi", "ApptS2R", "Office", "DBCONFIG", "PATALERTSHOW", "ProcBtch", "GrpCnfig",
                        "CHDRUGS", "EMPLOYERS", "TreatmntNotes", "EDIProfileDetails"})
    EXPECT_NE(FindTable(T), nullptr) << T;
  // This is a floor rather than an exact count, so adding tables keeps the test passing.
  EXPECT_GE(PracticeTables().size(), 108u);

  // The activity log the client writes when "EnableLogging" is on.
  const TTableDef* Log = FindTable("ACTLOG");
  ASSERT_NE(Log, nullptr);
  struct TCase {
    const char* Name;
    TColumnType Type;
    int Size;
  };
  const TCase Columns[] = {{"LogDate", TColumnType::ctDateTime, 0},  {"UserID", TColumnType::ctInteger, 0},
                           {"UserName", TColumnType::ctString, 20},  {"LogAction", TColumnType::ctString, 50},
                           {"LogDetails", TColumnType::ctMemo, 0},   {"PatientID", TColumnType::ctInteger, 0}};
  // Columns are compared by position, so the order of the ACTLOG description is part of the test.
  // Size is compared only for string columns; the 0 in the other rows is never read.
  ASSERT_EQ(Log->Columns.size(), std::size(Columns));
  for (std::size_t I = 0; I < std::size(Columns); ++I) {
    SCOPED_TRACE(Columns[I].Name);
    EXPECT_EQ(Log->Columns[I].Name, Columns[I].Name);
    EXPECT_EQ(Log->Columns[I].Type, Columns[I].Type);
    if (Columns[I].Type == TColumnType::ctString) {
      EXPECT_EQ(Log->Columns[I].Size, Columns[I].Size);
    }
  }
}

TEST(SchemaDescription, MalformedDescriptionsNameTheLine) {
  struct TCase {
    const char* Text;
    const char* Message;
  } Cases[] = {
      {"T [A]: A Integer\nU A Integer", "Table description line 2: expected \"Name [Key]: columns\""},
      {"T []: A Number", "Table description line 1: unknown type"},
      {"T []: A", "Table description line 1: column without a type"},
      {"T []: A String(0)", "Table description line 1: bad string size"},
      {"T []: A Integer, a Float", "Table description line 1: column listed twice"},
      {"T [B]: A Integer", "Table description line 1: key column is not a column of the table"},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Text);
    try {
      ParseTableDescription(C.Text);
      // This is reached only when parsing succeeds. An exception of any other type escapes the
      // catch and fails the test as well.
      ADD_FAILURE() << "accepted";
    } catch (const SysUtils::EConvertError& E) {
      EXPECT_EQ(E.Message(), C.Message);
    }
  }
}

// Column names are sent in lower case and table names in upper case, so both backends must resolve
// names regardless of case. WHERE 1 = 0 returns no rows but still reports the result columns,
// whose names must come back in upper case and whose types must match the schema.
TEST_P(Schema, EveryTableAndColumnExistsWhateverTheCaseOfItsName) {
  TServerHarness H(GetParam());
  ZOR_REQUIRE_BACKEND(H);
  auto L = H.Db->Acquire();
  for (const TTableDef& T : PracticeTables()) {
    SCOPED_TRACE(T.Name);
    std::string Cols;
    // For the columns PatientID and ChartNumber this builds "patientid, chartnumber".
    for (const auto& C : T.Columns) Cols += (Cols.empty() ? "" : ", ") + Lower(C.Name);
    auto R = H.Db->ExecuteLegacy(*L, "SELECT " + Cols + " FROM " + Upper(T.Name) + " WHERE 1 = 0", {});
    ASSERT_EQ(R.Table.Columns.size(), T.Columns.size());
    for (std::size_t I = 0; I < T.Columns.size(); ++I) {
      EXPECT_EQ(R.Table.Columns[I].Name, Upper(T.Columns[I].Name));
      // Want starts as ftUnknown, so a column type the switch does not cover fails the comparison.
      TFieldType Want = TFieldType::ftUnknown;
      switch (T.Columns[I].Type) {
        case TColumnType::ctInteger: Want = TFieldType::ftInteger; break;
        case TColumnType::ctFloat: Want = TFieldType::ftFloat; break;
        case TColumnType::ctDateTime: Want = TFieldType::ftDateTime; break;
        case TColumnType::ctString: Want = TFieldType::ftString; break;
        case TColumnType::ctMemo: Want = TFieldType::ftMemo; break;
        case TColumnType::ctBlob: Want = TFieldType::ftBlob; break;
      }
      EXPECT_EQ(R.Table.Columns[I].DataType, Want) << T.Columns[I].Name;
    }
  }
}

// Text that looks numeric must survive in text columns: the leading zeros of "00123" and
// "001020003" stay, and "1e5" is not read as 100000.
TEST_P(Schema, TextColumnsKeepTextAndBlobsKeepBytes) {
  TServerHarness H(GetParam());
  ZOR_REQUIRE_BACKEND(H);
  auto L = H.Db->Acquire();
  // The explicit length of 8 keeps the leading zero byte. Without it, the constructor would stop
  // at that byte and store an empty string.
  const std::string Binary("\x00\x01\xFF\xFE zor", 8);
  H.Db->ExecuteLegacy(*L,
                      "INSERT INTO Patients (PatientID, ChartNumber, SocialSecurity, LastName) VALUES (1, :C, :S, :N)",
                      {{"C", "00123"}, {"S", "001020003"}, {"N", "1e5"}});
  H.Db->ExecuteLegacy(*L, "INSERT INTO PATCARDS (PatientID, PatCardID, PatCardFront) VALUES (1, 'A', :B)",
                      {{"B", TValue::Bytes(Binary)}});
  auto R = H.Db->ExecuteLegacy(*L, "SELECT ChartNumber, SocialSecurity, LastName FROM Patients", {});
  EXPECT_EQ(R.Table.Rows.at(0)[0], TValue("00123"));
  EXPECT_EQ(R.Table.Rows.at(0)[1], TValue("001020003"));
  EXPECT_EQ(R.Table.Rows.at(0)[2], TValue("1e5"));
  auto B = H.Db->ExecuteLegacy(*L, "SELECT PatCardFront FROM PatCards WHERE PatientID = 1", {});
  EXPECT_EQ(B.Table.Rows.at(0)[0], TValue::Bytes(Binary));
}

TEST(SchemaDemo, TheDemoPracticeIsCoherent) {
  TServerHarness H(TBackend::SQLite, /*Demo=*/true);
  auto L = H.Db->Acquire();
  // Scalar returns the first column of the first row as an integer, and at(0) throws if the query
  // returns no rows.
  auto Scalar = [&](const char* Sql) { return H.Db->ExecuteLegacy(*L, Sql, {}).Table.Rows.at(0)[0].AsInteger(); };
  EXPECT_EQ(Scalar("SELECT COUNT(*) FROM Patients"), 50);
  EXPECT_GE(Scalar("SELECT COUNT(*) FROM Patients WHERE ResponsiblePatientID <> 0"), 10) << "families";
  EXPECT_EQ(Scalar("SELECT COUNT(*) FROM Patients P WHERE ResponsiblePatientID <> 0 AND NOT EXISTS (SELECT 1 FROM "
                   "Patients G WHERE G.PatientID = P.ResponsiblePatientID AND G.ResponsiblePatientID = 0)"),
            0)
      << "every dependant's guarantor is a guarantor";
  // Each patient's MailingAddressID must name a PatAddr row that belongs to that same patient.
  EXPECT_EQ(Scalar("SELECT COUNT(*) FROM Patients P WHERE NOT EXISTS (SELECT 1 FROM PatAddr A WHERE A.PatientAddressID = "
                   "P.MailingAddressID AND A.PatientID = P.PatientID)"),
            0);
  // Each MainPhoneID must name an existing PatFone row; unlike the address check, the owning
  // patient is not compared.
  EXPECT_EQ(Scalar("SELECT COUNT(*) FROM Patients P WHERE NOT EXISTS (SELECT 1 FROM PatFone F WHERE "
                   "F.PatientPhoneNumberID = P.MainPhoneID)"),
            0);
  EXPECT_GE(Scalar("SELECT COUNT(*) FROM PatInsLi WHERE OrderID = 2"), 1) << "secondary coverage";
  EXPECT_GE(Scalar("SELECT COUNT(*) FROM PatInsHi WHERE EndDate IS NOT NULL"), 1) << "ended coverage periods";
  EXPECT_EQ(Scalar("SELECT COUNT(*) FROM PatInsLi L WHERE NOT EXISTS (SELECT 1 FROM PatIns I WHERE I.PatientInsuranceID "
                   "= L.PatientInsuranceID)"),
            0);
  // A week around 2024-06-13 (Thursday): appointments on the weekdays from Monday the 10th to Friday the 14th.
  EXPECT_EQ(Scalar("SELECT COUNT(DISTINCT AppointmentDate) FROM Appt"), 5);
  // The bounds are month/day/year literals compared with a date-time column, the form the dialect
  // translator turns into ISO timestamps. The range up to 16 June also covers the weekend after
  // the week.
  EXPECT_EQ(Scalar("SELECT COUNT(*) FROM Appt WHERE AppointmentDate < '06/10/2024' OR AppointmentDate > '06/16/2024'"), 0);
  EXPECT_GT(Scalar("SELECT COUNT(*) FROM Appt WHERE AppointmentDate > '06/13/2024' AND AppointmentStatus = 'S'"), 0);
  EXPECT_EQ(Scalar("SELECT COUNT(*) FROM Trans T WHERE TransactionType = 'V' AND NOT EXISTS (SELECT 1 FROM Treatmnt R "
                   "WHERE R.VisitID = T.DetailID)"),
            0)
      << "every visit has treatments";
  EXPECT_GT(Scalar("SELECT COUNT(*) FROM Trans WHERE TransactionType = 'P'"), 0);
  EXPECT_GT(Scalar("SELECT COUNT(*) FROM Trans WHERE TransactionType = 'A'"), 0);
  // Transactions of type 'P' point through DetailID at a Payments row, just as visits point at
  // Treatmnt rows through VisitID.
  EXPECT_EQ(Scalar("SELECT COUNT(*) FROM Trans P WHERE P.TransactionType = 'P' AND NOT EXISTS (SELECT 1 FROM Payments Y "
                   "WHERE Y.PaymentID = P.DetailID)"),
            0);
  // Deterministic: a second database built for the same day holds the same rows.
  TServerHarness Again(TBackend::SQLite, true);
  auto L2 = Again.Db->Acquire();
  const char* Sql = "SELECT * FROM Appt ORDER BY AppointmentID";
  // Whole result tables are compared, so every column of every appointment must be equal, not just
  // the row count.
  EXPECT_EQ(H.Db->ExecuteLegacy(*L, Sql, {}).Table, Again.Db->ExecuteLegacy(*L2, Sql, {}).Table);
}

// A server killed in the middle of a batch keeps what was committed and nothing of the batch.
class Reliability : public ::testing::TestWithParam<TBackend> {};
INSTANTIATE_TEST_SUITE_P(Backends, Reliability, ::testing::Values(TBackend::SQLite, TBackend::PostgreSQL),
                         [](const auto& I) { return BackendName(I.param); });

// The parent waits on a pipe until the child has run its first batch. It then kills the child with
// SIGKILL during the second batch, and checks over a fresh connection that only the first batch's
// rows remain.
TEST_P(Reliability, KillingTheServerMidBatchCommitsNothingPartial) {
  TScratchDatabase Scratch(GetParam());
  ZOR_REQUIRE_BACKEND(Scratch);
  std::string ServerConnectionString = Scratch.ConnectionString();
  {
    auto Db = ZorServer::Database::TDatabase::Open(Scratch.ConnectionString());
    ZorServer::Setup::TInitOptions O;
    O.AdminPassword = kTestPassword;
    O.HashCost = ZorServer::Passwords::THashCost::hcMinimum;
    auto Made = ZorServer::Setup::InitDatabase(*Db, O);
    // When InitDatabase created a server role, the child connects as that role; otherwise it uses
    // the scratch database's own connection string.
    if (!Made.ServerRole.empty()) ServerConnectionString = Scratch.RoleConnectionString(Made.ServerRole);
  }
  int Ready[2];
  ASSERT_EQ(pipe(Ready), 0);
  // The child leaves only through _exit, so neither the test framework's teardown nor atexit
  // handlers run in the forked copy.
  pid_t Child = fork();
  ASSERT_GE(Child, 0);
  if (Child == 0) {
    // The server process: commit one batch, report, then run a long batch until killed.
    try {
      auto Db = std::shared_ptr<ZorServer::Database::TDatabase>(ZorServer::Database::TDatabase::Open(ServerConnectionString));
      ZorServer::AppServer::TAppServer Server(Db);
      VEXA::RemoteService::TServiceConnection C(std::make_unique<VEXA::RemoteService::TInProcessChannel>(Server));
      // Exit codes 2, 3 and 4 mark a failed login, a failed pipe write and any exception. Any exit
      // at all fails the parent's WIFSIGNALED check.
      if (!C.Login("admin", kTestPassword)) _exit(2);
      auto Insert = [](int Id) {
        return LegacySQL("INSERT INTO Adjstmnt (AdjustmentID, AdjustmentDescription) VALUES (:ID, 'x')", {{"ID", Id}});
      };
      C.Invoke(VEXA::RemoteService::TServiceCall("ZorSvrCore", "LegacyDataSvc", "LegacyExecSQL")
                   .Param("SQLArray", TValue::Array({Insert(1), Insert(2), Insert(3)})));
      // Two inserts, then a statement that runs for many seconds: the kill lands inside the transaction.
      std::vector<TValue> Batch = {Insert(1000), Insert(1001),
                                   LegacySQL("WITH RECURSIVE C(X) AS (SELECT 1 UNION ALL SELECT X + 1 FROM C WHERE X < "
                                             "1000000000) SELECT COUNT(*) FROM C"),
                                   Insert(1002)};
      // The byte is written only after the first Invoke has returned, and the second Invoke starts
      // right after it.
      if (write(Ready[1], "k", 1) != 1) _exit(3);
      C.Invoke(VEXA::RemoteService::TServiceCall("ZorSvrCore", "LegacyDataSvc", "LegacyExecSQL")
                   .Param("SQLArray", TValue::Array(std::move(Batch))));
    } catch (...) {
      _exit(4);
    }
    _exit(0);
  }
  // Closing the parent's write end makes read return 0, rather than block, if the child exits
  // without writing.
  close(Ready[1]);
  char B;
  ASSERT_EQ(read(Ready[0], &B, 1), 1);
  // Half a second is meant to cover the two inserts and land inside the recursive count to a
  // billion. The WIFSIGNALED check reports the run where it does not.
  usleep(500 * 1000);  // inside the long statement of the batch
  kill(Child, SIGKILL);
  int Status = 0;
  waitpid(Child, &Status, 0);
  close(Ready[0]);
  EXPECT_TRUE(WIFSIGNALED(Status)) << "the batch finished before the kill; make it longer";

  auto Db = ZorServer::Database::TDatabase::Open(Scratch.ConnectionString());
  auto L = Db->Acquire();
  auto R = Db->ExecuteLegacy(*L, "SELECT COUNT(*), MAX(AdjustmentID) FROM Adjstmnt", {});
  // A count of 3 with a maximum ID of 3 means rows 1 to 3 survive, while 1000 and 1001, inserted
  // before the kill, were not kept.
  EXPECT_EQ(R.Table.Rows.at(0)[0].AsInteger(), 3) << "the committed batch stays, the killed one leaves nothing";
  EXPECT_EQ(R.Table.Rows.at(0)[1].AsInteger(), 3);
}
