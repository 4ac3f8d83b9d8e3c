/*
 * Implements the engine that wraps a TScriptRuntime and routes its four events to plug-ins.
 * Compile-import declares the standard classes and then each plug-in class's script classes,
 * compile declares the plug-in variables, execute-import binds the standard and plug-in natives,
 * and execute lets each plug-in instance prepare its objects. DataModuleCreate collects the
 * plug-in classes, which are static function tables, through FillPlugInClassList and then creates
 * one instance per class. CompileScript clears the log and error state, applies token replacement,
 * compiles and converts the compiler's messages. ExecuteScript runs the script and records any
 * failure position for the message builders.
 */
#include "VEXA.Script.Engine.h"

#include "Interpreter/VEXA.Script.StdClasses.h"
#include "VEXA.Script.Resources.h"

#include "VEXAShared/RTL/Application.h"

#include <fmt/format.h>
#include <spdlog/spdlog.h>

namespace VEXA::Script::Engine {

const char* const SCompileFailedNoMessages = Resources::SCompileFailedNoMessages;

namespace {
constexpr const char* CRLF = "\r\n";
}

// An empty ModuleName keeps the parentheses, as in "[ERROR] (1:1): text".
std::string TVEXACompilerMessage::AsString() const {
  return "[" + ErrorType + "] " + ModuleName + "(" + std::to_string(Line) + ":" + std::to_string(Column) +
         "): " + CompilerMessage;
}

// ---- Plug-in classes and instances ---------------------------------------------------------------

void TVEXAScriptEnginePlugInClassInfo::Compile(TScriptRuntime& Script) const {
  spdlog::debug("{}.Compile", ClassName);
  DoCompile(Script);
}

void TVEXAScriptEnginePlugInClassInfo::CompileImport(TScriptCompiler& Compiler) const {
  spdlog::debug("{}.CompileImport", ClassName);
  DoCompileImport(Compiler);
  // A failed import is only traced here; the list loop still calls every later plug-in class.
  if (Compiler.ImportFailed()) spdlog::debug("{}.CompileImport failed: {}", ClassName, Compiler.ImportError());
}

void TVEXAScriptEnginePlugInClassInfo::ExecuteImport(TScriptExec& Exec, TScriptExec& ClassImporter) const {
  spdlog::debug("{}.ExecuteImport", ClassName);
  DoExecuteImport(Exec, ClassImporter);
}

void TVEXAScriptEnginePlugIn::BeforeExecute(TScriptRuntime& Script) {
  spdlog::debug("BeforeExecute");
  DoBeforeExecute(Script);
}

void TVEXAScriptEnginePlugInClassList::Compile(TScriptRuntime& Script) const {
  // Classes run in the order FillPlugInClassList added them, and the two import lists below keep
  // the same order.
  for (auto* C : FItems) C->Compile(Script);
}

void TVEXAScriptEnginePlugInClassList::CompileImport(TScriptCompiler& Compiler) const {
  for (auto* C : FItems) C->CompileImport(Compiler);
}

void TVEXAScriptEnginePlugInClassList::ExecuteImport(TScriptExec& Exec, TScriptExec& ClassImporter) const {
  for (auto* C : FItems) C->ExecuteImport(Exec, ClassImporter);
}

void TVEXAScriptEnginePlugInList::BeforeExecute(TScriptRuntime& Script) {
  for (int I = 0; I < Count(); ++I) Items(I)->BeforeExecute(Script);
}

// ---- The engine ----------------------------------------------------------------------------------

TVEXAScriptEngine::TVEXAScriptEngine() {
  // Every event lambda captures this, so the runtime, a member of the engine, must not fire them
  // after the engine is gone.
  PSScript.OnCompile = [this](TScriptRuntime& Script) { FPlugInClassList.Compile(Script); };
  PSScript.OnCompImport = [this](TScriptRuntime&, TScriptCompiler& Compiler) {
    // The classes plug-in declarations name, declared before any plug-in import.
    StdClasses::DeclareStdClasses(Compiler);
    FPlugInClassList.CompileImport(Compiler);
  };
  PSScript.OnExecImport = [this](TScriptRuntime&, TScriptExec& Exec, TScriptExec& ClassImporter) {
    StdClasses::BindStdClasses(Exec);
    FPlugInClassList.ExecuteImport(Exec, ClassImporter);
  };
  // OnExecute fires on every run, so each plug-in instance reassigns its objects before each
  // execution.
  PSScript.OnExecute = [this](TScriptRuntime& Script) { FPlugInList.BeforeExecute(Script); };
}

TVEXAScriptEngine::~TVEXAScriptEngine() = default;

void TVEXAScriptEngine::DataModuleCreate() {
  FillPlugInClassList(FPlugInClassList);
  CreatePlugInInstances();
}

void TVEXAScriptEngine::CreatePlugInInstances() {
  // Each class's Create returns a unique_ptr whose ownership passes to FPlugInList; instances line
  // up with classes by index.
  for (int I = 0; I < FPlugInClassList.Count(); ++I) FPlugInList.Add(FPlugInClassList[I]->Create(this).release());
}

bool TVEXAScriptEngine::DoCompile(const std::string& Script, const Classes::TStringList* TokenValues) {
  // Log and exception info are cleared at every compile, so nothing from an earlier run mixes with
  // this one.
  FLog.Clear();
  FExceptionInfo.Clear();
  // Token replacement runs only for a non-null, non-empty list; otherwise the text is compiled as
  // given.
  const std::string Text =
      TokenValues && TokenValues->Count() > 0 ? TokenReplace.ReplaceTokens(Script, *TokenValues) : Script;
  PSScript.Script.SetText(Text);
  return PSScript.Compile();
}

bool TVEXAScriptEngine::CompileScript(const std::string& Script, TVEXACompilerMessageList* Messages,
                                      const Classes::TStringList* TokenValues, bool CompileOnly) {
  const bool Result = DoCompile(Script, TokenValues);
  // Messages are converted only when a list is given; with nullptr the script is still compiled
  // and the result returned.
  if (Messages) ConvertPSCompileMsgs(CompileOnly, Result, Messages);
  return Result;
}

bool TVEXAScriptEngine::CompileScript(const std::string& Script, Classes::TStringList* Messages,
                                      const Classes::TStringList* TokenValues, bool CompileOnly) {
  const bool Result = DoCompile(Script, TokenValues);
  if (Messages) ConvertPSCompileMsgs(CompileOnly, Result, Messages);
  return Result;
}

bool TVEXAScriptEngine::CompileScript(const std::string& Script, Classes::TStringList* Messages,
                                      const std::string& TokenValuesText, bool CompileOnly) {
  // SetText splits the text into lines; an empty text gives an empty list, which skips token
  // replacement.
  Classes::TStringList TokenValues;
  TokenValues.SetText(TokenValuesText);
  return CompileScript(Script, Messages, &TokenValues, CompileOnly);
}

void TVEXAScriptEngine::ConvertPSCompileMsgs(bool CompileOnly, bool CompileResult, TVEXACompilerMessageList* List) {
  SysUtils::Assert(List != nullptr, "ConvertPSCompileMsgs: no message list", "VEXA.Script.Engine");
  for (const auto& M : PSScript.CompilerMessages()) {
    // Each message is allocated and handed to List, whose TObjectList base was constructed to own
    // its items.
    auto* Msg = new TVEXACompilerMessage;
    Msg->Line = M.Line;
    Msg->Column = M.Column;
    Msg->ErrorType = M.ErrorType;
    Msg->ModuleName = M.ModuleName;
    Msg->CompilerMessage = M.Text;
    List->Add(Msg);
  }
  // The fallback is added only for a failed compile with no compiler messages, and not in
  // compile-only mode; its position is 1:1 and its module name is empty.
  if (!CompileResult && !CompileOnly && PSScript.CompilerMessages().empty()) {
    auto* Msg = new TVEXACompilerMessage;
    Msg->Line = 1;
    Msg->Column = 1;
    Msg->ErrorType = "ERROR";
    Msg->CompilerMessage = Resources::SCompileFailedNoMessages;
    List->Add(Msg);
  }
}

void TVEXAScriptEngine::ConvertPSCompileMsgs(bool CompileOnly, bool CompileResult, Classes::TStringList* List) {
  SysUtils::Assert(List != nullptr, "ConvertPSCompileMsgs: no message list", "VEXA.Script.Engine");
  for (const auto& M : PSScript.CompilerMessages()) {
    TVEXACompilerMessage Msg;
    Msg.Line = M.Line;
    Msg.Column = M.Column;
    Msg.ErrorType = M.ErrorType;
    Msg.ModuleName = M.ModuleName;
    Msg.CompilerMessage = M.Text;
    List->Add(Msg.AsString());
  }
  // Unlike the object-list overload, this one adds the fallback whatever CompileOnly is.
  if (!CompileResult && PSScript.CompilerMessages().empty()) List->Add(Resources::SCompileFailedNoMessages);
}

bool TVEXAScriptEngine::ExecuteScript(bool CallAppProcMsgs) {
  FLog.Clear();
  FExceptionInfo.Clear();
  FCallAppProcMsgs = CallAppProcMsgs;
  // With CallAppProcMsgs set, Application::ProcessMessages runs before every statement; otherwise
  // the hook is cleared, so a handler from an earlier run does not stay in place.
  if (FCallAppProcMsgs) PSScript.OnLine = [](TScriptRuntime&) { Application::ProcessMessages(); };
  else PSScript.OnLine = nullptr;
  const bool Result = PSScript.Execute();
  // On failure the runtime's message, row and column are copied for
  // GenerateExecuteExceptionMessage; on success FExceptionInfo stays cleared.
  if (!Result) {
    FExceptionInfo.ExceptionMessage = PSScript.ExecErrorToString();
    FExceptionInfo.Row = PSScript.ExecErrorRow();
    FExceptionInfo.Col = PSScript.ExecErrorCol();
  }
  return Result;
}

std::string TVEXAScriptEngine::GenerateCompileExceptionMessage() {
  Classes::TStringList Lines;
  // CompileResult is passed as false, so when the compiler left no messages the text still carries
  // the fallback explanation.
  ConvertPSCompileMsgs(false, false, &Lines);
  return std::string(Resources::SCompilationError) + CRLF + Lines.Text();
}

std::string TVEXAScriptEngine::GenerateExecuteExceptionMessage() {
  // A failure outside the script text (row 0 or past the last line) shows an empty line here
  // instead of failing while the message is built.
  const int Row = FExceptionInfo.Row;
  // Row is 1-based and Strings is 0-based, so row 3 shows Strings(2).
  const std::string Line =
      Row >= 1 && Row <= PSScript.Script.Count() ? PSScript.Script.Strings(Row - 1) : std::string();
  return std::string(Resources::SExceptionMessage) + CRLF + FExceptionInfo.ExceptionMessage + CRLF +
         fmt::format(fmt::runtime(Resources::SPositionInScript), FExceptionInfo.Row, FExceptionInfo.Col) + CRLF +
         Resources::SLineThatCausedException + CRLF + Line;
}

void TVEXAScriptEngine::RaiseCompileException(const std::string& CustomMsg) {
  // A custom message is followed by an empty line (two CRLFs) before the generated text; an empty
  // one adds nothing.
  std::string Msg = CustomMsg.empty() ? std::string() : CustomMsg + CRLF + CRLF;
  throw EVEXAScriptEngineExecuteException(Msg + GenerateCompileExceptionMessage());
}

void TVEXAScriptEngine::RaiseExecuteException(const std::string& CustomMsg) {
  std::string Msg = CustomMsg.empty() ? std::string() : CustomMsg + CRLF + CRLF;
  throw EVEXAScriptEngineExecuteException(Msg + GenerateExecuteExceptionMessage());
}

Compiler::TScriptClassDecl* AddExecClass(TScriptCompiler& Compiler, std::string_view PlugInName,
                                         std::string_view ClassName) {
  if (!Compiler.FindClass("TObject")) {
    Compiler.MarkImportFailed(std::string(PlugInName) + ": class TObject not found");
    return nullptr;
  }
  return Compiler.AddClass(ClassName, "TObject");
}

void AssignExecObject(TScriptRuntime& Script, std::string_view VarName, std::string_view ClassName) {
  auto* Var = Script.Variable(std::string(VarName));
  auto* Class = Script.Exec() ? Script.Exec()->Program().FindClass(std::string(ClassName)) : nullptr;
  // Before a successful compile, Variable returns nullptr and Exec is null, so the call then does
  // nothing.
  if (Var && Class) Var->O = std::make_shared<VEXA::Script::Ast::TScriptObject>(Class);
}

}  // namespace VEXA::Script::Engine
