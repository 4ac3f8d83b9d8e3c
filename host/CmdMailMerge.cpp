// zor mailmerge: the stored letter templates: list them, list the merge fields the value
// collections offer, export and import templates as XML, and merge a template for a patient (or
// every patient of a stored search) into a PDF or an OpenDocument text.

#include "Commands.h"
#include "HostSession.h"

#include "mailmerge/VEXA.MailMerge.Execution.h"
#include "mailmerge/VEXA.MailMerge.Include.h"
#include "mailmerge/uMailMergeData.h"

#include "VEXAShared/RTL/Classes.h"
#include "VEXAShared/RTL/SysUtils.h"

#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

namespace Commands {

namespace {

using namespace VEXA::MailMerge;

// Holds the values of the run subcommand's options. A zero ID or an empty data-mining string means
// the option was not given, because Run turns only positive IDs and a non-empty search into merge
// inputs.
struct TRunOptions {
  std::string Template, Out, DataMining;
  int Patient = 0, ReferredBy = 0, ReferredTo = 0, Provider = 0, Location = 0;
  std::vector<std::string> Vars;
};

// Type 1 and type 2 have names. Any other number is shown with its value, so 5 becomes "Unknown
// (5)".
std::string TypeName(int Type) {
  return Type == 1 ? "Patient" : Type == 2 ? "Multiple Patient" : "Unknown (" + std::to_string(Type) + ")";
}

// A template by ID or by name.
std::string ResolveTemplate(uMailMergeData::TdatMailMergeData& Data, const std::string& IDOrName) {
  // An exact match on a stored ID is tried first. A name that happens to equal some template's ID
  // therefore resolves to that template.
  for (const auto& T : Data.ListTemplates())
    if (T.MailMergeID == IDOrName) return T.MailMergeID;
  // Otherwise the lookup is by name. An empty result means there is no such template, and the
  // message points to the list subcommand.
  std::string ID = Data.FindTemplateByName(IDOrName);
  if (ID.empty()) throw SysUtils::Exception("No mail merge template \"" + IDOrName + "\" (see zor mailmerge list)");
  return ID;
}

std::string GroupPath(std::string Group) {
  // Each occurrence of the group path separator is replaced with " / ". The search starts again
  // from the beginning after every replacement, until none is left.
  for (size_t At; (At = Group.find(Include::GroupPathSeparator)) != std::string::npos;) Group.replace(At, 2, " / ");
  return Group;
}

void List(const HostSession::TSessionOptions& Options, bool Json) {
  auto Session = HostSession::OpenSession(Options, &std::cerr);
  uMailMergeData::TdatMailMergeData Data;
  auto Templates = Data.ListTemplates();
  if (Json) {
    // An empty store prints "[]" in JSON mode, while text mode prints a message instead.
    nlohmann::json A = nlohmann::json::array();
    for (const auto& T : Templates)
      A.push_back({{"id", T.MailMergeID}, {"name", T.MailMergeName}, {"type", TypeName(T.MailMergeType)},
                   {"inactive", T.Inactive}});
    std::cout << A.dump(2) << "\n";
  } else {
    if (Templates.empty()) std::cout << "No mail merge templates.\n";
    for (const auto& T : Templates)
      std::cout << T.MailMergeID << "  " << T.MailMergeName << "  (" << TypeName(T.MailMergeType) << ")"
                << (T.Inactive ? "  inactive" : "") << "\n";
  }
  Session->Close();
}

void Fields(const HostSession::TSessionOptions& Options, bool Json) {
  auto Session = HostSession::OpenSession(Options, &std::cerr);
  // The manager wraps the session globals' plug-in manager, so it must not outlive the session.
  Execution::TVEXAMailMergePlugInsManager PlugIns(*Session->Globals().PlugInManager);
  uVEXAPlugInIntf::TVEXAPlugInItemList Colls(true);
  // Asks only for the plug-ins registered under the value-collection item type.
  PlugIns.GetItems(Include::VEXAMailMergeConsts()->PlugInTypeIDs().ValueCollection, Colls);
  nlohmann::json A = nlohmann::json::array();
  int Count = 0;
  for (auto* Coll : Colls) {
    // A collection whose instance does not offer the value-collection interface is skipped
    // entirely, with no heading printed for it.
    auto VC = PlugIns.CreateInstance(*Coll).As<Include::IVEXAPlugInItemMailMergeValCollIntf>();
    if (!VC) continue;
    Include::TVEXAMailMergeItemList Items;
    VC->GetValItems(Items);
    if (!Json) std::cout << Coll->Title << " (" << Coll->Index << ")\n";
    for (const auto* I : Items) {
      // Count totals the fields over all collections. Text mode prints this total at the end.
      ++Count;
      if (Json)
        A.push_back({{"collection", Coll->Title}, {"id", I->MailMergeItemID}, {"name", I->MailMergeItemName},
                     {"group", GroupPath(I->GroupName)}, {"hasOptions", !I->MailMergeItemOptionsUIID.empty()}});
      else
        std::cout << "  " << I->MailMergeItemID << "  " << I->MailMergeItemName << "  [" << GroupPath(I->GroupName)
                  << "]\n";
    }
  }
  if (Json)
    std::cout << A.dump(2) << "\n";
  else
    std::cout << Count << " merge fields.\n";
  Session->Close();
}

void Export(const HostSession::TSessionOptions& Options, const std::string& File,
            const std::vector<std::string>& Names) {
  auto Session = HostSession::OpenSession(Options, &std::cerr);
  uMailMergeData::TdatMailMergeData Data;
  std::vector<std::string> IDs;
  // With no --template given, every stored template is exported.
  if (Names.empty())
    for (const auto& T : Data.ListTemplates()) IDs.push_back(T.MailMergeID);
  // Named templates are resolved one by one. The first unknown name raises before
  // ExportMailMergeTemplates is called, so no file is written.
  for (const auto& N : Names) IDs.push_back(ResolveTemplate(Data, N));
  // Prints whatever text the export returns.
  std::cout << Data.ExportMailMergeTemplates(IDs, File) << "\n";
  Session->Close();
}

void Import(const HostSession::TSessionOptions& Options, const std::string& File) {
  // The whole file is read before the session opens, so an unreadable file fails without logging
  // in.
  std::ifstream In(File, std::ios::binary);
  if (!In) throw SysUtils::Exception("Cannot read " + File);
  std::stringstream Buffer;
  Buffer << In.rdbuf();
  auto Session = HostSession::OpenSession(Options, &std::cerr);
  uMailMergeData::TdatMailMergeData Data;
  auto IDs = Data.ImportMailMergeTemplates(Buffer.str());
  // Each new ID is read back once, only to print its template name.
  for (const auto& ID : IDs) std::cout << "Imported " << Data.ReadTemplate(ID, false)->MailMergeName << " as " << ID << "\n";
  std::cout << IDs.size() << " mail merge templates imported.\n";
  Session->Close();
}

void Run(const HostSession::TSessionOptions& Options, const TRunOptions& R) {
  std::string Ext = std::filesystem::path(R.Out).extension().string();
  // The extension is lowercased, so "letter.PDF" is accepted as ".pdf". The check runs before any
  // session is opened.
  for (char& C : Ext) C = static_cast<char>(std::tolower(static_cast<unsigned char>(C)));
  if (Ext != ".pdf" && Ext != ".odt") throw SysUtils::Exception("--out must name a .pdf or an .odt file");
  auto Session = HostSession::OpenSession(Options, &std::cerr);
  uMailMergeData::TdatMailMergeData Data;
  std::string ID = ResolveTemplate(Data, R.Template);
  {
    // The execution holds instances the package made: it ends before the session unloads it.
    Execution::TVEXAMailMergePlugInsManager PlugIns(*Session->Globals().PlugInManager);
    Execution::TVEXAMailMergeExecution E(PlugIns);
    // Adds "Name=Value" only for a positive value. For example, --patient 42 adds "PatientID=42",
    // while the default 0 adds nothing.
    auto Input = [&](const char* Name, int Value) {
      if (Value > 0) E.Inputs().Add(std::string(Name) + "=" + std::to_string(Value));
    };
    Input("PatientID", R.Patient);
    Input("ReferFromID", R.ReferredBy);
    Input("ReferToID", R.ReferredTo);
    Input("RenderingProviderID", R.Provider);
    Input("LocationID", R.Location);
    if (!R.DataMining.empty()) E.Inputs().Add("DataMiningID=" + R.DataMining);
    for (const auto& V : R.Vars) {
      // A --var without '=' raises here, after the earlier inputs are added but before any merge
      // starts.
      if (V.find('=') == std::string::npos) throw SysUtils::Exception("--var takes NAME=VALUE, not \"" + V + "\"");
      E.Inputs().Add(V);
    }
    // The template ID is set only after all the inputs have been added.
    E.SetMailMergeID(ID);
    if (Ext == ".odt") {
      E.MergeToODT(R.Out);
      std::cout << "Merged \"" << E.Template().MailMergeName << "\" into " << R.Out << "\n";
    } else {
      // The callback redraws one standard error line using '\r' and ends that line once Position
      // reaches Count.
      int Pages = E.MergeToPDF(R.Out, [](int Position, int Count) {
        std::cerr << "\rMerging " << Position << " of " << Count << (Position == Count ? "\n" : "") << std::flush;
      });
      // Uses "page" for exactly one page and "pages" otherwise.
      std::cout << "Merged \"" << E.Template().MailMergeName << "\" into " << R.Out << " (" << Pages << (Pages == 1 ? " page)\n" : " pages)\n");
    }
  }
  Session->Close();
}

}  // namespace

void RegisterMailMergeCommand(CLI::App& App) {
  // Every mailmerge subcommand shares these static variables. Only one subcommand runs per
  // invocation, so their values do not mix.
  static HostSession::TSessionOptions Options;
  static bool Json = false;
  static std::string File;
  static std::vector<std::string> Names;
  static TRunOptions R;
  auto* MM = App.add_subcommand("mailmerge", "Mail merge letter templates: list, fields, export, import, run");
  MM->require_subcommand(1);

  auto* ListCmd = MM->add_subcommand("list", "List the stored templates");
  ListCmd->add_flag("--json", Json, "Print JSON");
  HostSession::AddSessionOptions(*ListCmd, Options);
  ListCmd->callback([] { List(Options, Json); });

  auto* FieldsCmd = MM->add_subcommand("fields", "List the merge fields the value collections offer");
  FieldsCmd->add_flag("--json", Json, "Print JSON");
  HostSession::AddSessionOptions(*FieldsCmd, Options);
  FieldsCmd->callback([] { Fields(Options, Json); });

  auto* ExportCmd = MM->add_subcommand("export", "Write templates (all, or those named) to an XML file");
  ExportCmd->add_option("FILE", File, "XML file to write")->required();
  ExportCmd->add_option("--template", Names, "Template ID or name (repeatable; default: all)");
  HostSession::AddSessionOptions(*ExportCmd, Options);
  ExportCmd->callback([] { Export(Options, File, Names); });

  auto* ImportCmd = MM->add_subcommand("import", "Add the templates of an exported XML file (as new templates)");
  // CLI::ExistingFile rejects a missing path at parse time. Import still checks that the file can
  // be opened.
  ImportCmd->add_option("FILE", File, "XML file written by export")->required()->check(CLI::ExistingFile);
  HostSession::AddSessionOptions(*ImportCmd, Options);
  ImportCmd->callback([] { Import(Options, File); });

  auto* RunCmd = MM->add_subcommand("run", "Merge a template into a letter (PDF or ODT)");
  RunCmd->add_option("TEMPLATE", R.Template, "Template ID or name")->required();
  RunCmd->add_option("--patient", R.Patient, "Patient ID");
  RunCmd->add_option("--datamining", R.DataMining, "Stored patient search (multi-patient templates: one PDF)");
  RunCmd->add_option("--referred-by", R.ReferredBy, "Referring doctor ID");
  RunCmd->add_option("--referred-to", R.ReferredTo, "Referred-to doctor ID");
  RunCmd->add_option("--provider", R.Provider, "Rendering provider (doctor) ID");
  RunCmd->add_option("--location", R.Location, "Location ID");
  // Each --var adds one element to Vars. Run later requires each element to contain '='.
  RunCmd->add_option("--var", R.Vars, "User variable NAME=VALUE (repeatable; others take their defaults)");
  RunCmd->add_option("--out", R.Out, "Output file, .pdf or .odt")->required();
  HostSession::AddSessionOptions(*RunCmd, Options);
  RunCmd->callback([] { Run(Options, R); });
}

}  // namespace Commands
