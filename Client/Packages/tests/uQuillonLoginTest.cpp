// The product's session against the embedded application server: login and its failures, the
// sections per user and group, enciphered storage, the activity log, the dialogs' edge cases and
// the declarations of several modules.

#include "Client/Packages/uQuillonAppGlobals.h"
#include "Client/Packages/uQuillonConfig.h"
#include "Client/Packages/uQuillonLogin.h"
#include "VEXAShared/RTL/DateUtils.h"
#include "VEXAShared/RTL/Platform.h"
#include "server/AppServer/Database/ZorServer.Database.h"
#include "server/AppServer/ZorServer.AppServer.h"
#include "server/AppServer/ZorServer.Embedded.h"
#include "server/AppServer/ZorServer.Passwords.h"
#include "server/AppServer/ZorServer.Setup.h"

#include <gtest/gtest.h>
#include <spdlog/sinks/ostream_sink.h>
#include <spdlog/spdlog.h>

#include <filesystem>
#include <sstream>

using namespace uQuillonAppGlobals;
using namespace uQuillonLogin;
using VEXA::RemoteService::IServiceChannel;
using VEXA::ServiceValue::TValue;

namespace {

// The embedded server, as the host registers it.
[[maybe_unused]] const bool kEmbeddedServer = (ZorServer::Embedded::RegisterEmbeddedServer(), true);

// Test modules are built into a plugin-tests folder under the binary directory. SetUp links them
// into each test's own folder.
const std::string BinDir = VEXA_BIN_DIR;
const std::string TestModuleDir = std::string(VEXA_BIN_DIR) + "/plugin-tests";
// Used to create the two accounts and also as search strings: several tests check that neither
// text appears in traces, the activity log or stored configuration.
const char* AdminPassword = "Adm1n-Secret-Word";
const char* BobPassword = "B0b-Secret-Word";

// Passes every request to the embedded server and keeps the decoded calls in the test's list
// (which outlives the channel: the globals free it at shutdown).
class TRecordingChannel : public IServiceChannel {
 public:
  // Holds references only, so the server and the call vector must outlive the channel.
  TRecordingChannel(VEXA::RemoteService::IServiceDispatcher& Server,
                    std::vector<VEXA::RemoteService::TServiceCall>& Calls)
      : FServer(Server), FCalls(Calls) {}
  // The request is decoded and recorded before it is dispatched, so a call is in the list even if
  // Dispatch throws.
  std::string Send(const std::string& RequestText) override {
    FCalls.push_back(VEXA::RemoteService::DecodeRequest(RequestText));
    return FServer.Dispatch(RequestText);
  }
  std::string Description() const override { return "recorded"; }

 private:
  VEXA::RemoteService::IServiceDispatcher& FServer;
  std::vector<VEXA::RemoteService::TServiceCall>& FCalls;
};

// Scripted login dialogs. ShowLoginForm fills in the entered user and password and returns
// LoginAnswer, where false means cancelled. ConfirmLogout counts each call and returns
// ConfirmAnswer.
class TDialogs : public uVEXALogin::IVEXALoginDialogs {
 public:
  bool ConfirmAnswer = true;
  bool LoginAnswer = false;
  std::string EnterUser = "admin";
  std::string EnterPassword = AdminPassword;
  int Confirms = 0;
  bool ConfirmLogout(const std::string&, bool) override {
    ++Confirms;
    return ConfirmAnswer;
  }
  bool ShowLoginForm(uVEXALogin::TVEXALogin&, uVEXALogin::TVEXALoginInformation& Info) override {
    Info.UserName = EnterUser;
    Info.UserPassword = EnterPassword;
    return LoginAnswer;
  }
  void ApplyUserSettings(const uVEXALogin::TVEXAUserInterfaceSettings&) override {}
};

// Records the login and logout notifications in the order they are raised, so a test can check
// which ones fired.
class TCallbacks : public Interfaces::TVEXAInterfacedObjectNoRef, public uVEXALogin::IVEXALoginCallback {
 public:
  std::vector<std::string> Events;
  void BeforeLogin() override { Events.push_back("BeforeLogin"); }
  void AfterLogin() override { Events.push_back("AfterLogin"); }
  void BeforeLogout() override { Events.push_back("BeforeLogout"); }
  void AfterLogout() override { Events.push_back("AfterLogout"); }
};

// Collects the IDs of messages delivered to it once it is added to the globals' receiver list.
class TReceiver : public uVEXAMessages::IVEXAMessageReceiver {
 public:
  std::vector<std::string> Messages;
  void ReceiveMessage(const std::string& MessageID) override { Messages.push_back(MessageID); }
};

// The product's globals over a module folder and a module list of the test's own.
class TTestAppGlobals : public TQuillonAppGlobals {
 public:
  // The base gets two nulls. The application folder and the module list come only from this
  // class's overrides.
  TTestAppGlobals(std::string AAppDir, std::vector<std::string> AModules)
      : TQuillonAppGlobals(nullptr, nullptr), FAppDir(std::move(AAppDir)), FModules(std::move(AModules)) {}
  std::string AppDirectory() const override { return FAppDir; }
  // A host file name in the fresh temp folder, where SetUp never creates such a file.
  std::string HostFileName() const override { return FAppDir + "no-host-program"; }
  // The module list comes only from the constructor. WriteModuleList ignores what it is given, so
  // a session cannot change the list a test chose.
  void ReadModuleList(Classes::TStringList& List) override {
    List.Clear();
    for (const auto& M : FModules) List.Add(M);
  }
  void WriteModuleList(const Classes::TStringList&) override {}

 private:
  std::string FAppDir;
  std::vector<std::string> FModules;
};

class QuillonSessionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Each test gets a fresh temp folder and SQLite database. InitDatabase creates the
    // administrator with AdminPassword at the minimum hash cost.
    Dir = Platform::CreateTempDirectory("zor-quillon-");
    DbPath = Dir + "practice.db";
    Db = std::shared_ptr<ZorServer::Database::TDatabase>(
        ZorServer::Database::TDatabase::Open("sqlite:" + DbPath));
    ZorServer::Setup::TInitOptions O;
    O.AdminPassword = AdminPassword;
    O.HashCost = ZorServer::Passwords::THashCost::hcMinimum;
    ZorServer::Setup::InitDatabase(*Db, O);
    // Adds group 2 and the second user (UserID 2, GroupID 2, type 'U', not inactive). The password
    // is stored only as a hash bound as bytes, made with the same minimum cost.
    Exec("INSERT INTO Groups (GroupID, GroupName) VALUES (2, 'Front desk')");
    Exec(
        "INSERT INTO Users (UserID, UserName, FirstName, LastName, GroupID, UserType, UserInactive, "
        "UserPassword, "
        "DetailID, EmailSetID) VALUES (2, 'bob', 'Bob', 'Baker', 2, 'U', 'F', :P, 0, 0)",
        {{"P", TValue::Bytes(ZorServer::Passwords::HashPassword(
                   BobPassword, ZorServer::Passwords::THashCost::hcMinimum))}});
    // The embedded server works on the same database that Exec queries directly.
    Server = std::make_unique<ZorServer::AppServer::TAppServer>(Db);
    // Out of the application folder itself, so that only a module list names them.
    std::filesystem::create_directory(Dir + "modules");
    // The test modules sit in a modules subfolder, so only a module list naming "modules/..."
    // loads them. ZORLIB.BPL is linked into the application folder itself.
    for (const char* Module : {"TestModuleA.ZORP", "TestModuleB.ZORP", "TestModuleBroken.ZORP"})
      std::filesystem::create_symlink(TestModuleDir + "/" + Module, Dir + "modules/" + Module);
    std::filesystem::create_symlink(BinDir + "/ZORLIB.BPL", Dir + "ZORLIB.BPL");

    // All output down to trace level goes to Traces, so tests can search it for passwords,
    // warnings and errors. The previous default logger is kept for TearDown.
    Sink = std::make_shared<spdlog::sinks::ostream_sink_st>(Traces);
    Previous = spdlog::default_logger();
    spdlog::set_default_logger(std::make_shared<spdlog::logger>("test", Sink));
    spdlog::set_level(spdlog::level::trace);
  }

  void TearDown() override {
    // Globals are released first, while the capturing logger, the server and the database they may
    // still use are all in place. The folder is removed last.
    Globals.reset();
    spdlog::set_default_logger(Previous);
    spdlog::set_level(spdlog::level::err);
    Server.reset();
    Db.reset();
    std::filesystem::remove_all(Dir);
  }

  // Runs SQL straight on the test's database with named parameters, outside any session, and
  // returns the result's table.
  VEXA::DataStream::TDataTable Exec(const std::string& Sql,
                                    std::vector<VEXA::ServiceValue::TNamedValue> P = {}) {
    auto L = Db->Acquire();
    return Db->ExecuteLegacy(*L, Sql, P).Table;
  }

  // Started globals whose main connection records its calls to the embedded server.
  TTestAppGlobals& Start(std::vector<std::string> Modules = {}) {
    // Each call replaces any earlier globals. The encryption key file lives inside the test's
    // folder, so it is removed with it.
    Globals = std::make_unique<TTestAppGlobals>(Dir, std::move(Modules));
    Globals->EncryptionKeyFile = Dir + "config.key";
    Globals->LoginDialogs = &Dialogs;
    Globals->ShowMessage = [this](const std::string& Text) { Shown.push_back(Text); };
    Globals->Initialize();
    // The main connection under the name DBMain goes through the recording channel, so its calls
    // reach the embedded server and also land in Calls.
    auto Channel = std::make_unique<TRecordingChannel>(*Server, Calls);
    Globals->AddConnection(
        std::make_unique<uVEXAGlobalsMW::TVEXAConnection>("DBMain", "recorded", std::move(Channel)));
    return *Globals;
  }

  bool RuntimeLogin(const std::string& User, const std::string& Password) {
    TQuillonLoginInformation Info;
    Info.UserName = User;
    Info.UserPassword = Password;
    return Globals->Login->RuntimeLogin(Info);
  }
  TQuillonLogin& Login() { return Globals->QuillonLogin(); }
  // Reads the stored CONFIGVALUE of one section row, or an empty string when no such row exists.
  std::string StoredSection(const std::string& Name, int LookupID) {
    auto T = Exec("SELECT CONFIGVALUE FROM Prmssion WHERE CONFIGNAME = :N AND LOOKUPID = :L",
                  {{"N", Name}, {"L", LookupID}});
    return T.Rows.empty() ? std::string() : T.Rows[0][0].AsString();
  }
  // Counts recorded calls by method name, for example WriteConfig or Logout.
  int Count(const std::string& Method) const {
    int N = 0;
    for (const auto& C : Calls) N += C.Method == Method ? 1 : 0;
    return N;
  }
  // Counts ActLog rows with the given action, read straight from the database.
  int LogRows(const std::string& Action) {
    return static_cast<int>(
        Exec("SELECT COUNT(*) FROM ActLog WHERE LogAction = :A", {{"A", Action}}).Rows[0][0].AsInteger());
  }

  std::string Dir, DbPath;
  std::shared_ptr<ZorServer::Database::TDatabase> Db;
  std::unique_ptr<ZorServer::AppServer::TAppServer> Server;
  std::unique_ptr<TTestAppGlobals> Globals;
  std::vector<VEXA::RemoteService::TServiceCall> Calls;  // what the main connection sent
  TDialogs Dialogs;
  std::vector<std::string> Shown;
  std::ostringstream Traces;
  std::shared_ptr<spdlog::sinks::ostream_sink_st> Sink;
  std::shared_ptr<spdlog::logger> Previous;
};

// The login call carries eight named parameters in a fixed order. Besides the names, three values
// are checked: the local host name, the LocationID of 3 set in Info, and the globals' Version.
TEST_F(QuillonSessionTest, TheLoginRequestCarriesTheEightParametersInOrder) {
  Start();
  TQuillonLoginInformation Info;
  Info.UserName = "admin";
  Info.UserPassword = AdminPassword;
  Info.LocationID = 3;
  ASSERT_TRUE(Globals->Login->RuntimeLogin(Info));
  // Start sends nothing on the main connection (LogOutWithoutASessionCallsNothing finds Calls
  // empty), so the first recorded call is this login.
  const auto& Call = Calls.front();
  EXPECT_EQ(Call.Interface, "LoginSvc");
  EXPECT_EQ(Call.Method, "Login");
  std::vector<std::string> Names;
  for (const auto& P : Call.Params) Names.push_back(P.Name);
  EXPECT_EQ(Names, (std::vector<std::string>{"UserName", "Password", "ConnectionName", "ComputerName",
                                             "BandwidthType", "LocationID", "Version", "AppID"}));
  EXPECT_EQ(Call.FindParam("ComputerName")->AsString(), Platform::HostName());
  EXPECT_EQ(Call.FindParam("LocationID")->AsInteger(), 3);
  EXPECT_EQ(Call.FindParam("Version")->AsString(), Globals->Version);
}

TEST_F(QuillonSessionTest, AcceptedLoginReadsTheSessionAndTheSectionsFollowUserAndGroup) {
  Start();
  TReceiver Receiver;
  Globals->MessageReceiverList.Add(&Receiver);
  // The second user logs in. The lookup IDs show the Application section stored under 0 for
  // everyone, while Groups uses the group ID and Users and Permissions use 2. Here both the group
  // ID and the user ID are 2.
  ASSERT_TRUE(RuntimeLogin("bob", BobPassword));
  TQuillonLogin& L = Login();
  EXPECT_TRUE(L.LoggedIn());
  EXPECT_EQ(L.UserID, 2);
  EXPECT_EQ(L.GroupID, 2);
  EXPECT_EQ(L.FirstName, "Bob");
  EXPECT_EQ(L.FriendlyName, "Bob Baker");
  EXPECT_FALSE(L.SessionID.empty());
  EXPECT_EQ(L.LookUpConfig("Application")->ConfigLookupID, 0);
  EXPECT_EQ(L.LookUpConfig("Groups")->ConfigLookupID, 2);
  EXPECT_EQ(L.LookUpConfig("Users")->ConfigLookupID, 2);
  EXPECT_EQ(L.Permissions().ConfigLookupID, 2);
  // A successful login delivers exactly one LoginChanged message and writes exactly one Login row.
  EXPECT_EQ(Receiver.Messages, std::vector<std::string>{uVEXAMessages::VEXAMessages().LoginChanged});
  EXPECT_EQ(LogRows("Login"), 1);

  // The session is real: a server call that needs one succeeds, and ends with the logout.
  int32_t First = Globals->NextAutonumberID("SUPERBILLNUMBER", "SBTRACK");
  EXPECT_EQ(Globals->NextAutonumberID("SUPERBILLNUMBER", "SBTRACK"), First + 1);
  EXPECT_TRUE(L.LogOut(false));
  EXPECT_EQ(LogRows("Logout"), 1);
  EXPECT_TRUE(Globals->CurrentConnection().Service().SessionID().empty());
  EXPECT_EQ(Server->SessionList().Count(), 0u);
  // The receiver lives on the stack, so it is removed before it goes out of scope.
  Globals->MessageReceiverList.Remove(&Receiver);
}

TEST_F(QuillonSessionTest, RefusedOrUnreachableLoginGivesOneClearMessageAndNoPasswordAnywhere) {
  // Expected is compared as a prefix. The unreachable case's message goes on with the transport's
  // own reason.
  struct TCase {
    const char* Name;
    const char* User;
    const char* Password;
    bool Unreachable;
    const char* Expected;  // whole message, or its beginning for the transport failure
  };
  // Each case uses its own wrong password, so a password found in the error or the traces points
  // to one case. Both refusals must give the same message, so an unknown user cannot be told apart
  // from a wrong password.
  const TCase Cases[] = {
      {"wrong password", "admin", "Not-The-Password-1", false, "The user name or password is not correct."},
      {"unknown user", "nobody", "Not-The-Password-2", false, "The user name or password is not correct."},
      {"unreachable server", "admin", "Not-The-Password-3", true,
       "Login failed: Could not reach the server at http://127.0.0.1:1: "},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    Traces.str("");
    Shown.clear();
    // Built by hand instead of with Start: no recording channel, no login dialogs, and a
    // connection string chosen per case.
    Globals = std::make_unique<TTestAppGlobals>(Dir, std::vector<std::string>{});
    Globals->EncryptionKeyFile = Dir + "config.key";
    Globals->ShowMessage = [this](const std::string& Text) { Shown.push_back(Text); };
    Globals->ConnectionString = C.Unreachable ? "http://127.0.0.1:1" : "sqlite:" + DbPath;
    Globals->Initialize();
    TCallbacks Callbacks;
    Globals->Login->RegisterCallback(&Callbacks);

    bool Result = true;
    EXPECT_NO_THROW(Result = RuntimeLogin(C.User, C.Password));
    EXPECT_FALSE(Result);
    EXPECT_FALSE(Login().LoggedIn());
    // rfind with position 0 can only match at the start, so this is a prefix test. The streamed
    // text shows the actual error if it fails.
    EXPECT_EQ(Login().LastLoginError().rfind(C.Expected, 0), 0u) << Login().LastLoginError();
    EXPECT_TRUE(Shown.empty());
    // A failed login raises BeforeLogin only, with no AfterLogin.
    EXPECT_EQ(Callbacks.Events, std::vector<std::string>{"BeforeLogin"});
    EXPECT_EQ(Login().LastLoginError().find(C.Password), std::string::npos);
    // No secondary failures on the way.
    EXPECT_EQ(Traces.str().find("[warning]"), std::string::npos) << Traces.str();
    EXPECT_EQ(Traces.str().find("[error]"), std::string::npos) << Traces.str();
    Globals->Login->UnregisterCallback(&Callbacks);
    EXPECT_NO_THROW(Globals->Finalize());
    // Checked again after Finalize, so shutdown must not write the attempted password either.
    EXPECT_EQ(Traces.str().find(C.Password), std::string::npos);
  }
  // None of the three failed attempts left a Login row in the activity log.
  EXPECT_EQ(LogRows("Login"), 0);
}

TEST_F(QuillonSessionTest, NoPasswordReachesTheTraceTheLogOrTheDatabaseOnASuccessfulSession) {
  Start();
  ASSERT_TRUE(RuntimeLogin("admin", AdminPassword));
  // A changed Users item makes logout write the section, so the stored values are searched too,
  // not only the traces and the log.
  Login().LookUpConfig("Users")->LookUp("AutoLogoffInterval")->SetAsInteger(31);
  ASSERT_TRUE(Login().LogOut(false));
  Globals->Finalize();
  EXPECT_EQ(Traces.str().find(AdminPassword), std::string::npos);
  for (const auto& Row : Exec("SELECT LogAction, LogDetails, UserName FROM ActLog").Rows)
    for (const auto& Cell : Row) EXPECT_EQ(Cell.AsString().find(AdminPassword), std::string::npos);
  for (const auto& Row : Exec("SELECT CONFIGVALUE FROM Prmssion").Rows)
    EXPECT_EQ(Row[0].AsString().find(AdminPassword), std::string::npos);
}

TEST_F(QuillonSessionTest, WritingOneUsersConfigurationNeverChangesAnotherUsersCopy) {
  Start();
  // Each helper logs in and out once, so every read starts from what the last logout stored.
  auto SetUserValue = [&](const char* User, const char* Password, int Value) {
    ASSERT_TRUE(RuntimeLogin(User, Password));
    Login().LookUpConfig("Users")->LookUp("AutoLogoffInterval")->SetAsInteger(Value);
    ASSERT_TRUE(Login().LogOut(false));
  };
  auto ReadUserValue = [&](const char* User, const char* Password) {
    EXPECT_TRUE(RuntimeLogin(User, Password));
    int V = Login().LookUpItem("AutoLogoffInterval")->GetAsInteger();
    EXPECT_TRUE(Login().LogOut(false));
    return V;
  };
  // The administrator's 45 does not reach the second user, who reads the default 20 until setting
  // 10. Afterwards each user reads back only their own value.
  SetUserValue("admin", AdminPassword, 45);
  EXPECT_EQ(ReadUserValue("bob", BobPassword), 20);  // the default
  SetUserValue("bob", BobPassword, 10);
  EXPECT_EQ(ReadUserValue("admin", AdminPassword), 45);
  EXPECT_EQ(ReadUserValue("bob", BobPassword), 10);

  // The application section is one copy for everybody.
  ASSERT_TRUE(RuntimeLogin("admin", AdminPassword));
  Login().LookUpConfig("Application")->LookUp("ChangePasswordXDays")->SetAsInteger(90);
  ASSERT_TRUE(Login().LogOut(false));
  ASSERT_TRUE(RuntimeLogin("bob", BobPassword));
  EXPECT_EQ(Login().LookUpItem("ChangePasswordXDays")->GetAsInteger(), 90);
}

TEST_F(QuillonSessionTest, EncipheredItemsAreNotReadableInTheDatabaseAndUnchangedSectionsAreNotWritten) {
  Start();
  ASSERT_TRUE(RuntimeLogin("admin", AdminPassword));
  // A login and logout that change nothing send no WriteConfig call.
  ASSERT_TRUE(Login().LogOut(false));
  EXPECT_EQ(Count("WriteConfig"), 0);

  ASSERT_TRUE(RuntimeLogin("admin", AdminPassword));
  // One changed Users item leads to exactly one WriteConfig at logout.
  Login().LookUpConfig("Users")->LookUp("AutoLogoffInterval")->SetAsInteger(987654);
  ASSERT_TRUE(Login().LogOut(false));
  EXPECT_EQ(Count("WriteConfig"), 1);
  // USERS with lookup ID 1 is the administrator's row. The item name is readable, but the digits
  // 987654 must not appear, so the value is stored enciphered.
  const std::string Stored = StoredSection("USERS", 1);
  ASSERT_NE(Stored.find("AutoLogoffInterval="), std::string::npos);
  EXPECT_EQ(Stored.find("987654"), std::string::npos) << Stored;

  ASSERT_TRUE(RuntimeLogin("admin", AdminPassword));
  // The next login deciphers the stored value back to 987654.
  EXPECT_EQ(Login().LookUpItem("AutoLogoffInterval")->GetAsInteger(), 987654);
}

TEST_F(QuillonSessionTest, AValueSealedWithAnotherKeyKeepsItsDefault) {
  // Before Start, this seeds the administrator's USERS row with an item value that this run's key
  // cannot open. Login still succeeds, and the item keeps its default of 20.
  Exec("INSERT INTO Prmssion (CONFIGNAME, LOOKUPID, CONFIGVALUE) VALUES ('USERS', 1, :V)",
       {{"V", "AutoLogoffInterval=bm90IGEgc2VhbGVkIHZhbHVlIGF0IGFsbCwgbm90IGF0IGFsbA=="}});
  Start();
  ASSERT_TRUE(RuntimeLogin("admin", AdminPassword));
  EXPECT_EQ(Login().LookUpItem("AutoLogoffInterval")->GetAsInteger(), 20);
}

TEST_F(QuillonSessionTest, TheActivityLogFollowsEnableLogging) {
  Start();
  ASSERT_TRUE(RuntimeLogin("admin", AdminPassword));
  // The entry lands in ActLog with the given patient, details and user name, and a date is filled
  // in. The UserID column is selected but not checked.
  Login().Log()->AddLogEntry("Print", "admin", "Superbill 12", 7);
  {
    // The row lands in the practice database's own activity log, every column as written.
    auto Rows =
        Exec("SELECT PatientID, LogDetails, UserID, UserName, LogDate FROM ActLog WHERE LogAction = 'Print'")
            .Rows;
    ASSERT_EQ(Rows.size(), 1u);
    EXPECT_EQ(Rows[0][0].AsInteger(), 7);
    EXPECT_EQ(Rows[0][1].AsString(), "Superbill 12");
    EXPECT_EQ(Rows[0][3].AsString(), "admin");
    EXPECT_FALSE(Rows[0][4].IsNull());
  }
  // EnableLogging is turned off and stored at logout. From the next session on, neither the second
  // Print entry nor the second login adds a row, so both counts stay at 1.
  Login().LookUpConfig("Application")->LookUp("EnableLogging")->SetAsBoolean(false);
  ASSERT_TRUE(Login().LogOut(false));
  ASSERT_TRUE(RuntimeLogin("admin", AdminPassword));
  Login().Log()->AddLogEntry("Print", "admin", "Superbill 13", 7);
  EXPECT_EQ(LogRows("Print"), 1);
  EXPECT_EQ(LogRows("Login"), 1);
}

TEST_F(QuillonSessionTest, DecliningTheLogoutConfirmationKeepsTheSession) {
  Start();
  ASSERT_TRUE(RuntimeLogin("admin", AdminPassword));
  // The login dialog would accept, but declining the logout confirmation makes Login() and
  // LogOut(true) each ask once (Confirms is 2) and both return false. The administrator (UserID 1)
  // stays logged in with a working session.
  Dialogs.ConfirmAnswer = false;
  Dialogs.LoginAnswer = true;
  EXPECT_FALSE(Globals->Login->Login());
  EXPECT_FALSE(Globals->Login->LogOut(true));
  EXPECT_EQ(Dialogs.Confirms, 2);
  EXPECT_TRUE(Login().LoggedIn());
  EXPECT_EQ(Login().UserID, 1);
  EXPECT_NO_THROW(Globals->NextAutonumberID("SUPERBILLNUMBER", "SBTRACK"));
}

TEST_F(QuillonSessionTest, CancellingTheLoginDialogLeavesNoUser) {
  Start();
  ASSERT_TRUE(RuntimeLogin("admin", AdminPassword));
  Dialogs.LoginAnswer = false;
  EXPECT_FALSE(Globals->Login->Login());  // logs out (confirmed), then the dialog is cancelled
  EXPECT_FALSE(Login().LoggedIn());
  // Cancelling after the confirmed logout resets the IDs to -1 and the name fields to empty.
  EXPECT_EQ(Login().UserID, -1);
  EXPECT_EQ(Login().GroupID, -1);
  EXPECT_EQ(Login().UserName, "");
  EXPECT_EQ(Login().FriendlyName, "");
  EXPECT_EQ(Login().LastName, "");

  // With the dialog accepting, Login() uses the dialog's default entries, which are the
  // administrator and AdminPassword.
  Dialogs.LoginAnswer = true;
  EXPECT_TRUE(Globals->Login->Login());
  EXPECT_EQ(Login().UserName, "admin");
}

// With no session, LogOut returns true with or without confirmation. It asks nothing, raises no
// callback and sends no call.
TEST_F(QuillonSessionTest, LogOutWithoutASessionCallsNothing) {
  Start();
  TCallbacks Callbacks;
  Globals->Login->RegisterCallback(&Callbacks);
  EXPECT_TRUE(Globals->Login->LogOut(false));
  EXPECT_TRUE(Globals->Login->LogOut(true));
  EXPECT_TRUE(Callbacks.Events.empty());
  EXPECT_TRUE(Calls.empty());
  EXPECT_EQ(Dialogs.Confirms, 0);
  Globals->Login->UnregisterCallback(&Callbacks);
}

TEST_F(QuillonSessionTest, DeclarationsOfSeveralModulesArriveInPlugInOrder) {
  auto Names = [](const uVEXALogin::TVEXADataList& L) {
    std::vector<std::string> R;
    for (const auto* I : L.Items()) R.push_back(I->ItemName);
    return R;
  };
  {
    SCOPED_TRACE("ZORLIB.BPL alone declares no permission");
    Start();
    // With ZORLIB.BPL alone there is only the built-in "Configure - Groups and Users" permission,
    // UseChartNumber ends the Application section, and Groups is empty.
    EXPECT_EQ(Names(Login().Permissions()), std::vector<std::string>{"Configure - Groups and Users"});
    EXPECT_EQ(Names(*Login().LookUpConfig("Application")).back(), "UseChartNumber");
    EXPECT_TRUE(Names(*Login().LookUpConfig("Groups")).empty());
    Globals.reset();
  }
  // With modules A then B, permissions and the last four Application items come in load order: the
  // package's first, then A's, then B's.
  Start({"modules/TestModuleA.ZORP", "modules/TestModuleB.ZORP"});
  EXPECT_EQ(Names(Login().Permissions()),
            (std::vector<std::string>{"Configure - Groups and Users", "PermA1", "Perm A two", "PermB1"}));
  auto App = Names(*Login().LookUpConfig("Application"));
  ASSERT_GE(App.size(), 4u);
  EXPECT_EQ(std::vector<std::string>(App.end() - 4, App.end()),
            (std::vector<std::string>{"UseChartNumber", "ModuleAFlag", "ModuleAText", "ModuleBFlag"}));
  // B's ModuleBInt is the only Groups item, and A's ModuleAInt ends the Users section.
  EXPECT_EQ(Names(*Login().LookUpConfig("Groups")), std::vector<std::string>{"ModuleBInt"});
  EXPECT_EQ(Names(*Login().LookUpConfig("Users")).back(), "ModuleAInt");

  // Declared defaults are stored and read like every other item (group settings are changed by an
  // administrator, here for the administrators' own group).
  ASSERT_TRUE(RuntimeLogin("admin", AdminPassword));
  // The 43 is stored for the administrator's group only. The second user's group 2 still reads the
  // declared default of 42.
  Login().LookUpConfig("Groups")->LookUp("ModuleBInt")->SetAsInteger(43);
  ASSERT_TRUE(Login().LogOut(false));
  ASSERT_TRUE(RuntimeLogin("admin", AdminPassword));
  EXPECT_EQ(Login().LookUpItem("ModuleBInt")->GetAsInteger(), 43);
  ASSERT_TRUE(Login().LogOut(false));
  ASSERT_TRUE(RuntimeLogin("bob", BobPassword));
  EXPECT_EQ(Login().LookUpItem("ModuleBInt")->GetAsInteger(), 42) << "bob's group keeps the declared default";
}

TEST_F(QuillonSessionTest, AModuleThatCannotBeLoadedIsReportedAndDropped) {
  // The broken module is listed first. Its failure is shown once, and start-up still loads module
  // A after it.
  Start({"modules/TestModuleBroken.ZORP", "modules/TestModuleA.ZORP"});
  // The start-up goes on with the modules that load.
  EXPECT_NE(Login().Permissions().LookUp("PermA1"), nullptr);
  // The module whose load failed was shown with the loader's reason and taken off the list.
  ASSERT_EQ(Shown.size(), 1u);
  EXPECT_EQ(Shown[0].rfind("Could not load plug-in file: ", 0), 0u) << Shown[0];
  // The message is "Could not load plug-in file: ", the file name, "\r\n\r\rError:" and the
  // loader's reason, which names the missing symbol.
  EXPECT_NE(Shown[0].find("TestModuleBroken.ZORP\r\n\r\rError:"), std::string::npos) << Shown[0];
  EXPECT_NE(Shown[0].find("VEXATestSymbolThatDoesNotExist"), std::string::npos) << Shown[0];
  for (const uVEXAPlugInManager::TVEXAPlugIn* P : Globals->PlugInManager->PlugIns())
    EXPECT_EQ(P->PlugInFileName.find("TestModuleBroken"), std::string::npos);

  // What the manager does when a load fails with an error.
  auto& Manager = *Globals->PlugInManager;
  const int Before = Manager.PlugIns().Count();
  ASSERT_GT(Before, 0);
  // Takes whichever plug-in is first in the list, since the broken one is already gone. Calling
  // the handler directly shows that it sets Remove and builds the message from that file name and
  // the given reason.
  uVEXAPlugInManager::TVEXAPlugIn& Broken = *Manager.PlugIns()[0];
  bool Remove = false;
  Shown.clear();
  Manager.OnLoadPlugInFileError(Broken, "undefined symbol: Missing", Remove);
  EXPECT_TRUE(Remove);
  ASSERT_EQ(Shown.size(), 1u);
  EXPECT_EQ(Shown[0], "Could not load plug-in file: " + Broken.PlugInFileName +
                          "\r\n\r\rError:undefined symbol: Missing");
  // The globals install the product's own manager class, which supplies this error handling.
  EXPECT_STREQ(Manager.ClassName(), "TQuillonPlugInManager");
}

TEST_F(QuillonSessionTest, APasswordOlderThanChangePasswordXDaysHasExpired) {
  Start();
  struct TCase {
    int LastChangeDaysAgo;  // 0: never recorded
    int XDays;
    bool Expired;
  };
  // Cases: a change date of 0 (never recorded) does not expire; 10 days against 30 does not
  // expire; 31 against 30 does; and an XDays of 0 never expires, even after 400 days.
  const TCase Cases[] = {{0, 30, false}, {10, 30, false}, {31, 30, true}, {400, 0, false}};
  for (const TCase& C : Cases) {
    SCOPED_TRACE(testing::Message() << C.LastChangeDaysAgo << " days ago, every " << C.XDays << " days");
    // The shared section is the administrator's to change; the date of the change is bob's own.
    ASSERT_TRUE(RuntimeLogin("admin", AdminPassword));
    Login().LookUpConfig("Application")->LookUp("ChangePasswordXDays")->SetAsInteger(C.XDays);
    ASSERT_TRUE(Login().LogOut(false));
    ASSERT_TRUE(RuntimeLogin("bob", BobPassword));
    const int Today = static_cast<int>(DateUtils::Date());
    Login()
        .LookUpConfig("Users")
        ->LookUp("LastPasswordChange")
        ->SetAsInteger(C.LastChangeDaysAgo ? Today - C.LastChangeDaysAgo : 0);
    ASSERT_TRUE(Login().LogOut(false));
    ASSERT_TRUE(RuntimeLogin("bob", BobPassword));
    // PasswordExpired and NeedsPasswordChange() must agree in every case.
    EXPECT_EQ(Login().PasswordExpired, C.Expired);
    EXPECT_EQ(Login().NeedsPasswordChange(), C.Expired);
    ASSERT_TRUE(Login().LogOut(false));
  }
}

TEST_F(QuillonSessionTest, ShutdownLogsOutAndWritesTheChangedConfiguration) {
  Start();
  ASSERT_TRUE(RuntimeLogin("admin", AdminPassword));
  Login().LookUpConfig("Users")->LookUp("SoundOn")->SetAsBoolean(false);
  // Finalize with a session still open logs out once (one Logout call and one Logout row) and
  // writes the changed Users section once.
  Globals->Finalize();
  EXPECT_EQ(Count("WriteConfig"), 1);
  EXPECT_EQ(Count("Logout"), 1);
  EXPECT_EQ(LogRows("Logout"), 1);
}

}  // namespace
