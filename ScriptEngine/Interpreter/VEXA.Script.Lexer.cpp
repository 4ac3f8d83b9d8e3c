/*
 * Turns script source into tokens one at a time. Next skips blanks and the three comment forms,
 * then dispatches on the first byte. Letters go to the identifier and keyword path, digits or
 * "$hex" go to ReadNumber, a quote or '#' goes to ReadString, and anything else is matched against
 * the punctuation table or reported as a stray character. The keyword and punctuation tables come
 * from Tokens.def and are indexed once, on first use, by keyword length and by the first byte of
 * the punctuation. Only Advance moves the line count and line start, so a column is the position
 * minus the line start plus one.
 */
#include "VEXA.Script.Lexer.h"

#include "VEXA.Script.Messages.h"

#include <array>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace VEXA::Script::Lexer {

using Messages::CompileError;
using Messages::TMsg;

namespace {

// A token kind paired with its written text; both tables use this shape, so the index and
// TokenSpelling treat them alike.
struct TSpelling {
  TTokenKind Kind;
  std::string_view Text;
};

// SameLower lowers only the identifier side, so a keyword spelling here matches only if it is
// stored in lowercase.
constexpr TSpelling Keywords[] = {
#define VEXA_SCRIPT_KEYWORD(Name, Text) {TTokenKind::kw##Name, Text},
#include "Tokens.def"
};

// Next tries the entries for one first byte in this order and takes the first that matches, so
// ":=" must come before ":".
constexpr TSpelling Punctuation[] = {
#define VEXA_SCRIPT_PUNCT(Name, Text) {TTokenKind::Name, Text},
#include "Tokens.def"
};

// ASCII letters and underscore only, so a byte of a UTF-8 letter falls through to the
// stray-character error in Next.
bool IsIdentStart(char C) { return (C >= 'a' && C <= 'z') || (C >= 'A' && C <= 'Z') || C == '_'; }
bool IsDigit(char C) { return C >= '0' && C <= '9'; }
bool IsHex(char C) { return IsDigit(C) || (C >= 'a' && C <= 'f') || (C >= 'A' && C <= 'F'); }
// ASCII-only lowercasing: 'A' (65) + 32 gives 'a' (97); every other byte is returned unchanged.
char Lower(char C) { return C >= 'A' && C <= 'Z' ? static_cast<char>(C + 32) : C; }

// Case-insensitive only on A's side: "BEGIN" vs "begin" is true, but "begin" vs "BEGIN" is false.
bool SameLower(std::string_view A, std::string_view B) {
  if (A.size() != B.size()) return false;
  for (size_t I = 0; I < A.size(); ++I)
    if (Lower(A[I]) != B[I]) return false;
  return true;
}

// The keywords and punctuation an identifier or a character can start, so that a token is compared
// with a handful of spellings instead of all of them. Within one group the table's order is kept
// (longest punctuation first).
struct TSpellingIndex {
  // Keywords of 16 bytes or more are never indexed, and identifiers that long skip the keyword
  // scan entirely.
  static constexpr size_t MaxKeyword = 16;
  std::array<std::vector<TSpelling>, MaxKeyword> KeywordsByLength;
  // One slot per byte value, indexed through unsigned char so bytes above 127 do not become
  // negative indexes.
  std::array<std::vector<TSpelling>, 256> PunctuationByFirst;
};

// A function-local static is built once, on the first call, and C++ runs that initialization only
// once even under concurrent callers.
const TSpellingIndex& SpellingIndex() {
  static const TSpellingIndex Index = [] {
    TSpellingIndex I;
    for (const auto& K : Keywords)
      if (K.Text.size() < TSpellingIndex::MaxKeyword) I.KeywordsByLength[K.Text.size()].push_back(K);
    // Text[0] requires every punctuation spelling to be non-empty.
    for (const auto& P : Punctuation) I.PunctuationByFirst[static_cast<unsigned char>(P.Text[0])].push_back(P);
    return I;
  }();
  return Index;
}

// Codes below 256 are appended as one raw byte, so #233 gives a single byte rather than its
// two-byte UTF-8 form.
void AppendCode(std::string& Out, uint32_t Code) {
  // Codes above 255 are written as UTF-8, the script text's own encoding.
  if (Code < 0x100) {
    Out += static_cast<char>(Code);
  } else if (Code < 0x800) {
    Out += static_cast<char>(0xC0 | (Code >> 6));
    Out += static_cast<char>(0x80 | (Code & 0x3F));
  } else if (Code < 0x10000) {
    // Example: 0x20AC gives 0xE0|0x2 = 0xE2, then 0x80|0x02 = 0x82, then 0x80|0x2C = 0xAC.
    Out += static_cast<char>(0xE0 | (Code >> 12));
    Out += static_cast<char>(0x80 | ((Code >> 6) & 0x3F));
    Out += static_cast<char>(0x80 | (Code & 0x3F));
  } else {
    // ReadString caps codes at 0x10FFFF, so Code >> 18 is at most 4 and the lead byte stays
    // between 0xF0 and 0xF4.
    Out += static_cast<char>(0xF0 | (Code >> 18));
    Out += static_cast<char>(0x80 | ((Code >> 12) & 0x3F));
    Out += static_cast<char>(0x80 | ((Code >> 6) & 0x3F));
    Out += static_cast<char>(0x80 | (Code & 0x3F));
  }
}

}  // namespace

// Literal kinds get a generic word, keywords and punctuation come from a linear scan of both
// tables, and "?" covers any other kind.
std::string_view TokenSpelling(TTokenKind Kind) {
  switch (Kind) {
    case TTokenKind::EndOfFile:
      return "end of file";
    case TTokenKind::Identifier:
      return "identifier";
    case TTokenKind::IntegerLiteral:
    case TTokenKind::RealLiteral:
      return "number";
    case TTokenKind::StringLiteral:
      return "string";
    default:
      break;
  }
  for (const auto& K : Keywords)
    if (K.Kind == Kind) return K.Text;
  for (const auto& P : Punctuation)
    if (P.Kind == Kind) return P.Text;
  return "?";
}

// Indexes FSrc directly, so the caller must ensure FPos is inside the text; stepping over '\n'
// starts the next line.
void TLexer::Advance() {
  if (FSrc[FPos] == '\n') {
    ++FLine;
    FLineStart = FPos + 1;
  }
  ++FPos;
}

// Loops until neither whitespace nor a comment ("//", "{ }", "(* *)") starts at FPos. At end of
// input Peek returns '\0', which matches nothing, so the loop returns.
void TLexer::SkipBlank() {
  for (;;) {
    const char C = Peek();
    if (C == ' ' || C == '\t' || C == '\r' || C == '\n' || C == '\f' || C == '\v') {
      Advance();
    } else if (C == '/' && Peek(1) == '/') {
      while (FPos < FSrc.size() && FSrc[FPos] != '\n') ++FPos;
    } else if (C == '{') {
      // The opening position is saved so that an unterminated-comment error points at where the
      // comment began, not at the end of the file.
      const int L = FLine, Col = static_cast<int>(FPos - FLineStart) + 1;
      while (FPos < FSrc.size() && FSrc[FPos] != '}') Advance();
      if (FPos >= FSrc.size()) CompileError(L, Col, TMsg::UnterminatedComment);
      // Braces do not nest: "{ a { b } c }" ends at the first '}', leaving "c }" as source.
      ++FPos;
    } else if (C == '(' && Peek(1) == '*') {
      const int L = FLine, Col = static_cast<int>(FPos - FLineStart) + 1;
      // "(*" is skipped before searching, so "(*)" is not closed by its own '*'.
      FPos += 2;
      while (FPos < FSrc.size() && !(FSrc[FPos] == '*' && Peek(1) == ')')) Advance();
      if (FPos >= FSrc.size()) CompileError(L, Col, TMsg::UnterminatedComment);
      FPos += 2;
    } else {
      return;
    }
  }
}

// 'text' with '' for a quote, glued to #nn / #$hh character codes: 'a'#13#10'b' is one literal.
void TLexer::ReadString(TToken& T) {
  // Alternates quoted runs and #codes until neither starts. Any blank ends the literal, so 'a' #13
  // is two separate string tokens.
  T.Kind = TTokenKind::StringLiteral;
  for (;;) {
    if (Peek() == '\'') {
      ++FPos;
      for (;;) {
        // A line break or the end of input inside quotes is an error, so quoted text cannot span
        // lines.
        if (FPos >= FSrc.size() || FSrc[FPos] == '\n' || FSrc[FPos] == '\r')
          CompileError(T.Line, T.Column, TMsg::UnterminatedString);
        if (FSrc[FPos] == '\'') {
          // A doubled quote stands for one quote: 'it''s' yields it's.
          if (Peek(1) == '\'') {
            T.Str += '\'';
            FPos += 2;
            continue;
          }
          ++FPos;
          break;
        }
        T.Str += FSrc[FPos++];
      }
    } else if (Peek() == '#') {
      const int Col = static_cast<int>(FPos - FLineStart) + 1;
      ++FPos;
      uint64_t Code = 0;
      bool Any = false;
      if (Peek() == '$') {
        ++FPos;
        while (IsHex(Peek())) {
          const char C = Lower(FSrc[FPos++]);
          // Example: #$41 accumulates 4, then 4*16+1 = 65.
          Code = Code * 16 + static_cast<uint64_t>(IsDigit(C) ? C - '0' : C - 'a' + 10);
          // Checked after every digit, so Code never exceeds 0x10FFFF*16+15 and cannot wrap; the
          // cap also keeps AppendCode to at most four bytes.
          if (Code > 0x10FFFF) CompileError(T.Line, Col, TMsg::ConstantExpressionExpected);
          Any = true;
        }
      } else {
        while (IsDigit(Peek())) {
          Code = Code * 10 + static_cast<uint64_t>(FSrc[FPos++] - '0');
          if (Code > 0x10FFFF) CompileError(T.Line, Col, TMsg::ConstantExpressionExpected);
          Any = true;
        }
      }
      // A bare '#' or "#$" with no digits is an error.
      if (!Any) CompileError(T.Line, Col, TMsg::ConstantExpressionExpected);
      AppendCode(T.Str, static_cast<uint32_t>(Code));
    } else {
      return;
    }
  }
}

void TLexer::ReadNumber(TToken& T) {
  const size_t Start = FPos;
  if (Peek() == '$') {
    ++FPos;
    uint64_t V = 0;
    bool Any = false;
    while (IsHex(Peek())) {
      const char C = Lower(FSrc[FPos++]);
      // Tested before multiplying: once V exceeds 2^60-1, V*16 would no longer fit in 64 bits.
      if (V > (UINT64_MAX >> 4)) CompileError(T.Line, T.Column, TMsg::ConstantExpressionExpected);
      V = V * 16 + static_cast<uint64_t>(IsDigit(C) ? C - '0' : C - 'a' + 10);
      Any = true;
    }
    // Next only calls in here with a hex digit after '$'.
    if (!Any) CompileError(T.Line, T.Column, TMsg::InvalidCharacter, "$");
    T.Kind = TTokenKind::IntegerLiteral;
    // Hex values with bit 63 set come out negative: $FFFFFFFFFFFFFFFF reads as -1.
    T.Int = static_cast<int64_t>(V);
    return;
  }
  while (IsDigit(Peek())) ++FPos;
  bool IsReal = false;
  // "1..5" is a range, not the real 1.
  if (Peek() == '.' && IsDigit(Peek(1))) {
    // A '.' not followed by a digit is left for the next token, so "1." gives an integer 1 and
    // then a dot.
    IsReal = true;
    ++FPos;
    while (IsDigit(Peek())) ++FPos;
  }
  if ((Peek() == 'e' || Peek() == 'E') &&
      (IsDigit(Peek(1)) || ((Peek(1) == '+' || Peek(1) == '-') && IsDigit(Peek(2))))) {
    IsReal = true;
    // Skips the 'e' plus either the sign or the first exponent digit. "1e" without digits stays
    // the integer 1 followed by an identifier e.
    FPos += 2;
    while (IsDigit(Peek())) ++FPos;
  }
  const std::string Text(FSrc.substr(Start, FPos - Start));
  if (IsReal) {
    T.Kind = TTokenKind::RealLiteral;
    // The substring is copied into a std::string because strtod needs a NUL-terminated string.
    T.Real = std::strtod(Text.c_str(), nullptr);
    return;
  }
  uint64_t V = 0;
  for (char C : Text) {
    const uint64_t D = static_cast<uint64_t>(C - '0');
    // V*10+D fits Int64 exactly when V <= (INT64_MAX-D)/10. So 9223372036854775807 stays an
    // integer, while ...808 fails at its last digit and becomes a real.
    if (V > (static_cast<uint64_t>(INT64_MAX) - D) / 10) {
      // Too large for Int64: read as a real, as the compiler of the dialect does.
      T.Kind = TTokenKind::RealLiteral;
      T.Real = std::strtod(Text.c_str(), nullptr);
      return;
    }
    V = V * 10 + D;
  }
  T.Kind = TTokenKind::IntegerLiteral;
  T.Int = static_cast<int64_t>(V);
}

TToken TLexer::Next() {
  SkipBlank();
  TToken T;
  T.Line = FLine;
  // The column counts bytes from the line start and is 1-based.
  T.Column = static_cast<int>(FPos - FLineStart) + 1;
  const size_t Start = FPos;
  // At the end of input, every call returns EndOfFile again.
  if (FPos >= FSrc.size()) {
    T.Kind = TTokenKind::EndOfFile;
    return T;
  }
  const char C = FSrc[FPos];
  if (IsIdentStart(C)) {
    while (IsIdentStart(Peek()) || IsDigit(Peek())) ++FPos;
    T.Text = FSrc.substr(Start, FPos - Start);
    T.Kind = TTokenKind::Identifier;
    // Only keywords of the same length are compared. A match changes Kind, but Text and Str keep
    // the source's own casing.
    if (T.Text.size() < TSpellingIndex::MaxKeyword)
      for (const auto& K : SpellingIndex().KeywordsByLength[T.Text.size()])
        if (SameLower(T.Text, K.Text)) {
          T.Kind = K.Kind;
          break;
        }
    // Str owns a copy of the spelling, whereas Text views FSrc, so the source text must outlive
    // the token.
    T.Str = std::string(T.Text);
    return T;
  }
  // A '$' not followed by a hex digit is not a number; it goes on to the punctuation table.
  if (IsDigit(C) || (C == '$' && IsHex(Peek(1)))) {
    ReadNumber(T);
    T.Text = FSrc.substr(Start, FPos - Start);
    return T;
  }
  if (C == '\'' || C == '#') {
    ReadString(T);
    T.Text = FSrc.substr(Start, FPos - Start);
    return T;
  }
  for (const auto& P : SpellingIndex().PunctuationByFirst[static_cast<unsigned char>(C)]) {
    if (FSrc.substr(FPos, P.Text.size()) == P.Text) {
      FPos += P.Text.size();
      T.Kind = P.Kind;
      T.Text = P.Text;
      return T;
    }
  }
  std::string Shown;
  const unsigned char U = static_cast<unsigned char>(C);
  // Control bytes and bytes from 0x7F upward are shown as hex codes: byte 0x07 becomes "#$07".
  if (U < 0x20 || U >= 0x7F) {
    static constexpr char Hex[] = "0123456789ABCDEF";
    Shown = std::string("#$") + Hex[U >> 4] + Hex[U & 15];
  } else {
    Shown = std::string(1, C);
  }
  // CompileError throws, so this path never returns a token.
  CompileError(T.Line, T.Column, TMsg::InvalidCharacter, Shown);
}

}  // namespace VEXA::Script::Lexer
