#pragma once
// The ZIP format of the compression registry (ID 1, extension ".ZIP"), on libzip.
// Archives of files store every entry at the top level (no paths). Compressing one stream into
// another gives an archive with the single entry "data.dat"; both stream operations work in memory.
// Extraction refuses entry names that would leave the target directory (absolute, or with "..").

#include <string>

#include "VEXAShared/VEXA.Compression.h"

typedef struct zip zip_t;

namespace VEXA::Compression::PkZip {

// Errors of the archive library (corrupt archive, missing entry, unsafe entry name).
class EVEXAPkZipError : public SysUtils::Exception {
 public:
  using Exception::Exception;
  const char* ClassName() const noexcept override { return "EVEXAPkZipError"; }
};

// Holds the callback and forwards the archive library's progress to it; a callee that sets
// Cancelled makes the running archive operation stop with SysUtils::EAbort.
class TVEXAPkZipShared {
 public:
  explicit TVEXAPkZipShared(IVEXACompressionCallbackIntf* ACallback) : FCallback(ACallback) {}
  // Registers the progress and cancel hooks on an archive opened for writing.
  void Attach(zip_t* Archive);
  // Forwards a percentage; returns true when the callee asked to cancel.
  bool Progress(int Percent);
  bool Cancelled() const { return FCancelled; }
  void Reset() {
    FCancelled = false;
    FLastPercent = -1;
  }

 private:
  IVEXACompressionCallbackIntf* FCallback;
  bool FCancelled = false;
  int FLastPercent = -1;
};

class TVEXAPkZipCompress : public TVEXACompressionHelperCompress {
 public:
  explicit TVEXAPkZipCompress(IVEXACompressionCallbackIntf* ACallback)
      : TVEXACompressionHelperCompress(ACallback), FShared(ACallback) {}
  static int CompressionID() { return 1; }
  static std::string CompressionFileExt() { return ".ZIP"; }
  // True when the file starts with the local-file-header signature "PK" 3 4.
  static bool IsDataThisType(const std::string& Filename);

  void AddFiles(const std::string& Filename, const Classes::TStringList& Files) override;
  void AddFile(const std::string& Filename, const std::string& FileToAdd) override;
  // Every file directly in the directory (no subdirectories), in name order.
  void AddAllFilesInDir(const std::string& Filename, const std::string& Directory) override;
  // Always EUnsupported after checking that the files exist.
  void AddFilesToStream(const std::string& Filename, const Classes::TStringList& Files,
                        Classes::TStream* Stream) override;
  void AddFileToStream(const std::string& Filename, const std::string& FileToAdd,
                       Classes::TStream* Stream) override;
  void AddStream(const std::string& Filename, const std::string& FilenameOfStream,
                 Classes::TStream* Stream) override;
  void CompressStream(Classes::TStream* SrcStream, Classes::TStream* CompStream) override;
  int GetCompressionID() const override { return CompressionID(); }

 private:
  TVEXAPkZipShared FShared;
};

class TVEXAPkZipDecompress : public TVEXACompressionHelperDecompress {
 public:
  explicit TVEXAPkZipDecompress(IVEXACompressionCallbackIntf* ACallback)
      : TVEXACompressionHelperDecompress(ACallback), FShared(ACallback) {}
  static int CompressionID() { return 1; }
  static std::string CompressionFileExt() { return ".ZIP"; }
  static bool IsDataThisType(const std::string& Filename) {
    return TVEXAPkZipCompress::IsDataThisType(Filename);
  }

  void ExtractAll(const std::string& FileName, const std::string& ExtractTo) override;
  // Extracts the entries matching the mask (* and ?, case ignored; "*.*" matches every name),
  // creating directories and restoring stored paths below ExtractTo.
  void ExtractFile(const std::string& FileToExtract, const std::string& Filename,
                   const std::string& ExtractTo) override;
  void ExtractFileToStream(const std::string& FileToExtract, const std::string& Filename,
                           Classes::TStream* Stream) override;
  void ListFiles(const std::string& Filename, Classes::TStringList* Files) override;
  void DecompressStream(Classes::TStream* SrcStream, Classes::TStream* DecompStream) override;
  int GetCompressionID() const override { return CompressionID(); }
  // Raises "Expected archive to have only one file - actual: <n>" unless there is exactly one entry.
  std::string GetOnlyFileInArchive(const std::string& Filename);

  // True when extracting an entry of that name would stay inside the target directory.
  static bool IsSafeEntryName(const std::string& EntryName);
  // Mask matching of ExtractFile.
  static bool MatchesMask(const std::string& EntryName, const std::string& Mask);

 private:
  TVEXAPkZipShared FShared;
};

}  // namespace VEXA::Compression::PkZip
