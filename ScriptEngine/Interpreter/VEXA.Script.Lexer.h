#pragma once
// Tokens of the script language. The lexer reads bytes: identifiers and keywords are ASCII and
// case-insensitive, string literals keep their bytes as written.

#include <cstdint>
#include <string>
#include <string_view>

namespace VEXA::Script::Lexer {

enum class TTokenKind : uint8_t {
  EndOfFile,
  Identifier,
  IntegerLiteral,
  RealLiteral,
  StringLiteral,
#define VEXA_SCRIPT_KEYWORD(Name, Text) kw##Name,
#define VEXA_SCRIPT_PUNCT(Name, Text) Name,
#include "Tokens.def"
};

struct TToken {
  TTokenKind Kind = TTokenKind::EndOfFile;
  int Line = 1;
  int Column = 1;
  std::string_view Text;  // the token as written
  std::string Str;        // string literal value; identifier spelling
  int64_t Int = 0;
  double Real = 0;
};

// The spelling of a kind for "'%s' expected" ("end", ":=", "identifier").
std::string_view TokenSpelling(TTokenKind Kind);

class TLexer {
 public:
  explicit TLexer(std::string_view Source) : FSrc(Source) {}
  // Raises Messages::ECompileError on an unterminated string or comment or a stray character.
  TToken Next();

 private:
  void SkipBlank();
  char Peek(size_t Ahead = 0) const { return FPos + Ahead < FSrc.size() ? FSrc[FPos + Ahead] : '\0'; }
  void Advance();
  void ReadString(TToken& T);
  void ReadNumber(TToken& T);

  std::string_view FSrc;
  size_t FPos = 0;
  int FLine = 1;
  size_t FLineStart = 0;
};

}  // namespace VEXA::Script::Lexer
