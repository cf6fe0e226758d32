// The QuickTime and ISO base media reader (MOV, MP4, M4A, HEIF/AVIF, CR3):
// walks the top-level boxes and the children of "moov", reads the movie and
// track headers, the QuickTime user-data texts, the "keys"/"ilst" metadata
// and an ISO 6709 location, and the HEIF item boxes of a "meta" box, whose
// EXIF and XMP items go to child readers. Media data is passed over unread.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "metadata/MetaData.h"
#include "metadata/readers/HeifItems.h"

namespace brix {

// One row of the table from a QuickTime atom type to a field name. Atom
// types are raw bytes, never converted from a code page.
struct TQtffAtomName {
  std::string_view Atom;
  std::string_view Name;
};

// The byte A9 ("\251", the copyright sign in Mac OS Roman) opens the
// QuickTime user-data types; the order is the order of insertion.
inline constexpr std::array<TQtffAtomName, 29> kQtffAtomNames = {{
    {"\251inf", "Information"},
    {"\251cpy", "Copyright"},
    {"\251ART", "Artist"},
    {"\251fmt", "Format"},
    {"\251alb", "Album"},
    {"\251gen", "Genre"},
    {"\251mak", "Make"},
    {"\251mod", "Model"},
    {"\251too", "Encoder"},
    {"\251nam", "Title"},
    {"\251arg", "Arranger"},
    {"\251ark", "ArrangerKeywords"},
    {"\251cmt", "Comment"},
    {"\251swk", "SongWriterKeywords"},
    {"\251swr", "SoftwareVersion"},
    {"\251cok", "ComposerKeywords"},
    {"\251com", "Composer"},
    {"\251wrt", "Composer"},
    {"\251dir", "Director"},
    {"\251prf", "Performers"},
    {"\251prk", "PerformerKeywords"},
    {"\251snk", "SubtitleKeywords"},
    {"\251snm", "Subtitle"},
    {"\251src", "SourceCredits"},
    {"\251swf", "SongWriter"},
    {"\251trk", "Track"},
    {"aART", "AlbumArtist"},
    {"trkn", "Track"},
    {"disk", "Disk"},
}};

// The field name of a four-byte atom type; nullopt when it has none.
std::optional<std::string_view> QtffAtomName(std::string_view atom);

// An ISO 6709 location ("+48.8577+002.2950+035.000/") split into the texts
// the GPS keys hold ("48 deg 51' 27.72\" N"); empty texts for parts that are
// missing or do not convert.
struct TIso6709Location {
  std::string Latitude;
  std::string Longitude;
  std::string Altitude;
};
std::optional<TIso6709Location> ParseISO6709(const std::string& text);
// One coordinate: sign "+" or "-", the number (DD.DDD, DDMM.MMM or
// DDMMSS.SS, one more D for a longitude). "" when the form is none of these
// or the number does not convert.
std::string FormatISO6709Coordinate(char sign, std::string_view number, bool isLatitude);

class TQtffMeta final : public TMetaData {
 public:
  static constexpr std::int32_t kXmpPriority = 2;
  static constexpr std::int32_t kExifPriority = 4;
  // An assembled HEIF item larger than this is passed over (an extent length
  // of 0 stands for the whole file).
  static constexpr std::uint64_t kMaxItemSize = std::uint64_t{64} << 20;
  // The item bytes one read assembles in all; items past it are passed over,
  // so many locations naming the whole file cannot make the read quadratic.
  static constexpr std::uint64_t kMaxItemBytesPerRead = std::uint64_t{256} << 20;
  // Extents kept per "iloc" box; the list ends there.
  static constexpr std::uint32_t kMaxExtentsPerBox = 65536;

  // Reads a file from the stream's position: its first box must be "ftyp"
  // or "moov"; any other file stores nothing.
  void LoadFromStream(TStream& stream) override;
  bool StatesPictureSize() const override { return true; }
  // Splits a "LocationISO6709" value (exact, case-sensitive key) into the
  // GPS keys, stored before the location itself.
  void SetValue(std::string_view key, std::string_view value) override;

  // For readers of other formats that hold a movie box: reads the length
  // bytes at the stream's position (a "moov" box, header included) without
  // copying them, as if they were a file of their own whose positions count
  // from the box's start. The stream is left at the end of the block.
  // Throws EStreamReadError when fewer than length bytes remain.
  void LoadBox(TStream& stream, std::int64_t length);

 private:
  // The content of one "meta" box, while it is read.
  struct TMetaBox {
    std::vector<std::string> Keys;
    std::vector<std::pair<std::string, std::string>> Pairs;
    std::vector<TQtffInformation> Infos;
    std::vector<TQtffItemLocation> Locations;
  };

  bool CheckFileType(TStream& stream);
  // One box of the top level (or a child of "moov"); false ends the walk.
  bool ReadBox(TStream& stream);
  void ReadMovieHeader(TStream& stream, std::int64_t n);
  void ReadUserData(TStream& stream, std::int64_t n);
  std::string ReadClassicString(TStream& stream);
  void ReadTrack(TStream& stream, std::int64_t n);
  void ReadTrackHeader(TStream& stream, std::int64_t n);
  void ReadMeta(TStream& stream, std::int64_t n);
  void ReadKeys(TStream& stream, std::int64_t n, std::vector<std::string>& keys);
  void ReadItemList(TStream& stream, std::int64_t n, std::vector<std::pair<std::string, std::string>>& pairs);
  void StoreKeyedItems(const TMetaBox& box);
  void ReadXmpBox(TStream& stream, std::int64_t n);
  void LoadXmp(TStream& stream);
  void SetImageSize(std::uint32_t width, std::uint32_t height);
  void StoreISO6709Location(const std::string& text);

  // The HEIF item boxes (HeifItems.cpp).
  void ReadItemInfo(TStream& stream, std::int64_t n, std::vector<TQtffInformation>& infos);
  void ReadItemLocations(TStream& stream, std::int64_t n, std::vector<TQtffItemLocation>& locations);
  void ReadItemProperties(TStream& stream, std::int64_t n);
  void ReadItemPropertyContainer(TStream& stream, std::int64_t n);
  void ReadImageSpatialExtents(TStream& stream, std::int64_t n);
  void ExtractItems(TStream& stream, const std::vector<TQtffInformation>& infos,
                    const std::vector<TQtffItemLocation>& locations);
  void LoadExifItem(TStream& item);

  // Item bytes assembled during this read (kMaxItemBytesPerRead).
  std::uint64_t itemBytes_ = 0;
};

}  // namespace brix
