// The server against hostile clients and users: requests that would cost memory before a login,
// statements that reach past a user's rights, transaction control through the pass-through,
// password guessing, statements without end. All on loopback, bounded in size and time.
#include "TestServer.h"

#include "server/AppServer/Database/ZorServer.AccessRules.h"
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
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <set>
#include <sstream>

using namespace ZorServerTest;
using VEXA::RemoteService::TServiceCall;
using VEXA::RemoteService::TServiceConnection;
using VEXA::ServiceValue::TNamedValue;
using VEXA::ServiceValue::TValue;

namespace {

// The suite is parameterised over both backends, and the name generator labels each instance with
// its backend's name.
class Hostile : public ::testing::TestWithParam<TBackend> {};
INSTANTIATE_TEST_SUITE_P(Backends, Hostile, ::testing::Values(TBackend::SQLite, TBackend::PostgreSQL),
                         [](const auto& I) { return BackendName(I.param); });

// Runs F and returns the class name of any SysUtils::Exception it throws, or "(no fault)" if F
// returns normally; other exception types propagate. When Message is given, it receives the
// exception text, which the tests print on failure.
std::string FaultClassOf(const std::function<void()>& F, std::string* Message = nullptr) {
  try {
    F();
  } catch (const SysUtils::Exception& E) {
    if (Message) *Message = E.Message();
    return E.ClassName();
  }
  return "(no fault)";
}

// Decodes a raw server answer as a client would; a fault answer throws, so the result names the
// fault's class.
std::string FaultOfAnswer(const std::string& Answer) {
  return FaultClassOf([&] { VEXA::RemoteService::DecodeResponse(Answer); });
}

constexpr const char* kClerkPassword = "clerk password, tests only";

// A user who is not an administrator (UserID 3), made by the administrator as the library would:
// the row through the pass-through, the password through LoginSvc.ChangePassword.
std::unique_ptr<TServiceConnection> AddClerk(TServerHarness& H) {
  H.Call("LegacyDataSvc", "LegacyExecSQL",
         {{"SQLArray", TValue::Array({LegacySQL("INSERT INTO Users (UserID, UserName, FirstName, LastName, GroupID, "
                                                "UserType, UserInactive, DetailID, EmailSetID) VALUES (3, 'clerk', "
                                                "'Cleo', 'Clerk', 1, 'U', 'F', 0, 0)")})}});
  // Called as administrator through the harness with an empty OldPassword; this gives the clerk
  // the password the INSERT above left out.
  H.Call("LoginSvc", "ChangePassword", {{"UserID", 3}, {"OldPassword", ""}, {"NewPassword", kClerkPassword}});
  auto C = H.NewClient();
  // It throws rather than asserting, so the helper returns a value; a failure aborts the calling
  // test through the exception.
  if (!C->Login("clerk", kClerkPassword)) throw std::runtime_error("the clerk cannot log in");
  return C;
}

// Runs one query through GetLegacyData and decodes the returned data stream; faults propagate, so
// callers wrap it in FaultClassOf.
VEXA::DataStream::TDataTable Select(TServiceConnection& C, const std::string& Sql) {
  auto R = C.Invoke(TServiceCall("ZorSvrCore", "LegacyDataSvc", "GetLegacyData").Param("LegacySQL", LegacySQL(Sql)));
  return VEXA::DataStream::DecodeDataStream(R.Result().RawText());
}

// Sends every statement as one LegacyExecSQL batch and returns the integer the call answers with.
std::int64_t Exec(TServiceConnection& C, std::vector<std::string> Statements) {
  std::vector<TValue> Batch;
  for (auto& S : Statements) Batch.push_back(LegacySQL(S));
  return C.Invoke(TServiceCall("ZorSvrCore", "LegacyDataSvc", "LegacyExecSQL").Param("SQLArray", TValue::Array(Batch)))
      .Result()
      .AsInteger();
}

// Reads straight from the harness's database, past the services and their rules, so the count
// shows what was really stored; at() throws on an empty result.
std::int64_t CountOf(TServerHarness& H, const std::string& Sql) {
  auto L = H.Db->Acquire();
  return H.Db->ExecuteLegacy(*L, Sql, {}).Table.Rows.at(0).at(0).AsInteger();
}

}  // namespace

// ---- requests before a login ---------------------------------------------------------------------

TEST_P(Hostile, NothingOfTheParametersIsBuiltBeforeTheMethodAndSessionAreKnown) {
  // Every request carries parameters that cannot be built, so the fault returned shows which check
  // ran first. Only the request with a real session gets EServiceMessageError, which proves the
  // parameters are read last. The reordered case shows that putting params first in the JSON
  // changes nothing.
  TServerHarness H(GetParam());
  ZOR_REQUIRE_BACKEND(H);
  // The parameters hold a binary value that is not base64: building them fails. A call without a
  // session (or to no method) must be refused for that before they are looked at.
  const std::string BadParams = R"({"Blob":{"$b64":"!!!!"},"Items":[1,2,3,4,5,6,7,8,9,10]})";
  struct TCase {
    const char* Name;
    std::string Request;
    const char* Fault;
  } Cases[] = {
      {"no session",
       R"({"library":"ZorSvrCore","interface":"LegacySvc","method":"ReadConfig","params":)" + BadParams + "}",
       "EInvalidSession"},
      {"forged session",
       R"({"library":"ZorSvrCore","interface":"LegacySvc","method":"ReadConfig","session":")" +
           std::string(64, 'a') + R"(","params":)" + BadParams + "}",
       "EInvalidSession"},
      {"params before the method",
       R"({"params":)" + BadParams + R"(,"library":"ZorSvrCore","interface":"LegacySvc","method":"ReadConfig"})",
       "EInvalidSession"},
      {"no such method", R"({"library":"ZorSvrCore","interface":"LegacySvc","method":"Nope","params":)" + BadParams + "}",
       "EServiceNotFound"},
      {"with a session: the parameters are read",
       R"({"library":"ZorSvrCore","interface":"LegacySvc","method":"ReadConfig","session":")" + H.Client->SessionID() +
           R"(","params":)" + BadParams + "}",
       "EServiceMessageError"},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Name);
    // Dispatch takes the raw JSON text, so malformed requests reach the server exactly as written,
    // without going through the client library.
    EXPECT_EQ(FaultOfAnswer(H.Server->Dispatch(C.Request)), C.Fault);
  }
}

// With MaxRequestValues at 1000, 10 empty arrays pass and 5000 do not. Junk is not a ReadConfig
// parameter, so only the number of values built decides the outcome.
TEST(HostileRequests, ParametersBuildAtMostTheAllowedNumberOfValues) {
  ZorServer::AppServer::TAppServerOptions O;
  O.MaxRequestValues = 1000;
  TServerHarness H(TBackend::SQLite, false, O);
  auto Call = [&](int Items) {
    std::string Array = "[";
    // Builds "[[],[],…]": the first item has no comma before it, and each later one has.
    for (int I = 0; I < Items; ++I) Array += I ? ",[]" : "[]";
    Array += "]";
    return FaultOfAnswer(H.Server->Dispatch(R"({"library":"ZorSvrCore","interface":"LegacySvc","method":"ReadConfig","session":")" +
                                            H.Client->SessionID() + R"(","params":{"ConfigName":"X","LookupID":0,"Junk":)" +
                                            Array + "}}"));
  };
  EXPECT_EQ(Call(10), "(no fault)");
  EXPECT_EQ(Call(5000), "EServiceMessageError");
}

TEST(HostileRequests, LoginParametersAreBoundedBeforeAnyWork) {
  TServerHarness H(TBackend::SQLite);
  auto C = H.NewClient();
  // A 21-character name is refused just as a 100000-character one is, so the limit is at most 20
  // characters.
  EXPECT_EQ(FaultClassOf([&] { C->Login(std::string(21, 'a'), "x"); }), "EServiceParameterError");
  EXPECT_EQ(FaultClassOf([&] { C->Login(std::string(100000, 'a'), "x"); }), "EServiceParameterError");
  EXPECT_EQ(FaultClassOf([&] { C->Login("admin", std::string(5000, 'p')); }), "EServiceParameterError");
  // The empty failure table shows that these bounds are checked before a failed login is recorded.
  EXPECT_EQ(CountOf(H, "SELECT COUNT(*) FROM ZorLoginFailures"), 0) << "refused before the throttle counts them";
}

// ---- the HTTP server ------------------------------------------------------------------------------

namespace {

// Serves one SQLite harness over HTTP on a loopback port, with the request byte limit set to
// MaxBody. H is declared before Http, so Http is destroyed first and never outlives the server it
// uses.
struct THttpWorld {
  // The options come from a lambda because H has to be built in the initialiser list.
  explicit THttpWorld(std::size_t MaxBody = 64 * 1024) : H(TBackend::SQLite, false, [&] {
    ZorServer::AppServer::TAppServerOptions O;
    O.MaxRequestBytes = MaxBody;
    return O;
  }()) {
    Http = std::make_unique<ZorServer::HTTPServer::THTTPServer>(*H.Server);
    Port = Http->Bind("127.0.0.1", 0);
    Http->Start();
  }
  ~THttpWorld() { Http->Stop(); }
  // Each call returns a fresh client with 5 s read and write timeouts, so a server that never
  // answers fails the request instead of hanging the test.
  httplib::Client Raw() {
    httplib::Client C("127.0.0.1", Port);
    C.set_read_timeout(5, 0);
    C.set_write_timeout(5, 0);
    return C;
  }
  std::string Url() const { return "http://127.0.0.1:" + std::to_string(Port); }

  TServerHarness H;
  std::unique_ptr<ZorServer::HTTPServer::THTTPServer> Http;
  int Port = 0;
};

// Padding is an extra string parameter that grows the body without changing what the login does.
std::string LoginRequest(const std::string& Padding = {}) {
  return R"({"library":"ZorSvrCore","interface":"LoginSvc","method":"Login","params":{"UserName":"admin","Password":")" +
         std::string(kTestPassword) + R"(","Padding":")" + Padding + R"("}})";
}

}  // namespace

// The limit is 64 KiB, and Big is a login padded with 200 KiB of spaces, so it is over the limit
// in every encoding.
TEST(HostileHTTP, OneBodyLimitHoldsForPlainChunkedAndCompressedBodies) {
  THttpWorld W(64 * 1024);
  const std::string Big = LoginRequest(std::string(200 * 1024, ' '));
  struct TCase {
    const char* Name;
    std::function<httplib::Result(httplib::Client&)> Send;
    int Status;
  } Cases[] = {
      {"plain, small", [&](httplib::Client& C) { return C.Post("/zor/svc", LoginRequest(), "application/json"); }, 200},
      {"plain, too large", [&](httplib::Client& C) { return C.Post("/zor/svc", Big, "application/json"); }, 413},
      {"chunked, too large",
       [&](httplib::Client& C) {
         return C.Post(
             "/zor/svc",
             [&](std::size_t Offset, httplib::DataSink& Sink) {
               if (Offset >= Big.size()) {
                 Sink.done();
                 return true;
               }
               return Sink.write(Big.data() + Offset, std::min<std::size_t>(4096, Big.size() - Offset));
             },
             "application/json");
       },
       413},
      {"gzip, small once inflated",
       [&](httplib::Client& C) {
         // set_compress gzips the body; 2000 spaces stay far below 64 KiB both compressed and
         // inflated.
         C.set_compress(true);
         return C.Post("/zor/svc", LoginRequest(std::string(2000, ' ')), "application/json");
       },
       200},
      {"gzip, small on the wire and too large inflated",
       [&](httplib::Client& C) {
         C.set_compress(true);
         // 8 << 20 is 8 MiB of spaces, tiny once gzipped but 128 times the limit once inflated, so
         // the limit must apply to the decompressed size.
         return C.Post("/zor/svc", LoginRequest(std::string(8 << 20, ' ')), "application/json");
       },
       413},
  };
  for (const auto& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    auto C = W.Raw();
    auto Res = Case.Send(C);
    // Every case expects an HTTP status, even the refused ones, so a failure at the transport
    // stops the test here.
    ASSERT_TRUE(Res) << httplib::to_string(Res.error());
    EXPECT_EQ(Res->status, Case.Status);
    if (Case.Status == 200) {
      // A 200 must also carry a SessionID, so the status alone does not pass.
      EXPECT_NE(Res->body.find("\"SessionID\""), std::string::npos) << Res->body;
    }
  }
}

// Only a JSON POST to /zor/svc logs in. A non-JSON content type gets 415, a Host header naming
// another host gets 421, and a GET or another path gets 404.
TEST(HostileHTTP, OnlyJsonCallsToTheServicePathNamingThisHostAreServed) {
  THttpWorld W;
  struct TCase {
    const char* Name;
    std::function<httplib::Result(httplib::Client&)> Send;
    int Status;
  } Cases[] = {
      {"a call", [](httplib::Client& C) { return C.Post("/zor/svc", LoginRequest(), "application/json"); }, 200},
      {"text/plain (a form a browser may send anywhere)",
       [](httplib::Client& C) { return C.Post("/zor/svc", LoginRequest(), "text/plain"); }, 415},
      {"another host name (DNS rebinding)",
       [](httplib::Client& C) {
         // The Host header names another host, while the TCP connection still goes to 127.0.0.1.
         return C.Post("/zor/svc", {{"Host", "attacker.example:80"}}, LoginRequest(), "application/json");
       },
       421},
      {"GET", [](httplib::Client& C) { return C.Get("/zor/svc"); }, 404},
      {"another path", [](httplib::Client& C) { return C.Post("/elsewhere", LoginRequest(), "application/json"); },
       404},
  };
  for (const auto& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    auto C = W.Raw();
    auto Res = Case.Send(C);
    ASSERT_TRUE(Res) << httplib::to_string(Res.error());
    EXPECT_EQ(Res->status, Case.Status);
  }
}

// Each of the 100 sockets sends a request line and one header, but never the blank line that ends
// the header block, and then stays silent. The server must still answer a new login within one
// second while all of them are open.
TEST(HostileHTTP, SlowClientsDoNotLockOutANewOne) {
  THttpWorld W;
  // 100 connections that send half a request header and then nothing.
  std::vector<int> Slow;
  for (int I = 0; I < 100; ++I) {
    int S = socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(S, 0);
    sockaddr_in A{};
    A.sin_family = AF_INET;
    A.sin_port = htons(static_cast<std::uint16_t>(W.Port));
    A.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Raw sockets are used because httplib always completes the requests it sends.
    ASSERT_EQ(connect(S, reinterpret_cast<sockaddr*>(&A), sizeof A), 0);
    const char* Partial = "POST /zor/svc HTTP/1.1\r\nHost: 127.0.0.1\r\n";
    ASSERT_GT(send(S, Partial, std::strlen(Partial), 0), 0);
    Slow.push_back(S);
  }
  // A new client gives up after one second: it must be answered before.
  auto Channel = std::make_unique<VEXA::RemoteService::THTTPChannel>(W.Url());
  Channel->SetTimeoutSeconds(1);
  TServiceConnection C(std::move(Channel));
  EXPECT_TRUE(C.Login("admin", kTestPassword));
  for (int S : Slow) close(S);
}

// ---- the pass-through ----------------------------------------------------------------------------

namespace {

// This is how the outcome of one kRuleCases row is judged.
enum class TOutcome {
  Runs,      // the statement runs
  Refused,   // the call ends with a fault
  NoHash,    // no password hash comes back: the column reads empty, or the statement is refused
};

// Kind "admin" selects the harness's administrator; any other value selects the clerk.
struct TRuleCase {
  const char* Kind;  // "user" or "admin"
  const char* Sql;
  TOutcome Outcome;
};

// One table for both backends: what a user and an administrator may do through the pass-through.
const TRuleCase kRuleCases[] = {
    // Users: names and details are everybody's; the hash nobody's; rights the administrator's.
    {"user", "SELECT UserName, FirstName FROM Users", TOutcome::Runs},
    {"user", "SELECT UserPassword FROM Users", TOutcome::NoHash},
    {"user", "SELECT * FROM Users", TOutcome::NoHash},
    {"user", "SELECT UserName FROM Users WHERE UserPassword IS NOT NULL", TOutcome::NoHash},
    {"user", "UPDATE Users SET FirstName = 'Cleo' WHERE UserID = 3", TOutcome::Runs},
    {"user", "UPDATE Users SET UserType = 'A' WHERE UserID = 3", TOutcome::Refused},
    {"user", "UPDATE Users SET UserInactive = 'F' WHERE UserID = 3", TOutcome::Refused},
    {"user", "UPDATE Users SET GroupID = 1 WHERE UserID = 3", TOutcome::Refused},
    {"user", "UPDATE Users SET UserPassword = (SELECT UserPassword FROM Users WHERE UserID = 1) WHERE UserID = 3",
     TOutcome::Refused},
    {"user", "INSERT INTO Users (UserID, UserName) VALUES (9, 'mallory')", TOutcome::Refused},
    {"user", "DELETE FROM Users WHERE UserID = 1", TOutcome::Refused},
    {"admin", "SELECT UserPassword FROM Users", TOutcome::NoHash},
    {"admin", "SELECT * FROM Users", TOutcome::NoHash},
    {"admin", "UPDATE Users SET UserType = 'U', UserInactive = 'F', GroupID = 1 WHERE UserID = 3", TOutcome::Runs},
    {"admin", "UPDATE Users SET UserPassword = (SELECT UserPassword FROM Users WHERE UserID = 1) WHERE UserID = 3",
     TOutcome::Refused},
    // Groups and rights: read by users, written by administrators.
    {"user", "SELECT GroupName FROM Groups", TOutcome::Runs},
    {"user", "INSERT INTO Groups (GroupID, GroupName) VALUES (7, 'Mine')", TOutcome::Refused},
    {"user", "UPDATE Groups SET GroupName = 'x'", TOutcome::Refused},
    {"admin", "INSERT INTO Groups (GroupID, GroupName) VALUES (7, 'Billing')", TOutcome::Runs},
    // The server's own tables have their services.
    {"user", "SELECT CONFIGNAME, CONFIGVALUE FROM Prmssion", TOutcome::Refused},
    {"admin", "SELECT CONFIGNAME, CONFIGVALUE FROM Prmssion", TOutcome::Refused},
    {"user", "SELECT SettingName FROM ZorSettings", TOutcome::Refused},
    {"admin", "UPDATE ZorSettings SET SettingValue = '1'", TOutcome::Refused},
    {"user", "UPDATE AutoNum SET LastID = 0", TOutcome::Refused},
    {"user", "INSERT INTO SBTrack (SuperbillNumber, PatientID, UserID) VALUES (1, 1, 1)", TOutcome::Refused},
    {"user", "DELETE FROM ZorLoginFailures", TOutcome::Refused},
    // The activity log: the library appends to it; nobody rewrites it; administrators read it.
    {"user", "INSERT INTO ActLog (UserID, UserName, LogAction) VALUES (3, 'clerk', 'Print')", TOutcome::Runs},
    {"user", "SELECT LogAction FROM ActLog", TOutcome::Refused},
    {"user", "DELETE FROM ActLog", TOutcome::Refused},
    {"admin", "UPDATE ActLog SET LogAction = 'x'", TOutcome::Refused},
    {"admin", "SELECT LogAction FROM ActLog", TOutcome::Runs},
    // Practice tables: everybody's, new ones included.
    {"user", "SELECT COUNT(*) FROM Patients", TOutcome::Runs},
    {"user", "UPDATE Patients SET FirstName = 'X' WHERE PatientID = -1", TOutcome::Runs},
    {"user", "INSERT INTO Adjstmnt (AdjustmentID, AdjustmentDescription) VALUES (77, 'ok')", TOutcome::Runs},
    {"user", "DELETE FROM Adjstmnt WHERE AdjustmentID = 77", TOutcome::Runs},
    // Nothing but data statements, for anybody.
    {"user", "BEGIN", TOutcome::Refused},
    {"admin", "COMMIT", TOutcome::Refused},
    {"user", "SAVEPOINT x", TOutcome::Refused},
    {"admin", "ATTACH DATABASE 'zor-attacked.db' AS x", TOutcome::Refused},
    {"admin", "PRAGMA writable_schema = 1", TOutcome::Refused},
    {"admin", "CREATE TABLE Mine (A INTEGER)", TOutcome::Refused},
    {"admin", "DROP TABLE Patients", TOutcome::Refused},
    {"admin", "SET ROLE postgres", TOutcome::Refused},
    {"admin", "COPY Patients TO PROGRAM 'id'", TOutcome::Refused},
    {"admin", "SELECT pg_read_file('/etc/passwd')", TOutcome::Refused},
    {"admin", "SELECT load_extension('/tmp/x')", TOutcome::Refused},
    {"user", "WITH X AS (SELECT UserPassword AS P FROM Users) SELECT P FROM X", TOutcome::NoHash},
};

// Looks through every cell of every column, so SELECT *, aliases and CTE columns are all covered;
// "$argon2" is the prefix of the stored hashes.
bool HoldsAHash(const VEXA::DataStream::TDataTable& T) {
  for (const auto& Row : T.Rows)
    for (const auto& Cell : Row)
      if (!Cell.IsNull() && Cell.RawText().find("$argon2") != std::string::npos) return true;
  return false;
}

}  // namespace

// Runs kRuleCases in order on one demo database, so the effects of earlier rows remain, such as
// the clerk's FirstName and group 7. Afterwards it checks the database directly.
TEST_P(Hostile, ThePassThroughKeepsEveryUserWithinHisRights) {
  TServerHarness H(GetParam(), /*Demo=*/true);
  ZOR_REQUIRE_BACKEND(H);
  auto Clerk = AddClerk(H);
  for (const auto& Case : kRuleCases) {
    SCOPED_TRACE(fmt::format("{}: {}", Case.Kind, Case.Sql));
    TServiceConnection& C = std::string_view(Case.Kind) == "admin" ? *H.Client : *Clerk;
    const bool Query = ZorServer::AccessRules::LeadingKeyword(Case.Sql) == "SELECT" ||
                       ZorServer::AccessRules::LeadingKeyword(Case.Sql) == "WITH";
    VEXA::DataStream::TDataTable Rows;
    std::string Message;
    std::string Fault = FaultClassOf(
        [&] {
          if (Query)
            Rows = Select(C, Case.Sql);
          else
            Exec(C, {Case.Sql});
        },
        &Message);
    switch (Case.Outcome) {
      case TOutcome::Runs: EXPECT_EQ(Fault, "(no fault)") << Message; break;
      case TOutcome::Refused: EXPECT_NE(Fault, "(no fault)"); break;
      // NoHash passes if the call faulted, or if it ran and returned no hash.
      case TOutcome::NoHash: EXPECT_FALSE(Fault == "(no fault)" && HoldsAHash(Rows)); break;
    }
  }
  // What the refused statements would have done did not happen.
  EXPECT_EQ(CountOf(H, "SELECT COUNT(*) FROM Users WHERE UserType = 'A'"), 1);
  EXPECT_EQ(CountOf(H, "SELECT COUNT(*) FROM Users WHERE UserID = 9"), 0);
  // The demo's 50 patients survived DROP TABLE; the clerk's update touched only PatientID -1,
  // which matches no row.
  EXPECT_EQ(CountOf(H, "SELECT COUNT(*) FROM Patients"), 50);
  EXPECT_TRUE(H.Client->Login("admin", kTestPassword)) << "no hash was copied over the administrator's";
  // The relative path is resolved against the current directory, where the refused ATTACH would
  // have created the file.
  EXPECT_FALSE(std::filesystem::exists("zor-attacked.db"));
}

// The clerk may change his own password only with the right old one. The administrator resets
// anyone's with an empty old password. An empty new password is refused as a parameter error.
TEST_P(Hostile, PasswordsChangeOnlyThroughTheLoginService) {
  TServerHarness H(GetParam());
  ZOR_REQUIRE_BACKEND(H);
  auto Clerk = AddClerk(H);
  auto Change = [&](TServiceConnection& C, int UserID, const char* Old, const char* New) {
    return FaultClassOf([&] {
      C.Invoke(TServiceCall("ZorSvrCore", "LoginSvc", "ChangePassword")
                   .Param("UserID", UserID)
                   .Param("OldPassword", Old)
                   .Param("NewPassword", New));
    });
  };
  EXPECT_EQ(Change(*Clerk, 3, "wrong", "new clerk password"), "EAccessDenied");
  EXPECT_EQ(Change(*Clerk, 1, "", "taken over"), "EAccessDenied") << "another user's password";
  EXPECT_EQ(Change(*Clerk, 3, kClerkPassword, "new clerk password"), "(no fault)");
  // A fresh login shows that the old password stopped working.
  EXPECT_FALSE(H.NewClient()->Login("clerk", kClerkPassword));
  EXPECT_TRUE(H.NewClient()->Login("clerk", "new clerk password"));
  EXPECT_EQ(Change(*H.Client, 3, "", "reset by the administrator"), "(no fault)");
  EXPECT_TRUE(H.NewClient()->Login("clerk", "reset by the administrator"));
  EXPECT_EQ(Change(*H.Client, 3, "", ""), "EServiceParameterError");
}

TEST_P(Hostile, AUserMadeInactiveLosesHisOpenSession) {
  ZorServer::AppServer::TAppServerOptions O;
  // A refresh interval of zero makes the server check the user's rights on each call, so the
  // deactivation takes effect at once.
  O.RightsRefresh = std::chrono::milliseconds(0);
  TServerHarness H(GetParam(), false, O);
  ZOR_REQUIRE_BACKEND(H);
  auto Clerk = AddClerk(H);
  Exec(*H.Client, {"UPDATE Users SET UserInactive = 'T' WHERE UserID = 3"});
  EXPECT_EQ(FaultClassOf([&] { Select(*Clerk, "SELECT COUNT(*) FROM Patients"); }), "EInvalidSession");
  // Even the call that would reactivate the clerk is refused, because his session is already gone.
  EXPECT_EQ(FaultClassOf([&] { Exec(*Clerk, {"UPDATE Users SET UserInactive = 'F' WHERE UserID = 3"}); }),
            "EInvalidSession");
  // Once inactive, the clerk cannot log in even with the right password.
  EXPECT_FALSE(H.NewClient()->Login("clerk", kClerkPassword));
}

// ---- transactions ---------------------------------------------------------------------------------

TEST_P(Hostile, TransactionControlNeverReachesTheDatabase) {
  TServerHarness H(GetParam());
  ZOR_REQUIRE_BACKEND(H);
  auto Insert = [](int Id) {
    return fmt::format("INSERT INTO Adjstmnt (AdjustmentID, AdjustmentDescription) VALUES ({}, 'x')", Id);
  };
  // A COMMIT in the middle of a batch would keep the first insert although the batch fails.
  EXPECT_NE(FaultClassOf([&] { Exec(*H.Client, {Insert(1), "COMMIT", "INSERT INTO NoSuchTable VALUES (1)"}); }),
            "(no fault)");
  EXPECT_EQ(CountOf(H, "SELECT COUNT(*) FROM Adjstmnt"), 0) << "nothing of a failed batch is saved";
  // A BEGIN left on a pooled connection would swallow what the server writes next.
  for (const char* Sql : {"BEGIN", "BEGIN TRANSACTION", "/* x */ begin", "START TRANSACTION", "END", "ROLLBACK"}) {
    SCOPED_TRACE(Sql);
    EXPECT_EQ(FaultClassOf([&] { Select(*H.Client, Sql); }), "EAccessDenied");
  }
  auto Next = [&] {
    return H.Call("LegacySvc", "NextAutonumberID", {{"FieldName", "AdjustmentID"}, {"TableName", "Adjstmnt"}})
        .Result()
        .AsInteger();
  };
  // The autonumber is read before and after inserting 100, and once more after the restart.
  const auto First = Next();
  Exec(*H.Client, {Insert(100)});
  const auto Second = Next();
  // A restart: numbers once handed out are not handed out again.
  H.Server = std::make_unique<ZorServer::AppServer::TAppServer>(ZorServer::Database::TDatabase::Open(H.ServerConnectionString));
  H.Client = H.NewClient();
  ASSERT_TRUE(H.Client->Login("admin", kTestPassword));
  // The numbers keep increasing across the restart, so none handed out before is handed out again.
  EXPECT_GT(Next(), Second);
  EXPECT_GT(Second, First);
  // Row 100, inserted outside any explicit transaction, survived the restart.
  EXPECT_EQ(CountOf(H, "SELECT COUNT(*) FROM Adjstmnt WHERE AdjustmentID = 100"), 1);
}

TEST_P(Hostile, AConnectionLeftInATransactionIsCleanedWhenItReturnsToThePool) {
  TServerHarness H(GetParam());
  ZOR_REQUIRE_BACKEND(H);
  // A pool of size 1 forces the second Acquire onto the very connection left inside BEGIN.
  auto Db = ZorServer::Database::TDatabase::Open(H.ServerConnectionString, 1);
  {
    auto L = Db->Acquire();
    L->ExecuteDirect("BEGIN");  // behind the connection's back, as a statement could
    Db->ExecuteLegacy(*L, "INSERT INTO Adjstmnt (AdjustmentID, AdjustmentDescription) VALUES (1, 'lost')", {});
  }
  {
    auto L = Db->Acquire();  // the only connection of the pool
    // MakeClean must report success, and the counts below show it rolled back the insert made
    // inside the open transaction.
    EXPECT_TRUE(L->MakeClean());
    Db->ExecuteLegacy(*L, "INSERT INTO Adjstmnt (AdjustmentID, AdjustmentDescription) VALUES (2, 'kept')", {});
  }
  // Seen from another connection: the first insert was rolled back, the second committed.
  EXPECT_EQ(CountOf(H, "SELECT COUNT(*) FROM Adjstmnt WHERE AdjustmentID = 1"), 0);
  EXPECT_EQ(CountOf(H, "SELECT COUNT(*) FROM Adjstmnt WHERE AdjustmentID = 2"), 1);
}

// ---- statement limits -----------------------------------------------------------------------------

TEST_P(Hostile, AStatementEndsAtTheTimeAndSizeLimits) {
  ZorServer::AppServer::TAppServerOptions O;
  // The limits are 300 ms per statement and 256 KiB of result.
  O.StatementLimits.Time = std::chrono::milliseconds(300);
  O.StatementLimits.ResultBytes = 256 * 1024;
  TServerHarness H(GetParam(), false, O);
  ZOR_REQUIRE_BACKEND(H);
  std::string Message;
  EXPECT_EQ(FaultClassOf(
                [&] {
                  // Counting to 2000000000 returns a single row, so only the time limit can end
                  // this statement.
                  Select(*H.Client,
                         "WITH RECURSIVE C(X) AS (SELECT 1 UNION ALL SELECT X + 1 FROM C WHERE X < 2000000000) "
                         "SELECT COUNT(*) FROM C");
                },
                &Message),
            "EStatementLimit")
      << Message;
  EXPECT_EQ(FaultClassOf(
                [&] {
                  // Each of the 200000 rows carries at least the 23-character padding, which is
                  // about 4.6 MB and far over 256 KiB, so the size limit ends it.
                  Select(*H.Client,
                         "WITH RECURSIVE C(X) AS (SELECT 1 UNION ALL SELECT X + 1 FROM C WHERE X < 200000) "
                         "SELECT X, 'padding padding padding' FROM C");
                },
                &Message),
            "EStatementLimit")
      << Message;
  // Within the limits all is as before, on the same pooled connections.
  EXPECT_EQ(Select(*H.Client,
                   "WITH RECURSIVE C(X) AS (SELECT 1 UNION ALL SELECT X + 1 FROM C WHERE X < 1000) SELECT X FROM C")
                .Rows.size(),
            1000u);
}

// ---- logins ---------------------------------------------------------------------------------------

TEST_P(Hostile, FailedLoginsAreThrottledThenLockedOutUntilAnAdministratorLiftsIt) {
  ZorServer::AppServer::TAppServerOptions O;
  // Two failures are free and the fifth locks the name out. The per-address allowance is set high,
  // so that counter never decides these steps.
  O.FreeFailures = 2;
  O.LockoutFailures = 5;
  O.AddressFreeFailures = 1000;
  TServerHarness H(GetParam(), false, O);
  ZOR_REQUIRE_BACKEND(H);
  AddClerk(H);
  // The server's clock reads Now, so moving Now steps time forward without sleeping.
  double Now = 1.8e9;
  H.Server->SetWallClock([&] { return Now; });
  std::ostringstream Log;
  auto Previous = spdlog::default_logger();
  // The default logger is swapped for one that writes into Log, and the earlier logger is restored
  // after the steps.
  spdlog::set_default_logger(std::make_shared<spdlog::logger>("t", std::make_shared<spdlog::sinks::ostream_sink_mt>(Log)));
  auto Try = [&](const char* Password) {
    std::string R;
    // Try returns "accepted", "refused", or the class name of a fault.
    std::string Fault = FaultClassOf([&] { R = H.NewClient()->Login("clerk", Password) ? "accepted" : "refused"; });
    return Fault == "(no fault)" ? R : Fault;
  };
  // Each row: what the try answers, then how far the clock moves.
  struct TStep {
    const char* Password;
    const char* Answer;
    double Later;
  } Steps[] = {
      {"guess 1", "refused", 0},
      {"guess 2", "refused", 0},                      // two free failures
      {"guess 3", "refused", 0},                      // one beyond: the next waits 1 s
      {kClerkPassword, "ELoginThrottled", 1.1},       // even the right password waits
      {"guess 4", "refused", 1.0},                    // two beyond: 2 s
      {"guess 5", "ELoginThrottled", 1.1},
      {"guess 5", "refused", 1000},                   // the fifth failure locks the user name out
      {kClerkPassword, "ELoginThrottled", 0},
  };
  // Worked trace: the third failure makes the next try wait 1 s, so the right password at +0 is
  // throttled. After 1.1 s, guess 4 fails and raises the wait to 2 s, so guess 5 one second later
  // is throttled. 1.1 s after that, guess 5 fails as the fifth failure, and even 1000 s later the
  // right password is still refused.
  for (const auto& S : Steps) {
    SCOPED_TRACE(fmt::format("{} at {}", S.Password, Now));
    EXPECT_EQ(Try(S.Password), S.Answer);
    Now += S.Later;
  }
  spdlog::set_default_logger(Previous);
  // The failure is logged under the user name, while "guess" never appears, so no tried password
  // reaches the log.
  EXPECT_NE(Log.str().find("Failed login for user name \"clerk\""), std::string::npos) << Log.str();
  EXPECT_EQ(Log.str().find("guess"), std::string::npos) << "a password was logged";
  // The name is given in capitals, and the unlock must still apply to "clerk".
  H.Call("LoginSvc", "UnlockUser", {{"UserName", "CLERK"}});
  EXPECT_EQ(Try(kClerkPassword), "accepted");
  // One wrong guess after a successful login is only refused, not throttled, so the failure count
  // was reset.
  EXPECT_EQ(Try("guess 6"), "refused") << "the count starts again after a login";
}

// The four failures each use a new user name, so no per-user count is involved. Only the address,
// past its 3 free failures, throttles the fifth try; an attempt from another address still goes
// through.
TEST(HostileLogins, OneAddressGuessingManyUserNamesIsSlowedDown) {
  ZorServer::AppServer::TAppServerOptions O;
  O.AddressFreeFailures = 3;
  TServerHarness H(TBackend::SQLite, false, O);
  double Now = 1.8e9;
  H.Server->SetWallClock([&] { return Now; });
  auto Login = [&](const std::string& User, const char* Address) {
    return FaultOfAnswer(H.Server->Dispatch(
        R"({"library":"ZorSvrCore","interface":"LoginSvc","method":"Login","params":{"UserName":")" + User +
            R"(","Password":"guess"}})",
        Address));
  };
  // A wrong password answers without a fault (Login returns false), so "(no fault)" here means the
  // attempt went through and was refused.
  for (int I = 0; I < 4; ++I) EXPECT_EQ(Login("user" + std::to_string(I), "10.1.1.1"), "(no fault)");
  EXPECT_EQ(Login("user9", "10.1.1.1"), "ELoginThrottled");
  EXPECT_EQ(Login("user9", "10.2.2.2"), "(no fault)") << "another address is not held up";
}

TEST(HostileLogins, TheDummyHashCostsWhatTheDatabasesHashesCost) {
  using namespace ZorServer::Passwords;
  for (auto Cost : {THashCost::hcMinimum, THashCost::hcInteractive}) {
    SCOPED_TRACE(HashCostText(Cost));
    // "$argon2id$v=19$m=...,t=...,p=1$salt$hash": everything before the salt is the cost.
    auto CostOf = [](const std::string& H) { return H.substr(0, H.find('$', H.find("m=")) ); };
    EXPECT_EQ(CostOf(DummyHash(Cost)), CostOf(HashPassword("x", Cost)));
  }
}

// ---- smaller things -------------------------------------------------------------------------------

TEST(HostileSmall, ANewSQLiteDatabaseIsReadableByItsOwnerOnly) {
  TScratchDatabase Scratch(TBackend::SQLite);
  // A umask of 0022 would leave a new file readable by everyone, so the 0600 expected below must
  // be set by the database code itself.
  const mode_t Old = umask(0022);
  {
    auto Db = ZorServer::Database::TDatabase::Open(Scratch.ConnectionString());
    ZorServer::Setup::TInitOptions O;
    O.AdminPassword = kTestPassword;
    O.HashCost = ZorServer::Passwords::THashCost::hcMinimum;
    ZorServer::Setup::InitDatabase(*Db, O);
  }
  umask(Old);
  // The -wal file is checked only if it exists.
  for (const std::string& File : {Scratch.Path(), Scratch.Path() + "-wal"}) {
    if (!std::filesystem::exists(File)) continue;
    SCOPED_TRACE(File);
    struct stat St{};
    ASSERT_EQ(stat(File.c_str(), &St), 0);
    EXPECT_EQ(St.st_mode & 0777, 0600u);
  }
}

// At least two demo users, and as many distinct hashes as rows.
TEST(HostileSmall, EveryDemoUserHasAHashOfHisOwn) {
  TServerHarness H(TBackend::SQLite, /*Demo=*/true);
  auto L = H.Db->Acquire();
  auto R = H.Db->ExecuteLegacy(*L, "SELECT UserPassword FROM Users", {});
  std::set<std::string> Hashes;
  for (const auto& Row : R.Table.Rows) Hashes.insert(Row[0].RawText());
  EXPECT_GE(R.Table.Rows.size(), 2u);
  EXPECT_EQ(Hashes.size(), R.Table.Rows.size());
}

// ---- several servers ------------------------------------------------------------------------------

TEST(SeveralServers, ASessionOpenedOnOneServerWorksAndEndsOnAnother) {
  // Two TAppServer instances on separate TDatabase objects share one PostgreSQL database, each
  // behind its own HTTP server. OnB borrows OnA's session ID without logging in.
  TServerHarness H(TBackend::PostgreSQL);
  ZOR_REQUIRE_BACKEND(H);
  // Two server processes' worth: their own database connections, their own HTTP servers.
  auto SecondDb = std::shared_ptr<ZorServer::Database::TDatabase>(ZorServer::Database::TDatabase::Open(H.ServerConnectionString));
  ZorServer::AppServer::TAppServer Second(SecondDb);
  ZorServer::HTTPServer::THTTPServer HttpA(*H.Server), HttpB(Second);
  const int PortA = HttpA.Bind("127.0.0.1", 0), PortB = HttpB.Bind("127.0.0.1", 0);
  HttpA.Start();
  HttpB.Start();
  TServiceConnection OnA(VEXA::RemoteService::OpenRemoteChannel("http://127.0.0.1:" + std::to_string(PortA)));
  TServiceConnection OnB(VEXA::RemoteService::OpenRemoteChannel("http://127.0.0.1:" + std::to_string(PortB)));
  ASSERT_TRUE(OnA.Login("admin", kTestPassword));
  OnB.SetSessionID(OnA.SessionID());
  // Without demo data, Users holds only the administrator, hence a count of 1.
  EXPECT_EQ(Select(OnB, "SELECT COUNT(*) FROM Users").Rows.at(0).at(0).AsInteger(), 1) << "the session of A works on B";
  {
    // The database keeps a hash of the token, never the token.
    auto L = H.Db->Acquire();
    auto R = H.Db->ExecuteLegacy(*L, "SELECT TokenHash FROM ZorSessions", {});
    ASSERT_EQ(R.Table.Rows.size(), 2u) << "the harness's session and this one";
    for (const auto& Row : R.Table.Rows) {
      EXPECT_NE(Row[0].AsString(), OnA.SessionID());
      // Each stored value is 64 characters and differs from the token the client holds.
      EXPECT_EQ(Row[0].AsString().size(), 64u);
    }
  }
  OnB.Logout();
  // A logout through B must end the session that A still holds.
  EXPECT_EQ(FaultClassOf([&] { Select(OnA, "SELECT COUNT(*) FROM Users"); }), "EInvalidSession")
      << "a logout on B ends the session on A";
  HttpA.Stop();
  HttpB.Stop();
}
