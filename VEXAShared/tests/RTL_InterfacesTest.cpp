/*
 * Checks the GUID helpers and the reference-counted interface scheme of the RTL Interfaces header.
 * Two test interfaces carry a constexpr IID built by MakeGUID. Two implementations answer queries
 * through an overridden GetInterface that falls back to its base class: one base counts
 * references, and the other returns -1 from _AddRef and _Release. Each implementation sets a
 * caller-owned bool in its destructor, so a test can see exactly when the object is freed. Copies,
 * moves, As conversions, Attach and reset on TIntfPtr drive the counts checked here.
 */
#include "VEXAShared/RTL/Interfaces.h"

#include <gtest/gtest.h>

using namespace Interfaces;

namespace {

class IGreeter : public virtual IInterface {
 public:
  // MakeGUID runs at compile time, as the static_assert below proves, so GetInterface compares
  // against a ready constant.
  static constexpr TGUID IID = MakeGUID("{6B1F0C2A-3D4E-4F50-8A6B-7C8D9E0FA1B2}");
  virtual std::string Greet() = 0;
};

// Declares no methods and no implementation here answers its IID, so it serves only as an IID
// whose queries fail.
class IOther : public virtual IInterface {
 public:
  static constexpr TGUID IID = MakeGUID("{00000000-0000-0000-0000-00000000000A}");
};

class TGreeter : public TInterfacedObject, public IGreeter {
 public:
  explicit TGreeter(bool& ADestroyed) : Destroyed(ADestroyed) {}
  ~TGreeter() override { Destroyed = true; }
  std::string Greet() override { return "hello"; }

 protected:
  // Answers IGreeter itself and passes every other IID to the base class, which is how queries for
  // IInterface still succeed and unknown ones fail.
  void* GetInterface(const TGUID& IID) override {
    if (IID == IGreeter::IID) return static_cast<IGreeter*>(this);
    return TInterfacedObject::GetInterface(IID);
  }

 private:
  // Refers to the caller's local flag, so the object must be destroyed before that flag goes out
  // of scope.
  bool& Destroyed;
};

// Its base does not count references, so TIntfPtr copies never free it and the code that created
// it must delete it.
class TOwnedGreeter : public TVEXAInterfacedObjectNoRef, public IGreeter {
 public:
  explicit TOwnedGreeter(bool& ADestroyed) : Destroyed(ADestroyed) {}
  ~TOwnedGreeter() override { Destroyed = true; }
  std::string Greet() override { return "owned"; }

 protected:
  void* GetInterface(const TGUID& IID) override {
    if (IID == IGreeter::IID) return static_cast<IGreeter*>(this);
    return TVEXAInterfacedObjectNoRef::GetInterface(IID);
  }

 private:
  bool& Destroyed;
};

static_assert(MakeGUID("{6B1F0C2A-3D4E-4F50-8A6B-7C8D9E0FA1B2}").D1 == 0x6B1F0C2A);

}  // namespace

// Parsing accepts lower-case hex, GUIDToString prints upper case, and D4 holds the last two groups
// as eight bytes in text order.
TEST(RTLGuid, ParseAndPrint) {
  TGUID G = StringToGUID("{0a1b2c3d-4e5f-6071-8293-a4b5c6d7e8f9}");
  EXPECT_EQ(G.D1, 0x0A1B2C3Du);
  EXPECT_EQ(G.D2, 0x4E5F);
  EXPECT_EQ(G.D3, 0x6071);
  const uint8_t D4[8] = {0x82, 0x93, 0xA4, 0xB5, 0xC6, 0xD7, 0xE8, 0xF9};
  for (int I = 0; I < 8; ++I) EXPECT_EQ(G.D4[I], D4[I]) << I;
  EXPECT_EQ(GUIDToString(G), "{0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9}");
  EXPECT_TRUE(IsEqualGUID(G, StringToGUID("{0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9}")));
  EXPECT_FALSE(G == StringToGUID("{0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F8}"));
  EXPECT_EQ(GUIDToString(TGUID{}), "{00000000-0000-0000-0000-000000000000}");
  EXPECT_TRUE(TGUID{}.IsEmpty());
}

// Every bad text must fail both ways: TryStringToGUID returns false, and StringToGUID throws
// EConvertError quoting the text. The cases cover empty text, missing braces, a short group, a
// non-hex digit, a misplaced dash, trailing text and the wrong brackets.
TEST(RTLGuid, InvalidTextRaises) {
  for (const char* Bad :
       {"", "0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9", "{0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F}",
        "{0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8FG}", "{0A1B2C3D4E5F-6071-8293-A4B5C6D7E8F9-}",
        "{0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9}x", "(0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9)"}) {
    SCOPED_TRACE(Bad);
    TGUID G;
    EXPECT_FALSE(TryStringToGUID(Bad, G));
    try {
      StringToGUID(Bad);
      ADD_FAILURE() << "no exception";
    } catch (const SysUtils::EConvertError& E) {
      EXPECT_EQ(E.Message(), std::string("'") + Bad + "' is not a valid GUID value");
    }
  }
}

TEST(RTLGuid, NewGuidsAreRandomVersion4) {
  TGUID A = NewGUID(), B = NewGUID();
  EXPECT_FALSE(A == B);
  for (const TGUID& G : {A, B}) {
    // A random version 4 GUID has 4 in the top nibble of D3 and binary 10 in the top two bits of
    // D4[0], hence the shift and the 0xC0 mask.
    EXPECT_EQ(G.D3 >> 12, 4);
    EXPECT_EQ(G.D4[0] & 0xC0, 0x80);
    EXPECT_EQ(StringToGUID(GUIDToString(G)), G);
  }
}

// Building from a raw pointer takes the first reference, a move hands one over without adding, and
// the converting copy to IInterface adds one. Leaving the inner block releases Moved and Base, so
// the count returns to 1.
TEST(RTLInterfaces, ReferenceCountedObjectsFreeThemselvesAtZero) {
  bool Destroyed = false;
  TGreeter* Raw = new TGreeter(Destroyed);
  {
    TIntfPtr<IGreeter> P(Raw);
    EXPECT_EQ(Raw->RefCount(), 1);
    {
      TIntfPtr<IGreeter> Copy = P;
      EXPECT_EQ(Raw->RefCount(), 2);
      TIntfPtr<IGreeter> Moved = std::move(Copy);
      EXPECT_FALSE(Copy);
      EXPECT_EQ(Raw->RefCount(), 2);
      TIntfPtr<IInterface> Base = Moved;  // converting copy
      EXPECT_EQ(Raw->RefCount(), 3);
    }
    EXPECT_EQ(Raw->RefCount(), 1);
    EXPECT_EQ(P->Greet(), "hello");
    EXPECT_FALSE(Destroyed);
  }
  EXPECT_TRUE(Destroyed);
}

TEST(RTLInterfaces, QueryInterfaceAndSupports) {
  bool Destroyed = false;
  TIntfPtr<IInterface> Obj(static_cast<IInterface*>(new TGreeter(Destroyed)));
  // Seeded with a non-null value so the next check proves that a failed query clears the out
  // pointer.
  void* P = reinterpret_cast<void*>(1);
  EXPECT_EQ(Obj->QueryInterface(IOther::IID, &P), E_NOINTERFACE);
  EXPECT_EQ(P, nullptr);
  EXPECT_EQ(Obj->QueryInterface(IGreeter::IID, &P), S_OK);
  TIntfPtr<IGreeter> G = TIntfPtr<IGreeter>::Attach(static_cast<IGreeter*>(P));  // takes the added reference
  EXPECT_EQ(G->Greet(), "hello");
  // The count of 2 is Obj's reference plus the one QueryInterface added, which Attach took over
  // without adding another.
  EXPECT_EQ(dynamic_cast<TGreeter*>(G.get())->RefCount(), 2);

  EXPECT_TRUE(Obj.As<IGreeter>());
  EXPECT_FALSE(Obj.As<IOther>());
  EXPECT_FALSE(Supports<IOther>(Obj.get()));
  // Querying G for IInterface yields the same pointer Obj holds, so both interfaces resolve to one
  // IInterface identity.
  TIntfPtr<IInterface> Same = G.As<IInterface>();
  EXPECT_EQ(Same.get(), Obj.get());

  Obj = nullptr;
  G.reset();
  EXPECT_FALSE(Destroyed);  // Same still holds it
  Same.reset();
  EXPECT_TRUE(Destroyed);
}

TEST(RTLInterfaces, NonReferenceCountedObjectsBelongToTheirOwner) {
  bool Destroyed = false;
  auto* Owned = new TOwnedGreeter(Destroyed);
  // The non-counting base returns -1 from both calls and keeps no count.
  EXPECT_EQ(Owned->_AddRef(), -1);
  EXPECT_EQ(Owned->_Release(), -1);
  {
    TIntfPtr<IGreeter> P(Owned);
    TIntfPtr<IGreeter> Q = P;
    EXPECT_EQ(Q->Greet(), "owned");
    EXPECT_TRUE(P.As<IGreeter>());
  }
  // The TIntfPtr copies went out of scope without freeing the object, because ownership stays with
  // its creator.
  EXPECT_FALSE(Destroyed);
  delete Owned;
  EXPECT_TRUE(Destroyed);
}
