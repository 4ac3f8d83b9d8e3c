#pragma once
// Names and types: the scopes a script sees (built-ins, then the plug-ins' declarations, then the
// script's globals, then a routine's locals), and the pass that resolves every name of a syntax
// tree, gives every expression its type and picks each operation.

#include "VEXA.Script.Ast.h"

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace VEXA::Script::Checker {

using namespace Ast;

enum class TBuiltin {
#define VEXA_SCRIPT_BUILTIN(Name) Name,
#include "Builtins.def"
};

enum class TSymKind : uint8_t { Const, Type, Var, Routine, Builtin };
enum class TStorage : uint8_t { Global, Local, RefLocal };

struct TSymbol {
  TSymKind Kind = TSymKind::Const;
  TType* Type = nullptr;
  TValue Value;  // constants
  int Slot = 0;
  TStorage Storage = TStorage::Global;
  TRoutine* Routine = nullptr;
  TBuiltin Builtin = TBuiltin::Length;
};

class TChecker {
 public:
  explicit TChecker(TProgram& Program);

  // Scope levels: 0 the language's own, 1 the plug-ins', 2 the script's globals, 3 a routine's.
  enum TLevel { lvSystem, lvPlugIn, lvScript, lvRoutine };
  void OpenScope(TLevel Level);  // opens the levels up to Level
  void CloseRoutineScope();
  TLevel CurrentLevel() const { return static_cast<TLevel>(FScopes.size() - 1); }

  // Raises "Duplicate identifier" when Name is taken on the current level; a plug-in's name may
  // shadow a built-in.
  void Declare(const std::string& Name, TSymbol Sym, int Line, int Col);
  const TSymbol* Lookup(const std::string& Name) const;
  TType* FindType(const std::string& Name) const;

  // Basic types.
  TType *TVoid, *TBoolean, *TInteger, *TInt64, *TCardinal, *TByte, *TWord, *TReal, *TChar, *TString, *TNil, *TSetT;

  // Variables of the scope being filled: a routine's frame slot or a new global.
  TSymbol AddVariable(const std::string& Name, TType* Type, int Line, int Col, bool HostShared = false);

  // Routines.
  void BeginRoutine(TRoutine* R);  // opens the routine scope and declares parameters and Result
  void EndRoutine();
  TRoutine* CurrentRoutine() const { return FRoutine; }

  // Checking: resolves names, sets types, inserts conversions.
  void CheckStatement(PStmt& S);
  void CheckExpr(PExpr& E);
  // A checked constant expression folded to its value; raises "Constant expression expected".
  TValue ConstValue(PExpr& E, TType*& Type);
  // The conversion of a checked expression to type To, or "Type mismatch".
  void Coerce(PExpr& E, TType* To);
  bool SameType(const TType* A, const TType* B) const;

 private:
  void CheckName(PExpr& E);
  void CheckField(PExpr& E);
  void CheckIndex(PExpr& E);
  void CheckCall(PExpr& E);
  void CheckUnary(PExpr& E);
  void CheckBinary(PExpr& E);
  void CheckSet(PExpr& E);
  void CheckArguments(TExpr& Call, TRoutine* R, size_t FirstArg);
  void CheckBuiltin(PExpr& E, TBuiltin B);
  void CallWithoutParens(PExpr& E, TRoutine* R, PExpr Self);
  void CheckAssign(TStmt& S);
  void RequireLValue(const TExpr& E) const;
  void Fold(PExpr& E);
  [[noreturn]] void Mismatch(const TExpr& E) const;

  TProgram& FProgram;
  std::vector<std::unordered_map<std::string, TSymbol>> FScopes;
  TRoutine* FRoutine = nullptr;
  int FLoopDepth = 0;
};

bool IsConst(const TExpr& E);

}  // namespace VEXA::Script::Checker
