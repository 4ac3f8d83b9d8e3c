/*
 * Merges the practice's recall letter template for the patient with the lowest ID. It writes a PDF
 * when ZOR_MAILMERGE_PDF is set at compile time and an ODT file otherwise. Templates are listed
 * and looked up by name through the mail merge data object. The patient is passed to the execution
 * as a name=value input before the template ID is set. The merge runs inside a block that ends
 * before the session closes.
 */
#include "Demo.h"
#include "HostSession.h"

#include "mailmerge/VEXA.MailMerge.Execution.h"
#include "mailmerge/VEXA.MailMerge.ODT.h"
#include "mailmerge/uMailMergeData.h"

#include "server/uVEXADatabaseAbstractLayer.h"

#include <filesystem>
#include <ostream>

namespace Demo {

// The demo practice's recall letter merged for its first patient through the package's value
// collections, into a PDF next to the demo database.
void DemoMailMerge(TDemoContext& Ctx) {
  auto& Out = *Ctx.Out;
  const std::string Path = DemoPractice(Ctx);
  if (Path.empty()) return;
  HostSession::THostSession Session("sqlite:" + Path, "admin", DemoPassword(Path), Ctx.Out);
  uMailMergeData::TdatMailMergeData Data;
  for (const auto& T : Data.ListTemplates()) Out << "Template: " << T.MailMergeName << " (" << T.MailMergeID << ")\n";
  // An empty ID means no template has that name.
  const std::string ID = Data.FindTemplateByName("Recall Letter");
  if (ID.empty()) {
    Out << "The demo practice has no recall letter\n";
    return;
  }
  int PatientID = 0;
  {
    uVEXADatabaseAbstractLayer::TVEXAAbstractQuery Q("qryDemoPatient");
    Q.SetSQLText("SELECT FIRST 1 PatientID, FirstName, LastName FROM Patients ORDER BY PatientID");
    Q.Open();
    if (Q.IsEmpty()) return;
    PatientID = Q.FieldByName("PatientID")->AsInteger();
    Out << "Patient " << PatientID << ": " << Q.FieldByName("FirstName")->AsString() << " "
        << Q.FieldByName("LastName")->AsString() << "\n";
  }
  {
    // The execution holds instances the package made: it ends before the session unloads it.
    VEXA::MailMerge::Execution::TVEXAMailMergePlugInsManager PlugIns(*Session.Globals().PlugInManager);
    VEXA::MailMerge::Execution::TVEXAMailMergeExecution E(PlugIns);
    // The input is a name=value pair, for example "PatientID=1" for patient 1.
    E.Inputs().Add("PatientID=" + std::to_string(PatientID));
    E.SetMailMergeID(ID);
#if ZOR_MAILMERGE_PDF
    const std::string Pdf = (std::filesystem::path(Ctx.DataDir) / "recall-letter.pdf").string();
    // The returned page count picks between the singular and plural wording.
    int Pages = E.MergeToPDF(Pdf);
    Out << "Merged \"" << E.Template().MailMergeName << "\" into " << Pdf << " (" << Pages << " page"
        << (Pages == 1 ? "" : "s") << ")\n";
#else
    const std::string Odt = (std::filesystem::path(Ctx.DataDir) / "recall-letter.odt").string();
    E.MergeToODT(Odt);
    Out << "Merged \"" << E.Template().MailMergeName << "\" into " << Odt << "\n";
#endif
  }
  Session.Close();
}

}  // namespace Demo
