/*
 * Tests the XML writer through its string, file and memory-stream outputs. Formatted writers start
 * each opened tag on a new "\r\n" line, indented two spaces per nesting level, and keep a value or
 * an immediate close on the same line as its open tag; unformatted writers emit the tags only. The
 * tests also cover attribute quoting, text escaping, CDATA splitting, comment placement, an indent
 * that never drops below zero, and UTF-8 bytes on disk.
 */
#include "VEXAShared/VEXA.FastXML.Writer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include <unistd.h>

using namespace VEXA::FastXML::Writer;

TEST(VEXAFastXMLWriter, FormattedNestingPutsElementsAndDirectCloseOnOneLine) {
  TVEXAFastXMLWriterString W(true);
  W.WriteTagOpen("A");
  W.WriteTagOpen("B");
  W.WriteFullElement("C", "v", true);
  W.WriteTagClose("B");
  W.WriteTagClose("A");
  // Trace: A and B each open on a fresh line at indent 0 and 2, C opens at indent 4 and closes on
  // its own line, and the closes of B and A step back out; the final close ends with a break
  // because its second argument is omitted.
  EXPECT_EQ(W.Output(), "\r\n<A>\r\n  <B>\r\n    <C>v</C>\r\n  </B>\r\n</A>\r\n");
}

TEST(VEXAFastXMLWriter, UnformattedIsTagsOnly) {
  TVEXAFastXMLWriterString W(false);
  W.WriteTagOpen("A");
  // An embedded quote in an attribute value is doubled, so a"b is written as a""b rather than as
  // an entity.
  W.WriteTagOpen("B", {{"x", "1"}, {"y", "a\"b"}});
  W.WriteTagClose("B");
  W.WriteFullElement("C", std::string(), true);
  W.WriteTagClose("A");
  EXPECT_EQ(W.Output(), "<A><B x=\"1\" y=\"a\"\"b\"></B><C></C></A>");
}

TEST(VEXAFastXMLWriter, CloseTagDirectlyAfterItsOpenTagStaysOnTheLine) {
  TVEXAFastXMLWriterString W(true);
  W.WriteTagOpen("A");
  W.WriteTagOpen("Empty");
  W.WriteTagClose("Empty");
  // Passing true as the second argument here suppresses the trailing "\r\n" that the close of A
  // produced in the first test.
  W.WriteTagClose("A", true);
  EXPECT_EQ(W.Output(), "\r\n<A>\r\n  <Empty></Empty>\r\n</A>");
}

TEST(VEXAFastXMLWriter, CommentFirstHasNoLeadingBreakAndKeepsLastAction) {
  TVEXAFastXMLWriterString W(true);
  W.WriteComment("note & <raw>");
  // A comment does not change LastAction, so the following open tag still adds its own leading
  // break; this gives the empty line between the comment and A.
  EXPECT_EQ(W.LastAction(), xwaUnknown);
  W.WriteTagOpen("A");
  EXPECT_EQ(W.Output(), "<!-- note & <raw> -->\r\n\r\n<A>");
}

TEST(VEXAFastXMLWriter, TypedFullElementsAndEscaping) {
  TVEXAFastXMLWriterString W(false);
  W.WriteFullElement("T", true);
  W.WriteFullElement("F", false);
  W.WriteFullElement("I", -42);
  W.WriteFullElement("J", {{"k", "v"}}, 7);
  // With true, &, < and > become entities while both quote characters pass through; R below passes
  // false and is written raw.
  W.WriteFullElement("E", "a&b<c>\"'", true);
  W.WriteFullElement("R", "<keep/>", false);
  EXPECT_EQ(W.Output(),
            "<T>True</T><F>False</F><I>-42</I><J k=\"v\">7</J><E>a&amp;b&lt;c&gt;\"'</E><R><keep/></R>");
  // EscapeString does not recognise existing entities, so an already escaped ampersand is escaped
  // a second time.
  EXPECT_EQ(TVEXAFastXMLWriter::EscapeString("&amp;"), "&amp;amp;");
}

TEST(VEXAFastXMLWriter, CloseTagWithAttributesFails) {
  TVEXAFastXMLWriterString W(false);
  try {
    W.CreateTag("A", false, {{"x", "1"}}, false);
    FAIL();
  } catch (const SysUtils::Exception& E) {
    EXPECT_EQ(E.Message(), "Attributes are not supported on close tag!");
  }
}

TEST(VEXAFastXMLWriter, CDATASplitsTerminatorAndIndentsWhenFormatted) {
  TVEXAFastXMLWriterString Plain(false);
  // "]]>" in the data closes the first section after "]]" and reopens a new one before ">", so no
  // section contains its own terminator.
  EXPECT_EQ(Plain.CreateCDATA("a]]>b"), "<![CDATA[a]]]]><![CDATA[>b]]>");
  TVEXAFastXMLWriterString W(true);
  W.WriteTagOpen("A");
  EXPECT_EQ(W.CreateCDATA("x"), "\r\n  <![CDATA[x]]>\r\n");
  EXPECT_EQ(W.IndentLevel(), 0);
}

TEST(VEXAFastXMLWriter, ClosingMoreThanOpenedKeepsIndentAtZero) {
  TVEXAFastXMLWriterString W(true);
  W.WriteTagOpen("A");
  W.WriteTagClose("A");
  // Closing B and C, which were never opened, must not drive the indent negative.
  W.WriteTagClose("B");
  W.WriteTagClose("C");
  EXPECT_EQ(W.IndentLevel(), 0);
  W.DecreaseIndent();
  EXPECT_EQ(W.IndentLevel(), 0);
}

TEST(VEXAFastXMLWriter, FileAndMemoryOutputsHoldUtf8Bytes) {
  const auto Dir = std::filesystem::temp_directory_path();
  const std::string FileName = (Dir / ("vexa_fx_" + std::to_string(::getpid()) + ".xml")).string();
  const std::string Saved = (Dir / ("vexa_fx_m_" + std::to_string(::getpid()) + ".xml")).string();
  {
    // The file is filled first, so the exact comparison below shows that the file writer replaces
    // earlier content rather than appending.
    std::ofstream(FileName) << "previous content that must go";
    TVEXAFastXMLWriterFile F(false, FileName);
    F.WriteFullElement("N", "Müller", true);
  }
  TVEXAFastXMLWriterMemoryStream M(false);
  M.WriteFullElement("N", "Müller", true);
  M.SaveToFile(Saved);
  for (const auto& Name : {FileName, Saved}) {
    std::ifstream In(Name, std::ios::binary);
    std::stringstream S;
    S << In.rdbuf();
    // The non-ASCII letter must reach both the written file and the saved memory stream as its two
    // UTF-8 bytes.
    EXPECT_EQ(S.str(), "<N>M\xC3\xBCller</N>");
    std::filesystem::remove(Name);
  }
}
