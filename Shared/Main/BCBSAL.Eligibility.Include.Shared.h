#pragma once
// Codes of the payer eligibility file formats as stored with electronic submissions.

#include <string>
#include <string_view>

namespace BCBSAL::Eligibility::Include::Shared {

inline constexpr const char* ftBCBSALEligibilityRequest = "BCBSALELIGREQ";
inline constexpr const char* ftBCBSALEligibilityResponse = "BCBSALELIGRESP";

struct TBCBSALFileFormat {
  const char* Code;
  const char* Name;
};

inline constexpr TBCBSALFileFormat BCBSALFileFormats[] = {
    {ftBCBSALEligibilityRequest, "BCBS AL Eligibility Request"},
    {ftBCBSALEligibilityResponse, "BCBS AL Eligibility Response"},
};

// The display name of a file-format code, "" when the code is not one of these.
std::string BCBSALFileFormatName(std::string_view Code);

}  // namespace BCBSAL::Eligibility::Include::Shared
