#pragma once
// What every screen, report, letter and claim asks about a person: the display name and chart
// identifier, the age in words, the coded vocabularies of patients and insurance carriers, and the
// SQL condition for a dated history row. The statements run through the query layer on the main
// connection.
//
// Ownership: each vocabulary group owns its lists, each list its items; the two groups live from
// their first use until Finalization. Used from the user-interface thread only.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "VEXAShared/RTL/Classes.h"
#include "VEXAShared/RTL/System.h"
#include "VEXAShared/uVEXAConstHelper.h"
#include "server/uVEXADatabaseAbstractLayer.h"

namespace PatientLib {

using System::TDateTime;
using uVEXAConstHelper::TVEXAConstItemStr;
using uVEXAConstHelper::TVEXAConstListStr;
using uVEXADatabaseAbstractLayer::TVEXADataSet;

// ---- Vocabularies -------------------------------------------------------------------------------

// Patients.MaritalStatus
class TPatientConstsSharedMaritalStatus : public TVEXAConstListStr {
 public:
  TPatientConstsSharedMaritalStatus();
  TVEXAConstItemStr* Divorced;
  TVEXAConstItemStr* Married;
  TVEXAConstItemStr* Single;
  TVEXAConstItemStr* Unknown;
  TVEXAConstItemStr* Widowed;
  TVEXAConstItemStr* Separated;
};

// PatEmpHi.EmploymentStatus
class TPatientConstsSharedEmploymentStatus : public TVEXAConstListStr {
 public:
  TPatientConstsSharedEmploymentStatus();
  TVEXAConstItemStr* Employed;
  TVEXAConstItemStr* FullTimeStudent;
  TVEXAConstItemStr* PartTimeStudent;
  TVEXAConstItemStr* Retired;
  TVEXAConstItemStr* Unemployed;
};

// PatInsLi.RelationshipToInsured. The insured person themself is L, not S (spouse).
class TPatientConstsSharedRelationshipToInsured : public TVEXAConstListStr {
 public:
  TPatientConstsSharedRelationshipToInsured();
  TVEXAConstItemStr* Child;
  TVEXAConstItemStr* Other;
  TVEXAConstItemStr* Self_;
  TVEXAConstItemStr* Spouse;
};

// How the patient wants confidential matters communicated.
class TPatientConstsSharedConfedentialCommPrefs : public TVEXAConstListStr {
 public:
  TPatientConstsSharedConfedentialCommPrefs();
  TVEXAConstItemStr* NoPreference;
  TVEXAConstItemStr* PatientPortal;
  TVEXAConstItemStr* Phone;
  TVEXAConstItemStr* Mail;
};

class TPatientConstsShared {
 public:
  TPatientConstsShared();
  TPatientConstsShared(const TPatientConstsShared&) = delete;
  TPatientConstsShared& operator=(const TPatientConstsShared&) = delete;

  std::unique_ptr<TPatientConstsSharedMaritalStatus> MaritalStatus;
  std::unique_ptr<TPatientConstsSharedEmploymentStatus> EmploymentStatus;
  std::unique_ptr<TPatientConstsSharedRelationshipToInsured> RelationshipToInsured;
  std::unique_ptr<TPatientConstsSharedConfedentialCommPrefs> ConfedentialCommPrefs;
};

// InsComp.InsuranceType
class TInsuranceTypes : public TVEXAConstListStr {
 public:
  TInsuranceTypes();
  TVEXAConstItemStr* WorkersComp;
  TVEXAConstItemStr* Medicare;
  TVEXAConstItemStr* Medicaid;
  TVEXAConstItemStr* Champus;
  TVEXAConstItemStr* ChampVA;
  TVEXAConstItemStr* Commercial;
  TVEXAConstItemStr* BlueCrossBlueShield;
  TVEXAConstItemStr* FECABlackLung;
  TVEXAConstItemStr* HMO;
  TVEXAConstItemStr* Other;
};

// InsComp.InsuranceTypeCode; the text shows the code: "AP - Auto Insurance Policy".
class TInsuranceInsuranceTypeCode : public TVEXAConstListStr {
 public:
  TInsuranceInsuranceTypeCode();
};

// InsComp.InsuranceTypeCodeMSP (Medicare secondary payer); the text shows the code as well.
class TInsuranceInsuranceTypeCodeMSP : public TVEXAConstListStr {
 public:
  TInsuranceInsuranceTypeCodeMSP();
};

// Visits.ConditionRelatedTo
class TInsuranceConditionType : public TVEXAConstListStr {
 public:
  TInsuranceConditionType();
  TVEXAConstItemStr* AutoAccident;
  TVEXAConstItemStr* Employment;
  TVEXAConstItemStr* OtherAccident;
  TVEXAConstItemStr* LastMenstrualPeriod;
};

class TInsuranceConsts {
 public:
  TInsuranceConsts();
  TInsuranceConsts(const TInsuranceConsts&) = delete;
  TInsuranceConsts& operator=(const TInsuranceConsts&) = delete;

  std::unique_ptr<TInsuranceTypes> InsuranceTypes;
  std::unique_ptr<TInsuranceInsuranceTypeCode> InsuranceTypeCodes;
  std::unique_ptr<TInsuranceInsuranceTypeCodeMSP> InsuranceTypeCodesMSP;
  std::unique_ptr<TInsuranceConditionType> ConditionTypes;
};

// The groups, created on first call.
TPatientConstsShared* PatientConstsShared();
TInsuranceConsts* InsuranceConsts();
// Unit shutdown: frees both groups (they are made afresh on their next use).
void Initialization();
void Finalization();

// InsComp.SignaturesPatient / SignaturesDoctor: B, N, S, and P only for the provider variant.
// Empties both lists first; both must be given (assertion).
void FillSignatureComboBox(Classes::TStrings* Codes, Classes::TStrings* Names, bool IncludeProvider);

// ---- The patient record -------------------------------------------------------------------------

// The columns TdatPatientData.GetPatient reads; dates are 0 when the column is empty.
struct TPatientRecord {
  int32_t PatientID = 0;
  int32_t ResponsiblePatientID = 0;
  std::string ChartNumber;
  std::string FirstName;
  std::string MiddleName;
  std::string LastName;
  std::string PatientGeneration;
  std::string GoByName;
  std::string Sex;
  int32_t MailingAddressID = 0;
  int32_t MainPhoneID = 0;
  TDateTime BirthDate = 0;
  TDateTime CreatedDate = 0;
  std::string SocialSecurity;
  std::string DriversLicense;
  std::string Deceased;
  std::string MaritalStatus;
  TDateTime DeceasedDate = 0;
  int32_t DoctorID = 0;
  std::string PatientInactive;
  int32_t FeeScheduleID = 0;
  std::string EmergencyContactName;
  std::string EmergencyContactPhone;
  std::string EmergencyContactRelation;
};

// ---- Names, addresses, copays -------------------------------------------------------------------

// "Last, First Middle (GoBy)".
std::string BuildPatientName(std::string_view FirstName, std::string_view MiddleName, std::string_view LastName,
                             std::string_view GoByName);
std::string BuildPatientName(const TPatientRecord& Patient);
// "First Middle Last".
std::string BuildPatientNameFirstNameFirst(std::string_view FirstName, std::string_view MiddleName,
                                           std::string_view LastName);
std::string BuildPatientNameFirstNameFirst(const TPatientRecord& Patient);
// The non-empty parts joined by ", ".
std::string BuildSingleLineAddress(std::string_view Street, std::string_view Street2, std::string_view City,
                                   std::string_view State, std::string_view Zip);
// "20.00%" (the value as stored) or "$15.00" / "($15.00)", in the application formats.
std::string BuildPatientCopay(double Amount, bool IsPercent);
// "12 - Name".
std::string IDAndName(int32_t ID, std::string_view Name);
std::string IDAndName(int32_t ID, std::string_view FirstName, std::string_view MiddleName, std::string_view LastName,
                      std::string_view GoByName);

// ---- Lookups through the query layer ------------------------------------------------------------

// The "Application" section's UseChartNumber of the logged-in session; false without a session.
bool UseChartNumberSetting();

// The built name; "No Person Selected" for 0. A missing patient raises
// "LookupPatientName: Could not find patient!".
std::string LookupPatientName(int32_t PatientID);
// For 0: "No Patient Selected" and "N/A". Otherwise reads the patient (unless DataSet holds the
// row already: PatientID, ChartNumber and the four name columns) and gives the built name and,
// per the session's UseChartNumber setting, the chart number ("N/A" when empty) or the patient id.
// A missing patient raises "LookupPatientName: Could not find patient!".
void LookupPatientNameAndNumber(TVEXADataSet* DataSet, int32_t PatientID, std::string& Name, std::string& Number);
// The same with the setting given.
void LookupPatientNameAndNumber(TVEXADataSet* DataSet, int32_t PatientID, std::string& Name, std::string& Number,
                                bool UseChartNumber);
// "<age> <sex>" as of AsOf (0: today), from a dataset holding Sex and BirthDate or from the
// patient's row. A missing patient raises "LookupPatientName: Could not find patient!".
std::string LookupPatientAgeAndSex(int32_t PatientID, TDateTime AsOf = 0);
std::string LookupPatientAgeAndSex(TVEXADataSet& DataSet, TDateTime AsOf = 0);
// The age in long words, one space, the sex code's display text ("Unknown" for an unlisted code).
std::string AgeAndSexStr(TDateTime BirthDate, TDateTime AsOf, std::string_view Sex);

// ---- Age in words ---------------------------------------------------------------------------------
// Two years and more in years (average years of 365.25 days), else whole calendar months when at
// least one, else days. A birth date of 0 gives "". Distances ignore the order of the dates.

std::string CalcAgeStrLong(TDateTime BirthDate, TDateTime AsOf);      // "23 months old"
std::string CalcAgeStrSentence(TDateTime BirthDate, TDateTime AsOf);  // "23 month old"
std::string CalcAgeStrShort(TDateTime BirthDate, TDateTime AsOf);     // "23 mos"
std::string InternalCalcAgeStr(TDateTime BirthDate, TDateTime AsOf, bool Short, bool Sentence);

// ---- Dated history rows -----------------------------------------------------------------------------

// "((S <= 'd' AND E >= 'd') OR (S <= 'd' AND E IS NULL))" with d the date as "mm/dd/yyyy".
// A row whose start is NULL matches nothing.
std::string GenHistDateSQL(std::string_view StartColumn, std::string_view EndColumn, TDateTime ADate);

}  // namespace PatientLib
