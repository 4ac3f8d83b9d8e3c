/*
 * Maps a file-format code to its display name by scanning the format table.
 */
#include "Shared/Main/BCBSAL.Eligibility.Include.Shared.h"

namespace BCBSAL::Eligibility::Include::Shared {

std::string BCBSALFileFormatName(std::string_view Code) {
  for (const TBCBSALFileFormat& F : BCBSALFileFormats)
    if (Code == F.Code) return F.Name;
  return "";
}

}  // namespace BCBSAL::Eligibility::Include::Shared
