#pragma once
// Interface identity and reference counting as the product's modules use them.
//
// An interface is an abstract class deriving `public virtual IInterface` with its own
// `static constexpr Interfaces::TGUID IID = Interfaces::MakeGUID("{...}");`. An implementation
// derives TInterfacedObject (reference counted: it frees itself when the last reference goes) or
// TVEXAInterfacedObjectNoRef (never frees itself: its owner deletes it), plus its interfaces, and
// answers QueryInterface by overriding GetInterface:
//
//   void* GetInterface(const TGUID& IID) override {
//     if (IID == IFoo::IID) return static_cast<IFoo*>(this);
//     return TInterfacedObject::GetInterface(IID);
//   }
//
// TIntfPtr<I> holds one reference for as long as it lives.

#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include "VEXAShared/RTL/SysUtils.h"

namespace Interfaces {

struct TGUID {
  uint32_t D1 = 0;
  uint16_t D2 = 0;
  uint16_t D3 = 0;
  uint8_t D4[8] = {};

  friend constexpr bool operator==(const TGUID& A, const TGUID& B) {
    if (A.D1 != B.D1 || A.D2 != B.D2 || A.D3 != B.D3) return false;
    for (int I = 0; I < 8; ++I)
      if (A.D4[I] != B.D4[I]) return false;
    return true;
  }
  constexpr bool IsEmpty() const { return *this == TGUID{}; }
};

namespace Detail {
constexpr int HexValue(char C) {
  if (C >= '0' && C <= '9') return C - '0';
  if (C >= 'A' && C <= 'F') return C - 'A' + 10;
  if (C >= 'a' && C <= 'f') return C - 'a' + 10;
  return -1;
}
// Parses "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" (hex digits in either case); false when malformed.
constexpr bool ParseGUID(std::string_view S, TGUID& G) {
  if (S.size() != 38 || S[0] != '{' || S[37] != '}' || S[9] != '-' || S[14] != '-' || S[19] != '-' ||
      S[24] != '-')
    return false;
  uint8_t Bytes[16] = {};
  int N = 0;
  for (size_t I = 1; I < 37; ++I) {
    if (I == 9 || I == 14 || I == 19 || I == 24) continue;
    int Hi = HexValue(S[I]), Lo = HexValue(S[I + 1]);
    if (Hi < 0 || Lo < 0) return false;
    Bytes[N++] = static_cast<uint8_t>(Hi * 16 + Lo);
    ++I;
  }
  G.D1 = (uint32_t(Bytes[0]) << 24) | (uint32_t(Bytes[1]) << 16) | (uint32_t(Bytes[2]) << 8) | Bytes[3];
  G.D2 = static_cast<uint16_t>((Bytes[4] << 8) | Bytes[5]);
  G.D3 = static_cast<uint16_t>((Bytes[6] << 8) | Bytes[7]);
  for (int I = 0; I < 8; ++I) G.D4[I] = Bytes[8 + I];
  return true;
}
}  // namespace Detail

// For compile-time identifiers: a malformed text does not compile in a constant expression.
constexpr TGUID MakeGUID(std::string_view S) {
  TGUID G;
  if (!Detail::ParseGUID(S, G))
    throw SysUtils::EConvertError("'" + std::string(S) + "' is not a valid GUID value");
  return G;
}

// Raises EConvertError "'<text>' is not a valid GUID value".
TGUID StringToGUID(std::string_view S);
bool TryStringToGUID(std::string_view S, TGUID& G);
// "{0A1B2C3D-0000-4000-8000-00AA00BB00CC}", upper case.
std::string GUIDToString(const TGUID& G);
inline bool IsEqualGUID(const TGUID& A, const TGUID& B) {
  return A == B;
}
// A random (version 4) identifier from the kernel's random source.
TGUID NewGUID();

// Result codes of QueryInterface.
constexpr int32_t S_OK = 0;
constexpr int32_t E_NOINTERFACE = static_cast<int32_t>(0x80004002u);

class IInterface {
 public:
  static constexpr TGUID IID = MakeGUID("{00000000-0000-0000-C000-000000000046}");
  // On success stores the interface pointer (with one reference added) in *Obj and returns S_OK;
  // otherwise stores nullptr and returns E_NOINTERFACE.
  virtual int32_t QueryInterface(const TGUID& IID, void** Obj) = 0;
  virtual int32_t _AddRef() = 0;
  virtual int32_t _Release() = 0;

 protected:
  virtual ~IInterface() = default;
};

// Reference counted: starts at 0, frees itself when _Release brings the count back to 0.
// Create it on the heap and hand it to a TIntfPtr at once.
class TInterfacedObject : public virtual IInterface {
 public:
  TInterfacedObject() = default;
  TInterfacedObject(const TInterfacedObject&) = delete;
  TInterfacedObject& operator=(const TInterfacedObject&) = delete;
  ~TInterfacedObject() override = default;

  int32_t QueryInterface(const TGUID& IID, void** Obj) override;
  int32_t _AddRef() override;
  int32_t _Release() override;
  int32_t RefCount() const { return FRefCount.load(); }

 protected:
  // The pointer for IID (already cast to that interface) or nullptr; IInterface by default.
  virtual void* GetInterface(const TGUID& IID);

 private:
  std::atomic<int32_t> FRefCount{0};
};

// Never frees itself: _AddRef/_Release do nothing (they return -1) and the owner deletes it.
class TVEXAInterfacedObjectNoRef : public virtual IInterface {
 public:
  TVEXAInterfacedObjectNoRef() = default;
  TVEXAInterfacedObjectNoRef(const TVEXAInterfacedObjectNoRef&) = delete;
  TVEXAInterfacedObjectNoRef& operator=(const TVEXAInterfacedObjectNoRef&) = delete;
  ~TVEXAInterfacedObjectNoRef() override = default;

  int32_t QueryInterface(const TGUID& IID, void** Obj) override;
  int32_t _AddRef() override { return -1; }
  int32_t _Release() override { return -1; }

 protected:
  virtual void* GetInterface(const TGUID& IID);
};

template <class T>
class TIntfPtr;
template <class I, class From>
TIntfPtr<I> Supports(From* Obj);

// Holds one reference to an interface (or to an object implementing it).
template <class T>
class TIntfPtr {
 public:
  TIntfPtr() = default;
  TIntfPtr(std::nullptr_t) {}
  // Adds a reference: TIntfPtr<IFoo> P(new TFoo) leaves the count at 1.
  TIntfPtr(T* P) : FPtr(P) {
    if (FPtr) FPtr->_AddRef();
  }
  TIntfPtr(const TIntfPtr& Other) : TIntfPtr(Other.FPtr) {}
  TIntfPtr(TIntfPtr&& Other) noexcept : FPtr(std::exchange(Other.FPtr, nullptr)) {}
  template <class U>
  requires std::is_convertible_v<U*, T*> TIntfPtr(const TIntfPtr<U>& Other)
      : TIntfPtr(static_cast<T*>(Other.get())) {}
  ~TIntfPtr() { reset(); }

  TIntfPtr& operator=(const TIntfPtr& Other) {
    TIntfPtr(Other).swap(*this);
    return *this;
  }
  TIntfPtr& operator=(TIntfPtr&& Other) noexcept {
    TIntfPtr(std::move(Other)).swap(*this);
    return *this;
  }
  TIntfPtr& operator=(std::nullptr_t) {
    reset();
    return *this;
  }

  void reset() {
    if (T* P = std::exchange(FPtr, nullptr)) P->_Release();
  }
  // Takes over a reference the caller already holds (as QueryInterface returns it).
  static TIntfPtr Attach(T* P) {
    TIntfPtr R;
    R.FPtr = P;
    return R;
  }
  void swap(TIntfPtr& Other) noexcept { std::swap(FPtr, Other.FPtr); }
  T* get() const { return FPtr; }
  T* operator->() const { return FPtr; }
  T& operator*() const { return *FPtr; }
  explicit operator bool() const { return FPtr != nullptr; }
  friend bool operator==(const TIntfPtr& A, const TIntfPtr& B) { return A.FPtr == B.FPtr; }
  friend bool operator==(const TIntfPtr& A, std::nullptr_t) { return A.FPtr == nullptr; }

  // QueryInterface for I; empty when the object does not implement it.
  template <class I>
  TIntfPtr<I> As() const {
    return Supports<I>(FPtr);
  }

 private:
  T* FPtr = nullptr;
};

// The object's I interface (one reference held by the result), or an empty pointer.
template <class I, class From>
TIntfPtr<I> Supports(From* Obj) {
  if (!Obj) return TIntfPtr<I>();
  void* P = nullptr;
  if (static_cast<IInterface*>(Obj)->QueryInterface(I::IID, &P) != S_OK || !P) return TIntfPtr<I>();
  return TIntfPtr<I>::Attach(static_cast<I*>(P));
}

}  // namespace Interfaces
