#pragma once
// The code lists of unit conversion: the kinds of conversion script and the units the program
// knows without a table row.

#include "VEXAShared/uVEXAConstHelper.h"

namespace VEXA::Units::Consts {

using uVEXAConstHelper::TVEXAConstItemStr;
using uVEXAConstHelper::TVEXAConstListStr;

// S Simple: the formula is one expression (Y := formula); C Complex: the formula is a whole script.
class TUnitConversionScriptType : public TVEXAConstListStr {
 public:
  TUnitConversionScriptType();
  std::string ClassName() const override { return "TUnitConversionScriptType"; }
  TVEXAConstItemStr* Simple;
  TVEXAConstItemStr* Complex;
};

class THardcodedUnits : public TVEXAConstListStr {
 public:
  THardcodedUnits();
  std::string ClassName() const override { return "THardcodedUnits"; }
  TVEXAConstItemStr* Inches;
  TVEXAConstItemStr* Feet;
  TVEXAConstItemStr* Centimeters;
  TVEXAConstItemStr* Meters;
  TVEXAConstItemStr* Pounds;
  TVEXAConstItemStr* Kilograms;
  TVEXAConstItemStr* KilogramsPerMetersSquared;
};

}  // namespace VEXA::Units::Consts
