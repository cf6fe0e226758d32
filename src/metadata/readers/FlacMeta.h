// The FLAC reader: walks the metadata blocks after the "fLaC" signature,
// keeps the stream information (sample rate, channels, bits per sample,
// total samples and the duration they give) and the Vorbis comments, named
// in FLAC's own style. Audio frames are never read.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "metadata/MetaData.h"

namespace brix {

class TFlacMeta final : public TMetaData {
 public:
  void LoadFromStream(TStream& stream) override;

  // Lower-cased, then the first letter and every letter after "_" upper-
  // cased, every "_" removed: REPLAYGAIN_TRACK_GAIN gives ReplaygainTrackGain.
  static std::string FormatCommentName(std::string_view name);

 private:
  // True when the first four bytes are "fLaC" (all four are read).
  static bool CheckSignature(TStream& stream);
  // Reads one block and moves to its end; false after the last block, and
  // for a stream information block shorter than 34 bytes (no block at all).
  bool ReadMetadataBlock(TStream& stream);
  void ReadStreamInfo(TStream& stream);
  // The comment block of length bytes at the stream's position.
  void ReadVorbisComment(TStream& stream, std::uint32_t length);
};

}  // namespace brix
