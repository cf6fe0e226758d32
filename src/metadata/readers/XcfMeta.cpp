// The GIMP header, property and parasite walk; see XcfMeta.h.
#include "metadata/readers/XcfMeta.h"

#include <array>
#include <memory>
#include <vector>

#include "common/IntegerText.h"
#include "metadata/Exif.h"
#include "metadata/FieldText.h"
#include "metadata/Iptc.h"
#include "metadata/XmlDom.h"

namespace brix {

namespace {

constexpr std::string_view kSignature = "gimp xcf ";
constexpr std::string_view kVersionZeroTag = "file";

constexpr std::uint32_t kPropEnd = 0;
constexpr std::uint32_t kPropCompression = 17;
constexpr std::uint32_t kPropParasites = 21;

constexpr std::string_view kExifParasite = "exif-data";
constexpr std::string_view kXmpParasite = "gimp-metadata";
constexpr std::string_view kImageMetadataParasite = "gimp-image-metadata";

constexpr std::string_view kExifHeader = "Exif";
// "Exif" and a 16-bit zero before the TIFF header.
constexpr std::int64_t kExifHeaderSize = 6;
constexpr std::int64_t kXmpHeaderSize = 10;
constexpr std::string_view kGimpXmpHeader = "GIMP_XMP_1";
constexpr std::string_view kXpacketStart = "<?xpacket ";
constexpr std::string_view kXmpMetaStart = "<x:xmpmeta";

constexpr std::array<std::string_view, 3> kColorModes = {"GRB", "Grayscale", "Indexed"};
constexpr std::array<std::string_view, 4> kCompressions = {"None", "RLE", "Zlib", "Fractal"};

// Exactly n bytes, or fewer when the data ends first.
std::string ReadFixed(TStream& stream, std::size_t n) { return stream.ReadBytes(n); }

}  // namespace

std::string_view TXcfMeta::ColorModeText(std::uint32_t baseType) {
  return baseType < kColorModes.size() ? kColorModes[baseType] : std::string_view();
}

std::string_view TXcfMeta::CompressionText(std::uint8_t compression) {
  return compression < kCompressions.size() ? kCompressions[compression] : std::string_view();
}

void TXcfMeta::LoadFromStream(TStream& stream) {
  std::int32_t version = 0;
  if (!ReadHeader(stream, version)) return;
  if (version >= kFirstVersionWithPrecision) StreamSkip(stream, 4);
  // Every property but the last moves the position at least 8 bytes on, and
  // a read past the end raises, so the walk ends.
  while (ReadProperty(stream)) {
  }
}

bool TXcfMeta::ReadHeader(TStream& stream, std::int32_t& version) {
  if (ReadFixed(stream, kSignature.size()) != kSignature) return false;
  const std::string tag = ReadFixed(stream, 4);
  if (tag.size() != 4) return false;
  if (tag != kVersionZeroTag && !(tag[0] == 'v' && tag[1] == '0')) return false;
  const std::string zero = ReadFixed(stream, 1);
  if (zero.size() != 1 || zero[0] != '\0') return false;
  version = tag == kVersionZeroTag ? 0 : StrToIntStrict(tag.substr(2, 2));
  const std::uint32_t width = stream.ReadU32BE();
  const std::uint32_t height = stream.ReadU32BE();
  const std::uint32_t baseType = stream.ReadU32BE();
  SetValue("XCFVersion", std::to_string(version));
  // Sizes above 2^31 - 1 come out negative, as the signed store takes them.
  SetIntValue("ImageWidth", static_cast<std::int32_t>(width));
  SetIntValue("ImageHeight", static_cast<std::int32_t>(height));
  SetValue("ColorMode", ColorModeText(baseType));
  return true;
}

bool TXcfMeta::ReadProperty(TStream& stream) {
  const std::uint32_t type = stream.ReadU32BE();
  if (type == kPropEnd) return false;
  const std::int64_t length = stream.ReadU32BE();
  const std::int64_t payload = stream.Position();
  if (type == kPropCompression) {
    SetValue("Compression", CompressionText(stream.ReadU8()));
    stream.Seek(OffsetAdd(payload, length));
  } else if (type == kPropParasites) {
    // The walk goes on where the parasite list ended.
    ReadParasites(stream, length);
  } else {
    StreamSkip(stream, length);
  }
  return true;
}

void TXcfMeta::ReadParasites(TStream& stream, std::int64_t length) {
  const std::int64_t start = stream.Position();
  // Each parasite reads at least its name length, flags and size, and the
  // next one starts at or after the end of its data: the position moves on.
  while (stream.Position() - start < length) {
    // A parasite's name has at least its zero byte: a name length of 0 (the
    // zero bytes of a file cut short and filled up) is no parasite and ends
    // the list.
    if (stream.ReadU32BE() == 0) {
      stream.Seek(OffsetAdd(start, length));
      return;
    }
    StreamSkip(stream, -4);
    const std::string name = ReadString(stream);
    StreamSkip(stream, 4);  // flags
    const std::int64_t size = stream.ReadU32BE();
    const std::int64_t data = stream.Position();
    if (size > 0) {
      if (name == kExifParasite)
        ReadExifParasite(stream, size);
      else if (name == kXmpParasite)
        ReadXmpParasite(stream, size);
      else if (name == kImageMetadataParasite)
        ReadImageMetadataParasite(stream, size);
    }
    stream.Seek(OffsetAdd(data, size));
  }
}

void TXcfMeta::ReadExifParasite(TStream& stream, std::int64_t size) {
  // A block of the header alone hands nothing over.
  if (size <= kExifHeaderSize) return;
  if (ReadFixed(stream, kExifHeader.size()) != kExifHeader) return;
  if (stream.ReadU16BE() != 0) return;
  HandOver<TExif>(stream, size - kExifHeaderSize, kExifPriority);
}

void TXcfMeta::ReadXmpParasite(TStream& stream, std::int64_t size) {
  if (size < kXmpHeaderSize) return;
  const std::int64_t data = stream.Position();
  const std::string head = ReadFixed(stream, kXmpHeaderSize);
  if (head == kXpacketStart || head == kXmpMetaStart) {
    stream.Seek(data);
    HandOver<TXmp>(stream, size, kXmpPriority);
  } else if (head == kGimpXmpHeader && size > kXmpHeaderSize) {
    HandOver<TXmp>(stream, size - kXmpHeaderSize, kXmpPriority);
  }
}

void TXcfMeta::ReadImageMetadataParasite(TStream& stream, std::int64_t size) {
  // The XML text and its terminating zero byte.
  if (size <= 1 || size - 1 > kMaxBlockSize) return;
  const std::unique_ptr<TMemoryStream> block = CopyBlock(stream, size - 1);
  TXmlDocument doc;
  doc.Load(block->Bytes());
  const TXmlNode top = doc.Root().FirstChild();
  if (!top || top.NextSibling() || top.Name() != "metadata") return;
  for (TXmlNode tag = top.FirstChild(); tag; tag = tag.NextSibling()) {
    if (tag.Kind() != TXmlNode::TKind::Element || tag.Name() != "tag") continue;
    const TXmlAttribute name = tag.Attribute("name");
    if (!name) continue;
    const TTagName split = SplitTagName(name.Value());
    StoreTagValue(split.Key, tag.TextContent(), split.Group);
  }
}

TXcfMeta::TTagName TXcfMeta::SplitTagName(std::string_view name) {
  std::vector<std::string_view> parts;
  for (std::size_t from = 0;;) {
    const std::size_t dot = name.find('.', from);
    parts.push_back(name.substr(from, dot == std::string_view::npos ? std::string_view::npos : dot - from));
    if (dot == std::string_view::npos) break;
    from = dot + 1;
  }
  TTagName result;
  result.Key = std::string(parts.back());
  if (!result.Key.empty() && result.Key[0] >= 'a' && result.Key[0] <= 'z')
    result.Key[0] = static_cast<char>(result.Key[0] - 'a' + 'A');
  if (result.Key.find('/') != std::string::npos) result.Key.clear();
  if (parts.size() >= 2 && (parts[0] == "Exif" || parts[0] == "Xmp" || parts[0] == "Iptc"))
    result.Group = std::string(parts[0]);
  return result;
}

void TXcfMeta::StoreTagValue(const std::string& key, std::string value, const std::string& group) {
  if (key.empty() || value.empty()) return;
  TMetaDataDictionary* target = &Values;
  if (group == "Xmp")
    target = &Children.GetOrAdd<TXmp>(kXmpPriority).Values;
  else if (group == "Exif")
    target = &Children.GetOrAdd<TExif>(kExifPriority).Values;
  else if (group == "Iptc")
    target = &Children.GetOrAdd<TIptc>(kIptcPriority).Values;
  target->AddValue(key, std::move(value));
}

std::string TXcfMeta::ReadString(TStream& stream) {
  const std::uint32_t length = stream.ReadU32BE();
  if (length == 0) return {};
  // The text takes what is left when the length runs past the end; the
  // zero byte after it is passed over.
  std::string text = ReadUTF8String(stream, length - 1);
  StreamSkip(stream, 1);
  return text;
}

}  // namespace brix
