// Field writes into arbitrary variable records: any element or component, any value, with or
// without a terminator. A refused value must leave the record text exactly as it was.
#include "VEXAShared/VEXA.FlatFile.h"

#include <cstddef>
#include <cstdint>
#include <string>

using namespace VEXA::FlatFile;

namespace {

// A file that parses nothing and claims no data. Only its delimiter, terminator and case settings
// reach the record. The using-declaration keeps the base's other Parse overloads visible beside
// this override.
class TFuzzFile : public TVEXAFlatFile {
public:
  using TVEXAFlatFile::Parse;
  void Parse(TFlatFileLines&, IVEXAFlatFileCallback*) override {}
  bool IsDataThisFormat(const TFlatFileLines&) const override { return false; }
};

class TFuzzRec : public TClaimRecord {
public:
  using TClaimRecord::TClaimRecord;

protected:
  // Six fields. Fields 3 to 5 are composites with four subfields each, and the middle one splits
  // on '^' instead of ':', so both component separators get exercised.
  void DoDefine() override {
    FClaimRecordType = crtVariable;
    SetClaimRecordName("FZ");
    AddNewField(1, "ID", 0, 6);
    AddNewField(2, "E1", 2, 5);
    for (int I = 0; I < 3; ++I) {
      TClaimField* C = AddNewField(3 + I, "C", 0, 30);
      C->SubClaimFieldDelimiter = I == 1 ? '^' : ':';
      C->AddNewSubField(1, "S1", 0, 6);
      C->AddNewSubField(2, "S2", 1, 3);
      C->AddNewSubField(3, "S3", 0, 6);
      C->AddNewSubField(4, "S4", 0, 6);
    }
    AddNewField(6, "E5", 0, 40)->SetValidChars("ABCDEFGHIJ0123456789 ");
    AddNewField(7, "E6", 0, 0);
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  if (Size < 4) return 0;
  const char Chars[] = {'*', '~', '|', '\0'};
  auto File = TVEXAFlatFile::Create<TFuzzFile>();
  // Bits 0-1 of byte 0 pick the delimiter, bits 2-3 pick the terminator and bit 4 turns on
  // uppercase. For example, 0x13 gives '*' (from '\0'), '*' and uppercase.
  File->SetDelimiter(Chars[Data[0] & 3] ? Chars[Data[0] & 3] : '*');
  File->SetTerminator(Chars[(Data[0] >> 2) & 3]);
  File->SetAllUppercase((Data[0] & 16) != 0);
  std::unique_ptr<TFuzzRec> Rec(TClaimRecord::Create<TFuzzRec>(File.get()));
  // Bytes 0 to 2 are settings. The rest is record text up to the first newline, with the value
  // after it, or an empty value when there is no newline.
  const std::string Rest(reinterpret_cast<const char*>(Data) + 3, Size - 3);
  const size_t Cut = Rest.find('\n');
  Rec->SetClaimRecordData(Rest.substr(0, Cut));
  std::string Value = Cut == std::string::npos ? std::string() : Rest.substr(Cut + 1);
  // Several writes in a row, each at a position chosen by the input.
  for (int Round = 0; Round < 3; ++Round) {
    // The modulo wraps any byte onto an existing field. Bit 0 of byte 2 chooses a subfield of a
    // composite, and the higher bits choose which of its four subfields.
    TClaimField* F = Rec->Field((Data[1] + Round) % Rec->FieldCount());
    if (!F->SubClaimFields().empty() && (Data[2] & 1)) F = F->SubField(((Data[2] >> 1) + Round) % 4);
    const std::string Before = Rec->ClaimRecordData();
    try {
      F->SetAsString(Value);
    } catch (const SysUtils::Exception&) {
      // A refused write must undo any partial edit, including on the second and third rounds.
      if (Rec->ClaimRecordData() != Before) __builtin_trap();
    }
    (void)F->GetRawValue();
    // Shortening the value by one character each round writes three different lengths.
    if (!Value.empty()) Value.pop_back();
  }
  return 0;
}
