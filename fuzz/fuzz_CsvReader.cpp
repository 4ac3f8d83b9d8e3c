// The CSV reader: no input may crash it, and the values of every record it reads must come back
// unchanged after writing them with the CSV writer and reading that again.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "VEXAShared/RTL/SysUtils.h"
#include "VEXAShared/VEXA.CSV.Reader.h"
#include "VEXAShared/VEXA.CSV.Writer.h"

using VEXA::CSV::Reader::TVEXACSVReader;
using VEXA::CSV::Writer::TVEXACSVWriterString;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  if (Size == 0) return 0;
  const bool Schema = Data[0] & 1;
  const std::string In(reinterpret_cast<const char*>(Data) + 1, Size - 1);
  TVEXACSVReader R;
  R.LoadFromString(In, Schema);
  // A record shorter than the header makes GetValue by name raise the list's index error, by design.
  for (int I = 0; I < R.Schema().Count(); ++I) {
    try {
      R.GetValue(R.Schema()[I]);
    } catch (const SysUtils::EStringListError&) {
    }
  }
  for (R.First(); !R.Eof(); R.Next()) {
    std::vector<std::string> Values;
    for (int I = 0; I < R.ValueCount(); ++I) Values.push_back(R.GetValue(I));
    if (Values.empty()) continue;
    TVEXACSVWriterString W(static_cast<int>(Values.size()));
    W.AddRow(Values);
    TVEXACSVReader Back;
    Back.LoadFromString(W.Value(), false);
    if (Back.RecordCount() != 1 || Back.ValueCount() != static_cast<int>(Values.size())) std::abort();
    for (int I = 0; I < Back.ValueCount(); ++I)
      if (Back.GetValue(I) != Values[static_cast<size_t>(I)]) std::abort();
  }
  return 0;
}
