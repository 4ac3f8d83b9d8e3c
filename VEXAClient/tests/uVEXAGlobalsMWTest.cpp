// The middleware globals: connections chosen by connection string, the embedded server behind
// them, the query layer on the current connection, autonumbers and the encryption service.

#include "VEXAClient/tests/LoginTestSupport.h"
#include "VEXAClient/uVEXAGlobalsMW.h"
#include "VEXAShared/RTL/Platform.h"
#include "server/AppServer/Database/ZorServer.Database.h"
#include "server/AppServer/ZorServer.Embedded.h"
#include "server/AppServer/ZorServer.Passwords.h"
#include "server/AppServer/ZorServer.Setup.h"
#include "server/uVEXADatabaseAbstractLayer.h"

#include <gtest/gtest.h>
#include <spdlog/spdlog.h>
#include <sys/stat.h>

#include <filesystem>
#include <set>

using namespace uVEXAGlobalsMW;

namespace {

const char* AdminPassword = "Mw-Admin-Secret-1";

// The embedded server, as the host registers it.
[[maybe_unused]] const bool kEmbeddedServer = (ZorServer::Embedded::RegisterEmbeddedServer(), true);

class TMWGlobals : public TVEXAGlobalsMW {
 public:
  TMWGlobals() : TVEXAGlobalsMW(nullptr, nullptr) {}
  LoginTestSupport::TStore Store;
  std::unique_ptr<uVEXALogin::TVEXALogin> OnNeedLoginObject() override {
    return uVEXALogin::TVEXALogin::New<LoginTestSupport::TTestLogin>(Store);
  }
  // No modules: these tests are about the connection.
  void RegisterPlugInFiles() override {}
};

class GlobalsMWTest : public ::testing::Test {
 protected:
  void SetUp() override {
    spdlog::set_level(spdlog::level::off);
    Dir = Platform::CreateTempDirectory("zor-mw-");
    DbPath = Dir + "practice.db";
    auto Db = ZorServer::Database::TDatabase::Open("sqlite:" + DbPath, 1);
    ZorServer::Setup::TInitOptions O;
    O.AdminPassword = AdminPassword;
    O.HashCost = ZorServer::Passwords::THashCost::hcMinimum;
    ZorServer::Setup::InitDatabase(*Db, O);
  }
  void TearDown() override {
    Globals.reset();
    spdlog::set_level(spdlog::level::err);
    std::filesystem::remove_all(Dir);
  }
  TMWGlobals& Start(const std::string& ConnectionString) {
    Globals = std::make_unique<TMWGlobals>();
    Globals->ConnectionString = ConnectionString;
    Globals->EncryptionKeyFile = Dir + "keys/config.key";
    Globals->Initialize();
    return *Globals;
  }
  std::string Dir, DbPath;
  std::unique_ptr<TMWGlobals> Globals;
};

TEST_F(GlobalsMWTest, TheConnectionStringChoosesTheServer) {
  std::string EmptyDb = Dir + "empty.db";
  ZorServer::Database::TDatabase::Open("sqlite:" + EmptyDb, 1);
  struct TCase {
    std::string ConnStr;
    bool Opens;
    bool Embedded;
    std::string MessagePart;  // of the error when it does not open
  };
  const TCase Cases[] = {
      {"sqlite:" + DbPath, true, true, ""},
      {"http://127.0.0.1:1", true, false, ""},  // nothing is sent until the first call
      {"https://127.0.0.1:1", true, false, ""},
      {"ftp://example.org/practice", false, false,
       "Unknown connection string \"ftp://example.org/practice\""},
      {"practice.db", false, false, "Unknown connection string"},
      {"sqlite:" + Dir + "missing.db", false, false, "does not exist"},
      {"sqlite:" + EmptyDb, false, false, "holds no practice"},
      {"postgresql://zor:Pg-Secret-9@127.0.0.1:1/practice", false, false,
       "postgresql://zor:****@127.0.0.1:1"},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.ConnStr);
    try {
      TVEXAConnection Conn("DBMain", C.ConnStr);
      EXPECT_TRUE(C.Opens);
      EXPECT_EQ(Conn.Embedded(), C.Embedded);
      EXPECT_EQ(Conn.Description(), C.ConnStr);
    } catch (const EVEXAConnectionError& E) {
      EXPECT_FALSE(C.Opens) << E.Message();
      EXPECT_NE(E.Message().find(C.MessagePart), std::string::npos) << E.Message();
      EXPECT_EQ(E.Message().find("Pg-Secret-9"), std::string::npos) << E.Message();
    }
  }
  EXPECT_FALSE(std::filesystem::exists(Dir + "missing.db"));
}

TEST(MaskConnectionString, HidesOnlyThePassword) {
  const std::pair<const char*, const char*> Cases[] = {
      {"postgresql://zor:secret@db.example:5432/practice", "postgresql://zor:****@db.example:5432/practice"},
      {"postgresql://zor@db.example/practice", "postgresql://zor@db.example/practice"},
      {"http://127.0.0.1:8080", "http://127.0.0.1:8080"},
      {"sqlite:/var/lib/zor/practice.db", "sqlite:/var/lib/zor/practice.db"},
      {"postgresql://db.example:5432/practice?user=a@b", "postgresql://db.example:5432/practice?user=a@b"},
      {"postgresql://zor:p@ss:w@db.example/practice", "postgresql://zor:****@db.example/practice"},
      {"postgresql://zor:secret@db.example", "postgresql://zor:****@db.example"},
  };
  for (const auto& [In, Out] : Cases) EXPECT_EQ(MaskConnectionString(In), Out) << In;
}

TEST_F(GlobalsMWTest, EncryptionSealsWithTheKeyOfTheSetting) {
  const std::string KeyFile = Dir + "keys/a.key";
  auto A = TVEXASodiumEncryption::FromKeyFile(KeyFile);
  struct stat St {};
  ASSERT_EQ(::stat(KeyFile.c_str(), &St), 0);
  EXPECT_EQ(St.st_mode & 0777, 0600u);
  EXPECT_EQ(St.st_size, 32);

  for (const std::string& Plain : {std::string(), std::string("20"), std::string("Grüße, \r\n= and more"),
                                   std::string("\0binary\xff", 8)}) {
    SCOPED_TRACE(Plain);
    const std::string Sealed = A->EncryptString(Plain);
    if (!Plain.empty()) {
      EXPECT_EQ(Sealed.find(Plain), std::string::npos);
    }
    EXPECT_EQ(Sealed.find_first_of("\r\n="), Sealed.find('='));  // base64: one line, padding only
    EXPECT_NE(A->EncryptString(Plain), Sealed);                  // a fresh nonce each time
    EXPECT_EQ(A->DecryptString(Sealed), Plain);
    EXPECT_EQ(TVEXASodiumEncryption::FromKeyFile(KeyFile)->DecryptString(Sealed), Plain);
  }

  auto B = TVEXASodiumEncryption::FromKeyFile(Dir + "keys/b.key");
  for (const std::string& Bad : {B->EncryptString("20"), std::string("not base64 !"), std::string("AAAA")}) {
    try {
      A->DecryptString(Bad);
      ADD_FAILURE() << "deciphered " << Bad;
    } catch (const SysUtils::Exception& E) {
      EXPECT_EQ(E.Message(), "Encrypted value could not be read");
    }
  }
}

TEST_F(GlobalsMWTest, StartUpOpensTheMainConnectionAndPutsTheQueryLayerOnIt) {
  auto& G = Start("sqlite:" + DbPath);
  ASSERT_TRUE(static_cast<bool>(G.Encryption));
  EXPECT_TRUE(std::filesystem::exists(Dir + "keys/config.key"));
  EXPECT_EQ(G.ConnectionCount(), 1);
  EXPECT_EQ(G.CurrentConnection().Name(), "DBMain");
  EXPECT_EQ(G.DefaultConnection(), &G.CurrentConnection());
  EXPECT_TRUE(G.CurrentConnection().Embedded());
  ASSERT_NE(G.DALManager(), nullptr);
  EXPECT_GE(G.DALManager()->IndexOfConnection("DBMain"), 0);
  EXPECT_EQ(uVEXADatabaseAbstractLayer::DefaultConnection(), G.DALManager()->FindConnection("DBMain"));

  // Every call but the login needs a session: the first autonumber is refused with the server's fault.
  try {
    G.NextAutonumberID("SUPERBILLNUMBER", "SBTRACK");
    ADD_FAILURE() << "no session, yet a number";
  } catch (const SysUtils::Exception& E) {
    EXPECT_STREQ(E.ClassName(), "EInvalidSession");
  }
  ASSERT_TRUE(G.CurrentConnection().Service().Login("admin", AdminPassword));
  std::set<int32_t> Numbers;
  for (int I = 0; I < 5; ++I) Numbers.insert(G.NextAutonumberID("SUPERBILLNUMBER", "SBTRACK"));
  EXPECT_EQ(Numbers.size(), 5u);
  EXPECT_EQ(*Numbers.rbegin() - *Numbers.begin(), 4);
  EXPECT_TRUE(G.RemoteServices().empty());  // each call's service object came and went

  uVEXADatabaseAbstractLayer::TVEXAAbstractQuery Q("qryUsers");
  Q.SetSQLText("SELECT UserName FROM Users WHERE UserID = :UserID");
  Q.ParamByName("UserID")->SetAsInteger(1);
  Q.Open();
  EXPECT_EQ(Q.FieldByName("UserName")->AsString(), "admin");
  Q.Close();

  G.Finalize();
  EXPECT_EQ(uVEXADatabaseAbstractLayer::DefaultConnection(), nullptr);
  EXPECT_EQ(G.ConnectionCount(), 0);
}

TEST_F(GlobalsMWTest, ConnectionsAreKeptByNameWithCurrentAndDefault) {
  auto& G = Start("sqlite:" + DbPath);
  TVEXAConnection* Main = &G.CurrentConnection();
  TVEXAConnection* Second = G.AddConnection("Reports", "http://127.0.0.1:1");
  EXPECT_EQ(&G.CurrentConnection(), Main);
  EXPECT_THROW(G.AddConnection("reports", "sqlite:" + DbPath), EVEXAConnectionError);
  EXPECT_EQ(G.FindConnection("REPORTS"), Second);
  EXPECT_EQ(G.FindConnection("none"), nullptr);

  G.SetCurrentConnection("reports");
  EXPECT_EQ(&G.CurrentConnection(), Second);
  EXPECT_EQ(G.DefaultConnection(), Main);
  // Calls now go to the unreachable server and fail there, once, with the address.
  try {
    G.NextAutonumberID("SUPERBILLNUMBER", "SBTRACK");
    ADD_FAILURE();
  } catch (const SysUtils::Exception& E) {
    EXPECT_NE(E.Message().find("http://127.0.0.1:1"), std::string::npos) << E.Message();
  }
  G.SetDefaultConnection("Reports");
  G.RemoveConnection("Reports");
  EXPECT_EQ(&G.CurrentConnection(), Main);
  EXPECT_EQ(G.DefaultConnection(), Main);
  EXPECT_THROW(G.RemoveConnection("Reports"), EVEXAConnectionError);
  EXPECT_THROW(G.SetCurrentConnection("Reports"), EVEXAConnectionError);
}

TEST_F(GlobalsMWTest, WithoutAConnectionServiceCallsSaySo) {
  auto& G = Start("");
  EXPECT_EQ(G.ConnectionCount(), 0);
  for (auto Call : {std::function<void()>([&] { G.CurrentConnection(); }),
                    std::function<void()>([&] { G.NextAutonumberID("PATIENTID", "PATIENTS"); })}) {
    try {
      Call();
      ADD_FAILURE();
    } catch (const EVEXAConnectionError& E) {
      EXPECT_EQ(E.Message(), "No connection to an application server is open");
    }
  }
}

}  // namespace
