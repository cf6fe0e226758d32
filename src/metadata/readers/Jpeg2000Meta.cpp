// The JPEG 2000 box walk and the XML path values; see Jpeg2000Meta.h.
#include "metadata/readers/Jpeg2000Meta.h"

#include "metadata/FieldText.h"
#include "metadata/Stream.h"
#include "metadata/readers/QtffMeta.h"

namespace brix {

namespace {

constexpr std::int64_t kBoxHeaderSize = 8;
// The 8 header bytes plus the 4 bytes of kSignatureContent.
constexpr std::uint32_t kSignatureLength = 12;
constexpr std::string_view kSignatureContent = "\x0D\x0A\x87\x0A";

// The result is a view into the caller's text, which must outlive it. Text of blanks alone gives
// an empty view.
std::string_view TrimBlanks(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  return text;
}

// Fails like a short copy when fewer than n bytes remain.
void RequireRemaining(const TStream& stream, std::int64_t n) {
  if (stream.Remaining() < n) throw EStreamReadError(kStreamReadErrorText);
}

}  // namespace

std::string TJpeg2000Meta::BrandText(std::string_view brand) {
  if (brand == "jp2") return "JPEG 2000 Image";
  if (brand == "jpm") return "JPEG 2000 Compound Image";
  if (brand == "jpx") return "JPEG 2000 with extensions";
  if (brand == "jxl") return "JPEG XL Image";
  if (brand == "jph") return "High-throughput JPEG 2000";
  if (brand == "mjp2") return "Motion JPEG 2000";
  return std::string(brand);
}

// Both case steps touch ASCII letters only, so the bytes of other UTF-8 characters stay as they
// are. XML element names pass through here too, before they become parts of a path.
std::string TJpeg2000Meta::NormalizeKey(std::string_view key) const {
  std::string result = TMetaData::NormalizeKey(key);
  if (result.empty()) return result;
  for (char& c : result) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  if (result[0] >= 'a' && result[0] <= 'z') result[0] = static_cast<char>(result[0] - 'a' + 'A');
  return result;
}

void TJpeg2000Meta::LoadFromStream(TStream& stream) {
  if (!CheckSignature(stream)) return;
  // Every box moves the position on by 8 bytes at least.
  while (!StreamAtEnd(stream) && ReadBox(stream, 0)) {
  }
}

// On success the stream stands at the first box after the signature, where the walk starts. On
// failure the position is not restored.
bool TJpeg2000Meta::CheckSignature(TStream& stream) {
  const std::uint32_t length = stream.ReadU32BE();
  const std::string type = ReadAnsiString(stream, 4);
  if (length != kSignatureLength) return false;
  // Box types are padded with blanks to four characters, so "jP" arrives with two of them.
  const std::string_view trimmed = TrimBlanks(type);
  if (trimmed != "jP" && trimmed != "JXL") return false;
  return stream.ReadBytes(kSignatureContent.size()) == kSignatureContent;
}

bool TJpeg2000Meta::ReadBox(TStream& stream, std::int32_t depth) {
  const std::int64_t start = stream.Position();
  const std::uint32_t length = stream.ReadU32BE();
  const std::string type = ReadAnsiString(stream, 4);
  if (type.find('\0') != std::string::npos) return false;
  // 0 (to the end of the file) and 1 (a 64-bit length follows) are not
  // followed: the next header is read right after this one.
  if (length <= kBoxHeaderSize) {
    stream.Seek(OffsetAdd(start, kBoxHeaderSize));
    return true;
  }
  // The size of the content alone: a box of length 22 has 14 bytes after its header.
  const std::int64_t n = static_cast<std::int64_t>(length) - kBoxHeaderSize;
  // A handler may stop anywhere inside its box, because the seek after this chain is counted from
  // the box's start. Types without a branch are passed over by that same seek.
  if (type == "ftyp")
    ReadFileType(stream);
  else if (type == "ihdr")
    ReadImageHeader(stream);
  else if (type == "xml ")
    ReadXmlBox(stream, n);
  else if (type == "moov")
    ReadMovieBox(stream, start, length);
  else if (type == "jp2h")
    ReadHeaderBox(stream, n, depth);
  // Past the end of the data when the length says so: the walk then ends.
  stream.Seek(OffsetAdd(start, length));
  return true;
}

// Reads just the first four content bytes; ReadBox moves past the rest of the box.
void TJpeg2000Meta::ReadFileType(TStream& stream) {
  const std::string brand = ReadAnsiString(stream, 4);
  SetValue("MajorBrand", BrandText(TrimBlanks(brand)));
}

void TJpeg2000Meta::ReadImageHeader(TStream& stream) {
  // Height comes before width in the box, so the order of these two reads matters.
  const std::uint32_t height = stream.ReadU32BE();
  const std::uint32_t width = stream.ReadU32BE();
  SetIntValue("ImageWidth", static_cast<std::int32_t>(width));
  SetIntValue("ImageHeight", static_cast<std::int32_t>(height));
}

void TJpeg2000Meta::ReadXmlBox(TStream& stream, std::int64_t n) {
  // Checked before the size limit and before any allocation: a box that runs past the end throws
  // even when it is too large to load, while a complete but oversized one is quietly passed over.
  RequireRemaining(stream, n);
  if (n > kMaxBlockSize) return;
  const std::string text = stream.ReadBytes(static_cast<std::uint64_t>(n));
  TXmlDocument doc;
  doc.Load(text);
  ReadXmlDocument(doc);
}

void TJpeg2000Meta::ReadMovieBox(TStream& stream, std::int64_t boxStart, std::int64_t length) {
  // The child reads the box in place, header included.
  stream.Seek(boxStart);
  // This length is that of the whole box, not the content size the other handlers get, to match
  // the seek back to the header.
  Children.GetOrAdd<TQtffMeta>(kMoviePriority).LoadBox(stream, length);
}

void TJpeg2000Meta::ReadHeaderBox(TStream& stream, std::int64_t n, std::int32_t depth) {
  RequireRemaining(stream, n);
  // Top-level boxes have depth 0, so "jp2h" boxes at depths 0 to 7 are entered and one at depth 8
  // is not. This bounds the recursion through ReadBox.
  if (depth >= kMaxHeaderDepth) return;
  // The window ends the inner walk after n bytes. A zero byte in a nested type ends that inner
  // walk alone; the outer one goes on behind this box.
  TStreamWindow content(stream, stream.Position(), n);
  while (!StreamAtEnd(content) && ReadBox(content, depth + 1)) {
  }
}

void TJpeg2000Meta::ReadXmlDocument(const TXmlDocument& doc) {
  for (TXmlNode node = doc.Root().FirstChild(); node; node = node.NextSibling()) ReadXmlElement(node);
}

void TJpeg2000Meta::ReadXmlElement(const TXmlNode& node) {
  // Comments and other childless nodes beside the top-level element end here.
  if (!node.HasChildNodes()) return;
  // Made anew for each top-level element, so equal paths are joined within one element but not
  // across two.
  TXmlTexts texts;
  std::string path;
  // The path starts empty, so the top-level element's own name is not part of any key.
  CollectXmlNodes(node, path, 0, texts);
  for (auto& [key, text] : texts.Pairs) Values.AddValue(key, std::move(text));
}

void TJpeg2000Meta::CollectXmlNodes(const TXmlNode& node, std::string& path, std::int32_t depth,
                                    TXmlTexts& texts) {
  // One path string is shared by the whole recursion; EnterXmlElement extends it for a subtree and
  // restores it afterwards.
  for (TXmlNode child = node.FirstChild(); child; child = child.NextSibling()) {
    switch (child.Kind()) {
      case TXmlNode::TKind::Element: EnterXmlElement(child, path, depth + 1, texts); break;
      case TXmlNode::TKind::Text: AddXmlText(child, path, texts); break;
      default: break;  // comments, CDATA sections, processing instructions
    }
  }
}

void TJpeg2000Meta::EnterXmlElement(const TXmlNode& element, std::string& path, std::int32_t depth,
                                    TXmlTexts& texts) {
  // A child of the top-level element has depth 1, so depth 64 is still entered and 65 is not.
  if (!element.HasChildNodes() || depth > kMaxXmlDepth) return;
  const std::string name = NormalizeKey(element.Name());
  const std::size_t enclosing = path.size();
  // The new length is worked out before the path changes, so the early return leaves it intact.
  // "Metadata" and "Title" give 8 + 1 + 5 = 14 bytes, the 1 being the blank between them.
  const std::size_t grown = enclosing == 0 ? name.size() : enclosing + 1 + name.size();
  if (grown > kMaxXmlPath) return;
  if (enclosing != 0) path += ' ';
  path += name;
  CollectXmlNodes(element, path, depth, texts);
  // Cuts the name off again, so the next sibling starts from the enclosing path.
  path.resize(enclosing);
}

void TJpeg2000Meta::AddXmlText(const TXmlNode& text, const std::string& path, TXmlTexts& texts) {
  // Text directly inside the top-level element has no path to serve as its key.
  if (path.empty()) return;
  // Stores the position the new pair is about to take, so the index must be updated before the
  // pair is appended. Positions stay valid when the vector grows, unlike pointers to its pairs.
  const auto [it, added] = texts.Index.try_emplace(path, texts.Pairs.size());
  if (added) {
    texts.Pairs.emplace_back(path, text.Value());
  } else {
    // Texts with the same path are joined in document order: "A" and then "B" give "A, B". This
    // also joins the pieces of one element's text that child elements separate.
    std::string& old = texts.Pairs[it->second].second;
    old += ", ";
    old += text.Value();
  }
}

}  // namespace brix
