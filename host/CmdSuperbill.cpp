// zor superbill: superbills of a day's appointments (--date), of one patient (--patient) or a sample
// of a definition (--sample), printed to one PDF (--out, numbered) and/or previewed as PNG pages
// (--preview, not numbered). --preprinted asks the server's reports service for the PDF instead.
// Nothing to print says so and exits 1.

#include "Commands.h"
#include "HostSession.h"

#include "VEXAShared/RTL/SysUtils.h"
#include "domain/uSuperbill.h"
#include "domain/uSuperbillPreprinted.h"
#include "server/uVEXADatabaseAbstractLayer.h"

#include <unistd.h>

#include <fstream>
#include <iostream>
#include <memory>
#include <string>

namespace Commands {

// Parses the --date, --to and --visit-date texts; the help accepts yyyy-mm-dd, mm/dd/yyyy or
// today.
double ParseCommandDate(const std::string& Text);  // CmdSchedule.cpp

namespace {

using namespace uSuperbill;
using uVEXADatabaseAbstractLayer::TVEXAAbstractQuery;

// The first row's first column of a statement, or Default when there is none.
int FirstID(const std::string& Sql, int Default) {
  // Reads only the first row. The callers order by ID, so they get the lowest active ID, or
  // Default when no row matches. PrintSuperbills calls this only after the session is open.
  TVEXAAbstractQuery Q("qryFirstID");
  Q.SetSQLText(Sql);
  Q.Open();
  return Q.IsEmpty() ? Default : Q.Fields(0)->AsInteger();
}

// SuperbillID starts at -1 while the other IDs start at 0. Where the code tests "> 0", zero or
// below counts as not given.
struct TSuperbillCommand {
  HostSession::TSessionOptions Session;
  std::string DateText, ToText, VisitText, Types, Out, Preview;
  int ResourceID = 0, PatientID = 0, SuperbillID = -1, DoctorID = 0, LocationID = 0, DefaultSuperbillID = 0;
  bool Sample = false, IncludeCanceled = false, Preprinted = false;
};

// A function-local static, so RegisterSuperbillCommand binds the options to the same object that
// PrintSuperbills later reads.
TSuperbillCommand& Options() {
  static TSuperbillCommand O;
  return O;
}

void PrintSuperbills() {
  TSuperbillCommand& C = Options();
  // --patient counts only when it is above 0. For example, "--date today --sample" gives 2 and is
  // refused, and no mode at all gives 0.
  const int Kinds = (C.Sample ? 1 : 0) + (C.PatientID > 0 ? 1 : 0) + (!C.DateText.empty() ? 1 : 0);
  if (Kinds != 1) throw SysUtils::Exception("Give exactly one of --date, --patient and --sample");
  if (C.Out.empty() && C.Preview.empty()) throw SysUtils::Exception("Give --out FILE.pdf, --preview FILE.png or both");
  // The preprinted path returns before any preview is drawn, so it needs --out and an appointment
  // or patient selection.
  if (C.Preprinted && (C.Out.empty() || C.Sample))
    throw SysUtils::Exception("--preprinted prints appointments or a patient to --out");

  TSuperbillOptionSet O;
  if (C.Sample) {
    // A sample takes only the definition; the date, patient and filter options are not read.
    O = SampleSuperbill(C.SuperbillID);
  } else if (C.PatientID > 0) {
    O = SingleSuperbill(C.PatientID);
    // These overwrite what SingleSuperbill set. SuperbillID passes through even when it is -1.
    O.SuperbillID = C.SuperbillID;
    O.DoctorID = C.DoctorID;
    // Without --visit-date, VisitDate keeps the value SingleSuperbill gave it.
    if (!C.VisitText.empty()) O.VisitDate = ParseCommandDate(C.VisitText);
  } else {
    O.SuperbillType = stAppointment;
    O.StartDate = ParseCommandDate(C.DateText);
    // With no --to the range is a single day: EndDate equals StartDate.
    O.EndDate = C.ToText.empty() ? O.StartDate : ParseCommandDate(C.ToText);
    O.ResourceID = C.ResourceID;
    // Turns a list such as "1,2" into appointment type IDs.
    O.ApptTypeIDs = CheckApptTypeIDs(C.Types);
    O.IncludeCancelledAppointments = C.IncludeCanceled;
  }

  // The session opens only after every option check has passed, so bad options fail without
  // connecting; session output goes to standard error.
  auto Session = HostSession::OpenSession(C.Session, &std::cerr);
  // Without --location, the lowest active LocationID is used, or 0 when the table has no active
  // row.
  O.LocationID = C.LocationID > 0 ? C.LocationID
                                  : FirstID("SELECT LocationID FROM Location\nWHERE LocationInactive IS NULL OR "
                                            "LocationInactive <> 'T'\nORDER BY LocationID",
                                            0);
  // The same fallback for the definition used on pages without a provider: the lowest active
  // SuperbillID, or 0.
  O.DefaultSuperbillID = C.DefaultSuperbillID > 0
                             ? C.DefaultSuperbillID
                             : FirstID("SELECT SuperbillID FROM Suprbill\nWHERE SuperbillInactive IS NULL OR "
                                       "SuperbillInactive <> 'T'\nORDER BY SuperbillID",
                                       0);
  // Both the preprinted path and the local path use this service.
  auto& Service = Session->Globals().CurrentConnection().Service();

  if (C.Preprinted) {
    TSuperbillPreprintedOptions P;
    // Sample was refused earlier for preprinted, so PatientID alone decides the mode.
    P.PrintMode = C.PatientID > 0 ? spmSinglePatient : spmByAppointments;
    // In single-patient mode the start date is the visit date; otherwise it is the --date day.
    P.StartDate = C.PatientID > 0 ? O.VisitDate : O.StartDate;
    P.EndDate = O.EndDate;
    P.PatientID = O.PatientID;
    P.DoctorID = O.DoctorID;
    P.LocationID = O.LocationID;
    P.ResourceID = O.ResourceID;
    P.ApptTypeIDs = O.ApptTypeIDs;
    P.SuperbillID = O.SuperbillID;
    P.DefaultSuperbillID = O.DefaultSuperbillID;
    P.IncludeCancelledAppointments = O.IncludeCancelledAppointments;
    const std::string Pdf = uSuperbillPreprinted::SuperbillPreprinted(Service, P);
    // The session is closed before the empty check, so it is closed on the nothing-matches path as
    // well.
    Session->Close();
    // An empty PDF means nothing matched: a message and exit 1, as on the local path.
    if (Pdf.empty()) {
      std::cout << "No superbills: nothing matches.\n";
      throw CLI::RuntimeError(1);
    }
    // The stream is a temporary and is closed at the end of this statement; binary mode keeps the
    // PDF bytes unchanged.
    std::ofstream(C.Out, std::ios::binary) << Pdf;
    std::cout << "The server drew the superbills: " << C.Out << " (" << Pdf.size() << " bytes)\n";
    return;
  }

  // Only the --out report is given these numbers, so previews carry none.
  TSuperbillServerNumbers Numbers(Service);
  // Checks whether standard error is a terminal. On a terminal, progress rewrites one line with
  // \r; otherwise each update gets its own line.
  const bool Tty = ::isatty(2) != 0;
  auto Progress = [Tty](int N, int Total) {
    // Reports only runs of 20 or more. For Total 45, it prints at 10, 20, 30, 40 and 45; for Total
    // 19, it prints nothing.
    if (Total >= 20 && (N % 10 == 0 || N == Total)) std::cerr << "superbill " << N << " of " << Total << (Tty ? "\r" : "\n");
    // After the last \r update, ends the line so later output starts on a fresh line.
    if (Tty && N == Total && Total >= 20) std::cerr << "\n";
  };
  int Count = 0;
  // The PDF is drawn first, because its count decides whether the preview runs.
  if (!C.Out.empty()) {
    O.Preview = false;
    TfrmSuperbill Report(O);
    Report.SetNumbers(&Numbers);
    Report.SetOutputFile(C.Out);
    Report.OnProgress = Progress;
    Count = Report.Superbill();
    if (Count > 0)
      std::cout << "Printed " << Count << " superbill" << (Count == 1 ? "" : "s") << " (" << Report.PagesWritten()
                << " page" << (Report.PagesWritten() == 1 ? "" : "s") << ") to " << C.Out << "\n";
  }
  // The preview runs when no PDF was asked for, or when the PDF found superbills. If --out matched
  // nothing, the preview is skipped and Count stays 0.
  if (!C.Preview.empty() && (C.Out.empty() || Count > 0)) {
    O.Preview = true;
    TfrmSuperbill Report(O);
    Report.SetPreviewFile(C.Preview);
    Report.OnProgress = Progress;
    // Count now holds the preview's count, which the final check reads.
    Count = Report.Superbill();
    if (Count > 0) {
      std::cout << "Preview of " << Count << " superbill" << (Count == 1 ? "" : "s") << ":";
      for (const auto& F : Report.FilesWritten()) std::cout << ' ' << F;
      std::cout << "\n";
    }
  }
  Session->Close();
  // Zero from whichever report ran last means nothing matched: exit 1.
  if (Count == 0) {
    std::cout << "No superbills: nothing matches.\n";
    throw CLI::RuntimeError(1);
  }
}

}  // namespace

void RegisterSuperbillCommand(CLI::App& App) {
  // The reports service answers in every server this process runs (embedded or "zor server").
  uSuperbillPreprinted::RegisterSuperbillReportService();

  // CLI11 writes into this same shared instance while parsing, before the callback runs.
  TSuperbillCommand& C = Options();
  auto* Cmd = App.add_subcommand("superbill", "Print superbills to PDF or preview them as PNG pages");
  Cmd->add_option("--date", C.DateText, "The appointments of this day (yyyy-mm-dd, mm/dd/yyyy or today)");
  Cmd->add_option("--to", C.ToText, "With --date: up to this day");
  Cmd->add_option("--resource", C.ResourceID, "With --date: only this resource's appointments");
  Cmd->add_option("--types", C.Types, "With --date: only these appointment type IDs, e.g. 1,2");
  Cmd->add_flag("--include-canceled", C.IncludeCanceled, "With --date: canceled appointments too");
  Cmd->add_option("--patient", C.PatientID, "One superbill for this patient");
  Cmd->add_option("--visit-date", C.VisitText, "With --patient: the visit's day");
  Cmd->add_option("--doctor", C.DoctorID, "With --patient: the provider");
  Cmd->add_flag("--sample", C.Sample, "A sample of a definition (--superbill)");
  Cmd->add_option("--superbill", C.SuperbillID, "The definition to use (default: each provider's own)");
  Cmd->add_option("--default-superbill", C.DefaultSuperbillID, "The definition for pages without a provider");
  Cmd->add_option("--location", C.LocationID, "The practice location in the header (default: the first)");
  Cmd->add_option("--out", C.Out, "Print to this PDF file (pages are numbered)");
  Cmd->add_option("--preview", C.Preview, "Preview as PNG pages named after this file (no numbers)");
  Cmd->add_flag("--preprinted", C.Preprinted, "Let the server's reports service draw the PDF");
  // Adds the options that OpenSession later reads from C.Session.
  HostSession::AddSessionOptions(*Cmd, C.Session);
  Cmd->callback(PrintSuperbills);
}

}  // namespace Commands
