#include "VEXAShared/RTL/SysUtils.h"

namespace SysUtils {

void Assert(bool Cond, std::string_view Msg, std::string_view Unit) {
  if (Cond) return;
  std::string Text(Msg.empty() ? std::string_view("Assertion failure") : Msg);
  if (!Unit.empty()) {
    Text += " (";
    Text += Unit;
    Text += ")";
  }
  throw EAssertionFailed(std::move(Text));
}

void Abort() { throw EAbort("Operation aborted"); }

}  // namespace SysUtils
