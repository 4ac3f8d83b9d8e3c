/*
 * Keeps scrubber parameters as text values in a collection with unique, case-insensitive names,
 * and runs a scrub pass: the derived scrubber reads its parameter values first, then handles each
 * record of the flat file in index order. The collection owns each parameter; the pointers it
 * hands out stay valid until Clear or destruction.
 */
#include "VEXAShared/VEXA.FlatFile.Scrubber.h"

#include "VEXAShared/RTL/SysUtils.h"

namespace VEXA::FlatFile::Scrubber {

TVEXAParam::TVEXAParam(std::string AName, std::string ACaption, TVEXAParamType AParamType, std::string ADefault)
    : FName(std::move(AName)),
      FCaption(std::move(ACaption)),
      FParamType(AParamType),
      FDefault(std::move(ADefault)),
      FValue(FDefault) {}

int TVEXAParam::AsInteger() const { return SysUtils::StrToInt(FValue); }
void TVEXAParam::SetAsInteger(int Value) { FValue = SysUtils::IntToStr(Value); }
double TVEXAParam::AsFloat() const { return SysUtils::StrToFloat(FValue); }
void TVEXAParam::SetAsFloat(double Value) { FValue = SysUtils::FloatToStr(Value); }

TVEXAParam* TVEXAParamCollection::Add(std::string_view Name, std::string_view Caption, TVEXAParamType ParamType,
                                      std::string_view DefaultValue) {
  // FindParam ignores case, so adding "Rate" after "rate" raises.
  if (FindParam(Name) != nullptr) throw SysUtils::Exception("Duplicate parameter name: " + std::string(Name));
  FItems.push_back(std::make_unique<TVEXAParam>(std::string(Name), std::string(Caption), ParamType,
                                                std::string(DefaultValue)));
  return FItems.back().get();
}

TVEXAParam* TVEXAParamCollection::FindParam(std::string_view Name) const {
  for (const auto& P : FItems)
    if (SysUtils::SameText(P->Name(), Name)) return P.get();
  return nullptr;
}

TVEXAParam* TVEXAParamCollection::ParamByName(std::string_view Name) const {
  TVEXAParam* P = FindParam(Name);
  if (P == nullptr) throw SysUtils::Exception("Parameter not found: " + std::string(Name));
  return P;
}

void TVEXAParamCollection::LoadValues(const Classes::TStringList& Values) {
  // When two lines name the same parameter, the later line's value wins.
  for (int I = 0; I < Values.Count(); ++I) {
    if (TVEXAParam* P = FindParam(Values.Names(I))) P->SetAsString(Values.ValueFromIndex(I));
  }
}

TVEXAFlatFileScrubber::TVEXAFlatFileScrubber(TVEXAFlatFile* aFlatFile)
    : FFlatFile(aFlatFile), FParams(std::make_unique<TVEXAParamCollection>()) {
  SysUtils::Assert(aFlatFile != nullptr, "TVEXAFlatFileScrubber: FlatFile is nil!", "VEXA.FlatFile.Scrubber");
}

// Values are read again on every call, so changes made to Params between calls take effect;
// RecordCount is checked on each pass of the loop.
void TVEXAFlatFileScrubber::Scrub() {
  DoReadParamValues(*FParams);
  // Index loop: a scrubber may look at the list while it works; it must not add or delete.
  for (int I = 0; I < FFlatFile->RecordCount(); ++I) DoScrubRecord(FFlatFile->Record(I));
}

}  // namespace VEXA::FlatFile::Scrubber
