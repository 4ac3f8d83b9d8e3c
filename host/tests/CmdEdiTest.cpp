// zor edi as a user runs it: the real program on small files, its output, messages and exit codes.
// The viewer formats reach the program only through the package it loads at start-up.

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

const std::string DataDir = VEXA_TEST_DATA_DIR;

struct TRun {
  int ExitCode = -1;
  std::string Out;
  std::string Err;
};

std::string ReadFile(const fs::path& Path) {
  std::ifstream In(Path, std::ios::binary);
  std::ostringstream S;
  S << In.rdbuf();
  return S.str();
}

std::vector<std::string> Lines(const std::string& Text) {
  std::vector<std::string> R;
  std::istringstream In(Text);
  for (std::string L; std::getline(In, L);) {
    if (!L.empty() && L.back() == '\r') L.pop_back();  // the X12 pretty form ends lines with CR LF
    R.push_back(L);
  }
  return R;
}

// A row of the field table with its columns' padding collapsed: "3 Name Last ... SMITH".
bool HasRow(const std::string& Text, const std::string& Row) {
  for (const std::string& L : Lines(Text)) {
    std::istringstream Words(L);
    std::string Collapsed, W;
    while (Words >> W) Collapsed += (Collapsed.empty() ? "" : " ") + W;
    if (Collapsed == Row) return true;
  }
  return false;
}

class ZorEdi : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    Temp = fs::temp_directory_path() / ("zor-edi-test-" + std::to_string(::getpid()));
    fs::create_directories(Temp);
    // The host keeps its module list in the user's configuration folder: not the real one.
    ::setenv("XDG_CONFIG_HOME", (Temp / "config").c_str(), 1);
  }
  static void TearDownTestSuite() { fs::remove_all(Temp); }

  static TRun Zor(const std::string& Args) {
    const fs::path Out = Temp / "stdout", Err = Temp / "stderr";
    const std::string Cmd = "'" + std::string(VEXA_BIN_DIR) + "/zor' edi " + Args + " >'" + Out.string() +
                            "' 2>'" + Err.string() + "'";
    const int Status = std::system(Cmd.c_str());
    TRun R;
    R.ExitCode = WIFEXITED(Status) ? WEXITSTATUS(Status) : 128 + WTERMSIG(Status);
    R.Out = ReadFile(Out);
    R.Err = ReadFile(Err);
    return R;
  }
  static std::string Data(const char* Name) { return "'" + DataDir + "/" + Name + "'"; }

  static fs::path Temp;
};

fs::path ZorEdi::Temp;

TEST_F(ZorEdi, ViewPrintsTheFormatTheTreeAndOneRecordsFields) {
  const TRun R = Zor("view " + Data("inquiry-270.x12") + " --record 10");
  ASSERT_EQ(R.ExitCode, 0) << R.Err;
  const std::vector<std::string> L = Lines(R.Out);
  ASSERT_GE(L.size(), 3u);
  EXPECT_EQ(L[0], "Format: ANSI X12 5010 270");
  EXPECT_EQ(L[1], "message: File format autodetected as: ANSI X12 5010 270");
  // Segments before the first HL are top-level, each HL hangs under its parent HL and the segments
  // after an HL under it; SE goes back to the top.
  for (const char* Line :
       {"[3] BHT", "[4] HL", "  [5] NM1: ACME HEALTH PLAN", "  [6] HL", "    [7] NM1: WELBY", "    [8] HL",
        "      [10] NM1: SMITH", "      [15] EQ", "[16] SE"}) {
    SCOPED_TRACE(Line);
    EXPECT_NE(std::find(L.begin(), L.end(), Line), L.end()) << R.Out;
  }
  EXPECT_TRUE(HasRow(R.Out, "Record 10:"));
  EXPECT_TRUE(HasRow(R.Out, "0 Record ID NM1"));
  EXPECT_TRUE(HasRow(R.Out, "1 Entity Identifier Code IL"));
  EXPECT_TRUE(HasRow(R.Out, "3 Name Last or Organization Name SMITH"));
  EXPECT_TRUE(HasRow(R.Out, "9 Identification Code W123456789"));
  EXPECT_TRUE(R.Err.empty()) << R.Err;
}

TEST_F(ZorEdi, ViewAsJsonCarriesTheSameForTools) {
  const TRun R = Zor("view " + Data("inquiry-270.x12") + " --record 10 --json");
  ASSERT_EQ(R.ExitCode, 0) << R.Err;
  const nlohmann::json J = nlohmann::json::parse(R.Out);
  EXPECT_EQ(J["format"], "ANSI X12 5010 270");
  ASSERT_FALSE(J["messages"].empty());
  EXPECT_EQ(J["messages"][0]["text"], "File format autodetected as: ANSI X12 5010 270");
  EXPECT_EQ(J["records"], 19);
  ASSERT_EQ(J["tree"].size(), 19u);
  for (const auto& Node : J["tree"])
    if (Node["record"] == 10) {
      EXPECT_EQ(Node["parent"], 8);
      EXPECT_EQ(Node["depth"], 3);
      EXPECT_EQ(Node["caption"], "NM1: SMITH");
    }
  EXPECT_EQ(J["record"]["index"], 10);
  EXPECT_EQ(
      J["record"]["fields"][3],
      (nlohmann::json{{"number", "3"}, {"name", "Name Last or Organization Name"}, {"value", "SMITH"}}));
}

TEST_F(ZorEdi, ScrubWritesACopyWithoutPersonalData) {
  const fs::path Out = Temp / "scrubbed.x12";
  const TRun R = Zor("scrub " + Data("inquiry-270.x12") + " -o '" + Out.string() + "'");
  ASSERT_EQ(R.ExitCode, 0) << R.Err;
  const std::string Copy = ReadFile(Out);
  EXPECT_NE(Copy.find("NM1*IL*1*PATIENT*SOME*M"), std::string::npos) << Copy;
  EXPECT_NE(Copy.find("NM1*85*1*PROVIDER*SOME*M"), std::string::npos) << Copy;
  EXPECT_EQ(Copy.find("SMITH"), std::string::npos);
  EXPECT_NE(ReadFile(DataDir + "/inquiry-270.x12").find("SMITH"), std::string::npos)
      << "the input is untouched";

  const fs::path NotWritten = Temp / "ack-scrubbed.x12";
  const TRun Refused = Zor("scrub " + Data("ack-999.x12") + " -o '" + NotWritten.string() + "'");
  EXPECT_NE(Refused.ExitCode, 0);
  EXPECT_NE(Refused.Err.find("\"ANSI X12 5010 999\" files cannot be scrubbed"), std::string::npos)
      << Refused.Err;
  EXPECT_FALSE(fs::exists(NotWritten));
}

// Interchanges whose separators cannot be written back (a digit as separator, the element
// separator or the repetition separator equal to the terminator) are refused and nothing is written.
TEST_F(ZorEdi, ScrubRefusesUnusableSeparatorsAndWritesNothing) {
  const std::string Sample = ReadFile(DataDir + "/inquiry-270.x12");
  ASSERT_GT(Sample.size(), 106u);
  // The sample's separators replaced: element at 4, repetition at 83, component at 105, terminator
  // at 106 of the ISA, each everywhere it occurs.
  auto WithSeparators = [&](char D, char R, char C, char T) {
    std::string S = Sample;
    for (size_t I = 0; I < S.size(); ++I) {
      const char Ch = Sample[I];
      S[I] = Ch == '*' ? D : Ch == '^' ? R : Ch == ':' ? C : Ch == '~' ? T : Ch;
    }
    return S;
  };
  struct TCase {
    std::string Name;
    std::string Data;
    std::string Problem;
  } const Cases[] = {
      {"digit", WithSeparators('0', '^', ':', '~'), "the element separator is a letter or digit (\"0\")"},
      {"element-is-terminator", WithSeparators('~', '^', ':', '~'),
       "the element separator and the segment terminator are the same character (\"~\")"},
      {"repetition-is-terminator", WithSeparators('*', '~', ':', '~'),
       "the segment terminator and the repetition separator are the same character (\"~\")"},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    const fs::path In = Temp / (C.Name + ".x12"), Out = Temp / (C.Name + "-scrubbed.x12");
    std::ofstream(In, std::ios::binary) << C.Data;
    const TRun R = Zor("scrub '" + In.string() + "' -o '" + Out.string() + "'");
    EXPECT_EQ(R.ExitCode, 2) << R.Out;
    EXPECT_NE(R.Err.find(In.string() + " cannot be scrubbed: " + C.Problem + "; nothing written"), std::string::npos)
        << R.Err;
    EXPECT_TRUE(R.Out.empty()) << R.Out;
    EXPECT_FALSE(fs::exists(Out));
  }
}

// An HL chain where each HL names the previous one as parent is as deep as it is long: the text
// tree stops indenting past a depth (printing the depth instead), so its size stays linear.
TEST_F(ZorEdi, ADeepHierarchyPrintsInLinearSize) {
  constexpr int kDepth = 10000;
  std::string Data = ReadFile(DataDir + "/inquiry-270.x12");
  const size_t St = Data.find("BHT*");
  const size_t Se = Data.find("SE*");
  ASSERT_NE(St, std::string::npos);
  ASSERT_NE(Se, std::string::npos);
  std::string Chain;
  for (int I = 1; I <= kDepth; ++I)
    Chain += "HL*" + std::to_string(I) + "*" + (I > 1 ? std::to_string(I - 1) : std::string()) + "*22*1~";
  Data = Data.substr(0, St) + Chain + Data.substr(Se);
  const fs::path In = Temp / "deep.x12";
  std::ofstream(In, std::ios::binary) << Data;

  const TRun R = Zor("view '" + In.string() + "'");
  ASSERT_EQ(R.ExitCode, 0) << R.Err;
  const std::vector<std::string> L = Lines(R.Out);
  // ISA, GS and ST at the top, then the chain: the HL of number N is record N + 2 at depth N - 1.
  const std::string Deepest = std::string(64, ' ') + "[" + std::to_string(kDepth + 2) + "] HL (depth " +
                              std::to_string(kDepth - 1) + ")";
  EXPECT_NE(std::find(L.begin(), L.end(), Deepest), L.end());
  EXPECT_NE(std::find(L.begin(), L.end(), std::string(64, ' ') + "[35] HL"), L.end()) << R.Out.substr(0, 4000);
  EXPECT_NE(std::find(L.begin(), L.end(), std::string(64, ' ') + "[36] HL (depth 33)"), L.end());
  EXPECT_LT(R.Out.size(), static_cast<size_t>(kDepth) * 100);

  const TRun J = Zor("view '" + In.string() + "' --json");
  ASSERT_EQ(J.ExitCode, 0) << J.Err;
  const nlohmann::json Tree = nlohmann::json::parse(J.Out)["tree"];
  ASSERT_EQ(Tree.size(), static_cast<size_t>(kDepth) + 6);
  EXPECT_EQ(Tree[kDepth + 2]["depth"], kDepth - 1);
  EXPECT_EQ(Tree[kDepth + 2]["parent"], kDepth + 1);
}

// An HL naming a parent whose subtree was left earlier: the tree still lists each record under its
// parent, depth first with siblings in file order, in text and JSON alike. Captions reach JSON
// escaped (quotes, backslashes, control characters, 8-bit bytes as Latin-1) and text as they are.
TEST_F(ZorEdi, ViewListsTheTreeDepthFirstWithCaptionsEscaped) {
  const std::string Name = "O\"BRIEN\\X\xE9\tY\x01";
  const std::string Data =
      "ISA*00*          *00*          *ZZ*A              *ZZ*B              *240105*0931*^*00501*000000202*0*T*:~"
      "GS*HB*A*B*20240105*0931*202*X*005010X279A1~ST*271*0001*005010X279A1~"
      "HL*1**20*1~HL*2*1*21*1~HL*3*2*22*0~NM1*IL*1*A~"  // records 3 to 6
      "HL*4*1*21*1~HL*5*2*22*0~NM1*IL*1*" + Name + "~"   // 7 to 9: HL 5 goes back under HL 2
      "SE*9*0001~GE*1*202~IEA*1*000000202~";
  const fs::path In = Temp / "back-to-an-earlier-parent.x12";
  std::ofstream(In, std::ios::binary) << Data;
  struct TNode {
    int Record, Parent, Depth;
  } const Expected[] = {{0, -1, 0}, {1, -1, 0}, {2, -1, 0}, {3, -1, 0}, {4, 3, 1},  {5, 4, 2},  {6, 5, 3},
                        {8, 4, 2},  {9, 8, 3},  {7, 3, 1},  {10, -1, 0}, {11, -1, 0}, {12, -1, 0}};

  const TRun Json = Zor("view '" + In.string() + "' --json");
  ASSERT_EQ(Json.ExitCode, 0) << Json.Err;
  EXPECT_NE(Json.Out.find(R"("caption":"NM1: O\"BRIEN\\X\u00e9\tY\u0001")"), std::string::npos) << Json.Out;
  const nlohmann::json Tree = nlohmann::json::parse(Json.Out)["tree"];
  ASSERT_EQ(Tree.size(), std::size(Expected));
  for (size_t I = 0; I < std::size(Expected); ++I) {
    SCOPED_TRACE(I);
    EXPECT_EQ(Tree[I]["record"], Expected[I].Record);
    EXPECT_EQ(Tree[I]["parent"], Expected[I].Parent);
    EXPECT_EQ(Tree[I]["depth"], Expected[I].Depth);
  }
  EXPECT_EQ(Tree[8]["caption"], "NM1: O\"BRIEN\\X\u00e9\tY\x01");

  const TRun Text = Zor("view '" + In.string() + "'");
  ASSERT_EQ(Text.ExitCode, 0) << Text.Err;
  const std::vector<std::string> L = Lines(Text.Out);
  ASSERT_GE(L.size(), 3 + std::size(Expected));
  for (size_t I = 0; I < std::size(Expected); ++I)
    EXPECT_EQ(L[3 + I].substr(0, L[3 + I].find(']') + 1),
              std::string(2 * static_cast<size_t>(Expected[I].Depth), ' ') + "[" +
                  std::to_string(Expected[I].Record) + "]");
  EXPECT_EQ(L[3 + 8], "      [9] NM1: " + Name);
}

// Segments ended by line breaks instead of "~" (the ISA line is then 105 characters long): the
// viewer reads every element whole, and pretty keeps one segment per line.
TEST_F(ZorEdi, LineBreakTerminatedInterchangesKeepEveryCharacter) {
  std::string Data = ReadFile(DataDir + "/inquiry-270.x12");
  for (char& C : Data)
    if (C == '~') C = '\n';
  const fs::path In = Temp / "line-breaks.x12";
  std::ofstream(In, std::ios::binary) << Data;

  const TRun View = Zor("view '" + In.string() + "' --record 1");
  ASSERT_EQ(View.ExitCode, 0) << View.Err;
  EXPECT_TRUE(HasRow(View.Out, "8 Version / Release / Industry Identifier Code 005010X279A1")) << View.Out;
  EXPECT_NE(View.Out.find("[5] NM1: ACME HEALTH PLAN"), std::string::npos) << View.Out;

  const TRun Pretty = Zor("pretty '" + In.string() + "'");
  ASSERT_EQ(Pretty.ExitCode, 0) << Pretty.Err;
  const std::vector<std::string> L = Lines(Pretty.Out);
  ASSERT_EQ(L.size(), 19u) << Pretty.Out;
  EXPECT_EQ(L[2], "ST*270*0001*005010X279A1");
  EXPECT_EQ(L[18], "IEA*1*000000101");
}

TEST_F(ZorEdi, PrettyPrintsOneSegmentPerLine) {
  const TRun R = Zor("pretty " + Data("inquiry-270.x12"));
  ASSERT_EQ(R.ExitCode, 0) << R.Err;
  const std::vector<std::string> L = Lines(R.Out);
  ASSERT_EQ(L.size(), 19u) << R.Out;
  EXPECT_EQ(L[2], "ST*270*0001*005010X279A1~");
  EXPECT_EQ(L[10], "NM1*IL*1*SMITH*JOHN*Q***MI*W123456789~");
  EXPECT_EQ(L[18], "IEA*1*000000101~");
}

// The payer request's password is a secret: masked wherever the viewer shows the record, kept in
// the file.
TEST_F(ZorEdi, PasswordsAreNeverShownInTheClear) {
  const std::string File = Data("spd-request-ab50.txt");
  const TRun Text = Zor("view " + File + " --record 0");
  ASSERT_EQ(Text.ExitCode, 0) << Text.Err;
  EXPECT_TRUE(HasRow(Text.Out, "5 Password ********")) << Text.Out;
  EXPECT_TRUE(HasRow(Text.Out, "3 Submitter ID SUBMIT01"));

  const TRun Json = Zor("view " + File + " --record 0 --json");
  ASSERT_EQ(Json.ExitCode, 0) << Json.Err;
  EXPECT_EQ(nlohmann::json::parse(Json.Out)["record"]["fields"][5]["value"], "********");

  const TRun Pretty = Zor("pretty " + File);
  ASSERT_EQ(Pretty.ExitCode, 0) << Pretty.Err;
  EXPECT_EQ(Pretty.Out,
            "000086AB50001SUBMIT01         ********   XX1234567893     01GRP0001001  20240105MEDABC\n");

  for (const TRun* R : {&Text, &Json, &Pretty}) EXPECT_EQ(R->Out.find("Pa55w0rd"), std::string::npos);
  EXPECT_NE(ReadFile(DataDir + "/spd-request-ab50.txt").find("Pa55w0rd"), std::string::npos);
}

TEST_F(ZorEdi, BadInputEndsWithAClearMessage) {
  const fs::path Empty = Temp / "empty.x12", Junk = Temp / "junk.bin";
  std::ofstream(Empty, std::ios::binary).flush();
  {
    std::ofstream J(Junk, std::ios::binary);
    for (int I = 0; I < 512; ++I) J.put(static_cast<char>((I * 37) % 256));
  }
  const std::string Missing = (Temp / "no-such-file.x12").string();
  struct TCase {
    std::string Args;
    std::string Message;
  } Cases[] = {
      {"view '" + Missing + "'", "zor edi: no such file: " + Missing},
      {"view '" + Empty.string() + "'", "zor edi: " + Empty.string() + " is empty"},
      {"pretty '" + Junk.string() + "'",
       "zor edi: " + Junk.string() + " is not a text interchange (binary data)"},
      {"view " + Data("unknown-format.txt"),
       "zor edi: " + DataDir + "/unknown-format.txt: file format could not be autodetected"},
      {"scrub " + Data("unknown-format.txt") + " -o '" + (Temp / "out").string() + "'",
       "zor edi: " + DataDir + "/unknown-format.txt: file format could not be autodetected"},
      {"view " + Data("inquiry-270.x12") + " --record 19",
       "zor edi: record 19 does not exist (the file has 19 records)"},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Args);
    const TRun R = Zor(C.Args);
    EXPECT_NE(R.ExitCode, 0);
    EXPECT_LT(R.ExitCode, 128) << "ended by a signal";
    EXPECT_NE(R.Err.find(C.Message), std::string::npos) << R.Err;
    EXPECT_TRUE(R.Out.empty()) << R.Out;
  }
}

}  // namespace
