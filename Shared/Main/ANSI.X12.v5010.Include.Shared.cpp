/*
 * Implements the parts shared by every X12 5010 interchange. The separators are read from the
 * fixed-position ISA header on the first line, checked, and cleaned. A one-line interchange is cut
 * into segments. The field, file, record, envelope segment, parse helper and pretty formatter
 * behaviour is defined here. Before parsing, BeforeParse calls CleanData. CleanData reads the
 * header through GetFileInfo and InfoFromFirstLine, replaces control-character separators with
 * printable ones, and reads the header again. BeforeParse then sets the file's delimiter,
 * terminator, component and repetition separators from the result. The pretty formatter and
 * CleanAndPrepData go through the same cleaning but split the lines themselves.
 */
#include "Shared/Main/ANSI.X12.v5010.Include.Shared.h"

#include "VEXAShared/RTL/SysUtils.h"

#include <fmt/format.h>

#include <cstring>
#include <iterator>

namespace ANSI::X12::v5010::Include::Shared {

using namespace VEXA::FlatFile;

namespace {

// Unit name passed to SysUtils::Assert so that a failed assertion names this code.
constexpr const char* kUnit = "ANSI.X12.v5010.Include.Shared";

// ISA positions (1-based) of the separators in the fixed-length header.
constexpr size_t kISADelimiterPos = 4;
// The repetition, component and terminator characters sit at fixed offsets because every ISA
// element has a fixed width.
constexpr size_t kISARepetitionPos = 83;
constexpr size_t kISAComponentPos = 105;
constexpr size_t kISATerminatorPos = 106;

// FollowedByMore: another line comes after the first one. An ISA line of exactly 105 characters
// followed by another line is an interchange whose segment terminator is the line break (some
// payers send these); the break itself is not part of any line.
ANSIX12v5010FileInfo InfoFromFirstLine(std::string_view Line, bool FollowedByMore) {
  ANSIX12v5010FileInfo Info;
  Info.Valid = false;
  const size_t Fixed = static_cast<size_t>(TX12v5010ISA::FixedRecordLength);
  // A line-break-terminated header is one character short of the fixed length, since the
  // terminator slot at the end is missing, and it is accepted only when more text follows and the
  // line starts with ISA.
  const bool LineBreakTerminated = FollowedByMore && Line.size() == Fixed - 1 && Line.substr(0, 3) == "ISA";
  // Shorter lines, and a short ISA line that is the last line, give Valid = false and leave the
  // separators unset.
  if (Line.size() < Fixed && !LineBreakTerminated) return Info;
  // Offsets are 1-based, so the delimiter is Line[3], the character right after "ISA".
  Info.Delimiter = Line[kISADelimiterPos - 1];
  Info.RepetitionSeparator = Line[kISARepetitionPos - 1];
  Info.ComponentSeparator = Line[kISAComponentPos - 1];
  // kX12LineBreakTerminator stands in for the terminator slot that is missing from the text;
  // otherwise the terminator is whatever character sits in the last fixed position.
  Info.Terminator = LineBreakTerminated ? kX12LineBreakTerminator : Line[kISATerminatorPos - 1];
  Info.Valid = true;
  return Info;
}

// Plain ASCII ranges, so the result does not depend on locale and bytes of 128 and above never
// count.
bool IsAlphaNumeric(char C) {
  return (C >= '0' && C <= '9') || (C >= 'A' && C <= 'Z') || (C >= 'a' && C <= 'z');
}

TANSIX12v5010File* X12FileOf(const TClaimField& F) {
  // Goes from field to record to file; it gives nullptr when the field has no record, and also
  // when the record's owner is not an X12 5010 file.
  return F.Owner ? dynamic_cast<TANSIX12v5010File*>(F.Owner->Owner) : nullptr;
}

}  // namespace

// ---- Options -------------------------------------------------------------------------------------

void ANSITypedOptions::LoadFromStringList(const Classes::TStringList& Options) {
  SecurityInformation = Options.Values("SECURITYINFO");
  InterchangeSenderID = Options.Values("INTSENDERID");
  InterchangeReceiverID = Options.Values("INTRECEIVERID");
  ApplicationSendersCode = Options.Values("APPSENDERSCODE");
  ApplicationReceiversCode = Options.Values("APPRECEIVERSCODE");
  // Test mode is on only when the value is exactly "T"; any other value, or none, turns it off.
  IsTestMode = Options.Values("TESTMODE") == "T";
}

// ---- Fields --------------------------------------------------------------------------------------

ANSIX12v5010RD8Value TANSIX12v5010Field::GetAsRD8DateRange() const {
  const std::string Value = GetRawValue();
  const size_t Dash = Value.find('-');
  // The range is split at the first dash, so a value such as yyyymmdd-yyyymmdd gives the text
  // before the dash as the start and the text after it as the end; a value without a dash fails
  // the assertion.
  SysUtils::Assert(Dash != std::string::npos, "Value does not contain dash for date range: " + Value, kUnit);
  TANSIX12v5010File* F = X12FileOf(*this);
  // A field with no owning X12 file falls back to yyyymmdd, the same long format Construct sets.
  const std::string Format = F ? F->DateFormatLong() : std::string("yyyymmdd");
  ANSIX12v5010RD8Value R;
  R.StartDate = StringToDate(std::string_view(Value).substr(0, Dash), Format);
  R.EndDate = StringToDate(std::string_view(Value).substr(Dash + 1), Format);
  return R;
}

void TANSIX12v5010Field::SetAsRD8DateRange(const ANSIX12v5010RD8Value& Value) {
  TANSIX12v5010File* F = X12FileOf(*this);
  const std::string Format = F ? F->DateFormatLong() : std::string("yyyymmdd");
  // Written with the same format and single dash that GetAsRD8DateRange expects, so a written
  // value reads back.
  SetRawValue(SysUtils::FormatDateTime(Format, Value.StartDate) + "-" + SysUtils::FormatDateTime(Format, Value.EndDate));
}

TANSIX12v5010MonetaryAmountField::TANSIX12v5010MonetaryAmountField(TClaimRecord* AOwner) : TClaimField(AOwner) {
  // Amounts are formatted with two decimals, and the CurrencyIgnoreFormatOnZero flag set on the
  // next line applies to amounts of zero.
  CurrencyFormat = ".00";
  CurrencyIgnoreFormatOnZero = true;
}

// ---- File ------------------------------------------------------------------------------------------

void TANSIX12v5010File::Construct() {
  // The base construction runs first, and the X12 defaults below then override its separators and
  // date and time formats.
  TVEXAFlatFileWithRecordIDs::Construct();
  FDelimiter = '*';
  FTerminator = '~';
  SetRepetitionSeparator('^');
  SetDateFormatShort("yymmdd");
  SetDateFormatLong("yyyymmdd");
  SetTimeFormat("hhmm");
  SetComponentSeparator(':');
  FVersions.InterchangeControl = "00501";
  FVersions.IndustryIdentifier = NeedIndustryIdentifierVersion();
}

TVEXAFlatFilePrettyFormatterClass TANSIX12v5010File::PrettyFormatterClass() const {
  return TANSIX12v5010FilePrettyFormatter::Class();
}

ANSIX12v5010FileInfo TANSIX12v5010File::GetFileInfo(std::string_view Data) {
  // Only the first line matters: cut it at the first line break (CR LF, LF or CR, as lines are
  // split) and see whether anything follows the break.
  const size_t End = Data.find_first_of("\r\n");
  // With no line break the whole text is the first line, and nothing follows it.
  if (End == std::string_view::npos) return InfoFromFirstLine(Data, false);
  size_t Next = End + 1;
  // CR LF counts as one break, so "ISA...\r\n" with nothing after it gives FollowedByMore = false.
  if (Data[End] == '\r' && Next < Data.size() && Data[Next] == '\n') ++Next;
  return InfoFromFirstLine(Data.substr(0, End), Next < Data.size());
}

ANSIX12v5010FileInfo TANSIX12v5010File::GetFileInfo(const TFlatFileLines& Lines) {
  // The first line only, without cutting the rest into lines.
  bool More = false;
  const std::string_view First = Lines.FirstLine(More);
  return InfoFromFirstLine(First, More);
}

ANSIX12v5010FileInfo TANSIX12v5010File::GetFileInfo(const Classes::TStringList& Lines) {
  // An empty list gives a default-constructed info without looking at any line.
  if (Lines.Count() == 0) return ANSIX12v5010FileInfo();
  return InfoFromFirstLine(Lines[0], Lines.Count() > 1);
}

std::string TANSIX12v5010File::SeparatorProblem(const ANSIX12v5010FileInfo& Info) {
  // With no valid header the separators are unknown, so none of them are checked.
  if (!Info.Valid) return "the interchange has no complete ISA header, so its separators are unknown";
  struct TSeparator {
    const char* Name;
    char Ch;
  } const Seps[] = {{"element separator", Info.Delimiter},
                    {"segment terminator", Info.Terminator},
                    {"component separator", Info.ComponentSeparator},
                    {"repetition separator", Info.RepetitionSeparator}};
  auto Shown = [](char C) {
    const unsigned char U = static_cast<unsigned char>(C);
    // Control characters and bytes of 127 and above are shown by their number, because quoting
    // them would print nothing readable.
    if (U < 0x20 || U >= 0x7f) return fmt::format("character {}", static_cast<int>(U));
    return fmt::format("\"{}\"", C);
  };
  // Checks are in table order and the first problem found is returned, so a letter used as
  // delimiter is reported before any clash between separators.
  for (const TSeparator& S : Seps) {
    // Letters and digits are data: a separator taken from them splits identifiers and values.
    if (IsAlphaNumeric(S.Ch)) return fmt::format("the {} is a letter or digit ({})", S.Name, Shown(S.Ch));
    if (S.Ch == ' ') return fmt::format("the {} is a space", S.Name);
  }
  // Every pair of the four separators is compared once, six comparisons in all; an empty string
  // means no problem was found.
  for (size_t I = 0; I < std::size(Seps); ++I)
    for (size_t J = I + 1; J < std::size(Seps); ++J)
      if (Seps[I].Ch == Seps[J].Ch)
        return fmt::format("the {} and the {} are the same character ({})", Seps[I].Name, Seps[J].Name,
                           Shown(Seps[I].Ch));
  return {};
}

void TANSIX12v5010File::ReplaceUnprintableChars(TFlatFileLines& Lines, char Ch, char NewCh, std::string_view Name,
                                                IVEXAFlatFileCallback* Callback) {
  const unsigned char C = static_cast<unsigned char>(Ch);
  // Only codes 1 to 31 are replaced; NUL, space and printable characters are left as they are.
  if (C < 1 || C > 31) return;
  if (Callback) Callback->LogInfo("Replacing non-printable " + std::string(Name) + " for easier readability");
  // The replacement covers the whole text, so a data character equal to the control separator
  // changes too.
  Lines.ReplaceChar(Ch, NewCh);
}

// Makes unprintable separators visible; tells whether the text is one line to be cut into
// segments after each terminator (SplitAt).
bool TANSIX12v5010File::CleanData(TFlatFileLines& Lines, IVEXAFlatFileCallback* Callback, char& SplitAt) {
  ANSIX12v5010FileInfo Info = GetFileInfo(Lines);
  // Without an ISA header nothing is known about the separators, so nothing is touched.
  if (!Info.Valid) return false;
  ReplaceUnprintableChars(Lines, Info.Delimiter, '*', "delimiter", Callback);
  // A line-break terminator is already where it belongs: between the lines.
  if (Info.Terminator != kX12LineBreakTerminator)
    ReplaceUnprintableChars(Lines, Info.Terminator, '~', "terminator", Callback);
  // Control-character component separators become '>', not the ':' that Construct sets as the file
  // default.
  ReplaceUnprintableChars(Lines, Info.ComponentSeparator, '>', "component separator", Callback);
  ReplaceUnprintableChars(Lines, Info.RepetitionSeparator, '^', "repetition separator", Callback);
  // The header is read again because the replacements may have changed its separator characters,
  // and SplitAt must be the terminator as it now stands.
  Info = GetFileInfo(Lines);
  // Only text that is still a single line is reported for splitting; text that already has line
  // breaks is kept as it is.
  if (!(Info.Valid && Lines.OneLine())) return false;
  SplitAt = Info.Terminator;
  // When true, SplitAt holds the cleaned terminator and the caller cuts the text after each one.
  return true;
}

void TANSIX12v5010File::CleanAndPrepData(TFlatFileLines& Lines, IVEXAFlatFileCallback* Callback) {
  char SplitAt = 0;
  // The split is done at once on these lines, whereas BeforeParse leaves it to the parse.
  if (CleanData(Lines, Callback, SplitAt)) Lines.SplitAfter(SplitAt);
}

void TANSIX12v5010File::CleanAndPrepData(Classes::TStringList& Lines, IVEXAFlatFileCallback* Callback) {
  TFlatFileLines L;
  // Works on a TFlatFileLines copy and then writes the cleaned and split lines back into the
  // string list.
  L.SetLines(Lines);
  CleanAndPrepData(L, Callback);
  L.AssignTo(Lines);
}

void TANSIX12v5010File::BeforeParse(TFlatFileLines& Lines, IVEXAFlatFileCallback* Callback) {
  char SplitAt = 0;
  ANSIX12v5010FileInfo Info;
  if (CleanData(Lines, Callback, SplitAt)) {
    // The parse cuts the line into segments while it reads; the header is read from the first
    // segment as it will be cut.
    SplitLinesAfter(SplitAt);
    bool MoreLines = false;
    const std::string_view Line = Lines.FirstLine(MoreLines);
    const size_t Cut = Line.find(SplitAt);
    // More is true when text follows the first terminator; Cut + 1 keeps the terminator in the
    // line, which makes a full ISA header end in its terminator as a split line would.
    const bool More = Cut != std::string_view::npos && Cut + 1 < Line.size();
    Info = InfoFromFirstLine(Cut == std::string_view::npos ? Line : Line.substr(0, Cut + 1), More);
  } else {
    // Multi-line text, and text without a valid header, are read as they are.
    Info = GetFileInfo(Lines);
  }
  // Without a valid ISA header the file keeps its current separators.
  if (!Info.Valid) return;
  // Segments that end at a line break carry no terminator in their text: every element, the last
  // one too, is read whole.
  FTerminator = Info.Terminator == kX12LineBreakTerminator ? 0 : Info.Terminator;
  FDelimiter = Info.Delimiter;
  // The setters are only called when the separator actually changes.
  if (ComponentSeparator() != Info.ComponentSeparator) SetComponentSeparator(Info.ComponentSeparator);
  if (RepetitionSeparator() != Info.RepetitionSeparator) SetRepetitionSeparator(Info.RepetitionSeparator);
}

// ---- Records -----------------------------------------------------------------------------------------

void TANSIX12v5010Record::ConstructWithID(bool FromData) {
  // The address of this static serves as the tag passed to CheckOwnerKind, identifying the X12
  // 5010 file kind.
  static const char kKind = 0;
  // A record made with no owner, or with an owner of another kind, throws instead of being built.
  if (Owner == nullptr || !Owner->CheckOwnerKind<TANSIX12v5010File>(&kKind))
    throw SysUtils::EInvalidCast("Invalid class typecast");
  TVEXAFlatFileRecordWithID::ConstructWithID(FromData);
}

namespace {

// ISA fields are fixed width, so minimum and maximum length are equal for every element.
constexpr TClaimFieldDef kISAFields[] = {
    X12Fld(2, "Authorization Information Qualifier", 2, 2),
    X12Fld(3, "Authorization Information", 10, 10),
    X12Fld(4, "Security Information Qualifier", 2, 2),
    X12Fld(5, "Security Information", 10, 10),
    X12Fld(6, "Interchange ID Qualifier 1", 2, 2),
    X12Fld(7, "Interchange Sender ID", 15, 15),
    X12Fld(8, "Interchange ID Qualifier 2", 2, 2),
    X12Fld(9, "Interchange Receiver ID", 15, 15),
    X12DateShort(10, "Interchange Date", 6, 6),
    X12Time(11, "Interchange Time", 4, 4),
    X12Fld(12, "Repetition Separator", 1, 1),
    X12Fld(13, "Interchange Control Version Number", 5, 5),
    X12Fld(14, "Interchange Control Number", 9, 9),
    X12Fld(15, "Acknowledgment Requested", 1, 1),
    X12Fld(16, "Test Indicator", 1, 1),
    X12Fld(17, "Component Element Separator", 1, 1),
};

constexpr TClaimFieldDef kIEAFields[] = {
    X12Fld(2, "Number of Included Functional Groups", 1, 5),
    X12Fld(3, "Interchange Control Number", 9, 9),
};

constexpr TClaimFieldDef kGSFields[] = {
    X12Fld(2, "Functional Identifier Code", 2, 2),
    X12Fld(3, "Application Sender's Code", 2, 15),
    X12Fld(4, "Application Receiver's Code", 2, 15),
    X12DateLong(5, "Date", 8, 8),
    X12Time(6, "Time", 4, 8),
    X12Fld(7, "Group Control Number", 1, 9),
    X12Fld(8, "Responsible Agency Code", 1, 2),
    X12Fld(9, "Version / Release / Industry Identifier Code", 1, 12),
};

constexpr TClaimFieldDef kGEFields[] = {
    X12Fld(2, "Number of Transaction Sets Included", 1, 6),
    X12Fld(3, "Group Control Number", 1, 9),
};

constexpr TClaimFieldDef kSTFields[] = {
    X12Fld(2, "Transaction Set Identifier Code", 3, 3),
    X12Fld(3, "Transaction Set Control Number", 4, 9),
    X12Fld(4, "Implementation Convention Reference", 1, 35),
};

constexpr TClaimFieldDef kSEFields[] = {
    X12Fld(2, "Number of Included Segments", 1, 10),
    X12Fld(3, "Transaction Set Control Number", 4, 9),
};

// GS08 as generated: a fixed text, not the file's industry identifier.
constexpr const char* kGS08Default = "004010X092A1";

}  // namespace

void TX12v5010ISA::DefineFields() { DefineFieldTable(kISAFields); }

void TX12v5010ISA::SetDefaultValues() {
  TANSIX12v5010Record::SetDefaultValues();
  TANSIX12v5010File* F = TypedOwner();
  // The header's component separator is taken from the file, so the ISA written out matches the
  // separator the file uses.
  ComponentElementSeparator()->SetAsString(std::string(1, F->ComponentSeparator()));
  InterchangeControlVersionNumber()->SetAsString(F->Versions().InterchangeControl);
  // Ten spaces fill the fixed-width authorization and security information when nothing else is
  // given.
  AuthorizationInformation()->SetAsString(std::string(10, ' '));
  SecurityInformation()->SetAsString(std::string(10, ' '));
}

void TX12v5010IEA::DefineFields() { DefineFieldTable(kIEAFields); }

void TX12v5010GS::DefineFields() { DefineFieldTable(kGSFields); }

void TX12v5010GS::SetDefaultValues() {
  TANSIX12v5010Record::SetDefaultValues();
  // GS08 is always set to the constant kGS08Default, whatever the file's own industry identifier
  // version is.
  VersionReleaseIndustryIdentifierCode()->SetAsString(kGS08Default);
}

void TX12v5010GE::DefineFields() { DefineFieldTable(kGEFields); }
void TX12v5010ST::DefineFields() { DefineFieldTable(kSTFields); }
void TX12v5010SE::DefineFields() { DefineFieldTable(kSEFields); }

void AddEnvelopeClasses(TANSIX12RecordClassList& List) {
  // These six envelope classes come first in the list X12v5010SegmentClasses builds, which then
  // sorts it.
  List.push_back(TX12v5010ISA::Class());
  List.push_back(TX12v5010IEA::Class());
  List.push_back(TX12v5010GS::Class());
  List.push_back(TX12v5010GE::Class());
  List.push_back(TX12v5010ST::Class());
  List.push_back(TX12v5010SE::Class());
}

// ---- Parse helper and pretty formatter -------------------------------------------------------------

void TANSIX12v5010ParseHelper::AdvanceToNextSTOrEnd(bool IncRecordFirst) {
  // Optionally steps past the current record first; then, unless the current record is already an
  // ST or SE, moves ahead until it reaches one.
  if (IncRecordFirst) NextRec();
  const TANSIX12v5010RecordClass STOrSE[] = {TX12v5010ST::Class(), TX12v5010SE::Class()};
  if (!IsCurrRecordType(STOrSE)) NextUntil(STOrSE, true);
}

bool TANSIX12v5010ParseHelper::AtStartOfBlock() const {
  // Eof is checked first so that the record type is only asked for while there is a current
  // record.
  return !Eof() && IsCurrRecordType(TX12v5010ISA::Class());
}

const TANSIX12v5010FilePrettyFormatter* TANSIX12v5010FilePrettyFormatter::Class() {
  // A single shared instance, created on the first call; PrettyFormatterClass returns its address.
  static const TANSIX12v5010FilePrettyFormatter Instance;
  return &Instance;
}

void TANSIX12v5010FilePrettyFormatter::DoFormat(const TFlatFileLines& Input, TFlatFileLines& Output) const {
  Output.Assign(Input);
  // Formatting copies the input and cleans and splits the copy without a callback, so no messages
  // are logged.
  TANSIX12v5010File::CleanAndPrepData(Output, nullptr);
}

}  // namespace ANSI::X12::v5010::Include::Shared
