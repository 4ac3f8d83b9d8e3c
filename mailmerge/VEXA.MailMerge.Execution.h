#pragma once
// The execution of a template without widgets: what the execute form does, driven by a host.
//
// The host names the template and gives its criteria as name=value inputs (PatientID,
// DataMiningID, ReferFromID, ReferToID, RenderingProviderID, LocationID, and user variables by
// name). The criteria pages (plug-in items of the single- or multi-record page type, chosen by the
// merge type) take their parameters from those inputs; a page whose collection the document uses
// and that has no valid parameter stops the merge, naming the page, before anything is rendered.
// A multi-record merge renders the document once per record of its one iterating page.
//
// Ownership: the execution owns its parameters, pages, merge type and the current document.

#include "mailmerge/VEXA.MailMerge.Include.h"
#include "mailmerge/uMailMergeData.h"

#include "plugins/uVEXAPlugInIntf.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace uVEXAPlugInManager {
class TVEXAPlugInManager;
}

namespace VEXA::MailMerge::Execution {

namespace Include = VEXA::MailMerge::Include;
using uVEXAPlugInIntf::TVEXAPlugInItem;
using uVEXAPlugInIntf::TVEXAPlugInItemIntfPtr;
using uVEXAPlugInIntf::TVEXAPlugInItemList;

// Where the execution finds plug-in items: one module's interface, or the application's manager.
class TVEXAMailMergePlugIns {
 public:
  virtual ~TVEXAMailMergePlugIns() = default;
  // Appends copies of the items of that type (Items owns them).
  virtual void GetItems(const std::string& ItemTypeID, TVEXAPlugInItemList& Items) = 0;
  virtual TVEXAPlugInItemIntfPtr CreateInstance(const TVEXAPlugInItem& Item) = 0;
};

class TVEXAMailMergePlugInsIntf : public TVEXAMailMergePlugIns {
 public:
  explicit TVEXAMailMergePlugInsIntf(uVEXAPlugInIntf::IVEXAPlugInIntf& Intf) : FIntf(Intf) {}
  void GetItems(const std::string& ItemTypeID, TVEXAPlugInItemList& Items) override;
  TVEXAPlugInItemIntfPtr CreateInstance(const TVEXAPlugInItem& Item) override;

 private:
  uVEXAPlugInIntf::IVEXAPlugInIntf& FIntf;
};

class TVEXAMailMergePlugInsManager : public TVEXAMailMergePlugIns {
 public:
  explicit TVEXAMailMergePlugInsManager(uVEXAPlugInManager::TVEXAPlugInManager& Manager) : FManager(Manager) {}
  void GetItems(const std::string& ItemTypeID, TVEXAPlugInItemList& Items) override;
  TVEXAPlugInItemIntfPtr CreateInstance(const TVEXAPlugInItem& Item) override;

 private:
  uVEXAPlugInManager::TVEXAPlugInManager& FManager;
};

// What a criteria page offers a host that has no widgets.
class IVEXAMailMergeParamProvider : public virtual Interfaces::IInterface {
 public:
  static constexpr Interfaces::TGUID IID = Interfaces::MakeGUID("{3C1E0F7A-8A52-4E3B-9B0D-6F2A71C4D519}");
  // The page's caption, as messages name it.
  virtual std::string PageCaption() = 0;
  // The value collection whose fields need the page's parameter.
  virtual std::string ValCollID() = 0;
  // The input name the page reads ("PatientID", ...).
  virtual std::string InputName() = 0;
  // Registers or updates the page's parameter from the inputs (through the callback given to Init).
  virtual void ProvideParams(const Classes::TStringList& Inputs) = 0;
};

// Reports the records of a multi-record merge: position (from 1), count.
using TMailMergeProgress = std::function<void(int Position, int Count)>;

class TVEXAMailMergeExecution : public Interfaces::TVEXAInterfacedObjectNoRef,
                                public Include::IVEXAMailMergeExecuteFormCallback {
 public:
  explicit TVEXAMailMergeExecution(TVEXAMailMergePlugIns& PlugIns);
  ~TVEXAMailMergeExecution() override;

  // Criteria and user variables as name=value.
  Classes::TStringList& Inputs() { return FInputs; }

  // Reads the template (none: "Mail Merge record not found!"), finds its merge type's plug-in
  // item, builds the criteria pages and hands them the inputs.
  void SetMailMergeID(const std::string& MailMergeID);
  // Raises, naming the page, when a page whose collection the document uses has no parameter.
  void CheckPanelsValidity();
  // Merges every record into one PDF (one page group per record) and returns the page count.
  int MergeToPDF(const std::string& FileName, const TMailMergeProgress& Progress = {});
  // Merges the (single) record into an OpenDocument text.
  void MergeToODT(const std::string& FileName);

  const uMailMergeData::TMailMergeTemplate& Template() const { return *FTemplate; }
  const Include::TVEXAMailMergeParamList& Params() const { return FParams; }
  // The document of the last RenderMerge (merged), or none.
  Include::IVEXAMailMergeSupport* CurrentDocument() const { return FDocument.get(); }
  // The criteria pages in order (the user-variable page is not a plug-in and not listed).
  int PanelCount() const { return static_cast<int>(FPanels.size()); }

  // IVEXAMailMergeExecuteFormCallback
  void ParamChanged(Include::TVEXAMailMergeParam* Param) override;
  void RegisterParam(Include::TVEXAMailMergeParam* Param) override;
  bool DoesParamExist(const std::string& ParamID) override;
  void ExpandChanged(Include::IVEXAPlugInItemMailMergeCriteriaPanel* Panel) override {}
  void CloseExecuteForm() override {}
  // Renders the template for the current parameters into CurrentDocument.
  void RenderMerge() override;
  bool IsMultiMailMerge() override { return FIsMultiMerge; }
  Include::IVEXAPlugInItemMailMergeMultiIterator* MultiIterator() override { return FMultiIterator.get(); }
  void PrintMailMerge() override {}
  void GetTiff(Classes::TStream& Stream) override;
  void GetAllInfo(Classes::TStream& Stream) override;

 protected:
  void* GetInterface(const Interfaces::TGUID& IID) override;

 private:
  void GetCriteriaPanels();
  void NotifyPanelsOfParamsChanged();
  Interfaces::TIntfPtr<Include::IVEXAMailMergeSupport> NewDocument();
  void FillUserValues(Include::TVEXAMailMergeValueList& Values);

  TVEXAMailMergePlugIns& FPlugIns;
  Classes::TStringList FInputs;
  std::unique_ptr<uMailMergeData::TMailMergeTemplate> FTemplate;
  std::unique_ptr<TVEXAPlugInItem> FTypeItem;
  bool FIsMultiMerge = false;
  Include::TVEXAMailMergeParamList FParams;
  std::vector<Interfaces::TIntfPtr<Include::IVEXAPlugInItemMailMergeCriteriaPanel>> FPanels;
  Interfaces::TIntfPtr<Include::IVEXAPlugInItemMailMergeMultiIterator> FMultiIterator;
  Interfaces::TIntfPtr<Include::IVEXAMailMergeSupport> FDocument;
  // The collections the merge type uses, created once per execution.
  std::vector<Interfaces::TIntfPtr<Include::IVEXAPlugInItemMailMergeValCollIntf>> FValColls;
  bool FValCollsReady = false;
};

}  // namespace VEXA::MailMerge::Execution
