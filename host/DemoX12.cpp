#include "Demo.h"

#include "Shared/Main/ANSI.X12.v5010.Include.Shared.h"

#include <fmt/format.h>

#include <filesystem>
#include <fstream>
#include <ostream>

namespace Demo {

namespace {

using namespace ANSI::X12::v5010::Include::Shared;
using namespace VEXA::FlatFile;

// Reads only the envelope; the segments inside the transaction sets are reported and skipped.
class TEnvelopeFile : public TANSIX12v5010File {
public:
  // This is the implementation reference the format needs. The GS and ST segments of kInterchange
  // carry the same value.
  std::string NeedIndustryIdentifierVersion() const override { return "005010X279A1"; }
  // A file counts as this format whenever its file information is valid, whatever its transaction
  // sets hold.
  bool IsDataThisFormat(const TFlatFileLines& Lines) const override { return GetFileInfo(Lines).Valid; }

protected:
  // Only envelope record classes are registered, so no segment type between ST and SE is known to
  // the reader.
  void AddClassesToList(TANSIX12RecordClassList& List) override { AddEnvelopeClasses(List); }
};

// Counts log calls instead of keeping them; the message texts are dropped.
struct TCountSkipped : IVEXAFlatFileCallback {
  int Infos = 0, Warnings = 0;
  void LogInfo(const std::string&) override { ++Infos; }
  void LogWarning(const std::string&) override { ++Warnings; }
};

// A 271 answer as payers send it: one line, segment terminator after every segment.
constexpr const char* kInterchange =
    "ISA*00*          *00*          *ZZ*ACMEHEALTH     *ZZ*WELBYPRACTICE  *240307*1305*^*00501*000004711*0*P*:~"
    "GS*HB*ACMEHEALTH*WELBYPRACTICE*20240307*1305*4711*X*005010X279A1~"
    "ST*271*0001*005010X279A1~BHT*0022*11*REQ0001*20240307*1305~HL*1**20*1~NM1*PR*2*ACME HEALTH*****PI*84261~"
    "HL*2*1*21*1~NM1*1P*1*WELBY*MARCUS****XX*1234567893~HL*3*2*22*0~NM1*IL*1*DOE*JANE****MI*W123456789~"
    "EB*1*IND*30*HM*GOLD PLAN~SE*9*0001~"
    "ST*271*0002*005010X279A1~BHT*0022*11*REQ0002*20240307*1305~HL*1**20*1~NM1*PR*2*ACME HEALTH*****PI*84261~"
    "HL*2*1*21*1~NM1*1P*1*WELBY*MARCUS****XX*1234567893~HL*3*2*22*0~NM1*IL*1*ROE*RICHARD****MI*W987654321~"
    "EB*6*IND*30~SE*9*0002~"
    "GE*2*4711~IEA*1*000004711~";

// The ISA sender and receiver IDs are fixed-width fields padded with spaces, so they are trimmed
// before printing.
std::string Trimmed(TClaimField* F) { return SysUtils::Trim(F->GetAsString()); }

}  // namespace

void DemoX12Envelope(TDemoContext& Ctx) {
  std::ostream& Out = *Ctx.Out;
  const std::string Path = (std::filesystem::path(Ctx.DataDir) / "eligibility-271.x12").string();
  // The temporary ofstream is flushed and closed at the end of this statement, before ReadFromFile
  // opens the same path.
  std::ofstream(Path, std::ios::binary) << kInterchange;

  auto File = TVEXAFlatFile::Create<TEnvelopeFile>();
  TCountSkipped Log;
  File->ReadFromFile(Path, &Log);
  Out << fmt::format("read {} ({} segments of the envelope, {} other segments skipped)\n", Path,
                     File->RecordCount(), Log.Warnings);

  TANSIX12v5010ParseHelper H(File.get());
  // Initialize is called before the first Eof check and record access.
  H.Initialize();
  while (!H.Eof()) {
    // The usage indicator is compared with the Test code. Any other value prints as production.
    if (auto* ISASeg = dynamic_cast<TX12v5010ISA*>(H.CurrRec())) {
      Out << fmt::format("interchange {}: sender {} ({}), receiver {} ({}), {} {}, {}\n",
                         ISASeg->InterchangeControlNumber()->GetAsString(), Trimmed(ISASeg->InterchangeSenderID()),
                         ISASeg->InterchangeIDQualifier1()->GetAsString(), Trimmed(ISASeg->InterchangeReceiverID()),
                         ISASeg->InterchangeIDQualifier2()->GetAsString(), ISASeg->InterchangeDate()->GetAsString(),
                         ISASeg->InterchangeTime()->GetAsString(),
                         ISASeg->TestIndicator()->GetAsString() == ISA::UsageIndicator::Test ? "test" : "production");
    } else if (auto* GS = dynamic_cast<TX12v5010GS*>(H.CurrRec())) {
      Out << fmt::format("  group {} ({}): {} -> {}, {}\n", GS->GroupControlNumber()->GetAsString(),
                         GS->FunctionalIdentifierCode()->GetAsString(), GS->ApplicationSendersCode()->GetAsString(),
                         GS->ApplicationReceiversCode()->GetAsString(),
                         GS->VersionReleaseIndustryIdentifierCode()->GetAsString());
    } else if (auto* ST = dynamic_cast<TX12v5010ST*>(H.CurrRec())) {
      Out << fmt::format("    transaction set {} control number {} ({})\n",
                         ST->TransactionSetIdentifierCode()->GetAsString(),
                         ST->TransactionSetControlNumber()->GetAsString(),
                         ST->ImplementationConventionReference()->GetAsString());
    } else if (auto* SE = dynamic_cast<TX12v5010SE*>(H.CurrRec())) {
      Out << fmt::format("    end of set {}: {} segments\n", SE->TransactionSetControlNumber()->GetAsString(),
                         SE->NumberOfIncludedSegments()->GetAsString());
    } else if (auto* GE = dynamic_cast<TX12v5010GE*>(H.CurrRec())) {
      Out << fmt::format("  end of group {}: {} transaction sets\n", GE->GroupControlNumber()->GetAsString(),
                         GE->NumberOfTransactionSetsIncluded()->GetAsString());
    } else if (auto* IEA = dynamic_cast<TX12v5010IEA*>(H.CurrRec())) {
      Out << fmt::format("end of interchange {}: {} functional groups\n",
                         IEA->InterchangeControlNumber()->GetAsString(),
                         IEA->NumberOfIncludedFunctionalGroups()->GetAsString());
    }
    // NextRec runs for every record, matched or not, so the loop moves past unknown records too.
    H.NextRec();
  }
}

}  // namespace Demo
