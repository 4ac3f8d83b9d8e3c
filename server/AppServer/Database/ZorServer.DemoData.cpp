/*
 * Fills a practice database with a fixed, reproducible demo practice. It writes the office and
 * locations, fee schedules, codes, providers and resources, insurers, users, and families of
 * patients with insurance coverage. It also writes a week of appointments with their visits and
 * ledger rows, the appointment book's recurring events, stored balances, mail merge templates and
 * a saved search. Every row goes through TLoader, which turns a list of named values into a
 * parameterized INSERT on the one connection. One seeded TRandom draws every varying value, so the
 * order of Next calls matters: adding or moving a draw shifts every row after it. Ids come from
 * local counters and are cross-referenced between tables, and some later steps read back rows
 * written earlier (CashOnly, owed amounts, guarantors), so the order of the inserts must be kept.
 */
#include "server/AppServer/Database/ZorServer.DemoData.h"

#include "VEXAShared/RTL/System.h"
#include "VEXAShared/VEXA.Base64.h"

#include <fmt/format.h>

#include <cmath>
#include <cstdint>
#include <algorithm>

namespace ZorServer::DemoData {

using Database::TExecResult;
using VEXA::ServiceValue::TNamedValue;
using VEXA::ServiceValue::TValue;

namespace {

// A small deterministic generator (64-bit LCG): the demo must not change between runs.
class TRandom {
public:
  // The seed is the whole state, so a given seed always replays the same sequence of draws.
  explicit TRandom(std::uint64_t Seed) : FState(Seed) {}
  // Advances the 64-bit state, which wraps modulo 2^64 through unsigned arithmetic, then maps the
  // state's upper bits into 0..Bound-1. Bound is the divisor, so it must be positive. For example,
  // Next(4) returns 0, 1, 2 or 3.
  int Next(int Bound) {
    FState = FState * 6364136223846793005ULL + 1442695040888963407ULL;
    return static_cast<int>((FState >> 33) % static_cast<std::uint64_t>(Bound));
  }
  // Takes exactly one Next(N) draw, so a Pick advances the sequence just as a Next call does.
  template <class T, std::size_t N>
  const T& Pick(const T (&Items)[N]) {
    // The index is always below N because Next(N) returns a value from 0 to N-1.
    return Items[Next(static_cast<int>(N))];
  }

private:
  std::uint64_t FState;
};

// Returns a fraction of a day. For example, Time(16, 0) = 960 / 1440 ≈ 0.667, and Time(8, 30) =
// 510 / 1440 ≈ 0.354.
double Time(int Hour, int Minute) { return (Hour * 60 + Minute) / 1440.0; }
// Flooring drops any time of day, so a date column always receives a whole day number.
TValue Date(double Day) { return TValue::DateTime(std::floor(Day)); }
// A time column receives only the day fraction, with no day part. Minutes past 59 carry into the
// hour: Clock(9, 60) gives 600 / 1440, which is 10:00.
TValue Clock(int Hour, int Minute) { return TValue::DateTime(Time(Hour, Minute)); }
// Every id column goes through this helper, so ids are always bound as long values.
TValue Id(long V) { return TValue(V); }

class TLoader {
public:
  // Holds references only, so the database and connection must outlive the loader.
  TLoader(Database::TDatabase& Db, Database::IDbConnection& C) : FDb(Db), FConn(C) {}

  // Builds "INSERT INTO T (A, B) VALUES (:A, :B)" from the value names, with each value bound to
  // the parameter of the same name. Column order follows the list, so callers may list fields in
  // any order and leave out columns they do not set.
  void Insert(const char* Table, std::vector<TNamedValue> Values) {
    std::string Cols, Params;
    for (const auto& V : Values) {
      // The comma operator appends a separator to both strings, and only from the second value on,
      // so neither list starts with a comma.
      if (!Cols.empty()) Cols += ", ", Params += ", ";
      Cols += V.Name;
      Params += ":" + V.Name;
    }
    // Names appear in the SQL text; values reach the database only as parameters.
    FDb.ExecuteLegacy(FConn, fmt::format("INSERT INTO {} ({}) VALUES ({})", Table, Cols, Params), Values);
  }

private:
  Database::TDatabase& FDb;
  Database::IDbConnection& FConn;
};

// Surnames, cities and streets are chosen by family number modulo the pool sizes (24, 5 and 10),
// so every twenty-fifth family repeats a surname. Given names are drawn with Pick.
const char* const kLastNames[] = {"Abernathy", "Bellweather", "Castillo", "Delacroix", "Eastwood", "Fairbanks",
                                  "Gallagher", "Holloway",  "Iverson",  "Jablonski", "Kowalczyk", "Lindqvist",
                                  "Montague",  "Nakamura",  "Oyelaran", "Pemberton", "Quintero",  "Rasmussen",
                                  "Sandoval",  "Thackeray", "Underhill", "Valentine", "Whitfield", "Yamamoto"};
const char* const kMaleNames[] = {"Adam", "Benjamin", "Carlos", "Daniel", "Ethan", "Felix", "George", "Henry",
                                  "Isaac", "Jonah", "Kevin", "Liam", "Marcus", "Nathan", "Oscar", "Peter"};
const char* const kFemaleNames[] = {"Alice", "Beatrice", "Clara", "Diana", "Eleanor", "Fiona", "Grace", "Hannah",
                                    "Iris", "Julia", "Katherine", "Lucy", "Maria", "Nora", "Olivia", "Paula"};
const char* const kStreets[] = {"Maple Ave", "Oak St", "Birchwood Dr", "Cedar Ln", "Elm Ct", "Hillcrest Rd",
                                "Lakeview Blvd", "Meadow Way", "Pine Ridge Rd", "Sycamore St"};
const char* const kCities[] = {"Springfield", "Riverton", "Chatham", "Rochester", "Sherman"};

// One billable procedure with its code, its description and its full fee.
struct TProc {
  const char* Code;
  const char* Name;
  double Fee;
};
// The index order is relied on below. ProcedureCodeID is index + 1; visits use indices 1, 3 and 5
// as their main line and 6 to 9 as a second line; indices 7 and 8 are flagged as lab procedures;
// the first six go into superbill group 1.
const TProc kProcs[] = {{"99202", "Office visit, new patient, 15-29 min", 95.00},
                        {"99203", "Office visit, new patient, 30-44 min", 140.00},
                        {"99212", "Office visit, established, 10-19 min", 65.00},
                        {"99213", "Office visit, established, 20-29 min", 100.00},
                        {"99214", "Office visit, established, 30-39 min", 145.00},
                        {"99395", "Preventive visit, 18-39 years", 180.00},
                        {"90686", "Influenza vaccine, quadrivalent", 38.00},
                        {"85025", "Complete blood count with differential", 28.00},
                        {"81002", "Urinalysis, non-automated", 12.00},
                        {"93000", "Electrocardiogram with interpretation", 55.00}};
// DiagnosisCodeID is the row index + 1, and visits draw their first diagnosis from ids 1 to 8.
const char* const kDiagnoses[][2] = {{"I10", "Essential (primary) hypertension"},
                                     {"E11.9", "Type 2 diabetes mellitus without complications"},
                                     {"J06.9", "Acute upper respiratory infection, unspecified"},
                                     {"M54.50", "Low back pain, unspecified"},
                                     {"Z00.00", "General adult medical examination without abnormal findings"},
                                     {"E78.5", "Hyperlipidemia, unspecified"},
                                     {"J45.909", "Unspecified asthma, uncomplicated"},
                                     {"Z23", "Encounter for immunization"}};

// The appointment book around the appointments: recurring events of every kind and slot
// definitions on the providers' columns.
void LoadDemoSchedule(TLoader& L, double Today) {
  // Slot ids 1 and 2 are the ones the slot-to-resource rows below refer to.
  L.Insert("ApptSlot", {{"AppointmentSlotID", Id(1)}, {"AppointmentSlotName", "Walk-ins"}, {"BackgroundColor", 13434828},
                        {"TextColor", 0}});
  L.Insert("ApptSlot", {{"AppointmentSlotID", Id(2)}, {"AppointmentSlotName", "Procedures"}, {"BackgroundColor", 16764057},
                        {"TextColor", 0}});
  // For example, 0x3E = 0b0111110, so it sets bits 1 to 5.
  const int Weekdays = 0x3E;  // Monday to Friday: bits 1..5 (bit 0 = Sunday)
  // One counter serves all doctors, so the slot-to-resource ids run from 1 to twice the doctor
  // count, two per doctor.
  long S2R = 0;
  for (long Doctor = 1; Doctor <= kDemoDoctorCount; ++Doctor) {
    // Walk-in hour every weekday afternoon, and a procedure block on the first Tuesday of a month.
    L.Insert("ApptS2R", {{"SlotToResourceID", Id(++S2R)}, {"AppointmentSlotID", Id(1)}, {"ResourceID", Id(Doctor)},
                         {"EventType", "C"}, {"OnDay", Weekdays}, {"WeekNumber", 1}, {"MonthNumber", 0},
                         {"DayNumber", 0}, {"DayQualifier", 0}, {"StartDate", Date(Today - 60)}, {"EndDate", TValue()},
                         {"StartTime", Clock(16, 0)}, {"EndTime", Clock(17, 0)}});
    // Both slot rows start 60 days back and have a null end date.
    L.Insert("ApptS2R", {{"SlotToResourceID", Id(++S2R)}, {"AppointmentSlotID", Id(2)}, {"ResourceID", Id(Doctor)},
                         {"EventType", "F"}, {"OnDay", 0}, {"WeekNumber", 0}, {"MonthNumber", 1}, {"DayNumber", 2},
                         {"DayQualifier", 1}, {"StartDate", Date(Today - 60)}, {"EndDate", TValue()},
                         {"StartTime", Clock(13, 0)}, {"EndTime", Clock(15, 0)}});
  }
  // A recurring event definition. Resource 0 stands for every column, as the list's comments say.
  // From and To are whole hours. Only the Wednesday flag can be set among the weekday columns, and
  // every other weekday flag is written as "F".
  struct TEvent {
    const char* Name;
    long Resource;
    const char* Kind;
    double Start;
    int DayNumber, MonthNumber, WeekNumber, DayQualifier;
    int From, To;
    bool EntireDay, Wednesday;
  };
  // Entries are written in array order, so the ids below run from 1 to 7 down the list.
  const TEvent Events[] = {
      {"Lunch", 0, "B", Today - 90, 1, 0, 0, 0, 12, 13, false, false},                // every day, every column
      {"Staff meeting", 0, "C", Today - 28, 0, 0, 2, 0, 7, 8, false, true},          // every other Wednesday
      {"Chart review", 1, "D", Today - 120, 15, 3, 0, 0, 17, 18, false, false},      // the 15th, quarterly
      {"Office closed", 0, "E", Today - 400, 25, 12, 0, 0, 0, 0, true, false},       // 25 December, yearly
      {"Training", 2, "F", Today - 90, 5, 1, 0, 1, 7, 8, false, false},              // first Friday monthly
      {"Conference call", 3, "A", Today + 1, 0, 0, 0, 0, 15, 16, false, false},      // tomorrow only
      {"Inventory", 0, "A", Today, 0, 0, 0, 0, 0, 0, true, false},                   // today, all day
  };
  // The event ids restart at 1 here, separate from the slot-to-resource ids.
  long EventID = 0;
  for (const TEvent& E : Events) {
    // Start is floored into StartDate, and every event gets a null EndDate with the same colour
    // and no comments.
    L.Insert("ApptEvnt", {{"AppointmentEventID", Id(++EventID)}, {"AppointmentEventName", E.Name},
                          {"ResourceID", Id(E.Resource)}, {"EventType", E.Kind}, {"StartDate", Date(E.Start)},
                          {"EndDate", TValue()}, {"StartTime", Clock(E.From, 0)}, {"EndTime", Clock(E.To, 0)},
                          {"DayNumber", E.DayNumber}, {"MonthNumber", E.MonthNumber}, {"WeekNumber", E.WeekNumber},
                          {"DayQualifier", E.DayQualifier}, {"EntireDayEvent", E.EntireDay ? "T" : "F"},
                          {"EventOnSunday", "F"}, {"EventOnMonday", "F"}, {"EventOnTuesday", "F"},
                          {"EventOnWednesday", E.Wednesday ? "T" : "F"}, {"EventOnThursday", "F"},
                          {"EventOnFriday", "F"}, {"EventOnSaturday", "F"}, {"BackgroundColor", 15790320},
                          {"TextColor", 0}, {"HasComments", "F"}});
  }
}

}  // namespace

// The two built-in mail merge templates (OpenDocument texts whose merge fields are input fields,
// as the mail merge unit writes them), base64.
const char* const kRecallLetterODT =
    "UEsDBBQAAAAAAAAAIQBexjIMJwAAACcAAAAIAAAAbWltZXR5cGVhcHBsaWNhdGlvbi92bmQub2FzaXMub3BlbmRvY3VtZW50LnRl"
    "eHRQSwMEFAAAAAgA42SNXe7SRsrwAgAA6w0AAAsAAABjb250ZW50LnhtbLWXXVPiMBSG7/0VmV44uzNCWxSVCjgq6jjDoCPrxe5d"
    "bEOb2TTp5IOP/fWbFhQkKdMq3tA2yen75OTkbehezlMCpogLzGjP8ZueAxANWYRp3HNeft01zp3L/kGXTSY4REHEQpUiKhsho1Jf"
    "gY6mIlj29hzFacCgwCKgMEUikGHAMkTfooLN0UGhtWwRckEqhxeDN6MlmsuqwfnYD7HwtbpyMXgzOuJwVjU4H6uTuhk+YVWD54I0"
    "JkxnPc2gxFsUc4Lp356TSJkFrjubzZqz4ybjset3Oh236H1P9DSunOZpbOitVm6jXFpO/602oJIs1aPDRrFCwn3veWXR4v0hX4F+"
    "t1iHBBQXpqRmRA2Cpojolzqr7vyngWmm5HJchETIcSYL6X+Mp+kljnqnnucdwjS7kIsM9QbFrdLtfnEX6zvP6R8SefFY6IORnvNh"
    "LC+67pZIf9WSrOSzuhi+DaNVgnEVRRwJAYZ65sDfCZR9FujYBnRcAnSD5cKOcQRq6p7YdE9KdMcSypIFqavbtum2S3T/4Ezb3O5S"
    "+HTmT20kpyUkTwnTNTBS6SviVXG+wtf2vJaN72yb70Zxnpv8kNEYDEqXab901l10vo32pI0mR7vDXMgde7pWCVn3S6dMegh3Kn8p"
    "CdYd5HvbKN9vIlYOw1r35R1nVjnDQvdlGedWOcMgazrFdsMAQV4Ly+9YuQwDHUOidCZ08HfVvm+YZ8XiPzKy8Kg44ChkPBJAJGwG"
    "ZAIlWDAFIEcgUghMGM+f6+Xq+fbmajh8vr0aP47WM3hZz8Aw3WcERVnGmuCJ6G4EQkgIUAJoxH04v29Ya2XrB5IBESYoUgQBSAHM"
    "MoapzA9qOR0EEqdomUyhsBR5CptG9h+oUBxSrcgomGB9nqs1r5b9hGW48lpmhyP/iDlTWT1960fBN6x5rX+fa9gBfprpMRrGWL+E"
    "I7IwC7kO9/jhfnQ7uP5tq8yW4eZjHFMUgesSK12TuB+O0u6HU7Zb8k+tf/AfUEsDBBQAAAAIAONkjV3y2IZi4AAAAOABAAAKAAAA"
    "c3R5bGVzLnhtbI1Ry27DIBC85yvQ3qnrnCpkyKXqD/RxpxhSKmAR4Mjp15caW7KqHHLdmdmZ2R1Os3fkolO2GDj0D49AdFA42nDm"
    "8P72Qp/gJA4DGmOVZiOqyetQaC5XpzOp4pBZAzlMKTCU2WYWpNeZFcUw6rCJ2J7NFqs2WZbdK1/Ie7XBe6VzdtQgVeijLPZzW7MG"
    "2h3hCGJr3IqKodmO2sjJrfVJmxnprbtyiDLJc5LxCzZ20XOhMdUkqdh6rZWP9X5/MTk862/5MZFXGTIQgw3K9qdCfR8LdGLobhjX"
    "6b903e3/iMMvUEsDBBQAAAAIAONkjV3jLp3uvQAAAMABAAAVAAAATUVUQS1JTkYvbWFuaWZlc3QueG1slZHBCsIwDIbvPsXIfat6"
    "krLOm0+gD1C6TAttWtZsbG/vJqgTEeYtIfm//w8pj4N3WY9tsoEU7IotZEgm1JauCi7nU36AY7UpvSbbYGL5LLJJR+nVKuhakkEn"
    "myRpj0mykSEi1cF0Honl5758OL26RYA9VG+3xjrMJ3U7vnebzrk8ar4pEAuEx9rqnMeICnSMzhrNE1L0VBePXMUyTsE4MIj1ViYQ"
    "z7rpjB+mM1HM4z+oiUeHaSVUfD2h2twBUEsBAhQDFAAAAAAAAAAhAF7GMgwnAAAAJwAAAAgAAAAAAAAAAAAAAIABAAAAAG1pbWV0"
    "eXBlUEsBAhQDFAAAAAgA42SNXe7SRsrwAgAA6w0AAAsAAAAAAAAAAAAAAIABTQAAAGNvbnRlbnQueG1sUEsBAhQDFAAAAAgA42SN"
    "XfLYhmLgAAAA4AEAAAoAAAAAAAAAAAAAAIABZgMAAHN0eWxlcy54bWxQSwECFAMUAAAACADjZI1d4y6d7r0AAADAAQAAFQAAAAAA"
    "AAAAAAAAgAFuBAAATUVUQS1JTkYvbWFuaWZlc3QueG1sUEsFBgAAAAAEAAQA6gAAAF4FAAAAAA==";
// Like the recall letter, this text is base64 and is decoded only in the template loop, which
// stores the resulting bytes.
const char* const kReferralLetterODT =
    "UEsDBBQAAAAAAAAAIQBexjIMJwAAACcAAAAIAAAAbWltZXR5cGVhcHBsaWNhdGlvbi92bmQub2FzaXMub3BlbmRvY3VtZW50LnRl"
    "eHRQSwMEFAAAAAgA42SNXa6Djuy+BAAAiBYAAAsAAABjb250ZW50LnhtbL2YW0/bSBTH3/sprDygXamQuXnsSYFqrhISoijQl30z"
    "ySRYTezIFyD76XfiAk3xOGBI94UYe8bn53P5n2Mff31YLoI7W5Rpnp0M4BEYBDab5NM0m58Mvl+bw3jw9fTTcT6bpRM7muaTemmz"
    "6nCSZ5X7DdzurBz9vHoyqItslCdlWo6yZGnLUTUZ5SubPe0aba8eNbZ+nimr9eLN25vF27sr+1C9dfNm7W97k5u3W24Wb++eFsn9"
    "Wzdv1jqnbm+f5W/d/FAuDme58/pylVTpC4qHRZr9OBncVtVqNBze398f3eOjvJgPIWNs2Fx9dvTd/M1uvpu37D1Gbitd0OD0KTeS"
    "usqXbvXksIlQOXy+cpNP18//bCJwetzE4TZofvK6coz2cGHv7MLddPB4efPnMM1WdfVz3dSWkyJdVY3pf/NiufyaTk8oAOAgWa6+"
    "VOuVPVHNYe3Ow+Zo7o7A4PRgUX351tgPLtwzH8yrL8fDF0ZOH8/cPppf9cWAPgzUgcGn08KWZXDunjyAO4FW7wXCPiDcASTTau3H"
    "+Bz0tEt8dkmH3asqqToC0tdu6LMbdtj9J105mdudClue/0goQgCQD42+RJN1UWxU9TzP5oHq9Mt+6bAQlCKAI4kwgUgLyTjmJjYx"
    "NwhDb3FFL8nHdmYd+zS4zoPLws7Shz2EFHAeCxFSzTkhMpQxExLGiMZaaAxC4yOLd5GZtCirHQrQi04KTQREFMeKE0YRA0ZEkRCc"
    "GhpGhvro2C6682Qn3IeCrKWSGHEGmQAklDrmAmosWIwMhxJ7K+cx9F20+STZGPlTxJJiCI2BFFJBYMg4QS4TNAtdgrpaV17iluhv"
    "E/9xySUyppEwmjOkiIlCJpFkwuWwVMQVF/citxrENvK+RFkLREMiFcVaEKUE21QTRQZAw4yQ3kYBW51im2xfsk0kRQQgZgBGRBsX"
    "Zhjx0GBKCDDOfV6yVi/ZJvugsI/tqNcDeLs+bHWdS1csG2nfqwT549ZqK0+2XxGYz8FNXmT9Ht5P0GoPIi2q2x0dLfgrmdt+lmOv"
    "5Zb883nn0/Yy51fIlp5f2Y7G9/fnYPUYhqxe3tiil3lvGaCWPj8F+ky9N/uVTfqRvWd6QDtlem/jw3saNNopx68VUMud17dJ9iNY"
    "53Uwy4ugtNa9AQbL9VMq9MxBfxa0ZPoqWdRV05v34ET/S01LgP8/eUOd0vqqvN3f5sFZkCyDoonpJhZV/hydPmRjbfR4zM/Hml99"
    "u/iF+f0XZkuFxzYpu0JyFJxlZV0k2aRn90H+AmsJ8PPtdzjo6HV5uErdLQq7WLdTvQ+1YiiMpEIgQpK4nu+GUhOxkHKq3ZCH/Tnn"
    "meyzqW2ieFnkd6k7Dq7SeZZUdfEnBlIYCoRQTJSEEdEsjjEUkQCAgRibEEdeaM/A34Lem+BFMQSKx0YRLomb84WKMJDc4Ag4MZZe"
    "QuwZ8luEe61qZQCHhmgQG0GQ8x8LFSRaAQq5IFp4KT0do0X5av33KiwigWSaRFgTEhvDNaVaKaRARDGLva8f2NM82ilazzqj3crP"
    "i8uzXtQxEUKhkFDMNWHI1RSJ3asIJVSxCApvA8GeOb9FvQG5aOaW18iHv33nG/72CXDY8Rn59NN/UEsDBBQAAAAIAONkjV3y2IZi"
    "4AAAAOABAAAKAAAAc3R5bGVzLnhtbI1Ry27DIBC85yvQ3qnrnCpkyKXqD/RxpxhSKmAR4Mjp15caW7KqHHLdmdmZ2R1Os3fkolO2"
    "GDj0D49AdFA42nDm8P72Qp/gJA4DGmOVZiOqyetQaC5XpzOp4pBZAzlMKTCU2WYWpNeZFcUw6rCJ2J7NFqs2WZbdK1/Ie7XBe6Vz"
    "dtQgVeijLPZzW7MG2h3hCGJr3IqKodmO2sjJrfVJmxnprbtyiDLJc5LxCzZ20XOhMdUkqdh6rZWP9X5/MTk862/5MZFXGTIQgw3K"
    "9qdCfR8LdGLobhjX6b903e3/iMMvUEsDBBQAAAAIAONkjV3jLp3uvQAAAMABAAAVAAAATUVUQS1JTkYvbWFuaWZlc3QueG1slZHB"
    "CsIwDIbvPsXIfat6krLOm0+gD1C6TAttWtZsbG/vJqgTEeYtIfm//w8pj4N3WY9tsoEU7IotZEgm1JauCi7nU36AY7UpvSbbYGL5"
    "LLJJR+nVKuhakkEnmyRpj0mykSEi1cF0Honl5758OL26RYA9VG+3xjrMJ3U7vnebzrk8ar4pEAuEx9rqnMeICnSMzhrNE1L0VBeP"
    "XMUyTsE4MIj1ViYQz7rpjB+mM1HM4z+oiUeHaSVUfD2h2twBUEsBAhQDFAAAAAAAAAAhAF7GMgwnAAAAJwAAAAgAAAAAAAAAAAAA"
    "AIABAAAAAG1pbWV0eXBlUEsBAhQDFAAAAAgA42SNXa6Djuy+BAAAiBYAAAsAAAAAAAAAAAAAAIABTQAAAGNvbnRlbnQueG1sUEsB"
    "AhQDFAAAAAgA42SNXfLYhmLgAAAA4AEAAAoAAAAAAAAAAAAAAIABNAUAAHN0eWxlcy54bWxQSwECFAMUAAAACADjZI1d4y6d7r0A"
    "AADAAQAAFQAAAAAAAAAAAAAAgAE8BgAATUVUQS1JTkYvbWFuaWZlc3QueG1sUEsFBgAAAAAEAAQA6gAAACwHAAAAAA==";

// Expects a connection on which these ids are still free and the administrator user already exists
// (user 1 is referred to by the stored search). UserPasswordHash is stored as bytes on the front
// desk user. Today is a day number, and any time part is dropped.
void LoadDemoPractice(Database::TDatabase& Db, Database::IDbConnection& C, double Today,
                      const std::string& UserPasswordHash) {
  TLoader L(Db, C);
  // The fixed seed makes every run identical for the same Today. Every draw below depends on how
  // many draws came before it.
  TRandom R(20240611);
  // Flooring keeps all date arithmetic on whole days, so the weekday formula and the year-start
  // estimate work on exact integers.
  Today = std::floor(Today);

  // The office is a single row with no id column.
  L.Insert("Office", {{"OfficeName", "Willow Creek Family Medicine"}, {"Street", "1200 Willow Creek Pkwy"},
                      {"Street2", "Suite 200"}, {"City", "Springfield"}, {"State", "IL"}, {"Zipcode", "627040000"},
                      {"PhoneNumber", "2175550100"}, {"FaxNumber", "2175550101"}, {"TaxNumber", "371234567"}});
  L.Insert("Location", {{"LOCATIONID", Id(1)}, {"LOCATIONNAME", "Main Office"}, {"STREET", "1200 Willow Creek Pkwy"},
                        {"STREET2", "Suite 200"}, {"CITY", "Springfield"}, {"STATE", "IL"}, {"ZIPCODE", "62704"},
                        {"PHONENUMBER", "2175550100"}, {"FAXNUMBER", "2175550101"}, {"LOCATIONINACTIVE", "F"}});
  L.Insert("Location", {{"LOCATIONID", Id(2)}, {"LOCATIONNAME", "North Clinic"}, {"STREET", "88 Ridge Rd"},
                        {"STREET2", ""}, {"CITY", "Sherman"}, {"STATE", "IL"}, {"ZIPCODE", "62684"},
                        {"PHONENUMBER", "2175550180"}, {"FAXNUMBER", "2175550181"}, {"LOCATIONINACTIVE", "F"}});
  // The third location is inactive and has no street-2, phone or fax values.
  L.Insert("Location", {{"LOCATIONID", Id(3)}, {"LOCATIONNAME", "Old Downtown Office"}, {"STREET", "5 Main St"},
                        {"CITY", "Springfield"}, {"STATE", "IL"}, {"ZIPCODE", "62701"}, {"LOCATIONINACTIVE", "T"}});
  L.Insert("Facility", {{"FacilityID", Id(1)}, {"FacilityName", "Springfield Memorial Hospital"},
                        {"Street", "701 N First St"}, {"City", "Springfield"}, {"State", "IL"}, {"Zipcode", "62781"},
                        {"PhoneNumber", "2175550300"}, {"NPINUMBER", "1093817465"}, {"FacilityInactive", "F"}});

  // Schedule 1 carries full fees. Schedule 2 carries the 80% prices and is assigned to cash
  // families.
  L.Insert("FeeSched", {{"FeeScheduleID", Id(1)}, {"FeeScheduleName", "Standard"}, {"FeeScheduleInactive", "F"}});
  L.Insert("FeeSched", {{"FeeScheduleID", Id(2)}, {"FeeScheduleName", "Self-pay discount"}, {"FeeScheduleInactive", "F"}});
  L.Insert("Suprbill", {{"SuperbillID", Id(1)}, {"SuperbillName", "Office Visit"}, {"SuperbillTitle", "Willow Creek Family Medicine"},
                        {"SuperbillInactive", "F"}, {"HeaderSize", 3}, {"ItemSize", 8}, {"ItemSpacing", 1}, {"LineThickness", 1},
                        {"CompactFooter", "F"}, {"ShowDiagnosisExplain", "T"}, {"ShowExcuse", "F"},
                        {"ShowInsuranceDetails", "T"}, {"ShowRecall", "T"}, {"ShowReferral", "F"}, {"ShowSignature", "T"}});
  L.Insert("SBGroups", {{"SuperbillGroupID", Id(1)}, {"SuperbillID", Id(1)}, {"SuperbillGroupName", "Office Visits"},
                        {"OrderID", 1}, {"ColumnBreak", "F"}, {"PageBreak", "F"}});
  L.Insert("SBGroups", {{"SuperbillGroupID", Id(2)}, {"SuperbillID", Id(1)}, {"SuperbillGroupName", "Tests and Vaccines"},
                        {"OrderID", 2}, {"ColumnBreak", "T"}, {"PageBreak", "F"}});
  // Ten iterations, one for each entry of kProcs.
  for (int P = 0; P < 10; ++P) {
    long ProcID = P + 1;
    L.Insert("ProcCode", {{"ProcedureCodeID", Id(ProcID)}, {"ProcedureCode", kProcs[P].Code},
                          {"ProcedureCodeName", kProcs[P].Name}, {"DefaultPrice", kProcs[P].Fee},
                          {"DefaultQuantity", 1.0}, {"Cost", 0.0}, {"ClaimByDefault", "T"},
                          {"LabProcedure", P == 7 || P == 8 ? "T" : "F"}, {"ProcedureCodeInactive", "F"},
                          {"ProcedureCodePrivate", "F"}});
    // Every procedure is priced on both schedules.
    L.Insert("ProcFees", {{"FeeScheduleID", Id(1)}, {"ProcedureCodeID", Id(ProcID)}, {"ProcedureFee", kProcs[P].Fee}});
    // The price is rounded to cents: 95.00 becomes 76.00, and 38.00 becomes 30.40.
    L.Insert("ProcFees", {{"FeeScheduleID", Id(2)}, {"ProcedureCodeID", Id(ProcID)},
                          {"ProcedureFee", std::round(kProcs[P].Fee * 80.0) / 100.0}});
    // Superbill item ids equal the procedure ids. Names are cut to their first 30 characters, so
    // "Office visit, new patient, 15-29 min" becomes "Office visit, new patient, 15-".
    L.Insert("SBItems", {{"SuperbillItemID", Id(ProcID)}, {"SuperbillGroupID", Id(P < 6 ? 1 : 2)},
                         {"SuperbillItemCode", kProcs[P].Code}, {"SuperbillItemName", std::string(kProcs[P].Name).substr(0, 30)},
                         {"OrderID", P + 1}});
  }
  // Eight iterations, one for each row of kDiagnoses. Every code is type "10".
  for (int D = 0; D < 8; ++D)
    L.Insert("DiagCode", {{"DiagnosisCodeID", Id(D + 1)}, {"CodeType", "10"}, {"DiagnosisCode", kDiagnoses[D][0]},
                          {"DiagnosisCodeName", kDiagnoses[D][1]}, {"DiagnosisCodeInactive", "F"},
                          {"DiagnosisCodePrivate", "F"}});
  // Adjustment id 1 is this fixed entry, so the self-pay adjustments below are numbered from 2.
  L.Insert("Adjstmnt", {{"AdjustmentID", Id(1)}, {"AdjustmentDescription", "Contractual adjustment"}});
  L.Insert("WriteOff", {{"WriteOffID", Id(1)}, {"WriteOffDescription", "Small balance write off"}, {"WriteOffType", "S"}});
  L.Insert("MiscChrg", {{"MiscChargeID", Id(1)}, {"MiscChargeDescription", "Copy of medical records"}});

  // Providers, each with an appointment resource (Monday to Friday, 8:00 to 17:00).
  const char* const Doctors[][5] = {{"Elena", "Marsh", "F", "Family Medicine", "1245319599"},
                                    {"Samuel", "Okafor", "M", "Internal Medicine", "1356420680"},
                                    {"Priya", "Raman", "F", "Pediatrics", "1467531791"}};
  // Reads Doctors[D], which has three rows, so kDemoDoctorCount must not exceed three.
  for (int D = 0; D < kDemoDoctorCount; ++D) {
    long DoctorID = D + 1;
    // Only the first doctor is the default. Each doctor bills as itself and uses superbill 1. The
    // license number is built from 104000 + D * 17, so D = 1 gives "036-104017".
    L.Insert("Doctors", {{"DoctorID", Id(DoctorID)}, {"FirstName", Doctors[D][0]}, {"LastName", Doctors[D][1]},
                         {"MiddleName", ""}, {"NamePrefix", "Dr."}, {"NameSuffix", "MD"}, {"Sex", Doctors[D][2]},
                         {"DoctorField", Doctors[D][3]}, {"NPINumber", Doctors[D][4]}, {"TaxNumber", "371234567"},
                         {"IsSocialSecurity", "F"}, {"DefaultDoctor", D == 0 ? "T" : "F"}, {"DoctorInactive", "F"},
                         {"BillingDoctorID", Id(DoctorID)}, {"SupervisingDoctorID", Id(0)}, {"SuperbillID", Id(1)},
                         {"StateLicenseNumber", fmt::format("036-{:06}", 104000 + D * 17)}});
    // The resource id equals the doctor id, and the appointments below rely on this by using the
    // doctor number as their ResourceID.
    std::vector<TNamedValue> Rsrc = {{"ResourceID", Id(DoctorID)},
                                     {"ResourceName", fmt::format("Dr. {} {}", Doctors[D][0], Doctors[D][1])},
                                     {"ResourceType", "D"},
                                     {"ResourceDetailID", Id(DoctorID)},
                                     {"OrderID", D + 1},
                                     {"ResourceInactive", "F"}};
    // Adds MONSTART, MONEND and so on through FRIEND, all from 8:00 to 17:00. No weekend columns
    // are written.
    for (const char* Day : {"MON", "TUE", "WED", "THU", "FRI"}) {
      Rsrc.push_back({fmt::format("{}START", Day), Clock(8, 0)});
      Rsrc.push_back({fmt::format("{}END", Day), Clock(17, 0)});
    }
    L.Insert("ApptRsrc", std::move(Rsrc));
  }
  // Doctor 4 is inactive and gets no resource row. Resource id 4 is instead the procedure room, of
  // type "R" with detail id 0.
  L.Insert("Doctors", {{"DoctorID", Id(4)}, {"FirstName", "Walter"}, {"LastName", "Brandt"}, {"NamePrefix", "Dr."},
                       {"Sex", "M"}, {"DoctorField", "Family Medicine"}, {"DoctorInactive", "T"},
                       {"BillingDoctorID", Id(4)}, {"SuperbillID", Id(1)}});
  L.Insert("ApptRsrc", {{"ResourceID", Id(4)}, {"ResourceName", "Procedure Room"}, {"ResourceType", "R"},
                        {"ResourceDetailID", Id(0)}, {"OrderID", 4}, {"ResourceInactive", "F"}});
  // Colours are held as decimal text and converted with atoi. The type id is the row index + 1,
  // and appointments use ApptTypes[Type - 1][0] as their reason.
  const char* const ApptTypes[][2] = {{"New Patient", "16744448"}, {"Follow-up", "12648384"}, {"Physical", "16777088"},
                                      {"Sick Visit", "8421631"}};
  for (int T = 0; T < 4; ++T)
    L.Insert("ApptType", {{"AppointmentTypeID", Id(T + 1)}, {"AppointmentTypeName", ApptTypes[T][0]},
                          {"BackgroundColor", std::atoi(ApptTypes[T][1])}, {"TextColor", 0},
                          {"AppointmentTypeInactive", "F"}});
  L.Insert("ReferLoc", {{"ReferLocationID", Id(1)}, {"ReferLocationName", "Prairie Specialty Group"},
                        {"Street", "400 Capitol Ave"}, {"City", "Springfield"}, {"State", "IL"}, {"Zipcode", "62701"},
                        {"PhoneNumber", "2175550400"}, {"ReferLocationInactive", "F"}});
  L.Insert("ReferDoc", {{"ReferDoctorID", Id(1)}, {"FirstName", "Martin"}, {"LastName", "Hale"}, {"NamePrefix", "Dr."},
                        {"ReferField", "Cardiology"}, {"NPINumber", "1578642802"}, {"ReferLocationID", Id(1)},
                        {"ReferDoctorInactive", "F"}});
  L.Insert("ReferDoc", {{"ReferDoctorID", Id(2)}, {"FirstName", "Anika"}, {"LastName", "Sorensen"},
                        {"NamePrefix", "Dr."}, {"ReferField", "Orthopedics"}, {"NPINumber", "1689753913"},
                        {"ReferLocationID", Id(1)}, {"ReferDoctorInactive", "F"}});

  // Insurance companies with claim address and phone.
  const char* const Insurers[][4] = {{"Medicare Part B", "C", "PO Box 6703", "00952"},
                                     {"Magnolia Health Plan", "G", "PO Box 1120", "61340"},
                                     {"Riverbend Mutual Insurance", "G", "2100 Commerce Dr", "38217"},
                                     {"Prairie State Medicaid", "D", "PO Box 19105", "77031"},
                                     {"Cedar Employers Benefit Trust", "G", "55 Lakeshore Plz", "52260"}};
  // InsID is also used as the id of the company's claim address and of its phone row, so each id
  // appears once in each table.
  for (int I = 0; I < kDemoInsuranceCount; ++I) {
    long InsID = I + 1;
    // Only the first insurer has a zero default copay; the others have 25.
    L.Insert("InsComp", {{"InsuranceID", Id(InsID)}, {"InsuranceName", Insurers[I][0]},
                         {"InsuranceMailingName", Insurers[I][0]}, {"InsuranceType", Insurers[I][1]},
                         {"PayorID", Insurers[I][3]}, {"AcceptAssignment", "T"}, {"ClaimAddressID", Id(InsID)},
                         {"MainPhoneNumberID", Id(InsID)}, {"DefaultCopay", I == 0 ? 0.0 : 25.0},
                         {"IsPercent", "F"}, {"InsuranceInactive", "F"}, {"UseFourDigitYears", "T"},
                         {"SignaturesDoctor", "T"}, {"SignaturesPatient", "T"}, {"InsuranceGroupID", Id(0)}});
    L.Insert("InsAddr", {{"InsuranceAddressID", Id(InsID)}, {"InsuranceID", Id(InsID)}, {"AddressType", "Claims"},
                         {"Street", Insurers[I][2]}, {"City", "Chicago"}, {"State", "IL"}, {"Zipcode", "60601"}});
    // For example, I = 2 gives 1000 + 222 = 1222, so the number is "8005551222".
    L.Insert("InsFone", {{"InsurancePhoneNumberID", Id(InsID)}, {"InsuranceID", Id(InsID)},
                         {"PhoneNumber", fmt::format("800555{:04}", 1000 + I * 111)}, {"PhoneType", "Claims"}});
  }

  // Users: the administrator exists already; a front desk user joins it.
  L.Insert("Groups", {{"GroupID", Id(2)}, {"GroupName", "Front Desk"}});
  // Appointments and transactions below record UserID 2, so they appear as this user's entries.
  L.Insert("Users", {{"UserID", Id(2)}, {"UserName", "frontdesk"}, {"FirstName", "Megan"}, {"LastName", "Doyle"},
                     {"GroupID", Id(2)}, {"UserType", "U"}, {"UserInactive", "F"},
                     {"UserPassword", TValue::Bytes(UserPasswordHash)}, {"DetailID", Id(0)}, {"EmailSetID", Id(0)}});

  // Families: a guarantor, often a spouse, and children, sharing an address and home phone.
  const double ThisYearStart = Today - std::fmod(Today - 1, 365.25);  // about 1 January
  // Each counter holds the last id used and is pre-incremented before use, so ids in each table
  // start at 1 and have no gaps.
  long PatientID = 0, AddressID = 0, PhoneID = 0, PolicyID = 0, HistoryID = 0, LinkID = 0;
  int Family = 0;
  // A family member's patient id and its relation, kept until the family's policies are written.
  struct TMember {
    long ID;
    int Relation;  // 0 guarantor, 1 spouse, 2 child
  };
  // Patient ids in creation order, exactly 1 to kDemoPatientCount. Appointments pick from this
  // list at random.
  std::vector<long> AllPatients;
  // The loop ends when exactly kDemoPatientCount patients exist, because the last family is cut to
  // size.
  while (PatientID < kDemoPatientCount) {
    const char* Last = kLastNames[Family % 24];
    const char* City = kCities[Family % 5];
    // Street, zip and home phone are shared by the whole family. The street number is 100 to 8999,
    // and the zip is "627" followed by 00 to 98.
    std::string Street = fmt::format("{} {}", 100 + R.Next(8900), kStreets[Family % 10]);
    std::string Zip = fmt::format("627{:02}", R.Next(99));
    std::string HomePhone = fmt::format("217555{:04}", 2000 + Family * 37);
    // A family has 1 to 4 members. If 2 patients remain and 4 are drawn, the family shrinks to 2.
    int Size = 1 + R.Next(4);
    if (PatientID + Size > kDemoPatientCount) Size = static_cast<int>(kDemoPatientCount - PatientID);
    bool HeadMale = R.Next(2) == 0;
    // The head is 28 to 77 years old, less up to 364 extra days.
    double HeadBirth = Today - 365.25 * (28 + R.Next(50)) - R.Next(365);
    long Guarantor = PatientID + 1;
    // Family insurance: most have one policy, older guarantors Medicare plus a supplement, a few pay cash.
    bool Cash = Family % 7 == 6;
    bool Senior = Today - HeadBirth > 365.25 * 65;
    long Primary = 0, Secondary = 0;
    if (!Cash) {
      // A senior head always gets insurer 1. Anyone else gets one of insurers 2 to 5.
      Primary = Senior ? 1 : 2 + R.Next(4);
      // A senior gets insurer 2 or 3 as a secondary. Other families numbered 2, 7, 12, … get
      // insurer 5. The next line drops the secondary when insurer 5 is also the primary.
      if (Senior || Family % 5 == 2) Secondary = Senior ? 2 + R.Next(2) : 5;
      if (Secondary == Primary) Secondary = 0;
    }
    long PrimaryPolicy = 0, SecondaryPolicy = 0;
    std::vector<TMember> Members;
    for (int M = 0; M < Size; ++M) {
      long ID = ++PatientID;
      // A spouse exists only when Size > 2, so a two-member family is a guarantor and a child.
      // Size 4 gives guarantor, spouse, child, child.
      int Relation = M == 0 ? 0 : (M == 1 && Size > 2 ? 1 : 2);
      // The spouse is always the opposite sex of the head. Each child's sex is drawn.
      bool Male = Relation == 0 ? HeadMale : (Relation == 1 ? !HeadMale : R.Next(2) == 0);
      // The spouse is born within ±1000 days of the head. A child is 1 to 17 years old, less up to
      // 364 days.
      double Birth = Relation == 0 ? HeadBirth
                                   : (Relation == 1 ? HeadBirth + R.Next(2000) - 1000
                                                    : Today - 365.25 * (1 + R.Next(17)) - R.Next(365));
      const char* First = Male ? R.Pick(kMaleNames) : R.Pick(kFemaleNames);
      // Each member gets its own address and home phone rows, carrying the same text as the rest
      // of the family.
      ++AddressID;
      ++PhoneID;
      L.Insert("PatAddr", {{"PatientAddressID", Id(AddressID)}, {"PatientID", Id(ID)}, {"AddressType", "Home"},
                           {"Street", Street}, {"Street2", ""}, {"City", City}, {"State", "IL"}, {"Zipcode", Zip}});
      L.Insert("PatFone", {{"PatientPhoneNumberID", Id(PhoneID)}, {"PatientID", Id(ID)}, {"PhoneType", "Home"},
                           {"PhoneNumber", HomePhone}, {"PhoneExtension", ""}});
      // The home phone is the main phone. Guarantors and spouses also get a cell phone numbered
      // from 6000 + ID * 13, so ID 5 gives "2175556065".
      long MainPhone = PhoneID;
      if (Relation != 2) {
        ++PhoneID;
        L.Insert("PatFone", {{"PatientPhoneNumberID", Id(PhoneID)}, {"PatientID", Id(ID)}, {"PhoneType", "Cell"},
                             {"PhoneNumber", fmt::format("217555{:04}", 6000 + ID * 13)}, {"PhoneExtension", ""}});
      }
      // The draws inside this initializer list run in list order, because a braced list is
      // evaluated left to right. ChartNumber for ID 12 is "00084". Children go to doctor 3, and
      // others to doctor 1 or 2. A guarantor has ResponsiblePatientID 0, and every other member
      // points to it.
      L.Insert("Patients",
               {{"PatientID", Id(ID)},
                {"ChartNumber", fmt::format("{:05}", ID * 7)},  // leading zeros: stored as text
                {"FirstName", First},
                {"MiddleName", R.Next(3) == 0 ? std::string(1, static_cast<char>('A' + R.Next(26))) : std::string()},
                {"LastName", Last},
                {"GoByName", ""},
                {"PatientGeneration", ""},
                {"Sex", Male ? "M" : "F"},
                {"BirthDate", Date(Birth)},
                {"CreatedDate", Date(Today - 400 - R.Next(2000))},
                {"SocialSecurity", fmt::format("{:03}{:02}{:04}", 100 + R.Next(600), 10 + R.Next(89), 1000 + R.Next(8999))},
                {"DriversLicense", Relation == 2 ? "" : fmt::format("S{:03}-{:04}-{:04}", R.Next(999), R.Next(9999), R.Next(9999))},
                {"MARITALSTATUS", Relation == 2 ? "S" : "M"},
                {"Deceased", "F"},
                {"DOCTORID", Id(Relation == 2 ? 3 : 1 + R.Next(2))},
                {"FeeScheduleID", Id(Cash ? 2 : 1)},
                {"MailingAddressID", Id(AddressID)},
                {"MainPhoneID", Id(MainPhone)},
                {"ResponsiblePatientID", Id(Relation == 0 ? 0 : Guarantor)},
                {"PatientInactive", "F"},
                {"EmergencyContactName", Relation == 0 ? "" : fmt::format("{} {}", Male ? "Parent" : "Parent", Last)},
                {"EmergencyContactPhone", HomePhone},
                {"EmergencyContactRelation", Relation == 2 ? "Parent" : "Spouse"},
                {"CashOnly", Cash ? "T" : "F"},
                {"FiledBankruptcy", "F"},
                {"PATIENTLOCKED", "F"},
                {"SentToCollections", "F"}});
      // Members keeps the family for the coverage rows. AllPatients keeps every patient for
      // appointments and balances.
      Members.push_back({ID, Relation});
      AllPatients.push_back(ID);
    }
    // The guarantor holds the policies; every member is covered through them.
    if (Primary) {
      // For example, guarantor 1 gives 100000 + 4099 = 104099, so the claim number is
      // "W000104099". Insurer 1 has no group number, a 0 copay and a 240 deductible. Insurer 2
      // gets group number "GRP01014".
      PrimaryPolicy = ++PolicyID;
      L.Insert("PatIns", {{"PatientInsuranceID", Id(PrimaryPolicy)}, {"PatientID", Id(Guarantor)},
                          {"InsuranceID", Id(Primary)}, {"ClaimIDNumber", fmt::format("W{:09}", 100000 + Guarantor * 4099)},
                          {"GroupNumber", Primary == 1 ? "" : fmt::format("GRP{:05}", 1000 + Primary * 7)},
                          {"Copay", Primary == 1 ? 0.0 : 25.0}, {"IsPercent", "F"}, {"AcceptAssignment", "T"},
                          {"Deductible", Primary == 1 ? 240.0 : 500.0}, {"HasComments", "F"}});
    }
    if (Secondary) {
      // For example, secondary insurer 5 gives group number "SUP0105". A secondary policy has no
      // copay and no deductible.
      SecondaryPolicy = ++PolicyID;
      L.Insert("PatIns", {{"PatientInsuranceID", Id(SecondaryPolicy)}, {"PatientID", Id(Guarantor)},
                          {"InsuranceID", Id(Secondary)}, {"ClaimIDNumber", fmt::format("S{:09}", 200000 + Guarantor * 3011)},
                          {"GroupNumber", fmt::format("SUP{:04}", 100 + Secondary)}, {"Copay", 0.0}, {"IsPercent", "F"},
                          {"AcceptAssignment", "T"}, {"Deductible", 0.0}, {"HasComments", "F"}});
    }
    for (const TMember& M : Members) {
      // A non-cash family always has a primary policy, so this stops the loop only for cash
      // families, which get no coverage history.
      if (!PrimaryPolicy) break;
      // The letters mark the guarantor itself, a spouse or a child.
      const char* Rel = M.Relation == 0 ? "L" : (M.Relation == 1 ? "S" : "C");
      // Half of the families changed coverage at the start of this year: an ended period first.
      if (Family % 2 == 0) {
        // The ended period covers the two years before the year start and ends the day before it.
        // The period links only the primary policy.
        long Old = ++HistoryID;
        L.Insert("PatInsHi", {{"PatientInsuranceHistoryID", Id(Old)}, {"PatientID", Id(M.ID)},
                              {"StartDate", Date(ThisYearStart - 730)}, {"EndDate", Date(ThisYearStart - 1)}});
        L.Insert("PatInsLi", {{"PatientInsuranceLinkID", Id(++LinkID)}, {"PatientInsuranceHistoryID", Id(Old)},
                              {"PatientInsuranceID", Id(PrimaryPolicy)}, {"OrderID", 1}, {"RelationshipToInsured", Rel},
                              {"AutomaticallyBill", "T"}});
      }
      // The current period has a null end date. It always links the primary policy as order 1, and
      // any secondary policy as order 2.
      long Cur = ++HistoryID;
      L.Insert("PatInsHi", {{"PatientInsuranceHistoryID", Id(Cur)}, {"PatientID", Id(M.ID)},
                            {"StartDate", Date(Family % 2 == 0 ? ThisYearStart : ThisYearStart - 365)},
                            {"EndDate", TValue()}});
      L.Insert("PatInsLi", {{"PatientInsuranceLinkID", Id(++LinkID)}, {"PatientInsuranceHistoryID", Id(Cur)},
                            {"PatientInsuranceID", Id(PrimaryPolicy)}, {"OrderID", 1}, {"RelationshipToInsured", Rel},
                            {"AutomaticallyBill", "T"}});
      if (SecondaryPolicy)
        L.Insert("PatInsLi", {{"PatientInsuranceLinkID", Id(++LinkID)}, {"PatientInsuranceHistoryID", Id(Cur)},
                              {"PatientInsuranceID", Id(SecondaryPolicy)}, {"OrderID", 2}, {"RelationshipToInsured", Rel},
                              {"AutomaticallyBill", "T"}});
    }
    // Family number drives the surname, city, street, phone, cash and secondary-insurance rules
    // above.
    ++Family;
  }

  // A week of appointments around today on the three providers' schedules; past ones were seen.
  long ApptID = 0, VisitID = 0, TransID = 0, SubID = 0, TreatID = 0, PaymentID = 0, AdjustmentID = 0, ClaimID = 0;
  // Indexed by patient id, so slot 0 is unused. A value of 0 means no visit and is written as null
  // later.
  std::vector<double> LastVisit(static_cast<std::size_t>(kDemoPatientCount) + 1, 0.0);
  // Covers three days back through three days ahead. Weekend days are skipped, so at most five
  // days get appointments.
  for (int Offset = -3; Offset <= 3; ++Offset) {
    double Day = Today + Offset;
    // For example, day 1 gives 7 mod 7 = 0 (Sunday), and day 7 gives 13 mod 7 = 6 (Saturday).
    int Dow = static_cast<int>(std::fmod(std::floor(Day) + 6.0, 7.0));  // 0 = Sunday (day 0 was a Saturday)
    if (Dow == 0 || Dow == 6) continue;
    for (long Doctor = 1; Doctor <= kDemoDoctorCount; ++Doctor) {
      // Each doctor gets 4 to 6 appointments a day.
      int Count = 4 + R.Next(3);
      for (int K = 0; K < Count; ++K) {
        // Draws are independent, so one patient may be booked several times, even on the same day.
        long Patient = AllPatients[static_cast<std::size_t>(R.Next(kDemoPatientCount))];
        // K = 0 to 3 gives 8:00 to 11:xx, and K = 4 and 5 give 13:xx and 14:xx, so the noon hour
        // held by the Lunch event stays free. A 9:30 start ends at Clock(9, 60), which is 10:00.
        int Hour = 8 + K + (K >= 4 ? 1 : 0), Minute = R.Next(2) * 30;
        long Type = 1 + R.Next(4);
        const char* Status = "S";
        // On a past day, 1 in 10 appointments is "N", then 1 in 12 of the rest is "C", and the
        // others are "V". The second draw happens only when the first is not 0.
        if (Offset < 0) Status = R.Next(10) == 0 ? "N" : (R.Next(12) == 0 ? "C" : "V");
        // Today's first two appointments are "V", the third is "A" and the rest are "S". Future
        // days keep "S", so they never produce visits.
        if (Offset == 0) Status = K < 2 ? "V" : (K == 2 ? "A" : "S");
        // Future appointments are marked "N" for reminders, and all others "C". Each appointment
        // was created 14 days before its date.
        L.Insert("Appt", {{"AppointmentID", Id(++ApptID)}, {"PatientID", Id(Patient)}, {"ResourceID", Id(Doctor)},
                          {"AppointmentDate", Date(Day)}, {"StartTime", Clock(Hour, Minute)},
                          {"EndTime", Clock(Hour, Minute + 30)}, {"AppointmentTypeID", Id(Type)},
                          {"AppointmentStatus", Status}, {"ReasonForAppointment", ApptTypes[Type - 1][0]},
                          {"ReferringDoctorID", Id(0)}, {"HasComments", "F"}, {"InWorkspace", "F"},
                          {"BeenReminded", Offset > 0 ? "N" : "C"}, {"WalkIn", "F"}, {"UserID", Id(2)},
                          {"LocationID", Id(1)}, {"AppointmentInactive", "F"}, {"NeedSooner", "F"},
                          {"CREATEDDATE", Date(Day - 14)}});
        // Only seen appointments ("V") go on to produce a visit, ledger rows and possibly a claim.
        if (std::string_view(Status) != "V") continue;

        // The visit: a header transaction (V) with procedure lines. The stored owed amounts, claims
        // and balances are what the ledger update and the balance run derive from these rows, so
        // recomputing them changes nothing.
        int P1 = Type == 3 ? 5 : (Type == 1 ? 1 : 3);
        // One visit in three adds a second line.
        int Lines = R.Next(3) == 0 ? 2 : 1;
        // P2 is drawn for every visit, even when it is unused, so the number of draws per visit
        // stays fixed.
        int P2 = 6 + R.Next(4);
        // For example, a follow-up with a second line at index 7 totals 100.00 + 28.00 = 128.00.
        double Total = kProcs[P1].Fee + (Lines == 2 ? kProcs[P2].Fee : 0.0);
        bool Insured = true;
        {
          // The patient's CashOnly flag decides insurance. When no row is found, the visit also
          // counts as uninsured.
          TExecResult Q = Db.ExecuteLegacy(C, "SELECT CashOnly FROM Patients WHERE PatientID = :ID", {{"ID", Id(Patient)}});
          Insured = !Q.Table.Rows.empty() && Q.Table.Rows[0][0].AsString() != "T";
        }
        long Visit = ++VisitID, VTrans = ++TransID;
        // The first diagnosis is drawn from ids 1 to 8.
        L.Insert("Visits", {{"VisitID", Id(Visit)}, {"VisitStartDate", Date(Day)}, {"VisitType", "O"},
                            {"VisitRespType", "I"}, {"FacilityID", Id(0)}, {"BILLINGDOCTORID", Id(Doctor)},
                            {"DiagnosisCodeID1", Id(1 + R.Next(8))}, {"VisitPrivate", "F"},
                            {"SupervisingDoctorID", Id(0)}, {"ReferredByID", Id(0)}, {"LabCharges", "F"}});
        // Writes a posted transaction for this visit's patient and doctor, linked to the visit
        // header VTrans. Detail is the id of its adjustment, payment or claim row.
        auto LinkedTrans = [&](long ID, const char* TType, double Amount, long Detail) {
          L.Insert("Trans", {{"TransactionID", Id(ID)}, {"TransactionType", TType}, {"TransactionDate", Date(Day)},
                             {"TransactionAmount", Amount}, {"PatientID", Id(Patient)}, {"DoctorID", Id(Doctor)},
                             {"LocationID", Id(1)}, {"DetailID", Id(Detail)}, {"LinkedTransactionID", Id(VTrans)},
                             {"PostStatus", "P"}, {"HasComments", "F"}, {"UserID", Id(2)}});
        };
        // Writes one credit line, linked through LinkedSubTransactionID to the visit line it
        // applies to.
        auto Line = [&](long Sub, long Trans, const char* TType, long Linked, double Amount) {
          L.Insert("SubTrans", {{"SubTransactionID", Id(Sub)}, {"TransactionID", Id(Trans)}, {"TransactionType", TType},
                                {"SubTransactionDate", Date(Day)}, {"SubTransactionAmount", Amount},
                                {"DetailID", Id(0)}, {"LinkedSubTransactionID", Id(Linked)}, {"InsReasonID", Id(0)}});
        };
        // The header carries the visit total, links to no other transaction, and has the visit id
        // as its detail.
        L.Insert("Trans", {{"TransactionID", Id(VTrans)}, {"TransactionType", "V"}, {"TransactionDate", Date(Day)},
                           {"TransactionAmount", Total}, {"PatientID", Id(Patient)}, {"DoctorID", Id(Doctor)},
                           {"LocationID", Id(1)}, {"DetailID", Id(Visit)}, {"LinkedTransactionID", Id(0)},
                           {"PostStatus", "P"}, {"HasComments", "F"}, {"UserID", Id(2)}});
        // Adjusted and Paid are credits held as zero or negative amounts. A line's balance is Fee
        // + Adjusted + Paid.
        struct TVisitLine {
          long Sub;
          double Fee, Adjusted, Paid;
        };
        std::vector<TVisitLine> VisitLines;
        for (int K2 = 0; K2 < Lines; ++K2) {
          int P = K2 == 0 ? P1 : P2;
          long Treat = ++TreatID, Sub = ++SubID;
          // Treatment lines are flagged for claiming only when the patient is insured.
          L.Insert("Treatmnt", {{"TreatmentID", Id(Treat)}, {"VisitID", Id(Visit)}, {"ProcedureCodeID", Id(P + 1)},
                                {"StartDate", Date(Day)}, {"EndDate", Date(Day)}, {"Quantity", 1.0},
                                {"Price", kProcs[P].Fee}, {"Claim", Insured ? "T" : "F"}, {"Diagnosis1", "T"},
                                {"UseDefaultPOS", "T"}, {"UseDefaultTOS", "T"}});
          // Each visit line's subtransaction carries the fee and points to its treatment row.
          L.Insert("SubTrans", {{"SubTransactionID", Id(Sub)}, {"TransactionID", Id(VTrans)}, {"TransactionType", "V"},
                                {"SubTransactionDate", Date(Day)}, {"SubTransactionAmount", kProcs[P].Fee},
                                {"DetailID", Id(Treat)}, {"LinkedSubTransactionID", Id(0)}, {"InsReasonID", Id(0)}});
          VisitLines.push_back({Sub, kProcs[P].Fee, 0.0, 0.0});
        }
        // Self-pay visits get the self-pay discount as an adjustment on each line; most patients pay
        // their part at checkout (a copay on the first line, or a self-pay visit's rest), some leave
        // with a balance.
        bool Pays = R.Next(3) != 0;
        if (!Insured) {
          // Each self-pay visit gets its own adjustment row, numbered after the fixed adjustment
          // 1.
          long ATrans = ++TransID, Adjustment = ++AdjustmentID;
          double Adj = 0;
          for (auto& VL : VisitLines) {
            // Takes 20% of the fee, rounded to cents. A fee of 140.00 becomes -28.00.
            VL.Adjusted = -std::round(VL.Fee * 20.0) / 100.0;
            Adj += VL.Adjusted;
          }
          L.Insert("Adjstmnt", {{"AdjustmentID", Id(Adjustment)}, {"AdjustmentDescription", "Self-pay discount"}});
          LinkedTrans(ATrans, "A", Adj, Adjustment);
          for (const auto& VL : VisitLines) Line(++SubID, ATrans, "A", VL.Sub, VL.Adjusted);
          // When the patient pays, each line's remaining amount is paid: 140.00 - 28.00 gives Paid
          // = -112.00.
          if (Pays)
            for (auto& VL : VisitLines) VL.Paid = -(VL.Fee + VL.Adjusted);
        } else if (Pays) {
          // Only the first line gets a copay, the smaller of 25 and the patient's 20%. A fee of
          // 100.00 gives min(25, 20) = 20.00; a fee of 180.00 gives min(25, 36) = 25.00.
          VisitLines[0].Paid = -std::min(25.0, VisitLines[0].Fee - std::round(VisitLines[0].Fee * 80.0) / 100.0);
        }
        // Paid is the positive total collected at checkout. It is zero when nothing was paid.
        double Paid = 0;
        for (const auto& VL : VisitLines) Paid -= VL.Paid;
        if (Paid > 0) {
          long Pay = ++PaymentID, PTrans = ++TransID;
          // Totals of 50 or more are marked "C" with card type "V", and smaller ones "S". Payment
          // amounts are stored as negatives, so 112.00 is written as -112.00.
          L.Insert("Payments", {{"PaymentID", Id(Pay)}, {"PaymentType", Paid >= 50 ? "C" : "S"},
                                {"PaymentAmount", -Paid}, {"PaymentDate", Date(Day)}, {"PaidBy", "P"},
                                {"PaidByID", Id(Patient)}, {"UnappliedAmount", 0.0}, {"PaymentNumber", ""},
                                {"CreditCardType", Paid >= 50 ? "V" : ""}});
          LinkedTrans(PTrans, "P", -Paid, Pay);
          // Only lines that received money get a payment line.
          for (const auto& VL : VisitLines)
            if (VL.Paid != 0) Line(++SubID, PTrans, "P", VL.Sub, VL.Paid);
        }
        // What each line still owes. An insured line the patient has paid on is the insurance's
        // (what exceeds a line's balance is the insurance's); an unpaid one keeps the patient's 20%.
        System::Currency PatOwes, InsOwes;
        // The ids and insurer amounts of the insured lines, which the claim is built from.
        std::vector<std::pair<long, System::Currency>> Claimed;
        for (const auto& VL : VisitLines) {
          // For example, a fee of 100.00 with a 20.00 copay leaves a balance of 80.00.
          const System::Currency Balance = System::Currency::FromDouble(VL.Fee + VL.Adjusted + VL.Paid);
          System::Currency Ins, Pat = Balance;
          if (Insured) {
            // A paid insured line gives its whole balance to insurance: 80.00 to insurance and 0
            // to the patient. An unpaid line of 100.00 splits into 80.00 for insurance and 20.00
            // for the patient. A line of 180.00 with 25.00 paid gives 155.00 to insurance.
            Ins = VL.Paid != 0 ? Balance : System::Currency::FromDouble(std::round(VL.Fee * 80.0) / 100.0);
            Pat = Balance - Ins;
            Claimed.emplace_back(VL.Sub, Ins);
          }
          // InsuranceOrderID 1 points an insured line at the primary policy. An uninsured line
          // gets 0.
          L.Insert("SubTPaid", {{"SubTransactionID", Id(VL.Sub)}, {"InsuranceOwes", Ins.ToDouble()},
                                {"PatientOwes", Pat.ToDouble()}, {"EmployerOwes", 0.0},
                                {"InsuranceOrderID", Id(Insured ? 1 : 0)}, {"AgingDate", Date(Day)}});
          PatOwes += Pat;
          InsOwes += Ins;
        }
        // The visit header's owed amounts are the sums of its lines.
        L.Insert("TranPaid", {{"TransactionID", Id(VTrans)}, {"InsuranceOwes", InsOwes.ToDouble()},
                              {"PatientOwes", PatOwes.ToDouble()}, {"EmployerOwes", 0.0}});
        // The primary insurance's claim for the flagged lines; sent unless the visit is today's.
        if (!Claimed.empty()) {
          // Every insured line is claimed, so each insured visit gets exactly one claim. Past
          // visits are "S" and today's are "R"; future days never reach here.
          long Claim = ++ClaimID, ITrans = ++TransID;
          L.Insert("PatClaim", {{"PatientClaimID", Id(Claim)}, {"InsuranceOrderID", Id(1)},
                                {"ClaimStatus", Offset < 0 ? "S" : "R"}, {"CorrectedClaim", "F"}, {"VoidedClaim", "F"}});
          // The claim transaction carries the insurer's total as a negative amount, and each
          // claimed line gets its own negative share.
          LinkedTrans(ITrans, "I", (-InsOwes).ToDouble(), Claim);
          for (const auto& [Sub, Amount] : Claimed) Line(++SubID, ITrans, "I", Sub, (-Amount).ToDouble());
        }
        // Days are visited in increasing order, so the last write leaves the patient's latest
        // visit.
        LastVisit[static_cast<std::size_t>(Patient)] = Day;
      }
    }
  }

  // The schedule takes no random draws, so calling it here shifts nothing in the sequence.
  LoadDemoSchedule(L, Today);

  // The stored balances, as the balance run computes them: per patient the sums of what its posting
  // transactions still owe plus its unapplied payments, the last visit and the last payment of its
  // own; per family (a guarantor and the patients naming it) the sums of the members' rows.
  struct TBalance {
    // The patient's share and the insurance share, as sums of owed amounts.
    System::Currency Patient, Insurance;
    // Day numbers of the last visit and last payment. Zero means none.
    double LastVisit = 0, LastPayment = 0;
    // The patient's own id for a guarantor, or the guarantor's id for any other member.
    long Guarantor = 0;
  };
  // Indexed by patient id like LastVisit, so slot 0 is unused.
  std::vector<TBalance> Balances(static_cast<std::size_t>(kDemoPatientCount) + 1);
  // A zero date becomes a null value rather than day 0.
  auto DateOrNull = [](double D) { return D > 0 ? Date(D) : TValue(); };
  for (long P : AllPatients) {
    TBalance& B = Balances[static_cast<std::size_t>(P)];
    // Sums the owed amounts over this patient's posted transactions. With no rows, Sum returns
    // null and both shares stay zero.
    TExecResult Q = Db.ExecuteLegacy(
        C,
        "SELECT Sum(TranPaid.PatientOwes), Sum(TranPaid.InsuranceOwes) FROM Trans INNER JOIN TranPaid ON "
        "Trans.TransactionID = TranPaid.TransactionID WHERE Trans.PostStatus = 'P' AND Trans.PatientID = :ID",
        {{"ID", Id(P)}});
    if (!Q.Table.Rows.empty() && !Q.Table.Rows[0][0].IsNull()) {
      B.Patient = System::Currency::FromDouble(Q.Table.Rows[0][0].AsFloat());
      B.Insurance = System::Currency::FromDouble(Q.Table.Rows[0][1].AsFloat());
    }
    // Adds payments not linked to any transaction, which count against the patient's share.
    Q = Db.ExecuteLegacy(C,
                         "SELECT Sum(TransactionAmount) FROM Trans WHERE PatientID = :ID AND LinkedTransactionID = 0 "
                         "AND TransactionType = 'P'",
                         {{"ID", Id(P)}});
    if (!Q.Table.Rows.empty() && !Q.Table.Rows[0][0].IsNull())
      B.Patient += System::Currency::FromDouble(Q.Table.Rows[0][0].AsFloat());
    // Takes the latest date of the patient's payments, leaving out type "I" payments.
    Q = Db.ExecuteLegacy(C,
                         "SELECT Max(Trans.TransactionDate) FROM Trans INNER JOIN Payments ON Trans.DetailID = "
                         "Payments.PaymentID WHERE Trans.TransactionType = 'P' AND Trans.PatientID = :ID AND "
                         "Payments.PaymentType <> 'I'",
                         {{"ID", Id(P)}});
    if (!Q.Table.Rows.empty() && !Q.Table.Rows[0][0].IsNull()) B.LastPayment = Q.Table.Rows[0][0].AsDateTime();
    Q = Db.ExecuteLegacy(C, "SELECT ResponsiblePatientID FROM Patients WHERE PatientID = :ID", {{"ID", Id(P)}});
    // Zero for a guarantor or a missing row, so the line after resolves the patient to itself.
    long Responsible = Q.Table.Rows.empty() ? 0 : static_cast<long>(Q.Table.Rows[0][0].AsInteger());
    B.Guarantor = Responsible == 0 ? P : Responsible;
    B.LastVisit = LastVisit[static_cast<std::size_t>(P)];
    // Balance is the sum of the patient and insurance shares.
    L.Insert("BALANCE", {{"PatientID", Id(P)}, {"BalanceType", "P"}, {"Balance", (B.Patient + B.Insurance).ToDouble()},
                         {"BalanceIns", B.Patient.ToDouble()}, {"EmployerBalance", 0.0},
                         {"LastVisitDate", DateOrNull(B.LastVisit)}, {"LASTPATIENTPAYMENTDATE", DateOrNull(B.LastPayment)}});
  }
  // Family rows are written only for guarantors. Each one sums every patient whose Guarantor is G,
  // which includes G itself. The loop compares every pair of patients, so its work grows with the
  // square of the patient count.
  for (long G : AllPatients) {
    if (Balances[static_cast<std::size_t>(G)].Guarantor != G) continue;
    TBalance F;
    for (long P : AllPatients) {
      const TBalance& B = Balances[static_cast<std::size_t>(P)];
      if (B.Guarantor != G) continue;
      F.Patient += B.Patient;
      F.Insurance += B.Insurance;
      // Family dates are the latest of the members' dates. Zero stays zero and is stored as null.
      F.LastVisit = std::max(F.LastVisit, B.LastVisit);
      F.LastPayment = std::max(F.LastPayment, B.LastPayment);
    }
    L.Insert("BALANCE", {{"PatientID", Id(G)}, {"BalanceType", "F"}, {"Balance", (F.Patient + F.Insurance).ToDouble()},
                         {"BalanceIns", F.Patient.ToDouble()}, {"EmployerBalance", 0.0},
                         {"LastVisitDate", DateOrNull(F.LastVisit)}, {"LASTPATIENTPAYMENTDATE", DateOrNull(F.LastPayment)}});
  }

  // Mail merge: a recall letter (a multi-patient letter: one patient or every patient of a stored
  // search), a referral letter (patient, referred-to doctor, rendering provider) and the search.
  struct TTemplate {
    // A 32-character text id, shared by the template, its user variables and its stored document.
    const char* ID;
    const char* Name;
    const char* Document;
    // The file name stored with the document bytes.
    const char* FileName;
    // The user variable each template prompts for, with its label and its default text.
    const char* VarID;
    const char* VarName;
    const char* VarDefault;
    // The value stored as MAILMERGETYPE.
    long Type;
  } const Templates[] = {
      {"6E1F4C2A9B7D4E0F8A3C5B1D2E4F6A8C", "Recall Letter", kRecallLetterODT, "recall.odt", "RECALLREASON",
       "Reason", "annual check-up", 2},
      {"7A2B9C4D1E6F4A8B9C0D2E3F4A5B6C7D", "Referral Letter", kReferralLetterODT, "referral.odt", "REFERRALREASON",
       "Reason", "a consultation", 1},
  };
  for (const TTemplate& T : Templates) {
    std::string Document;
    // Decodes the base64 text into the raw document bytes, which are stored as a bytes value.
    VEXA::Base64::TryBase64Decode(T.Document, Document);
    // Keeps the template id's first 24 characters and appends eight zeros, giving another
    // 32-character id.
    std::string ObjManID = std::string(T.ID).substr(0, 24) + "00000000";
    L.Insert("ObjMan", {{"ObjManID", ObjManID}, {"ObjectType", Id(1)}, {"ObjectComp", "F"},
                        {"ObjectDataFileName", T.FileName}, {"ObjectData", TValue::Bytes(Document)},
                        {"ObjectDate", Date(Today)}});
    L.Insert("MAILMERG", {{"MAILMERGEID", T.ID}, {"MAILMERGENAME", T.Name}, {"MAILMERGETYPE", Id(T.Type)},
                          {"OBJMANID", ObjManID}, {"MAILMERGEINACTIVE", "F"}});
    L.Insert("MAILMUSR", {{"MailMergeID", T.ID}, {"UserVariableID", T.VarID}, {"UserVariableName", T.VarName},
                          {"UserVariableType", "T"}, {"USERVARIABLEDEFAULT", T.VarDefault}, {"OrderID", Id(1)},
                          {"UserVariableChoices", ""}});
  }
  // The recall letter gets a second variable with order 2. The referral letter has only its
  // reason.
  L.Insert("MAILMUSR", {{"MailMergeID", Templates[0].ID}, {"UserVariableID", "SIGNEDBY"},
                        {"UserVariableName", "Signed By"}, {"UserVariableType", "T"},
                        {"USERVARIABLEDEFAULT", "The Willow Creek front desk"}, {"OrderID", Id(2)},
                        {"UserVariableChoices", ""}});
  // A stored search with empty criteria, run by user 1. Its results are written directly below
  // rather than computed.
  L.Insert("DatMinMN", {{"DataMiningID", "5D1E2F3A4B5C6D7E8F9A0B1C2D3E4F50"}, {"DataMiningXML", "<Search/>"},
                        {"RunDate", Date(Today)}, {"UserID", Id(1)}});
  int Result = 0;
  for (long P : AllPatients) {
    // Ids 1, 11, 21, … are chosen.
    if (P % 10 != 1) continue;  // every tenth patient is due for a recall
    // A 20-character prefix plus a 12-digit counter makes a 32-character id. The first result ends
    // in "000000000001".
    L.Insert("DatMinRS", {{"DataMiningResultID", fmt::format("5D1E2F3A4B5C6D7E8F9A{:012d}", ++Result)},
                          {"DataMiningID", "5D1E2F3A4B5C6D7E8F9A0B1C2D3E4F50"}, {"PatientID", Id(P)}});
  }

  // Every guarantor gives a work phone, numbered after all the other phones so that the rows above
  // keep their ids.
  {
    // Guarantors are read back from the Patients rows written above, in id order.
    TExecResult Q = Db.ExecuteLegacy(
        C, "SELECT PatientID FROM Patients WHERE ResponsiblePatientID = 0 ORDER BY PatientID", {});
    for (const auto& Row : Q.Table.Rows) {
      const long G = static_cast<long>(Row[0].AsInteger());
      // For example, guarantor 1 gets phone id 9001, number "2175558001" and extension "101".
      L.Insert("PatFone", {{"PatientPhoneNumberID", Id(9000 + G)}, {"PatientID", Id(G)}, {"PhoneType", "Work"},
                           {"PhoneNumber", fmt::format("217555{:04}", 8000 + G)},
                           {"PhoneExtension", fmt::format("{}", 100 + G)}});
    }
  }
}

}  // namespace ZorServer::DemoData
