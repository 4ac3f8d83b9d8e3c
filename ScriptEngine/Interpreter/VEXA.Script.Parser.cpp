/*
 * Recursive-descent parser that builds statement and expression nodes in FProgram. The constructor
 * primes FTok, and every Parse method starts at FTok and leaves it on the first token after its
 * construct. Constants, types, variables and routine headers go to the checker as soon as they are
 * read, so later text can refer to them. Statement bodies are checked as a whole after they are
 * parsed. Enter and Leave bound the recursion depth, and the first error throws through
 * CompileError at the current token's position.
 */
#include "VEXA.Script.Parser.h"

#include "VEXA.Script.Messages.h"

namespace VEXA::Script::Parser {

using Checker::TStorage;
using Checker::TSymbol;
using Checker::TSymKind;
using Messages::TMsg;

namespace {
// Deeper nesting than this is no script a person writes; the limit keeps the native stack safe.
constexpr int MaxNesting = 200;
// Static arrays larger than this are refused at compile time.
constexpr int64_t MaxStaticArray = 1 << 20;
}  // namespace

// Reads the first token so that FTok is valid before any Parse method runs.
TParser::TParser(std::string_view Source, Checker::TChecker& Checker, TProgram& Program)
    : FLexer(Source), FChecker(Checker), FProgram(Program) {
  Next();
}

void TParser::Fail(TMsg Msg, std::string_view Arg) const {
  // At the end of the file, a generic "expected" message becomes the unexpected-end-of-file
  // message instead.
  if (FTok.Kind == TTokenKind::EndOfFile && Msg == TMsg::Expected) Msg = TMsg::UnexpectedEndOfFile;
  Messages::CompileError(FTok.Line, FTok.Column, Msg, Arg);
}

void TParser::Enter() {
  // One parenthesis level passes through ParseExpr, ParseSimple and ParseFactor, so it uses three
  // of the 200 levels, giving about 66 nested parentheses.
  if (++FDepth > MaxNesting) Fail(TMsg::NestingTooDeep);
}

bool TParser::Accept(TTokenKind K) {
  if (FTok.Kind != K) return false;
  Next();
  return true;
}

void TParser::Expect(TTokenKind K) {
  if (FTok.Kind != K) Fail(TMsg::Expected, Lexer::TokenSpelling(K));
  Next();
}

// Returns an owned copy of the spelling, because Next overwrites FTok.
std::string TParser::ExpectIdent() {
  if (FTok.Kind != TTokenKind::Identifier) {
    if (FTok.Kind == TTokenKind::EndOfFile) Fail(TMsg::UnexpectedEndOfFile);
    Fail(TMsg::IdentifierExpected);
  }
  std::string Name = FTok.Str;
  Next();
  return Name;
}

// The node takes the current token's position, so callers create it before consuming its first
// token or overwrite Line and Col afterwards, as Range, Call and Field do.
PExpr TParser::NewExpr(TExprKind Kind) const {
  auto E = FProgram.Nodes.New<TExpr>();
  E->Kind = Kind;
  E->Line = FTok.Line;
  E->Col = FTok.Column;
  return E;
}

PStmt TParser::NewStmt(TStmtKind Kind) const {
  auto S = FProgram.Nodes.New<TStmt>();
  S->Kind = Kind;
  S->Line = FTok.Line;
  S->Col = FTok.Column;
  return S;
}

// ---- Declarations --------------------------------------------------------------------------------

void TParser::ParseProgram() {
  // The optional "program Name;" header; the name is read and discarded.
  if (Accept(TTokenKind::kwProgram)) {
    ExpectIdent();
    Expect(TTokenKind::Semicolon);
  }
  for (;;) {
    if (Accept(TTokenKind::kwConst)) {
      ParseConstSection();
    } else if (Accept(TTokenKind::kwType)) {
      ParseTypeSection();
    } else if (Accept(TTokenKind::kwVar)) {
      ParseVarSection();
    } else if (Is(TTokenKind::kwProcedure) || Is(TTokenKind::kwFunction)) {
      ParseRoutine();
    } else {
      break;
    }
  }
  if (!Is(TTokenKind::kwBegin)) Fail(TMsg::Expected, "begin");
  FProgram.MainLine = FTok.Line;
  // On return FTok should be '.'; it is checked but not consumed, and nothing after it is read.
  PStmt Main = ParseCompound();
  if (!Is(TTokenKind::Dot)) Fail(TMsg::Expected, ".");
  // A forward declaration that never got a body is reported at the forward declaration's own
  // position.
  for (const auto& R : FProgram.Routines)
    if (R->Forward && !R->HasBody) Messages::CompileError(R->Line, R->Col, TMsg::UnsatisfiedForward, R->Name);
  // The main block is checked only after all declarations, so it can use every routine declared
  // above it.
  FChecker.CheckStatement(Main);
  FProgram.Main = std::move(Main);
}

void TParser::ParseConstSection() {
  // The section goes on while the next token is an identifier, so a keyword such as var or begin
  // ends it.
  do {
    const int Line = FTok.Line, Col = FTok.Column;
    const std::string Name = ExpectIdent();
    TType* Declared = nullptr;
    if (Accept(TTokenKind::Colon)) Declared = ParseType();
    Expect(TTokenKind::Equal);
    PExpr E = ParseExpr();
    FChecker.CheckExpr(E);
    // Coercing before ConstValue makes the stored constant take the declared type; ConstValue
    // fills Sym.Type through its second argument.
    if (Declared) FChecker.Coerce(E, Declared);
    TSymbol Sym;
    Sym.Kind = TSymKind::Const;
    Sym.Value = FChecker.ConstValue(E, Sym.Type);
    FChecker.Declare(Name, std::move(Sym), Line, Col);
    Expect(TTokenKind::Semicolon);
  } while (Is(TTokenKind::Identifier));
}

void TParser::ParseTypeSection() {
  do {
    const int Line = FTok.Line, Col = FTok.Column;
    const std::string Name = ExpectIdent();
    Expect(TTokenKind::Equal);
    TSymbol Sym;
    Sym.Kind = TSymKind::Type;
    // The declared name is passed down so that the new type carries it.
    Sym.Type = ParseType(Name);
    FChecker.Declare(Name, std::move(Sym), Line, Col);
    Expect(TTokenKind::Semicolon);
  } while (Is(TTokenKind::Identifier));
}

void TParser::ParseVarSection() {
  do {
    // The names are collected first so they all share one parsed type, and they are declared only
    // after that type has parsed.
    std::vector<std::tuple<std::string, int, int>> Names;
    do {
      const int Line = FTok.Line, Col = FTok.Column;
      Names.emplace_back(ExpectIdent(), Line, Col);
    } while (Accept(TTokenKind::Comma));
    Expect(TTokenKind::Colon);
    TType* T = ParseType();
    for (auto& [Name, Line, Col] : Names) FChecker.AddVariable(Name, T, Line, Col);
    Expect(TTokenKind::Semicolon);
  } while (Is(TTokenKind::Identifier));
}

TType* TParser::ParseType(const std::string& Name) {
  Enter();
  TType* T = nullptr;
  // A named type must already be known to the checker at this point in the text.
  if (Is(TTokenKind::Identifier)) {
    const int Line = FTok.Line, Col = FTok.Column;
    const std::string TypeName = ExpectIdent();
    T = FChecker.FindType(TypeName);
    if (!T) Messages::CompileError(Line, Col, TMsg::UnknownIdentifier, TypeName);
  } else if (Accept(TTokenKind::kwArray)) {
    if (Accept(TTokenKind::LBracket)) {
      // array[a..b, c..d] of T is array[a..b] of array[c..d] of T.
      std::vector<std::pair<int64_t, int64_t>> Bounds;
      do {
        TType* LT = nullptr;
        TType* HT = nullptr;
        PExpr L = ParseSimple();
        FChecker.CheckExpr(L);
        // Both bounds must be constant expressions; ConstValue supplies the value and, through LT,
        // its type.
        const int64_t Lo = FChecker.ConstValue(L, LT).I;
        Expect(TTokenKind::DotDot);
        PExpr H = ParseSimple();
        FChecker.CheckExpr(H);
        const int64_t Hi = FChecker.ConstValue(H, HT).I;
        if (!LT->IsOrdinal() || !HT->IsOrdinal()) Messages::CompileError(L->Line, L->Col, TMsg::TypeMismatch);
        // At most 2^20 elements per dimension: [0..1048575] is accepted, [0..1048576] and [5..4]
        // are refused.
        if (Hi < Lo || Hi - Lo >= MaxStaticArray) Messages::CompileError(L->Line, L->Col, TMsg::ArrayTooLarge);
        Bounds.emplace_back(Lo, Hi);
      } while (Accept(TTokenKind::Comma));
      Expect(TTokenKind::RBracket);
      Expect(TTokenKind::kwOf);
      TType* Elem = ParseType();
      // Built from the innermost dimension outward: [1..2, 3..4] of X makes 3..4 of X first, then
      // wraps it in 1..2. Only that last, outermost array gets the name.
      for (auto It = Bounds.rbegin(); It != Bounds.rend(); ++It) {
        TType* A = FProgram.NewType(TTypeKind::StaticArray, It + 1 == Bounds.rend() ? Name : std::string());
        A->Low = It->first;
        A->High = It->second;
        A->Elem = Elem;
        Elem = A;
      }
      T = Elem;
    } else {
      // Without bounds, "array of T" is a dynamic array.
      Expect(TTokenKind::kwOf);
      TType* Elem = ParseType();
      T = FProgram.NewType(TTypeKind::DynArray, Name);
      T->Elem = Elem;
    }
  } else if (Accept(TTokenKind::kwRecord)) {
    T = FProgram.NewType(TTypeKind::Record, Name);
    while (!Is(TTokenKind::kwEnd)) {
      std::vector<std::pair<std::string, std::pair<int, int>>> Names;
      do {
        const int Line = FTok.Line, Col = FTok.Column;
        Names.push_back({ExpectIdent(), {Line, Col}});
      } while (Accept(TTokenKind::Comma));
      Expect(TTokenKind::Colon);
      TType* FT = ParseType();
      for (auto& [FName, Pos] : Names) {
        // Field names are compared through LowerCase, so "A" and "a" clash.
        for (const auto& F : T->Fields)
          if (LowerCase(F.Name) == LowerCase(FName))
            Messages::CompileError(Pos.first, Pos.second, TMsg::DuplicateIdentifier, FName);
        T->Fields.push_back({FName, FT});
      }
      // The ';' before end is optional: a missing ';' ends the field loop and end is then
      // required.
      if (!Accept(TTokenKind::Semicolon)) break;
    }
    Expect(TTokenKind::kwEnd);
  } else if (Is(TTokenKind::LParen)) {
    // Each item becomes a constant of the enum type holding its zero-based position: (Red, Green)
    // gives 0 and 1.
    Next();
    T = FProgram.NewType(TTypeKind::Enum, Name);
    do {
      const int Line = FTok.Line, Col = FTok.Column;
      const std::string Item = ExpectIdent();
      TSymbol Sym;
      Sym.Kind = TSymKind::Const;
      Sym.Type = T;
      Sym.Value.I = static_cast<int64_t>(T->EnumNames.size());
      T->EnumNames.push_back(Item);
      FChecker.Declare(Item, std::move(Sym), Line, Col);
    } while (Accept(TTokenKind::Comma));
    Expect(TTokenKind::RParen);
  } else {
    if (Is(TTokenKind::EndOfFile)) Fail(TMsg::UnexpectedEndOfFile);
    Fail(TMsg::IdentifierExpected);
  }
  Leave();
  return T;
}

void TParser::ParseParams(TRoutine& R) {
  // Both a missing list and "()" mean no parameters; groups are separated by ';' and each group
  // has its own mode.
  if (!Accept(TTokenKind::LParen)) return;
  if (Accept(TTokenKind::RParen)) return;
  do {
    TParamMode Mode = TParamMode::Value;
    if (Accept(TTokenKind::kwConst)) Mode = TParamMode::Const;
    else if (Accept(TTokenKind::kwVar)) Mode = TParamMode::Var;
    else if (Accept(TTokenKind::kwOut)) Mode = TParamMode::Out;
    std::vector<std::pair<std::string, std::pair<int, int>>> Names;
    do {
      const int Line = FTok.Line, Col = FTok.Column;
      Names.push_back({ExpectIdent(), {Line, Col}});
    } while (Accept(TTokenKind::Comma));
    Expect(TTokenKind::Colon);
    TType* T = nullptr;
    // "array of T" in a parameter list is an unnamed open array, not a dynamic array.
    if (Accept(TTokenKind::kwArray)) {
      Expect(TTokenKind::kwOf);
      T = FProgram.NewType(TTypeKind::OpenArray);
      T->Elem = ParseType();
    } else {
      T = ParseType();
    }
    for (auto& [Name, Pos] : Names) {
      for (const auto& P : R.Params)
        if (LowerCase(P.Name) == LowerCase(Name))
          Messages::CompileError(Pos.first, Pos.second, TMsg::DuplicateIdentifier, Name);
      R.Params.push_back({Name, T, Mode});
    }
  } while (Accept(TTokenKind::Semicolon));
  Expect(TTokenKind::RParen);
}

std::unique_ptr<TRoutine> TParser::ParseHeader() {
  auto R = std::make_unique<TRoutine>();
  const bool IsFunction = Is(TTokenKind::kwFunction);
  R->IsConstructor = Is(TTokenKind::kwConstructor);
  // Consumes the procedure, function or constructor keyword; only a function goes on to read a
  // result type.
  Next();
  // The routine's position is that of its name, not of its keyword.
  R->Line = FTok.Line;
  R->Col = FTok.Column;
  R->Name = ExpectIdent();
  ParseParams(*R);
  if (IsFunction) {
    Expect(TTokenKind::Colon);
    R->Result = ParseType();
  }
  return R;
}

std::unique_ptr<TRoutine> TParser::ParseHeaderText() {
  // The whole text must be a single header, with an optional trailing ';'.
  if (!Is(TTokenKind::kwFunction) && !Is(TTokenKind::kwProcedure) && !Is(TTokenKind::kwConstructor))
    Fail(TMsg::Expected, "procedure");
  auto R = ParseHeader();
  Accept(TTokenKind::Semicolon);
  if (!Is(TTokenKind::EndOfFile)) Fail(TMsg::Expected, ";");
  return R;
}

TType* TParser::ParseTypeText(const std::string& Name) {
  TType* T = ParseType(Name);
  Accept(TTokenKind::Semicolon);
  if (!Is(TTokenKind::EndOfFile)) Fail(TMsg::Expected, ";");
  return T;
}

void TParser::ParseRoutine() {
  auto Header = ParseHeader();
  Expect(TTokenKind::Semicolon);
  // The body of a routine declared forward: the earlier declaration is the routine.
  TRoutine* R = nullptr;
  // The body joins an earlier forward declaration only when the found symbol is a forward routine
  // with no body yet and parsing is at script level.
  const TSymbol* Prior = FChecker.Lookup(Header->Name);
  if (Prior && Prior->Kind == TSymKind::Routine && Prior->Routine->Forward && !Prior->Routine->HasBody &&
      FChecker.CurrentLevel() == Checker::TChecker::lvScript) {
    R = Prior->Routine;
    // Only the parameter count and whether a result exists are compared. The new header is then
    // dropped when this function returns, so the forward header's parameters stay in use.
    if (R->Params.size() != Header->Params.size() || (R->Result == nullptr) != (Header->Result == nullptr))
      Messages::CompileError(Header->Line, Header->Col, TMsg::InvalidNumberOfParameters);
  } else {
    FProgram.Routines.push_back(std::move(Header));
    R = FProgram.Routines.back().get();
    TSymbol Sym;
    Sym.Kind = TSymKind::Routine;
    Sym.Routine = R;
    FChecker.Declare(R->Name, std::move(Sym), R->Line, R->Col);
  }
  // A forward routine gets its body later; ParseProgram reports any that never get one.
  if (Accept(TTokenKind::kwForward)) {
    R->Forward = true;
    Expect(TTokenKind::Semicolon);
    return;
  }
  R->HasBody = true;
  // BeginRoutine and EndRoutine bracket the local declarations and the body check.
  FChecker.BeginRoutine(R);
  for (;;) {
    if (Accept(TTokenKind::kwVar)) ParseVarSection();
    else if (Accept(TTokenKind::kwConst)) ParseConstSection();
    else if (Accept(TTokenKind::kwType)) ParseTypeSection();
    else break;
  }
  // Routines cannot be nested: a procedure or function here is reported as "begin expected".
  if (Is(TTokenKind::kwProcedure) || Is(TTokenKind::kwFunction)) Fail(TMsg::Expected, "begin");
  if (!Is(TTokenKind::kwBegin)) Fail(TMsg::Expected, "begin");
  PStmt Body = ParseCompound();
  // A routine's closing end must be followed by ';'.
  Expect(TTokenKind::Semicolon);
  FChecker.CheckStatement(Body);
  R->Body = std::move(Body);
  FChecker.EndRoutine();
}

// ---- Statements ----------------------------------------------------------------------------------

PStmt TParser::ParseCompound() {
  PStmt S = NewStmt(TStmtKind::Block);
  Expect(TTokenKind::kwBegin);
  ParseStatementList(S->Body, {TTokenKind::kwEnd});
  Expect(TTokenKind::kwEnd);
  return S;
}

void TParser::ParseStatementList(std::vector<PStmt>& Out, std::initializer_list<TTokenKind> Ends) {
  for (;;) {
    // An Empty statement is produced wherever a terminator follows, so "begin end" gives a body
    // holding one Empty statement.
    Out.push_back(ParseStatement());
    if (Accept(TTokenKind::Semicolon)) continue;
    for (TTokenKind K : Ends)
      if (Is(K)) return;
    Fail(TMsg::Expected, ";");
  }
}

PStmt TParser::ParseStatement() {
  Enter();
  PStmt S;
  switch (FTok.Kind) {
    case TTokenKind::kwBegin:
      S = ParseCompound();
      break;
    case TTokenKind::kwIf:
      S = ParseIf();
      break;
    case TTokenKind::kwCase:
      S = ParseCase();
      break;
    case TTokenKind::kwWhile:
      S = ParseWhile();
      break;
    case TTokenKind::kwRepeat:
      S = ParseRepeat();
      break;
    case TTokenKind::kwFor:
      S = ParseFor();
      break;
    case TTokenKind::kwTry:
      S = ParseTry();
      break;
    case TTokenKind::kwRaise:
      S = ParseRaise();
      break;
    case TTokenKind::Identifier:
    // A statement starting with an identifier or '(' is parsed as a designator. It becomes an
    // Assign if ':=' follows; otherwise it is a Call statement, which may be a bare name with no
    // parentheses.
    case TTokenKind::LParen: {
      S = NewStmt(TStmtKind::Call);
      PExpr D = ParseDesignator();
      if (Is(TTokenKind::Assign)) {
        S->Kind = TStmtKind::Assign;
        // The assignment takes its position from the ':=' token.
        S->Line = FTok.Line;
        S->Col = FTok.Column;
        Next();
        S->A = std::move(D);
        S->B = ParseExpr();
      } else {
        S->A = std::move(D);
      }
      break;
    }
    // These tokens start no statement; an Empty statement is returned without consuming them.
    case TTokenKind::Semicolon:
    case TTokenKind::kwEnd:
    case TTokenKind::kwElse:
    case TTokenKind::kwUntil:
    case TTokenKind::kwExcept:
    case TTokenKind::kwFinally:
      S = NewStmt(TStmtKind::Empty);
      break;
    case TTokenKind::EndOfFile:
      // Fail throws, so control never reaches the default case from here.
      Fail(TMsg::UnexpectedEndOfFile);
    default:
      Fail(TMsg::IdentifierExpected);
  }
  Leave();
  return S;
}

PStmt TParser::ParseIf() {
  PStmt S = NewStmt(TStmtKind::If);
  Next();
  S->A = ParseExpr();
  Expect(TTokenKind::kwThen);
  S->Then = ParseStatement();
  // else belongs to the nearest if: the inner ParseIf has taken it already.
  if (Accept(TTokenKind::kwElse)) S->Else = ParseStatement();
  return S;
}

PStmt TParser::ParseCase() {
  PStmt S = NewStmt(TStmtKind::Case);
  Next();
  S->A = ParseExpr();
  Expect(TTokenKind::kwOf);
  while (!Is(TTokenKind::kwElse) && !Is(TTokenKind::kwEnd)) {
    TCaseBranch B;
    do {
      // Labels use ParseSimple, so a relational operator cannot appear in a label; "1..3" becomes
      // one Range label.
      PExpr L = ParseSimple();
      if (Is(TTokenKind::DotDot)) {
        PExpr R = NewExpr(TExprKind::Range);
        R->Line = L->Line;
        R->Col = L->Col;
        Next();
        R->Args.push_back(std::move(L));
        R->Args.push_back(ParseSimple());
        L = std::move(R);
      }
      B.Labels.push_back(std::move(L));
    } while (Accept(TTokenKind::Comma));
    Expect(TTokenKind::Colon);
    B.Body = ParseStatement();
    S->Branches.push_back(std::move(B));
    // The ';' after the last branch is optional.
    if (!Accept(TTokenKind::Semicolon)) break;
  }
  // The else part is a statement list that runs up to end.
  if (Accept(TTokenKind::kwElse)) {
    PStmt Else = NewStmt(TStmtKind::Block);
    ParseStatementList(Else->Body, {TTokenKind::kwEnd});
    S->Else = std::move(Else);
  }
  Expect(TTokenKind::kwEnd);
  return S;
}

PStmt TParser::ParseWhile() {
  PStmt S = NewStmt(TStmtKind::While);
  Next();
  S->A = ParseExpr();
  Expect(TTokenKind::kwDo);
  S->Then = ParseStatement();
  return S;
}

PStmt TParser::ParseRepeat() {
  PStmt S = NewStmt(TStmtKind::Repeat);
  Next();
  ParseStatementList(S->Body, {TTokenKind::kwUntil});
  Expect(TTokenKind::kwUntil);
  S->A = ParseExpr();
  return S;
}

PStmt TParser::ParseFor() {
  PStmt S = NewStmt(TStmtKind::For);
  Next();
  // The loop variable must be a plain identifier, and it is stored as a Name node.
  S->A = NewExpr(TExprKind::Name);
  S->A->S = ExpectIdent();
  Expect(TTokenKind::Assign);
  S->B = ParseExpr();
  if (Accept(TTokenKind::kwDownto)) S->Downto = true;
  else Expect(TTokenKind::kwTo);
  S->C = ParseExpr();
  Expect(TTokenKind::kwDo);
  S->Then = ParseStatement();
  return S;
}

PStmt TParser::ParseTry() {
  PStmt S = NewStmt(TStmtKind::TryExcept);
  Next();
  // The try body is a statement list ending at except or finally.
  ParseStatementList(S->Body, {TTokenKind::kwExcept, TTokenKind::kwFinally});
  if (Accept(TTokenKind::kwFinally)) {
    S->Kind = TStmtKind::TryFinally;
    PStmt F = NewStmt(TStmtKind::Block);
    ParseStatementList(F->Body, {TTokenKind::kwEnd});
    S->Then = std::move(F);
  } else {
    Expect(TTokenKind::kwExcept);
    if (Is(TTokenKind::kwOn)) {
      while (Accept(TTokenKind::kwOn)) {
        THandler H;
        std::string First = ExpectIdent();
        // In "on E: EClass do", the first identifier is the variable and the second is the class;
        // without a ':', the single identifier is the class.
        if (Accept(TTokenKind::Colon)) {
          H.VarName = First;
          First = ExpectIdent();
        }
        // The class name is resolved by the checker; kept in VarName's companion below.
        PExpr ClassName = NewExpr(TExprKind::Name);
        ClassName->S = First;
        Expect(TTokenKind::kwDo);
        PStmt Body = ParseStatement();
        PStmt Holder = NewStmt(TStmtKind::Block);
        // The handler body is wrapped in a Block whose A holds the class name.
        Holder->A = std::move(ClassName);
        Holder->Body.push_back(std::move(Body));
        H.Body = std::move(Holder);
        S->Handlers.push_back(std::move(H));
        if (!Accept(TTokenKind::Semicolon)) break;
      }
      // An else after the handlers holds the statements for every exception those handlers do not
      // name.
      if (Accept(TTokenKind::kwElse)) {
        PStmt Else = NewStmt(TStmtKind::Block);
        ParseStatementList(Else->Body, {TTokenKind::kwEnd});
        S->Else = std::move(Else);
      }
    } else {
      // A handler for every exception: the statements between except and end.
      PStmt All = NewStmt(TStmtKind::Block);
      ParseStatementList(All->Body, {TTokenKind::kwEnd});
      S->Else = std::move(All);
    }
  }
  Expect(TTokenKind::kwEnd);
  return S;
}

PStmt TParser::ParseRaise() {
  PStmt S = NewStmt(TStmtKind::Raise);
  Next();
  // raise with nothing after it (a re-raise) is recognised by a statement terminator following it.
  if (!Is(TTokenKind::Semicolon) && !Is(TTokenKind::kwEnd) && !Is(TTokenKind::kwElse) &&
      !Is(TTokenKind::kwUntil) && !Is(TTokenKind::kwExcept) && !Is(TTokenKind::kwFinally))
    S->A = ParseExpr();
  return S;
}

// ---- Expressions ---------------------------------------------------------------------------------

namespace {
// Maps a token to its operator at this precedence level; opNone means the token is not one, which
// ends the caller's loop.
TOp RelOp(TTokenKind K) {
  switch (K) {
    case TTokenKind::Equal: return opEqI;
    case TTokenKind::NotEqual: return opNeI;
    case TTokenKind::Less: return opLtI;
    case TTokenKind::Greater: return opGtI;
    case TTokenKind::LessEqual: return opLeI;
    case TTokenKind::GreaterEqual: return opGeI;
    case TTokenKind::kwIn: return opIn;
    default: return opNone;
  }
}
TOp AddOp(TTokenKind K) {
  switch (K) {
    case TTokenKind::Plus: return opAddI;
    case TTokenKind::Minus: return opSubI;
    case TTokenKind::kwOr: return opOrI;
    case TTokenKind::kwXor: return opXorI;
    default: return opNone;
  }
}
TOp MulOp(TTokenKind K) {
  switch (K) {
    case TTokenKind::Star: return opMulI;
    // '/' maps straight to the real division, unlike the integer forms around it.
    case TTokenKind::Slash: return opDivR;
    case TTokenKind::kwDiv: return opDivI;
    case TTokenKind::kwMod: return opModI;
    case TTokenKind::kwAnd: return opAndI;
    case TTokenKind::kwShl: return opShlI;
    case TTokenKind::kwShr: return opShrI;
    default: return opNone;
  }
}
}  // namespace

// The parser records the operator as written (the integer form); the checker picks the real one.
PExpr TParser::ParseExpr() {
  Enter();
  PExpr L = ParseSimple();
  // At most one relational operator: in "a < b < c" the second '<' is left to the caller, which
  // then reports it.
  const TOp Op = RelOp(FTok.Kind);
  if (Op != opNone) {
    PExpr B = NewExpr(TExprKind::Binary);
    B->Op = Op;
    Next();
    B->Args.push_back(std::move(L));
    B->Args.push_back(ParseSimple());
    L = std::move(B);
  }
  Leave();
  return L;
}

PExpr TParser::ParseSimple() {
  Enter();
  PExpr L = ParseTerm();
  // Left-associative: a - b - c becomes (a - b) - c.
  for (TOp Op = AddOp(FTok.Kind); Op != opNone; Op = AddOp(FTok.Kind)) {
    PExpr B = NewExpr(TExprKind::Binary);
    B->Op = Op;
    Next();
    B->Args.push_back(std::move(L));
    B->Args.push_back(ParseTerm());
    L = std::move(B);
  }
  Leave();
  return L;
}

PExpr TParser::ParseTerm() {
  // Multiplying operators bind tighter than adding ones: 1 + 2 * 3 becomes Binary(+, 1, Binary(*,
  // 2, 3)).
  PExpr L = ParseFactor();
  for (TOp Op = MulOp(FTok.Kind); Op != opNone; Op = MulOp(FTok.Kind)) {
    PExpr B = NewExpr(TExprKind::Binary);
    B->Op = Op;
    Next();
    B->Args.push_back(std::move(L));
    B->Args.push_back(ParseFactor());
    L = std::move(B);
  }
  return L;
}

PExpr TParser::ParseFactor() {
  Enter();
  PExpr E;
  switch (FTok.Kind) {
    case TTokenKind::IntegerLiteral:
      E = NewExpr(TExprKind::IntConst);
      E->I = FTok.Int;
      Next();
      break;
    case TTokenKind::RealLiteral:
      E = NewExpr(TExprKind::RealConst);
      E->D = FTok.Real;
      Next();
      break;
    case TTokenKind::StringLiteral:
      E = NewExpr(TExprKind::StrConst);
      E->S = FTok.Str;
      Next();
      break;
    case TTokenKind::kwNil:
      E = NewExpr(TExprKind::NilConst);
      Next();
      break;
    case TTokenKind::kwNot:
    case TTokenKind::Minus:
    case TTokenKind::Plus: {
      E = NewExpr(TExprKind::Unary);
      // Unary plus is kept as a Unary node with opNone. The operand is a single factor, so "not a
      // = b" is (not a) = b.
      E->Op = Is(TTokenKind::kwNot) ? opNotB : Is(TTokenKind::Minus) ? opNegI : opNone;
      Next();
      E->Args.push_back(ParseFactor());
      break;
    }
    case TTokenKind::LBracket:
      E = ParseBracket();
      break;
    case TTokenKind::Identifier:
    case TTokenKind::LParen:
      E = ParseDesignator();
      break;
    case TTokenKind::EndOfFile:
      Fail(TMsg::UnexpectedEndOfFile);
    default:
      Fail(TMsg::IdentifierExpected);
  }
  Leave();
  return E;
}

PExpr TParser::ParseBracket() {
  PExpr E = NewExpr(TExprKind::SetCtor);
  Expect(TTokenKind::LBracket);
  // "[]" gives an empty set constructor; otherwise each element is an expression or a range.
  if (!Is(TTokenKind::RBracket)) {
    do {
      PExpr L = ParseExpr();
      if (Is(TTokenKind::DotDot)) {
        PExpr R = NewExpr(TExprKind::Range);
        R->Line = L->Line;
        R->Col = L->Col;
        Next();
        R->Args.push_back(std::move(L));
        R->Args.push_back(ParseExpr());
        L = std::move(R);
      }
      E->Args.push_back(std::move(L));
    } while (Accept(TTokenKind::Comma));
  }
  Expect(TTokenKind::RBracket);
  return E;
}

PExpr TParser::ParseDesignator() {
  PExpr E;
  // A designator is a name or a parenthesised expression, followed by any chain of .field, [index]
  // and (args).
  if (Is(TTokenKind::LParen)) {
    Next();
    E = ParseExpr();
    Expect(TTokenKind::RParen);
  } else {
    E = NewExpr(TExprKind::Name);
    E->S = ExpectIdent();
  }
  int Steps = 0;
  for (;;) {
    // Each link wraps the tree one level deeper, so a chain is limited to MaxNesting links.
    if (++Steps > MaxNesting) Fail(TMsg::NestingTooDeep);
    if (Is(TTokenKind::Dot)) {
      PExpr F = NewExpr(TExprKind::Field);
      Next();
      // A field node takes the position of the field name, not of the dot.
      F->Line = FTok.Line;
      F->Col = FTok.Column;
      F->S = ExpectIdent();
      F->Args.push_back(std::move(E));
      E = std::move(F);
    } else if (Is(TTokenKind::LBracket)) {
      PExpr X = NewExpr(TExprKind::Index);
      Next();
      X->Args.push_back(std::move(E));
      // a[i, j] is one Index node with arguments a, i and j, not two nested Index nodes.
      do X->Args.push_back(ParseExpr());
      while (Accept(TTokenKind::Comma));
      Expect(TTokenKind::RBracket);
      E = std::move(X);
    } else if (Is(TTokenKind::LParen)) {
      PExpr C = NewExpr(TExprKind::Call);
      C->Line = E->Line;
      C->Col = E->Col;
      // Parens marks an explicit argument list: "f()" makes a Call node, while a bare "f" stays a
      // Name.
      C->Parens = true;
      Next();
      C->Args.push_back(std::move(E));
      if (!Is(TTokenKind::RParen)) {
        do C->Args.push_back(ParseExpr());
        while (Accept(TTokenKind::Comma));
      }
      Expect(TTokenKind::RParen);
      E = std::move(C);
    } else {
      return E;
    }
  }
}

}  // namespace VEXA::Script::Parser
