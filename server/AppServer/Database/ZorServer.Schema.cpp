/*
 * Turns the built-in text description of the practice tables into table and column records, and
 * derives name lookups and schema SQL from them. ParseTableDescription reads lines of the form
 * "Name [Key]: Column Type, ..." and checks each one, throwing EConvertError with the line number
 * on the first problem. PracticeTables parses kPracticeTables once, on first use, and keeps the
 * result for the life of the process. FindTable, FindColumn and IsDateTimeColumn all read that
 * cached list and match names without regard to case. CreateSchemaSQL walks the same list in
 * description order and uses PhysicalType to build per-dialect CREATE TABLE and CREATE INDEX
 * statements; it does not run them.
 */
#include "server/AppServer/Database/ZorServer.Schema.h"

#include "VEXAShared/RTL/SysUtils.h"

#include <fmt/format.h>

#include <algorithm>
#include <set>

namespace ZorServer::Schema {

namespace {

// The practice tables. Name [column rows are selected by]: columns with their logical types.
// The last tables (SBTrack, AutoNum, ZorSettings) are the server's own: superbill numbers handed
// out, the autonumber counters, and server settings.
//
// Recurrences (ApptEvnt, ApptS2R): DayQualifier holds a day-of-month code (1-4 = first to fourth,
// 5 = last, 6 = every, 7 = fifth) and WeekNumber the interval in weeks, both whole numbers.
// ApptS2R.OnDay holds the seven weekday flags of a slot as bits: bit 0 = Sunday ... bit 6 = Saturday.
constexpr std::string_view kPracticeTables = R"TABLES(
Patients [PatientID]: PatientID Integer, BirthDate DateTime, ChartNumber String(10), CreatedDate DateTime, Deceased String(1), DeceasedDate DateTime, DOCTORID Integer, DriversLicense String(25), EmergencyContactName String(30), EmergencyContactPhone String(15), EmergencyContactRelation String(15), FeeScheduleID Integer, FirstName String(15), GoByName String(15), LastName String(20), MailingAddressID Integer, MainPhoneID Integer, MARITALSTATUS String(1), MiddleName String(15), PatientGeneration String(5), PatientInactive String(1), ResponsiblePatientID Integer, Sex String(1), SocialSecurity String(9), CashOnly String(1), FiledBankruptcy String(1), PATIENTLOCKED String(1), SentToCollections String(1)
PatAddr [PatientID]: PatientID Integer, AddressType String(25), City String(25), PatientAddressID Integer, State String(2), Street String(40), Street2 String(25), Zipcode String(9)
PatFone [PatientID]: PatientID Integer, PatientPhoneNumberID Integer, PhoneExtension String(8), PhoneNumber String(10), PhoneType String(25)
PatEmpHi [PatientID]: PatientID Integer, Employer String(30), EmployerID String(32), EmploymentHistoryID Integer, EmploymentStatus String(1), EndDate DateTime, Occupation String(30), StartDate DateTime
PatientRaces [PatientID]: PatientID Integer, PatientRaceID String(32), Race String(1)
PATCLASS [PATIENTCLASSID]: PATIENTCLASSID String(32), PATIENTCLASSNAME String(30)
PATREFSRC [PATIENTREFERRALSOURCEID]: PATIENTREFERRALSOURCEID String(32), PATIENTREFERRALSOURCEINACTIVE String(1), PATIENTREFERRALSOURCENAME String(200)
PATCARDS [PatientID]: PatientID Integer, PatCardBack Blob, PatCardFront Blob, PatCardID String(32), PatCardName String(50)
PATALERTSHOW [PATIENTALERTID]: PATIENTALERTID String(32), PatientID Integer, AlertText String(200), AlertInactive String(1)
EMPLOYERS [EmployerID]: City String(25), EmployerName String(50), FaxNumber String(10), PhoneExtension String(8), PhoneNumber String(10), State String(2), Street String(40), Street2 String(25), Zipcode String(9), EmployerID String(32), EmployerInactive String(1)
InsComp [InsuranceID]: InsuranceID Integer, AcceptAssignment String(1), ClaimAddressID Integer, DefaultCopay Float, EMCClaimProfileID Integer, EMCCorrectedClaims String(1), EMCPOSCodeCollectionID Integer, EMCPrimaryClaimsOnly String(1), EMCProviderNumberTypeID Integer, EMCREFERNUMBERTYPEID Integer, EMCTOSCodeCollectionID Integer, INSURANCECOMMENTS Memo, InsuranceGroupID Integer, InsuranceInactive String(1), InsuranceMailingName String(50), InsuranceName String(50), InsuranceType String(1), InsuranceTypeCode String(2), InsuranceTypeCodeMSP String(2), IsPercent String(1), LabProceduresReqReferral String(1), MainPhoneNumberID Integer, MEDIGAPNUMBER String(25), PaperClaimProfileID Integer, PaperPOSCodeCollectionID Integer, PaperProviderNumberTypeID Integer, PAPERREFERNUMBERTYPEID Integer, PaperTOSCodeCollectionID Integer, PayorClaimOfficeNumber String(4), PayorID String(5), PrintProviderNumberIn24k String(1), SignaturesDoctor String(1), SignaturesPatient String(1), UseFourDigitYears String(1)
InsAddr [InsuranceAddressID]: InsuranceAddressID Integer, AddressType String(25), City String(25), InsuranceID Integer, State String(2), Street String(40), Street2 String(25), Zipcode String(9)
InsFone [InsurancePhoneNumberID]: InsurancePhoneNumberID Integer, InsuranceID Integer, PhoneNumber String(10), PhoneType String(25)
InsGroup [InsuranceGroupID]: InsuranceGroupID Integer, InsuranceGroupName String(30)
PatIns [PatientInsuranceID]: PatientInsuranceID Integer, AcceptAssignment String(1), ClaimIDNumber String(20), Copay Float, GroupNumber String(20), InsuranceID Integer, IsPercent String(1), PatientID Integer, Deductible Float, HasComments String(1), InsuranceCardBack Blob, InsuranceCardFront Blob, PatientInsuranceComments Memo
PatInsHi [PatientID]: PatientID Integer, EndDate DateTime, PatientInsuranceHistoryID Integer, StartDate DateTime
PatInsLi [PatientInsuranceLinkID]: PatientInsuranceLinkID Integer, OrderID Integer, PatientInsuranceHistoryID Integer, PatientInsuranceID Integer, RelationshipToInsured String(1), AutomaticallyBill String(1)
PatClaim [PatientClaimID]: PatientClaimID Integer, ClaimStatus String(1), CorrectedClaim String(1), InsuranceOrderID Integer, VoidedClaim String(1)
PatAuth [PatientID]: PatientAuthorizationID Integer, PatientID Integer, AuthorizationNumber String(30), StartDate DateTime, EndDate DateTime, VisitsAuthorized Integer, VisitsUsed Integer
IReasons [InsReasonID]: INSREASONID Integer, INSREASONINACTIVE String(1), INSREASONNAME String(50), SHOWONREPORTS String(1)
Allwabl [ProcedureCodeID]: PROCEDURECODEID Integer, ALLOWABLEAMOUNT Integer, INSURANCEID Integer, LASTUPDATED DateTime
Trans [TransactionID]: TransactionID Integer, DetailID Integer, DoctorID Integer, HasComments String(1), LinkedTransactionID Integer, LocationID Integer, PatientID Integer, PostStatus String(1), TransactionAmount Float, TransactionDate DateTime, TransactionType String(1), UserID Integer
TranPaid [TransactionID]: TransactionID Integer, EmployerOwes Float, InsuranceOwes Float, PatientOwes Float
SubTrans [TransactionID]: TransactionID Integer, DetailID Integer, InsReasonID Integer, LinkedSubTransactionID Integer, SubTransactionAmount Float, SubTransactionDate DateTime, SubTransactionID Integer, TransactionType String(1)
SubTPaid [SubTransactionID]: SubTransactionID Integer, AgingDate DateTime, EmployerOwes Float, InsuranceOrderID Integer, InsuranceOwes Float, PatientOwes Float
Payments [PaymentID]: PaymentID Integer, CreditCardType String(1), InsurancePaymentType String(1), PaidBy String(1), PaidByID Integer, PaymentAmount Float, PaymentAuthorization String(15), PaymentBank String(30), PaymentCheckDate DateTime, PaymentComments Memo, PaymentDate DateTime, PaymentExpiration DateTime, PaymentNumber String(16), PaymentType String(1), UnappliedAmount Float
Adjstmnt [AdjustmentID]: AdjustmentID Integer, AdjustmentDescription String(50)
WriteOff [WriteOffID]: WriteOffID Integer, WriteOffDescription String(30), WriteOffType String(1)
MiscChrg [MiscChargeID]: MiscChargeID Integer, MiscChargeDescription String(50)
BALANCE [PatientID]: PatientID Integer, Balance Float, BalanceIns Float, BalanceType String(1), EmployerBalance Float, LastVisitDate DateTime, LASTPATIENTPAYMENTDATE DateTime
Visits [VisitID]: VisitID Integer, BILLINGDOCTORID Integer, ConditionRelatedTo String(1), ConditionRelatedToDate DateTime, ConditionRelatedToState String(2), DATELASTSEEN DateTime, DiagnosisCodeID1 Integer, DiagnosisCodeID10 Integer, DiagnosisCodeID11 Integer, DiagnosisCodeID12 Integer, DiagnosisCodeID2 Integer, DiagnosisCodeID3 Integer, DiagnosisCodeID4 Integer, DiagnosisCodeID5 Integer, DiagnosisCodeID6 Integer, DiagnosisCodeID7 Integer, DiagnosisCodeID8 Integer, DiagnosisCodeID9 Integer, FacilityID Integer, InitialTreatmentDate DateTime, LabCharges String(1), LabChargesAmount Float, OrigClaimNum String(20), Ortho String(1), OrthoDatePlaced DateTime, OrthoMonthsRemain Integer, OtherRemarks Memo, PrimaryCareProviderID Integer, PriorAuthorizationNumber String(30), ProsthesisInitial String(1), ProsthesisPriorDate DateTime, ProsthesisReason String(30), RADIOGRAPHS Integer, ReferredByID Integer, SimilarIllness DateTime, SupervisingDoctorID Integer, VisitPrivate String(1), VisitRespType String(1), VisitStartDate DateTime, VisitType String(1)
Treatmnt [VisitID]: VisitID Integer, Claim String(1), Diagnosis1 String(1), Diagnosis10 String(1), Diagnosis11 String(1), Diagnosis12 String(1), Diagnosis2 String(1), Diagnosis3 String(1), Diagnosis4 String(1), Diagnosis5 String(1), Diagnosis6 String(1), Diagnosis7 String(1), Diagnosis8 String(1), Diagnosis9 String(1), EMG String(1), EndDate DateTime, EPSDT String(1), MEAQUAL String(3), MEAREFID String(2), MEAVALUE Float, NDCNumber String(11), NDCQuantity Float, NDCQuantityQual String(2), NDCUnitPrice Float, OralCavity String(1), Price Float, ProcedureCodeID Integer, ProcedureCodeModifier1 String(2), ProcedureCodeModifier2 String(2), ProcedureCodeModifier3 String(2), ProcedureCodeModifier4 String(2), Quantity Float, StartDate DateTime, Surface String(5), Tooth String(5), TreatmentID Integer, UseDefaultPOS String(1), UseDefaultTOS String(1)
TreatmntNotes [TreatmentID]: TreatmentID Integer, TreatmentNote String(80), TreatmentNoteID String(32), TreatmentNoteQual String(3), VisitID Integer
ProcBtch []: ProcedureBatchID Integer, ProcedureBatchName String(50), ProcedureBatchInactive String(1)
ProcCode [ProcedureCodeID]: ProcedureCodeID Integer, ClaimByDefault String(1), Cost Float, DefaultPrice Float, DefaultQuantity Float, LabProcedure String(1), ProcedureCode String(10), ProcedureCodeInactive String(1), ProcedureCodeModifier1 String(2), ProcedureCodeModifier2 String(2), ProcedureCodeModifier3 String(2), ProcedureCodeModifier4 String(2), ProcedureCodeName String(50), ProcedureCodePrivate String(1), ProcTypeID String(32), REQUIRESMAMMOGRAPHYNUM String(1), REQUIRESREFERRALINFO String(1)
ProcType [ProcTypeID]: PROCTYPEID String(32), PROCTYPENAME String(50)
ProcFees [FeeScheduleID]: FeeScheduleID Integer, ProcedureCodeID Integer, ProcedureFee Float
FeeSched []: FeeScheduleID Integer, FeeScheduleInactive String(1), FeeScheduleName String(30)
DiagCode [DiagnosisCodeID]: DiagnosisCodeID Integer, CodeType String(2), DiagnosisCode String(15), DiagnosisCodeInactive String(1), DiagnosisCodeName String(255), DiagnosisCodePrivate String(1)
POSCodes []: POSCode String(2), POSCodeCollectionID Integer, POSCodeID Integer, POSCodeName String(40)
POSColl []: POSCodeCollectionID Integer, POSCodeCollectionInactive String(1), POSCodeCollectionName String(50)
TOSCodes []: TOSCode String(2), TOSCodeCollectionID Integer, TOSCodeID Integer, TOSCodeName String(40)
TOSColl []: TOSCodeCollectionID Integer, TOSCodeCollectionInactive String(1), TOSCodeCollectionName String(50)
Units [UnitID]: UNITID String(32), PARSESCRIPT Memo, UNITINACTIVE String(1), UNITNAME String(50)
UnitConv []: CONVFORMULA String(200), UNITID1 String(32), UNITID2 String(32)
DropDown []: DROPDOWNID String(32), DROPDOWNTYPEID String(32), DROPDOWNVALUE String(200), USERID Integer
Appt [AppointmentID]: AppointmentID Integer, AppointmentComments Memo, AppointmentDate DateTime, AppointmentStatus String(1), AppointmentTypeID Integer, BeenReminded String(1), CREATEDDATE DateTime, EndTime DateTime, HasComments String(1), InWorkspace String(1), NewPatientBirthDate DateTime, NewPatientFirstName String(15), NewPatientLastName String(20), NewPatientMiddleName String(15), NewPatientPhoneNumber String(10), NewPatientSex String(1), NewPatientSocialSecurity String(9), PatientID Integer, ReasonForAppointment String(50), ReferringDoctorID Integer, ResourceID Integer, StartTime DateTime, UserID Integer, WalkIn String(1), EncounterID String(32), NeedSooner String(1), LocationID Integer, RemoveUserID Integer, RemoveReason String(50), RemoveDate DateTime, RemoveTime DateTime, AppointmentInactive String(1)
ApptType [AppointmentTypeID]: AppointmentTypeID Integer, AppointmentTypeInactive String(1), AppointmentTypeName String(20), BackgroundColor Integer, TextColor Integer
ApptRsrc [ResourceID]: ResourceID Integer, FRIEND DateTime, FRISTART DateTime, MONEND DateTime, MONSTART DateTime, OrderID Integer, ResourceDetailID Integer, ResourceInactive String(1), ResourceName String(75), ResourceType String(1), SATEND DateTime, SATSTART DateTime, SUNEND DateTime, SUNSTART DateTime, THUEND DateTime, THUSTART DateTime, TUEEND DateTime, TUESTART DateTime, WEDEND DateTime, WEDSTART DateTime
ApptEvnt [AppointmentEventID]: AppointmentEventID Integer, AppointmentEventName String(30), ApptEventComments Memo, BackgroundColor Integer, DayNumber Integer, DayQualifier Integer, EndDate DateTime, EndTime DateTime, EntireDayEvent String(1), EventOnFriday String(1), EventOnMonday String(1), EventOnSaturday String(1), EventOnSunday String(1), EventOnThursday String(1), EventOnTuesday String(1), EventOnWednesday String(1), EventType String(1), HasComments String(1), MonthNumber Integer, ResourceID Integer, StartDate DateTime, StartTime DateTime, TextColor Integer, WeekNumber Integer
ApptSlot []: AppointmentSlotID Integer, AppointmentSlotName String(30), BackgroundColor Integer, TextColor Integer
ApptS2R []: SlotToResourceID Integer, AppointmentSlotID Integer, ResourceID Integer, DayQualifier Integer, EndTime DateTime, EventType String(1), MonthNumber Integer, OnDay Integer, StartDate DateTime, StartTime DateTime, WeekNumber Integer, EndDate DateTime, DayNumber Integer
ExamRoom [ExamRoomID]: EXAMROOMID Integer, APPOINTMENTID Integer, EXAMROOMNAME String(10)
Doctors [DoctorID]: DoctorID Integer, BillingDoctorID Integer, CLIANumber String(15), DEANumber String(15), DefaultDoctor String(1), DoctorField String(30), DoctorInactive String(1), DoctorSignature Blob, FirstName String(15), IsSocialSecurity String(1), LastName String(20), MiddleName String(15), NameAlias String(15), NamePrefix String(10), NameSuffix String(10), NPIGroupNumber String(10), NPINumber String(10), PINNumber String(15), Sex String(1), SpecialtyLicenseNumber String(15), StateLicenseNumber String(15), SuperbillID Integer, SupervisingDoctorID Integer, TaxNumber String(15), TaxonomyCode String(15), TaxonomyCodeGroup String(15)
ProvNum []: ProviderNumberID Integer, DoctorID Integer, InsuranceID Integer, ProviderNumberTypeID Integer, ProviderNumber String(30)
ReferDoc [ReferDoctorID]: ReferDoctorID Integer, FirstName String(15), LastName String(20), MiddleName String(15), NameAlias String(15), NamePrefix String(10), NameSuffix String(10), NPINumber String(10), ReferDoctorInactive String(1), ReferField String(35), ReferLocationID Integer
ReferLoc [ReferLocationID]: ReferLocationID Integer, City String(25), FaxNumber String(10), OFFICEDIRECTIONS Memo, OFFICEMAP Blob, PhoneNumber String(10), ReferLocationInactive String(1), ReferLocationName String(50), State String(2), Street String(40), Street2 String(25), Zipcode String(9)
Facility [FacilityID]: FacilityID Integer, City String(25), FacilityInactive String(1), FacilityInsuranceID String(15), FACILITYINSURANCEIDQUAL String(2), FacilityName String(50), FaxNumber String(10), NPINUMBER String(10), PhoneNumber String(10), State String(2), Street String(40), Street2 String(25), Zipcode String(9)
Location [LocationID]: LOCATIONID Integer, CITY String(25), FAXNUMBER String(10), LOCATIONINACTIVE String(1), LOCATIONNAME String(50), PHONENUMBER String(10), STATE String(2), STREET String(40), STREET2 String(25), ZIPCODE String(9)
Office []: OfficeName String(50), Street String(40), Street2 String(25), City String(25), State String(2), Zipcode String(9), PhoneNumber String(10), FaxNumber String(10), TaxNumber String(15)
Pharmacy [PharmacyID]: PharmacyID String(32), PharmacyName String(50)
ChEncntr [EncounterID]: ENCOUNTERID String(32), CONDITIONRELATEDTO String(1), CONDITIONRELATEDTODATE DateTime, CONDITIONRELATEDTOSTATE String(2), DOCTORID Integer, ENCOUNTERDATE DateTime, ENCOUNTERNAME String(50), ENCOUNTERTIME DateTime, FACILITYID Integer, LOCATIONID Integer, PATIENTID Integer, PENDINGDICTATION String(1), PREVENCOUNTERID String(32), REFERDOCTORID Integer, SIGNEDDATE DateTime, SIGNEDTIME DateTime, SIGNEDUSERID Integer, SUPERVISINGDOCTORID Integer, TEMPLATEID String(32), TEMPLATETYPE String(1)
ChProb []: DIAGNOSISCODEID Integer, ENCOUNTERID String(32), ONSETDATE DateTime, ORDERID Integer, PARENTID String(32), PATIENTID Integer, PROBLEMCONDITION String(1), PROBLEMCOURSE String(1), ProblemID String(32), PROBLEMINACTIVE String(1), PROBLEMSEVERITY String(1), REMOVEDATE DateTime, REMOVEREASON String(1), UPDATEDATE DateTime, USERID Integer
ChMed [MedicationID]: MEDICATIONID String(32), ALLOWSUBSTITUTES String(1), CANEPRESCRIBE String(1), DOSAGEFORM String(50), DRUGFORMID String(32), DRUGID String(32), DRUGINSTRUCTIONSID String(32), ENCOUNTERID String(32), ENDDATE DateTime, INSTRUCTIONS String(200), MEDICATIONNAME String(150), PARENTID String(32), PATIENTID Integer, QUANTITY Float, QUANTITYUNITS String(15), REFILLDATE DateTime, REFILLS Integer, REMOVEDATE DateTime, REMOVEREASON String(50), SAMPLESGIVEN String(1), SAMPLESGIVENNUM Integer, STARTDATE DateTime, USERID Integer
ChOrder []: BILLINGSTATUS String(1), EncOrderID String(32), ENCOUNTERID String(32), INHOUSE String(1), MODIFIER1 String(2), MODIFIER2 String(2), MODIFIER3 String(2), MODIFIER4 String(2), ORDERID Integer, PATIENTID Integer, PROCEDURECODE String(15), PROCEDURECODEID Integer, PROCEDURECODENAME String(50), QUANTITY Integer, STAT String(1), USERID Integer
ChOrd2Pr [EncOrderID]: ENCORDERID String(32), Count Integer, ENCOUNTERID String(32), PROBLEMID String(32)
ChOrdFol [FollowUpID]: FOLLOWUPID String(32), APPOINTMENTID String(32), DOCTORID Integer, ENCOUNTERID String(32), FOLLOWUPREASON String(50), FOLLOWUPSTATUS String(1), FOLLOWUPTYPE String(1), FOLLOWUPUNITS Integer, FOLLOWUPUNITS2 Integer, FOLLOWUPUNITTYPE String(10), PATIENTID Integer, RESOLVEUSERID Integer, USERID Integer
ChOrdRef [ReferralID]: REFERRALID String(32), ACTUALREFERID Integer, APPOINTMENTDATE DateTime, APPOINTMENTNOTES Memo, APPOINTMENTSTATUS String(1), APPOINTMENTTIME DateTime, APPOINTMENTUSERID Integer, DOCTORID Integer, DOCTORNOTES Memo, ENCOUNTERID String(32), PATIENTID Integer, REASONFORDIFFERENCE String(100), REFERDESCRIPTION String(50), REFERID Integer, REFERPRIORITY String(1), REFERREASON String(50), REFERTIMEFRAME String(1), REFERTYPE String(1), USERID Integer
Suprbill [SuperbillID]: SuperbillID Integer, CompactFooter String(1), HeaderSize Integer, ItemSize Integer, ItemSpacing Integer, LineThickness Integer, ShowDiagnosisExplain String(1), ShowExcuse String(1), ShowInsuranceDetails String(1), ShowRecall String(1), ShowReferral String(1), ShowSignature String(1), SuperbillInactive String(1), SuperbillName String(50), SuperbillTitle String(30)
SBGroups []: ColumnBreak String(1), OrderID Integer, PageBreak String(1), SuperbillGroupID Integer, SuperbillGroupName String(30), SuperbillID Integer
SBItems []: OrderID Integer, SuperbillGroupID Integer, SuperbillItemCode String(10), SuperbillItemID Integer, SuperbillItemName String(30)
ClmProfl [ClaimProfileID]: CLAIMPROFILEID Integer, AUDITTRAILCOMPRESSION String(1), AUDITTRAILFORMAT String(32), AUDITTRAILPARAMS Memo, CLAIMCOMPRESSION String(1), CLAIMFORMAT String(1), CLAIMPARAMS Memo, CLAIMPROFILECAPABILITIES Memo, CLAIMPROFILEINACTIVE String(1), CLAIMPROFILEINTERFACE String(32), CLAIMPROFILENAME String(50), CLAIMPROFILETEST String(1), CLAIMPROFILETRANSMIT String(32), COMMPARAMS Memo, COMMSCRIPT Memo, COMMTOKENVALS Memo, COMMTYPE String(32), DAYSUBMISSIONNUMBER Integer, DAYSUBMISSIONSEED Integer, ELIGIBILITYPARAMS Memo, FORMATTYPE String(1), INSURANCEPAYORID String(32), NUMBEROFTESTCLAIMS String(1), PAPERBASED String(1), PROVIDERNUMBERTYPEID Integer, REMITCOMPRESSION String(1), REMITFORMAT String(32), REMITPARAMS Memo, RETRIEVEAUDITTRAILS String(1), RETRIEVEREMITS String(1), SUBMISSIONDAYDATE DateTime
EDIProfileDetails [EDIProfileID]: EDIPROFILEID String(32), EDIPROFILEDETAILID String(32), FORMATID String(32), FORMATOPTIONS Memo
Obj [ObjectID]: ObjectID String(32), DetailID Integer, ObjectDate DateTime, ObjectFolderID String(32), ObjectName String(100), ObjectStatus String(1), ObjManID String(32)
ObjFld []: OBJECTFOLDERID String(32), OBJECTFOLDERINACTIVE String(1), OBJECTFOLDERNAME String(20), PARENTID String(32), ObjectFolderType String(1)
ObjTk []: ObjectTrackID String(32), ObjManID String(32), ActionTaken String(50), ObjectTrackDate DateTime, UserID Integer
ObjMan [ObjManID]: ObjManID String(32), ObjectType Integer, ObjectComp String(1), ObjectDataFileName String(100), ObjectData Blob, ObjectDate DateTime
MailMerg [MailMergeID]: MAILMERGEID String(32), MAILMERGEINACTIVE String(1), MAILMERGENAME String(100), MAILMERGEOPTIONS Memo, MAILMERGETYPE Integer, OBJMANID String(32)
MAILMUSR [MailMergeID]: MailMergeID String(32), OrderID Integer, UNIQUEITEMID Integer, UserVariableChoices Memo, USERVARIABLEDEFAULT String(100), UserVariableID String(32), UserVariableName String(50), UserVariableType String(1)
Users [UserID]: UserID Integer, DetailID Integer, EmailSetID Integer, FirstName String(15), GroupID Integer, LastName String(20), MiddleName String(15), NameSuffix String(10), UserInactive String(1), UserName String(20), UserPassword Blob, UserType String(1)
Groups []: GroupID Integer, GroupName String(25)
Roles []: ROLEID Integer, ROLENAME String(30)
USER2ROLE [UserID]: USERID Integer, ROLEID Integer
Prmssion [LOOKUPID]: CONFIGNAME String(100), CONFIGVALUE Memo, LOOKUPID Integer
EmailSet []: EMAILADDRESS String(50), EMAILSETID Integer, POPHOST String(100), POPPASSWORD String(30), POPPORT Integer, POPUSERNAME String(30), SMTPHOST String(50), SMTPPASSWORD String(30), SMTPPORT Integer, SMTPREQUIRESAUTH String(1), SMTPUSERNAME String(30)
DBCONFIG []: DBCONFIGNAME String(100), DBCONFIGVALUE Memo
Tasks [TaskID]: TASKID String(32), DETAILID String(32), DOCTORID Integer, FROMUSERID Integer, LOCATIONID Integer, ORDERID Integer, PATIENTID Integer, TASKDATE DateTime, TASKDUEDATE DateTime, TASKPRIORITY String(1), TASKSTATUS String(1), TASKTYPE String(3), USERID Integer
TmpSrch [TempSearchID]: TEMPSEARCHID String(32), TEMPSEARCHDATAID String(32), TEMPSEARCHDATAID2 String(32), TEMPSEARCHRESULTID Integer
DatMinMN [DataMiningID]: DataMiningID String(32), DataMiningXML Memo, RunDate DateTime, RunTime DateTime, UserID Integer
CustFldT [CustomFieldDefTypeID]: CustomFieldDefID String(32), CustomFieldDefTypeID String(32), CustomFieldDefDataType String(1), CustomFieldDefName String(50)
CustFldV [CustomFieldDefID]: CustomFieldValueID String(32), CustomFieldDefID String(32), ParentID Integer, CustomFieldValue Memo
ProcPOS [ProcedureCodeID]: ProcedureCodeID Integer, POSCodeID Integer
ProcTOS [ProcedureCodeID]: ProcedureCodeID Integer, TOSCodeID Integer
TreatPOS [TreatmentID]: TreatmentID Integer, POSCodeID Integer
TreatTOS [TreatmentID]: TreatmentID Integer, TOSCodeID Integer
ProvNumT [ProviderNumberTypeID]: ProviderNumberTypeID Integer, ProviderNumberTypeName String(30), ProviderNumberTypeInactive String(1)
RefrNum [ReferDoctorID]: ReferNumberID Integer, ReferDoctorID Integer, ReferNumberTypeID Integer, ReferNumber String(30)
RefrNumT [ReferNumberTypeID]: ReferNumberTypeID Integer, ReferNumberTypeName String(30), ReferNumberTypeInactive String(1)
PayDTail [LinkedWriteOffID]: PaymentDetailID Integer, PaymentID Integer, TransactionID Integer, LinkedWriteOffID Integer, PaymentDetailAmount Float
GrpCnfig [LOOKUPID]: CONFIGNAME String(100), CONFIGVALUE Memo, LOOKUPID Integer
DatMinRS [DataMiningID]: DataMiningResultID String(32), DataMiningID String(32), PatientID Integer
DATAMININGCOLUMNS [DataMiningID]: DataMiningColumnID String(32), DataMiningID String(32), ColumnName String(50), OrderID Integer
DATAMININGVALUES [DataMiningColumnID]: DataMiningValueID String(32), DataMiningColumnID String(32), DataMiningResultID String(32), ColumnValue Memo
INSPAYORIDSLINK [InsuranceID]: InsPayorIDsLinkID String(32), InsuranceID Integer, ClaimProfileID Integer, PayorID String(15)
ChOrdEdu [EncounterID]: EducationID String(32), EncounterID String(32), PatientID Integer, EducationName String(100)
ChPatEdu [PatientID]: PatientEducationID String(32), PatientID Integer, EducationID String(32), EducationDate DateTime
CHALRG [PatientID]: AllergyID String(32), PatientID Integer, AllergyCategoryID String(32), AllergyName String(100), Reaction String(100), AllergyInactive String(1)
CHALRCATEGORY [AllergyCategoryID]: AllergyCategoryID String(32), AllergyCategoryName String(50)
CHDRUGS [DrugID]: DrugID String(32), DrugName String(150), DrugInactive String(1)
ActLog [UserID]: LogDate DateTime, UserID Integer, UserName String(20), LogAction String(50), LogDetails Memo, PatientID Integer
SBTrack [SuperbillNumber]: SuperbillNumber Integer, PatientID Integer, TrackDate DateTime, UserID Integer
AutoNum [AutoNumName]: AutoNumName String(100), LastID Integer
ZorSettings [SettingName]: SettingName String(100), SettingValue Memo
ZorLoginFailures [LoginKey]: LoginKey String(100), Failures Integer, LastFailure Float, LockedOut String(1)
ZorSessions [TokenHash]: TokenHash String(64), UserID Integer, UserName String(20), LocationID Integer, LastUsed Float
)TABLES";

// Folds only ASCII a-z to upper case and leaves every other byte as it is, so "PatientID" becomes
// "PATIENTID" while non-ASCII letters are not folded. All case-insensitive name matching in this
// file compares the results of this function.
std::string Upper(std::string_view S) {
  std::string U(S);
  for (char& C : U)
    if (C >= 'a' && C <= 'z') C = static_cast<char>(C - 32);
  return U;
}

// Strips spaces, tabs and carriage returns from both ends, so CRLF line endings in a description
// are tolerated. Newlines are not stripped because the parser splits on '\n' before trimming. The
// returned view points into the caller's storage, so it is valid only as long as that storage is.
std::string_view Trim(std::string_view S) {
  while (!S.empty() && (S.front() == ' ' || S.front() == '\t' || S.front() == '\r')) S.remove_prefix(1);
  while (!S.empty() && (S.back() == ' ' || S.back() == '\t' || S.back() == '\r')) S.remove_suffix(1);
  return S;
}

}  // namespace

// Linear, case-insensitive scan that returns the first matching column or nullptr. Because the
// parser rejects duplicate names, at most one column can match. This lets a key such as
// "[ProcedureCodeID]" in Allwabl find the column written PROCEDURECODEID. The returned pointer
// refers into Columns and becomes invalid if that vector later reallocates.
const TColumnDef* TTableDef::FindColumn(std::string_view ColumnName) const {
  // The wanted name is upper-cased once, but each column name is upper-cased again on every pass
  // of the loop.
  std::string U = Upper(ColumnName);
  for (const auto& C : Columns)
    if (Upper(C.Name) == U) return &C;
  return nullptr;
}

// Each non-blank line yields one table with at least one column. If the table names a key, that
// key must be one of its own columns. Any violation throws EConvertError naming the line, and no
// partial result is returned. An empty text yields an empty vector.
std::vector<TTableDef> ParseTableDescription(std::string_view Text) {
  std::vector<TTableDef> Tables;
  int LineNo = 0;
  while (!Text.empty()) {
    // On the last line without a trailing newline, Eol is npos and substr(0, npos) takes the rest
    // of the text. The next line then empties Text, which ends the loop.
    auto Eol = Text.find('\n');
    std::string_view Line = Trim(Text.substr(0, Eol));
    Text = Eol == std::string_view::npos ? std::string_view() : Text.substr(Eol + 1);
    // Incremented before the blank-line check so that skipped lines still advance the count.
    ++LineNo;
    if (Line.empty()) continue;
    // Bad always throws, so once it is called, nothing after it on that path runs. Later steps may
    // therefore assume that every earlier check passed.
    auto Bad = [&](const char* Why) {
      throw SysUtils::EConvertError(fmt::format("Table description line {}: {}", LineNo, Why));
    };
    // Uses the first '[', ']' and ':' on the line. The colon must follow ']' immediately, so "Name
    // [Key] : ..." is rejected. For "ProcBtch []: ..." the positions are 9, 10 and 11, which
    // passes.
    auto Open = Line.find('['), Close = Line.find(']'), Colon = Line.find(':');
    if (Open == std::string_view::npos || Close < Open || Colon != Close + 1) Bad("expected \"Name [Key]: columns\"");
    // A fresh record for each line, so nothing from the previous table carries over.
    TTableDef T;
    // The table name is the trimmed text before '['. It is not checked for emptiness or
    // characters, and it is later pasted unquoted into SQL.
    T.Name = std::string(Trim(Line.substr(0, Open)));
    // An empty key, as in "[]", is allowed. It means the table gets no index from CreateSchemaSQL.
    T.SelectedBy = std::string(Trim(Line.substr(Open + 1, Close - Open - 1)));
    // Everything after the colon is the column list. If nothing follows the colon, the list is
    // empty and the check after the loop rejects the line.
    std::string_view Cols = Line.substr(Colon + 1);
    // Items are split on commas. A single trailing comma ends the loop quietly, but ", ," gives an
    // empty item that fails as "column without a type".
    while (!Cols.empty()) {
      auto Comma = Cols.find(',');
      std::string_view Item = Trim(Cols.substr(0, Comma));
      Cols = Comma == std::string_view::npos ? std::string_view() : Cols.substr(Comma + 1);
      // The column name runs up to the first space, so names cannot contain spaces. The type is
      // the trimmed rest, so "String (10)" lands in "unknown type".
      auto Sp = Item.find(' ');
      if (Sp == std::string_view::npos) Bad("column without a type");
      // A new column record is built for each item and is added to the table only after all its
      // checks pass.
      TColumnDef C;
      C.Name = std::string(Item.substr(0, Sp));
      // Type words are matched exactly and with case, unlike column and table names. A bare
      // "String" gets size 20.
      std::string_view Type = Trim(Item.substr(Sp + 1));
      // The chain below maps each accepted type word to a column type. A sized string takes the
      // branch that reads the digits between "String(" and ")".
      if (Type == "Integer") C.Type = TColumnType::ctInteger;
      else if (Type == "Float") C.Type = TColumnType::ctFloat;
      else if (Type == "DateTime") C.Type = TColumnType::ctDateTime;
      else if (Type == "Memo") C.Type = TColumnType::ctMemo;
      else if (Type == "Blob") C.Type = TColumnType::ctBlob;
      else if (Type == "String") C.Type = TColumnType::ctString, C.Size = 20;
      else if (Type.substr(0, 7) == "String(" && Type.back() == ')') {
        // Only the "String(N)" form reaches here: it starts with "String(" and ends with ')'.
        C.Type = TColumnType::ctString;
        C.Size = 0;
        // Reads the digits between the parentheses. For "String(32)" the type is 10 characters
        // long, substr(7, 2) is "32", and Size goes 3, then 32.
        for (char Ch : Type.substr(7, Type.size() - 8)) {
          // Any non-digit is rejected, including signs, spaces and a second closing parenthesis.
          if (Ch < '0' || Ch > '9') Bad("bad string size");
          C.Size = C.Size * 10 + (Ch - '0');
          // Checked after every digit, so a long run of digits stops the parse before the value
          // can grow past one step beyond 100000.
          if (C.Size > 100000) Bad("bad string size");
        }
        // Rejects "String()", which reads no digits, as well as an explicit zero such as
        // "String(0)".
        if (C.Size == 0) Bad("bad string size");
      } else {
        Bad("unknown type");
      }
      // Checked before the push, against columns already added and without regard to case. This
      // means "PatientID" and "PATIENTID" cannot both appear in one table, which keeps FindColumn
      // unambiguous.
      if (T.FindColumn(C.Name)) Bad("column listed twice");
      T.Columns.push_back(std::move(C));
    }
    // Catches lines whose column list is empty after the colon.
    if (T.Columns.empty()) Bad("table without columns");
    // Matched without regard to case, so IReasons [InsReasonID] is accepted against the column
    // INSREASONID.
    if (!T.SelectedBy.empty() && !T.FindColumn(T.SelectedBy)) Bad("key column is not a column of the table");
    Tables.push_back(std::move(T));
  }
  return Tables;
}

// The function-local static is initialised once, and C++ makes that initialisation thread-safe. If
// parsing throws, the exception reaches this caller and the next call tries again.
const std::vector<TTableDef>& PracticeTables() {
  // A mistake in kPracticeTables surfaces here at runtime, as EConvertError from the first call.
  // That first call may come through FindTable, CreateSchemaSQL or IsDateTimeColumn.
  static const std::vector<TTableDef> Tables = ParseTableDescription(kPracticeTables);
  return Tables;
}

// Linear, case-insensitive scan, so "patients" finds Patients; nullptr means no such table. The
// returned pointer refers into the static vector and stays valid for the life of the program.
const TTableDef* FindTable(std::string_view TableName) {
  std::string U = Upper(TableName);
  for (const auto& T : PracticeTables())
    if (Upper(T.Name) == U) return &T;
  return nullptr;
}

// Maps a logical column type to the SQL type used in CREATE TABLE. Only DateTime and Blob differ
// between SQLite and the other dialect. Integer, Float and Memo get the same words for both, and
// String uses its stored size.
std::string PhysicalType(const TColumnDef& C, TSchemaDialect Dialect) {
  bool Lite = Dialect == TSchemaDialect::sdSQLite;
  switch (C.Type) {
    case TColumnType::ctInteger: return "INTEGER";
    case TColumnType::ctFloat: return "DOUBLE PRECISION";
    // SQLite picks a column's affinity from substrings of the declared type. "DATETIME TEXT"
    // contains no "INT" but does contain "TEXT", so date columns get TEXT affinity.
    case TColumnType::ctDateTime: return Lite ? "DATETIME TEXT" : "TIMESTAMP";
    // String(10) becomes VARCHAR(10). SQLite gives VARCHAR TEXT affinity and does not enforce the
    // length.
    case TColumnType::ctString: return fmt::format("VARCHAR({})", C.Size);
    case TColumnType::ctMemo: return "TEXT";
    case TColumnType::ctBlob: return Lite ? "BLOB" : "BYTEA";
  }
  // Reached only if C.Type holds a value the switch does not list.
  return "TEXT";
}

// The server's own tables are keyed so that concurrent writers cannot duplicate a row.
static bool IsKeyed(std::string_view Table) {
  // The first column of each of these five tables is also its key: AutoNumName, SettingName,
  // SuperbillNumber, LoginKey and TokenHash. That first column is the one CreateSchemaSQL makes
  // the PRIMARY KEY. Matching is case-insensitive.
  const std::string U = Upper(Table);
  return U == "AUTONUM" || U == "ZORSETTINGS" || U == "SBTRACK" || U == "ZORLOGINFAILURES" || U == "ZORSESSIONS";
}

// Returns one CREATE TABLE per described table, in description order. Each is followed by a CREATE
// INDEX when the table names a key and is not one of the server's keyed tables. The caller runs
// the statements in the order given, so each index comes after its table.
std::vector<std::string> CreateSchemaSQL(TSchemaDialect Dialect) {
  std::vector<std::string> Out;
  for (const auto& T : PracticeTables()) {
    // Names go in unquoted, so the database resolves them by its own rules for unquoted
    // identifiers.
    std::string S = "CREATE TABLE " + T.Name + " (";
    for (std::size_t I = 0; I < T.Columns.size(); ++I) {
      // Adds the separator before every column except the first.
      if (I) S += ", ";
      // For example, Patients' ChartNumber becomes "ChartNumber VARCHAR(10)".
      S += T.Columns[I].Name + " " + PhysicalType(T.Columns[I], Dialect);
      // The server's own tables are keyed so that concurrent writers cannot duplicate a row.
      if (I == 0 && IsKeyed(T.Name)) S += " PRIMARY KEY";
    }
    // Computed once per table for the index decision below.
    bool Keyed = IsKeyed(T.Name);
    // Closes the column list. The statement carries no IF NOT EXISTS.
    S += ")";
    Out.push_back(std::move(S));
    // Keyed tables are skipped because their key is already the first column with PRIMARY KEY,
    // which is indexed. Tables with "[]" get no index. For Allwabl [ProcedureCodeID] this emits
    // "CREATE INDEX IX_Allwabl_ProcedureCodeID ON Allwabl (ProcedureCodeID)", which relies on
    // unquoted identifiers matching the column PROCEDURECODEID regardless of case.
    if (!T.SelectedBy.empty() && !Keyed)
      Out.push_back(fmt::format("CREATE INDEX IX_{}_{} ON {} ({})", T.Name, T.SelectedBy, T.Name, T.SelectedBy));
  }
  return Out;
}

// Answers by column name alone, across every table. A name that is DateTime in any table counts,
// whichever table the caller means. Unknown names return false. So "appointmentdate" gives true
// and "PatientID" gives false.
bool IsDateTimeColumn(std::string_view ColumnName) {
  // The lambda runs once, on the first call, and builds an upper-cased set of every DateTime
  // column name. Because it calls PracticeTables, a parse error in the description surfaces here
  // too.
  static const std::set<std::string> Names = [] {
    std::set<std::string> S;
    for (const auto& T : PracticeTables())
      for (const auto& C : T.Columns)
        if (C.Type == TColumnType::ctDateTime) S.insert(Upper(C.Name));
    return S;
  }();
  // A std::set holds each name once, so count is 0 or 1. The wanted name is upper-cased to match
  // how the set was built.
  return Names.count(Upper(ColumnName)) != 0;
}

}  // namespace ZorServer::Schema
