#pragma once
// Converting a value between two units with the pair's conversion formula: a Simple formula is an
// expression of X; a Complex one is a whole script that sets Y from X. Compiled converters are
// cached per (from unit, to unit) pair.

#include "ScriptEngine/VEXA.Script.Engine.h"

#include <memory>
#include <string>
#include <vector>

namespace VEXA::Units::Conversion::Script::Engine {

using VEXA::Script::Engine::TVEXAScriptEngine;
using VEXA::Script::Engine::TVEXAScriptEnginePlugInClassList;

class TdatUnitConversionScriptEngine : public TVEXAScriptEngine {
 public:
  TdatUnitConversionScriptEngine();
  void FillPlugInClassList(TVEXAScriptEnginePlugInClassList& List) override;

  // ScriptType is the code of TUnitConversionScriptType ("S" or "C"). A Simple formula becomes the
  // three lines "begin", "Y := <formula>;", "end.". On failure ErrorText holds LF CR and the text
  // of each compiler message.
  bool SetConvFormula(const std::string& ScriptType, const std::string& Formula, std::string& ErrorText);
  // Runs the script with X = Input; true with Output = Y when it ran. Y starts at 0 on every run.
  bool Convert(double Input, double& Output);

  double X = 0;
  double Y = 0;
};

class TUnitConversionCacheItem {
 public:
  // Raises "Could not compile conversion formula: " and the error text when it does not compile.
  TUnitConversionCacheItem(const std::string& FromUnitID, const std::string& ToUnitID, const std::string& ScriptType,
                           const std::string& Formula);
  bool Convert(double Input, double& Output) { return FEngine->Convert(Input, Output); }
  const std::string& FromUnitID() const { return FFromUnitID; }
  const std::string& ToUnitID() const { return FToUnitID; }

 private:
  std::string FFromUnitID, FToUnitID;
  std::unique_ptr<TdatUnitConversionScriptEngine> FEngine;
};

// A pair keeps the first formula it was converted with.
class TUnitConversionCache {
 public:
  bool Convert(const std::string& FromUnitID, const std::string& ToUnitID, const std::string& ScriptType,
               double Input, const std::string& Formula, double& Output);
  TUnitConversionCacheItem* GetConverter(const std::string& FromUnitID, const std::string& ToUnitID,
                                         const std::string& ScriptType, const std::string& Formula);

 private:
  std::vector<std::unique_ptr<TUnitConversionCacheItem>> FItems;
};

}  // namespace VEXA::Units::Conversion::Script::Engine
