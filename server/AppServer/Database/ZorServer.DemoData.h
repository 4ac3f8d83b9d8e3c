#pragma once
// The demo practice: a small, coherent practice that the walk-through and the domain tests use.
// Deterministic: the same day gives the same rows (appointments lie around that day).

#include "server/AppServer/Database/ZorServer.Database.h"

#include <string>

namespace ZorServer::DemoData {

// Inserts the practice into an empty schema, inside the caller's transaction on Conn. Today is a
// date-time day number; UserPasswordHash is the hash every demo user gets.
void LoadDemoPractice(Database::TDatabase& Db, Database::IDbConnection& Conn, double Today,
                      const std::string& UserPasswordHash);

// Sizes the walk-through and the tests rely on.
inline constexpr int kDemoPatientCount = 50;
inline constexpr int kDemoDoctorCount = 3;
inline constexpr int kDemoInsuranceCount = 5;

}  // namespace ZorServer::DemoData
