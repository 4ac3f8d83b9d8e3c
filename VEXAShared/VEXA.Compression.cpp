/*
 * Registers the ZIP handler classes in the compress and decompress registries and implements the
 * class-level lookups built on them. Each registry is created inside its accessor on first call,
 * with the ZIP class already added. Lookups by extension resolve a class and then go back through
 * the ID lookup to create the handler. The stream shortcuts create a handler for one call and do
 * nothing for an ID that no class has.
 */
#include "VEXAShared/VEXA.Compression.h"

#include <filesystem>

#include "VEXAShared/VEXA.Compression.PkZip.h"

namespace VEXA::Compression {

// Uses the error_code overload of is_regular_file, so an inaccessible path counts as missing
// instead of throwing. A directory also fails the check. The loop stops at the first file that
// fails.
void TVEXACompressionHelper::CheckFilesExist(const Classes::TStringList& Files) {
  for (const std::string& F : Files) {
    std::error_code Ec;
    if (!std::filesystem::is_regular_file(F, Ec)) throw SysUtils::Exception("File does not exist: " + F);
  }
}

TVEXACompressItems& VEXACompressItems() {
  // The function-local static runs the lambda once, even when several threads make the first call
  // together.
  static TVEXACompressItems* Items = [] {
    auto* L = new TVEXACompressItems;
    L->Add(TVEXACompressHelperClass::Of<PkZip::TVEXAPkZipCompress>());
    return L;
  }();
  return *Items;
}

TVEXADecompressItems& VEXADecompressItems() {
  static TVEXADecompressItems* Items = [] {
    auto* L = new TVEXADecompressItems;
    L->Add(TVEXADecompressHelperClass::Of<PkZip::TVEXAPkZipDecompress>());
    return L;
  }();
  return *Items;
}

std::unique_ptr<IVEXACompressionCompressIntf> TVEXACompression::GetCompressIntf(
    int CompressionID, IVEXACompressionCallbackIntf* ACallback) {
  const auto* C = VEXACompressItems().FindByID(CompressionID);
  return C ? C->Create(ACallback) : nullptr;
}

std::unique_ptr<IVEXACompressionDecompressIntf> TVEXACompression::GetDecompressIntf(
    int CompressionID, IVEXACompressionCallbackIntf* ACallback) {
  const auto* C = VEXADecompressItems().FindByID(CompressionID);
  return C ? C->Create(ACallback) : nullptr;
}

std::unique_ptr<IVEXACompressionCompressIntf> TVEXACompression::GetCompressIntf(
    const std::string& FileExt, IVEXACompressionCallbackIntf* ACallback) {
  const auto* C = VEXACompressItems().FindByFileExt(FileExt);
  if (!C) throw SysUtils::Exception("Could not find compression with ext: " + FileExt);
  // The handler is created through the ID, so it is the first class registered with C's ID, which
  // is not necessarily C itself.
  return GetCompressIntf(C->CompressionID, ACallback);
}

std::unique_ptr<IVEXACompressionDecompressIntf> TVEXACompression::GetDecompressIntf(
    const std::string& FileExt, IVEXACompressionCallbackIntf* ACallback) {
  const auto* C = VEXADecompressItems().FindByFileExt(FileExt);
  if (!C) throw SysUtils::Exception("Could not find compression with ext: " + FileExt);
  return GetDecompressIntf(C->CompressionID, ACallback);
}

void TVEXACompression::CompressStream(Classes::TStream* SrcStream, Classes::TStream* CompStream,
                                      int CompressionID, IVEXACompressionCallbackIntf* ACallback) {
  // An unknown ID yields nullptr and the call is skipped. The handler is destroyed when the
  // statement ends.
  if (auto Intf = GetCompressIntf(CompressionID, ACallback)) Intf->CompressStream(SrcStream, CompStream);
}

void TVEXACompression::DecompressStream(Classes::TStream* SrcStream, Classes::TStream* DecompStream,
                                        int CompressionID, IVEXACompressionCallbackIntf* ACallback) {
  if (auto Intf = GetDecompressIntf(CompressionID, ACallback))
    Intf->DecompressStream(SrcStream, DecompStream);
}

}  // namespace VEXA::Compression
