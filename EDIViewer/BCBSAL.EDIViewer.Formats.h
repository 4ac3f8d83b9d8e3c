#pragma once
// The viewer formats of the payer's eligibility messages AB50, AB51, AB5A and AB5B, registered in
// that order after the X12 formats. Register adds them to the global format list, Unregister
// removes them.

#include "EDIViewer/VEXA.EDIViewer.Format.h"

#include <string>

namespace BCBSAL::EDIViewer::Formats {

// Accepts data whose first line is longer than 11 characters and holds the message identifier in
// characters 7-10.
class TBCBSALEligibilityEDIViewerFormat : public VEXA::EDIViewer::Format::TVEXAEDIViewerFormatWrapper {
 public:
  TBCBSALEligibilityEDIViewerFormat(VEXA::EDIViewer::Format::TVEXAFlatFileClass aFlatFileClass,
                                    std::string aMessageID, std::string aFormatName);
  const std::string& MessageID() const { return FMessageID; }
  using TVEXAEDIViewerFormatWrapper::IsDataThisClaimFile;
  bool IsDataThisClaimFile(const VEXA::FlatFile::TFlatFileLines& Lines) const override;
  // The submitter's password of the AB50 and AB51 requests.
  bool IsSecretField(const VEXA::FlatFile::TClaimRecord& Rec,
                     const VEXA::FlatFile::TClaimField& Field) const override;

 private:
  std::string FMessageID;
};

class TAB50EDIViewerFormat : public TBCBSALEligibilityEDIViewerFormat {
 public:
  TAB50EDIViewerFormat();
};
class TAB51EDIViewerFormat : public TBCBSALEligibilityEDIViewerFormat {
 public:
  TAB51EDIViewerFormat();
};
class TAB5AEDIViewerFormat : public TBCBSALEligibilityEDIViewerFormat {
 public:
  TAB5AEDIViewerFormat();
};
class TAB5BEDIViewerFormat : public TBCBSALEligibilityEDIViewerFormat {
 public:
  TAB5BEDIViewerFormat();
};

void Register();
void Unregister();

}  // namespace BCBSAL::EDIViewer::Formats
