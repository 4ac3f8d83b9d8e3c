#pragma once
// String lists, streams and owning object lists of the runtime the product was written against.
// Strings are bytes (std::string); comparisons ignore ASCII case unless CaseSensitive is set.

#include <algorithm>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "VEXAShared/RTL/Platform.h"
#include "VEXAShared/RTL/SysUtils.h"

namespace Classes {

class TStream;

// ---- TStringList --------------------------------------------------------------------------------

enum TDuplicates { dupIgnore, dupAccept, dupError };

// A list of lines. Errors raise SysUtils::EStringListError with the runtime's messages:
// "List index out of bounds (%d)", "String list does not allow duplicates",
// "Operation not allowed on sorted list".
class TStringList {
 public:
  TStringList() = default;
  TStringList(const TStringList&) = default;
  TStringList& operator=(const TStringList&) = default;
  TStringList(TStringList&&) = default;
  TStringList& operator=(TStringList&&) = default;
  virtual ~TStringList() = default;

  int Count() const { return static_cast<int>(FItems.size()); }
  bool IsEmpty() const { return FItems.empty(); }

  // In a sorted list the line goes to its sorted place and Duplicates decides about equal lines
  // (dupIgnore returns the index of the existing line). Returns the index of the line.
  int Add(std::string_view S);
  void Append(std::string_view S) { Add(S); }
  void AddStrings(const TStringList& Other);
  void Assign(const TStringList& Other) {
    FItems = Other.FItems;
    if (FSorted) Sort();
  }
  // Not allowed on a sorted list.
  void Insert(int Index, std::string_view S);
  void Delete(int Index);
  void Exchange(int Index1, int Index2);
  void Move(int CurIndex, int NewIndex);
  void Clear() { FItems.clear(); }

  const std::string& operator[](int Index) const { return Strings(Index); }
  const std::string& Strings(int Index) const;
  // Replaces a line; not allowed on a sorted list.
  void SetStrings(int Index, std::string_view S);
  const std::string& First() const { return Strings(0); }
  const std::string& Last() const { return Strings(Count() - 1); }

  // name=value lines (NameValueSeparator, default '='). Names(i) is "" for a line without the
  // separator; ValueFromIndex(i) is the text after the first separator ("" without one).
  std::string Names(int Index) const;
  std::string ValueFromIndex(int Index) const;
  // Value of the first line whose name matches (case rule of the list), "" when none.
  std::string Values(std::string_view Name) const;
  // Replaces the value of Name, adds "Name=Value" when missing, deletes the line when Value is "".
  void SetValue(std::string_view Name, std::string_view Value);
  void SetValueFromIndex(int Index, std::string_view Value);
  char NameValueSeparator() const { return FNameValueSeparator; }
  void SetNameValueSeparator(char C) { FNameValueSeparator = C; }

  // Every line followed by CR LF ("a\r\nb\r\n"); an empty list is "".
  std::string Text() const;
  // Splits on CR LF, LF or a lone CR; a final line break does not add an empty line.
  void SetText(std::string_view Value);

  // Lines joined by Delimiter. A line is quoted with QuoteChar (inner quotes doubled) when it
  // contains the delimiter, the quote or - unless StrictDelimiter - a character <= ' '.
  // A list of one empty line is two quote characters.
  std::string DelimitedText() const;
  // Reads such text back. Without StrictDelimiter, blanks and control characters also separate
  // items and blanks around items are skipped; a quoted item may contain anything.
  void SetDelimitedText(std::string_view Value);
  // DelimitedText with ',' and '"' (StrictDelimiter as set).
  std::string CommaText() const;
  void SetCommaText(std::string_view Value);
  char Delimiter() const { return FDelimiter; }
  void SetDelimiter(char C) { FDelimiter = C; }
  char QuoteChar() const { return FQuoteChar; }
  void SetQuoteChar(char C) { FQuoteChar = C; }
  bool StrictDelimiter() const { return FStrictDelimiter; }
  void SetStrictDelimiter(bool Value) { FStrictDelimiter = Value; }

  // Sorting and searching follow CaseSensitive (default false: ASCII case ignored).
  void Sort();
  void CustomSort(const std::function<int(const TStringList&, int, int)>& Compare);
  bool Sorted() const { return FSorted; }
  void SetSorted(bool Value);
  TDuplicates Duplicates() const { return FDuplicates; }
  void SetDuplicates(TDuplicates Value) { FDuplicates = Value; }
  bool CaseSensitive() const { return FCaseSensitive; }
  void SetCaseSensitive(bool Value);
  // -1 when absent.
  int IndexOf(std::string_view S) const;
  int IndexOfName(std::string_view Name) const;
  // Binary search of a sorted list: true when found; Index is the match or the insert position.
  bool Find(std::string_view S, int& Index) const;
  // Compares two strings by the list's case rule.
  int CompareStrings(std::string_view A, std::string_view B) const;

  // Files and streams hold the Text form (CR LF after each line); reading accepts any line break.
  void LoadFromFile(const std::string& FileName);
  void SaveToFile(const std::string& FileName) const;
  void LoadFromStream(TStream& Stream);
  void SaveToStream(TStream& Stream) const;

  const std::vector<std::string>& Items() const { return FItems; }
  std::vector<std::string>::const_iterator begin() const { return FItems.begin(); }
  std::vector<std::string>::const_iterator end() const { return FItems.end(); }

 private:
  void CheckIndex(int Index) const;
  std::string DelimitedTextWith(char Delimiter, char QuoteChar) const;
  void SetDelimitedTextWith(std::string_view Value, char Delimiter, char QuoteChar);
  void InsertItem(int Index, std::string_view S);

  std::vector<std::string> FItems;
  bool FSorted = false;
  TDuplicates FDuplicates = dupIgnore;
  bool FCaseSensitive = false;
  char FNameValueSeparator = '=';
  char FDelimiter = ',';
  char FQuoteChar = '"';
  bool FStrictDelimiter = false;
};

using TStrings = TStringList;

// ---- Streams ------------------------------------------------------------------------------------

enum TSeekOrigin { soBeginning = 0, soCurrent = 1, soEnd = 2 };

// A sequence of bytes with a position. Read/Write move fewer bytes than asked only at the end or
// on failure; ReadBuffer/WriteBuffer raise EReadError "Stream read error" / EWriteError
// "Stream write error" instead.
class TStream {
 public:
  virtual ~TStream() = default;
  virtual int64_t Read(void* Buffer, int64_t Count) = 0;
  virtual int64_t Write(const void* Buffer, int64_t Count) = 0;
  // Returns the new position.
  virtual int64_t Seek(int64_t Offset, TSeekOrigin Origin) = 0;
  int64_t Position() { return Seek(0, soCurrent); }
  void SetPosition(int64_t Pos) { Seek(Pos, soBeginning); }
  virtual int64_t Size();
  virtual void SetSize(int64_t NewSize) = 0;

  void ReadBuffer(void* Buffer, int64_t Count);
  void WriteBuffer(const void* Buffer, int64_t Count);
  void WriteString(std::string_view S) { WriteBuffer(S.data(), static_cast<int64_t>(S.size())); }
  // Copies Count bytes from Source's position; Count 0 copies all of Source from its beginning.
  // Returns the bytes copied; raises EReadError when Source has fewer.
  int64_t CopyFrom(TStream& Source, int64_t Count);
  // The rest of the stream from the current position.
  std::string ReadRest();
};

// A stream in memory; the owner of its bytes.
class TMemoryStream : public TStream {
 public:
  TMemoryStream() = default;
  int64_t Read(void* Buffer, int64_t Count) override;
  int64_t Write(const void* Buffer, int64_t Count) override;
  int64_t Seek(int64_t Offset, TSeekOrigin Origin) override;
  int64_t Size() override { return static_cast<int64_t>(FData.size()); }
  void SetSize(int64_t NewSize) override;

  char* Memory() { return FData.data(); }
  const char* Memory() const { return FData.data(); }
  std::string_view View() const { return FData; }
  void Clear();
  // Replaces the content with the whole of Stream (from its beginning); position 0 afterwards.
  void LoadFromStream(TStream& Stream);
  void LoadFromFile(const std::string& FileName);
  void SaveToStream(TStream& Stream) const;
  void SaveToFile(const std::string& FileName) const;

 protected:
  std::string FData;
  int64_t FPosition = 0;
};

// A stream over a string; DataString is the whole content.
class TStringStream : public TMemoryStream {
 public:
  TStringStream() = default;
  explicit TStringStream(std::string_view Data) { FData.assign(Data); }
  const std::string& DataString() const { return FData; }
};

// Open modes; the share flags are accepted and have no effect here.
constexpr uint16_t fmCreate = 0xFF00;
constexpr uint16_t fmOpenRead = 0x0000;
constexpr uint16_t fmOpenWrite = 0x0001;
constexpr uint16_t fmOpenReadWrite = 0x0002;
constexpr uint16_t fmShareCompat = 0x0000;
constexpr uint16_t fmShareExclusive = 0x0010;
constexpr uint16_t fmShareDenyWrite = 0x0020;
constexpr uint16_t fmShareDenyRead = 0x0030;
constexpr uint16_t fmShareDenyNone = 0x0040;

// A stream over a file; closes it on destruction. Failing to open raises
// EFCreateError "Cannot create file \"<name>\". <system message>" (fmCreate) or
// EFOpenError "Cannot open file \"<name>\". <system message>".
class TFileStream : public TStream {
 public:
  TFileStream(const std::string& FileName, uint16_t Mode);
  ~TFileStream() override;
  TFileStream(const TFileStream&) = delete;
  TFileStream& operator=(const TFileStream&) = delete;

  int64_t Read(void* Buffer, int64_t Count) override;
  int64_t Write(const void* Buffer, int64_t Count) override;
  int64_t Seek(int64_t Offset, TSeekOrigin Origin) override;
  void SetSize(int64_t NewSize) override;
  const std::string& FileName() const { return FFileName; }
  Platform::THandle Handle() const { return FHandle; }

 private:
  std::string FFileName;
  Platform::THandle FHandle = Platform::InvalidHandle;
};

// ---- TObjectList<T> -----------------------------------------------------------------------------

// A list of object pointers. With OwnsObjects (the default) the list owns its objects: Delete,
// Remove, Clear, replacing an item and the list's destruction delete them; Extract hands one back
// without deleting it. Without OwnsObjects the caller keeps ownership.
// A bad index raises SysUtils::EArgumentOutOfRangeException "Argument out of range".
template <class T>
class TObjectList {
 public:
  explicit TObjectList(bool AOwnsObjects = true) : FOwnsObjects(AOwnsObjects) {}
  ~TObjectList() { Clear(); }
  TObjectList(const TObjectList&) = delete;
  TObjectList& operator=(const TObjectList&) = delete;

  bool OwnsObjects() const { return FOwnsObjects; }
  void SetOwnsObjects(bool Value) { FOwnsObjects = Value; }
  int Count() const { return static_cast<int>(FItems.size()); }
  bool IsEmpty() const { return FItems.empty(); }

  int Add(T* Item) {
    FItems.push_back(Item);
    return Count() - 1;
  }
  void Insert(int Index, T* Item) {
    if (Index < 0 || Index > Count()) OutOfRange();
    FItems.insert(FItems.begin() + Index, Item);
  }
  T* operator[](int Index) const { return Items(Index); }
  T* Items(int Index) const {
    CheckIndex(Index);
    return FItems[size_t(Index)];
  }
  // Replaces an item; an owning list deletes the one replaced.
  void SetItem(int Index, T* Item) {
    CheckIndex(Index);
    T* Old = FItems[size_t(Index)];
    FItems[size_t(Index)] = Item;
    if (FOwnsObjects && Old != Item) delete Old;
  }
  T* First() const { return Items(0); }
  T* Last() const { return Items(Count() - 1); }
  int IndexOf(const T* Item) const {
    for (size_t I = 0; I < FItems.size(); ++I)
      if (FItems[I] == Item) return static_cast<int>(I);
    return -1;
  }
  bool Contains(const T* Item) const { return IndexOf(Item) >= 0; }
  void Delete(int Index) {
    CheckIndex(Index);
    T* Old = FItems[size_t(Index)];
    FItems.erase(FItems.begin() + Index);
    if (FOwnsObjects) delete Old;
  }
  // Deletes the item from the list (and the object when owning); returns its former index or -1.
  int Remove(const T* Item) {
    int Index = IndexOf(Item);
    if (Index >= 0) Delete(Index);
    return Index;
  }
  // Takes the item out without deleting it; nullptr when it is not in the list.
  T* Extract(const T* Item) {
    int Index = IndexOf(Item);
    if (Index < 0) return nullptr;
    return ExtractAt(Index);
  }
  T* ExtractAt(int Index) {
    CheckIndex(Index);
    T* Old = FItems[size_t(Index)];
    FItems.erase(FItems.begin() + Index);
    return Old;
  }
  void Exchange(int Index1, int Index2) {
    CheckIndex(Index1);
    CheckIndex(Index2);
    std::swap(FItems[size_t(Index1)], FItems[size_t(Index2)]);
  }
  void Move(int CurIndex, int NewIndex) {
    T* Item = ExtractAt(CurIndex);
    Insert(NewIndex, Item);
  }
  void Clear() {
    std::vector<T*> Old;
    Old.swap(FItems);
    if (FOwnsObjects)
      for (T* Item : Old) delete Item;
  }
  // Less(a, b) true when a goes before b; stable.
  template <class Less>
  void Sort(Less L) {
    std::stable_sort(FItems.begin(), FItems.end(), L);
  }

  typename std::vector<T*>::const_iterator begin() const { return FItems.begin(); }
  typename std::vector<T*>::const_iterator end() const { return FItems.end(); }

 private:
  [[noreturn]] static void OutOfRange() {
    throw SysUtils::EArgumentOutOfRangeException("Argument out of range");
  }
  void CheckIndex(int Index) const {
    if (Index < 0 || Index >= Count()) OutOfRange();
  }

  std::vector<T*> FItems;
  bool FOwnsObjects;
};

// ---- TList<T> and TDictionary<K, V> -------------------------------------------------------------

// A typed list of values. A bad index raises SysUtils::EArgumentOutOfRangeException
// "Argument out of range".
template <class T>
class TList {
 public:
  int Count() const { return static_cast<int>(FItems.size()); }
  bool IsEmpty() const { return FItems.empty(); }
  int Add(T Item) {
    FItems.push_back(std::move(Item));
    return Count() - 1;
  }
  void Insert(int Index, T Item) {
    if (Index < 0 || Index > Count()) OutOfRange();
    FItems.insert(FItems.begin() + Index, std::move(Item));
  }
  const T& operator[](int Index) const { return Items(Index); }
  const T& Items(int Index) const {
    CheckIndex(Index);
    return FItems[size_t(Index)];
  }
  T& Items(int Index) {
    CheckIndex(Index);
    return FItems[size_t(Index)];
  }
  void SetItem(int Index, T Item) {
    CheckIndex(Index);
    FItems[size_t(Index)] = std::move(Item);
  }
  const T& First() const { return Items(0); }
  const T& Last() const { return Items(Count() - 1); }
  int IndexOf(const T& Item) const {
    for (size_t I = 0; I < FItems.size(); ++I)
      if (FItems[I] == Item) return static_cast<int>(I);
    return -1;
  }
  bool Contains(const T& Item) const { return IndexOf(Item) >= 0; }
  void Delete(int Index) {
    CheckIndex(Index);
    FItems.erase(FItems.begin() + Index);
  }
  // Removes the first equal item; returns its former index or -1.
  int Remove(const T& Item) {
    int Index = IndexOf(Item);
    if (Index >= 0) Delete(Index);
    return Index;
  }
  void Exchange(int Index1, int Index2) {
    CheckIndex(Index1);
    CheckIndex(Index2);
    std::swap(FItems[size_t(Index1)], FItems[size_t(Index2)]);
  }
  void Clear() { FItems.clear(); }
  // Less(a, b) true when a goes before b; stable.
  template <class Less>
  void Sort(Less L) {
    std::stable_sort(FItems.begin(), FItems.end(), L);
  }
  void Sort() { std::stable_sort(FItems.begin(), FItems.end()); }
  const std::vector<T>& ToVector() const { return FItems; }
  typename std::vector<T>::const_iterator begin() const { return FItems.begin(); }
  typename std::vector<T>::const_iterator end() const { return FItems.end(); }
  typename std::vector<T>::iterator begin() { return FItems.begin(); }
  typename std::vector<T>::iterator end() { return FItems.end(); }

 private:
  [[noreturn]] static void OutOfRange() {
    throw SysUtils::EArgumentOutOfRangeException("Argument out of range");
  }
  void CheckIndex(int Index) const {
    if (Index < 0 || Index >= Count()) OutOfRange();
  }
  std::vector<T> FItems;
};

// Values by key. Keys compare exactly (case matters for strings) and iterate in key order, so
// output built from a dictionary is the same on every run. Add of a present key raises
// SysUtils::EListError "Duplicates not allowed"; reading or replacing an absent key raises
// SysUtils::EListError "Item not found".
template <class K, class V>
class TDictionary {
 public:
  int Count() const { return static_cast<int>(FItems.size()); }
  bool IsEmpty() const { return FItems.empty(); }
  void Add(const K& Key, V Value) {
    if (!FItems.emplace(Key, std::move(Value)).second) throw SysUtils::EListError("Duplicates not allowed");
  }
  void AddOrSetValue(const K& Key, V Value) { FItems.insert_or_assign(Key, std::move(Value)); }
  const V& Items(const K& Key) const {
    auto It = FItems.find(Key);
    if (It == FItems.end()) NotFound();
    return It->second;
  }
  V& Items(const K& Key) {
    auto It = FItems.find(Key);
    if (It == FItems.end()) NotFound();
    return It->second;
  }
  const V& operator[](const K& Key) const { return Items(Key); }
  void SetItem(const K& Key, V Value) { Items(Key) = std::move(Value); }
  bool TryGetValue(const K& Key, V& Value) const {
    auto It = FItems.find(Key);
    if (It == FItems.end()) return false;
    Value = It->second;
    return true;
  }
  bool ContainsKey(const K& Key) const { return FItems.count(Key) != 0; }
  // Removing an absent key does nothing.
  void Remove(const K& Key) { FItems.erase(Key); }
  void Clear() { FItems.clear(); }
  std::vector<K> Keys() const {
    std::vector<K> Out;
    for (const auto& [Key, Value] : FItems) Out.push_back(Key);
    return Out;
  }
  std::vector<V> Values() const {
    std::vector<V> Out;
    for (const auto& [Key, Value] : FItems) Out.push_back(Value);
    return Out;
  }
  typename std::map<K, V>::const_iterator begin() const { return FItems.begin(); }
  typename std::map<K, V>::const_iterator end() const { return FItems.end(); }

 private:
  [[noreturn]] static void NotFound() { throw SysUtils::EListError("Item not found"); }
  std::map<K, V> FItems;
};

}  // namespace Classes
