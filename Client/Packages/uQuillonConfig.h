#pragma once
// The product's configuration sections on the application server: each section is one text value
// per (config name, lookup id), read with LegacySvc.ReadConfig and written with WriteConfig. Items
// marked Encrypted travel and rest enciphered by the application globals' encryption service.

#include "VEXAClient/uVEXAGlobalsMW.h"
#include "VEXAClient/uVEXALogin.h"
#include "VEXAShared/VEXA.DataList.h"

#include <cstdint>
#include <string>

namespace uQuillonConfig {

using VEXA::DataList::TVEXADataListItem;

// Reads, writes and enciphers for the sections. References the globals (not owned), which must
// outlive it; the current connection is taken at each call.
class TQuillonConfigIOHandler {
 public:
  explicit TQuillonConfigIOHandler(uVEXAGlobalsMW::TVEXAGlobalsMW& Globals) : FGlobals(Globals) {}
  virtual ~TQuillonConfigIOHandler() = default;

  // The stored section text ("" when never written).
  virtual std::string ReadConfig(const std::string& ConfigName, int32_t LookupID);
  virtual void WriteConfig(const std::string& ConfigName, int32_t LookupID, const std::string& Value);
  // Items not marked Encrypted pass unchanged. A stored value that cannot be deciphered (another
  // key, damaged text) gives the item's current value, so the item keeps its default.
  std::string EncryptString(const std::string& Value, const TVEXADataListItem& Item);
  std::string DecryptString(const std::string& Stored, const TVEXADataListItem& Item);

  uVEXAGlobalsMW::TVEXAGlobalsMW& Globals() const { return FGlobals; }

 private:
  uVEXAGlobalsMW::TVEXAGlobalsMW& FGlobals;
};

// A section stored on the server. The handler is not owned and must outlive the section.
class TQuillonConfig : public VEXA::DataList::TVEXADataListDB {
 public:
  TQuillonConfig(const std::string& ConfigName, TQuillonConfigIOHandler& Handler,
                 bool StoreItemValsAsString = true);
  std::string OnEncryptString(const std::string& Value, const TVEXADataListItem& Item) override;
  std::string OnDecryptString(const std::string& Stored, const TVEXADataListItem& Item) override;
  std::string OnReadConfigFromDB(const std::string& ConfigName, int32_t LookupID) override;
  void OnWriteConfigFromDB(const std::string& ConfigName, int32_t LookupID,
                           const std::string& Value) override;

 private:
  TQuillonConfigIOHandler& FHandler;
};

// The session's permissions, stored like a section under the name "PERMISSION" per group
// (lookup id = GroupID). The handler is not owned.
class TQuillonPermissions : public uVEXALogin::TVEXAPermissions {
 public:
  TQuillonPermissions(const std::string& Name, TQuillonConfigIOHandler& Handler);
  std::string OnEncryptString(const std::string& Value, const TVEXADataListItem& Item) override;
  std::string OnDecryptString(const std::string& Stored, const TVEXADataListItem& Item) override;
  std::unique_ptr<TVEXADataListItem> NeedNewItem(const std::string& Name,
                                                 VEXA::DataList::TVEXADataListItemDataType DataType) override;
  // The group's stored levels over the declared defaults; nothing written when nothing changed.
  void ReadConfigFromStorage() override;
  void WriteConfigToStorage() override;

 private:
  TQuillonConfigIOHandler& FHandler;
};

}  // namespace uQuillonConfig
