/*
 * Turns request options into the generator's option set, validates and normalises the
 * appointment-type list, cuts UTF-8 text by characters, orders appointment rows, and builds the
 * SQL that selects pages. AppointmentFilterSQL runs CheckApptTypeIDs before any text is assembled,
 * and both selection statements reuse that filter.
 */
#include "domain/uSuperbillInclude.h"

#include <algorithm>

namespace uSuperbillInclude {

TSuperbillOptionSet OptionsFromPreprinted(const TSuperbillPreprintedOptions& P) {
  TSuperbillOptionSet O;
  // Single-patient mode becomes a single superbill whose visit date is the start date. Appointment
  // mode leaves VisitDate at 0. AppointmentID keeps its default of 0, so appointment runs use the
  // date filter.
  O.SuperbillType = P.PrintMode == spmSinglePatient ? stSingle : stAppointment;
  O.SuperbillID = P.SuperbillID;
  O.PatientID = P.PatientID;
  O.DoctorID = P.DoctorID;
  O.LocationID = P.LocationID;
  O.StartDate = P.StartDate;
  O.EndDate = P.EndDate;
  O.VisitDate = P.PrintMode == spmSinglePatient ? P.StartDate : 0;
  O.ApptTypeIDs = P.ApptTypeIDs;
  O.ResourceID = P.ResourceID;
  O.DefaultSuperbillID = P.DefaultSuperbillID;
  O.IncludeNewPatients = P.IncludeNewPatients;
  O.IncludeExistingPatients = P.IncludeExistingPatients;
  O.IncludeCancelledAppointments = P.IncludeCancelledAppointments;
  O.Preview = false;
  return O;
}

std::string CheckApptTypeIDs(std::string_view ApptTypeIDs) {
  std::string Out;
  // A list that is empty or only blanks means all types and yields "".
  if (SysUtils::Trim(ApptTypeIDs).empty()) return Out;
  size_t Pos = 0;
  while (true) {
    size_t Comma = ApptTypeIDs.find(',', Pos);
    // The last entry runs to the end of the text. A trailing comma therefore gives an empty last
    // entry, which is rejected.
    std::string Entry = SysUtils::Trim(ApptTypeIDs.substr(Pos, Comma == std::string_view::npos ? std::string_view::npos
                                                                                                : Comma - Pos));
    int Value = 0;
    // The digit check rejects signs, inner blanks and empty entries. TryStrToInt then rejects
    // values too large for int.
    bool Digits = !Entry.empty() && std::all_of(Entry.begin(), Entry.end(), [](char C) { return C >= '0' && C <= '9'; });
    if (!Digits || !SysUtils::TryStrToInt(Entry, Value)) {
      throw ESuperbillError("ApptTypeIDs: \"" + Entry + "\" is not an appointment type ID (expected numbers separated by commas)");
    }
    if (!Out.empty()) Out += ',';
    // Rewriting through to_string drops leading zeros: " 07, 3" becomes "7,3".
    Out += std::to_string(Value);
    if (Comma == std::string_view::npos) break;
    Pos = Comma + 1;
  }
  return Out;
}

std::string CutChars(std::string_view Text, size_t Count) {
  size_t Chars = 0;
  for (size_t I = 0; I < Text.size(); ++I) {
    // Only bytes that are not UTF-8 continuation bytes (10xxxxxx) start a character. The cut falls
    // just before the (Count+1)th start, so a multi-byte character is kept whole or dropped whole.
    if ((static_cast<unsigned char>(Text[I]) & 0xC0) != 0x80) {
      if (Chars == Count) return std::string(Text.substr(0, I));
      ++Chars;
    }
  }
  return std::string(Text);
}

void SortByAppointments(std::vector<TSuperbillPageRow>& Rows) {
  // A stable sort keeps rows with equal resource, date and start time in the order they arrived.
  std::stable_sort(Rows.begin(), Rows.end(), [](const TSuperbillPageRow& A, const TSuperbillPageRow& B) {
    if (A.ResourceName != B.ResourceName) return A.ResourceName < B.ResourceName;
    if (A.AppointmentDate != B.AppointmentDate) return A.AppointmentDate < B.AppointmentDate;
    return A.StartTime < B.StartTime;
  });
}

std::string AppointmentFilterSQL(const TSuperbillOptionSet& Options) {
  const std::string Types = CheckApptTypeIDs(Options.ApptTypeIDs);
  std::string W = "WHERE (Appt.AppointmentDate >= " + SysUtils::QuotedStr(SysUtils::FormatDateTime("mm/dd/yyyy", Options.StartDate)) +
                  " AND Appt.AppointmentDate <= " + SysUtils::QuotedStr(SysUtils::FormatDateTime("mm/dd/yyyy", Options.EndDate)) + ")";
  if (!Types.empty()) W += " AND Appt.AppointmentTypeID IN (" + Types + ")";
  // A ResourceID of 0 or less means any resource.
  if (Options.ResourceID > 0) W += " AND Appt.ResourceID = " + std::to_string(Options.ResourceID);
  // Status "O" and "C" rows are left out unless cancelled appointments are asked for.
  if (!Options.IncludeCancelledAppointments) {
    W += " AND Appt.AppointmentStatus <> " + SysUtils::QuotedStr("O");
    W += " AND Appt.AppointmentStatus <> " + SysUtils::QuotedStr("C");
  }
  return W;
}

std::string ExistingPatientsSQL(const TSuperbillOptionSet& Options) {
  std::string S =
      "SELECT Patients.PatientID, Appt.AppointmentID, Appt.AppointmentDate, Appt.StartTime, Appt.ReferringDoctorID, "
      "Appt.ResourceID, ApptRsrc.ResourceName FROM Patients\n"
      "INNER JOIN Appt ON Appt.PatientID = Patients.PatientID\n"
      "INNER JOIN ApptRsrc ON ApptRsrc.ResourceID = Appt.ResourceID\n";
  // A positive AppointmentID replaces the whole date, type and resource filter. ApptTypeIDs is
  // then never checked.
  if (Options.AppointmentID > 0) {
    S += "WHERE AppointmentID = " + std::to_string(Options.AppointmentID);
  } else {
    S += AppointmentFilterSQL(Options);
  }
  S += "\nORDER BY Appt.AppointmentDate, Appt.StartTime";
  return S;
}

std::string NewPatientsSQL(const TSuperbillOptionSet& Options) {
  // New patients are appointments with PatientID 0. The filter's WHERE is extended with AND.
  // AppointmentID is not consulted here.
  return "SELECT Appt.AppointmentID, Appt.AppointmentDate, Appt.StartTime, Appt.ResourceID, ApptRsrc.ResourceName, "
         "Appt.ReferringDoctorID FROM Appt\n"
         "INNER JOIN ApptRsrc ON ApptRsrc.ResourceID = Appt.ResourceID\n" +
         AppointmentFilterSQL(Options) + "\nAND (Appt.PatientID = 0)\nORDER BY Appt.AppointmentDate, Appt.StartTime";
}

}  // namespace uSuperbillInclude
