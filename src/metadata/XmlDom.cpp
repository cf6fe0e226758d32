// The DOM adapter over pugixml; see XmlDom.h.
#include "metadata/XmlDom.h"

#include <pugixml.hpp>

namespace brix {

namespace {

// Comments and processing instructions are nodes like any other; the
// document type declaration is never parsed, so entities stay unexpanded.
constexpr unsigned int kParseOptions = pugi::parse_default | pugi::parse_comments | pugi::parse_pi;

// The pugixml handle is a bare pointer that owns nothing, so rebuilding it on each call is cheap.
// A null pointer makes a null handle, whose accessors give empty results; the methods below rely
// on that instead of testing node_.
pugi::xml_node Wrap(pugi::xml_node_struct* node) { return pugi::xml_node(node); }

bool IsTextual(pugi::xml_node_type type) { return type == pugi::node_pcdata || type == pugi::node_cdata; }

}  // namespace

// ---- TXmlAttribute ----

std::string TXmlAttribute::Name() const { return pugi::xml_attribute(attr_).name(); }
std::string TXmlAttribute::Value() const { return pugi::xml_attribute(attr_).value(); }

// ---- TXmlNode ----

TXmlNode::TKind TXmlNode::Kind() const {
  switch (Wrap(node_).type()) {
    case pugi::node_null: return TKind::Null;
    case pugi::node_document: return TKind::Document;
    case pugi::node_element: return TKind::Element;
    case pugi::node_pcdata: return TKind::Text;
    case pugi::node_cdata: return TKind::CData;
    case pugi::node_comment: return TKind::Comment;
    case pugi::node_pi: return TKind::ProcessingInstruction;
    default: return TKind::Other;
  }
}

// pugixml has no name for document, text, CDATA and comment nodes, so the DOM names are supplied
// here. Elements and processing instructions carry their own.
std::string TXmlNode::Name() const {
  switch (Kind()) {
    case TKind::Document: return "#document";
    case TKind::Text: return "#text";
    case TKind::CData: return "#cdata-section";
    case TKind::Comment: return "#comment";
    case TKind::Null: return "";
    default: return Wrap(node_).name();
  }
}

std::string TXmlNode::Value() const { return Wrap(node_).value(); }

bool TXmlNode::HasChildNodes() const { return static_cast<bool>(Wrap(node_).first_child()); }
TXmlNode TXmlNode::FirstChild() const { return TXmlNode(Wrap(node_).first_child().internal_object()); }
TXmlNode TXmlNode::LastChild() const { return TXmlNode(Wrap(node_).last_child().internal_object()); }
TXmlNode TXmlNode::NextSibling() const { return TXmlNode(Wrap(node_).next_sibling().internal_object()); }
TXmlNode TXmlNode::Parent() const { return TXmlNode(Wrap(node_).parent().internal_object()); }

std::size_t TXmlNode::AttributeCount() const {
  std::size_t count = 0;
  for (pugi::xml_attribute a = Wrap(node_).first_attribute(); a; a = a.next_attribute()) ++count;
  return count;
}

// Walks the list from its start, so a loop over indexes costs quadratic time; FirstAttribute with
// NextAttribute visits each once. With two attributes, index 2 steps off the end and gives a null
// attribute.
TXmlAttribute TXmlNode::Attribute(std::size_t index) const {
  pugi::xml_attribute a = Wrap(node_).first_attribute();
  for (; a && index > 0; --index) a = a.next_attribute();
  return TXmlAttribute(a.internal_object());
}

TXmlAttribute TXmlNode::FirstAttribute() const {
  return TXmlAttribute(Wrap(node_).first_attribute().internal_object());
}

// The links belong to the attribute itself, so node_ plays no part; a null attribute gives a null
// one back.
TXmlAttribute TXmlNode::NextAttribute(const TXmlAttribute& attribute) const {
  return TXmlAttribute(pugi::xml_attribute(attribute.attr_).next_attribute().internal_object());
}

// The comparison covers the whole qualified name, prefix included, and is case-sensitive.
TXmlAttribute TXmlNode::Attribute(std::string_view name) const {
  for (pugi::xml_attribute a = Wrap(node_).first_attribute(); a; a = a.next_attribute()) {
    if (name == a.name()) return TXmlAttribute(a.internal_object());
  }
  return TXmlAttribute();
}

std::string TXmlNode::TextContent() const {
  const pugi::xml_node start = Wrap(node_);
  switch (start.type()) {
    case pugi::node_pcdata:
    case pugi::node_cdata:
    case pugi::node_comment:
    case pugi::node_pi: return start.value();
    case pugi::node_element:
    case pugi::node_document: break;
    default: return "";
  }
  // Depth-first through parent and sibling links: no stack, so a document
  // nested a hundred thousand levels deep costs no more than a flat one.
  std::string text;
  pugi::xml_node node = start.first_child();
  while (node) {
    // Comments and processing instructions below the start add nothing, though each gives its own
    // text when it is the start.
    if (IsTextual(node.type())) text += node.value();
    if (node.type() == pugi::node_element && node.first_child()) {
      node = node.first_child();
      continue;
    }
    while (node && node != start && !node.next_sibling()) node = node.parent();
    if (!node || node == start) break;
    node = node.next_sibling();
  }
  return text;
}

// ---- TXmlDocument ----

TXmlDocument::TXmlDocument() : doc_(std::make_unique<pugi::xml_document>()) {}
// Defined here because the header only declares pugi::xml_document, and unique_ptr needs the
// complete type to delete it.
TXmlDocument::~TXmlDocument() = default;

void TXmlDocument::Load(std::string_view text) {
  // load_buffer parses a copy, so text may go away afterwards. It first discards the previous
  // tree, which leaves older node and attribute handles dangling.
  const pugi::xml_parse_result result =
      doc_->load_buffer(text.data(), text.size(), kParseOptions, pugi::encoding_utf8);
  if (result.status != pugi::status_ok) {
    // pugixml keeps the nodes read before an error, so they are dropped here. The result is a
    // separate value and still describes the fault after the reset.
    doc_->reset();
    throw EXmlParseError(std::string(result.description()) + " at offset " + std::to_string(result.offset));
  }
}

bool TXmlDocument::LoadPrefix(std::string_view text) {
  const pugi::xml_parse_result result =
      doc_->load_buffer(text.data(), text.size(), kParseOptions, pugi::encoding_utf8);
  // No reset here: for input that ends inside b, itself inside a, the result is false, and
  // Root().LastChild() is a, whose last child is b.
  return result.status == pugi::status_ok;
}

TXmlNode TXmlDocument::Root() const { return TXmlNode(doc_->internal_object()); }

}  // namespace brix
