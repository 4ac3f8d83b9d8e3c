/*
 * Turns a set of superbill options into printed or previewed pages. BuildRows gathers one row per
 * patient or appointment, and Superbill then walks those rows. For each page, DefinitionFor picks
 * and caches a layout definition, PageData gathers practice, patient, provider, aging and coverage
 * data, and DrawSuperbill emits the pages to a PDF writer or to numbered PNG files. FRows,
 * FDoctorID, FPrintMode, FRealSuperbillID and FDefinition are shared between these steps, so
 * BuildRows must run before DefinitionFor and PageData; Superbill keeps that order itself.
 */
#include "domain/uSuperbill.h"

#include <cmath>
#include <cstdio>
#include <filesystem>

#include "VEXAShared/RTL/DateUtils.h"
#include "VEXAShared/VEXA.ConstHelper.h"
#include "VEXAShared/VEXA.FormatSettings.h"
#include "VEXAShared/VEXA.Lib.h"
#include "domain/PatientLib.h"
#include "domain/uAccounting.h"
#include "domain/uSuperbill.Resources.h"
#include "printing/VEXA.Printing.h"
#include "server/uVEXADatabaseAbstractLayer.h"

namespace uSuperbill {

using namespace Resources;
using uVEXADatabaseAbstractLayer::TVEXAAbstractQuery;
using VEXA::FormatSettings::VEXAFormatSettings;
using System::TDateTime;

namespace {

// A query with its statement and one integer parameter, opened.
void OpenWith(TVEXAAbstractQuery& Q, const std::string& Sql, const char* Param = nullptr, int Value = 0) {
  // Closing first lets one query object be reopened with a new statement, as FPolicy and the item
  // query are inside loops. With no Param, the statement is sent as it is; BuildRows relies on
  // that for statements that carry their values inline.
  Q.Close();
  Q.SetSQLText(Sql);
  if (Param != nullptr) Q.ParamByName(Param)->SetAsInteger(Value);
  Q.Open();
}

std::string Str(TVEXAAbstractQuery& Q, const char* Name) { return Q.FieldByName(Name)->AsString(); }
int Int(TVEXAAbstractQuery& Q, const char* Name) { return Q.FieldByName(Name)->AsInteger(); }
TDateTime Dt(TVEXAAbstractQuery& Q, const char* Name) { return Q.FieldByName(Name)->AsDateTime(); }

// A zero date counts as no date and prints as an empty string.
std::string FormatDate(TDateTime D) { return D == 0 ? std::string() : SysUtils::FormatDateTime("mm/dd/yyyy", D); }
// Negative amounts print in parentheses: -12.5 gives ($12.50), and 1234 gives $1,234.00.
std::string Money(Currency C) { return SysUtils::FormatCurr("$#,##0.00;($#,##0.00)", C); }

// A separator goes in only when something comes before it. ("Springfield", "IL", "") gives
// "Springfield, IL", ("", "IL", "") gives "IL", and three empty parts give "".
std::string BuildCSZ(const std::string& City, const std::string& State, const std::string& Zip) {
  std::string S = City;
  if (!State.empty()) S += (S.empty() ? "" : ", ") + State;
  if (!Zip.empty()) S += (S.empty() ? "" : " ") + VEXAFormatSettings::FormatZipcode(Zip);
  return S;
}

}  // namespace

// ---- Aging --------------------------------------------------------------------------------------

void TLedgerAging::GetAging(int PatientID, int ResponsiblePatientID, TSuperbillAging& A) {
  // Copies the ledger's six five-bucket arrays one to one into the superbill's shape.
  uAccounting::TAging Aging;
  Aging.GetAging(PatientID, ResponsiblePatientID, true);
  A.Patient = Aging.Patient;
  A.PatientIns = Aging.PatientIns;
  A.PatientEmp = Aging.PatientEmp;
  A.Family = Aging.Family;
  A.FamilyIns = Aging.FamilyIns;
  A.FamilyEmp = Aging.FamilyEmp;
}

// ---- Numbers ------------------------------------------------------------------------------------

TSuperbillServerNumbers::TSuperbillServerNumbers(VEXA::RemoteService::TServiceConnection& Connection)
    : FLegacySvc(Connection, VEXA::RemoteService::kZorSvrCore, "LegacySvc"),
      FSuperbillSvc(Connection, VEXA::RemoteService::kZorSvrCore, "SuperbillSvc") {}

int TSuperbillServerNumbers::NextSuperbillNumber() {
  auto R = FLegacySvc.Invoke("NextAutonumberID", {{"FieldName", "SUPERBILLNUMBER"}, {"TableName", "SBTRACK"}});
  return static_cast<int>(R.Result().AsInteger());
}

void TSuperbillServerNumbers::InsertSuperbillTrack(int SuperbillNumber, int PatientID) {
  FSuperbillSvc.Invoke("InsertSuperbillTrack", {{"SuperbillNumber", SuperbillNumber}, {"PatientID", PatientID}});
}

// ---- The generator ------------------------------------------------------------------------------

TfrmSuperbill::TfrmSuperbill(TSuperbillOptionSet Options) : FOptions(std::move(Options)) {}
TfrmSuperbill::~TfrmSuperbill() = default;

// Uses the injected clock when one is set, so tests get a fixed day; the time of day is dropped.
TDateTime TfrmSuperbill::Today() const { return DateUtils::DateOf(Now ? Now() : DateUtils::Now()); }

void TfrmSuperbill::AddPatientRow(int PatientID, TSuperbillPageRow& Row) {
  Row.PatientID = PatientID;
  PatientLib::TPatientRecord P;
  if (!FPatientData.GetPatient(PatientID, P)) return;  // a missing patient leaves the patient fields empty
  Row.ResponsiblePatientID = P.ResponsiblePatientID;
  Row.PatientName = CutChars(PatientLib::BuildPatientName(P), PatientNameSize);
  Row.Sex = P.Sex;
  Row.BirthDate = P.BirthDate;
  Row.SSN = P.SocialSecurity;
  Row.DoctorID = P.DoctorID;
  Row.ChartNumber = P.ChartNumber;
  // Address and phone are looked up by their own IDs, and a failed lookup leaves just those fields
  // empty.
  if (FPatientData.LookupPatientAddress(P.MailingAddressID)) {
    TVEXAAbstractQuery& A = FPatientData.PatientAddress();
    Row.Street = Str(A, "Street");
    Row.Street2 = Str(A, "Street2");
    Row.CSZ = BuildCSZ(Str(A, "City"), Str(A, "State"), Str(A, "Zipcode"));
  }
  if (FPatientData.LookupPatientPhoneNumber(P.MainPhoneID))
    Row.PhoneNumber = Str(FPatientData.PatientPhoneNumber(), "PhoneNumber");
}

// The patient's policies in force on a day, by order 1..3: the period holding the day, its links
// (read once for all orders) and each linked policy with its carrier.
void TfrmSuperbill::FillInsurance(int PatientID, TDateTime OnDay, TSuperbillPageData& Data) {
  // With no insurance history period for that day, all three policies and the copay stay empty.
  if (!FPatientData.LookupPatientInsuranceHistory(PatientID, OnDay)) return;
  TVEXAAbstractQuery& Links = FPatientData.PatInsLi();
  // Opens the period's links whether or not there is a primary; the walk below reads every order.
  datPatientData::FindInsurance(1, OnDay, FPatientData.PatInsHi(), Links);
  // Links outside orders 1..3 are skipped. A later link with the same order overwrites the fields
  // of an earlier one.
  for (Links.First(); !Links.Eof(); Links.Next()) {
    const int Order = Int(Links, "OrderID");
    if (Order < 1 || Order > 3) continue;
    OpenWith(FPolicy,
             "SELECT PatIns.ClaimIDNumber, PatIns.GroupNumber, PatIns.Copay, PatIns.IsPercent, InsComp.InsuranceName "
             "FROM PatIns\nINNER JOIN InsComp ON InsComp.InsuranceID = PatIns.InsuranceID\n"
             "WHERE PatIns.PatientInsuranceID = :PatientInsuranceID",
             "PatientInsuranceID", Int(Links, "PatientInsuranceID"));
    if (FPolicy.IsEmpty()) continue;
    // Order 1 fills index 0, so order 3 fills index 2.
    const size_t I = size_t(Order - 1);
    Data.InsuranceName[I] = Str(FPolicy, "InsuranceName");
    Data.InsuranceClaimID[I] = Str(FPolicy, "ClaimIDNumber");
    Data.InsuranceGroup[I] = Str(FPolicy, "GroupNumber");
    // Only the primary policy sets the copay; an IsPercent of exactly "T" makes it a percentage.
    if (Order == 1)
      Data.Copay = PatientLib::BuildPatientCopay(FPolicy.FieldByName("Copay")->AsFloat(), Str(FPolicy, "IsPercent") == "T");
  }
}

void TfrmSuperbill::ApplyProviderResource(int ResourceID, TSuperbillPageRow& Row) {
  TVEXAAbstractQuery Q("qryResource");
  OpenWith(Q, "SELECT ResourceType, ResourceDetailID FROM ApptRsrc\nWHERE ResourceID = :ResourceID", "ResourceID",
           ResourceID);
  // Only a doctor resource (type "D") replaces the row's provider with its detail ID. Other
  // resource types, or an unknown resource, keep the patient's own doctor.
  if (!Q.IsEmpty() && Str(Q, "ResourceType") == "D") Row.DoctorID = Int(Q, "ResourceDetailID");
}

void TfrmSuperbill::BuildRows() {
  FRows.clear();
  // Reset on every build, so a provider forced by an earlier single run cannot carry into an
  // appointment run.
  FDoctorID = -1;
  switch (FOptions.SuperbillType) {
    case stSingle: {
      FPassedSuperbillID = FOptions.SuperbillID;
      // A positive DoctorID in the options forces that provider on the page over the patient's own
      // doctor.
      if (FOptions.DoctorID > 0) FDoctorID = FOptions.DoctorID;
      TVEXAAbstractQuery Q("qrySinglePatient");
      // The patient ID is written into the statement itself. No matching patient means no row, and
      // Superbill then returns 0.
      OpenWith(Q, "SELECT Patients.PatientID FROM Patients\nWHERE PatientID = " + std::to_string(FOptions.PatientID));
      for (Q.First(); !Q.Eof(); Q.Next()) {
        TSuperbillPageRow Row;
        AddPatientRow(Int(Q, "PatientID"), Row);
        FRows.push_back(std::move(Row));
      }
      break;
    }
    case stAppointment: {
      FPassedSuperbillID = -1;
      // Both statements are built (and ApptTypeIDs checked) before any is sent.
      const std::string Existing = ExistingPatientsSQL(FOptions);
      const std::string New = NewPatientsSQL(FOptions);
      if (FOptions.IncludeExistingPatients) {
        TVEXAAbstractQuery Q("qryExistingPatients");
        OpenWith(Q, Existing);
        for (Q.First(); !Q.Eof(); Q.Next()) {
          TSuperbillPageRow Row;
          AddPatientRow(Int(Q, "PatientID"), Row);
          Row.AppointmentID = Int(Q, "AppointmentID");
          Row.AppointmentDate = Dt(Q, "AppointmentDate");
          Row.ResourceName = Str(Q, "ResourceName");
          Row.StartTime = Dt(Q, "StartTime");
          Row.ReferringDoctorID = Int(Q, "ReferringDoctorID");
          ApplyProviderResource(Int(Q, "ResourceID"), Row);
          FRows.push_back(std::move(Row));
        }
      }
      // New patients are added only for a period run; a run for one AppointmentID skips them even
      // when IncludeNewPatients is set.
      if (FOptions.AppointmentID == 0 && FOptions.IncludeNewPatients) {
        TVEXAAbstractQuery Q("qryNewPatients");
        OpenWith(Q, New);
        TVEXAAbstractQuery A("qryNewPatientAppointment");
        for (Q.First(); !Q.Eof(); Q.Next()) {
          TSuperbillPageRow Row;
          // PatientID 0 marks a new patient: PageData then skips aging, balance and coverage and
          // prints no patient ID.
          Row.PatientID = 0;
          Row.AppointmentID = Int(Q, "AppointmentID");
          Row.AppointmentDate = Dt(Q, "AppointmentDate");
          Row.ResourceName = Str(Q, "ResourceName");
          Row.StartTime = Dt(Q, "StartTime");
          Row.ReferringDoctorID = Int(Q, "ReferringDoctorID");
          // A new patient's details are read from the appointment record itself, reusing one query
          // object for each row.
          OpenWith(A, "SELECT * FROM Appt\nWHERE AppointmentID = :AppointmentID", "AppointmentID", Row.AppointmentID);
          if (!A.IsEmpty()) {
            Row.PatientName = CutChars(PatientLib::BuildPatientName(Str(A, "NewPatientFirstName"),
                                                                    Str(A, "NewPatientMiddleName"),
                                                                    Str(A, "NewPatientLastName"), ""),
                                       PatientNameSize);
            Row.Sex = Str(A, "NewPatientSex");
            Row.BirthDate = Dt(A, "NewPatientBirthDate");
            Row.SSN = Str(A, "NewPatientSocialSecurity");
            Row.PhoneNumber = Str(A, "NewPatientPhoneNumber");
          }
          ApplyProviderResource(Int(Q, "ResourceID"), Row);
          FRows.push_back(std::move(Row));
        }
      }
      // Existing and new patients are collected separately, then ordered together by
      // SortByAppointments.
      SortByAppointments(FRows);
      break;
    }
    // A sample has no rows, yet PageCount still gives 1, and its page is drawn with a null row.
    case stSample:
      FPassedSuperbillID = FOptions.SuperbillID;
      break;
  }
  // Set to -1 so the first DefinitionFor call loads a definition, unless that call asks for ID -1.
  FRealSuperbillID = -1;
  // A passed definition of 0 means "none" as much as -1 does: there is no definition 0.
  FPrintMode = FPassedSuperbillID <= 0 ? pmDefault : pmOverride;
}

const TSuperbillDefinition& TfrmSuperbill::DefinitionFor(const TSuperbillPageRow* Row) {
  int ID = FOptions.DefaultSuperbillID;
  // A provider forced through the options wins over the row's own doctor. With neither, Provider
  // is 0 and the default definition is used.
  const int Provider = FDoctorID > 0 ? FDoctorID : (Row != nullptr ? Row->DoctorID : 0);
  if (FOptions.SuperbillType == stSample) {
    // The sample shows the definition it was asked for.
    if (FPassedSuperbillID > 0) ID = FPassedSuperbillID;
  } else if (Provider > 0) {
    // In override mode, every page with a provider uses the passed definition, while pages without
    // a provider still get the default.
    if (FPrintMode == pmOverride) {
      ID = FPassedSuperbillID;
    } else {
      TVEXAAbstractQuery Q("qryDoctorSuperbill");
      OpenWith(Q, "SELECT SuperbillID FROM Doctors\nWHERE DoctorID = :DoctorID", "DoctorID", Provider);
      int Own = Q.IsEmpty() ? 0 : Int(Q, "SuperbillID");
      if (Own > 0) ID = Own;  // a provider without a definition of their own uses the default
    }
  }
  // Consecutive pages with the same definition reuse it, and DefinitionLoads counts only real
  // loads. For example, providers A, A, B, A in that order load three times.
  if (ID != FRealSuperbillID) {
    LoadDefinition(ID);
    FRealSuperbillID = ID;
  }
  return FDefinition;
}

void TfrmSuperbill::LoadDefinition(int SuperbillID) {
  ++FDefinitionLoads;
  // Reset first, so an ID with no Suprbill row gives an empty definition that carries only its ID.
  FDefinition = TSuperbillDefinition();
  FDefinition.SuperbillID = SuperbillID;
  TVEXAAbstractQuery Q("qrySuperbill");
  OpenWith(Q, "SELECT * FROM Suprbill\nWHERE SuperbillID = :SuperbillID", "SuperbillID", SuperbillID);
  if (Q.IsEmpty()) return;
  // A flag is true only when its column holds exactly "T".
  auto Flag = [&](const char* Name) { return Str(Q, Name) == "T"; };
  FDefinition.Title = Str(Q, "SuperbillTitle");
  FDefinition.ShowDiagnosisExplain = Flag("ShowDiagnosisExplain");
  FDefinition.ShowReferral = Flag("ShowReferral");
  FDefinition.ShowExcuse = Flag("ShowExcuse");
  FDefinition.ShowSignature = Flag("ShowSignature");
  FDefinition.ShowRecall = Flag("ShowRecall");
  FDefinition.ShowInsuranceDetails = Flag("ShowInsuranceDetails");
  FDefinition.CompactFooter = Flag("CompactFooter");
  FDefinition.LineThickness = Int(Q, "LineThickness");
  FDefinition.HeaderSize = Int(Q, "HeaderSize");
  FDefinition.ItemSize = Int(Q, "ItemSize");
  FDefinition.ItemSpacing = Int(Q, "ItemSpacing");

  TVEXAAbstractQuery G("qrySuperbillGroups");
  // Groups and the items within each group keep their OrderID order, which is the order they are
  // drawn in.
  OpenWith(G, "SELECT * FROM SBGroups\nWHERE SuperbillID = :SuperbillID\nORDER BY OrderID", "SuperbillID", SuperbillID);
  TVEXAAbstractQuery I("qrySuperbillItems");
  for (G.First(); !G.Eof(); G.Next()) {
    TSuperbillGroup Group;
    Group.Name = Str(G, "SuperbillGroupName");
    Group.ColumnBreak = Str(G, "ColumnBreak") == "T";
    Group.PageBreak = Str(G, "PageBreak") == "T";
    OpenWith(I, "SELECT * FROM SBItems\nWHERE SuperbillGroupID = :SuperbillGroupID\nORDER BY OrderID",
             "SuperbillGroupID", Int(G, "SuperbillGroupID"));
    for (I.First(); !I.Eof(); I.Next())
      Group.Items.push_back({Str(I, "SuperbillItemCode"), Str(I, "SuperbillItemName")});
    FDefinition.Groups.push_back(std::move(Group));
  }
}

TSuperbillPageData TfrmSuperbill::PageData(const TSuperbillPageRow* Row, bool Print) {
  TSuperbillPageData D;
  // The clock is read once, so the printed line, the age and the default coverage day all use the
  // same moment.
  const TDateTime NowValue = Now ? Now() : DateUtils::Now();
  const TDateTime TodayValue = DateUtils::DateOf(NowValue);

  if (FOptions.LocationID > 0) {
    TVEXAAbstractQuery L("qryLocation");
    OpenWith(L, "SELECT * FROM Location\nWHERE LocationID = :LocationID", "LocationID", FOptions.LocationID);
    if (!L.IsEmpty()) {
      D.PracticeName = Str(L, "LocationName");
      D.PracticeStreet = Str(L, "Street");
      D.PracticeStreet2 = Str(L, "Street2");
      D.PracticeCSZ = BuildCSZ(Str(L, "City"), Str(L, "State"), Str(L, "Zipcode"));
      D.PracticePhone = VEXAFormatSettings::FormatPhoneNumber(Str(L, "PhoneNumber"));
    }
  }
  D.Title = FOptions.SuperbillType == stSample ? std::string(_sSampleSuperbill) : FDefinition.Title;
  D.PrintedLine = std::string(_sPrinted) + SysUtils::FormatDateTime("dddd, mmm d, yyyy", NowValue) + _sAt +
                  SysUtils::FormatDateTime("h:nn AMPM", NowValue);

  const int PatientID = Row != nullptr ? Row->PatientID : 0;
  if (Print && FNumbers != nullptr) {
    // Numbers are drawn only for pages that are really printed, never for a preview.
    int Number = FNumbers->NextSuperbillNumber();
    char Buf[16];
    // Pads the number to ten digits, so 42 prints as 0000000042.
    std::snprintf(Buf, sizeof Buf, "%010d", Number);
    D.SuperbillNumber = Buf;
    // The track is recorded even for a sample page, which has no row, with patient ID 0.
    FNumbers->InsertSuperbillTrack(Number, PatientID);
  }
  if (Row == nullptr) return D;

  D.HasPatient = true;
  D.PatientName = Row->PatientName;
  // A new patient (ID 0) prints no patient ID.
  D.PatientID = PatientID > 0 ? std::to_string(PatientID) : std::string();
  D.ChartNumber = Row->ChartNumber;
  D.Street = Row->Street;
  D.Street2 = Row->Street2;
  D.CSZ = Row->CSZ;
  D.Phone = VEXAFormatSettings::FormatPhoneNumber(Row->PhoneNumber);
  D.SSN = Row->SSN.empty() ? std::string() : VEXA::FormatSettings::FormatMaskText(VEXAFormatSettings::SSNEditMask(), Row->SSN);
  D.BirthDate = FormatDate(Row->BirthDate);
  D.Age = PatientLib::CalcAgeStrShort(Row->BirthDate, TodayValue);
  // The sex code is turned into its display name only when one is stored.
  if (!Row->Sex.empty()) D.SexName = VEXA::ConstHelper::CommonConsts::Instance()->Sex->GetItemName(Row->Sex);

  const int Provider = FDoctorID > 0 ? FDoctorID : Row->DoctorID;
  if (Provider > 0) {
    TVEXAAbstractQuery Q("qryProvider");
    OpenWith(Q, "SELECT FirstName, MiddleName, LastName FROM Doctors\nWHERE DoctorID = :DoctorID", "DoctorID", Provider);
    if (!Q.IsEmpty()) D.ProviderName = VEXA::Lib::VEXALib::BuildPrettyName(Str(Q, "FirstName"), "", Str(Q, "LastName"));
  }
  if (Row->ReferringDoctorID > 0) {
    TVEXAAbstractQuery Q("qryReferringDoctor");
    OpenWith(Q, "SELECT * FROM ReferDoc\nWHERE ReferDoctorID = :ReferDoctorID", "ReferDoctorID", Row->ReferringDoctorID);
    if (!Q.IsEmpty())
      D.ReferringDoctorName = VEXA::Lib::VEXALib::BuildPrettyName(Str(Q, "NamePrefix"), Str(Q, "FirstName"), Str(Q, "MiddleName"),
                                                       Str(Q, "LastName"), Str(Q, "NameSuffix"));
  }
  // ResponsiblePatientID 0 means the patient is responsible for themselves. Otherwise the
  // responsible party's ID prints even if that patient cannot be read, and the name is then left
  // empty.
  if (Row->ResponsiblePatientID == 0) {
    D.ResponsibleName = _sSelf;
  } else {
    D.ResponsibleID = std::to_string(Row->ResponsiblePatientID);
    PatientLib::TPatientRecord Responsible;
    if (FPatientData.GetPatient(Row->ResponsiblePatientID, Responsible))
      D.ResponsibleName = PatientLib::BuildPatientName(Responsible);
  }

  if (PatientID > 0) {
    if (FAging != nullptr) {
      TSuperbillAging A;
      // A self-responsible patient passes their own ID as the responsible party.
      FAging->GetAging(PatientID, Row->ResponsiblePatientID == 0 ? PatientID : Row->ResponsiblePatientID, A);
      D.HasAging = true;
      // A bucket shows everything owed in it; the columns after it split the whole by who owes.
      Currency PatOwes, PatIns, PatEmp, FamOwes, FamIns, FamEmp;
      for (size_t I = 0; I < 5; ++I) {
        // For example, Patient[0] = 10, PatientIns[0] = 50 and PatientEmp[0] = 0 make the first
        // bucket "$60.00".
        D.PatientBuckets[I] = Money(A.Patient[I] + A.PatientIns[I] + A.PatientEmp[I]);
        D.FamilyBuckets[I] = Money(A.Family[I] + A.FamilyIns[I] + A.FamilyEmp[I]);
        PatOwes += A.Patient[I];
        PatIns += A.PatientIns[I];
        PatEmp += A.PatientEmp[I];
        FamOwes += A.Family[I];
        FamIns += A.FamilyIns[I];
        FamEmp += A.FamilyEmp[I];
      }
      D.PatientOwes = Money(PatOwes);
      D.PatientInsOwes = Money(PatIns);
      // The total also adds the employer share, which has no column of its own, so the total can
      // exceed owes plus insurance owes.
      D.PatientTotal = Money(PatOwes + PatIns + PatEmp);
      D.FamilyOwes = Money(FamOwes);
      D.FamilyInsOwes = Money(FamIns);
      D.FamilyTotal = Money(FamOwes + FamIns + FamEmp);
    }
    const TDateTime Last =
        FPatientData.LookupPatientBalance(PatientID) ? Dt(FPatientData.Balance(), "LastVisitDate") : TDateTime(0);
    D.LastVisit = Last == 0 ? std::string(_sNone) : FormatDate(Last);

    // The coverage of the day the superbill is for, which may not be the day it is printed.
    TDateTime CoverageDay = TodayValue;
    // Coverage follows the appointment date in appointment runs and the visit date in single runs;
    // otherwise it follows today.
    if (FOptions.SuperbillType == stAppointment && Row->AppointmentDate != 0) CoverageDay = DateUtils::DateOf(Row->AppointmentDate);
    if (FOptions.SuperbillType == stSingle && FOptions.VisitDate != 0) CoverageDay = DateUtils::DateOf(FOptions.VisitDate);
    FillInsurance(PatientID, CoverageDay, D);
  } else {
    D.LastVisit = _sNone;
  }

  // Appointment runs show the date and start time with the resource name. A single run shows only
  // a visit date, and only when one is set.
  if (FOptions.SuperbillType == stAppointment) {
    D.AppointmentLine = std::string(_sAppointment) + SysUtils::FormatDateTime("dddd, mmm d, yyyy", Row->AppointmentDate) +
                        _sAt + SysUtils::FormatDateTime("h:nn AMPM", Row->StartTime);
    D.ResourceLine = std::string(_sResource) + Row->ResourceName;
  } else if (FOptions.SuperbillType == stSingle && FOptions.VisitDate != 0) {
    D.AppointmentLine = std::string(_sVisitDate) + SysUtils::FormatDateTime("dddd, mmm d, yyyy", FOptions.VisitDate);
  }
  return D;
}

int TfrmSuperbill::Superbill() {
  FFiles.clear();
  FPagesWritten = 0;
  FUnknownGlyphs = 0;
  BuildRows();
  // An empty run returns before any file is asserted or opened.
  const int Count = PageCount();
  if (Count == 0) return 0;

  const bool Print = !FOptions.Preview;
  std::unique_ptr<VEXA::Printing::TPdfWriter> Writer;
  if (Print) {
    // Printing needs an output file, and previewing needs a preview file, before Superbill runs.
    SysUtils::Assert(!FOutputFile.empty(), "Superbill: no output file", "uSuperbill");
    Writer = std::make_unique<VEXA::Printing::TPdfWriter>(FOutputFile);
  } else {
    SysUtils::Assert(!FPreviewFile.empty(), "Superbill: no preview file", "uSuperbill");
  }
  // Counts every page DrawSuperbill emits. That running count also names each preview PNG, which
  // keeps the file names unique across superbills.
  auto Emit = [&](const VEXA::Printing::TPage& Page) {
    ++FPagesWritten;
    FUnknownGlyphs += Page.UnknownGlyphs();
    if (Writer) {
      Writer->AddPage(Page);
    } else {
      FFiles.push_back(VEXA::Printing::PNGFileName(FPreviewFile, FPagesWritten, 2));
      VEXA::Printing::SavePageToPNG(Page, FFiles.back(), FPreviewDpi);
    }
  };
  for (int I = 0; I < Count; ++I) {
    // The sample passes a null row, which DefinitionFor and PageData both treat as having no
    // patient.
    const TSuperbillPageRow* Row = FOptions.SuperbillType == stSample ? nullptr : &FRows[size_t(I)];
    const TSuperbillDefinition& Def = DefinitionFor(Row);
    // PageData runs once per superbill, so a printed run draws one number per superbill.
    uSuperbillReport::DrawSuperbill(PageData(Row, Print), Def, Emit);
    if (OnProgress) OnProgress(I + 1, Count);
  }
  if (Writer) {
    Writer->Close();
    // The PDF is listed as written only after Close.
    FFiles.push_back(FOutputFile);
  } else if (FFiles.size() == 1) {
    // A one-page preview carries the name asked for.
    std::filesystem::rename(FFiles[0], FPreviewFile);
    FFiles[0] = FPreviewFile;
  }
  return Count;
}

// Every other option keeps the default of TSuperbillOptionSet.
TSuperbillOptionSet SingleSuperbill(int PatientID) {
  TSuperbillOptionSet O;
  O.SuperbillType = stSingle;
  O.PatientID = PatientID;
  return O;
}

TSuperbillOptionSet SampleSuperbill(int SuperbillID) {
  TSuperbillOptionSet O;
  O.SuperbillType = stSample;
  O.SuperbillID = SuperbillID;
  return O;
}

}  // namespace uSuperbill
