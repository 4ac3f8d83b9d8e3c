/*
 * Lists the demo steps in running order and registers "zor demo". That command makes the data
 * folder, then runs every step in list order with one context that writes to standard output,
 * numbering each step's heading from 1.
 */
#include "Demo.h"

#include "Commands.h"

#include <filesystem>
#include <iostream>

namespace Demo {

const std::vector<TDemoStep>& DemoSteps() {
  // Built once, on the first call. The list order is the run order, so a step that needs
  // DemoPractice must come after DemoServer, or it gets an empty database name.
  static const std::vector<TDemoStep> Steps = {
      {"Plug-in modules", DemoPlugIns},
      {"Application server", DemoServer},
      {"Login session and server-backed configuration", DemoLogin},
      {"Query layer", DemoQuery},
      {"Patients of one family and their coverage", DemoPatients},
      {"Appointment book and superbills", DemoSuperbill},
      {"Statement line", DemoStatementLine},
      {"Configuration sections and release notes", DemoConfig},
      {"X12 interchange envelope", DemoX12Envelope},
      {"EDI viewer: 270 inquiry and 271 response", DemoEdi},
      {"Ledger: a visit, its claim, the balance and the aging", DemoLedger},
      {"HL7 v2.5.1: ADT message built, written, viewed and acknowledged", DemoHl7},
      {"Mail merge: a recall letter as PDF", DemoMailMerge},
      {"Scripts: unit parsing, conversion and an EDI script check", DemoScript},
  };
  return Steps;
}

}  // namespace Demo

namespace Commands {

void RegisterDemoCommand(CLI::App& App) {
  auto* Cmd = App.add_subcommand("demo", "Walk through the product's main job on the embedded default database");
  static std::string DataDir;
  Cmd->add_option("--data-dir", DataDir, "Folder for the demo's files (default: ./zor-demo-data)");
  Cmd->callback([] {
    Demo::TDemoContext Ctx;
    Ctx.Out = &std::cout;
    Ctx.DataDir = DataDir.empty() ? std::string("zor-demo-data") : DataDir;
    // Does nothing if the folder already exists, and throws if it cannot be made.
    std::filesystem::create_directories(Ctx.DataDir);
    int N = 0;
    for (const auto& Step : Demo::DemoSteps()) {
      // N counts the steps run, so the closing line reports how many there were.
      std::cout << "== " << ++N << ". " << Step.Title << " ==\n";
      Step.Run(Ctx);
      std::cout << '\n';
    }
    std::cout << "Demo finished: " << N << " steps.\n";
  });
}

}  // namespace Commands
