/*
 * Turns the host's declarations into checker symbols and native routine entries, then parses and
 * checks one script against them. TImpl pairs a program with a checker bound to it and opens
 * scopes up to the plug-in level, so every host declaration lands on level 1 and Compile later
 * opens the script level above it. Each native routine gets a NativeIndex equal to its position in
 * Program->Natives; the executor binds host functions through that index. A failed declaration is
 * recorded through MarkImportFailed and makes Compile refuse to run, and Compile itself runs at
 * most once per compiler.
 */
#include "VEXA.Script.Compiler.h"

#include "VEXA.Script.Checker.h"
#include "VEXA.Script.Messages.h"
#include "VEXA.Script.Parser.h"

#include "VEXAShared/RTL/SysUtils.h"

namespace VEXA::Script::Compiler {

using namespace Ast;
using Checker::TChecker;
using Checker::TSymbol;
using Checker::TSymKind;
using Messages::ECompileError;

struct TScriptCompiler::TImpl {
  std::unique_ptr<TProgram> Program = std::make_unique<TProgram>();
  // Members are initialised in declaration order, so Program exists before the checker that keeps
  // a reference to it.
  std::unique_ptr<TChecker> Check = std::make_unique<TChecker>(*Program);
  bool Compiled = false;

  // Opening up to lvPlugIn here means every Add… call made before Compile declares on level 1,
  // where a name may shadow a built-in.
  TImpl() { Check->OpenScope(TChecker::lvPlugIn); }

  // Program->Natives keeps only a raw pointer, while ownership goes to the class's Methods or to
  // Program->Routines; the index is the routine's slot in Natives, so the third native added gets
  // NativeIndex 2.
  TRoutine* AddNative(std::unique_ptr<TRoutine> R, TClassInfo* Class) {
    R->Class = Class;
    R->NativeIndex = static_cast<int>(Program->Natives.size());
    TRoutine* Raw = R.get();
    Program->Natives.push_back(Raw);
    if (Class) Class->Methods.push_back(std::move(R));
    else Program->Routines.push_back(std::move(R));
    return Raw;
  }
};

namespace {
// Host declarations pass line and column 0, so a clash reads for example "Duplicate identifier 'X'
// (0:0)".
std::string Why(const ECompileError& E) {
  return E.Text + " (" + std::to_string(E.Line) + ":" + std::to_string(E.Column) + ")";
}
}  // namespace

TScriptCompiler::TScriptCompiler() : FImpl(std::make_unique<TImpl>()) {}
TScriptCompiler::~TScriptCompiler() = default;

// Only the first reason is kept; later failures just leave the flag set, so ImportError names the
// declaration that broke first.
void TScriptCompiler::MarkImportFailed(std::string Why) {
  if (!FImportFailed) FImportError = std::move(Why);
  FImportFailed = true;
}

bool TScriptCompiler::AddConstant(std::string_view Name, std::string_view TypeName, std::string_view Value) {
  TType* T = FImpl->Check->FindType(std::string(TypeName));
  if (!T) {
    MarkImportFailed("const " + std::string(Name) + ": unknown type " + std::string(TypeName));
    return false;
  }
  TSymbol S;
  S.Kind = TSymKind::Const;
  S.Type = T;
  // The value text is parsed according to the kind of the named type; kinds without a case here,
  // such as Boolean or an enumeration, are refused.
  switch (T->Kind) {
    case TTypeKind::String:
      S.Value.S = std::string(Value);
      break;
    case TTypeKind::Char:
      if (Value.size() != 1) {
        MarkImportFailed("const " + std::string(Name) + ": not one character");
        return false;
      }
      S.Value.S = std::string(Value);
      // A Char constant carries both its text and its byte code, read through unsigned char so
      // that a byte above 127 gives 128..255 rather than a negative value; "A" gives 65.
      S.Value.I = static_cast<unsigned char>(Value[0]);
      break;
    case TTypeKind::Real:
      if (!SysUtils::TryStrToFloat(Value, S.Value.D)) {
        MarkImportFailed("const " + std::string(Name) + ": not a number");
        return false;
      }
      break;
    case TTypeKind::Integer:
      if (!SysUtils::TryStrToInt64(Value, S.Value.I)) {
        MarkImportFailed("const " + std::string(Name) + ": not an integer");
        return false;
      }
      break;
    default:
      MarkImportFailed("const " + std::string(Name) + ": type " + std::string(TypeName) + " has no constants");
      return false;
  }
  try {
    // Declare throws when the name is already taken on the plug-in level, which is turned into an
    // import failure rather than escaping.
    FImpl->Check->Declare(std::string(Name), std::move(S), 0, 0);
  } catch (const ECompileError& E) {
    MarkImportFailed("const " + std::string(Name) + ": " + Why(E));
    return false;
  }
  return true;
}

bool TScriptCompiler::AddConstantInt(std::string_view Name, std::string_view TypeName, int64_t Value) {
  return AddConstant(Name, TypeName, std::to_string(Value));
}

bool TScriptCompiler::AddConstantReal(std::string_view Name, std::string_view TypeName, double Value) {
  // The value goes through FloatToStr and back through TryStrToFloat in AddConstant, so the stored
  // double is whatever that text round trip yields.
  return AddConstant(Name, TypeName, SysUtils::FloatToStr(Value));
}

bool TScriptCompiler::AddType(std::string_view Name, std::string_view TypeText) {
  try {
    // The parser shares the checker and program, so the type text may name any type declared
    // before it.
    Parser::TParser P(TypeText, *FImpl->Check, *FImpl->Program);
    TSymbol S;
    S.Kind = TSymKind::Type;
    S.Type = P.ParseTypeText(std::string(Name));
    FImpl->Check->Declare(std::string(Name), std::move(S), 0, 0);
    return true;
  } catch (const ECompileError& E) {
    MarkImportFailed("type " + std::string(Name) + " = " + std::string(TypeText) + ": " + Why(E));
    return false;
  }
}

TScriptClassDecl* TScriptCompiler::AddClass(std::string_view Name, std::string_view ParentName) {
  TType* PT = FImpl->Check->FindType(std::string(ParentName));
  // The parent must already be a declared class type; TObject becomes one only after
  // FindClass("TObject") has created it.
  if (!PT || PT->Kind != TTypeKind::Class) {
    MarkImportFailed("class " + std::string(Name) + ": unknown parent class " + std::string(ParentName));
    return nullptr;
  }
  auto Info = std::make_unique<TClassInfo>();
  Info->Name = std::string(Name);
  Info->Parent = PT->Class;
  TType* T = FImpl->Program->NewType(TTypeKind::Class, std::string(Name));
  T->Class = Info.get();
  Info->Type = T;
  TSymbol S;
  S.Kind = TSymKind::Type;
  S.Type = T;
  try {
    FImpl->Check->Declare(std::string(Name), std::move(S), 0, 0);
  } catch (const ECompileError& E) {
    MarkImportFailed("class " + std::string(Name) + ": " + Why(E));
    return nullptr;
  }
  TClassInfo* Raw = Info.get();
  FImpl->Program->Classes.push_back(std::move(Info));
  FClassDecls.push_back(std::make_unique<TScriptClassDecl>(this, Raw));
  return FClassDecls.back().get();
}

// The root of every class: declared here so that AddClass has a parent to find.
TScriptClassDecl* TScriptCompiler::FindClass(std::string_view Name) {
  // Names are compared without regard to case, over the classes declared through this compiler
  // only.
  for (const auto& D : FClassDecls)
    if (LowerCase(D->Info()->Name) == LowerCase(Name)) return D.get();
  // TObject is created on its first lookup, and only if no type of that name exists yet.
  if (LowerCase(Name) == "tobject" && !FImpl->Check->FindType("TObject")) {
    auto Info = std::make_unique<TClassInfo>();
    Info->Name = "TObject";
    TType* T = FImpl->Program->NewType(TTypeKind::Class, "TObject");
    T->Class = Info.get();
    Info->Type = T;
    TSymbol S;
    S.Kind = TSymKind::Type;
    S.Type = T;
    FImpl->Check->Declare("TObject", std::move(S), 0, 0);
    TClassInfo* Raw = Info.get();
    FImpl->Program->Classes.push_back(std::move(Info));
    FClassDecls.push_back(std::make_unique<TScriptClassDecl>(this, Raw));
    return FClassDecls.back().get();
  }
  return nullptr;
}

bool TScriptCompiler::AddVariable(std::string_view Name, std::string_view TypeName) {
  TType* T = FImpl->Check->FindType(std::string(TypeName));
  if (!T) {
    MarkImportFailed("var " + std::string(Name) + ": unknown type " + std::string(TypeName));
    return false;
  }
  try {
    // The true flag marks the global as host-shared: TScriptExec::Variable hands out only such
    // globals and Run does not reset them.
    FImpl->Check->AddVariable(std::string(Name), T, 0, 0, true);
    return true;
  } catch (const ECompileError& E) {
    MarkImportFailed("var " + std::string(Name) + ": " + Why(E));
    return false;
  }
}

bool TScriptCompiler::AddFunction(std::string_view Header) {
  try {
    Parser::TParser P(Header, *FImpl->Check, *FImpl->Program);
    auto R = P.ParseHeaderText();
    // The routine is declared under the name read from the header, so the header text alone
    // decides the script-visible name.
    if (R->IsConstructor) throw ECompileError{0, 0, "constructor outside a class"};
    TRoutine* Raw = FImpl->AddNative(std::move(R), nullptr);
    TSymbol S;
    S.Kind = TSymKind::Routine;
    S.Routine = Raw;
    FImpl->Check->Declare(Raw->Name, std::move(S), 0, 0);
    return true;
  } catch (const ECompileError& E) {
    MarkImportFailed(std::string(Header) + ": " + Why(E));
    return false;
  }
}

bool TScriptClassDecl::RegisterMethod(std::string_view Header) {
  auto& Impl = FOwner->Impl();
  try {
    Parser::TParser P(Header, *Impl.Check, *Impl.Program);
    auto R = P.ParseHeaderText();
    // Only this class's own methods are checked, case-insensitively; methods are reached through
    // the class info and not declared in the checker's scopes.
    for (const auto& M : FInfo->Methods)
      if (LowerCase(M->Name) == LowerCase(R->Name)) throw ECompileError{0, 0, "Duplicate identifier '" + R->Name + "'"};
    Impl.AddNative(std::move(R), FInfo);
    return true;
  } catch (const ECompileError& E) {
    FOwner->MarkImportFailed(FInfo->Name + ": " + std::string(Header) + ": " + Why(E));
    return false;
  }
}

bool TScriptClassDecl::RegisterProperty(std::string_view Name, std::string_view TypeName, bool ReadOnly,
                                        std::string_view Index, bool Default) {
  auto& Impl = FOwner->Impl();
  const std::string N(Name), T(TypeName), X(Index);
  try {
    TProperty Prop;
    Prop.Name = N;
    {
      // For Name "Items", TypeName "string" and Index "I: Integer" this yields "function Items(I:
      // Integer): string"; the setter below becomes "procedure Items(I: Integer; const Value:
      // string)".
      const std::string Header = "function " + N + (X.empty() ? "" : "(" + X + ")") + ": " + T;
      Parser::TParser P(Header, *Impl.Check, *Impl.Program);
      auto R = P.ParseHeaderText();
      // The property's type and index parameters are taken from the parsed getter, so both are
      // checked by the same parser as any header.
      Prop.Type = R->Result;
      Prop.IndexParams = R->Params;
      R->Class = FInfo;
      R->NativeIndex = static_cast<int>(Impl.Program->Natives.size());
      Prop.Getter = R.get();
      Impl.Program->Natives.push_back(R.get());
      Impl.Program->Routines.push_back(std::move(R));
    }
    if (!ReadOnly) {
      const std::string Header = "procedure " + N + "(" + (X.empty() ? "" : X + "; ") + "const Value: " + T + ")";
      Parser::TParser P(Header, *Impl.Check, *Impl.Program);
      auto R = P.ParseHeaderText();
      // IsSetter lets the executor's Bind tell the setter from the getter, which shares its name
      // and class.
      R->IsSetter = true;
      R->Class = FInfo;
      R->NativeIndex = static_cast<int>(Impl.Program->Natives.size());
      Prop.Setter = R.get();
      Impl.Program->Natives.push_back(R.get());
      Impl.Program->Routines.push_back(std::move(R));
    }
    FInfo->Properties.push_back(std::move(Prop));
    // The default property's name is stored in lower case.
    if (Default) FInfo->DefaultProperty = LowerCase(N);
    return true;
  } catch (const ECompileError& E) {
    FOwner->MarkImportFailed(FInfo->Name + ": property " + N + ": " + Why(E));
    return false;
  }
}

bool TScriptCompiler::Compile(std::string_view Source) {
  FMessages.clear();
  // Compiled is set before parsing, so a script that fails to compile cannot be compiled again on
  // the same compiler.
  if (FImportFailed || FImpl->Compiled) return false;
  FImpl->Compiled = true;
  try {
    FImpl->Check->OpenScope(TChecker::lvScript);
    Parser::TParser P(Source, *FImpl->Check, *FImpl->Program);
    P.ParseProgram();
    return true;
  } catch (const ECompileError& E) {
    FMessages.push_back({E.Line, E.Column, "ERROR", "", E.Text});
    // Dropping Main leaves a taken program with no main block after a failed compile.
    FImpl->Program->Main.reset();
    return false;
  }
}

// Moves the program out; FImpl->Program is null afterwards.
std::unique_ptr<TProgram> TScriptCompiler::TakeProgram() { return std::move(FImpl->Program); }

}  // namespace VEXA::Script::Compiler
