// The RIFF reader for AVI video, WAVE audio and WebP images: walks the
// chunks of the form, keeps the INFO texts under field names, the video size,
// codec, frame rate and duration of AVI files and the canvas or frame size of
// WebP files, and hands XMP and EXIF chunks to child readers. Media data is
// passed over by moving the position; lists are read through windows onto
// the file, never copied.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "metadata/MetaData.h"
#include "metadata/Xmp.h"

namespace brix {

// An INFO chunk id and the field its text is stored under.
struct TRiffInfoName {
  std::string_view Id;
  std::string_view Field;
};

class TRiffMeta final : public TMetaData {
 public:
  static constexpr std::int32_t kXmpPriority = kXmpChildPriority;
  static constexpr std::int32_t kExifPriority = 4;
  // Lists nested deeper than this are passed over unread.
  static constexpr int kMaxListDepth = 16;

  void LoadFromStream(TStream& stream) override;
  bool StatesPictureSize() const override { return true; }

  // The field of an INFO chunk id (compared exactly), or "" for other ids.
  static std::string_view InfoField(std::string_view id);
  // The INFO table in its order. Two ids share the field "Title"; the one
  // that comes first in the file wins.
  static std::span<const TRiffInfoName> InfoNames();

 private:
  // True when the stream starts with "RIFF" and the form type is AVI, WAVE
  // or WEBP.
  static bool CheckSignature(TStream& stream);
  // depth counts the lists around the chunk (0 at the top level). False when
  // the header read is no chunk's (its id is not four printable characters):
  // the walk of that level ends there.
  bool ReadChunk(TStream& stream, int depth);
  void ReadList(TStream& stream, std::int64_t size, int depth);
  void ReadAviHeader(TStream& stream, std::int64_t size);
  void ReadStreamHeader(TStream& stream, std::int64_t size);
  void ReadVP8XChunk(TStream& stream, std::int64_t size);
  void ReadVP8Chunk(TStream& stream, std::int64_t size);
};

}  // namespace brix
