/*
 * Wraps libxml2 and libxslt for the rest of the program: parsing into owned documents with the
 * first error raised as an exception, serialising with or without indentation, pruning empty
 * elements, copying nodes between documents, XSL transforms, XSD validation and checks of text and
 * names. Two per-document flags, kept in libxml2's spare _private pointer, carry state from
 * parsing to output: whether the source had an XML declaration and whether output is indented.
 * Parsing and validation install an error capture for their duration, so libxml2's messages end up
 * in the exception rather than on stderr.
 */
#include "VEXAShared/VEXA.Xml.Lib.h"

#include <libxml/parser.h>
#include <libxml/xmlreader.h>
#include <libxml/xmlsave.h>
#include <libxml/xmlschemas.h>
#include <libxslt/security.h>
#include <libxslt/transform.h>
#include <libxslt/xsltInternals.h>
#include <libxslt/xsltutils.h>

#include <algorithm>
#include <cstdarg>
#include <cstdint>

#include <fmt/format.h>

#include "VEXAShared/RTL/Classes.h"

namespace VEXA::Xml::Lib {

namespace {

constexpr const char* UnitName = "VEXA.Xml.Lib";
// NONET stops the parser fetching anything over the network; NOBLANKS drops whitespace-only text
// between elements, so formatted output is not mixed with the source's own indentation.
constexpr int ParseOptions = XML_PARSE_NONET | XML_PARSE_NOBLANKS;

// Document flags kept in xmlDoc::_private (libxml2 never touches it).
constexpr uintptr_t FlagFormat = 1;
// Set by parsing when the input began with a declaration; XmlText writes a declaration only when
// it is set.
constexpr uintptr_t FlagHasDecl = 2;

// The flags live in the pointer's bits; a document that SetFlag never touched has a null _private
// and so no flags.
uintptr_t Flags(const xmlDoc* Doc) {
  return reinterpret_cast<uintptr_t>(Doc->_private);
}
void SetFlag(xmlDoc* Doc, uintptr_t F, bool On) {
  uintptr_t V = Flags(Doc);
  V = On ? (V | F) : (V & ~F);
  Doc->_private = reinterpret_cast<void*>(V);
}

IXMLDocument Wrap(xmlDocPtr Doc) {
  return IXMLDocument(Doc, [](xmlDoc* D) { xmlFreeDoc(D); });
}

// libxml2 messages end in a newline; trailing newlines, carriage returns and spaces are cut, and a
// null message gives "".
std::string TrimMessage(const char* Msg) {
  std::string S = Msg ? Msg : "";
  while (!S.empty() && (S.back() == '\n' || S.back() == '\r' || S.back() == ' ')) S.pop_back();
  return S;
}

// Collects the first error libxml2 reports while alive, instead of printing to stderr.
class TErrorCapture {
 public:
  // Saves the current global handler and context before installing itself, and the destructor puts
  // them back, so captures must end in the reverse order of their creation, as scoped objects do.
  TErrorCapture() : FOldHandler(xmlStructuredError), FOldContext(xmlStructuredErrorContext) {
    xmlSetStructuredErrorFunc(this, &Handler);
  }
  ~TErrorCapture() { xmlSetStructuredErrorFunc(FOldContext, FOldHandler); }
  TErrorCapture(const TErrorCapture&) = delete;
  TErrorCapture& operator=(const TErrorCapture&) = delete;

  bool Has = false;
  std::string Message;
  int Line = 0;
  int Column = 0;

 private:
  static void Handler(void* Ctx, xmlErrorPtr E) {
    auto* Self = static_cast<TErrorCapture*>(Ctx);
    // Only the first error counts; warnings, below XML_ERR_ERROR, are ignored, so a document with
    // only warnings parses.
    if (Self->Has || !E || E->level < XML_ERR_ERROR) return;
    Self->Has = true;
    Self->Message = TrimMessage(E->message);
    Self->Line = E->line;
    Self->Column = E->int2;
  }
  xmlStructuredErrorFunc FOldHandler;
  void* FOldContext;
};

std::string LineOfText(const std::string& Text, int Line) {
  if (Line < 1) return "";
  size_t Start = 0;
  for (int L = 1; L < Line; ++L) {
    size_t Nl = Text.find('\n', Start);
    if (Nl == std::string::npos) return "";
    Start = Nl + 1;
  }
  size_t End = Text.find('\n', Start);
  std::string S = Text.substr(Start, End == std::string::npos ? std::string::npos : End - Start);
  if (!S.empty() && S.back() == '\r') S.pop_back();
  return S;
}

bool StartsWithXmlDecl(const std::string& Bytes) {
  size_t I = 0;
  if (Bytes.compare(0, 3, "\xEF\xBB\xBF") == 0) I = 3;
  // The character after "<?xml" must be whitespace, so a leading processing instruction such as
  // <?xml-stylesheet ...?> does not count as a declaration; a UTF-8 byte-order mark before it is
  // skipped.
  return Bytes.compare(I, 5, "<?xml") == 0 && Bytes.size() > I + 5 &&
         (Bytes[I + 5] == ' ' || Bytes[I + 5] == '\t' || Bytes[I + 5] == '\r' || Bytes[I + 5] == '\n');
}

// The encoding named by the text's XML declaration, "" when it names none.
std::string DeclaredEncoding(const std::string& Bytes) {
  if (!StartsWithXmlDecl(Bytes)) return "";
  // Only the text before the first "?>" is searched, and without "?>" nothing is. Example: <?xml
  // version="1.0" encoding='ISO-8859-1'?> gives ISO-8859-1, either quote being accepted.
  size_t End = Bytes.find("?>");
  std::string Decl = Bytes.substr(0, End == std::string::npos ? 0 : End);
  size_t P = Decl.find("encoding");
  if (P == std::string::npos) return "";
  P = Decl.find_first_of("\"'", P);
  if (P == std::string::npos) return "";
  size_t Q = Decl.find(Decl[P], P + 1);
  return Q == std::string::npos ? "" : Decl.substr(P + 1, Q - P - 1);
}

// Parses bytes into a document; Encoding forces the character set (nullptr: as declared).
IXMLDocument ParseBytes(const std::string& Bytes, const char* Encoding, const char* Url) {
  TErrorCapture Errors;
  // xmlReadMemory takes an int length, so the size is clamped to INT32_MAX.
  xmlDocPtr Doc = xmlReadMemory(Bytes.data(), static_cast<int>(std::min<size_t>(Bytes.size(), INT32_MAX)),
                                Url, Encoding, ParseOptions);
  if (!Doc || Errors.Has) {
    if (Doc) xmlFreeDoc(Doc);
    std::string Reason = Errors.Has ? Errors.Message : "Document is empty";
    throw EVEXAXmlDOMParseError(Reason, Errors.Line, Errors.Column, LineOfText(Bytes, Errors.Line));
  }
  SetFlag(Doc, FlagHasDecl, StartsWithXmlDecl(Bytes));
  if (Encoding) {
    // Forcing the character set replaced the declared encoding; keep the declared one for output.
    if (Doc->encoding) xmlFree(const_cast<xmlChar*>(Doc->encoding));
    std::string Declared = DeclaredEncoding(Bytes);
    // With no declared encoding the document keeps none, and XmlDecl then writes no encoding
    // attribute.
    Doc->encoding = Declared.empty() ? nullptr : xmlStrdup(BAD_CAST Declared.c_str());
  }
  return Wrap(Doc);
}

std::string XmlDecl(const xmlDoc* Doc) {
  std::string D = "<?xml version=\"";
  D += Doc->version ? reinterpret_cast<const char*>(Doc->version) : "1.0";
  D += '"';
  if (Doc->encoding && *Doc->encoding) {
    D += " encoding=\"";
    D += reinterpret_cast<const char*>(Doc->encoding);
    D += '"';
  }
  if (Doc->standalone == 1) D += " standalone=\"yes\"";
  if (Doc->standalone == 0) D += " standalone=\"no\"";
  D += "?>";
  return D;
}

void RemoveEmptyIn(const IXMLNodeList& Nodes, const std::vector<std::string>& Keep) {
  // Works on a snapshot of the nodes, so unlinking one does not break the walk.
  for (auto It = Nodes.rbegin(); It != Nodes.rend(); ++It) {
    xmlNodePtr Node = *It;
    if (Node->type != XML_ELEMENT_NODE) continue;
    std::string Name = reinterpret_cast<const char*>(Node->name);
    // A kept name protects its whole subtree: its children are not visited either.
    if (!Keep.empty() && std::find(Keep.begin(), Keep.end(), Name) != Keep.end()) continue;
    auto IsTextLike = [](xmlNodePtr N) {
      return N->type == XML_TEXT_NODE || N->type == XML_CDATA_SECTION_NODE;
    };
    IXMLNodeList Kids = VEXAXmlLib::ChildNodes(Node);
    // Children are pruned first and the list re-read, so an element left empty by the pruning goes
    // in the same pass. Example: <a><b/></a>, neither with attributes, loses b and then a.
    if (!Kids.empty() && !(Kids.size() == 1 && IsTextLike(Kids[0]))) RemoveEmptyIn(Kids, Keep);
    Kids = VEXAXmlLib::ChildNodes(Node);
    bool Empty =
        Kids.empty() || (Kids.size() == 1 && IsTextLike(Kids[0]) && VEXAXmlLib::NodeText(Node).empty());
    // Any attribute keeps an element, as does a single child that is not text, such as a comment.
    if (Node->properties == nullptr && Empty) {
      xmlUnlinkNode(Node);
      xmlFreeNode(Node);
    }
  }
}

// Copies Src below Parent in the target document: the node without its children, then each child.
void CopyNodeInto(xmlNodePtr Src, xmlNodePtr Parent, const IXMLDocument& Target) {
  xmlNodePtr Copy = VEXAXmlLib::CloneNodeToDoc(Src, Target, false);
  // A null result means the parent refused the node; the copy is still unowned and is freed here.
  xmlNodePtr Added = xmlAddChild(Parent, Copy);
  if (!Added) {
    xmlFreeNode(Copy);
    throw EXMLDocError("Invalid node type");
  }
  // xmlAddChild may merge adjacent text into an existing node and free the copy.
  if (Src->type == XML_ELEMENT_NODE || Src->type == XML_DOCUMENT_FRAG_NODE)
    for (xmlNodePtr C = Src->children; C; C = C->next) CopyNodeInto(C, Added, Target);
}

std::string Reserialise(const std::string& Text, bool Pretty) {
  // Parsing forces UTF-8 and drops blank text; copying node by node into a fresh document then
  // lets the Pretty flag alone decide the layout, while version, standalone, encoding and the
  // declaration flag are carried over.
  IXMLDocument Source = VEXAXmlLib::XmlFromString(Text);
  IXMLDocument Target = VEXAXmlLib::NewDocument();
  if (Source->version && *Source->version) {
    xmlFree(const_cast<xmlChar*>(Target->version));
    Target->version = xmlStrdup(Source->version);
  }
  Target->standalone = Source->standalone;
  if (Source->encoding && *Source->encoding) Target->encoding = xmlStrdup(Source->encoding);
  SetFlag(Target.get(), FlagHasDecl, Flags(Source.get()) & FlagHasDecl);
  SetFlag(Target.get(), FlagFormat, Pretty);
  for (xmlNodePtr N = Source->children; N; N = N->next)
    CopyNodeInto(N, reinterpret_cast<xmlNodePtr>(Target.get()), Target);
  std::string Result = VEXAXmlLib::XmlText(Target);
  // Every CR and LF is removed, including line breaks inside text content.
  if (!Pretty)
    Result.erase(std::remove_if(Result.begin(), Result.end(), [](char C) { return C == '\r' || C == '\n'; }),
                 Result.end());
  return Result;
}

void XsltErrorSink(void* Ctx, const char* Msg, ...) {
  auto* Out = static_cast<std::string*>(Ctx);
  // Each message is cut to the buffer's 1024 bytes; appending stops once 4096 characters are held,
  // so a long run of errors cannot grow the text without end.
  char Buf[1024];
  va_list Args;
  va_start(Args, Msg);
  vsnprintf(Buf, sizeof Buf, Msg, Args);
  va_end(Args);
  if (Out->size() < 4096) *Out += Buf;
}

}  // namespace

EVEXAXmlDOMParseError::EVEXAXmlDOMParseError(std::string AReason, int ALine, int ALinePos,
                                             std::string ASrcText)
    : Exception(fmt::format("Validation error: {}\r\nLine / Char: {} / {}\r\nSourceText: {}", AReason, ALine,
                            ALinePos, ASrcText)),
      FReason(std::move(AReason)),
      FLine(ALine),
      FLinePos(ALinePos),
      FSrcText(std::move(ASrcText)) {}

IXMLDocument VEXAXmlLib::XmlFromFile(const std::string& FileName) {
  Classes::TMemoryStream M;
  M.LoadFromFile(FileName);
  // The encoding comes from the file's own declaration; the file name becomes the document's URL.
  return ParseBytes(std::string(M.View()), nullptr, FileName.c_str());
}

IXMLDocument VEXAXmlLib::XmlFromString(const std::string& Text) {
  // Text in a std::string is read as UTF-8 whatever its declaration names; ParseBytes keeps the
  // declared name for output.
  return ParseBytes(Text, "UTF-8", nullptr);
}

IXMLDocument VEXAXmlLib::NewDocument() {
  // No flags are set, so XmlText writes neither a declaration nor indentation until SetXmlToFormat
  // is called.
  return Wrap(xmlNewDoc(BAD_CAST "1.0"));
}

std::string VEXAXmlLib::PrettyFormat(const std::string& Text) {
  return Reserialise(Text, true);
}

std::string VEXAXmlLib::Linearize(const std::string& Text) {
  return Reserialise(Text, false);
}

void VEXAXmlLib::SetXmlToFormat(const IXMLDocument& Doc) {
  SetFlag(Doc.get(), FlagFormat, true);
}
void VEXAXmlLib::SetXmlToFormat(IXMLNode Node) {
  // The flag belongs to the node's document, so it changes how the whole document is written.
  SetFlag(Node->doc, FlagFormat, true);
}
void VEXAXmlLib::SetXmlToLinearize(const IXMLDocument& Doc) {
  SetFlag(Doc.get(), FlagFormat, false);
}
void VEXAXmlLib::SetXmlToLinearize(IXMLNode Node) {
  SetFlag(Node->doc, FlagFormat, false);
}

std::string VEXAXmlLib::XmlText(const IXMLDocument& Doc) {
  // Each top-level node, comments and processing instructions too, is saved on its own with
  // libxml2's declaration suppressed, so a declaration comes only from XmlDecl and only when the
  // source had one.
  const bool Format = Flags(Doc.get()) & FlagFormat;
  xmlBufferPtr Buf = xmlBufferCreate();
  xmlSaveCtxtPtr Save = xmlSaveToBuffer(Buf, "UTF-8", XML_SAVE_NO_DECL | (Format ? XML_SAVE_FORMAT : 0));
  for (xmlNodePtr N = Doc->children; N; N = N->next) {
    xmlSaveTree(Save, N);
    xmlSaveFlush(Save);
    // With formatting a newline separates top-level nodes; trailing line breaks are cut below
    // either way.
    if (Format && N->next) xmlBufferCCat(Buf, "\n");
  }
  xmlSaveClose(Save);
  std::string Body(reinterpret_cast<const char*>(xmlBufferContent(Buf)),
                   static_cast<size_t>(xmlBufferLength(Buf)));
  xmlBufferFree(Buf);
  std::string Result;
  if (Flags(Doc.get()) & FlagHasDecl) {
    Result = XmlDecl(Doc.get());
    if (Format && !Body.empty()) Result += '\n';
  }
  Result += Body;
  while (!Result.empty() && (Result.back() == '\n' || Result.back() == '\r')) Result.pop_back();
  return Result;
}

void VEXAXmlLib::SaveToFile(const IXMLDocument& Doc, const std::string& FileName) {
  Classes::TFileStream F(FileName, Classes::fmCreate);
  F.WriteString(XmlText(Doc));
}

void VEXAXmlLib::RemoveEmptyNodes(const IXMLDocument& Doc, const std::vector<std::string>& NamesToKeep) {
  // The root itself is never removed, only what lies below it; a document with no root is left as
  // it is.
  if (xmlNodePtr Root = xmlDocGetRootElement(Doc.get())) RemoveEmptyIn(ChildNodes(Root), NamesToKeep);
}

void VEXAXmlLib::RemoveEmptyNodes(IXMLNode Node, const std::vector<std::string>& NamesToKeep) {
  RemoveEmptyIn(ChildNodes(Node), NamesToKeep);
}

void VEXAXmlLib::RemoveEmptyNodes(const IXMLNodeList& Nodes, const std::vector<std::string>& NamesToKeep) {
  RemoveEmptyIn(Nodes, NamesToKeep);
}

std::string VEXAXmlLib::GetSingleNodeListText(const IXMLNodeList& Collection) {
  if (Collection.empty()) return "";
  return SysUtils::Trim(NodeText(Collection.front()));
}

IXMLNode VEXAXmlLib::CloneNodeToDoc(IXMLNode Node, const IXMLDocument& Doc, bool Deep) {
  xmlNodePtr Copy = nullptr;
  // Attributes, text, comments, CDATA, entity references and processing instructions are copied
  // whole whatever Deep says; a shallow-copied fragment comes back empty; any other node type
  // raises.
  switch (Node->type) {
    case XML_ELEMENT_NODE:
      Copy = xmlDocCopyNode(Node, Doc.get(), Deep ? 1 : 2);  // 2: attributes and namespaces, no children
      break;
    case XML_ATTRIBUTE_NODE:
    case XML_TEXT_NODE:
    case XML_COMMENT_NODE:
    case XML_CDATA_SECTION_NODE:
    case XML_ENTITY_REF_NODE:
    case XML_PI_NODE:
      Copy = xmlDocCopyNode(Node, Doc.get(), 1);
      break;
    case XML_DOCUMENT_FRAG_NODE: {
      Copy = xmlNewDocFragment(Doc.get());
      if (Copy && Deep)
        for (xmlNodePtr C = Node->children; C; C = C->next) xmlAddChild(Copy, CloneNodeToDoc(C, Doc, true));
      break;
    }
    default:
      throw EXMLDocError("Invalid node type");
  }
  if (!Copy) throw EXMLDocError("Invalid node type");
  return Copy;
}

void VEXAXmlLib::SetNodeTextAsCDATA(IXMLNode Node, const std::string& Text) {
  SysUtils::Assert(Node != nullptr, "Assertion failure", UnitName);
  auto NewSection = [&] {
    return xmlNewCDataBlock(Node->doc, BAD_CAST Text.data(), static_cast<int>(Text.size()));
  };
  xmlNodePtr First = Node->children;
  // Only the first child decides: none gets a new CDATA section, a CDATA section has its content
  // replaced, a text node is swapped for a CDATA section, and any other first child leaves the
  // node as it was. Later children are never touched.
  if (!First) {
    xmlAddChild(Node, NewSection());
  } else if (First->type == XML_CDATA_SECTION_NODE) {
    xmlNodeSetContentLen(First, BAD_CAST Text.data(), static_cast<int>(Text.size()));
  } else if (First->type == XML_TEXT_NODE) {
    xmlUnlinkNode(First);
    xmlFreeNode(First);
    xmlAddChild(Node, NewSection());
  }
}

bool VEXAXmlLib::IsMSXml4Installed() {
  xmlDocPtr D = xmlNewDoc(BAD_CAST "1.0");
  if (!D) return false;
  xmlFreeDoc(D);
  return true;
}

std::string VEXAXmlLib::TransformWithXsl(const std::string& Xml, const std::string& Xsl) {
  auto Load = [](const std::string& Text) {
    TErrorCapture Errors;
    xmlDocPtr Doc = xmlReadMemory(Text.data(), static_cast<int>(std::min<size_t>(Text.size(), INT32_MAX)),
                                  nullptr, "UTF-8", XML_PARSE_NONET);
    if (!Doc || Errors.Has) {
      if (Doc) xmlFreeDoc(Doc);
      throw SysUtils::Exception("Xml parser error: " +
                                (Errors.Has ? Errors.Message : std::string("Document is empty")));
    }
    return Doc;
  };
  IXMLDocument XmlDoc = Wrap(Load(Xml));
  // Once xsltParseStylesheetDoc succeeds this document belongs to the stylesheet, and
  // xsltFreeStylesheet frees it.
  xmlDocPtr XslDoc = Load(Xsl);

  std::string EngineErrors;
  // libxslt reports through its generic error function; pointing it at EngineErrors lets each
  // failure quote libxslt's reason.
  xsltSetGenericErrorFunc(&EngineErrors, &XsltErrorSink);
  TErrorCapture Errors;
  // Declared after EngineErrors and the capture, so it is destroyed first: the result, stylesheet
  // and preferences are freed and the error function reset on every exit, throws included, while
  // EngineErrors still exists.
  struct TCleanup {
    xsltStylesheetPtr Style = nullptr;
    xmlDocPtr Result = nullptr;
    xsltSecurityPrefsPtr Prefs = nullptr;
    ~TCleanup() {
      if (Result) xmlFreeDoc(Result);
      if (Style) xsltFreeStylesheet(Style);
      if (Prefs) xsltFreeSecurityPrefs(Prefs);
      xsltSetGenericErrorFunc(nullptr, nullptr);
    }
  } C;
  C.Style = xsltParseStylesheetDoc(XslDoc);
  if (!C.Style) {
    xmlFreeDoc(XslDoc);
    throw EVEXAXmlEngineError("XSL transformation failed: " + TrimMessage(EngineErrors.c_str()));
  }
  // The stylesheet may read nothing from the network and write nothing anywhere.
  C.Prefs = xsltNewSecurityPrefs();
  xsltSetSecurityPrefs(C.Prefs, XSLT_SECPREF_READ_NETWORK, xsltSecurityForbid);
  xsltSetSecurityPrefs(C.Prefs, XSLT_SECPREF_WRITE_NETWORK, xsltSecurityForbid);
  xsltSetSecurityPrefs(C.Prefs, XSLT_SECPREF_WRITE_FILE, xsltSecurityForbid);
  xsltSetSecurityPrefs(C.Prefs, XSLT_SECPREF_CREATE_DIRECTORY, xsltSecurityForbid);
  // A transform context of its own is needed to attach the security preferences; it is freed as
  // soon as the transform returns.
  xsltTransformContextPtr Ctxt = xsltNewTransformContext(C.Style, XmlDoc.get());
  xsltSetCtxtSecurityPrefs(C.Prefs, Ctxt);
  C.Result = xsltApplyStylesheetUser(C.Style, XmlDoc.get(), nullptr, nullptr, nullptr, Ctxt);
  xsltFreeTransformContext(Ctxt);
  if (!C.Result) throw EVEXAXmlEngineError("XSL transformation failed: " + TrimMessage(EngineErrors.c_str()));
  xmlChar* Out = nullptr;
  int Len = 0;
  // Serialises as the stylesheet's output settings ask; an empty result can leave Out null, which
  // gives "".
  if (xsltSaveResultToString(&Out, &Len, C.Result, C.Style) < 0)
    throw EVEXAXmlEngineError("XSL transformation failed: could not serialise the result");
  std::string Result = Out ? std::string(reinterpret_cast<const char*>(Out), static_cast<size_t>(Len)) : "";
  xmlFree(Out);
  return Result;
}

void VEXAXmlLib::ValidateXmlWithXsd(const std::string& Xml, const std::string& Xsd,
                                    const std::string& Namespace) {
  xmlSchemaPtr Schema = nullptr;
  {
    // Compiled under its own capture, which ends before the document's capture starts, so a schema
    // error is never reported as a document error.
    TErrorCapture Errors;
    xmlSchemaParserCtxtPtr P =
        xmlSchemaNewMemParserCtxt(Xsd.data(), static_cast<int>(std::min<size_t>(Xsd.size(), INT32_MAX)));
    if (P) {
      Schema = xmlSchemaParse(P);
      xmlSchemaFreeParserCtxt(P);
    }
    if (!Schema)
      throw EVEXAXmlEngineError("Schema could not be added for namespace \"" + Namespace +
                                "\": " + (Errors.Has ? Errors.Message : std::string("invalid schema")));
  }
  TErrorCapture Errors;
  xmlTextReaderPtr Reader =
      xmlReaderForMemory(Xml.data(), static_cast<int>(std::min<size_t>(Xml.size(), INT32_MAX)), nullptr,
                         "UTF-8", XML_PARSE_NONET);
  if (Reader) {
    if (xmlTextReaderSetSchema(Reader, Schema) == 0)
      while (xmlTextReaderRead(Reader) == 1 && !Errors.Has) {
      }
    // Validity errors carry no column; the reader's position at the failing node gives it.
    if (Errors.Has && Errors.Column == 0) Errors.Column = xmlTextReaderGetParserColumnNumber(Reader);
    xmlFreeTextReader(Reader);
  }
  xmlSchemaFree(Schema);
  if (!Reader) throw EVEXAXmlDOMParseError("Document is empty", 0, 0, "");
  if (Errors.Has)
    throw EVEXAXmlDOMParseError(Errors.Message, Errors.Line, Errors.Column, LineOfText(Xml, Errors.Line));
}

IXMLNodeList VEXAXmlLib::ChildNodes(IXMLNode Node) {
  IXMLNodeList L;
  // Every child, text and comments included, so callers may unlink nodes while walking the list.
  for (xmlNodePtr C = Node->children; C; C = C->next) L.push_back(C);
  return L;
}

IXMLNode VEXAXmlLib::FindChildElement(IXMLNode Parent, const std::string& Name) {
  // Direct children only; the name is compared exactly, with no regard to namespaces, and the
  // first match wins.
  for (xmlNodePtr C = Parent->children; C; C = C->next)
    if (C->type == XML_ELEMENT_NODE && Name == reinterpret_cast<const char*>(C->name)) return C;
  return nullptr;
}

std::string VEXAXmlLib::NodeText(IXMLNode Node) {
  xmlChar* C = xmlNodeGetContent(Node);
  std::string S = C ? reinterpret_cast<const char*>(C) : "";
  xmlFree(C);
  return S;
}

bool VEXAXmlLib::IsXmlText(std::string_view Text) {
  const auto* P = reinterpret_cast<const unsigned char*>(Text.data());
  const auto* End = P + Text.size();
  while (P < End) {
    const unsigned char C = *P;
    if (C < 0x80) {
      // Below 0x20 only tab, LF and CR may appear in XML text; an empty text passes.
      if (C < 0x20 && C != '\t' && C != '\n' && C != '\r') return false;
      ++P;
      continue;
    }
    // Length and smallest code point of the sequence (overlong forms are not UTF-8).
    int Len = 0;
    char32_t Cp = 0, Min = 0;
    if ((C & 0xE0) == 0xC0) Len = 2, Cp = C & 0x1F, Min = 0x80;
    else if ((C & 0xF0) == 0xE0) Len = 3, Cp = C & 0x0F, Min = 0x800;
    else if ((C & 0xF8) == 0xF0) Len = 4, Cp = C & 0x07, Min = 0x10000;
    else return false;
    if (End - P < Len) return false;
    for (int I = 1; I < Len; ++I) {
      if ((P[I] & 0xC0) != 0x80) return false;
      Cp = (Cp << 6) | (P[I] & 0x3F);
    }
    // Example: E2 82 AC builds 0x20AC and passes; C0 80 builds 0, below Min 0x80, and fails as
    // overlong; surrogates and U+FFFE and U+FFFF are not XML characters either.
    if (Cp < Min || Cp > 0x10FFFF || (Cp >= 0xD800 && Cp <= 0xDFFF) || Cp == 0xFFFE || Cp == 0xFFFF)
      return false;
    P += Len;
  }
  return true;
}

bool VEXAXmlLib::IsXmlName(const std::string& Name) {
  // xmlValidateNCName returns 0 for a valid name; being an NCName, a name with a colon is refused.
  return !Name.empty() && IsXmlText(Name) && xmlValidateNCName(BAD_CAST Name.c_str(), 0) == 0;
}

}  // namespace VEXA::Xml::Lib
