/*
 * Stores, reads, exports and imports mail-merge templates. A template is a MAILMERG row, an ObjMan
 * row holding the document bytes, and MAILMUSR rows for its user variables. ReadTemplate gathers
 * all three, and InsertTemplate writes all three inside a transaction. Export writes templates to
 * one XML file with each document base64-encoded in CDATA. Import parses such a file with libxml2,
 * checks every template before inserting any, then inserts them together inside one transaction.
 */
#include "mailmerge/uMailMergeData.h"

#include "mailmerge/VEXA.MailMerge.ODT.h"
#include "mailmerge/VEXA.MailMerge.Resources.h"
#include "mailmerge/uMailMergeShared.h"

#include "VEXAShared/RTL/Classes.h"
#include "VEXAShared/RTL/DateUtils.h"
#include "VEXAShared/VEXA.Base64.h"
#include "VEXAShared/VEXA.FastXML.Writer.h"
#include "VEXAShared/VEXA.Lib.h"
#include "server/uVEXADatabaseAbstractLayer.h"

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <cstring>

namespace uMailMergeData {

using namespace uVEXADatabaseAbstractLayer;
using VEXA::FastXML::Writer::TVEXAFastXMLWriterString;
namespace R = VEXA::MailMerge::Resources;

namespace {

std::string NewID() {
  return VEXA::Lib::VEXALib::CreateGUIDAsString(true);
}

// Runs Work inside a transaction of the main connection, unless one is already open.
template <class F>
void InTransaction(F&& Work) {
  // Only the call that starts the transaction commits or rolls back. If one is already open, Work
  // runs inside it and exceptions pass up untouched, so InsertTemplate called from
  // ImportMailMergeTemplates shares the outer transaction. With no default connection, Work runs
  // without a transaction.
  TVEXAAbstractConnection* Conn = DefaultConnection();
  bool Own = Conn != nullptr && !Conn->InTransaction();
  if (Own) Conn->StartTransaction();
  try {
    Work();
    if (Own) Conn->Commit();
  } catch (...) {
    // Rolls back, then rethrows, so the caller still sees the original exception.
    if (Own) Conn->Rollback();
    throw;
  }
}

}  // namespace

// Lists every template, active or not, sorted by name. The flag is stored as text, and only "T"
// counts as inactive.
std::vector<TMailMergeTemplateInfo> TdatMailMergeData::ListTemplates() {
  TVEXAAbstractQuery Q("qryMailMergeList");
  Q.SetSQLText("SELECT MailMergeID, MailMergeName, MailMergeType, MailMergeInactive FROM MAILMERG\r\n"
               "ORDER BY MailMergeName");
  Q.Open();
  std::vector<TMailMergeTemplateInfo> Out;
  for (Q.First(); !Q.Eof(); Q.Next())
    Out.push_back({Q.FieldByName("MailMergeID")->AsString(), Q.FieldByName("MailMergeName")->AsString(),
                   Q.FieldByName("MailMergeType")->AsInteger(), Q.FieldByName("MailMergeInactive")->AsString() == "T"});
  return Out;
}

std::string TdatMailMergeData::FindTemplateByName(const std::string& Name) {
  TVEXAAbstractQuery Q("qryMailMergeByName");
  Q.SetSQLText("SELECT MailMergeID FROM MAILMERG\r\nWHERE MailMergeName = :MailMergeName\r\nORDER BY MailMergeID");
  Q.ParamByName("MailMergeName")->SetAsString(Name);
  Q.Open();
  // Returns an empty string when no name matches. When names repeat, the ORDER BY makes the lowest
  // MailMergeID win.
  return Q.IsEmpty() ? std::string() : Q.FieldByName("MailMergeID")->AsString();
}

// Makes up to three reads: the MAILMERG row, which throws if missing; its user variables by
// OrderID; and, if WithDocument is set and an ObjManID exists, the document row. A missing ObjMan
// row leaves the document fields at their defaults.
std::unique_ptr<TMailMergeTemplate> TdatMailMergeData::ReadTemplate(const std::string& MailMergeID, bool WithDocument) {
  auto T = std::make_unique<TMailMergeTemplate>();
  {
    TVEXAAbstractQuery Q("qryMailMerge");
    Q.SetSQLText("SELECT MailMergeID, MailMergeName, MailMergeType, ObjManID, MailMergeOptions, MailMergeInactive "
                 "FROM MAILMERG\r\nWHERE MailMergeID = :MailMergeID");
    Q.ParamByName("MailMergeID")->SetAsString(MailMergeID);
    Q.Open();
    if (Q.IsEmpty()) throw SysUtils::Exception(R::_sMailMergeRecordNotFound);
    T->MailMergeID = Q.FieldByName("MailMergeID")->AsString();
    T->MailMergeName = Q.FieldByName("MailMergeName")->AsString();
    T->MailMergeType = Q.FieldByName("MailMergeType")->AsInteger();
    T->ObjManID = Q.FieldByName("ObjManID")->AsString();
    T->Options = Q.FieldByName("MailMergeOptions")->AsString();
    T->Inactive = Q.FieldByName("MailMergeInactive")->AsString() == "T";
  }
  {
    TVEXAAbstractQuery Q("qryMailMergeUserVariables");
    Q.SetSQLText("SELECT UserVariableID, MailMergeID, UserVariableName, UserVariableType, UserVariableDefault, "
                 "OrderID, USERVARIABLECHOICES FROM MAILMUSR\r\nWHERE MailMergeID = :MailMergeID\r\nORDER BY OrderID");
    Q.ParamByName("MailMergeID")->SetAsString(MailMergeID);
    Q.Open();
    for (Q.First(); !Q.Eof(); Q.Next()) {
      auto V = std::make_unique<Include::TVEXAMailMergeUserVariable>();
      V->UserVariableID = Q.FieldByName("UserVariableID")->AsString();
      V->UserVariableName = Q.FieldByName("UserVariableName")->AsString();
      V->UserVariableType = Q.FieldByName("UserVariableType")->AsString();
      V->UserVariableDefaultValue = Q.FieldByName("UserVariableDefault")->AsString();
      V->OrderID = Q.FieldByName("OrderID")->AsInteger();
      V->UserVariableChoices.SetText(Q.FieldByName("USERVARIABLECHOICES")->AsString());
      // The variable is released to the list only after every field is read, so a throw partway
      // through frees it.
      T->UserVariables.Add(V.release());
    }
  }
  if (WithDocument && !T->ObjManID.empty()) {
    TVEXAAbstractQuery Q("qryObjMan");
    Q.SetSQLText("SELECT ObjectType, ObjectComp, ObjectDataFileName, ObjectData FROM ObjMan\r\n"
                 "WHERE ObjManID = :ObjManID");
    Q.ParamByName("ObjManID")->SetAsString(T->ObjManID);
    Q.Open();
    if (!Q.IsEmpty()) {
      T->ObjType = Q.FieldByName("ObjectType")->AsInteger();
      T->ObjComp = Q.FieldByName("ObjectComp")->AsString() == "T";
      T->ObjDataFileName = Q.FieldByName("ObjectDataFileName")->AsString();
      T->Document = Q.FieldByName("ObjectData")->AsBytes();
    }
  }
  return T;
}

// Missing IDs are filled in on the caller's template before the transaction, so the caller can see
// the IDs that were stored. Existing IDs are kept as given.
void TdatMailMergeData::InsertTemplate(TMailMergeTemplate& Template) {
  if (Template.MailMergeID.empty()) Template.MailMergeID = NewID();
  if (Template.ObjManID.empty()) Template.ObjManID = NewID();
  InTransaction([&] {
    {
      // The document row is written before the MAILMERG row that names it through ObjManID.
      TVEXAAbstractQuery Q("qryObjManInsert");
      Q.SetSQLText("INSERT INTO ObjMan (ObjManID, ObjectType, ObjectComp, ObjectDataFileName, ObjectData, ObjectDate) "
                   "VALUES (:ObjManID, :ObjectType, :ObjectComp, :ObjectDataFileName, :ObjectData, :ObjectDate)");
      Q.ParamByName("ObjManID")->SetAsString(Template.ObjManID);
      Q.ParamByName("ObjectType")->SetAsInteger(Template.ObjType);
      Q.ParamByName("ObjectComp")->SetAsString(Template.ObjComp ? "T" : "F");
      Q.ParamByName("ObjectDataFileName")->SetAsString(Template.ObjDataFileName);
      Q.ParamByName("ObjectData")->SetBlobData(Template.Document.data(), Template.Document.size());
      Q.ParamByName("ObjectDate")->SetAsDateTime(DateUtils::Now());
      Q.ExecSQL();
    }
    {
      TVEXAAbstractQuery Q("qryMailMergeInsert");
      Q.SetSQLText("INSERT INTO MAILMERG (MailMergeID, MailMergeName, MailMergeType, ObjManID, MailMergeOptions, "
                   "MailMergeInactive) VALUES (:MailMergeID, :MailMergeName, :MailMergeType, :ObjManID, "
                   ":MailMergeOptions, :MailMergeInactive)");
      Q.ParamByName("MailMergeID")->SetAsString(Template.MailMergeID);
      Q.ParamByName("MailMergeName")->SetAsString(Template.MailMergeName);
      Q.ParamByName("MailMergeType")->SetAsInteger(Template.MailMergeType);
      Q.ParamByName("ObjManID")->SetAsString(Template.ObjManID);
      // An empty options text is stored as a null value instead of an empty memo.
      if (Template.Options.empty())
        Q.ParamByName("MailMergeOptions")->SetValue(TValue());
      else
        Q.ParamByName("MailMergeOptions")->SetAsMemo(Template.Options);
      Q.ParamByName("MailMergeInactive")->SetAsString(Template.Inactive ? "T" : "F");
      Q.ExecSQL();
    }
    int Order = 0;
    for (Include::TVEXAMailMergeUserVariable* V : Template.UserVariables) {
      // Missing variable IDs are assigned in place on the template's own variables.
      if (V->UserVariableID.empty()) V->UserVariableID = NewID();
      TVEXAAbstractQuery Q("qryMailMergeUserVariableInsert");
      Q.SetSQLText("INSERT INTO MAILMUSR (UserVariableID, MailMergeID, UserVariableName, UserVariableType, "
                   "UserVariableDefault, OrderID, USERVARIABLECHOICES) VALUES (:UserVariableID, :MailMergeID, "
                   ":UserVariableName, :UserVariableType, :UserVariableDefault, :OrderID, :USERVARIABLECHOICES)");
      Q.ParamByName("UserVariableID")->SetAsString(V->UserVariableID);
      Q.ParamByName("MailMergeID")->SetAsString(Template.MailMergeID);
      Q.ParamByName("UserVariableName")->SetAsString(V->UserVariableName);
      Q.ParamByName("UserVariableType")->SetAsString(V->UserVariableType);
      Q.ParamByName("UserVariableDefault")->SetAsString(V->UserVariableDefaultValue);
      // A nonzero OrderID is kept. A zero OrderID takes the next value of a counter that advances
      // only on zeros, so OrderIDs 0, 5, 0 are written as 1, 5, 2.
      Q.ParamByName("OrderID")->SetAsInteger(V->OrderID != 0 ? V->OrderID : ++Order);
      Q.ParamByName("USERVARIABLECHOICES")->SetAsMemo(V->UserVariableChoices.Text());
      Q.ExecSQL();
    }
  });
}

// ---- Export -----------------------------------------------------------------------------------------------------

std::string TdatMailMergeData::GenerateMailMergeTemplateXML(const std::vector<std::string>& MailMergeIDs) {
  TVEXAFastXMLWriterString W(true);
  W.Write("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n");
  W.WriteTagOpen("MailMergeTemplates");
  // The title and a freshly generated GUID describe the export file itself, not any template.
  W.WriteFullElement("Title", R::_sExportTitle, true);
  W.WriteFullElement("GUID", NewID(), true);
  for (const std::string& ID : MailMergeIDs) {
    // ReadTemplate throws on an unknown ID, which aborts the whole export.
    std::unique_ptr<TMailMergeTemplate> T = ReadTemplate(ID);
    W.WriteTagOpen("Template");
    W.WriteFullElement("Name", T->MailMergeName, true);
    W.WriteFullElement("MMType", T->MailMergeType);
    W.WriteFullElement("ObjType", T->ObjType);
    W.WriteFullElement("ObjComp", T->ObjComp);
    W.WriteFullElement("ObjDataFileName", T->ObjDataFileName, true);
    // Size records the document's byte length, which import compares with the decoded base64.
    W.WriteFullElement("Size", static_cast<int>(T->Document.size()));
    W.WriteFullElement("XML", W.CreateCDATA(VEXA::Base64::Base64Encode(T->Document)), false);
    W.WriteTagOpen("UserDefFields");
    for (const Include::TVEXAMailMergeUserVariable* V : T->UserVariables) {
      W.WriteTagOpen("UserDefField");
      W.WriteFullElement("Name", V->UserVariableName, true);
      W.WriteFullElement("FieldType", V->UserVariableType, true);
      W.WriteFullElement("DefaultValue", V->UserVariableDefaultValue, true);
      W.WriteFullElement("UserVariableID", V->UserVariableID, true);
      W.WriteFullElement("OrderID", V->OrderID);
      // The choices go into CDATA, so their line breaks are kept as written.
      W.WriteFullElement("ChoiceValues", W.CreateCDATA(V->UserVariableChoices.Text()), false);
      W.WriteTagClose("UserDefField");
    }
    W.WriteTagClose("UserDefFields");
    W.WriteTagClose("Template");
  }
  W.WriteTagClose("MailMergeTemplates");
  return W.Output();
}

std::string TdatMailMergeData::ExportMailMergeTemplates(const std::vector<std::string>& MailMergeIDs,
                                                       const std::string& FileName) {
  // The saved file holds exactly the text that GenerateMailMergeTemplateXML returns.
  std::string XML = GenerateMailMergeTemplateXML(MailMergeIDs);
  Classes::TStringStream S(XML);
  S.SaveToFile(FileName);
  // "1 mail merge templates" as the product words it.
  return std::to_string(MailMergeIDs.size()) + R::_sTemplatesExported;
}

// ---- Import -----------------------------------------------------------------------------------------------------

namespace {

// Every import error is an EMailMergeImportError with a common prefix and a location such as
// "template 2, user variable 1".
[[noreturn]] void Bad(const std::string& What) {
  throw EMailMergeImportError("Mail merge import: " + What);
}

// Accepts null and matches only element nodes whose name equals Name exactly.
bool IsElement(const xmlNode* N, const char* Name) {
  return N != nullptr && N->type == XML_ELEMENT_NODE && std::strcmp(reinterpret_cast<const char*>(N->name), Name) == 0;
}

// Returns the first child element with that name; later duplicates are ignored.
const xmlNode* Child(const xmlNode* N, const char* Name) {
  for (const xmlNode* C = N->children; C != nullptr; C = C->next)
    if (IsElement(C, Name)) return C;
  return nullptr;
}

// Returns the combined text of the node and its descendants, or empty for a missing node. libxml's
// buffer is freed after the copy.
std::string Text(const xmlNode* N) {
  if (N == nullptr) return "";
  xmlChar* C = xmlNodeGetContent(N);
  std::string Out = C != nullptr ? reinterpret_cast<const char*>(C) : "";
  xmlFree(C);
  return Out;
}

// A missing element throws, while an element that is present but empty gives an empty string.
std::string Required(const xmlNode* N, const char* Name, const std::string& Where) {
  const xmlNode* C = Child(N, Name);
  if (C == nullptr) Bad(Where + " has no " + Name);
  return Text(C);
}

// The text is trimmed before parsing, so " 3 " reads as 3; non-numeric text throws.
int RequiredInt(const xmlNode* N, const char* Name, const std::string& Where) {
  int V = 0;
  if (!SysUtils::TryStrToInt(SysUtils::Trim(Required(N, Name, Where)), V)) Bad(Where + ": " + Name + " is not a number");
  return V;
}

// Lets unique_ptr free the parsed tree on every exit, including the throws from Bad.
struct TXmlDocDeleter {
  void operator()(xmlDoc* D) const { xmlFreeDoc(D); }
};

}  // namespace

std::vector<std::unique_ptr<TMailMergeTemplate>> TdatMailMergeData::ParseMailMergeTemplateXML(std::string_view XML) {
  // Input over 512 MiB is refused before parsing, which also keeps the length within the int that
  // xmlReadMemory takes.
  if (XML.size() > 512u * 1024 * 1024) Bad("file too large");
  // Network access is off and libxml errors and warnings are silenced, so failure shows only as a
  // null document. CDATA sections become text nodes, and XML_PARSE_HUGE lifts libxml's size limits
  // for large base64 documents.
  std::unique_ptr<xmlDoc, TXmlDocDeleter> Doc(xmlReadMemory(XML.data(), static_cast<int>(XML.size()), "import.xml",
                                                            nullptr, XML_PARSE_NONET | XML_PARSE_NOERROR |
                                                                         XML_PARSE_NOWARNING | XML_PARSE_NOCDATA |
                                                                         XML_PARSE_HUGE));
  if (!Doc) Bad("the file is not well-formed XML");
  const xmlNode* Root = xmlDocGetRootElement(Doc.get());
  if (!IsElement(Root, "MailMergeTemplates")) Bad("the file holds no mail merge templates");
  auto* Types = uMailMergeShared::MailMergeSharedConsts()->Types;
  std::vector<std::unique_ptr<TMailMergeTemplate>> Out;
  int Number = 0;
  // Children other than Template, such as Title, GUID and whitespace text, are skipped. Templates
  // are numbered from 1 for error messages.
  for (const xmlNode* N = Root->children; N != nullptr; N = N->next) {
    if (!IsElement(N, "Template")) continue;
    const std::string Where = "template " + std::to_string(++Number);
    auto T = std::make_unique<TMailMergeTemplate>();
    T->MailMergeName = Required(N, "Name", Where);
    if (SysUtils::Trim(T->MailMergeName).empty()) Bad(Where + " has an empty name");
    T->MailMergeType = RequiredInt(N, "MMType", Where);
    // The type must name a known merge type, looked up by its decimal text.
    if (Types->GetItemByID(std::to_string(T->MailMergeType)) == nullptr)
      Bad(Where + ": unknown merge type " + std::to_string(T->MailMergeType));
    T->ObjType = RequiredInt(N, "ObjType", Where);
    if (T->ObjType != VEXA::MailMerge::ODT::ODTObjectType)
      Bad(Where + ": unsupported document type " + std::to_string(T->ObjType));
    // Only the exact text True counts; any other text gives false.
    T->ObjComp = SysUtils::Trim(Required(N, "ObjComp", Where)) == "True";
    T->ObjDataFileName = Required(N, "ObjDataFileName", Where);
    // Size is read before decoding but checked after it. It must be non-negative and equal the
    // decoded byte count, so a Size of 100 with 99 decoded bytes fails. The bytes must then also
    // form an ODT.
    int Size = RequiredInt(N, "Size", Where);
    if (!VEXA::Base64::TryBase64DecodeLenient(Required(N, "XML", Where), T->Document))
      Bad(Where + ": the document is not valid base64");
    if (Size < 0 || static_cast<size_t>(Size) != T->Document.size())
      Bad(Where + ": the document is " + std::to_string(T->Document.size()) + " bytes, the file says " +
          std::to_string(Size));
    if (!VEXA::MailMerge::ODT::IsODT(T->Document)) Bad(Where + ": the document is not an OpenDocument text");
    // The UserDefFields block is optional; a template without it imports with no user variables.
    if (const xmlNode* Fields = Child(N, "UserDefFields")) {
      int FieldNumber = 0;
      for (const xmlNode* F = Fields->children; F != nullptr; F = F->next) {
        if (!IsElement(F, "UserDefField")) continue;
        const std::string FWhere = Where + ", user variable " + std::to_string(++FieldNumber);
        auto V = std::make_unique<Include::TVEXAMailMergeUserVariable>();
        V->UserVariableName = Required(F, "Name", FWhere);
        // FieldType, DefaultValue and ChoiceValues are optional and default to empty.
        V->UserVariableType = Text(Child(F, "FieldType"));
        V->UserVariableDefaultValue = Text(Child(F, "DefaultValue"));
        V->UserVariableID = SysUtils::Trim(Required(F, "UserVariableID", FWhere));
        // The ID from the file is kept, so InsertTemplate does not assign a new one. After
        // trimming it must be 1 to 32 characters.
        if (V->UserVariableID.empty() || V->UserVariableID.size() > 32) Bad(FWhere + ": invalid UserVariableID");
        V->OrderID = RequiredInt(F, "OrderID", FWhere);
        V->UserVariableChoices.SetText(Text(Child(F, "ChoiceValues")));
        T->UserVariables.Add(V.release());
      }
    }
    Out.push_back(std::move(T));
  }
  return Out;
}

std::vector<std::string> TdatMailMergeData::ImportMailMergeTemplates(std::string_view XML) {
  // Every template is parsed and checked first, so a bad file throws before anything is written.
  auto Templates = ParseMailMergeTemplateXML(XML);
  std::vector<std::string> IDs;
  // All inserts share this transaction. InsertTemplate's own InTransaction sees it open and does
  // not commit, so when this call opened the transaction, a failing insert rolls back every
  // template.
  InTransaction([&] {
    for (auto& T : Templates) {
      InsertTemplate(*T);
      IDs.push_back(T->MailMergeID);
    }
  });
  return IDs;
}

}  // namespace uMailMergeData
