// Record-identified parsing of arbitrary text: identifiers of several lengths, delimited and
// prefix matching, then every value, the cursor and the written text.
#include "VEXAShared/VEXA.FlatFile.h"

#include <cstddef>
#include <cstdint>
#include <string>

using namespace VEXA::FlatFile;

namespace {

// Components of field C, attached to it through Composite in the field table below.
constexpr TClaimFieldDef kSubs[] = {Fld(1, "S1", 0, 5), Fld(2, "S2", 1, 5), Fld(3, "S3", 0, 5)};
// One field table shared by the AB, ABC and LONGIDENT9 records, so they differ only in their
// identifier.
constexpr TClaimFieldDef kFields[] = {Fld(2, "A", 0, 10), Fld(3, "B", 2, 4),
                                      Fld(4, "C", 0, 20).Composite(kSubs, 0), Fld(5, "D", 0, 3)};

// "AB" is a prefix of "ABC", so a line starting with ABC tests how identifier matching chooses
// between identifiers of different lengths.
class TFuzzAB : public TVEXAFlatFileRecordWithID {
  VEXA_RECORD_WITH_ID(TFuzzAB, TVEXAFlatFileRecordWithID, "AB")
protected:
  void DefineFields() override { DefineFieldTable(kFields); }
};
class TFuzzABC : public TVEXAFlatFileRecordWithID {
  VEXA_RECORD_WITH_ID(TFuzzABC, TVEXAFlatFileRecordWithID, "ABC")
protected:
  void DefineFields() override { DefineFieldTable(kFields); }
};
class TFuzzST : public TVEXAFlatFileRecordWithID {
  VEXA_RECORD_WITH_ID(TFuzzST, TVEXAFlatFileRecordWithID, "ST")
protected:
  // Fields are added one at a time here rather than from a table, and Y is split into two
  // components at ':'.
  void DefineFields() override {
    AddNewField(2, "X", 0, 8);
    TClaimField* C = AddNewField(3, "Y", 0, 8);
    C->SubClaimFieldDelimiter = ':';
    C->AddNewSubField(1, "Y1", 0, 4);
    C->AddNewSubField(2, "Y2", 0, 4);
  }
};
class TFuzzLong : public TVEXAFlatFileRecordWithID {
  VEXA_RECORD_WITH_ID(TFuzzLong, TVEXAFlatFileRecordWithID, "LONGIDENT9")
protected:
  void DefineFields() override { DefineFieldTable(kFields); }
};

class TFuzzFile : public TVEXAFlatFileWithRecordIDs {
public:
  // Any text with at least one line is claimed, so every non-empty input reaches the parse.
  bool IsDataThisFormat(const TFlatFileLines& Lines) const override { return Lines.Count() > 0; }

protected:
  void AddClassesToList(TVEXAFlatFileRecordWithIDClassList& List) override {
    List.push_back(TFuzzAB::Class());
    List.push_back(TFuzzABC::Class());
    List.push_back(TFuzzST::Class());
    List.push_back(TFuzzLong::Class());
  }
};

struct TSink : IVEXAFlatFileCallback {
  size_t N = 0;
  void LogInfo(const std::string& M) override { N += M.size(); }
  void LogWarning(const std::string& M) override { N += M.size(); }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  if (Size < 2) return 0;
  // Bits 0-1 of the first byte pick the delimiter and bits 2-3 the terminator, from the same four
  // characters, so the two may be equal or '\0'.
  const char Delims[] = {'|', '*', '\0', '~'};
  auto File = TVEXAFlatFile::Create<TFuzzFile>();
  File->SetDelimiter(Delims[Data[0] & 3]);
  File->SetTerminator(Delims[(Data[0] >> 2) & 3]);
  File->SetAllUppercase((Data[0] & 16) != 0);
  TSink Sink;
  // Bit 5 decides whether a callback is passed, so parsing is also run with a null callback; the
  // text is every byte after the first.
  File->ReadFromString(std::string(reinterpret_cast<const char*>(Data) + 1, Size - 1), (Data[0] & 32) ? &Sink : nullptr);
  size_t Sum = 0;
  for (TClaimRecord* R : File->RecordList()) {
    R->VisitValues([&](int, int, std::string_view V) { Sum += V.size(); });
    // Data[1] is also the first byte of the parsed text; its low bit adds reads through the field
    // objects.
    if (Data[1] & 1) {
      for (TClaimField* F : R->FieldList()) {
        Sum += F->GetRawValue().size() + F->IsBlank();
        for (TClaimField* S : F->SubClaimFields()) Sum += S->GetRawValue().size();
      }
    }
  }
  // The cursor starts at Initialize and steps with NextRec until Eof, counting the records of type
  // AB.
  TVEXAFlatFileWithRecordIDsParseHelper H(File.get());
  H.Initialize();
  while (!H.Eof()) {
    Sum += H.IsCurrRecordType(TFuzzAB::Class());
    H.NextRec();
  }
  Sum += File->AsString().size();
  // The return depends on Sum, so every read feeds the result; it is 1 only when Sum is exactly
  // 0xFFFFFFFF.
  return Sum == 0xFFFFFFFF ? 1 : 0;
}
