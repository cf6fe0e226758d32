// The AIFF and AIFF-C reader: walks the chunks of every "FORM" block of type
// "AIFF" or "AIFC", keeps the channel count and the name, author and
// copyright texts (Mac OS Roman), and hands an "ID3 " chunk to a TID3 child.
// Sound data is passed over by seek.
#pragma once

#include <cstdint>

#include "metadata/MetaData.h"

namespace brix {

class TAiffMeta final : public TMetaData {
 public:
  static constexpr std::int32_t kId3Priority = 1;

  void LoadFromStream(TStream& stream) override;

 private:
  // Reads one form; false when the header is no AIFF or AIFF-C form.
  bool ReadForm(TStream& stream);
  // Reads one chunk and moves to its end; false when its size is negative or
  // its id is no chunk id, which ends the form's walk.
  bool ReadChunk(TStream& stream);
  void ReadCommon(TStream& stream);
};

}  // namespace brix
