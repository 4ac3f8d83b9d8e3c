#pragma once
// TdatAppointmentData: the appointment book's statements (one query per lookup) and the loading of
// one column of the book: a resource's appointments, events and slots on one day.
//
// Ownership: the data module owns its queries; RetrieveAppointments adds items to the group it is
// given (the group owns them).

#include <memory>
#include <string>

#include "domain/uAppointmentInclude.h"
#include "server/uVEXADatabaseAbstractLayer.h"

namespace uAppointmentData {

using uAppointmentInclude::TDateTime;
using uVEXADatabaseAbstractLayer::TVEXAAbstractQuery;

class TdatAppointmentData {
 public:
  TdatAppointmentData();
  ~TdatAppointmentData();
  TdatAppointmentData(const TdatAppointmentData&) = delete;
  TdatAppointmentData& operator=(const TdatAppointmentData&) = delete;

  // False for an appointment canceled by the office ("O") or the patient ("C"), deleted ("D") or
  // flagged inactive.
  static bool IsAppointmentActive(const std::string& Status, bool Inactive);

  // Each opens its query and answers whether a row was found (the query is closed when not).
  bool LookupAppointments(TDateTime ADate, int ResourceID);
  bool LookupEvents(TDateTime ADate, int ResourceID);
  bool LookupSlotsByResource(int ResourceID);
  bool LookupPatientAppointments(int PatientID);
  bool LookupAppointment(int AppointmentID);
  bool LookupAppointmentResource(int ResourceID);
  bool LookupAppointmentType(int AppointmentTypeID);
  bool LookupExamRoom(int ExamRoomID);
  bool LookupExamRoomByAppointment(int AppointmentID);
  bool LookupEvent(int EventID);

  // Fills one column: Group's List and EntireDayEvents receive the day's appointments and events
  // (canceled appointments only when IncludeCanceled), Group's Slot the resource's office hours and
  // slot definitions. Events and slots recur exactly as RecursOnDay says.
  void RetrieveAppointments(uAppointmentInclude::TAppointmentGroup& Group, TDateTime ADate, bool IncludeCanceled);

  TVEXAAbstractQuery qryAppointments{"qryAppointments"};
  TVEXAAbstractQuery qryEvents{"qryEvents"};
  TVEXAAbstractQuery qrySlotsByResource{"qrySlotsByResource"};
  TVEXAAbstractQuery qryPatientAppointments{"qryPatientAppointments"};
  TVEXAAbstractQuery qryAppointment{"qryAppointment"};
  TVEXAAbstractQuery qryAppointmentResource{"qryAppointmentResource"};
  TVEXAAbstractQuery qryAppointmentType{"qryAppointmentType"};
  TVEXAAbstractQuery qryExamRoom{"qryExamRoom"};
  TVEXAAbstractQuery qryExamRoomByAppointment{"qryExamRoomByAppointment"};
  TVEXAAbstractQuery qryEvent{"qryEvent"};

 private:
  void RetrieveEvents(uAppointmentInclude::TAppointmentGroup& Group, TDateTime ADate);
  void RetrieveSlot(uAppointmentInclude::TAppointmentGroup& Group);
};

// The slot definitions of a column that recur on its date, in the order they were loaded.
std::vector<uAppointmentInclude::TSlotDef*> SlotDefsOnDay(const uAppointmentInclude::TAppointmentGroup& Group);
// True when no active appointment of the column overlaps the slot's time.
bool IsSlotFree(const uAppointmentInclude::TAppointmentGroup& Group, const uAppointmentInclude::TSlotDef& Slot);

}  // namespace uAppointmentData
