#pragma once
// What a caller fills before superbills are generated (TSuperbillOptionSet), the record of the
// server-side preprinted path (TSuperbillPreprintedOptions), the per-page rows and the stored
// superbill definitions, and the statements that select the pages.

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "VEXAShared/RTL/SysUtils.h"
#include "VEXAShared/RTL/System.h"

namespace uSuperbillInclude {

using System::Currency;
using System::TDateTime;

using SysUtils::Exception;
VEXA_DECLARE_EXCEPTION(ESuperbillError, Exception);

enum TSuperbillType { stSingle, stAppointment, stSample };
enum TSuperbillPrintMode { pmDefault, pmOverride };

struct TSuperbillOptionSet {
  int SuperbillID = -1;  // the definition the user chose; -1 or 0 for none
  int PatientID = 0;
  int DoctorID = 0;
  int LocationID = 0;
  TSuperbillType SuperbillType = stSingle;
  TDateTime StartDate = 0;
  TDateTime EndDate = 0;
  std::string ApptTypeIDs;  // comma-separated appointment type IDs, empty for all
  bool Preview = false;
  TDateTime VisitDate = 0;
  int AppointmentID = 0;
  int DefaultSuperbillID = 0;
  int ResourceID = 0;
  bool IncludeNewPatients = true;
  bool IncludeExistingPatients = true;
  bool IncludeCancelledAppointments = false;
};

enum TSuperbillPreprintedMode { spmSinglePatient, spmByAppointments };

// The record of the reports service's superbill call: the common report options and the mode.
struct TSuperbillPreprintedOptions {
  // Common report options.
  TDateTime StartDate = 0;
  TDateTime EndDate = 0;
  int LocationID = 0;
  int ResourceID = 0;
  std::string ApptTypeIDs;
  int SuperbillID = -1;
  int DefaultSuperbillID = 0;
  bool IncludeNewPatients = true;
  bool IncludeExistingPatients = true;
  bool IncludeCancelledAppointments = false;
  // The superbill's own.
  TSuperbillPreprintedMode PrintMode = spmByAppointments;
  int PatientID = 0;
  int DoctorID = 0;
};

// The option set the generator runs for a preprinted request (printed, never a preview).
TSuperbillOptionSet OptionsFromPreprinted(const TSuperbillPreprintedOptions& P);

// ApptTypeIDs travels into SQL text, so only integers separated by commas are accepted (blanks
// around them are ignored, empty entries are not). Returns the list rewritten as "1,2,3"; raises
// ESuperbillError naming the offending entry before any statement is built.
std::string CheckApptTypeIDs(std::string_view ApptTypeIDs);

// One superbill page (a row of the page table).
struct TSuperbillPageRow {
  int PatientID = 0;
  std::string PatientName;  // cut at 50 characters, as the page table holds it
  std::string Sex;
  TDateTime BirthDate = 0;
  std::string PhoneNumber;
  std::string SSN;
  TDateTime AppointmentDate = 0;
  TDateTime StartTime = 0;
  std::string Street;
  std::string Street2;
  std::string CSZ;
  int AppointmentID = 0;
  int ResponsiblePatientID = 0;
  int DoctorID = 0;
  std::string ChartNumber;
  int ReferringDoctorID = 0;
  std::string ResourceName;
};

inline constexpr size_t PatientNameSize = 50;
// Cuts a UTF-8 text to at most Count characters (never inside a character).
std::string CutChars(std::string_view Text, size_t Count);

// The page order of appointment runs (the "Appointments" index): resource name, date, start time.
void SortByAppointments(std::vector<TSuperbillPageRow>& Rows);

struct TSuperbillItem {
  std::string Code;
  std::string Name;
};

struct TSuperbillGroup {
  std::string Name;
  bool ColumnBreak = false;  // the group starts a new column
  bool PageBreak = false;    // the group starts a new page
  std::vector<TSuperbillItem> Items;
};

struct TSuperbillDefinition {
  int SuperbillID = -1;
  std::string Title;
  bool ShowDiagnosisExplain = false;
  bool ShowReferral = false;
  bool ShowExcuse = false;
  bool ShowSignature = false;
  bool ShowRecall = false;
  bool ShowInsuranceDetails = true;
  bool CompactFooter = false;
  int LineThickness = 1;
  int HeaderSize = 3;
  int ItemSize = 8;
  int ItemSpacing = 1;
  std::vector<TSuperbillGroup> Groups;
};

// The statements of an appointment run: the filter W and the two selections (existing patients,
// new patients). ApptTypeIDs is checked first (CheckApptTypeIDs).
std::string AppointmentFilterSQL(const TSuperbillOptionSet& Options);
std::string ExistingPatientsSQL(const TSuperbillOptionSet& Options);
std::string NewPatientsSQL(const TSuperbillOptionSet& Options);

}  // namespace uSuperbillInclude
