// The MP3 reader; see Mp3Meta.h.
#include "metadata/readers/Mp3Meta.h"

#include "metadata/Id3.h"

namespace brix {

void TMp3Meta::LoadFromStream(TStream& stream) {
  TMetaData::LoadFromStream(stream);
  Children.GetOrAdd<TID3>(kId3Priority).LoadFromStream(stream);
}

}  // namespace brix
