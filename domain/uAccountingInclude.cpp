/*
 * Holds the accounting code lists, which are built once on first use and freed by Finalization,
 * and the helpers that turn their one-letter codes into text, tests and SQL. The code-to-text
 * functions and the pick-list fillers share one letter/text table shape. Lookups compare the
 * upper-cased first character of a code against that table, and fillers copy it row by row into
 * parallel code and name lists. ChargeSQL and ExcludeChargeSQL build a parenthesised WHERE
 * fragment on a transaction type column from the list's Visit and MiscCharge codes.
 * MaskCreditCardNumber keeps the last four UTF-8 characters of a number and masks the rest.
 */
#include "domain/uAccountingInclude.h"

#include <cctype>

#include "VEXAShared/RTL/SysUtils.h"
#include "domain/uAccountingInclude.Resources.h"

namespace uAccountingInclude {

namespace R = Resources;

namespace {

constexpr const char* UnitNameText = "uAccountingInclude";

// Both stay null until the first AccountingConsts or VisitConsts call; Finalization deletes them
// and sets them back to null, so the Assigned functions then report false and a later accessor
// call builds a new list.
TAccountingConsts* GAccountingConsts = nullptr;
TVisitConsts* GVisitConsts = nullptr;

// The upper-cased first character of a code, or 0 for an empty code.
char FirstUpper(std::string_view Code) {
  // The cast to unsigned char keeps bytes above 0x7F from reaching std::toupper as negative
  // values, which it does not accept; for example "visit" gives 'V'.
  return Code.empty() ? '\0' : static_cast<char>(std::toupper(static_cast<unsigned char>(Code.front())));
}

struct TLetterText {
  char Letter;
  const char* Text;
};

template <size_t N>
std::string NameOfLetter(std::string_view Code, const TLetterText (&Table)[N]) {
  // Only the first character decides and case is ignored, so "v", "V" and "Visit" all match 'V';
  // an empty code gives 0, which no table row uses, so it yields the Unknown text, as does any
  // unlisted letter.
  char Letter = FirstUpper(Code);
  for (const TLetterText& Row : Table)
    if (Row.Letter == Letter) return Row.Text;
  return R::_sUnknown;
}

// Both lists must be given; a null one fails the assertion, which reports this unit's name.
void CheckLists(Classes::TStrings* Codes, Classes::TStrings* Names) {
  SysUtils::Assert(Codes != nullptr && Names != nullptr, "Codes and Names must be given", UnitNameText);
}

template <size_t N>
void FillPair(Classes::TStrings* Codes, Classes::TStrings* Names, const TLetterText (&Table)[N]) {
  // Both lists are cleared first so that, after the fill, Codes[i] is the one-letter code of
  // Names[i], in the table's row order.
  CheckLists(Codes, Names);
  Codes->Clear();
  Names->Clear();
  for (const TLetterText& Row : Table) {
    Codes->Add(std::string(1, Row.Letter));
    Names->Add(Row.Text);
  }
}

// The shared shape of ChargeSQL and ExcludeChargeSQL.
std::string TransactionTypeFilter(bool IncludeVisits, bool IncludeCharges, bool UseSubTrans,
                                  std::string_view Compare, std::string_view Separator) {
  // For example ChargeSQL(true, true, false) gives "(Trans.TransactionType = 'V' OR
  // Trans.TransactionType = 'B')" and ExcludeChargeSQL(true, false, true) gives
  // "(SubTrans.TransactionType <> 'V')".
  const std::string Column = std::string(UseSubTrans ? "SubTrans" : "Trans") + ".TransactionType";
  std::string Result = "(";
  bool Any = false;
  auto Append = [&](const std::string& Code) {
    // The separator goes only between terms, never before the first one, which Any tracks.
    if (Any) Result += Separator;
    Result += Column;
    Result += Compare;
    Result += SysUtils::QuotedStr(Code);
    Any = true;
  };
  // Codes come from the transaction type list, so the filter follows the IDs defined there: 'V'
  // for visits and 'B' for charges.
  if (IncludeVisits) Append(AccountingConsts()->TransactionTypes->Visit->ID);
  if (IncludeCharges) Append(AccountingConsts()->TransactionTypes->MiscCharge->ID);
  Result += ")";
  return Result;
}

bool IsUtf8Continuation(char C) {
  // UTF-8 continuation bytes have 10 as their top two bits (0x80 to 0xBF); masking with 0xC0 keeps
  // just those two bits for the comparison.
  return (static_cast<unsigned char>(C) & 0xC0) == 0x80;
}

}  // namespace

// ---- Lists --------------------------------------------------------------------------------------

TAccountingConstsAccountTypes::TAccountingConstsAccountTypes() {
  Patient = AddItem("P", R::_sAccountTypePatient);
  Employer = AddItem("E", R::_sAccountTypeEmployer);
  Insurance = AddItem("I", R::_sAccountTypeInsurance);
  Misc = AddItem("M", R::_sAccountTypeMisc);
}

TAccountingConstsTransactionTypeConstItem::TAccountingConstsTransactionTypeConstItem(TVEXAConstList* List,
                                                                                     std::string AID,
                                                                                     std::string AName,
                                                                                     TTransactionType AStrongType)
    : TVEXAConstItemStr(nullptr, std::move(AID), std::move(AName)), StrongType(AStrongType) {
  // The base is built with no list, and the item joins List through AddToList only after
  // StrongType has been set.
  AddToList(List);
}

TAccountingConstsTransactionTypes::TAccountingConstsTransactionTypes() {
  // Each item pairs its one-letter code with a TTransactionType, which GetItemByStrongType uses to
  // map the enum back to the code.
  Visit = new TItem(this, "V", "Visit", ttVisit);
  Payment = new TItem(this, "P", "Payment", ttPayment);
  Adjustment = new TItem(this, "A", "Adjustment", ttAdjustment);
  WriteOff = new TItem(this, "W", "Write Off", ttWriteOff);
  MiscCharge = new TItem(this, "B", "Charge", ttMiscCharge);
  InsuranceClaim = new TItem(this, "I", "Insurance Claim", ttInsuranceClaim);
  EmployerClaim = new TItem(this, "E", "Employer Resp", ttEmployerClaim);
}

TAccountingConstsTransactionTypes::TItem* TAccountingConstsTransactionTypes::GetItemByStrongType(
    TTransactionType AType) const {
  // Scans linearly in list order, and dynamic_cast skips entries that are not of this item type;
  // nullptr comes back when no item carries AType, while ttMiscCharge, for example, finds the "B"
  // item.
  for (int I = 0; I < Count(); ++I) {
    auto* Item = dynamic_cast<TItem*>(Items[I]);
    if (Item != nullptr && Item->StrongType == AType) return Item;
  }
  return nullptr;
}

TAccountingConstsPaymentTypes::TAccountingConstsPaymentTypes() {
  Cash = AddItem("S", "Cash");
  Check = AddItem("H", "Check");
  CreditCard = AddItem("C", "Credit Card");
  Insurance = AddItem("I", "Insurance");
  Employer = AddItem("E", "Employer");
}

TAccountingConstsInsurancePaymentTypes::TAccountingConstsInsurancePaymentTypes() {
  Check = AddItem("H", "Check");
  CreditCard = AddItem("C", "Credit Card");
  EFT = AddItem("E", "EFT");
}

TAccountingConstsRemitTypes::TAccountingConstsRemitTypes() {
  None = AddItem("N", "None");
  Paper = AddItem("P", "Paper");
  Electronic = AddItem("E", "Electronic");
}

TAccountingConstsPayorTypes::TAccountingConstsPayorTypes() {
  Insurance = AddItem("C", R::_sPayorTypeInsurance);
  InsuranceGroup = AddItem("G", R::_sPayorTypeInsuranceGroup);
}

TAccountingConstsWriteOffTypes::TAccountingConstsWriteOffTypes() {
  InsuranceWriteOff = AddItem("I", "Insurance Write Off");
  BadDebt = AddItem("D", "Bad Debt");
  SmallDebt = AddItem("S", "Small Debt");
}

TAccountingConstsPostStatusesConstItem::TAccountingConstsPostStatusesConstItem(
    TVEXAConstList* List, std::string AID, std::string AName, TTransactionPostingStatus AStrongType)
    : TVEXAConstItemStr(nullptr, std::move(AID), std::move(AName)), StrongType(AStrongType) {
  AddToList(List);
}

TAccountingConstsPostStatuses::TAccountingConstsPostStatuses() {
  // The aging query compares PostStatus with Posting->ID, so only transactions with this code are
  // aged.
  Posting = new TItem(this, "P", R::_sPostStatusPosting, psPosting);
  NonPosting = new TItem(this, "N", R::_sPostStatusNonPosting, psNonPosting);
}

TAccountingConstsPostStatuses::TItem* TAccountingConstsPostStatuses::GetItemByStrongType(
    TTransactionPostingStatus AType) const {
  for (int I = 0; I < Count(); ++I) {
    auto* Item = dynamic_cast<TItem*>(Items[I]);
    if (Item != nullptr && Item->StrongType == AType) return Item;
  }
  return nullptr;
}

TAccountingConstsMEAReferenceCodes::TAccountingConstsMEAReferenceCodes() {
  OriginalStartingDosage = AddItem("OG", R::_sMEARefOriginalStartingDosage);
  TestResults = AddItem("TR", R::_sMEARefTestResults);
}

TAccountingConstsMEAMeasurementQualifiers::TAccountingConstsMEAMeasurementQualifiers() {
  Concentration = AddItem("CON", R::_sMEAQualConcentration);
  Creatin = AddItem("R4", R::_sMEAQualCreatin);
  EpoetinStartingDosage = AddItem("R3", R::_sMEAQualEpoetinStartingDosage);
  GasTestRate = AddItem("GRA", R::_sMEAQualGasTestRate);
  Height = AddItem("HT", R::_sMEAQualHeight);
  Hematocrit = AddItem("R2", R::_sMEAQualHematocrit);
  Hemoglobin = AddItem("R1", R::_sMEAQualHemoglobin);
  Oxygen = AddItem("ZO", R::_sMEAQualOxygen);
}

TVisitVisitRespType::TVisitVisitRespType() {
  Insurance = AddItem("I", R::_sVisitRespTypeInsurance);
  Employer = AddItem("E", R::_sVisitRespTypeEmployer);
}

TAccountingConsts::TAccountingConsts() {
  // The product's creation order; the field order differs (RemitTypes before PayorTypes).
  AccountTypes = std::make_unique<TAccountingConstsAccountTypes>();
  TransactionTypes = std::make_unique<TAccountingConstsTransactionTypes>();
  PaymentTypes = std::make_unique<TAccountingConstsPaymentTypes>();
  InsurancePaymentTypes = std::make_unique<TAccountingConstsInsurancePaymentTypes>();
  PayorTypes = std::make_unique<TAccountingConstsPayorTypes>();
  RemitTypes = std::make_unique<TAccountingConstsRemitTypes>();
  MEAReferenceIDCodes = std::make_unique<TAccountingConstsMEAReferenceCodes>();
  MEAMeasurementQualifiers = std::make_unique<TAccountingConstsMEAMeasurementQualifiers>();
  WriteOffTypes = std::make_unique<TAccountingConstsWriteOffTypes>();
  PostStatuses = std::make_unique<TAccountingConstsPostStatuses>();
}

TVisitConsts::TVisitConsts() : RespType(std::make_unique<TVisitVisitRespType>()) {}

TAccountingConsts* AccountingConsts() {
  if (GAccountingConsts == nullptr) GAccountingConsts = new TAccountingConsts();
  return GAccountingConsts;
}

TVisitConsts* VisitConsts() {
  if (GVisitConsts == nullptr) GVisitConsts = new TVisitConsts();
  return GVisitConsts;
}

bool AccountingConstsAssigned() {
  return GAccountingConsts != nullptr;
}

bool VisitConstsAssigned() {
  return GVisitConsts != nullptr;
}

void Initialization() {}

void Finalization() {
  // Deleting a null pointer does nothing, so Finalization may run even when neither list was ever
  // built.
  delete GVisitConsts;
  GVisitConsts = nullptr;
  delete GAccountingConsts;
  GAccountingConsts = nullptr;
}

// ---- Transfer records ---------------------------------------------------------------------------

TNewPayment::TNewPayment() : Amount(0), InsurancePaymentType(AccountingConsts()->InsurancePaymentTypes->Check->ID) {}

// ---- Code to text ------------------------------------------------------------------------------

std::string GetTransactionTypeName(std::string_view Code) {
  // The letters match the IDs of TAccountingConstsTransactionTypes, but the names are written here
  // rather than read from that list.
  static constexpr TLetterText Table[] = {{'A', "Adjustment"},      {'B', "Charge"},  {'E', "Employer Resp"},
                                          {'I', "Insurance Claim"}, {'P', "Payment"}, {'V', "Visit"},
                                          {'W', "Write Off"}};
  return NameOfLetter(Code, Table);
}

std::string GetPaymentTypeName(std::string_view Code) {
  // 'W' (Write Off) has no item in TAccountingConstsPaymentTypes, yet this lookup still names it.
  static constexpr TLetterText Table[] = {{'C', "Credit Card"}, {'E', "Employer"}, {'H', "Check"},
                                          {'I', "Insurance"},   {'S', "Cash"},     {'W', "Write Off"}};
  return NameOfLetter(Code, Table);
}

std::string GetClaimStatusName(std::string_view Code) {
  static constexpr TLetterText Table[] = {
      {'C', "Complete"}, {'H', "Hold"}, {'R', "Ready To Send"}, {'S', "Sent"}};
  return NameOfLetter(Code, Table);
}

std::string GetCreditCardTypeName(std::string_view Code) {
  static constexpr TLetterText Table[] = {
      {'A', "American Express"}, {'D', "Discover"}, {'M', "MasterCard"}, {'V', "Visa"}};
  return NameOfLetter(Code, Table);
}

std::string GetWriteOffTypeName(std::string_view Code) {
  static constexpr TLetterText Table[] = {{'D', "Bad Debt"}, {'I', "Insurance Write Off"}, {'S', "Small Debt"}};
  return NameOfLetter(Code, Table);
}

std::string GetBillingHistoryTypeName(std::string_view Code) {
  static constexpr TLetterText Table[] = {{'E', "Insurance Electronic Filed"},
                                          {'P', "Insurance Paper Filed"},
                                          {'S', "Paper Statement"},
                                          {'T', "Electronic Statement"}};
  return NameOfLetter(Code, Table);
}

// ---- Predicates ---------------------------------------------------------------------------------

bool IsCharge(std::string_view Code) {
  // Unlike the name lookups, this compares case-sensitively: "V" and "B" count as charges, but "v"
  // does not.
  return !Code.empty() && (Code.front() == 'B' || Code.front() == 'V');
}

bool HasLineItems(std::string_view Code) {
  // Only visits have line items; a miscellaneous charge ('B') is a charge without them.
  return !Code.empty() && Code.front() == 'V';
}

// ---- SQL filters --------------------------------------------------------------------------------

std::string ChargeSQL(bool IncludeVisits, bool IncludeCharges, bool UseSubTrans) {
  return TransactionTypeFilter(IncludeVisits, IncludeCharges, UseSubTrans, " = ", " OR ");
}

std::string ExcludeChargeSQL(bool IncludeVisits, bool IncludeCharges, bool UseSubTrans) {
  return TransactionTypeFilter(IncludeVisits, IncludeCharges, UseSubTrans, " <> ", " AND ");
}

// ---- Pick lists ---------------------------------------------------------------------------------

void FillWriteOffTypeComboBox(Classes::TStrings* Codes, Classes::TStrings* Names) {
  // Row order here is the order the user sees, independent of the lookup table's alphabetical
  // order.
  static constexpr TLetterText Table[] = {{'I', "Insurance Write Off"}, {'D', "Bad Debt"}, {'S', "Small Debt"}};
  FillPair(Codes, Names, Table);
}

void FillCreditCardTypeComboBox(Classes::TStrings* Codes, Classes::TStrings* Names) {
  static constexpr TLetterText Table[] = {
      {'V', "Visa"}, {'M', "MasterCard"}, {'D', "Discover"}, {'A', "American Express"}};
  FillPair(Codes, Names, Table);
}

void FillPaymentTypeComboBox(Classes::TStrings* Codes, Classes::TStrings* Names, bool PatientOnly) {
  // With PatientOnly the list offers only cash, check and credit card; otherwise Insurance and
  // Employer follow them.
  static constexpr TLetterText PatientTable[] = {{'S', "Cash"}, {'H', "Check"}, {'C', "Credit Card"}};
  static constexpr TLetterText AllTable[] = {
      {'S', "Cash"}, {'H', "Check"}, {'C', "Credit Card"}, {'I', "Insurance"}, {'E', "Employer"}};
  if (PatientOnly)
    FillPair(Codes, Names, PatientTable);
  else
    FillPair(Codes, Names, AllTable);
}

void FillPaymentTypeComboBox(Classes::TStrings* Names, bool PatientOnly) {
  // Fills names only, with no codes; without PatientOnly it adds Insurance but, unlike the
  // two-list overload, not Employer.
  SysUtils::Assert(Names != nullptr, "Names must be given", UnitNameText);
  Names->Clear();
  Names->Add("Cash");
  Names->Add("Check");
  Names->Add("Credit Card");
  if (!PatientOnly) Names->Add("Insurance");
}

void FillOralCavityComboBox(Classes::TStrings* Codes, Classes::TStrings* Names) {
  // The codes are the digit characters '0' to '4', stored as one-character strings like the letter
  // codes.
  static constexpr TLetterText Table[] = {{'0', "N/A"}, {'1', "UR"}, {'2', "UL"}, {'3', "LR"}, {'4', "LL"}};
  FillPair(Codes, Names, Table);
}

std::string MaskCreditCardNumber(std::string_view Number, char MaskChar) {
  // Find where the last four characters start, counting UTF-8 sequences rather than bytes.
  size_t Keep = Number.size();
  int Kept = 0;
  // Walks back from the end counting lead bytes; for "4111111111111111" it stops with Keep at 12
  // and Kept at 4.
  while (Keep > 0 && Kept < 4) {
    --Keep;
    if (!IsUtf8Continuation(Number[Keep])) ++Kept;
  }
  // Numbers of four characters or fewer come back unchanged; for "1234", for example, Keep reaches
  // 0.
  if (Kept < 4 || Keep == 0) return std::string(Number);
  size_t Masked = 0;
  // Each masked character becomes one MaskChar whatever its byte length, so a three-byte character
  // followed by "12345" keeps "2345" behind two mask characters.
  for (size_t I = 0; I < Keep; ++I)
    if (!IsUtf8Continuation(Number[I])) ++Masked;
  // Stray continuation bytes at the very start belong to no character: mask them as one each.
  for (size_t I = 0; I < Keep && IsUtf8Continuation(Number[I]); ++I) ++Masked;
  // For example "4111111111111111" with '*' gives twelve '*' followed by "1111".
  return std::string(Masked, MaskChar) + std::string(Number.substr(Keep));
}

}  // namespace uAccountingInclude
