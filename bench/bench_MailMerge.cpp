// A multi-patient mail merge to one PDF on the embedded SQLite database:
//   merge     a recall letter (office, patient, address, phone, insurance fields) for the 1,000
//             patients of a stored search, read through the query layer and drawn page by page;
//   baseline  the same template drawn 1,000 times without merging (document read, layout, PDF).
// Printed at the end: the ratio merge/baseline, and the resident memory after 100 and after 1,000
// letters (it must not grow with the number of patients).
#include "mailmerge/VEXA.MailMerge.ODT.h"

#if ZOR_MAILMERGE_PDF
#include "mailmerge/VEXA.MailMerge.Execution.h"
#include "mailmerge/VEXA.MailMerge.ODT.h"
#include "mailmerge/uMailMergeCriteria.h"
#include "mailmerge/uMailMergeData.h"
#include "mailmerge/uMailMergeValColls.h"
#include "printing/VEXA.Printing.h"

#include "bench/BenchServer.h"
#include "server/AppServer/Database/ZorServer.Database.h"
#include "server/uVEXADatabaseAbstractLayer.h"

#include "plugins/uVEXAPlugInClientHelper.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <fstream>

using namespace uVEXADatabaseAbstractLayer;
namespace Db = ZorServer::Database;
using VEXA::ServiceValue::TValue;

namespace {

// Number of patients seeded, letters merged and pages expected.
constexpr int PatientCount = 1000;

// Template text, one entry per line, turned into an ODT document by BuildODT in the constructor.
const std::vector<std::string> kLetter = {
    "# {{6000}}", "{{6001}}", "{{6003}}, {{6004}} {{6005}}", "", "{{5002}}", "", "{{1}} {{3}}", "{{4}}",
    "{{6}}, {{7}} {{8}}", "", "Dear {{19}} {{3}},",
    "Our records show that you are due for your annual check-up. Please call us at {{6006}} to schedule an "
    "appointment at a time that suits you.",
    "Insurance on file: {{20}} (group {{21}}), phone {{11}}.", "", "Sincerely,", "The front desk"};

// Takes the second field of /proc/self/statm, the resident page count, and converts it to KB with
// the system page size; if the file cannot be read, both values stay 0.
long ResidentKB() {
  std::ifstream In("/proc/self/statm");
  long Pages = 0, Resident = 0;
  In >> Pages >> Resident;
  // For example, 4096-byte pages give a factor of 4, so 25,000 resident pages read as 100,000 KB.
  return Resident * (::sysconf(_SC_PAGESIZE) / 1024);
}

struct TBench {
  TBench() {
    {
      auto L = Srv.Database->Acquire();
      L->Begin(true);
      // A single office row serves the office fields of every letter.
      L->Execute("INSERT INTO Office (OfficeName, Street, City, State, Zipcode, PhoneNumber) VALUES (?1, ?2, ?3, ?4, ?5, ?6)",
                 {TValue("Willow Creek Family Medicine"), TValue("1200 Willow Creek Pkwy"), TValue("Springfield"),
                  TValue("IL"), TValue("627011234"), TValue("2175550100")});
      L->Execute("INSERT INTO InsComp (InsuranceID, InsuranceName) VALUES (1, 'Prairie Health')", {});
      for (int I = 1; I <= PatientCount; ++I) {
        L->Execute("INSERT INTO Patients (PatientID, FirstName, LastName, Sex, MailingAddressID, MainPhoneID) "
                   "VALUES (?1, ?2, ?3, ?4, ?1, ?1)",
                   {TValue(I), TValue("First" + std::to_string(I)), TValue("Last" + std::to_string(I)),
                    TValue(I % 2 ? "F" : "M")});
        L->Execute("INSERT INTO PatAddr (PatientAddressID, PatientID, Street, City, State, Zipcode) "
                   "VALUES (?1, ?1, ?2, 'Chatham', 'IL', '62629')",
                   {TValue(I), TValue(std::to_string(I) + " Oak St")});
        L->Execute("INSERT INTO PatFone (PatientPhoneNumberID, PatientID, PhoneNumber) VALUES (?1, ?1, '2175551212')",
                   {TValue(I)});
        L->Execute("INSERT INTO PatInsHi (PatientInsuranceHistoryID, PatientID, StartDate) VALUES (?1, ?1, '2015-01-01')",
                   {TValue(I)});
        L->Execute("INSERT INTO PatIns (PatientInsuranceID, PatientID, InsuranceID, GroupNumber) VALUES (?1, ?1, 1, 'G1')",
                   {TValue(I)});
        L->Execute("INSERT INTO PatInsLi (PatientInsuranceLinkID, PatientInsuranceHistoryID, PatientInsuranceID, "
                   "OrderID, RelationshipToInsured) VALUES (?1, ?1, ?1, 1, 'L')",
                   {TValue(I)});
        // Every patient is entered as a result of search 'ALL', the DataMiningID the merge is
        // given as input.
        L->Execute("INSERT INTO DatMinRS (DataMiningResultID, DataMiningID, PatientID) VALUES (?1, 'ALL', ?2)",
                   {TValue("R" + std::to_string(I)), TValue(I)});
      }
      L->Commit();
    }
    // Started only after the seed transaction has committed.
    Srv.Start();
    uMailMergeValColls::Register(Helper);
    uMailMergeCriteria::Register(Helper);
    uMailMergeData::TMailMergeTemplate T;
    T.MailMergeName = "Recall";
    T.MailMergeType = 2;
    T.ObjType = VEXA::MailMerge::ODT::ODTObjectType;
    T.Document = VEXA::MailMerge::ODT::BuildODT(kLetter);
    // The template is stored through the data layer; MailMergeID is read back from T afterwards,
    // and the document bytes are kept for the baseline.
    uMailMergeData::TdatMailMergeData().InsertTemplate(T);
    TemplateID = T.MailMergeID;
    Document = T.Document;
    // Both benchmarks write to this one path, which the destructor removes.
    Pdf = Srv.File + ".pdf";
  }
  ~TBench() {
    uMailMergeValColls::Unregister();
    std::remove(Pdf.c_str());
  }

  BenchServer::TBenchServer Srv{"mm"};
  std::string Pdf, TemplateID, Document;
  uVEXAPlugInClientHelper::TVEXAPlugInClientHelper Helper;
};

TBench& Bench() {
  static TBench B;
  return B;
}

// Set by the benchmarks and read in main; each benchmark runs a single iteration.
double MergeSeconds = 0, BaselineSeconds = 0;
long RssAt100 = 0, RssAt1000 = 0;

void BM_MultiMergeToPDF(benchmark::State& State) {
  auto& B = Bench();
  for (auto _ : State) {
    VEXA::MailMerge::Execution::TVEXAMailMergePlugInsIntf PlugIns(B.Helper);
    VEXA::MailMerge::Execution::TVEXAMailMergeExecution E(PlugIns);
    E.Inputs().Add("DataMiningID=ALL");
    E.SetMailMergeID(B.TemplateID);
    auto Start = std::chrono::steady_clock::now();
    // The callback receives each letter's position; snapshots at letter 100 and at the last letter
    // let main show whether memory grows with the number of patients.
    int Pages = E.MergeToPDF(B.Pdf, [](int Position, int) {
      if (Position == 100) RssAt100 = ResidentKB();
      if (Position == PatientCount) RssAt1000 = ResidentKB();
    });
    MergeSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - Start).count();
    // One page per patient is expected.
    if (Pages != PatientCount) State.SkipWithError("unexpected page count");
  }
}
// One iteration, since a full 1,000-letter merge is the unit measured.
BENCHMARK(BM_MultiMergeToPDF)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_BaselineDrawTemplate(benchmark::State& State) {
  auto& B = Bench();
  for (auto _ : State) {
    auto Start = std::chrono::steady_clock::now();
    // The document is reloaded and laid out for every copy, so the baseline pays for reading and
    // layout once per letter.
    VEXA::Printing::TPdfWriter Writer(B.Pdf);
    for (int I = 0; I < PatientCount; ++I) {
      VEXA::MailMerge::ODT::TVEXAMailMergeODTDocument Doc;
      Doc.LoadFromBytes(B.Document);
      for (const auto& Page : Doc.RenderPages()) Writer.AddPage(*Page);
    }
    Writer.Close();
    BaselineSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - Start).count();
  }
}
BENCHMARK(BM_BaselineDrawTemplate)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  // Printed only when both benchmarks ran, since a filtered run leaves its time at 0.
  if (MergeSeconds > 0 && BaselineSeconds > 0)
    std::printf("merge %.2f s, baseline %.2f s, ratio merge/baseline %.2f; resident memory after 100 letters %ld KB, "
                "after %d letters %ld KB\n",
                MergeSeconds, BaselineSeconds, MergeSeconds / BaselineSeconds, RssAt100, PatientCount, RssAt1000);
  return 0;
}
#else
#include <cstdio>
// Built when ZOR_MAILMERGE_PDF is zero or undefined.
int main() {
  std::puts("bench_MailMerge: PDF output is not part of this build");
  return 0;
}
#endif
