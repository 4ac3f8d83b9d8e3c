// zor hl7 (and zor edi on HL7 files) as a user runs them: the real program on small files written
// here, its output, messages and exit codes.

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// The outcome of one run of the program. ExitCode stays -1 until Zor fills it in, and Out and Err
// hold the captured streams byte for byte.
struct TRun {
  int ExitCode = -1;
  std::string Out;
  std::string Err;
};

// Reads in binary so the CR segment ends of HL7 output survive for the acknowledgement checks. A
// file that cannot be opened reads as an empty string.
std::string ReadAll(const fs::path& Path) {
  std::ifstream In(Path, std::ios::binary);
  std::ostringstream S;
  S << In.rdbuf();
  return S.str();
}

// Splits on LF only and keeps any CR. CR-only HL7 output therefore comes back as a single line, so
// it is checked with find instead.
std::vector<std::string> LinesOf(const std::string& Text) {
  std::vector<std::string> R;
  std::istringstream In(Text);
  for (std::string L; std::getline(In, L);) R.push_back(L);
  return R;
}

// True when some line equals Line once its whitespace runs are collapsed and its indentation
// dropped. For example, "  PID-5.2   First Name    ANN" matches "PID-5.2 First Name ANN", so the
// tests do not depend on column widths.
bool HasLine(const std::string& Text, const std::string& Line) {
  for (const std::string& L : LinesOf(Text)) {
    std::istringstream Words(L);
    std::string Collapsed, W;
    while (Words >> W) Collapsed += (Collapsed.empty() ? "" : " ") + W;
    if (Collapsed == Line) return true;
  }
  return false;
}

const std::string kORU =
    "MSH|^~\\&|LABAPP|LABFAC|QUILLON|OFFICE|20240105093000||ORU^R01|6f1c2b3a-0d4e-4f5a-8b6c-7d8e9f0a1b2c|P|2.5.1\r"
    "PID|1||77^^^QUILLON^MR||ROE^ANN^B\r"
    "OBX|1|NM|2345-7^GLUCOSE^LN||95|mg/dL\r"
    "NTE|1|L|BP 120\\F\\80\r";

class ZorHl7 : public ::testing::Test {
 protected:
  // One temporary directory per process ID. Redirecting XDG_CONFIG_HOME here reaches every zor
  // child, because std::system passes on the environment.
  static void SetUpTestSuite() {
    Temp = fs::temp_directory_path() / ("zor-hl7-test-" + std::to_string(::getpid()));
    fs::create_directories(Temp);
    ::setenv("XDG_CONFIG_HOME", (Temp / "config").c_str(), 1);
  }
  static void TearDownTestSuite() { fs::remove_all(Temp); }

  // Returns the path already single-quoted for the shell command line. Tests that write "oru.hl7"
  // again overwrite it with the same text.
  static std::string Write(const std::string& Name, const std::string& Text) {
    const fs::path P = Temp / Name;
    std::ofstream(P, std::ios::binary) << Text;
    return "'" + P.string() + "'";
  }

  // Runs zor through the shell with standard output and error redirected to files, then reads them
  // back. A normal exit gives its status, and death by signal N gives 128 + N, as shells report
  // it.
  static TRun Zor(const std::string& Args) {
    const fs::path Out = Temp / "stdout", Err = Temp / "stderr";
    const std::string Cmd =
        "'" + std::string(VEXA_BIN_DIR) + "/zor' " + Args + " >'" + Out.string() + "' 2>'" + Err.string() + "'";
    const int Status = std::system(Cmd.c_str());
    TRun R;
    R.ExitCode = WIFEXITED(Status) ? WEXITSTATUS(Status) : 128 + WTERMSIG(Status);
    R.Out = ReadAll(Out);
    R.Err = ReadAll(Err);
    return R;
  }

  static fs::path Temp;
};

fs::path ZorHl7::Temp;

TEST_F(ZorHl7, ViewListsSegmentsAndOneSegmentsFieldsAndComponents) {
  const std::string File = Write("oru.hl7", kORU);
  const TRun R = Zor("hl7 view " + File + " --record 1");
  ASSERT_EQ(R.ExitCode, 0) << R.Err;
  const auto L = LinesOf(R.Out);
  ASSERT_GE(L.size(), 6u) << R.Out;
  EXPECT_EQ(L[0], "Format: HL7 v2.5.1");
  EXPECT_EQ(L[1], "Segments: 4");
  EXPECT_EQ(L[2], "[0] MSH");
  EXPECT_EQ(L[3], "[1] PID: ROE");
  EXPECT_TRUE(HasLine(R.Out, "Segment 1 (PID, line 2):"));
  EXPECT_TRUE(HasLine(R.Out, "PID-3 Internal Patient ID 77^^^QUILLON^MR")) << R.Out;
  EXPECT_TRUE(HasLine(R.Out, "PID-3.5 Identifier Type Code MR"));
  EXPECT_TRUE(HasLine(R.Out, "PID-5 Patient Name ROE^ANN^B"));
  EXPECT_TRUE(HasLine(R.Out, "PID-5.2 First Name ANN"));
}

// MSH-1 is the field separator itself, so the first listed field is MSH-2. That makes fields[8]
// MSH-10, and likewise fields[2] of OBX is OBX-3, whose components[1] is component id 2.
TEST_F(ZorHl7, ViewAsJsonCarriesRawValuesAndComponents) {
  const std::string File = Write("oru.hl7", kORU);
  const TRun R = Zor("hl7 view " + File + " --json");
  ASSERT_EQ(R.ExitCode, 0) << R.Err;
  const nlohmann::json J = nlohmann::json::parse(R.Out);
  EXPECT_EQ(J["model"], "HL7 v2.5.1");
  EXPECT_EQ(J["segmentCount"], 4);
  ASSERT_EQ(J["segments"].size(), 4u);
  const auto& MSH = J["segments"][0];
  EXPECT_EQ(MSH["fields"][0], (nlohmann::json{{"position", "MSH-2"}, {"id", 2}, {"name", "Encoding Characters"},
                                               {"value", "^~\\&"}}));
  EXPECT_EQ(MSH["fields"][8]["value"], "6f1c2b3a-0d4e-4f5a-8b6c-7d8e9f0a1b2c");
  const auto& OBX = J["segments"][2];
  EXPECT_EQ(OBX["caption"], "OBX");
  EXPECT_EQ(OBX["fields"][2]["position"], "OBX-3");
  EXPECT_EQ(OBX["fields"][2]["components"][1], (nlohmann::json{{"id", 2}, {"name", "Text"}, {"value", "GLUCOSE"}}));
  // Escape sequences are shown as written.
  EXPECT_EQ(J["segments"][3]["fields"][2]["value"], "BP 120\\F\\80");

  const TRun One = Zor("hl7 view " + File + " --record 1 --json");
  ASSERT_EQ(One.ExitCode, 0) << One.Err;
  const nlohmann::json J1 = nlohmann::json::parse(One.Out);
  ASSERT_EQ(J1["segments"].size(), 1u);
  EXPECT_EQ(J1["segments"][0]["caption"], "PID: ROE");
  EXPECT_EQ(J1["segments"][0]["line"], 2);
}

// The FHS declares "#" as field separator and the segments end with LF. BTS counts 3 while the
// batch holds 2 messages, which gives a warning. FTS counts 1, matching the one batch, so no FTS
// warning may appear.
TEST_F(ZorHl7, InfoSummarisesAndWarnsAboutTrailerCounts) {
  const std::string File = Write("batch.hl7",
                                 "FHS#^~\\&#LAB\nBHS#^~\\&#LAB\n"
                                 "MSH#^~\\&#A#B#C#D#1##ORU^R01#1#P#2.3.1\nPID#1\n"
                                 "MSH#^~\\&#A#B#C#D#1##ORU^R01#2#P#2.3.1\nZZZ#x\nBTS#3\nFTS#1\n");
  const TRun R = Zor("hl7 info " + File);
  ASSERT_EQ(R.ExitCode, 0) << R.Err;
  for (const char* Line : {"Model: HL7 v2.3.1", "Field separator: #",
                           "Encoding characters: ^~\\& (component ^, repetition ~, escape \\, subcomponent &)",
                           "Version (MSH-12): 2.3.1", "File headers (FHS): 1", "Batches (BHS): 1", "Messages (MSH): 2",
                           "ORU^R01: 2", "warning: Unhandled record type: ZZZ",
                           "warning: BTS at line 7 counts 3 messages, but the batch from line 2 holds 2"}) {
    SCOPED_TRACE(Line);
    EXPECT_TRUE(HasLine(R.Out, Line)) << R.Out;
  }
  EXPECT_EQ(R.Out.find("FTS at line"), std::string::npos);
}

// The acknowledgement swaps sender and receiver and echoes the control ID in MSA-2. Without --code
// it uses AA, as the second run shows.
TEST_F(ZorHl7, AckBuildsTheAcknowledgementWithTheModel) {
  const std::string File = Write("oru.hl7", kORU);
  const TRun R = Zor("hl7 ack " + File + " --code AE --control-id ACK1 --text 'unknown test'");
  ASSERT_EQ(R.ExitCode, 0) << R.Err;
  // Segments end with CR only.
  EXPECT_EQ(R.Out.find('\n'), std::string::npos);
  const size_t Cr = R.Out.find('\r');
  ASSERT_NE(Cr, std::string::npos);
  const std::string MSH = R.Out.substr(0, Cr);
  // 38 is the length of the prefix through MSH-6: 9 for "MSH|^~\&|" plus 8, 7, 7 and 7 for the
  // four names with their bars.
  EXPECT_EQ(MSH.substr(0, 38), "MSH|^~\\&|QUILLON|OFFICE|LABAPP|LABFAC|");
  EXPECT_NE(MSH.find("||ACK|ACK1|P|2.5.1|"), std::string::npos) << MSH;
  EXPECT_EQ(R.Out.substr(Cr + 1), "MSA|AE|6f1c2b3a-0d4e-4f5a-8b6c-7d8e9f0a1b2c|unknown test|\r");

  const fs::path Out = Temp / "ack.hl7";
  const TRun W = Zor("hl7 ack " + File + " --segment-end crlf -o '" + Out.string() + "'");
  ASSERT_EQ(W.ExitCode, 0) << W.Err;
  const std::string Written = ReadAll(Out);
  EXPECT_NE(Written.find("\r\nMSA|AA|6f1c2b3a-0d4e-4f5a-8b6c-7d8e9f0a1b2c|\r\n"), std::string::npos) << Written;

  // The acknowledgement is itself an HL7 file the viewer takes.
  const TRun V = Zor("hl7 view '" + Out.string() + "'");
  ASSERT_EQ(V.ExitCode, 0) << V.Err;
  EXPECT_TRUE(HasLine(V.Out, "[1] MSA"));
}

// The edi viewer numbers fields its own way ("5.0", names joined with "->") rather than as
// "PID-5". The second file checks version detection from an MSH alone.
TEST_F(ZorHl7, EdiViewerTakesHL7FilesThroughThePackage) {
  const TRun R = Zor("edi view " + Write("adt.hl7", "MSH|^~\\&|A|B|C|D|1||ADT^A04|1|P|2.3.1\rPID|1||||DOE^JOHN\r") +
                     " --record 1");
  ASSERT_EQ(R.ExitCode, 0) << R.Err;
  const auto L = LinesOf(R.Out);
  ASSERT_GE(L.size(), 2u);
  EXPECT_EQ(L[0], "Format: HL7 v2.3.1");
  EXPECT_TRUE(HasLine(R.Out, "[1] PID: DOE")) << R.Out;
  EXPECT_TRUE(HasLine(R.Out, "5.0 Patient Name->Last Name DOE")) << R.Out;
  const TRun R251 = Zor("edi view " + Write("vxu.hl7", "MSH|^~\\&|A|B|C|D|1||VXU^V04^VXU_V04|1|P|2.5.1\r"));
  ASSERT_EQ(R251.ExitCode, 0) << R251.Err;
  EXPECT_EQ(LinesOf(R251.Out)[0], "Format: HL7 v2.5.1");
}

// Each case fixes the exact exit code and the exact standard error, newline included, with nothing
// on standard output. Only the non-HL7 input uses 3.
TEST_F(ZorHl7, BadInputEndsWithAClearMessage) {
  const std::string Missing = (Temp / "no-such.hl7").string();
  const std::string X12 = Write("x12.txt", "ISA*00*          *00*          *ZZ*A\n");
  const std::string Empty = Write("empty.hl7", "");
  struct TCase {
    std::string Args;
    int Code;
    std::string Message;
  } Cases[] = {
      {"hl7 view '" + Missing + "'", 2, "zor hl7: no such file: " + Missing},
      {"hl7 info " + Empty, 2, "zor hl7: " + (Temp / "empty.hl7").string() + " is empty"},
      {"hl7 ack " + X12, 3,
       "zor hl7: " + (Temp / "x12.txt").string() + " is not an HL7 v2 file (its first segment must be MSH or FHS)"},
      {"hl7 view " + Write("oru.hl7", kORU) + " --record 9", 2,
       "zor hl7: segment 9 does not exist (the file has 4 segments)"},
      {"hl7 ack " + Write("fhs.hl7", "FHS|^~\\&\rFTS|0\r"), 2,
       "zor hl7: " + (Temp / "fhs.hl7").string() + ": GenerateAck: the message has no MSH segment"},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Args);
    const TRun R = Zor(C.Args);
    EXPECT_EQ(R.ExitCode, C.Code);
    EXPECT_EQ(R.Err, C.Message + "\n");
    EXPECT_TRUE(R.Out.empty()) << R.Out;
  }
  // XX is not an accepted acknowledgement code, and only a non-zero exit is required. --help must
  // exit 0 and list ack on standard output.
  const TRun Code = Zor("hl7 ack " + Write("oru.hl7", kORU) + " --code XX");
  EXPECT_NE(Code.ExitCode, 0);
  const TRun Help = Zor("hl7 --help");
  EXPECT_EQ(Help.ExitCode, 0);
  EXPECT_NE(Help.Out.find("ack"), std::string::npos);
}

}  // namespace
