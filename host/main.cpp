// zor: the command-line host of ZorLib.

#include "Commands.h"

#include "VEXAShared/RTL/SysUtils.h"
#include "server/AppServer/ZorServer.Embedded.h"
#include "VEXAShared/VEXA.VersionLib.h"

#include <spdlog/sinks/stdout_color_sinks.h>
#include <spdlog/spdlog.h>

#include <iostream>

namespace Commands {
// A function-local static, so the --trace flag bound in main, the parse callback and every
// registered command share one TGlobalOptions, constructed on first call.
TGlobalOptions& GlobalOptions() {
  static TGlobalOptions Options;
  return Options;
}
}  // namespace Commands

// The file version of the zor executable, read back by VEXAVersionLib::GetFileVersion.
VEXA_DECLARE_MODULE_VERSION();

static std::string VersionText() {
  return "zor " + std::to_string(ZOR_VERSION_MAJOR) + "." + std::to_string(ZOR_VERSION_MINOR) + "." +
         std::to_string(ZOR_VERSION_RELEASE) + "." + std::to_string(ZOR_VERSION_BUILD);
}

int main(int argc, char** argv) {
  // sqlite: and postgresql:// connection strings open the application server inside this process.
  ZorServer::Embedded::RegisterEmbeddedServer();
  CLI::App App{"zor - the ZorLib command-line host: practice data, EDI, HL7 and more"};
  App.set_version_flag("--version", VersionText());
  App.add_flag("--trace", Commands::GlobalOptions().Trace, "Write developer trace output to standard error");
  // Exactly one subcommand must be given. A bare "zor" therefore ends as a CLI::ParseError.
  App.require_subcommand(1);

  Commands::RegisterDemoCommand(App);
  Commands::RegisterPlugInsCommand(App);
  Commands::RegisterDbCommand(App);
  Commands::RegisterServerCommand(App);
  Commands::RegisterLoginCommand(App);
  Commands::RegisterEdiCommand(App);
  Commands::RegisterLedgerCommand(App);
  Commands::RegisterHl7Command(App);
  Commands::RegisterMailMergeCommand(App);
  Commands::RegisterPatientCommand(App);
  Commands::RegisterScriptCommand(App);
  Commands::RegisterUnitsCommand(App);
  Commands::RegisterScheduleCommand(App);
  Commands::RegisterSuperbillCommand(App);

  // The developer trace sink: off unless asked for.
  App.parse_complete_callback([] {
    // Runs once parsing has finished, so Trace already holds the --trace value when the level is
    // chosen.
    auto Sink = spdlog::stderr_color_st("trace");
    spdlog::set_default_logger(Sink);
    spdlog::set_level(Commands::GlobalOptions().Trace ? spdlog::level::trace : spdlog::level::off);
  });

  try {
    // CLI11 runs the chosen subcommand's callbacks inside parse, so failures of the command itself
    // arrive in these handlers too.
    App.parse(argc, argv);
  } catch (const CLI::ParseError& E) {
    // Prints the help, version or parse error and returns CLI11's exit code, which is 0 for --help
    // and --version.
    return App.exit(E);
  } catch (const SysUtils::Exception& E) {
    // Any exception that escapes the command becomes a single "zor: " line on standard error and
    // exit status 1.
    std::cerr << "zor: " << E.Message() << '\n';
    return 1;
  } catch (const std::exception& E) {
    std::cerr << "zor: " << E.what() << '\n';
    return 1;
  }
  return 0;
}
