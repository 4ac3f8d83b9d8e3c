#include "Demo.h"

#include <ostream>

namespace Demo {

void DemoStatementLine(TDemoContext& Ctx) {
  *Ctx.Out << "(statement line comes with the core library)\n";
}

}  // namespace Demo
