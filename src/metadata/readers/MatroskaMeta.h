// The Matroska and WebM reader: one flat walk over the EBML elements from the
// start of the file to the first cluster. Master elements that matter are
// entered (their children follow as the next elements of the walk; their
// sizes are not used), the others are passed over by their size. It keeps
// the document type, the first track's type, language and picture size, the
// segment information (date, title, applications, duration) and the simple
// tags. Media data is never read.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "metadata/MetaData.h"

namespace brix {

// "Video", "Audio", ... for the track types that have a name, else the
// number in decimal.
std::string MatroskaTrackTypeName(std::uint64_t value);
// "Pixels", "Centimeters", ... for the display units that have a name, else
// the number in decimal.
std::string MatroskaDisplayUnitName(std::uint64_t value);
// A date given as nanoseconds since 2001-01-01 00:00:00, as
// "yyyy-mm-dd hh:nn:ss": whole seconds plus the rest rounded to milliseconds
// (halves to even), so 999.5 ms and more carry into the next second.
std::string MatroskaDateText(std::uint64_t nanoseconds);

class TMatroskaMeta final : public TMetaData {
 public:
  // Element ids, marker bit kept.
  static constexpr std::uint64_t kEbmlHeaderId = 0x1A45DFA3;
  static constexpr std::uint64_t kDocTypeId = 0x4282;
  static constexpr std::uint64_t kSegmentId = 0x18538067;
  static constexpr std::uint64_t kInfoId = 0x1549A966;
  static constexpr std::uint64_t kTracksId = 0x1654AE6B;
  static constexpr std::uint64_t kTrackEntryId = 0xAE;
  static constexpr std::uint64_t kTrackTypeId = 0x83;
  static constexpr std::uint64_t kLanguageId = 0x22B59C;
  static constexpr std::uint64_t kVideoId = 0xE0;
  static constexpr std::uint64_t kPixelWidthId = 0xB0;
  static constexpr std::uint64_t kPixelHeightId = 0xBA;
  static constexpr std::uint64_t kDisplayWidthId = 0x54B0;
  static constexpr std::uint64_t kDisplayHeightId = 0x54BA;
  static constexpr std::uint64_t kDisplayUnitId = 0x54B2;
  static constexpr std::uint64_t kTagsId = 0x1254C367;
  static constexpr std::uint64_t kTagId = 0x7373;
  static constexpr std::uint64_t kSimpleTagId = 0x67C8;
  static constexpr std::uint64_t kClusterId = 0x1F43B675;
  // Children of Info.
  static constexpr std::uint64_t kDateUtcId = 0x4461;
  static constexpr std::uint64_t kTitleId = 0x7BA9;
  static constexpr std::uint64_t kMuxingAppId = 0x4D80;
  static constexpr std::uint64_t kWritingAppId = 0x5741;
  static constexpr std::uint64_t kTimecodeScaleId = 0x2AD7B1;
  static constexpr std::uint64_t kDurationId = 0x4489;
  // Children of SimpleTag.
  static constexpr std::uint64_t kTagNameId = 0x45A3;
  static constexpr std::uint64_t kTagStringId = 0x4487;

  // Nanoseconds per duration tick unless Info says otherwise.
  static constexpr std::uint64_t kDefaultTimecodeScale = 1000000;

  void LoadFromStream(TStream& stream) override;

  // A simple tag's name as a key: ASCII lower case with the first character
  // upper-cased (ARTIST gives Artist, DATE_RECORDED gives Date_recorded).
  static std::string FormatTagName(std::string_view name);

 private:
  void ReadElements(TStream& stream);
  // The two elements read as a whole, each within its size. They return
  // false when they met an id or size whose first byte is 0, which ends the
  // walk.
  bool ReadInfo(TStream& stream, std::int64_t size);
  bool ReadSimpleTag(TStream& stream, std::int64_t size);
};

}  // namespace brix
