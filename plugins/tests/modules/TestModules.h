#pragma once
// What the test modules register, shared by the modules and the tests that load them.

#include <string>

namespace TestModules {

inline constexpr const char* TypeMenu = "A1000000000000000000000000000001";
inline constexpr const char* TypeToolbar = "A1000000000000000000000000000002";
inline constexpr const char* TypeOther = "A1000000000000000000000000000003";

}  // namespace TestModules

// Defined by the test program (which exports its symbols); a module loaded elsewhere finds no
// definition and records nothing.
extern "C" void VEXATestRecordEvent(const char* Event) __attribute__((weak));

inline void RecordEvent(const std::string& Event) {
  if (VEXATestRecordEvent) VEXATestRecordEvent(Event.c_str());
}
