/*
 * Tests superbill printing in two halves. The first half needs no database: it checks how
 * appointment-type IDs are validated, the text of the appointment filter, the page-row order, name
 * cutting by characters and the printed age. The second half runs on each backend from
 * DomainTestDb::AllBackends. SetUp fills one practice with a location, three providers, three
 * definitions, patients, an insurance history and six Monday appointments. Each test then builds a
 * TfrmSuperbill from an option set, sets its clock to Friday, prints through Print into a
 * temporary folder and searches the squeezed PDF text page by page. Numbering, aging and data
 * reads are swapped in through SetNumbers, SetAgingSource and an attached counting service.
 */
#include "domain/uSuperbill.h"
#include "domain/uSuperbillPreprinted.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "VEXAShared/RTL/DateUtils.h"
#include "domain/tests/DomainTestDb.h"
#include "printing/tests/PdfText.h"
#include "server/uLegacyDataSvcClient.h"

using namespace uSuperbill;
using DomainTestDb::TDomainBackendTest;
using VEXA::ServiceValue::TValue;
namespace fs = std::filesystem;

namespace {

double D(int Y, int M, int Day) { return DateUtils::EncodeDate(Y, M, Day); }
// Date and Clock wrap values as date-time TValues for row inserts.
TValue Date(int Y, int M, int Day) { return TValue::DateTime(D(Y, M, Day)); }
// A time is a fraction of a day, so Clock(9, 30) is 570 / 1440, about 0.3958.
TValue Clock(int H, int Mi) { return TValue::DateTime((H * 60 + Mi) / 1440.0); }

// ---- Without a database ---------------------------------------------------------------------------

TEST(SuperbillOptions, ApptTypeIDsAcceptOnlyNumbersSeparatedByCommas) {
  struct TCase {
    const char* Input;
    const char* Expected;  // nullptr: refused
  };
  // Spaces around numbers are dropped and leading zeros removed, so 007 gives 7; empty or blank
  // input gives an empty list. Refused inputs are empty items, a stray comma at either end, any
  // other separator, signs, hex, letters and an eleven-digit number.
  const TCase Cases[] = {
      {"", ""},          {"   ", ""},          {"1", "1"},        {"1,2,3", "1,2,3"},
      {" 1 , 2 ,3 ", "1,2,3"}, {"007", "7"},   {"1,,2", nullptr}, {"1,", nullptr},
      {",1", nullptr},   {"1;2", nullptr},     {"1) OR (1=1", nullptr}, {"-1", nullptr},
      {"1 2", nullptr},  {"0x10", nullptr},    {"99999999999", nullptr}, {"1,a", nullptr},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Input);
    if (C.Expected != nullptr) {
      EXPECT_EQ(CheckApptTypeIDs(C.Input), C.Expected);
    } else {
      // A refused list throws ESuperbillError instead of returning a value.
      EXPECT_THROW(CheckApptTypeIDs(C.Input), ESuperbillError);
    }
  }
}

// The IDs hold SQL text, and both BuildRows and AppointmentFilterSQL must refuse them with
// ESuperbillError.
TEST(SuperbillOptions, BadApptTypeIDsStopTheRunBeforeAnyStatement) {
  TSuperbillOptionSet O;
  O.SuperbillType = stAppointment;
  O.StartDate = O.EndDate = D(2024, 3, 11);
  O.ApptTypeIDs = "1) OR 1=1 --";
  TfrmSuperbill F(O);
  // No database is wired here: a statement sent would fail with another error.
  EXPECT_THROW(F.BuildRows(), ESuperbillError);
  EXPECT_THROW(AppointmentFilterSQL(O), ESuperbillError);
}

// Dates are written as MM/DD/YYYY and both end days are included. By default, statuses O and C are
// left out. Asking for cancelled appointments drops both status conditions, while a type list and
// a resource add an IN condition and an equality; the type list is rewritten without spaces.
TEST(SuperbillOptions, AppointmentFilterText) {
  TSuperbillOptionSet O;
  O.SuperbillType = stAppointment;
  O.StartDate = D(2024, 3, 11);
  O.EndDate = D(2024, 3, 12);
  EXPECT_EQ(AppointmentFilterSQL(O),
            "WHERE (Appt.AppointmentDate >= '03/11/2024' AND Appt.AppointmentDate <= '03/12/2024') AND "
            "Appt.AppointmentStatus <> 'O' AND Appt.AppointmentStatus <> 'C'");
  O.ApptTypeIDs = "2, 4";
  O.ResourceID = 3;
  O.IncludeCancelledAppointments = true;
  EXPECT_EQ(AppointmentFilterSQL(O),
            "WHERE (Appt.AppointmentDate >= '03/11/2024' AND Appt.AppointmentDate <= '03/12/2024') AND "
            "Appt.AppointmentTypeID IN (2,4) AND Appt.ResourceID = 3");
  // Given an appointment ID, ExistingPatientsSQL filters on that ID alone, with ORDER BY directly
  // after it.
  O.AppointmentID = 17;
  EXPECT_NE(ExistingPatientsSQL(O).find("WHERE AppointmentID = 17\nORDER BY"), std::string::npos);
}

// Rows sort by resource name, then appointment date, then start time. The Dr. B row of date 1 at
// 0.9 comes first, its two date-2 rows follow by time, and Room sorts last by name.
TEST(SuperbillOptions, PageRowsOrderAndNameLength) {
  std::vector<TSuperbillPageRow> Rows(4);
  Rows[0].ResourceName = "Room";
  Rows[0].AppointmentDate = 1;
  Rows[1].ResourceName = "Dr. B";
  Rows[1].AppointmentDate = 2;
  Rows[1].StartTime = 0.3;
  Rows[2].ResourceName = "Dr. B";
  Rows[2].AppointmentDate = 2;
  Rows[2].StartTime = 0.2;
  Rows[3].ResourceName = "Dr. B";
  Rows[3].AppointmentDate = 1;
  Rows[3].StartTime = 0.9;
  SortByAppointments(Rows);
  EXPECT_EQ(Rows[0].StartTime, 0.9);
  EXPECT_EQ(Rows[1].StartTime, 0.2);
  EXPECT_EQ(Rows[2].StartTime, 0.3);
  EXPECT_EQ(Rows[3].ResourceName, "Room");

  // Characters, not bytes: an accented letter is never cut in half.
  EXPECT_EQ(CutChars("Éléonore", 3), "Élé");
  EXPECT_EQ(CutChars("abc", 50), "abc");
  std::string Sixty;
  for (int I = 0; I < 30; ++I) Sixty += "éa";
  // PatientNameSize keeps 50 characters here: 25 pairs of é and a, which is 75 bytes.
  EXPECT_EQ(CutChars(Sixty, PatientNameSize).size(), 25 * 2u + 25u);  // "é" is two bytes
}

TEST(SuperbillPage, AgeIsTheShortAgeOnThePrintDay) {
  // Months are calendar months: 31 January to 1 March is one month, though only 30 days.
  struct TCase {
    double Birth, Today;
    const char* Age;
  };
  // Under one month the age is in days (1 dy, otherwise dys), under two years in months, and from
  // two years on in years; no birth date gives an empty age. 1 Feb to 1 Mar 2024 is a full month,
  // while 2 Feb gives only 28 days. 2 Mar 2022 to 1 Mar 2024 is one day short of 24 months, so it
  // prints 23 mos.
  const TCase Cases[] = {
      {D(2024, 1, 31), D(2024, 3, 1), "1 mos"},   {D(2024, 2, 1), D(2024, 3, 1), "1 mos"},
      {D(2024, 2, 2), D(2024, 3, 1), "28 dys"},   {D(2024, 2, 29), D(2024, 3, 1), "1 dy"},
      {D(2024, 3, 1), D(2024, 3, 1), "0 dys"},    {D(2022, 3, 2), D(2024, 3, 1), "23 mos"},
      {D(2022, 3, 1), D(2024, 3, 1), "2 yrs"},
      {D(1980, 5, 2), D(2024, 3, 1), "43 yrs"},   {0, D(2024, 3, 1), ""},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Age);
    TfrmSuperbill F(SingleSuperbill(0));
    F.Now = [&] { return C.Today + 0.75; };  // printed in the evening
    TSuperbillPageRow Row;  // no patient id: nothing is read
    Row.BirthDate = C.Birth;
    // Only the date part of Now counts: the evening time still gives the age of that day.
    EXPECT_EQ(F.PageData(&Row, false).Age, C.Age);
  }
}

// ---- Against a practice database ----------------------------------------------------------------

// Fixed aging: the child (patient 2) owes in two buckets, the family in three.
class TFakeAging : public ISuperbillAgingSource {
 public:
  // Records each call's patient and responsible patient, then fills the same buckets whoever asks.
  // As the page checks below read them, index 0 is 0 to 30 days, 1 is 31 to 60 and 4 is over 120.
  void GetAging(int PatientID, int ResponsiblePatientID, TSuperbillAging& A) override {
    Calls.push_back({PatientID, ResponsiblePatientID});
    A.Patient[0] = System::Currency(30);
    A.PatientIns[1] = System::Currency(120);
    A.Family[0] = System::Currency(45);
    A.FamilyIns[1] = System::Currency(120);
    A.Family[4] = System::Currency(-5);
  }
  // Calls arrive in no fixed order; the check sorts them before comparing.
  std::vector<std::pair<int, int>> Calls;
};

// The server's legacy data service, counting the reads sent through it.
class TCountingSvc : public uLegacyDataSvcClient::ILegacyDataSvc {
 public:
  explicit TCountingSvc(VEXA::RemoteService::TServiceConnection& C) : FRemote(C) {}
  // Only reads are counted; LegacyExecSQL passes writes through without touching Reads.
  std::string GetLegacyData(const uLegacyDataSvcClient::TLegacySQL& S) override {
    ++Reads;
    return FRemote.GetLegacyData(S);
  }
  int64_t LegacyExecSQL(const uLegacyDataSvcClient::TLegacySQLArray& A) override { return FRemote.LegacyExecSQL(A); }
  int Reads = 0;

 private:
  uLegacyDataSvcClient::TLegacyDataSvcRemote FRemote;
};

// A 60-character name with accents, each part as long as its column allows.
const char* const LongLast = "Château-Villeneuve-Å";  // 20
const char* const LongFirst = "Marie-Éléonore";       // 14
const char* const LongMiddle = "Anne-Sophie";         // 11
const char* const LongGoBy = "Mimi-Loué";             // 9

class SuperbillTest : public TDomainBackendTest {
 protected:
  // A fatal failure in the base SetUp ends this SetUp before any insert.
  void SetUp() override {
    TDomainBackendTest::SetUp();
    if (HasFatalFailure()) return;
    // mkdtemp replaces the XXXXXX in place, so the template string becomes the folder's path; a
    // null return means the folder was not created.
    std::string Tmpl = (fs::temp_directory_path() / "superbill-XXXXXX").string();
    ASSERT_NE(mkdtemp(Tmpl.data()), nullptr);
    Dir = Tmpl;
    auto& Db = TDomainBackendTest::Db();
    Db.Insert("Location", {{"LOCATIONID", 1}, {"LOCATIONNAME", "Willow Creek Family Medicine"},
                           {"STREET", "1200 Willow Creek Pkwy"}, {"STREET2", "Suite 200"}, {"CITY", "Springfield"},
                           {"STATE", "IL"}, {"ZIPCODE", "62704"}, {"PHONENUMBER", "2175550100"}});
    Db.Insert("Doctors", {{"DoctorID", 1}, {"FirstName", "Lena"}, {"LastName", "Marsh"}, {"SuperbillID", 1}});
    Db.Insert("Doctors", {{"DoctorID", 2}, {"FirstName", "Omar"}, {"LastName", "Okafor"}, {"SuperbillID", 2}});
    // Provider 3 has no definition, and its patient prints the General Form, which is
    // DefaultSuperbillID 3 in these runs.
    Db.Insert("Doctors", {{"DoctorID", 3}, {"FirstName", "Ruth"}, {"LastName", "Ngata"}, {"SuperbillID", TValue()}});
    struct TDef {
      int ID;
      const char* Title;
      int Items;
    };
    // Item codes are C, the definition ID and a two-digit number: C101 to C170, C201 to C204 and
    // C301 to C303.
    for (const TDef& Def : {TDef{1, "Office Visit Form", 70}, TDef{2, "Pediatric Form", 4}, TDef{3, "General Form", 3}}) {
      Db.Insert("Suprbill", {{"SuperbillID", Def.ID}, {"SuperbillName", Def.Title}, {"SuperbillTitle", Def.Title},
                             {"ShowInsuranceDetails", "T"}, {"ShowSignature", "T"}, {"ShowRecall", "T"},
                             {"HeaderSize", 3}, {"ItemSize", 8}, {"ItemSpacing", 1}, {"LineThickness", 1},
                             {"CompactFooter", "F"}});
      Db.Insert("SBGroups", {{"SuperbillGroupID", Def.ID * 10}, {"SuperbillID", Def.ID},
                             {"SuperbillGroupName", std::string(Def.Title) + " codes"}, {"OrderID", 1},
                             {"ColumnBreak", "F"}, {"PageBreak", "F"}});
      for (int I = 1; I <= Def.Items; ++I) {
        char Code[16];
        std::snprintf(Code, sizeof Code, "C%d%02d", Def.ID, I);
        Db.Insert("SBItems", {{"SuperbillItemID", Def.ID * 1000 + I}, {"SuperbillGroupID", Def.ID * 10},
                              {"SuperbillItemCode", Code}, {"SuperbillItemName", "Item " + std::to_string(I)},
                              {"OrderID", I}});
      }
    }
    // Resources 1 and 2 are providers whose detail IDs are doctors 1 and 2; the room has detail 0.
    Db.Insert("ApptRsrc", {{"ResourceID", 1}, {"ResourceName", "Dr. Lena Marsh"}, {"ResourceType", "D"},
                           {"ResourceDetailID", 1}});
    Db.Insert("ApptRsrc", {{"ResourceID", 2}, {"ResourceName", "Dr. Omar Okafor"}, {"ResourceType", "D"},
                           {"ResourceDetailID", 2}});
    Db.Insert("ApptRsrc", {{"ResourceID", 3}, {"ResourceName", "Procedure Room"}, {"ResourceType", "R"},
                           {"ResourceDetailID", 0}});

    // Patient 1's name parts fill a 60-character full name. ResponsiblePatientID 0 makes the
    // patient their own responsible party, printed as Responsible: Self.
    Db.Insert("Patients", {{"PatientID", 1}, {"FirstName", LongFirst}, {"LastName", LongLast}, {"MiddleName", LongMiddle},
                           {"GoByName", LongGoBy}, {"Sex", "F"},
                           {"BirthDate", Date(1980, 5, 2)}, {"ResponsiblePatientID", 0}, {"DoctorID", 1},
                           {"ChartNumber", "00123"}, {"MailingAddressID", 11}, {"MainPhoneID", 12},
                           {"SocialSecurity", "123456789"}});
    Db.Insert("PatAddr", {{"PatientAddressID", 11}, {"PatientID", 1}, {"Street", "12 Maple Ave"}, {"Street2", ""},
                          {"City", "Springfield"}, {"State", "IL"}, {"Zipcode", "627040000"}});
    Db.Insert("PatFone", {{"PatientPhoneNumberID", 12}, {"PatientID", 1}, {"PhoneNumber", "2175551234"}});
    // Patient 2's responsible party is patient 1, so the child's page names patient 1 and carries
    // the family aging.
    Db.Insert("Patients", {{"PatientID", 2}, {"FirstName", "Felix"}, {"LastName", "Quintero"}, {"Sex", "M"},
                           {"BirthDate", Date(2022, 1, 15)}, {"ResponsiblePatientID", 1}, {"DoctorID", 3}});
    Db.Insert("Patients", {{"PatientID", 3}, {"FirstName", "Hannah"}, {"LastName", "Lindqvist"}, {"Sex", "F"},
                           {"ResponsiblePatientID", 0}, {"DoctorID", 2}});
    // Only patient 3 has a BALANCE row, the source of the 02/20/2024 last visit; patient 2's page
    // prints None.
    Db.Insert("BALANCE", {{"PatientID", 3}, {"BalanceType", "P"}, {"LastVisitDate", Date(2024, 2, 20)}});

    // Patient 3's coverage changes on Saturday 9 March.
    Db.Insert("InsComp", {{"InsuranceID", 1}, {"InsuranceName", "Acme Old Health"}});
    Db.Insert("InsComp", {{"InsuranceID", 2}, {"InsuranceName", "Blue Prairie"}});
    Db.Insert("InsComp", {{"InsuranceID", 3}, {"InsuranceName", "Medicare Part B"}});
    Db.Insert("InsComp", {{"InsuranceID", 4}, {"InsuranceName", "Acme Dental"}});
    // One policy per carrier for patient 3, with member numbers MEM1 to MEM4; only policy 2 has a
    // copay of 20.
    for (int P = 1; P <= 4; ++P)
      Db.Insert("PatIns", {{"PatientInsuranceID", P}, {"PatientID", 3}, {"InsuranceID", P},
                           {"ClaimIDNumber", "MEM" + std::to_string(P)}, {"GroupNumber", "GRP" + std::to_string(P)},
                           {"Copay", P == 2 ? 20.0 : 10.0}, {"IsPercent", "F"}});
    // History 1 ends Friday 8 March and links policy 1 only. History 2 starts 9 March with no end
    // and links policies 2, 3 and 4 by OrderID 1 to 3, which print as Primary, Secondary and
    // Tertiary.
    Db.Insert("PatInsHi", {{"PatientInsuranceHistoryID", 1}, {"PatientID", 3}, {"StartDate", Date(2024, 1, 1)},
                           {"EndDate", Date(2024, 3, 8)}});
    Db.Insert("PatInsHi", {{"PatientInsuranceHistoryID", 2}, {"PatientID", 3}, {"StartDate", Date(2024, 3, 9)},
                           {"EndDate", TValue()}});
    Db.Insert("PatInsLi", {{"PatientInsuranceLinkID", 1}, {"PatientInsuranceHistoryID", 1}, {"PatientInsuranceID", 1},
                           {"OrderID", 1}});
    for (int O = 1; O <= 3; ++O)
      Db.Insert("PatInsLi", {{"PatientInsuranceLinkID", 1 + O}, {"PatientInsuranceHistoryID", 2},
                             {"PatientInsuranceID", 1 + O}, {"OrderID", O}});

    struct TAppt {
      int ID, Patient, Resource, Hour;
      const char* Status;
      int Type;
    };
    // All six appointments fall on Monday 11 March and last half an hour. Appointment 5 has
    // patient 0, a new patient known only by the NewPatient fields. Appointment 4 is canceled by
    // the office (O) and appointment 3 is a no-show (N).
    const TAppt Appts[] = {
        {1, 1, 1, 9, "S", 1},  {2, 2, 3, 10, "S", 2}, {3, 3, 2, 8, "N", 2},
        {4, 1, 1, 15, "O", 2}, {5, 0, 2, 11, "S", 1}, {6, 3, 2, 13, "S", 4},
    };
    for (const TAppt& A : Appts) {
      Db.Insert("Appt", {{"AppointmentID", A.ID}, {"PatientID", A.Patient}, {"ResourceID", A.Resource},
                         {"AppointmentDate", Date(2024, 3, 11)}, {"StartTime", Clock(A.Hour, 0)},
                         {"EndTime", Clock(A.Hour, 30)}, {"AppointmentStatus", A.Status},
                         {"AppointmentTypeID", A.Type}, {"ReferringDoctorID", 0}, {"InWorkspace", "F"},
                         {"NewPatientFirstName", A.Patient == 0 ? "Zoë" : ""},
                         {"NewPatientLastName", A.Patient == 0 ? "Ångström" : ""},
                         {"NewPatientSex", A.Patient == 0 ? "F" : ""}});
    }
  }
  // Dir stays empty when SetUp stopped before creating the folder, so nothing is removed then.
  void TearDown() override {
    if (!Dir.empty()) fs::remove_all(Dir);
    TDomainBackendTest::TearDown();
  }

  // A one-day appointment run for Monday at location 1, with definition 3 as the fallback.
  TSuperbillOptionSet AppointmentRun() const {
    TSuperbillOptionSet O;
    O.SuperbillType = stAppointment;
    O.StartDate = O.EndDate = D(2024, 3, 11);
    O.LocationID = 1;
    O.DefaultSuperbillID = 3;
    return O;
  }
  // Printed on Friday 8 March 2024 at 4:05 PM for Monday's appointments.
  static double Friday() { return D(2024, 3, 8) + (16 * 60 + 5) / 1440.0; }

  // Fixes the print clock, prints to out.pdf and returns that file's text per page after
  // PdfText::Squeeze. Count receives Superbill's return value.
  std::vector<std::string> Print(TfrmSuperbill& F, int& Count) {
    F.Now = Friday;
    F.SetOutputFile((Dir / "out.pdf").string());
    Count = F.Superbill();
    auto Pages = PdfText::Pages((Dir / "out.pdf").string(), true);
    for (auto& P : Pages) P = PdfText::Squeeze(P);
    return Pages;
  }

  fs::path Dir;
};

// Each TEST_P below runs once per backend from AllBackends, named by BackendName.
INSTANTIATE_TEST_SUITE_P(Backends, SuperbillTest, DomainTestDb::AllBackends(), DomainTestDb::BackendName);

// Pages follow resource name, then start time. Dr. Lena Marsh (appointment 1) comes first, then
// Dr. Omar Okafor at 8, 11 and 13 o'clock (appointments 3, 5 and 6), then Procedure Room
// (appointment 2). Numbers 1 to 5 are handed out in that print order.
TEST_P(SuperbillTest, AppointmentRunPrintsAPagePerAppointmentInResourceOrder) {
  TFakeAging Aging;
  TSuperbillServerNumbers Numbers(Db().Connection());
  TfrmSuperbill F(AppointmentRun());
  F.SetAgingSource(&Aging);
  F.SetNumbers(&Numbers);
  int Count = 0;
  auto Pages = Print(F, Count);

  // The office-canceled appointment (4) gets none; the no-show (3) does.
  ASSERT_EQ(Count, 5);
  ASSERT_EQ(Pages.size(), 5u);
  // The accented names must leave UnknownGlyphs at 0.
  EXPECT_EQ(F.UnknownGlyphs(), 0);
  const std::string FullName =
      std::string(LongLast) + ", " + LongFirst + " " + LongMiddle + " (" + LongGoBy + ")";  // 60 characters
  // The printed name is cut to 50 characters, so the full 60-character name must appear nowhere on
  // page 0.
  const std::string CutName = CutChars(FullName, 50);
  ASSERT_NE(CutName, FullName);
  struct TExpect {
    const char* Who;
    const char* Number;
    const char* Title;
    const char* Resource;
    const char* At;
  };
  const TExpect Expect[] = {
      {CutName.c_str(), "0000000001", "Office Visit Form", "Dr. Lena Marsh", "9:00 AM"},
      {"Lindqvist, Hannah", "0000000002", "Pediatric Form", "Dr. Omar Okafor", "8:00 AM"},
      {"Ångström, Zoë", "0000000003", "Pediatric Form", "Dr. Omar Okafor", "11:00 AM"},
      {"Lindqvist, Hannah", "0000000004", "Pediatric Form", "Dr. Omar Okafor", "1:00 PM"},
      {"Quintero, Felix", "0000000005", "General Form", "Procedure Room", "10:00 AM"},
  };
  for (size_t I = 0; I < 5; ++I) {
    SCOPED_TRACE(I);
    const std::string& P = Pages[I];
    EXPECT_NE(P.find(Expect[I].Who), std::string::npos) << P;
    EXPECT_NE(P.find(Expect[I].Number), std::string::npos);
    EXPECT_NE(P.find(Expect[I].Title), std::string::npos);
    EXPECT_NE(P.find(std::string("Resource: ") + Expect[I].Resource), std::string::npos);
    EXPECT_NE(P.find(std::string("Appointment: Monday, Mar 11, 2024 at ") + Expect[I].At), std::string::npos);
    EXPECT_NE(P.find("Printed: Friday, Mar 8, 2024 at 4:05 PM"), std::string::npos);
    EXPECT_NE(P.find("Willow Creek Family Medicine"), std::string::npos);
  }
  EXPECT_EQ(Pages[0].find(FullName), std::string::npos);
  // All 70 items of the long definition on the first page, in more than one column.
  for (const char* Code : {"C101", "C135", "C170"}) EXPECT_NE(Pages[0].find(Code), std::string::npos) << Code;
  EXPECT_NE(Pages[0].find("Responsible: Self"), std::string::npos);

  // Coverage of Monday, not of Friday: the three new policies by order, the old one nowhere.
  for (size_t I : {1u, 3u}) {
    SCOPED_TRACE(I);
    EXPECT_NE(Pages[I].find("Primary: Blue Prairie"), std::string::npos) << Pages[I];
    EXPECT_NE(Pages[I].find("Secondary: Medicare Part B"), std::string::npos);
    EXPECT_NE(Pages[I].find("Tertiary: Acme Dental"), std::string::npos);
    // The ID and copay are the primary policy's: MEM2, and the 20 that only policy 2 has.
    EXPECT_NE(Pages[I].find("ID: MEM2"), std::string::npos);
    EXPECT_NE(Pages[I].find("Copay: $20.00"), std::string::npos);
    EXPECT_NE(Pages[I].find("Last Visit: 02/20/2024"), std::string::npos);
    EXPECT_EQ(Pages[I].find("Acme Old"), std::string::npos);
  }
  // The child's family: responsible party and the family aging.
  EXPECT_NE(Pages[4].find("Responsible: 1 - Château"), std::string::npos) << Pages[4];
  EXPECT_NE(Pages[4].find("$150.00"), std::string::npos);   // patient 0-30 + insurance 31-60 as total
  EXPECT_NE(Pages[4].find("($5.00)"), std::string::npos);   // the family's credit over 120 days
  EXPECT_NE(Pages[4].find("Primary: None"), std::string::npos);
  EXPECT_NE(Pages[4].find("Last Visit: None"), std::string::npos);
  // The new patient has no aging and no insurance.
  EXPECT_EQ(Pages[2].find("91-120"), std::string::npos);
  // Patient 1 has aging, so its page shows the bucket headings that the new patient's page lacks.
  EXPECT_NE(Pages[0].find("91-120"), std::string::npos);

  // Patient 1 and child 2 both ask with responsible party 1, and patient 3 asks once per page,
  // twice in all. The new patient never asks.
  std::sort(Aging.Calls.begin(), Aging.Calls.end());
  EXPECT_EQ(Aging.Calls, (std::vector<std::pair<int, int>>{{1, 1}, {2, 1}, {3, 3}, {3, 3}}));
  // SBTrack gets one row per number handed out; the new patient's row stores PatientID 0.
  EXPECT_EQ(Db().Scalar("SELECT COUNT(*) FROM SBTrack"), "5");
  EXPECT_EQ(Db().Scalar("SELECT PatientID FROM SBTrack WHERE SuperbillNumber = 3"), "0");
  EXPECT_EQ(Db().Scalar("SELECT PatientID FROM SBTrack WHERE SuperbillNumber = 5"), "2");
  // Definitions 1, 2, 3 loaded once each: consecutive pages of one provider share the layout.
  EXPECT_EQ(F.DefinitionLoads(), 3);
}

TEST_P(SuperbillTest, EachFurtherPolicyCostsOneRead) {
  // Patient 3 has one policy in February and three from 9 March: the coverage of the visit date
  // is read once, and each policy after that with one statement, carrier included.
  auto Counter = std::make_unique<TCountingSvc>(Db().Connection());
  TCountingSvc* Count = Counter.get();
  // The counting service replaces the backend's own, so every read of the page goes through it.
  Db().Detach();
  Db().Attach(std::move(Counter));
  TFakeAging Aging;
  auto Page = [&](double VisitDate, int& Reads) {
    TSuperbillOptionSet O = SingleSuperbill(3);
    O.VisitDate = VisitDate;
    O.LocationID = 1;
    O.DefaultSuperbillID = 3;
    TfrmSuperbill F(O);
    F.SetAgingSource(&Aging);
    F.Now = Friday;
    F.BuildRows();
    // Reads made by BuildRows are left out; only the reads made by PageData are counted.
    Count->Reads = 0;
    TSuperbillPageData P = F.PageData(&F.Rows().at(0), false);
    Reads = Count->Reads;
    return P;
  };
  int One = 0, Three = 0;
  const TSuperbillPageData February = Page(D(2024, 2, 1), One);
  const TSuperbillPageData March = Page(D(2024, 3, 11), Three);
  EXPECT_EQ(February.InsuranceName[0], "Acme Old Health");
  // With no second policy, the secondary name prints None.
  EXPECT_EQ(February.InsuranceName[1], "None");
  EXPECT_EQ(March.InsuranceName[0], "Blue Prairie");
  EXPECT_EQ(March.InsuranceName[2], "Acme Dental");
  EXPECT_EQ(March.Copay, "$20.00");
  EXPECT_GT(One, 0);
  EXPECT_EQ(Three - One, 2);
}

// A preview of resource 1 draws its one page to a PNG instead of the PDF and takes no number, so
// SBTrack stays empty.
TEST_P(SuperbillTest, PreviewDrawsNoNumber) {
  TSuperbillServerNumbers Numbers(Db().Connection());
  TSuperbillOptionSet O = AppointmentRun();
  O.Preview = true;
  O.ResourceID = 1;
  TfrmSuperbill F(O);
  F.SetNumbers(&Numbers);
  F.Now = Friday;
  F.SetPreviewFile((Dir / "preview.png").string());
  F.SetPreviewDpi(30);
  ASSERT_EQ(F.Superbill(), 1);
  ASSERT_EQ(F.FilesWritten().size(), 1u);
  EXPECT_EQ(F.FilesWritten()[0], (Dir / "preview.png").string());
  EXPECT_TRUE(fs::exists(Dir / "preview.png"));
  EXPECT_EQ(Db().Scalar("SELECT COUNT(*) FROM SBTrack"), "0");
}

// Five of the six appointments print by default. Including cancelled ones adds appointment 4.
// Types 2 and 4 keep appointments 2, 3 and 6, since 4 is canceled. Resource 2 keeps 3, 5 and 6,
// and leaving out new patients drops 5. A new patient's appointment picked by ID gives no page.
TEST_P(SuperbillTest, FiltersOfAnAppointmentRun) {
  struct TCase {
    const char* Name;
    std::function<void(TSuperbillOptionSet&)> Change;
    int Expected;
  };
  const TCase Cases[] = {
      {"canceled included", [](TSuperbillOptionSet& O) { O.IncludeCancelledAppointments = true; }, 6},
      {"types 2 and 4", [](TSuperbillOptionSet& O) { O.ApptTypeIDs = " 2 ,4"; }, 3},
      {"one resource", [](TSuperbillOptionSet& O) { O.ResourceID = 2; }, 3},
      {"existing patients only", [](TSuperbillOptionSet& O) { O.IncludeNewPatients = false; }, 4},
      {"new patients only", [](TSuperbillOptionSet& O) { O.IncludeExistingPatients = false; }, 1},
      {"one appointment", [](TSuperbillOptionSet& O) { O.AppointmentID = 3; }, 1},
      {"a new patient's appointment by ID gives no page", [](TSuperbillOptionSet& O) { O.AppointmentID = 5; }, 0},
      {"another day", [](TSuperbillOptionSet& O) { O.StartDate = O.EndDate = D(2024, 3, 12); }, 0},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    TSuperbillOptionSet O = AppointmentRun();
    C.Change(O);
    TfrmSuperbill F(O);
    F.BuildRows();
    EXPECT_EQ(F.PageCount(), C.Expected);
  }
  // An empty report writes nothing.
  TSuperbillOptionSet O = AppointmentRun();
  O.StartDate = O.EndDate = D(2024, 3, 12);
  TfrmSuperbill F(O);
  int Count = -1;
  Print(F, Count);
  EXPECT_EQ(Count, 0);
  EXPECT_FALSE(fs::exists(Dir / "out.pdf"));
}

// SuperbillID -1 and 0 both leave the choice to the provider (pmDefault), while a positive ID
// overrides it (pmOverride). DoctorID picks another provider's definition, and a provider without
// one falls back to definition 3. Coverage is read for the visit date when one is given, otherwise
// for Now, Friday 8 March, when patient 3 still had the old policy.
TEST_P(SuperbillTest, SingleSuperbillLayoutAndCoverageDay) {
  struct TCase {
    const char* Name;
    int Patient, SuperbillID, DoctorID;
    double VisitDate;
    const char* Title;
    TSuperbillPrintMode Mode;
    const char* Insurance;
  };
  const TCase Cases[] = {
      {"own provider's definition", 1, -1, 0, 0, "Office Visit Form", pmDefault, "Primary: None"},
      {"definition 0 means none", 1, 0, 0, 0, "Office Visit Form", pmDefault, "Primary: None"},
      {"chosen definition overrides", 1, 2, 0, 0, "Pediatric Form", pmOverride, "Primary: None"},
      {"a named provider's definition", 1, -1, 2, 0, "Pediatric Form", pmDefault, "Primary: None"},
      {"provider without a definition", 2, -1, 0, 0, "General Form", pmDefault, "Primary: None"},
      {"today's coverage (Friday)", 3, -1, 0, 0, "Pediatric Form", pmDefault, "Primary: Acme Old Health"},
      {"the visit's coverage", 3, -1, 0, D(2024, 3, 11), "Pediatric Form", pmDefault, "Primary: Blue Prairie"},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    TSuperbillOptionSet O = SingleSuperbill(C.Patient);
    O.SuperbillID = C.SuperbillID;
    O.DoctorID = C.DoctorID;
    O.VisitDate = C.VisitDate;
    O.LocationID = 1;
    O.DefaultSuperbillID = 3;
    TfrmSuperbill F(O);
    int Count = 0;
    auto Pages = Print(F, Count);
    EXPECT_EQ(F.PrintMode(), C.Mode);
    ASSERT_EQ(Count, 1);
    ASSERT_EQ(Pages.size(), 1u);
    EXPECT_NE(Pages[0].find(C.Title), std::string::npos) << Pages[0];
    EXPECT_NE(Pages[0].find(C.Insurance), std::string::npos) << Pages[0];
    if (C.VisitDate != 0) {
      EXPECT_NE(Pages[0].find("Visit Date: Monday, Mar 11, 2024"), std::string::npos);
    }
    EXPECT_EQ(Pages[0].find("000000000"), std::string::npos);  // no numbering source: no number
  }
}

// The sample prints Sample Superbill with definition 2's items, none of definition 3's despite the
// default, and no Patient: label.
TEST_P(SuperbillTest, SampleIsOnePageOfItsDefinition) {
  TSuperbillServerNumbers Numbers(Db().Connection());
  TSuperbillOptionSet O = SampleSuperbill(2);
  O.LocationID = 1;
  O.DefaultSuperbillID = 3;
  TfrmSuperbill F(O);
  F.SetNumbers(&Numbers);
  int Count = 0;
  auto Pages = Print(F, Count);
  ASSERT_EQ(Count, 1);
  ASSERT_EQ(Pages.size(), 1u);
  EXPECT_NE(Pages[0].find("Sample Superbill"), std::string::npos);
  EXPECT_NE(Pages[0].find("C204"), std::string::npos);
  EXPECT_EQ(Pages[0].find("C301"), std::string::npos);
  EXPECT_EQ(Pages[0].find("Patient:"), std::string::npos);
}

// No aging source is set, so the aging here comes from the ledger rows inserted below. The charge
// date is taken from the real current date, so it stays 45 days old whenever the test runs.
TEST_P(SuperbillTest, TheLedgersAgingOfTheFamilyByDefault) {
  // A posted charge of the child's, 45 days old: the child's and the family's 31-60 bucket.
  const double Charged = DateUtils::Date() - 45;
  Db().Insert("Trans", {{"TransactionID", 1}, {"PatientID", 2}, {"TransactionType", "B"}, {"PostStatus", "P"},
                       {"TransactionDate", TValue::DateTime(Charged)}, {"TransactionAmount", 40.0},
                       {"LinkedTransactionID", 0}});
  // All 40 is owed by the patient, none by insurance or employer.
  Db().Insert("TranPaid", {{"TransactionID", 1}, {"PatientOwes", 40.0}, {"InsuranceOwes", 0.0}, {"EmployerOwes", 0.0}});
  for (int Patient : {2, 1}) {
    SCOPED_TRACE(Patient);
    TSuperbillOptionSet O = SingleSuperbill(Patient);
    O.LocationID = 1;
    O.DefaultSuperbillID = 3;
    TfrmSuperbill F(O);
    int Count = 0;
    auto Pages = Print(F, Count);
    ASSERT_EQ(Pages.size(), 1u);
    // Patient row: 0-30, 31-60, ...; the family row below it.
    const size_t PatientRow = Pages[0].find("Patient $0.00 $40.00");
    const size_t FamilyRow = Pages[0].find("Family $0.00 $40.00 $0.00 $0.00 $0.00 $40.00 $0.00 $40.00");
    // The patient row with 40 in the 31-60 bucket shows only on the child's page; the parent's
    // page shows the charge in the family row alone.
    EXPECT_EQ(PatientRow != std::string::npos, Patient == 2) << Pages[0];
    EXPECT_NE(FamilyRow, std::string::npos) << Pages[0];
  }
}

TEST_P(SuperbillTest, PreprintedPathAnswersWithThePdf) {
  uSuperbillPreprinted::RegisterSuperbillReportService();
  // The local struct's destructor unregisters the service even when an ASSERT returns early.
  struct TUnregister {
    ~TUnregister() { uSuperbillPreprinted::UnregisterSuperbillReportService(); }
  } Unregister;
  TSuperbillPreprintedOptions P;
  P.PrintMode = spmByAppointments;
  P.StartDate = P.EndDate = D(2024, 3, 11);
  P.LocationID = 1;
  P.DefaultSuperbillID = 3;
  P.ResourceID = 2;

  auto ReadPdf = [&](const std::string& Bytes) {
    const std::string File = (Dir / "preprinted.pdf").string();
    std::ofstream(File, std::ios::binary) << Bytes;
    auto Pages = PdfText::Pages(File, true);
    for (auto& Page : Pages) Page = PdfText::Squeeze(Page);
    return Pages;
  };
  // Through the query layer this process already has on the server.
  auto Pages = ReadPdf(uSuperbillPreprinted::SuperbillPreprinted(Db().Connection(), P));
  ASSERT_EQ(Pages.size(), 3u);
  EXPECT_NE(Pages[0].find("Lindqvist, Hannah"), std::string::npos);
  EXPECT_NE(Pages[1].find("Ångström, Zoë"), std::string::npos);
  EXPECT_NE(Pages[2].find("0000000003"), std::string::npos);
  EXPECT_EQ(Db().Scalar("SELECT COUNT(*) FROM SBTrack"), "3");

  // As a server process without a query layer of its own: the call binds one for itself and
  // leaves none behind.
  auto* Saved = uVEXADatabaseAbstractLayer::DefaultConnection();
  uVEXADatabaseAbstractLayer::DefaultConnection() = nullptr;
  P.PrintMode = spmSinglePatient;
  P.PatientID = 3;
  P.StartDate = D(2024, 3, 11);
  std::string Single = uSuperbillPreprinted::SuperbillPreprinted(Db().Connection(), P);
  EXPECT_EQ(uVEXADatabaseAbstractLayer::DefaultConnection(), nullptr);
  uVEXADatabaseAbstractLayer::DefaultConnection() = Saved;
  uLegacyDataSvcClient::LegacyDataSvcClient().SetServiceConnection(&Db().Connection());
  Pages = ReadPdf(Single);
  ASSERT_EQ(Pages.size(), 1u);
  EXPECT_NE(Pages[0].find("Primary: Blue Prairie"), std::string::npos) << Pages[0];
  EXPECT_NE(Pages[0].find("Visit Date: Monday, Mar 11, 2024"), std::string::npos);
  // Numbering continues from the run above, so this page gets 4.
  EXPECT_NE(Pages[0].find("0000000004"), std::string::npos);

  // An empty report is an empty answer; bad options are refused before any statement.
  P.PrintMode = spmByAppointments;
  P.StartDate = P.EndDate = D(2024, 3, 12);
  // No appointments fall on 12 March, so the answer is an empty string.
  EXPECT_EQ(uSuperbillPreprinted::SuperbillPreprinted(Db().Connection(), P), "");
  P.ApptTypeIDs = "1; DELETE FROM Appt";
  try {
    uSuperbillPreprinted::SuperbillPreprinted(Db().Connection(), P);
    ADD_FAILURE() << "no fault";
  } catch (const SysUtils::Exception& E) {
    EXPECT_NE(E.Message().find("ApptTypeIDs"), std::string::npos) << E.Message();
  }
  // All six Appt rows are still there after the refused call.
  EXPECT_EQ(Db().Scalar("SELECT COUNT(*) FROM Appt"), "6");

  // The record keeps every field.
  TSuperbillPreprintedOptions R;
  R.StartDate = D(2024, 1, 2);
  R.EndDate = D(2024, 1, 3);
  R.ApptTypeIDs = "1,2";
  R.PrintMode = spmSinglePatient;
  R.PatientID = 9;
  R.DoctorID = 4;
  R.IncludeCancelledAppointments = true;
  R.SuperbillID = 5;
  // Options go to a record and back; each field set here must come back unchanged.
  auto Back = uSuperbillPreprinted::OptionsFromRecord(uSuperbillPreprinted::OptionsToRecord(R));
  EXPECT_EQ(Back.StartDate, R.StartDate);
  EXPECT_EQ(Back.EndDate, R.EndDate);
  EXPECT_EQ(Back.ApptTypeIDs, "1,2");
  EXPECT_EQ(Back.PrintMode, spmSinglePatient);
  EXPECT_EQ(Back.PatientID, 9);
  EXPECT_EQ(Back.DoctorID, 4);
  EXPECT_TRUE(Back.IncludeCancelledAppointments);
  EXPECT_EQ(Back.SuperbillID, 5);
}

}  // namespace
