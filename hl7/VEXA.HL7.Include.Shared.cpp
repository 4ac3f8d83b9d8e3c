/*
 * Fills the HL7 code tables and option lists and manages four lazily made singletons. Each
 * constructor adds key and display-name pairs with AddItem and keeps every returned item in its
 * named member. The accessors create their object on first call through Lazy and return the same
 * object until Finalization deletes each one and resets its pointer to null. The next accessor
 * call after that builds a new object, and SingletonCount reports how many currently exist.
 */
#include "hl7/VEXA.HL7.Include.Shared.h"

namespace VEXA::HL7::Include::Shared {

THL7EVNEventTypes::THL7EVNEventTypes() {
  // Every member holds the pointer AddItem returns, so callers reach an item directly without a
  // lookup by key.
  AdmitPatient = AddItem("A01", "Admit Patient");
  TransferPatient = AddItem("A02", "Transfer Patient");
  PatientDischarge = AddItem("A03", "Patient Discharge");
  RegisterPatient = AddItem("A04", "Register Patient");
  PreAdmitPatient = AddItem("A05", "Pre-Admit Patient");
  OutpatientToInpatient = AddItem("A06", "Outpatient to Inpatient");
  InpatientToOutpatient = AddItem("A07", "Inpatient to Outpatient");
  PatientInformationUpdate = AddItem("A08", "Patient Information Update");
  CancelRegistration = AddItem("A11", "Cancel Registration");
  CancelPreAdmit = AddItem("A38", "Cancel Pre-Admit");
  PatientMerge = AddItem("A40", "Patient Merge");
}

THL7PV1PatientClasses::THL7PV1PatientClasses() {
  Emergency = AddItem("E", "Emergency");
  Inpatient = AddItem("I", "Inpatient");
  Outpatient = AddItem("O", "Outpatient");
  Preadmit = AddItem("P", "Pre-Admit");
  RecurringPatient = AddItem("R", "Recurring Patient");
  Obstetrics = AddItem("B", "Obstetrics");
  DayHospital = AddItem("D", "Day Hospital");
  WeekHospital = AddItem("W", "Week Hospital");
  Psychiatric = AddItem("S", "Psychiatric");
  Newborn = AddItem("K", "Newborn");
}

THL7OBRPriorities::THL7OBRPriorities() {
  Stat = AddItem("S", "Stat");
  ASAP = AddItem("A", "ASAP");
  Routine = AddItem("R", "Routine");
  Preop = AddItem("P", "Preop");
  Callback = AddItem("C", "Callback");
  TimingCritical = AddItem("T", "Timing Critical");
  // This key has three characters, unlike the single-letter codes above it.
  AsNeeded = AddItem("PRN", "As Needed");
}

THL7ConstsSharedSharedOptions::THL7ConstsSharedSharedOptions() {
  SendingApplication = AddItem("SENDAPP", "Sending Application (MSH-3)");
  SendingFacility = AddItem("SENDFAC", "Sending Facility (MSH-4)");
  ReceivingApplication = AddItem("RECVAPP", "Receiving Application (MSH-5)");
  ReceivingFacility = AddItem("RECVFAC", "Receiving Facility (MSH-6)");
  TestMode = AddItem("TESTMODE", "Test Mode");
  Security = AddItem("SECURITY", "Security (MSH-8)");
}

THL7ConstsSharedADTOptions::THL7ConstsSharedADTOptions() {
  SingleMessagePerFile = AddItem("SINGLEMESSAGEPERFILE", "Only one message per file");
  IncludeEVN = AddItem("INCLUDEEVN", "Include EVN segment");
  IncludePV1 = AddItem("INCLUDEPV1", "Include PV1 segment");
  PV1PatientLocation = AddItem("PV1PATIENTLOCATION", "Patient Location (PV1-3)");
  PIDAssigningAuthority = AddItem("PIDASSIGNINGAUTH", "Assigning Authority (PID-3.4)");
}

THL7ConstsSharedORMOptions::THL7ConstsSharedORMOptions() {
  AccountNumberInPID18 = AddItem("ACCTNUMPID18", "Account number in PID 18.1");
  AccountNumberPV1 = AddItem("ACCTNUMPV1", "Account Number in PV 1.3");
  DG1UnderOBR = AddItem("DG1UNDEROBR", "DG1 records should be under OBR");
}

THL7ConstsSharedORUOptions::THL7ConstsSharedORUOptions() {
  GroupByPatient = AddItem("GROUPBYPATIENT", "Group results by patient");
  ReportStatusInObjectTitle = AddItem("REPORTSTATUSINOBJECTTITLE", "Show report status in object title");
  UseAlternateObservationText =
      AddItem("USEALTOBSERVATIONSTATUS", "Use Alternate Observation Status If Available");
  SkipDNROBX = AddItem("SKIPDNROBX", "Skip OBX records with a value of 'DNR'");
  CustomObjectTitle = AddItem("CUSTOMOBJECTTITLE", "Custom object title");
}

THL7ConstsSharedACKGenerateOptions::THL7ConstsSharedACKGenerateOptions() {
  // Only the generate side defines keys; the parse-side option list has no constructor and so no
  // items of its own.
  AckCode = AddItem("ACKCODE", "Ack Code");
  NackCode = AddItem("NACKCODE", "Nack Code");
}

namespace {

// Plain unit variables, as the lazy creators test and set them.
THL7ConstsShared* GHL7ConstsShared = nullptr;
// All four pointers start null, which is the state Lazy tests for.
THL7OBRConsts* GHL7OBRConsts = nullptr;
THL7EVNConsts* GHL7EVNConsts = nullptr;
THL7PV1Consts* GHL7PV1Consts = nullptr;

// The test and the assignment are not atomic, so every first call must come from the same thread.
template <class T>
T& Lazy(T*& Var) {
  if (Var == nullptr) Var = new T();
  return *Var;
}

template <class T>
void FreeAndNil(T*& Var) {
  // Deleting a null pointer does nothing, so freeing a singleton that was never made is harmless.
  // Resetting the pointer to null lets Lazy build it again later.
  delete Var;
  Var = nullptr;
}

}  // namespace

// Each accessor returns the same object until Finalization runs, and references taken before then
// must not be used after it.
THL7ConstsShared& HL7ConstsShared() { return Lazy(GHL7ConstsShared); }
THL7OBRConsts& HL7OBRConsts() { return Lazy(GHL7OBRConsts); }
THL7EVNConsts& HL7EVNConsts() { return Lazy(GHL7EVNConsts); }
THL7PV1Consts& HL7PV1Consts() { return Lazy(GHL7PV1Consts); }

void Finalization() {
  FreeAndNil(GHL7ConstsShared);
  FreeAndNil(GHL7PV1Consts);
  FreeAndNil(GHL7EVNConsts);
  FreeAndNil(GHL7OBRConsts);
}

int SingletonCount() {
  // Each comparison adds 0 or 1. After only HL7ConstsShared() and HL7PV1Consts() have been called
  // it returns 2, and after Finalization it returns 0.
  return (GHL7ConstsShared != nullptr) + (GHL7OBRConsts != nullptr) + (GHL7EVNConsts != nullptr) +
         (GHL7PV1Consts != nullptr);
}

}  // namespace VEXA::HL7::Include::Shared
