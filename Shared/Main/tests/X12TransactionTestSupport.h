/*
 * Shared helpers for the X12 transaction-set tests, which parse sample interchanges and then
 * inspect the records. TLog is a flat-file callback that keeps every info and warning message so a
 * test can compare them afterwards. Ids, All and NM1Of read a parsed file: the record classes it
 * knows, its records of one segment type, and the first NM1 name segment with a given entity
 * qualifier.
 */
#pragma once
// Shared helpers of the transaction-set tests: a collecting callback and record look-ups.

#include "Shared/Main/ANSI.X12.v5010.t270.Eligibility.h"
#include "Shared/Main/ANSI.X12.v5010.t271.Eligibility.h"
#include "Shared/Main/ANSI.X12.v5010.t999.FuncAck.h"
#include "Shared/Main/tests/X12v5010Samples.h"

#include <gtest/gtest.h>

using namespace ANSI::X12::v5010;
using namespace ANSI::X12::v5010::Include::Segments;
using namespace ANSI::X12::v5010::Include::Shared;
using namespace VEXA::FlatFile;
using t270::Eligibility::ANSIX12v5010_270Consts;
using t270::Eligibility::TANSIX12v5010_270;
using t270::Eligibility::TANSIX12v5010t270EligibilityScrubber;
using t271::Eligibility::TANSIX12v5010_271;
using t271::Eligibility::TANSIX12v5010t271EligibilityScrubber;
using t999::FuncAck::TANSIX12v5010_999;


// Collects messages in arrival order instead of printing them, one vector per severity.
struct TLog : IVEXAFlatFileCallback {
  std::vector<std::string> Infos, Warnings;
  void LogInfo(const std::string& Msg) override { Infos.push_back(Msg); }
  void LogWarning(const std::string& Msg) override { Warnings.push_back(Msg); }
};

// Joins the file's record-class IDs with ", " and no separator before the first, e.g. "ISA, GS,
// ST"; an empty class list gives "".
inline std::string Ids(TVEXAFlatFileWithRecordIDs& F) {
  std::string S;
  for (auto* C : F.RecordClassList()) S += (S.empty() ? "" : ", ") + std::string(C->ClassRecordID);
  return S;
}

// Keeps only the records whose dynamic type is T or derives from it, in file order; dynamic_cast
// skips every other record.
template <class T>
inline std::vector<T*> All(TVEXAFlatFile& F) {
  std::vector<T*> R;
  for (TClaimRecord* Rec : F.RecordList())
    if (auto* S = dynamic_cast<T*>(Rec)) R.push_back(S);
  return R;
}

struct TNames {
  std::string Last, First, Middle;
};
inline TNames NamesOf(TX12v5010NM1* N) {
  return {N->NameLastOrOrganizationName()->GetRawValue(), N->NameFirst()->GetRawValue(),
          N->NameMiddle()->GetRawValue()};
}
// Returns the first NM1 in file order whose entity identifier code equals Qualifier exactly, or
// nullptr if none does.
inline TX12v5010NM1* NM1Of(TVEXAFlatFile& F, const std::string& Qualifier) {
  for (auto* N : All<TX12v5010NM1>(F))
    if (N->EntityIdentifierCode()->GetRawValue() == Qualifier) return N;
  return nullptr;
}
