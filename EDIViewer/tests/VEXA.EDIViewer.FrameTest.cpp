/*
 * Tests the viewer frame against the X12 5010 formats and against direct calls to
 * AddDisplayRecord. They cover detection and loading from strings, files and the clipboard, and
 * the parent rules that keep the display tree acyclic. They also cover caption storage, the
 * depth-first tree walk in both of its forms, field-row numbering, scrubbing, and XML formatting
 * with revert. THost records each callback call as "Title|Text" and answers from its settable
 * fields. The fixture registers the X12 formats before each test and unregisters them after, so
 * each test sees the same three formats.
 */
#include "EDIViewer/ANSI.X12.v5010.EDIViewer.Formats.ZorLib.h"
#include "EDIViewer/VEXA.EDIViewer.Frame.h"
#include "Shared/Main/tests/X12v5010Samples.h"
#include "VEXAShared/RTL/Platform.h"
#include "VEXAShared/RTL/SysUtils.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <numeric>
#include <random>

using namespace VEXA::EDIViewer::Format;
using namespace VEXA::EDIViewer::Frame;
namespace X12Formats = ANSI::X12::v5010::EDIViewer::Formats::ZorLib;

namespace {

// Confirm returns Answer. GetClipboardText always copies Clipboard but reports text only when
// HasClipboard is set.
struct THost : IVEXAEDIViewerCallback {
  std::vector<std::string> Errors, Infos, Questions;
  bool Answer = true;
  bool HasClipboard = false;
  std::string Clipboard;
  void ShowError(const std::string& Title, const std::string& Text) override {
    Errors.push_back(Title + "|" + Text);
  }
  void ShowInformation(const std::string& Title, const std::string& Text) override {
    Infos.push_back(Title + "|" + Text);
  }
  bool Confirm(const std::string& Title, const std::string& Text) override {
    Questions.push_back(Title + "|" + Text);
    return Answer;
  }
  bool GetClipboardText(std::string& Text) override {
    Text = Clipboard;
    return HasClipboard;
  }
};

class EDIViewer : public ::testing::Test {
 protected:
  void SetUp() override { X12Formats::Register(); }
  void TearDown() override { X12Formats::Unregister(); }

  // The texts of the frame's messages of one kind, in the order they were added.
  std::vector<std::string> Texts(TVEXAEDIViewerMessageKind Kind) const {
    std::vector<std::string> R;
    for (const auto& M : Frame.Messages())
      if (M.Kind == Kind) R.push_back(M.Text);
    return R;
  }
  // "caption" per display record with its parent's caption: child>parent.
  std::map<int, int> Parents() const {
    // Keyed by record index with the parent index (-1 for the top level) as value. A sorted map
    // lets a whole tree be compared with a single expected map.
    std::map<int, int> R;
    for (const auto& D : Frame.DisplayRecords()) R[D.RecordIndex] = D.ParentRecordIndex;
    return R;
  }

  THost Host;
  TfraVEXAEDIViewerFrame Frame;
};

// Replaces only the first occurrence; the string comes back unchanged when From is absent.
std::string Replace(std::string S, const std::string& From, const std::string& To) {
  const size_t P = S.find(From);
  if (P != std::string::npos) S.replace(P, From.size(), To);
  return S;
}

TEST_F(EDIViewer, FormatsAreRegisteredInOrder) {
  std::vector<std::string> Names;
  for (auto* F : VEXAEDIViewerFormatList().List()) Names.push_back(F->FormatName());
  EXPECT_EQ(Names, (std::vector<std::string>{"ANSI X12 5010 271", "ANSI X12 5010 270", "ANSI X12 5010 999"}));
  // The 270 format can be scrubbed and the 999 format cannot; the tests further down rely on this.
  EXPECT_NE(VEXAEDIViewerFormatList().FindByName("ANSI X12 5010 270")->FlatFileScrubberClass(), nullptr);
  EXPECT_EQ(VEXAEDIViewerFormatList().FindByName("ANSI X12 5010 999")->FlatFileScrubberClass(), nullptr);
  X12Formats::Unregister();
  EXPECT_EQ(VEXAEDIViewerFormatList().Count(), 0);
}

TEST_F(EDIViewer, Detection) {
  // Strips "005010X" from both GS08 and ST03, so the 270 sample no longer names its guide
  // anywhere.
  const std::string Old270 =
      Replace(Replace(X12v5010Samples::k270, "*005010X279A1~\nST", "*004010X092A1~\nST"),
              "ST*270*0001*005010X279A1~", "ST*270*0001*~");
  std::string Piped = X12v5010Samples::k270;
  for (char& C : Piped)
    if (C == '*') C = '|';
  // A 270 followed by a 271. The list returns the first registered format that accepts the data,
  // and the 271 format is registered first, so it wins.
  const std::string Both = std::string(X12v5010Samples::k270) + X12v5010Samples::k271;
  struct TCase {
    const char* Name;
    std::string Data;
    const char* Expected;  // nullptr: not recognised
  } Cases[] = {
      {"270", X12v5010Samples::k270, "ANSI X12 5010 270"},
      {"271", X12v5010Samples::k271, "ANSI X12 5010 271"},
      {"999", X12v5010Samples::k999, "ANSI X12 5010 999"},
      {"no 005010X anywhere", Old270, nullptr},
      {"ST03 names the guide", Replace(Old270, "ST*270*0001*~", "ST*270*0001*005010X279A1~"),
       "ANSI X12 5010 270"},
      {"pipe separators", Piped, "ANSI X12 5010 270"},
      {"270 and 271 in one interchange", Both, "ANSI X12 5010 271"},
      {"does not start with ISA", std::string(" ") + X12v5010Samples::k270, nullptr},
      {"empty", "", nullptr},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    TfraVEXAEDIViewerFrame F;
    TVEXAEDIViewerFormatWrapper* Found = F.AutoDetectFileType(C.Data);
    // Detection adds exactly one message whether or not a format is found.
    ASSERT_EQ(F.Messages().size(), 1u);
    if (C.Expected) {
      ASSERT_NE(Found, nullptr);
      EXPECT_EQ(Found->FormatName(), C.Expected);
      EXPECT_EQ(F.Messages()[0].Text, std::string("File format autodetected as: ") + C.Expected);
    } else {
      EXPECT_EQ(Found, nullptr);
      EXPECT_EQ(F.Messages()[0].Text, "File format could not be autodetected");
    }
  }
}

// Unrecognised data still loads. There is no flat file, but the frame falls back to a format that
// shows the raw text, as XML when the text is XML and as plain text otherwise.
TEST_F(EDIViewer, UnrecognisedDataIsShownRaw) {
  ASSERT_TRUE(Frame.LoadFromString("just some text\n"));
  EXPECT_EQ(Frame.FlatFile(), nullptr);
  EXPECT_EQ(Frame.CurrentFormat()->RawViewerFormat(), rvfPlainText);
  EXPECT_EQ(Frame.RawText(), "just some text\n");
  EXPECT_TRUE(Frame.DisplayRecords().empty());
  ASSERT_TRUE(Frame.LoadFromString("<?xml version=\"1.0\"?><a><b>1</b></a>"));
  EXPECT_EQ(Frame.CurrentFormat()->RawViewerFormat(), rvfXML);
}

TEST_F(EDIViewer, ResponseTreeFollowsTheHierarchicalLevels) {
  ASSERT_TRUE(Frame.LoadFromString(X12v5010Samples::k271));
  ASSERT_NE(Frame.FlatFile(), nullptr);
  EXPECT_EQ(Texts(vmkMessage), std::vector<std::string>{"File format autodetected as: ANSI X12 5010 271"});
  const auto& D = Frame.DisplayRecords();
  // Every record of the 271 is shown once, so the display count equals the record count.
  ASSERT_EQ(static_cast<int>(D.size()), Frame.FlatFile()->RecordCount());
  // Records: 0 ISA 1 GS 2 ST 3 BHT 4 HL1 5 NM1 6 PER 7 HL2 8 NM1 9 HL3 10 NM1 11 N3 12 DMG 13 EB 14 EB
  // 15 MSG 16 HL4 17 NM1 18 AAA 19 SE 20 GE 21 IEA
  const std::map<int, int> Expected = {
      {0, -1}, {1, -1}, {2, -1}, {3, -1}, {4, -1}, {5, 4},  {6, 4},   {7, 4},   {8, 7},   {9, 7},   {10, 9},
      {11, 9}, {12, 9}, {13, 9}, {14, 9}, {15, 9}, {16, 7}, {17, 16}, {18, 16}, {19, -1}, {20, -1}, {21, -1}};
  // Envelope records (ISA, GS, ST, BHT, SE, GE, IEA) are top level. Each HL sits under the HL its
  // parent number names, and the records after an HL sit under that HL.
  EXPECT_EQ(Parents(), Expected);
  EXPECT_EQ(D[5].Caption, "NM1: ACME HEALTH PLAN");
  EXPECT_EQ(D[4].Caption, "HL");
  EXPECT_EQ(D[19].Caption, "SE");
  // A load selects record 0 (ISA), and its 17 rows are the record ID plus ISA's 16 elements.
  EXPECT_EQ(Frame.SelectedRecord(), 0);
  EXPECT_EQ(Frame.FieldRows().size(), 17u);
}

TEST_F(EDIViewer, HierarchicalParentsThatCannotBeFollowedAreTopLevel) {
  const std::string Head =
      "ISA*00*          *00*          *ZZ*A              *ZZ*B              "
      "*240105*0931*^*00501*000000202*0*T*:~\n"
      "GS*HB*A*B*20240105*0931*202*X*005010X279A1~\nST*271*0001*005010X279A1~\n";
  const std::string Body =
      "HL*1*1*20*1~\n"  // 3: names itself
      "HL*2*9*21*1~\n"  // 4: parent never seen
      "HL*3*X*22*0~\n"  // 5: not a number
      "HL*4*2*22*0~\n"  // 6: under record 4
      "HL*2*4*22*0~\n"  // 7: reuses id 2, parent 4 (record 6)
      "HL*5*2*22*0~\n"  // 8: id 2 is now record 7
      "NM1*IL*1~\n"     // 9: empty NM103, under record 8
      "SE*9*0001~\nGE*1*202~\nIEA*1*000000202~\n";
  // ISA, GS and ST are records 0 to 2, so the first HL in Body is record 3.
  ASSERT_TRUE(Frame.LoadFromString(Head + Body));
  const std::map<int, int> P = Parents();
  EXPECT_EQ(P.at(3), -1);
  EXPECT_EQ(P.at(4), -1);
  EXPECT_EQ(P.at(5), -1);
  EXPECT_EQ(P.at(6), 4);
  EXPECT_EQ(P.at(7), 6);
  EXPECT_EQ(P.at(8), 7);
  EXPECT_EQ(P.at(9), 8);
  EXPECT_EQ(Frame.DisplayRecords()[9].Caption, "NM1: ");
  // Every record reaches the top level by following its parents.
  for (const auto& [Rec, Parent] : P) {
    // The 100-step cap makes a cycle fail the expectation instead of looping forever.
    int Steps = 0, At = Rec;
    while (At != -1 && Steps++ < 100) At = P.at(At);
    EXPECT_EQ(At, -1) << Rec;
  }
}

// HL numbers need not run 1, 2, 3 ...: numbers far above the record count and negative ones are
// followed as parents too, and a number used again names its latest HL.
TEST_F(EDIViewer, HierarchicalNumbersOfAnySizeAreFollowed) {
  const std::string Text =
      "ISA*00*          *00*          *ZZ*A              *ZZ*B              "
      "*240105*0931*^*00501*000000202*0*T*:~\n"
      "GS*HB*A*B*20240105*0931*202*X*005010X279A1~\nST*271*0001*005010X279A1~\n"
      "HL*900000000001**20*1~\n"     // 3
      "HL*-7*900000000001*21*1~\n"   // 4: under record 3
      "HL*2*-7*22*0~\n"              // 5: under record 4
      "HL*900000000001**20*1~\n"     // 6: the number again
      "HL*8*900000000001*22*0~\n"    // 7: under record 6
      "HL*9*2*22*0~\n"               // 8: under record 5
      "SE*8*0001~\nGE*1*202~\nIEA*1*000000202~\n";
  ASSERT_TRUE(Frame.LoadFromString(Text));
  const std::map<int, int> P = Parents();
  EXPECT_EQ(P.at(3), -1);
  EXPECT_EQ(P.at(4), 3);
  EXPECT_EQ(P.at(5), 4);
  EXPECT_EQ(P.at(6), -1);
  EXPECT_EQ(P.at(7), 6);
  EXPECT_EQ(P.at(8), 5);
}

// Captions are kept as given. Repeated ones (a record's name, mostly) are kept once; captions of
// the same length and ends but other middles stay apart.
TEST_F(EDIViewer, CaptionsAreKeptAsGiven) {
  // Holds two repeats of "HL", two captions of equal length and equal ends that differ in the
  // middle, an empty caption and a 70000-character caption.
  const std::vector<std::string> Captions = {"HL", "NM1: SMITH", "HL", "NM1: SMYTH", "NM1: SMITH", "",
                                             "EB", "NM1: SMYTH", std::string(70000, 'x'), "HL"};
  for (size_t I = 0; I < Captions.size(); ++I) Frame.AddDisplayRecord(static_cast<int32_t>(I), -1, Captions[I]);
  const auto& D = Frame.DisplayRecords();
  ASSERT_EQ(D.size(), Captions.size());
  for (size_t I = 0; I < Captions.size(); ++I) EXPECT_EQ(D[I].Caption, Captions[I]) << I;
  // Both "HL" captions point at the same characters, so a repeated caption is stored once.
  EXPECT_EQ(D[0].Caption.data(), D[9].Caption.data());
  // A new load starts afresh: nothing kept before is handed out again.
  ASSERT_TRUE(Frame.LoadFromString(X12v5010Samples::k271));
  EXPECT_EQ(Frame.DisplayRecords()[4].Caption, "HL");
  EXPECT_EQ(Frame.DisplayRecords()[5].Caption, "NM1: ACME HEALTH PLAN");
}

TEST_F(EDIViewer, DisplayRecordsNeverFormACycle) {
  // A format may name any parent; one that is not displayed yet, or the record itself, is ignored.
  Frame.AddDisplayRecord(0, 1, "a");
  Frame.AddDisplayRecord(1, 0, "b");
  Frame.AddDisplayRecord(2, 2, "c");
  Frame.AddDisplayRecord(3, 1, "d");
  EXPECT_EQ(Parents(), (std::map<int, int>{{0, -1}, {1, 0}, {2, -1}, {3, 1}}));
  EXPECT_EQ(Frame.Children(-1).size(), 2u);
  std::string Walk;
  for (const auto& [Depth, D] : Frame.TreeInOrder()) Walk += std::to_string(Depth) + std::string(D->Caption) + " ";
  // Each entry is the depth followed by the caption: a, b under a, d under b, then c back at the
  // top level.
  EXPECT_EQ(Walk, "0a 1b 2d 0c ");
}

TEST_F(EDIViewer, TreeKeepsSiblingsInDisplayOrder) {
  // Records 0..7 with these parents: children of one parent come in the order they were added,
  // each followed by its own subtree.
  const int Parents[] = {-1, 0, 0, 1, -1, 0, 3, 4};
  for (int I = 0; I < 8; ++I) Frame.AddDisplayRecord(I, Parents[I], std::string(1, static_cast<char>('a' + I)));
  std::string Walk;
  for (const auto& [Depth, D] : Frame.TreeInOrder()) Walk += std::to_string(Depth) + std::string(D->Caption) + " ";
  EXPECT_EQ(Walk, "0a 1b 2d 3g 1c 1f 0e 1h ");
}

TEST_F(EDIViewer, DeepHierarchiesAreWalkedWithoutRecursion) {
  std::string Text =
      "ISA*00*          *00*          *ZZ*A              *ZZ*B              *240105*0931*^*00501*000000202*0*T*:~\n"
      "GS*HB*A*B*20240105*0931*202*X*005010X279A1~\nST*271*0001*005010X279A1~\nHL*1**20*1~\n";
  const int N = 50000;
  // A chain of 50000 HL segments, each under the one before it.
  for (int I = 2; I <= N; ++I) Text += "HL*" + std::to_string(I) + "*" + std::to_string(I - 1) + "*22*1~\n";
  Text += "SE*1*0001~\n";
  ASSERT_TRUE(Frame.LoadFromString(Text));
  const auto Walk = Frame.TreeInOrder();
  ASSERT_EQ(Walk.size(), Frame.DisplayRecords().size());
  // HL k is record 2 + k at depth k - 1, so the last HL, N, sits at walk position 3 + N - 1 with
  // depth N - 1.
  EXPECT_EQ(Walk[3 + N - 1].first, N - 1);
}

// The walk is depth first with siblings in display order for any parents a format names. Most
// formats name a parent on the path to the record shown last, which keeps the display order the
// walk's order; a parent off that path (closed earlier), one not shown yet, or repeated records
// must still give the same walk. Record numbers are not display positions.
TEST_F(EDIViewer, TreeWalkIsDepthFirstForAnyParents) {
  // A fixed seed makes every round reproducible. Rounds cycle N through 1 to 48 records.
  std::mt19937 Rng(20);
  int OnPathRounds = 0, OffPathRounds = 0;
  for (int Round = 0; Round < 400; ++Round) {
    TfraVEXAEDIViewerFrame F;
    const int N = 1 + Round % 48;
    // The first N shuffled numbers become records; the rest are never shown, so picking one names
    // a parent that does not exist yet.
    std::vector<int> Numbers(static_cast<size_t>(3 * N));
    std::iota(Numbers.begin(), Numbers.end(), 0);
    std::shuffle(Numbers.begin(), Numbers.end(), Rng);
    std::vector<int> Path, Shown;  // record numbers on the path to the last record, in display order
    bool OffPath = false;
    for (int I = 0; I < N; ++I) {
      const int Rec = Numbers[static_cast<size_t>(I)];
      int Parent = -1;
      // Pick 0 chooses any earlier record, 1 an unshown parent, 2 a repeat of a shown record, 3
      // and 4 the top level, and 5 to 15 a record on the current path. A pick whose list is empty
      // falls back to the top level.
      const unsigned Pick = Rng() % 16;
      if (Pick == 0 && !Shown.empty()) {
        Parent = Shown[Rng() % Shown.size()];  // any record shown before
        OffPath = OffPath || std::find(Path.begin(), Path.end(), Parent) == Path.end();
      } else if (Pick == 1) {
        Parent = Numbers[static_cast<size_t>(N + static_cast<int>(Rng() % static_cast<unsigned>(2 * N)))];
      } else if (Pick == 2 && !Shown.empty()) {
        F.AddDisplayRecord(Shown[Rng() % Shown.size()], -1, "again");  // shown once only
        continue;
      } else if (Pick > 4 && !Path.empty()) {
        Parent = Path[Rng() % Path.size()];
      }
      F.AddDisplayRecord(Rec, Parent, "r" + std::to_string(Rec));
      // Path models the frame's open path using the parent the frame actually stored, which is -1
      // when the named parent was not shown.
      if (F.DisplayRecords().back().ParentRecordIndex < 0) Path.clear();
      while (!Path.empty() && Path.back() != F.DisplayRecords().back().ParentRecordIndex) Path.pop_back();
      Path.push_back(Rec);
      Shown.push_back(Rec);
    }
    (OffPath ? OffPathRounds : OnPathRounds)++;
    std::string Expected;
    // The reference walk recurses through Children, so it does not depend on how the frame walks
    // its tree.
    std::function<void(int, int)> Visit = [&](int Parent, int Depth) {
      for (const TVEXAEDIViewerDisplayRecord* D : F.Children(Parent)) {
        Expected += std::to_string(Depth) + std::string(D->Caption) + " ";
        Visit(D->RecordIndex, Depth + 1);
      }
    };
    Visit(-1, 0);
    std::string Walk, Listed;
    F.ForEachInTree([&](int Depth, const TVEXAEDIViewerDisplayRecord& D) {
      Walk += std::to_string(Depth) + std::string(D.Caption) + " ";
    });
    for (const auto& [Depth, D] : F.TreeInOrder()) Listed += std::to_string(Depth) + std::string(D->Caption) + " ";
    SCOPED_TRACE(Round);
    EXPECT_EQ(Walk, Expected);
    EXPECT_EQ(Listed, Expected);
  }
  // Both kinds of round must occur often, so the ordered and the unordered walk are each
  // exercised.
  EXPECT_GT(OnPathRounds, 50);
  EXPECT_GT(OffPathRounds, 50);
}

TEST_F(EDIViewer, FieldRowsNumberSubFields) {
  ASSERT_TRUE(Frame.LoadFromString(X12v5010Samples::k271));
  // EB03 holds "30^1", and ^ is the interchange's repetition separator, so field 3 splits into
  // sub-fields numbered 3.0 and 3.1.
  Frame.SelectRecord(13);  // EB*1*IND*30^1*HM*GOLD PLAN
  const auto& Rows = Frame.FieldRows();
  ASSERT_GE(Rows.size(), 5u);
  EXPECT_EQ(Rows[0].Number, "0");
  EXPECT_EQ(Rows[0].Name, "Record ID");
  EXPECT_EQ(Rows[0].Value, "EB");
  EXPECT_EQ(Rows[2].Name, "Coverage Level Code");
  EXPECT_EQ(Rows[3].Number, "3.0");
  EXPECT_EQ(Rows[3].Name, "Service Type Code->Value 1");
  EXPECT_EQ(Rows[3].Value, "30");
  EXPECT_EQ(Rows[4].Number, "3.1");
  EXPECT_EQ(Rows[4].Value, "1");
  EXPECT_EQ(Rows[13].Number, "4");
  EXPECT_EQ(Rows[13].Value, "HM");
}

TEST_F(EDIViewer, ParseWarningsAreListed) {
  // An EB segment inserted before SE in a 270 is a record the 270 format does not handle, so the
  // parse reports one warning that names it.
  std::string Text = Replace(X12v5010Samples::k270, "SE*16", "EB*1~\nSE*16");
  ASSERT_TRUE(Frame.LoadFromString(Text));
  EXPECT_EQ(Texts(vmkWarning), std::vector<std::string>{"Unhandled record type: EB"});
}

TEST_F(EDIViewer, MissingFileKeepsTheDisplay) {
  Frame.SetCallback(&Host);
  ASSERT_TRUE(Frame.LoadFromString(X12v5010Samples::k270));
  const size_t Shown = Frame.DisplayRecords().size();
  // The failed open reports its error through the host. The earlier file and display stay as they
  // were.
  EXPECT_FALSE(Frame.LoadFromFile("/nonexistent/dir/file.x12"));
  EXPECT_EQ(Host.Errors,
            std::vector<std::string>{"Unable to open file: invalid file path|You have specified an invalid "
                                     "file path.  Please choose another path and try again."});
  EXPECT_EQ(Frame.DisplayRecords().size(), Shown);
  EXPECT_NE(Frame.FlatFile(), nullptr);
}

TEST_F(EDIViewer, ScrubWritesACopyAndLeavesTheDisplay) {
  ASSERT_TRUE(Frame.LoadFromString(X12v5010Samples::k270));
  ASSERT_TRUE(Frame.CanScrub());
  Classes::TMemoryStream Out;
  Frame.Scrub(&Out);
  // Scrub rewinds the stream, so a reader starts at the scrubbed copy's first byte.
  EXPECT_EQ(Out.Position(), 0);
  const std::string Scrubbed(Out.View());
  EXPECT_NE(Scrubbed.find("NM1*IL*1*PATIENT*SOME*M***MI*W123456789~"), std::string::npos) << Scrubbed;
  EXPECT_NE(Scrubbed.find("NM1*85*1*PROVIDER*SOME*M***XX*1234567893~"), std::string::npos);
  EXPECT_EQ(Scrubbed.find("SMITH"), std::string::npos);
  // Only the copy is scrubbed: the loaded file still holds the original name.
  EXPECT_NE(Frame.FlatFile()->AsString().find("SMITH"), std::string::npos);

  ASSERT_TRUE(Frame.LoadFromString(X12v5010Samples::k999));
  EXPECT_FALSE(Frame.CanScrub());
  // The 999 format has no scrubber, so Scrub raises instead of writing.
  EXPECT_THROW(Frame.Scrub(&Out), SysUtils::EAssertionFailed);
}

TEST_F(EDIViewer, XmlFormattingAndRevert) {
  const std::string Xml = "<?xml version=\"1.0\"?><a><b>1</b></a>";
  ASSERT_TRUE(Frame.LoadFromString(Xml));
  Frame.FormatXML();
  EXPECT_NE(Frame.RawText(), Xml);
  EXPECT_NE(Frame.RawText().find("\n  <b>1</b>"), std::string::npos);
  // Formatting warns once that the raw view no longer matches the stored data.
  EXPECT_EQ(Texts(vmkWarning),
            std::vector<std::string>{"Raw View data has been formatted and likely modified from the "
                                     "actual stored data.  Click Revert button to restore actual "
                                     "data."});
  Frame.Revert();
  EXPECT_EQ(Frame.RawText(), Xml);
  EXPECT_EQ(Texts(vmkMessage).back(), "Raw View data has been reverted to original data.");
}

// The raw view is the file as loaded. When the parse kept the text as it is, the view is the
// parsed file's own text (a large file is held once); when the parse changed it (unprintable
// separators made visible), the view keeps its own copy of the file.
TEST_F(EDIViewer, RawTextIsTheFileAsLoaded) {
  std::string Unprintable = X12v5010Samples::k271;
  // With a control character as the element separator, the parse makes the separators visible. The
  // parsed text then differs from the input, and the frame keeps its own copy.
  std::replace(Unprintable.begin(), Unprintable.end(), '*', '\x1d');
  struct TCase {
    const char* Name;
    std::string Data;
    bool Shared;
  } const Cases[] = {{"printable separators", X12v5010Samples::k271, true},
                     {"unprintable element separator", Unprintable, false}};
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    ASSERT_TRUE(Frame.LoadFromString(C.Data));
    ASSERT_NE(Frame.FlatFile(), nullptr);
    EXPECT_EQ(Frame.RawText(), C.Data);
    const std::string_view Parsed = Frame.FlatFile()->ParsedText();
    // The raw view and the parsed text share memory only when the parse kept the text unchanged.
    EXPECT_EQ(Frame.RawText().data() == Parsed.data(), C.Shared);
    EXPECT_EQ(Parsed == C.Data, C.Shared);
    EXPECT_EQ(Frame.DisplayRecords()[5].Caption, "NM1: ACME HEALTH PLAN");
    // The next load shows its own text, parsed or not.
    ASSERT_TRUE(Frame.LoadFromString("just some text\n"));
    EXPECT_EQ(Frame.RawText(), "just some text\n");
    ASSERT_TRUE(Frame.LoadFromString(C.Data));
    ASSERT_TRUE(Frame.LoadFromString(X12v5010Samples::k999));
    EXPECT_EQ(Frame.RawText(), X12v5010Samples::k999);
    // Revert brings back the text as stored, shared or not.
    ASSERT_TRUE(Frame.LoadFromString(C.Data));
    // StoreOriginal followed by Revert must give back the loaded text whether or not it is shared.
    Frame.StoreOriginal();
    Frame.Revert();
    EXPECT_EQ(Frame.RawText(), C.Data);
  }
}

TEST_F(EDIViewer, ClipboardLoadAsksBeforeReplacing) {
  Frame.SetCallback(&Host);
  // With no clipboard text, the frame informs the host and returns false before it asks any
  // question.
  EXPECT_FALSE(Frame.LoadFromClipboard());
  EXPECT_TRUE(Host.Questions.empty());
  EXPECT_EQ(Host.Infos,
            std::vector<std::string>{
                "No Data Available|There is no data in text format available to load from the clipboard."});
  Host.HasClipboard = true;
  Host.Clipboard = X12v5010Samples::k999;
  // Nothing is loaded yet, so this load goes ahead without asking.
  ASSERT_TRUE(Frame.LoadFromClipboard());
  EXPECT_EQ(Frame.CurrentFormat()->FormatName(), "ANSI X12 5010 999");
  Host.Answer = false;
  Host.Clipboard = X12v5010Samples::k270;
  // Now a file is loaded, so the frame asks first. The refusal returns false and keeps the 999
  // file as current.
  EXPECT_FALSE(Frame.LoadFromClipboard());
  EXPECT_EQ(Host.Questions,
            std::vector<std::string>{"Load from Clipboard|Are you sure you wish to load the contents of "
                                     "the clipboard into the EDI Viewer?  This will clear the current "
                                     "contents."});
  EXPECT_EQ(Frame.CurrentFormat()->FormatName(), "ANSI X12 5010 999");
}

TEST_F(EDIViewer, DefaultDisplayListsEveryRecordAtTheTop) {
  // A format that accepts any data and relies on the base class's default GetDisplayRecords. The
  // using declarations keep the base overloads of IsDataThisClaimFile and its constructors.
  struct TPlain : TVEXAEDIViewerFormatWrapper {
    using TVEXAEDIViewerFormatWrapper::IsDataThisClaimFile;
    using TVEXAEDIViewerFormatWrapper::TVEXAEDIViewerFormatWrapper;
    bool IsDataThisClaimFile(const VEXA::FlatFile::TFlatFileLines&) const override { return true; }
  } Plain(nullptr, nullptr, "plain", rvfPlainText);
  ASSERT_TRUE(Frame.LoadFromString(X12v5010Samples::k999));
  TfraVEXAEDIViewerFrame Other;
  // The display records are sent to a second frame, so only the default display is seen there.
  Plain.GetDisplayRecords(Frame.FlatFile(), &Other);
  ASSERT_EQ(static_cast<int>(Other.DisplayRecords().size()), Frame.FlatFile()->RecordCount());
  for (const auto& D : Other.DisplayRecords()) EXPECT_EQ(D.ParentRecordIndex, -1);
  // The default lists every record at the top level, captioned by its record name.
  EXPECT_EQ(Other.DisplayRecords()[6].Caption, "CTX");
}

}  // namespace
