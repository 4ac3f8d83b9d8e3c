/*
 * Gives scripts a FileIO object for files and folders. DoCompile adds the variable,
 * DoCompileImport declares the methods as text, DoExecuteImport binds each name to a lambda over
 * std::filesystem and file streams, and DoBeforeExecute assigns the variable an object of the exec
 * class. Most handlers report failure through their result (false, -1, or no effect) instead of
 * raising; SaveStringToFile and LoadStringFromFile raise when the file cannot be opened, and the
 * list methods raise through StringListOf when given nil.
 */
#include "VEXA.FileIO.Script.PlugIn.Compile.h"

#include "Interpreter/VEXA.Script.StdClasses.h"

#include "VEXAShared/RTL/Platform.h"
#include "VEXAShared/VEXA.Lib.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace VEXA::FileIO::Script::PlugIn::Compile {

using namespace VEXA::Script::Engine;
using VEXA::Script::Exec::TNativeCall;
namespace fs = std::filesystem;

namespace {

// One name shared by declaration, binding and assignment, so the three always agree.
constexpr const char* ExecClass = "TVEXAFileIOScriptPlugInExecute";

// The names (not paths) of the entries of Directory matching FileMask, sorted; folders or files.
void ListEntries(const std::string& FileMask, const std::string& Directory, bool Folders, Classes::TStringList& Out) {
  std::vector<std::string> Names;
  std::error_code EC;
  // An empty Directory means the current folder; an error opening or advancing the iterator ends
  // the listing quietly with the names gathered so far.
  for (fs::directory_iterator It(Directory.empty() ? "." : Directory, EC), End; !EC && It != End; It.increment(EC)) {
    const bool IsDir = It->is_directory(EC);
    if (IsDir != Folders) continue;
    const std::string Name = It->path().filename().string();
    // An empty mask is treated as "*", matching every entry.
    if (VEXA::Lib::VEXALib::MatchesPattern(Name, FileMask.empty() ? "*" : FileMask, false)) Names.push_back(Name);
  }
  // Names are sorted bytewise, so "B" comes before "a"; they are appended to Out without clearing
  // it, so earlier entries stay.
  std::sort(Names.begin(), Names.end());
  for (const auto& N : Names) Out.Add(N);
}

// Returns a reference into the call's arguments, so no string is copied.
const std::string& Text(TNativeCall& C, size_t I) { return C.Args[I].S; }

}  // namespace

TVEXAScriptEnginePlugInClass TVEXAFileIOScriptPlugInCompile::Class() {
  return MakePlugInClass<TVEXAFileIOScriptPlugInCompile>("TVEXAFileIOScriptPlugInCompile");
}

void TVEXAFileIOScriptPlugInCompile::DoCompile(TScriptRuntime& Script) {
  Script.AddRegisteredVariable("FileIO", ExecClass);
}

void TVEXAFileIOScriptPlugInCompile::DoCompileImport(TScriptCompiler& Compiler) {
  auto* C = AddExecClass(Compiler, "TVEXAFileIOScriptPlugInCompile", ExecClass);
  if (!C) return;
  C->RegisterMethod("procedure DirectoryList(const FileMask: string; Directory: string; Directories: TStringList);");
  C->RegisterMethod("procedure FileList(const FileMask: string; Directory: string; Files: TStringList);");
  C->RegisterMethod("function FileSize(const FileName: string): Int64;");
  C->RegisterMethod("procedure DeleteFile(const FileName: string);");
  C->RegisterMethod("function CopyFile(const FromFile, ToFile: string): boolean;");
  C->RegisterMethod("procedure SaveStringToFile(const SomeText, Filename: string);");
  C->RegisterMethod("function LoadStringFromFile(const Filename: string): string;");
  C->RegisterMethod("function MakeTempFile: string;");
  C->RegisterMethod("function ExtractFileName(const FileName: string): string;");
  C->RegisterMethod("function CreateDirectory(const DirectoryPath: string): boolean;");
  C->RegisterMethod("function DirectoryExists(const DirectoryPath: string): boolean;");
  C->RegisterMethod("function RemoveDirectory(const DirectoryPath: string): boolean;");
  C->RegisterMethod("function FileExists(const FileName: string): boolean;");
}

void TVEXAFileIOScriptPlugInCompile::DoExecuteImport(TScriptExec& Exec, TScriptExec&) {
  Exec.RegisterMethod(ExecClass, "DirectoryList", [](TNativeCall& C) {
    ListEntries(Text(C, 0), Text(C, 1), true, VEXA::Script::StdClasses::StringListOf(C.Args[2]));
  });
  Exec.RegisterMethod(ExecClass, "FileList", [](TNativeCall& C) {
    ListEntries(Text(C, 0), Text(C, 1), false, VEXA::Script::StdClasses::StringListOf(C.Args[2]));
  });
  Exec.RegisterMethod(ExecClass, "FileSize", [](TNativeCall& C) {
    std::error_code EC;
    const auto Size = fs::file_size(Text(C, 0), EC);
    // Any error, such as a missing file, yields -1 instead of raising.
    C.Result.I = EC ? -1 : static_cast<int64_t>(Size);
  });
  Exec.RegisterMethod(ExecClass, "DeleteFile", [](TNativeCall& C) {
    std::error_code EC;
    // Errors are ignored, so deleting a missing file is not an error for the script.
    fs::remove(Text(C, 0), EC);
  });
  Exec.RegisterMethod(ExecClass, "CopyFile", [](TNativeCall& C) {
    std::error_code EC;
    // An existing ToFile is overwritten; the result is true only when copy_file reports a copy and
    // no error is set.
    C.Result.I = fs::copy_file(Text(C, 0), Text(C, 1), fs::copy_options::overwrite_existing, EC) && !EC;
  });
  Exec.RegisterMethod(ExecClass, "SaveStringToFile", [](TNativeCall& C) {
    // trunc replaces any existing content, and binary mode writes the bytes without line-ending
    // translation.
    std::ofstream F(Text(C, 1), std::ios::binary | std::ios::trunc);
    if (!F) throw SysUtils::EFCreateError("Cannot create file \"" + Text(C, 1) + "\"");
    F << Text(C, 0);
  });
  Exec.RegisterMethod(ExecClass, "LoadStringFromFile", [](TNativeCall& C) {
    std::ifstream F(Text(C, 0), std::ios::binary);
    if (!F) throw SysUtils::EFOpenError("Cannot open file \"" + Text(C, 0) + "\"");
    std::ostringstream S;
    // Reads the whole file through its buffer, bytes unchanged.
    S << F.rdbuf();
    C.Result.S = S.str();
  });
  Exec.RegisterMethod(ExecClass, "MakeTempFile", [](TNativeCall& C) { C.Result.S = Platform::CreateTempFile("zor"); });
  Exec.RegisterMethod(ExecClass, "ExtractFileName", [](TNativeCall& C) {
    const std::string& N = Text(C, 0);
    // Splits after the last '/', '\\' or ':', so "C:\\in\\a.txt" and "C:a.txt" both give "a.txt";
    // without any separator the whole string is returned.
    const size_t P = N.find_last_of("/\\:");
    C.Result.S = P == std::string::npos ? N : N.substr(P + 1);
  });
  Exec.RegisterMethod(ExecClass, "CreateDirectory", [](TNativeCall& C) {
    std::error_code EC;
    // Missing parent folders are created too; the result comes from the is_directory check
    // afterwards, so a folder that already existed gives true.
    fs::create_directories(Text(C, 0), EC);
    C.Result.I = fs::is_directory(Text(C, 0), EC);
  });
  Exec.RegisterMethod(ExecClass, "DirectoryExists", [](TNativeCall& C) {
    std::error_code EC;
    C.Result.I = fs::is_directory(Text(C, 0), EC);
  });
  Exec.RegisterMethod(ExecClass, "RemoveDirectory", [](TNativeCall& C) {
    std::error_code EC;
    // Only a folder is removed, and fs::remove removes only an empty one, so a folder with entries
    // gives false.
    C.Result.I = fs::is_directory(Text(C, 0), EC) && fs::remove(Text(C, 0), EC) && !EC;
  });
  Exec.RegisterMethod(ExecClass, "FileExists", [](TNativeCall& C) {
    std::error_code EC;
    // True only for a regular file; a folder with that name gives false.
    C.Result.I = fs::is_regular_file(Text(C, 0), EC);
  });
}

// Assigns the FileIO global an object of the exec class, which the bound handlers are attached to.
void TVEXAFileIOScriptPlugInCompile::DoBeforeExecute(TScriptRuntime& Script) {
  AssignExecObject(Script, "FileIO", ExecClass);
}

}  // namespace VEXA::FileIO::Script::PlugIn::Compile
