#pragma once
// Reading measured values from entered text with the parse script of their unit. A parse script
// sees TextInput (the text), sets UnitValue and ValidValue (non-zero when the text was understood)
// and may call the ten parse functions declared below. Compiled parsers are cached per unit.

#include "ScriptEngine/VEXA.Script.Engine.h"

#include <map>
#include <memory>
#include <string>

namespace VEXA::Units::Parse::Script::Engine {

using VEXA::Script::Engine::TVEXAScriptEngine;
using VEXA::Script::Engine::TVEXAScriptEnginePlugInClassList;

class TUnitsParseScriptEngine : public TVEXAScriptEngine {
 public:
  TUnitsParseScriptEngine();
  void FillPlugInClassList(TVEXAScriptEnginePlugInClassList& List) override;

  // Compiles Script; on failure ErrorText holds LF CR and the text of each compiler message.
  bool SetParseScript(const std::string& Script, std::string& ErrorText);
  // Runs the script on Text: true with Value when it ran and set ValidValue to non-zero.
  // UnitValue and ValidValue start at 0 on every run.
  bool Parse(const std::string& Text, double& Value);

  std::string FTextInput;
  double FUnitValue = 0;
  double FValidValue = 0;
};

class TUnitsParseCacheItem {
 public:
  // Raises "Could not set parse script - error: " and the error text when the script does not compile.
  TUnitsParseCacheItem(const std::string& UnitID, const std::string& ParseScript);
  bool Parse(const std::string& Text, double& Value) { return FEngine->Parse(Text, Value); }
  const std::string& UnitID() const { return FUnitID; }

 private:
  std::string FUnitID;
  std::unique_ptr<TUnitsParseScriptEngine> FEngine;
};

// Compiled parsers by unit id. A unit keeps the first script it was parsed with.
class TUnitsParseCache {
 public:
  bool Parse(const std::string& UnitID, const std::string& Text, double& Value, const std::string& ParseScript);
  TUnitsParseCacheItem* GetParser(const std::string& UnitID, const std::string& ParseScript);
  TUnitsParseCacheItem* AddParser(const std::string& UnitID, const std::string& ParseScript);

 private:
  std::map<std::string, std::unique_ptr<TUnitsParseCacheItem>> FItems;
};

// The parse functions' bodies (also used by tests).
int FindSubStringPos(const std::string& SomeStr, const std::vector<std::string>& StrArray, int64_t& FoundStrLen,
                     int64_t& FoundStrIdx);
int ExtractStrings(const std::string& Separators, const std::string& WhiteSpace, const std::string& Content,
                   Classes::TStringList& Strings);
int BreakAllStrings(const std::string& Content, Classes::TStringList& Strings);
int LastDelimiter(const std::string& Delimiters, const std::string& S);

// Statements a unit script may run before it is stopped.
constexpr int64_t UnitScriptStatementLimit = 10000000;

}  // namespace VEXA::Units::Parse::Script::Engine
