#pragma once
// The walk-through of the product's main job run by "zor demo". Every feature
// area adds one step function; the steps run in the order of DemoSteps().

#include <iosfwd>
#include <string>
#include <vector>

namespace Demo {

struct TDemoContext {
  std::ostream* Out = nullptr;
  std::string DataDir;  // where the demo keeps its files (the embedded database, ...)
};

struct TDemoStep {
  const char* Title;
  void (*Run)(TDemoContext& Ctx);
};

// ZOR_PASSWORD, or the demo-only password the demo database at Path keeps as a setting.
std::string DemoPassword(const std::string& Path);
// The demo practice's database file; empty, after a line saying so, when the server step has not
// made it yet.
std::string DemoPractice(TDemoContext& Ctx);

// The steps, in the order they run.
const std::vector<TDemoStep>& DemoSteps();

// Step functions, one per feature area (each in its own Demo*.cpp).
void DemoStatementLine(TDemoContext& Ctx);
void DemoPlugIns(TDemoContext& Ctx);
void DemoServer(TDemoContext& Ctx);
void DemoLogin(TDemoContext& Ctx);
void DemoQuery(TDemoContext& Ctx);
void DemoPatients(TDemoContext& Ctx);
void DemoConfig(TDemoContext& Ctx);
void DemoX12Envelope(TDemoContext& Ctx);
void DemoEdi(TDemoContext& Ctx);
void DemoLedger(TDemoContext& Ctx);
void DemoHl7(TDemoContext& Ctx);
void DemoMailMerge(TDemoContext& Ctx);
void DemoScript(TDemoContext& Ctx);
void DemoSuperbill(TDemoContext& Ctx);

}  // namespace Demo
