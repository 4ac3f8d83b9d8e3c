#pragma once
// The practice's criteria pages without widgets: each takes its record from the host's inputs and
// registers the parameter its value collection reads. Single-record merges use the patient,
// referred-by, referred-to, rendering-provider and location pages; a multi-record merge uses the
// stored patient search page, which iterates the search's patients.

#include "mailmerge/VEXA.MailMerge.Execution.h"
#include "mailmerge/uMailMergeShared.h"

#include "plugins/uVEXAPlugInClientHelper.h"

#include <memory>
#include <string>
#include <vector>

namespace uMailMergeCriteria {

namespace Include = VEXA::MailMerge::Include;
namespace Execution = VEXA::MailMerge::Execution;

class TMailMergeCriteriaPage : public Interfaces::TInterfacedObject,
                               public uVEXAPlugInIntf::IVEXAPlugInItemIntf,
                               public Include::IVEXAPlugInItemMailMergeCriteriaPanel,
                               public Execution::IVEXAMailMergeParamProvider {
 public:
  // IVEXAPlugInItemMailMergeCriteriaPanel
  void NotifyParamsChanged(const Include::TVEXAMailMergeParamList& Params) override;
  void Expand() override { FExpanded = true; }
  void Collapse() override { FExpanded = false; }
  bool IsValid() override { return FValid; }
  bool IsExpanded() override { return FExpanded; }
  int AbsoluteBottom() override { return 0; }
  void Init(Include::IVEXAMailMergeExecuteFormCallback* Callback, uVEXAControls::TWinControl* Parent) override;

  // IVEXAMailMergeParamProvider: an input that is not a positive number registers nothing.
  void ProvideParams(const Classes::TStringList& Inputs) override;

 protected:
  void* GetInterface(const Interfaces::TGUID& IID) override;
  virtual std::string ParamID() = 0;
  virtual Include::TVEXAMailMergeParam* MakeParam(const std::string& Input) = 0;

  Include::IVEXAMailMergeExecuteFormCallback* FCallback = nullptr;  // the execution, not owned

 private:
  bool FExpanded = false;
  bool FValid = false;
};

// The stored patient search of a multi-record merge; walks its patients, setting the patient
// parameter for each. Given one patient instead of a search, it walks that patient alone, so a
// multi-patient letter can also be written for one patient.
class TMailMergeDataMiningPage : public TMailMergeCriteriaPage, public Include::IVEXAPlugInItemMailMergeMultiIterator {
 public:
  void ProvideParams(const Classes::TStringList& Inputs) override;
  void NotifyParamsChanged(const Include::TVEXAMailMergeParamList& Params) override;
  bool IsValid() override { return FHasRecords; }
  std::string PageCaption() override;
  std::string ValCollID() override { return ""; }
  std::string InputName() override { return "DataMiningID"; }

  void Initialize(Include::TVEXAMailMergeParamList& Params) override;
  void First() override;
  void Next() override;
  bool Eof() override { return FPosition >= static_cast<int>(FPatients.size()); }
  int Count() override { return static_cast<int>(FPatients.size()); }

 protected:
  void* GetInterface(const Interfaces::TGUID& IID) override;
  std::string ParamID() override;
  Include::TVEXAMailMergeParam* MakeParam(const std::string& Input) override;

 private:
  void SetPatientParam();

  bool FHasRecords = false;
  Include::TVEXAMailMergeParamList* FParams = nullptr;  // the execution's, not owned
  std::vector<int> FPatients;
  int FPosition = 0;
};

// The patients of a stored search, in patient order.
std::vector<int> DataMiningPatients(const std::string& DataMiningID);

// Adds the pages to Helper: the five single-record pages, then the multi-record page.
void Register(uVEXAPlugInClientHelper::TVEXAPlugInClientHelper& Helper);

}  // namespace uMailMergeCriteria
