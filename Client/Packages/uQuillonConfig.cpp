/*
 * Binds the data-list sections and the permissions to the application server through one shared
 * handler. TQuillonConfigIOHandler builds a LegacySvc service object on each read or write and
 * enciphers only items marked Encrypted. TQuillonConfig and TQuillonPermissions keep a reference
 * to that handler and forward their encrypt, decrypt, read and write hooks to it. Permissions are
 * stored as a single text of Name=value lines joined by CR LF and matched back by item name.
 */
#include "Client/Packages/uQuillonConfig.h"

#include "VEXAShared/RTL/Classes.h"

#include <spdlog/spdlog.h>

namespace uQuillonConfig {

using VEXA::DataList::TVEXADataListItem;

// ---- TQuillonConfigIOHandler ------------------------------------------------------------------------

std::string TQuillonConfigIOHandler::ReadConfig(const std::string& ConfigName, int32_t LookupID) {
  // Only the section name and lookup id are traced; the text is not, since it can carry enciphered
  // items.
  spdlog::trace("ReadConfig {} {}", ConfigName, LookupID);
  uVEXAGlobalsMW::TVEXAGlobalsService LegacySvc(FGlobals, VEXA::RemoteService::kZorSvrCore, "LegacySvc");
  return LegacySvc.Invoke("ReadConfig", {{"ConfigName", ConfigName}, {"LookupID", LookupID}})
      .Result()
      .AsString();
}

void TQuillonConfigIOHandler::WriteConfig(const std::string& ConfigName, int32_t LookupID,
                                          const std::string& Value) {
  spdlog::trace("WriteConfig {} {}", ConfigName, LookupID);
  uVEXAGlobalsMW::TVEXAGlobalsService LegacySvc(FGlobals, VEXA::RemoteService::kZorSvrCore, "LegacySvc");
  LegacySvc.Invoke("WriteConfig", {{"ConfigName", ConfigName}, {"LookupID", LookupID}, {"Value", Value}});
}

std::string TQuillonConfigIOHandler::EncryptString(const std::string& Value, const TVEXADataListItem& Item) {
  if (!Item.Encrypted) return Value;
  // The encryption service is required only when an item is marked Encrypted, so a section of
  // plain items works without one.
  SysUtils::Assert(static_cast<bool>(FGlobals.Encryption), "Encryption cannot be nil", "uQuillonConfig");
  return FGlobals.Encryption->EncryptString(Value);
}

std::string TQuillonConfigIOHandler::DecryptString(const std::string& Stored, const TVEXADataListItem& Item) {
  if (!Item.Encrypted) return Stored;
  SysUtils::Assert(static_cast<bool>(FGlobals.Encryption), "Encryption cannot be nil", "uQuillonConfig");
  try {
    return FGlobals.Encryption->DecryptString(Stored);
  } catch (const SysUtils::Exception&) {
    // Only SysUtils::Exception is caught here; any other exception from the decryptor passes to
    // the caller.
    spdlog::warn("Configuration item {} could not be deciphered; it keeps its default", Item.ItemName);
    // Item.Value() is what the item holds before this read; during ReadConfigFromStorage that is
    // the default just set by ResetToDefaults.
    return Item.Value();
  }
}

// ---- TQuillonConfig ---------------------------------------------------------------------------------

TQuillonConfig::TQuillonConfig(const std::string& ConfigName, TQuillonConfigIOHandler& Handler,
                               bool StoreItemValsAsString)
    : TVEXADataListDB(ConfigName, StoreItemValsAsString), FHandler(Handler) {}

std::string TQuillonConfig::OnEncryptString(const std::string& Value, const TVEXADataListItem& Item) {
  return FHandler.EncryptString(Value, Item);
}

std::string TQuillonConfig::OnDecryptString(const std::string& Stored, const TVEXADataListItem& Item) {
  return FHandler.DecryptString(Stored, Item);
}

std::string TQuillonConfig::OnReadConfigFromDB(const std::string& ConfigName, int32_t LookupID) {
  return FHandler.ReadConfig(ConfigName, LookupID);
}

void TQuillonConfig::OnWriteConfigFromDB(const std::string& ConfigName, int32_t LookupID,
                                         const std::string& Value) {
  FHandler.WriteConfig(ConfigName, LookupID, Value);
}

// ---- TQuillonPermissions ----------------------------------------------------------------------------

TQuillonPermissions::TQuillonPermissions(const std::string& Name, TQuillonConfigIOHandler& Handler)
    : TVEXAPermissions(Name), FHandler(Handler) {
  // Item values are kept as strings to match the Name=value text that ReadConfigFromStorage and
  // WriteConfigToStorage handle.
  FStoreItemValsAsString = true;
}

std::string TQuillonPermissions::OnEncryptString(const std::string& Value, const TVEXADataListItem& Item) {
  return FHandler.EncryptString(Value, Item);
}

std::string TQuillonPermissions::OnDecryptString(const std::string& Stored, const TVEXADataListItem& Item) {
  return FHandler.DecryptString(Stored, Item);
}

// Name and data type are ignored, so every permission item is a default-built TVEXADataListItem.
std::unique_ptr<TVEXADataListItem> TQuillonPermissions::NeedNewItem(
    const std::string&, VEXA::DataList::TVEXADataListItemDataType) {
  // Levels are not secret: stored plain so that an administrator's tools can read them.
  return std::make_unique<TVEXADataListItem>();
}

void TQuillonPermissions::ReadConfigFromStorage() {
  // Resetting first means an item absent from the stored text keeps its declared default, not a
  // value left from an earlier group.
  ResetToDefaults();
  Classes::TStringList Lines;
  // A section never written reads as an empty string, which gives no lines, so every item stays at
  // its default.
  Lines.SetText(FHandler.ReadConfig(ConfigName(), ConfigLookupID));
  for (TVEXADataListItem* I : FItems) {
    std::string Stored = Lines.Values(I->ItemName);
    // An empty stored value is skipped, so an item cannot be read back as empty; it keeps its
    // default. SetValueNoModify keeps the load from marking items modified, which would make every
    // later write send the section.
    if (!Stored.empty()) I->SetValueNoModify(OnDecryptString(Stored, *I));
  }
}

void TQuillonPermissions::WriteConfigToStorage() {
  bool AnyModified = false;
  std::string Text;
  for (TVEXADataListItem* I : FItems) {
    // The separator goes before every item except the first: items A=1 and B=2 give "A=1\r\nB=2".
    if (!Text.empty()) Text += "\r\n";
    Text += I->ItemName + "=" + OnEncryptString(I->Value(), *I);
    // Every item is written, not only the changed ones, because the whole section is stored as one
    // value.
    AnyModified = AnyModified || I->Modified;
  }
  // When no item is modified no server call is made, and an unchanged section is never rewritten.
  if (AnyModified) FHandler.WriteConfig(ConfigName(), ConfigLookupID, Text);
}

}  // namespace uQuillonConfig
