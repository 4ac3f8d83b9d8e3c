/*
 * Copies a script character by character into a new string while a small state machine tracks
 * whether the scan is in code, in a quoted literal, or in one of three comment forms. A %NAME%
 * sequence met in code or in a literal is looked up in the token list and replaced, while inside
 * comments it is copied as written. States change only on characters of the source script and
 * never on inserted values, so a quote inside a replaced value cannot open or close a literal.
 */
#include "VEXA.Script.TokenReplace.h"

#include "VEXAShared/RTL/SysUtils.h"

namespace VEXA::Script::TokenReplace {

namespace {

// Only these characters may form a token name; any other character ends the scan, so "%A B%" is
// not a token.
bool IsNameChar(char C) {
  return (C >= 'a' && C <= 'z') || (C >= 'A' && C <= 'Z') || (C >= '0' && C <= '9') || C == '_' || C == '.' ||
         C == '-';
}

}  // namespace

std::string TTokenReplace::ReplaceTokens(std::string_view Script, const Classes::TStringList& TokenValues) const {
  std::string Out;
  Out.reserve(Script.size());
  // Where the scan is: in code, in a 'string', in a { } or (* *) comment, or in a // comment.
  enum { Code, Literal, Brace, ParenStar, LineComment } State = Code;
  for (size_t I = 0; I < Script.size(); ++I) {
    const char C = Script[I];
    if (C == '%' && State != Brace && State != ParenStar && State != LineComment) {
      size_t J = I + 1;
      while (J < Script.size() && IsNameChar(Script[J])) ++J;
      // J > I + 1 rejects an empty name: in "%%X%" the first '%' is copied plain and the second
      // starts the token X.
      if (J < Script.size() && Script[J] == '%' && J > I + 1) {
        const std::string_view Name = Script.substr(I + 1, J - I - 1);
        const int Index = TokenValues.IndexOfName(Name);
        if (Index >= 0) {
          const std::string Value = TokenValues.ValueFromIndex(Index);
          if (State == Literal) {
            for (char V : Value) {
              Out += V;
              if (V == '\'') Out += '\'';
            }
          } else {
            Out += Value;
          }
          I = J;
          continue;
        }
      }
      // An unknown name copies only the opening '%'; the name and its closing '%' are then scanned
      // again, so with A unknown and B known, "%A%B%" gives "%A" followed by the value of B.
      Out += C;
      continue;
    }
    Out += C;
    switch (State) {
      case Code:
        if (C == '\'') State = Literal;
        else if (C == '{') State = Brace;
        else if (C == '(' && I + 1 < Script.size() && Script[I + 1] == '*') {
          // The '*' is copied and skipped here so it is not read again as code after the "(".
          Out += '*';
          ++I;
          State = ParenStar;
        } else if (C == '/' && I + 1 < Script.size() && Script[I + 1] == '/') {
          State = LineComment;
        }
        break;
      // Besides a closing quote, a newline also ends the literal, so an unclosed quote affects
      // only its own line.
      case Literal:
        // A doubled quote stays inside the literal: the second quote reopens it.
        if (C == '\'' || C == '\n') State = Code;
        break;
      case Brace:
        if (C == '}') State = Code;
        break;
      case ParenStar:
        if (C == ')' && I > 0 && Script[I - 1] == '*') State = Code;
        break;
      case LineComment:
        if (C == '\n') State = Code;
        break;
    }
  }
  return Out;
}

}  // namespace VEXA::Script::TokenReplace
