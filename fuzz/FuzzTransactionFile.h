#pragma once
// What the transaction-file fuzzers share: parse arbitrary text as one transaction file (clean-up,
// segment recognition with the catalogue's classes), read every element and component, and write
// the text back.

#include "VEXAShared/VEXA.FlatFile.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace FuzzTransactionFile {

struct TSink : VEXA::FlatFile::IVEXAFlatFileCallback {
  size_t N = 0;
  void LogInfo(const std::string& M) override { N += M.size(); }
  void LogWarning(const std::string& M) override { N += M.size(); }
};

template <class TFile>
int Run(const uint8_t* Data, size_t Size) {
  using namespace VEXA::FlatFile;
  auto File = TVEXAFlatFile::Create<TFile>();
  TSink Sink;
  File->ReadFromString(std::string(reinterpret_cast<const char*>(Data), Size), &Sink);
  for (TClaimRecord* Rec : File->RecordList())
    for (TClaimField* F : Rec->FieldList()) {
      Sink.N += F->GetRawValueView().size();
      for (TClaimField* S : F->SubClaimFields()) Sink.N += S->GetRawValueView().size();
    }
  Sink.N += File->AsString().size();
  return 0;
}

}  // namespace FuzzTransactionFile
