/*
 * Loads one resource's day for the appointment book into a TAppointmentGroup: appointments, events
 * and slot definitions for a column date. Each Lookup method rebuilds its statement, opens it and
 * reports whether rows came back, closing it again when none did. RetrieveAppointments is the
 * entry point: it fills Group.List with the date's appointments, then calls RetrieveEvents, which
 * keeps only events whose recurrence falls on the date, and RetrieveSlot, which reloads office
 * hours and slot definitions. SlotDefsOnDay and IsSlotFree then work on the filled group's
 * ColumnDate and List.
 */
#include "domain/uAppointmentData.h"

#include "VEXAShared/RTL/DateUtils.h"
#include "VEXAShared/VEXA.Lib.h"
#include "domain/uAppointmentInclude.Resources.h"

namespace uAppointmentData {

using namespace uAppointmentInclude;
using uVEXADatabaseAbstractLayer::TField;

namespace {

// Opens Q and answers whether it has a row; an empty result is closed again.
bool OpenFound(TVEXAAbstractQuery& Q) {
  // A found result stays open on its rows for the caller to read and close.
  Q.Open();
  if (Q.IsEmpty()) {
    Q.Close();
    return false;
  }
  return true;
}

// Every Lookup goes through here, so it can be called again while its previous result is still
// open.
void SetSQL(TVEXAAbstractQuery& Q, const std::string& Text) {
  Q.Close();
  Q.SetSQLText(Text);
}

// Shorthands that read a named field of Q's current row.
std::string Str(TVEXAAbstractQuery& Q, const char* Name) { return Q.FieldByName(Name)->AsString(); }
int Int(TVEXAAbstractQuery& Q, const char* Name) { return Q.FieldByName(Name)->AsInteger(); }
TDateTime Dt(TVEXAAbstractQuery& Q, const char* Name) { return Q.FieldByName(Name)->AsDateTime(); }
bool Flag(TVEXAAbstractQuery& Q, const char* Name) { return Q.FieldByName(Name)->AsBoolean(); }

// The stored recurrences count in whole days: a date column with a time of day still means its day.
TDateTime DayOf(TDateTime Value) { return Value == 0 ? 0 : DateUtils::DateOf(Value); }

// The interval of a yearly event: the tables hold no year count, so a stored "E" recurs every year.
constexpr int StoredYearInterval = 1;

}  // namespace

TdatAppointmentData::TdatAppointmentData() = default;
TdatAppointmentData::~TdatAppointmentData() = default;

// O, C and D are inactive whatever the flag. Any other status, the empty one included, is active
// unless Inactive is set. Example: ("S", false) gives true, ("D", false) gives false.
bool TdatAppointmentData::IsAppointmentActive(const std::string& Status, bool Inactive) {
  if (Status == "O" || Status == "C" || Status == "D") return false;
  return !Inactive;
}

bool TdatAppointmentData::LookupAppointments(TDateTime ADate, int ResourceID) {
  std::string S =
      "SELECT AppointmentID, ResourceID, PatientID, NewPatientFirstName, NewPatientMiddleName, NewPatientLastName, "
      "NewPatientPhoneNumber, NewPatientSocialSecurity, NewPatientBirthDate, NewPatientSex, ReasonForAppointment, "
      "ReferringDoctorID, AppointmentStatus, AppointmentTypeID, AppointmentDate, StartTime, EndTime, HasComments "
      "FROM Appt\n"
      "WHERE AppointmentDate >= :StartDate\n"
      "AND AppointmentDate <= :EndDate";
  // A ResourceID of 0 or less drops the filter, so every resource's appointments on the date come
  // back. The ID is written into the text as a number.
  if (ResourceID > 0) S += "\nAND ResourceID = " + std::to_string(ResourceID);
  // Only rows with InWorkspace 'F' are listed.
  S += "\nAND InWorkspace = 'F'";
  SetSQL(qryAppointments, S);
  qryAppointments.ParamByName("StartDate")->SetAsDateTime(ADate);
  // Both bounds take ADate, so only rows whose AppointmentDate equals ADate exactly match.
  qryAppointments.ParamByName("EndDate")->SetAsDateTime(ADate);
  return OpenFound(qryAppointments);
}

bool TdatAppointmentData::LookupEvents(TDateTime ADate, int ResourceID) {
  std::string S = "SELECT * FROM ApptEvnt";
  std::string Joiner = "\nWHERE ";
  // With a positive ResourceID, events whose ResourceID is 0 or less are returned next to that
  // resource's own events.
  if (ResourceID > 0) {
    S += "\nWHERE ((ResourceID <= 0) OR (ResourceID = " + std::to_string(ResourceID) + "))";
    Joiner = "\nAND ";
  }
  // A row qualifies when its range covers ADate, when it starts on or before ADate and has no end,
  // or when it has no start at all. Its weekdays and recurrence are checked later in
  // RetrieveEvents.
  S += Joiner +
       "((StartDate <= :StartDate1 AND EndDate >= :EndDate) OR (StartDate <= :StartDate2 AND EndDate IS NULL) OR "
       "(StartDate IS NULL))";
  SetSQL(qryEvents, S);
  // All three placeholders take ADate.
  for (const char* P : {"StartDate1", "EndDate", "StartDate2"}) qryEvents.ParamByName(P)->SetAsDateTime(ADate);
  return OpenFound(qryEvents);
}

bool TdatAppointmentData::LookupSlotsByResource(int ResourceID) {
  // The inner join drops any ApptS2R row whose AppointmentSlotID has no ApptSlot row.
  SetSQL(qrySlotsByResource,
         "SELECT ApptS2R.SlotToResourceID, ApptS2R.EndTime, ApptS2R.StartTime, ApptS2R.OnDay, "
         "ApptS2R.AppointmentSlotID, ApptS2R.WeekNumber, ApptS2R.MonthNumber, ApptS2R.EventType, ApptS2R.StartDate, "
         "ApptS2R.DayQualifier, ApptS2R.EndDate, ApptS2R.DayNumber, ApptSlot.AppointmentSlotName, "
         "ApptSlot.BackgroundColor, ApptSlot.TextColor FROM ApptS2R\n"
         "INNER JOIN ApptSlot ON ApptSlot.AppointmentSlotID = Appts2r.AppointmentSlotID\n"
         "WHERE ApptS2R.ResourceID = :ResourceID");
  qrySlotsByResource.ParamByName("ResourceID")->SetAsInteger(ResourceID);
  return OpenFound(qrySlotsByResource);
}

bool TdatAppointmentData::LookupPatientAppointments(int PatientID) {
  // Returns all of the patient's appointments on any date, as long as the appointment is not
  // marked inactive.
  SetSQL(qryPatientAppointments,
         "SELECT\n"
         "    AppointmentID, ResourceID, PatientID, EncounterID, ReasonForAppointment,\n"
         "    ReferringDoctorID, AppointmentStatus, AppointmentTypeID, AppointmentDate,\n"
         "    StartTime, EndTime, BeenReminded, WalkIn, UserID, CreatedDate, NeedSooner,\n"
         "    LocationID, InWorkspace, RemoveUserID, RemoveReason, RemoveDate,\n"
         "    RemoveTime, AppointmentInactive\n"
         "FROM\n"
         "    APPT\n"
         "WHERE \n"
         "    APPT.PatientID = :PatientID\n"
         "AND \n"
         "   APPT.AppointmentInactive = 'F'");
  qryPatientAppointments.ParamByName("PatientID")->SetAsInteger(PatientID);
  return OpenFound(qryPatientAppointments);
}

namespace {

// Builds "SELECT * FROM Table WHERE Column = :Param". Table and Column come only from the fixed
// texts of the callers below.
bool LookupByKey(TVEXAAbstractQuery& Q, const char* Table, const char* Column, const char* Param, int Value) {
  SetSQL(Q, std::string("SELECT * FROM ") + Table + "\nWHERE " + Column + " = :" + Param);
  Q.ParamByName(Param)->SetAsInteger(Value);
  return OpenFound(Q);
}

}  // namespace

bool TdatAppointmentData::LookupAppointment(int AppointmentID) {
  return LookupByKey(qryAppointment, "Appt", "AppointmentID", "AppointmentID", AppointmentID);
}
bool TdatAppointmentData::LookupAppointmentResource(int ResourceID) {
  return LookupByKey(qryAppointmentResource, "ApptRsrc", "ResourceID", "ResourceID", ResourceID);
}
bool TdatAppointmentData::LookupAppointmentType(int AppointmentTypeID) {
  return LookupByKey(qryAppointmentType, "ApptType", "AppointmentTypeID", "AppointmentTypeID", AppointmentTypeID);
}
bool TdatAppointmentData::LookupExamRoom(int ExamRoomID) {
  return LookupByKey(qryExamRoom, "ExamRoom", "ExamRoomID", "ExamRoomID", ExamRoomID);
}
bool TdatAppointmentData::LookupExamRoomByAppointment(int AppointmentID) {
  // Finds the exam room through its AppointmentID column, not its own key.
  return LookupByKey(qryExamRoomByAppointment, "ExamRoom", "AppointmentID", "AppointmentID", AppointmentID);
}
bool TdatAppointmentData::LookupEvent(int EventID) {
  // The parameter is named EventID, while the column is AppointmentEventID.
  return LookupByKey(qryEvent, "ApptEvnt", "AppointmentEventID", "EventID", EventID);
}

void TdatAppointmentData::RetrieveAppointments(TAppointmentGroup& Group, TDateTime ADate, bool IncludeCanceled) {
  const int ResourceID = Group.Resource.ResourceID;
  Group.ColumnDate = ADate;
  Group.DayNum = DateUtils::DayOfWeek(ADate) - 1;

  // A local query, separate from the class's queries, used to look up the patient of each
  // appointment row.
  TVEXAAbstractQuery qryPatient("qryPatient");
  qryPatient.SetSQLText(
      "SELECT PatientID, FirstName, MiddleName, LastName, GoByName, BirthDate, ChartNumber, Sex, MainPhoneID "
      "FROM Patients\n"
      "WHERE PatientID = :PatientID");
  // Caches the last patient lookup, so consecutive appointments of one patient reuse the open row.
  // Example: rows for patients 5, 5, 7 open qryPatient twice. A patient who comes back after
  // another one is looked up again.
  int LastPatientID = 0;
  bool PatientFound = false;

  // Closes qryAppointments and qryEvents whenever the method leaves, an exception included, so
  // neither stays open after a load.
  struct TCloser {
    TVEXAAbstractQuery& A;
    TVEXAAbstractQuery& E;
    ~TCloser() {
      A.Close();
      E.Close();
    }
  } Closer{qryAppointments, qryEvents};

  if (LookupAppointments(ADate, ResourceID)) {
    for (qryAppointments.First(); !qryAppointments.Eof(); qryAppointments.Next()) {
      const std::string Status = Str(qryAppointments, "AppointmentStatus");
      // Without IncludeCanceled, only O and C are skipped. D rows are still added, although
      // IsAppointmentActive treats them as inactive.
      if (!IncludeCanceled && (Status == "O" || Status == "C")) continue;

      auto Item = std::make_unique<TScheduledItem>();
      Item->Owner = &Group;
      Item->ID = Int(qryAppointments, "AppointmentID");
      Item->Event = false;
      Item->AppointmentStatus = Status;
      TField* TypeField = qryAppointments.FieldByName("AppointmentTypeID");
      // A null appointment type is stored as -1.
      Item->AppointmentTypeID = TypeField->IsNull() ? -1 : TypeField->AsInteger();
      Item->ReasonForAppointment = Str(qryAppointments, "ReasonForAppointment");
      Item->ReferDoctorID = Int(qryAppointments, "ReferringDoctorID");
      Item->PatientID = Int(qryAppointments, "PatientID");
      // A positive PatientID takes name, birth date, sex, phone and chart from Patients. Otherwise
      // the appointment's NewPatient columns supply name, birth date and sex, and there is no
      // phone or chart.
      if (Item->PatientID > 0) {
        if (Item->PatientID != LastPatientID || !qryPatient.Active()) {
          qryPatient.Close();
          qryPatient.ParamByName("PatientID")->SetAsInteger(Item->PatientID);
          qryPatient.Open();
          LastPatientID = Item->PatientID;
          PatientFound = !qryPatient.IsEmpty();
        }
        if (PatientFound) {
          Item->PatientName = VEXA::Lib::VEXALib::BuildName(Str(qryPatient, "FirstName"), Str(qryPatient, "MiddleName"),
                                                 Str(qryPatient, "LastName"), Str(qryPatient, "GoByName"));
          // Example: patient 42 gives "<name> - 42".
          Item->Description = Item->PatientName + " - " + std::to_string(Item->PatientID);
          Item->BirthDate = Dt(qryPatient, "BirthDate");
          Item->PatientSex = Str(qryPatient, "Sex");
          Item->PhoneNumberID = Int(qryPatient, "MainPhoneID");
          Item->ChartNumber = Str(qryPatient, "ChartNumber");
        } else {
          // The ID has no Patients row, so the name stays empty and the description falls back to
          // a resource text.
          Item->Description = Resources::_sPatient;
        }
      } else {
        Item->PatientName =
            VEXA::Lib::VEXALib::BuildName(Str(qryAppointments, "NewPatientFirstName"), Str(qryAppointments, "NewPatientMiddleName"),
                               Str(qryAppointments, "NewPatientLastName"), "");
        Item->Description = Item->PatientName;
        Item->BirthDate = Dt(qryAppointments, "NewPatientBirthDate");
        Item->PatientSex = Str(qryAppointments, "NewPatientSex");
      }
      // Only the time of day is kept; the column date lives in Group.ColumnDate.
      Item->StartTime = DateUtils::TimeOf(Dt(qryAppointments, "StartTime"));
      Item->EndTime = DateUtils::TimeOf(Dt(qryAppointments, "EndTime"));
      Item->HasComments = Flag(qryAppointments, "HasComments");
      // The item is released into Group.List, which then holds the only pointer to it.
      Group.List.Add(Item.release());
    }
  }
  qryPatient.Close();

  // Events and slots are loaded even when the date has no appointments.
  RetrieveEvents(Group, ADate);
  RetrieveSlot(Group);
}

void TdatAppointmentData::RetrieveEvents(TAppointmentGroup& Group, TDateTime ADate) {
  if (!LookupEvents(ADate, Group.Resource.ResourceID)) return;
  static const char* const DayFlags[7] = {"EventOnSunday",   "EventOnMonday", "EventOnTuesday", "EventOnWednesday",
                                          "EventOnThursday", "EventOnFriday", "EventOnSaturday"};
  // The statement only narrows the rows by their date range; each row is then shown exactly on the
  // days its recurrence falls on.
  for (qryEvents.First(); !qryEvents.Eof(); qryEvents.Next()) {
    // Days runs from index 0 for Sunday to 6 for Saturday, in the order of DayFlags.
    TOnDayArray Days{};
    for (int I = 0; I < 7; ++I) Days[size_t(I)] = Flag(qryEvents, DayFlags[I]);
    const std::string Kind = Str(qryEvents, "EventType");
    const int DayNumber = Int(qryEvents, "DayNumber");
    // Start and end are cut to their day, and yearly events recur every year, so a row appears
    // only on the dates its recurrence produces.
    if (!RecursOnDay(DayOf(Dt(qryEvents, "StartDate")), DayOf(Dt(qryEvents, "EndDate")), Kind, Days, DayNumber,
                     Int(qryEvents, "DayQualifier"), Int(qryEvents, "WeekNumber"), Int(qryEvents, "MonthNumber"),
                     StoredYearInterval, ADate))
      continue;
    auto Item = std::make_unique<TScheduledItem>();
    Item->ID = Int(qryEvents, "AppointmentEventID");
    Item->Event = true;
    Item->StartTime = DateUtils::TimeOf(Dt(qryEvents, "StartTime"));
    Item->EndTime = DateUtils::TimeOf(Dt(qryEvents, "EndTime"));
    Item->Description = Str(qryEvents, "AppointmentEventName");
    Item->TextColor = Int(qryEvents, "TextColor");
    Item->BackgroundColor = Int(qryEvents, "BackgroundColor");
    Item->HasComments = Flag(qryEvents, "HasComments");
    Item->Owner = &Group;
    // Whole-day events go to their own list. The others join the appointments in List, where
    // IsSlotFree skips them by their Event flag.
    if (Flag(qryEvents, "EntireDayEvent")) {
      Group.EntireDayEvents.Add(Item.release());
    } else {
      Group.List.Add(Item.release());
    }
  }
}

void TdatAppointmentData::RetrieveSlot(TAppointmentGroup& Group) {
  TSlot& Slot = Group.Slot;
  Slot.ResourceID = Group.Resource.ResourceID;
  // Definitions and hours are reset first, so a resource ID of 0 or less leaves the group with no
  // slots and default hours.
  Slot.SlotDefs.Clear();
  Slot.Hours = TSlotHours{};
  if (Slot.ResourceID <= 0) return;

  if (LookupAppointmentResource(Slot.ResourceID)) {
    Group.Resource.DetailID = Int(qryAppointmentResource, "ResourceDetailID");
    // The resource name is used only when the group has no description yet.
    if (Group.Description.empty()) Group.Description = Str(qryAppointmentResource, "ResourceName");
    static const char* const Prefix[7] = {"SUN", "MON", "TUE", "WED", "THU", "FRI", "SAT"};
    for (int I = 0; I < 7; ++I) {
      // The columns run SUNSTART/SUNEND through SATSTART/SATEND, in Sunday-first order.
      TField* Start = qryAppointmentResource.FieldByName(std::string(Prefix[I]) + "START");
      TField* End = qryAppointmentResource.FieldByName(std::string(Prefix[I]) + "END");
      TStartEndTime& H = Slot.Hours[size_t(I)];
      // A day has office hours only when both its start and end are set. Otherwise it is marked
      // NotOnDay with zero times.
      H.OfficeHours = !Start->IsNull() && !End->IsNull();
      H.NotOnDay = !H.OfficeHours;
      H.StartTime = H.OfficeHours ? DateUtils::TimeOf(Start->AsDateTime()) : 0;
      H.EndTime = H.OfficeHours ? DateUtils::TimeOf(End->AsDateTime()) : 0;
    }
    qryAppointmentResource.Close();
  }

  // Slot definitions are still loaded when the resource row itself is missing.
  if (!LookupSlotsByResource(Slot.ResourceID)) return;
  for (qrySlotsByResource.First(); !qrySlotsByResource.Eof(); qrySlotsByResource.Next()) {
    auto Def = std::make_unique<TSlotDef>();
    Def->StartTime = DateUtils::TimeOf(Dt(qrySlotsByResource, "StartTime"));
    Def->EndTime = DateUtils::TimeOf(Dt(qrySlotsByResource, "EndTime"));
    Def->AppointmentSlotID = Str(qrySlotsByResource, "AppointmentSlotID");
    Def->AppointmentSlotName = Str(qrySlotsByResource, "AppointmentSlotName");
    Def->TextColor = Int(qrySlotsByResource, "TextColor");
    Def->BackgroundColor = Int(qrySlotsByResource, "BackgroundColor");
    Def->EventType = Str(qrySlotsByResource, "EventType");
    Def->StartDate = DayOf(Dt(qrySlotsByResource, "StartDate"));
    Def->EndDate = DayOf(Dt(qrySlotsByResource, "EndDate"));
    Def->MonthNum = Int(qrySlotsByResource, "MonthNumber");
    Def->WeekNum = Int(qrySlotsByResource, "WeekNumber");
    Def->DayQualifier = Int(qrySlotsByResource, "DayQualifier");
    // OnDay is stored as a bit set and turned into the per-weekday array used by RecursOnDay.
    Def->OnDayArray = OnDayBitsToArray(Int(qrySlotsByResource, "OnDay"));
    Def->DayNum = Int(qrySlotsByResource, "DayNumber");
    Slot.SlotDefs.Add(Def.release());
  }
  qrySlotsByResource.Close();
}

// Returns the definitions whose recurrence falls on the group's ColumnDate, using an interval of
// 1. The pointers stay owned by Group.Slot.SlotDefs.
std::vector<TSlotDef*> SlotDefsOnDay(const TAppointmentGroup& Group) {
  std::vector<TSlotDef*> Out;
  for (TSlotDef* Def : Group.Slot.SlotDefs) {
    if (RecursOnDay(Def->StartDate, Def->EndDate, Def->EventType, Def->OnDayArray, Def->DayNum, Def->DayQualifier,
                    Def->WeekNum, Def->MonthNum, 1, Group.ColumnDate))
      Out.push_back(Def);
  }
  return Out;
}

// Events and appointments with status O, C or D never block a slot. The overlap test treats end
// times as open, so with a 9:00 to 9:30 slot, an appointment from 9:30 to 10:00 fails 9:30 < 9:30
// and leaves the slot free.
bool IsSlotFree(const TAppointmentGroup& Group, const TSlotDef& Slot) {
  for (const TScheduledItem* Item : Group.List) {
    if (Item->Event || !TdatAppointmentData::IsAppointmentActive(Item->AppointmentStatus, false)) continue;
    if (Item->StartTime < Slot.EndTime && Slot.StartTime < Item->EndTime) return false;
  }
  return true;
}

}  // namespace uAppointmentData
