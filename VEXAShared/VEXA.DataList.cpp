/*
 * Keeps named configuration lists ("data lists") whose items hold their value as text, together
 * with a default, a description and a modified flag, and stores them in a database through
 * callbacks, in a private registry-style text file or in an XML settings file. A list decides how
 * its items encode numbers: as decimal text, or through VEXALib's integer-in-string form. Each
 * storage class reads by first resetting every item to its default and then laying stored values
 * over it without marking the item modified. Writing differs per store: the database gets the
 * whole list when any item changed, the registry file gets changed items plus forced ones it
 * lacks, and the XML file gets every item. Encrypted items pass through a libsodium secret box
 * whose key file is created on first use, and every file is replaced through a synced temporary
 * file and a rename.
 */
#include "VEXAShared/VEXA.DataList.h"

#include <sodium.h>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fmt/format.h>
#include <libxml/tree.h>

#include "VEXAShared/RTL/Platform.h"
#include "VEXAShared/VEXA.Lib.h"
#include "VEXAShared/VEXA.Xml.Lib.h"

namespace VEXA::DataList {

namespace {
constexpr const char* UnitName = "VEXA.DataList";
}

// ---- Items --------------------------------------------------------------------------------------

void TVEXADataListItem::SetValue(const std::string& Value) {
  // Only a real change sets Modified, so writing the same text again leaves an item out of a
  // registry write.
  if (Value == FValue) return;
  FValue = Value;
  Modified = true;
}

bool TVEXADataListItem::StoreAsString() const {
  // An item without an owner list uses the decimal-text form.
  return Owner == nullptr || Owner->StoreItemValsAsString();
}

std::string TVEXADataListItem::EncodeInteger(int32_t Value) const {
  return StoreAsString() ? std::to_string(Value) : VEXA::Lib::VEXALib::StoreIntInString(Value);
}

int32_t TVEXADataListItem::DecodeInteger(const std::string& Text) const {
  // In text form a value that is not a number, "" included, reads as 0.
  return StoreAsString() ? SysUtils::StrToIntDef(Text, 0) : VEXA::Lib::VEXALib::UnstoreIntInString(Text);
}

bool TVEXADataListItem::GetAsBoolean() const {
  // In text form any value other than "0", the empty string included, reads as true.
  if (StoreAsString()) return FValue != "0";
  return GetAsInteger() != 0;
}

void TVEXADataListItem::SetAsBoolean(bool Value) {
  // Text form stores "1" or "0"; the encoded form stores -1 for true.
  if (StoreAsString())
    SetValue(Value ? "1" : "0");
  else
    SetAsInteger(Value ? -1 : 0);
}

System::TDateTime TVEXADataListItem::GetAsDateTime() const {
  throw SysUtils::Exception("DateTime not implemented!");
}

void TVEXADataListItem::SetAsDateTime(System::TDateTime) {
  throw SysUtils::Exception("DateTime not implemented!");
}

// Every field except Owner is copied, Modified included, so the caller must set the new owner as
// AddAndAssign does.
void TVEXADataListItem::AssignFrom(const TVEXADataListItem& Source) {
  FValue = Source.FValue;
  ItemName = Source.ItemName;
  ItemDesc = Source.ItemDesc;
  DefaultValue = Source.DefaultValue;
  Encrypted = Source.Encrypted;
  DataType = Source.DataType;
  ForceExistance = Source.ForceExistance;
  Modified = Source.Modified;
}

TVEXADataListItem* TVEXADataListItemList::AddAndAssign(const TVEXADataListItem& Item,
                                                       TVEXADataList* NewOwner) {
  auto* Copy = new TVEXADataListItem;
  Copy->AssignFrom(Item);
  Copy->Owner = NewOwner;
  Add(Copy);
  return Copy;
}

// Exact, case-sensitive comparison; the first item with that name wins.
TVEXADataListItem* TVEXADataListItemList::FindByItemName(const std::string& Name) const {
  for (TVEXADataListItem* I : *this)
    if (I->ItemName == Name) return I;
  return nullptr;
}

// ---- Lists --------------------------------------------------------------------------------------

TVEXADataList::TVEXADataList(const std::string& ConfigName) {
  SetConfigName(ConfigName);
}

void TVEXADataList::SetConfigName(const std::string& Value) {
  // Subclasses that set the uppercase flag after the base constructor ran must call this again, as
  // TVEXADataListDB does.
  FConfigName = FForceUppercaseConfigName ? SysUtils::UpperCase(Value) : Value;
}

void TVEXADataList::SetStoreItemValsAsString(bool Value) {
  if (Value == FStoreItemValsAsString) return;
  // Values already stored were encoded in the old form and would be misread under the new one.
  if (FItems.Count() > 0)
    throw SysUtils::Exception("Cannot change StoreItemValsAsString after items have been added");
  FStoreItemValsAsString = Value;
}

TVEXADataListItem* TVEXADataList::AddNew(const std::string& Name, const std::string& Desc,
                                         TVEXADataListItemDataType DataType) {
  // NeedNewItem lets each storage class preset flags such as Encrypted; the fields set below are
  // applied after it and win.
  std::unique_ptr<TVEXADataListItem> Item = NeedNewItem(Name, DataType);
  Item->ItemName = Name;
  Item->DataType = DataType;
  Item->ItemDesc = Desc;
  Item->Owner = this;
  TVEXADataListItem* Raw = Item.release();
  FItems.Add(Raw);
  return Raw;
}

TVEXADataListItem* TVEXADataList::AddConfigItem(const std::string& Name, const std::string& Desc,
                                                bool Default) {
  TVEXADataListItem* I = AddNew(Name, Desc, idtInteger);
  // A boolean item is typed idtInteger; in text form its value becomes "1" or "0".
  I->SetAsBoolean(Default);
  // DefaultValue keeps the encoded text, so ResetToDefaults restores exactly this value.
  I->DefaultValue = I->Value();
  // Setting the default counts as no change, so a fresh item is not written merely because it has
  // a default.
  I->Modified = false;
  return I;
}

TVEXADataListItem* TVEXADataList::AddConfigItem(const std::string& Name, const std::string& Desc,
                                                int32_t Default) {
  TVEXADataListItem* I = AddNew(Name, Desc, idtInteger);
  I->SetAsInteger(Default);
  I->DefaultValue = I->Value();
  I->Modified = false;
  return I;
}

TVEXADataListItem* TVEXADataList::AddConfigItem(const std::string& Name, const std::string& Desc,
                                                const std::string& Default) {
  TVEXADataListItem* I = AddNew(Name, Desc, idtString);
  I->SetAsString(Default);
  I->DefaultValue = I->Value();
  I->Modified = false;
  return I;
}

TVEXADataListItem* TVEXADataList::AddConfigItem(const std::string& Name, bool Default) {
  return AddConfigItem(Name, std::string(), Default);
}
TVEXADataListItem* TVEXADataList::AddConfigItem(const std::string& Name, int32_t Default) {
  return AddConfigItem(Name, std::string(), Default);
}
TVEXADataListItem* TVEXADataList::AddConfigItem(const std::string& Name, const std::string& Default) {
  return AddConfigItem(Name, std::string(), Default);
}

// An unnamed string item; the caller names it afterwards.
TVEXADataListItem* TVEXADataList::Add() {
  return AddNew("", "", idtString);
}

void TVEXADataList::ResetToDefaults() {
  // SetValueNoModify leaves every Modified flag as it was.
  for (TVEXADataListItem* I : FItems) I->SetValueNoModify(I->DefaultValue);
}

void TVEXADataList::Assign(const TVEXADataList& Source) {
  // Goes through SetConfigName, so this list's uppercase rule applies to the copied name.
  SetConfigName(Source.ConfigName());
  CopyItemsFrom(Source);
}

void TVEXADataList::CopyItemsFrom(const TVEXADataList& Source) {
  // Items are matched by nothing; the old ones are dropped and each source item is copied in
  // source order with this list as owner.
  FItems.Clear();
  for (const TVEXADataListItem* I : Source.Items()) FItems.AddAndAssign(*I, this);
}

void TVEXADataList::CopyValuesFrom(const TVEXADataList& Source, bool IgnoreMissing) {
  for (TVEXADataListItem* I : FItems) {
    // Items are matched by name through LookUp; source items with no counterpart here are ignored.
    const TVEXADataListItem* Src = Source.LookUp(I->ItemName);
    if (!Src) {
      if (IgnoreMissing) continue;
      throw SysUtils::Exception("TVEXADataList.CopyValuesFrom: Source data list is missing item: " +
                                I->ItemName);
    }
    // The stored text is copied as it is, with no re-encoding, and SetValue marks only items whose
    // text changed.
    I->SetValue(Src->Value());
  }
}

TVEXADataList* TVEXADataListList::FindByConfigName(const std::string& Name) const {
  for (TVEXADataList* L : *this)
    if (SysUtils::SameText(L->ConfigName(), Name)) return L;
  return nullptr;
}

void TVEXADataListList::ReadAll() {
  // Lists are processed in order; the first exception stops the loop, leaving later lists unread.
  for (TVEXADataList* L : *this) L->ReadConfigFromStorage();
}

void TVEXADataListList::WriteAll() {
  for (TVEXADataList* L : *this) L->WriteConfigToStorage();
}

// ---- Database -----------------------------------------------------------------------------------

TVEXADataListDB::TVEXADataListDB(const std::string& ConfigName, bool StoreItemValsAsString)
    : TVEXADataList("") {
  // The base constructor got "" because the flag is set only here; SetConfigName below then
  // uppercases, so "main" is stored as "MAIN".
  FForceUppercaseConfigName = true;
  FStoreItemValsAsString = StoreItemValsAsString;
  SetConfigName(ConfigName);
}

std::unique_ptr<TVEXADataListItem> TVEXADataListDB::NeedNewItem(const std::string&,
                                                                TVEXADataListItemDataType) {
  auto Item = std::make_unique<TVEXADataListItem>();
  // Every database item is encrypted and forced to exist in the stored text.
  Item->Encrypted = true;
  Item->ForceExistance = true;
  return Item;
}

void TVEXADataListDB::ReadConfigFromStorage() {
  ResetToDefaults();
  // The stored text is kept in FLastReadValue, and its Name=Value lines are parsed below.
  FLastReadValue = OnReadConfigFromDB(FConfigName, ConfigLookupID);
  Classes::TStringList Lines;
  Lines.SetText(FLastReadValue);
  for (TVEXADataListItem* I : FItems) {
    std::string Stored = Lines.Values(I->ItemName);
    // An empty or missing stored value leaves the default set by ResetToDefaults.
    if (!Stored.empty()) I->SetValueNoModify(OnDecryptString(Stored, *I));
    // Changes of an earlier session were written or given up: the copy just read is unchanged, and
    // must not be written back under the next session's name.
    I->Modified = false;
  }
}

void TVEXADataListDB::WriteConfigToStorage() {
  Classes::TStringList Lines;
  bool AnyModified = false;
  for (TVEXADataListItem* I : FItems) {
    // Each item, changed or not, goes into the text, so one change rewrites the whole list.
    Lines.SetValue(I->ItemName, OnEncryptString(I->Value(), *I));
    AnyModified = AnyModified || I->Modified;
  }
  // When nothing changed the callback is not called at all.
  if (!AnyModified) return;
  std::string Text;
  for (int K = 0; K < Lines.Count(); ++K) {
    // Lines are joined with CRLF and no trailing line break; for two items the text is
    // "A=x\r\nB=y".
    if (K > 0) Text += "\r\n";
    Text += Lines[K];
  }
  OnWriteConfigFromDB(FConfigName, ConfigLookupID, Text);
}

// ---- Secret box ---------------------------------------------------------------------------------

namespace {
std::string& KeyFileSetting() {
  // The string is allocated once and never destroyed, so it stays usable while other static
  // objects are being destroyed.
  static std::string* Name = new std::string;
  return *Name;
}

// The key, created (mode 0600) when the file does not exist yet.
std::string LoadOrCreateKey() {
  // The key file is read again on each Encrypt or Decrypt, so a changed KeyFileName takes effect
  // at once.
  if (sodium_init() < 0) throw SysUtils::Exception("The encryption library could not be initialised");
  const std::string FileName = TVEXADataListCipher::KeyFileName();
  if (!Platform::FileExists(FileName)) {
    std::string Dir = SysUtils::ExtractFileDir(FileName);
    if (!Dir.empty()) Platform::ForceDirectories(Dir);
    std::string Key(crypto_secretbox_KEYBYTES, '\0');
    randombytes_buf(Key.data(), Key.size());
    // The key is written through a temporary file and a rename, so an interrupted write cannot
    // leave a truncated key in place.
    WriteFileAtomically(FileName, Key, 0600);
  }
  Classes::TMemoryStream M;
  M.LoadFromFile(FileName);
  // The file must hold exactly crypto_secretbox_KEYBYTES raw bytes; any other length is refused
  // rather than padded or cut.
  if (M.Size() != static_cast<int64_t>(crypto_secretbox_KEYBYTES))
    throw SysUtils::Exception("The key file " + FileName + " does not hold a key");
  return std::string(M.View());
}
}  // namespace

std::string TVEXADataListCipher::KeyFileName() {
  const std::string& S = KeyFileSetting();
  // Without a configured name the key lives in the user configuration folder.
  return S.empty() ? Platform::UserConfigDir() + "/datalist.key" : S;
}

void TVEXADataListCipher::SetKeyFileName(const std::string& FileName) {
  KeyFileSetting() = FileName;
}

std::string TVEXADataListCipher::Encrypt(const std::string& Plain) {
  return Seal(LoadOrCreateKey(), Plain);
}

std::string TVEXADataListCipher::Decrypt(const std::string& Sealed) {
  return Open(LoadOrCreateKey(), Sealed);
}

namespace {
std::string ToBase64(const std::string& Bytes) {
  // The encoded length includes a terminating NUL; for 45 bytes it is 61, and the resize below
  // trims the result to 60 characters.
  std::string B64(sodium_base64_encoded_len(Bytes.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
  sodium_bin2base64(B64.data(), B64.size(), reinterpret_cast<const unsigned char*>(Bytes.data()), Bytes.size(),
                    sodium_base64_VARIANT_ORIGINAL);
  B64.resize(std::strlen(B64.c_str()));
  return B64;
}

bool FromBase64(const std::string& B64, std::string& Bytes) {
  // Decoded data is never longer than its Base64 text, so a buffer the size of the input is
  // enough.
  Bytes.assign(B64.size(), '\0');
  size_t Len = 0;
  // Line breaks, tabs and spaces in the text are skipped, so wrapped Base64 still decodes.
  if (sodium_base642bin(reinterpret_cast<unsigned char*>(Bytes.data()), Bytes.size(), B64.c_str(), B64.size(),
                        "\r\n\t ", &Len, nullptr, sodium_base64_VARIANT_ORIGINAL) != 0)
    return false;
  Bytes.resize(Len);
  return true;
}
}  // namespace

std::string TVEXADataListCipher::Seal(const std::string& Key, const std::string& Plain) {
  // Layout: the 24-byte random nonce, then the 16-byte MAC and the ciphertext; 5 plain bytes make
  // a 45-byte box.
  std::string Box(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES + Plain.size(), '\0');
  auto* Nonce = reinterpret_cast<unsigned char*>(Box.data());
  // A fresh nonce for each value means the same text seals differently each time.
  randombytes_buf(Nonce, crypto_secretbox_NONCEBYTES);
  crypto_secretbox_easy(Nonce + crypto_secretbox_NONCEBYTES,
                        reinterpret_cast<const unsigned char*>(Plain.data()), Plain.size(), Nonce,
                        reinterpret_cast<const unsigned char*>(Key.data()));
  return ToBase64(Box);
}

std::string TVEXADataListCipher::Open(const std::string& Key, const std::string& Sealed) {
  std::string Box;
  // Anything shorter than nonce plus MAC (40 bytes) cannot be a box.
  if (!FromBase64(Sealed, Box) || Box.size() < crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES)
    throw SysUtils::Exception("Encrypted value could not be read");
  const size_t Len = Box.size();
  const auto* Nonce = reinterpret_cast<const unsigned char*>(Box.data());
  // For a 45-byte box the plain text is 45 - 24 - 16 = 5 bytes.
  std::string Plain(Len - crypto_secretbox_NONCEBYTES - crypto_secretbox_MACBYTES, '\0');
  // The length passed covers MAC and ciphertext together; a wrong key or altered data fails the
  // MAC check here.
  if (crypto_secretbox_open_easy(reinterpret_cast<unsigned char*>(Plain.data()),
                                 Nonce + crypto_secretbox_NONCEBYTES, Len - crypto_secretbox_NONCEBYTES,
                                 Nonce, reinterpret_cast<const unsigned char*>(Key.data())) != 0)
    throw SysUtils::Exception("Encrypted value could not be read");
  return Plain;
}

// ---- Atomic file writes -------------------------------------------------------------------------

void WriteFileAtomically(const std::string& FileName, const std::string& Data, unsigned Mode) {
  // POSIX directly: the runtime's file layer has no fsync or creation mode.
  const std::string Temp = FileName + ".tmp" + std::to_string(Platform::ProcessId());
  // The temporary name carries the process id so two processes writing the same file do not share
  // a temporary file.
  int Fd = ::open(Temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, Mode);
  if (Fd < 0)
    throw SysUtils::EFCreateError(fmt::format("Cannot create file \"{}\". {}", Temp, std::strerror(errno)));
  size_t Done = 0;
  bool Ok = true;
  while (Ok && Done < Data.size()) {
    ssize_t N = ::write(Fd, Data.data() + Done, Data.size() - Done);
    // A write interrupted by a signal is retried.
    if (N < 0 && errno == EINTR) continue;
    // A write of zero bytes counts as failure, so the loop cannot spin forever.
    Ok = N > 0;
    if (Ok) Done += static_cast<size_t>(N);
  }
  Ok = Ok && ::fsync(Fd) == 0;
  // errno is saved before close, which may change it.
  const int Err = errno;
  ::close(Fd);
  if (!Ok || ::rename(Temp.c_str(), FileName.c_str()) != 0) {
    // After a failed write or fsync the saved error is reported; after a failed rename, the
    // rename's own error.
    const int E = Ok ? errno : Err;
    ::unlink(Temp.c_str());
    // The temporary file is removed, so the target file stays untouched on any failure.
    throw SysUtils::EWriteError(fmt::format("Cannot write file \"{}\". {}", FileName, std::strerror(E)));
  }
  // Make the rename itself durable.
  std::string Dir = SysUtils::ExtractFileDir(FileName);
  // A file name without a folder uses the current directory; failure to open or sync the folder is
  // ignored.
  int DirFd = ::open(Dir.empty() ? "." : Dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (DirFd >= 0) {
    ::fsync(DirFd);
    ::close(DirFd);
  }
}

// ---- Registry store -----------------------------------------------------------------------------

const char* RegistryHiveName(TVEXARegistryHive Hive) {
  // Only HKEY_LOCAL_MACHINE is told apart; every other hive value is named HKEY_CURRENT_USER.
  return Hive == HKEY_LOCAL_MACHINE ? "HKEY_LOCAL_MACHINE" : "HKEY_CURRENT_USER";
}

namespace {
// Written as the first line; reading skips it, because it comes before any [key] line.
constexpr const char* RegistryHeader = "ZORLIB-REGISTRY 1";

// %XX for bytes that would break the line format: controls, '%', '=', '[' and ']'.
std::string Encode(const std::string& S) {
  std::string Out;
  for (unsigned char C : S) {
    // Uppercase hex: "a=b" becomes "a%3Db" and a tab becomes "%09".
    if (C < 0x20 || C == '%' || C == '=' || C == '[' || C == ']' || C == 0x7F)
      Out += fmt::format("%{:02X}", C);
    else
      Out += static_cast<char>(C);
  }
  return Out;
}

int HexDigit(char C) {
  if (C >= '0' && C <= '9') return C - '0';
  if (C >= 'A' && C <= 'F') return C - 'A' + 10;
  if (C >= 'a' && C <= 'f') return C - 'a' + 10;
  return -1;
}

std::string Decode(std::string_view S) {
  std::string Out;
  for (size_t I = 0; I < S.size(); ++I) {
    // A '%' needs two hex digits after it; otherwise it is kept as a plain character, so "50%"
    // decodes to itself.
    if (S[I] == '%' && I + 2 < S.size() + 0 && HexDigit(S[I + 1]) >= 0 && HexDigit(S[I + 2]) >= 0) {
      Out += static_cast<char>(HexDigit(S[I + 1]) * 16 + HexDigit(S[I + 2]));
      I += 2;
    } else {
      Out += S[I];
    }
  }
  return Out;
}
}  // namespace

TVEXARegistryStore::TVEXARegistryStore(std::string FileName) : FFileName(std::move(FileName)) {}

std::string TVEXARegistryStore::DefaultFileName() {
  return Platform::UserConfigDir() + "/registry.dat";
}

void TVEXARegistryStore::Load() {
  FKeys.clear();
  if (!Platform::FileExists(FFileName)) return;
  Classes::TMemoryStream M;
  M.LoadFromFile(FFileName);
  LoadFromText(std::string(M.View()));
}

void TVEXARegistryStore::Save() const {
  std::string Dir = SysUtils::ExtractFileDir(FFileName);
  if (!Dir.empty()) Platform::ForceDirectories(Dir);
  WriteFileAtomically(FFileName, SaveToText(), 0600);
}

std::string TVEXARegistryStore::SaveToText() const {
  std::string Text = std::string(RegistryHeader) + "\n";
  for (const auto& [Upper, Key] : FKeys) {
    Text += "[" + Encode(Key.Name) + "]\n";
    for (const auto& [UName, V] : Key.Values) {
      if (V.IsInteger)
        Text += "I " + Encode(V.Name) + "=" + std::to_string(V.Int) + "\n";
      else
        Text += "S " + Encode(V.Name) + "=" + Encode(V.Str) + "\n";
    }
  }
  return Text;
}

void TVEXARegistryStore::LoadFromText(const std::string& Text) {
  FKeys.clear();
  TKey* Current = nullptr;
  size_t Start = 0;
  while (Start < Text.size()) {
    // Lines end at LF only, matching what SaveToText writes.
    size_t End = Text.find('\n', Start);
    if (End == std::string::npos) End = Text.size();
    std::string_view Line(Text.data() + Start, End - Start);
    Start = End + 1;
    if (Line.size() >= 2 && Line.front() == '[' && Line.back() == ']') {
      // A [key] line opens a section; repeating it later continues the same key.
      Current = &NeedKey(Decode(Line.substr(1, Line.size() - 2)));
      continue;
    }
    // Lines outside any key, shorter than three characters or without an "I " or "S " prefix are
    // skipped, the header among them.
    if (!Current || Line.size() < 3 || (Line[0] != 'I' && Line[0] != 'S') || Line[1] != ' ') continue;
    size_t Eq = Line.find('=', 2);
    if (Eq == std::string_view::npos) continue;
    TValue V;
    V.Name = Decode(Line.substr(2, Eq - 2));
    std::string Raw(Line.substr(Eq + 1));
    if (Line[0] == 'I') {
      // An integer line whose number does not parse is dropped, not stored as a string.
      if (!SysUtils::TryStrToInt(Raw, V.Int)) continue;
      V.IsInteger = true;
    } else {
      V.Str = Decode(Raw);
    }
    // Names are unique regardless of case; a later line with the same name replaces the earlier
    // one.
    Current->Values[SysUtils::UpperCase(V.Name)] = V;
  }
}

TVEXARegistryStore::TKey& TVEXARegistryStore::NeedKey(const std::string& Key) {
  // Keys are stored under their uppercase form; the first spelling used is kept for saving.
  TKey& K = FKeys[SysUtils::UpperCase(Key)];
  if (K.Name.empty()) K.Name = Key;
  return K;
}

bool TVEXARegistryStore::KeyExists(const std::string& Key) const {
  return FKeys.count(SysUtils::UpperCase(Key)) > 0;
}

void TVEXARegistryStore::CreateKey(const std::string& Key) {
  NeedKey(Key);
}

const TVEXARegistryStore::TValue* TVEXARegistryStore::FindValue(const std::string& Key,
                                                                const std::string& Name) const {
  auto K = FKeys.find(SysUtils::UpperCase(Key));
  if (K == FKeys.end()) return nullptr;
  auto V = K->second.Values.find(SysUtils::UpperCase(Name));
  return V == K->second.Values.end() ? nullptr : &V->second;
}

TVEXARegistryStore::TValue* TVEXARegistryStore::FindValue(const std::string& Key, const std::string& Name) {
  // The non-const form reuses the const lookup; the map entry it points to is not const, so the
  // cast is sound.
  return const_cast<TValue*>(static_cast<const TVEXARegistryStore*>(this)->FindValue(Key, Name));
}

bool TVEXARegistryStore::ValueExists(const std::string& Key, const std::string& Name) const {
  return FindValue(Key, Name) != nullptr;
}

bool TVEXARegistryStore::ReadInteger(const std::string& Key, const std::string& Name, int32_t& Value) const {
  const TValue* V = FindValue(Key, Name);
  // A value stored with the other type reads as absent, so the caller's default stays.
  if (!V || !V->IsInteger) return false;
  Value = V->Int;
  return true;
}

bool TVEXARegistryStore::ReadString(const std::string& Key, const std::string& Name,
                                    std::string& Value) const {
  const TValue* V = FindValue(Key, Name);
  if (!V || V->IsInteger) return false;
  Value = V->Str;
  return true;
}

void TVEXARegistryStore::WriteInteger(const std::string& Key, const std::string& Name, int32_t Value) {
  TValue& V = NeedKey(Key).Values[SysUtils::UpperCase(Name)];
  // Replaces any earlier value of either type; the name takes the spelling of this write.
  V = TValue{Name, true, Value, ""};
}

void TVEXARegistryStore::WriteString(const std::string& Key, const std::string& Name,
                                     const std::string& Value) {
  TValue& V = NeedKey(Key).Values[SysUtils::UpperCase(Name)];
  V = TValue{Name, false, 0, Value};
}

bool TVEXARegistryStore::DeleteValue(const std::string& Key, const std::string& Name) {
  auto K = FKeys.find(SysUtils::UpperCase(Key));
  // False when the key or the value does not exist.
  return K != FKeys.end() && K->second.Values.erase(SysUtils::UpperCase(Name)) > 0;
}

// ---- Registry storage ---------------------------------------------------------------------------

TVEXADataListRegistry::TVEXADataListRegistry(TVEXARegistryHive ARootKey, const std::string& ConfigName,
                                             const std::string& ConfigRootKey)
    : TVEXADataList(ConfigName), RootKey(ARootKey), FConfigRootKey(ConfigRootKey) {
  // Registry values are read and written as decimal text, so items here never use the encoded
  // integer form.
  FStoreItemValsAsString = true;
}

std::string TVEXADataListRegistry::OnEncryptString(const std::string& Value, const TVEXADataListItem&) {
  return TVEXADataListCipher::Encrypt(Value);
}

std::string TVEXADataListRegistry::OnDecryptString(const std::string& Stored, const TVEXADataListItem&) {
  return TVEXADataListCipher::Decrypt(Stored);
}

std::unique_ptr<TVEXADataListItem> TVEXADataListRegistry::NeedNewItem(const std::string&,
                                                                      TVEXADataListItemDataType) {
  return std::make_unique<TVEXADataListItem>();
}

std::string TVEXADataListRegistry::SectionKey() const {
  SysUtils::Assert(!FConfigRootKey.empty(), "No ConfigRootKey specified", UnitName);
  // With ConfigRootKey "App" and ConfigName "Main" in the user hive the key is
  // "HKEY_CURRENT_USER\App\Main".
  return std::string(RegistryHiveName(RootKey)) + "\\" + FConfigRootKey + "\\" + FConfigName;
}

namespace {
void CheckRegistryItem(const TVEXADataListItem& I) {
  // Encryption yields Base64 text, which only a string value can hold.
  if (I.Encrypted && I.DataType != idtString)
    throw SysUtils::Exception(I.ItemName + ": item cannot be encrypted and not a string type");
  if (I.DataType != idtString && I.DataType != idtInteger)
    throw SysUtils::Exception("Item.DataType not supported!");
}
}  // namespace

void TVEXADataListRegistry::ReadConfigFromStorage() {
  const std::string Key = SectionKey();
  ResetToDefaults();
  // The whole file is loaded for each read, so values written by other lists are seen.
  TVEXARegistryStore Store;
  Store.Load();
  if (!Store.KeyExists(Key)) {
    Store.CreateKey(Key);
    // A read of a missing key creates it and saves the file.
    Store.Save();
  }
  for (TVEXADataListItem* I : FItems) {
    CheckRegistryItem(*I);
    if (I->DataType == idtInteger) {
      int32_t V = 0;
      // Integers are turned back into decimal text, the form this list stores.
      if (Store.ReadInteger(Key, I->ItemName, V)) I->SetValueNoModify(std::to_string(V));
    } else {
      std::string V;
      if (Store.ReadString(Key, I->ItemName, V))
        I->SetValueNoModify(I->Encrypted ? OnDecryptString(V, *I) : V);
    }
  }
}

void TVEXADataListRegistry::WriteConfigToStorage() {
  const std::string Key = SectionKey();
  TVEXARegistryStore Store;
  Store.Load();
  Store.CreateKey(Key);
  for (TVEXADataListItem* I : FItems) {
    CheckRegistryItem(*I);
    // Unchanged items are skipped unless they must exist and the file lacks them.
    if (!I->Modified && !(I->ForceExistance && !Store.ValueExists(Key, I->ItemName))) continue;
    if (I->DataType == idtInteger)
      Store.WriteInteger(Key, I->ItemName, SysUtils::StrToIntDef(I->Value(), 0));
    else
      Store.WriteString(Key, I->ItemName, I->Encrypted ? OnEncryptString(I->Value(), *I) : I->Value());
  }
  // The saved file keeps every other key and value that was loaded.
  Store.Save();
}

// ---- XML storage --------------------------------------------------------------------------------

using VEXA::Xml::Lib::VEXAXmlLib;

TVEXADataListXml::TVEXADataListXml(const std::string& ConfigName, const std::string& FileName,
                                   const std::string& RootSettingsNodeName,
                                   const std::string& DataListsNodeName)
    : TVEXADataList(ConfigName),
      FFileName(FileName),
      FRootSettingsNodeName(RootSettingsNodeName),
      FDataListsNodeName(DataListsNodeName) {
  // As in the registry store, integers are kept as decimal text.
  FStoreItemValsAsString = true;
}

std::string TVEXADataListXml::OnEncryptString(const std::string& Value, const TVEXADataListItem&) {
  return TVEXADataListCipher::Encrypt(Value);
}

std::string TVEXADataListXml::OnDecryptString(const std::string& Stored, const TVEXADataListItem&) {
  return TVEXADataListCipher::Decrypt(Stored);
}

std::unique_ptr<TVEXADataListItem> TVEXADataListXml::NeedNewItem(const std::string&,
                                                                 TVEXADataListItemDataType) {
  return std::make_unique<TVEXADataListItem>();
}

void TVEXADataListXml::CheckNodeNames() const {
  SysUtils::Assert(!FRootSettingsNodeName.empty(), "No root settings node name specified!", UnitName);
  SysUtils::Assert(!FDataListsNodeName.empty(), "No datalists node name specified!", UnitName);
  // Each assertion names the empty part, since any of the three would leave the section without a
  // path.
  SysUtils::Assert(!FConfigName.empty(), "No datalist node name specified!", UnitName);
}

namespace {
// A value XML 1.0 cannot hold (a control character, NUL, bytes that are not UTF-8) is stored as
// Base64 in an element marked Encoding="base64"; every other value is stored as it is.
constexpr const char* EncodingAttr = "Encoding";
constexpr const char* Base64Encoding = "base64";

bool IsBase64Encoded(xmlNodePtr Node) {
  xmlChar* A = xmlGetProp(Node, BAD_CAST EncodingAttr);
  // Only the exact attribute value "base64" counts; a missing attribute means plain text.
  const bool Result = A && std::strcmp(reinterpret_cast<const char*>(A), Base64Encoding) == 0;
  xmlFree(A);
  return Result;
}
}  // namespace

// Every element name is checked before the file is touched: a name that is not an XML name would
// make the whole file unreadable.
void TVEXADataListXml::CheckXmlNames() const {
  // The file name appears in the message so a failing list can be traced to its file.
  auto Check = [this](const std::string& Name, const char* What) {
    if (!VEXAXmlLib::IsXmlName(Name))
      throw SysUtils::Exception(fmt::format("{} \"{}\" cannot be stored in the settings file {}: it is not a valid "
                                            "XML element name",
                                            What, Name, FFileName));
  };
  Check(FRootSettingsNodeName, "Root settings node name");
  Check(FDataListsNodeName, "Data lists node name");
  Check(FConfigName, "Data list name");
  // Item names become element names, so each one must be a valid XML name too.
  for (const TVEXADataListItem* I : FItems) Check(I->ItemName, "Item name");
}

void TVEXADataListXml::ReadConfigFromStorage() {
  CheckNodeNames();
  ResetToDefaults();
  // A missing file, a wrong root element or a missing section leaves every item at its default.
  if (!Platform::FileExists(FFileName)) return;
  auto Doc = VEXAXmlLib::XmlFromFile(FFileName);
  xmlNodePtr Root = xmlDocGetRootElement(Doc.get());
  if (!Root || FRootSettingsNodeName != reinterpret_cast<const char*>(Root->name)) return;
  xmlNodePtr Lists = VEXAXmlLib::FindChildElement(Root, FDataListsNodeName);
  xmlNodePtr Section = Lists ? VEXAXmlLib::FindChildElement(Lists, FConfigName) : nullptr;
  if (!Section) return;
  for (xmlNodePtr N = Section->children; N; N = N->next) {
    if (N->type != XML_ELEMENT_NODE) continue;
    // Elements whose names match no item are ignored; if a name occurs twice, the later element
    // wins.
    TVEXADataListItem* I = LookUp(reinterpret_cast<const char*>(N->name));
    if (!I) continue;
    std::string V = VEXAXmlLib::NodeText(N);
    if (IsBase64Encoded(N)) {
      std::string Decoded;
      // A value marked base64 that does not decode stops the read, leaving earlier items already
      // set.
      if (!FromBase64(V, Decoded))
        throw SysUtils::Exception(fmt::format("The settings file {} holds an unreadable value of {}.{}", FFileName,
                                              FConfigName, I->ItemName));
      V = std::move(Decoded);
    }
    // Base64 is removed first, then decryption is applied to encrypted items.
    I->SetValueNoModify(I->Encrypted ? OnDecryptString(V, *I) : V);
  }
}

void TVEXADataListXml::WriteConfigToStorage() {
  CheckNodeNames();
  CheckXmlNames();
  // An existing file is reused, so other lists and unknown elements in it are kept.
  VEXA::Xml::Lib::IXMLDocument Doc =
      Platform::FileExists(FFileName) ? VEXAXmlLib::XmlFromFile(FFileName) : VEXAXmlLib::NewDocument();
  auto Name = [](const std::string& S) { return reinterpret_cast<const xmlChar*>(S.c_str()); };
  xmlNodePtr Root = xmlDocGetRootElement(Doc.get());
  // A file with a different root is refused rather than overwritten.
  if (Root && FRootSettingsNodeName != reinterpret_cast<const char*>(Root->name))
    throw SysUtils::Exception("The settings file " + FFileName +
                              " has another root element: " + reinterpret_cast<const char*>(Root->name));
  if (!Root) {
    Root = xmlNewDocNode(Doc.get(), nullptr, Name(FRootSettingsNodeName), nullptr);
    xmlDocSetRootElement(Doc.get(), Root);
  }
  xmlNodePtr Lists = VEXAXmlLib::FindChildElement(Root, FDataListsNodeName);
  if (!Lists) Lists = xmlNewChild(Root, nullptr, Name(FDataListsNodeName), nullptr);
  xmlNodePtr Section = VEXAXmlLib::FindChildElement(Lists, FConfigName);
  if (!Section) Section = xmlNewChild(Lists, nullptr, Name(FConfigName), nullptr);
  for (TVEXADataListItem* I : FItems) {
    if (I->DataType != idtInteger && I->DataType != idtString)
      throw SysUtils::Exception("Unhandled DataType on WriteConfigToStorage");
    // Every element with the item's name is removed, so duplicates collapse into one and the item
    // moves to the end of its section.
    while (xmlNodePtr Old = VEXAXmlLib::FindChildElement(Section, I->ItemName)) {
      xmlUnlinkNode(Old);
      xmlFreeNode(Old);
    }
    xmlNodePtr Node = xmlNewChild(Section, nullptr, Name(I->ItemName), nullptr);
    const std::string V = I->Encrypted ? OnEncryptString(I->Value(), *I) : I->Value();
    // XML turns CR into LF inside CDATA, so a text holding CR is written as text, where the
    // serializer keeps it as a character reference.
    if (!VEXAXmlLib::IsXmlText(V)) {
      const std::string Encoded = ToBase64(V);
      xmlSetProp(Node, Name(EncodingAttr), Name(Base64Encoding));
      xmlNodeAddContentLen(Node, Name(Encoded), static_cast<int>(Encoded.size()));
    } else if (I->DataType == idtInteger || V.find('\r') != std::string::npos) {
      // Integers go in as plain text, as does any text holding a CR.
      xmlNodeAddContentLen(Node, Name(V), static_cast<int>(V.size()));
    } else {
      // All other strings are wrapped in CDATA, which keeps characters such as '<' readable in the
      // file.
      VEXAXmlLib::SetNodeTextAsCDATA(Node, V);
    }
  }
  VEXAXmlLib::SetXmlToFormat(Doc);
  const std::string Text = VEXAXmlLib::XmlText(Doc);
  // The old file is replaced only by a document that reads back.
  try {
    // Parsing the serialized text checks it before the file is replaced.
    VEXAXmlLib::XmlFromString(Text);
  } catch (const SysUtils::Exception& E) {
    throw SysUtils::Exception(fmt::format("The settings file {} was not changed: the new content is not valid XML ({})",
                                          FFileName, E.Message()));
  }
  // The settings file is written readable by other users (0644), unlike the key and registry files
  // (0600).
  WriteFileAtomically(FFileName, Text, 0644);
}

}  // namespace VEXA::DataList
