// The query layer's reading of SQL text: parameter markers, positional marks, table and key names.
#include "server/uVEXADatabaseAbstractLayer.h"

#include <cstddef>
#include <cstdint>
#include <string>

using namespace uVEXADatabaseAbstractLayer;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  std::string SQL(reinterpret_cast<const char*>(Data), Size);
  std::vector<std::string> Names = ParseParamNames(SQL);
  for (const std::string& N : Names)
    if (N.empty() || SQL.find(N) == std::string::npos) __builtin_trap();

  // Every mark is replaced exactly once, and none remains afterwards.
  std::string Text = SQL;
  int Marks = 0;
  while (Marks <= static_cast<int>(Size) && ReplaceFirstPositionalMarker(Text, ":P")) ++Marks;
  if (HasPositionalMarkers(Text)) __builtin_trap();
  if ((Marks > 0) != HasPositionalMarkers(SQL)) __builtin_trap();

  TParams Params;
  Params.ParseSQL(SQL);
  if (Params.Count() != static_cast<int>(Names.size())) __builtin_trap();
  (void)TableNameFromSQL(SQL);
  (void)FirstColumnFromSQL(SQL);
  return 0;
}
