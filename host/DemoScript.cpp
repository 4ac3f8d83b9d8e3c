/*
 * Runs three script-engine features in turn and writes each result to the context's output stream.
 * A unit parse script reads a feet-and-inches height into inches, a conversion formula turns those
 * inches into centimetres, and the EDI client engine compiles a short script whose compiler
 * messages are then listed. The conversion is tried only when the parse succeeded.
 */
#include "Demo.h"

#include "ScriptEngine/EDIClient.Script.Engine.Compile.h"
#include "ScriptEngine/EDIClient.Script.PlugIn.Compile.Register.Main.h"
#include "ScriptEngine/VEXA.Units.Conversion.Script.Engine.h"
#include "ScriptEngine/VEXA.Units.Parse.Script.Engine.h"
#include "VEXAShared/RTL/SysUtils.h"

#include <ostream>

namespace Demo {

namespace {

// Feet and inches to inches, as a practice would set up its height unit.
constexpr const char* HeightParseScript = R"(var p, L, I: Integer; t: string; ft, inch: Extended;
begin
  t := Trim(TextInput);
  p := FindSubStringPos(t, ['ft', 'feet', ''''], L, I);
  if p > 0 then begin
    if not TryStrToFloat(Trim(LeftStr(t, p - 1)), ft) then Exit;
    t := Trim(Copy(t, p + L, Length(t)));
  end;
  p := FindSubStringPos(t, ['in', 'inches', '"'], L, I);
  if p > 0 then t := Trim(LeftStr(t, p - 1));
  if (t <> '') and not TryStrToFloat(t, inch) then Exit;
  UnitValue := ft * 12 + inch;
  ValidValue := 1;
end.)";

}  // namespace

void DemoScript(TDemoContext& Ctx) {
  std::ostream& Out = *Ctx.Out;
  VEXA::Units::Parse::Script::Engine::TUnitsParseCache Parsers;
  double Inches = 0;
  // The parse script sets ValidValue only after every number it found was read, and exits early
  // otherwise. For "5 ft 10 in" it takes 5 before 'ft' and 10 before 'in', which gives 5 * 12 + 10
  // = 70.
  const bool Parsed = Parsers.Parse("HEIGHT", "5 ft 10 in", Inches, HeightParseScript);
  Out << "Height \"5 ft 10 in\" read by the unit's parse script: "
      << (Parsed ? SysUtils::FloatToStr(Inches) + " in" : std::string("not a valid value")) << '\n';

  VEXA::Units::Conversion::Script::Engine::TUnitConversionCache Converters;
  double Cm = 0;
  // Skipped when the parse failed. With 70 inches as X, the formula gives 177.8.
  if (Parsed && Converters.Convert("INCHES", "CENTIMETERS", "S", Inches, "X * 2.54", Cm))
    Out << "Converted with the formula \"X * 2.54\": " << SysUtils::FloatToStr(Cm) << " cm\n";

  EDIClient::Script::PlugIn::Compile::Register::Main::Initialization();
  auto Engine = VEXA::Script::Engine::TVEXAScriptEngine::Create<
      EDIClient::Script::Engine::Compile::TEDIClientScriptEngineCompile>();
  const std::string Script =
      "begin\n  if Server.CheckForOutgoing then\n    FTP.Put(Server.LocalFileName)\n  Log.Information('sent');\nend.";
  Classes::TStringList Messages;
  // The compiler's messages land in Messages, which the loop below prints one per line whatever
  // the result.
  const bool Ok = Engine->CompileScript(Script, &Messages, std::string(), false);
  Out << "EDI script with a missing semicolon " << (Ok ? "compiled" : "does not compile") << ":\n";
  for (int I = 0; I < Messages.Count(); ++I) Out << "  " << Messages[I] << '\n';
}

}  // namespace Demo
