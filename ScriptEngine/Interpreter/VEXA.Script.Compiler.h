#pragma once
// Compiles a script against the declarations its host made. The host (the script engine and its
// plug-ins) first declares constants, types, classes, global variables and routines from their
// Pascal header texts; then Compile parses and checks the script. The result is a TProgram that
// TScriptExec runs.

#include "VEXA.Script.Ast.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace VEXA::Script::Compiler {

using Ast::TClassInfo;
using Ast::TProgram;

struct TCompilerMessage {
  int Line = 0;
  int Column = 0;
  std::string ErrorType;  // "ERROR", "WARNING", "HINT"
  std::string ModuleName;
  std::string Text;
};

class TScriptCompiler;

// A class being declared: its methods and properties are given as header text.
class TScriptClassDecl {
 public:
  TScriptClassDecl(TScriptCompiler* Owner, TClassInfo* Info) : FOwner(Owner), FInfo(Info) {}
  // "function Add(const S: string): Integer;" (the final ";" may be left out); "constructor Create;"
  bool RegisterMethod(std::string_view Header);
  // A property of TypeName, read through a method of its own name; Index is the text of the index
  // parameters ("Index: Integer") or empty; Default makes it the class's default (obj[i]) property.
  bool RegisterProperty(std::string_view Name, std::string_view TypeName, bool ReadOnly,
                        std::string_view Index = {}, bool Default = false);
  TClassInfo* Info() const { return FInfo; }

 private:
  TScriptCompiler* FOwner;
  TClassInfo* FInfo;
};

class TScriptCompiler {
 public:
  TScriptCompiler();
  ~TScriptCompiler();
  TScriptCompiler(const TScriptCompiler&) = delete;
  TScriptCompiler& operator=(const TScriptCompiler&) = delete;

  // ---- Declarations. A declaration that fails (a text that does not parse, an unknown type or
  // parent class, a name declared twice) returns false/nullptr and marks the import as failed:
  // Compile then fails without a compiler message. A declaration may replace a built-in routine.
  bool AddConstant(std::string_view Name, std::string_view TypeName, std::string_view Value);
  bool AddConstantInt(std::string_view Name, std::string_view TypeName, int64_t Value);
  bool AddConstantReal(std::string_view Name, std::string_view TypeName, double Value);
  // TypeText is what follows "Name =" in a type section: "record A: string; end;", "(a, b)".
  bool AddType(std::string_view Name, std::string_view TypeText);
  TScriptClassDecl* AddClass(std::string_view Name, std::string_view ParentName);
  TScriptClassDecl* FindClass(std::string_view Name);
  bool AddVariable(std::string_view Name, std::string_view TypeName);
  bool AddFunction(std::string_view Header);

  bool ImportFailed() const { return FImportFailed; }
  // Why the import failed: the declaration text and the reason, for the trace.
  const std::string& ImportError() const { return FImportError; }
  void MarkImportFailed(std::string Why);

  // ---- Compilation. Returns false on the first error (one message) or after a failed import.
  bool Compile(std::string_view Source);
  const std::vector<TCompilerMessage>& Messages() const { return FMessages; }
  // The compiled program (after a successful Compile); the compiler gives it up.
  std::unique_ptr<TProgram> TakeProgram();

  struct TImpl;
  TImpl& Impl() { return *FImpl; }

 private:
  std::unique_ptr<TImpl> FImpl;
  std::vector<std::unique_ptr<TScriptClassDecl>> FClassDecls;
  std::vector<TCompilerMessage> FMessages;
  bool FImportFailed = false;
  std::string FImportError;
};

}  // namespace VEXA::Script::Compiler
