// The font table directory and "name" table; see OtfMeta.h.
#include "metadata/readers/OtfMeta.h"

#include <algorithm>
#include <array>
#include <memory>
#include <string>
#include <vector>

#include "metadata/FieldText.h"

namespace brix {

namespace {

constexpr std::string_view kNameTag = "name";
// Search range, entry selector and range shift after the table count.
constexpr std::int64_t kOffsetTableRest = 6;
constexpr std::int64_t kChecksumSize = 4;
constexpr std::int64_t kFormatSize = 2;
// Format, count and storage offset, then at most 65,535 records of 12 bytes;
// strings lie at 16-bit offsets from a 16-bit storage offset and have 16-bit
// lengths. No read of the table reaches further than this.
constexpr std::int64_t kNameTableHeader = 6;
constexpr std::int64_t kNameRecordSize = 12;
constexpr std::int64_t kNameTableReach =
    std::max(kNameTableHeader + kNameRecordSize * 0xFFFF, std::int64_t{3} * 0xFFFF);

constexpr std::uint16_t kPlatformUnicode = 0;
constexpr std::uint16_t kPlatformWindows = 3;
constexpr std::uint16_t kWindowsUnicodeBmp = 1;

constexpr std::array<std::string_view, 23> kNameIdFields = {
    "Copyright",          "FontFamily",
    "FontSubfamily",      "FontSubfamilyID",
    "FontName",           "NameTableVersion",
    "PostScriptFontName", "Trademark",
    "Manufacturer",       "Designer",
    "Description",        "VendorURL",
    "DesignerURL",        "License",
    "LicenseInfoURL",     "",
    "PreferredFamily",    "PreferredSubfamily",
    "CompatibleFontName", "SampleText",
    "PostScriptFontName", "WWSFamilyName",
    "WWSSubfamilyName",
};

struct TNameRecord {
  std::uint16_t PlatformId;
  std::uint16_t EncodingId;
  std::uint16_t NameId;
  std::uint16_t Length;
  std::uint16_t Offset;
};

}  // namespace

std::string_view TOtfMeta::GetNameIdField(std::uint16_t nameId) {
  return nameId < kNameIdFields.size() ? kNameIdFields[nameId] : std::string_view();
}

void TOtfMeta::LoadFromStream(TStream& stream) {
  std::uint16_t tableCount = 0;
  if (!ReadOffsetTable(stream, tableCount)) return;
  for (std::uint16_t i = 0; i < tableCount; ++i) {
    if (!ReadTableRecord(stream)) break;
  }
}

bool TOtfMeta::ReadOffsetTable(TStream& stream, std::uint16_t& tableCount) {
  const std::string version = stream.ReadBytes(4);
  if (version != "OTTO" && version != "true" && version != std::string_view("\0\1\0\0", 4)) return false;
  tableCount = stream.ReadU16BE();
  StreamSkip(stream, kOffsetTableRest);
  return true;
}

bool TOtfMeta::ReadTableRecord(TStream& stream) {
  char tag[4];
  stream.ReadBuffer(tag, sizeof tag);
  StreamSkip(stream, kChecksumSize);
  const std::int64_t offset = stream.ReadU32BE();
  const std::int64_t length = stream.ReadU32BE();
  const std::int64_t next = stream.Position();
  if (std::string_view(tag, sizeof tag) != kNameTag) return true;
  stream.Seek(offset);
  ReadNameTable(stream, length);
  stream.Seek(next);
  return false;
}

void TOtfMeta::ReadNameTable(TStream& stream, std::int64_t length) {
  // The copy raises when the table runs past the end of the data; it is
  // checked before anything is allocated. Only the part that a record can
  // reach is copied.
  if (length > stream.Remaining()) throw EStreamReadError(kStreamReadErrorText);
  const std::unique_ptr<TMemoryStream> table = CopyBlock(stream, std::min(length, kNameTableReach));
  if (length == 0) return;
  StreamSkip(*table, kFormatSize);
  const std::uint16_t count = table->ReadU16BE();
  const std::int64_t storage = table->ReadU16BE();
  // Every record is read before any string; a record cut by the end of the
  // table raises, so the list never holds more than the table does.
  std::vector<TNameRecord> records;
  for (std::uint16_t i = 0; i < count; ++i) {
    TNameRecord r{};
    r.PlatformId = table->ReadU16BE();
    r.EncodingId = table->ReadU16BE();
    StreamSkip(*table, 2);  // language id
    r.NameId = table->ReadU16BE();
    r.Length = table->ReadU16BE();
    r.Offset = table->ReadU16BE();
    records.push_back(r);
  }
  for (const TNameRecord& r : records) {
    const std::string_view field = GetNameIdField(r.NameId);
    if (field.empty()) continue;
    // A string past the end of the table gives a short or empty text.
    table->Seek(storage + r.Offset);
    const bool unicode = r.PlatformId == kPlatformUnicode ||
                         (r.PlatformId == kPlatformWindows && r.EncodingId == kWindowsUnicodeBmp);
    SetValue(field, unicode ? ReadUTF16BEString(*table, r.Length) : ReadAnsiString(*table, r.Length));
  }
}

}  // namespace brix
