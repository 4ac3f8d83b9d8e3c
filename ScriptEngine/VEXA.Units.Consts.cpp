/*
 * Fills the two code lists; each AddItem pairs a stored code with its display name, and the item
 * is kept in a named member for direct use.
 */
#include "VEXA.Units.Consts.h"

namespace VEXA::Units::Consts {

TUnitConversionScriptType::TUnitConversionScriptType() {
  Simple = AddItem("S", "Simple");
  Complex = AddItem("C", "Complex");
}

THardcodedUnits::THardcodedUnits() {
  Inches = AddItem("INCHES", "Inches");
  Feet = AddItem("FEET", "Feet");
  Centimeters = AddItem("CENTIMETERS", "Centimeters");
  Meters = AddItem("METERS", "Meters");
  Pounds = AddItem("POUNDS", "Pounds");
  Kilograms = AddItem("KILOGRAMS", "Kilograms");
  KilogramsPerMetersSquared = AddItem("KILOGRAMSPERMETERSSQUARED", "kg/m^2");
}

}  // namespace VEXA::Units::Consts
