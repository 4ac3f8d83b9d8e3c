/*
 * Tests of the XML helpers: pretty-printing and linearising, parse errors and entity handling,
 * pruning empty elements, CDATA text, cloning nodes between documents, text from node lists, XSL
 * transforms and XSD validation. Documents come from XmlFromString or NewDocument as owning
 * handles whose raw pointer is taken with get() for direct libxml2 calls, and XmlText turns them
 * back into text for comparison.
 */
#include "VEXAShared/VEXA.Xml.Lib.h"

#include <gtest/gtest.h>

using namespace VEXA::Xml::Lib;

namespace {
// Returns the message of any SysUtils::Exception the call raises, or "(no exception)" if it
// returns normally.
template <class F>
std::string MessageOf(F&& Fn) {
  try {
    Fn();
  } catch (const SysUtils::Exception& E) {
    return E.Message();
  }
  return "(no exception)";
}
}  // namespace

TEST(VEXAXmlLib, PrettyAndLinearRoundTrip) {
  const std::string Linear =
      "<?xml version=\"1.0\"?><a x=\"1\"><b>t &amp; u</b><c/><!--n--><d><![CDATA[<x>]]></d></a>";
  // Each element goes on its own line, indented two spaces per level; text and CDATA stay inline
  // with their element.
  const std::string Pretty = VEXAXmlLib::PrettyFormat(Linear);
  EXPECT_EQ(Pretty,
            "<?xml version=\"1.0\"?>\n<a x=\"1\">\n  <b>t &amp; u</b>\n  <c/>\n  <!--n-->\n  "
            "<d><![CDATA[<x>]]></d>\n</a>");
  // Linearize undoes PrettyFormat exactly, declaration included.
  EXPECT_EQ(VEXAXmlLib::Linearize(Pretty), Linear);
  // The data-level pair FormatXmlData and LinearizeXmlData round-trip the same way.
  EXPECT_EQ(VEXAXmlLib::LinearizeXmlData(VEXAXmlLib::FormatXmlData(Linear)), Linear);
}

TEST(VEXAXmlLib, DeclarationOnlyWhenTheSourceHadOneAndItsValuesAreKept) {
  // No declaration is added when the source had none, and the CRLF indentation between elements is
  // dropped.
  EXPECT_EQ(VEXAXmlLib::Linearize("<a>\r\n  <b>x</b>\r\n</a>"), "<a><b>x</b></a>");
  // The encoding and standalone values of the declaration are written back unchanged.
  EXPECT_EQ(VEXAXmlLib::Linearize("<?xml version=\"1.0\" encoding=\"ISO-8859-1\" standalone=\"yes\"?><a/>"),
            "<?xml version=\"1.0\" encoding=\"ISO-8859-1\" standalone=\"yes\"?><a/>");
  // A top-level comment beside the root keeps one declaration.
  EXPECT_EQ(VEXAXmlLib::Linearize("<?xml version=\"1.0\"?><!--c--><a/>"),
            "<?xml version=\"1.0\"?><!--c--><a/>");
}

TEST(VEXAXmlLib, LinearizeRemovesLineBreaksInsideText) {
  // The line break is removed outright, not replaced by a space.
  EXPECT_EQ(VEXAXmlLib::Linearize("<a>line1\nline2</a>"), "<a>line1line2</a>");
}

TEST(VEXAXmlLib, ParseErrorsAndUntrustedInput) {
  // Mismatched tags and an empty string both raise the parse error.
  EXPECT_THROW(VEXAXmlLib::XmlFromString("<a><b></a>"), EVEXAXmlDOMParseError);
  EXPECT_THROW(VEXAXmlLib::XmlFromString(""), EVEXAXmlDOMParseError);
  // External entities are neither loaded nor substituted.
  auto Doc = VEXAXmlLib::XmlFromString("<!DOCTYPE a [<!ENTITY x SYSTEM \"file:///etc/passwd\">]><a>&x;</a>");
  // "root:" is text the referenced file would bring into the element if the entity were loaded.
  EXPECT_EQ(VEXAXmlLib::NodeText(xmlDocGetRootElement(Doc.get())).find("root:"), std::string::npos);
  // A document type cannot be cloned, so re-serialising such a document fails as it did before.
  EXPECT_EQ(MessageOf([] { VEXAXmlLib::PrettyFormat("<!DOCTYPE a><a/>"); }), "Invalid node type");
}

TEST(VEXAXmlLib, RemoveEmptyNodes) {
  // Elements without attributes, text or children are removed, working inward first: outer goes
  // once inner has gone. An empty CDATA counts as empty, mixed keeps its text but loses e, and
  // names in the keep list survive.
  auto Doc = VEXAXmlLib::XmlFromString(
      "<r><outer><inner/></outer><attr k=\"v\"/><text>t</text><blank></blank><keep/><cd><![CDATA[]]></cd>"
      "<mixed><e/>x</mixed></r>");
  VEXAXmlLib::RemoveEmptyNodes(Doc, {"keep"});
  EXPECT_EQ(VEXAXmlLib::XmlText(Doc), "<r><attr k=\"v\"/><text>t</text><keep/><mixed>x</mixed></r>");
  // The document element itself stays.
  auto Empty = VEXAXmlLib::XmlFromString("<r><a/></r>");
  VEXAXmlLib::RemoveEmptyNodes(Empty);
  // The root is kept even after all of its children have been removed.
  EXPECT_EQ(VEXAXmlLib::XmlText(Empty), "<r/>");
}

TEST(VEXAXmlLib, SetNodeTextAsCDATA) {
  auto Doc = VEXAXmlLib::XmlFromString("<r><plain>old</plain><none/><elem><x/></elem></r>");
  xmlNodePtr Root = xmlDocGetRootElement(Doc.get());
  xmlNodePtr Plain = VEXAXmlLib::FindChildElement(Root, "plain");
  VEXAXmlLib::SetNodeTextAsCDATA(Plain, "a<b");
  // A second call replaces the first CDATA rather than adding another.
  VEXAXmlLib::SetNodeTextAsCDATA(Plain, "second");
  VEXAXmlLib::SetNodeTextAsCDATA(VEXAXmlLib::FindChildElement(Root, "none"), "n");
  // An element that has element children is left unchanged.
  VEXAXmlLib::SetNodeTextAsCDATA(VEXAXmlLib::FindChildElement(Root, "elem"), "ignored");
  EXPECT_EQ(VEXAXmlLib::XmlText(Doc),
            "<r><plain><![CDATA[second]]></plain><none><![CDATA[n]]></none><elem><x/></elem></r>");
  // A null node fails the helper's assertion.
  EXPECT_EQ(MessageOf([] { VEXAXmlLib::SetNodeTextAsCDATA(nullptr, "x"); }),
            "Assertion failure (VEXA.Xml.Lib)");
}

TEST(VEXAXmlLib, CloneNodeToDocShallowAndDeep) {
  auto Src = VEXAXmlLib::XmlFromString("<a k=\"v\"><b>t</b></a>");
  auto Dst = VEXAXmlLib::NewDocument();
  // A shallow clone copies the element and its attributes but no children; a deep clone copies the
  // whole subtree.
  xmlNodePtr Shallow = VEXAXmlLib::CloneNodeToDoc(xmlDocGetRootElement(Src.get()), Dst, false);
  xmlNodePtr Deep = VEXAXmlLib::CloneNodeToDoc(xmlDocGetRootElement(Src.get()), Dst, true);
  xmlDocSetRootElement(Dst.get(), Shallow);
  xmlAddChild(Shallow, Deep);
  EXPECT_EQ(VEXAXmlLib::XmlText(Dst), "<a k=\"v\"><a k=\"v\"><b>t</b></a></a>");
  // The clone belongs to the target document, not to the source.
  EXPECT_EQ(Deep->doc, Dst.get());
  EXPECT_EQ(
      MessageOf([&] { VEXAXmlLib::CloneNodeToDoc(reinterpret_cast<xmlNodePtr>(Src.get()), Dst, true); }),
      "Invalid node type");
}

TEST(VEXAXmlLib, GetSingleNodeListText) {
  auto Doc = VEXAXmlLib::XmlFromString("<r><a>  first  </a><b>second</b></r>");
  auto Kids = VEXAXmlLib::ChildNodes(xmlDocGetRootElement(Doc.get()));
  // The text of the first node in the list is returned trimmed; an empty list gives an empty
  // string.
  EXPECT_EQ(VEXAXmlLib::GetSingleNodeListText(Kids), "first");
  EXPECT_EQ(VEXAXmlLib::GetSingleNodeListText({}), "");
  EXPECT_TRUE(VEXAXmlLib::IsMSXml4Installed());
}

TEST(VEXAXmlLib, TransformWithXsl) {
  const std::string Xsl =
      "<xsl:stylesheet version=\"1.0\" xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\">"
      "<xsl:output method=\"text\"/><xsl:template match=\"/\">Hello <xsl:value-of "
      "select=\"/p/@n\"/></xsl:template>"
      "</xsl:stylesheet>";
  // With the text output method the transform's result is plain text.
  EXPECT_EQ(VEXAXmlLib::TransformWithXsl("<p n=\"Ann\"/>", Xsl), "Hello Ann");
  std::string M = MessageOf([&] { VEXAXmlLib::TransformWithXsl("<p>", Xsl); });
  // rfind from position 0 tests for the prefix, so only the start of the message is fixed. A
  // malformed input document or a malformed stylesheet both give it.
  EXPECT_EQ(M.rfind("Xml parser error: ", 0), 0u) << M;
  M = MessageOf([&] { VEXAXmlLib::TransformWithXsl("<p/>", "<xsl:stylesheet"); });
  EXPECT_EQ(M.rfind("Xml parser error: ", 0), 0u) << M;
}

TEST(VEXAXmlLib, ValidateXmlWithXsdReportsLineCharAndSource) {
  const std::string Xsd =
      "<xs:schema xmlns:xs=\"http://www.w3.org/2001/XMLSchema\">"
      "<xs:element name=\"p\"><xs:complexType><xs:sequence>"
      "<xs:element name=\"age\" "
      "type=\"xs:integer\"/></xs:sequence></xs:complexType></xs:element></xs:schema>";
  EXPECT_NO_THROW(VEXAXmlLib::ValidateXmlWithXsd("<p><age>4</age></p>", Xsd, ""));
  try {
    VEXAXmlLib::ValidateXmlWithXsd("<p>\n  <age>four</age>\n</p>", Xsd, "");
    FAIL();
  } catch (const EVEXAXmlDOMParseError& E) {
    EXPECT_EQ(E.Line(), 2);
    EXPECT_GT(E.LinePos(), 0);
    EXPECT_EQ(E.SrcText(), "  <age>four</age>");
    // The message joins the reason, the line and position, and the source line with CRLF between
    // the parts.
    EXPECT_EQ(E.Message(), "Validation error: " + E.Reason() + "\r\nLine / Char: 2 / " +
                               std::to_string(E.LinePos()) + "\r\nSourceText:   <age>four</age>");
  }
}
