/*
 * Opens or creates a SQLite practice database under the data directory and starts an application
 * server in this process over it. It then talks to that server only through a service connection,
 * as a remote client would. A fresh file is initialised with demo data and an admin password, and
 * later runs reuse the file. After logging in as admin, the Query helper sends SQL through the
 * GetLegacyData service and decodes the reply as a data-stream table. A second service then draws
 * the next superbill number before the session is logged out.
 */
#include "Demo.h"

#include "server/AppServer/Database/ZorServer.Database.h"
#include "server/AppServer/ZorServer.AppServer.h"
#include "server/AppServer/ZorServer.Setup.h"
#include "server/VEXA.DataStream.h"
#include "server/VEXA.RemoteService.h"

#include <cstdlib>
#include <filesystem>
#include <ostream>

namespace Demo {

using VEXA::ServiceValue::TValue;

// The embedded server: creates the demo practice on first use, logs in and reads through the services.
void DemoServer(TDemoContext& Ctx) {
  auto& Out = *Ctx.Out;
  const std::string Path = (std::filesystem::path(Ctx.DataDir) / "practice.db").string();
  const char* Env = std::getenv("ZOR_PASSWORD");
  // This is checked before Open, so Fresh reflects the file as it was before this run touched it.
  const bool Fresh = !std::filesystem::exists(Path);
  auto Db = std::shared_ptr<ZorServer::Database::TDatabase>(ZorServer::Database::TDatabase::Open("sqlite:" + Path));
  if (Fresh) {
    ZorServer::Setup::TInitOptions O;
    O.Demo = true;
    // An empty ZOR_PASSWORD counts as unset. StoreDemoPassword is true only when the demo-only
    // password is the one used.
    O.AdminPassword = Env && *Env ? Env : ZorServer::Setup::kDemoOnlyPassword;
    O.StoreDemoPassword = !(Env && *Env);
    ZorServer::Setup::InitDatabase(*Db, O);
    Out << "Created the demo practice in " << Path << "\n";
  } else {
    Out << "Using the demo practice in " << Path << "\n";
  }
  // The password: ZOR_PASSWORD, or the demo-only one the demo database keeps as a setting.
  std::string Password = Env && *Env ? Env : "";
  // Reads the stored setting back. If no such row exists, Password stays empty and the login below
  // is tried with it.
  if (Password.empty()) {
    auto L = Db->Acquire();
    auto R = Db->ExecuteLegacy(*L, "SELECT SettingValue FROM ZorSettings WHERE SettingName = 'DemoOnlyPassword'", {});
    if (!R.Table.Rows.empty()) Password = R.Table.Rows[0][0].AsString();
  }

  ZorServer::AppServer::TAppServer Server(Db, ZorServer::AppServer::LoadOptions(*Db));
  VEXA::RemoteService::TServiceConnection Conn(std::make_unique<VEXA::RemoteService::TInProcessChannel>(Server));
  if (!Conn.Login("admin", Password)) {
    Out << "Login refused: set ZOR_PASSWORD to the password this demo database was created with\n";
    return;
  }
  Out << "Logged in as admin (a session is open)\n";

  VEXA::RemoteService::TRemoteService Data(Conn, VEXA::RemoteService::kZorSvrCore, "LegacyDataSvc");
  // Wraps the SQL and its named parameters into the request record, with each parameter as a
  // Name/Value record under RequestInfo.Parameters. The raw result text is then decoded as a
  // data-stream table.
  auto Query = [&](const std::string& Sql, std::vector<VEXA::ServiceValue::TNamedValue> Params = {}) {
    std::vector<TValue> P;
    for (auto& X : Params) P.push_back(TValue::Record({{"Name", X.Name}, {"Value", X.Value}}));
    auto Rec = TValue::Record({{"SQL", Sql}, {"RequestInfo", TValue::Record({{"Parameters", TValue::Array(P)}})}});
    return VEXA::DataStream::DecodeDataStream(Data.Invoke("GetLegacyData", {{"LegacySQL", Rec}}).Result().RawText());
  };
  // The Guarantor parameter of 0 matches patients whose ResponsiblePatientID is 0. FIRST 5 caps
  // the list at five rows.
  auto Patients = Query(
      "SELECT FIRST 5 Patients.PatientID, Patients.ChartNumber, Patients.LastName, Patients.FirstName, "
      "PatFone.PhoneNumber FROM Patients INNER JOIN PatFone ON PatFone.PatientPhoneNumberID = Patients.MainPhoneID "
      "WHERE Patients.ResponsiblePatientID = :Guarantor ORDER BY Patients.LastName",
      {{"Guarantor", 0}});
  Out << "First guarantors by name:\n";
  // With no matching rows, only the heading is printed.
  for (std::size_t I = 0; I < Patients.Rows.size(); ++I)
    Out << "  " << Patients.Cell(I, "CHARTNUMBER").AsString() << "  " << Patients.Cell(I, "LASTNAME").AsString()
        << ", " << Patients.Cell(I, "FIRSTNAME").AsString() << "  phone " << Patients.Cell(I, "PHONENUMBER").AsString()
        << "\n";
  // COUNT(*) is aliased APPOINTMENTS so the loop below can read it by name.
  auto Counts = Query(
      "SELECT ApptRsrc.ResourceName, COUNT(*) AS APPOINTMENTS FROM Appt INNER JOIN ApptRsrc ON Appt.ResourceID = "
      "ApptRsrc.ResourceID GROUP BY ApptRsrc.ResourceName ORDER BY ApptRsrc.ResourceName");
  Out << "Appointments in the demo week:\n";
  for (std::size_t I = 0; I < Counts.Rows.size(); ++I)
    Out << "  " << Counts.Cell(I, "RESOURCENAME").AsString() << ": " << Counts.Cell(I, "APPOINTMENTS").AsInteger()
        << "\n";
  VEXA::RemoteService::TRemoteService Legacy(Conn, VEXA::RemoteService::kZorSvrCore, "LegacySvc");
  auto Number = Legacy.Invoke("NextAutonumberID", {{"FieldName", "SUPERBILLNUMBER"}, {"TableName", "SBTRACK"}});
  Out << "Next superbill number drawn from the server: " << Number.Result().AsInteger() << "\n";
  // Ends the session opened by Login. The early return after a refused login never reaches here.
  Conn.Logout();
}

}  // namespace Demo
