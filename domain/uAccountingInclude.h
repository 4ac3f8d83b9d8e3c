#pragma once
// The codes under which the ledger stores transactions, payments, write-offs, claims, statements
// and measurement data, and the texts shown for them. Every accounting unit compares stored codes
// against these lists (AccountingConsts()->TransactionTypes->Payment->ID) and never spells a letter
// itself. Also: the two transfer records handed between posting screens and transaction update
// processing, the SQL filters that keep a query on the transaction table to charge-type rows, and
// the pick-list fillers.
//
// Ownership: each list owns its items; TAccountingConsts and TVisitConsts own their lists. The two
// singletons live from their first use until Finalization (or FreeAccountingConsts/FreeVisitConsts).
// Used from the user-interface thread only: the singletons are created without locking.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "VEXAShared/RTL/Classes.h"
#include "VEXAShared/RTL/System.h"
#include "VEXAShared/uVEXAConstHelper.h"

namespace uAccountingInclude {

using uVEXAConstHelper::TVEXAConstItemStr;
using uVEXAConstHelper::TVEXAConstList;
using uVEXAConstHelper::TVEXAConstListStr;

// ---- Code lists ---------------------------------------------------------------------------------
// Items are created in list order; each is also reachable through its named field.

class TAccountingConstsAccountTypes : public TVEXAConstListStr {
 public:
  TAccountingConstsAccountTypes();
  TVEXAConstItemStr* Patient;
  TVEXAConstItemStr* Employer;
  TVEXAConstItemStr* Insurance;
  TVEXAConstItemStr* Misc;
};

enum TTransactionType {
  ttVisit,
  ttPayment,
  ttAdjustment,
  ttWriteOff,
  ttMiscCharge,
  ttInsuranceClaim,
  ttEmployerClaim
};

class TAccountingConstsTransactionTypeConstItem : public TVEXAConstItemStr {
 public:
  // Joins List (when given) once StrongType is set.
  TAccountingConstsTransactionTypeConstItem(TVEXAConstList* List, std::string AID, std::string AName,
                                            TTransactionType AStrongType);
  TTransactionType StrongType;
};

class TAccountingConstsTransactionTypes : public TVEXAConstListStr {
 public:
  using TItem = TAccountingConstsTransactionTypeConstItem;
  TAccountingConstsTransactionTypes();
  // The first item (in list order) of that type, or nullptr.
  TItem* GetItemByStrongType(TTransactionType AType) const;

  TItem* Visit;
  TItem* Payment;
  TItem* Adjustment;
  TItem* WriteOff;
  TItem* MiscCharge;
  TItem* InsuranceClaim;
  TItem* EmployerClaim;
};

class TAccountingConstsPaymentTypes : public TVEXAConstListStr {
 public:
  TAccountingConstsPaymentTypes();
  TVEXAConstItemStr* Cash;
  TVEXAConstItemStr* Check;
  TVEXAConstItemStr* CreditCard;
  TVEXAConstItemStr* Insurance;
  TVEXAConstItemStr* Employer;
};

class TAccountingConstsInsurancePaymentTypes : public TVEXAConstListStr {
 public:
  TAccountingConstsInsurancePaymentTypes();
  TVEXAConstItemStr* Check;
  TVEXAConstItemStr* CreditCard;
  TVEXAConstItemStr* EFT;
};

class TAccountingConstsRemitTypes : public TVEXAConstListStr {
 public:
  TAccountingConstsRemitTypes();
  TVEXAConstItemStr* None;
  TVEXAConstItemStr* Paper;
  TVEXAConstItemStr* Electronic;
};

// The insurance payor's code is C, not the I of the account types.
class TAccountingConstsPayorTypes : public TVEXAConstListStr {
 public:
  TAccountingConstsPayorTypes();
  TVEXAConstItemStr* Insurance;
  TVEXAConstItemStr* InsuranceGroup;
};

class TAccountingConstsWriteOffTypes : public TVEXAConstListStr {
 public:
  TAccountingConstsWriteOffTypes();
  TVEXAConstItemStr* InsuranceWriteOff;
  TVEXAConstItemStr* BadDebt;
  TVEXAConstItemStr* SmallDebt;
};

enum TTransactionPostingStatus { psPosting, psNonPosting };

class TAccountingConstsPostStatusesConstItem : public TVEXAConstItemStr {
 public:
  TAccountingConstsPostStatusesConstItem(TVEXAConstList* List, std::string AID, std::string AName,
                                         TTransactionPostingStatus AStrongType);
  TTransactionPostingStatus StrongType;
};

class TAccountingConstsPostStatuses : public TVEXAConstListStr {
 public:
  using TItem = TAccountingConstsPostStatusesConstItem;
  TAccountingConstsPostStatuses();
  TItem* GetItemByStrongType(TTransactionPostingStatus AType) const;

  TItem* Posting;
  TItem* NonPosting;
};

// Reference identification codes of the X12 MEA (measurement) segment.
class TAccountingConstsMEAReferenceCodes : public TVEXAConstListStr {
 public:
  TAccountingConstsMEAReferenceCodes();
  TVEXAConstItemStr* OriginalStartingDosage;
  TVEXAConstItemStr* TestResults;
};

// X12 MEA measurement qualifiers. The list is in name order, so Hematocrit (R2) comes before
// Hemoglobin (R1).
class TAccountingConstsMEAMeasurementQualifiers : public TVEXAConstListStr {
 public:
  TAccountingConstsMEAMeasurementQualifiers();
  TVEXAConstItemStr* Concentration;
  TVEXAConstItemStr* Creatin;
  TVEXAConstItemStr* EpoetinStartingDosage;
  TVEXAConstItemStr* GasTestRate;
  TVEXAConstItemStr* Height;
  TVEXAConstItemStr* Hematocrit;
  TVEXAConstItemStr* Hemoglobin;
  TVEXAConstItemStr* Oxygen;
};

// Who is responsible for a visit.
class TVisitVisitRespType : public TVEXAConstListStr {
 public:
  TVisitVisitRespType();
  TVEXAConstItemStr* Insurance;
  TVEXAConstItemStr* Employer;
};

class TAccountingConsts {
 public:
  TAccountingConsts();
  TAccountingConsts(const TAccountingConsts&) = delete;
  TAccountingConsts& operator=(const TAccountingConsts&) = delete;

  std::unique_ptr<TAccountingConstsAccountTypes> AccountTypes;
  std::unique_ptr<TAccountingConstsTransactionTypes> TransactionTypes;
  std::unique_ptr<TAccountingConstsPaymentTypes> PaymentTypes;
  std::unique_ptr<TAccountingConstsInsurancePaymentTypes> InsurancePaymentTypes;
  std::unique_ptr<TAccountingConstsRemitTypes> RemitTypes;
  std::unique_ptr<TAccountingConstsPayorTypes> PayorTypes;
  std::unique_ptr<TAccountingConstsMEAReferenceCodes> MEAReferenceIDCodes;
  std::unique_ptr<TAccountingConstsMEAMeasurementQualifiers> MEAMeasurementQualifiers;
  std::unique_ptr<TAccountingConstsWriteOffTypes> WriteOffTypes;
  std::unique_ptr<TAccountingConstsPostStatuses> PostStatuses;
};

class TVisitConsts {
 public:
  TVisitConsts();
  TVisitConsts(const TVisitConsts&) = delete;
  TVisitConsts& operator=(const TVisitConsts&) = delete;

  std::unique_ptr<TVisitVisitRespType> RespType;
};

// The singletons, created on first call.
TAccountingConsts* AccountingConsts();
TVisitConsts* VisitConsts();
// True while the singleton exists (for tests of the unit's life cycle).
bool AccountingConstsAssigned();
bool VisitConstsAssigned();

// Unit start-up (nothing: the lists are made on demand) and shutdown: frees VisitConsts first,
// then AccountingConsts; both are made afresh on their next use.
void Initialization();
void Finalization();

// ---- Transfer records ---------------------------------------------------------------------------

// A payment to be posted.
class TNewPayment {
 public:
  TNewPayment();

  int32_t PatientID = 0;
  System::TDateTime PaymentDate = 0;
  System::TDateTime CheckDate = 0;
  // Money, with its cents (four decimals).
  System::Currency Amount;
  std::string PaymentType;  // a PaymentTypes ID
  std::string Number;       // check or card number
  std::string Bank;
  std::string RemitID;
  std::string RemitType;             // a RemitTypes ID
  std::string InsurancePaymentType;  // an InsurancePaymentTypes ID; "H" (check) to start with
};

// One entry of the list handed to transaction update processing.
class TTransactionModified {
 public:
  TTransactionModified() = default;

  int32_t TransactionID = 0;
  int32_t LinkedTransactionID = 0;
  int32_t DetailID = 0;
  std::string TransactionType;  // a TransactionTypes ID
  int32_t PatientID = 0;
  System::TDateTime TransactionDate = 0;
};

// ---- Code to text ------------------------------------------------------------------------------
// Each upper-cases the code and looks at its first character only; an empty code or an unlisted
// letter gives "Unknown".

std::string GetTransactionTypeName(std::string_view Code);
// Also knows W "Write Off": a write-off posted as a payment row carries payment type W.
std::string GetPaymentTypeName(std::string_view Code);
std::string GetClaimStatusName(std::string_view Code);
std::string GetCreditCardTypeName(std::string_view Code);
std::string GetWriteOffTypeName(std::string_view Code);
std::string GetBillingHistoryTypeName(std::string_view Code);

// ---- Predicates (case-sensitive, first character only) -------------------------------------------

// A stand-alone charge (B) or a visit (V).
bool IsCharge(std::string_view Code);
// Only visits own line items.
bool HasLineItems(std::string_view Code);

// ---- SQL filters on the TransactionType column ---------------------------------------------------
// A parenthesised condition for the caller's WHERE clause, on the alias "SubTrans" when
// UseSubTrans is set, else "Trans". With neither kind included the result is "()".

// (Trans.TransactionType = 'V' OR Trans.TransactionType = 'B')
std::string ChargeSQL(bool IncludeVisits, bool IncludeCharges, bool UseSubTrans);
// (Trans.TransactionType <> 'V' AND Trans.TransactionType <> 'B')
std::string ExcludeChargeSQL(bool IncludeVisits, bool IncludeCharges, bool UseSubTrans);

// ---- Pick lists ---------------------------------------------------------------------------------
// Each empties both lists and then adds the codes to Codes and the texts to Names, index-aligned.
// Both lists must be given (assertion).

void FillWriteOffTypeComboBox(Classes::TStrings* Codes, Classes::TStrings* Names);
void FillCreditCardTypeComboBox(Classes::TStrings* Codes, Classes::TStrings* Names);
// Cash, Check, Credit Card, then Insurance and Employer unless PatientOnly.
void FillPaymentTypeComboBox(Classes::TStrings* Codes, Classes::TStrings* Names, bool PatientOnly);
// Texts only: Cash, Check, Credit Card, and Insurance unless PatientOnly (never Employer).
void FillPaymentTypeComboBox(Classes::TStrings* Names, bool PatientOnly);
void FillOralCavityComboBox(Classes::TStrings* Codes, Classes::TStrings* Names);

// Every character but the last four replaced by MaskChar; a number of four characters or fewer
// comes back unchanged. Characters are UTF-8 sequences, never split.
std::string MaskCreditCardNumber(std::string_view Number, char MaskChar);

}  // namespace uAccountingInclude
