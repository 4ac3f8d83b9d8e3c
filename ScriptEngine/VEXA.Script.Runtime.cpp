/*
 * Drives one compile-and-run cycle over the interpreter. Compile discards any earlier program and
 * runs the compile-import and compile events with a local compiler exposed through FCompiler. It
 * then compiles the script text and, on success, keeps the program and a TScriptExec built over
 * it. Execute binds natives once per compiled program through the execute-import event, then fires
 * the execute event, sets the statement budget and line hook, and runs.
 */
#include "VEXA.Script.Runtime.h"

#include <spdlog/spdlog.h>

namespace VEXA::Script::Runtime {

TScriptRuntime::TScriptRuntime() = default;
TScriptRuntime::~TScriptRuntime() = default;

bool TScriptRuntime::AddRegisteredVariable(const std::string& Name, const std::string& TypeName) {
  // Returns false outside the compile events, when FCompiler is null.
  return FCompiler && FCompiler->AddVariable(Name, TypeName);
}

bool TScriptRuntime::Compile() {
  FMessages.clear();
  FExec.reset();
  FProgram.reset();
  FBound = false;
  TScriptCompiler C;
  FCompiler = &C;
  // The guard clears FCompiler on every exit from Compile, exceptions included, so Comp never
  // hands out the destroyed local compiler.
  struct TReset {
    TScriptCompiler*& P;
    ~TReset() { P = nullptr; }
  } Reset{FCompiler};
  // Classes first: the variables the compile event registers are of the imported classes.
  if (OnCompImport) OnCompImport(*this, C);
  if (OnCompile) OnCompile(*this);
  const std::string Text = Script.Text();
  const bool Ok = C.Compile(Text);
  // Messages are kept even when compilation fails, so a caller can still report them.
  FMessages = C.Messages();
  if (C.ImportFailed()) spdlog::debug("TScriptRuntime.Compile: import failed: {}", C.ImportError());
  if (!Ok) return false;
  FProgram = C.TakeProgram();
  // FExec is built over *FProgram; the next Compile resets FExec before FProgram.
  FExec = std::make_unique<TScriptExec>(*FProgram);
  return true;
}

Ast::TValue* TScriptRuntime::Variable(const std::string& Name) { return FExec ? FExec->Variable(Name) : nullptr; }

bool TScriptRuntime::Execute() {
  FExecError = {};
  if (!FExec) {
    FExecError.Message = "Script is not compiled";
    return false;
  }
  // Each Compile resets FBound, so natives are bound once per compiled program rather than once
  // per run; the same executor serves as both Exec and ClassImporter.
  if (!FBound) {
    if (OnExecImport) OnExecImport(*this, *FExec, *FExec);
    FBound = true;
  }
  if (OnExecute) OnExecute(*this);
  FExec->SetStatementLimit(StatementLimit);
  // The hook is set or cleared on every run, so clearing OnLine between runs takes effect.
  if (OnLine) FExec->SetStatementHook([this] { OnLine(*this); });
  else FExec->SetStatementHook(nullptr);
  const bool Ok = FExec->Run();
  if (!Ok) FExecError = FExec->LastError();
  return Ok;
}

}  // namespace VEXA::Script::Runtime
