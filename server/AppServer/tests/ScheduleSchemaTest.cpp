// The recurrence columns of events and slot placements: whole numbers, not dates, and the slot
// placement's own end date and day number.

#include "server/AppServer/Database/ZorServer.Schema.h"

#include <gtest/gtest.h>

using namespace ZorServer::Schema;

namespace {

TEST(ScheduleSchema, RecurrenceColumnsHoldTheirKindOfValue) {
  struct TCase {
    const char* Table;
    const char* Column;
    TColumnType Type;
  };
  const TCase Cases[] = {
      {"ApptEvnt", "DayQualifier", TColumnType::ctInteger}, {"ApptEvnt", "WeekNumber", TColumnType::ctInteger},
      {"ApptEvnt", "DayNumber", TColumnType::ctInteger},    {"ApptEvnt", "MonthNumber", TColumnType::ctInteger},
      {"ApptS2R", "DayQualifier", TColumnType::ctInteger},  {"ApptS2R", "WeekNumber", TColumnType::ctInteger},
      {"ApptS2R", "DayNumber", TColumnType::ctInteger},     {"ApptS2R", "OnDay", TColumnType::ctInteger},
      {"ApptS2R", "EndDate", TColumnType::ctDateTime},      {"ApptS2R", "StartDate", TColumnType::ctDateTime},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(std::string(C.Table) + "." + C.Column);
    const TTableDef* T = FindTable(C.Table);
    ASSERT_NE(T, nullptr);
    const TColumnDef* Col = T->FindColumn(C.Column);
    ASSERT_NE(Col, nullptr);
    EXPECT_EQ(Col->Type, C.Type);
  }
  // Read back as numbers on every backend, never as dates.
  EXPECT_FALSE(IsDateTimeColumn("DayQualifier"));
  EXPECT_FALSE(IsDateTimeColumn("WeekNumber"));
}

}  // namespace
