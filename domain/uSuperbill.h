#pragma once
// Superbill generation: the pages of a run (one patient, the appointments of a period, or a
// sample of a definition), the definition each page is laid out with, the data each page shows,
// numbering of printed pages, and printing to one PDF (a page per superbill) or previewing as PNG
// pages.
//
// Ownership: the generator owns its options, rows and loaded definition; the numbering and aging
// sources it is given are not owned and must outlive it.

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "domain/datPatientData.h"
#include "domain/uSuperbillInclude.h"
#include "domain/uSuperbillReport.h"
#include "server/VEXA.RemoteService.h"

namespace uSuperbill {

using namespace uSuperbillInclude;
using uSuperbillReport::TSuperbillPageData;

// The aging figures a superbill prints: five buckets (0-30, 31-60, 61-90, 91-120, over 120 days)
// of what the patient and the insurance owe, for the patient and for the whole family.
struct TSuperbillAging {
  std::array<Currency, 5> Patient{}, PatientIns{}, PatientEmp{}, Family{}, FamilyIns{}, FamilyEmp{};
};

// Where the aging comes from (the ledger's aging); ResponsiblePatientID is the patient itself for
// a patient who is their own responsible party.
class ISuperbillAgingSource {
 public:
  virtual ~ISuperbillAgingSource() = default;
  virtual void GetAging(int PatientID, int ResponsiblePatientID, TSuperbillAging& Aging) = 0;
};

// The ledger's aging (TAging of uAccounting) over the whole family.
class TLedgerAging : public ISuperbillAgingSource {
 public:
  void GetAging(int PatientID, int ResponsiblePatientID, TSuperbillAging& Aging) override;
};

// Superbill numbers: drawn from the server and recorded there once a page is printed.
class ISuperbillNumbers {
 public:
  virtual ~ISuperbillNumbers() = default;
  virtual int NextSuperbillNumber() = 0;
  virtual void InsertSuperbillTrack(int SuperbillNumber, int PatientID) = 0;
};

// The numbers of the application server: LegacySvc.NextAutonumberID("SUPERBILLNUMBER", "SBTRACK")
// and SuperbillSvc.InsertSuperbillTrack. The connection must outlive it.
class TSuperbillServerNumbers : public ISuperbillNumbers {
 public:
  explicit TSuperbillServerNumbers(VEXA::RemoteService::TServiceConnection& Connection);
  int NextSuperbillNumber() override;
  void InsertSuperbillTrack(int SuperbillNumber, int PatientID) override;

 private:
  VEXA::RemoteService::TRemoteService FLegacySvc;
  VEXA::RemoteService::TRemoteService FSuperbillSvc;
};

class TfrmSuperbill {
 public:
  explicit TfrmSuperbill(TSuperbillOptionSet Options);
  ~TfrmSuperbill();
  TfrmSuperbill(const TfrmSuperbill&) = delete;
  TfrmSuperbill& operator=(const TfrmSuperbill&) = delete;

  const TSuperbillOptionSet& Options() const { return FOptions; }
  void SetNumbers(ISuperbillNumbers* Value) { FNumbers = Value; }
  // The ledger's aging unless another source is given.
  void SetAgingSource(ISuperbillAgingSource* Value) { FAging = Value; }
  // Printing writes this PDF file; a preview writes PNG pages named after this file.
  void SetOutputFile(std::string Value) { FOutputFile = std::move(Value); }
  void SetPreviewFile(std::string Value) { FPreviewFile = std::move(Value); }
  void SetPreviewDpi(double Value) { FPreviewDpi = Value; }
  // The clock of the "Printed:" line, the ages and the coverage of single superbills without a
  // visit date (tests set it).
  std::function<System::TDateTime()> Now;
  // Called after each superbill with its number (1-based) and the run's total, for progress.
  std::function<void(int, int)> OnProgress;

  // Builds the pages from the options, chooses the print mode and prints (Options().Preview false)
  // or previews. Returns the number of superbills; 0 means an empty report and nothing is written.
  int Superbill();

  // The steps of Superbill, open for callers that lay out pages themselves.
  void BuildRows();
  const std::vector<TSuperbillPageRow>& Rows() const { return FRows; }
  int PageCount() const { return FOptions.SuperbillType == stSample ? 1 : static_cast<int>(FRows.size()); }
  TSuperbillPrintMode PrintMode() const { return FPrintMode; }
  int PassedSuperbillID() const { return FPassedSuperbillID; }
  int RealSuperbillID() const { return FRealSuperbillID; }
  // Makes the definition of a page current (loading it only when it differs from the last one) and
  // returns it. Row is nullptr for the sample.
  const TSuperbillDefinition& DefinitionFor(const TSuperbillPageRow* Row);
  int DefinitionLoads() const { return FDefinitionLoads; }
  // What a page shows; Print draws a superbill number.
  TSuperbillPageData PageData(const TSuperbillPageRow* Row, bool Print);
  // Files written by the last run.
  const std::vector<std::string>& FilesWritten() const { return FFiles; }
  int PagesWritten() const { return FPagesWritten; }
  int UnknownGlyphs() const { return FUnknownGlyphs; }

 private:
  void AddPatientRow(int PatientID, TSuperbillPageRow& Row);
  void FillInsurance(int PatientID, System::TDateTime OnDay, TSuperbillPageData& Data);
  void ApplyProviderResource(int ResourceID, TSuperbillPageRow& Row);
  void LoadDefinition(int SuperbillID);
  System::TDateTime Today() const;

  TSuperbillOptionSet FOptions;
  std::vector<TSuperbillPageRow> FRows;
  TSuperbillPrintMode FPrintMode = pmDefault;
  int FPassedSuperbillID = -1;
  int FRealSuperbillID = -1;
  int FDoctorID = -1;
  int FDefinitionLoads = 0;
  TSuperbillDefinition FDefinition;
  // The patient, address, phone, balance and coverage lookups of the pages, and the policy query.
  datPatientData::TdatPatientData FPatientData;
  uVEXADatabaseAbstractLayer::TVEXAAbstractQuery FPolicy{"qryPolicy"};
  ISuperbillNumbers* FNumbers = nullptr;      // not owned
  TLedgerAging FLedgerAging;
  ISuperbillAgingSource* FAging = &FLedgerAging;  // not owned when set by the caller
  std::string FOutputFile, FPreviewFile;
  double FPreviewDpi = 96;
  std::vector<std::string> FFiles;
  int FPagesWritten = 0;
  int FUnknownGlyphs = 0;
};

// The options screen's shortcuts: a single superbill for one patient, a sample of one definition.
TSuperbillOptionSet SingleSuperbill(int PatientID);
TSuperbillOptionSet SampleSuperbill(int SuperbillID);

}  // namespace uSuperbill
