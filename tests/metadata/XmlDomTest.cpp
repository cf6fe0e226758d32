// The DOM adapter over pugixml: node names and kinds, children and the last
// child (comments included), attributes in order, text content, documents
// that are not well-formed, entities left unexpanded and deep nesting.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "metadata/XmlDom.h"

namespace brix {
namespace {

std::vector<std::string> ChildNames(const TXmlNode& node) {
  std::vector<std::string> names;
  for (TXmlNode c = node.FirstChild(); c; c = c.NextSibling()) names.push_back(c.Name());
  return names;
}

TEST(XmlDomTest, NodeNamesChildrenAndLastChild) {
  TXmlDocument doc;
  doc.Load(
      "<?xml version='1.0'?><!-- top --><?app data?>"
      "<p:root a='1'>text<![CDATA[<raw>]]><p:e/>\n  \n<!-- last --></p:root>");
  const TXmlNode root = doc.Root();
  EXPECT_EQ(root.Name(), "#document");
  // The XML declaration is no node; comments and processing instructions are.
  EXPECT_EQ(ChildNames(root), (std::vector<std::string>{"#comment", "app", "p:root"}));

  const TXmlNode element = root.LastChild();
  EXPECT_EQ(element.Kind(), TXmlNode::TKind::Element);
  // The white-space-only text between the empty element and the comment is
  // not kept.
  EXPECT_EQ(ChildNames(element), (std::vector<std::string>{"#text", "#cdata-section", "p:e", "#comment"}));
  EXPECT_TRUE(element.HasChildNodes());
  EXPECT_EQ(element.LastChild().Kind(), TXmlNode::TKind::Comment);
  EXPECT_EQ(element.LastChild().Value(), " last ");
  EXPECT_EQ(element.LastChild().Parent().Name(), "p:root");

  const TXmlNode empty = element.FirstChild().NextSibling().NextSibling();
  EXPECT_EQ(empty.Name(), "p:e");
  EXPECT_FALSE(empty.HasChildNodes());
  EXPECT_FALSE(empty.FirstChild());
  EXPECT_FALSE(empty.LastChild());
  EXPECT_EQ(empty.TextContent(), "");

  EXPECT_EQ(root.FirstChild().NextSibling().Value(), "data");
  // A null handle answers emptily.
  EXPECT_EQ(TXmlNode().Name(), "");
  EXPECT_EQ(TXmlNode().TextContent(), "");
  EXPECT_FALSE(TXmlNode().HasChildNodes());
}

TEST(XmlDomTest, AttributesInDocumentOrder) {
  TXmlDocument doc;
  doc.Load("<e z='26' xmlns:p='urn:p' a='&lt;1&gt;' p:m=\"x\"/>");
  const TXmlNode e = doc.Root().FirstChild();
  ASSERT_EQ(e.AttributeCount(), 4u);
  std::vector<std::string> names;
  for (std::size_t i = 0; i < e.AttributeCount(); ++i) names.push_back(e.Attribute(i).Name());
  EXPECT_EQ(names, (std::vector<std::string>{"z", "xmlns:p", "a", "p:m"}));
  std::vector<std::string> values;
  for (TXmlAttribute a = e.FirstAttribute(); a; a = e.NextAttribute(a)) values.push_back(a.Value());
  EXPECT_EQ(values, (std::vector<std::string>{"26", "urn:p", "<1>", "x"}));
  EXPECT_FALSE(e.Attribute(4));
  EXPECT_EQ(e.Attribute("p:m").Value(), "x");
  EXPECT_FALSE(e.Attribute("m"));
}

TEST(XmlDomTest, TextContentRunsAllTextAndCDataTogether) {
  TXmlDocument doc;
  doc.Load("<a>one<b>two<!--no--><c><![CDATA[three]]></c></b><?pi no?><d/>four</a>");
  const TXmlNode a = doc.Root().FirstChild();
  EXPECT_EQ(a.TextContent(), "onetwothreefour");
  EXPECT_EQ(doc.Root().TextContent(), "onetwothreefour");
  EXPECT_EQ(a.FirstChild().NextSibling().TextContent(), "twothree");
  // A comment node's own content.
  EXPECT_EQ(a.FirstChild().NextSibling().FirstChild().NextSibling().TextContent(), "no");
}

TEST(XmlDomTest, NotWellFormedThrows) {
  const char* texts[] = {
      "<a><b></a>",     // mismatched
      "<a><b></b>",     // unclosed
      "<a>",            // unclosed
      "<a></a><",       // cut tag
      "<a x='1></a>",   // cut attribute
      "<a><![CDATA[x",  // cut CDATA
  };
  for (const char* text : texts) {
    SCOPED_TRACE(text);
    TXmlDocument doc;
    EXPECT_THROW(doc.Load(text), EXmlParseError);
    EXPECT_FALSE(doc.Root().HasChildNodes());
  }
  // What the parser lets pass: undeclared prefixes, unknown entities and
  // duplicate attributes.
  TXmlDocument doc;
  EXPECT_NO_THROW(doc.Load("<u:a b='1' b='2'>&unknown;</u:a>"));
  EXPECT_EQ(doc.Root().FirstChild().TextContent(), "&unknown;");
}

TEST(XmlDomTest, EntitiesOfADocumentTypeAreNeverExpanded) {
  TXmlDocument doc;
  doc.Load(
      "<!DOCTYPE a [<!ENTITY x 'boom'><!ENTITY y '&x;&x;&x;&x;&x;&x;&x;&x;'>]>"
      "<a>&y;&x;</a>");
  const TXmlNode a = doc.Root().LastChild();
  EXPECT_EQ(a.Name(), "a");
  EXPECT_EQ(a.TextContent(), "&y;&x;");
}

TEST(XmlDomTest, DeepNestingIsWalkedWithoutRecursion) {
  constexpr int kDepth = 100000;
  std::string text;
  for (int i = 0; i < kDepth; ++i) text += "<n>";
  text += "core";
  for (int i = 1; i < kDepth; ++i) text += "</n>tail";
  text += "</n>";
  TXmlDocument doc;
  doc.Load(text);
  const TXmlNode top = doc.Root().FirstChild();
  std::string expected = "core";
  for (int i = 1; i < kDepth; ++i) expected += "tail";
  EXPECT_EQ(top.TextContent(), expected);
  EXPECT_EQ(doc.Root().TextContent(), expected);
  EXPECT_EQ(top.LastChild().Value(), "tail");
}

}  // namespace
}  // namespace brix
