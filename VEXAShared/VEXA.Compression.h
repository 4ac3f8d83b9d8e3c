#pragma once
// A registry of compression formats behind two handler interfaces, one for compressing and one for
// decompressing, selected by a numeric compression ID or by a file extension.
// VEXA.Compression.PkZip registers the one format there is: ZIP (ID 1, extension ".ZIP").

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "VEXAShared/RTL/Classes.h"
#include "VEXAShared/RTL/SysUtils.h"

namespace VEXA::Compression {

using TVEXACompressionStatusProc =
    std::function<void(int Progress, const std::string& StatusMsg, bool& Cancelled)>;

// The caller's callback. Not owned by the handlers that call it.
class IVEXACompressionCallbackIntf {
 public:
  virtual ~IVEXACompressionCallbackIntf() = default;
  // Progress in percent; setting Cancelled aborts the archive operation under way.
  virtual void DoProgress(int Progress, const std::string& StatusMsg, bool& Cancelled) = 0;
  virtual void DoStart() = 0;
  virtual void DoEnd() = 0;
};

// Raised by an operation a format does not support.
class EUnsupported : public SysUtils::Exception {
 public:
  using Exception::Exception;
  const char* ClassName() const noexcept override { return "EUnsupported"; }
};

// Compressing handler. Filename is always the archive.
class IVEXACompressionCompressIntf {
 public:
  virtual ~IVEXACompressionCompressIntf() = default;
  virtual void AddFiles(const std::string& Filename, const Classes::TStringList& Files) = 0;
  virtual void AddFile(const std::string& Filename, const std::string& FileToAdd) = 0;
  virtual void AddAllFilesInDir(const std::string& Filename, const std::string& Directory) = 0;
  virtual void AddFilesToStream(const std::string& Filename, const Classes::TStringList& Files,
                                Classes::TStream* Stream) = 0;
  virtual void AddFileToStream(const std::string& Filename, const std::string& FileToAdd,
                               Classes::TStream* Stream) = 0;
  virtual void AddStream(const std::string& Filename, const std::string& FilenameOfStream,
                         Classes::TStream* Stream) = 0;
  virtual void CompressStream(Classes::TStream* SrcStream, Classes::TStream* CompStream) = 0;
  virtual int GetCompressionID() const = 0;
};

// Decompressing handler.
class IVEXACompressionDecompressIntf {
 public:
  virtual ~IVEXACompressionDecompressIntf() = default;
  virtual void ExtractAll(const std::string& FileName, const std::string& ExtractTo) = 0;
  virtual void ExtractFile(const std::string& FileToExtract, const std::string& Filename,
                           const std::string& ExtractTo) = 0;
  virtual void ExtractFileToStream(const std::string& FileToExtract, const std::string& Filename,
                                   Classes::TStream* Stream) = 0;
  virtual void ListFiles(const std::string& Filename, Classes::TStringList* Files) = 0;
  virtual void DecompressStream(Classes::TStream* SrcStream, Classes::TStream* DecompStream) = 0;
  virtual int GetCompressionID() const = 0;
};

// Base of both handler kinds: holds the callback given to the constructor (may be absent).
// A format's handler classes declare the class-level functions
//   static int CompressionID();  static std::string CompressionFileExt();
// and may hide IsDataThisType.
class TVEXACompressionHelper {
 public:
  explicit TVEXACompressionHelper(IVEXACompressionCallbackIntf* ACallback) : FCallback(ACallback) {}
  virtual ~TVEXACompressionHelper() = default;
  static bool IsDataThisType(const std::string& Filename) { return false; }
  IVEXACompressionCallbackIntf* Callback() const { return FCallback; }

 protected:
  void SignalStart() {
    if (FCallback) FCallback->DoStart();
  }
  void SignalEnd() {
    if (FCallback) FCallback->DoEnd();
  }
  // Raises "File does not exist: <name>" for the first listed file that is missing.
  static void CheckFilesExist(const Classes::TStringList& Files);

 private:
  IVEXACompressionCallbackIntf* FCallback;
};

class TVEXACompressionHelperCompress : public TVEXACompressionHelper, public IVEXACompressionCompressIntf {
 public:
  using TVEXACompressionHelper::TVEXACompressionHelper;
};

class TVEXACompressionHelperDecompress : public TVEXACompressionHelper,
                                         public IVEXACompressionDecompressIntf {
 public:
  using TVEXACompressionHelper::TVEXACompressionHelper;
};

// A handler class as the registry lists it: its class-level values and its constructor.
template <class Intf>
struct TVEXACompressionHelperClass {
  int CompressionID;
  std::string CompressionFileExt;
  bool (*IsDataThisType)(const std::string& Filename);
  std::unique_ptr<Intf> (*Create)(IVEXACompressionCallbackIntf* ACallback);

  template <class T>
  static TVEXACompressionHelperClass Of() {
    return {T::CompressionID(), T::CompressionFileExt(), &T::IsDataThisType,
            [](IVEXACompressionCallbackIntf* C) -> std::unique_ptr<Intf> { return std::make_unique<T>(C); }};
  }
};
using TVEXACompressHelperClass = TVEXACompressionHelperClass<IVEXACompressionCompressIntf>;
using TVEXADecompressHelperClass = TVEXACompressionHelperClass<IVEXACompressionDecompressIntf>;

template <class Intf>
class TVEXACompressionItems {
 public:
  using TClass = TVEXACompressionHelperClass<Intf>;
  void Add(TClass AClass) { FItems.push_back(std::move(AClass)); }
  int Count() const { return static_cast<int>(FItems.size()); }
  // First class with that ID, nullptr when none.
  const TClass* FindByID(int CompressionID) const {
    for (const auto& C : FItems)
      if (C.CompressionID == CompressionID) return &C;
    return nullptr;
  }
  // First class with that extension ignoring case, nullptr when none.
  const TClass* FindByFileExt(const std::string& FileExt) const {
    for (const auto& C : FItems)
      if (SysUtils::SameText(C.CompressionFileExt, FileExt)) return &C;
    return nullptr;
  }

 private:
  std::vector<TClass> FItems;
};
using TVEXACompressItems = TVEXACompressionItems<IVEXACompressionCompressIntf>;
using TVEXADecompressItems = TVEXACompressionItems<IVEXACompressionDecompressIntf>;

// The two registries, created on first use with the built-in formats registered.
TVEXACompressItems& VEXACompressItems();
TVEXADecompressItems& VEXADecompressItems();

// Class-level entry points.
class TVEXACompression {
 public:
  // nullptr when no class has the ID.
  static std::unique_ptr<IVEXACompressionCompressIntf> GetCompressIntf(
      int CompressionID, IVEXACompressionCallbackIntf* ACallback);
  static std::unique_ptr<IVEXACompressionDecompressIntf> GetDecompressIntf(
      int CompressionID, IVEXACompressionCallbackIntf* ACallback);
  // Raise "Could not find compression with ext: <ext>" when no class has the extension.
  static std::unique_ptr<IVEXACompressionCompressIntf> GetCompressIntf(
      const std::string& FileExt, IVEXACompressionCallbackIntf* ACallback);
  static std::unique_ptr<IVEXACompressionDecompressIntf> GetDecompressIntf(
      const std::string& FileExt, IVEXACompressionCallbackIntf* ACallback);
  // Nothing happens for an ID that no class has.
  static void CompressStream(Classes::TStream* SrcStream, Classes::TStream* CompStream, int CompressionID,
                             IVEXACompressionCallbackIntf* ACallback = nullptr);
  static void DecompressStream(Classes::TStream* SrcStream, Classes::TStream* DecompStream, int CompressionID,
                               IVEXACompressionCallbackIntf* ACallback = nullptr);
};

}  // namespace VEXA::Compression
