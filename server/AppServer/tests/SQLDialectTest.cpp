/*
 * Checks the translator that rewrites legacy SQL for SQLite or PostgreSQL. FIRST and SKIP become
 * LIMIT and OFFSET, named parameters and bare question marks become numbered placeholders, and
 * month/day/year literals beside date-time columns become ISO timestamps. Quoted upper-case names
 * are folded for PostgreSQL. Lite and Pg pass the schema's IsDateTimeColumn to Translate as the
 * test for date columns, so the date cases depend on the schema description as well as on the
 * translator.
 */
#include "server/AppServer/Database/ZorServer.SQLDialect.h"

#include "server/AppServer/Database/ZorServer.Schema.h"

#include <gtest/gtest.h>

using namespace ZorServer::SQLDialect;

namespace {

// The lambda hands each column name the translator meets to the schema, so AppointmentDate counts
// as a date only because the schema lists it as a date-time column.
TTranslatedSQL Lite(std::string_view S) {
  return Translate(S, TDialect::dlSQLite, [](std::string_view C) { return ZorServer::Schema::IsDateTimeColumn(C); });
}
TTranslatedSQL Pg(std::string_view S) {
  return Translate(S, TDialect::dlPostgreSQL, [](std::string_view C) { return ZorServer::Schema::IsDateTimeColumn(C); });
}

}  // namespace

// FIRST n and SKIP m leave the select list and are appended at the end of their own SELECT as
// LIMIT n OFFSET m. A nested SELECT gets its LIMIT before its closing parenthesis, and a
// parenthesised count keeps its parentheses.
TEST(SQLDialect, FirstAndSkipBecomeLimitAndOffset) {
  struct TCase {
    const char* In;
    const char* SQLite;
    const char* PostgreSQL;
  } Cases[] = {
      {"SELECT FIRST 1 TransactionDate FROM Trans WHERE TRANSACTIONTYPE = 'V' ORDER BY TransactionDate DESC",
       "SELECT TransactionDate FROM Trans WHERE TRANSACTIONTYPE = 'V' ORDER BY TransactionDate DESC LIMIT 1",
       "SELECT TransactionDate FROM Trans WHERE TRANSACTIONTYPE = 'V' ORDER BY TransactionDate DESC LIMIT 1"},
      {"select first 10 skip 20 * from Patients", "select * from Patients LIMIT 10 OFFSET 20",
       "select * from Patients LIMIT 10 OFFSET 20"},
      {"SELECT SKIP 5 PatientID FROM Patients", "SELECT PatientID FROM Patients LIMIT -1 OFFSET 5",
       "SELECT PatientID FROM Patients OFFSET 5"},
      {"SELECT a FROM t WHERE b = (SELECT FIRST 1 c FROM u ORDER BY c) AND d = 1",
       "SELECT a FROM t WHERE b = (SELECT c FROM u ORDER BY c LIMIT 1) AND d = 1",
       "SELECT a FROM t WHERE b = (SELECT c FROM u ORDER BY c LIMIT 1) AND d = 1"},
      {"SELECT FIRST (2) x FROM t;\n", "SELECT x FROM t LIMIT (2);\n", "SELECT x FROM t LIMIT (2);\n"},
      // FIRST as a column name or inside text is left alone.
      {"SELECT First FROM Names WHERE Note = 'SELECT FIRST 1'", "SELECT First FROM Names WHERE Note = 'SELECT FIRST 1'",
       "SELECT First FROM Names WHERE Note = 'SELECT FIRST 1'"},
  };
  // For SKIP without FIRST, the SQLite output carries LIMIT -1 because SQLite accepts OFFSET only
  // after a LIMIT and treats a negative limit as none, while PostgreSQL takes OFFSET alone.
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.In);
    EXPECT_EQ(Lite(C.In).Sql, C.SQLite);
    EXPECT_EQ(Pg(C.In).Sql, C.PostgreSQL);
  }
}

// Names match without regard to case: :RespPatientID and :resppatientid share placeholder 2.
// ParamNames holds each distinct name once, upper-cased, in order of first appearance, so the
// caller binds one value per name.
TEST(SQLDialect, NamedParametersBecomePlaceholdersOneValuePerName) {
  const char* In =
      "SELECT * FROM BALANCE WHERE BALANCE.BALANCETYPE = :BalanceType AND ((PATIENTS.RESPONSIBLEPATIENTID = "
      ":RespPatientID) OR (PATIENTS.RESPONSIBLEPATIENTID = 0 AND PATIENTS.PATIENTID = :resppatientid))";
  TTranslatedSQL L = Lite(In), P = Pg(In);
  EXPECT_EQ(L.Sql,
            "SELECT * FROM BALANCE WHERE BALANCE.BALANCETYPE = ?1 AND ((PATIENTS.RESPONSIBLEPATIENTID = ?2) OR "
            "(PATIENTS.RESPONSIBLEPATIENTID = 0 AND PATIENTS.PATIENTID = ?2))");
  EXPECT_EQ(P.Sql,
            "SELECT * FROM BALANCE WHERE BALANCE.BALANCETYPE = $1 AND ((PATIENTS.RESPONSIBLEPATIENTID = $2) OR "
            "(PATIENTS.RESPONSIBLEPATIENTID = 0 AND PATIENTS.PATIENTID = $2))");
  EXPECT_EQ(L.ParamNames, (std::vector<std::string>{"BALANCETYPE", "RESPPATIENTID"}));
  // Colons inside text, comments and PostgreSQL casts are not parameters; "?" counts as P0, P1, ...
  TTranslatedSQL T = Pg("SELECT ':Not' /* :nor */ FROM t -- :this\nWHERE a = ? AND b = ? AND c::text = :C");
  EXPECT_EQ(T.Sql, "SELECT ':Not' /* :nor */ FROM t -- :this\nWHERE a = $1 AND b = $2 AND c::text = $3");
  // Question marks and named parameters share one numbering: the two ? become $1 and $2 under the
  // names P0 and P1, and :C then takes $3.
  EXPECT_EQ(T.ParamNames, (std::vector<std::string>{"P0", "P1", "C"}));
}

// Dates are read month first, so '1/2/2024' becomes 2024-01-02 with or without leading zeros. The
// literal is rewritten on either side of the column, inside BETWEEN and IN, in SET, and in an
// INSERT value list matched to its column by position.
TEST(SQLDialect, USDateLiteralsComparedWithDateTimeColumnsBecomeISO) {
  struct TCase {
    const char* In;
    const char* Out;
  } Cases[] = {
      {"SELECT * FROM Appt WHERE (Appt.AppointmentDate >= '1/2/2024') AND (Appt.AppointmentDate <= '01/31/2024')",
       "SELECT * FROM Appt WHERE (Appt.AppointmentDate >= '2024-01-02 00:00:00') AND (Appt.AppointmentDate <= "
       "'2024-01-31 00:00:00')"},
      {"SELECT * FROM Trans WHERE '12/31/2023' < TRANS.TRANSACTIONDATE",
       "SELECT * FROM Trans WHERE '2023-12-31 00:00:00' < TRANS.TRANSACTIONDATE"},
      {"SELECT * FROM Trans WHERE TransactionDate BETWEEN '01/01/2024' AND '06/30/2024'",
       "SELECT * FROM Trans WHERE TransactionDate BETWEEN '2024-01-01 00:00:00' AND '2024-06-30 00:00:00'"},
      {"SELECT * FROM Appt WHERE AppointmentDate IN ('06/10/2024', '06/11/2024')",
       "SELECT * FROM Appt WHERE AppointmentDate IN ('2024-06-10 00:00:00', '2024-06-11 00:00:00')"},
      {"UPDATE Patients SET DeceasedDate = '02/29/2024' WHERE PatientID = 1",
       "UPDATE Patients SET DeceasedDate = '2024-02-29 00:00:00' WHERE PatientID = 1"},
      {"INSERT INTO PatInsHi (PatientInsuranceHistoryID, StartDate, PatientID) VALUES (1, '01/15/2024', 7)",
       "INSERT INTO PatInsHi (PatientInsuranceHistoryID, StartDate, PatientID) VALUES (1, '2024-01-15 00:00:00', 7)"},
      // Text columns keep their text, even when it looks like a date; invalid dates are not touched.
      {"UPDATE Patients SET LastName = '01/02/2024' WHERE PatientID = 1",
       "UPDATE Patients SET LastName = '01/02/2024' WHERE PatientID = 1"},
      {"INSERT INTO PatFone (PatientID, PhoneNumber) VALUES (1, '01/02/2024')",
       "INSERT INTO PatFone (PatientID, PhoneNumber) VALUES (1, '01/02/2024')"},
      {"SELECT * FROM Trans WHERE TransactionDate = '02/30/2024'",
       "SELECT * FROM Trans WHERE TransactionDate = '02/30/2024'"},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.In);
    EXPECT_EQ(Lite(C.In).Sql, C.Out);
    EXPECT_EQ(Pg(C.In).Sql, C.Out);
  }
  // ParamIsDate holds one flag per placeholder. In the INSERT the second value lines up with
  // LASTVISITDATE, a date column, which gives {false, true, false}. In the SELECT, :StartDate is
  // marked because it is compared with AppointmentDate.
  TTranslatedSQL T = Lite(
      "INSERT INTO BALANCE (BALANCE, LASTVISITDATE, PATIENTID) VALUES (:Balance, :LastVisitDate, :PatientID)");
  EXPECT_EQ(T.ParamIsDate, (std::vector<bool>{false, true, false}));
  T = Lite("SELECT * FROM Appt WHERE AppointmentDate >= :StartDate AND ResourceID = :R");
  EXPECT_EQ(T.ParamIsDate, (std::vector<bool>{true, false}));
}

// PostgreSQL folds unquoted names to lower case, so quoted names written entirely in upper case
// are lowered to match. A mixed-case quoted name is kept, and SQLite output is unchanged.
TEST(SQLDialect, QuotedUpperCaseIdentifiersFoldForPostgreSQL) {
  EXPECT_EQ(Pg("SELECT \"PATIENTID\" FROM \"PATIENTS\"").Sql, "SELECT \"patientid\" FROM \"patients\"");
  EXPECT_EQ(Pg("SELECT \"MixedCase\" FROM t").Sql, "SELECT \"MixedCase\" FROM t");
  EXPECT_EQ(Lite("SELECT \"PATIENTID\" FROM \"PATIENTS\"").Sql, "SELECT \"PATIENTID\" FROM \"PATIENTS\"");
  EXPECT_EQ(NormaliseFieldName("patientid"), "PATIENTID");
}

// Each truncated or unbalanced input must come back from both dialects without an exception; the
// output text is not checked. This includes an unclosed string, comment or quoted name, and a
// FIRST or SKIP with no count.
TEST(SQLDialect, UnterminatedTextAndOddInputNeverBreakTheTranslator) {
  for (const char* S : {"", "'", "SELECT FIRST", "SELECT FIRST x", "SELECT SKIP", ":", "SELECT FIRST (1 FROM t", "((((",
                        "SELECT FIRST 1 SKIP", "INSERT INTO t (a, b) VALUES (", "INSERT INTO", "/* open", "\"x"}) {
    SCOPED_TRACE(S);
    EXPECT_NO_THROW(Lite(S));
    EXPECT_NO_THROW(Pg(S));
  }
  EXPECT_TRUE(IsPlainIdentifier("PatientID"));
  // IsPlainIdentifier rejects the empty string, a leading digit, a space, punctuation such as ;
  // and ', and a dotted qualified name.
  for (const char* Bad : {"", "1abc", "a b", "a;DROP", "x'", "a.b"}) EXPECT_FALSE(IsPlainIdentifier(Bad)) << Bad;
}
