// Interchanges whose segments end at line breaks: a 105-character ISA line with separators and
// body taken from the input. Every value must read the same after the file is written out and
// read again, and the separator check must name a problem or none without failing.
#include "Shared/Main/ANSI.X12.v5010.Include.Shared.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

using namespace ANSI::X12::v5010::Include::Shared;
using namespace VEXA::FlatFile;

namespace {

constexpr TClaimFieldDef kComp[] = {X12Fld(1, "Qualifier", 2, 2), X12Fld(2, "Code", 1, 48), X12Fld(3, "Modifier", 2, 2)};
constexpr TClaimFieldDef kSV1[] = {X12Fld(2, "Composite", 0, 0).Composite(kComp, kX12ComponentSeparator),
                                   X12Monetary(3, "Amount", 1, 18)};

class TFuzzSV1 : public TANSIX12v5010Record {
  VEXA_X12_SEGMENT(TFuzzSV1, "SV1")
protected:
  void DefineFields() override { DefineFieldTable(kSV1); }
};

class TFuzzX12File : public TANSIX12v5010File {
public:
  std::string NeedIndustryIdentifierVersion() const override { return "005010X279A1"; }
  bool IsDataThisFormat(const TFlatFileLines& Lines) const override { return GetFileInfo(Lines).Valid; }

protected:
  void AddClassesToList(TANSIX12RecordClassList& List) override {
    AddEnvelopeClasses(List);
    List.push_back(TFuzzSV1::Class());
  }
};

std::vector<std::string> Values(TVEXAFlatFile& F) {
  std::vector<std::string> Out;
  for (TClaimRecord* R : F.RecordList()) {
    Out.emplace_back(R->ClaimRecordName());
    R->VisitValues([&](int, int, std::string_view V) { Out.back() += '|' + std::string(V); });
  }
  return Out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  if (Size < 4) return 0;  // a body follows the ISA line
  // Element, repetition and component separators from the input, then the body.
  const char D = static_cast<char>(Data[0]), R = static_cast<char>(Data[1]), C = static_cast<char>(Data[2]);
  if (D == '\r' || D == '\n' || R == '\r' || R == '\n' || C == '\r' || C == '\n') return 0;
  std::string ISA = "ISA*00*          *00*          *ZZ*SENDER         *ZZ*RECEIVER       *240101*1200*^*00501*000000001*0*T*:";
  for (char& Ch : ISA)
    if (Ch == '*') Ch = D;
  ISA[82] = R;
  ISA[104] = C;
  const std::string In = ISA + "\n" + std::string(reinterpret_cast<const char*>(Data) + 3, Size - 3);

  const ANSIX12v5010FileInfo Info = TANSIX12v5010File::GetFileInfo(std::string_view(In));
  if (!Info.Valid || Info.Terminator != kX12LineBreakTerminator) __builtin_trap();
  const std::string Problem = TANSIX12v5010File::SeparatorProblem(Info);

  auto File = TVEXAFlatFile::Create<TFuzzX12File>();
  File->ReadFromString(In);
  if (File->RecordCount() == 0) __builtin_trap();  // the ISA line is always a segment
  const std::vector<std::string> First = Values(*File);
  // Separators that cannot be written back may change values on the way; usable ones may not. The
  // written text is read as line-break-terminated when a segment follows the ISA.
  if (Problem.empty() && File->RecordCount() > 1) {
    auto Again = TVEXAFlatFile::Create<TFuzzX12File>();
    Again->ReadFromString(File->AsString());
    if (Values(*Again) != First) __builtin_trap();
  }
  return 0;
}
