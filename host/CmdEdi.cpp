// zor edi view FILE [--record N] [--json]: the detected format, the viewer's messages, the display
// tree and one record's fields. zor edi scrub FILE -o OUT: a copy without personal data. zor edi
// pretty FILE: one segment per line. Input that cannot be shown ends with a message on standard
// error and a non-zero exit code: 2 for unusable input, 3 for an unknown format, 1 when parsing
// fails.
//
// The viewer formats come from the package: the host starts as the product's host does (application
// globals initialised, modules loaded), so ZORLIB.BPL's units register the formats, and unloading it
// at the end unregisters them.

#include "Commands.h"
#include "HostPlugIn.h"

#include "EDIViewer/VEXA.EDIViewer.Frame.h"
#include "Shared/Main/ANSI.X12.v5010.Include.Shared.h"
#include "VEXAShared/RTL/Classes.h"
#include "VEXAShared/RTL/Platform.h"
#include "VEXAShared/RTL/SysUtils.h"

#include <fmt/format.h>

#include <algorithm>
#include <charconv>
#include <cstring>
#include <iostream>
#include <iterator>
#include <memory>
#include <string>

namespace {

using namespace VEXA::EDIViewer::Frame;

// The frame's questions answered on a terminal: errors go to standard error, nothing is confirmed
// and there is no clipboard.
struct TConsoleHost : IVEXAEDIViewerCallback {
  void ShowError(const std::string& Title, const std::string& Text) override {
    std::cerr << "zor edi: " << Title << ": " << Text << '\n';
  }
  void ShowInformation(const std::string& Title, const std::string& Text) override {
    std::cerr << "zor edi: " << Title << ": " << Text << '\n';
  }
  bool Confirm(const std::string&, const std::string&) override { return false; }
  bool GetClipboardText(std::string&) override { return false; }
};

[[noreturn]] void Fail(int Code, const std::string& Text) {
  std::cerr << "zor edi: " << Text << '\n';
  throw CLI::RuntimeError(Code);
}

// Interchange text is 8-bit text: NUL bytes or mostly control characters mean something else.
bool LooksBinary(std::string_view Data) {
  size_t Control = 0;
  for (char C : Data) {
    const unsigned char U = static_cast<unsigned char>(C);
    if (U == 0) return true;
    if (U < 0x20 && C != '\r' && C != '\n' && C != '\t') ++Control;
  }
  // Separators may be control characters (one or a few per segment), so only a large share counts.
  return Control * 4 > Data.size();
}

const char* KindName(TVEXAEDIViewerMessageKind K) {
  return K == vmkWarning ? "warning" : K == vmkError ? "error" : "message";
}

// Output written as it is made, in blocks: a large file's tree never sits in memory as text.
// Tree entries are put together piece by piece (no format string per entry).
class TOut {
public:
  ~TOut() { Flush(); }
  template <class... A>
  void Print(fmt::format_string<A...> F, A&&... Args) {
    fmt::memory_buffer B;
    fmt::format_to(std::back_inserter(B), F, std::forward<A>(Args)...);
    Put(std::string_view(B.data(), B.size()));
  }
  void Put(std::string_view S) {
    std::memcpy(Room(S.size()), S.data(), S.size());
    FLen += S.size();
  }
  void Put(char C) {
    *Room(1) = C;
    ++FLen;
  }
  void Int(int64_t V) {
    char* At = Room(24);
    FLen += static_cast<size_t>(std::to_chars(At, At + 24, V).ptr - At);
  }
  void Spaces(size_t N) {
    std::memset(Room(N), ' ', N);
    FLen += N;
  }
  // A JSON string: runs of plain characters are copied at once.
  void Json(std::string_view S) {
    Put('"');
    size_t Run = 0;
    for (size_t I = 0; I < S.size(); ++I) {
      const unsigned char U = static_cast<unsigned char>(S[I]);
      if (U >= 0x20 && U < 0x80 && U != '"' && U != '\\') continue;
      Put(S.substr(Run, I - Run));
      Run = I + 1;
      Escape(U);
    }
    Put(S.substr(Run));
    Put('"');
  }
  void Flush() {
    std::cout.write(FBuf.get(), static_cast<std::streamsize>(FLen));
    FLen = 0;
  }

private:
  // Where N more characters go: the block is written out first when they do not fit.
  char* Room(size_t N) {
    if (FCap - FLen < N) [[unlikely]]
      MakeRoom(N);
    return FBuf.get() + FLen;
  }
  [[gnu::noinline]] void MakeRoom(size_t N) {
    Flush();
    if (N > FCap) {
      FCap = N;
      FBuf = std::make_unique_for_overwrite<char[]>(FCap);
    }
  }
  void Escape(unsigned char U) {
    switch (U) {
      case '"':
        Put("\\\"");
        break;
      case '\\':
        Put("\\\\");
        break;
      case '\n':
        Put("\\n");
        break;
      case '\r':
        Put("\\r");
        break;
      case '\t':
        Put("\\t");
        break;
      default: {
        // Record text is 8-bit: bytes above 127 as Latin-1.
        constexpr char kHex[] = "0123456789abcdef";
        const char Code[] = {'\\', 'u', '0', '0', kHex[U >> 4], kHex[U & 15]};
        Put(std::string_view(Code, sizeof Code));
      }
    }
  }
  size_t FCap = 1 << 16;
  size_t FLen = 0;
  std::unique_ptr<char[]> FBuf = std::make_unique_for_overwrite<char[]>(FCap);
};

// The text tree is indented by depth up to this depth; deeper records are indented as much and
// carry their depth, so a deep hierarchy prints in size linear in the file.
constexpr int kMaxIndentDepth = 32;

// One command's viewer. Members go in reverse: the frame, and the flat file that a format of the
// package made, before the globals unload the package.
struct TEdiSession {
  HostPlugIn::TZorHostGlobals Globals{&std::cerr};
  TConsoleHost Host;
  TfraVEXAEDIViewerFrame Frame;
  TEdiSession() { Globals.Initialize(); }
};

// The first bytes of a file: enough to refuse binary data and to recognise the format without
// reading a large file.
std::string ReadHead(const std::string& FileName) {
  std::string Head(VEXA::EDIViewer::Format::TVEXAEDIViewerFormatWrapperList::DetectHeadSize, '\0');
  try {
    Classes::TFileStream FS(FileName, Classes::fmOpenRead);
    if (FS.Size() == 0) Fail(2, FileName + " is empty");
    Head.resize(static_cast<size_t>(FS.Read(Head.data(), static_cast<int64_t>(Head.size()))));
  } catch (const SysUtils::Exception& E) {
    Fail(2, "cannot read " + FileName + ": " + E.Message());
  }
  return Head;
}

// The format of FileName from its head, or ends the command (a file nothing recognises is refused
// before it is read whole).
VEXA::EDIViewer::Format::TVEXAEDIViewerFormatWrapper* DetectFormat(TEdiSession& S, const std::string& FileName) {
  if (!Platform::FileExists(FileName)) Fail(2, "no such file: " + FileName);
  const std::string Head = ReadHead(FileName);
  if (LooksBinary(Head)) Fail(2, FileName + " is not a text interchange (binary data)");
  const auto& Formats = VEXA::EDIViewer::Format::VEXAEDIViewerFormatList();
  if (Formats.Count() == 0)
    Fail(1, "no viewer formats are registered: the package " +
                SysUtils::IncludeTrailingPathDelimiter(S.Globals.AppDirectory()) + "ZORLIB.BPL was not loaded");
  auto* Format = Formats.Detect(Head);
  if (Format == nullptr || Format->FlatFileClass() == nullptr)
    Fail(3, FileName + ": file format could not be autodetected");
  return Format;
}

// Loads FileName into the session's frame with a detected format, or ends the command.
void Load(TEdiSession& S, const std::string& FileName) {
  TfraVEXAEDIViewerFrame& Frame = S.Frame;
  DetectFormat(S, FileName);
  Frame.SetCallback(&S.Host);
  try {
    if (!Frame.LoadFromFile(FileName)) Fail(2, "cannot open " + FileName);
  } catch (const CLI::RuntimeError&) {
    throw;
  } catch (const SysUtils::Exception& E) {
    Fail(1, "cannot parse " + FileName + ": " + E.Message());
  } catch (const std::exception& E) {
    Fail(1, "cannot parse " + FileName + ": " + E.what());
  }
  if (Frame.FlatFile() == nullptr) Fail(3, FileName + ": file format could not be autodetected");
}

struct TViewOptions {
  std::string File;
  int Record = -1;
  bool Json = false;
};

void View(const TViewOptions& O) {
  TEdiSession S;
  Load(S, O.File);
  TfraVEXAEDIViewerFrame& Frame = S.Frame;
  if (O.Record >= 0) {
    if (O.Record >= Frame.FlatFile()->RecordCount())
      Fail(2, fmt::format("record {} does not exist (the file has {} records)", O.Record,
                          Frame.FlatFile()->RecordCount()));
    Frame.SelectRecord(O.Record);
  }
  TOut Out;
  if (!O.Json) {
    Out.Print("Format: {}\n", Frame.CurrentFormat()->FormatName());
    for (const auto& M : Frame.Messages()) Out.Print("{}: {}\n", KindName(M.Kind), M.Text);
    Out.Print("Records: {}\n", Frame.FlatFile()->RecordCount());
    Frame.ForEachInTree([&](int Depth, const TVEXAEDIViewerDisplayRecord& D) {
      Out.Spaces(2 * static_cast<size_t>(std::min(Depth, kMaxIndentDepth)));
      Out.Put('[');
      Out.Int(D.RecordIndex);
      Out.Put("] ");
      Out.Put(D.Caption);
      if (Depth > kMaxIndentDepth) {
        Out.Put(" (depth ");
        Out.Int(Depth);
        Out.Put(')');
      }
      Out.Put('\n');
    });
    if (O.Record >= 0) {
      Out.Print("Record {}:\n", O.Record);
      for (const auto& R : Frame.FieldRows()) Out.Print("  {:<6} {:<50} {}\n", R.Number, R.Name, R.Value);
    }
    return;
  }
  Out.Put("{\"file\":");
  Out.Json(O.File);
  Out.Put(",\"format\":");
  Out.Json(Frame.CurrentFormat()->FormatName());
  Out.Put(",\"messages\":[");
  for (size_t I = 0; I < Frame.Messages().size(); ++I) {
    Out.Print("{}{{\"kind\":\"{}\",\"text\":", I ? "," : "", KindName(Frame.Messages()[I].Kind));
    Out.Json(Frame.Messages()[I].Text);
    Out.Put('}');
  }
  // The tree as a flat list in display order: a tool rebuilds it from "parent" (or "depth").
  Out.Print("],\"records\":{},\"tree\":[", Frame.FlatFile()->RecordCount());
  bool First = true;
  Frame.ForEachInTree([&](int Depth, const TVEXAEDIViewerDisplayRecord& D) {
    if (!First) Out.Put(',');
    First = false;
    Out.Put("{\"record\":");
    Out.Int(D.RecordIndex);
    Out.Put(",\"parent\":");
    Out.Int(D.ParentRecordIndex);
    Out.Put(",\"depth\":");
    Out.Int(Depth);
    Out.Put(",\"caption\":");
    Out.Json(D.Caption);
    Out.Put('}');
  });
  Out.Put("]");
  if (O.Record >= 0) {
    Out.Print(",\"record\":{{\"index\":{},\"fields\":[", O.Record);
    for (size_t I = 0; I < Frame.FieldRows().size(); ++I) {
      const auto& R = Frame.FieldRows()[I];
      Out.Put(I ? ",{\"number\":" : "{\"number\":");
      Out.Json(R.Number);
      Out.Put(",\"name\":");
      Out.Json(R.Name);
      Out.Put(",\"value\":");
      Out.Json(R.Value);
      Out.Put('}');
    }
    Out.Put("]}");
  }
  Out.Put("}\n");
}

void Scrub(const std::string& FileName, const std::string& OutName) {
  TEdiSession S;
  Load(S, FileName);
  TfraVEXAEDIViewerFrame& Frame = S.Frame;
  if (!Frame.CanScrub())
    Fail(2, "\"" + Frame.CurrentFormat()->FormatName() + "\" files cannot be scrubbed; nothing written");
  const std::string Problem = Frame.ScrubProblem();
  if (!Problem.empty()) Fail(2, FileName + " cannot be scrubbed: " + Problem + "; nothing written");
  Classes::TMemoryStream Out;
  Frame.Scrub(&Out);
  try {
    Out.SaveToFile(OutName);
  } catch (const SysUtils::Exception& E) {
    Fail(2, "cannot write " + OutName + ": " + E.Message());
  }
  std::cout << "Scrubbed copy of " << FileName << " (" << Frame.CurrentFormat()->FormatName()
            << ") written to " << OutName << '\n';
}

void Pretty(const std::string& FileName) {
  TEdiSession S;
  {
    // A format with a pretty formatter works from the text alone: nothing is parsed.
    auto* Format = DetectFormat(S, FileName);
    const std::unique_ptr<VEXA::FlatFile::TVEXAFlatFile> Empty = Format->FlatFileClass()->Create();
    if (dynamic_cast<ANSI::X12::v5010::Include::Shared::TANSIX12v5010File*>(Empty.get()) != nullptr) {
      // An interchange: its segments split as the formatter splits them, written as they come.
      VEXA::FlatFile::TFlatFileLines Lines;
      try {
        Classes::TFileStream FS(FileName, Classes::fmOpenRead);
        std::string Text(static_cast<size_t>(FS.Size()), '\0');
        if (!Text.empty()) FS.ReadBuffer(Text.data(), static_cast<int64_t>(Text.size()));
        Lines.SetText(std::move(Text));
      } catch (const SysUtils::Exception& E) {
        Fail(2, "cannot read " + FileName + ": " + E.Message());
      }
      ANSI::X12::v5010::Include::Shared::TANSIX12v5010File::CleanAndPrepData(Lines, nullptr);
      TOut Out;
      for (size_t I = 0; I < Lines.Count(); ++I) {
        Out.Put(Lines[I]);
        if (I + 1 < Lines.Count()) Out.Put("\r\n");
      }
      // The last line ends with a line break unless it is empty (the one before ends the text).
      if (Lines.Count() > 0 && !Lines[Lines.Count() - 1].empty()) Out.Put('\n');
      return;
    }
    if (Empty->PrettyFormatterClass() != nullptr) {
      std::string Text;
      try {
        Classes::TMemoryStream MS;
        MS.LoadFromFile(FileName);
        Text = Empty->PrettyFormat(std::string(MS.View()));
      } catch (const SysUtils::Exception& E) {
        Fail(1, "cannot format " + FileName + ": " + E.Message());
      }
      if (!Text.empty() && Text.back() != '\n') Text += '\n';
      std::cout << Text;
      return;
    }
  }
  Load(S, FileName);
  TfraVEXAEDIViewerFrame& Frame = S.Frame;
  auto* File = Frame.FlatFile();
  // Formats without a pretty formatter: one record per line, a secret's columns covered with "*"
  // so the layout stays readable (the file is not changed).
  const auto* Format = Frame.CurrentFormat();
  for (int I = 0; I < File->RecordCount(); ++I) {
    VEXA::FlatFile::TClaimRecord* Rec = File->Record(I);
    std::string Line(Rec->ClaimRecordDataView());
    for (const VEXA::FlatFile::TClaimField* F : Rec->FieldList()) {
      if (!Format->IsSecretField(*Rec, *F) || F->GetRawValue().find_first_not_of(' ') == std::string::npos)
        continue;
      const size_t Start = static_cast<size_t>(std::max(F->StartPos(), 1) - 1);
      const size_t End = std::min(Line.size(), static_cast<size_t>(std::max(F->EndPos(), 0)));
      if (Start < End) Line.replace(Start, End - Start, End - Start, '*');
    }
    std::cout << Line << '\n';
  }
}

}  // namespace

namespace Commands {

void RegisterEdiCommand(CLI::App& App) {
  auto* Cmd =
      App.add_subcommand("edi", "EDI files: view, scrub and pretty-print X12 and payer eligibility files");
  Cmd->require_subcommand(1);

  static TViewOptions ViewOpts;
  auto* ViewCmd =
      Cmd->add_subcommand("view", "Detected format, messages, the record tree and one record's fields");
  ViewCmd->add_option("FILE", ViewOpts.File, "The file to view")->required();
  ViewCmd
      ->add_option("--record", ViewOpts.Record,
                   "Index of a record (as shown in the tree) whose fields to list")
      ->check(CLI::NonNegativeNumber);
  ViewCmd->add_flag("--json", ViewOpts.Json, "Print the same as JSON");
  ViewCmd->callback([] { View(ViewOpts); });

  static std::string ScrubFile, ScrubOut;
  auto* ScrubCmd = Cmd->add_subcommand("scrub", "Write a copy with personal data replaced by placeholders");
  ScrubCmd->add_option("FILE", ScrubFile, "The file to scrub")->required();
  ScrubCmd->add_option("-o,--output", ScrubOut, "Where to write the scrubbed copy")->required();
  ScrubCmd->callback([] { Scrub(ScrubFile, ScrubOut); });

  static std::string PrettyFile;
  auto* PrettyCmd = Cmd->add_subcommand("pretty", "Print the file one segment per line");
  PrettyCmd->add_option("FILE", PrettyFile, "The file to print")->required();
  PrettyCmd->callback([] { Pretty(PrettyFile); });
}

}  // namespace Commands
