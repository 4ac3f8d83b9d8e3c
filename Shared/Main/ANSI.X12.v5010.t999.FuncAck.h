#pragma once
// The 999 implementation acknowledgement (implementation guide 005010X231A1): parsed into its
// TA1, AK1/AK2, IK3/IK4 with CTX context, IK5 and AK9 segments; interpreting them is the
// caller's business.

#include "Shared/Main/ANSI.X12.v5010.Include.Segments.h"
#include "Shared/Main/ANSI.X12.v5010.Include.Shared.h"

#include <string>

namespace ANSI::X12::v5010::t999::FuncAck {

class TANSIX12v5010_999 : public Include::Shared::TANSIX12v5010File {
 public:
  const char* ClassName() const override { return "TANSIX12v5010_999"; }
  std::string NeedIndustryIdentifierVersion() const override { return "005010X231A1"; }
  bool IsDataThisFormat(const VEXA::FlatFile::TFlatFileLines&) const override { return false; }

 protected:
  void AddClassesToList(Include::Shared::TANSIX12RecordClassList& List) override;
};

}  // namespace ANSI::X12::v5010::t999::FuncAck
