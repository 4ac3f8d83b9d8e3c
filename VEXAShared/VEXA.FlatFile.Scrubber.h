#pragma once
// Scrubbers visit every record of a flat file to clean it (remove characters a receiver refuses,
// blank out optional data ...). A derived scrubber declares its parameters, reads their values
// once per run and scrubs record by record.
//
// Ownership: the scrubber owns its parameter collection; the flat file is the caller's.

#include "VEXAShared/VEXA.FlatFile.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace VEXA::FlatFile::Scrubber {

enum TVEXAParamType { vptString, vptInteger, vptBoolean, vptFloat, vptDateTime };

// One named parameter with a caption for the user and a typed value kept as text.
class TVEXAParam {
public:
  TVEXAParam(std::string AName, std::string ACaption, TVEXAParamType AParamType, std::string ADefault);

  const std::string& Name() const { return FName; }
  const std::string& Caption() const { return FCaption; }
  TVEXAParamType ParamType() const { return FParamType; }
  const std::string& DefaultValue() const { return FDefault; }

  const std::string& AsString() const { return FValue; }
  void SetAsString(std::string_view Value) { FValue = Value; }
  // Strict conversions: a value that does not convert raises EConvertError.
  int AsInteger() const;
  void SetAsInteger(int Value);
  // "T" is true, anything else false (the product's yes/no flag).
  bool AsBoolean() const { return FValue == "T"; }
  void SetAsBoolean(bool Value) { FValue = Value ? "T" : "F"; }
  double AsFloat() const;
  void SetAsFloat(double Value);
  void Reset() { FValue = FDefault; }

private:
  std::string FName;
  std::string FCaption;
  TVEXAParamType FParamType;
  std::string FDefault;
  std::string FValue;
};

// An ordered collection of parameters; names are unique and compared ignoring case.
class TVEXAParamCollection {
public:
  // Raises "Duplicate parameter name: <Name>" when the name is taken.
  TVEXAParam* Add(std::string_view Name, std::string_view Caption, TVEXAParamType ParamType,
                  std::string_view DefaultValue = {});
  int Count() const { return static_cast<int>(FItems.size()); }
  TVEXAParam* Items(int Index) const { return FItems.at(static_cast<size_t>(Index)).get(); }
  TVEXAParam* FindParam(std::string_view Name) const;  // none when absent
  // Raises "Parameter not found: <Name>" when absent.
  TVEXAParam* ParamByName(std::string_view Name) const;
  // Reads name=value lines into the parameters of those names; other lines are ignored.
  void LoadValues(const Classes::TStringList& Values);
  void Clear() { FItems.clear(); }

private:
  std::vector<std::unique_ptr<TVEXAParam>> FItems;
};

class TVEXAFlatFileScrubber {
public:
  // Asserts the file. Call Create<T>(File): construction then runs DoDefineParams.
  explicit TVEXAFlatFileScrubber(TVEXAFlatFile* aFlatFile);
  virtual ~TVEXAFlatFileScrubber() = default;

  template <class T, class... A>
  static std::unique_ptr<T> Create(TVEXAFlatFile* aFlatFile, A&&... Args) {
    std::unique_ptr<T> S(new T(aFlatFile, std::forward<A>(Args)...));
    static_cast<TVEXAFlatFileScrubber*>(S.get())->DoDefineParams(*S->FParams);
    return S;
  }

  TVEXAFlatFile* FlatFile() const { return FFlatFile; }
  TVEXAParamCollection& Params() { return *FParams; }
  // Reads the parameter values, then scrubs every record in file order.
  void Scrub();

protected:
  virtual void DoScrubRecord(TClaimRecord* Rec) = 0;
  virtual void DoDefineParams(TVEXAParamCollection& Params) = 0;
  virtual void DoReadParamValues(TVEXAParamCollection& Params) = 0;

private:
  TVEXAFlatFile* FFlatFile;  // not owned
  std::unique_ptr<TVEXAParamCollection> FParams;
};

}  // namespace VEXA::FlatFile::Scrubber
