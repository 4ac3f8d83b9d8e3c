#include "VEXA.Script.Ast.h"

namespace VEXA::Script::Ast {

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
