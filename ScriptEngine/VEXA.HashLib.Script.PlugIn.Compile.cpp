/*
 * Gives scripts a global HashLib object whose three methods return the SHA-256 digest of a string,
 * of a stream's contents or of a file's bytes, as 64 lower-case hex characters. DoCompileImport
 * declares the methods on the script class and DoCompile declares the HashLib variable of that
 * class. DoExecuteImport binds each method name to a native lambda, and DoBeforeExecute gives the
 * variable a new object before each run. All three methods pass their bytes through Sha256Hex.
 */
#include "VEXA.HashLib.Script.PlugIn.Compile.h"

#include "Interpreter/VEXA.Script.StdClasses.h"

#include <sodium.h>

#include <fstream>
#include <sstream>

namespace VEXA::HashLib::Script::PlugIn::Compile {

using namespace VEXA::Script::Engine;
using VEXA::Script::Exec::TNativeCall;

namespace {

constexpr const char* ExecClass = "TVEXAHashLibScriptPlugInExecute";

// Each digest byte becomes two characters, high nibble first, so the 32-byte digest gives 64
// characters; a byte 0xA3 appends "a" and then "3".
std::string Sha256Hex(std::string_view Data) {
  unsigned char Digest[crypto_hash_sha256_BYTES];
  crypto_hash_sha256(Digest, reinterpret_cast<const unsigned char*>(Data.data()), Data.size());
  static constexpr char Hex[] = "0123456789abcdef";
  std::string Out;
  for (unsigned char B : Digest) {
    Out += Hex[B >> 4];
    Out += Hex[B & 15];
  }
  return Out;
}

}  // namespace

TVEXAScriptEnginePlugInClass TVEXAHashLibScriptPlugInCompile::Class() { return MakePlugInClass<TVEXAHashLibScriptPlugInCompile>("TVEXAHashLibScriptPlugInCompile"); }

void TVEXAHashLibScriptPlugInCompile::DoCompile(TScriptRuntime& Script) { Script.AddRegisteredVariable("HashLib", ExecClass); }

void TVEXAHashLibScriptPlugInCompile::DoCompileImport(TScriptCompiler& Compiler) {
  auto* C = AddExecClass(Compiler, "TVEXAHashLibScriptPlugInCompile", ExecClass);
  if (!C) return;
  C->RegisterMethod("function HashStringAsHex(const SomeString: string): string;");
  C->RegisterMethod("function HashStreamAsHex(AStream: TStream): string;");
  C->RegisterMethod("function HashFileAsHex(AFileName: string): string;");
}

void TVEXAHashLibScriptPlugInCompile::DoExecuteImport(TScriptExec& Exec, TScriptExec&) {
  Exec.RegisterMethod(ExecClass, "HashStringAsHex", [](TNativeCall& C) { C.Result.S = Sha256Hex(C.Args[0].S); });
  Exec.RegisterMethod(ExecClass, "HashStreamAsHex", [](TNativeCall& C) {
    C.Result.S = Sha256Hex(VEXA::Script::StdClasses::StreamOf(C.Args[0]).View());
  });
  Exec.RegisterMethod(ExecClass, "HashFileAsHex", [](TNativeCall& C) {
    // The file is opened in binary mode, so the bytes are hashed unchanged. The whole file is read
    // into memory through rdbuf before hashing. A file that cannot be opened raises EFOpenError
    // naming the path instead of returning a digest.
    std::ifstream F(C.Args[0].S, std::ios::binary);
    if (!F) throw SysUtils::EFOpenError("Cannot open file \"" + C.Args[0].S + "\"");
    std::ostringstream S;
    S << F.rdbuf();
    C.Result.S = Sha256Hex(S.str());
  });
}

void TVEXAHashLibScriptPlugInCompile::DoBeforeExecute(TScriptRuntime& Script) {
  AssignExecObject(Script, "HashLib", ExecClass);
}

}  // namespace VEXA::HashLib::Script::PlugIn::Compile
