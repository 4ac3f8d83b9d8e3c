// X12 clean-up and parsing of arbitrary text: separators found in the input, unprintable ones
// replaced, one-line interchanges split, then every element (read from the parsed text and again
// through the record objects, which must agree) and the written text.
#include "Shared/Main/ANSI.X12.v5010.Include.Shared.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

using namespace ANSI::X12::v5010::Include::Shared;
using namespace VEXA::FlatFile;

namespace {

// These are the component definitions of SV1-2, the repetition definitions of SV1-4, and a DTP
// whose period is a date field declared with the X12 field class.
constexpr TClaimFieldDef kComp[] = {X12Fld(1, "Qualifier", 2, 2), X12Fld(2, "Code", 1, 48), X12Fld(3, "Modifier", 2, 2)};
constexpr TClaimFieldDef kRep[] = {X12Fld(1, "Value 1", 1, 2), X12Fld(2, "Value 2", 1, 2), X12Fld(3, "Value 3", 1, 2)};
constexpr TClaimFieldDef kSV1[] = {X12Fld(2, "Composite", 0, 0).Composite(kComp, kX12ComponentSeparator),
                                   X12Monetary(3, "Amount", 1, 18), X12Fld(4, "Repeated", 0, 0).Composite(kRep, kX12RepetitionSeparator)};
constexpr TClaimFieldDef kDTP[] = {X12Fld(2, "Qualifier", 3, 3), X12Fld(3, "Format", 2, 3),
                                   X12DateLong(4, "Period", 1, 35).Class(&TANSIX12v5010Field::Class)};

class TFuzzSV1 : public TANSIX12v5010Record {
  VEXA_X12_SEGMENT(TFuzzSV1, "SV1")
protected:
  void DefineFields() override { DefineFieldTable(kSV1); }
};
class TFuzzDTP : public TANSIX12v5010Record {
  VEXA_X12_SEGMENT(TFuzzDTP, "DTP")
protected:
  void DefineFields() override { DefineFieldTable(kDTP); }
};

class TFuzzX12File : public TANSIX12v5010File {
public:
  std::string NeedIndustryIdentifierVersion() const override { return "005010X279A1"; }
  bool IsDataThisFormat(const TFlatFileLines& Lines) const override { return GetFileInfo(Lines).Valid; }

protected:
  void AddClassesToList(TANSIX12RecordClassList& List) override {
    AddEnvelopeClasses(List);
    List.push_back(TFuzzSV1::Class());
    List.push_back(TFuzzDTP::Class());
  }
};

// Adds up the length of every logged message so that the log output is used.
struct TSink : IVEXAFlatFileCallback {
  size_t N = 0;
  void LogInfo(const std::string& M) override { N += M.size(); }
  void LogWarning(const std::string& M) override { N += M.size(); }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  const std::string In(reinterpret_cast<const char*>(Data), Size);
  TSink Sink;
  TFlatFileLines Lines;
  Lines.SetText(In);
  // Lines is cleaned separately here, and each record's OrigLineNumber is later checked against
  // it. So ReadFromString must number and clean lines exactly as this call does.
  TANSIX12v5010File::CleanAndPrepData(Lines, &Sink);

  auto File = TVEXAFlatFile::Create<TFuzzX12File>();
  File->ReadFromString(In, &Sink);
  size_t Sum = Sink.N;
  // Values read from the parsed text, before any record object exists ...
  std::vector<std::string> FromText;
  for (int I = 0; I < File->RecordCount(); ++I) {
    FromText.emplace_back(File->RecordDataView(I));
    // Each entry is the record text followed by "|F.C=V" for every element F and component C.
    File->VisitRecordValues(I, [&](int F, int C, std::string_view V) {
      FromText.back() += "|" + std::to_string(F) + "." + std::to_string(C) + "=" + std::string(V);
    });
  }
  size_t K = 0;
  for (TClaimRecord* R : File->RecordList()) {
    // ... are those of the records, and each record is the cleaned line it names.
    std::string Seen(R->ClaimRecordDataView());
    R->VisitValues([&](int F, int C, std::string_view V) {
      Sum += V.size();
      Seen += "|" + std::to_string(F) + "." + std::to_string(C) + "=" + std::string(V);
    });
    // Records are matched to FromText by position, so RecordList must list them in index order.
    if (Seen != FromText[K++]) __builtin_trap();
    // OrigLineNumber is one-based. The line it names must exist and equal the record text.
    if (R->OrigLineNumber < 1 || static_cast<size_t>(R->OrigLineNumber) > Lines.Count() ||
        Lines[static_cast<size_t>(R->OrigLineNumber - 1)] != R->ClaimRecordDataView())
      __builtin_trap();
    if (auto* D = dynamic_cast<TFuzzDTP*>(R)) {
      // The static_cast relies on the Period definition in kDTP carrying the TANSIX12v5010Field
      // class.
      auto* F = static_cast<TANSIX12v5010Field*>(D->Field(3));
      try {
        ANSIX12v5010RD8Value V = F->GetAsRD8DateRange();
        // A reversed range only adds 1 to Sum. Periods that cannot be read as a range raise, and
        // that is accepted.
        Sum += V.StartDate > V.EndDate;
      } catch (const SysUtils::Exception&) {
      }
    }
    // A nonzero amount adds 1, so each SV1 amount is actually converted.
    if (auto* S = dynamic_cast<TFuzzSV1*>(R)) Sum += S->Field(2)->AsCurrencyDef(System::Currency()).Raw() != 0;
  }
  Sum += File->AsString().size();
  // Only the first 4096 characters are pretty-formatted, which keeps the cost of each input
  // bounded.
  Sum += File->PrettyFormat(In.substr(0, 4096)).size();
  // Sum is only compared against a constant so that every result computed above counts as used.
  // The return value is 0 unless Sum happens to equal that constant.
  return Sum == 0xFFFFFFFF ? 1 : 0;
}
