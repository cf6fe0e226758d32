// A small read-only DOM over pugixml for the XML-based readers (XMP packets,
// SVG, office documents): node names as a DOM reports them, children and the
// last child, attributes in document order and the text content of a node.
// Parsing keeps comments and processing instructions, drops text nodes made
// only of white space and never reads a document type declaration, so no
// entity is ever expanded.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "common/Exceptions.h"

namespace pugi {
struct xml_node_struct;
struct xml_attribute_struct;
class xml_document;
}  // namespace pugi

namespace brix {

// Text that is not well-formed XML; the message is the parser's description
// with the byte offset of the fault.
BRIX_DECLARE_EXCEPTION(EXmlParseError, Exception);

class TXmlAttribute {
 public:
  TXmlAttribute() = default;
  explicit operator bool() const { return attr_ != nullptr; }
  std::string Name() const;
  std::string Value() const;

 private:
  friend class TXmlNode;
  explicit TXmlAttribute(pugi::xml_attribute_struct* attr) : attr_(attr) {}
  pugi::xml_attribute_struct* attr_ = nullptr;
};

// A handle to a node of a TXmlDocument; valid while the document lives. A
// default handle is null: every accessor then gives an empty answer.
class TXmlNode {
 public:
  enum class TKind { Null, Document, Element, Text, CData, Comment, ProcessingInstruction, Other };

  TXmlNode() = default;
  explicit operator bool() const { return node_ != nullptr; }
  bool operator==(const TXmlNode& other) const { return node_ == other.node_; }
  TKind Kind() const;
  // The element's qualified name, "#text", "#cdata-section", "#comment", a
  // processing instruction's target, "#document" for the document.
  std::string Name() const;
  // Text of a text, CDATA, comment or processing-instruction node itself.
  std::string Value() const;

  bool HasChildNodes() const;
  TXmlNode FirstChild() const;
  TXmlNode LastChild() const;
  TXmlNode NextSibling() const;
  TXmlNode Parent() const;

  std::size_t AttributeCount() const;
  // Attributes in document order; a null attribute past the end.
  TXmlAttribute Attribute(std::size_t index) const;
  TXmlAttribute FirstAttribute() const;
  TXmlAttribute NextAttribute(const TXmlAttribute& attribute) const;
  // The first attribute of this exact name, or a null attribute.
  TXmlAttribute Attribute(std::string_view name) const;

  // All text and CDATA below the node run together in document order (a
  // text, CDATA, comment or processing-instruction node gives its own text).
  // Walked without recursion, whatever the nesting depth.
  std::string TextContent() const;

 private:
  friend class TXmlDocument;
  explicit TXmlNode(pugi::xml_node_struct* node) : node_(node) {}
  pugi::xml_node_struct* node_ = nullptr;
};

class TXmlDocument {
 public:
  TXmlDocument();
  ~TXmlDocument();
  TXmlDocument(const TXmlDocument&) = delete;
  TXmlDocument& operator=(const TXmlDocument&) = delete;

  // Parses UTF-8 text; throws EXmlParseError unless the parser reports
  // success. A failed parse leaves the document empty.
  void Load(std::string_view text);
  // Parses text that may have been cut short: on a parse error the nodes
  // read before it stay, and the result is false (the elements still open
  // there are the last child of the document, its last child, and so on).
  bool LoadPrefix(std::string_view text);
  // The document node: its children are the top-level nodes.
  TXmlNode Root() const;

 private:
  std::unique_ptr<pugi::xml_document> doc_;
};

}  // namespace brix
