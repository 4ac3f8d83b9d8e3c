#pragma once
// The vocabulary every HL7 v2 exchange shares, whatever the version: message types, processing ID,
// the default encoding characters, acknowledgement codes, the code tables the user picks from
// (ADT event types, patient classes, order priorities) and, per exchange format, its identifier,
// description and option keys. The exporters and importers that read the options live in the
// application server and in scripts; this unit only names things.
//
// The singletons are made on first use (main thread only: no locking) and freed by Finalization,
// which the package runs when it is unloaded. Callers never free what they get.

#include "VEXAShared/uVEXAConstHelper.h"

#include <memory>
#include <string>
#include <string_view>

namespace VEXA::HL7::Include::Shared {

using uVEXAConstHelper::TVEXAConstItemStr;
using uVEXAConstHelper::TVEXAConstListStr;

// ---- Record constants -----------------------------------------------------------------------------

struct THL7MSHConstsMessageType {
  std::string_view ACK = "ACK";
  std::string_view ADT = "ADT";
  std::string_view ORU = "ORU";
  std::string_view ORM = "ORM";
  std::string_view VXU = "VXU^V04^VXU_V04";  // the whole MSH-9: type, trigger event, structure
};
struct THL7MSHConstsProcessingID {
  std::string_view Production = "P";
};
struct THL7MSHConsts {
  THL7MSHConstsMessageType MesssageType;  // spelled as the product spells it
  THL7MSHConstsProcessingID ProcessingID;
  std::string_view EncodingDefault = "^~\\&";
};
inline constexpr THL7MSHConsts HL7MSHConsts{};

// HL7 table 0008.
struct THL7MSAConstsAckCode {
  std::string_view CA = "CA";  // commit accept
  std::string_view CE = "CE";  // commit error
  std::string_view CR = "CR";  // commit reject
  std::string_view AA = "AA";  // application accept
  std::string_view AE = "AE";  // application error
  std::string_view AR = "AR";  // application reject
};
struct THL7MSAConsts {
  THL7MSAConstsAckCode AcknowledgementCode;
};
inline constexpr THL7MSAConsts HL7MSAConsts{};

// ---- Code tables (lists own their items; each item is also held in its member) --------------------

// HL7 table 0003.
class THL7EVNEventTypes : public TVEXAConstListStr {
 public:
  THL7EVNEventTypes();
  TVEXAConstItemStr* AdmitPatient;
  TVEXAConstItemStr* TransferPatient;
  TVEXAConstItemStr* PatientDischarge;
  TVEXAConstItemStr* RegisterPatient;
  TVEXAConstItemStr* PreAdmitPatient;
  TVEXAConstItemStr* OutpatientToInpatient;
  TVEXAConstItemStr* InpatientToOutpatient;
  TVEXAConstItemStr* PatientInformationUpdate;
  TVEXAConstItemStr* CancelRegistration;
  TVEXAConstItemStr* CancelPreAdmit;
  TVEXAConstItemStr* PatientMerge;
  std::string ClassName() const override { return "THL7EVNEventTypes"; }
};

// HL7 table 0004.
class THL7PV1PatientClasses : public TVEXAConstListStr {
 public:
  THL7PV1PatientClasses();
  TVEXAConstItemStr* Emergency;
  TVEXAConstItemStr* Inpatient;
  TVEXAConstItemStr* Outpatient;
  TVEXAConstItemStr* Preadmit;
  TVEXAConstItemStr* RecurringPatient;
  TVEXAConstItemStr* Obstetrics;
  TVEXAConstItemStr* DayHospital;
  TVEXAConstItemStr* WeekHospital;
  TVEXAConstItemStr* Psychiatric;
  TVEXAConstItemStr* Newborn;
  std::string ClassName() const override { return "THL7PV1PatientClasses"; }
};

// HL7 table 0027.
class THL7OBRPriorities : public TVEXAConstListStr {
 public:
  THL7OBRPriorities();
  TVEXAConstItemStr* Stat;
  TVEXAConstItemStr* ASAP;
  TVEXAConstItemStr* Routine;
  TVEXAConstItemStr* Preop;
  TVEXAConstItemStr* Callback;
  TVEXAConstItemStr* TimingCritical;
  TVEXAConstItemStr* AsNeeded;
  std::string ClassName() const override { return "THL7OBRPriorities"; }
};

struct THL7EVNConsts {
  std::unique_ptr<THL7EVNEventTypes> EventTypes = std::make_unique<THL7EVNEventTypes>();
};
struct THL7PV1Consts {
  std::unique_ptr<THL7PV1PatientClasses> PatientClasses = std::make_unique<THL7PV1PatientClasses>();
};
struct THL7OBRConsts {
  std::unique_ptr<THL7OBRPriorities> Priorities = std::make_unique<THL7OBRPriorities>();
};

// ---- Option lists (key = what the exchange settings store, name = what the settings show) ---------

class THL7ConstsSharedSharedOptions : public TVEXAConstListStr {
 public:
  THL7ConstsSharedSharedOptions();
  TVEXAConstItemStr* SendingApplication;
  TVEXAConstItemStr* SendingFacility;
  TVEXAConstItemStr* ReceivingApplication;
  TVEXAConstItemStr* ReceivingFacility;
  TVEXAConstItemStr* TestMode;
  TVEXAConstItemStr* Security;
};

class THL7ConstsSharedADTOptions : public TVEXAConstListStr {
 public:
  THL7ConstsSharedADTOptions();
  TVEXAConstItemStr* SingleMessagePerFile;
  TVEXAConstItemStr* IncludeEVN;
  TVEXAConstItemStr* IncludePV1;
  TVEXAConstItemStr* PV1PatientLocation;
  TVEXAConstItemStr* PIDAssigningAuthority;
};

class THL7ConstsSharedORMOptions : public TVEXAConstListStr {
 public:
  THL7ConstsSharedORMOptions();
  TVEXAConstItemStr* AccountNumberInPID18;
  TVEXAConstItemStr* AccountNumberPV1;
  TVEXAConstItemStr* DG1UnderOBR;
};

class THL7ConstsSharedORUOptions : public TVEXAConstListStr {
 public:
  THL7ConstsSharedORUOptions();
  TVEXAConstItemStr* GroupByPatient;
  TVEXAConstItemStr* ReportStatusInObjectTitle;
  TVEXAConstItemStr* UseAlternateObservationText;  // key "USEALTOBSERVATIONSTATUS"
  TVEXAConstItemStr* SkipDNROBX;
  TVEXAConstItemStr* CustomObjectTitle;
};

class THL7ConstsSharedACKParseOptions : public TVEXAConstListStr {};

class THL7ConstsSharedACKGenerateOptions : public TVEXAConstListStr {
 public:
  THL7ConstsSharedACKGenerateOptions();
  TVEXAConstItemStr* AckCode;
  TVEXAConstItemStr* NackCode;
};

// ---- Format descriptors ---------------------------------------------------------------------------

struct THL7ConstsSharedShared {
  std::unique_ptr<THL7ConstsSharedSharedOptions> Options = std::make_unique<THL7ConstsSharedSharedOptions>();
};
struct THL7ConstsSharedADT {
  std::string FormatID = "HL7ADT";
  std::string Description = "HL7 ADT (Demographics)";
  std::unique_ptr<THL7ConstsSharedADTOptions> Options = std::make_unique<THL7ConstsSharedADTOptions>();
};
struct THL7ConstsSharedORM {
  std::string FormatID = "HL7ORM";
  std::string Description = "HL7 ORM (Orders)";
  std::unique_ptr<THL7ConstsSharedORMOptions> Options = std::make_unique<THL7ConstsSharedORMOptions>();
};
struct THL7ConstsSharedORU {
  std::string FormatID = "HL7ORU";
  std::string Description = "HL7 ORU (Results)";
  std::unique_ptr<THL7ConstsSharedORUOptions> Options = std::make_unique<THL7ConstsSharedORUOptions>();
};
// No option list.
struct THL7ConstsSharedVXU {
  std::string FormatID = "HL7VXU";
  std::string Description = "HL7 VXU (Immunization)";
};
struct THL7ConstsSharedACKParse {
  std::string PlugInID = "6E9C272D317F4E888B92326E622ADD8E";
  std::string Description = "HL7 ACK (Incoming)";
  std::string EDIFileTypeID = "HL7ACK";
  std::unique_ptr<THL7ConstsSharedACKParseOptions> Options = std::make_unique<THL7ConstsSharedACKParseOptions>();
};
struct THL7ConstsSharedACKGenerate {
  std::string PlugInID = "D65B17CA46DF442592BEC8085CC705FB";
  std::string Description = "HL7 ACK (Outgoing)";
  std::string EDIFileTypeID = "HL7ACK";
  std::unique_ptr<THL7ConstsSharedACKGenerateOptions> Options =
      std::make_unique<THL7ConstsSharedACKGenerateOptions>();
};
struct THL7ConstsServerACK {
  std::unique_ptr<THL7ConstsSharedACKParse> Parse = std::make_unique<THL7ConstsSharedACKParse>();
  std::unique_ptr<THL7ConstsSharedACKGenerate> Generate = std::make_unique<THL7ConstsSharedACKGenerate>();
};

struct THL7ConstsShared {
  std::unique_ptr<THL7ConstsServerACK> ACK = std::make_unique<THL7ConstsServerACK>();
  std::unique_ptr<THL7ConstsSharedADT> ADT = std::make_unique<THL7ConstsSharedADT>();
  std::unique_ptr<THL7ConstsSharedORU> ORU = std::make_unique<THL7ConstsSharedORU>();
  std::unique_ptr<THL7ConstsSharedORM> ORM = std::make_unique<THL7ConstsSharedORM>();
  std::unique_ptr<THL7ConstsSharedVXU> VXU = std::make_unique<THL7ConstsSharedVXU>();
  std::unique_ptr<THL7ConstsSharedShared> Shared = std::make_unique<THL7ConstsSharedShared>();
};

// ---- Singletons -----------------------------------------------------------------------------------

THL7ConstsShared& HL7ConstsShared();
THL7OBRConsts& HL7OBRConsts();
THL7EVNConsts& HL7EVNConsts();
THL7PV1Consts& HL7PV1Consts();

// Frees the singletons made so far, in the order THL7ConstsShared, THL7PV1Consts, THL7EVNConsts,
// THL7OBRConsts; the next accessor call makes a new one.
void Finalization();
// How many of the four singletons exist.
int SingletonCount();

}  // namespace VEXA::HL7::Include::Shared
