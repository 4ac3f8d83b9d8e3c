#pragma once
// The compiled form of a script: types, values, the syntax tree the checker has resolved, and the
// program that owns them. The parser builds the tree; the checker fills in each node's type and
// what a name stands for; the executor walks it.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <new>
#include <string>
#include <vector>

namespace VEXA::Script::Ast {

struct TClassInfo;
struct TRoutine;

enum class TTypeKind : uint8_t {
  Void,
  Boolean,
  Integer,
  Real,
  Char,
  String,
  Enum,
  Record,
  StaticArray,
  DynArray,
  OpenArray,  // parameters only; holds its elements like a dynamic array
  Class,
  Nil,
  Set,     // the type of a set constructor, the right side of "in"
  ClassRef,  // a class name used as a value ("TStringList" in TStringList.Create)
};

struct TType {
  TTypeKind Kind = TTypeKind::Void;
  std::string Name;
  int Bits = 32;          // Integer: 8, 16, 32 or 64
  bool Unsigned = false;  // Integer
  std::vector<std::string> EnumNames;
  struct TField {
    std::string Name;
    TType* Type;
  };
  std::vector<TField> Fields;  // Record
  int64_t Low = 0, High = -1;  // StaticArray
  TType* Elem = nullptr;       // arrays, sets
  TClassInfo* Class = nullptr;

  bool IsOrdinal() const {
    return Kind == TTypeKind::Integer || Kind == TTypeKind::Boolean || Kind == TTypeKind::Char ||
           Kind == TTypeKind::Enum;
  }
  bool IsArray() const {
    return Kind == TTypeKind::StaticArray || Kind == TTypeKind::DynArray || Kind == TTypeKind::OpenArray;
  }
  // Whether a value of this type holds an aggregate that assignment copies.
  bool CopiesOnAssign() const { return Kind == TTypeKind::Record || Kind == TTypeKind::StaticArray; }
};

// ---- Values --------------------------------------------------------------------------------------

struct TAggregate;

// An object of an external class. Built-in classes and plug-ins derive from it for their state.
struct TScriptObject {
  explicit TScriptObject(TClassInfo* AClass) : Class(AClass) {}
  virtual ~TScriptObject() = default;
  TClassInfo* Class;
};

// One value. The static type says which member is used: ordinals (Boolean, Char, enumerations,
// integers) in I, reals in D, strings in S, records and arrays in A, objects in O. A var parameter's
// slot points at its target through Ref (A then keeps the target's aggregate alive).
struct TValue {
  int64_t I = 0;
  double D = 0;
  std::string S;
  std::shared_ptr<TAggregate> A;
  std::shared_ptr<TScriptObject> O;
  TValue* Ref = nullptr;

  static TValue Int(int64_t V) {
    TValue R;
    R.I = V;
    return R;
  }
  static TValue Real(double V) {
    TValue R;
    R.D = V;
    return R;
  }
  static TValue Str(std::string V) {
    TValue R;
    R.S = std::move(V);
    return R;
  }
};

struct TAggregate {
  std::vector<TValue> Items;
};

// ---- Syntax tree ---------------------------------------------------------------------------------

// The tree nodes of one compilation are carved one after another from large blocks that the
// program owns. A script of a few thousand lines makes some hundred thousand nodes: taken one by
// one from the general heap they scatter over it, and freed by walking the tree they cost a cache
// miss each, so that compile time grew faster than the script. Here they lie in the order they were
// made, and when the program goes the arena destroys the nodes still alive in one pass over its
// blocks (Close, then the arena's destructor). The parser and the checker make every node of a
// program in its arena, so a node of an arena holds only nodes of the same arena. A node made with
// plain new comes from the heap as usual and is deleted as usual.
class TNodeArena {
 public:
  TNodeArena() = default;
  ~TNodeArena();
  TNodeArena(const TNodeArena&) = delete;
  TNodeArena& operator=(const TNodeArena&) = delete;

  // A node of type T (TExpr or TStmt), value-initialised, in this arena; its lists of children
  // take their memory from the arena too.
  template <class T>
  std::unique_ptr<T> New();

  // Memory for a list of children (see TArenaAllocator); it goes with the arena.
  void* AllocateList(size_t Size) { return Allocate(Size, 0); }

  // From now on deleting a node of this arena leaves it to the arena's destructor.
  void Close() { FClosing = true; }

  // What delete does with a node.
  template <class T>
  static void Delete(T* Node) {
    TNodeArena* A = Node->Arena;
    if (!A) {
      Node->~T();
      ::operator delete(Node);
      return;
    }
    if (A->FClosing) return;
    HeaderOf(Node)->Live = false;
    Node->~T();
  }

 private:
  // Each node (or list) is preceded by its header; a block is a run of header + node pairs.
  struct THeader {
    uint32_t Size;  // of what follows, rounded up to the header's alignment
    uint8_t Tag;    // which node type; 0 for a list
    bool Live;
  };
  struct TBlock {
    std::unique_ptr<std::byte[]> Bytes;
    size_t Used = 0, Capacity = 0;
  };
  static THeader* HeaderOf(void* Node) { return static_cast<THeader*>(Node) - 1; }
  void* Allocate(size_t Size, uint8_t Tag);
  static void Destroy(uint8_t Tag, void* Node);

  static constexpr size_t BlockSize = 64 * 1024;
  std::vector<TBlock> FBlocks;
  bool FClosing = false;
};

// The allocator of the children lists of tree nodes: from the node's arena, given back only with
// the arena; without an arena (a list being built apart, a node made with plain new) from the heap.
template <class T>
struct TArenaAllocator {
  using value_type = T;
  using propagate_on_container_move_assignment = std::true_type;
  using propagate_on_container_copy_assignment = std::true_type;
  using propagate_on_container_swap = std::true_type;

  TArenaAllocator() = default;
  explicit TArenaAllocator(TNodeArena* A) : Arena(A) {}
  template <class U>
  TArenaAllocator(const TArenaAllocator<U>& Other) : Arena(Other.Arena) {}

  T* allocate(size_t N) {
    return static_cast<T*>(Arena ? Arena->AllocateList(N * sizeof(T)) : ::operator new(N * sizeof(T)));
  }
  void deallocate(T* P, size_t) {
    if (!Arena) ::operator delete(P);
  }
  friend bool operator==(const TArenaAllocator& A, const TArenaAllocator& B) { return A.Arena == B.Arena; }

  TNodeArena* Arena = nullptr;
};

enum class TExprKind : uint8_t {
  IntConst,   // ordinals of every type
  RealConst,
  StrConst,
  NilConst,
  Name,       // not yet resolved
  Global,     // Slot in the globals
  Local,      // Slot in the current frame
  RefLocal,   // var/out parameter: the frame slot points at the target
  Field,      // Args[0].Fields[Slot]
  Index,      // array element: Args[0][Args[1]]
  StrIndex,   // string byte, 1-based
  Call,       // not yet resolved: Args[0] callee, the rest arguments
  CallScript, // Routine with Args
  CallNative, // external routine (Routine->NativeIndex); for methods Args[0] is the object
  CallBuiltin,// Op = builtin id
  Construct,  // Routine is the constructor, Type the class constructed
  PropGet,    // Routine getter; Args[0] object, the rest index arguments
  Unary,
  Binary,
  Convert,    // Op says which conversion
  SetCtor,    // elements and ranges (Range nodes)
  ArrayCtor,
  Range,      // Args[0]..Args[1] inside a set constructor
  ClassRef,   // a class named as a value
  ResultVar,  // the function's own name on the left of :=
};

// Operations after checking: the operand types decide which.
enum TOp : uint8_t {
  opNone,
  opAddI, opSubI, opMulI, opDivI, opModI, opAndI, opOrI, opXorI, opShlI, opShrI,
  opAddR, opSubR, opMulR, opDivR,
  opConcat,
  opAndB, opOrB, opXorB,
  opEqI, opNeI, opLtI, opGtI, opLeI, opGeI,
  opEqR, opNeR, opLtR, opGtR, opLeR, opGeR,
  opEqS, opNeS, opLtS, opGtS, opLeS, opGeS,
  opEqO, opNeO,
  opIn,
  opNegI, opNegR, opNotB, opNotI,
  // Conversions
  cvIntToReal, cvCharToStr, cvStrToChar, cvWrap,
};

struct TExpr {
  TExprKind Kind;
  uint8_t Op = opNone;
  bool Parens = false;     // a call written with ()
  int Line = 0, Col = 0;
  TType* Type = nullptr;
  int64_t I = 0;
  double D = 0;
  std::string S;           // constant text; a name as written
  int Slot = 0;
  TRoutine* Routine = nullptr;
  std::vector<std::unique_ptr<TExpr>, TArenaAllocator<std::unique_ptr<TExpr>>> Args;
  TNodeArena* Arena = nullptr;  // where the node lives; nullptr: on the heap

  static constexpr uint8_t NodeTag = 1;
  static void operator delete(TExpr* Node, std::destroying_delete_t) { TNodeArena::Delete(Node); }
};
using PExpr = std::unique_ptr<TExpr>;
using TExprList = std::vector<PExpr, TArenaAllocator<PExpr>>;

enum class TStmtKind : uint8_t {
  Empty, Assign, Call, Block, If, Case, While, Repeat, For, Break, Continue, Exit, TryExcept, TryFinally, Raise, PropSet,
};

struct TStmt;
using PStmt = std::unique_ptr<TStmt>;

struct TCaseBranch {
  std::vector<PExpr> Labels;  // constants or Range nodes
  std::vector<std::pair<int64_t, int64_t>> Ranges;
  PStmt Body;
};

struct THandler {
  std::string VarName;
  TClassInfo* Class = nullptr;
  int Slot = -1;       // where the exception object goes; -1 without a name
  bool Global = false;
  PStmt Body;
};

struct TStmt {
  TStmtKind Kind;
  bool Downto = false;
  int Line = 0, Col = 0;
  int Slot = 0;              // Exit(value): the function's Result slot
  PExpr A, B, C;             // Assign: A := B; If/While/Repeat: A condition; For: A var, B from, C to;
                             // Case: A selector; Call/Raise/Exit: A; PropSet: A getter node, B value
  std::vector<PStmt> Body;   // Block, Repeat, Try
  PStmt Then, Else;          // If; loop body in Then; Case else; TryFinally finally part; TryExcept else
  std::vector<TCaseBranch> Branches;
  std::vector<THandler> Handlers;
  TNodeArena* Arena = nullptr;  // where the node lives; nullptr: on the heap

  static constexpr uint8_t NodeTag = 2;
  static void operator delete(TStmt* Node, std::destroying_delete_t) { TNodeArena::Delete(Node); }
};

template <class T>
std::unique_ptr<T> TNodeArena::New() {
  static_assert(alignof(T) <= sizeof(THeader) && sizeof(THeader) == 8);
  T* Node = ::new (Allocate(sizeof(T), T::NodeTag)) T();
  Node->Arena = this;
  if constexpr (requires { Node->Args; }) Node->Args = decltype(Node->Args)(TArenaAllocator<PExpr>(this));
  return std::unique_ptr<T>(Node);
}

// ---- Declarations --------------------------------------------------------------------------------

enum class TParamMode : uint8_t { Value, Const, Var, Out };

struct TParam {
  std::string Name;
  TType* Type = nullptr;
  TParamMode Mode = TParamMode::Value;
  bool IsRef() const { return Mode == TParamMode::Var || Mode == TParamMode::Out; }
};

struct TRoutine {
  std::string Name;
  std::vector<TParam> Params;
  TType* Result = nullptr;  // nullptr for a procedure
  bool IsConstructor = false;
  bool IsSetter = false;    // a property's write routine
  bool Forward = false;
  bool HasBody = false;
  int Line = 0, Col = 0;
  PStmt Body;
  std::vector<TType*> Slots;  // frame layout: parameters, then Result, then locals
  int ResultSlot = -1;
  int NativeIndex = -1;       // external routines and methods: index into the executor's bindings
  TClassInfo* Class = nullptr;
};

struct TProperty {
  std::string Name;
  TType* Type = nullptr;
  std::vector<TParam> IndexParams;
  TRoutine* Getter = nullptr;  // a native routine named like the property
  TRoutine* Setter = nullptr;  // nullptr when read-only; takes the index arguments, then the value
};

struct TClassInfo {
  std::string Name;
  TClassInfo* Parent = nullptr;
  TType* Type = nullptr;
  std::vector<std::unique_ptr<TRoutine>> Methods;
  std::vector<TProperty> Properties;
  std::string DefaultProperty;

  bool InheritsFrom(const TClassInfo* Other) const {
    for (const TClassInfo* C = this; C; C = C->Parent)
      if (C == Other) return true;
    return false;
  }
  TRoutine* FindMethod(const std::string& LowerName) const;
  const TProperty* FindProperty(const std::string& LowerName) const;
};

struct TGlobal {
  std::string Name;
  TType* Type = nullptr;
  bool HostShared = false;  // declared by a plug-in: keeps what the host set between runs
};

// Everything one compilation produced. The program owns its types, classes and routines.
struct TProgram {
  // First, so that it goes last: every tree node below lives in it.
  TNodeArena Nodes;
  ~TProgram() { Nodes.Close(); }
  std::vector<std::unique_ptr<TType>> Types;
  std::vector<std::unique_ptr<TClassInfo>> Classes;
  std::vector<std::unique_ptr<TRoutine>> Routines;
  std::vector<TGlobal> Globals;
  std::vector<TRoutine*> Natives;  // indexed by TRoutine::NativeIndex
  PStmt Main;
  int MainLine = 0;

  TType* NewType(TTypeKind Kind, std::string Name = {}) {
    Types.push_back(std::make_unique<TType>());
    Types.back()->Kind = Kind;
    Types.back()->Name = std::move(Name);
    return Types.back().get();
  }
  TClassInfo* FindClass(const std::string& Name) const;
  int FindGlobal(const std::string& Name) const;  // -1 when absent
};

std::string LowerCase(std::string_view S);

}  // namespace VEXA::Script::Ast
