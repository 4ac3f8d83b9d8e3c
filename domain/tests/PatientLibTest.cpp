/*
 * Tests the patient library's plain helpers (coded vocabularies, signature choices, name, address
 * and copay text, age wording, the dated-history SQL condition) and then its database lookups of
 * names, numbers, age and sex. The helper tests need no database. The PatientLibDb tests run once
 * per backend through the shared domain test database, with patients.sql loaded after the base
 * fixture has wired the query layer.
 */
#include "domain/PatientLib.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "VEXAShared/RTL/DateUtils.h"
#include "domain/tests/DomainTestDb.h"

using namespace PatientLib;
using DateUtils::EncodeDate;
using DateUtils::EncodeDateTime;

namespace {

using TRows = std::vector<std::pair<std::string, std::string>>;

// Flattens a code list into (ID, Name) pairs in index order, so one EXPECT_EQ compares a whole
// vocabulary and prints every differing pair.
TRows RowsOf(const TVEXAConstListStr& List) {
  TRows Rows;
  for (int I = 0; I < List.Count(); ++I) Rows.emplace_back(List.GetItem(I)->ID, List.GetItem(I)->Name);
  return Rows;
}

}  // namespace

// Each vocabulary must hold exactly these codes in this order. The order is the list's own, not
// alphabetical: MaritalStatus puts L after W, and InsuranceTypes puts V before F.
TEST(PatientLib, VocabulariesHoldTheirCodesInOrder) {
  struct TCase {
    const char* List;
    const TVEXAConstListStr* Items;
    TRows Expected;
  };
  // Both accessors return shared groups that the test only reads.
  TPatientConstsShared* P = PatientConstsShared();
  TInsuranceConsts* I = InsuranceConsts();
  const TCase Cases[] = {
      {"MaritalStatus",
       P->MaritalStatus.get(),
       {{"D", "Divorced"}, {"M", "Married"}, {"S", "Single"}, {"U", "Unknown"}, {"W", "Widowed"}, {"L", "Separated"}}},
      {"EmploymentStatus",
       P->EmploymentStatus.get(),
       {{"E", "Employed"},
        {"F", "Full-Time Student"},
        {"P", "Part-Time Student"},
        {"R", "Retired"},
        {"U", "Unemployed"}}},
      {"RelationshipToInsured",
       P->RelationshipToInsured.get(),
       {{"C", "Child"}, {"O", "Other"}, {"L", "Self"}, {"S", "Spouse"}}},
      {"ConfedentialCommPrefs",
       P->ConfedentialCommPrefs.get(),
       {{"N", "No Preference"}, {"W", "Patient Portal"}, {"P", "Phone"}, {"M", "Mail"}}},
      {"InsuranceTypes",
       I->InsuranceTypes.get(),
       {{"B", "Worker's Comp"},
        {"C", "Medicare"},
        {"D", "Medicaid"},
        {"H", "Champus"},
        {"V", "ChampVA"},
        {"F", "Commercial"},
        {"G", "Blue Cross Blue Shield"},
        {"Y", "FECA Black Lung"},
        {"I", "HMO"},
        {"Z", "Other"}}},
      {"InsuranceTypeCodes",
       I->InsuranceTypeCodes.get(),
       {{"AP", "AP - Auto Insurance Policy"},
        {"C1", "C1 - Commercial"},
        {"CP", "CP - Medicare Conditionally Primary"},
        {"GP", "GP - Group Policy"},
        {"HM", "HM - Health Maintenance Organization (HMO)"},
        {"IP", "IP - Individual Policy"},
        {"LD", "LD - Long Term Policy"},
        {"LT", "LT - Litigation"},
        {"MB", "MB - Medicare Part B"},
        {"MC", "MC - Medicaid"},
        {"MI", "MI - Medigap Part B"},
        {"OT", "OT - Other"},
        {"PP", "PP - Personal Payment (Cash - No Insurance)"},
        {"SP", "SP - Supplemental Policy"}}},
      {"InsuranceTypeCodesMSP",
       I->InsuranceTypeCodesMSP.get(),
       {{"12", "12 - Medicare Secondary Working Aged Beneficiary or Spouse with Employer Group Health Plan"},
        {"13", "13 - Medicare Secondary End-Stage Renal Disease Beneficiary"},
        {"14", "14 - Medicare Secondary, No-fault Insurance including Auto is Primary"},
        {"15", "15 - Medicare Secondary Worker's Compensation"},
        {"16", "16 - Medicare Secondary Public Health Service (PHS) or Other Federal Agency"},
        {"41", "41 - Medicare Secondary Black Lung"},
        {"42", "42 - Medicare Secondary Veteran's Administration"},
        {"43", "43 - Medicare Secondary Disabled Beneficiary Under Age 65 with Large Group Health Plan"},
        {"47", "47 - Medicare Secondary, Other Liability Insurance is Primary"}}},
      {"ConditionTypes",
       I->ConditionTypes.get(),
       {{"A", "Auto Accident"}, {"E", "Employment"}, {"O", "Other Accident"}, {"L", "Last Menstrual Period"}}},
  };
  for (const TCase& Case : Cases) {
    // Names the failing vocabulary in the failure output, since all cases share one EXPECT_EQ.
    SCOPED_TRACE(Case.List);
    EXPECT_EQ(RowsOf(*Case.Items), Case.Expected);
  }
  // The insured person themself is L.
  EXPECT_EQ(P->RelationshipToInsured->GetItemName("L"), "Self");
  // Self_ is a member of the relationship list whose ID must be L, not S, because S is Spouse.
  EXPECT_EQ(P->RelationshipToInsured->Self_->ID, "L");
}

// Two calls without finalization must return the same group. After Finalization the accessors must
// still hand out full groups, with 6 marital statuses and 4 condition types as listed above.
TEST(PatientLib, GroupsAreRemadeAfterFinalization) {
  TPatientConstsShared* Before = PatientConstsShared();
  EXPECT_EQ(PatientConstsShared(), Before);
  Finalization();
  EXPECT_EQ(PatientConstsShared()->MaritalStatus->Count(), 6);
  EXPECT_EQ(InsuranceConsts()->ConditionTypes->Count(), 4);
}

// Codes starts with a stale entry, so the fill must replace the list rather than append to it. The
// flag adds the provider's signature choice P as a fourth entry.
TEST(PatientLib, SignatureChoices) {
  Classes::TStringList Codes, Names;
  Codes.Add("stale");
  FillSignatureComboBox(&Codes, &Names, false);
  EXPECT_EQ(Codes.CommaText(), "B,N,S");
  EXPECT_EQ(Names.Count(), 3);
  EXPECT_EQ(Names[0], "Leave Blank");
  EXPECT_EQ(Names[1], "Print Name");
  EXPECT_EQ(Names[2], "Print Signature On File");
  FillSignatureComboBox(&Codes, &Names, true);
  EXPECT_EQ(Codes.CommaText(), "B,N,S,P");
  EXPECT_EQ(Names[3], "Print Provider's Signature");
  // A null Names list is refused by an assertion rather than being skipped.
  EXPECT_THROW(FillSignatureComboBox(&Codes, nullptr, true), SysUtils::EAssertionFailed);
}

TEST(PatientLib, NamesAddressesAndCopays) {
  // The name reads "Last, First Middle (GoBy)". An empty middle name or go-by name drops its part
  // and its space.
  EXPECT_EQ(BuildPatientName("John", "Q", "Smith", "Jack"), "Smith, John Q (Jack)");
  EXPECT_EQ(BuildPatientName("Mary", "", "Smith", ""), "Smith, Mary");
  EXPECT_EQ(BuildPatientNameFirstNameFirst("John", "Q", "Smith"), "John Q Smith");
  EXPECT_EQ(BuildPatientNameFirstNameFirst("Mary", "", "Smith"), "Mary Smith");
  TPatientRecord Patient;
  Patient.FirstName = "Ann";
  Patient.LastName = "Lee";
  Patient.GoByName = "Annie";
  // The record overload reads the same fields; MiddleName is left empty here, so no middle part
  // appears.
  EXPECT_EQ(BuildPatientName(Patient), "Lee, Ann (Annie)");
  EXPECT_EQ(BuildPatientNameFirstNameFirst(Patient), "Ann Lee");

  // Non-empty parts are joined with ", ".
  EXPECT_EQ(BuildSingleLineAddress("12 Maple Ave", "Apt 4", "Springfield", "IL", "62704"),
            "12 Maple Ave, Apt 4, Springfield, IL, 62704");
  // An empty second street line leaves no empty place between separators.
  EXPECT_EQ(BuildSingleLineAddress("5 Oak St", "", "Riverton", "IL", "62561"), "5 Oak St, Riverton, IL, 62561");
  // All parts empty gives an empty string, with no bare separators.
  EXPECT_EQ(BuildSingleLineAddress("", "", "", "", ""), "");

  // A percent copay prints two decimals and %. An amount prints as dollars with thousands
  // separators, and a negative amount goes in parentheses: -12.5 gives ($12.50).
  struct TCopay {
    double Amount;
    bool IsPercent;
    const char* Expected;
  };
  const TCopay Copays[] = {
      {15, true, "15.00%"}, {20, true, "20.00%"},       {15, false, "$15.00"},
      {-12.5, false, "($12.50)"}, {1234.5, false, "$1,234.50"}, {0, false, "$0.00"},
  };
  for (const TCopay& C : Copays) {
    SCOPED_TRACE(C.Expected);
    EXPECT_EQ(BuildPatientCopay(C.Amount, C.IsPercent), C.Expected);
  }

  // The ID, " - ", then the name; the five-argument form builds it like BuildPatientName, so 7,
  // John, Q, Smith gives "7 - Smith, John Q".
  EXPECT_EQ(IDAndName(12, "Acme Health"), "12 - Acme Health");
  EXPECT_EQ(IDAndName(7, "John", "Q", "Smith", ""), "7 - Smith, John Q");
}

// Each case checks three wordings: Long is plural ("2 days old"), Sentence keeps the unit singular
// ("2 day old"), and Short abbreviates ("2 dys"). The unit is days until a full calendar month,
// months while days / 365.25 truncates below 2, then years.
TEST(PatientLib, AgeInWords) {
  struct TCase {
    const char* Label;
    TDateTime Birth;
    TDateTime AsOf;
    const char* Long;
    const char* Sentence;
    const char* Short;
  };
  const TCase Cases[] = {
      {"no birth date", 0, EncodeDate(2024, 1, 1), "", "", ""},
      {"born on the day", EncodeDate(2024, 5, 1), EncodeDate(2024, 5, 1), "0 days old", "0 day old", "0 dys"},
      {"one day", EncodeDate(2024, 5, 1), EncodeDate(2024, 5, 2), "1 day old", "1 day old", "1 dy"},
      {"two days", EncodeDate(2024, 5, 1), EncodeDate(2024, 5, 3), "2 days old", "2 day old", "2 dys"},
      // 30 days short of a calendar month are still days; the month from the 15th to the 15th is one.
      {"30 days", EncodeDate(2024, 1, 15), EncodeDate(2024, 2, 14), "30 days old", "30 day old", "30 dys"},
      {"one month", EncodeDate(2024, 1, 15), EncodeDate(2024, 2, 15), "1 months old", "1 month old", "1 mos"},
      // 730 days: 730 / 365.25 truncates to 1 year, so the age reads in months.
      {"730 days", EncodeDate(2020, 1, 1), EncodeDate(2021, 12, 31), "23 months old", "23 month old", "23 mos"},
      {"730 days over a leap day", EncodeDate(2022, 3, 1), EncodeDate(2024, 2, 29), "23 months old",
       "23 month old", "23 mos"},
      {"two calendar years of 730 days", EncodeDate(2021, 1, 1), EncodeDate(2023, 1, 1), "24 months old",
       "24 month old", "24 mos"},
      {"731 days", EncodeDate(2022, 3, 1), EncodeDate(2024, 3, 1), "2 years old", "2 year old", "2 yrs"},
      // A leap-day birthday in average years: the tenth birthday is counted on 1 March.
      {"leap day, day before", EncodeDate(2000, 2, 29), EncodeDate(2010, 2, 28), "9 years old", "9 year old",
       "9 yrs"},
      {"leap day, 1 March", EncodeDate(2000, 2, 29), EncodeDate(2010, 3, 1), "10 years old", "10 year old",
       "10 yrs"},
      {"leap day, leap year", EncodeDate(1972, 2, 29), EncodeDate(2024, 2, 29), "52 years old", "52 year old",
       "52 yrs"},
      // The order of the dates does not make an age negative.
      {"as-of before birth", EncodeDate(2024, 5, 3), EncodeDate(2024, 5, 1), "2 days old", "2 day old", "2 dys"},
  };
  for (const TCase& Case : Cases) {
    SCOPED_TRACE(Case.Label);
    // A zero birth date gives empty text in all three forms.
    EXPECT_EQ(CalcAgeStrLong(Case.Birth, Case.AsOf), Case.Long);
    EXPECT_EQ(CalcAgeStrSentence(Case.Birth, Case.AsOf), Case.Sentence);
    EXPECT_EQ(CalcAgeStrShort(Case.Birth, Case.AsOf), Case.Short);
    // InternalCalcAgeStr with both flags false must give exactly the Long form.
    EXPECT_EQ(InternalCalcAgeStr(Case.Birth, Case.AsOf, false, false), Case.Long);
  }
  // Sex is appended after a space: M reads Male, F reads Female, and any other code reads Unknown.
  // For a 29 February 1972 birth, 28 February 2024 is still 51 years.
  EXPECT_EQ(AgeAndSexStr(EncodeDate(2022, 3, 1), EncodeDate(2024, 2, 29), "M"), "23 months old Male");
  EXPECT_EQ(AgeAndSexStr(EncodeDate(1972, 2, 29), EncodeDate(2024, 2, 28), "F"), "51 years old Female");
  EXPECT_EQ(AgeAndSexStr(EncodeDate(1972, 2, 29), EncodeDate(2024, 2, 28), "X"), "51 years old Unknown");
}

// The time of day (15:30) is dropped and the date is written as 'mm/dd/yyyy'. A row matches when
// its period contains that date, or when it started by then and has a null end date.
TEST(PatientLib, DatedHistoryCondition) {
  EXPECT_EQ(GenHistDateSQL("PatInsHi.StartDate", "PatInsHi.EndDate", EncodeDateTime(2024, 3, 7, 15, 30, 0, 0)),
            "((PatInsHi.StartDate <= '03/07/2024' AND PatInsHi.EndDate >= '03/07/2024') OR "
            "(PatInsHi.StartDate <= '03/07/2024' AND PatInsHi.EndDate IS NULL))");
}

// ---- Through the query layer, on every backend ----------------------------------------------------

class PatientLibDb : public DomainTestDb::TDomainBackendTest {
 protected:
  // When the base SetUp fails fatally (for example, no database for this backend), the fixture is
  // not loaded.
  void SetUp() override {
    TDomainBackendTest::SetUp();
    if (HasFatalFailure()) return;
    Db().LoadFixture("patients.sql");
  }
};

TEST_P(PatientLibDb, NamesAndNumbers) {
  // Patient 0 gives a placeholder instead of a lookup. Patient 999 is absent from the fixture and
  // must raise with exactly this message, which try/catch can check and EXPECT_THROW cannot.
  EXPECT_EQ(LookupPatientName(1), "Smith, John Q (Jack)");
  EXPECT_EQ(LookupPatientName(4), "O'Jones, Alice B");
  EXPECT_EQ(LookupPatientName(0), "No Person Selected");
  try {
    LookupPatientName(999);
    ADD_FAILURE() << "a missing patient must raise";
  } catch (const SysUtils::Exception& E) {
    EXPECT_EQ(E.Message(), "LookupPatientName: Could not find patient!");
  }

  struct TCase {
    int32_t PatientID;
    bool UseChartNumber;
    const char* Name;
    const char* Number;
  };
  // The number is the chart number or the ID, as the flag selects. A missing chart number reads
  // N/A. Patient 0 reads "No Patient Selected", which differs from LookupPatientName's "No Person
  // Selected".
  const TCase Cases[] = {
      {1, true, "Smith, John Q (Jack)", "SM001"},
      {1, false, "Smith, John Q (Jack)", "1"},
      {3, true, "Smith, Tim", "N/A"},  // no chart number
      {3, false, "Smith, Tim", "3"},
      {0, true, "No Patient Selected", "N/A"},
      {0, false, "No Patient Selected", "N/A"},
  };
  for (const TCase& Case : Cases) {
    SCOPED_TRACE(std::to_string(Case.PatientID) + (Case.UseChartNumber ? " chart" : " id"));
    std::string Name, Number;
    // With a null dataset, the lookup queries the database itself.
    LookupPatientNameAndNumber(nullptr, Case.PatientID, Name, Number, Case.UseChartNumber);
    EXPECT_EQ(Name, Case.Name);
    EXPECT_EQ(Number, Case.Number);
  }
  std::string Name, Number;
  EXPECT_THROW(LookupPatientNameAndNumber(nullptr, 999, Name, Number, true), SysUtils::Exception);
  // Without a logged-in session there is no setting: the patient id is the number.
  LookupPatientNameAndNumber(nullptr, 2, Name, Number);
  EXPECT_EQ(Name, "Smith, Mary");
  EXPECT_EQ(Number, "2");

  // A dataset that already holds the row is read, not the database.
  uVEXADatabaseAbstractLayer::TVEXAAbstractQuery Q("qryOwn");
  // The query selects the columns the lookup reads from a dataset it is given; patient 4's chart
  // number JO001 comes from this row.
  Q.SetSQLText("SELECT PatientID, ChartNumber, LastName, FirstName, MiddleName, GoByName FROM Patients WHERE PatientID = 4");
  Q.Open();
  LookupPatientNameAndNumber(&Q, 4, Name, Number, true);
  EXPECT_EQ(Name, "O'Jones, Alice B");
  EXPECT_EQ(Number, "JO001");
}

TEST_P(PatientLibDb, AgeAndSex) {
  // 28 February is 51 years and 29 February 2024 is 52, so this patient's birthday is counted on
  // 29 February in a leap year.
  EXPECT_EQ(LookupPatientAgeAndSex(2, EncodeDate(2024, 2, 28)), "51 years old Female");
  EXPECT_EQ(LookupPatientAgeAndSex(2, EncodeDate(2024, 2, 29)), "52 years old Female");
  EXPECT_EQ(LookupPatientAgeAndSex(5, EncodeDate(2024, 3, 1)), "13 months old Male");
  // No birth date: no age, only the sex (an unlisted code reads Unknown).
  EXPECT_EQ(LookupPatientAgeAndSex(6, EncodeDate(2024, 3, 1)), " Unknown");
  // A missing patient raises with LookupPatientName's message, so the age lookup fails the same
  // way the name lookup does.
  try {
    LookupPatientAgeAndSex(999, EncodeDate(2024, 3, 1));
    ADD_FAILURE() << "a missing patient must raise";
  } catch (const SysUtils::Exception& E) {
    EXPECT_EQ(E.Message(), "LookupPatientName: Could not find patient!");
  }
}

// Runs every PatientLibDb test once for each backend from AllBackends, with the backend's name in
// the test name.
INSTANTIATE_TEST_SUITE_P(Backends, PatientLibDb, DomainTestDb::AllBackends(), DomainTestDb::BackendName);
