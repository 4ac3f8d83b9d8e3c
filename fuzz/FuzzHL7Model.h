#pragma once
// The body the two HL7 model fuzzers share: parse arbitrary text with one model (header reading,
// declared separators, segment recognition), visit every field and component from the parsed text
// before any segment is made and again from the made segments (both must agree), read every field
// through its field object, write values holding separators into a new segment, write the file
// and build an acknowledgement.
#include "hl7/VEXA.HL7.FlatFile.h"

#include "VEXAShared/RTL/SysUtils.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

namespace FuzzHL7 {

struct TSink : VEXA::FlatFile::IVEXAFlatFileCallback {
  size_t N = 0;
  void LogInfo(const std::string& M) override { N += M.size(); }
  void LogWarning(const std::string& M) override { N += M.size(); }
};

template <class TFile, class TNTE, class TAck>
int Run(const uint8_t* Data, size_t Size, TAck Ack) {
  using namespace VEXA::FlatFile;
  const std::string In(reinterpret_cast<const char*>(Data), Size);
  TFlatFileLines Lines;
  Lines.SetText(In);
  size_t Sum = TFile::IsHL7Data(Lines);
  auto File = TVEXAFlatFile::Create<TFile>();
  TSink Sink;
  File->Parse(Lines, &Sink);
  Sum += Sink.N;
  using TVisit = std::tuple<int, int, std::string>;
  std::vector<std::vector<TVisit>> FromText(static_cast<size_t>(File->RecordCount()));
  for (int I = 0; I < File->RecordCount(); ++I)
    File->VisitRecordValues(I, [&](int F, int C, std::string_view V) { FromText[static_cast<size_t>(I)].emplace_back(F, C, V); });
  int Materialized = 0;
  std::vector<TVisit> Engine;
  for (TClaimRecord* R : File->RecordList()) {
    Engine.clear();
    R->VisitValues([&](int I, int J, std::string_view V) {
      Engine.emplace_back(I, J, V);
      Sum += V.size();
    });
    if (Engine != FromText[static_cast<size_t>(Materialized)]) std::abort();
    // Field objects on the first segments: the same values through the other path.
    if (Materialized++ < 16)
      for (TClaimField* F : R->FieldList()) {
        Sum += F->GetRawValueView().size();
        for (TClaimField* C : F->SubClaimFields()) Sum += C->GetRawValueView().size();
        Sum += F->IsValidDateTime();
      }
  }
  // Values with the file's own separators, written into a segment made after the parse.
  auto* NTE = TNTE::Create(File.get());
  File->AddRecord(NTE);
  const std::string Piece = In.substr(0, 64);
  NTE->Comment()->SetAsString(Piece);
  NTE->CommentSource()->SetAsString(Piece.substr(0, 2));
  Sum += NTE->ClaimRecordDataView().size();
  Sum += File->AsHL7Text().size();
  try {
    Sum += Ack(*File)->AsHL7Text().size();
  } catch (const SysUtils::Exception&) {
  }
  return Sum == 0xFFFFFFFF ? 1 : 0;
}

}  // namespace FuzzHL7
