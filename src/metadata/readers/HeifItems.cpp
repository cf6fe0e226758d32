// The HEIF item boxes of a "meta" box: item information ("iinf"), item
// locations ("iloc") and the image sizes among the item properties
// ("iprp"/"ipco"/"ispe"); after the box, the EXIF and XMP items are put
// together from their extents and handed to child readers. Counts in these
// boxes are never trusted: an item is read only while its fields fit in its
// box, and the bytes put together are capped.
#include <algorithm>
#include <cstring>
#include <unordered_map>

#include "common/StrUtils.h"
#include "metadata/Exif.h"
#include "metadata/FieldText.h"
#include "metadata/readers/QtffMeta.h"

namespace brix {

namespace {

constexpr std::uint32_t kBoxHeaderSize = 8;
constexpr std::uint32_t kTypeSize = 4;
// Version and flags, then width and height (32 bits each).
constexpr std::int64_t kSpatialExtentsSize = 12;
constexpr std::size_t kStringChunk = 256;
constexpr std::string_view kXmpContentType = "application/rdf+xml";

std::string ReadType(TStream& stream) {
  std::string type(kTypeSize, '\0');
  stream.ReadBuffer(type.data(), kTypeSize);
  return type;
}

// Text up to a zero byte (consumed) that never reaches past end: an entry
// whose string has no zero byte ends the string at the entry's end, or
// after kMaxTextBytes (an entry whose size runs far into a large file).
std::string ReadEntryString(TStream& stream, std::int64_t end, TTextEncoding encoding) {
  std::string bytes;
  const std::int64_t limit =
      std::min({end, stream.Size(), OffsetAdd(stream.Position(), static_cast<std::int64_t>(kMaxTextBytes))});
  char chunk[kStringChunk];
  while (stream.Position() < limit) {
    const auto want =
        static_cast<std::size_t>(std::min<std::int64_t>(kStringChunk, limit - stream.Position()));
    const std::int64_t at = stream.Position();
    const std::size_t got = stream.Read(chunk, want);
    if (got == 0) break;
    const auto* zero = static_cast<const char*>(std::memchr(chunk, 0, got));
    if (zero != nullptr) {
      bytes.append(chunk, static_cast<std::size_t>(zero - chunk));
      stream.Seek(at + (zero - chunk) + 1);
      break;
    }
    bytes.append(chunk, got);
  }
  return DecodeText(bytes, encoding);
}

// A field of 0, 4 or 8 bytes (other sizes are refused before this).
std::uint64_t ReadSized(TStream& stream, std::uint32_t size) {
  if (size == 4) return stream.ReadU32BE();
  if (size == 8) return stream.ReadU64BE();
  return 0;
}

bool ValidFieldSize(std::uint32_t size) { return size == 0 || size == 4 || size == 8; }

struct TExtentPlace {
  std::uint64_t From;
  std::uint64_t Length;
};

// Where an extent's bytes lie in a stream of size bytes. A length of 0
// stands for the whole file; an offset sum that overflows lies past every
// end. Throws EStreamReadError for bytes past the end.
TExtentPlace ExtentPlace(const TQtffItemLocation& location, const TQtffItemLocationExtent& extent,
                         std::uint64_t size) {
  if (extent.Length == 0) return {0, size};
  const std::uint64_t from = location.BaseOffset + extent.Offset;
  if (from < location.BaseOffset || from > size || extent.Length > size - from)
    throw EStreamReadError(kStreamReadErrorText);
  return {from, extent.Length};
}

}  // namespace

void TQtffMeta::ReadItemInfo(TStream& stream, std::int64_t n, std::vector<TQtffInformation>& infos) {
  const std::int64_t start = stream.Position();
  // The entry count (16 bits in version 0) is not used: entries are walked
  // by size.
  if (stream.ReadU32BE() == 0) {
    stream.ReadU16BE();
  } else {
    stream.ReadU32BE();
  }
  while (stream.Position() - start < n) {
    const std::int64_t entryStart = stream.Position();
    const std::uint32_t size = stream.ReadU32BE();
    // An entry smaller than its header ends the list.
    if (size < kBoxHeaderSize) return;
    const std::string type = ReadType(stream);
    const std::int64_t entryEnd = OffsetAdd(entryStart, size);
    if (type == "infe") {
      TQtffInformation info;
      info.Version = stream.ReadU8();
      StreamSkip(stream, 3);  // flags
      if (info.Version <= 1) {
        info.ItemId = stream.ReadU16BE();
        info.ProtectionIndex = stream.ReadU16BE();
        info.ItemName = ReadEntryString(stream, entryEnd, TTextEncoding::Utf8);
        info.ContentType = ReadEntryString(stream, entryEnd, TTextEncoding::Utf8);
        info.ContentEncoding = ReadEntryString(stream, entryEnd, TTextEncoding::Utf8);
      } else {
        if (info.Version == 2) {
          info.ItemId = stream.ReadU16BE();
        } else if (info.Version == 3) {
          info.ItemId = stream.ReadU32BE();
        }
        info.ProtectionIndex = stream.ReadU16BE();
        info.ItemType = TrimText(ReadType(stream));
        info.ItemName = ReadEntryString(stream, entryEnd, TTextEncoding::Utf8);
        if (info.ItemType == "mime") {
          info.ContentType = ReadEntryString(stream, entryEnd, TTextEncoding::Utf8);
          info.ContentEncoding = ReadEntryString(stream, entryEnd, TTextEncoding::Utf8);
        } else if (info.ItemType == "uri") {
          info.ItemUriType = ReadEntryString(stream, entryEnd, TTextEncoding::UsAscii);
        }
      }
      if (info.ItemType == "Exif" || info.ItemType == "mime") infos.push_back(std::move(info));
    }
    stream.Seek(entryEnd);
  }
}

void TQtffMeta::ReadItemLocations(TStream& stream, std::int64_t n,
                                  std::vector<TQtffItemLocation>& locations) {
  const std::int64_t start = stream.Position();
  const std::int64_t end = OffsetAdd(start, n);
  const std::uint8_t version = stream.ReadU8();
  StreamSkip(stream, 1);
  // The rest of the flags, then the size nibbles in the low 16 bits.
  const std::uint32_t sizes = stream.ReadU32BE();
  const std::uint32_t offsetSize = sizes >> 12 & 0xF;
  const std::uint32_t lengthSize = sizes >> 8 & 0xF;
  const std::uint32_t baseOffsetSize = sizes >> 4 & 0xF;
  const std::uint32_t indexSize = sizes & 0xF;
  if (version <= 2 && ValidFieldSize(offsetSize) && ValidFieldSize(lengthSize) &&
      ValidFieldSize(baseOffsetSize)) {
    const bool hasMethod = version == 1 || version == 2;
    const std::uint32_t indexBytes = hasMethod && (indexSize == 4 || indexSize == 8) ? indexSize : 0;
    const std::uint32_t idBytes = version == 2 ? 4 : 2;
    const std::int64_t itemBytes = idBytes + (hasMethod ? 2 : 0) + 2 + baseOffsetSize + 2;
    const std::int64_t extentBytes = indexBytes + offsetSize + lengthSize;
    const std::uint32_t count = version == 2 ? stream.ReadU32BE() : stream.ReadU16BE();
    std::uint32_t extents = 0;
    // Items and extents are read only while their fields fit in the box,
    // and at most kMaxExtentsPerBox extents: fields of size 0 take no bytes
    // at all. The item being read when the list ends is dropped.
    for (std::uint32_t i = 0; i < count && end - stream.Position() >= itemBytes; ++i) {
      TQtffItemLocation location;
      location.Version = version;
      location.ItemId = idBytes == 4 ? stream.ReadU32BE() : stream.ReadU16BE();
      if (hasMethod) location.ConstructionMethod = stream.ReadU16BE() & 0xF;
      location.DataReferenceIndex = stream.ReadU16BE();
      location.BaseOffset = ReadSized(stream, baseOffsetSize);
      const std::uint16_t extentCount = stream.ReadU16BE();
      bool complete = true;
      for (std::uint32_t e = 0; e < extentCount; ++e) {
        if (extents == kMaxExtentsPerBox || end - stream.Position() < extentBytes) {
          complete = false;
          break;
        }
        TQtffItemLocationExtent extent;
        extent.Index = ReadSized(stream, indexBytes);
        extent.Offset = ReadSized(stream, offsetSize);
        extent.Length = ReadSized(stream, lengthSize);
        location.Extents.push_back(extent);
        ++extents;
      }
      if (!complete) break;
      // A location without extents is never extracted: not kept.
      if (!location.Extents.empty()) locations.push_back(std::move(location));
    }
  }
  stream.Seek(end);
}

// A child smaller than its header ends the container (the caller goes on at
// the container's end): it would move the walk on by a few bytes at a time.
void TQtffMeta::ReadItemProperties(TStream& stream, std::int64_t n) {
  const std::int64_t start = stream.Position();
  while (stream.Position() - start < n) {
    const std::int64_t childStart = stream.Position();
    const std::uint32_t size = stream.ReadU32BE();
    if (size < kBoxHeaderSize) break;
    if (size > kBoxHeaderSize && ReadType(stream) == "ipco")
      ReadItemPropertyContainer(stream, std::int64_t{size} - kBoxHeaderSize);
    stream.Seek(OffsetAdd(childStart, size));
  }
}

void TQtffMeta::ReadItemPropertyContainer(TStream& stream, std::int64_t n) {
  const std::int64_t start = stream.Position();
  while (stream.Position() - start < n) {
    const std::int64_t childStart = stream.Position();
    const std::uint32_t size = stream.ReadU32BE();
    if (size < kBoxHeaderSize) break;
    if (size > kBoxHeaderSize && ReadType(stream) == "ispe")
      ReadImageSpatialExtents(stream, std::int64_t{size} - kBoxHeaderSize);
    stream.Seek(OffsetAdd(childStart, size));
  }
}

void TQtffMeta::ReadImageSpatialExtents(TStream& stream, std::int64_t n) {
  if (n != kSpatialExtentsSize) return;
  StreamSkip(stream, 4);  // version and flags
  const std::uint32_t width = stream.ReadU32BE();
  const std::uint32_t height = stream.ReadU32BE();
  SetImageSize(width, height);
}

void TQtffMeta::ExtractItems(TStream& stream, const std::vector<TQtffInformation>& infos,
                             const std::vector<TQtffItemLocation>& locations) {
  const std::int64_t saved = stream.Position();
  // The first entry of each item id, as a lookup by name would find it.
  std::unordered_map<std::uint32_t, const TQtffInformation*> byId;
  for (const TQtffInformation& info : infos) byId.emplace(info.ItemId, &info);
  const auto size = static_cast<std::uint64_t>(stream.Size());
  for (const TQtffItemLocation& location : locations) {
    const auto found = byId.find(location.ItemId);
    if (found == byId.end()) continue;
    const TQtffInformation& info = *found->second;
    // Every extent is checked and the item's size known before anything is
    // copied: past the end is the read error, past the caps passes the item
    // over.
    std::uint64_t total = 0;
    bool passOver = false;
    for (const TQtffItemLocationExtent& extent : location.Extents) {
      const std::uint64_t length = ExtentPlace(location, extent, size).Length;
      if (length > kMaxItemSize - total) {
        passOver = true;
        break;
      }
      total += length;
    }
    if (passOver || total == 0 || total > kMaxItemBytesPerRead - itemBytes_) continue;
    itemBytes_ += total;
    std::string bytes(total, '\0');
    std::size_t at = 0;
    for (const TQtffItemLocationExtent& extent : location.Extents) {
      const auto [from, length] = ExtentPlace(location, extent, size);
      stream.Seek(static_cast<std::int64_t>(from));
      stream.ReadBuffer(bytes.data() + at, length);
      at += length;
    }
    TMemoryStream item(std::move(bytes));
    if (info.ItemType == "Exif") {
      LoadExifItem(item);
    } else if (info.ItemType == "mime" && info.ContentType == kXmpContentType) {
      LoadXmp(item);
    }
  }
  stream.Seek(saved);
}

void TQtffMeta::LoadExifItem(TStream& item) {
  // The item opens with the offset of the TIFF header from the end of this
  // field. With the "Exif" marker (and zero bytes) after it, the header
  // follows them; without it, the offset says where the header is.
  if (item.Size() < 4) return;
  const std::uint32_t headerOffset = item.ReadU32BE();
  if (item.ReadBytes(4) == "Exif") {
    while (item.ReadU8() == 0) {
    }
    StreamSkip(item, -1);
  } else {
    if (item.Size() - 4 <= std::int64_t{headerOffset}) return;
    item.Seek(4 + std::int64_t{headerOffset});
  }
  Children.GetOrAdd<TExif>(kExifPriority).LoadFromStream(item);
}

}  // namespace brix
