#include "CmdPatient.h"
#include "Demo.h"
#include "HostSession.h"

#include "VEXAShared/RTL/DateUtils.h"
#include "domain/PatientLib.h"
#include "domain/PatientSummary.h"
#include "server/AppServer/Database/ZorServer.Database.h"
#include "server/uVEXADatabaseAbstractLayer.h"

#include <cstdlib>
#include <filesystem>
#include <ostream>

namespace Demo {

// Two patients of one family as the front desk sees them: the guarantor and a family member, each
// with the insurance in force today in its order, and the balance rows of patient and family.
void DemoPatients(TDemoContext& Ctx) {
  auto& Out = *Ctx.Out;
  const std::string Path = DemoPractice(Ctx);
  if (Path.empty()) return;
  HostSession::THostSession Session("sqlite:" + Path, "admin", DemoPassword(Path), Ctx.Out);

  // The first family member (not the guarantor) who is covered through a family policy.
  uVEXADatabaseAbstractLayer::TVEXAAbstractQuery Member("qryFamilyMember");
  Member.SetSQLText(
      "SELECT FIRST 1 Patients.PatientID, Patients.ResponsiblePatientID FROM Patients\n"
      "INNER JOIN PatInsHi ON PatInsHi.PatientID = Patients.PatientID\n"
      "WHERE Patients.ResponsiblePatientID <> 0 AND PatInsHi.EndDate IS NULL\n"
      "ORDER BY Patients.PatientID");
  Member.Open();
  if (Member.IsEmpty()) {
    Out << "No family with coverage in the demo practice\n";
    Session.Close();
    return;
  }
  const int32_t MemberID = Member.FieldByName("PatientID")->AsInteger();
  const int32_t GuarantorID = Member.FieldByName("ResponsiblePatientID")->AsInteger();
  const System::TDateTime Today = DateUtils::Date();
  const bool UseChartNumber = PatientLib::UseChartNumberSetting();
  Out << "Numbers shown are " << (UseChartNumber ? "chart numbers" : "patient IDs")
      << " (the Application section's UseChartNumber)\n";

  datPatientData::TdatPatientData Data;
  for (int32_t ID : {GuarantorID, MemberID}) {
    PatientSummary::TPatientSummary Summary;
    if (!PatientSummary::BuildPatientSummary(Data, ID, Today, UseChartNumber, Summary)) continue;
    Out << (ID == GuarantorID ? "Guarantor " : "Family member ") << ID << ": ";
    Commands::PrintPatientSummary(Out, Summary, Today);
  }
  Out << "Patient or guarantor only: patient " << GuarantorID << " is "
      << (Data.IsPatientOrNon(GuarantorID) ? "a patient" : "a non-patient") << "\n";
  Session.Close();
}

}  // namespace Demo
