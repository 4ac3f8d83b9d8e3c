// The script lexer on arbitrary bytes: every input ends in end-of-file or a compile error with a
// position inside the text, never a crash or a read past the end.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "ScriptEngine/Interpreter/VEXA.Script.Lexer.h"
#include "ScriptEngine/Interpreter/VEXA.Script.Messages.h"

using namespace VEXA::Script;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  const std::string Text(reinterpret_cast<const char*>(Data), Size);
  Lexer::TLexer L(Text);
  try {
    for (size_t N = 0; N <= Size + 1; ++N) {
      const Lexer::TToken T = L.Next();
      if (T.Line < 1 || T.Column < 1) std::abort();
      if (T.Kind == Lexer::TTokenKind::EndOfFile) return 0;
    }
    std::abort();  // more tokens than bytes: the lexer did not advance
  } catch (const Messages::ECompileError& E) {
    if (E.Line < 1 || E.Column < 1) std::abort();
  }
  return 0;
}
