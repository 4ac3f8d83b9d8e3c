#pragma once
// Stateless XML helpers on libxml2 and libxslt: loading documents, pretty-printing and linearising
// XML text, removing empty elements, cloning nodes between documents, CDATA content, XSL
// transformation and XSD validation.
//
// Documents are shared (IXMLDocument frees the tree when the last reference goes); nodes are plain
// pointers into their document and live as long as it does. Text is parsed with network access,
// DTD loading and entity substitution off, and with whitespace-only text between elements dropped.
// A string given to the parser is UTF-8 whatever its declaration says; a file honours its declaration.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <libxml/tree.h>

#include "VEXAShared/RTL/SysUtils.h"

namespace VEXA::Xml::Lib {

using IXMLDocument = std::shared_ptr<xmlDoc>;
using IXMLNode = xmlNodePtr;
using IXMLNodeList = std::vector<xmlNodePtr>;

// A parse or validation error with the parser's position:
// "Validation error: <reason>\r\nLine / Char: <line> / <char>\r\nSourceText: <text of the line>".
class EVEXAXmlDOMParseError : public SysUtils::Exception {
 public:
  EVEXAXmlDOMParseError(std::string AReason, int ALine, int ALinePos, std::string ASrcText);
  const char* ClassName() const noexcept override { return "EVEXAXmlDOMParseError"; }
  const std::string& Reason() const { return FReason; }
  int Line() const { return FLine; }
  int LinePos() const { return FLinePos; }
  const std::string& SrcText() const { return FSrcText; }

 private:
  std::string FReason;
  int FLine;
  int FLinePos;
  std::string FSrcText;
};

// Errors of the document layer ("Invalid node type").
class EXMLDocError : public SysUtils::Exception {
 public:
  using Exception::Exception;
  const char* ClassName() const noexcept override { return "EXMLDocError"; }
};

// A failure inside the XSL or XSD engine (stylesheet or schema not usable, transformation failed).
class EVEXAXmlEngineError : public SysUtils::Exception {
 public:
  using Exception::Exception;
  const char* ClassName() const noexcept override { return "EVEXAXmlEngineError"; }
};

class VEXAXmlLib {
 public:
  // Parse failures raise EVEXAXmlDOMParseError; a missing file raises SysUtils::EFOpenError.
  static IXMLDocument XmlFromFile(const std::string& FileName);
  static IXMLDocument XmlFromString(const std::string& Text);
  // A new, empty document.
  static IXMLDocument NewDocument();

  // The text re-serialised with indentation (two spaces per level, LF line breaks), no trailing
  // line break.
  static std::string PrettyFormat(const std::string& Text);
  static std::string FormatXmlData(const std::string& Text) { return PrettyFormat(Text); }
  // The text re-serialised without indentation and with every CR and LF removed.
  static std::string Linearize(const std::string& Text);
  static std::string LinearizeXmlData(const std::string& Text) { return Linearize(Text); }

  // The document's automatic indentation option, used by XmlText (for a node: its owner document).
  static void SetXmlToFormat(const IXMLDocument& Doc);
  static void SetXmlToFormat(IXMLNode Node);
  static void SetXmlToLinearize(const IXMLDocument& Doc);
  static void SetXmlToLinearize(IXMLNode Node);
  // The document's text: its XML declaration when it has one, then its nodes, indented when the
  // document is set to format; no trailing line break.
  static std::string XmlText(const IXMLDocument& Doc);
  static void SaveToFile(const IXMLDocument& Doc, const std::string& FileName);

  // Removes empty elements (no attributes and no content) below the document element, below a
  // node, or among a list of nodes, children first; elements named in NamesToKeep stay untouched.
  static void RemoveEmptyNodes(const IXMLDocument& Doc, const std::vector<std::string>& NamesToKeep = {});
  static void RemoveEmptyNodes(IXMLNode Node, const std::vector<std::string>& NamesToKeep = {});
  static void RemoveEmptyNodes(const IXMLNodeList& Nodes, const std::vector<std::string>& NamesToKeep = {});

  // The trimmed text of the first node, "" when there is none.
  static std::string GetSingleNodeListText(const IXMLNodeList& Collection);
  // A copy of the node created in Doc, not yet attached. Elements keep their attributes and, when
  // Deep, their children. Entities, documents, document types and notations raise EXMLDocError
  // "Invalid node type".
  static IXMLNode CloneNodeToDoc(IXMLNode Node, const IXMLDocument& Doc, bool Deep);
  // The node's content becomes a CDATA section holding Text (see the unit's rules for nodes that
  // already have content). Node must be given.
  static void SetNodeTextAsCDATA(IXMLNode Node, const std::string& Text);

  // True when the XML engine can create documents.
  static bool IsMSXml4Installed();
  // The output of the XSL transformation; a parse error of either text raises
  // "Xml parser error: <reason>".
  static std::string TransformWithXsl(const std::string& Xml, const std::string& Xsl);
  // Returns when Xml is valid against the schema; raises EVEXAXmlDOMParseError otherwise.
  static void ValidateXmlWithXsd(const std::string& Xml, const std::string& Xsd,
                                 const std::string& Namespace);

  // Child nodes of a node in document order (helper for callers and RemoveEmptyNodes).
  static IXMLNodeList ChildNodes(IXMLNode Node);
  // The first child element with that name, nullptr when none.
  static IXMLNode FindChildElement(IXMLNode Parent, const std::string& Name);
  // Concatenated text of the node and its descendants.
  static std::string NodeText(IXMLNode Node);

  // True when Text is valid UTF-8 made only of characters XML 1.0 documents may hold (tab, line
  // feed, carriage return, U+0020-U+D7FF, U+E000-U+FFFD, U+10000-U+10FFFF): no NUL, no other
  // control character, even as a character reference.
  static bool IsXmlText(std::string_view Text);
  // True when Name can be an element name without a namespace prefix ("Item1", "_a.b-c"; not
  // "My Item", "1Sec", "a:b" or "").
  static bool IsXmlName(const std::string& Name);
};

}  // namespace VEXA::Xml::Lib
