/*
 * Tests BuildPatientSummary and FindPatients on every backend against the patients.sql fixture. A
 * summary holds name, number, age and sex, address, phones, coverage in order, and the patient and
 * family balances as of a date. Its bool argument selects the chart number (SM001) or the ID ("2")
 * as the number. Searches match on name, chart number or ID.
 */
#include "domain/PatientSummary.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "VEXAShared/RTL/DateUtils.h"
#include "domain/tests/DomainTestDb.h"

using namespace PatientSummary;
using DateUtils::EncodeDate;

namespace {

// Each test gets its own data module, created after the fixture is loaded.
class PatientSummaryDb : public DomainTestDb::TDomainBackendTest {
 protected:
  void SetUp() override {
    TDomainBackendTest::SetUp();
    // Skips the fixture and the data module when the base setup has already failed fatally.
    if (HasFatalFailure()) return;
    Db().LoadFixture("patients.sql");
    // Made once the query layer is wired: a query takes its interface when it is created.
    FData = std::make_unique<datPatientData::TdatPatientData>();
  }
  std::unique_ptr<datPatientData::TdatPatientData> FData;
  datPatientData::TdatPatientData& Data() { return *FData; }
};

// Keeps the matches' order, so the cases also check how results are sorted.
std::vector<int32_t> IDsOf(const std::vector<TPatientMatch>& Matches) {
  std::vector<int32_t> IDs;
  for (const auto& M : Matches) IDs.push_back(M.PatientID);
  return IDs;
}

}  // namespace

// Patient 1's three policies must come back in OrderID order 1, 2, 3, each starting 1 January 2023
// with a zero (open) end date.
TEST_P(PatientSummaryDb, AGuarantorWithThreePolicies) {
  TPatientSummary S;
  ASSERT_TRUE(BuildPatientSummary(Data(), 1, EncodeDate(2024, 5, 1), true, S));
  EXPECT_EQ(S.Name, "Smith, John Q (Jack)");
  EXPECT_EQ(S.Number, "SM001");
  EXPECT_EQ(S.AgeAndSex, "54 years old Male");
  EXPECT_EQ(S.Address, "12 Maple Ave, Apt 4, Springfield, IL, 62704");
  ASSERT_EQ(S.Phones.size(), 2u);
  EXPECT_EQ(S.Phones[0].PhoneType, "Home");
  EXPECT_EQ(S.Phones[0].PhoneNumber, "(217) 555-0111");
  EXPECT_EQ(S.Phones[1].PhoneType, "Work");
  EXPECT_EQ(S.Phones[1].PhoneExtension, "12");
  // In order, although the links are stored out of order.
  ASSERT_EQ(S.Coverage.size(), 3u);
  const char* Carriers[] = {"Acme Health", "Medicare Part B", "State Medicaid"};
  for (int I = 0; I < 3; ++I) {
    SCOPED_TRACE(I);
    EXPECT_EQ(S.Coverage[I].OrderID, I + 1);
    EXPECT_EQ(S.Coverage[I].InsuranceName, Carriers[I]);
    EXPECT_DOUBLE_EQ(S.Coverage[I].StartDate, EncodeDate(2023, 1, 1));
    EXPECT_EQ(S.Coverage[I].EndDate, 0);
  }
  EXPECT_EQ(S.Coverage[0].Copay, "$20.00");
  EXPECT_EQ(S.Coverage[1].Copay, "20.00%");
  EXPECT_EQ(S.Coverage[1].RelationshipToInsuredText, "Spouse");
  EXPECT_EQ(S.Coverage[0].RelationshipToInsuredText, "Self");
  ASSERT_TRUE(S.PatientBalance.Found);
  // Balances are compared as currency values, not doubles.
  EXPECT_EQ(S.PatientBalance.Balance, SysUtils::StrToCurr("125.5"));
  ASSERT_TRUE(S.FamilyBalance.Found);
  EXPECT_EQ(S.FamilyBalance.PatientID, 1);
  EXPECT_EQ(S.FamilyBalance.BalanceIns, SysUtils::StrToCurr("420.25"));
}

TEST_P(PatientSummaryDb, FamilyMembersAndDates) {
  TPatientSummary S;
  // Mary in 2022: her own Medicare first, her husband's plan second; the family row is John's.
  ASSERT_TRUE(BuildPatientSummary(Data(), 2, EncodeDate(2022, 7, 1), false, S));
  EXPECT_EQ(S.Number, "2");
  EXPECT_EQ(S.ResponsiblePatientID, 1);
  ASSERT_EQ(S.Coverage.size(), 2u);
  EXPECT_EQ(S.Coverage[0].InsuranceName, "Medicare Part B");
  EXPECT_EQ(S.Coverage[1].InsuranceName, "Acme Health");
  EXPECT_DOUBLE_EQ(S.Coverage[1].EndDate, EncodeDate(2024, 6, 30));
  EXPECT_EQ(S.FamilyBalance.PatientID, 1);
  EXPECT_TRUE(S.FamilyBalance.Found);
  // After her window ends she has no coverage.
  ASSERT_TRUE(BuildPatientSummary(Data(), 2, EncodeDate(2024, 7, 1), false, S));
  // On 1 July 2024 the Acme window (ending 30 June 2024) has closed, and no coverage remains at
  // all.
  EXPECT_TRUE(S.Coverage.empty());
  // The Jones guarantor has none at all; her son has his own window.
  ASSERT_TRUE(BuildPatientSummary(Data(), 4, EncodeDate(2024, 5, 1), true, S));
  EXPECT_TRUE(S.Coverage.empty());
  EXPECT_EQ(S.Address, "5 Oak St, Riverton, IL, 62561-0000");
  ASSERT_TRUE(BuildPatientSummary(Data(), 5, EncodeDate(2024, 5, 1), true, S));
  ASSERT_EQ(S.Coverage.size(), 1u);
  EXPECT_EQ(S.Coverage[0].RelationshipToInsuredText, "Child");
  // Patient 5 has no balance row of their own, so Found is false, while the family balance comes
  // from the guarantor, patient 4.
  EXPECT_FALSE(S.PatientBalance.Found);
  EXPECT_EQ(S.FamilyBalance.PatientID, 4);
  // An unknown patient makes the build return false instead of raising.
  EXPECT_FALSE(BuildPatientSummary(Data(), 999, EncodeDate(2024, 5, 1), true, S));
}

TEST_P(PatientSummaryDb, FindByNameNumberOrID) {
  struct TCase {
    const char* Text;
    std::vector<int32_t> IDs;
  };
  // Matching ignores case and finds substrings of names ("ar" finds Carl and Mary). Results are
  // ordered by last name, then first name. % and _ match nothing, so they are not wildcards, and
  // empty text returns no patients.
  const TCase Cases[] = {
      {"smith", {1, 2, 3}},  // by last name, then first name
      {"JONES", {4, 5}},
      {"o'j", {4, 5}},
      {"sm001", {1}},
      {"6", {6}},
      {"ar", {6, 2}},  // Carl, Mary
      {"%", {}},
      {"_", {}},
      {"", {}},
      {"nobody", {}},
  };
  for (const TCase& Case : Cases) {
    SCOPED_TRACE(Case.Text);
    EXPECT_EQ(IDsOf(FindPatients(Case.Text)), Case.IDs);
  }
  // Beyond the IDs, each match carries the display name built as in BuildPatientName.
  auto Matches = FindPatients("Tim");
  ASSERT_EQ(Matches.size(), 1u);
  EXPECT_EQ(Matches[0].Name, "Smith, Tim");
}

// Runs the summary tests once for each backend from AllBackends.
INSTANTIATE_TEST_SUITE_P(Backends, PatientSummaryDb, DomainTestDb::AllBackends(), DomainTestDb::BackendName);
