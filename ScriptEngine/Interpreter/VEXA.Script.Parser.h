#pragma once
// The syntax of the script language: a program, or one declaration text of a plug-in. The parser
// builds the syntax tree of each routine body and hands it to the checker; declarations go to the
// checker's scopes as they are read (a name is known from its declaration on).

#include "VEXA.Script.Ast.h"
#include "VEXA.Script.Checker.h"
#include "VEXA.Script.Lexer.h"
#include "VEXA.Script.Messages.h"

#include <string_view>

namespace VEXA::Script::Parser {

using namespace Ast;
using Lexer::TTokenKind;

class TParser {
 public:
  TParser(std::string_view Source, Checker::TChecker& Checker, TProgram& Program);

  // A whole script. Raises Messages::ECompileError at the first error.
  void ParseProgram();
  // "function Name(params): Type;" / "procedure ..." / "constructor Create(...)"; the final ";" is
  // optional. The routine is not declared anywhere.
  std::unique_ptr<TRoutine> ParseHeaderText();
  // A type as in a type section, optionally followed by ";".
  TType* ParseTypeText(const std::string& Name);

 private:
  void Next() { FTok = FLexer.Next(); }
  bool Is(TTokenKind K) const { return FTok.Kind == K; }
  bool Accept(TTokenKind K);
  void Expect(TTokenKind K);
  std::string ExpectIdent();
  [[noreturn]] void Fail(Messages::TMsg Msg, std::string_view Arg = {}) const;
  void Enter();
  void Leave() { --FDepth; }

  void ParseConstSection();
  void ParseTypeSection();
  void ParseVarSection();
  void ParseRoutine();
  std::unique_ptr<TRoutine> ParseHeader();
  void ParseParams(TRoutine& R);
  TType* ParseType(const std::string& Name = {});

  PStmt ParseStatement();
  PStmt ParseCompound();
  void ParseStatementList(std::vector<PStmt>& Out, std::initializer_list<TTokenKind> Ends);
  PStmt ParseIf();
  PStmt ParseCase();
  PStmt ParseWhile();
  PStmt ParseRepeat();
  PStmt ParseFor();
  PStmt ParseTry();
  PStmt ParseRaise();

  PExpr ParseExpr();
  PExpr ParseSimple();
  PExpr ParseTerm();
  PExpr ParseFactor();
  PExpr ParseDesignator();
  PExpr ParseBracket();
  PExpr NewExpr(TExprKind Kind) const;
  PStmt NewStmt(TStmtKind Kind) const;

  Lexer::TLexer FLexer;
  Lexer::TToken FTok;
  Checker::TChecker& FChecker;
  TProgram& FProgram;
  int FDepth = 0;
};

}  // namespace VEXA::Script::Parser
