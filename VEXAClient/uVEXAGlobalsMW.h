#pragma once
// The middleware layer of the application globals: the connection to the application server.
//
// A connection is chosen by a connection string:
//   sqlite:PATH, postgresql://...  an application server inside this process over that database,
//                                  made by the channel factory the program registered for these
//                                  strings (VEXA::RemoteService::RegisterChannelFactory; the host
//                                  registers ZorServer::Embedded's), the embedded default;
//   http://HOST:PORT, https://...  a "zor server" process, reached over HTTP.
// Every connection owns one service channel with its session; the remote-service objects of the
// application share the current connection's channel and register here while they exist.
//
// The encryption service seals texts with libsodium's secret box under the key kept in the file
// that the setting EncryptionKeyFile names (created with mode 0600 on first use); there is no
// built-in key. Every workstation that shares a server must share that key file to read the
// enciphered configuration items of one another.

#include "VEXAClient/uVEXAGlobals.h"
#include "server/VEXA.RemoteService.h"
#include "server/uVEXADatabaseAbstractLayer.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace uVEXAGlobalsMW {

// A connection string that names no known kind of server, a database that is not there, or a
// server that cannot be reached. The message never shows a password.
class EVEXAConnectionError : public SysUtils::Exception {
 public:
  using Exception::Exception;
  const char* ClassName() const noexcept override { return "EVEXAConnectionError"; }
};

// Secret-box encryption of texts (base64 of nonce, tag and cipher text).
class TVEXASodiumEncryption : public Interfaces::TInterfacedObject, public uVEXAGlobals::IVEXAEncryption {
 public:
  // Key: 32 bytes.
  explicit TVEXASodiumEncryption(std::string Key);
  ~TVEXASodiumEncryption() override;
  // Reads the key file, creating it (mode 0600, random key) when it does not exist.
  static Interfaces::TIntfPtr<uVEXAGlobals::IVEXAEncryption> FromKeyFile(const std::string& FileName);

  std::string EncryptString(const std::string& Value) override;
  // Raises "Encrypted value could not be read" for text that was not sealed with this key.
  std::string DecryptString(const std::string& Value) override;

 protected:
  void* GetInterface(const Interfaces::TGUID& IID) override;

 private:
  std::string FKey;
};

// One connection to an application server. Owns the channel (which, for an embedded server, owns
// the server object and its database).
class TVEXAConnection {
 public:
  // Opens nothing on the network: an unreachable HTTP server shows at the first call.
  // Raises EVEXAConnectionError for an unknown kind of string or a missing database file.
  TVEXAConnection(std::string AName, const std::string& AConnectionString);
  // Over a channel of the caller's (a test's recording channel, another transport).
  TVEXAConnection(std::string AName, std::string ADescription,
                  std::unique_ptr<VEXA::RemoteService::IServiceChannel> Channel);
  ~TVEXAConnection();
  TVEXAConnection(const TVEXAConnection&) = delete;
  TVEXAConnection& operator=(const TVEXAConnection&) = delete;

  const std::string& Name() const { return FName; }
  // The connection string with any password masked, for messages and traces.
  const std::string& Description() const { return FDescription; }
  bool Embedded() const { return FEmbedded; }
  VEXA::RemoteService::TServiceConnection& Service() { return *FService; }

 private:
  std::string FName;
  std::string FDescription;
  bool FEmbedded = false;
  std::unique_ptr<VEXA::RemoteService::TServiceConnection> FService;
};

// The connection string with the password of a "scheme://user:password@host" form masked.
std::string MaskConnectionString(const std::string& ConnectionString);

class TVEXAGlobalsMW : public uVEXAGlobals::TVEXAGlobals {
 public:
  TVEXAGlobalsMW(uVEXAControls::TComponent* AOwner, uVEXAControls::TComponent* AAppVar);
  ~TVEXAGlobalsMW() override;

  // ---- Settings, read by Initialize ----
  // The main connection ("DBMain") opened by OnInitDatabaseLayer.
  std::string ConnectionString;
  // The encryption key file; empty: the environment variable ZOR_KEY_FILE, else the data lists' key file.
  std::string EncryptionKeyFile;

  // Sets Encryption from the key file.
  void OnNeedEncryption() override;
  // Opens the main connection, makes it current and default, and puts the query layer on it.
  void OnInitDatabaseLayer() override;
  // Takes the query layer off the connections and closes them (their sessions end).
  void OnFreeDatabaseLayer() override;
  // LegacySvc.NextAutonumberID on the current connection.
  int32_t NextAutonumberID(const std::string& FieldName, const std::string& TableName) override;

  // ---- Connections ----
  // Opens and appends a connection; a name already in the list raises EVEXAConnectionError.
  TVEXAConnection* AddConnection(const std::string& Name, const std::string& AConnectionString);
  TVEXAConnection* AddConnection(std::unique_ptr<TVEXAConnection> Connection);
  // Closes and removes it; the current and default connections fall back to the first one left.
  void RemoveConnection(const std::string& Name);
  // By name, letter case ignored; nullptr when absent.
  TVEXAConnection* FindConnection(const std::string& Name) const;
  int ConnectionCount() const { return static_cast<int>(FConnections.size()); }
  TVEXAConnection* Connections(int Index) const { return FConnections.at(size_t(Index)).get(); }
  // The connection the application's services use; raises EVEXAConnectionError when there is none.
  TVEXAConnection& CurrentConnection() const;
  TVEXAConnection* DefaultConnection() const { return FDefaultConnection; }
  void SetCurrentConnection(const std::string& Name);
  void SetDefaultConnection(const std::string& Name);

  // ---- Remote-service objects of the application (not owned) ----
  void RegisterRemoteService(VEXA::RemoteService::TRemoteService* Service);
  void UnregisterRemoteService(VEXA::RemoteService::TRemoteService* Service);
  const std::vector<VEXA::RemoteService::TRemoteService*>& RemoteServices() const { return FRemoteServices; }

  // The query layer's named connections ("DBMain" on the current connection).
  uVEXADatabaseAbstractLayer::TVEXADALManager* DALManager() const { return FDALManager.get(); }

 private:
  // Puts the query layer (the legacy data service and "DBMain") on the current connection.
  void BindDatabaseLayer();

  std::vector<std::unique_ptr<TVEXAConnection>> FConnections;
  TVEXAConnection* FCurrentConnection = nullptr;  // one of FConnections
  TVEXAConnection* FDefaultConnection = nullptr;  // one of FConnections
  std::vector<VEXA::RemoteService::TRemoteService*> FRemoteServices;
  std::unique_ptr<uVEXADatabaseAbstractLayer::TVEXADALManager> FDALManager;
  bool FDatabaseLayerBound = false;
};

// A service client of the application: registers with the globals while it exists.
class TVEXAGlobalsService : public VEXA::RemoteService::TRemoteService {
 public:
  TVEXAGlobalsService(TVEXAGlobalsMW& Globals, const std::string& Library, const std::string& Interface);
  ~TVEXAGlobalsService() override;

 private:
  TVEXAGlobalsMW& FGlobals;
};

// The globals of the running application when they are of the middleware layer; nullptr otherwise.
TVEXAGlobalsMW* VEXAGlobalsMW();

}  // namespace uVEXAGlobalsMW
