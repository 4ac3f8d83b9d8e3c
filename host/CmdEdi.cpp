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
#include "VEXAShared/RTL/Classes.h"
#include "VEXAShared/RTL/Platform.h"
#include "VEXAShared/RTL/SysUtils.h"

#include <fmt/format.h>

#include <algorithm>
#include <iostream>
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

std::string JsonText(std::string_view S) {
  std::string R = "\"";
  for (char C : S) {
    const unsigned char U = static_cast<unsigned char>(C);
    switch (C) {
      case '"':
        R += "\\\"";
        break;
      case '\\':
        R += "\\\\";
        break;
      case '\n':
        R += "\\n";
        break;
      case '\r':
        R += "\\r";
        break;
      case '\t':
        R += "\\t";
        break;
      default:
        if (U < 0x20 || U >= 0x80)
          R += fmt::format("\\u{:04x}", U);  // record text is 8-bit: bytes above 127 as Latin-1
        else
          R += C;
    }
  }
  return R + "\"";
}

// One command's viewer. Members go in reverse: the frame, and the flat file that a format of the
// package made, before the globals unload the package.
struct TEdiSession {
  HostPlugIn::TZorHostGlobals Globals{&std::cerr};
  TConsoleHost Host;
  TfraVEXAEDIViewerFrame Frame;
  TEdiSession() { Globals.Initialize(); }
};

// Loads FileName into the session's frame with a detected format, or ends the command.
void Load(TEdiSession& S, const std::string& FileName) {
  TfraVEXAEDIViewerFrame& Frame = S.Frame;
  if (!Platform::FileExists(FileName)) Fail(2, "no such file: " + FileName);
  Classes::TMemoryStream MS;
  try {
    MS.LoadFromFile(FileName);
  } catch (const SysUtils::Exception& E) {
    Fail(2, "cannot read " + FileName + ": " + E.Message());
  }
  if (MS.Size() == 0) Fail(2, FileName + " is empty");
  if (LooksBinary(MS.View())) Fail(2, FileName + " is not a text interchange (binary data)");
  if (VEXA::EDIViewer::Format::VEXAEDIViewerFormatList().Count() == 0)
    Fail(1, "no viewer formats are registered: the package " +
                SysUtils::IncludeTrailingPathDelimiter(S.Globals.AppDirectory()) +
                "ZORLIB.BPL was not loaded");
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
  const auto Tree = Frame.TreeInOrder();
  std::string Out;
  if (!O.Json) {
    Out += "Format: " + Frame.CurrentFormat()->FormatName() + "\n";
    for (const auto& M : Frame.Messages()) Out += fmt::format("{}: {}\n", KindName(M.Kind), M.Text);
    Out += fmt::format("Records: {}\n", Frame.FlatFile()->RecordCount());
    for (const auto& [Depth, D] : Tree)
      Out += fmt::format("{:{}}[{}] {}\n", "", 2 * Depth, D->RecordIndex, D->Caption);
    if (O.Record >= 0) {
      Out += fmt::format("Record {}:\n", O.Record);
      for (const auto& R : Frame.FieldRows())
        Out += fmt::format("  {:<6} {:<50} {}\n", R.Number, R.Name, R.Value);
    }
    std::cout << Out;
    return;
  }
  Out += "{\"file\":" + JsonText(O.File) + ",\"format\":" + JsonText(Frame.CurrentFormat()->FormatName());
  Out += ",\"messages\":[";
  for (size_t I = 0; I < Frame.Messages().size(); ++I)
    Out += fmt::format("{}{{\"kind\":\"{}\",\"text\":{}}}", I ? "," : "", KindName(Frame.Messages()[I].Kind),
                       JsonText(Frame.Messages()[I].Text));
  // The tree as a flat list in display order: a tool rebuilds it from "parent" (or "depth").
  Out += fmt::format("],\"records\":{},\"tree\":[", Frame.FlatFile()->RecordCount());
  for (size_t I = 0; I < Tree.size(); ++I)
    Out += fmt::format("{}{{\"record\":{},\"parent\":{},\"depth\":{},\"caption\":{}}}", I ? "," : "",
                       Tree[I].second->RecordIndex, Tree[I].second->ParentRecordIndex, Tree[I].first,
                       JsonText(Tree[I].second->Caption));
  Out += "]";
  if (O.Record >= 0) {
    Out += fmt::format(",\"record\":{{\"index\":{},\"fields\":[", O.Record);
    for (size_t I = 0; I < Frame.FieldRows().size(); ++I) {
      const auto& R = Frame.FieldRows()[I];
      Out += fmt::format("{}{{\"number\":{},\"name\":{},\"value\":{}}}", I ? "," : "", JsonText(R.Number),
                         JsonText(R.Name), JsonText(R.Value));
    }
    Out += "]}";
  }
  std::cout << Out << "}\n";
}

void Scrub(const std::string& FileName, const std::string& OutName) {
  TEdiSession S;
  Load(S, FileName);
  TfraVEXAEDIViewerFrame& Frame = S.Frame;
  if (!Frame.CanScrub())
    Fail(2, "\"" + Frame.CurrentFormat()->FormatName() + "\" files cannot be scrubbed; nothing written");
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
  Load(S, FileName);
  TfraVEXAEDIViewerFrame& Frame = S.Frame;
  auto* File = Frame.FlatFile();
  if (File->PrettyFormatterClass() != nullptr) {
    std::string Text = File->PrettyFormat(Frame.RawText());
    if (!Text.empty() && Text.back() != '\n') Text += '\n';
    std::cout << Text;
    return;
  }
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
