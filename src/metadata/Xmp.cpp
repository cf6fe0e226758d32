// The XMP packet reader and the extended-XMP reassembly; see Xmp.h. The walk
// takes each rdf:Description's child elements first, then its attributes, so
// an element's value wins over an attribute of the same name.
#include "metadata/Xmp.h"

#include <openssl/evp.h>

#include <algorithm>
#include <array>
#include <memory>

#include "common/StrUtils.h"

namespace brix {

namespace {

constexpr std::string_view kXmpMetaStart = "<x:xmpmeta";
constexpr std::string_view kXmpTrailer = "<?xpacket end=";
constexpr std::size_t kGuidLength = 32;

bool Contains(std::string_view text, std::string_view part) {
  return text.find(part) != std::string_view::npos;
}

// The byte-order mark of an encoding as bytes.
std::string_view ByteOrderMark(TTextEncoding encoding) {
  switch (encoding) {
    case TTextEncoding::Utf8: return "\xEF\xBB\xBF";
    case TTextEncoding::Utf16LE: return "\xFF\xFE";
    case TTextEncoding::Utf16BE: return "\xFE\xFF";
    default: return "";
  }
}

// The MD5 digest of the pieces run together, in hexadecimal.
std::string Md5Hex(const std::map<std::uint64_t, std::string>& pieces) {
  std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
  std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
  unsigned int length = 0;
  if (!ctx || EVP_DigestInit_ex(ctx.get(), EVP_md5(), nullptr) != 1) return "";
  for (const auto& [offset, data] : pieces)
    if (EVP_DigestUpdate(ctx.get(), data.data(), data.size()) != 1) return "";
  if (EVP_DigestFinal_ex(ctx.get(), digest.data(), &length) != 1) return "";
  static constexpr char kHex[] = "0123456789abcdef";
  std::string hex;
  for (unsigned int i = 0; i < length; ++i) {
    hex += kHex[digest[i] >> 4];
    hex += kHex[digest[i] & 15];
  }
  return hex;
}

}  // namespace

// ---- TXmp ----

bool TXmp::DetectEncoding(TStream& stream, TTextEncoding& encoding) {
  const std::int64_t start = stream.Position();
  encoding = TTextEncoding::Utf8;
  // One leading zero byte is passed over: big-endian UTF-16 text starts
  // with one.
  std::int64_t at = start;
  unsigned char first = 0;
  if (stream.Read(&first, 1) == 1 && first == 0) at = start + 1;
  // 31 bytes of header and up to 4 bytes of mark after it; missing bytes
  // count as zero.
  std::array<char, 39> head{};
  stream.Seek(at);
  stream.Read(head.data(), head.size());
  stream.Seek(start);

  const std::string_view bytes(head.data(), head.size());
  std::size_t mark;
  if (bytes.substr(0, kXmpHeader8.size()) == kXmpHeader8) {
    mark = kXmpHeader8.size() + 1;  // after the quote
  } else if (bytes.substr(0, kXmpHeader16.size()) == kXmpHeader16) {
    // Little-endian: the zero completing "=" and a two-byte quote follow.
    // Big-endian (one byte later): only the two-byte quote.
    mark = (at == start ? kXmpHeader16.size() + 1 : kXmpHeader16.size()) + 2;
  } else {
    return true;
  }
  const std::string_view m = bytes.substr(mark);
  if (m.starts_with("\xEF\xBB\xBF")) {
    encoding = TTextEncoding::Utf8;
  } else if (m.starts_with("\xFE\xFF")) {
    encoding = TTextEncoding::Utf16BE;
  } else if (m.starts_with("\xFF\xFE")) {
    encoding = TTextEncoding::Utf16LE;
  } else if (m.starts_with(std::string_view("\x00\x00\xFE\xFF", 4))) {
    return false;
  }
  return true;
}

void TXmp::LoadFromStream(TStream& stream) {
  // A packet is read whole; one larger than any real packet is not read.
  if (stream.Remaining() > kMaxBlockSize) return;
  TTextEncoding encoding;
  if (!DetectEncoding(stream, encoding)) return;
  std::string bytes = stream.ReadBytes(static_cast<std::uint64_t>(stream.Remaining()));
  if (const std::string_view bom = ByteOrderMark(encoding); std::string_view(bytes).starts_with(bom))
    bytes.erase(0, bom.size());
  std::string text = DecodeText(bytes, encoding);
  bytes.clear();
  if (text.empty()) return;

  bool trailerRequired = false;
  std::string_view body = text;
  if (body.starts_with(kXmpHeader8)) {
    const std::size_t close = body.find('>');
    body = close == std::string_view::npos ? std::string_view() : body.substr(close + 1);
    trailerRequired = true;
  } else if (!body.starts_with(kXmpMetaStart)) {
    return;
  }
  if (const std::size_t end = body.find(kXmpTrailer); end != std::string_view::npos) {
    body = body.substr(0, end);
  } else if (trailerRequired) {
    return;
  }
  if (!body.empty()) ParseXml(body);
}

void TXmp::ParseXml(std::string_view text) {
  TXmlDocument doc;
  doc.Load(text);
  for (TXmlNode node = doc.Root().FirstChild(); node; node = node.NextSibling()) {
    const std::string name = node.Name();
    if (Contains(name, "xmpmeta") || Contains(name, "xapmeta")) ReadXmpMeta(node);
  }
}

void TXmp::ReadXmpMeta(const TXmlNode& xmpMeta) {
  for (TXmlNode node = xmpMeta.FirstChild(); node; node = node.NextSibling()) {
    if (Contains(node.Name(), "RDF")) ReadRdf(node);
  }
}

void TXmp::ReadRdf(const TXmlNode& rdf) {
  for (TXmlNode node = rdf.FirstChild(); node; node = node.NextSibling()) {
    const std::string key = NormalizeKey(node.Name());
    if (key == "Description" || key == "Work") ReadDescription(node);
  }
}

void TXmp::ReadDescription(const TXmlNode& description) {
  for (TXmlNode child = description.FirstChild(); child; child = child.NextSibling()) {
    const std::string key = NormalizeKey(child.Name());
    if (key.empty()) continue;
    if (child.HasChildNodes())
      SetValue(key, ReadPropertyValue(child.LastChild()));
    else
      SetValue(key, child.TextContent());
  }
  for (TXmlAttribute a = description.FirstAttribute(); a; a = description.NextAttribute(a)) {
    const std::string name = a.Name();
    if (name.starts_with("xmlns:")) continue;
    SetValue(NormalizeKey(name), a.Value());
  }
}

std::string TXmp::ReadPropertyValue(const TXmlNode& node) {
  // A CDATA section is a text node too (it derives from one in the DOM).
  const TXmlNode::TKind kind = node.Kind();
  if (kind == TXmlNode::TKind::Text || kind == TXmlNode::TKind::CData) return node.Value();
  std::string result;
  for (TXmlNode child = node.FirstChild(); child; child = child.NextSibling()) {
    std::string text = child.TextContent();
    if (result.empty()) {
      result = std::move(text);
    } else {
      result += ", ";
      result += text;
    }
  }
  return result;
}

// ---- TXmpExtended ----

void TXmpExtended::Truncate(std::uint64_t length) {
  // Pieces starting at or beyond the new end go; one across it is cut.
  for (auto it = pieces_.lower_bound(length); it != pieces_.end();) {
    held_ -= it->second.size();
    it = pieces_.erase(it);
  }
  if (!pieces_.empty()) {
    auto last = std::prev(pieces_.end());
    const std::uint64_t end = last->first + last->second.size();
    if (end > length) {
      held_ -= end - length;
      last->second.resize(length - last->first);
    }
  }
}

void TXmpExtended::Store(std::uint64_t offset, std::string data) {
  if (data.empty()) return;
  const std::uint64_t end = offset + data.size();
  // The new bytes replace whatever they overlap, as a write into one buffer
  // would: cut the pieces that reach into [offset, end) and keep their parts
  // outside it.
  auto it = pieces_.lower_bound(offset);
  if (it != pieces_.begin()) {
    auto before = std::prev(it);
    const std::uint64_t beforeEnd = before->first + before->second.size();
    if (beforeEnd > offset) {
      if (beforeEnd > end) {
        // The new chunk lies inside an older piece: split it around the chunk.
        std::string tail = before->second.substr(end - before->first);
        pieces_.emplace(end, std::move(tail));
      }
      held_ -= std::min(beforeEnd, end) - offset;
      before->second.resize(offset - before->first);
    }
  }
  it = pieces_.lower_bound(offset);
  while (it != pieces_.end() && it->first < end) {
    const std::uint64_t pieceEnd = it->first + it->second.size();
    if (pieceEnd <= end) {
      held_ -= it->second.size();
      it = pieces_.erase(it);
    } else {
      std::string tail = it->second.substr(end - it->first);
      held_ -= it->second.size() - tail.size();
      pieces_.erase(it);
      pieces_.emplace(end, std::move(tail));
      break;
    }
  }
  held_ += data.size();
  pieces_[offset] = std::move(data);
}

std::string TXmpExtended::Assemble() const {
  std::string text;
  text.reserve(fullLength_);
  for (const auto& [offset, data] : pieces_) text += data;
  return text;
}

void TXmpExtended::Clear() {
  pieces_.clear();
  fullLength_ = 0;
  held_ = 0;
}

void TXmpExtended::LoadFromStream(TStream& stream) {
  std::string guid(kGuidLength, '\0');
  stream.ReadBuffer(guid.data(), guid.size());
  const std::uint64_t fullLength = stream.ReadU32BE();
  const std::uint64_t offset = stream.ReadU32BE();
  if (fullLength > kMaxFullLength) return;
  if (fullLength != fullLength_) {
    Truncate(fullLength);
    fullLength_ = fullLength;
  }
  const std::uint64_t length = static_cast<std::uint64_t>(stream.Remaining());
  // By subtraction: offset and length are both checked against the text.
  if (offset > fullLength_ || length > fullLength_ - offset) return;
  Store(offset, stream.ReadBytes(length));
  // Bytes still missing would be zeros, and XML text holds no zero byte, so
  // no digest can match before every byte is here.
  if (!Complete()) return;
  // Every chunk that completes or changes a whole text has it hashed again:
  // the bytes hashed per file are bounded, so a file that sends chunks
  // without end does not keep the digest running.
  if (fullLength_ > kMaxHashedBytes - hashed_) return;
  hashed_ += fullLength_;
  if (!SameTextASCII(Md5Hex(pieces_), guid)) return;
  std::string text = Assemble();
  // The buffer is emptied before the text is read, so a text that fails to
  // parse is not read again by the next chunk.
  Clear();
  TXmp xmp;
  xmp.SetKinds(Kinds);
  xmp.ParseXml(text);
  for (const auto& [key, value] : xmp.Values.Items()) Values.AddValue(key, value);
}

}  // namespace brix
