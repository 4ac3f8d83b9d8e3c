#pragma once
// Runs a compiled script. The host binds the external routines and methods its plug-ins declared
// to C++ callables and sets the variables it shares with the script; Run then starts the script's
// own globals at their zero values and runs the main block. A failure of any kind ends the run
// with a message and the position (row, column) of the operation that failed; nothing a script
// does can crash or hang the host beyond the limits set here.

#include "VEXA.Script.Ast.h"

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace VEXA::Script::Exec {

using namespace Ast;

// One call of a bound routine. Args hold the arguments in declaration order (for a property's
// setter: the index arguments, then the new value); what the callable leaves in a var or out
// argument is written back to the caller's variable. A callable reports failure by raising
// SysUtils::Exception: the script sees an exception with that message.
struct TNativeCall {
  TScriptObject* Self;  // the object of a method or property; nullptr otherwise
  TClassInfo* Class;    // the class a constructor builds
  std::vector<TValue>& Args;
  TValue& Result;
};
using TNativeFn = std::function<void(TNativeCall&)>;

// The object of the built-in class Exception (and of any class that descends from it).
struct TExceptionObject : TScriptObject {
  TExceptionObject(TClassInfo* AClass, std::string AMessage) : TScriptObject(AClass), Message(std::move(AMessage)) {}
  std::string Message;
};

struct TScriptError {
  std::string Message;
  int Row = 0;
  int Col = 0;
};

class TScriptExec {
 public:
  // The program must outlive the executor.
  explicit TScriptExec(const TProgram& Program);
  ~TScriptExec();

  const TProgram& Program() const { return FProgram; }

  // Bindings; false when nothing of that name was declared.
  bool RegisterFunction(std::string_view Name, TNativeFn Fn);
  bool RegisterMethod(std::string_view ClassName, std::string_view Name, TNativeFn Fn);
  bool RegisterPropertyGetter(std::string_view ClassName, std::string_view Name, TNativeFn Fn) {
    return RegisterMethod(ClassName, Name, std::move(Fn));
  }
  bool RegisterPropertySetter(std::string_view ClassName, std::string_view Name, TNativeFn Fn);

  // Variables the host shares with the script (declared by a plug-in); nullptr when not declared.
  TValue* Variable(std::string_view Name);

  // 0 (the default) runs without a statement budget.
  void SetStatementLimit(int64_t Limit) { FStatementLimit = Limit; }
  // Called before every statement when set.
  void SetStatementHook(std::function<void()> Hook) { FStatementHook = std::move(Hook); }

  bool Run();
  const TScriptError& LastError() const { return FError; }

  struct TState;

 private:
  const TProgram& FProgram;
  std::vector<TNativeFn> FNatives;
  std::vector<TValue> FGlobals;
  int64_t FStatementLimit = 0;
  std::function<void()> FStatementHook;
  TScriptError FError;
};

// The value of an expression made of constants only (used by the checker to fold constants).
// Raises on a failing operation.
TValue EvalConstant(const TExpr& E);

// The zero value of a type: 0, '', False, nil; records and static arrays with their elements.
void InitValue(TValue& V, const TType* T);

}  // namespace VEXA::Script::Exec
