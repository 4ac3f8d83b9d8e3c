/*
 * Drives the application server end to end through TServerHarness, mostly once for each backend
 * through the AppServer parameterised suite, with ZOR_REQUIRE_BACKEND checked right after each
 * harness is built. Calls go through the harness's logged-in client, through extra clients, or
 * straight to Dispatch as encoded or hand-written bodies, and faults are compared by class name
 * through FaultClassOf. Results are read back through the services with Select or straight from
 * the database with Stored. The tests cover session life, login and logging, the legacy data and
 * configuration services, request parsing, concurrent use and the HTTP transport.
 */
#include "TestServer.h"

#include "server/AppServer/ZorServer.HTTPServer.h"
#include "server/AppServer/ZorServer.Passwords.h"
#include "server/VEXA.DataStream.h"

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <spdlog/sinks/ostream_sink.h>
#include <spdlog/spdlog.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <set>
#include <sstream>
#include <thread>

using namespace ZorServerTest;
using VEXA::RemoteService::ERemoteServiceFault;
using VEXA::RemoteService::TServiceCall;
using VEXA::ServiceValue::TValue;

namespace {

class AppServer : public ::testing::TestWithParam<TBackend> {};

// Returns the class name of the SysUtils::Exception that F raises, or "(no fault)"; other
// exception types leave the test. When Message is given, the fault's message is copied into it.
std::string FaultClassOf(const std::function<void()>& F, std::string* Message = nullptr) {
  try {
    F();
  } catch (const SysUtils::Exception& E) {
    if (Message) *Message = E.Message();
    return E.ClassName();
  }
  return "(no fault)";
}

// Runs Sql through the GetLegacyData service as the harness's logged-in client and decodes the
// data stream it returns.
VEXA::DataStream::TDataTable Select(TServerHarness& H, const std::string& Sql,
                                    std::vector<VEXA::ServiceValue::TNamedValue> Params = {}) {
  auto R = H.Call("LegacyDataSvc", "GetLegacyData", {{"LegacySQL", LegacySQL(Sql, std::move(Params))}});
  return VEXA::DataStream::DecodeDataStream(R.Result().RawText());
}

// What the server's own tables hold, read past the services (users' statements do not reach them).
VEXA::DataStream::TDataTable Stored(TServerHarness& H, const std::string& Sql) {
  // Goes straight to the harness's database, with no session and no service in between.
  auto L = H.Db->Acquire();
  return H.Db->ExecuteLegacy(*L, Sql, {}).Table;
}

}  // namespace

// Names each instance after its backend, so a failure shows which backend ran.
INSTANTIATE_TEST_SUITE_P(Backends, AppServer, ::testing::Values(TBackend::SQLite, TBackend::PostgreSQL),
                         [](const auto& I) { return BackendName(I.param); });

TEST_P(AppServer, EveryCallButLoginNeedsALiveSession) {
  // Every instance builds its own harness, so the backends share no state.
  TServerHarness H(GetParam());
  ZOR_REQUIRE_BACKEND(H);
  auto Anonymous = H.NewClient();
  struct TCase {
    const char* Name;
    std::string Session;
  } Cases[] = {{"no session", ""},
               {"forged session", std::string(64, 'a')},
               {"session of another shape", "x"},
               {"own session with one digit changed", [&] {
                  std::string S = H.Client->SessionID();
                  // Character 10 flips between '0' and '1', and any other character becomes '0',
                  // so the copy always differs from the real id.
                  S[10] = S[10] == '0' ? '1' : '0';
                  return S;
                }()}};
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Name);
    Anonymous->SetSessionID(C.Session);
    std::string Msg;
    // A plain service call and a data query must both fail with the same class and message.
    EXPECT_EQ(FaultClassOf([&] { Anonymous->Invoke(TServiceCall("ZorSvrCore", "LegacySvc", "NextAutonumberID")
                                                       .Param("FieldName", "PatientID")
                                                       .Param("TableName", "Patients")); },
                           &Msg),
              "EInvalidSession");
    EXPECT_EQ(Msg, "The session is unknown or has expired: please log in again");
    EXPECT_EQ(FaultClassOf([&] {
                Anonymous->Invoke(TServiceCall("ZorSvrCore", "LegacyDataSvc", "GetLegacyData")
                                      .Param("LegacySQL", LegacySQL("SELECT * FROM Users")));
              }),
              "EInvalidSession");
  }
  // Logout ends the session for good.
  EXPECT_NO_THROW(H.Call("LegacySvc", "ReadConfig", {{"ConfigName", "Application"}, {"LookupID", 0}}));
  // The harness client logs out; the id it is given next is not a live session, and its call must
  // be refused.
  H.Client->Logout();
  H.Client->SetSessionID(Anonymous->SessionID().empty() ? std::string(64, 'b') : Anonymous->SessionID());
  EXPECT_EQ(FaultClassOf([&] { H.Call("LegacySvc", "ReadConfig", {{"ConfigName", "A"}, {"LookupID", 0}}); }),
            "EInvalidSession");
}

TEST(AppServerSessions, IdleSessionsExpire) {
  ZorServer::AppServer::TAppServerOptions O;
  // A 60 s idle timeout, with a frozen clock that the test moves forward by hand.
  O.SessionIdleTimeout = std::chrono::seconds(60);
  TServerHarness H(TBackend::SQLite, false, O);
  auto Now = ZorServer::Sessions::TClock::now();
  // The lambda captures Now by reference, so each later += moves the list's clock.
  H.Server->SessionList().SetClock([&] { return Now; });
  ASSERT_TRUE(H.Client->Login("admin", kTestPassword));
  Now += std::chrono::seconds(50);
  EXPECT_NO_THROW(H.Call("LegacySvc", "ReadConfig", {{"ConfigName", "A"}, {"LookupID", 0}}));
  Now += std::chrono::seconds(50);  // 50 s after the last call: still alive
  EXPECT_NO_THROW(H.Call("LegacySvc", "ReadConfig", {{"ConfigName", "A"}, {"LookupID", 0}}));
  // Now is 61 s after the last call, one second past the timeout, so the next call is refused.
  Now += std::chrono::seconds(61);
  EXPECT_EQ(FaultClassOf([&] { H.Call("LegacySvc", "ReadConfig", {{"ConfigName", "A"}, {"LookupID", 0}}); }),
            "EInvalidSession");
  // Logging in again gives a new, different session.
  std::string Old = H.Client->SessionID();
  ASSERT_TRUE(H.Client->Login("admin", kTestPassword));
  EXPECT_NE(H.Client->SessionID(), Old);
  // The new id is 32 random bytes written as 64 hex digits.
  EXPECT_EQ(H.Client->SessionID().size(), 64u);
}

TEST_P(AppServer, LoginRefusesWrongCredentialsAlikeAndNeverShowsThePassword) {
  TServerHarness H(GetParam());
  ZOR_REQUIRE_BACKEND(H);
  std::ostringstream Log;
  // All log output, trace level included, goes to Log through a capture logger set as the default
  // for this test.
  auto Logger = std::make_shared<spdlog::logger>("capture", std::make_shared<spdlog::sinks::ostream_sink_mt>(Log));
  Logger->set_level(spdlog::level::trace);
  auto Previous = spdlog::default_logger();
  spdlog::set_default_logger(Logger);

  const std::string Secret = "Wr0ng-Pa55word-Sentinel";
  std::vector<std::string> Answers;
  for (const auto& [User, Password] : std::vector<std::pair<std::string, std::string>>{
           {"admin", Secret}, {"nobody", Secret}, {"ADMIN", Secret + "x"}, {"admin", ""}}) {
    TServiceCall C("ZorSvrCore", "LoginSvc", "Login");
    C.Param("UserName", User).Param("Password", Password).Param("ConnectionName", "DBMain").Param("ComputerName", "ws1")
        .Param("BandwidthType", 0).Param("LocationID", 1).Param("Version", "1.0.0.1").Param("AppID", "zor");
    // Dispatch returns the encoded answer, so the secret is searched in exactly what a client
    // would receive.
    std::string Answer = H.Server->Dispatch(VEXA::RemoteService::EncodeRequest(C));
    EXPECT_EQ(Answer.find(Secret), std::string::npos);
    auto R = VEXA::RemoteService::DecodeResponse(Answer);
    EXPECT_FALSE(R.Result().AsBoolean()) << User;
    // A refused login must carry no session id.
    EXPECT_FALSE(R.Has("SessionID"));
    Answers.push_back(Answer);
  }
  // The same answer for an unknown user and a wrong password: no hint which was wrong.
  EXPECT_EQ(Answers[0], Answers[1]);
  // User names compare without case; the right password is accepted.
  auto Other = H.NewClient();
  EXPECT_TRUE(Other->Login("ADMIN", kTestPassword));
  // A fault raised while the password is in the request never carries it.
  TServiceCall Bad("ZorSvrCore", "LoginSvc", "Login");
  // An array where a name is expected makes the request fail while the password is among its
  // parameters.
  Bad.Param("UserName", TValue::Array({})).Param("Password", Secret);
  EXPECT_EQ(H.Server->Dispatch(VEXA::RemoteService::EncodeRequest(Bad)).find(Secret), std::string::npos);

  // The previous logger is restored before the captured text is read.
  spdlog::set_default_logger(Previous);
  EXPECT_EQ(Log.str().find(Secret), std::string::npos);
  EXPECT_EQ(Log.str().find(kTestPassword), std::string::npos);
  EXPECT_NE(Log.str().find("Failed login"), std::string::npos) << "the log should record refusals";

  // Passwords are stored as argon2id hashes, never as given.
  auto Users = Stored(H, "SELECT UserPassword FROM Users WHERE UserName = 'admin'");
  ASSERT_EQ(Users.Rows.size(), 1u);
  // rfind from position 0 checks that the stored text starts with the argon2id prefix.
  EXPECT_EQ(Users.Rows[0][0].RawText().rfind("$argon2id$", 0), 0u);
  // The stored hash must verify against the test password through the same function that the login
  // uses.
  EXPECT_TRUE(ZorServer::Passwords::VerifyPassword(Users.Rows[0][0].RawText(), kTestPassword));
}

TEST_P(AppServer, AutonumbersContinueAfterStoredRowsAndSurviveRestarts) {
  // The demo data supplies stored rows for the counters to continue after.
  TServerHarness H(GetParam(), /*Demo=*/true);
  ZOR_REQUIRE_BACKEND(H);
  auto Next = [&](const char* Field, const char* Table) {
    return H.Call("LegacySvc", "NextAutonumberID", {{"FieldName", Field}, {"TableName", Table}}).Result().AsInteger();
  };
  // The demo holds 50 patients: the next identifier follows the highest stored one.
  EXPECT_EQ(Next("PatientID", "Patients"), 51);
  // Each call draws a new number, so names in another case continue the same counter.
  EXPECT_EQ(Next("PATIENTID", "PATIENTS"), 52) << "names are case-insensitive";
  // SBTrack holds no rows here, so this counter starts at 1 and then gives 2.
  EXPECT_EQ(Next("SUPERBILLNUMBER", "SBTRACK"), 1);
  EXPECT_EQ(Next("SUPERBILLNUMBER", "SBTRACK"), 2);
  EXPECT_EQ(Next("NoSuchColumn", "NoSuchTable"), 1) << "counters that no table backs start at 1";
  // A new server object on the same database (a restart) continues the sequence.
  auto Restarted = std::make_unique<ZorServer::AppServer::TAppServer>(
      ZorServer::Database::TDatabase::Open(H.ServerConnectionString));
  H.Server = std::move(Restarted);
  H.Client = H.NewClient();
  ASSERT_TRUE(H.Client->Login("admin", kTestPassword));
  EXPECT_EQ(Next("PatientID", "Patients"), 53);
  // Names that are not plain identifiers, the empty one included, are refused in both positions.
  for (const char* Bad : {"PatientID; DROP TABLE Patients", "x'", ""}) {
    SCOPED_TRACE(Bad);
    EXPECT_EQ(FaultClassOf([&] { Next(Bad, "Patients"); }), "EServiceParameterError");
    EXPECT_EQ(FaultClassOf([&] { Next("PatientID", Bad); }), "EServiceParameterError");
  }
}

TEST_P(AppServer, ConfigurationIsStoredPerSectionAndLookupID) {
  TServerHarness H(GetParam());
  ZOR_REQUIRE_BACKEND(H);
  auto Read = [&](const char* Name, int Id) {
    return H.Call("LegacySvc", "ReadConfig", {{"ConfigName", Name}, {"LookupID", Id}}).Result().AsString();
  };
  // Nothing stored yet reads as an empty text.
  EXPECT_EQ(Read("Users", 1), "");
  H.Call("LegacySvc", "WriteConfig", {{"ConfigName", "Users"}, {"LookupID", 1}, {"Value", "SoundOn=T\r\nUseEnter=F"}});
  H.Call("LegacySvc", "WriteConfig", {{"ConfigName", "Groups"}, {"LookupID", 2}, {"Value", "SoundOn=F"}});
  EXPECT_EQ(Read("Users", 1), "SoundOn=T\r\nUseEnter=F");
  EXPECT_EQ(Read("GROUPS", 2), "SoundOn=F");
  // The same lookup id in two sections keeps two separate values.
  EXPECT_EQ(Read("Groups", 1), "") << "copies of one lookup id are kept apart per section";
  H.Call("LegacySvc", "WriteConfig", {{"ConfigName", "Users"}, {"LookupID", 1}, {"Value", "SoundOn=F"}});
  EXPECT_EQ(Read("Users", 1), "SoundOn=F");
  // Two rows remain: the Users/1 copy, rewritten in place, and the Groups/2 copy.
  EXPECT_EQ(Stored(H, "SELECT COUNT(*) FROM Prmssion").Rows[0][0].AsInteger(), 2) << "rewriting replaces the row";
}

namespace {

// A second user of the scratch database, in a group of its own; Type "A" makes an administrator.
void AddUser(TServerHarness& H, int UserID, const std::string& Name, int GroupID, const std::string& Type) {
  // The hash uses the minimum cost; UserInactive 'F' makes the new user active from the start.
  auto L = H.Db->Acquire();
  H.Db->ExecuteLegacy(
      *L,
      "INSERT INTO Users (UserID, UserName, FirstName, LastName, GroupID, UserType, UserInactive, "
      "UserPassword, DetailID, EmailSetID) VALUES (:UserID, :UserName, '', '', :GroupID, :UserType, "
      "'F', :P, 0, 0)",
      {{"UserID", UserID},
       {"UserName", Name},
       {"GroupID", GroupID},
       {"UserType", Type},
       {"P", TValue::Bytes(ZorServer::Passwords::HashPassword(kTestPassword,
                                                              ZorServer::Passwords::THashCost::hcMinimum))}});
}

}  // namespace

TEST_P(AppServer, ConfigurationOfOtherUsersAndGroupsIsRefused) {
  TServerHarness H(GetParam());
  ZOR_REQUIRE_BACKEND(H);
  // The administrator (user 1, group 1) stores a copy of every kind.
  auto Write = [&](VEXA::RemoteService::TServiceConnection& C, const char* Name, int Id,
                   const std::string& Value) {
    C.Invoke(TServiceCall("ZorSvrCore", "LegacySvc", "WriteConfig")
                 .Param("ConfigName", Name)
                 .Param("LookupID", Id)
                 .Param("Value", Value));
  };
  auto Read = [&](VEXA::RemoteService::TServiceConnection& C, const char* Name, int Id) {
    return C
        .Invoke(TServiceCall("ZorSvrCore", "LegacySvc", "ReadConfig")
                    .Param("ConfigName", Name)
                    .Param("LookupID", Id))
        .Result()
        .AsString();
  };
  // The administrator writes one value in each section that Carol is tested against below.
  Write(*H.Client, "Users", 1, "admin-secret");
  Write(*H.Client, "Groups", 1, "group-one");
  Write(*H.Client, "Groups", 2, "group-two");
  Write(*H.Client, "Permission", 1, "perm-one");
  Write(*H.Client, "Application", 0, "shared");

  // Carol is user 2 in group 2, of kind 'U'.
  AddUser(H, 2, "carol", 2, "U");
  auto Carol = H.NewClient();
  ASSERT_TRUE(Carol->Login("carol", kTestPassword));
  // Section names compare without case, as the lower-case "users" shows.
  Write(*Carol, "users", 2, "carol-own");
  EXPECT_EQ(Read(*Carol, "Users", 2), "carol-own");
  // Carol may read her own group's copy and the shared Application copy.
  EXPECT_EQ(Read(*Carol, "Groups", 2), "group-two");
  EXPECT_EQ(Read(*Carol, "Application", 0), "shared");

  struct TCase {
    const char* Name;
    int LookupID;
    bool Write;
    const char* Section;  // as the fault names it
  } Refused[] = {
      {"Users", 1, false, "USERS"},
      {"Users", 1, true, "USERS"},
      {"Users", 0, false, "USERS"},
      {"Users", 3, true, "USERS"},
      {"Groups", 1, false, "GROUPS"},
      {"Groups", 2, true, "GROUPS"},
      {"Permission", 1, false, "PERMISSION"},
      {"Permission", 2, true, "PERMISSION"},
      {"Application", 0, true, "APPLICATION"},
  };
  // Each case must raise EConfigAccessDenied with a message that names the section in capitals and
  // the lookup id.
  for (const auto& C : Refused) {
    SCOPED_TRACE(std::string(C.Name) + " " + std::to_string(C.LookupID) + (C.Write ? " write" : " read"));
    std::string Msg;
    EXPECT_EQ(FaultClassOf(
                  [&] {
                    // The conditional picks a write or a read; the read's result is cast to void
                    // so both branches have one type.
                    C.Write ? Write(*Carol, C.Name, C.LookupID, "overwritten")
                            : (void)Read(*Carol, C.Name, C.LookupID);
                  },
                  &Msg),
              "EConfigAccessDenied");
    EXPECT_EQ(Msg, fmt::format("Access denied to configuration section {} for lookup id {}.", C.Section,
                               C.LookupID));
    // The refusal must not echo any stored value.
    EXPECT_EQ(Msg.find("secret"), std::string::npos);
  }
  // Nothing of the refused writes was kept.
  EXPECT_EQ(Read(*H.Client, "Users", 1), "admin-secret");
  EXPECT_EQ(Read(*H.Client, "Groups", 2), "group-two");
  EXPECT_EQ(Read(*H.Client, "Application", 0), "shared");
  EXPECT_EQ(
      Stored(H, "SELECT COUNT(*) FROM Prmssion WHERE CONFIGVALUE = 'overwritten'").Rows[0][0].AsInteger(), 0);

  // Personal settings stay personal even towards an administrator.
  EXPECT_EQ(FaultClassOf([&] { Read(*H.Client, "Users", 2); }), "EConfigAccessDenied");

  // Rights follow the user's record at once: another group, then administrator, then inactive.
  {
    // Users is changed behind the services; the next call from Carol's open session must already
    // follow the change.
    auto L = H.Db->Acquire();
    H.Db->ExecuteLegacy(*L, "UPDATE Users SET GroupID = 1 WHERE UserID = 2", {});
  }
  // Moved to group 1, Carol now reads group 1's copy and loses group 2's.
  EXPECT_EQ(Read(*Carol, "Groups", 1), "group-one");
  EXPECT_EQ(FaultClassOf([&] { Read(*Carol, "Groups", 2); }), "EConfigAccessDenied");
  {
    auto L = H.Db->Acquire();
    H.Db->ExecuteLegacy(*L, "UPDATE Users SET UserType = 'A' WHERE UserID = 2", {});
  }
  // As kind 'A', Carol may write the shared Application section.
  EXPECT_NO_THROW(Write(*Carol, "Application", 0, "changed by carol"));
  EXPECT_EQ(Read(*H.Client, "Application", 0), "changed by carol");
  {
    auto L = H.Db->Acquire();
    H.Db->ExecuteLegacy(*L, "UPDATE Users SET UserInactive = 'T' WHERE UserID = 2", {});
  }
  // Once she is inactive, both her own copy and the shared one are refused while her session is
  // still open.
  EXPECT_EQ(FaultClassOf([&] { Read(*Carol, "Users", 2); }), "EConfigAccessDenied");
  EXPECT_EQ(FaultClassOf([&] { Read(*Carol, "Application", 0); }), "EConfigAccessDenied");
}

TEST_P(AppServer, SuperbillNumbersAreTrackedWithPatientAndUser) {
  TServerHarness H(GetParam());
  ZOR_REQUIRE_BACKEND(H);
  // The call passes only the number and the patient; the user and the date come from the server.
  H.Call("SuperbillSvc", "InsertSuperbillTrack", {{"SuperbillNumber", 17}, {"PatientID", 4}});
  auto T = Stored(H, "SELECT SuperbillNumber, PatientID, UserID, TrackDate FROM SBTrack");
  ASSERT_EQ(T.Rows.size(), 1u);
  EXPECT_EQ(T.Cell(0, "SUPERBILLNUMBER").AsInteger(), 17);
  EXPECT_EQ(T.Cell(0, "PatientID").AsInteger(), 4);
  // User 1 is the administrator logged in by the harness.
  EXPECT_EQ(T.Cell(0, "UserID").AsInteger(), 1);
  EXPECT_FALSE(T.Cell(0, "TrackDate").IsNull());
  // A number is recorded once.
  EXPECT_EQ(FaultClassOf([&] { H.Call("SuperbillSvc", "InsertSuperbillTrack", {{"SuperbillNumber", 17}, {"PatientID", 5}}); }),
            "EDatabaseError");
}

TEST_P(AppServer, ABatchIsAllOrNothingAndNamesTheFailedStatement) {
  TServerHarness H(GetParam());
  ZOR_REQUIRE_BACKEND(H);
  // Wraps each SQL text as one LegacySQL item of an SQLArray parameter.
  auto Batch = [](std::vector<std::string> Sqls) {
    std::vector<TValue> Items;
    for (auto& S : Sqls) Items.push_back(LegacySQL(S));
    return TValue::Array(std::move(Items));
  };
  auto Count = [&] { return Select(H, "SELECT COUNT(*) AS N FROM Adjstmnt").Rows[0][0].AsInteger(); };
  std::string Msg;
  EXPECT_EQ(FaultClassOf([&] {
              // Statement 3 of 4 names a missing table; the message counts from 1, and the two
              // statements before it must be undone.
              H.Call("LegacyDataSvc", "LegacyExecSQL",
                     {{"SQLArray", Batch({"INSERT INTO Adjstmnt (AdjustmentID, AdjustmentDescription) VALUES (1, 'a')",
                                          "UPDATE Adjstmnt SET AdjustmentDescription = 'b' WHERE AdjustmentID = 1",
                                          "INSERT INTO NoSuchTable (x) VALUES (1)",
                                          "INSERT INTO Adjstmnt (AdjustmentID, AdjustmentDescription) VALUES (2, 'c')"})}});
            },
                         &Msg),
            "ELegacyExecSQLError");
  EXPECT_EQ(Msg.rfind("LegacyExecSQL: statement 3 of 4 failed, nothing was saved: ", 0), 0u) << Msg;
  EXPECT_NE(Msg.find_first_of("nN"), std::string::npos);
  EXPECT_EQ(Count(), 0) << "the first two statements must have been rolled back";

  // Two inserts, each with its own parameter names, then an update that matches both rows.
  auto R = H.Call("LegacyDataSvc", "LegacyExecSQL",
                  {{"SQLArray", TValue::Array({LegacySQL("INSERT INTO Adjstmnt (AdjustmentID, AdjustmentDescription) "
                                                         "VALUES (:ID, :D)",
                                                         {{"ID", 1}, {"D", "one"}}),
                                               LegacySQL("INSERT INTO Adjstmnt (AdjustmentID, AdjustmentDescription) "
                                                         "VALUES (:P0, :P1)",
                                                         {{"P0", 2}, {"P1", "two"}}),
                                               LegacySQL("UPDATE Adjstmnt SET AdjustmentDescription = 'x' WHERE "
                                                         "AdjustmentID > 0")})}});
  // The result is 4: one row from each insert plus the two rows updated.
  EXPECT_EQ(R.Result().AsInteger(), 4);
  EXPECT_EQ(Count(), 2);

  // Statements run as they are read: one that cannot be read after one that ran undoes it too.
  const std::string Session = H.Client->SessionID();
  // A raw body whose second item has a number where the parameters are expected; the DELETE before
  // it must be undone, so the count stays at 2.
  std::string Answer = H.Server->Dispatch(
      R"({"library":"ZorSvrCore","interface":"LegacyDataSvc","method":"LegacyExecSQL","session":")" + Session +
      R"(","params":{"SQLArray":[{"SQL":"DELETE FROM Adjstmnt"},{"SQL":"SELECT 1","RequestInfo":{"Parameters":7}}]}})");
  EXPECT_EQ(FaultClassOf([&] { VEXA::RemoteService::DecodeResponse(Answer); }), "EServiceParameterError");
  EXPECT_EQ(Count(), 2);

  // Texts with escapes, and statements that alternate, each run with their own translation.
  std::vector<TValue> Mixed;
  // Ids 3 to 6: odd ids use the text with quotes and a newline, even ids the other column order
  // with 'plain'.
  for (int I = 3; I <= 6; ++I)
    Mixed.push_back(I % 2 ? LegacySQL("INSERT INTO Adjstmnt (AdjustmentID, AdjustmentDescription) VALUES (:ID, 'say \"hi\"\n')",
                                      {{"ID", I}})
                          : LegacySQL("INSERT INTO Adjstmnt (AdjustmentDescription, AdjustmentID) VALUES ('plain', :ID)",
                                      {{"ID", I}}));
  H.Call("LegacyDataSvc", "LegacyExecSQL", {{"SQLArray", TValue::Array(std::move(Mixed))}});
  auto T = Select(H, "SELECT AdjustmentID, AdjustmentDescription FROM Adjstmnt WHERE AdjustmentID > 2 ORDER BY AdjustmentID");
  ASSERT_EQ(T.Rows.size(), 4u);
  for (std::size_t I = 0; I < 4; ++I) {
    EXPECT_EQ(T.Rows[I][0].AsInteger(), static_cast<long>(I + 3));
    // Rows 0 and 2 (ids 3 and 5) hold the escaped text; rows 1 and 3 hold 'plain'.
    EXPECT_EQ(T.Rows[I][1].AsString(), I % 2 ? "plain" : "say \"hi\"\n");
  }
}

TEST_P(AppServer, QueriesReturnTypedRowsWithUpperCaseFieldNames) {
  TServerHarness H(GetParam(), /*Demo=*/true);
  ZOR_REQUIRE_BACKEND(H);
  // The first three patients from id 2 on; the first row must be patient 2.
  auto T = Select(H,
                  "SELECT FIRST 3 PatientID, ChartNumber, LastName, BirthDate, MailingAddressID FROM Patients "
                  "WHERE PatientID >= :FromID ORDER BY PatientID",
                  {{"FromID", 2}});
  ASSERT_EQ(T.Rows.size(), 3u);
  ASSERT_EQ(T.Columns.size(), 5u);
  EXPECT_EQ(T.Columns[0].Name, "PATIENTID");
  EXPECT_EQ(T.Columns[0].DataType, VEXA::DataStream::TFieldType::ftInteger);
  EXPECT_EQ(T.Columns[1].Name, "CHARTNUMBER");
  EXPECT_EQ(T.Columns[1].DataType, VEXA::DataStream::TFieldType::ftString);
  // The chart number column reports its declared size of 10.
  EXPECT_EQ(T.Columns[1].Size, 10);
  EXPECT_EQ(T.Columns[3].DataType, VEXA::DataStream::TFieldType::ftDateTime);
  EXPECT_EQ(T.Rows[0][0].AsInteger(), 2);
  EXPECT_EQ(T.Rows[0][1].AsString(), "00014") << "chart numbers keep their leading zeros";
  // Parameters in date context accept the library's date text.
  auto A = Select(H, "SELECT COUNT(*) AS N FROM Appt WHERE AppointmentDate >= :StartDate AND AppointmentDate <= :EndDate",
                  {{"StartDate", "06/13/2024"}, {"EndDate", TValue::DateTime(45456)}});
  auto B = Select(H, "SELECT COUNT(*) AS N FROM Appt WHERE AppointmentDate = '6/13/2024'");
  EXPECT_GT(A.Rows[0][0].AsInteger(), 0);
  EXPECT_EQ(A.Rows[0][0].AsInteger(), B.Rows[0][0].AsInteger());
  // A statement error is a fault with the database's reason.
  EXPECT_EQ(FaultClassOf([&] { Select(H, "SELECT NoSuchColumn FROM Patients"); }), "EDatabaseError");
}

TEST(AppServerPlugIns, ClientPlugInsMissingOnTheServerAreListed) {
  ZorServer::AppServer::TAppServerOptions O;
  // Two server plug-ins, each given as a name and a file.
  O.PlugIns = {{"AAA", "ZORLIB.BPL"}, {"BBB", "Extra.ZORP"}};
  TServerHarness H(TBackend::SQLite, false, O);
  // Listed as name=file lines, each ended by CR LF.
  EXPECT_EQ(H.Call("LoginSvc", "GetServerPlugIns").Result().AsString(), "AAA=ZORLIB.BPL\r\nBBB=Extra.ZORP\r\n");
  // AAA is known to the server, while CCC and DDD are not; the message lists their files without
  // the directory.
  auto R = H.Call("LoginSvc", "CheckPlugIns", {{"ClientPlugIns", "AAA=C:\\App\\ZORLIB.BPL\r\nCCC=/opt/zor/Lab.ZORP\r\nDDD=Fax.ZORP"}});
  EXPECT_FALSE(R.Result().AsBoolean());
  EXPECT_EQ(R.Value("FailedMessage").AsString(),
            "This client has one or more plug-ins loading that requires an equivalent plug-in that is missing on the "
            "server.\r\n\r\nClient plug-ins missing server plugins:\r\nLab.ZORP\r\nFax.ZORP");
  // A client plug-in that the server also has passes with an empty message.
  R = H.Call("LoginSvc", "CheckPlugIns", {{"ClientPlugIns", "BBB=Extra.ZORP"}});
  EXPECT_TRUE(R.Result().AsBoolean());
  EXPECT_EQ(R.Value("FailedMessage").AsString(), "");
}

TEST(AppServerRequests, MalformedRequestsGetACleanFault) {
  // Runs on SQLite only; the harness's client id makes the session-bearing bodies reach parameter
  // checks.
  TServerHarness H(TBackend::SQLite);
  const std::string Session = H.Client->SessionID();
  struct TCase {
    std::string Body;
    const char* Fault;
  } Cases[] = {
      {"", "EServiceMessageError"},
      {"\xFF\xFE garbage", "EServiceMessageError"},
      {"{\"library\":\"ZorSvrCore\"", "EServiceMessageError"},
      {R"({"library":"ZorSvrCore","interface":"LegacySvc","method":"Nope","session":")" + Session + "\"}",
       "EServiceNotFound"},
      {R"({"library":"Other","interface":"LegacySvc","method":"ReadConfig"})", "EServiceNotFound"},
      {R"({"library":"ZorSvrCore","interface":"LegacySvc","method":"NextAutonumberID","session":")" + Session +
           R"(","params":{"FieldName":"PatientID"}})",
       "EServiceParameterError"},
      {R"({"library":"ZorSvrCore","interface":"LegacySvc","method":"ReadConfig","session":")" + Session +
           R"(","params":{"ConfigName":"A","LookupID":"not a number"}})",
       "EServiceParameterError"},
      {R"({"library":"ZorSvrCore","interface":"LegacyDataSvc","method":"GetLegacyData","session":")" + Session +
           R"(","params":{"LegacySQL":{"RequestInfo":{}}}})",
       "EServiceParameterError"},
      {R"({"library":"ZorSvrCore","interface":"LegacyDataSvc","method":"LegacyExecSQL","session":")" + Session +
           R"(","params":{"SQLArray":[{"SQL":"SELECT 1","RequestInfo":{"Parameters":[{"Name":5}]}}]}})",
       "EServiceParameterError"},
      {R"({"library":"ZorSvrCore","interface":"LegacyDataSvc","method":"GetLegacyData","session":")" + Session +
           R"(","params":{"LegacySQL":{"SQL":"SELECT 1; DELETE FROM Users"}}})",
       "EDatabaseError"},
  };
  // Each body goes straight to Dispatch; decoding the answer must raise the expected fault class.
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Body);
    std::string Answer = H.Server->Dispatch(C.Body);
    EXPECT_EQ(FaultClassOf([&] { VEXA::RemoteService::DecodeResponse(Answer); }), C.Fault);
  }
  // The refused text held two statements; Users still has only the administrator.
  EXPECT_EQ(Select(H, "SELECT COUNT(*) FROM Users").Rows[0][0].AsInteger(), 1) << "the second statement must not run";
}

TEST_P(AppServer, ConcurrentClientsNeverShareAnAutonumber) {
  TServerHarness H(GetParam());
  ZOR_REQUIRE_BACKEND(H);
  // 8 clients x 10,000 numbers on SQLite; PostgreSQL commits each number to a server process, so it
  // draws 8 x 1,000 to keep the suite fast.
  const int Clients = 8, PerClient = GetParam() == TBackend::SQLite ? 10000 : 1000;
  // Each thread appends only to its own vector, so Got needs no lock.
  std::vector<std::vector<std::int64_t>> Got(Clients);
  std::vector<std::thread> Threads;
  // An exception inside a thread is only counted, because one escaping a std::thread would end the
  // process.
  std::atomic<int> Failures{0};
  for (int C = 0; C < Clients; ++C)
    Threads.emplace_back([&, C] {
      try {
        auto Client = H.NewClient();
        // Each thread logs in for a session of its own.
        if (!Client->Login("admin", kTestPassword)) throw std::runtime_error("login");
        VEXA::RemoteService::TRemoteService Svc(*Client, "ZorSvrCore", "LegacySvc");
        Got[C].reserve(PerClient);
        for (int I = 0; I < PerClient; ++I)
          Got[C].push_back(Svc.Invoke("NextAutonumberID", {{"FieldName", "TransactionID"}, {"TableName", "Trans"}})
                               .Result()
                               .AsInteger());
      } catch (...) {
        ++Failures;
      }
    });
  for (auto& T : Threads) T.join();
  ASSERT_EQ(Failures, 0);
  std::set<std::int64_t> All;
  for (auto& V : Got) All.insert(V.begin(), V.end());
  // No number was handed out twice: the set's size equals the count drawn, 80,000 on SQLite.
  EXPECT_EQ(All.size(), static_cast<std::size_t>(Clients * PerClient));
  // With the smallest number at 1 and the largest at Clients x PerClient, the numbers also run
  // without a gap.
  EXPECT_EQ(*All.begin(), 1);
  EXPECT_EQ(*All.rbegin(), Clients * PerClient);
}

TEST_P(AppServer, HTTPChannelBehavesLikeTheInProcessOne) {
  TServerHarness H(GetParam(), /*Demo=*/true);
  ZOR_REQUIRE_BACKEND(H);
  ZorServer::HTTPServer::THTTPServer Http(*H.Server);
  // Port 0 lets the system choose; Bind returns the chosen port.
  int Port = Http.Bind("127.0.0.1", 0);
  Http.Start();
  {
    VEXA::RemoteService::TServiceConnection Remote(
        std::make_unique<VEXA::RemoteService::THTTPChannel>("http://127.0.0.1:" + std::to_string(Port)));
    // A wrong password is refused, and a call with no session must then fault.
    EXPECT_FALSE(Remote.Login("admin", "wrong"));
    EXPECT_THROW(Remote.Invoke(TServiceCall("ZorSvrCore", "LegacySvc", "ReadConfig")), ERemoteServiceFault);
    ASSERT_TRUE(Remote.Login("admin", kTestPassword));
    VEXA::RemoteService::TRemoteService Data(Remote, "ZorSvrCore", "LegacyDataSvc");
    auto Via = [&](VEXA::RemoteService::TServiceConnection& C) {
      VEXA::RemoteService::TRemoteService S(C, "ZorSvrCore", "LegacyDataSvc");
      return VEXA::DataStream::DecodeDataStream(
          S.Invoke("GetLegacyData", {{"LegacySQL", LegacySQL("SELECT * FROM Patients ORDER BY PatientID")}})
              .Result()
              .RawText());
    };
    // The same query over HTTP and in process must decode to equal tables; the demo holds 50
    // patients.
    auto A = Via(Remote), B = Via(*H.Client);
    EXPECT_EQ(A.Rows.size(), 50u);
    EXPECT_EQ(A, B);
    // A body that is not a request gets a fault, and the server keeps serving.
    httplib::Client Raw("127.0.0.1", Port);
    // A truncated JSON body posted straight to the service path.
    auto Res = Raw.Post(VEXA::RemoteService::kServicePath, "{\"oops\":", "application/json");
    ASSERT_TRUE(Res);
    EXPECT_EQ(FaultClassOf([&] { VEXA::RemoteService::DecodeResponse(Res->body); }), "EServiceMessageError");
    // The same channel still works after the bad request.
    EXPECT_EQ(Via(Remote).Rows.size(), 50u);
  }
  // The server stops after the client's scope has closed.
  Http.Stop();
}

TEST(AppServerHTTP, AnUnreachableServerIsGivenUpWithinTheConnectTimeout) {
  // A loopback listener whose accept queue is full drops every further handshake, as a host that
  // cannot be reached does; without a connect timeout of its own the channel would wait for the
  // system to give up, about two minutes.
  int Listener = ::socket(AF_INET, SOCK_STREAM, 0);
  ASSERT_GE(Listener, 0);
  sockaddr_in A{};
  A.sin_family = AF_INET;
  A.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(::bind(Listener, reinterpret_cast<sockaddr*>(&A), sizeof A), 0);
  // Backlog 0, and nothing ever accepts, so the queue fills after a few connects.
  ASSERT_EQ(::listen(Listener, 0), 0);
  socklen_t Len = sizeof A;
  // Binding left the port at 0 for the system to choose; getsockname reads the chosen port back
  // into A.
  ASSERT_EQ(::getsockname(Listener, reinterpret_cast<sockaddr*>(&A), &Len), 0);
  std::vector<int> Fillers;
  // Three non-blocking connects fill the queue; their results are ignored, since they need not
  // finish.
  for (int I = 0; I < 3; ++I) {
    int F = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
    ASSERT_GE(F, 0);
    (void)::connect(F, reinterpret_cast<sockaddr*>(&A), sizeof A);
    Fillers.push_back(F);
  }
  // Gives the three handshakes time to settle into the queue.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));

  VEXA::RemoteService::THTTPChannel Channel("http://127.0.0.1:" + std::to_string(ntohs(A.sin_port)));
  auto Start = std::chrono::steady_clock::now();
  std::string Msg;
  // Send must fail with a transport fault whose message names the address.
  EXPECT_EQ(FaultClassOf([&] { Channel.Send("{}"); }, &Msg), "EServiceTransportError");
  auto Took = std::chrono::steady_clock::now() - Start;
  EXPECT_NE(Msg.find("Could not reach the server at http://127.0.0.1:"), std::string::npos) << Msg;
  EXPECT_LT(Took, std::chrono::seconds(30)) << "the channel waited for the system's own give-up";
  // The fillers and the listener are closed only after the check, so the queue stays full while
  // the channel tries.
  for (int F : Fillers) ::close(F);
  ::close(Listener);
}
