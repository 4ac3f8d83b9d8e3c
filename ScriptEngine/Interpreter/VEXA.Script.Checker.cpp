/*
 * Type-checks a parsed script tree in place: every expression gets a Type; name, field, index and
 * call nodes are rewritten into resolved kinds such as Local, Global, PropGet, StrIndex,
 * CallNative or Construct; implicit conversions are inserted as Convert nodes; and expressions
 * whose arguments are all literals are folded. TChecker keeps a stack of scopes, and the
 * constructor fills scope 0 with the built-in types, constants and builtins. BeginRoutine must
 * come before a routine body is checked and EndRoutine after it, because new variables take local
 * slots while FRoutine is set and global slots otherwise. The code after each CompileError or
 * Mismatch call relies on it not returning; for example, CheckName reads the symbol right after
 * reporting a failed lookup.
 */
#include "VEXA.Script.Checker.h"

#include "VEXA.Script.Exec.h"
#include "VEXA.Script.Messages.h"

namespace VEXA::Script::Checker {

using Messages::CompileError;
using Messages::TMsg;

namespace {

// One entry per VEXA_SCRIPT_BUILTIN line of Builtins.def, in file order; the constructor casts
// each index to TBuiltin, so the order here has to match that enumeration.
constexpr const char* BuiltinNames[] = {
#define VEXA_SCRIPT_BUILTIN(Name) #Name,
#include "Builtins.def"
};

// A property named but still waiting for its index arguments (SL.Strings before [i]).
constexpr int PendingIndex = -2;

// Each predicate returns false for a null type, so callers can test a type that is still
// unresolved without a separate null check.
bool IsInt(const TType* T) { return T && T->Kind == TTypeKind::Integer; }
bool IsReal(const TType* T) { return T && T->Kind == TTypeKind::Real; }
bool IsNumeric(const TType* T) { return IsInt(T) || IsReal(T); }
bool IsStrOrChar(const TType* T) { return T && (T->Kind == TTypeKind::String || T->Kind == TTypeKind::Char); }
bool IsBool(const TType* T) { return T && T->Kind == TTypeKind::Boolean; }
// Nil counts as class-like so that nil can be compared with objects and passed to Assigned.
bool IsClassLike(const TType* T) { return T && (T->Kind == TTypeKind::Class || T->Kind == TTypeKind::Nil); }

// Builds a one-argument node around Inner and takes ownership of it; the position is copied from
// Inner so that later errors point at the original expression.
PExpr Wrap(TNodeArena& Nodes, PExpr Inner, TExprKind Kind, uint8_t Op, TType* Type) {
  auto E = Nodes.New<TExpr>();
  E->Kind = Kind;
  E->Op = Op;
  E->Line = Inner->Line;
  E->Col = Inner->Col;
  E->Type = Type;
  E->Args.push_back(std::move(Inner));
  return E;
}

}  // namespace

// Only literal kinds count. Char constants are one-character StrConst nodes, and Boolean or folded
// Char results are IntConst nodes, so all of them pass too.
bool IsConst(const TExpr& E) {
  return E.Kind == TExprKind::IntConst || E.Kind == TExprKind::RealConst || E.Kind == TExprKind::StrConst ||
         E.Kind == TExprKind::NilConst;
}

TChecker::TChecker(TProgram& Program) : FProgram(Program) {
  // Scope 0 is the outermost scope, and it has to exist before Basic and Alias write into
  // FScopes[0].
  FScopes.emplace_back();
  // Basic makes a new type object and names it; Alias gives an existing object a second name, so
  // LongInt and Integer are the same pointer. Keys are lowercased because every lookup is
  // case-insensitive.
  auto Basic = [&](const char* Name, TTypeKind Kind, int Bits = 32, bool Unsigned = false) {
    TType* T = FProgram.NewType(Kind, Name);
    T->Bits = Bits;
    T->Unsigned = Unsigned;
    TSymbol S;
    S.Kind = TSymKind::Type;
    S.Type = T;
    FScopes[0][LowerCase(Name)] = S;
    return T;
  };
  auto Alias = [&](const char* Name, TType* T) {
    TSymbol S;
    S.Kind = TSymKind::Type;
    S.Type = T;
    FScopes[0][LowerCase(Name)] = S;
  };
  // Void, nil and set are created but not entered into scope 0, so scripts cannot name them.
  TVoid = FProgram.NewType(TTypeKind::Void, "void");
  TBoolean = Basic("Boolean", TTypeKind::Boolean);
  TInteger = Basic("Integer", TTypeKind::Integer, 32);
  Alias("LongInt", TInteger);
  TInt64 = Basic("Int64", TTypeKind::Integer, 64);
  TCardinal = Basic("Cardinal", TTypeKind::Integer, 32, true);
  Alias("LongWord", TCardinal);
  TByte = Basic("Byte", TTypeKind::Integer, 8, true);
  TWord = Basic("Word", TTypeKind::Integer, 16, true);
  // ShortInt and SmallInt can be named but are not kept in fields; because their Bits differ from
  // Integer's, SameType treats them as distinct, and Coerce converts between them with cvWrap.
  Basic("ShortInt", TTypeKind::Integer, 8);
  Basic("SmallInt", TTypeKind::Integer, 16);
  // Every real alias maps to this one Double object. Bits keeps its default of 32, but SameType
  // ignores Bits for reals.
  TReal = Basic("Double", TTypeKind::Real);
  Alias("Extended", TReal);
  Alias("Single", TReal);
  Alias("Real", TReal);
  Alias("Currency", TReal);
  Alias("TDateTime", TReal);
  TChar = Basic("Char", TTypeKind::Char);
  Alias("AnsiChar", TChar);
  TString = Basic("string", TTypeKind::String);
  Alias("AnsiString", TString);
  Alias("WideString", TString);
  Alias("UnicodeString", TString);
  TNil = FProgram.NewType(TTypeKind::Nil, "nil");
  TSetT = FProgram.NewType(TTypeKind::Set, "set");
  // true and false are Boolean constants that hold 1 and 0 in Value.I; CheckName turns them into
  // IntConst nodes typed Boolean.
  TSymbol T;
  T.Kind = TSymKind::Const;
  T.Type = TBoolean;
  T.Value.I = 1;
  FScopes[0]["true"] = T;
  T.Value.I = 0;
  FScopes[0]["false"] = T;
  T.Type = TInteger;
  T.Value.I = 2147483647;
  FScopes[0]["maxint"] = T;
  // Builtins are stored by direct assignment rather than Declare, so a duplicate name here
  // overwrites the entry instead of raising an error.
  for (size_t I = 0; I < std::size(BuiltinNames); ++I) {
    TSymbol B;
    B.Kind = TSymKind::Builtin;
    B.Builtin = static_cast<TBuiltin>(I);
    FScopes[0][LowerCase(BuiltinNames[I])] = B;
  }
}

// Grows the stack until FScopes[Level] exists. It never pops, so scopes that are already deeper
// are kept.
void TChecker::OpenScope(TLevel Level) {
  while (static_cast<int>(FScopes.size()) <= static_cast<int>(Level)) FScopes.emplace_back();
}

// Removes every scope above lvRoutine, such as handler scopes, but leaves the routine's own scope
// in place.
void TChecker::CloseRoutineScope() {
  while (FScopes.size() > lvRoutine + 1) FScopes.pop_back();
}

// Only the innermost scope is searched for duplicates, so a local may shadow a global, while
// declaring the same lowercase name twice in one scope is an error.
void TChecker::Declare(const std::string& Name, TSymbol Sym, int Line, int Col) {
  auto& Scope = FScopes.back();
  const std::string Key = LowerCase(Name);
  if (Scope.count(Key)) CompileError(Line, Col, TMsg::DuplicateIdentifier, Name);
  Scope.emplace(Key, std::move(Sym));
}

// Searches from the innermost scope outward. The returned pointer refers into that scope's
// storage, so it must not be kept after the scope is popped.
const TSymbol* TChecker::Lookup(const std::string& Name) const {
  const std::string Key = LowerCase(Name);
  for (auto It = FScopes.rbegin(); It != FScopes.rend(); ++It) {
    auto F = It->find(Key);
    if (F != It->end()) return &F->second;
  }
  return nullptr;
}

TType* TChecker::FindType(const std::string& Name) const {
  const TSymbol* S = Lookup(Name);
  return S && S->Kind == TSymKind::Type ? S->Type : nullptr;
}

// Inside a routine the slot is the next index in FRoutine->Slots; outside one it is the next index
// in FProgram.Globals, which also records HostShared. An empty Name reserves storage without
// declaring anything. Example: a function with parameters a and b uses slots 0, 1 and Result slot
// 2, so its first local gets slot 3.
TSymbol TChecker::AddVariable(const std::string& Name, TType* Type, int Line, int Col, bool HostShared) {
  TSymbol S;
  S.Kind = TSymKind::Var;
  S.Type = Type;
  if (FRoutine) {
    S.Storage = TStorage::Local;
    S.Slot = static_cast<int>(FRoutine->Slots.size());
    FRoutine->Slots.push_back(Type);
  } else {
    S.Storage = TStorage::Global;
    S.Slot = static_cast<int>(FProgram.Globals.size());
    FProgram.Globals.push_back({Name, Type, HostShared});
  }
  if (!Name.empty()) Declare(Name, S, Line, Col);
  return S;
}

// Parameters take the first slots in declaration order and Result takes the slot after them.
// Reference parameters become RefLocal. Slots is cleared so that numbering restarts at 0.
void TChecker::BeginRoutine(TRoutine* R) {
  OpenScope(lvRoutine);
  FRoutine = R;
  R->Slots.clear();
  for (const auto& P : R->Params) {
    TSymbol S;
    S.Kind = TSymKind::Var;
    S.Type = P.Type;
    S.Storage = P.IsRef() ? TStorage::RefLocal : TStorage::Local;
    S.Slot = static_cast<int>(R->Slots.size());
    R->Slots.push_back(P.Type);
    Declare(P.Name, S, R->Line, R->Col);
  }
  if (R->Result) {
    TSymbol S;
    S.Kind = TSymKind::Var;
    S.Type = R->Result;
    S.Storage = TStorage::Local;
    S.Slot = R->ResultSlot = static_cast<int>(R->Slots.size());
    R->Slots.push_back(R->Result);
    // A parameter named Result already occupies the key, and then the implicit result variable is
    // not added under that name. The key is written lowercase to match the lowercased lookups.
    if (!FScopes.back().count("result")) FScopes.back().emplace("result", S);
  }
}

// CloseRoutineScope leaves the routine scope on top of the stack, and the pop then removes it.
// Clearing FRoutine sends later variables back to global storage.
void TChecker::EndRoutine() {
  CloseRoutineScope();
  FScopes.pop_back();  // the routine's own scope
  FRoutine = nullptr;
}

// Integers are equal when both width and signedness match, so Integer and Cardinal differ.
// Boolean, Real, Char and String match by kind alone. Dynamic and open arrays compare their
// element types recursively, but only within the same kind. Every other kind, such as records,
// classes and enums, is equal only to the same object.
bool TChecker::SameType(const TType* A, const TType* B) const {
  if (A == B) return true;
  if (!A || !B || A->Kind != B->Kind) return false;
  switch (A->Kind) {
    case TTypeKind::Integer:
      return A->Bits == B->Bits && A->Unsigned == B->Unsigned;
    case TTypeKind::Boolean:
    case TTypeKind::Real:
    case TTypeKind::Char:
    case TTypeKind::String:
      return true;
    case TTypeKind::DynArray:
    case TTypeKind::OpenArray:
      return SameType(A->Elem, B->Elem);
    default:
      return false;
  }
}

void TChecker::Mismatch(const TExpr& E) const { CompileError(E.Line, E.Col, TMsg::TypeMismatch); }

// Folds only when every argument is already a literal, by evaluating the node at compile time and
// turning it into a leaf. The new literal kind comes from the checked type: Real gives RealConst,
// String gives StrConst, and everything else, including Boolean and Char, gives IntConst. Example:
// 2 + 3 becomes IntConst 5 typed Integer. Callers must set E->Type first.
void TChecker::Fold(PExpr& E) {
  for (const auto& A : E->Args)
    if (!IsConst(*A)) return;
  TValue V;
  try {
    V = Exec::EvalConstant(*E);
  } catch (...) {
    return;  // a constant that fails (1 div 0) fails when it runs, with its run-time message
  }
  const TTypeKind K = E->Type->Kind;
  E->Args.clear();
  if (K == TTypeKind::Real) {
    E->Kind = TExprKind::RealConst;
    E->D = V.D;
  } else if (K == TTypeKind::String) {
    E->Kind = TExprKind::StrConst;
    E->S = std::move(V.S);
  } else {
    E->Kind = TExprKind::IntConst;
    E->I = V.I;
  }
}

// Rewrites E so that it has type To, or reports a mismatch. Array targets are handled first; then
// equal types; then integer-to-integer through cvWrap, integer-to-real, char-to-string,
// nil-to-class and subclass-to-class. There is no real-to-integer or anything-to-Boolean
// conversion.
void TChecker::Coerce(PExpr& E, TType* To) {
  TType* From = E->Type;
  if (To->Kind == TTypeKind::OpenArray || To->Kind == TTypeKind::DynArray) {
    // A bracket list parsed as a set is reinterpreted as an array constructor when the target is
    // an array. Each element is checked if needed and then coerced to the element type; ranges are
    // rejected. Example: [1, 2.5] passed to an open array of Double wraps 1 in cvIntToReal, which
    // folds to RealConst 1.0.
    if (E->Kind == TExprKind::SetCtor || E->Kind == TExprKind::ArrayCtor) {
      for (auto& A : E->Args) {
        if (A->Kind == TExprKind::Range) Mismatch(*A);
        if (!A->Type) CheckExpr(A);
        Coerce(A, To->Elem);
      }
      E->Kind = TExprKind::ArrayCtor;
      E->Type = To;
      return;
    }
    // An existing array passes when its element type matches. A static array is accepted only by
    // an open-array target, not by a dynamic one.
    if (From && From->IsArray() && SameType(From->Elem, To->Elem) &&
        (To->Kind == TTypeKind::OpenArray || From->Kind != TTypeKind::StaticArray))
      return;
    Mismatch(*E);
  }
  // For equal types the node is retagged with the target object, except for array targets, which
  // keep the source type.
  if (SameType(From, To)) {
    if (From != To && To->Kind != TTypeKind::OpenArray && To->Kind != TTypeKind::DynArray) E->Type = To;
    return;
  }
  if (!From) Mismatch(*E);
  // Integers of any width and signedness convert through cvWrap. The Fold that follows turns a
  // converted literal straight into a constant.
  if (IsInt(To) && IsInt(From)) {
    E = Wrap(FProgram.Nodes, std::move(E), TExprKind::Convert, cvWrap, To);
    Fold(E);
    return;
  }
  if (IsReal(To) && IsInt(From)) {
    E = Wrap(FProgram.Nodes, std::move(E), TExprKind::Convert, cvIntToReal, To);
    Fold(E);
    return;
  }
  // A one-character literal already holds its text in S, so retagging it is enough. Any other Char
  // value, including a folded Chr(...) result, which is an IntConst, gets a run-time cvCharToStr
  // node.
  if (To->Kind == TTypeKind::String && From->Kind == TTypeKind::Char) {
    if (E->Kind == TExprKind::StrConst) {
      E->Type = To;
      return;
    }
    E = Wrap(FProgram.Nodes, std::move(E), TExprKind::Convert, cvCharToStr, To);
    return;
  }
  if (To->Kind == TTypeKind::Class && From->Kind == TTypeKind::Nil) {
    E->Type = To;
    return;
  }
  // An upcast needs no node. A downcast or a cast between unrelated classes falls through to the
  // mismatch.
  if (To->Kind == TTypeKind::Class && From->Kind == TTypeKind::Class && From->Class->InheritsFrom(To->Class))
    return;
  Mismatch(*E);
}

// Copies all three value fields whatever the literal kind, and reports the node's type through
// Type; the caller reads the field that matches. Case labels use only I.
TValue TChecker::ConstValue(PExpr& E, TType*& Type) {
  if (!IsConst(*E)) CompileError(E->Line, E->Col, TMsg::ConstantExpressionExpected);
  Type = E->Type;
  TValue V;
  V.I = E->I;
  V.D = E->D;
  V.S = E->S;
  return V;
}

// Resolves E by its kind and may replace it with a different node, which is why it takes a
// reference. Nodes that are already resolved fall to the default and are left unchanged.
void TChecker::CheckExpr(PExpr& E) {
  switch (E->Kind) {
    case TExprKind::IntConst:
      // An integer literal is Integer when it fits in 32 signed bits and Int64 otherwise; for
      // example, 3000000000 becomes Int64. A type that is already set is kept.
      if (!E->Type) E->Type = (E->I >= INT32_MIN && E->I <= INT32_MAX) ? TInteger : TInt64;
      break;
    case TExprKind::RealConst:
      if (!E->Type) E->Type = TReal;
      break;
    case TExprKind::StrConst:
      if (!E->Type) {
        // A one-character literal becomes a Char whose code is in I. Empty and longer literals are
        // strings.
        if (E->S.size() == 1) {
          E->Type = TChar;
          E->I = static_cast<unsigned char>(E->S[0]);
        } else {
          E->Type = TString;
        }
      }
      break;
    case TExprKind::NilConst:
      E->Type = TNil;
      break;
    case TExprKind::Name:
      CheckName(E);
      break;
    case TExprKind::Field:
      CheckField(E);
      break;
    case TExprKind::Index:
      CheckIndex(E);
      break;
    case TExprKind::Call:
      CheckCall(E);
      break;
    case TExprKind::Unary:
      CheckUnary(E);
      break;
    case TExprKind::Binary:
      CheckBinary(E);
      break;
    case TExprKind::SetCtor:
      CheckSet(E);
      break;
    // A range is valid only inside a set constructor or a case label, and both of those check the
    // bounds themselves.
    case TExprKind::Range:
      Mismatch(*E);
    default:
      break;  // already resolved
  }
  // Catches an indexed property used without brackets. CheckIndex reaches its base through
  // CheckField directly, so this test does not fire there.
  if (E->Kind == TExprKind::PropGet && E->Slot == PendingIndex)
    CompileError(E->Line, E->Col, TMsg::InvalidNumberOfParameters);
}

// Turns a bare routine name, or obj.Method, into a call with no arguments. Self, when given,
// becomes argument 0. Whether the call is native or script depends on NativeIndex.
void TChecker::CallWithoutParens(PExpr& E, TRoutine* R, PExpr Self) {
  auto C = FProgram.Nodes.New<TExpr>();
  C->Kind = R->NativeIndex >= 0 ? TExprKind::CallNative : TExprKind::CallScript;
  C->Line = E->Line;
  C->Col = E->Col;
  C->Routine = R;
  C->Type = R->Result ? R->Result : TVoid;
  if (Self) C->Args.push_back(std::move(Self));
  if (!R->Params.empty()) CompileError(E->Line, E->Col, TMsg::InvalidNumberOfParameters);
  E = std::move(C);
}

// Replaces a name with what its symbol stands for: an inlined literal, a variable slot, a class
// reference, a call, or a builtin call.
void TChecker::CheckName(PExpr& E) {
  const TSymbol* S = Lookup(E->S);
  if (!S) CompileError(E->Line, E->Col, TMsg::UnknownIdentifier, E->S);
  switch (S->Kind) {
    // Constants are inlined as literals of their own type. Boolean and integer constants become
    // IntConst. A Char constant becomes a one-character StrConst with its code in I, taken either
    // from the stored text or from Value.I, so that Coerce can retag it as a string.
    case TSymKind::Const:
      E->Type = S->Type;
      if (S->Type->Kind == TTypeKind::Real) {
        E->Kind = TExprKind::RealConst;
        E->D = S->Value.D;
      } else if (S->Type->Kind == TTypeKind::String) {
        E->Kind = TExprKind::StrConst;
        E->S = S->Value.S;
      } else if (S->Type->Kind == TTypeKind::Char) {
        E->Kind = TExprKind::StrConst;
        E->S = S->Value.S.empty() ? std::string(1, static_cast<char>(S->Value.I)) : S->Value.S;
        E->I = static_cast<unsigned char>(E->S[0]);
      } else {
        E->Kind = TExprKind::IntConst;
        E->I = S->Value.I;
      }
      break;
    case TSymKind::Var:
      E->Kind = S->Storage == TStorage::Global  ? TExprKind::Global
                : S->Storage == TStorage::Local ? TExprKind::Local
                                                : TExprKind::RefLocal;
      E->Slot = S->Slot;
      E->Type = S->Type;
      break;
    // A type name is usable in an expression only when it is a class, as the base of TFoo.Create.
    case TSymKind::Type:
      if (S->Type->Kind != TTypeKind::Class) Mismatch(*E);
      E->Kind = TExprKind::ClassRef;
      E->Type = S->Type;
      break;
    case TSymKind::Routine:
      CallWithoutParens(E, S->Routine, nullptr);
      break;
    // The builtin is checked with whatever arguments the node already holds, so Count rejects a
    // builtin that needs arguments.
    case TSymKind::Builtin:
      E->Kind = TExprKind::CallBuiltin;
      E->Op = static_cast<uint8_t>(S->Builtin);
      CheckBuiltin(E, S->Builtin);
      break;
  }
}

// Checks the base first and then resolves by what the base is: a class reference gives a
// constructor call without parentheses, a record gives a field index, and an object gives a
// property and otherwise a method. Properties are searched before methods, so a property wins when
// both have the same name.
void TChecker::CheckField(PExpr& E) {
  PExpr& Base = E->Args[0];
  CheckExpr(Base);
  const std::string Key = LowerCase(E->S);
  TType* BT = Base->Type;
  if (Base->Kind == TExprKind::ClassRef) {
    TRoutine* M = BT->Class->FindMethod(Key);
    if (!M) CompileError(E->Line, E->Col, TMsg::UnknownIdentifier, E->S);
    if (!M->IsConstructor) Mismatch(*E);
    E->Kind = TExprKind::Construct;
    E->Routine = M;
    E->Type = BT;
    // The class reference is dropped because a constructor call does not need an object argument.
    E->Args.clear();
    if (!M->Params.empty()) CompileError(E->Line, E->Col, TMsg::InvalidNumberOfParameters);
    return;
  }
  // Record fields are matched case-insensitively by a linear scan. Slot holds the field's
  // position, and Args[0] stays as the record value.
  if (BT->Kind == TTypeKind::Record) {
    for (size_t I = 0; I < BT->Fields.size(); ++I) {
      if (LowerCase(BT->Fields[I].Name) == Key) {
        E->Kind = TExprKind::Field;
        E->Slot = static_cast<int>(I);
        E->Type = BT->Fields[I].Type;
        return;
      }
    }
    CompileError(E->Line, E->Col, TMsg::UnknownIdentifier, E->S);
  }
  if (BT->Kind == TTypeKind::Class) {
    if (const TProperty* P = BT->Class->FindProperty(Key)) {
      E->Kind = TExprKind::PropGet;
      E->Routine = P->Getter;
      E->Type = P->Type;
      // Slot 0 marks a finished property read. PendingIndex marks one that is still waiting for
      // its [..] arguments, which CheckIndex supplies; a bare use is caught at the end of
      // CheckExpr.
      E->Slot = P->IndexParams.empty() ? 0 : PendingIndex;
      return;
    }
    if (TRoutine* M = BT->Class->FindMethod(Key)) {
      if (M->IsConstructor) Mismatch(*E);
      // Base refers into E's argument list, so it is moved out before E is replaced.
      PExpr Self = std::move(Base);
      CallWithoutParens(E, M, std::move(Self));
      return;
    }
    CompileError(E->Line, E->Col, TMsg::UnknownIdentifier, E->S);
  }
  Mismatch(*E);
}

// Matches the arguments from FirstArg onward to the parameters by position, and the counts must be
// equal. Reference parameters take a variable of the same type, or a subclass for class
// parameters, with no conversion. Value parameters go through Coerce, so a Byte argument is
// accepted for an Integer value parameter but rejected for a var Integer parameter.
void TChecker::CheckArguments(TExpr& Call, TRoutine* R, size_t FirstArg) {
  if (Call.Args.size() - FirstArg != R->Params.size())
    CompileError(Call.Line, Call.Col, TMsg::InvalidNumberOfParameters);
  for (size_t I = 0; I < R->Params.size(); ++I) {
    const TParam& P = R->Params[I];
    PExpr& A = Call.Args[FirstArg + I];
    if (P.IsRef()) {
      CheckExpr(A);
      RequireLValue(*A);
      if (!SameType(A->Type, P.Type) &&
          !(P.Type->Kind == TTypeKind::Class && A->Type->Kind == TTypeKind::Class &&
            A->Type->Class->InheritsFrom(P.Type->Class)))
        Mismatch(*A);
      continue;
    }
    // A bracket list is left unchecked so that Coerce can turn it into an array constructor when
    // the parameter is an array; CheckExpr would type it as a set first.
    if (A->Kind != TExprKind::SetCtor) CheckExpr(A);
    Coerce(A, P.Type);
  }
}

void TChecker::CheckCall(PExpr& E) {
  // Args[0] is the callee and the rest are the arguments. Both are moved out so that E can be
  // rebuilt as the resolved call holding only what the target expects.
  PExpr Callee = std::move(E->Args[0]);
  TExprList Args;
  for (size_t I = 1; I < E->Args.size(); ++I) Args.push_back(std::move(E->Args[I]));
  const int Line = E->Line, Col = E->Col;
  if (Callee->Kind == TExprKind::Name) {
    const TSymbol* S = Lookup(Callee->S);
    if (!S) CompileError(Callee->Line, Callee->Col, TMsg::UnknownIdentifier, Callee->S);
    if (S->Kind == TSymKind::Builtin) {
      E->Kind = TExprKind::CallBuiltin;
      E->Op = static_cast<uint8_t>(S->Builtin);
      E->Args = std::move(Args);
      CheckBuiltin(E, S->Builtin);
      return;
    }
    if (S->Kind != TSymKind::Routine) Mismatch(*Callee);
    TRoutine* R = S->Routine;
    E->Kind = R->NativeIndex >= 0 ? TExprKind::CallNative : TExprKind::CallScript;
    E->Routine = R;
    E->Type = R->Result ? R->Result : TVoid;
    E->Args = std::move(Args);
    CheckArguments(*E, R, 0);
    return;
  }
  if (Callee->Kind == TExprKind::Field) {
    PExpr& Base = Callee->Args[0];
    CheckExpr(Base);
    const std::string Key = LowerCase(Callee->S);
    TType* BT = Base->Type;
    if (Base->Kind == TExprKind::ClassRef) {
      TRoutine* M = BT->Class->FindMethod(Key);
      if (!M) CompileError(Callee->Line, Callee->Col, TMsg::UnknownIdentifier, Callee->S);
      if (!M->IsConstructor) Mismatch(*Callee);
      E->Kind = TExprKind::Construct;
      E->Routine = M;
      E->Type = BT;
      E->Args = std::move(Args);
      E->Line = Callee->Line;
      E->Col = Callee->Col;
      CheckArguments(*E, M, 0);
      return;
    }
    // A method call through an object is made CallNative here, with the object as argument 0, so
    // its parameters are matched from index 1.
    if (BT->Kind == TTypeKind::Class) {
      TRoutine* M = BT->Class->FindMethod(Key);
      if (!M) CompileError(Callee->Line, Callee->Col, TMsg::UnknownIdentifier, Callee->S);
      if (M->IsConstructor) Mismatch(*Callee);
      E->Kind = TExprKind::CallNative;
      E->Routine = M;
      E->Type = M->Result ? M->Result : TVoid;
      E->Line = Callee->Line;
      E->Col = Callee->Col;
      E->Args.clear();
      E->Args.push_back(std::move(Base));
      for (auto& A : Args) E->Args.push_back(std::move(A));
      CheckArguments(*E, M, 1);
      return;
    }
  }
  // Any other callee, such as a record field or the result of an expression, is reported at the
  // call's position, which was saved before the arguments were moved.
  CompileError(Line, Col, TMsg::TypeMismatch);
}

void TChecker::CheckIndex(PExpr& E) {
  PExpr& Base = E->Args[0];
  // The base may be a property still waiting for its index: checked here without that test.
  switch (Base->Kind) {
    case TExprKind::Field:
      CheckField(Base);
      break;
    default:
      CheckExpr(Base);
  }
  TType* BT = Base->Type;
  // The index arguments are appended after the object, giving the getter call (object,
  // indexes...). Example: SL.Strings[i] becomes PropGet(Getter, [SL, i]). Setting Slot to 0 marks
  // it complete.
  if (Base->Kind == TExprKind::PropGet && Base->Slot == PendingIndex) {
    PExpr P = std::move(Base);
    P->Slot = 0;
    for (size_t I = 1; I < E->Args.size(); ++I) P->Args.push_back(std::move(E->Args[I]));
    // The getter takes the object, then the index arguments.
    CheckArguments(*P, P->Routine, 1);
    E = std::move(P);
    return;
  }
  // Brackets on an object read the default property. The search starts at the object's class and
  // moves through its parents, and the first class that names a DefaultProperty supplies it.
  if (BT->Kind == TTypeKind::Class) {
    const TProperty* P = nullptr;
    for (const TClassInfo* C = BT->Class; C && !P; C = C->Parent)
      if (!C->DefaultProperty.empty()) P = C->FindProperty(C->DefaultProperty);
    if (!P) Mismatch(*E);
    E->Kind = TExprKind::PropGet;
    E->Routine = P->Getter;
    E->Type = P->Type;
    CheckArguments(*E, P->Getter, 1);
    return;
  }
  // a[i, j] is a[i][j].
  while (E->Args.size() > 2) {
    // Example: a[i, j, k] has Args [a, i, j, k]. Peeling k gives Index(Index(a, i, j), k), and the
    // recursive call peels j, so the result is ((a[i])[j])[k]. BT becomes the inner result's type.
    PExpr Last = std::move(E->Args.back());
    E->Args.pop_back();
    auto Outer = FProgram.Nodes.New<TExpr>();
    Outer->Kind = TExprKind::Index;
    Outer->Line = E->Line;
    Outer->Col = E->Col;
    Outer->Args.push_back(std::move(E));
    Outer->Args.push_back(std::move(Last));
    E = std::move(Outer);
    CheckIndex(E->Args[0]);
    BT = E->Args[0]->Type;
  }
  PExpr& Ix = E->Args[1];
  CheckExpr(Ix);
  // Any string is indexed by an Int64 and yields a Char. CheckAssign uses the StrIndex kind to
  // require that the string itself is a variable.
  if (BT->Kind == TTypeKind::String) {
    Coerce(Ix, TInt64);
    E->Kind = TExprKind::StrIndex;
    E->Type = TChar;
    return;
  }
  // Arrays accept any ordinal index, such as Char, Boolean or an enum. Only integer indexes are
  // widened to Int64; other index types keep their own type.
  if (BT->IsArray()) {
    if (!Ix->Type->IsOrdinal()) Mismatch(*Ix);
    if (Ix->Type->Kind == TTypeKind::Integer) Coerce(Ix, TInt64);
    E->Kind = TExprKind::Index;
    E->Type = BT->Elem;
    return;
  }
  Mismatch(*E);
}

// The parser supplies opNegI or opNotB, and the operand type picks the real variant: negating a
// real becomes opNegR, and not on an integer becomes the bitwise opNotI. Integer results are
// Integer unless the operand is 64-bit, so the negation of a Byte or a Cardinal is Integer.
void TChecker::CheckUnary(PExpr& E) {
  CheckExpr(E->Args[0]);
  TType* T = E->Args[0]->Type;
  switch (E->Op) {
    case opNegI:
      if (IsInt(T)) {
        E->Type = T->Bits == 64 ? TInt64 : TInteger;
      } else if (IsReal(T)) {
        E->Op = opNegR;
        E->Type = TReal;
      } else {
        Mismatch(*E->Args[0]);
      }
      break;
    case opNotB:
      if (IsBool(T)) {
        E->Type = TBoolean;
      } else if (IsInt(T)) {
        E->Op = opNotI;
        E->Type = T->Bits == 64 ? TInt64 : TInteger;
      } else {
        Mismatch(*E->Args[0]);
      }
      break;
    // Any other operator is unary plus. The node is dropped and the operand, already checked and
    // folded, takes its place.
    default:  // unary plus
      if (!IsNumeric(T)) Mismatch(*E->Args[0]);
      E = std::move(E->Args[0]);
      return;
  }
  Fold(E);
}

// Each element must be ordinal. A range's bounds must have the same type or both be integers, and
// the range node takes the type of its low bound. Every set gets the one shared TSetT, so the
// element type is not recorded in the set type.
void TChecker::CheckSet(PExpr& E) {
  TType* ElemT = nullptr;
  for (auto& A : E->Args) {
    if (A->Kind == TExprKind::Range) {
      CheckExpr(A->Args[0]);
      CheckExpr(A->Args[1]);
      if (!A->Args[0]->Type->IsOrdinal() || (!SameType(A->Args[0]->Type, A->Args[1]->Type) &&
                                                 !(IsInt(A->Args[0]->Type) && IsInt(A->Args[1]->Type))))
        Mismatch(*A);
      A->Type = A->Args[0]->Type;
    } else {
      CheckExpr(A);
      if (!A->Type->IsOrdinal()) Mismatch(*A);
    }
    if (!ElemT) ElemT = A->Type;
  }
  E->Type = TSetT;
}

// The parser supplies integer opcodes. This function picks the variant that fits the operand
// types, coerces the operands, sets the result type and then folds.
void TChecker::CheckBinary(PExpr& E) {
  TOp Op = static_cast<TOp>(E->Op);
  PExpr& L = E->Args[0];
  PExpr& R = E->Args[1];
  CheckExpr(L);
  // The right side of in must be a literal bracket list. Each element or range has to match the
  // left operand's type, or both have to be integers.
  if (Op == opIn) {
    if (R->Kind != TExprKind::SetCtor) Mismatch(*R);
    CheckSet(R);
    if (!L->Type->IsOrdinal()) Mismatch(*L);
    for (auto& A : R->Args) {
      const TType* AT = A->Type;
      const bool Fits = SameType(AT, L->Type) || (IsInt(AT) && IsInt(L->Type)) ||
                        (AT->Kind == TTypeKind::Enum && AT == L->Type);
      if (!Fits) Mismatch(*A);
    }
    E->Type = TBoolean;
    return;
  }
  CheckExpr(R);
  TType* LT = L->Type;
  TType* RT = R->Type;
  // The result is Int64 when either side is 64-bit or is a 32-bit unsigned type, whose values can
  // exceed the Integer range; otherwise it is Integer. Example: Byte + Word gives Integer, while
  // Cardinal + Byte gives Int64.
  auto IntResult = [&] {
    const bool Wide = LT->Bits == 64 || RT->Bits == 64 || (LT->Unsigned && LT->Bits == 32) ||
                      (RT->Unsigned && RT->Bits == 32);
    return Wide ? TInt64 : TInteger;
  };
  auto ToReal = [&] {
    Coerce(L, TReal);
    Coerce(R, TReal);
  };
  switch (Op) {
    case opAddI:
    case opSubI:
    case opMulI:
      // Mixed integer and real operands switch to the real opcode. A + between strings or chars
      // becomes a concatenation; for example, 'a' + 'b' retags both literals as strings and folds
      // to 'ab'.
      if (IsInt(LT) && IsInt(RT)) {
        E->Type = IntResult();
      } else if (IsNumeric(LT) && IsNumeric(RT)) {
        ToReal();
        E->Op = Op == opAddI ? opAddR : Op == opSubI ? opSubR : opMulR;
        E->Type = TReal;
      } else if (Op == opAddI && IsStrOrChar(LT) && IsStrOrChar(RT)) {
        Coerce(L, TString);
        Coerce(R, TString);
        E->Op = opConcat;
        E->Type = TString;
      } else {
        Mismatch(*E);
      }
      break;
    // / always yields a real, so 4 / 2 is Double 2.0.
    case opDivR:
      if (!IsNumeric(LT) || !IsNumeric(RT)) Mismatch(*E);
      ToReal();
      E->Type = TReal;
      break;
    case opDivI:
    case opModI:
    case opShlI:
    case opShrI:
      if (!IsInt(LT) || !IsInt(RT)) Mismatch(*E);
      // Shifts take their width from the left operand only; div and mod use IntResult.
      E->Type = (Op == opShlI || Op == opShrI) ? (LT->Bits == 64 ? TInt64 : TInteger) : IntResult();
      break;
    case opAndI:
    case opOrI:
    case opXorI:
      // These operators are logical for two Booleans and bitwise for two integers. Mixing a
      // Boolean with an integer is an error.
      if (IsBool(LT) && IsBool(RT)) {
        E->Op = Op == opAndI ? opAndB : Op == opOrI ? opOrB : opXorB;
        E->Type = TBoolean;
      } else if (IsInt(LT) && IsInt(RT)) {
        E->Type = IntResult();
      } else {
        Mismatch(*E);
      }
      break;
    case opEqI:
    case opNeI:
    case opLtI:
    case opGtI:
    case opLeI:
    case opGeI: {
      // Rel is the offset within the six comparison opcodes, so the Real and String families must
      // keep the same order as the Int family. Example: opLtI gives Rel 2, which maps to opEqR +
      // 2.
      const int Rel = Op - opEqI;
      // Chars compare as ordinals, and a Char compared with a string goes to string comparison.
      // Enums compare only with the same enum type.
      if ((IsInt(LT) && IsInt(RT)) || (LT->Kind == TTypeKind::Char && RT->Kind == TTypeKind::Char) ||
          (IsBool(LT) && IsBool(RT)) || (LT->Kind == TTypeKind::Enum && LT == RT)) {
        // ordinal comparison
      } else if (IsNumeric(LT) && IsNumeric(RT)) {
        ToReal();
        E->Op = static_cast<uint8_t>(opEqR + Rel);
      } else if (IsStrOrChar(LT) && IsStrOrChar(RT)) {
        Coerce(L, TString);
        Coerce(R, TString);
        E->Op = static_cast<uint8_t>(opEqS + Rel);
      } else if (IsClassLike(LT) && IsClassLike(RT) && (Op == opEqI || Op == opNeI)) {
        E->Op = Op == opEqI ? opEqO : opNeO;
      } else {
        Mismatch(*E);
      }
      E->Type = TBoolean;
      break;
    }
    default:
      Mismatch(*E);
  }
  // Folding can also reduce a comparison, for example 1 < 2 becomes IntConst 1 typed Boolean.
  Fold(E);
}

// Accepts variables, the function result, and field or element chains whose root is one of these.
// Property reads, calls, literals and StrIndex are rejected here.
void TChecker::RequireLValue(const TExpr& E) const {
  switch (E.Kind) {
    case TExprKind::Global:
    case TExprKind::Local:
    case TExprKind::RefLocal:
    case TExprKind::ResultVar:
      return;
    case TExprKind::Field:
    case TExprKind::Index:
      RequireLValue(*E.Args[0]);
      return;
    default:
      CompileError(E.Line, E.Col, TMsg::VariableRequired);
  }
}

// Checks the argument count first, then checks each argument and coerces it to the builtin's
// parameter type, and finally sets the result type. Arg coerces its argument, while VarArg
// requires a variable and returns its type without converting it.
void TChecker::CheckBuiltin(PExpr& E, TBuiltin B) {
  auto& A = E->Args;
  // Count runs before any argument is indexed, so each later A[I] is in range.
  auto Count = [&](size_t Min, size_t Max) {
    if (A.size() < Min || A.size() > Max) CompileError(E->Line, E->Col, TMsg::InvalidNumberOfParameters);
  };
  auto Arg = [&](size_t I, TType* T) {
    CheckExpr(A[I]);
    Coerce(A[I], T);
  };
  auto VarArg = [&](size_t I) -> TType* {
    CheckExpr(A[I]);
    RequireLValue(*A[I]);
    return A[I]->Type;
  };
  switch (B) {
    case TBuiltin::Length:
    case TBuiltin::High:
    case TBuiltin::Low:
      Count(1, 1);
      CheckExpr(A[0]);
      // Length also accepts a Char by turning it into a string first; High and Low do not.
      if (A[0]->Type->Kind == TTypeKind::Char && B == TBuiltin::Length) Coerce(A[0], TString);
      if (A[0]->Type->Kind != TTypeKind::String && !A[0]->Type->IsArray()) Mismatch(*A[0]);
      E->Type = TInteger;
      break;
    case TBuiltin::Copy:
      Count(3, 3);
      Arg(0, TString);
      // Positions and counts are taken as Int64, so any integer width converts to them.
      Arg(1, TInt64);
      Arg(2, TInt64);
      E->Type = TString;
      break;
    case TBuiltin::Pos:
      Count(2, 2);
      Arg(0, TString);
      Arg(1, TString);
      E->Type = TInteger;
      break;
    case TBuiltin::Delete:
      Count(3, 3);
      if (VarArg(0)->Kind != TTypeKind::String) Mismatch(*A[0]);
      Arg(1, TInt64);
      Arg(2, TInt64);
      E->Type = TVoid;
      break;
    case TBuiltin::Insert:
      Count(3, 3);
      Arg(0, TString);
      if (VarArg(1)->Kind != TTypeKind::String) Mismatch(*A[1]);
      Arg(2, TInt64);
      E->Type = TVoid;
      break;
    case TBuiltin::UpperCase:
    case TBuiltin::LowerCase:
    case TBuiltin::Trim:
    case TBuiltin::TrimLeft:
    case TBuiltin::TrimRight:
      Count(1, 1);
      Arg(0, TString);
      E->Type = TString;
      break;
    case TBuiltin::IntToStr:
      Count(1, 1);
      Arg(0, TInt64);
      E->Type = TString;
      break;
    case TBuiltin::StrToInt:
      Count(1, 1);
      Arg(0, TString);
      E->Type = TInteger;
      break;
    case TBuiltin::StrToIntDef:
      Count(2, 2);
      Arg(0, TString);
      Arg(1, TInteger);
      E->Type = TInteger;
      break;
    case TBuiltin::FloatToStr:
      Count(1, 1);
      Arg(0, TReal);
      E->Type = TString;
      break;
    case TBuiltin::StrToFloat:
      Count(1, 1);
      Arg(0, TString);
      E->Type = TReal;
      break;
    case TBuiltin::Format:
      Count(2, 2);
      Arg(0, TString);
      // The second argument of Format must be a bracket list of scalars. It is marked ArrayCtor
      // but typed TSetT, and its elements keep their own types instead of being coerced to one
      // element type.
      if (A[1]->Kind != TExprKind::SetCtor) Mismatch(*A[1]);
      for (auto& X : A[1]->Args) {
        if (X->Kind == TExprKind::Range) Mismatch(*X);
        CheckExpr(X);
        const TTypeKind K = X->Type->Kind;
        if (K != TTypeKind::Integer && K != TTypeKind::Real && K != TTypeKind::String && K != TTypeKind::Char &&
            K != TTypeKind::Boolean)
          Mismatch(*X);
      }
      A[1]->Kind = TExprKind::ArrayCtor;
      A[1]->Type = TSetT;
      E->Type = TString;
      break;
    case TBuiltin::Chr:
      Count(1, 1);
      Arg(0, TInt64);
      E->Type = TChar;
      break;
    case TBuiltin::Ord:
      Count(1, 1);
      CheckExpr(A[0]);
      if (!A[0]->Type->IsOrdinal()) Mismatch(*A[0]);
      // Ord returns Int64 only for 64-bit integers; Char, Boolean and enums give Integer.
      E->Type = A[0]->Type->Bits == 64 && IsInt(A[0]->Type) ? TInt64 : TInteger;
      break;
    case TBuiltin::Succ:
    case TBuiltin::Pred:
      Count(1, 1);
      CheckExpr(A[0]);
      if (!A[0]->Type->IsOrdinal()) Mismatch(*A[0]);
      E->Type = A[0]->Type;
      break;
    case TBuiltin::Inc:
    case TBuiltin::Dec:
      Count(1, 2);
      if (!VarArg(0)->IsOrdinal()) Mismatch(*A[0]);
      if (A.size() == 2) Arg(1, TInt64);
      E->Type = TVoid;
      break;
    case TBuiltin::Round:
    case TBuiltin::Trunc:
      Count(1, 1);
      Arg(0, TReal);
      // Integer arguments are converted to Double by Arg before rounding or truncation.
      E->Type = TInt64;
      break;
    case TBuiltin::Abs:
    case TBuiltin::Sqr:
      Count(1, 1);
      CheckExpr(A[0]);
      if (!IsNumeric(A[0]->Type)) Mismatch(*A[0]);
      // Abs and Sqr keep a real type, and otherwise give Int64 for 64-bit input and Integer for
      // any other width.
      E->Type = IsReal(A[0]->Type) ? TReal : (A[0]->Type->Bits == 64 ? TInt64 : TInteger);
      break;
    case TBuiltin::Sqrt:
    case TBuiltin::Int:
    case TBuiltin::Frac:
      Count(1, 1);
      Arg(0, TReal);
      E->Type = TReal;
      break;
    case TBuiltin::SetLength: {
      Count(2, 2);
      const TType* T = VarArg(0);
      if (T->Kind != TTypeKind::String && T->Kind != TTypeKind::DynArray) Mismatch(*A[0]);
      Arg(1, TInt64);
      E->Type = TVoid;
      break;
    }
    case TBuiltin::Assigned:
      Count(1, 1);
      CheckExpr(A[0]);
      if (!IsClassLike(A[0]->Type)) Mismatch(*A[0]);
      E->Type = TBoolean;
      break;
    case TBuiltin::SameText:
    case TBuiltin::CompareText:
      Count(2, 2);
      Arg(0, TString);
      Arg(1, TString);
      E->Type = B == TBuiltin::SameText ? TBoolean : TInteger;
      break;
    case TBuiltin::StringOfChar:
      Count(2, 2);
      Arg(0, TChar);
      Arg(1, TInt64);
      E->Type = TString;
      break;
    case TBuiltin::BoolToStr:
      Count(1, 2);
      Arg(0, TBoolean);
      if (A.size() == 2) Arg(1, TBoolean);
      E->Type = TString;
      break;
    // Exit, Break and Continue are valid only as statements, which CheckStatement handles before
    // expressions are checked.
    case TBuiltin::Exit:
    case TBuiltin::Break:
    case TBuiltin::Continue:
      Mismatch(*E);
  }
  // Only these builtin calls are folded themselves, and only when their arguments are literals;
  // for example, Length('abc') becomes IntConst 3.
  if (B == TBuiltin::Chr || B == TBuiltin::Ord || B == TBuiltin::Length || B == TBuiltin::UpperCase ||
      B == TBuiltin::LowerCase || B == TBuiltin::IntToStr)
    Fold(E);
}

// Checks the target and then the value, and coerces the value to the target's type. A property
// target becomes a PropSet statement.
void TChecker::CheckAssign(TStmt& S) {
  PExpr& T = S.A;
  // Inside a function, assigning to the function's own name writes the Result slot. This happens
  // only when the name still resolves to the current routine rather than to a local that shadows
  // it.
  if (T->Kind == TExprKind::Name && FRoutine && FRoutine->Result && LowerCase(T->S) == LowerCase(FRoutine->Name)) {
    const TSymbol* Sym = Lookup(T->S);
    if (Sym && Sym->Kind == TSymKind::Routine && Sym->Routine == FRoutine) {
      T->Kind = TExprKind::ResultVar;
      T->Slot = FRoutine->ResultSlot;
      T->Type = FRoutine->Result;
    }
  }
  // Field and Index targets go straight to CheckField and CheckIndex, so a bare indexed property
  // is not rejected by CheckExpr here; it is reported below instead.
  if (T->Kind == TExprKind::Field) {
    CheckField(T);
  } else if (T->Kind == TExprKind::Index) {
    CheckIndex(T);
  } else if (T->Kind != TExprKind::ResultVar) {
    CheckExpr(T);
  }
  CheckExpr(S.B);
  // The setter is found by walking from the object's class up through its parents to the property
  // whose Getter matches. The object and index arguments are kept, and only the routine is
  // switched to the setter.
  if (T->Kind == TExprKind::PropGet) {
    if (T->Slot == PendingIndex) CompileError(T->Line, T->Col, TMsg::InvalidNumberOfParameters);
    const TClassInfo* C = T->Args[0]->Type->Class;
    const TProperty* P = nullptr;
    for (; C && !P; C = C->Parent)
      for (const auto& Q : C->Properties)
        if (Q.Getter == T->Routine) P = &Q;
    if (!P || !P->Setter) CompileError(T->Line, T->Col, TMsg::VariableRequired);
    Coerce(S.B, P->Type);
    S.Kind = TStmtKind::PropSet;
    T->Routine = P->Setter;
    return;
  }
  // For s[i] := c, the string s itself must be assignable.
  if (T->Kind == TExprKind::StrIndex) RequireLValue(*T->Args[0]);
  else RequireLValue(*T);
  Coerce(S.B, T->Type);
}

void TChecker::CheckStatement(PStmt& SP) {
  TStmt& S = *SP;
  switch (S.Kind) {
    case TStmtKind::Empty:
    case TStmtKind::Break:
    case TStmtKind::Continue:
      break;
    case TStmtKind::Assign:
      CheckAssign(S);
      break;
    case TStmtKind::Call: {
      // Break, Continue and Exit are statements written like calls.
      TExpr* Callee = S.A.get();
      // The callee is either a bare name or a Call node whose name is in Args[0].
      const bool Called = Callee->Kind == TExprKind::Call;
      if (Called) Callee = Callee->Args[0].get();
      if (Callee->Kind == TExprKind::Name) {
        const TSymbol* Sym = Lookup(Callee->S);
        if (Sym && Sym->Kind == TSymKind::Builtin &&
            (Sym->Builtin == TBuiltin::Break || Sym->Builtin == TBuiltin::Continue || Sym->Builtin == TBuiltin::Exit)) {
          // The argument count leaves out the callee, which sits in Args[0].
          const size_t ArgCount = Called ? S.A->Args.size() - 1 : 0;
          if (Sym->Builtin == TBuiltin::Exit) {
            S.Kind = TStmtKind::Exit;
            // Exit with a value is allowed only in a function, and with at most one argument. The
            // value is coerced to the result type and written to the result slot; a plain Exit
            // leaves S.A empty.
            if (ArgCount > 1 || (ArgCount == 1 && (!FRoutine || !FRoutine->Result)))
              CompileError(S.A->Line, S.A->Col, TMsg::InvalidNumberOfParameters);
            if (ArgCount == 1) {
              PExpr V = std::move(S.A->Args[1]);
              CheckExpr(V);
              Coerce(V, FRoutine->Result);
              S.A = std::move(V);
              S.Slot = FRoutine->ResultSlot;
            } else {
              S.A.reset();
            }
            break;
          }
          if (ArgCount) CompileError(S.A->Line, S.A->Col, TMsg::InvalidNumberOfParameters);
          // FLoopDepth is raised only around loop bodies, so Break and Continue outside any loop
          // are errors.
          if (FLoopDepth == 0) CompileError(S.A->Line, S.A->Col, TMsg::BreakOutsideLoop);
          S.Kind = Sym->Builtin == TBuiltin::Break ? TStmtKind::Break : TStmtKind::Continue;
          S.A.reset();
          break;
        }
      }
      // Any other call statement must resolve to a call or a construction. A bare expression such
      // as a variable name is rejected.
      CheckExpr(S.A);
      const TExprKind K = S.A->Kind;
      if (K != TExprKind::CallScript && K != TExprKind::CallNative && K != TExprKind::CallBuiltin &&
          K != TExprKind::Construct)
        Mismatch(*S.A);
      break;
    }
    case TStmtKind::Block:
      for (auto& B : S.Body) CheckStatement(B);
      break;
    case TStmtKind::If:
      CheckExpr(S.A);
      // No conversion into Boolean exists, so an integer condition is a mismatch.
      Coerce(S.A, TBoolean);
      CheckStatement(S.Then);
      if (S.Else) CheckStatement(S.Else);
      break;
    case TStmtKind::Case: {
      CheckExpr(S.A);
      TType* ST = S.A->Type;
      if (!ST->IsOrdinal()) Mismatch(*S.A);
      // Each label is coerced to the selector's type, must be a constant, and is stored as an
      // inclusive (low, high) pair, with a single value V stored as (V, V). Example: with a Char
      // selector, 'a'..'z' gives the pair of the two character codes taken from I.
      for (auto& B : S.Branches) {
        for (auto& L : B.Labels) {
          TType* Dummy = nullptr;
          if (L->Kind == TExprKind::Range) {
            CheckExpr(L->Args[0]);
            Coerce(L->Args[0], ST);
            CheckExpr(L->Args[1]);
            Coerce(L->Args[1], ST);
            B.Ranges.emplace_back(ConstValue(L->Args[0], Dummy).I, ConstValue(L->Args[1], Dummy).I);
          } else {
            CheckExpr(L);
            Coerce(L, ST);
            const int64_t V = ConstValue(L, Dummy).I;
            B.Ranges.emplace_back(V, V);
          }
        }
        CheckStatement(B.Body);
      }
      if (S.Else) CheckStatement(S.Else);
      break;
    }
    case TStmtKind::While:
      CheckExpr(S.A);
      Coerce(S.A, TBoolean);
      // FLoopDepth counts the loops enclosing the current statement; a Repeat's until-condition is
      // checked after the count is restored.
      ++FLoopDepth;
      CheckStatement(S.Then);
      --FLoopDepth;
      break;
    case TStmtKind::Repeat:
      ++FLoopDepth;
      for (auto& B : S.Body) CheckStatement(B);
      --FLoopDepth;
      CheckExpr(S.A);
      Coerce(S.A, TBoolean);
      break;
    case TStmtKind::For:
      CheckExpr(S.A);
      // The control variable must be a plain local or global, not a reference parameter, field or
      // element. The bounds are coerced to its type.
      if (S.A->Kind != TExprKind::Local && S.A->Kind != TExprKind::Global)
        CompileError(S.A->Line, S.A->Col, TMsg::VariableRequired);
      if (!S.A->Type->IsOrdinal()) Mismatch(*S.A);
      CheckExpr(S.B);
      Coerce(S.B, S.A->Type);
      CheckExpr(S.C);
      Coerce(S.C, S.A->Type);
      ++FLoopDepth;
      CheckStatement(S.Then);
      --FLoopDepth;
      break;
    case TStmtKind::TryExcept:
    case TStmtKind::TryFinally:
      for (auto& B : S.Body) CheckStatement(B);
      for (auto& H : S.Handlers) {
        // The handler's exception class name is held in its Body's A expression. It is resolved to
        // a class, stored in H.Class, and then removed so that the body is checked as an ordinary
        // statement.
        TExpr& ClassName = *H.Body->A;
        TType* CT = FindType(ClassName.S);
        if (!CT) CompileError(ClassName.Line, ClassName.Col, TMsg::UnknownIdentifier, ClassName.S);
        if (CT->Kind != TTypeKind::Class) Mismatch(ClassName);
        H.Class = CT->Class;
        H.Body->A.reset();
        // The handler's variable is known inside its statement only.
        FScopes.emplace_back();
        // The handler variable gets a new slot, or an unnamed global entry. Its name goes only
        // into the pushed scope, so it is invisible outside the handler's statement.
        if (!H.VarName.empty()) {
          TSymbol V;
          V.Kind = TSymKind::Var;
          V.Type = CT;
          if (FRoutine) {
            V.Storage = TStorage::Local;
            V.Slot = static_cast<int>(FRoutine->Slots.size());
            FRoutine->Slots.push_back(CT);
          } else {
            V.Storage = TStorage::Global;
            V.Slot = static_cast<int>(FProgram.Globals.size());
            FProgram.Globals.push_back({std::string(), CT, false});
          }
          H.Slot = V.Slot;
          H.Global = V.Storage == TStorage::Global;
          FScopes.back().emplace(LowerCase(H.VarName), V);
        }
        CheckStatement(H.Body);
        FScopes.pop_back();
      }
      if (S.Then) CheckStatement(S.Then);
      if (S.Else) CheckStatement(S.Else);
      break;
    case TStmtKind::Raise:
      // A bare raise is accepted; a raise with a value needs an object of class type.
      if (S.A) {
        CheckExpr(S.A);
        if (S.A->Type->Kind != TTypeKind::Class) Mismatch(*S.A);
      }
      break;
    // These kinds are produced only by the rewrites above and need no further checks.
    case TStmtKind::Exit:
    case TStmtKind::PropSet:
      break;
  }
}

}  // namespace VEXA::Script::Checker
