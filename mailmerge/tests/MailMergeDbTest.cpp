// Value collections, the execution and template storage against the embedded application server,
// on SQLite and on the test run's PostgreSQL cluster, with the same expectations on both.

#include "mailmerge/VEXA.MailMerge.Execution.h"
#include "mailmerge/VEXA.MailMerge.ODT.h"
#include "mailmerge/uMailMergeCriteria.h"
#include "mailmerge/uMailMergeData.h"
#include "mailmerge/uMailMergeShared.h"
#include "mailmerge/uMailMergeValColls.h"

#include "server/AppServer/tests/TestServer.h"
#include "server/uLegacyDataSvcClient.h"
#include "server/uLegacyQueryInterface.h"
#include "server/uVEXADatabaseAbstractLayer.h"

#include "VEXAShared/RTL/DateUtils.h"
#include "VEXAShared/RTL/Platform.h"
#if ZOR_MAILMERGE_PDF
#include "printing/VEXA.Printing.h"
#endif
#include "plugins/uVEXAPlugInClientHelper.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

using namespace VEXA::MailMerge::Include;
using namespace VEXA::MailMerge::Execution;
using namespace uMailMergeShared;
using ZorServerTest::TBackend;
using VEXA::ServiceValue::TNamedValue;
using VEXA::ServiceValue::TValue;

namespace {

// Counts the result sets the query layer fetches from the server.
class TCountingChannel : public VEXA::RemoteService::IServiceChannel {
 public:
  // Wraps the server's dispatcher in an in-process channel, so requests reach the server unchanged
  // and only pass through Send to be counted.
  explicit TCountingChannel(VEXA::RemoteService::IServiceDispatcher& Server) : FInner(Server) {}
  std::string Send(const std::string& RequestText) override {
    // Only requests whose JSON text names the GetLegacyData method are counted. Login and other
    // calls go through without changing Selects. One counted request equals one result set
    // fetched.
    if (RequestText.find("\"GetLegacyData\"") != std::string::npos) ++Selects;
    return FInner.Send(RequestText);
  }
  std::string Description() const override { return "counting"; }
  // Public so a test can reset it to zero just before the step it measures.
  int Selects = 0;

 private:
  VEXA::RemoteService::TInProcessChannel FInner;
};

// Both variants give the same bytes on every call, which the signature check relies on when it
// compares the stored blob with a second call. With PDF support this is a real 60 by 20 page with
// one line, encoded as PNG at 72 dpi. Otherwise it is the eight-byte PNG header followed by a
// short text.
std::string SignaturePng() {
#if ZOR_MAILMERGE_PDF
  VEXA::Printing::TPage Page(60, 20);
  Page.AddLine(2, 15, 55, 5, 2);
  return VEXA::Printing::PageToPNGBytes(Page, 72);
#else
  return std::string("\x89PNG\r\n\x1a\n", 8) + "signature";
#endif
}

// Taken once at startup. Employment start and end dates are offsets from it, so "in force today"
// holds whatever day the tests run.
const System::TDateTime kToday = DateUtils::Date();

class MailMergeDb : public ::testing::TestWithParam<TBackend> {
 protected:
  void SetUp() override {
    H = std::make_unique<ZorServerTest::TServerHarness>(GetParam());
    // A PostgreSQL instance is skipped rather than failed when its cluster is down. Main stays
    // null then, which TearDown checks.
    if (!H->Available()) GTEST_SKIP() << "PostgreSQL test cluster not running (run through ctest)";
    auto Channel = std::make_unique<TCountingChannel>(*H->Server);
    // The connection takes ownership of the channel. This raw pointer stays valid as long as Conn
    // lives and lets tests read and reset the counter.
    Counter = Channel.get();
    Conn = std::make_unique<VEXA::RemoteService::TServiceConnection>(std::move(Channel));
    ASSERT_TRUE(Conn->Login("admin", ZorServerTest::kTestPassword));
    uLegacyQueryInterface::InitializeUnit();
    // Order matters here. The query unit is initialised, then pointed at the logged-in connection,
    // and only then is the DBMain connection created and made the default that the value
    // collections query.
    uLegacyDataSvcClient::LegacyDataSvcClient().SetServiceConnection(Conn.get());
    Main = uLegacyQueryInterface::CreateLegacyConnection("DBMain");
    uVEXADatabaseAbstractLayer::DefaultConnection() = Main.get();
    // Registers the value-collection and criteria plug-ins into Helper, which both Fill and every
    // TVEXAMailMergeExecution use to find them.
    uMailMergeValColls::Register(Helper);
    uMailMergeCriteria::Register(Helper);
    LoadPractice();
  }

  void TearDown() override {
    // Nothing was set up when SetUp skipped or failed before creating Main.
    if (!Main) return;
    uMailMergeValColls::Unregister();
    uVEXADatabaseAbstractLayer::DefaultConnection() = nullptr;
    uLegacyDataSvcClient::LegacyDataSvcClient().SetService(nullptr);
    uLegacyQueryInterface::FinalizeUnit();
  }

  void Exec(const std::string& Table, std::vector<TNamedValue> Values) {
    std::string Cols, Params;
    for (const auto& V : Values) {
      // The comma operator appends the separator to both strings, once for every value after the
      // first.
      if (!Cols.empty()) Cols += ", ", Params += ", ";
      Cols += V.Name;
      Params += ":" + V.Name;
    }
    // Inserts go straight to the harness database, not through the counting channel. For
    // {{"A",1},{"B",2}} on table T the statement is INSERT INTO T (A, B) VALUES (:A, :B), with the
    // values bound by name.
    auto L = H->Db->Acquire();
    H->Db->ExecuteLegacy(*L, "INSERT INTO " + Table + " (" + Cols + ") VALUES (" + Params + ")", Values);
  }

  static TValue Day(int Y, int M, int D) { return TValue::DateTime(DateUtils::EncodeDate(Y, M, D)); }

  // A small practice: a patient with everything, her husband who holds her secondary policy and
  // works for an employer that has no record, and a patient with nothing but a name.
  void LoadPractice() {
    // The nine-digit zip and the ten-digit numbers are stored raw. The tests expect them
    // formatted, for example 62701-1234 and (217) 555-0101.
    Exec("Office", {{"OfficeName", "Willow Creek Family Medicine"}, {"Street", "1200 Willow Creek Pkwy"},
                    {"Street2", "Suite 4"}, {"City", "Springfield"}, {"State", "IL"}, {"Zipcode", "627011234"},
                    {"PhoneNumber", "2175550100"}, {"FaxNumber", "2175550101"}});
    // A leap-day birth date exercises the age calculation. MailingAddressID 10 and MainPhoneID 20
    // point to the PatAddr and PatFone rows below.
    Exec("Patients", {{"PatientID", 1}, {"ChartNumber", "C100"}, {"FirstName", "Jane"}, {"MiddleName", "Q"},
                      {"LastName", "Public"}, {"GoByName", "Janie"}, {"PatientGeneration", "Jr"}, {"Sex", "F"},
                      {"MARITALSTATUS", "M"}, {"BirthDate", Day(1980, 2, 29)}, {"SocialSecurity", "123456789"},
                      {"DriversLicense", "P123-4567"}, {"MailingAddressID", 10}, {"MainPhoneID", 20},
                      {"EmergencyContactName", "John Public"}, {"EmergencyContactPhone", "2175550199"},
                      {"EmergencyContactRelation", "Husband"}});
    Exec("PatAddr", {{"PatientAddressID", 10}, {"PatientID", 1}, {"Street", "12 Oak St"}, {"Street2", "Apt 3"},
                     {"City", "Chatham"}, {"State", "IL"}, {"Zipcode", "62629"}});
    Exec("PatFone", {{"PatientPhoneNumberID", 20}, {"PatientID", 1}, {"PhoneNumber", "2175551212"},
                     {"PhoneType", "Home"}});
    Exec("EMPLOYERS", {{"EmployerID", "E1"}, {"EmployerName", "Prairie Mills"}, {"Street", "1 Mill Rd"},
                       {"Street2", ""}, {"City", "Riverton"}, {"State", "IL"}, {"Zipcode", "625610001"},
                       {"PhoneNumber", "2175550300"}, {"PhoneExtension", "12"}, {"FaxNumber", "2175550301"}});
    // This employment has no end date, so it is in force and its EmployerID finds a record. The
    // tests therefore expect the record's name, not this row's Employer text.
    Exec("PatEmpHi", {{"EmploymentHistoryID", 1}, {"PatientID", 1}, {"EmployerID", "E1"}, {"Employer", "ignored"},
                      {"StartDate", TValue::DateTime(kToday - 400)}});
    // Ended 401 days ago, one day before the current job began. It must not be picked as today's
    // employment.
    Exec("PatEmpHi", {{"EmploymentHistoryID", 2}, {"PatientID", 1}, {"EmployerID", "OLD"}, {"Employer", "Old Job"},
                      {"StartDate", TValue::DateTime(kToday - 4000)}, {"EndDate", TValue::DateTime(kToday - 401)}});
    // Patient 2 has no address. The employment below has no EmployerID, so only its own Employer
    // text can appear and the employer city stays empty.
    Exec("Patients", {{"PatientID", 2}, {"FirstName", "John"}, {"LastName", "Public"}, {"Sex", "M"},
                      {"BirthDate", Day(1978, 1, 1)}, {"SocialSecurity", "987654321"}, {"MainPhoneID", 21}});
    Exec("PatFone", {{"PatientPhoneNumberID", 21}, {"PatientID", 2}, {"PhoneNumber", "2175553434"}});
    Exec("PatEmpHi", {{"EmploymentHistoryID", 3}, {"PatientID", 2}, {"Employer", "Acme Hardware"},
                      {"StartDate", TValue::DateTime(kToday - 100)}});
    // Patient 3 has only a name and sex U. This gives empty salutation, age, birth date, address,
    // employer and insurance.
    Exec("Patients", {{"PatientID", 3}, {"FirstName", "Sam"}, {"LastName", "Nobody"}, {"Sex", "U"}});
    // Insurance: Jane's own primary, John's policy as her secondary.
    Exec("InsComp", {{"InsuranceID", 500}, {"InsuranceName", "Prairie Health"}, {"ClaimAddressID", 600},
                     {"MainPhoneNumberID", 700}});
    Exec("InsAddr", {{"InsuranceAddressID", 600}, {"InsuranceID", 500}, {"Street", "PO Box 9"}, {"Street2", ""},
                     {"City", "Peoria"}, {"State", "IL"}, {"Zipcode", "616020009"}});
    Exec("InsFone", {{"InsurancePhoneNumberID", 700}, {"InsuranceID", 500}, {"PhoneNumber", "8005550123"}});
    // Company 501 has no claim address or phone, so the insurance city for order 2 is empty.
    Exec("InsComp", {{"InsuranceID", 501}, {"InsuranceName", "Union Mutual"}});
    // IsPercent decides the copay format. F gives "$20.00" here, and T on the next policy gives
    // "15.00%".
    Exec("PatIns", {{"PatientInsuranceID", 1000}, {"PatientID", 1}, {"InsuranceID", 500}, {"ClaimIDNumber", "XJ1"},
                    {"GroupNumber", "G-77"}, {"Copay", 20.0}, {"IsPercent", "F"}});
    Exec("PatIns", {{"PatientInsuranceID", 1001}, {"PatientID", 2}, {"InsuranceID", 501}, {"ClaimIDNumber", "UM2"},
                    {"GroupNumber", "G-2"}, {"Copay", 15.0}, {"IsPercent", "T"}});
    // This expired history links policy 1001 as order 1. Current lookups must skip it in favour of
    // history 100, which starts the next day and has no end.
    Exec("PatInsHi", {{"PatientInsuranceHistoryID", 90}, {"PatientID", 1}, {"StartDate", Day(2010, 1, 1)},
                      {"EndDate", Day(2015, 1, 1)}});
    Exec("PatInsLi", {{"PatientInsuranceLinkID", 1}, {"PatientInsuranceHistoryID", 90}, {"PatientInsuranceID", 1001},
                      {"OrderID", 1}, {"RelationshipToInsured", "S"}});
    Exec("PatInsHi", {{"PatientInsuranceHistoryID", 100}, {"PatientID", 1}, {"StartDate", Day(2015, 1, 2)}});
    // In the current history, order 1 is the patient's own policy and order 2 is patient 2's
    // policy. Relation codes L and S are expected to read as Self and Spouse, and there is no
    // order 3.
    Exec("PatInsLi", {{"PatientInsuranceLinkID", 2}, {"PatientInsuranceHistoryID", 100}, {"PatientInsuranceID", 1000},
                      {"OrderID", 1}, {"RelationshipToInsured", "L"}});
    Exec("PatInsLi", {{"PatientInsuranceLinkID", 3}, {"PatientInsuranceHistoryID", 100}, {"PatientInsuranceID", 1001},
                      {"OrderID", 2}, {"RelationshipToInsured", "S"}});
    // Providers and places.
    Exec("Doctors", {{"DoctorID", 7}, {"NamePrefix", "Dr."}, {"FirstName", "Elena"}, {"MiddleName", "R"},
                     {"LastName", "Marsh"}, {"NameSuffix", "MD"}, {"NameAlias", "EM"}, {"PINNumber", "UP123"},
                     {"NPINumber", "1245319599"}, {"DEANumber", "BM1234563"},
                     {"DoctorSignature", TValue::Bytes(SignaturePng())}});
    // The four-digit zip is expected back unchanged, not hyphenated.
    Exec("ReferLoc", {{"ReferLocationID", 9}, {"ReferLocationName", "Prairie Specialty Group"}, {"Street", "400 Elm"},
                      {"Street2", "Floor 2"}, {"City", "Springfield"}, {"State", "IL"}, {"Zipcode", "6270"},
                      {"PhoneNumber", "2175550400"}, {"FaxNumber", "2175550401"}});
    Exec("ReferDoc", {{"ReferDoctorID", 8}, {"NamePrefix", "Dr."}, {"FirstName", "Martin"}, {"LastName", "Hale"},
                      {"MiddleName", "J"}, {"NameSuffix", "DO"}, {"NameAlias", "MH"}, {"ReferLocationID", 9}});
    // Referring doctor 11 has no location, so every location field read through it is empty.
    Exec("ReferDoc", {{"ReferDoctorID", 11}, {"FirstName", "Anika"}, {"LastName", "Sorensen"}});
    Exec("Location", {{"LOCATIONID", 3}, {"LOCATIONNAME", "North Clinic"}});
    // The search lists patient 2 before patient 1. The multi-merge test expects output in patient
    // order anyway.
    Exec("DatMinRS", {{"DataMiningResultID", "R1"}, {"DataMiningID", "SEARCH1"}, {"PatientID", 2}});
    Exec("DatMinRS", {{"DataMiningResultID", "R2"}, {"DataMiningID", "SEARCH1"}, {"PatientID", 1}});
  }

  // Values for the fields of every collection, filled for the parameters.
  void Fill(TVEXAMailMergeValueList& Values, const TVEXAMailMergeParamList& Params) {
    // Every registered value-collection plug-in is instantiated and asked to fill the fields it
    // owns. A collection whose fields are used but whose parameter is missing throws, as the
    // parameter test shows.
    TVEXAMailMergePlugInsIntf PlugIns(Helper);
    uVEXAPlugInIntf::TVEXAPlugInItemList Colls(true);
    PlugIns.GetItems(VEXAMailMergeConsts()->PlugInTypeIDs().ValueCollection, Colls);
    for (auto* Item : Colls) PlugIns.CreateInstance(*Item).As<IVEXAPlugInItemMailMergeValCollIntf>()->GetValValues(Values, Params);
  }

  // TmpRefID is the value's position before it is added (0, 1, 2, ...). An Order above zero adds
  // an option like "<InsuranceOrderID>=2". Order 0 adds none, which the tests expect to mean the
  // primary policy. The returned pointer is read after Fill.
  static TVEXAMailMergeValue* Add(TVEXAMailMergeValueList& Values, const TVEXAMailMergeConstItem* Field,
                                  int Order = 0) {
    auto* V = new TVEXAMailMergeValue();
    V->MailMergeItemID = Field->ID();
    V->TmpRefID = Values.Count();
    if (Order > 0) V->Options.Add(MailMergeSharedConsts()->ValColls->PatientOptions.InsuranceOptions.InsuranceOrderID +
                                  "=" + std::to_string(Order));
    Values.Add(V);
    return V;
  }

  std::string StoreTemplate(const std::string& Name, int Type, const std::vector<std::string>& Paragraphs,
                            std::vector<std::pair<std::string, std::string>> Variables = {}) {
    uMailMergeData::TMailMergeTemplate T;
    T.MailMergeName = Name;
    T.MailMergeType = Type;
    T.ObjType = VEXA::MailMerge::ODT::ODTObjectType;
    // The document is built from the paragraphs, and each paragraph may hold {{ID}} or {{U:ID}}
    // placeholders.
    T.ObjDataFileName = Name + ".odt";
    T.Document = VEXA::MailMerge::ODT::BuildODT(Paragraphs);
    for (auto& [ID, Default] : Variables) {
      auto* V = new TVEXAMailMergeUserVariable();
      V->UserVariableID = ID;
      // Executions look variables up by this name, so the input "VarV2=typed" targets the variable
      // with ID V2.
      V->UserVariableName = "Var" + ID;
      V->UserVariableDefaultValue = Default;
      V->UserVariableType = "T";
      T.UserVariables.Add(V);
    }
    uMailMergeData::TdatMailMergeData().InsertTemplate(T);
    // MailMergeID is filled in by InsertTemplate. The tests pass it to SetMailMergeID or to
    // export.
    return T.MailMergeID;
  }

  std::unique_ptr<ZorServerTest::TServerHarness> H;
  std::unique_ptr<VEXA::RemoteService::TServiceConnection> Conn;
  TCountingChannel* Counter = nullptr;
  std::unique_ptr<uVEXADatabaseAbstractLayer::TVEXAAbstractConnection> Main;
  uVEXAPlugInClientHelper::TVEXAPlugInClientHelper Helper;
};

std::string MergedText(TVEXAMailMergeExecution& E) {
  // Reads the plain text of the rendered ODT document, where the tests expect each paragraph to
  // end in a newline.
  return dynamic_cast<VEXA::MailMerge::ODT::TVEXAMailMergeODTDocument*>(E.CurrentDocument())->PlainText();
}

}  // namespace

TEST_P(MailMergeDb, PatientFieldsFollowTheValueRules) {
  const auto& C = *MailMergeSharedConsts()->ValColls;
  const auto& P = *C.PatientValues;
  struct TCase {
    int PatientID;
    const TVEXAMailMergeConstItem* Field;
    int Order;
    std::string Expected;
  } Cases[] = {
      {1, P.FirstName, 0, "Jane"},
      {1, P.MiddleName, 0, "Q"},
      {1, P.GoByName, 0, "Janie"},
      {1, P.Generation, 0, "Jr"},
      {1, P.Salutation, 0, "Ms."},
      {2, P.Salutation, 0, "Mr."},
      {3, P.Salutation, 0, ""},
      {1, P.Age, 0, uMailMergeValColls::MailMergeAge(DateUtils::EncodeDate(1980, 2, 29), kToday)},
      {3, P.Age, 0, ""},  // no birth date: no age
      {1, P.PatientID, 0, "1"},
      {1, P.ChartNumber, 0, "C100"},
      {1, P.SocialSecurityNumber, 0, "123456789"},
      {1, P.DriversLicenseNumber, 0, "P123-4567"},
      {1, P.BirthDate, 0, "02/29/1980"},
      {3, P.BirthDate, 0, ""},
      {1, P.Sex, 0, "Female"},
      // Codes read as their display texts.
      {1, P.MaritalStatus, 0, "Married"},
      {3, P.MaritalStatus, 0, ""},
      {1, P.Street, 0, "12 Oak St"},
      {1, P.Street2, 0, "Apt 3"},
      {1, P.City, 0, "Chatham"},
      {1, P.Zipcode, 0, "62629"},
      {3, P.Street, 0, ""},
      {1, P.PhoneNumber, 0, "(217) 555-1212"},
      {1, P.EmergencyName, 0, "John Public"},
      {1, P.EmergencyRelation, 0, "Husband"},
      // The employment in force today, with its employer record.
      {1, P.EmployerName, 0, "Prairie Mills"},
      {1, P.EmployerCity, 0, "Riverton"},
      {1, P.EmployerZipcode, 0, "62561-0001"},
      {1, P.EmployerPhoneNumberExt, 0, "12"},
      // No employer record: the employment's own text, and nothing else.
      {2, P.EmployerName, 0, "Acme Hardware"},
      {2, P.EmployerCity, 0, ""},
      {3, P.EmployerName, 0, ""},
      // Insurance by order; no order means the primary.
      {1, P.InsuranceName, 0, "Prairie Health"},
      {1, P.InsuranceName, 1, "Prairie Health"},
      {1, P.InsuranceName, 2, "Union Mutual"},
      {1, P.InsuranceName, 3, ""},
      {3, P.InsuranceName, 1, ""},
      {1, P.InsuranceGroup, 1, "G-77"},
      {1, P.InsuranceClaimID, 2, "UM2"},
      {1, P.InsuranceCoPay, 1, "$20.00"},
      {1, P.InsuranceCoPay, 2, "15.00%"},
      {1, P.InsurancePhoneNumber, 1, "(800) 555-0123"},
      {1, P.InsuranceStreet1, 1, "PO Box 9"},
      {1, P.InsuranceZipcode, 1, "61602-0009"},
      {1, P.InsuranceCity, 2, ""},
      // Policy holder: the patient herself, then her husband.
      {1, P.InsuredFirstName, 1, "Jane"},
      {1, P.InsuredPhoneNumber, 1, "(217) 555-1212"},
      {1, P.InsuredFirstName, 2, "John"},
      {1, P.InsuredRelationshipToPatient, 1, "Self"},
      {1, P.InsuredRelationshipToPatient, 2, "Spouse"},
      {1, P.InsuredRelationshipToPatient, 3, ""},
      {1, P.InsuredSex, 2, "Male"},
      {1, P.InsuredSocialSecurityNumber, 2, "987654321"},
      {1, P.InsuredBirthDate, 2, "01/01/1978"},
      {1, P.InsuredPhoneNumber, 2, "(217) 555-3434"},
  };
  // Each case builds a fresh one-field value list and a one-patient parameter list, so no value is
  // filled from another case's parameters.
  for (const TCase& T : Cases) {
    SCOPED_TRACE(std::to_string(T.PatientID) + " " + T.Field->Name() + " order " + std::to_string(T.Order));
    TVEXAMailMergeValueList Values;
    TVEXAMailMergeValue* V = Add(Values, T.Field, T.Order);
    TVEXAMailMergeParamList Params;
    auto* Patient = new TMailMergeParamSinglePatient();
    Patient->PatientID = T.PatientID;
    Params.Add(Patient);
    Fill(Values, Params);
    EXPECT_EQ(V->StrValue, T.Expected);
  }
}

TEST_P(MailMergeDb, OfficeProviderReferralAndLocationFields) {
  const auto& C = *MailMergeSharedConsts()->ValColls;
  TVEXAMailMergeValueList Values;
  // A single Fill serves all these fields with four parameters. The office and miscellaneous
  // collections need none.
  auto* OfficeZip = Add(Values, C.OfficeValues->Zipcode);
  auto* OfficeFax = Add(Values, C.OfficeValues->FaxNumber);
  auto* Npi = Add(Values, C.ProviderValues->NPI);
  auto* Upin = Add(Values, C.ProviderValues->UPIN);
  auto* Signature = Add(Values, C.ProviderValues->Signature);
  auto* FromLoc = Add(Values, C.ReferFromValues->LocationName);
  auto* FromZip = Add(Values, C.ReferFromValues->Zipcode);
  auto* FromSuffix = Add(Values, C.ReferFromValues->NameSuffix);
  auto* ToLast = Add(Values, C.ReferToValues->LastName);
  auto* ToCity = Add(Values, C.ReferToValues->City);
  auto* Loc = Add(Values, C.LocationValues->LocationName);
  auto* Date = Add(Values, C.MiscValues->ShortDate);
  TVEXAMailMergeParamList Params;
  auto* Prov = new TMailMergeParamRenderingProv();
  Prov->RenderingProvID = 7;
  Params.Add(Prov);
  auto* From = new TMailMergeParamReferFromDoc();
  From->ReferFromDocID = 8;
  Params.Add(From);
  auto* To = new TMailMergeParamReferToDoc();
  // Doctor 11 has no referral location, so ToCity must come back empty rather than fail.
  To->ReferToDocID = 11;  // no referral location
  Params.Add(To);
  auto* L = new TMailMergeParamLocation();
  L->LocationID = 3;
  Params.Add(L);
  Fill(Values, Params);
  EXPECT_EQ(OfficeZip->StrValue, "62701-1234");
  EXPECT_EQ(OfficeFax->StrValue, "(217) 555-0101");
  EXPECT_EQ(Npi->StrValue, "1245319599");
  EXPECT_EQ(Upin->StrValue, "UP123");
  EXPECT_EQ(Signature->ValueType, vtJPG);
  EXPECT_EQ(Signature->GetStream().View(), SignaturePng());
  EXPECT_EQ(FromLoc->StrValue, "Prairie Specialty Group");
  EXPECT_EQ(FromZip->StrValue, "6270");
  EXPECT_EQ(FromSuffix->StrValue, "DO");
  EXPECT_EQ(ToLast->StrValue, "Sorensen");
  EXPECT_EQ(ToCity->StrValue, "");
  EXPECT_EQ(Loc->StrValue, "North Clinic");
  // ShortDate is expected to be today in mm/dd/yyyy form.
  EXPECT_EQ(Date->StrValue, SysUtils::FormatDateTime("mm/dd/yyyy", DateUtils::Now()));
}

TEST_P(MailMergeDb, EachCollectionNeedsItsParameterOnlyWhenItsFieldsAreUsed) {
  const auto& C = *MailMergeSharedConsts()->ValColls;
  struct TCase {
    const TVEXAMailMergeConstItem* Field;
    const char* Message;
  } Cases[] = {
      {C.PatientValues->FirstName, "Patient param not found"},
      {C.ReferFromValues->FirstName, "Referred By parameter not found"},
      {C.ReferToValues->FirstName, "Referred To parameter not found"},
      {C.ProviderValues->FirstName, "Rendering Provider param not found!"},
      {C.LocationValues->LocationName, "Location param not found!"},
  };
  for (const TCase& T : Cases) {
    SCOPED_TRACE(T.Message);
    TVEXAMailMergeValueList Values;
    // A field of just one collection with an empty parameter list must raise that collection's own
    // message.
    Add(Values, T.Field);
    TVEXAMailMergeParamList None;
    try {
      Fill(Values, None);
      ADD_FAILURE() << "no error";
    } catch (const SysUtils::Exception& E) {
      EXPECT_EQ(std::string(E.what()), T.Message);
    }
  }
  // Office and miscellaneous fields need no parameter, and collections without fields in the
  // list send nothing.
  TVEXAMailMergeValueList Values;
  auto* Name = Add(Values, C.OfficeValues->OfficeName);
  Add(Values, C.MiscValues->LongDate);
  TVEXAMailMergeParamList None;
  // Reset just before the fill, so only its fetches are counted. The office read is expected to be
  // the only one, since the date field needs none and unused collections send nothing.
  Counter->Selects = 0;
  Fill(Values, None);
  EXPECT_EQ(Name->StrValue, "Willow Creek Family Medicine");
  EXPECT_EQ(Counter->Selects, 1);
}

// Builds one "Name: {{ID}}" paragraph per field of every collection, and the assertion pins the
// total at 100. The merge must then fetch at most 12 result sets, and no placeholder may remain.
TEST_P(MailMergeDb, AllHundredFieldsOfOnePatientInFewStatements) {
  std::string Line;
  std::vector<std::string> Paragraphs;
  for (int I = 0; I < MailMergeSharedConsts()->ValColls->Count(); ++I) {
    const auto* VC = MailMergeSharedConsts()->ValColls->GetValColl(I);
    for (int F = 0; F < VC->Values->Count(); ++F) Paragraphs.push_back(VC->Values->GetItem(F)->Name() + ": {{" + VC->Values->GetItem(F)->ID() + "}}");
  }
  ASSERT_EQ(Paragraphs.size(), 100u);
  std::string ID = StoreTemplate("Everything", 1, Paragraphs);
  TVEXAMailMergePlugInsIntf PlugIns(Helper);
  TVEXAMailMergeExecution E(PlugIns);
  E.Inputs().Add("PatientID=1");
  E.Inputs().Add("ReferFromID=8");
  // ReferToID 8 is a doctor with location 9, so the referred-to location name can be checked.
  E.Inputs().Add("ReferToID=8");
  E.Inputs().Add("RenderingProviderID=7");
  E.Inputs().Add("LocationID=3");
  E.SetMailMergeID(ID);
  // The criteria check must pass before RenderMerge, and the counter is reset only after it.
  E.CheckPanelsValidity();
  Counter->Selects = 0;
  E.RenderMerge();
  EXPECT_LE(Counter->Selects, 12);
  std::string Text = MergedText(E);
  EXPECT_NE(Text.find("Patient First Name: Jane\n"), std::string::npos) << Text;
  EXPECT_NE(Text.find("Insured Last Name: Public\n"), std::string::npos);
  EXPECT_NE(Text.find("Referred To Location Name: Prairie Specialty Group\n"), std::string::npos);
  EXPECT_NE(Text.find("Location Name: North Clinic\n"), std::string::npos);
  // A field count of zero means every placeholder was replaced.
  EXPECT_EQ(dynamic_cast<VEXA::MailMerge::ODT::TVEXAMailMergeODTDocument*>(E.CurrentDocument())->FieldCount(), 0);
}

TEST_P(MailMergeDb, MissingCriteriaAreReportedBeforeRenderingNamingThePage) {
  // With only PatientID given, one placeholder belongs to the referred-to page. The check must
  // fail, name that page, and leave no document rendered.
  std::string ID = StoreTemplate("Referral", 1, {"Dear {{0AA8BB56EAA44C5C89BC18268EBE305F}},", "About {{1}}"});
  TVEXAMailMergePlugInsIntf PlugIns(Helper);
  TVEXAMailMergeExecution E(PlugIns);
  E.Inputs().Add("PatientID=1");
  E.SetMailMergeID(ID);
  try {
    E.CheckPanelsValidity();
    FAIL() << "no error";
  } catch (const SysUtils::Exception& Ex) {
    EXPECT_EQ(std::string(Ex.what()), "The criteria page \"Referred To\" has no value: give ReferToID");
  }
  EXPECT_EQ(E.CurrentDocument(), nullptr);
  // Pages whose collections the document does not use may stay empty.
  TVEXAMailMergeExecution Ok(PlugIns);
  Ok.Inputs().Add("PatientID=1");
  Ok.Inputs().Add("ReferToID=8");
  Ok.SetMailMergeID(ID);
  EXPECT_NO_THROW(Ok.CheckPanelsValidity());
  Ok.RenderMerge();
  EXPECT_NE(MergedText(Ok).find("Dear Martin,\nAbout Jane"), std::string::npos) << MergedText(Ok);
}

TEST_P(MailMergeDb, TemplatesTypesAndIteratorsAreChecked) {
  TVEXAMailMergePlugInsIntf PlugIns(Helper);
  TVEXAMailMergeExecution E(PlugIns);
  // Returns the exception text from SetMailMergeID, or an empty string if it succeeded.
  auto MessageOf = [&](const std::string& ID) {
    try {
      E.SetMailMergeID(ID);
    } catch (const SysUtils::Exception& Ex) {
      return std::string(Ex.what());
    }
    return std::string();
  };
  EXPECT_EQ(MessageOf("NOSUCHTEMPLATE"), "Mail Merge record not found!");
  EXPECT_EQ(MessageOf(StoreTemplate("Odd type", 9, {"x"})), "Could not find mail merge plug in item!");
  // A merge type registered with a plain descriptor is refused by name.
  auto* Plain = new uVEXAPlugInIntf::TVEXAPlugInItem();
  Plain->ItemTypeID = VEXAMailMergeConsts()->PlugInTypeIDs().MailMergeType;
  Plain->Index = "7";
  Plain->Title = "Plain Type";
  // Registrations persist in Helper for the rest of this test. So type 7 resolves to this plain
  // descriptor, and the later multi-page item adds to the one already registered.
  Helper.AddPlugInItem(Plain, nullptr);
  EXPECT_EQ(MessageOf(StoreTemplate("Plain", 7, {"x"})), "Plugin item is NOT TVEXAMailMergePlugInItem: Plain Type");
  // A second iterating page for multi-record merges.
  auto* Second = new uVEXAPlugInIntf::TVEXAPlugInItem();
  Second->ItemTypeID = VEXAMailMergeConsts()->PlugInTypeIDs().ValueCollectionUIMulti;
  Second->Index = "SECOND";
  Helper.AddPlugInItem(Second, [] {
    return uVEXAPlugInIntf::TVEXAPlugInItemIntfPtr(
        static_cast<uVEXAPlugInIntf::IVEXAPlugInItemIntf*>(new uMailMergeCriteria::TMailMergeDataMiningPage()));
  });
  // Template type 2 now sees two multi-record pages and is refused.
  EXPECT_EQ(MessageOf(StoreTemplate("Multi", 2, {"{{1}}"})), "Mail merge can only have one multi iterator!");
}

TEST_P(MailMergeDb, MultiMergeRendersOncePerPatientOfTheSearch) {
#if !ZOR_MAILMERGE_PDF
  GTEST_SKIP() << "PDF output is not part of this build";
#else
  std::string ID = StoreTemplate("Recall", 2, {"Dear {{19}} {{3}},", "Your age: {{18}}"});
  TVEXAMailMergePlugInsIntf PlugIns(Helper);
  TVEXAMailMergeExecution E(PlugIns);
  // The search ID alone drives the merge, and the iterator walks that search's patients.
  E.Inputs().Add("DataMiningID=SEARCH1");
  E.SetMailMergeID(ID);
  EXPECT_TRUE(E.IsMultiMailMerge());
  ASSERT_NE(E.MultiIterator(), nullptr);
  std::string Pdf = Platform::CreateTempFile("mmtest");
  std::vector<std::pair<int, int>> Progress;
  // The callback receives a one-based position and the total, once per rendered patient.
  int Pages = E.MergeToPDF(Pdf, [&](int Pos, int Count) { Progress.emplace_back(Pos, Count); });
  EXPECT_EQ(Pages, 2);
  EXPECT_EQ(Progress, (std::vector<std::pair<int, int>>{{1, 2}, {2, 2}}));
  std::string TextFile = Pdf + ".txt";
  // Needs the pdftotext tool on the path. The layout text is searched for each letter's greeting.
  ASSERT_EQ(std::system(("pdftotext -layout " + Pdf + " " + TextFile).c_str()), 0);
  std::ifstream In(TextFile);
  std::string Text((std::istreambuf_iterator<char>(In)), std::istreambuf_iterator<char>());
  // The search's patients in patient order: Jane (1), then John (2), one page each.
  size_t John = Text.find("Dear Mr. Public,"), Jane = Text.find("Dear Ms. Public,");
  EXPECT_NE(John, std::string::npos) << Text;
  EXPECT_NE(Jane, std::string::npos) << Text;
  // Patient 1's letter comes first even though the search rows list patient 2 first.
  EXPECT_LT(Jane, John);
  EXPECT_NE(Text.find('\f'), std::string::npos);
  // A form feed shows the page break, and the absence of '<' shows no markup leaked into the text.
  EXPECT_EQ(Text.find("<"), std::string::npos);
  std::remove(Pdf.c_str());
  std::remove(TextFile.c_str());
  // One patient instead of a search: that patient's letter alone.
  TVEXAMailMergeExecution One(PlugIns);
  One.Inputs().Add("PatientID=2");
  One.SetMailMergeID(ID);
  EXPECT_EQ(One.MergeToPDF(Pdf), 1);
  One.RenderMerge();
  EXPECT_NE(MergedText(One).find("Dear Mr. Public,"), std::string::npos);
  std::remove(Pdf.c_str());
  // Without a search the merge stops before rendering, naming the page.
  TVEXAMailMergeExecution None(PlugIns);
  None.SetMailMergeID(ID);
  // With neither a search nor a patient, the criteria check throws before anything is rendered.
  EXPECT_THROW(None.CheckPanelsValidity(), SysUtils::Exception);
#endif
}

TEST_P(MailMergeDb, UserVariablesTakeInputsDefaultsAndDeletedOnesPrintEmpty) {
  // V1 keeps its default, V2 takes the typed input, and GONE has no variable, so it prints empty.
  std::string ID = StoreTemplate("Vars", 1, {"A={{U:V1}};B={{U:V2}};C={{U:GONE}};"}, {{"V1", "one"}, {"V2", "two"}});
  TVEXAMailMergePlugInsIntf PlugIns(Helper);
  TVEXAMailMergeExecution E(PlugIns);
  E.Inputs().Add("VarV2=typed");
  E.SetMailMergeID(ID);
  E.RenderMerge();
  EXPECT_NE(MergedText(E).find("A=one;B=typed;C=;"), std::string::npos) << MergedText(E);
}

TEST_P(MailMergeDb, ExportImportMergeGivesTheSameLetter) {
  std::string ID = StoreTemplate("Letter", 1, {"# Hello", "Dear {{19}} {{3}} of {{6}} ({{U:V1}})"}, {{"V1", "x"}});
  uMailMergeData::TdatMailMergeData Data;
  std::string File = Platform::CreateTempFile("mmexport");
  // The exported file is expected to be XML with the document in a CDATA section.
  EXPECT_EQ(Data.ExportMailMergeTemplates({ID}, File), "1 mail merge templates successfully exported.");
  std::ifstream In(File, std::ios::binary);
  std::string XML((std::istreambuf_iterator<char>(In)), std::istreambuf_iterator<char>());
  std::remove(File.c_str());
  EXPECT_NE(XML.find("<Title>Quillon Mail Merge Templates</Title>"), std::string::npos);
  EXPECT_NE(XML.find("<![CDATA["), std::string::npos);
  std::vector<std::string> Imported = Data.ImportMailMergeTemplates(XML);
  ASSERT_EQ(Imported.size(), 1u);
  // Import stores a new template under a new ID. It keeps the name and the user variable, and
  // merging it must give the same text as the original.
  EXPECT_NE(Imported[0], ID);
  auto Copy = Data.ReadTemplate(Imported[0]);
  EXPECT_EQ(Copy->MailMergeName, "Letter");
  ASSERT_EQ(Copy->UserVariables.Count(), 1);
  EXPECT_EQ(Copy->UserVariables[0]->UserVariableID, "V1");

  auto Merge = [&](const std::string& TemplateID) {
    TVEXAMailMergePlugInsIntf PlugIns(Helper);
    TVEXAMailMergeExecution E(PlugIns);
    E.Inputs().Add("PatientID=1");
    E.SetMailMergeID(TemplateID);
    E.RenderMerge();
    return MergedText(E);
  };
  EXPECT_EQ(Merge(Imported[0]), Merge(ID));
  EXPECT_NE(Merge(ID).find("Dear Ms. Public of Chatham (x)"), std::string::npos);
}

TEST_P(MailMergeDb, ImportRefusesDamagedFiles) {
  std::string ID = StoreTemplate("Letter", 1, {"{{1}}"});
  uMailMergeData::TdatMailMergeData Data;
  std::string Good = Data.GenerateMailMergeTemplateXML({ID});
  // Replaces the first occurrence of From. A marker missing from the XML fails the test instead of
  // leaving the good file to be parsed as a bad case.
  auto Replace = [&](const std::string& From, const std::string& To) {
    std::string S = Good;
    size_t At = S.find(From);
    EXPECT_NE(At, std::string::npos) << From;
    if (At != std::string::npos) S.replace(At, From.size(), To);
    return S;
  };
  // The size element is built from the stored document's byte length, so the wrong-size case
  // replaces exactly that element.
  const std::string Size = "<Size>" + std::to_string(Data.ReadTemplate(ID)->Document.size()) + "</Size>";
  struct TCase {
    const char* What;
    std::string XML;
  } Cases[] = {
      {"not XML", "<MailMergeTemplates><Template>"},
      {"other root", "<Something/>"},
      {"bad base64", Replace("<![CDATA[", "<![CDATA[*")},
      {"wrong size", Replace(Size, "<Size>3</Size>")},
      {"unknown document type", Replace("<ObjType>1</ObjType>", "<ObjType>4</ObjType>")},
      {"unknown merge type", Replace("<MMType>1</MMType>", "<MMType>42</MMType>")},
      {"no name", Replace("<Name>Letter</Name>", "")},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.What);
    // Every damaged case must raise the import error type, not some other exception.
    EXPECT_THROW(Data.ParseMailMergeTemplateXML(C.XML), uMailMergeData::EMailMergeImportError);
  }
  // Only the template stored at the start of this test remains.
  EXPECT_EQ(Data.ListTemplates().size(), 1u);  // nothing stored by a refused import
}

// Every test runs once per backend, with the backend's name in the test name. The PostgreSQL runs
// skip themselves when the cluster is down.
INSTANTIATE_TEST_SUITE_P(Backends, MailMergeDb, ::testing::Values(TBackend::SQLite, TBackend::PostgreSQL),
                         [](const auto& Info) { return ZorServerTest::BackendName(Info.param); });
