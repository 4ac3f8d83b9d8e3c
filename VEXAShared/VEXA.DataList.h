#pragma once
// Configuration sections: named lists of typed name/value items declared with their defaults, read
// from and written to a storage. Three storages: the database (the whole section as one text value
// on the application server, through two abstract hooks), a per-user registry file, and an XML file.
//
// Encrypted items of the registry and XML storages are sealed with libsodium's secret box under a
// key read from the key file named by TVEXADataListCipher::KeyFileName() (created with mode 0600,
// 32 random bytes, on first use). There is no built-in key.

#include <map>
#include <memory>
#include <string>

#include "VEXAShared/RTL/Classes.h"
#include "VEXAShared/RTL/SysUtils.h"
#include "VEXAShared/RTL/System.h"

namespace VEXA::DataList {

enum TVEXADataListItemDataType { idtInteger, idtString };

class TVEXADataList;

// One setting. Its value is always kept as text; the typed accessors encode and decode it by the
// owning list's StoreItemValsAsString.
class TVEXADataListItem {
 public:
  TVEXADataListItem() = default;
  virtual ~TVEXADataListItem() = default;

  std::string ItemName;
  std::string ItemDesc;
  std::string DefaultValue;
  bool Encrypted = false;
  TVEXADataList* Owner = nullptr;  // not owned
  TVEXADataListItemDataType DataType = idtString;
  bool ForceExistance = false;
  bool Modified = false;

  const std::string& Value() const { return FValue; }
  // Assigns and marks the item modified only when the text differs.
  void SetValue(const std::string& Value);
  // Assigns without touching Modified (used by the storages when reading).
  void SetValueNoModify(const std::string& Value) { FValue = Value; }

  std::string GetAsString() const { return FValue; }
  void SetAsString(const std::string& Value) { SetValue(Value); }
  int32_t GetAsInteger() const { return DecodeInteger(FValue); }
  void SetAsInteger(int32_t Value) { SetValue(EncodeInteger(Value)); }
  bool GetAsBoolean() const;
  void SetAsBoolean(bool Value);
  int32_t GetDefaultAsInteger() const { return DecodeInteger(DefaultValue); }
  void SetDefaultAsInteger(int32_t Value) { DefaultValue = EncodeInteger(Value); }
  // Both raise "DateTime not implemented!".
  System::TDateTime GetAsDateTime() const;
  void SetAsDateTime(System::TDateTime Value);

  // Copies every setting except the owner.
  void AssignFrom(const TVEXADataListItem& Source);

 private:
  bool StoreAsString() const;
  std::string EncodeInteger(int32_t Value) const;
  int32_t DecodeInteger(const std::string& Text) const;
  std::string FValue;
};

// Owning list of items.
class TVEXADataListItemList : public Classes::TObjectList<TVEXADataListItem> {
 public:
  TVEXADataListItemList() : Classes::TObjectList<TVEXADataListItem>(true) {}
  // Appends a copy of Item owned by this list, its Owner set to NewOwner.
  TVEXADataListItem* AddAndAssign(const TVEXADataListItem& Item, TVEXADataList* NewOwner);
  // Exact, case-sensitive match; nullptr when absent.
  TVEXADataListItem* FindByItemName(const std::string& Name) const;
};

// One configuration section.
class TVEXADataList {
 public:
  explicit TVEXADataList(const std::string& ConfigName);
  virtual ~TVEXADataList() = default;
  TVEXADataList(const TVEXADataList&) = delete;
  TVEXADataList& operator=(const TVEXADataList&) = delete;

  virtual std::string OnEncryptString(const std::string& Value, const TVEXADataListItem& Item) = 0;
  virtual std::string OnDecryptString(const std::string& Stored, const TVEXADataListItem& Item) = 0;
  // A new item of the storage's kind (not yet in the list).
  virtual std::unique_ptr<TVEXADataListItem> NeedNewItem(const std::string& Name,
                                                         TVEXADataListItemDataType DataType) = 0;
  virtual void ReadConfigFromStorage() = 0;
  virtual void WriteConfigToStorage() = 0;
  // Takes the source's config name and copies of its items.
  virtual void Assign(const TVEXADataList& Source);
  // Exact, case-sensitive; nullptr when absent.
  virtual TVEXADataListItem* LookUp(const std::string& Name) const { return FItems.FindByItemName(Name); }

  // Declare an item with its default: integer type for Boolean and integer defaults, text type
  // for text defaults. Returns the new item (owned by the list).
  TVEXADataListItem* AddConfigItem(const std::string& Name, bool Default);
  TVEXADataListItem* AddConfigItem(const std::string& Name, int32_t Default);
  TVEXADataListItem* AddConfigItem(const std::string& Name, const std::string& Default);
  TVEXADataListItem* AddConfigItem(const std::string& Name, const char* Default) {
    return AddConfigItem(Name, std::string(Default));
  }
  TVEXADataListItem* AddConfigItem(const std::string& Name, const std::string& Desc, bool Default);
  TVEXADataListItem* AddConfigItem(const std::string& Name, const std::string& Desc, int32_t Default);
  TVEXADataListItem* AddConfigItem(const std::string& Name, const std::string& Desc,
                                   const std::string& Default);
  TVEXADataListItem* AddConfigItem(const std::string& Name, const std::string& Desc, const char* Default) {
    return AddConfigItem(Name, Desc, std::string(Default));
  }
  // Appends an unnamed text item.
  TVEXADataListItem* Add();

  // Every item back to its default, not marked modified.
  void ResetToDefaults();
  // Copies of the source's items (the config name stays).
  void CopyItemsFrom(const TVEXADataList& Source);
  // Values of same-named source items through SetValue; a missing one raises
  // "TVEXADataList.CopyValuesFrom: Source data list is missing item: <name>" unless IgnoreMissing.
  void CopyValuesFrom(const TVEXADataList& Source, bool IgnoreMissing);

  const std::string& ConfigName() const { return FConfigName; }
  // Upper-cased when ForceUppercaseConfigName is set.
  void SetConfigName(const std::string& Value);
  bool StoreItemValsAsString() const { return FStoreItemValsAsString; }
  // Raises "Cannot change StoreItemValsAsString after items have been added" once there are items.
  void SetStoreItemValsAsString(bool Value);
  bool ForceUppercaseConfigName() const { return FForceUppercaseConfigName; }
  const TVEXADataListItemList& Items() const { return FItems; }
  int32_t ConfigLookupID = 0;

 protected:
  TVEXADataListItem* AddNew(const std::string& Name, const std::string& Desc,
                            TVEXADataListItemDataType DataType);
  std::string FConfigName;
  bool FStoreItemValsAsString = false;
  bool FForceUppercaseConfigName = false;
  TVEXADataListItemList FItems;
};

// A list of sections (owning).
class TVEXADataListList : public Classes::TObjectList<TVEXADataList> {
 public:
  TVEXADataListList() : Classes::TObjectList<TVEXADataList>(true) {}
  // Ignores case; nullptr when absent.
  TVEXADataList* FindByConfigName(const std::string& Name) const;
  void ReadAll();
  void WriteAll();
};

// ---- Database storage ---------------------------------------------------------------------------

// The section as "name=value" lines in one text value per (config name, lookup id). The subclass
// that talks to the server implements the two database hooks and the cipher.
class TVEXADataListDB : public TVEXADataList {
 public:
  TVEXADataListDB(const std::string& ConfigName, bool StoreItemValsAsString);
  // Items are Encrypted and ForceExistance.
  std::unique_ptr<TVEXADataListItem> NeedNewItem(const std::string& Name,
                                                 TVEXADataListItemDataType DataType) override;
  void ReadConfigFromStorage() override;
  // Writes only when at least one item is modified.
  void WriteConfigToStorage() override;
  virtual std::string OnReadConfigFromDB(const std::string& ConfigName, int32_t LookupID) = 0;
  virtual void OnWriteConfigFromDB(const std::string& ConfigName, int32_t LookupID,
                                   const std::string& Value) = 0;
  const std::string& LastReadValue() const { return FLastReadValue; }

 protected:
  std::string FLastReadValue;
};

// ---- Secret box for encrypted items -------------------------------------------------------------

class TVEXADataListCipher {
 public:
  // The key file setting; defaults to Platform::UserConfigDir() + "/datalist.key".
  static std::string KeyFileName();
  static void SetKeyFileName(const std::string& FileName);
  // base64 of nonce, tag and cipher text.
  static std::string Encrypt(const std::string& Plain);
  // Raises "Encrypted value could not be read" for text that was not sealed with this key.
  static std::string Decrypt(const std::string& Sealed);
  // The same with a key of crypto_secretbox_KEYBYTES bytes given by the caller.
  static std::string Seal(const std::string& Key, const std::string& Plain);
  static std::string Open(const std::string& Key, const std::string& Sealed);
};

// ---- Registry storage ---------------------------------------------------------------------------

enum TVEXARegistryHive { HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE };
const char* RegistryHiveName(TVEXARegistryHive Hive);

// A small registry of hives, keys and typed values (integers and strings) kept in one file, by
// default Platform::UserConfigDir() + "/registry.dat". Key and value names ignore case. Save replaces
// the file atomically (temporary file, fsync, rename), so a crash never leaves it half written.
class TVEXARegistryStore {
 public:
  explicit TVEXARegistryStore(std::string FileName = DefaultFileName());
  static std::string DefaultFileName();
  // Reads the file; a missing file is an empty registry. Lines it does not understand are skipped.
  void Load();
  void Save() const;

  bool KeyExists(const std::string& Key) const;
  void CreateKey(const std::string& Key);
  bool ValueExists(const std::string& Key, const std::string& Name) const;
  bool ReadInteger(const std::string& Key, const std::string& Name, int32_t& Value) const;
  bool ReadString(const std::string& Key, const std::string& Name, std::string& Value) const;
  void WriteInteger(const std::string& Key, const std::string& Name, int32_t Value);
  void WriteString(const std::string& Key, const std::string& Name, const std::string& Value);
  bool DeleteValue(const std::string& Key, const std::string& Name);
  const std::string& FileName() const { return FFileName; }

  // The file text of the registry (for Save) and its reading (for Load).
  std::string SaveToText() const;
  void LoadFromText(const std::string& Text);

 private:
  struct TValue {
    std::string Name;
    bool IsInteger = false;
    int32_t Int = 0;
    std::string Str;
  };
  struct TKey {
    std::string Name;
    std::map<std::string, TValue> Values;  // by upper-cased name
  };
  TValue* FindValue(const std::string& Key, const std::string& Name);
  const TValue* FindValue(const std::string& Key, const std::string& Name) const;
  TKey& NeedKey(const std::string& Key);
  std::string FFileName;
  std::map<std::string, TKey> FKeys;  // by upper-cased path
};

// A section under <hive>\<root key path>\<config name>.
class TVEXADataListRegistry : public TVEXADataList {
 public:
  TVEXADataListRegistry(TVEXARegistryHive RootKey, const std::string& ConfigName,
                        const std::string& ConfigRootKey);
  std::string OnEncryptString(const std::string& Value, const TVEXADataListItem& Item) override;
  std::string OnDecryptString(const std::string& Stored, const TVEXADataListItem& Item) override;
  std::unique_ptr<TVEXADataListItem> NeedNewItem(const std::string& Name,
                                                 TVEXADataListItemDataType DataType) override;
  void ReadConfigFromStorage() override;
  // Writes the modified items (and ForceExistance items not yet stored).
  void WriteConfigToStorage() override;
  std::string SectionKey() const;
  TVEXARegistryHive RootKey;

 private:
  std::string FConfigRootKey;
};

// ---- XML storage --------------------------------------------------------------------------------

// <RootSettings><DataLists><Section><Item>value</Item>...</Section></DataLists></RootSettings>,
// integer items as text, text items as CDATA; a value XML cannot hold (control characters, NUL,
// bytes that are not UTF-8) as Base64 in <Item Encoding="base64">. Writing refuses names that are
// not XML element names and replaces the file only with a document that parses.
class TVEXADataListXml : public TVEXADataList {
 public:
  TVEXADataListXml(const std::string& ConfigName, const std::string& FileName,
                   const std::string& RootSettingsNodeName, const std::string& DataListsNodeName);
  std::string OnEncryptString(const std::string& Value, const TVEXADataListItem& Item) override;
  std::string OnDecryptString(const std::string& Stored, const TVEXADataListItem& Item) override;
  std::unique_ptr<TVEXADataListItem> NeedNewItem(const std::string& Name,
                                                 TVEXADataListItemDataType DataType) override;
  void ReadConfigFromStorage() override;
  void WriteConfigToStorage() override;
  const std::string& FileName() const { return FFileName; }

 private:
  void CheckNodeNames() const;
  void CheckXmlNames() const;
  std::string FFileName;
  std::string FRootSettingsNodeName;
  std::string FDataListsNodeName;
};

// Writes Data to FileName through a temporary file in the same folder, fsync and rename, so readers
// see the old or the new content and never a part. New files get Mode.
void WriteFileAtomically(const std::string& FileName, const std::string& Data, unsigned Mode = 0600);

}  // namespace VEXA::DataList
