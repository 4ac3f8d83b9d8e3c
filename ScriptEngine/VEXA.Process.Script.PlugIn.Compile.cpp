/*
 * Gives scripts a Processes object whose CreateProcessAndWait starts a program by name and blocks
 * until it ends, returning its exit code. RunAndWait does the work with posix_spawnp, which
 * searches PATH for the name, passes the name as the only argument and inherits the current
 * environment. The usual plug-in sequence applies: declare the method, declare the variable, bind
 * the native lambda, and assign a new object before each run.
 */
#include "VEXA.Process.Script.PlugIn.Compile.h"

#include <spawn.h>
#include <sys/wait.h>

namespace VEXA::Process::Script::PlugIn::Compile {

using namespace VEXA::Script::Engine;
using VEXA::Script::Exec::TNativeCall;

namespace {

constexpr const char* ExecClass = "TVEXAProcessScriptPlugInExecute";

extern "C" char** environ;

// Returns -1 for an empty name, a failed spawn, a wait error other than EINTR, or a child that did
// not exit normally, such as one ended by a signal; otherwise it returns the child's exit status,
// 0 to 255.
int RunAndWait(const std::string& FileName) {
  if (FileName.empty()) return -1;
  char* Argv[] = {const_cast<char*>(FileName.c_str()), nullptr};
  pid_t Pid = 0;
  if (posix_spawnp(&Pid, FileName.c_str(), nullptr, nullptr, Argv, environ) != 0) return -1;
  int Status = 0;
  // waitpid is retried when a signal interrupts it, so an interruption does not report -1 while
  // the child is still running.
  while (waitpid(Pid, &Status, 0) < 0)
    if (errno != EINTR) return -1;
  return WIFEXITED(Status) ? WEXITSTATUS(Status) : -1;
}

}  // namespace

TVEXAScriptEnginePlugInClass TVEXAProcessScriptPlugInCompile::Class() { return MakePlugInClass<TVEXAProcessScriptPlugInCompile>("TVEXAProcessScriptPlugInCompile"); }

void TVEXAProcessScriptPlugInCompile::DoCompile(TScriptRuntime& Script) { Script.AddRegisteredVariable("Processes", ExecClass); }

void TVEXAProcessScriptPlugInCompile::DoCompileImport(TScriptCompiler& Compiler) {
  auto* C = AddExecClass(Compiler, "TVEXAProcessScriptPlugInCompile", ExecClass);
  if (!C) return;
  C->RegisterMethod("function CreateProcessAndWait(const FileName: string; const Hide: boolean): integer;");
}

void TVEXAProcessScriptPlugInCompile::DoExecuteImport(TScriptExec& Exec, TScriptExec&) {
  Exec.RegisterMethod(ExecClass, "CreateProcessAndWait", [](TNativeCall& C) { C.Result.I = RunAndWait(C.Args[0].S); });
}

void TVEXAProcessScriptPlugInCompile::DoBeforeExecute(TScriptRuntime& Script) {
  AssignExecObject(Script, "Processes", ExecClass);
}

}  // namespace VEXA::Process::Script::PlugIn::Compile
