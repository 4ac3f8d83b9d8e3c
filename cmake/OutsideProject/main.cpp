// Reads an interchange given on the command line with the installed X12 library and prints its
// element separator and the version of its functional group.
#include "Shared/Main/ANSI.X12.v5010.Include.Shared.h"

#include <iostream>

using namespace ANSI::X12::v5010::Include::Shared;

namespace {

class TOutsideFile : public TANSIX12v5010File {
public:
  std::string NeedIndustryIdentifierVersion() const override { return "005010X279A1"; }
  bool IsDataThisFormat(const TFlatFileLines& Lines) const override { return GetFileInfo(Lines).Valid; }

protected:
  void AddClassesToList(TANSIX12RecordClassList& List) override { AddEnvelopeClasses(List); }
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: outside INTERCHANGE\n";
    return 2;
  }
  auto File = VEXA::FlatFile::TVEXAFlatFile::Create<TOutsideFile>();
  File->ReadFromString(argv[1]);
  auto* GS = dynamic_cast<TX12v5010GS*>(File->Record(1));
  if (GS == nullptr) return 1;
  std::cout << File->Delimiter() << ' ' << GS->VersionReleaseIndustryIdentifierCode()->GetAsString() << '\n';
  return 0;
}
