// The MP3 reader: the ID3v2 tag at byte 0 goes to a TID3 child (the tag
// parser of metadata/Id3.h), which holds every value. There is no reader of
// the ID3v1 tag at a file's end.
#pragma once

#include <cstdint>

#include "metadata/MetaData.h"

namespace brix {

class TMp3Meta final : public TMetaData {
 public:
  static constexpr std::int32_t kId3Priority = 1;

  void LoadFromStream(TStream& stream) override;
};

}  // namespace brix
