#pragma once
// Subcommands of the zor host. Each feature area registers its own subcommands
// in its own Cmd*.cpp file; main() calls every Register function below in order.

#include <CLI/CLI.hpp>

#include <functional>
#include <string>
#include <vector>

namespace Commands {

// Options every subcommand sees.
struct TGlobalOptions {
  bool Trace = false;
};

TGlobalOptions& GlobalOptions();

void RegisterDemoCommand(CLI::App& App);
void RegisterPlugInsCommand(CLI::App& App);
void RegisterDbCommand(CLI::App& App);
void RegisterServerCommand(CLI::App& App);
void RegisterLoginCommand(CLI::App& App);
void RegisterEdiCommand(CLI::App& App);
// zor ledger update|delete, zor balance, zor aging.
void RegisterLedgerCommand(CLI::App& App);
void RegisterHl7Command(CLI::App& App);
void RegisterMailMergeCommand(CLI::App& App);
void RegisterPatientCommand(CLI::App& App);
void RegisterScriptCommand(CLI::App& App);
void RegisterUnitsCommand(CLI::App& App);
void RegisterScheduleCommand(CLI::App& App);
void RegisterSuperbillCommand(CLI::App& App);

}  // namespace Commands
