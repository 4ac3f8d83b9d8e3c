-- Two families, a guarantor without coverage, a contact who is no patient, three carriers and the
-- coverage windows of the patient lookup tests. One statement per line.
--
-- Smith family: John (1) is the guarantor; Mary (2, born on a leap day) and Tim (3) are his family.
INSERT INTO Patients (PatientID, ResponsiblePatientID, ChartNumber, FirstName, MiddleName, LastName, GoByName, Sex, BirthDate, MailingAddressID, MainPhoneID, MaritalStatus, Deceased, PatientInactive) VALUES (1, 0, 'SM001', 'John', 'Q', 'Smith', 'Jack', 'M', '03/15/1970', 11, 21, 'M', 'F', 'F')
INSERT INTO Patients (PatientID, ResponsiblePatientID, ChartNumber, FirstName, MiddleName, LastName, GoByName, Sex, BirthDate, MailingAddressID, MainPhoneID, MaritalStatus, Deceased, PatientInactive) VALUES (2, 1, 'SM002', 'Mary', '', 'Smith', '', 'F', '02/29/1972', 11, 24, 'M', 'F', 'F')
INSERT INTO Patients (PatientID, ResponsiblePatientID, ChartNumber, FirstName, MiddleName, LastName, GoByName, Sex, BirthDate, MailingAddressID, MainPhoneID, MaritalStatus, Deceased, PatientInactive) VALUES (3, 1, '', 'Tim', '', 'Smith', '', 'M', '06/01/2015', 11, 21, 'S', 'F', 'F')
-- Jones family: Alice (4) has no coverage of her own; her son Bobby (5) has a Medicaid window.
INSERT INTO Patients (PatientID, ResponsiblePatientID, ChartNumber, FirstName, MiddleName, LastName, GoByName, Sex, BirthDate, MailingAddressID, MainPhoneID, MaritalStatus, Deceased, PatientInactive) VALUES (4, 0, 'JO001', 'Alice', 'B', 'O''Jones', '', 'F', '11/02/1985', 12, 25, 'D', 'F', 'F')
INSERT INTO Patients (PatientID, ResponsiblePatientID, ChartNumber, FirstName, MiddleName, LastName, GoByName, Sex, BirthDate, MailingAddressID, MainPhoneID, MaritalStatus, Deceased, PatientInactive) VALUES (5, 4, 'JO002', 'Bobby', '', 'O''Jones', '', 'M', '01/20/2023', 12, 25, 'S', 'F', 'F')
-- Carl (6) is a contact only: no visit, no encounter, no document in a patient folder.
INSERT INTO Patients (PatientID, ResponsiblePatientID, ChartNumber, FirstName, MiddleName, LastName, GoByName, Sex, BirthDate, Deceased, PatientInactive) VALUES (6, 0, 'CT001', 'Carl', '', 'Contact', '', 'X', NULL, 'F', 'F')
--
INSERT INTO PatAddr (PatientAddressID, PatientID, AddressType, Street, Street2, City, State, Zipcode) VALUES (11, 1, 'Home', '12 Maple Ave', 'Apt 4', 'Springfield', 'IL', '62704')
INSERT INTO PatAddr (PatientAddressID, PatientID, AddressType, Street, Street2, City, State, Zipcode) VALUES (12, 4, 'Home', '5 Oak St', '', 'Riverton', 'IL', '625610000')
INSERT INTO PatFone (PatientPhoneNumberID, PatientID, PhoneType, PhoneNumber, PhoneExtension) VALUES (21, 1, 'Home', '2175550111', '')
INSERT INTO PatFone (PatientPhoneNumberID, PatientID, PhoneType, PhoneNumber, PhoneExtension) VALUES (22, 1, 'Work', '2175550122', '12')
INSERT INTO PatFone (PatientPhoneNumberID, PatientID, PhoneType, PhoneNumber, PhoneExtension) VALUES (23, 2, 'work cell', '2175550133', '')
INSERT INTO PatFone (PatientPhoneNumberID, PatientID, PhoneType, PhoneNumber, PhoneExtension) VALUES (24, 2, 'Home', '2175550134', '')
INSERT INTO PatFone (PatientPhoneNumberID, PatientID, PhoneType, PhoneNumber, PhoneExtension) VALUES (25, 4, 'WORK', '2175550144', '')
INSERT INTO PatFone (PatientPhoneNumberID, PatientID, PhoneType, PhoneNumber, PhoneExtension) VALUES (26, 3, 'Cell', '2175550155', '')
--
INSERT INTO PatEmpHi (EmploymentHistoryID, PatientID, Employer, EmploymentStatus, Occupation, StartDate, EndDate) VALUES (31, 1, 'Old Corp', 'E', 'Clerk', '01/01/2010', '12/31/2019')
INSERT INTO PatEmpHi (EmploymentHistoryID, PatientID, Employer, EmploymentStatus, Occupation, StartDate, EndDate) VALUES (32, 1, 'Acme Widgets', 'E', 'Engineer', '01/01/2020', NULL)
INSERT INTO PATCLASS (PATIENTCLASSID, PATIENTCLASSNAME) VALUES ('6B1F0C2D8E4A4F1B9C3D2E1F0A9B8C7D', 'Sliding Scale')
--
INSERT INTO InsComp (InsuranceID, InsuranceName, InsuranceMailingName, InsuranceType, InsuranceTypeCode, ClaimAddressID, MainPhoneNumberID, InsuranceInactive) VALUES (1, 'Acme Health', 'Acme Health Claims', 'F', 'C1', 41, 51, 'F')
INSERT INTO InsComp (InsuranceID, InsuranceName, InsuranceMailingName, InsuranceType, InsuranceTypeCode, ClaimAddressID, MainPhoneNumberID, InsuranceInactive) VALUES (2, 'Medicare Part B', 'Medicare Claims', 'C', 'MB', 42, 52, 'F')
INSERT INTO InsComp (InsuranceID, InsuranceName, InsuranceMailingName, InsuranceType, InsuranceTypeCode, ClaimAddressID, MainPhoneNumberID, InsuranceInactive) VALUES (3, 'State Medicaid', 'Medicaid Claims', 'D', 'MC', 43, 53, 'F')
INSERT INTO InsAddr (InsuranceAddressID, InsuranceID, AddressType, Street, Street2, City, State, Zipcode) VALUES (41, 1, 'Claims', 'PO Box 100', '', 'Chicago', 'IL', '60601')
INSERT INTO InsFone (InsurancePhoneNumberID, InsuranceID, PhoneType, PhoneNumber) VALUES (51, 1, 'Claims', '8005550100')
--
-- Policies: 101 John's Acme plan, 102 Mary's Medicare, 103 John's Medicaid, 104 Bobby's Medicaid.
INSERT INTO PatIns (PatientInsuranceID, PatientID, InsuranceID, ClaimIDNumber, GroupNumber, Copay, IsPercent, AcceptAssignment) VALUES (101, 1, 1, 'ACM123', 'GRP9', 20, 'F', 'T')
INSERT INTO PatIns (PatientInsuranceID, PatientID, InsuranceID, ClaimIDNumber, GroupNumber, Copay, IsPercent, AcceptAssignment) VALUES (102, 2, 2, 'MCR456', '', 20, 'T', 'T')
INSERT INTO PatIns (PatientInsuranceID, PatientID, InsuranceID, ClaimIDNumber, GroupNumber, Copay, IsPercent, AcceptAssignment) VALUES (103, 1, 3, 'MCD789', '', 0, 'F', 'T')
INSERT INTO PatIns (PatientInsuranceID, PatientID, InsuranceID, ClaimIDNumber, GroupNumber, Copay, IsPercent, AcceptAssignment) VALUES (104, 5, 3, 'MCD555', '', 0, 'F', 'T')
--
-- Coverage windows. John: Acme alone in 2020-2022, then Acme, Medicare and Medicaid from 2023 on
-- (open end); the links of the open period are stored out of order.
INSERT INTO PatInsHi (PatientInsuranceHistoryID, PatientID, StartDate, EndDate) VALUES (201, 1, '01/01/2020', '12/31/2022')
INSERT INTO PatInsHi (PatientInsuranceHistoryID, PatientID, StartDate, EndDate) VALUES (202, 1, '01/01/2023', NULL)
INSERT INTO PatInsLi (PatientInsuranceLinkID, PatientInsuranceHistoryID, PatientInsuranceID, OrderID, RelationshipToInsured) VALUES (301, 202, 103, 3, 'L')
INSERT INTO PatInsLi (PatientInsuranceLinkID, PatientInsuranceHistoryID, PatientInsuranceID, OrderID, RelationshipToInsured) VALUES (302, 202, 101, 1, 'L')
INSERT INTO PatInsLi (PatientInsuranceLinkID, PatientInsuranceHistoryID, PatientInsuranceID, OrderID, RelationshipToInsured) VALUES (303, 202, 102, 2, 'S')
INSERT INTO PatInsLi (PatientInsuranceLinkID, PatientInsuranceHistoryID, PatientInsuranceID, OrderID, RelationshipToInsured) VALUES (304, 201, 101, 1, 'L')
-- Mary: her Medicare first and John's plan second, July 2021 to June 2024.
INSERT INTO PatInsHi (PatientInsuranceHistoryID, PatientID, StartDate, EndDate) VALUES (203, 2, '07/01/2021', '06/30/2024')
INSERT INTO PatInsLi (PatientInsuranceLinkID, PatientInsuranceHistoryID, PatientInsuranceID, OrderID, RelationshipToInsured) VALUES (305, 203, 102, 1, 'L')
INSERT INTO PatInsLi (PatientInsuranceLinkID, PatientInsuranceHistoryID, PatientInsuranceID, OrderID, RelationshipToInsured) VALUES (306, 203, 101, 2, 'S')
-- Tim: John's plan as a child from 2023 on.
INSERT INTO PatInsHi (PatientInsuranceHistoryID, PatientID, StartDate, EndDate) VALUES (204, 3, '01/01/2023', NULL)
INSERT INTO PatInsLi (PatientInsuranceLinkID, PatientInsuranceHistoryID, PatientInsuranceID, OrderID, RelationshipToInsured) VALUES (307, 204, 101, 1, 'C')
-- Bobby: Medicaid from March to August 2024.
INSERT INTO PatInsHi (PatientInsuranceHistoryID, PatientID, StartDate, EndDate) VALUES (205, 5, '03/01/2024', '08/31/2024')
INSERT INTO PatInsLi (PatientInsuranceLinkID, PatientInsuranceHistoryID, PatientInsuranceID, OrderID, RelationshipToInsured) VALUES (308, 205, 104, 1, 'C')
--
-- Balances: patient (P) rows and the family (F) row of each guarantor.
INSERT INTO BALANCE (PatientID, BalanceType, Balance, BalanceIns, EmployerBalance) VALUES (1, 'P', 125.5, 300, 0)
INSERT INTO BALANCE (PatientID, BalanceType, Balance, BalanceIns, EmployerBalance) VALUES (1, 'F', 110.5, 420.25, 0)
INSERT INTO BALANCE (PatientID, BalanceType, Balance, BalanceIns, EmployerBalance) VALUES (2, 'P', -15, 120.25, 0)
INSERT INTO BALANCE (PatientID, BalanceType, Balance, BalanceIns, EmployerBalance) VALUES (4, 'P', 40, 0, 0)
INSERT INTO BALANCE (PatientID, BalanceType, Balance, BalanceIns, EmployerBalance) VALUES (4, 'F', 40, 0, 0)
--
-- What makes a person a patient: John and Bobby have visits, Mary a chart encounter, Tim a
-- document in a patient folder. Alice has only a payment and a document in another kind of folder.
INSERT INTO Trans (TransactionID, PatientID, TransactionType, TransactionAmount, TransactionDate, LinkedTransactionID) VALUES (1, 1, 'V', 100, '02/01/2024', 0)
INSERT INTO Trans (TransactionID, PatientID, TransactionType, TransactionAmount, TransactionDate, LinkedTransactionID) VALUES (2, 5, 'V', 80, '04/01/2024', 0)
INSERT INTO Trans (TransactionID, PatientID, TransactionType, TransactionAmount, TransactionDate, LinkedTransactionID) VALUES (3, 4, 'P', -40, '04/02/2024', 0)
INSERT INTO ChEncntr (ENCOUNTERID, PATIENTID, ENCOUNTERDATE, ENCOUNTERNAME) VALUES ('0A1B2C3D4E5F60718293A4B5C6D7E8F9', 2, '03/03/2024', 'Annual exam')
INSERT INTO ObjFld (OBJECTFOLDERID, OBJECTFOLDERNAME, OBJECTFOLDERINACTIVE, ObjectFolderType) VALUES ('F0000000000000000000000000000002', 'Patient Documents', 'F', '2')
INSERT INTO ObjFld (OBJECTFOLDERID, OBJECTFOLDERNAME, OBJECTFOLDERINACTIVE, ObjectFolderType) VALUES ('F0000000000000000000000000000001', 'Practice Forms', 'F', '1')
INSERT INTO Obj (ObjectID, DetailID, ObjectFolderID, ObjectName) VALUES ('0B000000000000000000000000000003', 3, 'F0000000000000000000000000000002', 'School form')
INSERT INTO Obj (ObjectID, DetailID, ObjectFolderID, ObjectName) VALUES ('0B000000000000000000000000000004', 4, 'F0000000000000000000000000000001', 'Payment receipt')
