// The engine around the interpreter: token replacement, message conversion, the fallback message,
// the compile and execute failure messages, and the EDI client's compile plug-ins.

#include "ScriptEngine/EDIClient.Script.Engine.Compile.h"
#include "ScriptEngine/EDIClient.Script.PlugIn.Compile.Register.Main.h"
#include "ScriptEngine/VEXA.Script.Engine.h"
#include "ScriptEngine/VEXA.Script.Resources.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace {

using namespace VEXA::Script::Engine;

// Builds the base engine through its factory; the tests that use it call only built-in routines,
// so they need nothing from a plug-in.
std::unique_ptr<TVEXAScriptEngine> NewEngine() { return TVEXAScriptEngine::Create(); }

// Runs the EDI compile registration before Create, so the EDI engine's plug-in list is filled from
// it; every EDI test comes through here and so repeats the registration before each new engine.
std::unique_ptr<TVEXAScriptEngine> NewEDIEngine() {
  EDIClient::Script::PlugIn::Compile::Register::Main::Initialization();
  return TVEXAScriptEngine::Create<EDIClient::Script::Engine::Compile::TEDIClientScriptEngineCompile>();
}

// A plug-in that gives scripts Print(S), writing to the engine's log.
class TPrintPlugIn : public TVEXAScriptEnginePlugIn {
 public:
  using TVEXAScriptEnginePlugIn::TVEXAScriptEnginePlugIn;
  // Only the signature reaches the compiler, so Print compiles as an external routine; without the
  // binding made in DoBeforeExecute a call to it would fail at run time, as
  // DeclaredButUnboundRoutineFailsWhenCalled shows for another routine.
  static void DoCompileImport(TScriptCompiler& C) { C.AddFunction("procedure Print(const S: string);"); }
  // Binds Print on each run's executor. The lambda captures the owner's log, not the plug-in, and
  // appends the first argument's string as one log entry, which is how these tests read what a
  // script printed.
  void DoBeforeExecute(TScriptRuntime& Script) override {
    auto* Log = &Owner->Log();
    Script.Exec()->RegisterFunction("Print", [Log](VEXA::Script::Exec::TNativeCall& C) { Log->Add(C.Args[0].S); });
  }
};

class TPrintEngine : public TVEXAScriptEngine {
 public:
  // Registers TPrintPlugIn as this engine's only plug-in class; the string given to
  // MakePlugInClass is the class name the list reports, as the EDI order test compares.
  void FillPlugInClassList(TVEXAScriptEnginePlugInClassList& List) override {
    List.Add(MakePlugInClass<TPrintPlugIn>("TPrintPlugIn"));
  }
};

// A plug-in whose declaration names a class nobody declared: its import fails.
class TBrokenPlugIn : public TVEXAScriptEnginePlugIn {
 public:
  using TVEXAScriptEnginePlugIn::TVEXAScriptEnginePlugIn;
  // TNoSuchClass is never declared, so this AddFunction marks the compiler's import as failed; the
  // compiler then refuses any script without producing a message, the state
  // VerbatimFileSizeHeaderWouldFailTheImport checks on a bare compiler.
  static void DoCompileImport(TScriptCompiler& C) { C.AddFunction("procedure Use(X: TNoSuchClass);"); }
};

class TBrokenEngine : public TVEXAScriptEngine {
 public:
  // With this plug-in as the only class, every CompileScript on the engine fails before the script
  // text matters, even for an empty begin end.
  void FillPlugInClassList(TVEXAScriptEnginePlugInClassList& List) override {
    List.Add(MakePlugInClass<TBrokenPlugIn>("TBrokenPlugIn"));
  }
};

// AsString lays the fields out as [ErrorType] ModuleName(Line:Column): CompilerMessage; with the
// values set here that gives the expected string.
TEST(ScriptEngine, CompilerMessageAsString) {
  TVEXACompilerMessage M;
  M.Line = 3;
  M.Column = 5;
  M.ErrorType = "ERROR";
  M.ModuleName = "Main";
  M.CompilerMessage = "Unknown identifier 'x'";
  EXPECT_EQ(M.AsString(), "[ERROR] Main(3:5): Unknown identifier 'x'");
}

TEST(ScriptEngine, SyntaxErrorGivesOneMessageWithPosition) {
  auto E = NewEngine();
  TVEXACompilerMessageList Messages;
  const std::string Script = "var x: Integer;\nbegin\n    y := 1;\nend.";
  // The message-list form, with tokens null and compile-only false; the string-list call below
  // compiles the same text and must give the same single line.
  EXPECT_FALSE(E->CompileScript(Script, &Messages, nullptr, false));
  ASSERT_EQ(Messages.Count(), 1);
  EXPECT_EQ(Messages[0]->AsString(), "[ERROR] (3:5): Unknown identifier 'y'");
  Classes::TStringList Lines;
  EXPECT_FALSE(E->CompileScript(Script, &Lines, nullptr, false));
  ASSERT_EQ(Lines.Count(), 1);
  EXPECT_EQ(Lines[0], "[ERROR] (3:5): Unknown identifier 'y'");
  // The compile exception text is the 'Compilation Error: ' header and a CR LF, then each message
  // of the last compile followed by its own CR LF.
  EXPECT_EQ(E->GenerateCompileExceptionMessage(), "Compilation Error: \r\n[ERROR] (3:5): Unknown identifier 'y'\r\n");
}

TEST(ScriptEngine, ImportFailureGivesTheFallbackMessage) {
  // The broken import leaves the compiler with no messages, so the engine adds one of its own at
  // 1:1, typed ERROR, with an empty module name.
  auto E = TVEXAScriptEngine::Create<TBrokenEngine>();
  TVEXACompilerMessageList Messages;
  EXPECT_FALSE(E->CompileScript("begin end.", &Messages, nullptr, false));
  ASSERT_EQ(Messages.Count(), 1);
  EXPECT_EQ(Messages[0]->Line, 1);
  EXPECT_EQ(Messages[0]->Column, 1);
  EXPECT_EQ(Messages[0]->ErrorType, "ERROR");
  EXPECT_EQ(Messages[0]->ModuleName, "");
  EXPECT_EQ(Messages[0]->CompilerMessage,
            "Compile failed but no messages were reported.  LoadExec likely failed.  Check Execute imports of plugins "
            "for a problem.  For instance, a DoCompileImport trying to do a FindClass on a class that does not "
            "exists will cause this issue.");
  // Compile-only callers do not get it in the message-list form; the string-list form always does.
  TVEXACompilerMessageList None;
  // With the compile-only flag set, the message-list form leaves the list empty even though the
  // compile failed.
  EXPECT_FALSE(E->CompileScript("begin end.", &None, nullptr, true));
  EXPECT_EQ(None.Count(), 0);
  Classes::TStringList Lines;
  // The string-list form with the same flag still gets the fallback line, so callers using it
  // always see a reason for a failed compile.
  EXPECT_FALSE(E->CompileScript("begin end.", &Lines, nullptr, true));
  EXPECT_EQ(Lines.Count(), 1);
}

TEST(ScriptEngine, ConvertWithoutListIsAnAssertion) {
  auto E = NewEngine();
  // A null message list is a precondition breach: the conversion raises EAssertionFailed instead
  // of doing nothing.
  EXPECT_THROW(E->ConvertPSCompileMsgs(false, false, static_cast<TVEXACompilerMessageList*>(nullptr)),
               SysUtils::EAssertionFailed);
}

TEST(ScriptEngine, TokenReplacement) {
  // One engine serves every case; each case's tokens are a newline-separated NAME=value string
  // passed to CompileScript.
  auto E = TVEXAScriptEngine::Create<TPrintEngine>();
  struct {
    const char* Script;
    const char* Tokens;
    const char* Printed;
  } Cases[] = {
      {"begin Print('%NAME%'); end.", "NAME=World", "World"},
      {"begin Print('%name%'); end.", "NAME=World", "World"},                // names without regard to case
      {"begin Print('%OTHER%'); end.", "NAME=World", "%OTHER%"},             // unknown tokens stay
      {"begin Print('%A%'); end.", "A=%B%\nB=no", "%B%"},                    // one pass
      {"begin Print('%PWD%'); end.", "PWD=pa'ss", "pa'ss"},                  // quotes doubled in literals
      {"begin Print('%PWD%'); end.", "PWD=x'); Print('injected", "x'); Print('injected"},
      {"begin Print(IntToStr(%N% + 1)); end.", "N=41", "42"},                // outside literals as is
      {"begin Print('%N%'); end.", "", "%N%"},                               // no tokens: unchanged
  };
  // Each case recompiles and reruns the same engine. Names match without regard to case, and
  // unknown names stay. A value holding %B% stays literal because there is only one pass. Quotes
  // are doubled only inside string literals, so the injection value prints whole instead of adding
  // a second call. Outside literals the value goes in raw, so N=41 makes IntToStr(41 + 1) print
  // 42.
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Script);
    Classes::TStringList Messages;
    ASSERT_TRUE(E->CompileScript(C.Script, &Messages, std::string(C.Tokens), false)) << Messages.Text();
    ASSERT_TRUE(E->ExecuteScript(false));
    // Exactly one entry also shows the log was emptied before this run, though earlier cases wrote
    // to it.
    ASSERT_EQ(E->Log().Count(), 1);
    EXPECT_EQ(E->Log()[0], C.Printed);
  }
}

TEST(ScriptEngine, ExecuteFailureMessage) {
  auto E = NewEngine();
  const std::string Script = "var i: Integer;\nbegin\n  i := 0;\n  i := 1;\n  i := 2;\n  i := 3;\n  i := 10 div i - 10 div (i - 3);\nend.";
  // CompileScript takes a null string list here; the cast picks the string-list overload.
  ASSERT_TRUE(E->CompileScript(Script, static_cast<Classes::TStringList*>(nullptr), nullptr, false));
  EXPECT_FALSE(E->ExecuteScript(false));
  EXPECT_EQ(E->ExceptionInfo().Row, 7);
  EXPECT_EQ(E->ExceptionInfo().Col, 22);
  EXPECT_EQ(E->ExceptionInfo().ExceptionMessage, "Division by zero");
  // The execute message is the exception text, the position, and the source line of that row
  // copied with its indentation and no trailing CR LF.
  EXPECT_EQ(E->GenerateExecuteExceptionMessage(),
            "Exception Message:\r\nDivision by zero\r\nPosition in script - line 7, column 22\r\n"
            "Line that caused exception:\r\n  i := 10 div i - 10 div (i - 3);");
  try {
    // RaiseExecuteException puts the caller's text, a blank line, then the execute message into
    // the exception; only that prefix is checked.
    E->RaiseExecuteException("Eligibility script");
    FAIL();
  } catch (const EVEXAScriptEngineExecuteException& X) {
    EXPECT_EQ(X.Message().rfind("Eligibility script\r\n\r\nException Message:\r\n", 0), 0u) << X.Message();
  }
  try {
    // The compile variant throws the same exception type, its text opening with the compile header
    // even for an empty prefix.
    E->RaiseCompileException("");
    FAIL();
  } catch (const EVEXAScriptEngineExecuteException& X) {
    EXPECT_EQ(X.Message().rfind("Compilation Error: ", 0), 0u);
  }
}

TEST(ScriptEngine, ExecuteMessageForARowOutsideTheScript) {
  // A failure before the first statement (row 0) leaves the line empty and the message intact.
  auto E = NewEngine();
  // The empty script runs cleanly, so ExceptionInfo keeps row 0, column 0 and an empty message,
  // and the message is still built from them.
  ASSERT_TRUE(E->CompileScript("begin end.", static_cast<Classes::TStringList*>(nullptr), nullptr, false));
  EXPECT_TRUE(E->ExecuteScript(false));
  EXPECT_EQ(E->GenerateExecuteExceptionMessage(),
            "Exception Message:\r\n\r\nPosition in script - line 0, column 0\r\nLine that caused exception:\r\n");
}

TEST(ScriptEngine, LogAndExceptionInfoClearedOnEveryRun) {
  auto E = TVEXAScriptEngine::Create<TPrintEngine>();
  // n starts at 0 on each run, so each run prints 1 and then raises because n > 0; a run that kept
  // the old n would print 2.
  ASSERT_TRUE(E->CompileScript("var n: Integer; begin n := n + 1; Print(IntToStr(n)); if n > 0 then raise Exception.Create('x'); end.",
                               static_cast<Classes::TStringList*>(nullptr), nullptr, false));
  EXPECT_FALSE(E->ExecuteScript(false));
  EXPECT_EQ(E->ExceptionInfo().ExceptionMessage, "x");
  // The second run fails the same way; its log holds only its own entry, so the log is cleared
  // between runs.
  EXPECT_FALSE(E->ExecuteScript(false));
  ASSERT_EQ(E->Log().Count(), 1);
  EXPECT_EQ(E->Log()[0], "1");
}

// ---- EDI client plug-ins

TEST(EDIClientScriptEngine, FifteenPlugInsInOrder) {
  auto E = NewEDIEngine();
  // The expected names, in the order the registration made them; the class list and the
  // instantiated plug-in list must both have this count.
  const std::vector<std::string> Expected = {
      "TServerScriptPlugInCompile", "TANSICommonConstsScriptPlugInCompile", "TBCBSALScriptPlugInCompile",
      "TZorCloudScriptPlugInCompile", "TRelayHealthATSScriptPlugInCompile", "TVEXALogScriptPlugInCompile",
      "TVEXAFTPScriptPlugInCompile", "TVEXAFileIOScriptPlugInCompile", "TVEXAHL7AckLibScriptPlugInCompile",
      "TVEXAHL7ConstsScriptPlugInCompile", "TVEXAHashLibScriptPlugInCompile",
      "TVEXAProcessScriptPlugInCompile", "TVEXASFTPScriptPlugInCompile", "TVEXAStrUtilsScriptPlugInCompile",
      "TVEXATCPScriptPlugInCompile"};
  ASSERT_EQ(E->PlugInClassList().Count(), static_cast<int>(Expected.size()));
  // Names are compared position by position, so a reordered registration fails here even with the
  // same set.
  for (int I = 0; I < E->PlugInClassList().Count(); ++I) EXPECT_EQ(E->PlugInClassList()[I]->ClassName, Expected[I]);
  EXPECT_EQ(E->PlugInList().Count(), static_cast<int>(Expected.size()));
}

TEST(EDIClientScriptEngine, EveryDeclarationCompiles) {
  // A script using a declaration of every plug-in: it compiles only if every import succeeded
  // (FileSize as a function, Delivered declared, TStringList and TStream known).
  auto E = NewEDIEngine();
  // The if False guard keeps every call from running; only compilation is tested, and that needs
  // each plug-in's declarations, types and constants to have imported.
  const std::string Script = R"(var L: TStringList; M: TMemoryStream; D: DataAgg; V: Delivered; n: Int64; ok: Boolean; s: string;
begin
  if False then begin
    Server.AddFileToProcess('a', ftANSIX12270);
    ok := Server.CheckForOutgoing;
    BCBSALRealtime.EligibilityRequest('u', 'in', 'out');
    D := ZorCloud.DataAggData;
    V := ZorCloud.DeliveredData;
    s := V.DataID + D.FormatID + IntToStr(V.FileSize);
    RelayHealthATS.ClaimStatusRequest('u', 'p', 's', 'in', 'out');
    ok := FTP.List(L, '*.x12');
    ok := SFTP.ChDir('dir', True);
    ok := SFTP.ListDirectories(L, '*');
    n := FileIO.FileSize('x');
    s := HashLib.HashStreamAsHex(M);
    n := Processes.CreateProcessAndWait('true', True);
    s := TCP.WaitFor('OK', 100);
    s := ReplaceStr('a', 'b', 'c') + ftANSIX12271 + ftANSIX12999 + ftBCBSALEligibilityResponse + ftHL7ORM;
    s := HL7AckLib.GenerateAckMessage(s);
    ok := HL7AckLib.IsAckMessage(s) and HL7AckLib.AckMessageValue(s);
  end;
end.)";
  TVEXACompilerMessageList Messages;
  EXPECT_TRUE(E->CompileScript(Script, &Messages, nullptr, false));
  // Any message at all, even one that does not fail the compile, is reported as a test failure.
  for (int I = 0; I < Messages.Count(); ++I) ADD_FAILURE() << Messages[I]->AsString();
}

TEST(EDIClientScriptEngine, ConstantsAndBoundPlugIns) {
  auto E = NewEDIEngine();
  // The process ID in the directory name keeps runs in separate processes from sharing files.
  const auto Dir = std::filesystem::temp_directory_path() / ("zor-script-" + std::to_string(::getpid()));
  std::filesystem::create_directories(Dir);
  const std::string D = Dir.string() + "/";
  // The directory path is spliced into the script's string literals. FileSize gives 3 for the
  // three-byte file and -1 for the missing one. The listing puts a.txt before b.txt, though b.txt
  // was written first. ReplaceStr replaces every 'a', and running false logs its exit code 1. Each
  // Log call's level becomes the entry's prefix.
  const std::string Script =
      "var L: TStringList; begin\n"
      "  Log.Information(ftANSIX12270 + ' ' + ftANSIX12271 + ' ' + ftANSIX12999 + ' ' + ftBCBSALEligibilityResponse);\n"
      "  FileIO.SaveStringToFile('abc', '" + D + "b.txt');\n"
      "  FileIO.SaveStringToFile('', '" + D + "a.txt');\n"
      "  Log.Warning(IntToStr(FileIO.FileSize('" + D + "b.txt')) + ' ' + IntToStr(FileIO.FileSize('" + D + "none')));\n"
      "  L := TStringList.Create; FileIO.FileList('*.txt', '" + D + "', L); Log.Information(L.CommaText);\n"
      "  Log.Error(HashLib.HashStringAsHex('abc'));\n"
      "  Log.Information(ReplaceStr('a-b-a', 'a', 'x') + ' ' + FileIO.LoadStringFromFile('" + D + "b.txt'));\n"
      "  Log.Information(IntToStr(Processes.CreateProcessAndWait('false', True)));\n"
      "end.";
  Classes::TStringList Messages;
  ASSERT_TRUE(E->CompileScript(Script, &Messages, nullptr, false)) << Messages.Text();
  // The script's exception message is printed with a failure, since a failed run leaves the log
  // short.
  ASSERT_TRUE(E->ExecuteScript(false)) << E->ExceptionInfo().ExceptionMessage;
  const std::vector<std::string> Expected = {
      "Information: ANSIX125010270 ANSIX125010271 ANSIX125010999 BCBSALELIGRESP",
      "Warning: 3 -1",
      "Information: a.txt,b.txt",
      "Error: ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad",
      "Information: x-b-x abc",
      "Information: 1"};
  // The count is checked first, so a missing or extra line fails with the whole log printed
  // instead of indexing past it.
  ASSERT_EQ(E->Log().Count(), static_cast<int>(Expected.size())) << E->Log().Text();
  for (size_t I = 0; I < Expected.size(); ++I) EXPECT_EQ(E->Log()[static_cast<int>(I)], Expected[I]);
  std::filesystem::remove_all(Dir);
}

// The HL7 pair: the ORM format identifier, and acknowledgements made and read by the HL7 models.
TEST(EDIClientScriptEngine, HL7AcknowledgementLibrary) {
  auto E = NewEDIEngine();
  const std::string Script =
      "begin\n"
      "  Log.Information(ftHL7ORM);\n"
      "  Log.Information(HL7AckLib.GenerateAckMessage(%MSG%));\n"
      "  Log.Information(BoolToStr(HL7AckLib.IsAckMessage(HL7AckLib.GenerateAckMessage(%MSG%)), True));\n"
      "  Log.Information(BoolToStr(HL7AckLib.AckMessageValue(HL7AckLib.GenerateAckMessage(%MSG%)), True));\n"
      "  Log.Information(BoolToStr(HL7AckLib.IsAckMessage(%MSG%), True));\n"
      "end.";
  // One HL7 order message per case: Control becomes MSH-10 and Version the version field, so the
  // cases cover two versions and control IDs of 8, 36 and 20 characters.
  struct TCase {
    const char* Name;
    std::string Control;  // MSH-10 of the message, echoed whole in MSA-2
    std::string Version;
  };
  const TCase Cases[] = {{"v2.3.1", "MSG00001", "2.3.1"},
                         {"v2.5.1, a 36-character control ID", "6f1c2b3a-0d4e-4f5a-8b6c-7d8e9f0a1b2c", "2.5.1"},
                         {"v2.5.1, 20 characters", "ABCDEFGHIJ0123456789", "2.5.1"}};
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    // The sender is the third and fourth MSH fields and the receiver the fifth and sixth; the
    // acknowledgement checked below must swap them. Segments end with CR.
    const std::string Msg = "MSH|^~\\&|LAB|LABFAC|ZOR|OFFICE|20240105093000||ORM^O01|" + C.Control + "|P|" +
                            C.Version + "\rPID|1||77||ROE^ANN\r";
    // The message goes in as a script literal: CR as #13 glued to the quoted parts.
    std::string Literal = "'";
    // Each CR closes the literal, adds #13 and reopens it, and each quote is doubled; for example
    // a CR b becomes 'a'#13'b'.
    for (char Ch : Msg) Literal += Ch == '\r' ? std::string("'#13'") : Ch == '\'' ? std::string("''") : std::string(1, Ch);
    Literal += "'";
    Classes::TStringList Tokens;
    // %MSG% stands outside quotes in the script, so the whole literal is substituted as is and
    // compiles as one string expression.
    Tokens.Add("MSG=" + Literal);
    Classes::TStringList Messages;
    ASSERT_TRUE(E->CompileScript(Script, &Messages, &Tokens, false)) << Messages.Text();
    ASSERT_TRUE(E->ExecuteScript(false)) << E->ExceptionInfo().ExceptionMessage;
    // Five entries: the format constant, the acknowledgement, then IsAckMessage and
    // AckMessageValue of that acknowledgement, and IsAckMessage of the original order, which is
    // not one.
    ASSERT_EQ(E->Log().Count(), 5) << E->Log().Text();
    EXPECT_EQ(E->Log()[0], "Information: HL7ORM");
    const std::string Ack = E->Log()[1];
    EXPECT_EQ(Ack.rfind("Information: MSH|^~\\&|ZOR|OFFICE|LAB|LABFAC|", 0), 0u) << Ack;
    EXPECT_NE(Ack.find("|ACK|"), std::string::npos) << Ack;
    // MSA-2 must carry the whole control ID, the 36-character one included, after the accept code
    // AA.
    EXPECT_NE(Ack.find("\rMSA|AA|" + C.Control + "|"), std::string::npos) << Ack;
    EXPECT_EQ(E->Log()[2], "Information: True");
    EXPECT_EQ(E->Log()[3], "Information: True");
    EXPECT_EQ(E->Log()[4], "Information: False");
  }
}

TEST(EDIClientScriptEngine, HL7AcknowledgementVerdicts) {
  auto E = NewEDIEngine();
  const std::string Script =
      "begin\n"
      "  Log.Information(BoolToStr(HL7AckLib.IsAckMessage(%MSG%), True) + ' ' +\n"
      "    BoolToStr(HL7AckLib.AckMessageValue(%MSG%), True));\n"
      "end.";
  // Opens a literal and stops before MSH-9, so each case supplies the message type onward and
  // closes the literal itself.
  const std::string Msh = "'MSH|^~\\&|A|B|C|D|20240105||";
  struct TCase {
    std::string Msg;  // script expression
    const char* Logged;
  } Cases[] = {
      {Msh + "ACK|9|P|2.5.1'#13'MSA|AA|77'#13", "True True"},
      {Msh + "ACK|9|P|2.3.1'#13'MSA|CA|77'#13", "True True"},
      {Msh + "ACK^O01|9|P|2.5.1'#13'MSA|AA|77'#13", "True True"},
      {Msh + "ACK|9|P|2.5.1'#13'MSA|AE|77'#13", "True False"},
      {Msh + "ACK|9|P|2.5.1'#13'MSA|AR|77'#13", "True False"},
      {Msh + "ACK|9|P|2.3.1'#13'MSA|CE|77'#13", "True False"},
      {Msh + "ACK|9|P|2.3.1'#13'MSA|CR|77'#13", "True False"},
      {Msh + "ACK|9|P|2.3.1'#13'MSA|aa|77'#13", "True False"},
      {Msh + "ACK|9|P|2.5.1'#13", "True False"},  // no MSA
      {Msh + "ORU^R01|9|P|2.5.1'#13'PID|1'#13", "False False"},
      {"'not an HL7 message'", "False False"},
      {"''", "False False"},
  };
  // AA and CA accept, and so does message type ACK^O01. AE, AR, CE, CR and lower-case aa reject.
  // An ACK with no MSA counts as an acknowledgement whose value is false. Any other type, plain
  // text and the empty string are neither.
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Msg);
    Classes::TStringList Tokens;
    Tokens.Add("MSG=" + C.Msg);
    Classes::TStringList Messages;
    // The script is recompiled for each case because the token value changes the source.
    ASSERT_TRUE(E->CompileScript(Script, &Messages, &Tokens, false)) << Messages.Text();
    ASSERT_TRUE(E->ExecuteScript(false)) << E->ExceptionInfo().ExceptionMessage;
    ASSERT_EQ(E->Log().Count(), 1);
    EXPECT_EQ(E->Log()[0], std::string("Information: ") + C.Logged);
  }
  // Text that is not HL7 has no acknowledgement: the script sees an exception it can handle.
  ASSERT_TRUE(E->CompileScript("begin\n  try\n    HL7AckLib.GenerateAckMessage('not HL7');\n"
                               "  except\n    on X: Exception do Log.Error(X.Message);\n  end;\n"
                               "  HL7AckLib.GenerateAckMessage('');\nend.",
                               static_cast<Classes::TStringList*>(nullptr), nullptr, false));
  EXPECT_FALSE(E->ExecuteScript(false));
  ASSERT_EQ(E->Log().Count(), 1);
  EXPECT_EQ(E->Log()[0].rfind("Error: ", 0), 0u);
  // More than the seven characters of 'Error: ' means the caught exception carried a non-empty
  // message.
  EXPECT_GT(E->Log()[0].size(), 7u);
  EXPECT_EQ(E->ExceptionInfo().Row, 7);
}

TEST(EDIClientScriptEngine, DeclaredButUnboundRoutineFailsWhenCalled) {
  auto E = NewEDIEngine();
  ASSERT_TRUE(E->CompileScript("begin\n  Log.Information('before');\n  Server.ProcessFiles;\nend.",
                               static_cast<Classes::TStringList*>(nullptr), nullptr, false));
  EXPECT_FALSE(E->ExecuteScript(false));
  EXPECT_EQ(E->ExceptionInfo().ExceptionMessage, "External routine 'ProcessFiles' is not bound");
  EXPECT_EQ(E->ExceptionInfo().Row, 3);
  EXPECT_EQ(E->Log().Count(), 1);
}

TEST(EDIClientScriptEngine, VerbatimFileSizeHeaderWouldFailTheImport) {
  // The header as first written: a procedure with a result type does not import.
  VEXA::Script::Compiler::TScriptCompiler C;
  // A procedure given a result type is rejected at import. The compiler then fails every compile
  // without recording a message, the case the engine's fallback message covers.
  C.AddFunction("procedure FileSize(const FileName: string): Int64;");
  EXPECT_TRUE(C.ImportFailed());
  EXPECT_FALSE(C.Compile("begin end."));
  EXPECT_TRUE(C.Messages().empty());
}

}  // namespace
