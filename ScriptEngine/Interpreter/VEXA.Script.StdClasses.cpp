/*
 * Declares the built-in script classes to the compiler and binds their members to native handlers
 * in the executor. DeclareStdClasses gives each class Pascal-style method and property
 * declarations, and BindStdClasses attaches a lambda to each class and member name; a handler
 * reads its arguments from C.Args and writes C.Result. Every object is built by the one TObject
 * constructor, which picks the native object kind from the class's ancestors, so TStrings handlers
 * can cast Self to TStringListObject and TStream handlers to TStreamObject. StringListOf and
 * StreamOf give plug-ins checked access to those native objects from a script value.
 */
#include "VEXA.Script.StdClasses.h"

#include "VEXAShared/RTL/SysUtils.h"

namespace VEXA::Script::StdClasses {

using namespace Ast;
using Exec::TNativeCall;

namespace {

// Walks from C up through its parents, comparing names case-insensitively; true when C or any
// ancestor has the name, false for a null C. For example, TStringList reaches TStrings on its
// first parent step.
bool Inherits(const TClassInfo* C, const char* Name) {
  for (; C; C = C->Parent)
    if (LowerCase(C->Name) == LowerCase(Name)) return true;
  return false;
}

// Self and Stream cast without checking; they rely on Create having built a TStringListObject for
// every TStrings descendant and a TStreamObject for every TStream descendant.
Classes::TStringList& Self(TNativeCall& C) { return static_cast<TStringListObject*>(C.Self)->List; }
Classes::TMemoryStream& Stream(TNativeCall& C) { return static_cast<TStreamObject*>(C.Self)->Stream; }

int Index(const Classes::TStringList& L, int64_t I) {
  if (I < 0 || I >= L.Count()) throw SysUtils::EStringListError("List index out of bounds (" + std::to_string(I) + ")");
  return static_cast<int>(I);
}

}  // namespace

void DeclareStdClasses(Compiler::TScriptCompiler& C) {
  // TObject is looked up, not added: the compiler must already hold it before these declarations.
  auto* Obj = C.FindClass("TObject");
  Obj->RegisterMethod("constructor Create;");
  Obj->RegisterMethod("procedure Free;");
  Obj->RegisterMethod("function ClassName: string;");

  // Each class names its parent, so parents are added first: TStringList needs TStrings, and
  // TMemoryStream needs TStream.
  auto* Exc = C.AddClass("Exception", "TObject");
  Exc->RegisterMethod("constructor Create(const Msg: string);");
  Exc->RegisterProperty("Message", "string", false);

  auto* Strs = C.AddClass("TStrings", "TObject");
  Strs->RegisterMethod("function Add(const S: string): Integer;");
  Strs->RegisterMethod("procedure Clear;");
  Strs->RegisterMethod("procedure Delete(Index: Integer);");
  Strs->RegisterMethod("function IndexOf(const S: string): Integer;");
  Strs->RegisterMethod("procedure Insert(Index: Integer; const S: string);");
  Strs->RegisterMethod("procedure LoadFromFile(const FileName: string);");
  Strs->RegisterMethod("procedure SaveToFile(const FileName: string);");
  // The third argument is true for exactly the properties BindStdClasses gives no setter (Count,
  // Names, Size); the fourth declares the index parameter, which handlers read as Args[0], with a
  // setter's value in Args[1].
  Strs->RegisterProperty("Count", "Integer", true);
  Strs->RegisterProperty("Strings", "string", false, "Index: Integer", true);
  Strs->RegisterProperty("Text", "string", false);
  Strs->RegisterProperty("CommaText", "string", false);
  Strs->RegisterProperty("Names", "string", true, "Index: Integer");
  Strs->RegisterProperty("Values", "string", false, "const Name: string");

  auto* SL = C.AddClass("TStringList", "TStrings");
  SL->RegisterMethod("procedure Sort;");
  SL->RegisterProperty("Sorted", "Boolean", false);

  auto* St = C.AddClass("TStream", "TObject");
  St->RegisterProperty("Size", "Int64", true);
  St->RegisterProperty("Position", "Int64", false);

  auto* MS = C.AddClass("TMemoryStream", "TStream");
  MS->RegisterMethod("procedure Clear;");
  MS->RegisterMethod("procedure LoadFromFile(const FileName: string);");
  MS->RegisterMethod("procedure SaveToFile(const FileName: string);");
}

void BindStdClasses(Exec::TScriptExec& E) {
  // One constructor for every class: the object kind follows the class built.
  E.RegisterMethod("TObject", "Create", [](TNativeCall& C) {
    // Tests C.Class, the class being constructed, so TStringList.Create yields a
    // TStringListObject; a class outside these three families gets a plain TScriptObject.
    if (Inherits(C.Class, "TStrings")) C.Result.O = std::make_shared<TStringListObject>(C.Class);
    else if (Inherits(C.Class, "TStream")) C.Result.O = std::make_shared<TStreamObject>(C.Class);
    else if (Inherits(C.Class, "Exception")) C.Result.O = std::make_shared<Exec::TExceptionObject>(C.Class, "");
    else C.Result.O = std::make_shared<TScriptObject>(C.Class);
  });
  // Objects are freed when the last reference goes; Free only ends the script's use of it.
  E.RegisterMethod("TObject", "Free", [](TNativeCall&) {});
  // Reports the runtime class of Self, so a TStringList held in a TStrings variable still answers
  // "TStringList".
  E.RegisterMethod("TObject", "ClassName", [](TNativeCall& C) { C.Result.S = C.Self->Class->Name; });
  // Exception.Create(Msg) builds the exception object itself, taking the message from Args[0].
  E.RegisterMethod("Exception", "Create", [](TNativeCall& C) {
    C.Result.O = std::make_shared<Exec::TExceptionObject>(C.Class, C.Args[0].S);
  });
  E.RegisterPropertyGetter("Exception", "Message", [](TNativeCall& C) {
    C.Result.S = static_cast<Exec::TExceptionObject*>(C.Self)->Message;
  });
  E.RegisterPropertySetter("Exception", "Message", [](TNativeCall& C) {
    static_cast<Exec::TExceptionObject*>(C.Self)->Message = C.Args[0].S;
  });

  // These TStrings handlers serve TStringList as well, since Create gives every TStrings
  // descendant the same native object.
  E.RegisterMethod("TStrings", "Add", [](TNativeCall& C) { C.Result.I = Self(C).Add(C.Args[0].S); });
  E.RegisterMethod("TStrings", "Clear", [](TNativeCall& C) { Self(C).Clear(); });
  E.RegisterMethod("TStrings", "Delete", [](TNativeCall& C) { Self(C).Delete(Index(Self(C), C.Args[0].I)); });
  E.RegisterMethod("TStrings", "IndexOf", [](TNativeCall& C) { C.Result.I = Self(C).IndexOf(C.Args[0].S); });
  E.RegisterMethod("TStrings", "Insert", [](TNativeCall& C) {
    // Count is accepted as an index, which appends at the end; any other value goes through Index.
    // With Count 2, index 2 appends and index 3 raises.
    if (C.Args[0].I != Self(C).Count()) Index(Self(C), C.Args[0].I);
    Self(C).Insert(static_cast<int>(C.Args[0].I), C.Args[1].S);
  });
  E.RegisterMethod("TStrings", "LoadFromFile", [](TNativeCall& C) { Self(C).LoadFromFile(C.Args[0].S); });
  E.RegisterMethod("TStrings", "SaveToFile", [](TNativeCall& C) { Self(C).SaveToFile(C.Args[0].S); });
  E.RegisterPropertyGetter("TStrings", "Count", [](TNativeCall& C) { C.Result.I = Self(C).Count(); });
  E.RegisterPropertyGetter("TStrings", "Strings", [](TNativeCall& C) {
    C.Result.S = Self(C).Strings(Index(Self(C), C.Args[0].I));
  });
  E.RegisterPropertySetter("TStrings", "Strings", [](TNativeCall& C) {
    Self(C).SetStrings(Index(Self(C), C.Args[0].I), C.Args[1].S);
  });
  E.RegisterPropertyGetter("TStrings", "Text", [](TNativeCall& C) { C.Result.S = Self(C).Text(); });
  E.RegisterPropertySetter("TStrings", "Text", [](TNativeCall& C) { Self(C).SetText(C.Args[0].S); });
  E.RegisterPropertyGetter("TStrings", "CommaText", [](TNativeCall& C) { C.Result.S = Self(C).CommaText(); });
  E.RegisterPropertySetter("TStrings", "CommaText", [](TNativeCall& C) { Self(C).SetCommaText(C.Args[0].S); });
  E.RegisterPropertyGetter("TStrings", "Names", [](TNativeCall& C) {
    C.Result.S = Self(C).Names(Index(Self(C), C.Args[0].I));
  });
  // Values is keyed by a name string rather than a position, so it takes no range check.
  E.RegisterPropertyGetter("TStrings", "Values", [](TNativeCall& C) { C.Result.S = Self(C).Values(C.Args[0].S); });
  E.RegisterPropertySetter("TStrings", "Values", [](TNativeCall& C) { Self(C).SetValue(C.Args[0].S, C.Args[1].S); });
  E.RegisterMethod("TStringList", "Sort", [](TNativeCall& C) { Self(C).Sort(); });
  // Sorted travels as an integer in Result.I; the setter treats any nonzero value as true.
  E.RegisterPropertyGetter("TStringList", "Sorted", [](TNativeCall& C) { C.Result.I = Self(C).Sorted(); });
  E.RegisterPropertySetter("TStringList", "Sorted", [](TNativeCall& C) { Self(C).SetSorted(C.Args[0].I != 0); });

  E.RegisterPropertyGetter("TStream", "Size", [](TNativeCall& C) { C.Result.I = Stream(C).Size(); });
  E.RegisterPropertyGetter("TStream", "Position", [](TNativeCall& C) { C.Result.I = Stream(C).Position(); });
  // Position is clamped into 0..Size rather than raising: with Size 10, -5 becomes 0 and 15
  // becomes 10.
  E.RegisterPropertySetter("TStream", "Position", [](TNativeCall& C) {
    int64_t P = C.Args[0].I;
    if (P < 0) P = 0;
    if (P > Stream(C).Size()) P = Stream(C).Size();
    Stream(C).SetPosition(P);
  });
  E.RegisterMethod("TMemoryStream", "Clear", [](TNativeCall& C) { Stream(C).Clear(); });
  E.RegisterMethod("TMemoryStream", "LoadFromFile", [](TNativeCall& C) { Stream(C).LoadFromFile(C.Args[0].S); });
  E.RegisterMethod("TMemoryStream", "SaveToFile", [](TNativeCall& C) { Stream(C).SaveToFile(C.Args[0].S); });
}

// dynamic_cast gives null both for a nil value and for an object of another kind, so either case
// raises "Nil object reference".
Classes::TStringList& StringListOf(const TValue& V) {
  auto* L = dynamic_cast<TStringListObject*>(V.O.get());
  if (!L) throw SysUtils::Exception("Nil object reference");
  return L->List;
}

Classes::TMemoryStream& StreamOf(const TValue& V) {
  auto* S = dynamic_cast<TStreamObject*>(V.O.get());
  if (!S) throw SysUtils::Exception("Nil object reference");
  return S->Stream;
}

}  // namespace VEXA::Script::StdClasses
