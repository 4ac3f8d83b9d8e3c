// The server over HTTPS with a certificate made for the test: a client that trusts it logs in and
// reads rows; a client that trusts another certificate, or speaks plain HTTP, gets nothing.
#include "server/AppServer/ZorServer.HTTPServer.h"
#include "server/AppServer/tests/TestServer.h"
#include "server/VEXA.DataStream.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <unistd.h>

using namespace ZorServerTest;

namespace {

// A self-signed certificate for 127.0.0.1 (EC P-256, valid for an hour) and its key, as PEM files.
struct TCertificate {
  std::string CertFile, KeyFile;
};

TCertificate MakeCertificate(const std::string& Dir, const std::string& Name,
                             const char* AltName = "IP:127.0.0.1") {
  // The unique_ptr deleters free the key and the certificate on every path out of this function,
  // including each throw below.
  std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> Key(EVP_EC_gen("P-256"), EVP_PKEY_free);
  std::unique_ptr<X509, decltype(&X509_free)> Cert(X509_new(), X509_free);
  if (!Key || !Cert) throw std::runtime_error("OpenSSL could not make a key");
  // Version value 2 selects an X.509 v3 certificate, which the extensions added below need.
  X509_set_version(Cert.get(), 2);
  ASN1_INTEGER_set(X509_get_serialNumber(Cert.get()), 1);
  // Starting the validity 60 s in the past keeps a verifier whose clock runs slightly behind from
  // rejecting the certificate as not yet valid.
  X509_gmtime_adj(X509_getm_notBefore(Cert.get()), -60);
  X509_gmtime_adj(X509_getm_notAfter(Cert.get()), 3600);
  X509_set_pubkey(Cert.get(), Key.get());
  X509_NAME* Subject = X509_get_subject_name(Cert.get());
  X509_NAME_add_entry_by_txt(Subject, "CN", MBSTRING_ASC,
                             reinterpret_cast<const unsigned char*>(Name.c_str()), -1, -1, 0);
  // Issuer set to subject makes the certificate self-signed, so its own file can be handed to a
  // client as the authority to trust.
  X509_set_issuer_name(Cert.get(), Subject);
  X509V3_CTX Ctx;
  X509V3_set_ctx_nodb(&Ctx);
  // Cert serves as both issuer and subject, so any extension that refers to the issuer resolves
  // against the certificate itself.
  X509V3_set_ctx(&Ctx, Cert.get(), Cert.get(), nullptr, nullptr, 0);
  // The subjectAltName is what a client compares with the host it dialled, and the critical
  // CA:TRUE constraint lets the certificate act as its own authority.
  for (auto [Nid, Value] :
       {std::pair{NID_subject_alt_name, AltName}, {NID_basic_constraints, "critical,CA:TRUE"}}) {
    X509_EXTENSION* Ext = X509V3_EXT_conf_nid(nullptr, &Ctx, Nid, Value);
    if (!Ext) throw std::runtime_error("OpenSSL could not make an extension");
    X509_add_ext(Cert.get(), Ext, -1);
    X509_EXTENSION_free(Ext);
  }
  // X509_sign returns the signature length, and 0 means failure.
  if (X509_sign(Cert.get(), Key.get(), EVP_sha256()) == 0) throw std::runtime_error("OpenSSL could not sign");

  TCertificate Out{Dir + "/" + Name + ".crt", Dir + "/" + Name + ".key"};
  // Write opens File, passes the FILE* to Writer, and throws if either step fails; fclose still
  // runs through the unique_ptr when it throws.
  auto Write = [](const std::string& File, auto&& Writer) {
    std::unique_ptr<FILE, decltype(&fclose)> F(fopen(File.c_str(), "w"), fclose);
    if (!F || !Writer(F.get())) throw std::runtime_error("could not write " + File);
  };
  Write(Out.CertFile, [&](FILE* F) { return PEM_write_X509(F, Cert.get()) == 1; });
  Write(Out.KeyFile, [&](FILE* F) {
    // With no cipher and no passphrase, the key is written unencrypted, so the server can load it
    // without a prompt.
    return PEM_write_PrivateKey(F, Key.get(), nullptr, nullptr, 0, nullptr, nullptr) == 1;
  });
  return Out;
}

// One server presents the "server" certificate and three clients connect to it. The client
// trusting that file logs in and reads all 50 demo patients. The one trusting "other" fails at the
// transport, and so does a plain http client on the same port.
TEST(AppServerHTTPS, OnlyAClientTrustingTheCertificateGetsThrough) {
  TServerHarness H(TBackend::SQLite, /*Demo=*/true);
  // The process id in the directory name keeps test processes that run at the same time apart.
  std::string Dir =
      (std::filesystem::temp_directory_path() / ("zor-https-" + std::to_string(getpid()))).string();
  std::filesystem::create_directories(Dir);
  TCertificate Server = MakeCertificate(Dir, "server"), Other = MakeCertificate(Dir, "other");

  ZorServer::HTTPServer::THTTPServer Https(*H.Server, Server.CertFile, Server.KeyFile);
  // Port 0 lets the system choose a free port; Bind returns the chosen one, which every URL below
  // uses.
  int Port = Https.Bind("127.0.0.1", 0);
  Https.Start();
  const std::string Url = "https://127.0.0.1:" + std::to_string(Port);
  {
    VEXA::RemoteService::TServiceConnection Trusting(
        std::make_unique<VEXA::RemoteService::THTTPChannel>(Url, Server.CertFile));
    ASSERT_TRUE(Trusting.Login("admin", kTestPassword));
    VEXA::RemoteService::TRemoteService Data(Trusting, "ZorSvrCore", "LegacyDataSvc");
    auto Rows = VEXA::DataStream::DecodeDataStream(
        Data.Invoke("GetLegacyData", {{"LegacySQL", LegacySQL("SELECT PatientID FROM Patients")}})
            .Result()
            .RawText());
    EXPECT_EQ(Rows.Rows.size(), 50u);

    VEXA::RemoteService::TServiceConnection Distrusting(
        std::make_unique<VEXA::RemoteService::THTTPChannel>(Url, Other.CertFile));
    // "other" is a valid self-signed authority, but not the one the server presents, so Login must
    // throw a transport error rather than return false.
    EXPECT_THROW(Distrusting.Login("admin", kTestPassword), VEXA::RemoteService::EServiceTransportError);

    auto Plain =
        std::make_unique<VEXA::RemoteService::THTTPChannel>("http://127.0.0.1:" + std::to_string(Port));
    // The timeout bounds how long the plain HTTP client waits on a TLS port instead of hanging the
    // test.
    Plain->SetTimeoutSeconds(5);
    VEXA::RemoteService::TServiceConnection PlainClient(std::move(Plain));
    EXPECT_THROW(PlainClient.Login("admin", kTestPassword), VEXA::RemoteService::EServiceTransportError);
  }
  Https.Stop();
  std::filesystem::remove_all(Dir);
}

// Each case starts its own HTTPS server with the certificate it serves and opens one client its
// own way. Accepted cases must log in. Refused cases must throw a transport error whose message
// mentions "certificate". If Login returned false without throwing, Message would stay empty and
// the check would fail.
TEST(AppServerHTTPS, TheCertificateIsAlwaysCheckedHostNameIncluded) {
  TServerHarness H(TBackend::SQLite);
  std::string Dir =
      (std::filesystem::temp_directory_path() / ("zor-https-host-" + std::to_string(getpid()))).string();
  std::filesystem::create_directories(Dir);
  TCertificate Right = MakeCertificate(Dir, "right"), Elsewhere = MakeCertificate(Dir, "elsewhere", "DNS:zor.example");
  struct TCase {
    const char* Name;
    // This is a reference into Right or Elsewhere, which outlive the Cases array.
    const TCertificate& Served;
    std::function<std::unique_ptr<VEXA::RemoteService::IServiceChannel>(const std::string& Url)> Open;
    bool Accepted;
  } Cases[] = {
      {"the CA named", Right,
       [&](const std::string& Url) { return std::make_unique<VEXA::RemoteService::THTTPChannel>(Url, Right.CertFile); },
       true},
      {"the CA named in the connection string", Right,
       [&](const std::string& Url) { return VEXA::RemoteService::OpenRemoteChannel(Url + "?ca=" + Right.CertFile); },
       true},
      {"no CA named: the system's trusted authorities do not know it", Right,
       [&](const std::string& Url) { return VEXA::RemoteService::OpenRemoteChannel(Url); }, false},
      {"trusted, but made out for another host", Elsewhere,
       [&](const std::string& Url) {
         return std::make_unique<VEXA::RemoteService::THTTPChannel>(Url, Elsewhere.CertFile);
       },
       false},
  };
  for (const auto& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    ZorServer::HTTPServer::THTTPServer Https(*H.Server, Case.Served.CertFile, Case.Served.KeyFile);
    int Port = Https.Bind("127.0.0.1", 0);
    Https.Start();
    VEXA::RemoteService::TServiceConnection C(Case.Open("https://127.0.0.1:" + std::to_string(Port)));
    std::string Message;
    try {
      EXPECT_EQ(C.Login("admin", kTestPassword), Case.Accepted);
    } catch (const VEXA::RemoteService::EServiceTransportError& E) {
      Message = E.Message();
    }
    if (!Case.Accepted) {
      EXPECT_NE(Message.find("certificate"), std::string::npos) << Message;
    }
    Https.Stop();
  }
  // The missing CA file must make the constructor itself throw, with no Login call made.
  EXPECT_THROW(VEXA::RemoteService::THTTPChannel("https://127.0.0.1:1", Dir + "/missing.pem"),
               VEXA::RemoteService::EServiceTransportError);
  std::filesystem::remove_all(Dir);
}

}  // namespace
