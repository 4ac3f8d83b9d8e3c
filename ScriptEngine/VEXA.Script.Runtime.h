#pragma once
// The scripting runtime component the engine wraps: it holds the script lines, compiles them with
// the interpreter and runs the result, calling its owner's events on the way (compile-import and
// compile before the script is parsed, execute-import and execute before it runs, line before
// every statement).

#include "Interpreter/VEXA.Script.Compiler.h"
#include "Interpreter/VEXA.Script.Exec.h"

#include "VEXAShared/RTL/Classes.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace VEXA::Script::Runtime {

using Compiler::TCompilerMessage;
using Compiler::TScriptCompiler;
using Exec::TScriptExec;

class TScriptRuntime {
 public:
  TScriptRuntime();
  ~TScriptRuntime();

  Classes::TStringList Script;

  std::function<void(TScriptRuntime&)> OnCompile;
  std::function<void(TScriptRuntime&, TScriptCompiler&)> OnCompImport;
  std::function<void(TScriptRuntime&, TScriptExec& Exec, TScriptExec& ClassImporter)> OnExecImport;
  std::function<void(TScriptRuntime&)> OnExecute;
  std::function<void(TScriptRuntime&)> OnLine;

  // 0: no statement budget.
  int64_t StatementLimit = 0;

  bool Compile();
  const std::vector<TCompilerMessage>& CompilerMessages() const { return FMessages; }
  // The compiler being used, during the compile events only (nullptr otherwise).
  TScriptCompiler* Comp() const { return FCompiler; }
  // A global variable shared with the host, declared during the compile event.
  bool AddRegisteredVariable(const std::string& Name, const std::string& TypeName);

  bool Execute();
  const std::string& ExecErrorToString() const { return FExecError.Message; }
  int ExecErrorRow() const { return FExecError.Row; }
  int ExecErrorCol() const { return FExecError.Col; }
  // A variable the host shares with the script, after a successful compile; nullptr otherwise.
  Ast::TValue* Variable(const std::string& Name);
  TScriptExec* Exec() const { return FExec.get(); }

 private:
  TScriptCompiler* FCompiler = nullptr;
  std::vector<TCompilerMessage> FMessages;
  std::unique_ptr<Ast::TProgram> FProgram;
  std::unique_ptr<TScriptExec> FExec;
  bool FBound = false;
  Exec::TScriptError FExecError;
};

}  // namespace VEXA::Script::Runtime
