/*
 * Rewrites SQL for one backend in three passes over a single token list. Tokenize splits the text
 * into whitespace, comments, literals, identifiers, parameters, numbers and operators. TDateMarker
 * sets DateContext on parameters and US-date literals that stand where a date-time column value is
 * expected. Translate then marks SELECT FIRST/SKIP clauses for dropping, queues LIMIT/OFFSET
 * tokens at the end of their SELECT, and emits every kept token, numbering placeholders and
 * rewriting marked literals. The marker must run before emission, because the Drop and DateContext
 * flags on each token carry every decision from one pass to the next.
 */
#include "server/AppServer/Database/ZorServer.SQLDialect.h"

#include "server/VEXA.ServiceValue.h"

#include <fmt/format.h>

#include <algorithm>
#include <map>

namespace ZorServer::SQLDialect {

namespace {

// Comments are Space tokens too, so every later pass skips them like whitespace, and their text is
// emitted unchanged.
enum class TTok { Space, String, QuotedIdent, Ident, Number, Param, Positional, Op };

// DateContext is set by TDateMarker; Drop is set by the FIRST/SKIP removal in Translate and makes
// emission skip the token.
struct TToken {
  TTok Kind;
  std::string Text;
  bool DateContext = false;
  bool Drop = false;
};

bool IsIdentStart(char C) { return (C >= 'A' && C <= 'Z') || (C >= 'a' && C <= 'z') || C == '_'; }
bool IsIdentChar(char C) { return IsIdentStart(C) || (C >= '0' && C <= '9') || C == '$'; }
bool IsDigit(char C) { return C >= '0' && C <= '9'; }

// Only ASCII letters change; other bytes, including UTF-8 sequences, pass through as they are.
std::string Upper(std::string_view S) {
  std::string U(S);
  for (char& C : U)
    if (C >= 'a' && C <= 'z') C = static_cast<char>(C - 32);
  return U;
}

std::vector<TToken> Tokenize(std::string_view S) {
  std::vector<TToken> Out;
  std::size_t I = 0, N = S.size();
  auto Push = [&](TTok K, std::size_t From) { Out.push_back({K, std::string(S.substr(From, I - From))}); };
  while (I < N) {
    std::size_t From = I;
    char C = S[I];
    if (C == ' ' || C == '\t' || C == '\r' || C == '\n' || C == '\f' || C == '\v') {
      while (I < N && (S[I] == ' ' || S[I] == '\t' || S[I] == '\r' || S[I] == '\n' || S[I] == '\f' || S[I] == '\v'))
        ++I;
      Push(TTok::Space, From);
    } else if (C == '-' && I + 1 < N && S[I + 1] == '-') {
      while (I < N && S[I] != '\n') ++I;
      Push(TTok::Space, From);
    } else if (C == '/' && I + 1 < N && S[I + 1] == '*') {
      auto E = S.find("*/", I + 2);
      // An unterminated block comment swallows the rest of the text as one Space token.
      I = E == std::string_view::npos ? N : E + 2;
      Push(TTok::Space, From);
    } else if (C == '\'' || C == '"') {
      // '' (or "") inside doubles the quote; an unterminated literal runs to the end.
      ++I;
      while (I < N) {
        if (S[I] == C) {
          if (I + 1 < N && S[I + 1] == C) {
            I += 2;
            continue;
          }
          ++I;
          break;
        }
        ++I;
      }
      Push(C == '\'' ? TTok::String : TTok::QuotedIdent, From);
    } else if (C == ':' && I + 1 < N && IsIdentStart(S[I + 1])) {
      ++I;
      while (I < N && IsIdentChar(S[I])) ++I;
      Push(TTok::Param, From);
    } else if (C == '?') {
      ++I;
      Push(TTok::Positional, From);
    } else if (IsIdentStart(C)) {
      while (I < N && IsIdentChar(S[I])) ++I;
      Push(TTok::Ident, From);
    } else if (IsDigit(C) || (C == '.' && I + 1 < N && IsDigit(S[I + 1]))) {
      while (I < N && (IsDigit(S[I]) || S[I] == '.')) ++I;
      if (I < N && (S[I] == 'e' || S[I] == 'E')) {
        ++I;
        if (I < N && (S[I] == '+' || S[I] == '-')) ++I;
        while (I < N && IsDigit(S[I])) ++I;
      }
      Push(TTok::Number, From);
    } else {
      // Pairs are tried before single characters, so "<=" is one comparison. Keeping "::" whole
      // stops "x::int" from reading ":int" as a parameter, because the first ':' is not followed
      // by a letter and falls through to here.
      static const char* Two[] = {"<>", "!=", "<=", ">=", "||", "::", "!<", "!>", "^="};
      bool Done = false;
      if (I + 1 < N)
        for (const char* T : Two)
          if (S[I] == T[0] && S[I + 1] == T[1]) {
            I += 2;
            Done = true;
            break;
          }
      if (!Done) ++I;
      Push(TTok::Op, From);
    }
  }
  return Out;
}

// Case-insensitive match against an upper-case Word; only Ident tokens qualify, so a quoted
// "SELECT" is never a keyword.
bool IsKeyword(const TToken& T, std::string_view Word) {
  if (T.Kind != TTok::Ident || T.Text.size() != Word.size()) return false;
  for (std::size_t I = 0; I < Word.size(); ++I) {
    char C = T.Text[I];
    if (C >= 'a' && C <= 'z') C = static_cast<char>(C - 32);
    if (C != Word[I]) return false;
  }
  return true;
}

bool IsComparison(const TToken& T) {
  if (T.Kind != TTok::Op) return false;
  return T.Text == "=" || T.Text == "<>" || T.Text == "!=" || T.Text == "<" || T.Text == ">" || T.Text == "<=" ||
         T.Text == ">=" || T.Text == "^=" || T.Text == "!<" || T.Text == "!>";
}

bool IsUSDateLiteral(const TToken& T) {
  if (T.Kind != TTok::String || T.Text.size() < 10) return false;
  double D;
  // The quotes are stripped before parsing; the parsed value is discarded, since only the yes/no
  // answer is needed here.
  return VEXA::ServiceValue::TryUSDateToDateTime(std::string_view(T.Text).substr(1, T.Text.size() - 2), D);
}

// Works on FSig, the indices of the non-space tokens, so "col = :p" counts as adjacent whatever
// whitespace or comments lie between. It holds references to the caller's tokens and test, so it
// lives only as the temporary in Translate.
class TDateMarker {
public:
  TDateMarker(std::vector<TToken>& Tokens, const TDateColumnTest& IsDate) : FTokens(Tokens), FIsDate(IsDate) {
    for (std::size_t I = 0; I < Tokens.size(); ++I)
      if (Tokens[I].Kind != TTok::Space) FSig.push_back(I);
  }

  void Run() {
    // With an empty test nothing is marked, and every parameter stays a plain one.
    if (!FIsDate) return;
    // FListStart[K]: the nearest position before K that is neither a comma nor a value, found in one
    // pass so that long lists cost linear time.
    FListStart.assign(FSig.size(), -1);
    for (std::size_t K = 1; K < FSig.size(); ++K) {
      long Prev = static_cast<long>(K) - 1;
      // Example: for "D IN (:a, :b)" the significant positions are D=0, IN=1, (=2, :a=3, ,=4,
      // :b=5. FListStart[3] is 2 because "(" is neither a comma nor a value, and positions 4 and 5
      // inherit 2 through the value and the comma, so both values find the "(" and the IN test
      // below succeeds.
      FListStart[K] = (At(K - 1).Text == "," || IsValueToken(Prev)) ? FListStart[K - 1] : Prev;
    }
    // INSERT pairing runs first; the loop below skips tokens it has already marked.
    MarkInsertValues();
    for (std::size_t K = 0; K < FSig.size(); ++K) {
      TToken& T = At(K);
      // Only parameters and literals that parse as US dates qualify; numbers never do.
      bool Candidate = T.Kind == TTok::Param || T.Kind == TTok::Positional || IsUSDateLiteral(T);
      if (!Candidate || T.DateContext) continue;
      if (InDateContext(K)) T.DateContext = true;
    }
  }

private:
  TToken& At(std::size_t K) { return FTokens[FSig[K]]; }
  bool Valid(long K) const { return K >= 0 && static_cast<std::size_t>(K) < FSig.size(); }

  bool DateIdentAt(long K) {
    if (!Valid(K)) return false;
    const TToken& T = At(static_cast<std::size_t>(K));
    if (T.Kind == TTok::Ident) return FIsDate(Upper(T.Text));
    // Quotes are removed and the name upper-cased before the test, so "d" and D are tested alike.
    if (T.Kind == TTok::QuotedIdent && T.Text.size() > 2) return FIsDate(Upper(T.Text.substr(1, T.Text.size() - 2)));
    return false;
  }

  // The column named just after position K (an identifier, or the last part of a.b).
  bool DateIdentAfter(long K) {
    if (!Valid(K)) return false;
    // For "t.col" starting at K, K+1 is the dot and the column itself sits at K+2.
    if (Valid(K + 2) && At(static_cast<std::size_t>(K + 1)).Text == ".") return DateIdentAt(K + 2);
    return DateIdentAt(K);
  }

  bool IsValueToken(long K) {
    if (!Valid(K)) return false;
    TTok Kd = At(static_cast<std::size_t>(K)).Kind;
    return Kd == TTok::String || Kd == TTok::Param || Kd == TTok::Positional || Kd == TTok::Number;
  }

  bool InDateContext(std::size_t Pos) {
    long K = static_cast<long>(Pos);
    // column <op> value
    if (Valid(K - 1) && IsComparison(At(K - 1)) && DateIdentAt(K - 2)) return true;
    // value <op> column
    if (Valid(K + 1) && IsComparison(At(K + 1)) && DateIdentAfter(K + 2)) return true;
    // column BETWEEN value AND value
    if (Valid(K - 1) && IsKeyword(At(K - 1), "BETWEEN") && DateIdentAt(K - 2)) return true;
    // The second bound of "D BETWEEN :a AND :b": K-1 is AND, K-2 the first bound, K-3 BETWEEN and
    // K-4 the column.
    if (Valid(K - 3) && IsKeyword(At(K - 1), "AND") && IsValueToken(K - 2) && IsKeyword(At(K - 3), "BETWEEN") &&
        DateIdentAt(K - 4))
      return true;
    // column IN (value, value, ...)
    long J = FListStart[Pos];
    // J must be the "(" right after "col IN"; a value nested in further parentheses, or following
    // a non-value token, gets a different J and stays unmarked.
    if (Valid(J) && At(J).Text == "(" && Valid(J - 1) && IsKeyword(At(J - 1), "IN") && DateIdentAt(J - 2)) return true;
    return false;
  }

  // INSERT INTO t (c1, c2, ...) VALUES (v1, v2, ...): a single-token value takes its column's type.
  void MarkInsertValues() {
    for (std::size_t K = 0; K + 3 < FSig.size(); ++K) {
      if (!IsKeyword(At(K), "INSERT") || !IsKeyword(At(K + 1), "INTO")) continue;
      std::size_t P = K + 3;
      // Skips the dot and the table name after the schema.
      if (P < FSig.size() && At(P).Text == ".") P += 2;  // schema-qualified table
      if (P >= FSig.size() || At(P).Text != "(") continue;
      std::vector<bool> ColIsDate;
      ++P;
      // A "(" inside the column list ends the scan, and the check below then skips this INSERT.
      while (P < FSig.size() && At(P).Text != ")" && At(P).Text != "(") {
        if (At(P).Text != ",") ColIsDate.push_back(DateIdentAt(static_cast<long>(P)));
        ++P;
      }
      if (P >= FSig.size() || At(P).Text != ")") continue;
      if (P + 2 >= FSig.size() || !IsKeyword(At(P + 1), "VALUES") || At(P + 2).Text != "(") continue;
      P += 3;
      std::size_t Col = 0, ItemStart = P;
      int Depth = 0;
      // A values list longer than this is not the library's; it is left as it stands.
      const std::size_t Limit = std::min(FSig.size(), P + 20000);
      for (; P < Limit; ++P) {
        const std::string& X = At(P).Text;
        if (X == "(") ++Depth;
        if (Depth == 0 && (X == "," || X == ")")) {
          // P == ItemStart + 1 means the item is exactly one significant token; "(:a)" or ":a + 1"
          // stays unmarked.
          if (P == ItemStart + 1 && Col < ColIsDate.size() && ColIsDate[Col]) {
            TToken& V = At(ItemStart);
            if (V.Kind == TTok::Param || V.Kind == TTok::Positional || IsUSDateLiteral(V)) V.DateContext = true;
          }
          ++Col;
          ItemStart = P + 1;
          // The loop stops at the list's closing ")", so only the first parenthesised row is
          // paired with the columns.
          if (X == ")") break;
        }
        // "(" raises the depth before the test and ")" lowers it after, so the list's own closing
        // ")" is seen at depth 0.
        if (X == ")") --Depth;
      }
    }
  }

  std::vector<TToken>& FTokens;
  const TDateColumnTest& FIsDate;
  std::vector<std::size_t> FSig;
  std::vector<long> FListStart;
};

}  // namespace

TTranslatedSQL Translate(std::string_view Sql, TDialect Dialect, const TDateColumnTest& IsDateColumn) {
  std::vector<TToken> Tokens = Tokenize(Sql);
  // The temporary marker sets flags on Tokens in place.
  TDateMarker(Tokens, IsDateColumn).Run();

  // SELECT FIRST n [SKIP m]: drop the clause and remember the LIMIT for the end of that SELECT.
  std::map<std::size_t, std::vector<TToken>> Pending;  // token index that receives the LIMIT -> tokens
  {
    std::vector<std::size_t> Sig;
    for (std::size_t I = 0; I < Tokens.size(); ++I)
      if (Tokens[I].Kind != TTok::Space) Sig.push_back(I);
    // Where each position's SELECT text ends: the ")" closing its depth, a ";" at its depth, or the
    // end. Computed for all positions in one pass with a stack of open parentheses.
    std::vector<std::size_t> EndAt(Sig.size(), Tokens.size());
    {
      // Each level lists the significant positions seen at one parenthesis depth. A ")" or ";"
      // gives every position waiting at the current level its own token index as their end.
      // Positions never closed keep Tokens.size(), the end of the text. In "SELECT FIRST 1 a FROM
      // (SELECT FIRST 2 b FROM t)" the inner positions end at the ")" and the outer ones at the
      // end.
      std::vector<std::vector<std::size_t>> Levels(1);
      for (std::size_t J = 0; J < Sig.size(); ++J) {
        const TToken& T = Tokens[Sig[J]];
        if (T.Kind == TTok::Op && T.Text == "(") {
          Levels.emplace_back();
        } else if (T.Kind == TTok::Op && T.Text == ")") {
          for (std::size_t P : Levels.back()) EndAt[P] = Sig[J];
          // An unmatched ")" clears the outermost level instead of popping it, so the stack is
          // never empty.
          if (Levels.size() > 1) Levels.pop_back();
          else Levels.back().clear();
        } else if (T.Kind == TTok::Op && T.Text == ";") {
          for (std::size_t P : Levels.back()) EndAt[P] = Sig[J];
          Levels.back().clear();
        }
        // A closing ")" is pushed after the pop, so it waits on the outer level for that level's
        // end.
        Levels.back().push_back(J);
      }
    }
    auto EndOfSelect = [&](std::size_t K) { return EndAt[K]; };
    // On success J moves past the value, and its tokens are copied into Into and marked Drop; a
    // parenthesised value is taken whole, parentheses included.
    auto TakeValue = [&](std::size_t& J, std::vector<TToken>& Into) {
      // A number, a parameter, or a parenthesised expression.
      if (J >= Sig.size()) return false;
      TToken& T = Tokens[Sig[J]];
      if (T.Kind == TTok::Number || T.Kind == TTok::Param || T.Kind == TTok::Positional) {
        Into.push_back(T);
        T.Drop = true;
        ++J;
        return true;
      }
      if (T.Text == "(") {
        int Depth = 0;
        for (; J < Sig.size(); ++J) {
          TToken& X = Tokens[Sig[J]];
          if (X.Text == "(") ++Depth;
          if (X.Text == ")") --Depth;
          Into.push_back(X);
          X.Drop = true;
          if (Depth == 0) {
            ++J;
            return true;
          }
        }
      }
      return false;
    };
    for (std::size_t K = 0; K + 1 < Sig.size(); ++K) {
      if (!IsKeyword(Tokens[Sig[K]], "SELECT")) continue;
      std::size_t J = K + 1;
      std::vector<TToken> First, Skip;
      if (J < Sig.size() && IsKeyword(Tokens[Sig[J]], "FIRST")) {
        ++J;
        // Without a usable value after FIRST this SELECT is left unchanged.
        if (!TakeValue(J, First)) continue;
      }
      if (J < Sig.size() && IsKeyword(Tokens[Sig[J]], "SKIP")) {
        ++J;
        if (!TakeValue(J, Skip)) continue;
      }
      if (First.empty() && Skip.empty()) continue;
      // Drop the clause and its whitespace, keeping the one space after SELECT.
      const std::size_t ClauseEnd = J < Sig.size() ? Sig[J] : Tokens.size();
      for (std::size_t X = Sig[K] + 1; X < ClauseEnd; ++X) Tokens[X].Drop = true;
      // A significant token follows SELECT, so Sig[K] + 1 exists; keeping it when it is whitespace
      // stops "SELECT x" from becoming "SELECTx".
      if (Tokens[Sig[K] + 1].Kind == TTok::Space) Tokens[Sig[K] + 1].Drop = false;
      std::vector<TToken> Limit;
      // The synthetic tokens are Op tokens, so Emit copies their text verbatim.
      auto Text = [](const char* S) { return TToken{TTok::Op, S}; };
      if (!First.empty()) {
        Limit.push_back(Text(" LIMIT "));
        Limit.insert(Limit.end(), First.begin(), First.end());
      } else if (Dialect == TDialect::dlSQLite) {
        // SQLite's grammar has no OFFSET without LIMIT, and -1 there means no limit; PostgreSQL
        // takes OFFSET alone.
        Limit.push_back(Text(" LIMIT -1"));
      }
      if (!Skip.empty()) {
        Limit.push_back(Text(" OFFSET "));
        Limit.insert(Limit.end(), Skip.begin(), Skip.end());
      }
      for (auto& T : Limit) T.Drop = false;
      // J > 0 always holds here because J starts at K + 1, so the slot is the end of the level
      // that holds the clause's last token. A SELECT found later puts its tokens in front of any
      // already queued at the same index.
      auto& Slot = Pending[EndOfSelect(J > 0 ? J - 1 : K)];
      Slot.insert(Slot.begin(), Limit.begin(), Limit.end());
    }
  }

  TTranslatedSQL Out;
  Out.Sql.reserve(Sql.size() + 16);
  // Names map to 1-based placeholder numbers in order of first appearance.
  std::map<std::string, std::size_t> Index;  // upper-case name -> placeholder number
  int PositionalCount = 0;
  auto Emit = [&](const TToken& T) {
    switch (T.Kind) {
      case TTok::Param:
      case TTok::Positional: {
        std::string Name =
            T.Kind == TTok::Param ? Upper(std::string_view(T.Text).substr(1)) : fmt::format("P{}", PositionalCount++);
        auto It = Index.find(Name);
        std::size_t N;
        if (It == Index.end()) {
          Out.ParamNames.push_back(Name);
          Out.ParamIsDate.push_back(T.DateContext);
          N = Out.ParamNames.size();
          Index.emplace(Name, N);
        } else {
          N = It->second;
          // A later use of the same name in a date place marks the shared placeholder as a date.
          if (T.DateContext) Out.ParamIsDate[N - 1] = true;
        }
        // Example: ":A ... :B ... :a" becomes "?1 ... ?2 ... ?1" for SQLite and "$1 ... $2 ... $1"
        // for PostgreSQL.
        Out.Sql += (Dialect == TDialect::dlSQLite ? '?' : '$');
        Out.Sql += std::to_string(N);
        break;
      }
      case TTok::String:
        if (T.DateContext) {
          double D;
          // The marker already confirmed that this literal parses, so the result is not checked
          // again.
          VEXA::ServiceValue::TryUSDateToDateTime(std::string_view(T.Text).substr(1, T.Text.size() - 2), D);
          Out.Sql += '\'' + VEXA::ServiceValue::DateTimeToISO(D) + '\'';
        } else {
          Out.Sql += T.Text;
        }
        break;
      case TTok::QuotedIdent:
        // Only non-empty double-quoted names without lower-case letters change: "CUSTOMER" becomes
        // "customer", while "Customer" is kept as written.
        if (Dialect == TDialect::dlPostgreSQL && T.Text.size() > 2 && T.Text[0] == '"') {
          bool HasLower = false;
          for (char C : T.Text) HasLower |= (C >= 'a' && C <= 'z');
          std::string X = T.Text;
          if (!HasLower)
            for (char& C : X)
              if (C >= 'A' && C <= 'Z') C = static_cast<char>(C + 32);
          Out.Sql += X;
        } else {
          Out.Sql += T.Text;
        }
        break;
      default: Out.Sql += T.Text;
    }
  };
  // Runs one step past the last token, so a LIMIT queued for the end of the text is still emitted.
  for (std::size_t I = 0; I <= Tokens.size(); ++I) {
    auto P = Pending.find(I);
    if (P != Pending.end()) {
      // Keep the LIMIT before trailing whitespace at the very end.
      if (I == Tokens.size())
        while (!Out.Sql.empty() && (Out.Sql.back() == ' ' || Out.Sql.back() == '\n' || Out.Sql.back() == '\r' ||
                                    Out.Sql.back() == '\t'))
          Out.Sql.pop_back();
      // Queued tokens go out before token I, so the LIMIT lands in front of the ")" or ";" that
      // ends its SELECT.
      for (const auto& T : P->second) Emit(T);
      if (I < Tokens.size() && Tokens[I].Text == ")") {
        // nothing: ")" follows directly
      }
    }
    if (I == Tokens.size()) break;
    if (!Tokens[I].Drop) Emit(Tokens[I]);
  }
  return Out;
}

std::string NormaliseFieldName(std::string_view Name) { return Upper(Name); }

bool IsPlainIdentifier(std::string_view Text) {
  // 63 characters is the longest identifier PostgreSQL keeps whole.
  if (Text.empty() || Text.size() > 63 || !IsIdentStart(Text[0])) return false;
  for (char C : Text)
    if (!IsIdentChar(C)) return false;
  return true;
}

}  // namespace ZorServer::SQLDialect
