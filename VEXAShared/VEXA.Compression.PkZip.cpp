/*
 * Creates and reads zip archives through libzip. TArchive owns one open archive and turns libzip
 * failures into EVEXAPkZipError, or into EAbort when libzip reports a cancellation; nothing is
 * written unless Close succeeds. The compressor and decompressor open a TArchive per call, attach
 * the shared progress object so libzip's progress and cancel callbacks reach FCallback, and
 * bracket the work with SignalStart and SignalEnd. CompressStream stores a stream as the single
 * entry "data.dat", and DecompressStream returns an archive's first entry.
 */
#include "VEXAShared/VEXA.Compression.PkZip.h"

#include <zip.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>

#include <fmt/format.h>

#include "VEXAShared/RTL/Platform.h"

namespace VEXA::Compression::PkZip {

namespace {

constexpr const char* UnitName = "VEXA.Compression.PkZip";

// Cancellation is checked first, so a user's abort surfaces as EAbort rather than as an archive
// error; other errors read "<where>: <libzip message>".
[[noreturn]] void RaiseZipError(const std::string& Where, zip_error_t* Err) {
  if (zip_error_code_zip(Err) == ZIP_ER_CANCELLED) throw SysUtils::EAbort("Operation cancelled");
  std::string Msg = fmt::format("{}: {}", Where, zip_error_strerror(Err));
  throw EVEXAPkZipError(Msg);
}

[[noreturn]] void RaiseZipErrorCode(const std::string& Where, int Code) {
  zip_error_t Err;
  zip_error_init_with_code(&Err, Code);
  // The message is copied before zip_error_fini, which releases the text that zip_error_strerror
  // built.
  std::string Msg = fmt::format("{}: {}", Where, zip_error_strerror(&Err));
  zip_error_fini(&Err);
  if (Code == ZIP_ER_CANCELLED) throw SysUtils::EAbort("Operation cancelled");
  throw EVEXAPkZipError(Msg);
}

// An open archive; discarded (nothing written) unless Close succeeds.
class TArchive {
 public:
  TArchive() = default;
  // An archive still open here was never closed successfully, so its changes are dropped.
  ~TArchive() {
    if (FZip) zip_discard(FZip);
  }
  TArchive(const TArchive&) = delete;
  TArchive& operator=(const TArchive&) = delete;

  void OpenFile(const std::string& Filename, int Flags) {
    int Code = 0;
    // On failure, libzip leaves the reason in Code, which RaiseZipErrorCode turns into text.
    FZip = zip_open(Filename.c_str(), Flags, &Code);
    if (!FZip) RaiseZipErrorCode(Filename, Code);
    FName = Filename;
  }
  // Bytes must outlive the archive.
  void OpenBuffer(const std::string& Bytes, int Flags) {
    zip_error_t Err;
    zip_error_init(&Err);
    // With 0 as the last flag, the source reads Bytes in place and never frees them.
    zip_source_t* Src = zip_source_buffer_create(Bytes.data(), Bytes.size(), 0, &Err);
    if (!Src) RaiseZipError("archive", &Err);
    FZip = zip_open_from_source(Src, Flags, &Err);
    if (!FZip) {
      // The failed open did not take over the source, so it is freed here. The message is copied
      // before its error is released.
      zip_source_free(Src);
      std::string Msg = fmt::format("archive: {}", zip_error_strerror(&Err));
      zip_error_fini(&Err);
      throw EVEXAPkZipError(Msg);
    }
    FName = "archive";
  }
  void OpenSource(zip_source_t* Src, int Flags) {
    zip_error_t Err;
    zip_error_init(&Err);
    FZip = zip_open_from_source(Src, Flags, &Err);
    if (!FZip) RaiseZipError("archive", &Err);
    FName = "archive";
  }
  zip_t* Get() const { return FZip; }
  // Raises the archive's last error under its name: the file name, or "archive" for memory
  // sources.
  [[noreturn]] void Fail() const { RaiseZipError(FName, zip_get_error(FZip)); }

  int64_t EntryCount() const { return zip_get_num_entries(FZip, 0); }
  std::string EntryName(int64_t Index) const {
    const char* N = zip_get_name(FZip, static_cast<zip_uint64_t>(Index), ZIP_FL_ENC_GUESS);
    if (!N) Fail();
    return N;
  }
  // The whole content of an entry.
  std::string ReadEntry(int64_t Index) const {
    zip_file_t* F = zip_fopen_index(FZip, static_cast<zip_uint64_t>(Index), 0);
    if (!F) Fail();
    std::string Data;
    char Buf[65536];
    while (true) {
      // Reads in 64 KiB blocks until zip_fread returns 0; a negative count is an error.
      zip_int64_t N = zip_fread(F, Buf, sizeof Buf);
      if (N < 0) {
        // The text belongs to the file handle's error, so it is copied before zip_fclose frees the
        // handle.
        std::string Msg = fmt::format("{}: {}", FName, zip_error_strerror(zip_file_get_error(F)));
        zip_fclose(F);
        throw EVEXAPkZipError(Msg);
      }
      if (N == 0) break;
      Data.append(Buf, static_cast<size_t>(N));
    }
    zip_fclose(F);
    return Data;
  }
  void AddBuffer(const std::string& EntryName, const void* Data, size_t Size) {
    // The data is not copied. libzip reads it when Close writes the archive, so it must stay alive
    // until then.
    zip_source_t* Src = zip_source_buffer(FZip, Data, Size, 0);
    if (!Src) Fail();
    // ZIP_FL_OVERWRITE replaces an entry of the same name already in the archive. If adding fails,
    // the source stays with the caller and is freed here.
    if (zip_file_add(FZip, EntryName.c_str(), Src, ZIP_FL_OVERWRITE | ZIP_FL_ENC_UTF_8) < 0) {
      zip_source_free(Src);
      Fail();
    }
  }
  void AddDiskFile(const std::string& EntryName, const std::string& Path) {
    // Length -1 takes the file to its end. The file is read when Close writes the archive, not
    // now.
    zip_source_t* Src = zip_source_file(FZip, Path.c_str(), 0, -1);
    if (!Src) Fail();
    if (zip_file_add(FZip, EntryName.c_str(), Src, ZIP_FL_OVERWRITE | ZIP_FL_ENC_UTF_8) < 0) {
      zip_source_free(Src);
      Fail();
    }
  }
  void Close() {
    if (zip_close(FZip) < 0) Fail();  // on failure FZip stays open and is discarded
    FZip = nullptr;
  }

 private:
  zip_t* FZip = nullptr;
  std::string FName;
};

std::string ReadWholeStream(Classes::TStream& S) {
  // Always reads from the start, whatever the stream's current position.
  S.SetPosition(0);
  return S.ReadRest();
}

void ReplaceStreamContent(Classes::TStream& S, const std::string& Data) {
  // Truncates first, so old bytes beyond the new content cannot remain. Ends at position 0, ready
  // for the caller to read.
  S.SetSize(0);
  S.SetPosition(0);
  S.WriteString(Data);
  S.SetPosition(0);
}

// A '*' matches any run of characters, '/' included, and '?' matches any one character. Example
// "*.TXT" with "a.txt": the star first takes nothing, '.' fails against 'a', so the star takes "a"
// and the rest matches ignoring case.
bool WildcardMatch(const char* Mask, const char* Name) {
  // Iterative glob with one backtrack point; letters compare without regard to ASCII case.
  const char* StarMask = nullptr;
  const char* StarName = nullptr;
  auto Lower = [](char C) { return (C >= 'A' && C <= 'Z') ? char(C - 'A' + 'a') : C; };
  while (*Name) {
    if (*Mask == '*') {
      StarMask = ++Mask;
      StarName = Name;
    } else if (*Mask == '?' || (*Mask && Lower(*Mask) == Lower(*Name))) {
      ++Mask;
      ++Name;
    } else if (StarMask) {
      // Retries from the last star, with the star now covering one more character of the name.
      Mask = StarMask;
      Name = ++StarName;
    } else {
      return false;
    }
  }
  while (*Mask == '*') ++Mask;
  // Trailing stars match the empty rest; any other mask left over means no match.
  return *Mask == 0;
}

}  // namespace

// ---- TVEXAPkZipShared ---------------------------------------------------------------------------

void TVEXAPkZipShared::Attach(zip_t* Archive) {
  Reset();
  // libzip calls back for each 1% step with a fraction from 0 to 1, rounded here to a percent:
  // 0.456 gives 46. The object itself is the callback state, so it must outlive the archive.
  zip_register_progress_callback_with_state(
      Archive, 0.01,
      [](zip_t*, double Done, void* Self) {
        static_cast<TVEXAPkZipShared*>(Self)->Progress(static_cast<int>(Done * 100.0 + 0.5));
      },
      nullptr, this);
  // Returning 1 makes libzip stop and fail with ZIP_ER_CANCELLED, which RaiseZipError turns into
  // EAbort.
  zip_register_cancel_callback_with_state(
      Archive,
      [](zip_t*, void* Self) -> int { return static_cast<TVEXAPkZipShared*>(Self)->Cancelled() ? 1 : 0; },
      nullptr, this);
}

bool TVEXAPkZipShared::Progress(int Percent) {
  // Without a callback, after a cancel, or for a repeated percentage, nothing is called. The
  // result is still whether the run was cancelled.
  if (!FCallback || FCancelled || Percent == FLastPercent) return FCancelled;
  FLastPercent = Percent;
  bool Cancel = false;
  // The callback may set Cancel to stop the run, and the flag then stays set.
  FCallback->DoProgress(Percent, "", Cancel);
  if (Cancel) FCancelled = true;
  return FCancelled;
}

// ---- TVEXAPkZipCompress -------------------------------------------------------------------------

bool TVEXAPkZipCompress::IsDataThisType(const std::string& Filename) {
  // Compares the first four bytes with the ZIP local file header signature. A file that cannot be
  // opened, or is shorter than four bytes, is not a zip.
  std::FILE* F = std::fopen(Filename.c_str(), "rb");
  if (!F) return false;
  unsigned char Sig[4] = {0, 0, 0, 0};
  size_t N = std::fread(Sig, 1, 4, F);
  std::fclose(F);
  return N == 4 && Sig[0] == 0x50 && Sig[1] == 0x4B && Sig[2] == 0x03 && Sig[3] == 0x04;
}

void TVEXAPkZipCompress::AddFiles(const std::string& Filename, const Classes::TStringList& Files) {
  CheckFilesExist(Files);
  // Entries are stored by bare name: two different files of one name would leave only the last in
  // the archive, so that is refused before the archive is touched. A file listed twice goes in once.
  std::vector<std::pair<std::string, std::string>> Entries;  // entry name, file
  for (const std::string& F : Files) {
    const std::string Name = SysUtils::ExtractFileName(F);
    auto Same = std::find_if(Entries.begin(), Entries.end(), [&](const auto& E) { return E.first == Name; });
    if (Same == Entries.end()) {
      Entries.emplace_back(Name, F);
    } else if (!Platform::SameFile(Same->second, F)) {
      throw SysUtils::Exception(fmt::format("Cannot add \"{}\" and \"{}\" to {}: both would be stored as \"{}\"",
                                            Same->second, F, Filename, Name));
    }
  }
  SignalStart();
  TArchive Archive;
  // ZIP_CREATE without ZIP_TRUNCATE opens an existing archive and adds to it, replacing entries of
  // the same name.
  Archive.OpenFile(Filename, ZIP_CREATE);
  FShared.Attach(Archive.Get());
  // Entries go in list order; the files are read during Close.
  for (const auto& [Name, F] : Entries) Archive.AddDiskFile(Name, F);
  // Only Close writes the archive. If anything before it raises, TArchive discards the changes.
  Archive.Close();
  SignalEnd();
}

void TVEXAPkZipCompress::AddFile(const std::string& Filename, const std::string& FileToAdd) {
  Classes::TStringList Files;
  Files.Add(FileToAdd);
  AddFiles(Filename, Files);
}

void TVEXAPkZipCompress::AddAllFilesInDir(const std::string& Filename, const std::string& Directory) {
  std::vector<std::string> Names;
  // Errors reading the directory are not raised: a missing or unreadable directory yields an empty
  // file list.
  std::error_code Ec;
  // Only regular files at the top level are taken; subdirectories are not entered.
  for (const auto& E : std::filesystem::directory_iterator(Directory, Ec))
    if (E.is_regular_file()) Names.push_back(E.path().string());
  // Sorted by full path, so the entry order does not depend on the order of the directory listing.
  std::sort(Names.begin(), Names.end());
  Classes::TStringList Files;
  for (const auto& N : Names) Files.Add(N);
  AddFiles(Filename, Files);
}

void TVEXAPkZipCompress::AddFilesToStream(const std::string& Filename, const Classes::TStringList& Files,
                                          Classes::TStream* Stream) {
  CheckFilesExist(Files);
  throw EUnsupported("This method is currently unsupported.");
}

void TVEXAPkZipCompress::AddFileToStream(const std::string& Filename, const std::string& FileToAdd,
                                         Classes::TStream* Stream) {
  Classes::TStringList Files;
  Files.Add(FileToAdd);
  AddFilesToStream(Filename, Files, Stream);
}

void TVEXAPkZipCompress::AddStream(const std::string& Filename, const std::string& FilenameOfStream,
                                   Classes::TStream* Stream) {
  if (!Stream) throw SysUtils::Exception("Stream is unassigned");
  // An empty stream is refused rather than stored as an empty entry.
  if (Stream->Size() == 0) throw SysUtils::Exception("Stream is empty");
  SignalStart();
  // Data must stay alive until Close, because AddBuffer does not copy it.
  std::string Data = ReadWholeStream(*Stream);
  TArchive Archive;
  Archive.OpenFile(Filename, ZIP_CREATE);
  FShared.Attach(Archive.Get());
  Archive.AddBuffer(FilenameOfStream, Data.data(), Data.size());
  Archive.Close();
  SignalEnd();
}

void TVEXAPkZipCompress::CompressStream(Classes::TStream* SrcStream, Classes::TStream* CompStream) {
  if (!SrcStream) throw SysUtils::Exception("SrcStream is unassigned");
  if (!CompStream) throw SysUtils::Exception("CompStream is unassigned");
  if (SrcStream->Size() == 0) throw SysUtils::Exception("Source stream is empty");
  SignalStart();
  std::string Data = ReadWholeStream(*SrcStream);
  // The archive is built in a memory source that we keep beyond zip_close to read it back.
  zip_error_t Err;
  zip_error_init(&Err);
  zip_source_t* Mem = zip_source_buffer_create(nullptr, 0, 0, &Err);
  if (!Mem) RaiseZipError("archive", &Err);
  // An empty, growable memory source. zip_source_keep adds a reference, so it survives zip_close
  // releasing the archive's hold and can be read back.
  zip_source_keep(Mem);
  std::string Zipped;
  try {
    {
      TArchive Archive;
      // ZIP_TRUNCATE starts from an empty archive inside the memory source.
      Archive.OpenSource(Mem, ZIP_TRUNCATE | ZIP_CREATE);
      FShared.Attach(Archive.Get());
      Archive.AddBuffer("data.dat", Data.data(), Data.size());
      Archive.Close();
    }
    // The written archive is read back by opening the source, measuring it with a seek to the end,
    // and reading it in one call.
    if (zip_source_open(Mem) < 0) RaiseZipError("archive", zip_source_error(Mem));
    zip_source_seek(Mem, 0, SEEK_END);
    zip_int64_t Size = zip_source_tell(Mem);
    zip_source_seek(Mem, 0, SEEK_SET);
    Zipped.resize(static_cast<size_t>(Size < 0 ? 0 : Size));
    zip_int64_t Got = zip_source_read(Mem, Zipped.data(), Zipped.size());
    zip_source_close(Mem);
    // A short read is raised as an archive error.
    if (Got != Size) RaiseZipError("archive", zip_source_error(Mem));
  } catch (...) {
    // The reference added by zip_source_keep is released on every path: here on failure, and after
    // success below.
    zip_source_free(Mem);
    throw;
  }
  zip_source_free(Mem);
  // CompStream is replaced, not appended to, and left at position 0.
  ReplaceStreamContent(*CompStream, Zipped);
  SignalEnd();
}

// ---- TVEXAPkZipDecompress -----------------------------------------------------------------------

bool TVEXAPkZipDecompress::IsSafeEntryName(const std::string& EntryName) {
  // Refused: empty names, absolute paths, drive letters, embedded zero bytes, and any ".." segment
  // between slashes or backslashes.
  if (EntryName.empty()) return false;
  if (EntryName[0] == '/' || EntryName[0] == '\\') return false;
  if (EntryName.size() >= 2 && EntryName[1] == ':') return false;  // a drive letter: "C:..."
  if (EntryName.find('\0') != std::string::npos) return false;
  size_t Start = 0;
  // Segments are tested one by one: "a/../b" fails on its second segment, while "..a" passes. A
  // trailing separator yields a last, empty segment.
  while (Start <= EntryName.size()) {
    size_t End = EntryName.find_first_of("/\\", Start);
    if (End == std::string::npos) End = EntryName.size();
    if (EntryName.compare(Start, End - Start, "..") == 0) return false;
    Start = End + 1;
  }
  return true;
}

bool TVEXAPkZipDecompress::MatchesMask(const std::string& EntryName, const std::string& Mask) {
  // Both masks take every entry, names without a dot included.
  if (Mask == "*.*" || Mask == "*") return true;
  if (WildcardMatch(Mask.c_str(), EntryName.c_str())) return true;
  size_t Slash = EntryName.find_last_of("/\\");
  // Otherwise the mask may match only the part after the last separator: "readme.txt" selects
  // "docs/readme.txt".
  return Slash != std::string::npos && WildcardMatch(Mask.c_str(), EntryName.c_str() + Slash + 1);
}

void TVEXAPkZipDecompress::ExtractAll(const std::string& FileName, const std::string& ExtractTo) {
  ExtractFile("*.*", FileName, ExtractTo);
}

void TVEXAPkZipDecompress::ExtractFile(const std::string& FileToExtract, const std::string& Filename,
                                       const std::string& ExtractTo) {
  SignalStart();
  FShared.Reset();
  TArchive Archive;
  Archive.OpenFile(Filename, ZIP_RDONLY);
  std::vector<std::pair<int64_t, std::string>> Wanted;
  for (int64_t I = 0, N = Archive.EntryCount(); I < N; ++I) {
    std::string Name = Archive.EntryName(I);
    if (!MatchesMask(Name, FileToExtract)) continue;
    // Every matching name is checked before anything is written, so a refused archive leaves no files.
    if (!IsSafeEntryName(Name))
      throw EVEXAPkZipError("Archive entry would be extracted outside the target directory: " + Name);
    Wanted.emplace_back(I, Name);
  }
  namespace fs = std::filesystem;
  const fs::path Base(ExtractTo);
  for (size_t K = 0; K < Wanted.size(); ++K) {
    // Progress is the share of entries already begun: with 4 entries it reports 0, 25, 50 and 75,
    // then 100 at the end. A cancel raises EAbort and leaves the files already written in place.
    if (FShared.Progress(static_cast<int>(K * 100 / Wanted.size())))
      throw SysUtils::EAbort("Operation cancelled");
    std::string Rel = Wanted[K].second;
    // Backslashes become slashes, so names written with either separator create the same
    // directories.
    std::replace(Rel.begin(), Rel.end(), '\\', '/');
    fs::path Target = Base / fs::path(Rel);
    // A name ending in '/' is a directory entry, so only the directory is created.
    if (!Rel.empty() && Rel.back() == '/') {
      fs::create_directories(Target);
      continue;
    }
    if (Target.has_parent_path()) fs::create_directories(Target.parent_path());
    std::string Data = Archive.ReadEntry(Wanted[K].first);
    // fmCreate replaces an existing file of that name.
    Classes::TFileStream Out(Target.string(), Classes::fmCreate);
    Out.WriteString(Data);
  }
  FShared.Progress(100);
  SignalEnd();
}

void TVEXAPkZipDecompress::ExtractFileToStream(const std::string& FileToExtract, const std::string& Filename,
                                               Classes::TStream* Stream) {
  if (!Stream) throw SysUtils::Exception("TVEXAPkZipDecompress: stream not defined!");
  // The stream is emptied first, so it stays empty if the entry is not found or cannot be read.
  Stream->SetSize(0);
  Stream->SetPosition(0);
  SignalStart();
  TArchive Archive;
  Archive.OpenFile(Filename, ZIP_RDONLY);
  zip_int64_t Index = zip_name_locate(Archive.Get(), FileToExtract.c_str(), 0);
  // An exact name is preferred; only when none exists is the name matched ignoring case.
  if (Index < 0) Index = zip_name_locate(Archive.Get(), FileToExtract.c_str(), ZIP_FL_NOCASE);
  // The failed lookup leaves a not-found error on the archive, which Fail raises.
  if (Index < 0) Archive.Fail();
  Stream->WriteString(Archive.ReadEntry(Index));
  // Rewound, so the caller reads the entry from its start.
  Stream->SetPosition(0);
  SignalEnd();
}

void TVEXAPkZipDecompress::ListFiles(const std::string& Filename, Classes::TStringList* Files) {
  SysUtils::Assert(Files != nullptr, "Assertion failure", UnitName);
  SignalStart();
  TArchive Archive;
  Archive.OpenFile(Filename, ZIP_RDONLY);
  Files->Clear();
  // Names come in archive index order, directory entries included.
  for (int64_t I = 0, N = Archive.EntryCount(); I < N; ++I) Files->Add(Archive.EntryName(I));
  SignalEnd();
}

std::string TVEXAPkZipDecompress::GetOnlyFileInArchive(const std::string& Filename) {
  Classes::TStringList Files;
  ListFiles(Filename, &Files);
  // Directory entries count like files, so an archive of one folder and one file fails here.
  if (Files.Count() != 1)
    throw SysUtils::Exception("Expected archive to have only one file - actual: " +
                              std::to_string(Files.Count()));
  return Files[0];
}

void TVEXAPkZipDecompress::DecompressStream(Classes::TStream* SrcStream, Classes::TStream* DecompStream) {
  if (!SrcStream) throw SysUtils::Exception("SrcStream is unassigned");
  if (!DecompStream) throw SysUtils::Exception("DecompStream is unassigned");
  if (SrcStream->Size() == 0) throw SysUtils::Exception("Source stream is empty");
  SignalStart();
  FShared.Reset();
  // Declared outside the block below, so the bytes outlive the archive that reads them in place.
  const std::string Zipped = ReadWholeStream(*SrcStream);
  DecompStream->SetSize(0);
  DecompStream->SetPosition(0);
  std::string Data;
  {
    TArchive Archive;
    Archive.OpenBuffer(Zipped, ZIP_RDONLY);
    // Only the first entry is read, the counterpart of the single "data.dat" entry that
    // CompressStream writes. An archive without entries gives an empty stream.
    if (Archive.EntryCount() > 0) Data = Archive.ReadEntry(0);
  }
  ReplaceStreamContent(*DecompStream, Data);
  FShared.Progress(100);
  SignalEnd();
}

}  // namespace VEXA::Compression::PkZip
