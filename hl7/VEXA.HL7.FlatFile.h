#pragma once
// What the HL7 v2.3.1 and v2.5.1 models share on the record-identified flat-file engine: the
// delimiters a message declares (HL7InfoRec), the file base with its date formats, the reading of
// the MSH header, recognition by the first segment, encoding of separators inside written values
// and segment output with HL7's CR. Each model derives its own file class from TVEXAHL7File and
// its own segment classes, so segments of the two models never mix.
//
// Field positions: the segment ID is element 1 (field index 0); for MSH, BHS and FHS field index i
// is HL7 sequence i + 1 (HL7 counts the field separator as MSH-1), for every other segment it is i.
// A catalogue field declared without a length has no maximum here: written values are stored.

#include "VEXAShared/RTL/System.h"
#include "VEXAShared/VEXA.FlatFile.h"

#include <cstdint>
#include <limits>
#include <string>
#include <string_view>

namespace VEXA::HL7::FlatFile {

using VEXA::FlatFile::IVEXAFlatFileCallback;
using VEXA::FlatFile::TClaimField;
using VEXA::FlatFile::TClaimFieldDef;
using VEXA::FlatFile::TFlatFileLines;

// The delimiters and version a message declares; 8-bit characters.
struct HL7InfoRec {
  char Delimiter = '|';   // field separator (MSH-1)
  char Terminator = '|';  // the field separator again: segments end with it when generated
  char ComponentDelimiter = '^';
  char RepeatDelimiter = '~';
  char EscapeCharacter = '\\';
  char SubcomponentDelimiter = '&';
  std::string Version;
  bool operator==(const HL7InfoRec&) const = default;
};

// The standard delimiters with the given version.
HL7InfoRec StandardHL7Info(std::string Version);

// Slots of the define context the segment tables refer to.
constexpr int8_t kHL7DateFormat = 0;
constexpr int8_t kHL7DateTimeFormat = 1;
constexpr int8_t kHL7ComponentDelimiter = 0;

// End position of a field the catalogue declares without a length.
constexpr int32_t kHL7NoMaximum = std::numeric_limits<int32_t>::max();

// A catalogue field: (0, 0) means no length, i.e. no maximum.
constexpr TClaimFieldDef HL7Fld(int32_t FieldNo, const char* Name, int32_t Min, int32_t Max) {
  return VEXA::FlatFile::Fld(FieldNo, Name, Min, Min == 0 && Max == 0 ? kHL7NoMaximum : Max);
}

// HL7 sequence number of the field at Index of a segment (see above).
int HL7Sequence(std::string_view SegmentID, int Index);

// The part of a value before the first component delimiter ("2.5.1" of "2.5.1^USA").
std::string_view FirstComponent(std::string_view Value, char ComponentDelimiter);

// Usable as field separator: not NUL, CR or LF.
bool IsUsableSeparator(char Ch);

// Element N (1-based, the segment ID is 1) of a segment line split at Delimiter; empty when absent.
std::string_view SegmentElement(std::string_view Line, char Delimiter, int N);

// Reads what the first MSH line of Lines declares into Info: Delimiter = its fourth character (NUL
// when the line is just "MSH"); the line is split at that character; the encoding characters
// (MSH-2) replace the four delimiters when they have exactly four characters, or at least four
// with AcceptLonger (the first four are used); Version = MSH-12 as written. Without an MSH line
// Info is unchanged. Never fails on short data.
void ReadHL7Header(const TFlatFileLines& Lines, HL7InfoRec& Info, bool AcceptLonger);

// True when the first line starts with "MSH" or "FHS" (exact, case-sensitive).
bool StartsWithHL7Header(const TFlatFileLines& Lines);

class TVEXAHL7File : public VEXA::FlatFile::TVEXAFlatFileWithRecordIDs {
 public:
  const char* ClassName() const override { return "TVEXAHL7File"; }

  // The version a new MSH carries ("2.3" or "2.5.1").
  const std::string& FVersion() const { return FVersionText; }
  const std::string& DateFormat() const { return CurrentDefineContext().Formats[kHL7DateFormat]; }
  void SetDateFormat(std::string Value) { SetDefineFormat(kHL7DateFormat, std::move(Value)); }
  const std::string& DateTimeFormat() const { return CurrentDefineContext().Formats[kHL7DateTimeFormat]; }
  void SetDateTimeFormat(std::string Value) { SetDefineFormat(kHL7DateTimeFormat, std::move(Value)); }
  const std::string& TimeFormat() const { return FTimeFormat; }

  const HL7InfoRec& HL7Info() const { return FHL7Info; }
  // Adopts Info: segments made afterwards split components at its component delimiter, new
  // headers write its encoding characters, and the engine splits and ends segments at its field
  // separator (when usable, else "|").
  void SetHL7Info(const HL7InfoRec& Info);

  // The segments joined by SegmentEnd: HL7 ends every segment with CR.
  std::string AsHL7Text(std::string_view SegmentEnd = "\r");
  void WriteHL7ToFile(const std::string& AFileName, std::string_view SegmentEnd = "\r");

  // The model's reading of the header (ReadHL7Header with the model's rule for MSH-2).
  virtual void ReadHL7Info(const TFlatFileLines& Lines, HL7InfoRec& Info) const = 0;

 protected:
  // The models' constructors: engine defaults, then version, delimiters and date formats.
  void ConstructHL7(std::string Version);
  // Adopts what the data declares, starting from the standard delimiters.
  void BeforeParse(TFlatFileLines& Lines, IVEXAFlatFileCallback* Callback) override;
  // The field separator as "\F\", CR and LF as "\X0D\" and "\X0A\", and inside a component the
  // component separator as "\S\". Nothing else: text without separators stays as it is.
  void EncodeValue(const TClaimField& Field, std::string& Value) const override;

 private:
  std::string FVersionText;
  std::string FTimeFormat;
  HL7InfoRec FHL7Info;
};

// Sets "Area Code" and "Local Number" of a telephone field from a phone number in any layout
// (ParsePhoneNum); nothing changes when the number cannot be split.
void SetTenDigitPhone(TClaimField& Phone, std::string_view PhoneNumber);

}  // namespace VEXA::HL7::FlatFile
