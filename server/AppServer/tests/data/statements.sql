# The library's statements against the practice tables, run on every backend through the server's
# LegacyExecSQL (statement) and GetLegacyData (query). Every backend must give the rows below.
#
# Blocks are separated by blank lines:
#   statement ok                      a batch of one statement that must succeed
#   statement error                   ... that must fail
#   query [rowsort]                   rows follow "----", one per line, values joined by " | "
#   columns A,B                       (optional) compare only these result columns, in this order
#   param NAME TYPE VALUE             TYPE: int, float, text, date (yyyy-mm-dd [hh:nn:ss]), null
# Values print as: NULL, integers, floats in shortest form, dates as "yyyy-mm-dd hh:nn:ss",
# text as is ("(empty)" for an empty text).

# ---- a small practice ---------------------------------------------------------------------------

statement ok
INSERT INTO Patients (PatientID, ResponsiblePatientID, ChartNumber, FirstName, MiddleName, LastName, GoByName, Sex, BirthDate, MailingAddressID, MainPhoneID, MARITALSTATUS, DOCTORID, PatientInactive, FeeScheduleID) VALUES (1, 0, '00101', 'John', 'Q', 'Smith', '', 'M', '05/15/1970', 1, 1, 'M', 1, 'F', 1)

statement ok
INSERT INTO Patients (PatientID, ResponsiblePatientID, ChartNumber, FirstName, LastName, Sex, BirthDate, MARITALSTATUS, DOCTORID, PatientInactive) VALUES (2, 1, '00102', 'Jane', 'Smith', 'F', '08/20/1972', 'M', 1, 'F')

statement ok
INSERT INTO Patients (PatientID, ResponsiblePatientID, ChartNumber, FirstName, LastName, Sex, BirthDate, MARITALSTATUS, DOCTORID, PatientInactive) VALUES (3, 1, '00103', 'Tim', 'Smith', 'M', '1/5/2010', 'S', 2, 'F')

statement ok
INSERT INTO Patients (PatientID, ResponsiblePatientID, ChartNumber, FirstName, LastName, Sex, BirthDate, MARITALSTATUS, DOCTORID, PatientInactive) VALUES (4, 0, '00201', 'Ann', 'Jones', 'F', :BirthDate, 'W', 2, 'F')
param BirthDate date 1950-03-01

statement ok
INSERT INTO Trans (TransactionID, TransactionType, TransactionDate, TransactionAmount, PatientID, DoctorID, LocationID, DetailID, LinkedTransactionID, PostStatus, HasComments, UserID) VALUES (10, 'V', '06/03/2024', 150, 1, 1, 1, 100, 0, 'P', 'F', 1)

statement ok
INSERT INTO Trans (TransactionID, TransactionType, TransactionDate, TransactionAmount, PatientID, DoctorID, LocationID, DetailID, LinkedTransactionID, PostStatus, HasComments, UserID) VALUES (11, 'P', '06/03/2024', -20, 1, 1, 1, 500, 10, 'P', 'F', 1)

statement ok
INSERT INTO Trans (TransactionID, TransactionType, TransactionDate, TransactionAmount, PatientID, DoctorID, LocationID, DetailID, LinkedTransactionID, PostStatus, HasComments, UserID) VALUES (12, 'B', :D, 30, 2, 2, 1, 0, 0, 'P', 'F', 1)
param D text 06/10/2024

statement ok
INSERT INTO Trans (TransactionID, TransactionType, TransactionDate, TransactionAmount, PatientID, DoctorID, LocationID, DetailID, LinkedTransactionID, PostStatus, HasComments, UserID) VALUES (13, 'P', '06/12/2024', -15, 1, 1, 1, 501, 0, 'P', 'F', 1)

statement ok
INSERT INTO Trans (TransactionID, TransactionType, TransactionDate, TransactionAmount, PatientID, DoctorID, LocationID, DetailID, LinkedTransactionID, PostStatus, HasComments, UserID) VALUES (14, 'V', '05/01/2024', 80, 4, 2, 2, 101, 0, 'N', 'F', 1)

statement ok
INSERT INTO TranPaid (TransactionID, InsuranceOwes, PatientOwes, EmployerOwes) VALUES (10, 100, 30, 0)

statement ok
INSERT INTO TranPaid (TransactionID, InsuranceOwes, PatientOwes, EmployerOwes) VALUES (12, 0, 30, 0)

statement ok
INSERT INTO TranPaid (TransactionID, InsuranceOwes, PatientOwes, EmployerOwes) VALUES (14, 64, 16, 0)

statement ok
INSERT INTO Payments (PaymentID, PaymentType, PaymentAmount, PaymentDate, PaidBy, PaidByID) VALUES (500, 'S', -20, '06/03/2024', 'P', 1)

statement ok
INSERT INTO Payments (PaymentID, PaymentType, PaymentAmount, PaymentDate, PaidBy, PaidByID) VALUES (501, 'H', -15, '06/12/2024', 'P', 1)

statement ok
INSERT INTO SubTrans (SubTransactionID, TransactionID, TransactionType, SubTransactionDate, SubTransactionAmount, LinkedSubTransactionID, DetailID, InsReasonID) VALUES (1000, 10, 'V', '06/03/2024', 100, 0, 7001, 0)

statement ok
INSERT INTO SubTrans (SubTransactionID, TransactionID, TransactionType, SubTransactionDate, SubTransactionAmount, LinkedSubTransactionID, DetailID, InsReasonID) VALUES (1001, 10, 'V', '06/03/2024', 50, 0, 7002, 0)

statement ok
INSERT INTO SubTrans (SubTransactionID, TransactionID, TransactionType, SubTransactionDate, SubTransactionAmount, LinkedSubTransactionID, DetailID, InsReasonID) VALUES (1002, 11, 'P', '06/03/2024', -20, 1000, 0, 0)

statement ok
INSERT INTO SubTPaid (SubTransactionID, AgingDate, EmployerOwes, InsuranceOrderID, InsuranceOwes, PatientOwes) VALUES (1000, '06/03/2024', 0, 1, 80, 20)

statement ok
INSERT INTO SubTPaid (SubTransactionID, AgingDate, EmployerOwes, InsuranceOrderID, InsuranceOwes, PatientOwes) VALUES (1001, '06/03/2024', 0, 1, 20, 10)

statement ok
INSERT INTO Treatmnt (TreatmentID, VisitID, Quantity, Price, Claim) VALUES (7001, 100, 1, 100, 'T')

statement ok
INSERT INTO Treatmnt (TreatmentID, VisitID, Quantity, Price, Claim) VALUES (7002, 100, 1, 50.5, 'F')

statement ok
INSERT INTO Visits (VisitID, VisitStartDate, BILLINGDOCTORID) VALUES (100, '06/03/2024', 1)

statement ok
INSERT INTO Visits (VisitID, VisitStartDate, BILLINGDOCTORID) VALUES (101, '05/01/2024', 2)

statement ok
INSERT INTO PatIns (PatientInsuranceID, PatientID, InsuranceID, ClaimIDNumber, Copay) VALUES (40, 1, 1, 'W123', 25)

statement ok
INSERT INTO PatIns (PatientInsuranceID, PatientID, InsuranceID, ClaimIDNumber, Copay) VALUES (41, 1, 2, 'S456', 0)

statement ok
INSERT INTO PatInsHi (PatientInsuranceHistoryID, PatientID, StartDate, EndDate) VALUES (20, 1, '01/01/2023', '12/31/2023')

statement ok
INSERT INTO PatInsHi (PatientInsuranceHistoryID, PatientID, StartDate, EndDate) VALUES (21, 1, '01/01/2024', NULL)

statement ok
INSERT INTO PatInsLi (PatientInsuranceLinkID, PatientInsuranceHistoryID, PatientInsuranceID, OrderID, RelationshipToInsured) VALUES (30, 21, 40, 1, 'L')

statement ok
INSERT INTO PatInsLi (PatientInsuranceLinkID, PatientInsuranceHistoryID, PatientInsuranceID, OrderID, RelationshipToInsured) VALUES (31, 21, 41, 2, 'L')

statement ok
INSERT INTO PatInsLi (PatientInsuranceLinkID, PatientInsuranceHistoryID, PatientInsuranceID, OrderID, RelationshipToInsured) VALUES (32, 20, 40, 1, 'L')

statement ok
INSERT INTO ApptRsrc (ResourceID, ResourceName, ResourceType, OrderID, ResourceInactive) VALUES (1, 'Dr. A', 'D', 1, 'F')

statement ok
INSERT INTO ApptRsrc (ResourceID, ResourceName, ResourceType, OrderID, ResourceInactive) VALUES (2, 'Dr. B', 'D', 2, 'F')

statement ok
INSERT INTO Appt (AppointmentID, ResourceID, PatientID, ReasonForAppointment, ReferringDoctorID, AppointmentStatus, AppointmentTypeID, AppointmentDate, StartTime, EndTime, HasComments, InWorkspace, AppointmentInactive) VALUES (200, 1, 1, 'Checkup', 0, 'S', 1, '06/13/2024', :S, :E, 'F', 'F', 'F')
param S date 1899-12-30 09:00:00
param E date 1899-12-30 09:30:00

statement ok
INSERT INTO Appt (AppointmentID, ResourceID, PatientID, NewPatientFirstName, NewPatientLastName, NewPatientPhoneNumber, NewPatientBirthDate, NewPatientSex, ReasonForAppointment, ReferringDoctorID, AppointmentStatus, AppointmentTypeID, AppointmentDate, StartTime, EndTime, HasComments, InWorkspace, AppointmentInactive) VALUES (201, 1, 0, 'Kim', 'Lee', '2175550199', '02/02/1990', 'F', 'New patient', 0, 'S', 1, '06/13/2024', :S, :E, 'F', 'F', 'F')
param S date 1899-12-30 10:00:00
param E date 1899-12-30 10:30:00

statement ok
INSERT INTO Appt (AppointmentID, ResourceID, PatientID, ReasonForAppointment, ReferringDoctorID, AppointmentStatus, AppointmentTypeID, AppointmentDate, StartTime, EndTime, HasComments, InWorkspace, AppointmentInactive) VALUES (202, 2, 2, 'Sick', 0, 'C', 4, '06/14/2024', :S, :E, 'F', 'F', 'F')
param S date 1899-12-30 11:00:00
param E date 1899-12-30 11:30:00

statement ok
INSERT INTO Appt (AppointmentID, ResourceID, PatientID, ReasonForAppointment, ReferringDoctorID, AppointmentStatus, AppointmentTypeID, AppointmentDate, StartTime, EndTime, HasComments, InWorkspace, AppointmentInactive) VALUES (203, 1, 4, 'Follow-up', 0, 'S', 2, '06/20/2024', :S, :E, 'F', 'F', 'T')
param S date 1899-12-30 09:00:00
param E date 1899-12-30 09:30:00

statement ok
INSERT INTO ApptEvnt (AppointmentEventID, AppointmentEventName, ResourceID, StartDate, EndDate, EventType) VALUES (300, 'Staff meeting', 0, '06/01/2024', NULL, 'C')

statement ok
INSERT INTO ApptEvnt (AppointmentEventID, AppointmentEventName, ResourceID, StartDate, EndDate, EventType) VALUES (301, 'Vacation', 2, '06/01/2024', '06/30/2024', 'A')

statement ok
INSERT INTO ApptEvnt (AppointmentEventID, AppointmentEventName, ResourceID, StartDate, EndDate, EventType) VALUES (302, 'Conference', 1, '07/01/2024', '07/31/2024', 'A')

statement ok
INSERT INTO ApptSlot (AppointmentSlotID, AppointmentSlotName, BackgroundColor, TextColor) VALUES (1, 'Morning', 255, 0)

statement ok
INSERT INTO ApptS2R (SlotToResourceID, AppointmentSlotID, ResourceID, StartTime, EndTime, OnDay, EventType, StartDate) VALUES (400, 1, 1, :S, :E, 2, 'C', '01/01/2024')
param S date 1899-12-30 08:00:00
param E date 1899-12-30 12:00:00

statement ok
INSERT INTO Suprbill (SuperbillID, SuperbillName, SuperbillInactive) VALUES (1, 'Office', 'F')

statement ok
INSERT INTO SBGroups (SuperbillGroupID, SuperbillID, SuperbillGroupName, OrderID) VALUES (5, 1, 'Tests', 2)

statement ok
INSERT INTO SBGroups (SuperbillGroupID, SuperbillID, SuperbillGroupName, OrderID) VALUES (6, 1, 'Visits', 1)

statement ok
INSERT INTO ChEncntr (ENCOUNTERID, PATIENTID, ENCOUNTERDATE) VALUES ('E1', 2, '06/10/2024')

statement ok
INSERT INTO ObjFld (OBJECTFOLDERID, OBJECTFOLDERNAME, ObjectFolderType, OBJECTFOLDERINACTIVE) VALUES ('F1', 'Patient documents', '2', 'F')

statement ok
INSERT INTO Obj (ObjectID, DetailID, ObjectFolderID, ObjectName) VALUES ('O1', 1, 'F1', 'Referral letter')

statement ok
INSERT INTO MAILMERG (MAILMERGEID, MAILMERGENAME, MAILMERGETYPE, OBJMANID, MAILMERGEINACTIVE) VALUES ('0A1B2C3D4E5F60718293A4B5C6D7E8F9', 'Recall letter', 1, 'F9E8D7C6B5A4938271605F4E3D2C1B0A', 'F')

statement ok
INSERT INTO MAILMUSR (UserVariableID, MailMergeID, UserVariableName, UserVariableType, USERVARIABLEDEFAULT, OrderID, UserVariableChoices) VALUES ('V1', '0A1B2C3D4E5F60718293A4B5C6D7E8F9', 'Signer', 'S', 'Dr. A', 1, 'Dr. A' || ' or Dr. B')

statement ok
INSERT INTO Doctors (DoctorID, FirstName, LastName, DoctorInactive) VALUES (1, 'Ada', 'Alpha', 'F')

statement ok
INSERT INTO Doctors (DoctorID, FirstName, LastName, DoctorInactive) VALUES (2, 'Bo', 'Beta', 'F')

statement ok
INSERT INTO Doctors (DoctorID, FirstName, LastName, DoctorInactive) VALUES (3, 'Cy', 'Gamma', 'T')

statement ok
INSERT INTO ProcCode (ProcedureCodeID, ProcedureCode, ProcedureCodeName, ProcedureCodeInactive) VALUES (1, '99213', 'Office visit', 'F')

statement ok
INSERT INTO ProcCode (ProcedureCodeID, ProcedureCode, ProcedureCodeName, ProcedureCodeInactive) VALUES (2, '99214', 'Office visit, longer', 'F')

statement error
INSERT INTO NoSuchTable (X) VALUES (1)

# ---- transactions (accounting) ------------------------------------------------------------------

query
SELECT TransactionID, TransactionType, TransactionDate, LinkedTransactionID, DetailID, TransactionAmount, PatientID, DoctorID, LocationID, PostStatus, UserID FROM Trans
WHERE TransactionID = :TransactionID
param TransactionID int 10
----
10 | V | 2024-06-03 00:00:00 | 0 | 100 | 150 | 1 | 1 | 1 | P | 1

query
SELECT TransactionID, TransactionType, TransactionDate, TransactionAmount, LinkedTransactionID, DetailID, PatientID, DoctorID, LocationID, PostStatus, HasComments, UserID FROM Trans
WHERE LinkedTransactionID = :TransactionID
param TransactionID int 10
----
11 | P | 2024-06-03 00:00:00 | -20 | 10 | 500 | 1 | 1 | 1 | P | F | 1

query
SELECT * FROM SubTrans
WHERE (LinkedSubTransactionID = :SubTransactionID)
AND (TransactionType <> 'I') AND (TransactionType <> 'E')
ORDER BY SubTransactionDate
param SubTransactionID int 1000
----
11 | 0 | 0 | 1000 | -20 | 2024-06-03 00:00:00 | 1002 | P

query rowsort
SELECT * FROM TranPaid
WHERE TransactionID = :TransactionID
param TransactionID int 10
----
10 | 0 | 100 | 30

query rowsort
SELECT TreatmentID, VisitID, Quantity, Price, Claim FROM Treatmnt
WHERE VisitID = :DetailID
param DetailID int 100
----
7001 | 100 | 1 | 100 | T
7002 | 100 | 1 | 50.5 | F

query rowsort
SELECT PatInsHi.PatientInsuranceHistoryID, PatInsHi.StartDate, PatInsHi.EndDate FROM PatInsHi
WHERE PatInsHi.PatientID = :PatientID
param PatientID int 1
----
20 | 2023-01-01 00:00:00 | 2023-12-31 00:00:00
21 | 2024-01-01 00:00:00 | NULL

query rowsort
SELECT PatInsLi.PatientInsuranceID, PatInsLi.OrderID FROM PatInsLi
WHERE PatientInsuranceHistoryID = :PatientInsuranceHistoryID
param PatientInsuranceHistoryID int 21
----
40 | 1
41 | 2

query
SELECT Trans.TransactionID, Trans.DetailID, Payments.PaymentType FROM Trans
INNER JOIN Payments ON Payments.PaymentID = Trans.DetailID
WHERE Trans.TransactionID = :TransactionID
param TransactionID int 11
----
11 | 500 | S

query rowsort
SELECT TRANSACTIONID FROM Trans
WHERE PatientID = :PatientID
AND (Trans.TransactionType = 'V' OR Trans.TransactionType = 'B')
AND PostStatus = 'P'
param PatientID int 1
----
10

query
SELECT TransactionType, DetailID FROM Trans WHERE TransactionID = 13
----
P | 501

# ---- scheduling ----------------------------------------------------------------------------------

query rowsort
SELECT AppointmentID, ResourceID, PatientID, NewPatientFirstName, NewPatientMiddleName, NewPatientLastName, NewPatientPhoneNumber, NewPatientSocialSecurity, NewPatientBirthDate, NewPatientSex, ReasonForAppointment, ReferringDoctorID, AppointmentStatus, AppointmentTypeID, AppointmentDate, StartTime, EndTime, HasComments FROM Appt
WHERE AppointmentDate >= :StartDate
AND AppointmentDate <= :EndDate
AND ResourceID = 1
AND InWorkspace = 'F'
param StartDate text 06/13/2024
param EndDate date 2024-06-13
----
200 | 1 | 1 | NULL | NULL | NULL | NULL | NULL | NULL | NULL | Checkup | 0 | S | 1 | 2024-06-13 00:00:00 | 1899-12-30 09:00:00 | 1899-12-30 09:30:00 | F
201 | 1 | 0 | Kim | NULL | Lee | 2175550199 | NULL | 1990-02-02 00:00:00 | F | New patient | 0 | S | 1 | 2024-06-13 00:00:00 | 1899-12-30 10:00:00 | 1899-12-30 10:30:00 | F

query rowsort
SELECT * FROM ApptEvnt
WHERE ((ResourceID <= 0) OR (ResourceID = 2))
AND ((StartDate <= :StartDate1 AND EndDate >= :EndDate) OR (StartDate <= :StartDate2 AND EndDate IS NULL) OR (StartDate IS NULL))
columns APPOINTMENTEVENTID,APPOINTMENTEVENTNAME,RESOURCEID
param StartDate1 date 2024-06-13
param EndDate date 2024-06-13
param StartDate2 date 2024-06-13
----
300 | Staff meeting | 0
301 | Vacation | 2

query
SELECT ApptS2R.SlotToResourceID, ApptS2R.EndTime, ApptS2R.StartTime, ApptS2R.OnDay, ApptS2R.AppointmentSlotID, ApptS2R.WeekNumber, ApptS2R.MonthNumber, ApptS2R.EventType, ApptS2R.StartDate, ApptS2R.DayQualifier, ApptSlot.AppointmentSlotName, ApptSlot.BackgroundColor, ApptSlot.TextColor FROM ApptS2R
INNER JOIN ApptSlot ON ApptSlot.AppointmentSlotID = Appts2r.AppointmentSlotID
WHERE ApptS2R.ResourceID = :ResourceID
param ResourceID int 1
----
400 | 1899-12-30 12:00:00 | 1899-12-30 08:00:00 | 2 | 1 | NULL | NULL | C | 2024-01-01 00:00:00 | NULL | Morning | 255 | 0

query rowsort
SELECT
    AppointmentID, ResourceID, PatientID, EncounterID, ReasonForAppointment,
    ReferringDoctorID, AppointmentStatus, AppointmentTypeID, AppointmentDate,
    StartTime, EndTime, BeenReminded, WalkIn, UserID, CreatedDate, NeedSooner,
    LocationID, InWorkspace, RemoveUserID, RemoveReason, RemoveDate,
    RemoveTime, AppointmentInactive
FROM
    APPT
WHERE
    APPT.PatientID = :PatientID
AND
   APPT.AppointmentInactive = 'F'
columns APPOINTMENTID,APPOINTMENTDATE,STARTTIME,APPOINTMENTINACTIVE
param PatientID int 1
----
200 | 2024-06-13 00:00:00 | 1899-12-30 09:00:00 | F

query
SELECT * FROM ApptRsrc
WHERE ResourceID = :ResourceID
columns RESOURCEID,RESOURCENAME,RESOURCETYPE
param ResourceID int 2
----
2 | Dr. B | D

# ---- superbills ----------------------------------------------------------------------------------

query
SELECT * FROM SBGroups
WHERE SuperbillID = :SuperbillID
ORDER BY OrderID
columns SUPERBILLGROUPID,SUPERBILLGROUPNAME
param SuperbillID int 1
----
6 | Visits
5 | Tests

query
SELECT Patients.PatientID, Appt.AppointmentID, Appt.AppointmentDate, Appt.StartTime, Appt.ReferringDoctorID, Appt.ResourceID, ApptRsrc.ResourceName FROM Patients
INNER JOIN Appt ON Appt.PatientID = Patients.PatientID
INNER JOIN ApptRsrc ON ApptRsrc.ResourceID = Appt.ResourceID
WHERE (Appt.AppointmentDate >= '06/13/2024') AND (Appt.AppointmentDate <= '06/14/2024')
ORDER BY Appt.AppointmentDate, Appt.StartTime
----
1 | 200 | 2024-06-13 00:00:00 | 1899-12-30 09:00:00 | 0 | 1 | Dr. A
2 | 202 | 2024-06-14 00:00:00 | 1899-12-30 11:00:00 | 0 | 2 | Dr. B

query
SELECT Appt.AppointmentID, Appt.AppointmentDate, Appt.StartTime, Appt.ResourceID, ApptRsrc.ResourceName, Appt.ReferringDoctorID FROM Appt
INNER JOIN ApptRsrc ON ApptRsrc.ResourceID = Appt.ResourceID
WHERE (Appt.AppointmentDate >= '06/13/2024') AND (Appt.AppointmentDate <= '06/14/2024')
AND (Appt.PatientID = 0)
ORDER BY Appt.AppointmentDate, Appt.StartTime
----
201 | 2024-06-13 00:00:00 | 1899-12-30 10:00:00 | 1 | Dr. A | 0

# ---- patients and insurance ----------------------------------------------------------------------

query
SELECT PatientID, ChartNumber, LastName, FirstName, MiddleName, GoByName FROM Patients WHERE PatientID = 1
----
1 | 00101 | Smith | John | Q | (empty)

query
SELECT PatientID, ChartNumber, Sex, BirthDate FROM Patients WHERE PatientID = 4
----
4 | 00201 | F | 1950-03-01 00:00:00

query
SELECT PatientID, ResponsiblePatientID, ChartNumber, FirstName, MiddleName, LastName, PatientGeneration, GoByName, Sex, MailingAddressID, MainPhoneID, BirthDate, CreatedDate, SocialSecurity, DriversLicense, Deceased, MaritalStatus, DeceasedDate, DoctorID, PatientInactive, FeeScheduleID, EmergencyContactName, EmergencyContactPhone, EmergencyContactRelation FROM Patients
WHERE PatientID = :PatientID
columns PATIENTID,RESPONSIBLEPATIENTID,CHARTNUMBER,BIRTHDATE,MARITALSTATUS,DOCTORID,DECEASEDDATE
param PatientID int 3
----
3 | 1 | 00103 | 2010-01-05 00:00:00 | S | 2 | NULL

query
SELECT Count(TransactionID) AS TOTALCOUNT FROM Trans
WHERE TransactionType = :TransactionType AND PatientID = :PatientID
param TransactionType text V
param PatientID int 1
----
1

query
SELECT Count(EncounterID) AS TOTALCOUNT FROM ChEncntr
WHERE PatientID = :PatientID
param PatientID int 2
----
1

query
SELECT Count(ObjectID) AS TOTALCOUNT FROM Obj
INNER JOIN ObjFld ON Obj.ObjectFolderID = ObjFld.ObjectFolderID
WHERE Obj.DetailID = :PatientID
AND ObjFld.ObjectFolderType = :ObjectFolderType
param PatientID int 1
param ObjectFolderType text 2
----
1

query
SELECT ResponsiblePatientID FROM Patients WHERE PatientID = :PatientID
param PatientID int 3
----
1

query rowsort
SELECT PatientID, ResponsiblePatientID FROM Patients
WHERE (ResponsiblePatientID = :ResponsiblePatientID)
OR ((ResponsiblePatientID = 0) AND (PatientID = :PatientID))
param ResponsiblePatientID int 1
param PatientID int 1
----
1 | 0
2 | 1
3 | 1

# ---- balances ------------------------------------------------------------------------------------

query
SELECT
TRANS.PATIENTID,
Sum(TRANPAID.PATIENTOWES) AS PATIENTOWES,
Sum(TRANPAID.INSURANCEOWES) AS INSURANCEOWES,
Sum(TRANPAID.EMPLOYEROWES) AS EMPLOYEROWES,
Sum(TRANPAID.PATIENTOWES + TRANPAID.INSURANCEOWES + TRANPAID.EMPLOYEROWES) AS TOTAL
FROM TRANS INNER JOIN TRANPAID ON TRANS.TRANSACTIONID = TRANPAID.TRANSACTIONID
WHERE POSTSTATUS = :PostStatus AND PATIENTID = :PatientID
GROUP BY TRANS.PATIENTID
param PostStatus text P
param PatientID int 1
----
1 | 30 | 100 | 0 | 130

query
SELECT
Sum(TRANS.TRANSACTIONAMOUNT) AS UNAPPLIED
FROM TRANS
WHERE TRANS.PATIENTID = :PatientID AND TRANS.LINKEDTRANSACTIONID = 0 AND TRANS.TRANSACTIONTYPE = :TransactionType
param PatientID int 1
param TransactionType text P
----
-15

query
SELECT FIRST 1 TransactionDate FROM Trans WHERE TRANSACTIONTYPE = 'V' AND PATIENTID = :PatientID
ORDER BY TransactionDate DESC
param PatientID int 1
----
2024-06-03 00:00:00

query
SELECT FIRST 1 TransactionDate FROM Trans
INNER JOIN PAYMENTS ON (TRANS.DETAILID = PAYMENTS.PAYMENTID) AND (TRANS.TRANSACTIONTYPE = 'P')
WHERE TRANS.TRANSACTIONTYPE = 'P' AND TRANS.PATIENTID = :PatientID AND PAYMENTS.PAYMENTTYPE <> 'I'
ORDER BY TransactionDate DESC
param PatientID int 1
----
2024-06-12 00:00:00

query
SELECT Count(BALANCE) BALCOUNT FROM BALANCE WHERE BALANCETYPE = :BalanceType AND PatientID = :PatientID
param BalanceType text P
param PatientID int 1
----
0

statement ok
INSERT INTO BALANCE (BALANCE, BALANCEINS, EMPLOYERBALANCE, LASTVISITDATE, LASTPATIENTPAYMENTDATE, PATIENTID, BALANCETYPE) VALUES (:Balance, :BalanceIns, :EmployerBalance, :LastVisitDate, :LastPatientPaymentDate, :PatientID, :BalanceType)
param Balance float 115
param BalanceIns float 15
param EmployerBalance float 0
param LastVisitDate date 2024-06-03
param LastPatientPaymentDate null
param PatientID int 1
param BalanceType text P

statement ok
INSERT INTO BALANCE (BALANCE, BALANCEINS, EMPLOYERBALANCE, LASTVISITDATE, LASTPATIENTPAYMENTDATE, PATIENTID, BALANCETYPE) VALUES (:Balance, :BalanceIns, :EmployerBalance, :LastVisitDate, :LastPatientPaymentDate, :PatientID, :BalanceType)
param Balance float 30
param BalanceIns float 30
param EmployerBalance float 0
param LastVisitDate text 06/10/2024
param LastPatientPaymentDate null
param PatientID int 2
param BalanceType text P

statement ok
INSERT INTO BALANCE (BALANCE, BALANCEINS, EMPLOYERBALANCE, LASTVISITDATE, LASTPATIENTPAYMENTDATE, PATIENTID, BALANCETYPE) VALUES (:Balance, :BalanceIns, :EmployerBalance, :LastVisitDate, :LastPatientPaymentDate, :PatientID, :BalanceType)
param Balance float 16
param BalanceIns float 16
param EmployerBalance float 0
param LastVisitDate date 2024-05-01
param LastPatientPaymentDate null
param PatientID int 4
param BalanceType text P

query
SELECT Count(BALANCE) BALCOUNT FROM BALANCE WHERE BALANCETYPE = :BalanceType AND PatientID = :PatientID
param BalanceType text P
param PatientID int 1
----
1

statement ok
UPDATE BALANCE SET BALANCE = :Balance, BALANCEINS = :BalanceIns, EMPLOYERBALANCE = :EmployerBalance, LASTVISITDATE = :LastVisitDate, LASTPATIENTPAYMENTDATE = :LastPatientPaymentDate
WHERE BalanceType = :BalanceType AND PATIENTID = :PatientID
param Balance float 100
param BalanceIns float 10
param EmployerBalance float 0
param LastVisitDate date 2024-06-03
param LastPatientPaymentDate text 6/12/2024
param BalanceType text P
param PatientID int 1

query
SELECT * FROM Balance
WHERE PatientID = :PatientID AND BalanceType = :BalanceType
columns PATIENTID,BALANCE,BALANCEINS,BALANCETYPE,LASTVISITDATE,LASTPATIENTPAYMENTDATE
param PatientID int 1
param BalanceType text P
----
1 | 100 | 10 | P | 2024-06-03 00:00:00 | 2024-06-12 00:00:00

query
SELECT
Sum(BALANCE.BALANCE) AS BALANCE,
Sum(BALANCE.BALANCEINS) AS BALANCEINS,
Sum(BALANCE.EMPLOYERBALANCE) AS EMPLOYERBALANCE,
Max(BALANCE.LASTVISITDATE) AS LASTVISITDATE,
Max(BALANCE.LASTPATIENTPAYMENTDATE) AS LASTPATIENTPAYMENTDATE
FROM BALANCE INNER JOIN PATIENTS ON BALANCE.PATIENTID = PATIENTS.PATIENTID
WHERE BALANCE.BALANCETYPE = :BalanceType AND ((PATIENTS.RESPONSIBLEPATIENTID = :RespPatientID) OR (PATIENTS.RESPONSIBLEPATIENTID = 0 AND PATIENTS.PATIENTID = :RespPatientID))
param BalanceType text P
param RespPatientID int 1
----
130 | 40 | 0 | 2024-06-10 00:00:00 | 2024-06-12 00:00:00

query
SELECT Trans.TransactionID, Trans.TransactionDate, Trans.TransactionAmount, Trans.TransactionType, TranPaid.InsuranceOwes, TranPaid.PatientOwes, TranPaid.EmployerOwes FROM Trans
INNER JOIN TranPaid ON Trans.TransactionID = TranPaid.TransactionID
WHERE Trans.PatientID = :PatientID AND PostStatus = 'P'
AND (Trans.TransactionType = 'V' OR Trans.TransactionType = 'B')
param PatientID int 1
----
10 | 2024-06-03 00:00:00 | 150 | V | 100 | 30 | 0

query rowsort
SELECT SubTrans.TransactionID, SubTrans.TransactionType, SubTrans.SubTransactionDate, SubTPaid.* FROM SubTrans
INNER JOIN SubTPaid ON SubTrans.SubTransactionID = SubTPaid.SubTransactionID
WHERE TransactionID = :TransactionID
param TransactionID int 10
----
10 | V | 2024-06-03 00:00:00 | 1000 | 2024-06-03 00:00:00 | 0 | 1 | 80 | 20
10 | V | 2024-06-03 00:00:00 | 1001 | 2024-06-03 00:00:00 | 0 | 1 | 20 | 10

# ---- mail merge and reference tables -------------------------------------------------------------

query
SELECT MailMergeID, MailMergeName, MailMergeType, ObjManID FROM MAILMERG
WHERE MailMergeID = :MailMergeID
param MailMergeID text 0A1B2C3D4E5F60718293A4B5C6D7E8F9
----
0A1B2C3D4E5F60718293A4B5C6D7E8F9 | Recall letter | 1 | F9E8D7C6B5A4938271605F4E3D2C1B0A

query rowsort
SELECT UserVariableID, MailMergeID, UserVariableName, UserVariableType, UserVariableDefault, OrderID, USERVARIABLECHOICES FROM MAILMUSR
WHERE MailMergeID = :MailMergeID
param MailMergeID text 0A1B2C3D4E5F60718293A4B5C6D7E8F9
----
V1 | 0A1B2C3D4E5F60718293A4B5C6D7E8F9 | Signer | S | Dr. A | 1 | Dr. A or Dr. B

query rowsort
SELECT DoctorID, LastName FROM Doctors WHERE DoctorInactive = 'F'
----
1 | Alpha
2 | Beta

statement ok
UPDATE ProcCode SET ProcedureCodeInactive = 'T' WHERE ProcedureCodeID = 2

query rowsort
SELECT ProcedureCodeID, ProcedureCodeInactive FROM ProcCode
----
1 | F
2 | T

query rowsort
SELECT ProcedureCodeID FROM ProcCode WHERE ProcedureCodeInactive = 'F'
----
1

# ---- identifiers in any case; FIRST and SKIP -----------------------------------------------------

query
SELECT patients.patientid, PATIENTS.lastname FROM PATIENTS WHERE Patients.CHARTNUMBER = '00103'
----
3 | Smith

query
SELECT FIRST 2 SKIP 1 PatientID FROM Patients ORDER BY PatientID
----
2
3

# ---- single-row lookups by key -------------------------------------------------------------------

statement ok
INSERT INTO ApptType (AppointmentTypeID, AppointmentTypeName, AppointmentTypeInactive, BackgroundColor, TextColor) VALUES (1, 'Checkup', 'F', 16777215, 0)

statement ok
INSERT INTO ExamRoom (EXAMROOMID, APPOINTMENTID, EXAMROOMNAME) VALUES (3, 200, 'Room 3')

statement ok
INSERT INTO SBItems (SuperbillItemID, SuperbillGroupID, SuperbillItemCode, SuperbillItemName, OrderID) VALUES (71, 6, '99213', 'Established', 2)

statement ok
INSERT INTO SBItems (SuperbillItemID, SuperbillGroupID, SuperbillItemCode, SuperbillItemName, OrderID) VALUES (70, 6, '99203', 'New patient', 1)

statement ok
INSERT INTO PatClaim (PatientClaimID, ClaimStatus, CorrectedClaim, InsuranceOrderID, VoidedClaim) VALUES (900, 'S', 'F', 1, 'F')

query
SELECT * FROM Appt
WHERE AppointmentID = :AppointmentID
columns APPOINTMENTID,PATIENTID,REASONFORAPPOINTMENT
param AppointmentID int 202
----
202 | 2 | Sick

query
SELECT * FROM ApptType
WHERE AppointmentTypeID = :AppointmentTypeID
columns APPOINTMENTTYPEID,APPOINTMENTTYPENAME,BACKGROUNDCOLOR
param AppointmentTypeID int 1
----
1 | Checkup | 16777215

query
SELECT * FROM ExamRoom
WHERE ExamRoomID = :ExamRoomID
param ExamRoomID int 3
----
3 | 200 | Room 3

query
SELECT * FROM ExamRoom
WHERE AppointmentID = :AppointmentID
columns EXAMROOMNAME
param AppointmentID int 200
----
Room 3

query
SELECT * FROM ApptEvnt
WHERE AppointmentEventID = :EventID
columns APPOINTMENTEVENTNAME,STARTDATE,ENDDATE
param EventID int 302
----
Conference | 2024-07-01 00:00:00 | 2024-07-31 00:00:00

query
SELECT * FROM Suprbill
WHERE SuperbillID = :SuperbillID
columns SUPERBILLID,SUPERBILLNAME,SUPERBILLINACTIVE
param SuperbillID int 1
----
1 | Office | F

query
SELECT * FROM SBItems
WHERE SuperbillGroupID = :SuperbillGroupID
ORDER BY OrderID
columns SUPERBILLITEMID,SUPERBILLITEMCODE
param SuperbillGroupID int 6
----
70 | 99203
71 | 99213

query rowsort
SELECT * FROM PatInsHi
WHERE PatientID = :PatientID
columns PATIENTINSURANCEHISTORYID,ENDDATE
param PatientID int 1
----
20 | 2023-12-31 00:00:00
21 | NULL

query
SELECT * FROM PatInsLi
WHERE PatientInsuranceHistoryID = :PatientInsuranceHistoryID
ORDER BY OrderID
columns PATIENTINSURANCEID,ORDERID,RELATIONSHIPTOINSURED
param PatientInsuranceHistoryID int 21
----
40 | 1 | L
41 | 2 | L

query
SELECT * FROM PatClaim
WHERE PatientClaimID = :DetailID
param DetailID int 900
----
900 | S | F | 1 | F

query rowsort
SELECT * FROM SubTrans
WHERE TransactionID = :TransactionID
columns SUBTRANSACTIONID,SUBTRANSACTIONAMOUNT
param TransactionID int 10
----
1000 | 100
1001 | 50

query rowsort
SELECT * FROM SubTrans
WHERE (TransactionID = :TransactionID)
columns SUBTRANSACTIONID
param TransactionID int 11
----
1002

query
SELECT * FROM SubTPaid
WHERE SubTransactionID = :SubTransactionID
columns SUBTRANSACTIONID,INSURANCEOWES,PATIENTOWES
param SubTransactionID int 1001
----
1001 | 20 | 10

# ---- removing adjustments and write-offs ---------------------------------------------------------

statement ok
INSERT INTO Adjstmnt (AdjustmentID, AdjustmentDescription) VALUES (60, 'Courtesy')

statement ok
INSERT INTO WriteOff (WriteOffID, WriteOffDescription, WriteOffType) VALUES (61, 'Small balance', 'S')

statement ok
INSERT INTO PayDTail (PaymentDetailID, PaymentID, TransactionID, LinkedWriteOffID, PaymentDetailAmount) VALUES (62, 500, 10, 61, -5)

statement ok
DELETE FROM Adjstmnt WHERE AdjustmentID = 60

statement ok
DELETE FROM WriteOff WHERE WriteOffID = 61

statement ok
DELETE FROM PayDTail WHERE LinkedWriteOffID = 61

query
SELECT COUNT(*) AS N FROM Adjstmnt WHERE AdjustmentID = 60
----
0

query
SELECT COUNT(*) AS N FROM WriteOff WHERE WriteOffID = 61
----
0

query
SELECT COUNT(*) AS N FROM PayDTail WHERE LinkedWriteOffID = 61
----
0

# ---- removing a visit (transaction update processing) --------------------------------------------

query
SELECT TransactionType, DetailID FROM Trans WHERE TransactionID = 14
----
V | 101

statement ok
DELETE FROM Trans WHERE TransactionID = 14

statement ok
DELETE FROM SubTrans WHERE TransactionID = 14

statement ok
DELETE FROM Visits WHERE VisitID = 101

statement ok
DELETE FROM Treatmnt WHERE VisitID = 101

statement ok
DELETE FROM TranPaid WHERE TransactionID = 14

query
SELECT Count(*) AS N FROM Trans WHERE PatientID = 4
----
0

statement ok
DELETE FROM SubTrans WHERE TransactionID = 11

statement ok
UPDATE Trans SET LinkedTransactionID = 0 WHERE TransactionID = 11

query
SELECT LinkedTransactionID FROM Trans WHERE TransactionID = 11
----
0
