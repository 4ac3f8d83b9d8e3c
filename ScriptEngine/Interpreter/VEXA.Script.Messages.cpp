/*
 * Turns a message id from Messages.def, plus one argument, into text, or into a thrown
 * ECompileError carrying its position.
 */
#include "VEXA.Script.Messages.h"

namespace VEXA::Script::Messages {

namespace {
constexpr const char* Texts[] = {
#define VEXA_SCRIPT_MESSAGE(Name, Text) Text,
#include "Messages.def"
};
}  // namespace

std::string MessageText(TMsg Msg, std::string_view Arg) {
  std::string Text = Texts[static_cast<int>(Msg)];
  const size_t At = Text.find("%s");
  // Only the first %s is replaced; a text without one ignores Arg.
  if (At != std::string::npos) Text.replace(At, 2, Arg);
  return Text;
}

void CompileError(int Line, int Column, TMsg Msg, std::string_view Arg) {
  throw ECompileError{Line, Column, MessageText(Msg, Arg)};
}

}  // namespace VEXA::Script::Messages
