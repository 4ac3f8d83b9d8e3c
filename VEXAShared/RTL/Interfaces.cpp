/*
 * Converts identifiers between text and their four-field form, makes random version-4 identifiers,
 * and supplies the QueryInterface, _AddRef and _Release behind the two base classes. Parsing goes
 * through Detail::ParseGUID. TInterfacedObject keeps an atomic count and deletes itself when
 * _Release brings it to zero, while TVEXAInterfacedObjectNoRef answers queries without counting.
 */
#include "VEXAShared/RTL/Interfaces.h"

#include <fmt/format.h>

#include "VEXAShared/RTL/Platform.h"

namespace Interfaces {

bool TryStringToGUID(std::string_view S, TGUID& G) {
  return Detail::ParseGUID(S, G);
}

TGUID StringToGUID(std::string_view S) {
  TGUID G;
  if (!Detail::ParseGUID(S, G))
    throw SysUtils::EConvertError("'" + std::string(S) + "' is not a valid GUID value");
  return G;
}

std::string GUIDToString(const TGUID& G) {
  // Doubled braces print a literal '{' and '}', and each field is zero-padded upper-case hex, so
  // D1 = 0xA1B2C3D prints as "0A1B2C3D".
  return fmt::format("{{{:08X}-{:04X}-{:04X}-{:02X}{:02X}-{:02X}{:02X}{:02X}{:02X}{:02X}{:02X}}}", G.D1, G.D2,
                     G.D3, G.D4[0], G.D4[1], G.D4[2], G.D4[3], G.D4[4], G.D4[5], G.D4[6], G.D4[7]);
}

TGUID NewGUID() {
  uint8_t B[16];
  Platform::RandomFill(B, sizeof B);
  B[6] = static_cast<uint8_t>((B[6] & 0x0F) | 0x40);  // version 4
  B[8] = static_cast<uint8_t>((B[8] & 0x3F) | 0x80);  // variant 10xx
  TGUID G;
  // Bytes are packed big-endian, as ParseGUID packs them, so the printed text lists B in order.
  G.D1 = (uint32_t(B[0]) << 24) | (uint32_t(B[1]) << 16) | (uint32_t(B[2]) << 8) | B[3];
  G.D2 = static_cast<uint16_t>((B[4] << 8) | B[5]);
  G.D3 = static_cast<uint16_t>((B[6] << 8) | B[7]);
  for (int I = 0; I < 8; ++I) G.D4[I] = B[8 + I];
  return G;
}

// ---- TInterfacedObject --------------------------------------------------------------------------

void* TInterfacedObject::GetInterface(const TGUID& IID) {
  return IID == IInterface::IID ? static_cast<IInterface*>(this) : nullptr;
}

int32_t TInterfacedObject::QueryInterface(const TGUID& IID, void** Obj) {
  void* P = GetInterface(IID);
  *Obj = P;
  // *Obj is written before the check, so a failed query leaves nullptr there.
  if (!P) return E_NOINTERFACE;
  _AddRef();
  return S_OK;
}

int32_t TInterfacedObject::_AddRef() {
  return ++FRefCount;
}

int32_t TInterfacedObject::_Release() {
  int32_t Count = --FRefCount;
  // The object must live on the heap; after deletion only the local Count is read.
  if (Count == 0) delete this;
  return Count;
}

// ---- TVEXAInterfacedObjectNoRef -----------------------------------------------------------------

void* TVEXAInterfacedObjectNoRef::GetInterface(const TGUID& IID) {
  return IID == IInterface::IID ? static_cast<IInterface*>(this) : nullptr;
}

int32_t TVEXAInterfacedObjectNoRef::QueryInterface(const TGUID& IID, void** Obj) {
  void* P = GetInterface(IID);
  *Obj = P;
  return P ? S_OK : E_NOINTERFACE;
}

}  // namespace Interfaces
