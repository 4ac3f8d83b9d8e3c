#pragma once
// The classes every script knows without a plug-in: TObject, Exception, TStrings, TStringList,
// TStream and TMemoryStream. The engine declares them before any plug-in import (plug-in
// declarations name TStringList and TStream) and binds them before any plug-in binding.

#include "VEXA.Script.Compiler.h"
#include "VEXA.Script.Exec.h"

#include "VEXAShared/RTL/Classes.h"

namespace VEXA::Script::StdClasses {

// The object behind a TStrings / TStringList value.
struct TStringListObject : Ast::TScriptObject {
  using TScriptObject::TScriptObject;
  Classes::TStringList List;
};

// The object behind a TStream / TMemoryStream value.
struct TStreamObject : Ast::TScriptObject {
  using TScriptObject::TScriptObject;
  Classes::TMemoryStream Stream;
};

void DeclareStdClasses(Compiler::TScriptCompiler& Compiler);
void BindStdClasses(Exec::TScriptExec& Exec);

// The string list of a script value; raises when the value is nil or not a string list.
Classes::TStringList& StringListOf(const Ast::TValue& V);
Classes::TMemoryStream& StreamOf(const Ast::TValue& V);

}  // namespace VEXA::Script::StdClasses
