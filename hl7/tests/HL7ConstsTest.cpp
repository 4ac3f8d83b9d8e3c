// The shared HL7 vocabulary: record constants, code tables, format descriptors, option lists and
// the lazy singletons.

#include "hl7/VEXA.HL7.Include.Shared.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

using namespace VEXA::HL7::Include::Shared;

namespace {

using TRows = std::vector<std::pair<std::string, std::string>>;

// Flattens a code list into (ID, Name) pairs in list order, so that a whole table can be compared
// in one EXPECT_EQ.
TRows Rows(const TVEXAConstListStr& L) {
  TRows R;
  for (int I = 0; I < L.Count(); ++I) R.emplace_back(L.GetItem(I)->ID, L.GetItem(I)->Name);
  return R;
}

}  // namespace

// These are plain constant members, reached without a call, unlike the lazily made tables further
// down.
TEST(HL7Consts, RecordConstants) {
  EXPECT_EQ(HL7MSHConsts.MesssageType.ACK, "ACK");
  EXPECT_EQ(HL7MSHConsts.MesssageType.ADT, "ADT");
  EXPECT_EQ(HL7MSHConsts.MesssageType.ORU, "ORU");
  EXPECT_EQ(HL7MSHConsts.MesssageType.ORM, "ORM");
  // The VXU constant carries the trigger event and the message structure as components, not just
  // the message type.
  EXPECT_EQ(HL7MSHConsts.MesssageType.VXU, "VXU^V04^VXU_V04");
  EXPECT_EQ(HL7MSHConsts.ProcessingID.Production, "P");
  EXPECT_EQ(HL7MSHConsts.EncodingDefault, "^~\\&");
  const auto& A = HL7MSAConsts.AcknowledgementCode;
  EXPECT_EQ((std::vector<std::string_view>{A.CA, A.CE, A.CR, A.AA, A.AE, A.AR}),
            (std::vector<std::string_view>{"CA", "CE", "CR", "AA", "AE", "AR"}));
}

TEST(HL7Consts, CodeTablesInOrderWithNamedMembers) {
  // HL7EVNConsts() makes its singleton on the first call. EventTypes is dereferenced, so it must
  // not be null.
  const auto& EVN = *HL7EVNConsts().EventTypes;
  EXPECT_EQ(Rows(EVN), (TRows{{"A01", "Admit Patient"},
                              {"A02", "Transfer Patient"},
                              {"A03", "Patient Discharge"},
                              {"A04", "Register Patient"},
                              {"A05", "Pre-Admit Patient"},
                              {"A06", "Outpatient to Inpatient"},
                              {"A07", "Inpatient to Outpatient"},
                              {"A08", "Patient Information Update"},
                              {"A11", "Cancel Registration"},
                              {"A38", "Cancel Pre-Admit"},
                              {"A40", "Patient Merge"}}));
  // Named members point at rows of the same list, so their ID and Name match the table entries.
  EXPECT_EQ(EVN.PreAdmitPatient->ID, "A05");
  EXPECT_EQ(EVN.PatientMerge->Name, "Patient Merge");

  const auto& PV1 = *HL7PV1Consts().PatientClasses;
  EXPECT_EQ(Rows(PV1), (TRows{{"E", "Emergency"},
                              {"I", "Inpatient"},
                              {"O", "Outpatient"},
                              {"P", "Pre-Admit"},
                              {"R", "Recurring Patient"},
                              {"B", "Obstetrics"},
                              {"D", "Day Hospital"},
                              {"W", "Week Hospital"},
                              {"S", "Psychiatric"},
                              {"K", "Newborn"}}));
  // The member is reached by its own name; the test pins it to the "P" row.
  EXPECT_EQ(PV1.Preadmit->ID, "P");
  EXPECT_EQ(PV1.Preadmit->Name, "Pre-Admit");

  const auto& OBR = *HL7OBRConsts().Priorities;
  EXPECT_EQ(Rows(OBR), (TRows{{"S", "Stat"},
                              {"A", "ASAP"},
                              {"R", "Routine"},
                              {"P", "Preop"},
                              {"C", "Callback"},
                              {"T", "Timing Critical"},
                              {"PRN", "As Needed"}}));
  EXPECT_EQ(OBR.AsNeeded->ID, "PRN");
  // Every priority code has one character except PRN, which the loop skips by its name.
  for (const auto& [Code, Name] : Rows(OBR)) {
    SCOPED_TRACE(Code);
    if (Name != "As Needed") {
      EXPECT_EQ(Code.size(), 1u);
    }
  }
}

TEST(HL7Consts, FormatDescriptorsAndOptionLists) {
  // One shared object holds the format descriptors, the common option list and the ACK
  // parse/generate pair.
  THL7ConstsShared& C = HL7ConstsShared();
  EXPECT_EQ(C.ORM->FormatID, "HL7ORM");
  EXPECT_EQ(C.ADT->FormatID, "HL7ADT");
  EXPECT_EQ(C.ADT->Description, "HL7 ADT (Demographics)");
  EXPECT_EQ(C.ORM->Description, "HL7 ORM (Orders)");
  EXPECT_EQ(C.ORU->FormatID, "HL7ORU");
  EXPECT_EQ(C.ORU->Description, "HL7 ORU (Results)");
  EXPECT_EQ(C.VXU->FormatID, "HL7VXU");
  EXPECT_EQ(C.VXU->Description, "HL7 VXU (Immunization)");

  // Options common to all formats. Each description names the MSH field that the option fills.
  EXPECT_EQ(Rows(*C.Shared->Options), (TRows{{"SENDAPP", "Sending Application (MSH-3)"},
                                             {"SENDFAC", "Sending Facility (MSH-4)"},
                                             {"RECVAPP", "Receiving Application (MSH-5)"},
                                             {"RECVFAC", "Receiving Facility (MSH-6)"},
                                             {"TESTMODE", "Test Mode"},
                                             {"SECURITY", "Security (MSH-8)"}}));
  EXPECT_EQ(C.Shared->Options->SendingApplication->ID, "SENDAPP");
  EXPECT_EQ(Rows(*C.ADT->Options), (TRows{{"SINGLEMESSAGEPERFILE", "Only one message per file"},
                                          {"INCLUDEEVN", "Include EVN segment"},
                                          {"INCLUDEPV1", "Include PV1 segment"},
                                          {"PV1PATIENTLOCATION", "Patient Location (PV1-3)"},
                                          {"PIDASSIGNINGAUTH", "Assigning Authority (PID-3.4)"}}));
  EXPECT_EQ(Rows(*C.ORM->Options), (TRows{{"ACCTNUMPID18", "Account number in PID 18.1"},
                                          {"ACCTNUMPV1", "Account Number in PV 1.3"},
                                          {"DG1UNDEROBR", "DG1 records should be under OBR"}}));
  EXPECT_EQ(Rows(*C.ORU->Options), (TRows{{"GROUPBYPATIENT", "Group results by patient"},
                                          {"REPORTSTATUSINOBJECTTITLE", "Show report status in object title"},
                                          {"USEALTOBSERVATIONSTATUS", "Use Alternate Observation Status If Available"},
                                          {"SKIPDNROBX", "Skip OBX records with a value of 'DNR'"},
                                          {"CUSTOMOBJECTTITLE", "Custom object title"}}));
  EXPECT_EQ(C.ORU->Options->UseAlternateObservationText->ID, "USEALTOBSERVATIONSTATUS");

  const auto& Parse = *C.ACK->Parse;
  const auto& Gen = *C.ACK->Generate;
  // The incoming and outgoing descriptors have different plug-in IDs but share the file type
  // HL7ACK.
  EXPECT_EQ(Parse.PlugInID, "6E9C272D317F4E888B92326E622ADD8E");
  EXPECT_EQ(Gen.PlugInID, "D65B17CA46DF442592BEC8085CC705FB");
  EXPECT_EQ(Parse.EDIFileTypeID, "HL7ACK");
  EXPECT_EQ(Gen.EDIFileTypeID, "HL7ACK");
  EXPECT_EQ(Parse.Description, "HL7 ACK (Incoming)");
  EXPECT_EQ(Gen.Description, "HL7 ACK (Outgoing)");
  // The parse side has an options list even though it is empty. ASSERT stops the test before a
  // null list is dereferenced.
  ASSERT_NE(Parse.Options, nullptr);
  EXPECT_EQ(Parse.Options->Count(), 0);
  EXPECT_EQ(Rows(*Gen.Options), (TRows{{"ACKCODE", "Ack Code"}, {"NACKCODE", "Nack Code"}}));
}

TEST(HL7Consts, SingletonsAreMadeOnceAndFreedByFinalization) {
  // Finalization frees every lazily made singleton, so the count starts at zero whatever earlier
  // tests created.
  Finalization();
  EXPECT_EQ(SingletonCount(), 0);
  THL7ConstsShared* A = &HL7ConstsShared();
  // Repeated calls return the same object, not a new copy.
  EXPECT_EQ(A, &HL7ConstsShared());
  EXPECT_EQ(&HL7OBRConsts(), &HL7OBRConsts());
  EXPECT_EQ(&HL7EVNConsts(), &HL7EVNConsts());
  EXPECT_EQ(&HL7PV1Consts(), &HL7PV1Consts());
  // Four singletons exist now: the shared one, OBR, EVN and PV1.
  EXPECT_EQ(SingletonCount(), 4);
  Finalization();
  EXPECT_EQ(SingletonCount(), 0);
  // Made again on the next call, with the same contents.
  EXPECT_EQ(HL7ConstsShared().ORM->FormatID, "HL7ORM");
  EXPECT_EQ(SingletonCount(), 1);
  // Freed again, so later tests start with no singletons.
  Finalization();
}
