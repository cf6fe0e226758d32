// The PE headers, the resource tree and the version blocks; see ExeMeta.h.
#include "metadata/readers/ExeMeta.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

#include "metadata/FieldText.h"

namespace brix {

namespace {

constexpr std::int64_t kLfanewOffset = 0x3C;
constexpr std::int64_t kCoffHeaderSize = 20;
constexpr std::uint16_t kPe32Magic = 0x10B;
constexpr std::uint16_t kPe32PlusMagic = 0x20B;
// Where the data-directory count stands in the optional header.
constexpr std::int64_t kPe32DirectoryCount = 92;
constexpr std::int64_t kPe32PlusDirectoryCount = 108;
constexpr std::uint32_t kResourceDirectory = 2;
constexpr std::int64_t kDataDirectorySize = 8;
constexpr std::int64_t kSectionHeaderSize = 40;

constexpr std::uint32_t kVersionResourceType = 16;
constexpr std::uint32_t kHighBit = 0x80000000u;
// Characteristics, time stamp and version before the entry counts.
constexpr std::int64_t kDirectoryHeaderSkip = 12;
constexpr std::int64_t kDirectoryHeaderSize = 16;

// wLength, wValueLength and wType.
constexpr std::size_t kBlockHeaderSize = 6;
constexpr std::uint16_t kTextValue = 1;
// The root block, StringFileInfo or VarFileInfo, a string table or Var, a
// string: the deepest level read.
constexpr int kMaxBlockDepth = 4;

struct TSection {
  std::uint32_t VirtualAddress;
  std::uint32_t VirtualSize;
  std::uint32_t RawSize;
  std::uint32_t RawPointer;
};

// The file offset (from base) of an RVA inside a section's raw data.
bool RvaToOffset(const std::vector<TSection>& sections, std::int64_t base, std::uint32_t rva,
                 std::int64_t& offset) {
  for (const TSection& s : sections) {
    const std::uint64_t span = s.VirtualSize != 0 ? s.VirtualSize : s.RawSize;
    if (rva < s.VirtualAddress || std::uint64_t{rva} - s.VirtualAddress >= span) continue;
    const std::uint32_t delta = rva - s.VirtualAddress;
    if (delta >= s.RawSize) return false;
    offset = OffsetAdd(base, std::int64_t{s.RawPointer} + delta);
    return true;
  }
  return false;
}

// The entry fields of a resource directory: by id (a named entry never
// matches) or, with byId unset, the first entry of any kind.
bool FindDirectoryEntry(TStream& stream, std::int64_t directory, bool byId, std::uint32_t id,
                        std::uint32_t& data) {
  stream.Seek(OffsetAdd(directory, kDirectoryHeaderSkip));
  const std::uint32_t count = std::uint32_t{stream.ReadU16LE()} + stream.ReadU16LE();
  stream.Seek(OffsetAdd(directory, kDirectoryHeaderSize));
  for (std::uint32_t i = 0; i < count; ++i) {
    const std::uint32_t name = stream.ReadU32LE();
    const std::uint32_t value = stream.ReadU32LE();
    if (!byId || name == id) {
      data = value;
      return true;
    }
  }
  return false;
}

std::uint16_t Le16(std::string_view data, std::size_t at) {
  return static_cast<std::uint16_t>(static_cast<unsigned char>(data[at]) |
                                    (static_cast<unsigned char>(data[at + 1]) << 8));
}

std::size_t Align4(std::size_t at) { return (at + 3) & ~std::size_t{3}; }

// UTF-16LE text from at up to its NUL unit or end; next is set past the NUL.
std::string Utf16Text(std::string_view data, std::size_t at, std::size_t end, std::size_t& next) {
  std::size_t stop = at;
  while (end - stop >= 2 && Le16(data, stop) != 0) stop += 2;
  next = end - stop >= 2 ? stop + 2 : end;
  return DecodeText(data.substr(at, stop - at), TTextEncoding::Utf16LE);
}

// One block of a version resource, checked against its parent's end.
struct TBlock {
  std::string Key;
  std::size_t ValueStart = 0;
  std::size_t ValueEnd = 0;
  std::size_t ChildrenStart = 0;
  std::size_t End = 0;
};

bool ParseBlock(std::string_view data, std::size_t start, std::size_t parentEnd, TBlock& block) {
  if (start > parentEnd || parentEnd - start < kBlockHeaderSize) return false;
  const std::size_t length = Le16(data, start);
  const std::size_t valueLength = Le16(data, start + 2);
  const std::uint16_t type = Le16(data, start + 4);
  if (length < kBlockHeaderSize || length > parentEnd - start) return false;
  block.End = start + length;
  std::size_t keyEnd = 0;
  block.Key = Utf16Text(data, start + kBlockHeaderSize, block.End, keyEnd);
  block.ValueStart = std::min(Align4(keyEnd), block.End);
  const std::size_t valueBytes = type == kTextValue ? valueLength * 2 : valueLength;
  block.ValueEnd = block.ValueStart + std::min(valueBytes, block.End - block.ValueStart);
  block.ChildrenStart = std::min(Align4(block.ValueEnd), block.End);
  return true;
}

// Calls visit(child) for each child block in order; a child that does not
// fit stops the walk. Every child is at least a header long, so the walk
// moves on.
template <class F>
void ForEachChild(std::string_view data, const TBlock& parent, F visit) {
  std::size_t at = parent.ChildrenStart;
  TBlock child;
  while (at < parent.End && ParseBlock(data, at, parent.End, child)) {
    visit(child);
    at = Align4(child.End);
  }
}

bool EqualIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

std::vector<std::string> SplitAtPoints(const std::string& text) {
  std::vector<std::string> parts;
  std::size_t from = 0;
  for (std::size_t dot; (dot = text.find('.', from)) != std::string::npos; from = dot + 1)
    parts.push_back(text.substr(from, dot - from));
  parts.push_back(text.substr(from));
  return parts;
}

}  // namespace

void TExeMeta::LoadFromStream(TStream& stream) {
  std::int64_t offset = 0;
  std::int64_t size = 0;
  if (!FindVersionResource(stream, offset, size)) return;
  stream.Seek(offset);
  const std::unique_ptr<TMemoryStream> resource = CopyBlock(stream, std::min(size, kMaxVersionResourceSize));
  ReadVersionInfo(resource->Bytes());
}

bool TExeMeta::FindVersionResource(TStream& stream, std::int64_t& offset, std::int64_t& size) {
  const std::int64_t base = stream.Position();
  char mz[2];
  if (stream.Read(mz, sizeof mz) != sizeof mz || mz[0] != 'M' || mz[1] != 'Z') return false;
  // A header offset past the end leaves no PE signature to find.
  stream.Seek(OffsetAdd(base, kLfanewOffset));
  if (stream.Remaining() < 4) return false;
  const std::int64_t pe = OffsetAdd(base, stream.ReadU32LE());
  stream.Seek(pe);
  char signature[4];
  if (stream.Read(signature, sizeof signature) != sizeof signature ||
      std::string_view(signature, sizeof signature) != std::string_view("PE\0\0", 4))
    return false;
  StreamSkip(stream, 2);  // machine
  const std::uint16_t sectionCount = stream.ReadU16LE();
  StreamSkip(stream, 12);  // time stamp, symbol table
  const std::int64_t optionalSize = stream.ReadU16LE();
  const std::int64_t optional = OffsetAdd(pe, 4 + kCoffHeaderSize);
  stream.Seek(optional);
  const std::uint16_t magic = stream.ReadU16LE();
  std::int64_t countAt = 0;
  if (magic == kPe32Magic)
    countAt = kPe32DirectoryCount;
  else if (magic == kPe32PlusMagic)
    countAt = kPe32PlusDirectoryCount;
  else
    return false;
  // The resource entry must lie inside the optional header and be counted.
  const std::int64_t resourceEntry = countAt + 4 + kResourceDirectory * kDataDirectorySize;
  if (optionalSize < resourceEntry + kDataDirectorySize) return false;
  stream.Seek(optional + countAt);
  if (stream.ReadU32LE() <= kResourceDirectory) return false;
  stream.Seek(optional + resourceEntry);
  const std::uint32_t resourceRva = stream.ReadU32LE();
  if (resourceRva == 0) return false;

  // The section table; each header read raises when the table is cut.
  stream.Seek(optional + optionalSize);
  std::vector<TSection> sections;
  for (std::uint16_t i = 0; i < sectionCount; ++i) {
    const std::int64_t at = stream.Position();
    StreamSkip(stream, 8);  // name
    TSection s{};
    s.VirtualSize = stream.ReadU32LE();
    s.VirtualAddress = stream.ReadU32LE();
    s.RawSize = stream.ReadU32LE();
    s.RawPointer = stream.ReadU32LE();
    sections.push_back(s);
    stream.Seek(at + kSectionHeaderSize);
  }
  std::int64_t root = 0;
  if (!RvaToOffset(sections, base, resourceRva, root)) return false;

  // Type 16, then its first name and first language: three levels, so a
  // directory pointing at itself or its parent ends the search.
  std::uint32_t entry = 0;
  if (!FindDirectoryEntry(stream, root, true, kVersionResourceType, entry) || (entry & kHighBit) == 0)
    return false;
  if (!FindDirectoryEntry(stream, OffsetAdd(root, entry & ~kHighBit), false, 0, entry) ||
      (entry & kHighBit) == 0)
    return false;
  if (!FindDirectoryEntry(stream, OffsetAdd(root, entry & ~kHighBit), false, 0, entry) ||
      (entry & kHighBit) != 0)
    return false;
  stream.Seek(OffsetAdd(root, entry));
  const std::uint32_t dataRva = stream.ReadU32LE();
  size = stream.ReadU32LE();
  return RvaToOffset(sections, base, dataRva, offset);
}

void TExeMeta::ReadVersionInfo(std::string_view resource) {
  TBlock root;
  if (!ParseBlock(resource, 0, resource.size(), root) || root.Key != "VS_VERSION_INFO") return;

  struct TTable {
    std::string Key;
    TBlock Block;
  };
  std::vector<TTable> tables;
  std::string translation;
  bool haveTranslation = false;
  // Levels 2 and 3; the strings of the table chosen are level 4.
  static_assert(kMaxBlockDepth == 4);
  ForEachChild(resource, root, [&](const TBlock& info) {
    if (info.Key == "StringFileInfo") {
      ForEachChild(resource, info, [&](const TBlock& table) { tables.push_back({table.Key, table}); });
    } else if (info.Key == "VarFileInfo") {
      ForEachChild(resource, info, [&](const TBlock& var) {
        if (haveTranslation || var.Key != "Translation" || var.ValueEnd - var.ValueStart < 4) return;
        char hex[9];
        std::snprintf(hex, sizeof hex, "%04x%04x", Le16(resource, var.ValueStart),
                      Le16(resource, var.ValueStart + 2));
        translation = hex;
        haveTranslation = true;
      });
    }
  });
  if (tables.empty()) return;
  const TTable* chosen = &tables.front();
  for (const TTable& t : tables) {
    if (haveTranslation && EqualIgnoringCase(t.Key, translation)) {
      chosen = &t;
      break;
    }
  }

  std::string product, version, fileVersion, company, description;
  ForEachChild(resource, chosen->Block, [&](const TBlock& s) {
    std::string* target = nullptr;
    if (s.Key == "ProductName")
      target = &product;
    else if (s.Key == "ProductVersion")
      target = &version;
    else if (s.Key == "FileVersion")
      target = &fileVersion;
    else if (s.Key == "CompanyName")
      target = &company;
    else if (s.Key == "FileDescription")
      target = &description;
    // A block without a value holds no text; a value ends at its NUL inside
    // the block. The first string of a name wins.
    if (target == nullptr || !target->empty() || s.ValueEnd == s.ValueStart) return;
    std::size_t next = 0;
    *target = Utf16Text(resource, s.ValueStart, s.End, next);
  });

  SetValue("Product", product);
  SetValue("Version", version);
  const std::vector<std::string> parts = SplitAtPoints(version);
  SetValue("VersionMajor", parts[0]);
  if (parts.size() >= 2) SetValue("VersionMinor", parts[1]);
  SetValue("FileVersion", fileVersion);
  SetValue("Company", company);
  SetValue("Description", description);
}

}  // namespace brix
