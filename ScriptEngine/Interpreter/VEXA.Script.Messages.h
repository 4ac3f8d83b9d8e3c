#pragma once
// The interpreter's texts (Messages.def) and the error it raises while compiling.

#include <string>
#include <string_view>

namespace VEXA::Script::Messages {

enum class TMsg {
#define VEXA_SCRIPT_MESSAGE(Name, Text) Name,
#include "Messages.def"
};

// The text of Msg with its one argument put in place of %s.
std::string MessageText(TMsg Msg, std::string_view Arg = {});

// Compilation stops at the first error; Line and Column are 1-based (column in bytes).
struct ECompileError {
  int Line = 0;
  int Column = 0;
  std::string Text;
};

[[noreturn]] void CompileError(int Line, int Column, TMsg Msg, std::string_view Arg = {});

}  // namespace VEXA::Script::Messages
