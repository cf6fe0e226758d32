// The SVG root element walk; see SvgMeta.h.
#include "metadata/readers/SvgMeta.h"

#include <cctype>
#include <charconv>
#include <string>

#include "common/FormatSettings.h"
#include "common/IntegerText.h"

namespace brix {

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// A floating-point text with the given decimal separator (blanks around it
// allowed, an optional sign, an exponent); false when it is no number.
bool ParseFloat(std::string_view text, char separator, double& value) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  if (text.empty()) return false;
  std::string normal(text);
  for (char& c : normal) {
    if (c == separator) {
      c = '.';
    } else if (c == '.') {
      return false;  // a point is no separator in this locale
    }
  }
  std::string_view digits = normal;
  bool negative = false;
  if (digits.front() == '+' || digits.front() == '-') {
    negative = digits.front() == '-';
    digits.remove_prefix(1);
  }
  // No second sign, and no "inf" or "nan" words.
  if (digits.empty() || !(std::isdigit(static_cast<unsigned char>(digits.front())) || digits.front() == '.'))
    return false;
  const char* end = digits.data() + digits.size();
  const auto [ptr, ec] = std::from_chars(digits.data(), end, value, std::chars_format::general);
  if (ec != std::errc() || ptr != end) return false;
  if (negative) value = -value;
  return true;
}

}  // namespace

void TSvgMeta::LoadFromStream(TStream& stream) {
  stream.Seek(0);
  const bool cut = stream.Remaining() > kMaxReadSize;
  const std::string text =
      stream.ReadBytes(static_cast<std::uint64_t>(cut ? kMaxReadSize : stream.Remaining()));
  TXmlDocument doc;
  // A cut drawing parses up to the cut (or to a fault before it); an svg
  // element still open there is read up to its last child, which the cut
  // may have shortened, and only when its start tag was complete.
  bool whole = true;
  if (cut)
    whole = doc.LoadPrefix(text);
  else
    doc.Load(text);
  const TXmlNode last = doc.Root().LastChild();
  for (TXmlNode node = doc.Root().FirstChild(); node; node = node.NextSibling()) {
    if (node.Kind() != TXmlNode::TKind::Element || node.Name() != "svg") continue;
    const bool open = !whole && node == last;
    if (open && !node.HasChildNodes()) continue;
    ReadSize(node);
    ReadElements(node, open ? node.LastChild() : TXmlNode());
  }
}

std::int32_t TSvgMeta::ParseLength(std::string_view text) {
  if (text.ends_with("px")) return StrToIntDef(text.substr(0, text.size() - 2), 0);
  double value = 0;
  std::int32_t result = 0;
  if (!ParseFloat(text, FormatSettings().DecimalSeparator, value)) return 0;
  // Not finite, or outside the 32-bit range: nothing stored.
  if (!DoubleToInt32(value, result)) return 0;
  return result;
}

void TSvgMeta::ReadSize(const TXmlNode& svg) {
  for (TXmlAttribute a = svg.FirstAttribute(); a; a = svg.NextAttribute(a)) {
    const std::string name = a.Name();
    if (name == "width")
      SetIntValue("ImageWidth", ParseLength(a.Value()));
    else if (name == "height")
      SetIntValue("ImageHeight", ParseLength(a.Value()));
  }
}

void TSvgMeta::ReadElements(const TXmlNode& svg, const TXmlNode& stop) {
  for (TXmlNode child = svg.FirstChild(); child && !(child == stop); child = child.NextSibling()) {
    const std::string key = NormalizeKey(child.Name());
    if (key == "Title" || key == "Desc")
      SetValue(key, child.TextContent());
    else if (key == "Metadata")
      ReadMetadata(child);
  }
}

void TSvgMeta::ReadMetadata(const TXmlNode& metadata) {
  for (TXmlNode child = metadata.FirstChild(); child; child = child.NextSibling()) {
    if (NormalizeKey(child.Name()) == "RDF") Children.GetOrAdd<TXmp>(kXmpPriority).ReadRdf(child);
  }
}

}  // namespace brix
