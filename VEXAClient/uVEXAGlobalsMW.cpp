#include "VEXAClient/uVEXAGlobalsMW.h"

#include "VEXAShared/RTL/Classes.h"
#include "VEXAShared/RTL/Platform.h"
#include "VEXAShared/VEXA.DataList.h"
#include "server/uLegacyDataSvcClient.h"
#include "server/uLegacyQueryInterface.h"

#include <sodium.h>
#include <spdlog/spdlog.h>

#include <algorithm>
#include <cstring>

namespace uVEXAGlobalsMW {

using VEXA::RemoteService::TRemoteService;
using VEXA::RemoteService::TServiceConnection;

namespace {
constexpr const char* UnitName = "uVEXAGlobalsMW";
constexpr const char* MainConnectionName = "DBMain";

bool StartsWith(const std::string& S, const char* Prefix) {
  return S.rfind(Prefix, 0) == 0;
}

void InitSodium() {
  if (sodium_init() < 0) throw SysUtils::Exception("The encryption library could not be initialised");
}
}  // namespace

TVEXAGlobalsMW* VEXAGlobalsMW() {
  return dynamic_cast<TVEXAGlobalsMW*>(uVEXAGlobals::VEXAGlobals());
}

// ---- TVEXASodiumEncryption --------------------------------------------------------------------------

TVEXASodiumEncryption::TVEXASodiumEncryption(std::string Key) : FKey(std::move(Key)) {
  InitSodium();
  SysUtils::Assert(FKey.size() == crypto_secretbox_KEYBYTES, "Encryption key must be 32 bytes", UnitName);
}

TVEXASodiumEncryption::~TVEXASodiumEncryption() {
  sodium_memzero(FKey.data(), FKey.size());
}

void* TVEXASodiumEncryption::GetInterface(const Interfaces::TGUID& IID) {
  if (IID == uVEXAGlobals::IVEXAEncryption::IID) return static_cast<uVEXAGlobals::IVEXAEncryption*>(this);
  return TInterfacedObject::GetInterface(IID);
}

Interfaces::TIntfPtr<uVEXAGlobals::IVEXAEncryption> TVEXASodiumEncryption::FromKeyFile(
    const std::string& FileName) {
  InitSodium();
  if (!Platform::FileExists(FileName)) {
    std::string Dir = SysUtils::ExtractFileDir(FileName);
    if (!Dir.empty()) Platform::ForceDirectories(Dir);
    std::string Key(crypto_secretbox_KEYBYTES, '\0');
    randombytes_buf(Key.data(), Key.size());
    VEXA::DataList::WriteFileAtomically(FileName, Key, 0600);
    sodium_memzero(Key.data(), Key.size());
  }
  Classes::TMemoryStream M;
  M.LoadFromFile(FileName);
  if (M.Size() != static_cast<int64_t>(crypto_secretbox_KEYBYTES))
    throw SysUtils::Exception("The key file " + FileName + " does not hold a key");
  return Interfaces::TIntfPtr<uVEXAGlobals::IVEXAEncryption>(
      new TVEXASodiumEncryption(std::string(M.View())));
}

std::string TVEXASodiumEncryption::EncryptString(const std::string& Value) {
  return VEXA::DataList::TVEXADataListCipher::Seal(FKey, Value);
}

std::string TVEXASodiumEncryption::DecryptString(const std::string& Value) {
  return VEXA::DataList::TVEXADataListCipher::Open(FKey, Value);
}

// ---- TVEXAConnection --------------------------------------------------------------------------------

std::string MaskConnectionString(const std::string& ConnectionString) {
  auto Scheme = ConnectionString.find("://");
  if (Scheme == std::string::npos) return ConnectionString;
  // The user information is the part of the authority (up to the path, query or fragment) before
  // its last '@'; the password follows its first ':'.
  const auto Start = Scheme + 3;
  auto End = ConnectionString.find_first_of("/?#", Start);
  if (End == std::string::npos) End = ConnectionString.size();
  auto At = ConnectionString.rfind('@', End - 1);
  if (At == std::string::npos || At < Start) return ConnectionString;
  auto Colon = ConnectionString.find(':', Start);
  if (Colon == std::string::npos || Colon > At) return ConnectionString;
  return ConnectionString.substr(0, Colon + 1) + "****" + ConnectionString.substr(At);
}

TVEXAConnection::TVEXAConnection(std::string AName, const std::string& AConnectionString)
    : FName(std::move(AName)), FDescription(MaskConnectionString(AConnectionString)) {
  const std::string& S = AConnectionString;
  if (StartsWith(S, "http://") || StartsWith(S, "https://")) {
    try {
      FService = std::make_unique<TServiceConnection>(VEXA::RemoteService::OpenRemoteChannel(S));
    } catch (const SysUtils::Exception& E) {
      throw EVEXAConnectionError(E.Message());
    }
  } else if (StartsWith(S, "sqlite:") || StartsWith(S, "postgresql://") || StartsWith(S, "postgres://")) {
    // The embedded server: made by the factory the program registered (the framework does not
    // link a server of its own).
    auto Factory = VEXA::RemoteService::FindChannelFactory(S);
    if (!Factory)
      throw EVEXAConnectionError("This program has no embedded application server for \"" + FDescription +
                                 "\": connect to a server with http://HOST:PORT");
    try {
      FService = std::make_unique<TServiceConnection>(Factory(S));
    } catch (const SysUtils::Exception& E) {
      throw EVEXAConnectionError("The database " + FDescription + " cannot be opened: " + E.Message());
    }
    FEmbedded = true;
  } else {
    throw EVEXAConnectionError("Unknown connection string \"" + FDescription +
                               "\": expected sqlite:PATH, postgresql://... or http://HOST:PORT");
  }
  spdlog::trace("Connection {}: {}", FName, FDescription);
}

TVEXAConnection::TVEXAConnection(std::string AName, std::string ADescription,
                                 std::unique_ptr<VEXA::RemoteService::IServiceChannel> Channel)
    : FName(std::move(AName)),
      FDescription(std::move(ADescription)),
      FService(std::make_unique<TServiceConnection>(std::move(Channel))) {}

TVEXAConnection::~TVEXAConnection() {
  // A session left open ends here; a server that went away meanwhile is no reason to fail.
  try {
    if (FService) FService->Logout();
  } catch (const std::exception& E) {
    spdlog::trace("Connection {}: logout failed ({})", FName, E.what());
  }
  FService.reset();  // an embedded server and its database go with the channel
}

// ---- TVEXAGlobalsService ----------------------------------------------------------------------------

TVEXAGlobalsService::TVEXAGlobalsService(TVEXAGlobalsMW& Globals, const std::string& Library,
                                         const std::string& Interface)
    : TRemoteService(Globals.CurrentConnection().Service(), Library, Interface), FGlobals(Globals) {
  FGlobals.RegisterRemoteService(this);
}

TVEXAGlobalsService::~TVEXAGlobalsService() {
  FGlobals.UnregisterRemoteService(this);
}

// ---- TVEXAGlobalsMW ---------------------------------------------------------------------------------

TVEXAGlobalsMW::TVEXAGlobalsMW(uVEXAControls::TComponent* AOwner, uVEXAControls::TComponent* AAppVar)
    : TVEXAGlobals(AOwner, AAppVar) {}

TVEXAGlobalsMW::~TVEXAGlobalsMW() {
  // Finalize (in the base destructor) would call OnFreeDatabaseLayer of a class already gone.
  try {
    Finalize();
  } catch (const std::exception& E) {
    // A destructor must not throw; the session's end could not be written (server gone).
    spdlog::warn("Shutdown: {}", E.what());
  }
}

void TVEXAGlobalsMW::OnNeedEncryption() {
  std::string File = EncryptionKeyFile;
  if (File.empty()) File = Platform::GetEnv("ZOR_KEY_FILE");
  if (File.empty()) File = VEXA::DataList::TVEXADataListCipher::KeyFileName();
  Encryption = TVEXASodiumEncryption::FromKeyFile(File);
}

void TVEXAGlobalsMW::OnInitDatabaseLayer() {
  spdlog::trace("OnInitDatabaseLayer");
  FDALManager = std::make_unique<uVEXADatabaseAbstractLayer::TVEXADALManager>();
  if (!ConnectionString.empty()) AddConnection(MainConnectionName, ConnectionString);
}

void TVEXAGlobalsMW::BindDatabaseLayer() {
  if (!FCurrentConnection || !FDALManager) return;
  uLegacyQueryInterface::InitializeUnit();
  uLegacyDataSvcClient::LegacyDataSvcClient().SetServiceConnection(&FCurrentConnection->Service());
  if (FDALManager->IndexOfConnection(MainConnectionName) < 0) {
    auto Main = uLegacyQueryInterface::CreateLegacyConnection(MainConnectionName);
    uVEXADatabaseAbstractLayer::DefaultConnection() = Main.get();
    FDALManager->AddConnection(Main.release());
  }
  FDatabaseLayerBound = true;
}

void TVEXAGlobalsMW::OnFreeDatabaseLayer() {
  if (FDatabaseLayerBound) {
    uVEXADatabaseAbstractLayer::DefaultConnection() = nullptr;
    uLegacyDataSvcClient::LegacyDataSvcClient().SetService(nullptr);
    uLegacyQueryInterface::FinalizeUnit();
    FDatabaseLayerBound = false;
  }
  FDALManager.reset();
  FCurrentConnection = nullptr;
  FDefaultConnection = nullptr;
  // Newest first, so that a connection opened over another goes before it.
  while (!FConnections.empty()) FConnections.pop_back();
}

int32_t TVEXAGlobalsMW::NextAutonumberID(const std::string& FieldName, const std::string& TableName) {
  TVEXAGlobalsService LegacySvc(*this, VEXA::RemoteService::kZorSvrCore, "LegacySvc");
  auto R = LegacySvc.Invoke("NextAutonumberID", {{"FieldName", FieldName}, {"TableName", TableName}});
  return static_cast<int32_t>(R.Result().AsInteger());
}

TVEXAConnection* TVEXAGlobalsMW::AddConnection(const std::string& Name,
                                               const std::string& AConnectionString) {
  if (FindConnection(Name)) throw EVEXAConnectionError("A connection named \"" + Name + "\" already exists");
  return AddConnection(std::make_unique<TVEXAConnection>(Name, AConnectionString));
}

TVEXAConnection* TVEXAGlobalsMW::AddConnection(std::unique_ptr<TVEXAConnection> AConnection) {
  if (FindConnection(AConnection->Name()))
    throw EVEXAConnectionError("A connection named \"" + AConnection->Name() + "\" already exists");
  FConnections.push_back(std::move(AConnection));
  TVEXAConnection* Connection = FConnections.back().get();
  if (!FDefaultConnection) FDefaultConnection = Connection;
  if (!FCurrentConnection) {
    FCurrentConnection = Connection;
    BindDatabaseLayer();
  }
  return Connection;
}

void TVEXAGlobalsMW::RemoveConnection(const std::string& Name) {
  auto It = std::find_if(FConnections.begin(), FConnections.end(),
                         [&](const auto& C) { return SysUtils::SameText(C->Name(), Name); });
  if (It == FConnections.end()) throw EVEXAConnectionError("Connection \"" + Name + "\" not found");
  TVEXAConnection* Gone = It->get();
  const bool WasCurrent = Gone == FCurrentConnection;
  std::unique_ptr<TVEXAConnection> Owned = std::move(*It);
  FConnections.erase(It);
  TVEXAConnection* First = FConnections.empty() ? nullptr : FConnections.front().get();
  if (FDefaultConnection == Gone) FDefaultConnection = First;
  if (WasCurrent) {
    FCurrentConnection = First;
    if (First)
      uLegacyDataSvcClient::LegacyDataSvcClient().SetServiceConnection(&First->Service());
    else if (FDatabaseLayerBound)
      uLegacyDataSvcClient::LegacyDataSvcClient().SetService(nullptr);
  }
}

TVEXAConnection* TVEXAGlobalsMW::FindConnection(const std::string& Name) const {
  for (const auto& C : FConnections)
    if (SysUtils::SameText(C->Name(), Name)) return C.get();
  return nullptr;
}

TVEXAConnection& TVEXAGlobalsMW::CurrentConnection() const {
  if (!FCurrentConnection) throw EVEXAConnectionError("No connection to an application server is open");
  return *FCurrentConnection;
}

void TVEXAGlobalsMW::SetCurrentConnection(const std::string& Name) {
  TVEXAConnection* C = FindConnection(Name);
  if (!C) throw EVEXAConnectionError("Connection \"" + Name + "\" not found");
  FCurrentConnection = C;
  if (FDatabaseLayerBound)
    uLegacyDataSvcClient::LegacyDataSvcClient().SetServiceConnection(&C->Service());
  else
    BindDatabaseLayer();
}

void TVEXAGlobalsMW::SetDefaultConnection(const std::string& Name) {
  TVEXAConnection* C = FindConnection(Name);
  if (!C) throw EVEXAConnectionError("Connection \"" + Name + "\" not found");
  FDefaultConnection = C;
}

void TVEXAGlobalsMW::RegisterRemoteService(TRemoteService* Service) {
  if (Service && std::find(FRemoteServices.begin(), FRemoteServices.end(), Service) == FRemoteServices.end())
    FRemoteServices.push_back(Service);
}

void TVEXAGlobalsMW::UnregisterRemoteService(TRemoteService* Service) {
  FRemoteServices.erase(std::remove(FRemoteServices.begin(), FRemoteServices.end(), Service),
                        FRemoteServices.end());
}

}  // namespace uVEXAGlobalsMW
