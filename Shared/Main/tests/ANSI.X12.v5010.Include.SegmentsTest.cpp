/*
 * Checks the 5010 X12 segment classes against a catalogue. Every summary segment needs a
 * registered class with the expected element count, composite sizes, and monetary, date and
 * valid-character rules. Each listed element needs its name and length limits. A fixture makes
 * records in a file that registers every segment class, through a record-ID generator helper.
 * Further tests cover field numbering against position, component and repetition separators, value
 * cleaning and length errors, date formats fixed when a segment is made, and grouped accessors for
 * adjustment triplets and remark codes.
 */
#include "Shared/Main/ANSI.X12.v5010.Include.Segments.h"

#include "VEXAShared/RTL/SysUtils.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

using namespace ANSI::X12::v5010::Include::Segments;
using namespace ANSI::X12::v5010::Include::Shared;
using namespace VEXA::FlatFile;

namespace {

// One summary row. Elements counts the fields after the record ID. Every list names elements in
// RefName's form, such as "CLM05" or "HI01-5".
struct TSummaryRow {
  const char* Segment;
  // Expected to equal FieldCount() minus one, because field 0 is the record ID.
  int Elements;
  // Pairs of composite element name and component count. Any element not named here must have no
  // sub fields.
  std::vector<std::pair<std::string, int>> Composites;
  // Elements whose field class must be exactly TANSIX12v5010MonetaryAmountField. CheckRules
  // compares both ways, so no other field may have that class.
  std::vector<std::string> Monetary;
  // Elements that must carry a non-empty ClaimFieldFormat. Every other element must have an empty
  // one.
  std::vector<std::string> Dates;
  // Elements that must have a non-empty valid-character set. Every other element must have none.
  std::vector<std::string> ValidChars;
};

// One listed element or component, matched by its name and length limits.
struct TElementRow {
  // The segment name followed by a two-digit element number, with an optional component after "-".
  // ParseRef relies on this form.
  const char* Element;  // "NM103" or "SV101-2"
  const char* Description;
  // Compared with StartPos, so StartPos of these fields holds the minimum length; rows with 0
  // expect 0 there.
  int Min;
  // Compared with EndPos, which holds the maximum length; "NM110" expects 0 for both limits.
  int Max;
};

// The catalogue summary: segment, element count, composites (element, components), monetary,
// date/time and valid-character elements. "HI01-5" names component 5 of HI01.
const std::vector<TSummaryRow> kSummary = {
    {"AAA", 4, {}, {}, {}, {}},
    {"AK1", 2, {}, {}, {}, {}},
    {"AK2", 2, {}, {}, {}, {}},
    {"AK3", 4, {}, {}, {}, {}},
    {"AK4", 4, {{"AK401", 2}}, {}, {}, {}},
    {"AK5", 6, {}, {}, {}, {}},
    {"AK9", 9, {}, {}, {}, {}},
    {"AMT", 3, {}, {}, {}, {}},
    {"BHT", 6, {}, {}, {"BHT04", "BHT05"}, {}},
    {"BPR", 21, {}, {}, {"BPR16"}, {}},
    {"CAS", 19, {}, {}, {}, {}},
    {"CLM", 19, {{"CLM05", 3}, {"CLM11", 5}}, {"CLM02"}, {}, {}},
    {"CLP", 14, {}, {}, {}, {}},
    {"CN1", 6, {}, {"CN102"}, {}, {}},
    {"CR1", 9, {}, {}, {}, {}},
    {"CR2", 12, {}, {}, {}, {}},
    {"CRC", 7, {}, {}, {}, {}},
    {"CTP", 11, {}, {"CTP03", "CTP04", "CTP08"}, {}, {}},
    {"CTX", 6, {{"CTX01", 2}, {"CTX05", 2}, {"CTX06", 2}}, {}, {}, {}},
    {"CUR", 21, {}, {}, {"CUR08", "CUR09", "CUR11", "CUR12", "CUR14", "CUR15", "CUR17", "CUR18", "CUR20", "CUR21"}, {}},
    {"DMG", 11, {}, {}, {"DMG02"}, {}},
    {"DN1", 4, {}, {}, {}, {}},
    {"DN2", 5, {}, {}, {"DN205"}, {}},
    {"DTM", 6, {}, {}, {"DTM02", "DTM03"}, {}},
    {"DTP", 3, {}, {}, {"DTP03"}, {}},
    {"EB", 17, {{"EB03", 10}, {"EB17", 8}}, {}, {}, {}},
    {"EQ", 5, {{"EQ02", 7}}, {}, {}, {}},
    {"GE", 2, {}, {}, {}, {}},
    {"GS", 8, {}, {}, {"GS04", "GS05"}, {}},
    {"HI", 12, {{"HI01", 9}, {"HI02", 9}, {"HI03", 9}, {"HI04", 9}, {"HI05", 9}, {"HI06", 9}, {"HI07", 9}, {"HI08", 9}, {"HI09", 9}, {"HI10", 9}, {"HI11", 9}, {"HI12", 9}}, {"HI01-5", "HI02-5", "HI03-5", "HI04-5", "HI05-5", "HI06-5", "HI07-5", "HI08-5", "HI09-5", "HI10-5", "HI11-5", "HI12-5"}, {"HI01-4", "HI02-4", "HI03-4", "HI04-4", "HI05-4", "HI06-4", "HI07-4", "HI08-4", "HI09-4", "HI10-4", "HI11-4", "HI12-4"}, {}},
    {"HL", 4, {}, {}, {}, {}},
    {"HSD", 8, {}, {}, {}, {}},
    {"IEA", 2, {}, {}, {}, {}},
    {"III", 9, {}, {}, {}, {}},
    {"IK3", 4, {}, {}, {}, {}},
    {"IK4", 4, {{"IK401", 2}}, {}, {}, {}},
    {"IK5", 3, {}, {}, {}, {}},
    {"INS", 17, {}, {}, {"INS12"}, {}},
    {"ISA", 16, {}, {}, {"ISA09", "ISA10"}, {}},
    {"LE", 1, {}, {}, {}, {}},
    {"LIN", 31, {}, {}, {}, {}},
    {"LQ", 2, {}, {}, {}, {}},
    {"LS", 1, {}, {}, {}, {}},
    {"LX", 1, {}, {}, {}, {}},
    {"MEA", 12, {}, {}, {}, {}},
    {"MIA", 24, {}, {}, {}, {}},
    {"MOA", 9, {}, {}, {}, {}},
    {"MPI", 7, {}, {}, {}, {}},
    {"MSG", 1, {}, {}, {}, {}},
    {"N1", 5, {}, {}, {}, {}},
    {"N2", 2, {}, {}, {}, {}},
    {"N3", 2, {}, {}, {}, {"N301", "N302"}},
    {"N4", 7, {}, {}, {}, {"N401"}},
    {"NM1", 12, {}, {}, {}, {"NM103", "NM104", "NM105", "NM106", "NM107", "NM109"}},
    {"NTE", 2, {}, {}, {}, {}},
    {"OI", 6, {}, {}, {}, {}},
    {"PAT", 8, {}, {}, {"PAT06"}, {}},
    {"PER", 9, {}, {}, {}, {}},
    {"PLB", 14, {{"PLB03", 2}, {"PLB05", 2}, {"PLB07", 2}, {"PLB09", 2}, {"PLB11", 2}, {"PLB13", 2}}, {}, {}, {}},
    {"PRV", 7, {{"PRV05", 3}}, {}, {}, {}},
    {"PS1", 3, {}, {"PS102"}, {}, {}},
    {"PWK", 9, {}, {}, {}, {}},
    {"QTY", 4, {}, {}, {}, {}},
    {"RDM", 4, {}, {}, {}, {}},
    {"REF", 10, {}, {}, {}, {}},
    {"SBR", 9, {}, {}, {}, {"SBR04"}},
    {"SE", 2, {}, {}, {}, {}},
    {"ST", 3, {}, {}, {}, {}},
    {"STC", 12, {{"STC01", 4}, {"STC10", 4}, {"STC11", 4}}, {}, {"STC02", "STC06", "STC08"}, {}},
    {"SV1", 21, {{"SV101", 8}, {"SV107", 4}}, {"SV102", "SV108", "SV119"}, {}, {}},
    {"SV3", 10, {{"SV301", 7}, {"SV304", 5}}, {"SV302"}, {}, {}},
    {"SV6", 7, {{"SV601", 7}, {"SV605", 4}}, {"SV604"}, {}, {}},
    {"SVC", 7, {{"SVC01", 8}, {"SVC06", 8}}, {}, {}, {}},
    {"SVD", 6, {{"SVD03", 7}}, {"SVD02"}, {}, {}},
    {"TA1", 5, {}, {}, {"TA102", "TA103"}, {}},
    {"TOO", 3, {{"TOO03", 5}}, {}, {}, {}},
    {"TRN", 4, {}, {}, {}, {}},
    {"TS2", 19, {}, {}, {}, {}},
    {"TS3", 24, {}, {}, {"TS303"}, {}},
};

// Elements listed in full: element (or component), description, minimum, maximum.
const std::vector<TElementRow> kListed = {
    {"NM101", "Entity Identifier Code", 2, 2},
    {"NM102", "Entity Type Qualifier", 1, 1},
    {"NM103", "Name Last or Organization Name", 1, 60},
    {"NM104", "Name First", 1, 35},
    {"NM105", "Name Middle", 1, 25},
    {"NM106", "Name Prefix", 1, 10},
    {"NM107", "Name Suffix", 1, 10},
    {"NM108", "Identification Code Qualifier", 1, 2},
    {"NM109", "Identification Code", 2, 20},
    {"NM110", "Entity Relationship Code", 0, 0},
    {"NM111", "Entity Identifier Code", 2, 3},
    {"NM112", "Name Last or Organization Name 1", 1, 60},
    {"CLM01", "Claim Submitter's Identifier", 1, 38},
    {"CLM02", "Monetary Amount", 1, 15},
    {"CLM03", "Claim Filing Indicator Code", 1, 2},
    {"CLM04", "Non-Institutional Claim Type Code", 0, 0},
    {"CLM05", "Health Care Service Location Information", 0, 0},
    {"CLM05-1", "Facility Code Value", 1, 2},
    {"CLM05-2", "Facility Code Qualifier", 1, 2},
    {"CLM05-3", "Claim Frequency Type Code", 1, 1},
    {"CLM06", "Yes/No Condition or Response Code 1", 1, 1},
    {"CLM07", "Provider Accept Assignment Code", 1, 1},
    {"CLM08", "Yes/No Condition or Response Code 2", 1, 1},
    {"CLM09", "Release of Information Code", 1, 1},
    {"CLM10", "Patient Signature Source Code", 1, 1},
    {"CLM11", "Related Causes Information", 1, 1},
    {"CLM11-1", "Related-Causes Code 1", 2, 3},
    {"CLM11-2", "Related-Causes Code 2", 2, 3},
    {"CLM11-3", "Related-Causes Code 3", 2, 3},
    {"CLM11-4", "State or Province Code", 2, 2},
    {"CLM11-5", "Country Code", 2, 3},
    {"CLM12", "Special Program Code", 1, 1},
    {"CLM13", "Homebound Indicator", 1, 1},
    {"CLM14", "Level of Service Code", 1, 1},
    {"CLM15", "Yes/No Condition or Response Code 3", 1, 1},
    {"CLM16", "Provider Agreement Code", 1, 1},
    {"CLM17", "Claim Status Code", 1, 2},
    {"CLM18", "Yes/No Condition or Response Code 4", 1, 1},
    {"CLM19", "Delay Reason Code", 1, 2},
    {"SV101", "Composite Medical Procedure Identifier", 0, 0},
    {"SV101-1", "Product/Service ID Qualifier", 2, 2},
    {"SV101-2", "Product/Service ID", 1, 48},
    {"SV101-3", "Procedure Modifier 1", 2, 2},
    {"SV101-4", "Procedure Modifier 2", 2, 2},
    {"SV101-5", "Procedure Modifier 3", 2, 2},
    {"SV101-6", "Procedure Modifier 4", 2, 2},
    {"SV101-7", "Description", 1, 80},
    {"SV101-8", "Product/Service ID 1", 1, 48},
    {"SV102", "Monetary Amount 1", 1, 18},
    {"SV103", "Unit or Basis for Measurement Code", 2, 2},
    {"SV104", "Quantity", 1, 15},
    {"SV105", "Facility Code Value", 1, 2},
    {"SV106", "Service Type Code", 1, 2},
    {"SV107", "Composite Diagnosis Code Pointer", 0, 0},
    {"SV107-1", "Diagnosis Code Pointer 1", 1, 2},
    {"SV107-2", "Diagnosis Code Pointer 2", 1, 2},
    {"SV107-3", "Diagnosis Code Pointer 3", 1, 2},
    {"SV107-4", "Diagnosis Code Pointer 4", 1, 2},
    {"SV108", "Monetary Amount 2", 1, 18},
    {"SV109", "Yes/No Condition or Response Code 1", 1, 1},
    {"SV110", "Multiple Procedure Code", 1, 2},
    {"SV111", "Yes/No Condition or Response Code 2", 1, 1},
    {"SV112", "Yes/No Condition or Response Code 3", 1, 1},
    {"SV113", "Review Code", 1, 2},
    {"SV114", "National or Local Assigned Review Value", 1, 2},
    {"SV115", "Copay Status Code", 1, 1},
    {"SV116", "Health Care Professional Shortage Area Code", 1, 1},
    {"SV117", "Reference Number", 1, 30},
    {"SV118", "Postal Code", 3, 15},
    {"SV119", "Monetary Amount 3", 1, 18},
    {"SV120", "Level of Care Code", 1, 1},
    {"SV121", "Provider Agreement Code", 1, 1},
    {"HI01", "Health Care Code Information 1", 0, 0},
    {"HI01-1", "Code List Qualifier Code", 1, 3},
    {"HI01-2", "Industry Code", 1, 30},
    {"HI01-3", "Date Time Period Format Qualifier", 2, 3},
    {"HI01-4", "Date Time Period", 1, 35},
    {"HI01-5", "Monetary Amount", 1, 18},
    {"HI01-6", "Quantity", 1, 15},
    {"HI01-7", "Version Identifier", 1, 30},
    {"HI01-8", "Industry Code 1", 1, 30},
    {"HI01-9", "Yes/No Condition or response Code", 1, 1},
    {"EB01", "Eligibility or Benefit Information", 1, 2},
    {"EB02", "Coverage Level Code", 1, 3},
    {"EB03", "Service Type Code", 0, 0},
    {"EB03-1", "Value 1", 1, 2},
    {"EB03-2", "Value 2", 1, 2},
    {"EB03-3", "Value 3", 1, 2},
    {"EB03-4", "Value 4", 1, 2},
    {"EB03-5", "Value 5", 1, 2},
    {"EB03-6", "Value 6", 1, 2},
    {"EB03-7", "Value 7", 1, 2},
    {"EB03-8", "Value 8", 1, 2},
    {"EB03-9", "Value 9", 1, 2},
    {"EB03-10", "Value 10", 1, 2},
    {"EB04", "Insurance Type Code", 1, 3},
    {"EB05", "Plan Coverage Description", 1, 50},
    {"EB06", "Time Period Qualifier", 1, 2},
    {"EB07", "Monetary Amount", 1, 18},
    {"EB08", "Percent", 1, 10},
    {"EB09", "Quantity Qualifier", 1, 2},
    {"EB10", "Quantity", 1, 15},
    {"EB11", "Response Code", 1, 1},
    {"EB12", "Response Code 2", 1, 1},
    {"CAS01", "Claim Adjustment Group Code", 1, 2},
    {"CAS02", "Claim Adjustment Reason Code 1", 1, 5},
    {"CAS03", "Monetary Amount 1", 1, 18},
    {"CAS04", "Quantity 1", 1, 15},
    {"CAS05", "Claim Adjustment Reason Code 2", 1, 5},
    {"CAS06", "Monetary Amount 2", 1, 18},
    {"CAS07", "Quantity 2", 1, 15},
    {"CAS08", "Claim Adjustment Reason Code 3", 1, 5},
    {"CAS09", "Monetary Amount 3", 1, 18},
    {"CAS10", "Quantity 3", 1, 15},
    {"CAS11", "Claim Adjustment Reason Code 4", 1, 5},
    {"CAS12", "Monetary Amount 4", 1, 18},
    {"CAS13", "Quantity 4", 1, 15},
    {"CAS14", "Claim Adjustment Reason Code 5", 1, 5},
    {"CAS15", "Monetary Amount 5", 1, 18},
    {"CAS16", "Quantity 5", 1, 15},
    {"CAS17", "Claim Adjustment Reason Code 6", 1, 5},
    {"CAS18", "Monetary Amount 6", 1, 18},
    {"CAS19", "Quantity 6", 1, 15},
    {"SVC01", "Composite Medical Procedure Identifier 1", 0, 0},
    {"SVC01-1", "Product/Service ID Qualifier", 2, 2},
    {"SVC01-2", "Adjudicated Procedure Code", 1, 48},
    {"SVC01-3", "Procedure Modifier 1", 2, 2},
    {"SVC01-4", "Procedure Modifier 2", 2, 2},
    {"SVC01-5", "Procedure Modifier 3", 2, 2},
    {"SVC01-6", "Procedure Modifier 4", 2, 2},
    {"SVC01-7", "Description", 1, 80},
    {"SVC01-8", "Product/Service ID", 1, 48},
    {"SVC02", "Monetary Amount 1", 1, 18},
    {"SVC03", "Monetary Amount 2", 1, 18},
    {"SVC04", "NUBC Revenue Code", 1, 48},
    {"SVC05", "Quantity 1", 1, 15},
    {"SVC06", "Composite Medical Procedure Identifier 2", 0, 0},
    {"SVC06-1", "Product/Service ID Qualifier", 2, 2},
    {"SVC06-2", "Adjudicated Procedure Code", 1, 48},
    {"SVC06-3", "Procedure Modifier 1", 2, 2},
    {"SVC06-4", "Procedure Modifier 2", 2, 2},
    {"SVC06-5", "Procedure Modifier 3", 2, 2},
    {"SVC06-6", "Procedure Modifier 4", 2, 2},
    {"SVC06-7", "Description", 1, 80},
    {"SVC06-8", "Product/Service ID", 1, 48},
    {"SVC07", "Quantity 2", 1, 15},
    {"BHT01", "Hierarchial Structure Code", 4, 4},
    {"BHT02", "Transaction Set Purpose Code", 2, 2},
    {"BHT03", "Reference Number", 1, 50},
    {"BHT04", "Date", 8, 8},
    {"BHT05", "Time", 4, 8},
    {"BHT06", "Transaction Type Code", 2, 2},
    {"HL01", "Hierarchial ID Number", 1, 12},
    {"HL02", "Hierarchial Parent ID Number", 1, 12},
    {"HL03", "Hierarchial Level Code", 1, 2},
    {"HL04", "Hierarchial Child Code", 1, 1},
    {"TRN01", "Trace Type Code", 1, 2},
    {"TRN02", "Reference ID", 1, 50},
    {"TRN03", "Originating Company ID", 1, 10},
    {"TRN04", "Reference ID 2", 1, 50},
    {"REF01", "Reference Identification Qualifier", 2, 2},
    {"REF02", "Reference Identification", 1, 50},
    {"REF03", "Description", 1, 80},
    {"REF04", "Reference Identifier", 0, 0},
    {"REF05", "Reference Identifier Qualifier", 2, 3},
    {"REF06", "Other Payor Primary Indentifier", 1, 50},
    {"REF07", "Reference Identification Qualifier 1", 2, 3},
    {"REF08", "Reference Identification 1", 1, 50},
    {"REF09", "Reference Identification Qualifier 2", 2, 3},
    {"REF10", "Reference Identification 2", 1, 50},
    {"N301", "Address Information 1", 1, 55},
    {"N302", "Address Information 2", 1, 55},
    {"N401", "City Name", 2, 30},
    {"N402", "State or Province Code", 2, 2},
    {"N403", "Postal Code", 3, 11},
    {"N404", "Country Code", 2, 3},
    {"N405", "Location Qualifier", 0, 0},
    {"N406", "Location Identifier", 0, 0},
    {"N407", "Country Subdivision Code", 1, 3},
    {"PER01", "Contact Function Code", 2, 2},
    {"PER02", "Name", 1, 60},
    {"PER03", "Communication Number Qualifier 1", 2, 2},
    {"PER04", "Communication Number 1", 1, 256},
    {"PER05", "Communication Number Qualifier 2", 2, 2},
    {"PER06", "Communication Number 2", 1, 256},
    {"PER07", "Communication Number Qualifier 3", 2, 2},
    {"PER08", "Communication Number 3", 1, 256},
    {"PER09", "Contact Inquiry Reference", 1, 20},
    {"PRV01", "Provider Code", 1, 3},
    {"PRV02", "Reference Identification Qualifier", 2, 3},
    {"PRV03", "Reference Identification", 1, 50},
    {"PRV04", "State or Province Code", 2, 2},
    {"PRV05", "Provider Specialty Information", 0, 0},
    {"PRV05-1", "Provider Specialty Code", 1, 3},
    {"PRV05-2", "Agency Qualifier Code", 2, 2},
    {"PRV05-3", "Yes/No Condition or Response Code", 1, 1},
    {"PRV06", "Provider Organization Code", 3, 3},
    {"PRV07", "Communication Number Qualifier 3", 0, 0},
    {"DMG01", "Date Time Period Format Qualifier", 2, 3},
    {"DMG02", "Date Time Period", 1, 35},
    {"DMG03", "Gender Code", 1, 1},
    {"DMG04", "Marital Status Code", 1, 1},
    {"DMG05", "Race or Ethnicity Code", 1, 1},
    {"DMG06", "Citizenship Status Code", 1, 2},
    {"DMG07", "Country Code", 2, 3},
    {"DMG08", "Basis of Verification Code", 1, 2},
    {"DMG09", "Quantity", 1, 15},
    {"DMG10", "Code List Qualifier Code", 1, 3},
    {"DMG11", "Industry Code", 1, 30},
    {"INS01", "Response Code", 1, 1},
    {"INS02", "Individual Relationship Code", 1, 2},
    {"INS03", "Maintenance Type Code", 0, 0},
    {"INS04", "Maintenance Reason Code", 0, 0},
    {"INS05", "Benefit Status Code", 0, 0},
    {"INS06", "Medicare Plan Code", 0, 0},
    {"INS07", "Consolidated Omnibus Budget Reconciliation", 0, 0},
    {"INS08", "Employment Status Code", 0, 0},
    {"INS09", "Student Status Code", 0, 0},
    {"INS10", "Yes/No Condition or Response Code", 0, 0},
    {"INS11", "Date Time Period Format Qualifier", 0, 0},
    {"INS12", "Date Time Period", 0, 0},
    {"INS13", "Confidentiality Code", 0, 0},
    {"INS14", "City Name", 0, 0},
    {"INS15", "State or Province Code", 0, 0},
    {"INS16", "Country Code", 0, 0},
    {"INS17", "Number", 1, 9},
    {"DTP01", "Date/Time Qualifier", 3, 3},
    {"DTP02", "Date Time Period Format Qualifier", 2, 3},
    {"DTP03", "Date Time Period", 1, 35},
    {"EQ01", "Service Type Code", 1, 2},
    {"EQ02", "COMPOSITE MEDICAL PROCEDURE IDENTIFIER", 1, 1},
    {"EQ02-1", "Product/Service ID Qualifier", 1, 2},
    {"EQ02-2", "Product/Service ID", 1, 48},
    {"EQ02-3", "Procedure Modifier", 1, 2},
    {"EQ02-4", "Procedure Modifier 2", 1, 2},
    {"EQ02-5", "Procedure Modifier 3", 1, 2},
    {"EQ02-6", "Procedure Modifier 4", 1, 2},
    {"EQ02-7", "Description", 1, 80},
    {"EQ03", "Coverage Level Code", 1, 3},
    {"EQ04", "Insurance Type Code", 1, 3},
    {"EQ05", "Diagnosis Code Pointer", 1, 2},
    {"AMT01", "Amount Qualifier Code", 1, 3},
    {"AMT02", "Monetary Amount", 1, 18},
    {"AMT03", "Credit/Debit Flag Code", 1, 1},
    {"III01", "Code List Qualifier Code", 1, 3},
    {"III02", "Industry Code", 1, 30},
    {"III03", "Code Category", 0, 0},
    {"III04", "Free-Form Message Text", 0, 0},
    {"III05", "Quantity", 0, 0},
    {"III06", "Composite Unit Of Measure", 0, 0},
    {"III07", "Surface/Layer/Position Code", 0, 0},
    {"III08", "Surface/Layer/Position Code 1", 0, 0},
    {"III09", "Surface/Layer/Position Code 2", 0, 0},
    {"AAA01", "Yes/No Condition or Response Code", 1, 1},
    {"AAA02", "Agency Qualifier Code", 0, 0},
    {"AAA03", "Reject Reason Code", 2, 2},
    {"AAA04", "Follow-up Action Code", 1, 1},
    {"HSD01", "Quantity Qualifier", 1, 2},
    {"HSD02", "Quantity", 1, 15},
    {"HSD03", "Unit or Basis for Measurement Code", 1, 2},
    {"HSD04", "Sample Selection Modulus", 1, 6},
    {"HSD05", "Time Period Qualifier", 1, 2},
    {"HSD06", "Number of Periods", 1, 3},
    {"HSD07", "Ship/Delivery or Calendar Pattern Code", 1, 2},
    {"HSD08", "Ship/Delivery Pattern Time Code", 1, 1},
    {"MSG01", "Free-Form Message Text", 1, 264},
    {"LS01", "Loop Identifier Code", 1, 4},
    {"LE01", "Loop Identifier Code", 1, 4},
    {"TA101", "Interchange Control Number", 9, 9},
    {"TA102", "Interchange Date", 6, 6},
    {"TA103", "Interchange Time", 4, 4},
    {"TA104", "Interchange Acknowledgment Code", 1, 1},
    {"TA105", "Interchange Note Code", 3, 3},
    {"AK101", "Functional Identifier Code", 2, 2},
    {"AK102", "Group Control Number", 1, 9},
    {"AK201", "Transaction Set Identifier Code", 3, 3},
    {"AK202", "Transaction Set Control Number", 4, 9},
    {"AK301", "Segment ID Code", 2, 3},
    {"AK302", "Segment Position in Transaction Set", 1, 6},
    {"AK303", "Loop Identifier Code", 1, 6},
    {"AK304", "Segment Syntax Error Code", 1, 3},
    {"AK401", "Position In Segment", 0, 0},
    {"AK401-1", "Element Position in Segment", 1, 2},
    {"AK401-2", "Component Data Element Position in Composite", 1, 2},
    {"AK402", "Data Element Reference Number", 1, 4},
    {"AK403", "Data Element Syntax Error Code", 1, 3},
    {"AK404", "Copy of Bad Data Element", 1, 99},
    {"AK501", "Transaction Set Acknowledgment Code", 1, 1},
    {"AK502", "Transaction Set Syntax Error Code 1", 1, 3},
    {"AK503", "Transaction Set Syntax Error Code 2", 1, 3},
    {"AK504", "Transaction Set Syntax Error Code 3", 1, 3},
    {"AK505", "Transaction Set Syntax Error Code 4", 1, 3},
    {"AK506", "Transaction Set Syntax Error Code 5", 1, 3},
    {"AK901", "Functional Group Acknowledge Code", 1, 1},
    {"AK902", "Number of Transaction Sets Included", 1, 6},
    {"AK903", "Number of Received Transaction Sets", 1, 6},
    {"AK904", "Number of Accepted Transaction Sets", 1, 6},
    {"AK905", "Functional Group Syntax Error Code 1", 1, 3},
    {"AK906", "Functional Group Syntax Error Code 2", 1, 3},
    {"AK907", "Functional Group Syntax Error Code 3", 1, 3},
    {"AK908", "Functional Group Syntax Error Code 4", 1, 3},
    {"AK909", "Functional Group Syntax Error Code 5", 1, 3},
    {"IK301", "Segment ID Code", 0, 3},
    {"IK302", "Segment Position in Transaction Set", 0, 6},
    {"IK303", "Loop Identifier Code", 0, 4},
    {"IK304", "Implementation Segment Syntax Error Code", 1, 2},
    {"IK401", "Position In Segment", 0, 0},
    {"IK401-1", "Element Position in Segment", 1, 3},
    {"IK401-2", "Component Data Element Position in Composite", 1, 3},
    {"IK402", "Repeating Data Element Position", 0, 6},
    {"IK403", "Implementation Data Element Syntax Error Code", 1, 3},
    {"IK404", "Copy of Bad Data Element", 0, 20},
    {"IK501", "Transaction Set Acknowledgement Code", 1, 1},
    {"IK502", "Implementation Transaction Set Syntax Error Code", 0, 2},
    {"IK503", "Implementation Transaction Set Syntax Error Code 2", 0, 2},
    {"CTX01", "Context Info", 0, 0},
    {"CTX01-1", "Context Name", 0, 20},
    {"CTX01-2", "Context Reference", 0, 5},
    {"CTX02", "Segment ID Code", 0, 3},
    {"CTX03", "Segment Position in Transaction Set", 0, 6},
    {"CTX04", "Loop Identifier Code", 0, 4},
    {"CTX05", "Position In Segment", 0, 0},
    {"CTX05-1", "Element Position in Segment", 1, 3},
    {"CTX05-2", "Component Data Element Position in Composite", 1, 3},
    {"CTX06", "Reference In Segment", 0, 0},
    {"CTX06-1", "Data Element Reference Number 1", 0, 5},
    {"CTX06-2", "Data Element Reference Number 2", 0, 5},
};

// A file accepting every catalogue segment.
class TCatalogueFile : public TANSIX12v5010File {
public:
  // The industry identifier version this catalogue file reports.
  std::string NeedIndustryIdentifierVersion() const override { return "005010X279A1"; }
  // Returns false for any input lines.
  bool IsDataThisFormat(const TFlatFileLines&) const override { return false; }

protected:
  void AddClassesToList(TANSIX12RecordClassList& List) override {
    // Adds each class of X12v5010SegmentClasses to the file's list, in the order that function
    // returns them.
    for (TANSIX12v5010RecordClass C : X12v5010SegmentClasses()) List.push_back(C);
  }
};

// Runs F and returns the message of any SysUtils::Exception it throws, or "" when F returns
// normally. Other exception types propagate to the test. An exception with an empty message is
// indistinguishable from no exception.
template <class Fn>
std::string MessageOf(Fn&& F) {
  try {
    F();
  } catch (const SysUtils::Exception& E) {
    return E.Message();
  }
  return "";
}

// "NM103" -> ("NM1", 3); "SV101-2" -> ("SV1", 1, component 2).
struct TElementRef {
  // Segment name without the element number, e.g. "NM1".
  std::string Segment;
  // Element position in the segment, which is also the field index used with Field().
  int Position = 0;
  // 1-based component number, or 0 for a whole element.
  int Component = 0;
};
// Example "SV101-2": Dash is 5, El is "SV101", Segment is "SV1" (all but the last two characters),
// Position 1, Component 2. Without a dash, find gives npos, substr(0, npos) takes the whole
// string, and Component stays 0. Element names must end in exactly two digits.
TElementRef ParseRef(const std::string& S) {
  TElementRef R;
  const size_t Dash = S.find('-');
  const std::string El = S.substr(0, Dash);
  // Drops the last two characters, which are always the element number.
  R.Segment = El.substr(0, El.size() - 2);
  R.Position = std::stoi(El.substr(El.size() - 2));
  if (Dash != std::string::npos) R.Component = std::stoi(S.substr(Dash + 1));
  return R;
}

// Inverse of ParseRef. ("HI", 1, 5) gives "HI01-5" and ("NM1", 3, 0) gives "NM103". The position
// is zero-padded to two digits, and snprintf truncates anything past the 32-byte buffer.
std::string RefName(const std::string& Seg, int Pos, int Comp) {
  char Buf[32];
  if (Comp == 0)
    std::snprintf(Buf, sizeof Buf, "%s%02d", Seg.c_str(), Pos);
  else
    std::snprintf(Buf, sizeof Buf, "%s%02d-%d", Seg.c_str(), Pos, Comp);
  return Buf;
}

// A fresh file and generator for each test, so records made in one test never reach another.
class SegmentCatalogue : public ::testing::Test {
protected:
  // Declared before Gen, so it is built first and File.get() is valid when Gen is built; Gen is
  // also destroyed first.
  std::unique_ptr<TCatalogueFile> File = TVEXAFlatFile::Create<TCatalogueFile>();
  TVEXAFlatFileWithRecordIDsGeneratorHelper Gen{File.get()};

  // Returns nullptr for a segment with no class, so callers can ASSERT_NE. Otherwise a new record
  // of that class is added to the fixture's file on every call.
  TClaimRecord* Make(const std::string& Seg) {
    TANSIX12v5010RecordClass C = FindX12v5010SegmentClass(Seg);
    if (C == nullptr) return nullptr;
    return Gen.AddRecord(C);
  }
};

// The 79 rows name distinct segments, and each lookup must return a class whose record ID is that
// segment. Equal counts therefore mean every registered class appears in the summary.
TEST_F(SegmentCatalogue, EverySegmentOfTheSummaryHasItsClass) {
  ASSERT_EQ(kSummary.size(), 79u);
  EXPECT_EQ(X12v5010SegmentClasses().size(), 79u);
  for (const TSummaryRow& Row : kSummary) {
    SCOPED_TRACE(Row.Segment);
    TANSIX12v5010RecordClass C = FindX12v5010SegmentClass(Row.Segment);
    ASSERT_NE(C, nullptr);
    EXPECT_EQ(C->ClassRecordID, Row.Segment);
    // Class names are "TX12v5010" plus the segment, e.g. "TX12v5010NM1".
    EXPECT_EQ(std::string(C->ClassName), std::string("TX12v5010") + Row.Segment);
  }
}

TEST_F(SegmentCatalogue, ElementsCompositesAndRulesMatchTheSummary) {
  for (const TSummaryRow& Row : kSummary) {
    SCOPED_TRACE(Row.Segment);
    // One record per summary row, all in the same file.
    TClaimRecord* Rec = Make(Row.Segment);
    ASSERT_NE(Rec, nullptr);
    // Field 0 is the record ID, so NM1 with 12 elements has 13 fields. An ASSERT failure here ends
    // the whole test, leaving later rows unchecked.
    ASSERT_EQ(Rec->FieldCount() - 1, Row.Elements);
    EXPECT_EQ(Rec->Field(0)->ClaimFieldName(), "Record ID");
    // The record ID field's raw value is the segment name itself.
    EXPECT_EQ(Rec->Field(0)->GetRawValue(), Row.Segment);
    std::map<std::string, int> Composites(Row.Composites.begin(), Row.Composites.end());
    std::set<std::string> Monetary(Row.Monetary.begin(), Row.Monetary.end());
    std::set<std::string> Dates(Row.Dates.begin(), Row.Dates.end());
    std::set<std::string> Valid(Row.ValidChars.begin(), Row.ValidChars.end());
    // Each rule is checked both ways: a field must be monetary, dated or character-limited exactly
    // when its name is in the matching set. Monetary is detected by exact class name, so a
    // subclass of the monetary field would fail.
    auto CheckRules = [&](TClaimField* F, const std::string& Ref) {
      SCOPED_TRACE(Ref);
      EXPECT_EQ(std::string(F->ClassName()) == "TANSIX12v5010MonetaryAmountField", Monetary.count(Ref) == 1);
      EXPECT_EQ(!F->ClaimFieldFormat.empty(), Dates.count(Ref) == 1);
      EXPECT_EQ(!F->ValidChars().empty(), Valid.count(Ref) == 1);
    };
    // Positions run 1 to Elements; position 0 is the record ID, checked above.
    for (int Pos = 1; Pos <= Row.Elements; ++Pos) {
      TClaimField* F = Rec->Field(Pos);
      // Composite keys and rule sets use the whole-element name, e.g. "CLM05".
      const std::string Ref = RefName(Row.Segment, Pos, 0);
      CheckRules(F, Ref);
      auto It = Composites.find(Ref);
      if (It == Composites.end()) {
        // A field absent from Composites must have no sub fields.
        EXPECT_TRUE(F->SubClaimFields().empty()) << Ref;
        continue;
      }
      // A wrong component count is an ASSERT, so it also stops the remaining rows.
      ASSERT_EQ(static_cast<int>(F->SubClaimFields().size()), It->second) << Ref;
      // SubField is 0-based while names are 1-based, so "HI01-5" is checked on SubField(4).
      for (int J = 0; J < It->second; ++J) CheckRules(F->SubField(J), RefName(Row.Segment, Pos, J + 1));
    }
  }
}

TEST_F(SegmentCatalogue, ListedElementsHaveTheirDescriptionsAndLengths) {
  for (const TElementRow& Row : kListed) {
    SCOPED_TRACE(Row.Element);
    // "CLM11-4" becomes segment "CLM", position 11, component 4.
    const TElementRef Ref = ParseRef(Row.Element);
    // Each listed row adds a new record, so the file grows by one record per row.
    TClaimRecord* Rec = Make(Ref.Segment);
    ASSERT_NE(Rec, nullptr);
    TClaimField* F = Rec->Field(Ref.Position);
    ASSERT_NE(F, nullptr);
    if (Ref.Component > 0) {
      // Guards the SubField index below; Component is 1-based, so component 4 reads SubField(3).
      ASSERT_GE(static_cast<int>(F->SubClaimFields().size()), Ref.Component);
      F = F->SubField(Ref.Component - 1);
    }
    EXPECT_EQ(F->ClaimFieldName(), Row.Description);
    // Minimum length, held in StartPos for these fields; see the row layout above.
    EXPECT_EQ(F->StartPos(), Row.Min);
    // Maximum length, held in EndPos.
    EXPECT_EQ(F->EndPos(), Row.Max);
  }
}

TEST_F(SegmentCatalogue, ElementNumbersAreFieldNumbers) {
  auto* NM1 = Gen.AddRecord<TX12v5010NM1>();
  // ClaimFieldID is one more than the position here: NM101 at position 1 has ID 2.
  EXPECT_EQ(NM1->EntityIdentifierCode()->ClaimFieldID, 2);
  EXPECT_EQ(NM1->NameLastOrOrganizationName1()->ClaimFieldID, 13);
  // Index equals the element position, while ClaimFieldID is 13 for NM112.
  EXPECT_EQ(NM1->NameLastOrOrganizationName1()->Index(), 12);
  // EB17 keeps the field number 14 it is declared with, though it sits at position 17.
  auto* EB = Gen.AddRecord<TX12v5010EB>();
  EXPECT_EQ(EB->CompositeMedicalProcedureIdentifier()->Index(), 17);
  EXPECT_EQ(EB->CompositeMedicalProcedureIdentifier()->ClaimFieldID, 14);
  // The field's name, not its accessor, is what ClaimFieldName returns.
  EXPECT_EQ(EB->DiagnosisCodePointer()->ClaimFieldName(), "Diagnosis Code Pointer");
  // Components of a composite are reached through accessors on the composite field itself.
  EXPECT_EQ(EB->CompositeMedicalProcedureIdentifier()->ProductServiceID1()->ClaimFieldName(), "Product/Service ID 1");
}

TEST_F(SegmentCatalogue, CompositesKeepTheirComponentsInMembers) {
  auto* SV1 = Gen.AddRecord<TX12v5010SV1>();
  // With no ISA read, components are joined with ':'.
  SV1->CompositeMedicalProcedureIdentifier()->ProductServiceIDQualifier()->SetAsString("HC");
  SV1->CompositeMedicalProcedureIdentifier()->ProductServiceID()->SetAsString("99213");
  EXPECT_EQ(SV1->CompositeMedicalProcedureIdentifier()->GetRawValue(), "HC:99213");
  // The record ID and elements are joined by '*' and ended by '~', with nothing after the last
  // filled element.
  EXPECT_EQ(SV1->ClaimRecordData(), "SV1*HC:99213~");
  // Each composite has its own field class rather than a generic one.
  EXPECT_STREQ(SV1->CompositeMedicalProcedureIdentifier()->ClassName(), "TSV1_CompositeMedicalProcIDSubField");

  auto* HI = Gen.AddRecord<TX12v5010HI>();
  // HI has twelve composites, numbered 1 to 12 in their names.
  EXPECT_EQ(HI->HealthCareCodeInformation12()->ClaimFieldName(), "Health Care Code Information 12");
  EXPECT_EQ(HI->HealthCareCodeInformation12()->MonetaryAmount()->ClaimFieldName(), "Monetary Amount");
  // Dated components of HI composites carry the "yyyymmdd" format.
  EXPECT_EQ(HI->HealthCareCodeInformation7()->DateTimePeriod()->ClaimFieldFormat, "yyyymmdd");

  auto* CTX = Gen.AddRecord<TX12v5010CTX>();
  EXPECT_EQ(CTX->ContextInfo()->ContextReference()->ClaimFieldName(), "Context Reference");
  // Matches CTX06-2's maximum length of 5 in the listed table.
  EXPECT_EQ(CTX->ReferenceInSegment()->DataElementReferenceNumber2()->EndPos(), 5);
}

TEST_F(SegmentCatalogue, ComponentsFollowTheInputsComponentSeparator) {
  // The last ISA element, '>', sets the component separator for this file. The lines are split at
  // '~' and CR LF.
  const std::string Text =
      "ISA*00*          *00*          *ZZ*SENDERID       *ZZ*RECEIVERID     *240101*1200*^*00501*000000001*0*T*>~\r\n"
      "SV1*HC>99213*10~\r\n";
  File->ReadFromString(Text);
  // The file starts empty, so Record(0) is the ISA and Record(1) the SV1.
  ASSERT_EQ(File->RecordCount(), 2);
  // dynamic_cast checks that the record ID picked the SV1 class.
  auto* Parsed = dynamic_cast<TX12v5010SV1*>(File->Record(1));
  ASSERT_NE(Parsed, nullptr);
  // The composite was split at '>', so component 2 holds only "99213".
  EXPECT_EQ(Parsed->CompositeMedicalProcedureIdentifier()->ProductServiceID()->GetRawValue(), "99213");
  auto* SV1 = Gen.AddRecord<TX12v5010SV1>();
  SV1->CompositeMedicalProcedureIdentifier()->ProductServiceIDQualifier()->SetAsString("HC");
  SV1->CompositeMedicalProcedureIdentifier()->ProductServiceID()->SetAsString("99213");
  // A segment made after reading joins with '>' rather than ':', so the separator is file state
  // set by the read.
  EXPECT_EQ(SV1->CompositeMedicalProcedureIdentifier()->GetRawValue(), "HC>99213");
}

TEST_F(SegmentCatalogue, ServiceTypeCodesAreRepetitions) {
  auto* EB = Gen.AddRecord<TX12v5010EB>();
  // The repetition field has exactly MaxRepitions sub fields, one per allowed repetition.
  EXPECT_EQ(TX12v5010EB::TEB_ServiceTypeCodeRepititionSubField::MaxRepitions, 10);
  ASSERT_EQ(EB->ServiceTypeCode()->SubClaimFields().size(), 10u);
  EB->ServiceTypeCode()->SubField(0)->SetAsString("30");
  // Repetitions are reachable by 0-based index or by the names "Value 1" to "Value 10".
  EB->ServiceTypeCode()->LookupSubField("Value 2")->SetAsString("1");
  // Filled repetitions are joined with '^', and the eight empty ones after them leave no
  // separators.
  EXPECT_EQ(EB->ServiceTypeCode()->GetRawValue(), "30^1");
  EXPECT_EQ(EB->ServiceTypeCode()->LookupSubField("Value 10")->ClaimFieldName(), "Value 10");
}

TEST_F(SegmentCatalogue, ValueRulesOfTheElements) {
  auto* NM1 = Gen.AddRecord<TX12v5010NM1>();
  NM1->NameLastOrOrganizationName()->SetAsString("O'Brien-Smith Jr.");
  // NM103 drops the apostrophe and the period but keeps the hyphen and the spaces.
  EXPECT_EQ(NM1->NameLastOrOrganizationName()->GetRawValue(), "OBrien-Smith Jr");
  EXPECT_EQ(NM1->ClaimRecordData(), "NM1***OBrien-Smith Jr~");  // ends after NM103
  NM1->IdentificationCode()->SetAsString("123-45");
  // NM109 drops the hyphen, keeping only "12345".
  EXPECT_EQ(NM1->IdentificationCode()->GetRawValue(), "12345");
  NM1->EntityRelationshipCode()->SetAsString("01");
  // NM110 keeps no value: "01" reads back empty, in line with its 0, 0 limits in the listed table.
  EXPECT_EQ(NM1->EntityRelationshipCode()->GetRawValue(), "");
  NM1->IdentificationCode()->SetAsString("");
  EXPECT_EQ(NM1->ClaimRecordData(), "NM1***OBrien-Smith Jr******~");  // cleared NM109 keeps its separators
  // The message names the segment and the field. "I" is one character, against NM101's minimum
  // length of 2.
  EXPECT_EQ(MessageOf([&] { NM1->EntityIdentifierCode()->SetAsString("I"); }),
            "NM1:Entity Identifier Code: Value is too small - 1 2");

  auto* CLM = Gen.AddRecord<TX12v5010CLM>();
  // Currency(150) is written with two decimals.
  CLM->MonetaryAmount()->SetAsCurrency(System::Currency(150));
  EXPECT_EQ(CLM->MonetaryAmount()->GetRawValue(), "150.00");
  CLM->MonetaryAmount()->SetAsCurrency(System::Currency());
  // A zero currency is written as "0", not "0.00".
  EXPECT_EQ(CLM->MonetaryAmount()->GetRawValue(), "0");
}

TEST_F(SegmentCatalogue, DateFormatsComeFromTheFileWhenTheSegmentIsMade) {
  // Every segment below except DTP is made while the file's long date format is "mmddyyyy".
  File->SetDateFormatLong("mmddyyyy");
  auto* DMG = Gen.AddRecord<TX12v5010DMG>();
  auto* BPR = Gen.AddRecord<TX12v5010BPR>();
  auto* TA1 = Gen.AddRecord<TX12v5010TA1>();
  auto* BHT = Gen.AddRecord<TX12v5010BHT>();
  File->SetDateFormatLong("yyyymmdd");
  // DMG02 keeps the format the file had when DMG was made, despite the later change.
  EXPECT_EQ(DMG->DateTimePeriod()->ClaimFieldFormat, "mmddyyyy");
  // BPR16, TA102 and BHT05 have their own formats and ignore the file setting.
  EXPECT_EQ(BPR->Date()->ClaimFieldFormat, "yyyymmdd");  // BPR16 is fixed
  EXPECT_EQ(TA1->InterchangeDate()->ClaimFieldFormat, "yymmdd");
  EXPECT_EQ(BHT->Time()->ClaimFieldFormat, "hhmm");
  auto* DTP = Gen.AddRecord<TX12v5010DTP>();
  // DTP03 uses the plain field class, yet the summary still expects it to carry a date format.
  EXPECT_STREQ(DTP->DateTimePeriod()->ClassName(), "TANSIX12v5010Field");
}

TEST_F(SegmentCatalogue, AdjustmentTripletsAndRemarkCodes) {
  auto* CAS = Gen.AddRecord<TX12v5010CAS>();
  // Six triplets in order, each holding a reason code, an amount and a quantity.
  const auto Triplets = CAS->ClaimAdjustmentReasonCodeFields();
  for (int I = 0; I < 6; ++I) {
    SCOPED_TRACE(I);
    const std::string N = std::to_string(I + 1);
    EXPECT_EQ(Triplets[static_cast<size_t>(I)].ClaimAdjustmentReasonCode->ClaimFieldName(),
              "Claim Adjustment Reason Code " + N);
    EXPECT_EQ(Triplets[static_cast<size_t>(I)].MonetaryAmount->ClaimFieldName(), "Monetary Amount " + N);
    EXPECT_EQ(Triplets[static_cast<size_t>(I)].Quantity->ClaimFieldName(), "Quantity " + N);
  }
  // Pointer equality: a triplet holds the record's own fields, the same ones the single accessors
  // return.
  EXPECT_EQ(Triplets[5].Quantity, CAS->Quantity6());
  auto* MOA = Gen.AddRecord<TX12v5010MOA>();
  const auto Remarks = MOA->ReferenceIdentificationFields();
  // The five remark-code fields sit at positions 3 to 7 in order.
  for (int I = 0; I < 5; ++I) EXPECT_EQ(Remarks[static_cast<size_t>(I)]->Index(), 3 + I);
}

}  // namespace
