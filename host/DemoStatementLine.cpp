// Demo step: the heading of a patient statement - the balance in figures and in words, the
// patient's age, and the aging boundaries of today that split the balance into 30-day buckets.

#include "Demo.h"

#include "VEXAShared/RTL/DateUtils.h"
#include "VEXAShared/RTL/SysUtils.h"
#include "VEXAShared/VEXA.Lib.h"
#include "VEXAShared/VEXA.NumberToWords.h"

#include <fmt/format.h>

#include <ostream>

namespace Demo {

void DemoStatementLine(TDemoContext& Ctx) {
  using VEXA::Lib::VEXALib;
  std::ostream& Out = *Ctx.Out;

  const System::TDateTime Today = DateUtils::Date();
  const System::TDateTime BirthDate = DateUtils::EncodeDate(1958, 7, 4);
  const System::Currency Balance = System::Currency::FromRaw(12345600);  // 1234.56

  Out << fmt::format("Statement for {} (born {}), printed {}\n",
                     VEXALib::BuildName("Jane", "Q", "Doe", "Janie"),
                     SysUtils::FormatDateTime("mm/dd/yyyy", BirthDate), SysUtils::FormatDateTime("mm/dd/yyyy", Today));
  Out << fmt::format("  Balance due:  {}\n", SysUtils::FormatCurr("$#,##0.00;($#,##0.00)", Balance));
  Out << fmt::format("  In words:     {}\n", VEXA::NumberToWords::VEXANumberToWords::Process(Balance.ToDouble(), true));
  Out << fmt::format("  Patient age:  {} ({})\n", VEXALib::CalcAgeString(BirthDate, false),
                     VEXALib::CalcAgeString(BirthDate, true));

  // A charge falls into the first bucket whose boundary it is not older than.
  Out << "  Aging boundaries (charges dated after):\n";
  const struct {
    int Days;
    const char* Bucket;
  } Buckets[] = {{30, "Current"}, {60, "31-60 days"}, {90, "61-90 days"}, {120, "91-120 days"}};
  for (const auto& B : Buckets) {
    const System::TDateTime Boundary = DateUtils::IncDay(Today, -B.Days);
    Out << fmt::format("    {:<12} {}  ({} days ago)\n", B.Bucket, SysUtils::FormatDateTime("mm/dd/yyyy", Boundary),
                       B.Days);
  }
  Out << fmt::format("    {:<12} on or before {}\n", "Over 120",
                     SysUtils::FormatDateTime("mm/dd/yyyy", DateUtils::IncDay(Today, -120)));
}

}  // namespace Demo
