#pragma once
// The 270 eligibility inquiry (implementation guide 005010X279A1): the file class with the
// segments it accepts, the inquiry's code constants and the scrubber that replaces personal data
// with fixed placeholders so that real inquiries can serve as sample data.
//
// Ownership: a scrubber works on a file its caller owns.

#include "Shared/Main/ANSI.X12.v5010.Include.Segments.h"
#include "Shared/Main/ANSI.X12.v5010.Include.Shared.h"
#include "VEXAShared/VEXA.FlatFile.Scrubber.h"

#include <string>

namespace ANSI::X12::v5010::t270::Eligibility {

using Include::Segments::TX12v5010DMG;
using Include::Segments::TX12v5010N3;
using Include::Segments::TX12v5010NM1;

class TANSIX12v5010_270 : public Include::Shared::TANSIX12v5010File {
 public:
  const char* ClassName() const override { return "TANSIX12v5010_270"; }
  std::string NeedIndustryIdentifierVersion() const override { return "005010X279A1"; }
  // The viewer recognises X12 data itself; the file class claims nothing by content.
  bool IsDataThisFormat(const VEXA::FlatFile::TFlatFileLines&) const override { return false; }

 protected:
  void AddClassesToList(Include::Shared::TANSIX12RecordClassList& List) override;
};

struct ANSIX12v5010_270Consts {
  struct NM1 {
    struct Qualifiers {
      static constexpr const char* Submitter = "41";
      static constexpr const char* Receiver = "40";
      static constexpr const char* BillingProvider = "85";
      static constexpr const char* PayToProvider = "87";
      static constexpr const char* Subscriber = "IL";
      static constexpr const char* Payer = "PR";
      static constexpr const char* RenderingProvider = "82";
      static constexpr const char* ServiceFacility = "77";
    };
  };
  struct BHT {
    struct StructureCode {
      static constexpr const char* InformationSource = "0022";
    };
    struct TransactionSetPurposeCode {
      static constexpr int Request = 13;
    };
  };
  struct HL {
    struct LevelCode {
      static constexpr int InformationSource = 20;
    };
    struct ChildCode {
      static constexpr int AdditionalSubordinateHLData = 1;
    };
  };
};

struct ANSIX12v5010_270ScrubberParams {
  struct ScrubProviderNames {
    static constexpr const char* Identifier = "ScrubProviderNames";
    static constexpr const char* Caption = "Scrub Provider Names";
  };
};

class TANSIX12v5010t270EligibilityScrubber : public VEXA::FlatFile::Scrubber::TVEXAFlatFileScrubber {
 public:
  using TVEXAFlatFileScrubber::TVEXAFlatFileScrubber;
  bool ScrubProviderNames = true;

  static void CleanNM1(TX12v5010NM1* Seg, const std::string& First, const std::string& Middle,
                       const std::string& Last);
  static void CleanN3(TX12v5010N3* Seg);
  static void CleanDMG(TX12v5010DMG* Seg);

 protected:
  void DoScrubRecord(VEXA::FlatFile::TClaimRecord* Rec) override;
  void DoDefineParams(VEXA::FlatFile::Scrubber::TVEXAParamCollection& Params) override;
  void DoReadParamValues(VEXA::FlatFile::Scrubber::TVEXAParamCollection& Params) override;
};

}  // namespace ANSI::X12::v5010::t270::Eligibility
