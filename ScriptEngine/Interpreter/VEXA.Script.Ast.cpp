#include "VEXA.Script.Ast.h"

#include <algorithm>
#include <cstddef>

namespace VEXA::Script::Ast {

void* TNodeArena::Allocate(size_t Size, uint8_t Tag) {
  Size = (Size + sizeof(THeader) - 1) / sizeof(THeader) * sizeof(THeader);
  if (Size > UINT32_MAX - sizeof(THeader)) throw std::bad_alloc();
  const size_t Need = sizeof(THeader) + Size;
  if (FBlocks.empty() || FBlocks.back().Capacity - FBlocks.back().Used < Need) {
    // A list longer than a block gets a block of its own.
    const size_t Capacity = std::max(Need, BlockSize);
    FBlocks.push_back({std::make_unique_for_overwrite<std::byte[]>(Capacity), 0, Capacity});
  }
  TBlock& B = FBlocks.back();
  auto* H = ::new (B.Bytes.get() + B.Used) THeader{static_cast<uint32_t>(Size), Tag, Tag != 0};
  B.Used += Need;
  return H + 1;
}

namespace {

// A node lets go of its children before the arena destroys it: the arena destroys each of them in
// its turn, and a parent that deleted its children would visit every one of them once more (a
// cache miss each) only to find there is nothing to do.
void Detach(TExpr& E) {
  for (auto& A : E.Args) (void)A.release();
}

void Detach(TStmt& S) {
  for (PExpr* E : {&S.A, &S.B, &S.C}) (void)E->release();
  for (PStmt* T : {&S.Then, &S.Else}) (void)T->release();
  for (auto& B : S.Body) (void)B.release();
  for (auto& Br : S.Branches) {
    for (auto& L : Br.Labels) (void)L.release();
    (void)Br.Body.release();
  }
  for (auto& H : S.Handlers) (void)H.Body.release();
}

}  // namespace

void TNodeArena::Destroy(uint8_t Tag, void* Node) {
  if (Tag == TExpr::NodeTag) {
    auto* E = static_cast<TExpr*>(Node);
    Detach(*E);
    E->~TExpr();
  } else {
    auto* S = static_cast<TStmt*>(Node);
    Detach(*S);
    S->~TStmt();
  }
}

TNodeArena::~TNodeArena() {
  // Children deleted by their parents' destructors are left alone (the arena is closed); each
  // live node is destroyed here exactly once.
  FClosing = true;
  for (TBlock& B : FBlocks)
    for (size_t At = 0; At < B.Used;) {
      auto* H = reinterpret_cast<THeader*>(B.Bytes.get() + At);
      if (H->Live) Destroy(H->Tag, H + 1);
      At += sizeof(THeader) + H->Size;
    }
}

std::string LowerCase(std::string_view S) {
  std::string R(S);
  for (char& C : R)
    if (C >= 'A' && C <= 'Z') C = static_cast<char>(C + 32);
  return R;
}

TRoutine* TClassInfo::FindMethod(const std::string& LowerName) const {
  for (const TClassInfo* C = this; C; C = C->Parent)
    for (const auto& M : C->Methods)
      if (LowerCase(M->Name) == LowerName) return M.get();
  return nullptr;
}

const TProperty* TClassInfo::FindProperty(const std::string& LowerName) const {
  for (const TClassInfo* C = this; C; C = C->Parent)
    for (const auto& P : C->Properties)
      if (LowerCase(P.Name) == LowerName) return &P;
  return nullptr;
}

TClassInfo* TProgram::FindClass(const std::string& Name) const {
  const std::string Key = LowerCase(Name);
  for (const auto& C : Classes)
    if (LowerCase(C->Name) == Key) return C.get();
  return nullptr;
}

int TProgram::FindGlobal(const std::string& Name) const {
  const std::string Key = LowerCase(Name);
  for (size_t I = 0; I < Globals.size(); ++I)
    if (!Globals[I].Name.empty() && LowerCase(Globals[I].Name) == Key) return static_cast<int>(I);
  return -1;
}

}  // namespace VEXA::Script::Ast
