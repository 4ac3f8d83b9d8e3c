#pragma once
// The 271 eligibility response (implementation guide 005010X279A1) and its scrubber, which
// replaces every name and street address with fixed placeholders.
//
// Ownership: a scrubber works on a file its caller owns.

#include "Shared/Main/ANSI.X12.v5010.Include.Segments.h"
#include "Shared/Main/ANSI.X12.v5010.Include.Shared.h"
#include "VEXAShared/VEXA.FlatFile.Scrubber.h"

#include <string>

namespace ANSI::X12::v5010::t271::Eligibility {

using Include::Segments::TX12v5010N3;
using Include::Segments::TX12v5010NM1;

class TANSIX12v5010_271 : public Include::Shared::TANSIX12v5010File {
 public:
  const char* ClassName() const override { return "TANSIX12v5010_271"; }
  std::string NeedIndustryIdentifierVersion() const override { return "005010X279A1"; }
  bool IsDataThisFormat(const VEXA::FlatFile::TFlatFileLines&) const override { return false; }

 protected:
  void AddClassesToList(Include::Shared::TANSIX12RecordClassList& List) override;
};

class TANSIX12v5010t271EligibilityScrubber : public VEXA::FlatFile::Scrubber::TVEXAFlatFileScrubber {
 public:
  using TVEXAFlatFileScrubber::TVEXAFlatFileScrubber;

  static void CleanNM1(TX12v5010NM1* Seg, const std::string& First, const std::string& Middle,
                       const std::string& Last);
  static void CleanN3(TX12v5010N3* Seg);

 protected:
  void DoScrubRecord(VEXA::FlatFile::TClaimRecord* Rec) override;
  void DoDefineParams(VEXA::FlatFile::Scrubber::TVEXAParamCollection&) override {}
  void DoReadParamValues(VEXA::FlatFile::Scrubber::TVEXAParamCollection&) override {}
};

}  // namespace ANSI::X12::v5010::t271::Eligibility
