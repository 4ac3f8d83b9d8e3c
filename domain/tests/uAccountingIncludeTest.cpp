/*
 * Tests the accounting constants module. The checks cover the code lists and their named items,
 * lookups by strong type, and the two singletons made on first use. They also cover the starting
 * state of transfer records, the code-to-name functions, the charge predicates and SQL filter
 * builders, the pick-list fillers and credit card masking. AccountingConsts and VisitConsts are
 * shared by every test here. One test frees both through Finalization and relies on the next call
 * building them again. RowsOf and LinesOf flatten lists into pairs or strings, so a whole list
 * compares in one assertion.
 */
#include "domain/uAccountingInclude.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

using namespace uAccountingInclude;

namespace {

using TRows = std::vector<std::pair<std::string, std::string>>;

// Reads each item's ID and Name in list position order.
TRows RowsOf(const TVEXAConstListStr& List) {
  TRows Rows;
  for (int I = 0; I < List.Count(); ++I) Rows.emplace_back(List.GetItem(I)->ID, List.GetItem(I)->Name);
  return Rows;
}

TRows RowsOf(const Classes::TStrings& Codes, const Classes::TStrings& Names) {
  // A length mismatch fails the test, but the loop still stops at the shorter list so indexing
  // stays in range.
  EXPECT_EQ(Codes.Count(), Names.Count());
  TRows Rows;
  for (int I = 0; I < Codes.Count() && I < Names.Count(); ++I) Rows.emplace_back(Codes[I], Names[I]);
  return Rows;
}

std::vector<std::string> LinesOf(const Classes::TStrings& L) {
  std::vector<std::string> Lines;
  for (int I = 0; I < L.Count(); ++I) Lines.push_back(L[I]);
  return Lines;
}

}  // namespace

// Expected rows are in list order, not sorted by code, so moving an item in a list breaks this
// test.
TEST(uAccountingInclude, EveryCodeListHoldsItsItemsInListOrder) {
  TAccountingConsts* C = AccountingConsts();
  struct TCase {
    const char* List;
    const TVEXAConstListStr* Items;
    TRows Expected;
  };
  const TCase Cases[] = {
      {"AccountTypes",
       C->AccountTypes.get(),
       {{"P", "Patient"}, {"E", "Employer"}, {"I", "Insurance"}, {"M", "Miscellaneous"}}},
      {"TransactionTypes",
       C->TransactionTypes.get(),
       {{"V", "Visit"},
        {"P", "Payment"},
        {"A", "Adjustment"},
        {"W", "Write Off"},
        {"B", "Charge"},
        {"I", "Insurance Claim"},
        {"E", "Employer Resp"}}},
      {"PaymentTypes",
       C->PaymentTypes.get(),
       {{"S", "Cash"}, {"H", "Check"}, {"C", "Credit Card"}, {"I", "Insurance"}, {"E", "Employer"}}},
      {"InsurancePaymentTypes", C->InsurancePaymentTypes.get(), {{"H", "Check"}, {"C", "Credit Card"}, {"E", "EFT"}}},
      {"RemitTypes", C->RemitTypes.get(), {{"N", "None"}, {"P", "Paper"}, {"E", "Electronic"}}},
      {"PayorTypes", C->PayorTypes.get(), {{"C", "Insurance"}, {"G", "Insurance Group"}}},
      {"MEAReferenceIDCodes",
       C->MEAReferenceIDCodes.get(),
       {{"OG", "Original Starting Dosage"}, {"TR", "Test Results"}}},
      {"MEAMeasurementQualifiers",
       C->MEAMeasurementQualifiers.get(),
       {{"CON", "Concentration"},
        {"R4", "Creatin"},
        {"R3", "Epoetin Starting Dosage"},
        {"GRA", "Gas Test Rate"},
        {"HT", "Height"},
        {"R2", "Hematocrit"},
        {"R1", "Hemoglobin"},
        {"ZO", "Oxygen"}}},
      {"WriteOffTypes",
       C->WriteOffTypes.get(),
       {{"I", "Insurance Write Off"}, {"D", "Bad Debt"}, {"S", "Small Debt"}}},
      {"PostStatuses", C->PostStatuses.get(), {{"P", "Posting"}, {"N", "Non-Posting"}}},
      {"VisitConsts.RespType", VisitConsts()->RespType.get(), {{"I", "Patient/Insurance"}, {"E", "Employer"}}},
  };
  for (const TCase& Case : Cases) {
    SCOPED_TRACE(Case.List);
    // The assertion stops this case before a missing list is dereferenced.
    ASSERT_NE(Case.Items, nullptr);
    EXPECT_EQ(RowsOf(*Case.Items), Case.Expected);
  }
}

TEST(uAccountingInclude, NamedFieldsReachTheirItems) {
  TAccountingConsts* C = AccountingConsts();
  struct TCase {
    const TVEXAConstItemStr* Item;
    const char* ID;
    const char* Name;
  };
  // Each named field must point at the item that has its own code and text. For example,
  // MiscCharge is the B item, Charge.
  const TCase Cases[] = {
      {C->AccountTypes->Misc, "M", "Miscellaneous"},
      {C->TransactionTypes->Payment, "P", "Payment"},
      {C->TransactionTypes->MiscCharge, "B", "Charge"},
      {C->TransactionTypes->EmployerClaim, "E", "Employer Resp"},
      {C->PaymentTypes->Check, "H", "Check"},
      {C->InsurancePaymentTypes->EFT, "E", "EFT"},
      {C->RemitTypes->None, "N", "None"},
      // The insurance payor is C while the insurance account is I.
      {C->PayorTypes->Insurance, "C", "Insurance"},
      {C->AccountTypes->Insurance, "I", "Insurance"},
      {C->MEAReferenceIDCodes->TestResults, "TR", "Test Results"},
      {C->MEAMeasurementQualifiers->Hematocrit, "R2", "Hematocrit"},
      {C->MEAMeasurementQualifiers->Hemoglobin, "R1", "Hemoglobin"},
      {C->MEAMeasurementQualifiers->Creatin, "R4", "Creatin"},
      {C->WriteOffTypes->BadDebt, "D", "Bad Debt"},
      {C->PostStatuses->NonPosting, "N", "Non-Posting"},
      {VisitConsts()->RespType->Insurance, "I", "Patient/Insurance"},
  };
  for (const TCase& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    // The assertion stops this case before a missing item is dereferenced.
    ASSERT_NE(Case.Item, nullptr);
    EXPECT_EQ(Case.Item->ID, Case.ID);
    EXPECT_EQ(Case.Item->Name, Case.Name);
  }
  // Hematocrit comes before Hemoglobin in the list although R1 sorts before R2.
  EXPECT_LT(C->MEAMeasurementQualifiers->GetItemIndexByID("R2"),
            C->MEAMeasurementQualifiers->GetItemIndexByID("R1"));
}

TEST(uAccountingInclude, StrongTypesMapBothWays) {
  auto* Types = AccountingConsts()->TransactionTypes.get();
  // Each TTransactionType maps to its item by GetItemByStrongType, and back by GetItemByID
  // followed by the item's StrongType.
  const std::pair<TTransactionType, const char*> Cases[] = {
      {ttVisit, "V"},      {ttPayment, "P"},        {ttAdjustment, "A"},    {ttWriteOff, "W"},
      {ttMiscCharge, "B"}, {ttInsuranceClaim, "I"}, {ttEmployerClaim, "E"},
  };
  for (const auto& [Type, ID] : Cases) {
    SCOPED_TRACE(ID);
    auto* Item = Types->GetItemByStrongType(Type);
    ASSERT_NE(Item, nullptr);
    EXPECT_EQ(Item->ID, ID);
    EXPECT_EQ(static_cast<TAccountingConstsTransactionTypeConstItem*>(Types->GetItemByID(ID))->StrongType, Type);
  }
  // ttEmployerClaim is the last value, at 6, so 7 has no item and GetItemByStrongType returns
  // null.
  EXPECT_EQ(static_cast<int>(ttEmployerClaim), 6);
  EXPECT_EQ(Types->GetItemByStrongType(static_cast<TTransactionType>(7)), nullptr);

  auto* Statuses = AccountingConsts()->PostStatuses.get();
  EXPECT_EQ(Statuses->GetItemByStrongType(psPosting), Statuses->Posting);
  EXPECT_EQ(Statuses->GetItemByStrongType(psNonPosting)->ID, "N");
}

// AccountingConsts returns the same object on each call. Finalization frees it and VisitConsts,
// and the Assigned checks report both as gone.
TEST(uAccountingInclude, SingletonsAreMadeOnDemandAndFreedVisitsFirst) {
  TAccountingConsts* First = AccountingConsts();
  EXPECT_EQ(AccountingConsts(), First);
  VisitConsts();
  EXPECT_TRUE(AccountingConstsAssigned());
  EXPECT_TRUE(VisitConstsAssigned());
  Finalization();
  EXPECT_FALSE(AccountingConstsAssigned());
  EXPECT_FALSE(VisitConstsAssigned());
  // Used again after a finalisation, the lists come back whole.
  EXPECT_EQ(AccountingConsts()->TransactionTypes->Count(), 7);
  EXPECT_EQ(VisitConsts()->RespType->Employer->ID, "E");
}

// A new payment has zero amount, ID and date and empty text. InsurancePaymentType is the exception
// and starts as H.
TEST(uAccountingInclude, TransferRecordsStartEmpty) {
  TNewPayment Payment;
  EXPECT_EQ(Payment.Amount, System::Currency(0));
  EXPECT_EQ(Payment.InsurancePaymentType, "H");
  EXPECT_EQ(Payment.PatientID, 0);
  EXPECT_EQ(Payment.PaymentDate, 0);
  EXPECT_TRUE(Payment.PaymentType.empty());
  EXPECT_TRUE(Payment.Number.empty());

  // A payment keeps its cents (the amount was once a whole number).
  Payment.Amount = SysUtils::StrToCurr("12.34");
  // StrToCurr and CurrToStr keep two decimals, so 12.34 round-trips and differs from 12.
  EXPECT_EQ(SysUtils::CurrToStr(Payment.Amount), "12.34");
  EXPECT_NE(Payment.Amount, System::Currency(12));

  TTransactionModified Modified;
  EXPECT_EQ(Modified.TransactionID, 0);
  EXPECT_EQ(Modified.LinkedTransactionID, 0);
  EXPECT_EQ(Modified.DetailID, 0);
  EXPECT_TRUE(Modified.TransactionType.empty());
}

// Each function upper-cases only the first character of the code and looks that letter up. An
// empty or unmatched code gives Unknown, so "b" gives Charge and "Payment" gives Payment because
// of its P.
TEST(uAccountingInclude, CodeToTextLooksAtTheUpperCasedFirstLetter) {
  struct TCase {
    std::string (*Function)(std::string_view);
    const char* FunctionName;
    const char* Code;
    const char* Expected;
  };
  // The letters differ between functions: W is Write Off for payments but Unknown for write-off
  // types, and C means Complete for claims.
  const TCase Cases[] = {
      {GetTransactionTypeName, "Transaction", "A", "Adjustment"},
      {GetTransactionTypeName, "Transaction", "b", "Charge"},
      {GetTransactionTypeName, "Transaction", "E", "Employer Resp"},
      {GetTransactionTypeName, "Transaction", "I", "Insurance Claim"},
      {GetTransactionTypeName, "Transaction", "Payment", "Payment"},
      {GetTransactionTypeName, "Transaction", "v", "Visit"},
      {GetTransactionTypeName, "Transaction", "W", "Write Off"},
      {GetTransactionTypeName, "Transaction", "X", "Unknown"},
      {GetTransactionTypeName, "Transaction", "", "Unknown"},
      {GetPaymentTypeName, "Payment", "C", "Credit Card"},
      {GetPaymentTypeName, "Payment", "e", "Employer"},
      {GetPaymentTypeName, "Payment", "H", "Check"},
      {GetPaymentTypeName, "Payment", "I", "Insurance"},
      {GetPaymentTypeName, "Payment", "S", "Cash"},
      {GetPaymentTypeName, "Payment", "W", "Write Off"},
      // Only the first letter counts: the word Check names a credit card.
      {GetPaymentTypeName, "Payment", "Check", "Credit Card"},
      {GetPaymentTypeName, "Payment", "", "Unknown"},
      {GetPaymentTypeName, "Payment", "Z", "Unknown"},
      {GetClaimStatusName, "Claim", "C", "Complete"},
      {GetClaimStatusName, "Claim", "h", "Hold"},
      {GetClaimStatusName, "Claim", "R", "Ready To Send"},
      {GetClaimStatusName, "Claim", "S", "Sent"},
      {GetClaimStatusName, "Claim", "V", "Unknown"},
      {GetCreditCardTypeName, "Card", "A", "American Express"},
      {GetCreditCardTypeName, "Card", "D", "Discover"},
      {GetCreditCardTypeName, "Card", "m", "MasterCard"},
      {GetCreditCardTypeName, "Card", "V", "Visa"},
      {GetCreditCardTypeName, "Card", "", "Unknown"},
      {GetWriteOffTypeName, "WriteOff", "D", "Bad Debt"},
      {GetWriteOffTypeName, "WriteOff", "i", "Insurance Write Off"},
      {GetWriteOffTypeName, "WriteOff", "S", "Small Debt"},
      {GetWriteOffTypeName, "WriteOff", "W", "Unknown"},
      {GetBillingHistoryTypeName, "Billing", "E", "Insurance Electronic Filed"},
      {GetBillingHistoryTypeName, "Billing", "P", "Insurance Paper Filed"},
      {GetBillingHistoryTypeName, "Billing", "s", "Paper Statement"},
      {GetBillingHistoryTypeName, "Billing", "T", "Electronic Statement"},
      {GetBillingHistoryTypeName, "Billing", " ", "Unknown"},
  };
  for (const TCase& Case : Cases) {
    SCOPED_TRACE(std::string(Case.FunctionName) + " '" + Case.Code + "'");
    EXPECT_EQ(Case.Function(Case.Code), Case.Expected);
  }
}

// Both predicates look at the first character as it stands. V is a charge with line items, B is a
// charge without, lower case is neither, and "Visit" and "BV" act like V and B.
TEST(uAccountingInclude, ChargePredicatesAreCaseSensitive) {
  struct TCase {
    const char* Code;
    bool Charge;
    bool LineItems;
  };
  const TCase Cases[] = {
      {"V", true, true},    {"B", true, false}, {"b", false, false}, {"v", false, false},
      {"P", false, false},  {"", false, false}, {"Visit", true, true}, {"BV", true, false},
      {"I", false, false},
  };
  for (const TCase& Case : Cases) {
    SCOPED_TRACE(std::string("'") + Case.Code + "'");
    EXPECT_EQ(IsCharge(Case.Code), Case.Charge);
    EXPECT_EQ(HasLineItems(Case.Code), Case.LineItems);
  }
}

// Each chosen kind adds an equality on TransactionType joined by OR; the exclusion uses <> joined
// by AND. Sub switches the alias from Trans to SubTrans, and both strings are always wrapped in
// parentheses.
TEST(uAccountingInclude, ChargeFiltersForEveryFlagCombination) {
  struct TCase {
    bool Visits, Charges, Sub;
    const char* Charge;
    const char* Exclude;
  };
  const TCase Cases[] = {
      {true, true, false, "(Trans.TransactionType = 'V' OR Trans.TransactionType = 'B')",
       "(Trans.TransactionType <> 'V' AND Trans.TransactionType <> 'B')"},
      {true, true, true, "(SubTrans.TransactionType = 'V' OR SubTrans.TransactionType = 'B')",
       "(SubTrans.TransactionType <> 'V' AND SubTrans.TransactionType <> 'B')"},
      {false, true, false, "(Trans.TransactionType = 'B')", "(Trans.TransactionType <> 'B')"},
      {true, false, true, "(SubTrans.TransactionType = 'V')", "(SubTrans.TransactionType <> 'V')"},
      // Kept as the product builds it: with neither kind the caller gets an empty pair.
      {false, false, false, "()", "()"},
      {false, false, true, "()", "()"},
  };
  for (const TCase& Case : Cases) {
    // The trace reads as three digits, e.g. 101 for visits and sub-transactions without charges.
    SCOPED_TRACE(std::to_string(Case.Visits) + std::to_string(Case.Charges) + std::to_string(Case.Sub));
    EXPECT_EQ(ChargeSQL(Case.Visits, Case.Charges, Case.Sub), Case.Charge);
    EXPECT_EQ(ExcludeChargeSQL(Case.Visits, Case.Charges, Case.Sub), Case.Exclude);
  }
}

// Each filler clears both lists before adding. The stale rows and the uneven starting lengths (one
// code, two names) leave no trace.
TEST(uAccountingInclude, PickListFillersReplaceBothLists) {
  Classes::TStringList Codes, Names;
  Codes.Add("stale");
  Names.Add("stale");
  Names.Add("stale too");

  FillWriteOffTypeComboBox(&Codes, &Names);
  EXPECT_EQ(RowsOf(Codes, Names), (TRows{{"I", "Insurance Write Off"}, {"D", "Bad Debt"}, {"S", "Small Debt"}}));

  FillCreditCardTypeComboBox(&Codes, &Names);
  EXPECT_EQ(RowsOf(Codes, Names),
            (TRows{{"V", "Visa"}, {"M", "MasterCard"}, {"D", "Discover"}, {"A", "American Express"}}));

  FillPaymentTypeComboBox(&Codes, &Names, false);
  EXPECT_EQ(RowsOf(Codes, Names), (TRows{{"S", "Cash"},
                                         {"H", "Check"},
                                         {"C", "Credit Card"},
                                         {"I", "Insurance"},
                                         {"E", "Employer"}}));
  // With true, the insurance and employer entries are left out.
  FillPaymentTypeComboBox(&Codes, &Names, true);
  EXPECT_EQ(RowsOf(Codes, Names), (TRows{{"S", "Cash"}, {"H", "Check"}, {"C", "Credit Card"}}));

  FillOralCavityComboBox(&Codes, &Names);
  // The oral cavity codes are the digits 0 to 4.
  EXPECT_EQ(RowsOf(Codes, Names), (TRows{{"0", "N/A"}, {"1", "UR"}, {"2", "UL"}, {"3", "LR"}, {"4", "LL"}}));

  // The names-only overload never offers the employer.
  FillPaymentTypeComboBox(&Names, false);
  EXPECT_EQ(LinesOf(Names), (std::vector<std::string>{"Cash", "Check", "Credit Card", "Insurance"}));
  // This overload fills the names list only; it also clears it before adding.
  FillPaymentTypeComboBox(&Names, true);
  EXPECT_EQ(LinesOf(Names), (std::vector<std::string>{"Cash", "Check", "Credit Card"}));

  // A null code list fails an assertion, which surfaces as EAssertionFailed.
  EXPECT_THROW(FillWriteOffTypeComboBox(nullptr, &Names), SysUtils::EAssertionFailed);
}

// Every character except the last four is replaced by the mask character. Characters are counted
// as UTF-8 characters, not bytes.
TEST(uAccountingInclude, MaskCreditCardNumberKeepsTheLastFour) {
  struct TCase {
    const char* Number;
    char Mask;
    const char* Expected;
  };
  // Four characters or fewer come back unchanged, and an empty number stays empty. With five
  // characters one is hidden, so "12345" with # gives #2345. Hyphens count as characters and are
  // masked like digits.
  const TCase Cases[] = {
      {"4111111111111111", 'X', "XXXXXXXXXXXX1111"},
      {"4111111111111234", '*', "************1234"},
      {"1234", 'X', "1234"},
      {"123", 'X', "123"},
      {"", 'X', ""},
      {"12345", '#', "#2345"},
      {"4111-1111-1111-1111", 'X', "XXXXXXXXXXXXXXX1111"},
      // Characters, not bytes: "é" is one character.
      {"\xC3\xA9" "1234", 'X', "X1234"},
      {"12\xC3\xA9" "4", 'X', "12\xC3\xA9" "4"},
      {"9912\xC3\xA9" "4", 'X', "XX12\xC3\xA9" "4"},
      // Continuation bytes before any lead byte are no part of a character: each is hidden as one;
      // a stray one after a character goes with it.
      {"\x8D\x8D" "1234", 'X', "XX1234"},
      {"\x8D" "a\x8D" "1234", '*', "**1234"},
      {"\x82\x8D\x8D" "\x0B\x01\x04\x92\x05", '#', "###\x0B\x01\x04\x92\x05"},
  };
  for (const TCase& Case : Cases) {
    SCOPED_TRACE(Case.Number);
    // The trace names the input number for each case.
    EXPECT_EQ(MaskCreditCardNumber(Case.Number, Case.Mask), Case.Expected);
  }
}
