#pragma once
// TdatMailMergeData: the stored templates (MAILMERG), their user variables (MAILMUSR) and their
// documents in the object repository (ObjMan), and the export and import of templates as XML.
//
// Export file (UTF-8):
//   <MailMergeTemplates>
//     <Title>Quillon Mail Merge Templates</Title><GUID>32 hex digits, new per export</GUID>
//     <Template>
//       <Name/> <MMType/> <ObjType/> <ObjComp/> <ObjDataFileName/> <Size>document bytes</Size>
//       <XML><![CDATA[the document, base64]]></XML>
//       <UserDefFields><UserDefField><Name/><FieldType/><DefaultValue/><UserVariableID/><OrderID/>
//         <ChoiceValues/></UserDefField>...</UserDefFields>
//     </Template>...
//   </MailMergeTemplates>
// Import is the inverse: every template gets new template and document IDs; user variables keep
// their IDs, which the document's fields name.

#include "mailmerge/VEXA.MailMerge.Include.h"

#include "VEXAShared/RTL/SysUtils.h"

#include <memory>
#include <string>
#include <vector>

namespace uMailMergeData {

namespace Include = VEXA::MailMerge::Include;

using SysUtils::Exception;
VEXA_DECLARE_EXCEPTION(EMailMergeImportError, Exception);

// A stored template with its document and user variables.
class TMailMergeTemplate {
 public:
  std::string MailMergeID;
  std::string MailMergeName;
  int MailMergeType = 0;
  std::string ObjManID;
  std::string Options;  // empty when the template has none
  bool Inactive = false;
  // The document.
  int ObjType = 0;
  bool ObjComp = false;
  std::string ObjDataFileName;
  std::string Document;
  Include::TVEXAMailMergeUserVariableList UserVariables;  // in OrderID order
};

struct TMailMergeTemplateInfo {
  std::string MailMergeID;
  std::string MailMergeName;
  int MailMergeType = 0;
  bool Inactive = false;
};

class TdatMailMergeData {
 public:
  // Active and inactive templates, by name.
  std::vector<TMailMergeTemplateInfo> ListTemplates();
  // Raises "Mail Merge record not found!" when there is no such template.
  std::unique_ptr<TMailMergeTemplate> ReadTemplate(const std::string& MailMergeID, bool WithDocument = true);
  // The template of that name (the first when several share it), or none.
  std::string FindTemplateByName(const std::string& Name);
  // Stores a new template (new IDs are assigned when empty) with its document and variables in
  // one transaction.
  void InsertTemplate(TMailMergeTemplate& Template);

  // The export file's text for these templates.
  std::string GenerateMailMergeTemplateXML(const std::vector<std::string>& MailMergeIDs);
  // Writes the file and answers "<n> mail merge templates successfully exported.".
  std::string ExportMailMergeTemplates(const std::vector<std::string>& MailMergeIDs, const std::string& FileName);
  // Reads an export file's text into templates (not stored); EMailMergeImportError names what is wrong.
  std::vector<std::unique_ptr<TMailMergeTemplate>> ParseMailMergeTemplateXML(std::string_view XML);
  // Parses and stores; returns the new templates' IDs.
  std::vector<std::string> ImportMailMergeTemplates(std::string_view XML);
};

}  // namespace uMailMergeData
