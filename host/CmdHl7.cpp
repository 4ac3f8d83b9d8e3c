// zor hl7 view FILE [--record N] [--json]: the model that takes the file, its segments and one
// segment's fields and components (raw values). zor hl7 info FILE: model, separators, version,
// messages and batches, with a warning when a batch or file trailer's count disagrees. zor hl7 ack
// FILE [--code AA|AE|AR]: the acknowledgement of the file's first message, built with its model;
// segments end with CR unless --segment-end says otherwise. Input that cannot be used ends with a
// message on standard error and a non-zero exit code: 2 for unusable input, 3 when the file is not
// HL7 v2, 1 when parsing fails.

#include "Commands.h"

#include "VEXAShared/RTL/Classes.h"
#include "VEXAShared/RTL/Platform.h"
#include "VEXAShared/RTL/SysUtils.h"
#include "hl7/VEXA.HL7.EDIViewer.Formats.h"
#include "hl7/VEXA.HL7.v231.h"
#include "hl7/VEXA.HL7.v251.h"

#include <fmt/format.h>

#include <iostream>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

using VEXA::FlatFile::TClaimField;
using VEXA::FlatFile::TClaimRecord;
using VEXA::FlatFile::TFlatFileLines;
using VEXA::FlatFile::TVEXAFlatFile;
using VEXA::HL7::FlatFile::HL7Sequence;
using VEXA::HL7::FlatFile::TVEXAHL7File;

[[noreturn]] void FailHL7(int Code, const std::string& Text) {
  std::cerr << "zor hl7: " << Text << '\n';
  throw CLI::RuntimeError(Code);
}

std::string JsonText(std::string_view S) {
  std::string R = "\"";
  for (char C : S) {
    const unsigned char U = static_cast<unsigned char>(C);
    if (C == '"')
      R += "\\\"";
    else if (C == '\\')
      R += "\\\\";
    else if (C == '\n')
      R += "\\n";
    else if (C == '\r')
      R += "\\r";
    else if (C == '\t')
      R += "\\t";
    else if (U < 0x20 || U >= 0x80)
      R += fmt::format("\\u{:04x}", U);  // segment text is 8-bit: bytes above 127 as Latin-1
    else
      R += C;
  }
  return R + "\"";
}

std::string Printable(char C) {
  const unsigned char U = static_cast<unsigned char>(C);
  return U < 0x20 || U >= 0x7F ? fmt::format("\\x{:02X}", U) : std::string(1, C);
}

struct TWarnings : VEXA::FlatFile::IVEXAFlatFileCallback {
  std::vector<std::string> Items;
  void LogInfo(const std::string&) override {}
  void LogWarning(const std::string& M) override { Items.push_back(M); }
};

struct TLoaded {
  std::string ModelName;
  std::unique_ptr<TVEXAHL7File> File;
  TWarnings Warnings;
};

// Reads FileName and parses it with the model that claims it, or ends the command.
void Load(const std::string& FileName, TLoaded& L) {
  if (!Platform::FileExists(FileName)) FailHL7(2, "no such file: " + FileName);
  Classes::TMemoryStream MS;
  try {
    MS.LoadFromFile(FileName);
  } catch (const SysUtils::Exception& E) {
    FailHL7(2, "cannot read " + FileName + ": " + E.Message());
  }
  if (MS.Size() == 0) FailHL7(2, FileName + " is empty");
  if (MS.View().find('\0') != std::string_view::npos) FailHL7(2, FileName + " is not a text file (binary data)");
  TFlatFileLines Lines;
  Lines.SetText(std::string(MS.View()));
  if (VEXA::HL7::v251::TVEXAHL7v251::IsHL7Data(Lines)) {
    L.ModelName = "HL7 v2.5.1";
    L.File = TVEXAFlatFile::Create<VEXA::HL7::v251::TVEXAHL7v251>();
  } else if (VEXA::HL7::v231::TVEXAHL7::IsHL7Data(Lines)) {
    L.ModelName = "HL7 v2.3.1";
    L.File = TVEXAFlatFile::Create<VEXA::HL7::v231::TVEXAHL7>();
  } else {
    FailHL7(3, FileName + " is not an HL7 v2 file (its first segment must be MSH or FHS)");
  }
  try {
    L.File->Parse(Lines, &L.Warnings);
  } catch (const SysUtils::Exception& E) {
    FailHL7(1, "cannot parse " + FileName + ": " + E.Message());
  }
}

std::string FieldLabel(TClaimRecord& Rec, int Index) {
  return fmt::format("{}-{}", Rec.ClaimRecordName(), HL7Sequence(Rec.ClaimRecordName(), Index));
}

// ---- view -----------------------------------------------------------------------------------------

struct THL7ViewOptions {
  std::string File;
  int Record = -1;
  bool Json = false;
};

std::string FieldsJson(TClaimRecord& Rec) {
  std::string Out = "[";
  const auto& Fields = Rec.FieldList();
  for (size_t I = 1; I < Fields.size(); ++I) {
    TClaimField* F = Fields[I];
    Out += fmt::format("{}{{\"position\":{},\"id\":{},\"name\":{},\"value\":{}", I > 1 ? "," : "",
                       JsonText(FieldLabel(Rec, static_cast<int>(I))), F->ClaimFieldID, JsonText(F->ClaimFieldName()),
                       JsonText(F->GetRawValueView()));
    if (!F->SubClaimFields().empty()) {
      Out += ",\"components\":[";
      for (size_t J = 0; J < F->SubClaimFields().size(); ++J) {
        TClaimField* C = F->SubClaimFields()[J];
        Out += fmt::format("{}{{\"id\":{},\"name\":{},\"value\":{}}}", J ? "," : "", C->ClaimFieldID,
                           JsonText(C->ClaimFieldName()), JsonText(C->GetRawValueView()));
      }
      Out += "]";
    }
    Out += "}";
  }
  return Out + "]";
}

void ViewMessage(const THL7ViewOptions& O) {
  TLoaded L;
  Load(O.File, L);
  TVEXAHL7File& F = *L.File;
  if (O.Record >= F.RecordCount())
    FailHL7(2, fmt::format("segment {} does not exist (the file has {} segments)", O.Record, F.RecordCount()));
  using VEXA::HL7::EDIViewer::Formats::HL7SegmentCaption;
  std::string Out;
  if (O.Json) {
    Out += "{\"file\":" + JsonText(O.File) + ",\"model\":" + JsonText(L.ModelName) + ",\"warnings\":[";
    for (size_t I = 0; I < L.Warnings.Items.size(); ++I) Out += (I ? "," : "") + JsonText(L.Warnings.Items[I]);
    Out += fmt::format("],\"segmentCount\":{},\"segments\":[", F.RecordCount());
    bool First = true;
    for (int I = 0; I < F.RecordCount(); ++I) {
      if (O.Record >= 0 && I != O.Record) continue;
      TClaimRecord& Rec = *F.Record(I);
      Out += fmt::format("{}{{\"index\":{},\"line\":{},\"id\":{},\"caption\":{},\"fields\":{}}}", First ? "" : ",", I,
                         Rec.OrigLineNumber, JsonText(Rec.ClaimRecordName()), JsonText(HL7SegmentCaption(Rec)),
                         FieldsJson(Rec));
      First = false;
    }
    std::cout << Out << "]}\n";
    return;
  }
  Out += "Format: " + L.ModelName + "\n";
  for (const std::string& W : L.Warnings.Items) Out += "warning: " + W + "\n";
  Out += fmt::format("Segments: {}\n", F.RecordCount());
  for (int I = 0; I < F.RecordCount(); ++I) Out += fmt::format("[{}] {}\n", I, HL7SegmentCaption(*F.Record(I)));
  if (O.Record >= 0) {
    TClaimRecord& Rec = *F.Record(O.Record);
    Out += fmt::format("Segment {} ({}, line {}):\n", O.Record, Rec.ClaimRecordName(), Rec.OrigLineNumber);
    const auto& Fields = Rec.FieldList();
    for (size_t I = 1; I < Fields.size(); ++I) {
      const std::string Label = FieldLabel(Rec, static_cast<int>(I));
      Out += fmt::format("  {:<9} {:<50} {}\n", Label, Fields[I]->ClaimFieldName(), Fields[I]->GetRawValueView());
      for (size_t J = 0; J < Fields[I]->SubClaimFields().size(); ++J) {
        TClaimField* C = Fields[I]->SubClaimFields()[J];
        Out += fmt::format("  {:<9} {:<50} {}\n", fmt::format("{}.{}", Label, J + 1), "  " + std::string(C->ClaimFieldName()),
                           C->GetRawValueView());
      }
    }
  }
  std::cout << Out;
}

// ---- info -----------------------------------------------------------------------------------------

void Info(const std::string& FileName) {
  TLoaded L;
  Load(FileName, L);
  TVEXAHL7File& F = *L.File;
  const auto& I = F.HL7Info();
  int Messages = 0, Batches = 0, Files = 0, InBatch = 0, BatchLine = 0;
  std::map<std::string, int> Types;
  std::vector<std::string> Warnings = L.Warnings.Items;
  for (TClaimRecord* Rec : F.RecordList()) {
    const std::string_view ID = Rec->ClaimRecordName();
    if (ID == "MSH") {
      ++Messages;
      ++InBatch;
      ++Types[std::string(Rec->FieldValueView(8))];
    } else if (ID == "BHS") {
      ++Batches;
      InBatch = 0;
      BatchLine = Rec->OrigLineNumber;
    } else if (ID == "FHS") {
      ++Files;
    } else if (ID == "BTS") {
      const std::string_view Count = Rec->FieldValueView(1);
      if (!Count.empty() && Count != std::to_string(InBatch))
        Warnings.push_back(fmt::format("BTS at line {} counts {} messages, but the batch{} holds {}", Rec->OrigLineNumber,
                                       Count, BatchLine ? fmt::format(" from line {}", BatchLine) : "", InBatch));
      InBatch = 0;
      BatchLine = 0;
    } else if (ID == "FTS") {
      const std::string_view Count = Rec->FieldValueView(1);
      if (!Count.empty() && Count != std::to_string(Batches))
        Warnings.push_back(fmt::format("FTS at line {} counts {} batches, but the file holds {}", Rec->OrigLineNumber,
                                       Count, Batches));
    }
  }
  std::string Out;
  Out += "File: " + FileName + "\n";
  Out += "Model: " + L.ModelName + "\n";
  Out += "Field separator: " + Printable(I.Delimiter) + "\n";
  Out += fmt::format("Encoding characters: {}{}{}{} (component {}, repetition {}, escape {}, subcomponent {})\n",
                     Printable(I.ComponentDelimiter), Printable(I.RepeatDelimiter), Printable(I.EscapeCharacter),
                     Printable(I.SubcomponentDelimiter), Printable(I.ComponentDelimiter),
                     Printable(I.RepeatDelimiter), Printable(I.EscapeCharacter), Printable(I.SubcomponentDelimiter));
  Out += "Version (MSH-12): " + (I.Version.empty() ? std::string("(none)") : I.Version) + "\n";
  Out += fmt::format("Segments: {}\n", F.RecordCount());
  Out += fmt::format("File headers (FHS): {}\n", Files);
  Out += fmt::format("Batches (BHS): {}\n", Batches);
  Out += fmt::format("Messages (MSH): {}\n", Messages);
  for (const auto& [Type, Count] : Types) Out += fmt::format("  {}: {}\n", Type.empty() ? "(no type)" : Type, Count);
  for (const std::string& W : Warnings) Out += "warning: " + W + "\n";
  std::cout << Out;
}

// ---- ack ------------------------------------------------------------------------------------------

struct TAckOptions {
  std::string File;
  std::string Code = "AA";
  std::string Text;
  std::string ControlID;
  std::string Output;
  std::string SegmentEnd = "cr";
};

void Ack(const TAckOptions& O) {
  TLoaded L;
  Load(O.File, L);
  VEXA::HL7::AckBuilder::THL7AckOptions A;
  A.AckCode = O.Code;
  A.TextMessage = O.Text;
  A.ControlID = O.ControlID;
  std::unique_ptr<TVEXAHL7File> Ack;
  try {
    if (auto* F251 = dynamic_cast<VEXA::HL7::v251::TVEXAHL7v251*>(L.File.get()))
      Ack = VEXA::HL7::v251::GenerateAck(*F251, A);
    else
      Ack = VEXA::HL7::v231::GenerateAck(static_cast<VEXA::HL7::v231::TVEXAHL7&>(*L.File), A);
  } catch (const SysUtils::Exception& E) {
    FailHL7(2, O.File + ": " + E.Message());
  }
  const std::string End = O.SegmentEnd == "lf" ? "\n" : O.SegmentEnd == "crlf" ? "\r\n" : "\r";
  const std::string Text = Ack->AsHL7Text(End);
  if (O.Output.empty()) {
    std::cout << Text;
    return;
  }
  try {
    Ack->WriteHL7ToFile(O.Output, End);
  } catch (const SysUtils::Exception& E) {
    FailHL7(2, "cannot write " + O.Output + ": " + E.Message());
  }
  std::cerr << "Acknowledgement (" << O.Code << ") of " << O.File << " written to " << O.Output << '\n';
}

}  // namespace

namespace Commands {

void RegisterHl7Command(CLI::App& App) {
  auto* Cmd = App.add_subcommand("hl7", "HL7 v2.3.1 and v2.5.1 files: view, summarise and acknowledge");
  Cmd->require_subcommand(1);

  static THL7ViewOptions ViewOpts;
  auto* ViewCmd = Cmd->add_subcommand("view", "The model that takes the file, its segments and one segment's fields");
  ViewCmd->add_option("FILE", ViewOpts.File, "The HL7 file to view")->required();
  ViewCmd->add_option("--record", ViewOpts.Record, "Index of a segment (as listed) whose fields and components to show")
      ->check(CLI::NonNegativeNumber);
  ViewCmd->add_flag("--json", ViewOpts.Json, "Print as JSON with every field's raw value and components");
  ViewCmd->callback([] { ViewMessage(ViewOpts); });

  static std::string InfoFile;
  auto* InfoCmd = Cmd->add_subcommand("info", "Model, separators, version, messages and batches of a file");
  InfoCmd->add_option("FILE", InfoFile, "The HL7 file")->required();
  InfoCmd->callback([] { Info(InfoFile); });

  static TAckOptions AckOpts;
  auto* AckCmd = Cmd->add_subcommand("ack", "Build the acknowledgement (MSH + MSA) of the file's first message");
  AckCmd->add_option("FILE", AckOpts.File, "The HL7 message to acknowledge")->required();
  AckCmd->add_option("--code", AckOpts.Code, "MSA-1: AA accept, AE error, AR reject")
      ->check(CLI::IsMember({"AA", "AE", "AR"}))
      ->capture_default_str();
  AckCmd->add_option("--text", AckOpts.Text, "MSA-3 text message");
  AckCmd->add_option("--control-id", AckOpts.ControlID, "MSH-10 of the acknowledgement (default: made from the time)");
  AckCmd->add_option("-o,--output", AckOpts.Output, "Write to this file instead of standard output");
  AckCmd->add_option("--segment-end", AckOpts.SegmentEnd, "What ends each segment: cr (HL7), lf or crlf")
      ->check(CLI::IsMember({"cr", "lf", "crlf"}))
      ->capture_default_str();
  AckCmd->callback([] { Ack(AckOpts); });
}

}  // namespace Commands
