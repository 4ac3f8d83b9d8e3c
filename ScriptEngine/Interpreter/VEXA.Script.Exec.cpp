/*
 * Runs a checked TProgram by walking its syntax tree. TState holds one run's state: the globals,
 * the current routine's frame, call depth, the statement budget, stack bounds and the stack of
 * exceptions being handled. Expressions go through typed evaluators (EvalInt, EvalReal, EvalStr)
 * that read common operands directly and fall back to Eval, which in turn dispatches on the
 * expression's type. Statements return a TFlow to unwind break, continue and exit; script
 * exceptions travel as EScriptRaise and run limits as EScriptAbort. TScriptExec binds host
 * functions into slots indexed by each routine's NativeIndex, then Run executes Main.
 */
#include "VEXA.Script.Exec.h"

#include "VEXA.Script.Checker.h"
#include "VEXA.Script.Messages.h"

#include "VEXAShared/RTL/SysUtils.h"

#include <pthread.h>

#include <cmath>
#include <cstdio>
#include <cstring>

namespace VEXA::Script::Exec {

using Checker::TBuiltin;
using Messages::MessageText;
using Messages::TMsg;

namespace {

// Pascal semantics at the limits.
constexpr int MaxCallDepth = 1000;
constexpr size_t MaxStringLength = size_t(64) << 20;  // a longer string is refused, not allocated
// SetLength refuses a dynamic array longer than 2^24, that is 16,777,216 elements.
constexpr int64_t MaxArrayLength = int64_t(1) << 24;

// A script exception: raised by the script or by a failing operation. try/except sees it.
struct EScriptRaise {
  // The raised script object; Message is kept beside it so Run can report the error text.
  std::shared_ptr<TScriptObject> Object;
  std::string Message;
  int Row, Col;
};

// The end of the run: the call depth or the statement budget is exhausted. Neither except nor
// finally runs for it, so a script cannot turn it into endless work.
struct EScriptAbort {
  std::string Message;
  int Row, Col;
};

// Continue ends a statement list early like the other non-Normal values; loops only test for Break
// and Exit, so it simply starts the next iteration.
enum class TFlow { Normal, Break, Continue, Exit };

// Truncates V to the type's width and signedness: an unsigned 8-bit type turns 300 into 44, a
// signed 8-bit one turns 200 into -56; any other Bits value is returned unchanged.
int64_t WrapTo(const TType* T, int64_t V) {
  switch (T->Bits) {
    case 8:
      return T->Unsigned ? int64_t(uint8_t(V)) : int64_t(int8_t(V));
    case 16:
      return T->Unsigned ? int64_t(uint16_t(V)) : int64_t(int16_t(V));
    case 32:
      return T->Unsigned ? int64_t(uint32_t(V)) : int64_t(int32_t(uint32_t(V)));
    default:
      return V;
  }
}

std::shared_ptr<TAggregate> CloneAggregate(const std::shared_ptr<TAggregate>& A, const TType* T);

// Types that copy on assignment get a deep clone of their aggregate and only A is written; every
// other type copies each value field, so aggregates and objects are then shared. Ref is never
// copied.
void CopyValue(TValue& Dst, const TValue& Src, const TType* T) {
  if (T->CopiesOnAssign()) {
    Dst.A = CloneAggregate(Src.A, T);
    return;
  }
  Dst.I = Src.I;
  Dst.D = Src.D;
  Dst.S = Src.S;
  Dst.A = Src.A;
  Dst.O = Src.O;
}

// Recursive: a record's items are cloned with their field types by position, any other aggregate
// with its element type; a null aggregate stays null.
std::shared_ptr<TAggregate> CloneAggregate(const std::shared_ptr<TAggregate>& A, const TType* T) {
  if (!A) return nullptr;
  auto R = std::make_shared<TAggregate>();
  R->Items.resize(A->Items.size());
  for (size_t I = 0; I < A->Items.size(); ++I) {
    const TType* ET = T->Kind == TTypeKind::Record ? T->Fields[I].Type : T->Elem;
    CopyValue(R->Items[I], A->Items[I], ET);
  }
  return R;
}

// Falls back to 8 MiB when the thread's attributes cannot be read; 8 MiB gives a limit of 6 MiB.
size_t StackLimit() {
  // Three quarters of this thread's stack; the rest is for the host and the runtime.
  pthread_attr_t Attr;
  size_t Size = size_t(8) << 20;
  if (pthread_getattr_np(pthread_self(), &Attr) == 0) {
    void* Addr = nullptr;
    pthread_attr_getstack(&Attr, &Addr, &Size);
    pthread_attr_destroy(&Attr);
  }
  return Size / 4 * 3;
}

}  // namespace

// Every field, Ref included, is reset. Records and static arrays get a fresh aggregate whose items
// are initialised recursively (array[5..9] gets 5 items); dynamic arrays, strings and objects
// start empty.
void InitValue(TValue& V, const TType* T) {
  V.I = 0;
  V.D = 0;
  V.S.clear();
  V.A.reset();
  V.O.reset();
  V.Ref = nullptr;
  if (T->Kind == TTypeKind::Record) {
    V.A = std::make_shared<TAggregate>();
    V.A->Items.resize(T->Fields.size());
    for (size_t I = 0; I < T->Fields.size(); ++I) InitValue(V.A->Items[I], T->Fields[I].Type);
  } else if (T->Kind == TTypeKind::StaticArray) {
    V.A = std::make_shared<TAggregate>();
    V.A->Items.resize(static_cast<size_t>(T->High - T->Low + 1));
    for (auto& E : V.A->Items) InitValue(E, T->Elem);
  }
}

// ---- The executor --------------------------------------------------------------------------------

struct TScriptExec::TState {
  const TProgram* Program;
  const std::vector<TNativeFn>* Natives;
  std::vector<TValue>* Globals;
  TValue* G = nullptr;  // Globals->data(): the globals do not move during a run
  // The running script routine's slots; parameters come first, then the remaining locals and
  // Result.
  TValue* Frame = nullptr;
  // Nested script calls; CallScript aborts at MaxCallDepth.
  int Depth = 0;
  bool Limited = false;
  // Remaining statement budget, counted down by Step only when Limited is set.
  int64_t Steps = 0;
  const std::function<void()>* Hook = nullptr;
  // Address of a local in Run; CallScript measures its distance to the current frame against
  // StackMax.
  const char* StackBase = nullptr;
  size_t StackMax = 0;
  // Exceptions whose handlers are running, innermost last, so that a bare raise can re-raise the
  // innermost one.
  std::vector<const EScriptRaise*> Handling;
  // Class given to exceptions raised by failing operations; null when the program has no class
  // named Exception.
  TClassInfo* ExceptionClass = nullptr;

  // ---- errors
  [[noreturn]] void Raise(int Row, int Col, std::string Message) {
    // A runtime error becomes an ordinary exception object, so a script's try/except can catch it
    // like one it raised itself.
    auto Obj = std::make_shared<TExceptionObject>(ExceptionClass, Message);
    throw EScriptRaise{std::move(Obj), std::move(Message), Row, Col};
  }
  [[noreturn]] void Raise(const TExpr* E, TMsg Msg, std::string_view Arg = {}) {
    Raise(E->Line, E->Col, MessageText(Msg, Arg));
  }
  [[noreturn]] void Abort(int Row, int Col, TMsg Msg) { throw EScriptAbort{MessageText(Msg), Row, Col}; }

  // Checked before the string grows, so an oversized result raises a catchable script error
  // instead of being allocated.
  void CheckLength(const TExpr* E, size_t N) {
    if (N > MaxStringLength) Raise(E, TMsg::OutOfMemory);
  }

  // ---- variables
  TValue& LRef(const TExpr* E, std::shared_ptr<TAggregate>* Keep) {
    switch (E->Kind) {
      case TExprKind::Global:
        return G[E->Slot];
      case TExprKind::Local:
      case TExprKind::ResultVar:
        return Frame[E->Slot];
      case TExprKind::RefLocal:
        return *Frame[E->Slot].Ref;
      case TExprKind::Field: {
        TValue& Base = LRef(E->Args[0].get(), Keep);
        if (Keep) *Keep = Base.A;
        return Base.A->Items[E->Slot];
      }
      case TExprKind::Index: {
        TValue& Base = LRef(E->Args[0].get(), Keep);
        const TType* AT = E->Args[0]->Type;
        const int64_t Ix = EvalInt(E->Args[1].get());
        // Static arrays are indexed from their low bound, dynamic ones from 0: for array[5..9],
        // index 7 selects item 2.
        const int64_t Low = AT->Kind == TTypeKind::StaticArray ? AT->Low : 0;
        // An empty dynamic array has no aggregate, so any index into it raises IndexOutOfRange.
        if (!Base.A || Ix < Low || Ix - Low >= static_cast<int64_t>(Base.A->Items.size()))
          Raise(E, TMsg::IndexOutOfRange);
        if (Keep) *Keep = Base.A;
        return Base.A->Items[static_cast<size_t>(Ix - Low)];
      }
      default:
        Raise(E, TMsg::VariableRequired);
    }
  }

  // A string operand without a copy where it is a variable or a constant.
  const std::string& StrRef(const TExpr* E, std::string& Tmp) {
    switch (E->Kind) {
      case TExprKind::StrConst:
        return E->S;
      case TExprKind::Global:
        return (*Globals)[E->Slot].S;
      case TExprKind::Local:
        return Frame[E->Slot].S;
      case TExprKind::RefLocal:
        return Frame[E->Slot].Ref->S;
      default:
        Tmp = EvalStr(E);
        return Tmp;
    }
  }

  // ---- expressions
  // The operands most loops use, read without a call.
  __attribute__((always_inline)) int64_t FastInt(const TExpr* E) {
    switch (E->Kind) {
      case TExprKind::IntConst:
        return E->I;
      case TExprKind::Global:
        return G[E->Slot].I;
      case TExprKind::Local:
        return Frame[E->Slot].I;
      case TExprKind::Binary:  // a nested operation: straight to it, not through EvalInt's switch
        return EvalBinaryInt(E);
      default:
        return EvalInt(E);
    }
  }

  // Booleans, chars and enumerations are evaluated here as well, all as int64.
  int64_t EvalInt(const TExpr* E) {
    switch (E->Kind) {
      case TExprKind::IntConst:
        return E->I;
      case TExprKind::Global:
        return G[E->Slot].I;
      case TExprKind::Local:
        return Frame[E->Slot].I;
      case TExprKind::RefLocal:
        return Frame[E->Slot].Ref->I;
      case TExprKind::Binary:
        return EvalBinaryInt(E);
      case TExprKind::Unary: {
        const int64_t V = EvalInt(E->Args[0].get());
        if (E->Op == opNotB) return !V;
        if (E->Op == opNotI) return WrapTo(E->Type, ~V);
        // Negation is done in unsigned arithmetic so that negating the int64 minimum stays
        // defined, then wrapped to the result type.
        return WrapTo(E->Type, static_cast<int64_t>(0 - static_cast<uint64_t>(V)));
      }
      case TExprKind::Convert:
        // A narrowing conversion wraps: Integer 70000 converted to a 16-bit unsigned type gives
        // 4464.
        return WrapTo(E->Type, EvalInt(E->Args[0].get()));
      case TExprKind::StrIndex: {
        std::string Tmp;
        const std::string& S = StrRef(E->Args[0].get(), Tmp);
        const int64_t Ix = EvalInt(E->Args[1].get());
        // String indexes are 1-based: index 1 of 'abc' gives the code of 'a'.
        if (Ix < 1 || Ix > static_cast<int64_t>(S.size())) Raise(E, TMsg::IndexOutOfRange);
        return static_cast<unsigned char>(S[static_cast<size_t>(Ix - 1)]);
      }
      case TExprKind::StrConst:  // a one-character literal used as Char
        return E->I;
      default: {
        TValue V;
        Eval(E, V);
        return V.I;
      }
    }
  }

  // Integer arithmetic runs in uint64 so that overflow is defined, then is wrapped to the result
  // type: on a signed 32-bit type, 2147483647 + 1 gives -2147483648.
  int64_t EvalBinaryInt(const TExpr* E) {
    const TExpr* L = E->Args[0].get();
    const TExpr* R = E->Args[1].get();
    switch (E->Op) {
      case opAddI:
        return WrapTo(E->Type, int64_t(uint64_t(FastInt(L)) + uint64_t(FastInt(R))));
      case opSubI:
        return WrapTo(E->Type, int64_t(uint64_t(FastInt(L)) - uint64_t(FastInt(R))));
      case opMulI:
        return WrapTo(E->Type, int64_t(uint64_t(FastInt(L)) * uint64_t(FastInt(R))));
      case opDivI:
      case opModI: {
        const int64_t A = FastInt(L);
        const int64_t B = FastInt(R);
        if (B == 0) Raise(E, TMsg::DivisionByZero);
        // A divisor of -1 is taken apart because dividing the int64 minimum by -1 overflows in
        // C++; the quotient is an unsigned negation and the remainder is always 0.
        if (B == -1) return E->Op == opDivI ? WrapTo(E->Type, int64_t(0 - uint64_t(A))) : 0;
        // C++ division truncates toward zero and the remainder takes the dividend's sign: -7 div 2
        // is -3 and -7 mod 2 is -1.
        return WrapTo(E->Type, E->Op == opDivI ? A / B : A % B);
      }
      case opAndI:
        return FastInt(L) & FastInt(R);
      case opOrI:
        return FastInt(L) | FastInt(R);
      case opXorI:
        return FastInt(L) ^ FastInt(R);
      case opShlI:
      case opShrI: {
        const int64_t A = FastInt(L);
        const int64_t N = FastInt(R);
        if (E->Type->Bits == 64) {
          const unsigned S = unsigned(N) & 63;
          return E->Op == opShlI ? int64_t(uint64_t(A) << S) : int64_t(uint64_t(A) >> S);
        }
        // For types narrower than 64 bits the count is masked to 31 and only the low 32 bits are
        // shifted, so 1 shl 33 gives 2; shr is logical, so -8 shr 1 on a signed 32-bit type gives
        // 2147483644.
        const unsigned S = unsigned(N) & 31;
        const uint32_t U = uint32_t(A);
        return WrapTo(E->Type, E->Op == opShlI ? int64_t(uint32_t(U << S)) : int64_t(U >> S));
      }
      case opAndB:
        // && and || skip the right operand once the left decides the result; the result is 0 or 1.
        return FastInt(L) && FastInt(R);
      case opOrB:
        return FastInt(L) || FastInt(R);
      case opXorB:
        return (FastInt(L) != 0) != (FastInt(R) != 0);
      case opEqI:
        return FastInt(L) == FastInt(R);
      case opNeI:
        return FastInt(L) != FastInt(R);
      case opLtI:
        return FastInt(L) < FastInt(R);
      case opGtI:
        return FastInt(L) > FastInt(R);
      case opLeI:
        return FastInt(L) <= FastInt(R);
      case opGeI:
        return FastInt(L) >= FastInt(R);
      case opEqR:
        return EvalReal(L) == EvalReal(R);
      case opNeR:
        return EvalReal(L) != EvalReal(R);
      case opLtR:
        return EvalReal(L) < EvalReal(R);
      case opGtR:
        return EvalReal(L) > EvalReal(R);
      case opLeR:
        return EvalReal(L) <= EvalReal(R);
      case opGeR:
        return EvalReal(L) >= EvalReal(R);
      case opEqS:
      case opNeS:
      case opLtS:
      case opGtS:
      case opLeS:
      case opGeS: {
        std::string T1, T2;
        const int C = StrRef(L, T1).compare(StrRef(R, T2));
        switch (E->Op) {
          case opEqS: return C == 0;
          case opNeS: return C != 0;
          case opLtS: return C < 0;
          case opGtS: return C > 0;
          case opLeS: return C <= 0;
          default: return C >= 0;
        }
      }
      case opEqO:
      case opNeO: {
        TValue A, B;
        Eval(L, A);
        Eval(R, B);
        // Objects compare by identity of the shared pointer, not by contents.
        return (A.O == B.O) == (E->Op == opEqO);
      }
      // The right operand's arguments are the set's elements; ranges are inclusive, so 5 in [1..3,
      // 5] gives 1 after a linear scan.
      case opIn: {
        const int64_t V = FastInt(L);
        for (const auto& X : R->Args) {
          if (X->Kind == TExprKind::Range) {
            if (V >= EvalInt(X->Args[0].get()) && V <= EvalInt(X->Args[1].get())) return 1;
          } else if (V == EvalInt(X.get())) {
            return 1;
          }
        }
        return 0;
      }
      default:
        return 0;
    }
  }

  // Convert here turns an integer into a double, and Unary is negation only.
  double EvalReal(const TExpr* E) {
    switch (E->Kind) {
      case TExprKind::RealConst:
        return E->D;
      case TExprKind::Global:
        return (*Globals)[E->Slot].D;
      case TExprKind::Local:
        return Frame[E->Slot].D;
      case TExprKind::RefLocal:
        return Frame[E->Slot].Ref->D;
      case TExprKind::Convert:
        return static_cast<double>(EvalInt(E->Args[0].get()));
      case TExprKind::Unary:
        return -EvalReal(E->Args[0].get());
      case TExprKind::Binary: {
        const double A = EvalReal(E->Args[0].get());
        const double B = EvalReal(E->Args[1].get());
        switch (E->Op) {
          case opAddR: return A + B;
          case opSubR: return A - B;
          case opMulR: return A * B;
      // The remaining operator is division; a zero divisor, 0/0 included, raises instead of giving
      // an infinity or NaN.
      default:
            if (B == 0) Raise(E, TMsg::FloatDivisionByZero);
            return A / B;
        }
      }
      default: {
        TValue V;
        Eval(E, V);
        return V.D;
      }
    }
  }

  std::string EvalStr(const TExpr* E) {
    switch (E->Kind) {
      case TExprKind::StrConst:
        return E->S;
      case TExprKind::Global:
        return (*Globals)[E->Slot].S;
      case TExprKind::Local:
        return Frame[E->Slot].S;
      case TExprKind::RefLocal:
        return Frame[E->Slot].Ref->S;
      case TExprKind::Convert:
        // Convert here turns a Char code into a one-character string.
        return std::string(1, static_cast<char>(EvalInt(E->Args[0].get())));
      case TExprKind::Binary: {
        std::string A = EvalStr(E->Args[0].get());
        std::string Tmp;
        const std::string& B = StrRef(E->Args[1].get(), Tmp);
        // A Binary string expression is concatenation; the combined length is checked before the
        // right side is appended to the copied left side.
        CheckLength(E, A.size() + B.size());
        A += B;
        return A;
      }
      default: {
        TValue V;
        Eval(E, V);
        return std::move(V.S);
      }
    }
  }

  // General evaluator: calls, nil, array constructors and variable reads fill Out directly, and
  // every other kind is dispatched on its type to the typed evaluators.
  void Eval(const TExpr* E, TValue& Out) {
    switch (E->Kind) {
      case TExprKind::Global:
      case TExprKind::Local:
      case TExprKind::RefLocal:
      case TExprKind::Field:
      case TExprKind::Index:
        if (E->Kind == TExprKind::Field || E->Kind == TExprKind::Index) {
          // An element of a value that is not a variable (a function's record result).
          if (!IsVariable(E)) {
            // The base is evaluated in full and the element taken from the temporary.
            TValue Base;
            Eval(E->Args[0].get(), Base);
            if (E->Kind == TExprKind::Field) {
              Out = Base.A->Items[E->Slot];
              return;
            }
            const TType* AT = E->Args[0]->Type;
            const int64_t Ix = EvalInt(E->Args[1].get());
            const int64_t Low = AT->Kind == TTypeKind::StaticArray ? AT->Low : 0;
            if (!Base.A || Ix < Low || Ix - Low >= static_cast<int64_t>(Base.A->Items.size()))
              Raise(E, TMsg::IndexOutOfRange);
            Out = Base.A->Items[static_cast<size_t>(Ix - Low)];
            return;
          }
        }
        Out = LRef(E, nullptr);
        // A value read out never carries the link of a var parameter's slot.
        Out.Ref = nullptr;
        return;
      case TExprKind::CallScript:
        CallScript(E, Out);
        return;
      case TExprKind::CallNative:
      case TExprKind::PropGet:
      case TExprKind::Construct:
        CallNative(E, Out, nullptr);
        return;
      case TExprKind::CallBuiltin:
        CallBuiltin(E, Out);
        return;
      case TExprKind::NilConst:
        Out.O.reset();
        return;
      case TExprKind::ArrayCtor: {
        Out.A = std::make_shared<TAggregate>();
        Out.A->Items.resize(E->Args.size());
        for (size_t I = 0; I < E->Args.size(); ++I) Eval(E->Args[I].get(), Out.A->Items[I]);
        return;
      }
      default:
        break;
    }
    switch (E->Type->Kind) {
      case TTypeKind::Real:
        Out.D = EvalReal(E);
        return;
      case TTypeKind::String:
        Out.S = EvalStr(E);
        return;
      default:
        Out.I = EvalInt(E);
        // A one-character literal used as Char also keeps its text in S.
        if (E->Kind == TExprKind::StrConst && E->Type->Kind == TTypeKind::Char) Out.S = E->S;
        return;
    }
  }

  // A field or index chain counts as a variable exactly when its root is one.
  static bool IsVariable(const TExpr* E) {
    switch (E->Kind) {
      case TExprKind::Global:
      case TExprKind::Local:
      case TExprKind::RefLocal:
      case TExprKind::ResultVar:
        return true;
      case TExprKind::Field:
      case TExprKind::Index:
        return IsVariable(E->Args[0].get());
      default:
        return false;
    }
  }

  // ---- calls
  void CallScript(const TExpr* E, TValue& Out) {
    const TRoutine* R = E->Routine;
    // Running out of depth or native stack aborts the run rather than raising, so no handler can
    // catch it and keep recursing.
    if (Depth >= MaxCallDepth) Abort(E->Line, E->Col, TMsg::StackOverflow);
    char Probe;
    if (StackBase && static_cast<size_t>(StackBase - &Probe) > StackMax) Abort(E->Line, E->Col, TMsg::StackOverflow);
    // Parameters fill the first slots in order; the rest are initialised below.
    std::vector<TValue> Locals(R->Slots.size());
    for (size_t I = 0; I < R->Params.size(); ++I) {
      const TExpr* A = E->Args[I].get();
      if (R->Params[I].IsRef()) {
        // A var argument stores a pointer to the caller's storage, and its aggregate in A, so the
        // element stays alive even if the array gets a new block during the call.
        Locals[I].Ref = &LRef(A, &Locals[I].A);
      } else {
        TValue V;
        Eval(A, V);
        // A value argument goes through CopyValue, so records and static arrays are cloned and the
        // callee cannot change the caller's copy.
        CopyValue(Locals[I], V, R->Params[I].Type);
      }
    }
    for (size_t I = R->Params.size(); I < R->Slots.size(); ++I) InitValue(Locals[I], R->Slots[I]);
    TValue* Saved = Frame;
    Frame = Locals.data();
    ++Depth;
    // The destructor restores the caller's frame and depth also when a script exception or abort
    // unwinds through this call.
    struct TRestore {
      TState& S;
      TValue* F;
      ~TRestore() {
        S.Frame = F;
        --S.Depth;
      }
    } Restore{*this, Saved};
    ExecStmt(R->Body.get());
    // The result is moved out of its slot; procedures have a negative ResultSlot and leave Out as
    // it was.
    if (R->ResultSlot >= 0) {
      Out = std::move(Locals[R->ResultSlot]);
      Out.Ref = nullptr;
    }
  }

  // Bound routines, methods, properties and constructors. Extra is a property's new value.
  void CallNative(const TExpr* E, TValue& Out, const TExpr* Extra) {
    const TRoutine* R = E->Routine;
    const TNativeFn* Fn = R->NativeIndex >= 0 && R->NativeIndex < static_cast<int>(Natives->size())
                              ? &(*Natives)[R->NativeIndex]
                              : nullptr;
    // A routine declared by the host but not registered with TScriptExec raises ExternalNotBound
    // with its name.
    if (!Fn || !*Fn) Raise(E, TMsg::ExternalNotBound, R->Name);
    size_t First = 0;
    std::shared_ptr<TScriptObject> Self;
    TClassInfo* Class = nullptr;
    // A constructor has no Self and passes its class from the result type; a method takes its
    // object from the first argument, and a nil object raises.
    if (E->Kind == TExprKind::Construct) {
      Class = E->Type->Class;
    } else if (R->Class) {
      TValue S;
      Eval(E->Args[0].get(), S);
      if (!S.O) Raise(E, TMsg::NilObjectReference);
      Self = std::move(S.O);
      First = 1;
    }
    std::vector<TValue> Args(R->Params.size());
    const size_t Given = E->Args.size() - First;
    for (size_t I = 0; I < Given && I < Args.size(); ++I) {
      const TExpr* A = E->Args[First + I].get();
      if (R->Params[I].IsRef()) {
        CopyValue(Args[I], LRef(A, nullptr), R->Params[I].Type);
      } else {
        Eval(A, Args[I]);
      }
    }
    // A setter's header ends in "const Value", so the new value goes into the last argument.
    if (Extra) Eval(Extra, Args.back());
    TValue Result;
    TNativeCall Call{Self.get(), Class, Args, Result};
    try {
      (*Fn)(Call);
    } catch (const SysUtils::Exception& X) {
      Raise(E->Line, E->Col, X.Message());
    } catch (const std::bad_alloc&) {
      Raise(E, TMsg::OutOfMemory);
    }
    for (size_t I = 0; I < Given && I < Args.size(); ++I)
      if (R->Params[I].IsRef()) CopyValue(LRef(E->Args[First + I].get(), nullptr), Args[I], R->Params[I].Type);
    // A constructor's result is only the new object; a record result the host left without an
    // aggregate is initialised so field access finds one.
    if (Class) {
      Out.O = std::move(Result.O);
    } else if (R->Result) {
      if (R->Result->Kind == TTypeKind::Record && !Result.A) InitValue(Result, R->Result);
      Out = std::move(Result);
    }
  }

  // Expands directives of the form %[-][width][.precision]conversion, taking the items of an array
  // constructor in order; %% gives a literal percent sign. The conversion letter is lowered with |
  // 0x20, so %D acts as %d.
  void FormatText(const TExpr* E, std::string& Out) {
    std::string Tmp;
    const std::string& Fmt = StrRef(E->Args[0].get(), Tmp);
    const auto& Items = E->Args[1]->Args;
    size_t Next = 0;
    for (size_t I = 0; I < Fmt.size(); ++I) {
      if (Fmt[I] != '%') {
        Out += Fmt[I];
        continue;
      }
      const size_t Start = I++;
      if (I < Fmt.size() && Fmt[I] == '%') {
        Out += '%';
        continue;
      }
      std::string Directive = "%";
      if (I < Fmt.size() && Fmt[I] == '-') Directive += Fmt[I++];
      int Width = 0, Prec = -1;
      while (I < Fmt.size() && Fmt[I] >= '0' && Fmt[I] <= '9' && Width < 1000) Width = Width * 10 + (Fmt[I++] - '0');
      if (I < Fmt.size() && Fmt[I] == '.') {
        ++I;
        Prec = 0;
        while (I < Fmt.size() && Fmt[I] >= '0' && Fmt[I] <= '9' && Prec < 100) Prec = Prec * 10 + (Fmt[I++] - '0');
      }
      const char Conv = I < Fmt.size() ? static_cast<char>(Fmt[I] | 0x20) : '\0';
      const std::string Shown = Fmt.substr(Start, I - Start + 1);
      // A missing item, a width of 1000 or more, or a precision of 100 or more raises
      // InvalidFormat with the directive's text.
      if (Next >= Items.size() || Width >= 1000 || Prec >= 100) Raise(E, TMsg::InvalidFormat, Shown);
      const TExpr* X = Items[Next++].get();
      const TTypeKind K = X->Type->Kind;
      if (Width) Directive += std::to_string(Width);
      if (Prec >= 0) Directive += "." + std::to_string(Prec);
      char Buf[256];
      switch (Conv) {
        case 'd':
          if (K != TTypeKind::Integer) Raise(E, TMsg::InvalidFormat, Shown);
          std::snprintf(Buf, sizeof Buf, (Directive + "lld").c_str(), static_cast<long long>(EvalInt(X)));
          Out += Buf;
          break;
        case 'x':
          if (K != TTypeKind::Integer) Raise(E, TMsg::InvalidFormat, Shown);
          // %x prints upper-case hexadecimal of the value's 64-bit pattern, so -1 gives sixteen F
          // characters.
          std::snprintf(Buf, sizeof Buf, (Directive + "llX").c_str(), static_cast<unsigned long long>(EvalInt(X)));
          Out += Buf;
          break;
        case 'f':
        case 'e':
        case 'g': {
          if (K != TTypeKind::Real && K != TTypeKind::Integer) Raise(E, TMsg::InvalidFormat, Shown);
          const double V = K == TTypeKind::Real ? EvalReal(X) : static_cast<double>(EvalInt(X));
          // %f without a precision shows two decimals: 3.14159 gives "3.14", while "%5.1f" gives "
          // 3.1".
          if (Prec < 0 && Conv == 'f') Directive += ".2";
          std::snprintf(Buf, sizeof Buf, (Directive + Conv).c_str(), V);
          Out += Buf;
          break;
        }
        case 's': {
          std::string S;
          if (K == TTypeKind::String) S = EvalStr(X);
          else if (K == TTypeKind::Char) S = std::string(1, static_cast<char>(EvalInt(X)));
          else Raise(E, TMsg::InvalidFormat, Shown);
          if (Prec >= 0 && S.size() > static_cast<size_t>(Prec)) S.resize(static_cast<size_t>(Prec));
          // %s is padded here rather than by snprintf: "%-4s" with "ab" gives "ab  ", "%4s" gives
          // "  ab".
          if (S.size() < static_cast<size_t>(Width))
            S = Directive[1] == '-' ? S + std::string(Width - S.size(), ' ') : std::string(Width - S.size(), ' ') + S;
          Out += S;
          break;
        }
        default:
          Raise(E, TMsg::InvalidFormat, Shown);
      }
      CheckLength(E, Out.size());
    }
  }

  // The builtin is selected by E->Op; Out is filled according to the builtin's result type.
  void CallBuiltin(const TExpr* E, TValue& Out) {
    const auto& A = E->Args;
    std::string T1, T2;
    switch (static_cast<TBuiltin>(E->Op)) {
      case TBuiltin::Length:
      case TBuiltin::High:
      case TBuiltin::Low: {
        // For a string, Length and High give its length and Low gives 1; a static array takes all
        // three from its type; a dynamic array uses its aggregate, where nil gives Length 0 and
        // High -1 and Low is 0.
        const TType* T = A[0]->Type;
        int64_t Len = 0;
        if (T->Kind == TTypeKind::String) {
          Len = static_cast<int64_t>(StrRef(A[0].get(), T1).size());
        } else if (T->Kind == TTypeKind::StaticArray) {
          if (E->Op == int(TBuiltin::Low)) { Out.I = T->Low; return; }
          if (E->Op == int(TBuiltin::High)) { Out.I = T->High; return; }
          Len = T->High - T->Low + 1;
        } else {
          TValue V;
          Eval(A[0].get(), V);
          Len = V.A ? static_cast<int64_t>(V.A->Items.size()) : 0;
          if (E->Op == int(TBuiltin::High)) { Out.I = Len - 1; return; }
        }
        const auto B = static_cast<TBuiltin>(E->Op);
        Out.I = B == TBuiltin::Length ? Len : B == TBuiltin::High ? Len : (T->Kind == TTypeKind::String ? 1 : 0);
        return;
      }
      case TBuiltin::Copy: {
        const std::string& S = StrRef(A[0].get(), T1);
        int64_t Index = EvalInt(A[1].get());
        int64_t Count = EvalInt(A[2].get());
        const int64_t Len = static_cast<int64_t>(S.size());
        // An index below 1 moves to 1 without shortening Count, and Count is cut at the end:
        // Copy('hello', 2, 10) gives 'ello' and Copy('abc', 0, 2) gives 'ab'.
        if (Index < 1) Index = 1;
        if (Index > Len || Count <= 0) {
          Out.S.clear();
          return;
        }
        if (Count > Len - Index + 1) Count = Len - Index + 1;
        Out.S.assign(S, static_cast<size_t>(Index - 1), static_cast<size_t>(Count));
        return;
      }
      case TBuiltin::Pos: {
        const std::string& Sub = StrRef(A[0].get(), T1);
        const std::string& S = StrRef(A[1].get(), T2);
        // Positions are 1-based, with 0 for no match or an empty pattern: Pos('lo', 'hello') gives
        // 4.
        if (Sub.empty()) {
          Out.I = 0;
          return;
        }
        const size_t P = S.find(Sub);
        Out.I = P == std::string::npos ? 0 : static_cast<int64_t>(P) + 1;
        return;
      }
      case TBuiltin::Delete: {
        std::string& S = LRef(A[0].get(), nullptr).S;
        int64_t Index = EvalInt(A[1].get());
        const int64_t Count = EvalInt(A[2].get());
        const int64_t Len = static_cast<int64_t>(S.size());
        // An index outside the string or a count of zero or less leaves it unchanged; the count is
        // cut at the end, so deleting 2 at 2 from 'hello' gives 'hlo'.
        if (Index < 1 || Index > Len || Count <= 0) return;
        S.erase(static_cast<size_t>(Index - 1), static_cast<size_t>(std::min(Count, Len - Index + 1)));
        return;
      }
      case TBuiltin::Insert: {
        // The source is evaluated before the target's storage is located, and the index is clamped
        // to 1..length+1, so inserting 'x' at 9 into 'ab' gives 'abx'.
        std::string Src = EvalStr(A[0].get());
        std::string& S = LRef(A[1].get(), nullptr).S;
        int64_t Index = EvalInt(A[2].get());
        CheckLength(E, S.size() + Src.size());
        if (Index < 1) Index = 1;
        if (Index > static_cast<int64_t>(S.size()) + 1) Index = static_cast<int64_t>(S.size()) + 1;
        S.insert(static_cast<size_t>(Index - 1), Src);
        return;
      }
      case TBuiltin::UpperCase:
        Out.S = SysUtils::UpperCase(StrRef(A[0].get(), T1));
        return;
      case TBuiltin::LowerCase:
        Out.S = SysUtils::LowerCase(StrRef(A[0].get(), T1));
        return;
      case TBuiltin::Trim:
        Out.S = SysUtils::Trim(StrRef(A[0].get(), T1));
        return;
      case TBuiltin::TrimLeft:
        Out.S = SysUtils::TrimLeft(StrRef(A[0].get(), T1));
        return;
      case TBuiltin::TrimRight:
        Out.S = SysUtils::TrimRight(StrRef(A[0].get(), T1));
        return;
      case TBuiltin::IntToStr:
        Out.S = std::to_string(EvalInt(A[0].get()));
        return;
      case TBuiltin::StrToInt: {
        const std::string& S = StrRef(A[0].get(), T1);
        // The text is parsed into an int, not the 64-bit value Out carries.
        int V = 0;
        if (!SysUtils::TryStrToInt(S, V)) Raise(E, TMsg::InvalidInteger, S);
        Out.I = V;
        return;
      }
      case TBuiltin::StrToIntDef: {
        const std::string& S = StrRef(A[0].get(), T1);
        int V = 0;
        Out.I = SysUtils::TryStrToInt(S, V) ? V : EvalInt(A[1].get());
        return;
      }
      case TBuiltin::FloatToStr:
        Out.S = SysUtils::FloatToStr(EvalReal(A[0].get()));
        return;
      case TBuiltin::StrToFloat: {
        const std::string& S = StrRef(A[0].get(), T1);
        double V = 0;
        if (!SysUtils::TryStrToFloat(S, V)) Raise(E, TMsg::InvalidFloat, S);
        Out.D = V;
        return;
      }
      case TBuiltin::Format:
        FormatText(E, Out.S);
        return;
      case TBuiltin::Chr:
        // Only the low byte is kept: Chr(321) gives 'A' (65).
        Out.I = static_cast<unsigned char>(EvalInt(A[0].get()));
        return;
      case TBuiltin::Ord:
        Out.I = EvalInt(A[0].get());
        return;
      case TBuiltin::Succ:
      case TBuiltin::Pred: {
        const int64_t D = E->Op == int(TBuiltin::Succ) ? 1 : -1;
        // Integer types wrap to their width and Char to its low byte, while other ordinals are not
        // bounded: Succ of a Byte 255 gives 0.
        const int64_t V = int64_t(uint64_t(EvalInt(A[0].get())) + uint64_t(D));
        Out.I = A[0]->Type->Kind == TTypeKind::Integer ? WrapTo(A[0]->Type, V)
                : A[0]->Type->Kind == TTypeKind::Char  ? (V & 0xFF)
                                                       : V;
        return;
      }
      case TBuiltin::Inc:
      case TBuiltin::Dec: {
        TValue& V = LRef(A[0].get(), nullptr);
        int64_t D = A.size() == 2 ? EvalInt(A[1].get()) : 1;
        // The step is negated in unsigned arithmetic, so the int64 minimum as a Dec step stays
        // defined.
        if (E->Op == int(TBuiltin::Dec)) D = int64_t(0 - uint64_t(D));
        const int64_t R = int64_t(uint64_t(V.I) + uint64_t(D));
        V.I = A[0]->Type->Kind == TTypeKind::Integer ? WrapTo(A[0]->Type, R)
              : A[0]->Type->Kind == TTypeKind::Char  ? (R & 0xFF)
                                                     : R;
        return;
      }
      case TBuiltin::Round:
      case TBuiltin::Trunc: {
        double V = EvalReal(A[0].get());
        // Round: half to even (the default rounding mode); Trunc: toward zero.
        V = E->Op == int(TBuiltin::Round) ? std::nearbyint(V) : std::trunc(V);
        // The range test is false for NaN too, so NaN and values beyond int64 raise instead of
        // being converted.
        if (!(V >= -9223372036854775808.0 && V < 9223372036854775808.0)) Raise(E, TMsg::InvalidFloatOperation);
        Out.I = static_cast<int64_t>(V);
        return;
      }
      case TBuiltin::Abs:
        if (E->Type->Kind == TTypeKind::Real) {
          Out.D = std::fabs(EvalReal(A[0].get()));
        } else {
          const int64_t V = EvalInt(A[0].get());
          // The negation is unsigned and then wrapped to the result type.
          Out.I = WrapTo(E->Type, V < 0 ? int64_t(0 - uint64_t(V)) : V);
        }
        return;
      case TBuiltin::Sqr:
        if (E->Type->Kind == TTypeKind::Real) {
          const double V = EvalReal(A[0].get());
          Out.D = V * V;
        } else {
          const uint64_t V = uint64_t(EvalInt(A[0].get()));
          Out.I = WrapTo(E->Type, int64_t(V * V));
        }
        return;
      case TBuiltin::Sqrt: {
        const double V = EvalReal(A[0].get());
        if (V < 0) Raise(E, TMsg::InvalidFloatOperation);
        Out.D = std::sqrt(V);
        return;
      }
      case TBuiltin::Int:
        Out.D = std::trunc(EvalReal(A[0].get()));
        return;
      case TBuiltin::Frac: {
        const double V = EvalReal(A[0].get());
        // Keeps the sign: Frac(-2.75) gives -0.75.
        Out.D = V - std::trunc(V);
        return;
      }
      case TBuiltin::SetLength: {
        TValue& V = LRef(A[0].get(), nullptr);
        int64_t N = EvalInt(A[1].get());
        // A negative length counts as 0; a string grows with zero bytes.
        if (N < 0) N = 0;
        if (A[0]->Type->Kind == TTypeKind::String) {
          CheckLength(E, static_cast<size_t>(N));
          V.S.resize(static_cast<size_t>(N));
          return;
        }
        if (N > MaxArrayLength) Raise(E, TMsg::OutOfMemory);
        // A new block, so a var parameter bound to an element of the old one stays valid.
        auto Fresh = std::make_shared<TAggregate>();
        Fresh->Items.resize(static_cast<size_t>(N));
        const TType* ET = A[0]->Type->Elem;
        for (size_t I = 0; I < Fresh->Items.size(); ++I) {
          // The first items are taken over from the old block and any new ones are initialised for
          // the element type.
          if (V.A && I < V.A->Items.size()) Fresh->Items[I] = V.A->Items[I];
          else InitValue(Fresh->Items[I], ET);
        }
        // Length zero leaves no aggregate, which Length and High read as 0 and -1.
        V.A = N ? std::move(Fresh) : nullptr;
        return;
      }
      case TBuiltin::Assigned: {
        TValue V;
        Eval(A[0].get(), V);
        Out.I = V.O != nullptr;
        return;
      }
      case TBuiltin::SameText:
        Out.I = SysUtils::SameText(StrRef(A[0].get(), T1), StrRef(A[1].get(), T2));
        return;
      case TBuiltin::CompareText:
        Out.I = SysUtils::CompareText(StrRef(A[0].get(), T1), StrRef(A[1].get(), T2));
        return;
      case TBuiltin::StringOfChar: {
        const char C = static_cast<char>(EvalInt(A[0].get()));
        const int64_t N = EvalInt(A[1].get());
        // A count of zero or less assigns nothing.
        if (N > 0) {
          CheckLength(E, static_cast<size_t>(N));
          Out.S.assign(static_cast<size_t>(N), C);
        }
        return;
      }
      case TBuiltin::BoolToStr: {
        const bool B = EvalInt(A[0].get()) != 0;
        const bool Words = A.size() == 2 && EvalInt(A[1].get()) != 0;
        // Without a true second argument the result is the numeric form "-1" or "0".
        Out.S = Words ? (B ? "True" : "False") : (B ? "-1" : "0");
        return;
      }
      default:
        // Builtins without a case here produce no value.
        return;
    }
  }

  // ---- statements
  TFlow ExecList(const std::vector<PStmt>& List) {
    // The first non-Normal flow stops the list and is passed up to the statement that handles it.
    for (const auto& S : List) {
      const TFlow F = ExecStmt(S.get());
      if (F != TFlow::Normal) return F;
    }
    return TFlow::Normal;
  }

  // One step per statement and per loop iteration: with a limit of 3, the fourth step aborts. The
  // hook is called on every step.
  void Step(const TStmt* S) {
    if (Limited && --Steps < 0) Abort(S->Line, S->Col, TMsg::ExecutionLimitExceeded);
    if (Hook) (*Hook)();
  }

  void Assign(const TStmt* S) {
    const TExpr* T = S->A.get();
    const TExpr* V = S->B.get();
    if (T->Kind == TExprKind::StrIndex) {
      // The new character is evaluated before the string's storage is located; the index is
      // 1-based and must lie within the string.
      const int64_t C = EvalInt(V);
      std::string& Str = LRef(T->Args[0].get(), nullptr).S;
      const int64_t Ix = EvalInt(T->Args[1].get());
      if (Ix < 1 || Ix > static_cast<int64_t>(Str.size())) Raise(T, TMsg::IndexOutOfRange);
      Str[static_cast<size_t>(Ix - 1)] = static_cast<char>(C);
      return;
    }
    switch (T->Type->Kind) {
      case TTypeKind::Integer:
      case TTypeKind::Boolean:
      case TTypeKind::Char:
      case TTypeKind::Enum: {
        // Ordinal values go straight to a global or local slot without a call to LRef.
        const int64_t X = FastInt(V);
        if (T->Kind == TExprKind::Global) G[T->Slot].I = X;
        else if (T->Kind == TExprKind::Local) Frame[T->Slot].I = X;
        else LRef(T, nullptr).I = X;
        return;
      }
      case TTypeKind::Real: {
        // In each case the value is evaluated before the target is located, so no reference into
        // an array is held across the calls the value may make.
        const double X = EvalReal(V);
        LRef(T, nullptr).D = X;
        return;
      }
      case TTypeKind::String: {
        std::string X = EvalStr(V);
        LRef(T, nullptr).S = std::move(X);
        return;
      }
      default: {
        TValue X;
        Eval(V, X);
        // Keep holds the aggregate that contains the target while CopyValue writes into it.
        std::shared_ptr<TAggregate> Keep;
        CopyValue(LRef(T, &Keep), X, T->Type);
        return;
      }
    }
  }

  TFlow ExecStmt(const TStmt* S) {
    Step(S);
    switch (S->Kind) {
      case TStmtKind::Empty:
        return TFlow::Normal;
      case TStmtKind::Assign:
        Assign(S);
        return TFlow::Normal;
      case TStmtKind::PropSet: {
        TValue Unused;
        CallNative(S->A.get(), Unused, S->B.get());
        return TFlow::Normal;
      }
      case TStmtKind::Call: {
        TValue Unused;
        Eval(S->A.get(), Unused);
        return TFlow::Normal;
      }
      case TStmtKind::Block:
        return ExecList(S->Body);
      case TStmtKind::If:
        // Any nonzero value counts as true.
        if (EvalInt(S->A.get())) return ExecStmt(S->Then.get());
        return S->Else ? ExecStmt(S->Else.get()) : TFlow::Normal;
      case TStmtKind::Case: {
        const int64_t V = EvalInt(S->A.get());
        // Branches are tried in order and ranges are inclusive, so the first matching branch runs
        // even if a later one also matches.
        for (const auto& B : S->Branches)
          for (const auto& [Lo, Hi] : B.Ranges)
            if (V >= Lo && V <= Hi) return ExecStmt(B.Body.get());
        return S->Else ? ExecStmt(S->Else.get()) : TFlow::Normal;
      }
      case TStmtKind::While:
        while (EvalInt(S->A.get())) {
          // Continue arrives here like Normal and moves on to the next test of the condition.
          const TFlow F = ExecStmt(S->Then.get());
          if (F == TFlow::Break) break;
          if (F == TFlow::Exit) return F;
          Step(S);
        }
        return TFlow::Normal;
      case TStmtKind::Repeat:
        // The body runs before the first test, and the loop stops when the condition becomes true.
        for (;;) {
          const TFlow F = ExecList(S->Body);
          if (F == TFlow::Break) break;
          if (F == TFlow::Exit) return F;
          if (EvalInt(S->A.get())) break;
          Step(S);
        }
        return TFlow::Normal;
      case TStmtKind::For: {
        // Both bounds are evaluated once, before the first iteration.
        const int64_t From = EvalInt(S->B.get());
        const int64_t To = EvalInt(S->C.get());
        // An empty range such as 5 to 1 skips the loop and leaves the variable untouched.
        if (S->Downto ? From < To : From > To) return TFlow::Normal;
        TValue& V = LRef(S->A.get(), nullptr);
        for (int64_t I = From;; I += S->Downto ? -1 : 1) {
          V.I = I;
          const TFlow F = ExecStmt(S->Then.get());
          if (F == TFlow::Break) break;
          if (F == TFlow::Exit) return F;
          // The loop ends by comparing with To before stepping, so a bound of the int64 maximum
          // does not overflow, and the variable keeps its last value.
          if (I == To) break;
        }
        return TFlow::Normal;
      }
      case TStmtKind::Break:
        return TFlow::Break;
      case TStmtKind::Continue:
        return TFlow::Continue;
      case TStmtKind::Exit:
        if (S->A) {
          TValue V;
          Eval(S->A.get(), V);
          // S->Slot is the routine's result slot; the Exit flow then unwinds through every loop
          // and block up to CallScript.
          CopyValue(Frame[S->Slot], V, S->A->Type);
        }
        return TFlow::Exit;
      case TStmtKind::TryFinally:
      case TStmtKind::TryExcept:
      case TStmtKind::Raise:
        return ExecRare(S);
    }
    return TFlow::Normal;
  }

  // Exceptions: kept out of ExecStmt so that the common statements run in a small frame.
  [[gnu::noinline]] TFlow ExecRare(const TStmt* S) {
    switch (S->Kind) {
      case TStmtKind::TryFinally: {
        TFlow F;
        try {
          F = ExecList(S->Body);
        } catch (const EScriptAbort&) {
          // An abort skips the finally part so the run ends at once.
          throw;
        } catch (const EScriptRaise&) {
          const TFlow G = ExecStmt(S->Then.get());
          if (G != TFlow::Normal) return G;  // leaving the finally part drops the exception
          throw;
        }
        const TFlow G = ExecStmt(S->Then.get());
        // The finally part's own break or exit takes the place of the body's flow.
        return G != TFlow::Normal ? G : F;
      }
      case TStmtKind::TryExcept:
        try {
          return ExecList(S->Body);
        } catch (const EScriptRaise& X) {
          for (const auto& H : S->Handlers) {
            // Handlers are tried in order and match by class inheritance; an exception with no
            // class never matches a handler and can only reach the else part.
            if (!X.Object || !X.Object->Class || !H.Class || !X.Object->Class->InheritsFrom(H.Class)) continue;
            // The handler's variable, global or local, receives the raised object.
            if (H.Slot >= 0) (H.Global ? (*Globals)[H.Slot] : Frame[H.Slot]).O = X.Object;
            return Handle(X, H.Body.get());
          }
          if (S->Else) return Handle(X, S->Else.get());
          throw;
        }
      case TStmtKind::Raise: {
        if (!S->A) {
          if (Handling.empty()) Raise(S->Line, S->Col, MessageText(TMsg::NilObjectReference));
          // A bare raise re-raises a copy of the innermost handled exception; outside a handler it
          // raises a nil-object error instead.
          throw EScriptRaise(*Handling.back());
        }
        TValue V;
        Eval(S->A.get(), V);
        if (!V.O) Raise(S->Line, S->Col, MessageText(TMsg::NilObjectReference));
        auto* X = dynamic_cast<TExceptionObject*>(V.O.get());
        // The reported message is the exception object's own, or the class name for any other
        // object.
        std::string Msg = X ? X->Message : V.O->Class->Name;
        throw EScriptRaise{std::move(V.O), std::move(Msg), S->Line, S->Col};
      }
      default:
        return TFlow::Normal;
    }
  }

  // X lives in the enclosing catch block, so the stored pointer is valid for the whole handler;
  // the guard pops it also when the handler raises.
  TFlow Handle(const EScriptRaise& X, const TStmt* Body) {
    Handling.push_back(&X);
    struct TPop {
      std::vector<const EScriptRaise*>& H;
      ~TPop() { H.pop_back(); }
    } Pop{Handling};
    return ExecStmt(Body);
  }

};

// ---- TScriptExec ---------------------------------------------------------------------------------

TScriptExec::TScriptExec(const TProgram& Program) : FProgram(Program) {
  // Every native slot starts unbound until a Register call fills it.
  FNatives.resize(Program.Natives.size());
  FGlobals.resize(Program.Globals.size());
  for (size_t I = 0; I < Program.Globals.size(); ++I) InitValue(FGlobals[I], Program.Globals[I].Type);
}

TScriptExec::~TScriptExec() = default;

bool TScriptExec::RegisterFunction(std::string_view Name, TNativeFn Fn) {
  const std::string Key = LowerCase(Name);
  // Only routines without a class are matched, case-insensitively, and the first match is bound.
  for (const TRoutine* R : FProgram.Natives)
    if (!R->Class && LowerCase(R->Name) == Key) {
      FNatives[R->NativeIndex] = std::move(Fn);
      return true;
    }
  return false;
}

namespace {
// A property getter shares its property's name and class with no setter flag, so RegisterMethod
// binds getters too and IsSetter picks the setter.
bool Bind(const TProgram& P, std::vector<TNativeFn>& Natives, std::string_view ClassName, std::string_view Name,
          bool Setter, TNativeFn& Fn) {
  const std::string C = LowerCase(ClassName), N = LowerCase(Name);
  for (const TRoutine* R : P.Natives)
    if (R->Class && R->IsSetter == Setter && LowerCase(R->Class->Name) == C && LowerCase(R->Name) == N) {
      Natives[R->NativeIndex] = std::move(Fn);
      return true;
    }
  return false;
}
}  // namespace

bool TScriptExec::RegisterMethod(std::string_view ClassName, std::string_view Name, TNativeFn Fn) {
  return Bind(FProgram, FNatives, ClassName, Name, false, Fn);
}

bool TScriptExec::RegisterPropertySetter(std::string_view ClassName, std::string_view Name, TNativeFn Fn) {
  return Bind(FProgram, FNatives, ClassName, Name, true, Fn);
}

TValue* TScriptExec::Variable(std::string_view Name) {
  const int I = FProgram.FindGlobal(std::string(Name));
  // Only host-shared globals are handed out; any other name, or no name at all, gives nullptr.
  return I >= 0 && FProgram.Globals[I].HostShared ? &FGlobals[I] : nullptr;
}

bool TScriptExec::Run() {
  FError = {};
  for (size_t I = 0; I < FProgram.Globals.size(); ++I)
    if (!FProgram.Globals[I].HostShared) InitValue(FGlobals[I], FProgram.Globals[I].Type);
  TState St;
  St.Program = &FProgram;
  St.Natives = &FNatives;
  St.Globals = &FGlobals;
  St.G = FGlobals.data();
  St.Limited = FStatementLimit > 0;
  St.Steps = FStatementLimit;
  St.Hook = FStatementHook ? &FStatementHook : nullptr;
  char Base;
  // The stack is measured from this local, so the limit covers only what the run itself uses.
  St.StackBase = &Base;
  St.StackMax = StackLimit();
  St.ExceptionClass = FProgram.FindClass("Exception");
  // A program without a main block runs as success.
  if (!FProgram.Main) return true;
  try {
    St.ExecStmt(FProgram.Main.get());
    return true;
  } catch (const EScriptRaise& X) {
    FError = {X.Message, X.Row, X.Col};
  } catch (const EScriptAbort& X) {
    FError = {X.Message, X.Row, X.Col};
  } catch (const std::bad_alloc&) {
    FError = {MessageText(TMsg::OutOfMemory), 0, 0};
  }
  return false;
}

// Evaluates a constant expression with no globals and no bound natives; a script error becomes a
// SysUtils::Exception carrying its message.
TValue EvalConstant(const TExpr& E) {
  TScriptExec::TState St;
  std::vector<TValue> NoGlobals;
  std::vector<TNativeFn> NoNatives;
  St.Globals = &NoGlobals;
  St.G = NoGlobals.data();
  St.Natives = &NoNatives;
  TValue V;
  try {
    St.Eval(&E, V);
  } catch (const EScriptRaise& X) {
    throw SysUtils::Exception(X.Message);
  }
  return V;
}

}  // namespace VEXA::Script::Exec
