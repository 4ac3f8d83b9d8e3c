// Transaction update processing, balances and aging on a real practice database behind the
// embedded application server, on SQLite and on the shared throwaway PostgreSQL cluster, with the
// same expectations on both. Every expectation below is worked out by hand from the ledger rules.

#include "domain/tests/LedgerTestDb.h"

#include "VEXAShared/RTL/DateUtils.h"
#include "VEXAShared/RTL/SysUtils.h"
#include "domain/uAccounting.h"
#include "server/uLegacyDataSvcClient.h"
#include "server/uVEXADatabaseAbstractLayer.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>

using namespace LedgerTestDb;
using uAccounting::TAccounting;
using uAccounting::TAging;
using uAccounting::TUpdateTransaction;
using uVEXADatabaseAbstractLayer::DefaultConnection;

namespace {

// Writes one bucket row as Tag[b0 b1 ...], each amount formatted by its own ToString.
std::string BucketText(const char* Tag, const TAging::TBuckets& B) {
  std::string Out = std::string(Tag) + "[";
  for (size_t I = 0; I < B.size(); ++I) Out += (I ? " " : "") + B[I].ToString();
  return Out + "]";
}

// The patient's buckets, then the family's.
std::string AgingText(const TAging& A) {
  // The six rows follow the layout of every scenario's expected aging text, with a bar between the
  // patient rows and the family rows.
  return BucketText("P", A.Patient) + " " + BucketText("I", A.PatientIns) + " " + BucketText("E", A.PatientEmp) +
         " | " + BucketText("P", A.Family) + " " + BucketText("I", A.FamilyIns) + " " + BucketText("E", A.FamilyEmp);
}

// Each test runs on SQLite and PostgreSQL. The shared ledger database is attached and emptied for
// each test, and new autonumber IDs for the accounting object come from the test database.
class LedgerTest : public ::testing::TestWithParam<TBackend> {
 protected:
  void SetUp() override {
    Db = &TLedgerDb::Shared(GetParam());
    // Without the PostgreSQL cluster the test is skipped before Attach. TearDown then detaches
    // only when the database is available, which keeps Attach and Detach paired.
    if (!Db->Available()) GTEST_SKIP() << "PostgreSQL test cluster not running (run through ctest)";
    Db->Attach();
    Db->ClearLedger();
    // The accounting code asks this hook for new keys, and the test database hands them out so
    // they stay unique within the ledger.
    Accounting.OnNextAutonumberID = [this](const std::string& F, const std::string& T) {
      return Db->NextAutonumberID(F, T);
    };
  }
  void TearDown() override {
    if (Db != nullptr && Db->Available()) Db->Detach();
  }

  // Updates every transaction of the patients in one run each (key order), then their balances.
  void UpdateAll(const std::vector<int32_t>& Patients) {
    for (int32_t P : Patients) {
      std::vector<TUpdateTransaction> List;
      for (int32_t ID : Db->Ints("SELECT TransactionID FROM Trans WHERE PatientID = " + std::to_string(P) +
                                 " AND TransactionType <> 'I' AND TransactionType <> 'E' ORDER BY TransactionID"))
        List.push_back({ID});
      Accounting.UpdateTransactions(List);
    }
    // Balances are computed once for all the patients, after every transaction update has run.
    std::vector<uAccounting::TUpdatePatientBalance> Balances;
    for (int32_t P : Patients) Balances.push_back({P});
    Accounting.UpdatePatientBalances(Balances);
  }

  TLedgerDb* Db = nullptr;
  TAccounting Accounting;
};

// ---- The ledger scenarios ------------------------------------------------------------------------

struct TScenario {
  const char* Name;
  std::vector<int32_t> Patients;  // the first is the one aged
  // Inserts the scenario's rows into the ledger that has just been emptied.
  std::function<void(TLedgerDb&)> Setup;
  // Empty: update every transaction of the patients, then their balances.
  std::function<void(TLedgerDb&, TAccounting&, const std::function<void()>& UpdateAll)> Action;
  // "TransactionID=Patient/Insurance/Employer" per TranPaid row, in key order.
  const char* TranPaid;
  // "SubTransactionID=Patient/Insurance/Employer/InsuranceOrderID/AgingDate in days from today".
  const char* SubTPaid;
  // Claim and employer transactions: "I order status amount @date [line=amount ...]", "E amount ...".
  const char* Linked;
  // "PatientID+type=Balance/BalanceIns/EmployerBalance" per BALANCE row.
  const char* Balances;
  // The aging of the first patient with its family: patient, insurance, employer buckets of the
  // patient, then of the family.
  const char* Aging;
};

// One insured patient: coverage from a year ago on, one insurance.
void InsuredPatient(TLedgerDb& L, int32_t ID = 1, int CoverFrom = -365) {
  // A second argument of 0 leaves the patient without a family head; the family scenario puts 2
  // and 3 under 1. Coverage starts CoverFrom days from today, a year back by default.
  L.Patient(ID, 0);
  L.Coverage(ID, CoverFrom, 0, 1);
}

const TScenario Scenarios[] = {
    {"visit with claim-flagged and unflagged lines",
     {1},
     [](TLedgerDb& L) {
       InsuredPatient(L);
       L.Visit(10, 1, -10, "I", {{101, 100, true}, {102, 40, false}});
     },
     nullptr,
     "10=40/100/0",
     "101=0/100/0/1/-10 102=40/0/0/0/-10",
     "I 1 R -100 @0 [101=-100]",
     "1F=140/40/0 1P=140/40/0",
     "P[40 0 0 0 0] I[100 0 0 0 0] E[0 0 0 0 0] | P[40 0 0 0 0] I[100 0 0 0 0] E[0 0 0 0 0]"},

    {"visit with no coverage on its date",
     {1},
     [](TLedgerDb& L) {
       InsuredPatient(L, 1, -5);
       L.Visit(10, 1, -10, "I", {{101, 100, true}});
     },
     nullptr,
     "10=100/0/0",
     "101=100/0/0/0/-10",
     "",
     "1F=100/100/0 1P=100/100/0",
     "P[100 0 0 0 0] I[0 0 0 0 0] E[0 0 0 0 0] | P[100 0 0 0 0] I[0 0 0 0 0] E[0 0 0 0 0]"},

    {"patient payment applied to one line",
     {1},
     [](TLedgerDb& L) {
       InsuredPatient(L);
       L.Visit(10, 1, -10, "I", {{101, 100, true}, {102, 40, false}});
       // A later patient payment does not move the aging date.
       L.Payment(20, 1, -5, "S", -30, 10, {{201, 102, -30}});
     },
     nullptr,
     "10=10/100/0 20=0/0/0",
     "101=0/100/0/1/-10 102=10/0/0/0/-10",
     "I 1 R -100 @0 [101=-100]",
     "1F=110/10/0 1P=110/10/0",
     "P[10 0 0 0 0] I[100 0 0 0 0] E[0 0 0 0 0] | P[10 0 0 0 0] I[100 0 0 0 0] E[0 0 0 0 0]"},

    {"insurance payment dated after the service date",
     {1},
     [](TLedgerDb& L) {
       InsuredPatient(L);
       L.Visit(10, 1, -100, "I", {{101, 100, true}});
       // Insurance paid 70 forty days ago and the rest was moved to the patient; the claim still
       // carries the whole line and was sent.
       L.SubTPaid(101, 30, 0, 0, 1, -100);
       L.Claim(30, 300, 1, 10, -100, "S", {{301, 101, -100}});
       L.Payment(20, 1, -40, "I", -70, 10, {{201, 101, -70}});
     },
     nullptr,
     "10=30/0/0 20=0/0/0",
     "101=30/0/0/1/-40",
     "I 1 R 0 @0 [101=0]",
     "1F=30/30/0 1P=30/30/0",
     "P[0 30 0 0 0] I[0 0 0 0 0] E[0 0 0 0 0] | P[0 30 0 0 0] I[0 0 0 0 0] E[0 0 0 0 0]"},

    {"employer visit",
     {1},
     [](TLedgerDb& L) {
       InsuredPatient(L);
       // An E visit sends every line to the employer, flagged or not, with insurance order -1. One
       // employer transaction of -150 lists both lines.
       L.Visit(10, 1, -20, "E", {{101, 100, true}, {102, 50, false}});
     },
     nullptr,
     "10=0/0/150",
     "101=0/0/100/-1/-20 102=0/0/50/-1/-20",
     "E -150 @0 [101=-100 102=-50]",
     "1F=150/150/150 1P=150/150/150",
     "P[0 0 0 0 0] I[0 0 0 0 0] E[150 0 0 0 0] | P[0 0 0 0 0] I[0 0 0 0 0] E[150 0 0 0 0]"},

    {"partial payment",
     {1},
     [](TLedgerDb& L) {
       L.Patient(1, 0);
       L.Visit(10, 1, -70, "I", {{101, 200, false}});
       // Uninsured, 200 less the 50 payment leaves 150. It is aged from the visit 70 days ago,
       // which is the third bucket (61-90).
       L.Payment(20, 1, -70, "S", -50, 10, {{201, 101, -50}});
     },
     nullptr,
     "10=150/0/0 20=0/0/0",
     "101=150/0/0/0/-70",
     "",
     "1F=150/150/0 1P=150/150/0",
     "P[0 0 150 0 0] I[0 0 0 0 0] E[0 0 0 0 0] | P[0 0 150 0 0] I[0 0 0 0 0] E[0 0 0 0 0]"},

    {"an unapplied payment and a payment on a charge without lines",
     {1},
     [](TLedgerDb& L) {
       L.Patient(1, 0);
       L.Charge(40, 1, -15, 80);
       // Charge 40 has no lines, so payment 41 lowers its open amount to 60 without any SubTPaid
       // rows. Payment 42 is linked to nothing, so the balance is 80 - 20 - 25 = 35 while the
       // aging shows only the 60 still open on the charge.
       L.Payment(41, 1, -15, "S", -20, 40, {});
       L.Payment(42, 1, -3, "H", -25, 0, {});
     },
     nullptr,
     "40=60/0/0 41=0/0/0 42=0/0/0",
     "",
     "",
     "1F=35/35/0 1P=35/35/0",
     "P[60 0 0 0 0] I[0 0 0 0 0] E[0 0 0 0 0] | P[60 0 0 0 0] I[0 0 0 0 0] E[0 0 0 0 0]"},

    {"deleting a visit with linked payments",
     {1},
     [](TLedgerDb& L) {
       InsuredPatient(L);
       L.Visit(10, 1, -10, "I", {{101, 100, true}, {102, 40, false}});
       L.Payment(20, 1, -5, "S", -30, 10, {{201, 102, -30}});
       L.Adjustment(21, 1, -5, -5, 10);
     },
     [](TLedgerDb&, TAccounting&, const std::function<void()>& UpdateAll) {
       // The first update builds the claim and line rows. After visit 10 is removed, only payment
       // 20 is left, so the balance is -30 and nothing remains to age.
       UpdateAll();
       uAccounting::RemoveTransactionSQL(10);
       UpdateAll();
     },
     "20=0/0/0",
     "",
     "",
     "1F=-30/-30/0 1P=-30/-30/0",
     "P[0 0 0 0 0] I[0 0 0 0 0] E[0 0 0 0 0] | P[0 0 0 0 0] I[0 0 0 0 0] E[0 0 0 0 0]"},

    {"family of three",
     {3, 1, 2},
     [](TLedgerDb& L) {
       L.Patient(1, 0);
       L.Patient(2, 1);
       L.Patient(3, 1);
       L.Charge(51, 1, -10, 100);
       L.Charge(52, 2, -40, 50);
       // Patient 3, the one aged, has 30 from 100 days ago in the fourth bucket (91-120). The
       // family buckets add patient 1's 100 from 10 days ago and patient 2's 50 from 40 days ago.
       L.Charge(53, 3, -100, 30);
     },
     nullptr,
     "51=100/0/0 52=50/0/0 53=30/0/0",
     "",
     "",
     "1F=180/180/0 1P=100/100/0 2P=50/50/0 3P=30/30/0",
     "P[0 0 0 30 0] I[0 0 0 0 0] E[0 0 0 0 0] | P[100 50 0 30 0] I[0 0 0 0 0] E[0 0 0 0 0]"},

    {"charges dated today at a time of day and tomorrow",
     {1},
     [](TLedgerDb& L) {
       L.Patient(1, 0);
       L.Charge(60, 1, 0.75, 75);
       // 0.75 is 18:00 today and stays in the current bucket. The charge dated tomorrow counts in
       // the balance (95) but in no bucket, because BucketOf gives -1 for a date after today.
       L.Charge(61, 1, 1, 20);
     },
     nullptr,
     "60=75/0/0 61=20/0/0",
     "",
     "",
     "1F=95/95/0 1P=95/95/0",
     "P[75 0 0 0 0] I[0 0 0 0 0] E[0 0 0 0 0] | P[75 0 0 0 0] I[0 0 0 0 0] E[0 0 0 0 0]"},
};

TEST_P(LedgerTest, Scenarios) {
  for (const TScenario& S : Scenarios) {
    SCOPED_TRACE(S.Name);
    Db->ClearLedger();
    // Every scenario starts from an emptied ledger, so rows from the one before cannot leak into
    // its tables.
    S.Setup(*Db);
    auto Update = [&] { UpdateAll(S.Patients); };
    if (S.Action)
      S.Action(*Db, Accounting, Update);
    else
      Update();

    EXPECT_EQ(Db->TranPaidRows(), S.TranPaid);
    EXPECT_EQ(Db->SubTPaidRows(), S.SubTPaid);
    EXPECT_EQ(Db->LinkedRows(), S.Linked);
    EXPECT_EQ(Db->BalanceRows(), S.Balances);
    TAging Aging;
    Aging.GetAging(S.Patients[0], -1, true);
    EXPECT_EQ(AgingText(Aging), S.Aging);

    // Every posting amount counts once in its patient's balance (claims and employer transactions
    // only move what the visit's lines carry).
    for (int32_t P : S.Patients) {
      SCOPED_TRACE("patient " + std::to_string(P));
      EXPECT_EQ(Db->Money("SELECT Sum(TransactionAmount) FROM Trans WHERE PatientID = " + std::to_string(P) +
                          " AND PostStatus = 'P' AND TransactionType <> 'I' AND TransactionType <> 'E'"),
                Db->Money("SELECT Balance FROM BALANCE WHERE BalanceType = 'P' AND PatientID = " + std::to_string(P)));
    }

    // A second update and balance run changes nothing.
    const std::string Before = Db->Snapshot();
    // A second run on the same data must leave the snapshot unchanged.
    Update();
    EXPECT_EQ(Db->Snapshot(), Before);
  }
}

// ---- Faults mended ---------------------------------------------------------------------------------

TEST_P(LedgerTest, ATransactionNamedTwiceIsProcessedOnce) {
  InsuredPatient(*Db);
  Db->Visit(10, 1, -10, "I", {{101, 100, true}, {102, 40, false}});
  Db->Visit(11, 1, -12, "E", {{111, 60, false}});
  // The 0 and the repeated IDs are each handled once. Visit 10 gets a single claim and visit 11 a
  // single employer transaction.
  Accounting.UpdateTransactions({{10}, {0}, {11}, {10}, {11}});
  EXPECT_EQ(Db->LinkedRows(), "I 1 R -100 @0 [101=-100] E -60 @0 [111=-60]");
  EXPECT_EQ(Db->Ints("SELECT PatientClaimID FROM PatClaim").size(), 1u);
  EXPECT_EQ(Db->TranPaidRows(), "10=40/100/0 11=0/0/60");
}

TEST_P(LedgerTest, DeletingFollowsLinkCyclesOnce) {
  Db->Patient(1, 0);
  Db->Charge(70, 1, -3, 10);
  // 70 links to itself, and 71 and 72 link to each other.
  Db->Execute("UPDATE Trans SET LinkedTransactionID = 70 WHERE TransactionID = 70");
  Db->Charge(71, 1, -3, 20);
  Db->Charge(72, 1, -3, 30);
  Db->Execute("UPDATE Trans SET LinkedTransactionID = 72 WHERE TransactionID = 71");
  Db->Execute("UPDATE Trans SET LinkedTransactionID = 71 WHERE TransactionID = 72");
  Db->Charge(73, 1, -3, 40);
  uAccounting::RemoveTransactionSQL(70);
  uAccounting::RemoveTransactionSQL(71);
  // Removal stops after visiting each linked transaction once. Only 73, linked to nothing,
  // remains, and no server transaction is left open.
  EXPECT_EQ(Db->Ints("SELECT TransactionID FROM Trans ORDER BY TransactionID"), std::vector<int32_t>{73});
  EXPECT_FALSE(uLegacyDataSvcClient::LegacyDataSvcClient().InTransaction());
}

TEST_P(LedgerTest, BalanceRunInsideACallersTransaction) {
  Db->Patient(1, 0);
  Db->Patient(2, 1);
  Db->Patient(3, 1);
  Db->Charge(51, 1, -10, 100);
  Db->Charge(52, 2, -40, 50);
  Db->Charge(53, 3, -100, 30);
  Accounting.UpdateTransactions({{51}, {52}, {53}});
  // A stale family row from an earlier run.
  Db->Execute("INSERT INTO BALANCE (PatientID, BalanceType, Balance, BalanceIns, EmployerBalance) "
              "VALUES (1, 'F', 7, 7, 0)");
  auto& Conn = *DefaultConnection();
  Conn.StartTransaction();
  // The run joins the caller's transaction and does not commit it. The stale family row stays
  // visible until Commit, and the repeated patient 2 yields no extra row.
  Accounting.UpdatePatientBalances({{2}, {3}, {2}, {1}});
  EXPECT_TRUE(Conn.InTransaction());
  EXPECT_EQ(Db->BalanceRows(), "1F=7/7/0") << "nothing reaches the database before the caller commits";
  Conn.Commit();
  EXPECT_EQ(Db->BalanceRows(), "1F=180/180/0 1P=100/100/0 2P=50/50/0 3P=30/30/0");
}

TEST_P(LedgerTest, PatientWithoutPostingsGetsZerosAndNullDates) {
  Db->Patient(5, 0);
  Accounting.UpdateSinglePatientBalance(5);
  // A patient with no postings still gets both an F row and a P row with all amounts zero. Their
  // date columns stay NULL, as the next check shows.
  EXPECT_EQ(Db->BalanceRows(), "5F=0/0/0 5P=0/0/0");
  EXPECT_EQ(Db->Ints("SELECT Count(*) FROM BALANCE WHERE LastVisitDate IS NULL AND LastPatientPaymentDate IS NULL"),
            std::vector<int32_t>{2});
}

TEST_P(LedgerTest, BalanceDates) {
  InsuredPatient(*Db);
  Db->Visit(10, 1, -30, "I", {{101, 100, false}});
  Db->Visit(11, 1, -8, "I", {{111, 100, false}});
  Db->Payment(20, 1, -6, "C", -30, 10, {{201, 101, -30}});
  Db->Payment(21, 1, -2, "I", -30, 10, {{211, 101, -30}});
  UpdateAll({1});
  EXPECT_EQ(Db->Ints("SELECT Count(*) FROM BALANCE WHERE LastVisitDate = " + Db->DateLiteral(-8) +
                     " AND LastPatientPaymentDate = " + Db->DateLiteral(-6)),
            std::vector<int32_t>{2});
}

// ---- Transactions: ownership, failures, messages -----------------------------------------------------

TEST_P(LedgerTest, AFailureInTheMiddleRollsBackTheWholeRun) {
  InsuredPatient(*Db);
  Db->Visit(10, 1, -10, "I", {{101, 100, true}});
  Db->Visit(11, 1, -11, "I", {{111, 50, true}});
  const std::string Before = Db->Snapshot();
  try {
    // Transaction 999 does not exist, so the run throws after visit 10 was processed. No trace of
    // visit 10's work may survive.
    Accounting.UpdateTransactions({{10}, {999}, {11}});
    ADD_FAILURE() << "no exception";
  } catch (const SysUtils::Exception& E) {
    EXPECT_EQ(E.Message(), "Can't find matching transaction");
  }
  EXPECT_FALSE(uLegacyDataSvcClient::LegacyDataSvcClient().InTransaction());
  EXPECT_EQ(Db->Snapshot(), Before);

  // A statement the database refuses at commit: the server's batch is all or nothing.
  Db->FailStatementsContaining("INSERT INTO PatClaim");
  EXPECT_ANY_THROW(Accounting.UpdateTransactions({{10}, {11}}));
  // An empty pattern lets every statement through again, which the last run below relies on.
  Db->FailStatementsContaining("");
  EXPECT_FALSE(uLegacyDataSvcClient::LegacyDataSvcClient().InTransaction());
  // The client's pending batch is emptied as well, so the next run starts from nothing.
  EXPECT_EQ(uLegacyDataSvcClient::LegacyDataSvcClient().Pending().Count(), 0);
  EXPECT_EQ(Db->Snapshot(), Before);

  Accounting.UpdateTransactions({{10}, {11}});
  EXPECT_EQ(Db->TranPaidRows(), "10=0/100/0 11=0/50/0");
}

TEST_P(LedgerTest, ACallersTransactionIsLeftToTheCaller) {
  InsuredPatient(*Db);
  Db->Visit(10, 1, -10, "I", {{101, 100, true}});
  const std::string Before = Db->Snapshot();
  auto& Conn = *DefaultConnection();
  Conn.StartTransaction();
  // The update runs inside a transaction the caller opened. Its writes stay unseen until the
  // caller commits, and a rollback discards them.
  Accounting.UpdateSingleTransaction(10);
  EXPECT_TRUE(Conn.InTransaction());
  EXPECT_EQ(Db->Snapshot(), Before);
  Conn.Rollback();
  EXPECT_EQ(Db->Snapshot(), Before);

  Conn.StartTransaction();
  Accounting.UpdateSingleTransaction(10);
  Conn.Commit();
  EXPECT_EQ(Db->TranPaidRows(), "10=0/100/0");
}

TEST_P(LedgerTest, Messages) {
  Db->Patient(1, 0);
  // A transaction with an empty type, then a visit whose Visits row is deleted, so that each
  // message below can be raised.
  Db->Execute("INSERT INTO Trans (TransactionID, TransactionType, PatientID, TransactionAmount, PostStatus, "
              "LinkedTransactionID, DetailID) VALUES (80, '', 1, 5, 'P', 0, 0)");
  Db->Visit(81, 1, -1, "I", {{811, 5, false}});
  Db->Execute("DELETE FROM Visits WHERE VisitID = 81");
  struct TCase {
    std::function<void()> Run;
    const char* Message;
  };
  const TCase Cases[] = {
      {[&] { Accounting.UpdateSingleTransaction(79); }, "Can't find matching transaction"},
      {[&] { Accounting.UpdateSingleTransaction(80); }, "Invalid TransactionType!"},
      {[&] { Accounting.UpdateSingleTransaction(81); }, "VisitID not found: 81"},
      {[&] {
         int32_t Detail = 0;
         uAccounting::LookupTransactionType(79, Detail);
       },
       "Could not find transaction!"},
      {[&] { uAccounting::RemoveTransactionSQL(79); }, "Could not find transaction!"},
      {[&] { TAging().GetAging(79, -1, true); }, "Could not find patient!"},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Message);
    try {
      C.Run();
      ADD_FAILURE() << "no exception";
    } catch (const SysUtils::Exception& E) {
      EXPECT_EQ(E.Message(), C.Message);
    }
    // After each failure no server transaction stays open.
    EXPECT_FALSE(uLegacyDataSvcClient::LegacyDataSvcClient().InTransaction());
  }
  int32_t Detail = 0;
  // For a visit the lookup returns V and sets Detail to its DetailID, 81 here.
  EXPECT_EQ(uAccounting::LookupTransactionType(81, Detail), "V");
  EXPECT_EQ(Detail, 81);
}

TEST_P(LedgerTest, ProgressIsReportedForTwoOrMoreEntries) {
  Db->Patient(1, 0);
  Db->Charge(40, 1, -1, 10);
  Db->Charge(41, 1, -1, 10);
  std::vector<std::string> Seen;
  // Progress is reported only for runs of two or more entries, and repeated IDs still count toward
  // N. UpdateAllPatientTransactions reports over patient 1's two transactions.
  Accounting.OnProgress = [&](const std::string& Caption, int I, int N) {
    Seen.push_back(Caption + " " + std::to_string(I) + "/" + std::to_string(N));
  };
  Accounting.UpdateTransactions({});
  Accounting.UpdateSingleTransaction(40);
  Accounting.UpdateSinglePatientBalance(1);
  EXPECT_TRUE(Seen.empty());
  Accounting.UpdateTransactions({{40}, {41}, {40}});
  Accounting.UpdatePatientBalances({{1}, {1}});
  Accounting.UpdateAllPatientTransactions(1);
  EXPECT_EQ(Seen, (std::vector<std::string>{"Updating Transactions... 1/3", "Updating Transactions... 2/3",
                                            "Updating Transactions... 3/3", "Updating Patient Balances... 1/2",
                                            "Updating Patient Balances... 2/2", "Updating Transactions... 1/2",
                                            "Updating Transactions... 2/2"}));
}

TEST_P(LedgerTest, EditingOneClaimLineLeavesTheOtherLines) {
  InsuredPatient(*Db);
  Db->Visit(10, 1, -10, "I", {{101, 100, true}, {102, 40, true}});
  Accounting.UpdateSingleTransaction(10);
  EXPECT_EQ(Db->LinkedRows(), "I 1 R -140 @0 [101=-100 102=-40]");
  // Setting the claim's status to S by hand shows whether a later update touches the claim.
  Db->Execute("UPDATE PatClaim SET ClaimStatus = 'S'");
  // Unchanged lines leave the claim as it was.
  Accounting.UpdateSingleTransaction(10);
  EXPECT_EQ(Db->LinkedRows(), "I 1 S -140 @0 [101=-100 102=-40]");
  // A payment on the second line changes that claim line only.
  Db->Payment(20, 1, -1, "I", -15, 10, {{201, 102, -15}});
  Accounting.UpdateSingleTransaction(10);
  EXPECT_EQ(Db->LinkedRows(), "I 1 R -125 @0 [101=-100 102=-25]");
}

TEST_P(LedgerTest, ClaimsAndEmployerTransactionsNothingCarriesAreRemoved) {
  InsuredPatient(*Db);
  Db->Visit(10, 1, -10, "I", {{101, 100, true}});
  Db->Visit(11, 1, -10, "E", {{111, 60, false}});
  Accounting.UpdateTransactions({{10}, {11}});
  EXPECT_EQ(Db->LinkedRows(), "I 1 R -100 @0 [101=-100] E -60 @0 [111=-60]");
  // The coverage turns out to list no insurance, and the employer pays its part.
  Db->Execute("DELETE FROM PatInsLi");
  Db->Payment(20, 1, -2, "E", -60, 11, {{201, 111, -60}});
  Accounting.UpdateTransactions({{10}, {11}});
  EXPECT_EQ(Db->LinkedRows(), "");
  EXPECT_EQ(Db->Ints("SELECT Count(*) FROM PatClaim"), std::vector<int32_t>{0});
  EXPECT_EQ(Db->Ints("SELECT Count(*) FROM SubTrans WHERE TransactionType = 'I' OR TransactionType = 'E'"),
            std::vector<int32_t>{0});
  EXPECT_EQ(Db->TranPaidRows(), "10=100/0/0 11=0/0/0");
  EXPECT_EQ(Db->SubTPaidRows(), "101=100/0/0/0/-10 111=0/0/0/0/-10");
}

INSTANTIATE_TEST_SUITE_P(Backends, LedgerTest, ::testing::Values(TBackend::SQLite, TBackend::PostgreSQL),
                         [](const auto& Info) { return BackendName(Info.param); });

// ---- The demo practice ------------------------------------------------------------------------------

class DemoLedgerTest : public ::testing::TestWithParam<TBackend> {};

TEST_P(DemoLedgerTest, RecomputingTheDemoPracticeChangesNothing) {
  // Recomputing every posted visit and charge and every patient's balance must reproduce the demo
  // ledger exactly. The two assertions make sure there are claims and payment lines to recompute.
  TLedgerDb& Db = TLedgerDb::Demo(GetParam());
  if (!Db.Available()) GTEST_SKIP() << "PostgreSQL test cluster not running (run through ctest)";
  Db.Attach();
  TAccounting Accounting;
  Accounting.OnNextAutonumberID = [&](const std::string& F, const std::string& T) {
    return Db.NextAutonumberID(F, T);
  };
  ASSERT_GT(Db.Ints("SELECT Count(*) FROM PatClaim").front(), 0) << "the demo bills insurance";
  ASSERT_GT(Db.Ints("SELECT Count(*) FROM SubTrans WHERE TransactionType = 'P'").front(), 0)
      << "the demo's payments carry their lines";
  const std::string Before = Db.Snapshot();
  std::vector<TUpdateTransaction> Work;
  for (int32_t ID : Db.Ints("SELECT TransactionID FROM Trans WHERE (TransactionType = 'V' OR TransactionType = 'B') "
                            "AND PostStatus = 'P' ORDER BY TransactionID"))
    Work.push_back({ID});
  std::vector<uAccounting::TUpdatePatientBalance> Patients;
  for (int32_t ID : Db.Ints("SELECT PatientID FROM Patients ORDER BY PatientID")) Patients.push_back({ID});
  Accounting.UpdateTransactions(Work);
  Accounting.UpdatePatientBalances(Patients);
  EXPECT_EQ(Db.Snapshot(), Before);
  Db.Detach();
}

INSTANTIATE_TEST_SUITE_P(Backends, DemoLedgerTest, ::testing::Values(TBackend::SQLite, TBackend::PostgreSQL),
                         [](const auto& Info) { return BackendName(Info.param); });

// ---- Aging buckets ---------------------------------------------------------------------------------

TEST(AgingBuckets, CalendarDaysBeforeToday) {
  const double Today = DateUtils::EncodeDate(2024, 6, 13);
  struct TCase {
    double Date;
    int Bucket;
  };
  // Buckets count calendar days before Today, with the time of day dropped: 0 up to 30 days, 1 for
  // 31-60, 2 for 61-90, 3 for 91-120 and 4 beyond. A later time on Today is still 0, and a date
  // after Today is -1. Today - 30.5 is noon on the day 31 days back, so it falls in bucket 1.
  const TCase Cases[] = {
      {Today + 1, -1},      {Today + 0.99, 0},  {Today, 0},       {Today - 30, 0},     {Today - 30.5, 1},
      {Today - 31, 1},      {Today - 60, 1},    {Today - 61, 2},  {Today - 90, 2},     {Today - 91, 3},
      {Today - 120 + 0.9, 3}, {Today - 121, 4}, {Today - 4000, 4},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Date - Today);
    EXPECT_EQ(TAging::BucketOf(C.Date, Today), C.Bucket);
  }
}

}  // namespace
