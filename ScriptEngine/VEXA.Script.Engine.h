#pragma once
// The script engine: token replacement, compilation against the declarations of its script
// plug-ins, conversion of the compiler's messages, execution, and readable messages for compile
// and run-time failures. Derived engines choose their plug-in classes in FillPlugInClassList.

#include "VEXA.Script.Runtime.h"
#include "VEXA.Script.TokenReplace.h"

#include "VEXAShared/RTL/Classes.h"
#include "VEXAShared/RTL/SysUtils.h"

#include <memory>
#include <string>
#include <vector>

namespace VEXA::Script::Engine {

using Runtime::TScriptRuntime;
using TScriptCompiler = Compiler::TScriptCompiler;
using TScriptExec = Exec::TScriptExec;

class TVEXACompilerMessage {
 public:
  int32_t Line = 0;
  int32_t Column = 0;
  std::string ErrorType;
  std::string ModuleName;
  std::string CompilerMessage;
  // "[ERROR] Module(3:5): text"
  std::string AsString() const;
};

class TVEXACompilerMessageList : public Classes::TObjectList<TVEXACompilerMessage> {
 public:
  TVEXACompilerMessageList() : Classes::TObjectList<TVEXACompilerMessage>(true) {}
};

struct TVEXAScriptEngineExceptionInfo {
  int32_t Row = 0;
  int32_t Col = 0;
  std::string ExceptionMessage;
  void Clear() {
    Row = 0;
    Col = 0;
    ExceptionMessage.clear();
  }
};

using SysUtils::Exception;
VEXA_DECLARE_EXCEPTION(EVEXAScriptEngineExecuteException, Exception);

class TVEXAScriptEngine;
class TVEXAScriptEnginePlugIn;

// A class reference to a plug-in class: its name, its class operations and its constructor.
struct TVEXAScriptEnginePlugInClassInfo {
  const char* ClassName;
  void (*DoCompile)(TScriptRuntime& Script);
  void (*DoCompileImport)(TScriptCompiler& Compiler);
  void (*DoExecuteImport)(TScriptExec& Exec, TScriptExec& ClassImporter);
  std::unique_ptr<TVEXAScriptEnginePlugIn> (*Create)(TVEXAScriptEngine* AOwner);

  // Trace "<ClassName>.Compile" (and so on), then call the class's operation.
  void Compile(TScriptRuntime& Script) const;
  void CompileImport(TScriptCompiler& Compiler) const;
  void ExecuteImport(TScriptExec& Exec, TScriptExec& ClassImporter) const;
};
using TVEXAScriptEnginePlugInClass = const TVEXAScriptEnginePlugInClassInfo*;

class TVEXAScriptEnginePlugIn {
 public:
  explicit TVEXAScriptEnginePlugIn(TVEXAScriptEngine* AOwner) : Owner(AOwner) {}
  virtual ~TVEXAScriptEnginePlugIn() = default;

  TVEXAScriptEngine* Owner;

  // Class operations; a plug-in class hides the ones it needs.
  static void DoCompile(TScriptRuntime& Script) {}
  static void DoCompileImport(TScriptCompiler& Compiler) {}
  static void DoExecuteImport(TScriptExec& Exec, TScriptExec& ClassImporter) {}
  virtual void DoBeforeExecute(TScriptRuntime& Script) {}

  // Traces "BeforeExecute", then DoBeforeExecute.
  void BeforeExecute(TScriptRuntime& Script);
};

// The class reference of plug-in class T, named Name.
template <class T>
TVEXAScriptEnginePlugInClass MakePlugInClass(const char* Name) {
  static const TVEXAScriptEnginePlugInClassInfo Info{
      Name, &T::DoCompile, &T::DoCompileImport, &T::DoExecuteImport,
      [](TVEXAScriptEngine* AOwner) -> std::unique_ptr<TVEXAScriptEnginePlugIn> { return std::make_unique<T>(AOwner); }};
  return &Info;
}

class TVEXAScriptEnginePlugInClassList {
 public:
  void Add(TVEXAScriptEnginePlugInClass C) { FItems.push_back(C); }
  int Count() const { return static_cast<int>(FItems.size()); }
  TVEXAScriptEnginePlugInClass operator[](int I) const { return FItems[static_cast<size_t>(I)]; }
  void Compile(TScriptRuntime& Script) const;
  void CompileImport(TScriptCompiler& Compiler) const;
  void ExecuteImport(TScriptExec& Exec, TScriptExec& ClassImporter) const;
  void CopyFrom(const TVEXAScriptEnginePlugInClassList& Other) { FItems = Other.FItems; }
  void Clear() { FItems.clear(); }

 private:
  std::vector<TVEXAScriptEnginePlugInClass> FItems;
};

class TVEXAScriptEnginePlugInList : public Classes::TObjectList<TVEXAScriptEnginePlugIn> {
 public:
  TVEXAScriptEnginePlugInList() : Classes::TObjectList<TVEXAScriptEnginePlugIn>(true) {}
  void BeforeExecute(TScriptRuntime& Script);
};

class TVEXAScriptEngine {
 public:
  // Engines are made through Create, which runs the data module's create step (plug-in classes and
  // instances) once the object is complete, so that a derived FillPlugInClassList is the one called.
  template <class E = TVEXAScriptEngine, class... A>
  static std::unique_ptr<E> Create(A&&... Args) {
    auto Engine = std::make_unique<E>(std::forward<A>(Args)...);
    Engine->DataModuleCreate();
    return Engine;
  }

  TVEXAScriptEngine();
  virtual ~TVEXAScriptEngine();
  TVEXAScriptEngine(const TVEXAScriptEngine&) = delete;
  TVEXAScriptEngine& operator=(const TVEXAScriptEngine&) = delete;

  TokenReplace::TTokenReplace TokenReplace;
  TScriptRuntime PSScript;

  virtual void FillPlugInClassList(TVEXAScriptEnginePlugInClassList& List) {}
  virtual bool CompileScript(const std::string& Script, TVEXACompilerMessageList* Messages,
                             const Classes::TStringList* TokenValues, bool CompileOnly);
  virtual bool CompileScript(const std::string& Script, Classes::TStringList* Messages,
                             const Classes::TStringList* TokenValues, bool CompileOnly);
  virtual bool ExecuteScript(bool CallAppProcMsgs);
  bool CompileScript(const std::string& Script, Classes::TStringList* Messages, const std::string& TokenValuesText,
                     bool CompileOnly);

  [[noreturn]] void RaiseCompileException(const std::string& CustomMsg);
  [[noreturn]] void RaiseExecuteException(const std::string& CustomMsg);
  std::string GenerateCompileExceptionMessage();
  std::string GenerateExecuteExceptionMessage();

  // Raises EAssertionFailed when List is nullptr.
  void ConvertPSCompileMsgs(bool CompileOnly, bool CompileResult, TVEXACompilerMessageList* List);
  void ConvertPSCompileMsgs(bool CompileOnly, bool CompileResult, Classes::TStringList* List);

  Classes::TStringList& Log() { return FLog; }
  const TVEXAScriptEngineExceptionInfo& ExceptionInfo() const { return FExceptionInfo; }
  const TVEXAScriptEnginePlugInList& PlugInList() const { return FPlugInList; }
  const TVEXAScriptEnginePlugInClassList& PlugInClassList() const { return FPlugInClassList; }

 protected:
  bool DoCompile(const std::string& Script, const Classes::TStringList* TokenValues);
  void CreatePlugInInstances();
  void DataModuleCreate();

  Classes::TStringList FLog;
  bool FCallAppProcMsgs = false;
  TVEXAScriptEngineExceptionInfo FExceptionInfo;
  TVEXAScriptEnginePlugInClassList FPlugInClassList;
  TVEXAScriptEnginePlugInList FPlugInList;
};

// For the plug-ins that expose a class to scripts. AddExecClass declares ClassName as a descendant
// of the script's TObject (found by name); when TObject is missing the import fails, traced with
// PlugInName, and the result is nullptr. AssignExecObject gives the plug-in's global variable
// VarName a new object of ClassName before a run.
Compiler::TScriptClassDecl* AddExecClass(TScriptCompiler& Compiler, std::string_view PlugInName,
                                         std::string_view ClassName);
void AssignExecObject(TScriptRuntime& Script, std::string_view VarName, std::string_view ClassName);

// The explanation added when compilation failed without a message from the compiler.
extern const char* const SCompileFailedNoMessages;

}  // namespace VEXA::Script::Engine
