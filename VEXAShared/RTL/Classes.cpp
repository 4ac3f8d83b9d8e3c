/*
 * Implements the string list, memory stream and file stream declared in the header. TStringList
 * keeps its lines in a vector; when Sorted is set, Add places each line through the binary search
 * Find and applies the Duplicates rule, while Insert and SetStrings refuse. Text, delimited and
 * file or stream loading all go through SetText or SetDelimitedTextWith, which clear the list and
 * then Add each line, so a sorted list stays sorted. TStream builds Size, ReadBuffer, CopyFrom and
 * ReadRest on the subclasses' Read, Write and Seek.
 */
#include "VEXAShared/RTL/Classes.h"

#include <cstring>

#include <fmt/format.h>

namespace Classes {

using SysUtils::EStringListError;

namespace {

[[noreturn]] void RaiseSortedListError() {
  throw EStringListError("Operation not allowed on sorted list");
}

// True only for bytes 1 to 32; NUL and bytes above 127 are false whether char is signed or not.
bool IsBlankOrControl(char C) {
  return C >= 1 && static_cast<unsigned char>(C) <= ' ';
}

}  // namespace

// ---- TStringList --------------------------------------------------------------------------------

void TStringList::CheckIndex(int Index) const {
  if (Index < 0 || Index >= Count())
    throw EStringListError(fmt::format("List index out of bounds ({})", Index));
}

int TStringList::CompareStrings(std::string_view A, std::string_view B) const {
  return FCaseSensitive ? SysUtils::CompareStr(A, B) : SysUtils::CompareText(A, B);
}

void TStringList::InsertItem(int Index, std::string_view S) {
  FItems.insert(FItems.begin() + Index, std::string(S));
}

int TStringList::Add(std::string_view S) {
  int Index = Count();
  if (FSorted) {
    // With dupAccept an equal line is inserted at Find's position beside the existing ones.
    if (Find(S, Index)) {
      if (FDuplicates == dupIgnore) return Index;
      if (FDuplicates == dupError) throw EStringListError("String list does not allow duplicates");
    }
  }
  InsertItem(Index, S);
  return Index;
}

void TStringList::AddStrings(const TStringList& Other) {
  std::vector<std::string> Copy = Other.FItems;  // Other may be this list
  for (const std::string& S : Copy) Add(S);
}

void TStringList::Insert(int Index, std::string_view S) {
  if (FSorted) RaiseSortedListError();
  if (Index < 0 || Index > Count())
    throw EStringListError(fmt::format("List index out of bounds ({})", Index));
  InsertItem(Index, S);
}

void TStringList::Delete(int Index) {
  CheckIndex(Index);
  FItems.erase(FItems.begin() + Index);
}

void TStringList::Exchange(int Index1, int Index2) {
  CheckIndex(Index1);
  CheckIndex(Index2);
  std::swap(FItems[size_t(Index1)], FItems[size_t(Index2)]);
}

void TStringList::Move(int CurIndex, int NewIndex) {
  if (CurIndex == NewIndex) return;
  CheckIndex(CurIndex);
  CheckIndex(NewIndex);
  // NewIndex is an index in the final list: moving 0 to 2 in [a,b,c] gives [b,c,a].
  std::string S = std::move(FItems[size_t(CurIndex)]);
  FItems.erase(FItems.begin() + CurIndex);
  FItems.insert(FItems.begin() + NewIndex, std::move(S));
}

const std::string& TStringList::Strings(int Index) const {
  CheckIndex(Index);
  return FItems[size_t(Index)];
}

void TStringList::SetStrings(int Index, std::string_view S) {
  if (FSorted) RaiseSortedListError();
  CheckIndex(Index);
  FItems[size_t(Index)] = std::string(S);
}

std::string TStringList::Names(int Index) const {
  const std::string& S = Strings(Index);
  // Only the first separator splits: "a=b=c" has name "a" and value "b=c".
  size_t P = S.find(FNameValueSeparator);
  return P == std::string::npos ? std::string() : S.substr(0, P);
}

std::string TStringList::ValueFromIndex(int Index) const {
  const std::string& S = Strings(Index);
  size_t P = S.find(FNameValueSeparator);
  return P == std::string::npos ? std::string() : S.substr(P + 1);
}

int TStringList::IndexOfName(std::string_view Name) const {
  for (size_t I = 0; I < FItems.size(); ++I) {
    const std::string& S = FItems[I];
    size_t P = S.find(FNameValueSeparator);
    // Lines without the separator never match, even for an empty Name.
    if (P != std::string::npos && CompareStrings(std::string_view(S).substr(0, P), Name) == 0)
      return static_cast<int>(I);
  }
  return -1;
}

std::string TStringList::Values(std::string_view Name) const {
  int I = IndexOfName(Name);
  return I < 0 ? std::string() : ValueFromIndex(I);
}

void TStringList::SetValue(std::string_view Name, std::string_view Value) {
  int I = IndexOfName(Name);
  if (Value.empty()) {
    if (I >= 0) Delete(I);
    return;
  }
  std::string Line = std::string(Name) + FNameValueSeparator + std::string(Value);
  if (I < 0) {
    Add(Line);
  } else if (FSorted) {
    Delete(I);
    Add(Line);
  } else {
    FItems[size_t(I)] = Line;
  }
}

void TStringList::SetValueFromIndex(int Index, std::string_view Value) {
  // Names raises for a bad Index before anything changes; a line without a separator becomes
  // "=Value".
  std::string Name = Names(Index);
  if (Value.empty()) {
    Delete(Index);
    return;
  }
  std::string Line = Name + FNameValueSeparator + std::string(Value);
  if (FSorted) {
    Delete(Index);
    Add(Line);
  } else {
    FItems[size_t(Index)] = Line;
  }
}

std::string TStringList::Text() const {
  std::string Out;
  for (const std::string& S : FItems) {
    Out += S;
    Out += "\r\n";
  }
  return Out;
}

void TStringList::SetText(std::string_view Value) {
  std::vector<std::string> Lines;
  size_t P = 0;
  // "a\r\n\nb" gives "a", "" and "b"; "a\r\n" gives only "a" because the loop ends with the input.
  while (P < Value.size()) {
    size_t Start = P;
    while (P < Value.size() && Value[P] != '\r' && Value[P] != '\n') ++P;
    Lines.emplace_back(Value.substr(Start, P - Start));
    if (P < Value.size() && Value[P] == '\r') ++P;
    if (P < Value.size() && Value[P] == '\n') ++P;
  }
  Clear();
  // Adding one line at a time lets a sorted list place each line and apply Duplicates.
  for (std::string& L : Lines) Add(L);
}

std::string TStringList::DelimitedTextWith(char FDelimiter, char FQuoteChar) const {
  // Without this, one empty line would give "", the same as an empty list, and would read back as
  // no lines.
  if (FItems.size() == 1 && FItems[0].empty()) return std::string(2, FQuoteChar);
  std::string Out;
  for (size_t I = 0; I < FItems.size(); ++I) {
    const std::string& S = FItems[I];
    bool NeedsQuotes = false;
    for (char C : S) {
      // An empty line among others is written bare: ["a","","b"] gives "a,,b".
      if (C == '\0' || C == FQuoteChar || C == FDelimiter || (!FStrictDelimiter && IsBlankOrControl(C))) {
        NeedsQuotes = true;
        break;
      }
    }
    if (I > 0) Out += FDelimiter;
    Out += NeedsQuotes ? SysUtils::AnsiQuotedStr(S, FQuoteChar) : S;
  }
  return Out;
}

std::string TStringList::DelimitedText() const {
  return DelimitedTextWith(FDelimiter, FQuoteChar);
}

void TStringList::SetDelimitedTextWith(std::string_view Value, char FDelimiter, char FQuoteChar) {
  Clear();
  size_t P = 0;
  const size_t N = Value.size();
  auto SkipBlanks = [&] {
    if (!FStrictDelimiter)
      while (P < N && IsBlankOrControl(Value[P])) ++P;
  };
  SkipBlanks();
  while (P < N) {
    std::string S;
    if (Value[P] == FQuoteChar) {
      S = SysUtils::AnsiExtractQuotedStr(Value, P, FQuoteChar);
    } else {
      size_t Start = P;
      // Without StrictDelimiter an unquoted item also ends at any byte up to space, so "a b" reads
      // as two items.
      while (P < N && Value[P] != FDelimiter &&
             (FStrictDelimiter || static_cast<unsigned char>(Value[P]) > ' '))
        ++P;
      S.assign(Value.substr(Start, P - Start));
    }
    Add(S);
    SkipBlanks();
    if (P < N && Value[P] == FDelimiter) {
      // A delimiter that ends the input adds an empty last item: "a," gives "a" and "".
      if (P + 1 == N) Add("");
      do {
        ++P;
      } while (!FStrictDelimiter && P < N && IsBlankOrControl(Value[P]));
    }
  }
}

void TStringList::SetDelimitedText(std::string_view Value) {
  SetDelimitedTextWith(Value, FDelimiter, FQuoteChar);
}

std::string TStringList::CommaText() const {
  return DelimitedTextWith(',', '"');
}

void TStringList::SetCommaText(std::string_view Value) {
  SetDelimitedTextWith(Value, ',', '"');
}

void TStringList::Sort() {
  // stable_sort keeps lines that compare equal, such as "A" and "a" ignoring case, in their
  // previous order.
  std::stable_sort(FItems.begin(), FItems.end(),
                   [this](const std::string& A, const std::string& B) { return CompareStrings(A, B) < 0; });
}

void TStringList::CustomSort(const std::function<int(const TStringList&, int, int)>& Compare) {
  // Sort indexes against the unchanged list, then apply the order.
  std::vector<int> Order(FItems.size());
  for (size_t I = 0; I < Order.size(); ++I) Order[I] = static_cast<int>(I);
  std::stable_sort(Order.begin(), Order.end(), [&](int A, int B) { return Compare(*this, A, B) < 0; });
  std::vector<std::string> Sorted;
  Sorted.reserve(FItems.size());
  for (int I : Order) Sorted.push_back(FItems[size_t(I)]);
  FItems.swap(Sorted);
}

void TStringList::SetSorted(bool Value) {
  // Only turning sorting on sorts; turning it off keeps the current order.
  if (Value && !FSorted) Sort();
  FSorted = Value;
}

void TStringList::SetCaseSensitive(bool Value) {
  if (Value == FCaseSensitive) return;
  FCaseSensitive = Value;
  // Order under the old case rule may not hold under the new one, so a sorted list sorts again.
  if (FSorted) Sort();
}

bool TStringList::Find(std::string_view S, int& Index) const {
  bool Found = false;
  // In [b,b,b] searching b, without dupAccept L is pinned at the first match hit and Index is 1;
  // with dupAccept the search keeps going left to 0. When absent, Index is the insert position: c
  // in [a,b,d] gives 2.
  int L = 0, H = Count() - 1;
  while (L <= H) {
    int I = (L + H) / 2;
    int C = CompareStrings(FItems[size_t(I)], S);
    if (C < 0) {
      L = I + 1;
    } else {
      H = I - 1;
      if (C == 0) {
        Found = true;
        if (FDuplicates != dupAccept) L = I;
      }
    }
  }
  Index = L;
  return Found;
}

int TStringList::IndexOf(std::string_view S) const {
  // Binary search is valid only because a sorted list is kept in CompareStrings order.
  if (FSorted) {
    int Index;
    return Find(S, Index) ? Index : -1;
  }
  for (size_t I = 0; I < FItems.size(); ++I)
    if (CompareStrings(FItems[I], S) == 0) return static_cast<int>(I);
  return -1;
}

void TStringList::LoadFromFile(const std::string& FileName) {
  TFileStream Stream(FileName, fmOpenRead | fmShareDenyWrite);
  LoadFromStream(Stream);
}

void TStringList::SaveToFile(const std::string& FileName) const {
  TFileStream Stream(FileName, fmCreate);
  SaveToStream(Stream);
}

void TStringList::LoadFromStream(TStream& Stream) {
  // Reads from the stream's current position, not from its start.
  SetText(Stream.ReadRest());
}

void TStringList::SaveToStream(TStream& Stream) const {
  Stream.WriteString(Text());
}

// ---- TStream ------------------------------------------------------------------------------------

int64_t TStream::Size() {
  // Finds the end by seeking there, then returns to the saved position.
  int64_t Pos = Seek(0, soCurrent);
  int64_t End = Seek(0, soEnd);
  Seek(Pos, soBeginning);
  return End;
}

void TStream::ReadBuffer(void* Buffer, int64_t Count) {
  // Count 0 skips the call; a short transfer raises instead of returning a count.
  if (Count != 0 && Read(Buffer, Count) != Count) throw SysUtils::EReadError("Stream read error");
}

void TStream::WriteBuffer(const void* Buffer, int64_t Count) {
  if (Count != 0 && Write(Buffer, Count) != Count) throw SysUtils::EWriteError("Stream write error");
}

int64_t TStream::CopyFrom(TStream& Source, int64_t Count) {
  // Count 0 rewinds Source, so bytes before its old position are copied too.
  if (Count == 0) {
    Source.SetPosition(0);
    Count = Source.Size();
  }
  int64_t Result = Count;
  // Copies in 64 KiB pieces: 150000 bytes go as 65536, 65536 and 18928.
  char Buffer[65536];
  while (Count > 0) {
    int64_t N = std::min<int64_t>(Count, sizeof Buffer);
    Source.ReadBuffer(Buffer, N);
    WriteBuffer(Buffer, N);
    Count -= N;
  }
  return Result;
}

std::string TStream::ReadRest() {
  std::string Out;
  char Buffer[65536];
  while (true) {
    int64_t N = Read(Buffer, sizeof Buffer);
    // A read of 0 ends the loop; TFileStream turns platform errors into 0, so a failure also ends
    // it.
    if (N <= 0) break;
    Out.append(Buffer, size_t(N));
  }
  return Out;
}

// ---- TMemoryStream ------------------------------------------------------------------------------

int64_t TMemoryStream::Read(void* Buffer, int64_t Count) {
  // A position at or past the end reads nothing.
  if (Count <= 0 || FPosition >= Size()) return 0;
  int64_t N = std::min<int64_t>(Count, Size() - FPosition);
  std::memcpy(Buffer, FData.data() + FPosition, size_t(N));
  FPosition += N;
  return N;
}

int64_t TMemoryStream::Write(const void* Buffer, int64_t Count) {
  if (Count <= 0) return 0;
  // Writing past the end grows the buffer and resize zero-fills the gap: writing 2 bytes at
  // position 10 of a 4-byte stream gives 12 bytes with 4 to 9 zero.
  if (FPosition + Count > Size()) FData.resize(size_t(FPosition + Count));
  std::memcpy(FData.data() + FPosition, Buffer, size_t(Count));
  FPosition += Count;
  return Count;
}

int64_t TMemoryStream::Seek(int64_t Offset, TSeekOrigin Origin) {
  int64_t Base = Origin == soBeginning ? 0 : (Origin == soCurrent ? FPosition : Size());
  // The position may pass the end (a later Write fills the gap with zeros) but not the start.
  FPosition = std::max<int64_t>(0, Base + Offset);
  return FPosition;
}

void TMemoryStream::SetSize(int64_t NewSize) {
  if (NewSize < 0) NewSize = 0;
  FData.resize(size_t(NewSize));
  // Clamps the position to a shrunk end: size 10, position 8, new size 5 leaves position 5.
  if (FPosition > NewSize) FPosition = NewSize;
}

void TMemoryStream::Clear() {
  FData.clear();
  FPosition = 0;
}

void TMemoryStream::LoadFromStream(TStream& Stream) {
  Stream.SetPosition(0);
  int64_t Count = Stream.Size();
  SetSize(Count);
  // Reads straight into the resized buffer; ReadBuffer raises when the source yields fewer than
  // Size bytes.
  if (Count != 0) Stream.ReadBuffer(FData.data(), Count);
  FPosition = 0;
}

void TMemoryStream::LoadFromFile(const std::string& FileName) {
  TFileStream Stream(FileName, fmOpenRead | fmShareDenyWrite);
  LoadFromStream(Stream);
}

void TMemoryStream::SaveToStream(TStream& Stream) const {
  Stream.WriteBuffer(FData.data(), static_cast<int64_t>(FData.size()));
}

void TMemoryStream::SaveToFile(const std::string& FileName) const {
  TFileStream Stream(FileName, fmCreate);
  SaveToStream(Stream);
}

// ---- TFileStream --------------------------------------------------------------------------------

TFileStream::TFileStream(const std::string& FileName, uint16_t Mode) : FFileName(FileName) {
  // fmCreate is 0xFF00, so all its bits must be set; the access bits are not read in that case.
  if ((Mode & fmCreate) == fmCreate) {
    FHandle = Platform::FileCreate(FileName);
    if (FHandle == Platform::InvalidHandle)
      throw SysUtils::EFCreateError(
          fmt::format("Cannot create file \"{}\". {}", FileName, Platform::LastErrorMessage()));
  } else {
    // The low two bits pick the access; share flags are not read, and value 3 falls through to
    // read access.
    unsigned Access = Mode & 0x3;
    FHandle = Platform::FileOpen(FileName, Access == fmOpenWrite       ? Platform::faWrite
                                           : Access == fmOpenReadWrite ? Platform::faReadWrite
                                                                       : Platform::faRead);
    if (FHandle == Platform::InvalidHandle)
      throw SysUtils::EFOpenError(
          fmt::format("Cannot open file \"{}\". {}", FileName, Platform::LastErrorMessage()));
  }
}

TFileStream::~TFileStream() {
  Platform::FileClose(FHandle);
}

int64_t TFileStream::Read(void* Buffer, int64_t Count) {
  if (Count <= 0) return 0;
  int64_t N = Platform::FileRead(FHandle, Buffer, Count);
  // Negative platform results become 0, so callers see a failure as end of data.
  return N < 0 ? 0 : N;
}

int64_t TFileStream::Write(const void* Buffer, int64_t Count) {
  if (Count <= 0) return 0;
  int64_t N = Platform::FileWrite(FHandle, Buffer, Count);
  return N < 0 ? 0 : N;
}

int64_t TFileStream::Seek(int64_t Offset, TSeekOrigin Origin) {
  return Platform::FileSeek(FHandle, Offset, static_cast<int>(Origin));
}

void TFileStream::SetSize(int64_t NewSize) {
  // The position is taken first so it can be pulled back to the new end when the file shrinks.
  int64_t Pos = Position();
  if (!Platform::FileTruncate(FHandle, NewSize))
    throw SysUtils::EWriteError(fmt::format("Stream write error. {}", Platform::LastErrorMessage()));
  if (Pos > NewSize) Seek(NewSize, soBeginning);
}

}  // namespace Classes
