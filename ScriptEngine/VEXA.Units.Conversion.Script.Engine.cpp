/*
 * Wraps the script engine for unit conversion. A private plug-in declares the Double variables X
 * and Y, SetConvFormula compiles a formula, and Convert writes X, runs the script and reads Y
 * back. TUnitConversionCache owns one compiled engine per (from, to) pair in a vector that it
 * searches linearly. A formula that fails to compile throws from the item's constructor, and
 * nothing is cached.
 */
#include "VEXA.Units.Conversion.Script.Engine.h"

#include "VEXA.Script.Resources.h"
#include "VEXA.Units.Consts.h"
#include "VEXA.Units.Parse.Script.Engine.h"

#include "VEXAShared/RTL/SysUtils.h"

namespace VEXA::Units::Conversion::Script::Engine {

using namespace VEXA::Script::Engine;

namespace {

class TUnitConversionScriptPlugIn : public TVEXAScriptEnginePlugIn {
 public:
  using TVEXAScriptEnginePlugIn::TVEXAScriptEnginePlugIn;
  // X and Y are the only variables a conversion script sees.
  static void DoCompile(TScriptRuntime& Script) {
    Script.AddRegisteredVariable("X", "Double");
    Script.AddRegisteredVariable("Y", "Double");
  }
};

}  // namespace

TdatUnitConversionScriptEngine::TdatUnitConversionScriptEngine() {
  // Uses the same statement limit as unit parse scripts.
  PSScript.StatementLimit = VEXA::Units::Parse::Script::Engine::UnitScriptStatementLimit;
}

void TdatUnitConversionScriptEngine::FillPlugInClassList(TVEXAScriptEnginePlugInClassList& List) {
  List.Add(MakePlugInClass<TUnitConversionScriptPlugIn>("TUnitConversionScriptPlugIn"));
}

bool TdatUnitConversionScriptEngine::SetConvFormula(const std::string& ScriptType, const std::string& Formula,
                                                    std::string& ErrorText) {
  ErrorText.clear();
  PSScript.Script.Clear();
  static const VEXA::Units::Consts::TUnitConversionScriptType Types;
  const std::string Script =
      ScriptType == Types.Simple->ID ? "begin\r\nY := " + Formula + ";\r\nend." : Formula;
  if (CompileScript(Script, static_cast<TVEXACompilerMessageList*>(nullptr), nullptr, false)) return true;
  // LF before CR, as the product writes it.
  Classes::TStringList Lines;
  ConvertPSCompileMsgs(false, false, &Lines);
  for (int I = 0; I < Lines.Count(); ++I) ErrorText += "\n\r" + Lines.Strings(I);
  return false;
}

bool TdatUnitConversionScriptEngine::Convert(double Input, double& Output) {
  X = Input;
  Y = 0;
  // Both the engine fields and the script variables are set; if the script has no Y variable, Y
  // stays 0 and Output is 0.
  if (auto* V = PSScript.Variable("X")) V->D = X;
  if (auto* V = PSScript.Variable("Y")) V->D = 0;
  // On a failed run, Output is left as it was.
  if (!ExecuteScript(false)) return false;
  if (auto* V = PSScript.Variable("Y")) Y = V->D;
  Output = Y;
  return true;
}

TUnitConversionCacheItem::TUnitConversionCacheItem(const std::string& FromUnitID, const std::string& ToUnitID,
                                                   const std::string& ScriptType, const std::string& Formula)
    : FFromUnitID(FromUnitID), FToUnitID(ToUnitID), FEngine(TVEXAScriptEngine::Create<TdatUnitConversionScriptEngine>()) {
  std::string Error;
  if (!FEngine->SetConvFormula(ScriptType, Formula, Error))
    throw SysUtils::Exception(std::string(VEXA::Script::Resources::SCouldNotCompileConversionFormula) + Error);
}

TUnitConversionCacheItem* TUnitConversionCache::GetConverter(const std::string& FromUnitID,
                                                             const std::string& ToUnitID,
                                                             const std::string& ScriptType,
                                                             const std::string& Formula) {
  // Only the unit pair is compared, so ScriptType and Formula matter only when the pair is first
  // seen.
  for (const auto& I : FItems)
    if (I->FromUnitID() == FromUnitID && I->ToUnitID() == ToUnitID) return I.get();
  // If the item constructor throws, nothing is pushed, and the next call for the pair tries to
  // compile again.
  FItems.push_back(std::make_unique<TUnitConversionCacheItem>(FromUnitID, ToUnitID, ScriptType, Formula));
  return FItems.back().get();
}

bool TUnitConversionCache::Convert(const std::string& FromUnitID, const std::string& ToUnitID,
                                   const std::string& ScriptType, double Input, const std::string& Formula,
                                   double& Output) {
  return GetConverter(FromUnitID, ToUnitID, ScriptType, Formula)->Convert(Input, Output);
}

}  // namespace VEXA::Units::Conversion::Script::Engine
