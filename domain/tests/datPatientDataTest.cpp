/*
 * Tests the patient data module in two parts. The first is a pure date-period check. The second is
 * a set of lookups against the patients.sql fixture, run once per backend the test database
 * offers. Each database test gets a fresh TdatPatientData made after the fixture is loaded. It
 * calls GetPatient or a Lookup method, then reads fields from the query that lookup filled,
 * through accessors such as Patient, PatientAddress, Balance, PatIns and PatInsHi. Each read
 * therefore has to follow the lookup that positioned that query. The insurance cases are traced by
 * patient, date and order against the fixture's coverage periods and their policy links.
 */
#include "domain/datPatientData.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "VEXAShared/RTL/DateUtils.h"
#include "domain/tests/DomainTestDb.h"

using namespace datPatientData;
using DateUtils::EncodeDate;
using DateUtils::EncodeDateTime;

// IsInDatePeriod treats both ends as inclusive and a zero start or end as open. It compares full
// date-times, so an end stored at midnight shuts out later hours of that same day.
TEST(datPatientData, IsInDatePeriod) {
  const TDateTime Start = EncodeDate(2024, 3, 1);
  const TDateTime End = EncodeDate(2024, 8, 31);
  struct TCase {
    const char* Label;
    TDateTime Date, Start, End;
    bool Expected;
  };
  // With Start 2024-03-01 and End 2024-08-31, an end of End + 0.5 moves the cut-off to noon of the
  // last day. End + 0.25 (06:00) is then inside and End + 0.75 (18:00) is outside.
  const TCase Cases[] = {
      {"first day", Start, Start, End, true},
      {"last day", End, Start, End, true},
      {"inside", EncodeDate(2024, 5, 5), Start, End, true},
      {"day before", EncodeDate(2024, 2, 29), Start, End, false},
      {"day after", EncodeDate(2024, 9, 1), Start, End, false},
      // Full date-times: a time of day on the last day is after an end at midnight.
      {"last day, afternoon", End + 0.5, Start, End, false},
      {"first day, afternoon", Start + 0.5, Start, End, true},
      {"end at noon, morning", End + 0.25, Start, End + 0.5, true},
      {"end at noon, evening", End + 0.75, Start, End + 0.5, false},
      {"open end", EncodeDate(2099, 1, 1), Start, 0, true},
      {"open end, before start", EncodeDate(2024, 1, 1), Start, 0, false},
      {"open start", EncodeDate(1990, 1, 1), 0, End, true},
      {"open both", EncodeDate(1990, 1, 1), 0, 0, true},
  };
  // The label is attached to every failure inside the loop, so the failing row can be named.
  for (const TCase& Case : Cases) {
    SCOPED_TRACE(Case.Label);
    EXPECT_EQ(IsInDatePeriod(Case.Date, Case.Start, Case.End), Case.Expected);
  }
}

// The base class connects to the backend given by the test parameter, and patients.sql is loaded
// before any query object exists.
class datPatientDataDb : public DomainTestDb::TDomainBackendTest {
 protected:
  void SetUp() override {
    TDomainBackendTest::SetUp();
    // A fatal failure in the base setup ends SetUp here, so the fixture is never loaded into a
    // database that is not there.
    if (HasFatalFailure()) return;
    Db().LoadFixture("patients.sql");
    // Made once the query layer is wired: a query takes its interface when it is created.
    FData = std::make_unique<TdatPatientData>();
  }
  // Data() dereferences this without a check. It is filled in SetUp before any test body runs.
  std::unique_ptr<TdatPatientData> FData;
  TdatPatientData& Data() { return *FData; }
};

// GetPatient copies the row into the record only when the row exists. For ID 999 it returns false
// and the caller's record still holds its "kept" first name.
TEST_P(datPatientDataDb, GetPatientReadsTheRow) {
  TPatientRecord P;
  ASSERT_TRUE(Data().GetPatient(2, P));
  EXPECT_EQ(P.PatientID, 2);
  EXPECT_EQ(P.ResponsiblePatientID, 1);
  EXPECT_EQ(P.ChartNumber, "SM002");
  EXPECT_EQ(P.FirstName, "Mary");
  EXPECT_EQ(P.LastName, "Smith");
  EXPECT_EQ(P.Sex, "F");
  EXPECT_EQ(P.MaritalStatus, "M");
  EXPECT_EQ(P.MailingAddressID, 11);
  EXPECT_EQ(P.MainPhoneID, 24);
  // A 29 February birth date has to read back unchanged on every backend.
  EXPECT_DOUBLE_EQ(P.BirthDate, EncodeDate(1972, 2, 29));
  // A patient with no deceased date reads back as 0.
  EXPECT_EQ(P.DeceasedDate, 0);

  TPatientRecord Untouched;
  Untouched.FirstName = "kept";
  EXPECT_FALSE(Data().GetPatient(999, Untouched));
  EXPECT_EQ(Untouched.FirstName, "kept");
  // LookupPatient only positions the Patient query. The test then reads patient 6's last name from
  // that query.
  EXPECT_TRUE(Data().LookupPatient(6));
  EXPECT_EQ(Data().Patient().FieldByName("LastName")->AsString(), "Contact");
  EXPECT_FALSE(Data().LookupPatient(999));
}

TEST_P(datPatientDataDb, AddressesPhonesEmploymentAndClass) {
  ASSERT_TRUE(Data().LookupPatientAddress(11));
  EXPECT_EQ(Data().PatientAddress().FieldByName("Street")->AsString(), "12 Maple Ave");
  EXPECT_EQ(Data().PatientAddress().FieldByName("Zipcode")->AsString(), "62704");
  EXPECT_FALSE(Data().LookupPatientAddress(99));
  ASSERT_TRUE(Data().LookupPatientPhoneNumber(22));
  EXPECT_EQ(Data().PatientPhoneNumber().FieldByName("PhoneExtension")->AsString(), "12");
  ASSERT_TRUE(Data().LookupInsCompAddress(41));
  EXPECT_EQ(Data().InsCompAddress().FieldByName("City")->AsString(), "Chicago");
  ASSERT_TRUE(Data().LookupInsCompPhoneNumber(51));
  EXPECT_EQ(Data().InsCompPhoneNumber().FieldByName("PhoneNumber")->AsString(), "8005550100");
  ASSERT_TRUE(Data().LookupInsComp(2));
  EXPECT_EQ(Data().InsComp().FieldByName("InsuranceName")->AsString(), "Medicare Part B");

  // "Work", "work cell" and "WORK" all name work phones, on every backend.
  struct TWork {
    int32_t PatientID;
    int32_t PhoneID;  // 0: none
  };
  // Patient 3 has no work phone, so the lookup returns false and the query is not read. For the
  // others exactly one row must come back, even though the phone kinds are spelled differently.
  for (const TWork& W : {TWork{1, 22}, TWork{2, 23}, TWork{4, 25}, TWork{3, 0}}) {
    SCOPED_TRACE(W.PatientID);
    EXPECT_EQ(Data().LookupPatientWorkPhoneNumber(W.PatientID), W.PhoneID != 0);
    if (W.PhoneID != 0) {
      EXPECT_EQ(Data().PatientWorkPhoneNumber().FieldByName("PatientPhoneNumberID")->AsInteger(), W.PhoneID);
      EXPECT_EQ(Data().PatientWorkPhoneNumber().RecordCount(), 1);
    }
  }

  struct TJob {
    TDateTime Date;
    const char* Employer;  // "" none
  };
  // Patient 1 has one job from 2010-01-01 to 2019-12-31 and the next from 2020-01-01, still held
  // in 2030. So 2009-12-31 finds nothing, and each boundary day belongs to the job that starts or
  // ends on it.
  const TJob Jobs[] = {{EncodeDate(2009, 12, 31), ""},
                       {EncodeDate(2010, 1, 1), "Old Corp"},
                       {EncodeDate(2019, 12, 31), "Old Corp"},
                       {EncodeDate(2020, 1, 1), "Acme Widgets"},
                       {EncodeDate(2030, 6, 1), "Acme Widgets"}};
  for (const TJob& J : Jobs) {
    SCOPED_TRACE(J.Employer);
    const bool Found = Data().LookupPatientEmployment(1, J.Date);
    // An empty employer string marks a date with no job.
    EXPECT_EQ(Found, *J.Employer != '\0');
    if (Found) {
      EXPECT_EQ(Data().PatientEmployment().FieldByName("Employer")->AsString(), J.Employer);
    }
  }

  ASSERT_TRUE(Data().LookupPatientClass("6B1F0C2D8E4A4F1B9C3D2E1F0A9B8C7D"));
  EXPECT_EQ(Data().PatientClass().FieldByName("PATIENTCLASSNAME")->AsString(), "Sliding Scale");
  // A key made of quotes and an always-true condition must match no class, which shows the key is
  // compared as a plain value.
  EXPECT_FALSE(Data().LookupPatientClass("' OR '1'='1"));
}

// LookupPatientBalance and LookupFamilyBalance share the Balance query, and each call replaces its
// row. That is why BalanceType goes from F back to P on the second patient lookup.
TEST_P(datPatientDataDb, PatientAndFamilyBalances) {
  ASSERT_TRUE(Data().LookupPatientBalance(1));
  EXPECT_DOUBLE_EQ(Data().Balance().FieldByName("Balance")->AsFloat(), 125.5);
  ASSERT_TRUE(Data().LookupFamilyBalance(1));
  EXPECT_DOUBLE_EQ(Data().Balance().FieldByName("BalanceIns")->AsFloat(), 420.25);
  EXPECT_EQ(Data().Balance().FieldByName("BalanceType")->AsString(), "F");
  ASSERT_TRUE(Data().LookupPatientBalance(1));
  EXPECT_EQ(Data().Balance().FieldByName("BalanceType")->AsString(), "P");
  ASSERT_TRUE(Data().LookupPatientBalance(2));
  // The balance is read as currency so that -15 compares exactly.
  EXPECT_EQ(Data().Balance().FieldByName("Balance")->AsCurrency(), System::Currency(-15));
  // Mary has no family row of her own: the family row is her guarantor's.
  EXPECT_FALSE(Data().LookupFamilyBalance(2));
  // Patient 6 has no balance row of either kind.
  EXPECT_FALSE(Data().LookupPatientBalance(6));
}

// The policy in force, by patient, date and order (0: not covered).
TEST_P(datPatientDataDb, InsuranceInForceOnADate) {
  struct TCase {
    const char* Label;
    int32_t PatientID;
    TDateTime Date;
    int32_t Order;
    int32_t PolicyID;
  };
  // Order picks the policy's position within the period. For patient 1 in the open window, order 1
  // is policy 101, 2 is 102, 3 is 103 and 4 finds none. Patient 2's period holds the same policies
  // the other way round, 102 then 101. Patient 3 is covered by 101 on 2024-01-01 but not on
  // 2022-12-31.
  const TCase Cases[] = {
      {"John before any window", 1, EncodeDate(2019, 12, 31), 1, 0},
      {"John first day of the first window", 1, EncodeDate(2020, 1, 1), 1, 101},
      {"John first window, no secondary", 1, EncodeDate(2021, 6, 1), 2, 0},
      {"John last day of the first window", 1, EncodeDate(2022, 12, 31), 1, 101},
      {"John open window, primary", 1, EncodeDate(2023, 1, 1), 1, 101},
      {"John open window, secondary", 1, EncodeDate(2024, 5, 1), 2, 102},
      {"John open window, tertiary", 1, EncodeDate(2024, 5, 1), 3, 103},
      {"John open window, no fourth", 1, EncodeDate(2024, 5, 1), 4, 0},
      {"John open window, far future", 1, EncodeDate(2040, 1, 1), 1, 101},
      {"Mary before", 2, EncodeDate(2021, 6, 30), 1, 0},
      {"Mary first day", 2, EncodeDate(2021, 7, 1), 1, 102},
      {"Mary secondary", 2, EncodeDate(2022, 7, 1), 2, 101},
      {"Mary last day", 2, EncodeDate(2024, 6, 30), 2, 101},
      {"Mary after", 2, EncodeDate(2024, 7, 1), 1, 0},
      {"Tim as a child", 3, EncodeDate(2024, 1, 1), 1, 101},
      {"Tim before", 3, EncodeDate(2022, 12, 31), 1, 0},
      // A family whose guarantor has no coverage; the son is covered in his own window.
      {"Alice never covered", 4, EncodeDate(2024, 5, 1), 1, 0},
      {"Bobby inside", 5, EncodeDate(2024, 5, 1), 1, 104},
      {"Bobby first day", 5, EncodeDate(2024, 3, 1), 1, 104},
      {"Bobby last day", 5, EncodeDate(2024, 8, 31), 1, 104},
      {"Bobby after", 5, EncodeDate(2024, 9, 1), 1, 0},
      {"Bobby before", 5, EncodeDate(2024, 2, 29), 1, 0},
      {"Carl", 6, EncodeDate(2024, 5, 1), 1, 0},
  };
  for (const TCase& Case : Cases) {
    SCOPED_TRACE(Case.Label);
    // The lookup succeeds only when a period holds the date and a policy sits at that order.
    // PatIns then rests on that policy's row.
    const bool Covered = Data().LookupPatientInsurance(Case.PatientID, Case.Date, Case.Order);
    EXPECT_EQ(Covered, Case.PolicyID != 0);
    if (Covered) {
      EXPECT_EQ(Data().PatIns().FieldByName("PatientInsuranceID")->AsInteger(), Case.PolicyID);
    }
  }
}

// The answer for a date must not depend on the lookup made before it for the same patient.
TEST_P(datPatientDataDb, CoverageDoesNotDependOnThePreviousLookup) {
  // Patient 1 has two periods, 201 ending 2022-12-31 and 202 with no end, so these two dates fall
  // in different periods.
  const TDateTime Early = EncodeDate(2021, 6, 1);  // first window (row 201)
  const TDateTime Late = EncodeDate(2024, 5, 1);   // open window (row 202)
  // Each date order runs on a new object. A period left current by one lookup therefore cannot
  // answer the next one and hide a stale result.
  for (const auto& Sequence : std::vector<std::vector<TDateTime>>{{Late, Early, Late, Early}, {Early, Late, Early}}) {
    TdatPatientData Fresh;
    for (TDateTime D : Sequence) {
      SCOPED_TRACE(D == Early ? "early" : "late");
      ASSERT_TRUE(Fresh.LookupPatientInsuranceHistory(1, D));
      EXPECT_EQ(Fresh.PatInsHi().FieldByName("PatientInsuranceHistoryID")->AsInteger(), D == Early ? 201 : 202);
      ASSERT_TRUE(Fresh.LookupPatientInsurance(1, D, 1));
      EXPECT_EQ(Fresh.PatIns().FieldByName("PatientInsuranceID")->AsInteger(), 101);
      // Only the open period has a second policy; the first period holds policy 101 alone.
      EXPECT_EQ(Fresh.LookupPatientInsurance(1, D, 2), D == Late);
    }
  }
}

// An order of zero or below raises this exact message instead of returning false.
TEST_P(datPatientDataDb, OrderBelowOneIsRefused) {
  for (int32_t Order : {0, -1}) {
    SCOPED_TRACE(Order);
    try {
      Data().LookupPatientInsurance(1, EncodeDate(2024, 5, 1), Order);
      ADD_FAILURE() << "an order below one must raise";
    } catch (const SysUtils::Exception& E) {
      EXPECT_EQ(E.Message(), "TdatPatientData: LookupPatientInsurance - InsuranceOrderID must be greater than zero!");
    }
  }
  // FindInsurance answers false for order 0 without touching the links.
  ASSERT_TRUE(Data().LookupPatientInsuranceHistory(1, EncodeDate(2024, 5, 1)));
  // Links is a separate query with its own SQL, so the test can see whether FindInsurance opened
  // it or rewrote it.
  TVEXAAbstractQuery Links("qryLinks");
  Links.SetSQLText("SELECT * FROM PatInsLi WHERE PatientInsuranceLinkID = 1");
  // With order 0, FindInsurance returns false and leaves Links closed with its SQL text as it was.
  EXPECT_FALSE(FindInsurance(0, EncodeDate(2024, 5, 1), Data().PatInsHi(), Links));
  EXPECT_FALSE(Links.Active());
  EXPECT_EQ(SysUtils::Trim(Links.SQL().Text()), "SELECT * FROM PatInsLi WHERE PatientInsuranceLinkID = 1");
  // With an order it opens the links of the period in order.
  EXPECT_TRUE(FindInsurance(3, EncodeDate(2024, 5, 1), Data().PatInsHi(), Links));
  // Order 3 reopened Links on the current period's links, with the cursor on link 301. First then
  // lands on order 1, which shows the rows are sorted by order.
  EXPECT_EQ(Links.FieldByName("PatientInsuranceLinkID")->AsInteger(), 301);
  Links.First();
  EXPECT_EQ(Links.FieldByName("OrderID")->AsInteger(), 1);
}

TEST_P(datPatientDataDb, CoverageEndingAtATimeOfDay) {
  // A period that ends at noon: the morning of that day is covered, the evening is not.
  TVEXAAbstractQuery Q("qryInsert");
  // The period is inserted straight into the table for patient 6, who has no other coverage. It
  // ends at noon on 2024-01-31.
  Q.SetSQLText(
      "INSERT INTO PatInsHi (PatientInsuranceHistoryID, PatientID, StartDate, EndDate) "
      "VALUES (:ID, :PatientID, :StartDate, :EndDate)");
  Q.ParamByName("ID")->SetAsInteger(290);
  Q.ParamByName("PatientID")->SetAsInteger(6);
  Q.ParamByName("StartDate")->SetAsDateTime(EncodeDate(2024, 1, 1));
  Q.ParamByName("EndDate")->SetAsDateTime(EncodeDateTime(2024, 1, 31, 12, 0, 0, 0));
  Q.ExecSQL();
  EXPECT_TRUE(Data().LookupPatientInsuranceHistory(6, EncodeDateTime(2024, 1, 31, 9, 0, 0, 0)));
  EXPECT_FALSE(Data().LookupPatientInsuranceHistory(6, EncodeDateTime(2024, 1, 31, 18, 0, 0, 0)));
  // The day before the start is outside the period.
  EXPECT_FALSE(Data().LookupPatientInsuranceHistory(6, EncodeDate(2023, 12, 31)));
}

TEST_P(datPatientDataDb, CurrentPolicyData) {
  // LookupPatientInsuranceData fills one struct for the policy at the given order in the period
  // current today. It combines the link's fields (order, relationship, claim and group numbers,
  // copay) with the company's names, claim address ID and main phone ID.
  TPatientInsuranceData D;
  ASSERT_TRUE(Data().LookupPatientInsuranceData(1, 1, D));
  EXPECT_EQ(D.OrderID, 1);
  EXPECT_EQ(D.RelationshipToInsured, "L");
  EXPECT_EQ(D.ClaimIDNumber, "ACM123");
  EXPECT_EQ(D.GroupNumber, "GRP9");
  EXPECT_DOUBLE_EQ(D.Copay, 20);
  EXPECT_EQ(D.InsuranceName, "Acme Health");
  EXPECT_EQ(D.InsuranceMailingName, "Acme Health Claims");
  EXPECT_EQ(D.ClaimAddressID, 41);
  EXPECT_EQ(D.MainPhoneNumberID, 51);
  ASSERT_TRUE(Data().LookupPatientInsuranceData(1, 2, D));
  EXPECT_EQ(D.InsuranceName, "Medicare Part B");
  EXPECT_EQ(D.RelationshipToInsured, "S");
  // Mary's period has ended: no current policy.
  EXPECT_FALSE(Data().LookupPatientInsuranceData(2, 1, D));
  // Patient 4 has never had coverage.
  EXPECT_FALSE(Data().LookupPatientInsuranceData(4, 1, D));
}

TEST_P(datPatientDataDb, PatientOrNonPatient) {
  struct TCase {
    int32_t PatientID;
    bool Patient;
    const char* Why;
  };
  // A visit, a chart encounter or a document in a patient folder makes someone a patient. A
  // payment, or a document in another folder, does not.
  const TCase Cases[] = {
      {1, true, "a visit"},
      {2, true, "a chart encounter"},
      {3, true, "a document in a patient folder"},
      {4, false, "a payment and a document in another folder"},
      {5, true, "a visit"},
      {6, false, "nothing"},
  };
  for (const TCase& Case : Cases) {
    SCOPED_TRACE(Case.Why);
    EXPECT_EQ(Data().IsPatientOrNon(Case.PatientID), Case.Patient);
  }
}

// Each database test runs once for every backend in AllBackends, and the test name carries the
// backend name.
INSTANTIATE_TEST_SUITE_P(Backends, datPatientDataDb, DomainTestDb::AllBackends(), DomainTestDb::BackendName);
