/*
 * Implements the HL7 helpers and the file base both models share. SegmentElement splits a raw
 * line, ReadHL7Header finds the first MSH line and fills an HL7InfoRec from it, and
 * StartsWithHL7Header recognises HL7 data. TVEXAHL7File keeps its HL7InfoRec and the engine's
 * delimiter, terminator and component slot in step through SetHL7Info. BeforeParse resets to the
 * standard delimiters and then applies the model's ReadHL7Info before the engine parses. On
 * output, EncodeValue escapes separators in written values, and AsHL7Text and WriteHL7ToFile join
 * the segments with a chosen ending.
 */
#include "hl7/VEXA.HL7.FlatFile.h"

#include "VEXAShared/RTL/Classes.h"
#include "VEXAShared/VEXA.Lib.h"

namespace VEXA::HL7::FlatFile {

namespace {

bool IsHeaderWithSeparatorField(std::string_view SegmentID) {
  return SegmentID == "MSH" || SegmentID == "BHS" || SegmentID == "FHS";
}

}  // namespace

HL7InfoRec StandardHL7Info(std::string Version) {
  HL7InfoRec R;
  R.Version = std::move(Version);
  return R;
}

int HL7Sequence(std::string_view SegmentID, int Index) {
  // For example, MSH at index 1 (the encoding characters) gives sequence 2, which is MSH-2, while
  // PID at index 3 stays PID-3.
  return IsHeaderWithSeparatorField(SegmentID) ? Index + 1 : Index;
}

std::string_view FirstComponent(std::string_view Value, char ComponentDelimiter) {
  const size_t P = Value.find(ComponentDelimiter);
  return P == std::string_view::npos ? Value : Value.substr(0, P);
}

bool IsUsableSeparator(char Ch) { return Ch != '\0' && Ch != '\r' && Ch != '\n'; }

// For "MSH|^~\&|APP" with '|' and N = 2, the loop finds '|' at 3 and sets Start to 4; End is 8, so
// the result is "^~\&". A missing element and an empty one both give an empty view.
std::string_view SegmentElement(std::string_view Line, char Delimiter, int N) {
  size_t Start = 0;
  for (int K = 1; K < N; ++K) {
    const size_t P = Line.find(Delimiter, Start);
    if (P == std::string_view::npos) return {};
    Start = P + 1;
  }
  const size_t End = Line.find(Delimiter, Start);
  return Line.substr(Start, End == std::string_view::npos ? std::string_view::npos : End - Start);
}

void ReadHL7Header(const TFlatFileLines& Lines, HL7InfoRec& Info, bool AcceptLonger) {
  for (size_t I = 0; I < Lines.Count(); ++I) {
    const std::string_view Line = Lines[I];
    if (Line.substr(0, 3) != "MSH") continue;
    // For MSH the separator is MSH-1, so splitting at it makes element N equal to MSH-N for every
    // N from 2 up.
    Info.Delimiter = Line.size() > 3 ? Line[3] : '\0';
    // A line that is just "MSH" declares nothing else.
    if (Line.size() > 3) {
      const std::string_view Encoding = SegmentElement(Line, Info.Delimiter, 2);
      // An encoding string shorter than four characters leaves all four delimiters in Info as they
      // were. With AcceptLonger, characters after the fourth are ignored.
      if (Encoding.size() == 4 || (AcceptLonger && Encoding.size() > 4)) {
        Info.ComponentDelimiter = Encoding[0];
        Info.RepeatDelimiter = Encoding[1];
        Info.EscapeCharacter = Encoding[2];
        Info.SubcomponentDelimiter = Encoding[3];
      }
      // The whole field is stored, components included, so "2.5.1^USA" stays as written.
      Info.Version = std::string(SegmentElement(Line, Info.Delimiter, 12));
    } else {
      Info.Version.clear();
    }
    // Only the first MSH line counts; any later messages in the same lines are not read.
    return;
  }
}

bool StartsWithHL7Header(const TFlatFileLines& Lines) {
  if (Lines.Count() == 0) return false;
  const std::string_view Head = Lines[0].substr(0, 3);
  return Head == "MSH" || Head == "FHS";
}

// ---- File ---------------------------------------------------------------------------------------

void TVEXAHL7File::ConstructHL7(std::string Version) {
  // Engine defaults come first so that the version, delimiters and formats set below override
  // them.
  VEXA::FlatFile::TVEXAFlatFileWithRecordIDs::Construct();
  FVersionText = std::move(Version);
  SetHL7Info(StandardHL7Info(FVersionText));
  SetDateFormat("yyyymmdd");
  SetDateTimeFormat("yyyymmddhhnn");
}

void TVEXAHL7File::SetHL7Info(const HL7InfoRec& Info) {
  FHL7Info = Info;
  // A NUL from a bare "MSH" line falls back to '|'. The terminator is the same character, so
  // segments end at the separator.
  const char D = IsUsableSeparator(Info.Delimiter) ? Info.Delimiter : '|';
  FHL7Info.Delimiter = D;
  FHL7Info.Terminator = D;
  FDelimiter = D;
  FTerminator = D;
  if (CurrentDefineContext().Chars[kHL7ComponentDelimiter] != Info.ComponentDelimiter)
    SetDefineChar(kHL7ComponentDelimiter, Info.ComponentDelimiter);
}

void TVEXAHL7File::BeforeParse(TFlatFileLines& Lines, IVEXAFlatFileCallback* Callback) {
  TVEXAFlatFileWithRecordIDs::BeforeParse(Lines, Callback);
  // Only what the data declares replaces the standard delimiters; the version is what MSH-12
  // says (empty without an MSH).
  HL7InfoRec Info = StandardHL7Info("");
  // Starting from StandardHL7Info("") keeps an earlier file's delimiters from carrying over. The
  // model's override decides whether MSH-2 may be longer than four characters.
  ReadHL7Info(Lines, Info);
  SetHL7Info(Info);
}

void TVEXAHL7File::EncodeValue(const TClaimField& Field, std::string& Value) const {
  const char D = FDelimiter;
  // C is the delimiter of the owning composite, and it is set only when the field is a component.
  const char C = Field.SubFieldOwner ? Field.SubFieldOwner->SubClaimFieldDelimiter : '\0';
  const char E = FHL7Info.EscapeCharacter ? FHL7Info.EscapeCharacter : '\\';
  // When there is no component delimiter, D stands in for C so the search set never holds NUL.
  // Values without any listed character return unchanged.
  if (Value.find_first_of(std::string{D, '\r', '\n', C ? C : D}) == std::string::npos) return;
  const std::string Esc(1, E);
  std::string Out;
  Out.reserve(Value.size() + 8);
  for (char Ch : Value) {
    // With '|' and '\', "A|B" becomes "A\F\B". The escape character already inside Value is copied
    // as is.
    if (Ch == D)
      Out += Esc + "F" + Esc;
    else if (C != '\0' && Ch == C)
      Out += Esc + "S" + Esc;
    else if (Ch == '\r')
      Out += Esc + "X0D" + Esc;
    else if (Ch == '\n')
      Out += Esc + "X0A" + Esc;
    else
      Out += Ch;
  }
  Value = std::move(Out);
}

std::string TVEXAHL7File::AsHL7Text(std::string_view SegmentEnd) {
  std::string Out;
  size_t Total = 0;
  // The total size is summed first so the output is reserved once before the segments are
  // appended.
  for (const auto* R : RecordList()) Total += R->ClaimRecordDataView().size() + SegmentEnd.size();
  Out.reserve(Total);
  for (const auto* R : RecordList()) {
    Out += R->ClaimRecordDataView();
    Out += SegmentEnd;
  }
  return Out;
}

void TVEXAHL7File::WriteHL7ToFile(const std::string& AFileName, std::string_view SegmentEnd) {
  // The whole text is built before it is written in a single WriteBuffer call.
  Classes::TFileStream FS(AFileName, Classes::fmCreate);
  const std::string S = AsHL7Text(SegmentEnd);
  FS.WriteBuffer(S.data(), static_cast<int64_t>(S.size()));
}

void SetTenDigitPhone(TClaimField& Phone, std::string_view PhoneNumber) {
  std::string Country, Area, Prefix, Number;
  // When parsing fails the field is left untouched. Country is parsed but never written, and the
  // local number joins prefix and number, so "555" and "1234" become "5551234".
  if (!VEXA::Lib::VEXALib::ParsePhoneNum(PhoneNumber, Country, Area, Prefix, Number)) return;
  Phone.LookupSubField("Area Code")->SetAsString(Area);
  Phone.LookupSubField("Local Number")->SetAsString(Prefix + Number);
}

}  // namespace VEXA::HL7::FlatFile
