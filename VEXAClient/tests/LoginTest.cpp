// The login session: configuration lookups, callbacks, logging in and out.

#include "VEXAClient/tests/LoginTestSupport.h"

#include <gtest/gtest.h>
#include <spdlog/spdlog.h>

using namespace LoginTestSupport;
using namespace uVEXALogin;

namespace {

// Records each broadcast message ID in the order it arrives.
class TReceiver : public uVEXAMessages::IVEXAMessageReceiver {
 public:
  std::vector<std::string> Got;
  void ReceiveMessage(const std::string& MessageID) override { Got.push_back(MessageID); }
};

class LoginTest : public ::testing::Test {
 protected:
  // Dialogs and the receiver list are attached before Initialize so that its steps can use them.
  // Trail is cleared after Initialize so each test sees only the calls it makes itself.
  void SetUp() override {
    spdlog::set_level(spdlog::level::err);
    Trail().clear();
    Login = TVEXALogin::New<TTestLogin>(Store);
    Login->Dialogs = &Dialogs;
    Login->MessageReceiverList = &Receivers;
    Receivers.Add(&Receiver);
    Login->Initialize();
    Trail().clear();
  }

  TStore Store;
  TTestDialogs Dialogs;
  uVEXAMessages::TVEXAMessageReceiverList Receivers;
  TReceiver Receiver;
  std::unique_ptr<TTestLogin> Login;
};

TEST_F(LoginTest, ConstructionDeclaresTheDefaultPermissionAndInitializeRunsInOrder) {
  ASSERT_EQ(Login->Permissions().Items().Count(), 1);
  TVEXADataListItem* Perm = Login->Permissions().Items()[0];
  EXPECT_EQ(Perm->ItemName, "Configure - Groups and Users");
  EXPECT_EQ(Perm->ItemDesc, "Configure - Groups and Users");
  EXPECT_EQ(Perm->GetAsInteger(), 17);
  // The permission list is stored under the configuration name "PERMISSION".
  EXPECT_EQ(Login->Permissions().ConfigName(), "PERMISSION");

  Trail().clear();
  auto Fresh = TVEXALogin::New<TTestLogin>(Store);
  Fresh->Initialize();
  EXPECT_EQ(Trail(), (std::vector<std::string>{"InitConfig", "InitPermissions", "LoadConfigFromPlugIns",
                                               "LoadPermissionsFromPlugIns", "LoadFromMasterList"}));
}

TEST_F(LoginTest, MissingFactoriesAreProgrammingErrors) {
  // Made with make_unique rather than New, so AfterConstruction is called by hand here, and it
  // must assert because no permission object is supplied.
  auto NoPerms = std::make_unique<TTestLogin>(Store);
  NoPerms->GivePermissionObject = false;
  try {
    NoPerms->AfterConstruction();
    FAIL() << "no exception";
  } catch (const SysUtils::EAssertionFailed& E) {
    EXPECT_EQ(E.Message().rfind("Permission object not defined!", 0), 0u) << E.Message();
  }
  Login->GiveConfigObject = false;
  try {
    Login->AddConfig("Extra");
    FAIL() << "no exception";
  } catch (const SysUtils::EAssertionFailed& E) {
    EXPECT_EQ(E.Message().rfind("No OnNeedConfigObject defined!", 0), 0u) << E.Message();
  }
}

TEST_F(LoginTest, LookUpsSearchTheSectionsInOrderAndNameWhatIsMissing) {
  EXPECT_EQ(Login->LookUpItem("ChangePasswordXDays")->GetAsInteger(), 30);
  EXPECT_EQ(Login->LookUpItem("AutoLogoffInterval")->GetAsInteger(), 20);
  EXPECT_TRUE(Login->LookUpItem("EnableLogging")->GetAsBoolean());
  EXPECT_FALSE(Login->LookUpItem("WhatsNewShow")->GetAsBoolean());
  EXPECT_EQ(Login->LookUpItem("HighlightBackground")->GetAsInteger(), 65535);

  // The same name in an earlier section wins.
  Login->LookUpConfig("Groups")->AddConfigItem("AutoLogoffInterval", 5);
  EXPECT_EQ(Login->LookUpItem("AutoLogoffInterval")->GetAsInteger(), 5);
  EXPECT_EQ(Login->LookUpConfig("users"), Login->LookUpConfig("Users")) << "section names ignore case";

  struct TCase {
    const char* Name;
    bool Item;
    const char* Message;
  };
  // Item names are matched case-sensitively, unlike section names. A quote in a name appears
  // doubled in the message, e.g. It's becomes It''s.
  const TCase Cases[] = {
      {"NoSuchItem", true, "TVEXALogin: LookupItem - could not find item 'NoSuchItem'"},
      {"It's", true, "TVEXALogin: LookupItem - could not find item 'It''s'"},
      {"autologoffinterval", true, "TVEXALogin: LookupItem - could not find item 'autologoffinterval'"},
      {"Printers", false, "TVEXALogin: LookupConfig - Configuration profile Printers was not found!"},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Name);
    try {
      if (C.Item)
        Login->LookUpItem(C.Name);
      else
        Login->LookUpConfig(C.Name);
      ADD_FAILURE() << "no exception";
    } catch (const SysUtils::Exception& E) {
      EXPECT_EQ(E.Message(), C.Message);
    }
  }
}

TEST_F(LoginTest, RuntimeLoginStartsTheSessionWithTheUsersSettings) {
  // Stored the way the section writes itself: values enciphered (reversed by the test storage).
  Store.Sections[{"USERS", 7}] = "SoundOn=0\r\nHighlightBackground=552\r\nTrainingMode=0\r\n";
  auto First = std::make_unique<TRecordingCallback>("first");
  Login->RegisterCallback(First.get());
  auto Second = std::make_unique<TRecordingCallback>("second");
  Login->RegisterCallback(Second.get());
  TVEXALoginInformation Info;
  Info.UserName = "alice";
  Info.UserPassword = "wrong";
  EXPECT_FALSE(Login->RuntimeLogin(Info));
  EXPECT_FALSE(Login->LoggedIn());
  Info.UserPassword = "secret";
  Trail().clear();
  EXPECT_TRUE(Login->RuntimeLogin(Info));
  EXPECT_TRUE(Login->LoggedIn());
  EXPECT_EQ(Login->LookUpConfig("Users")->ConfigLookupID, 7);
  EXPECT_EQ(Login->LookUpConfig("Groups")->ConfigLookupID, 3);
  // Before-callbacks run in registration order. OnLoginChange sets the lookup IDs, and the
  // sections are then read as APPLICATION#0, GROUPS#3 and USERS#7. After that come permissions,
  // user settings and the password check, and the after-callbacks run last.
  EXPECT_EQ(Trail(), (std::vector<std::string>{
                         "first.BeforeLogin", "second.BeforeLogin", "OnLoginChange in", "Read APPLICATION#0",
                         "Read GROUPS#3", "Read USERS#7", "Permissions.Read", "ApplyUserSettings",
                         "CheckForExpiredPassword", "first.AfterLogin", "second.AfterLogin"}));
  EXPECT_FALSE(Dialogs.Applied.SoundOn);
  EXPECT_FALSE(Dialogs.Applied.TrainingMode);
  EXPECT_EQ(Dialogs.Applied.HighlightBackground, 255);
  EXPECT_TRUE(Dialogs.Applied.UseEnter) << "defaults for what the user never stored";
  EXPECT_EQ(Receiver.Got, std::vector<std::string>{"2CC2ECAC535D426B86A0C73AAF9F7F8C"});

  // Logging out writes back what changed and tells everyone, in order.
  Login->LookUpItem("AutoLogoffInterval")->SetAsInteger(45);
  Trail().clear();
  EXPECT_TRUE(Login->LogOut(false));
  EXPECT_EQ(Trail(),
            (std::vector<std::string>{"first.BeforeLogout", "second.BeforeLogout", "Write USERS#7",
                                      "OnLoginChange out", "first.AfterLogout", "second.AfterLogout"}));
  // The value 45 was changed during the session and is written back reversed, as "54".
  EXPECT_NE((Store.Sections[{"USERS", 7}].find("AutoLogoffInterval=54")), std::string::npos);
  // The receiver got one message at login and one at logout.
  EXPECT_EQ(Receiver.Got.size(), 2u);
  EXPECT_TRUE(Dialogs.Asked.empty());
}

TEST_F(LoginTest, LoggingOutAsksWhenToldToAndStopsWhenDeclined) {
  // Not logged in: nothing to do, nobody is called.
  auto Callback = std::make_unique<TRecordingCallback>("cb");
  Login->RegisterCallback(Callback.get());
  // Without a session, LogOut returns true whether or not it is asked to confirm, and it calls
  // nothing.
  EXPECT_TRUE(Login->LogOut(true));
  EXPECT_TRUE(Login->LogOut(false));
  EXPECT_TRUE(Trail().empty());
  EXPECT_TRUE(Dialogs.Asked.empty());

  TVEXALoginInformation Info;
  Info.UserName = "alice";
  Info.UserPassword = "secret";
  ASSERT_TRUE(Login->RuntimeLogin(Info));
  Dialogs.ConfirmAnswer = false;
  Trail().clear();
  // A declined confirmation returns false, keeps the session and runs no callbacks. Only the
  // question is recorded, with " (sound)" because a sound was requested.
  EXPECT_FALSE(Login->LogOut(true));
  EXPECT_TRUE(Login->LoggedIn());
  EXPECT_TRUE(Trail().empty());
  ASSERT_EQ(Dialogs.Asked.size(), 1u);
  EXPECT_EQ(Dialogs.Asked[0], "Are you sure you want to log out? (sound)");

  // The interactive login logs out first, with confirmation; declining keeps the session.
  EXPECT_FALSE(Login->Login());
  EXPECT_TRUE(Login->LoggedIn());
  EXPECT_EQ(Dialogs.Asked.size(), 2u);

  Dialogs.ConfirmAnswer = true;
  EXPECT_TRUE(Login->LogOut(true));
  EXPECT_FALSE(Login->LoggedIn());
  Login->UnregisterCallback(Callback.get());
}

TEST_F(LoginTest, TheLoginDialogLogsInOrLeavesTheSessionEmptyWhenCancelled) {
  Dialogs.LoginAnswer = true;
  EXPECT_TRUE(Login->Login());
  EXPECT_TRUE(Login->LoggedIn());
  // UserID 7 is the ID TTestLogin::OnCheckPassword gives for alice.
  EXPECT_EQ(Login->UserID, 7);
  EXPECT_EQ(Login->UserName, "alice");

  // Logged in: the new login first logs out (confirmed), then the dialog is cancelled.
  Dialogs.LoginAnswer = false;
  Login->FirstName = "Alice";
  Login->SessionID = "S1";
  Trail().clear();
  EXPECT_FALSE(Login->Login());
  EXPECT_FALSE(Login->LoggedIn());
  // A cancelled login dialog leaves no session. The IDs go back to -1, the names and session ID
  // become empty, and OnLoginFormAbort is the last call.
  EXPECT_EQ(Login->UserID, -1);
  EXPECT_EQ(Login->GroupID, -1);
  EXPECT_EQ(Login->UserName, "");
  EXPECT_EQ(Login->FirstName, "");
  EXPECT_EQ(Login->SessionID, "");
  EXPECT_EQ(Trail().back(), "OnLoginFormAbort");

  // No dialogs at all: the login counts as cancelled.
  Login->Dialogs = nullptr;
  EXPECT_FALSE(Login->Login());
}

}  // namespace
