// TIFF-structured files; see TiffMeta.h.
#include "metadata/TiffMeta.h"

#include "metadata/Exif.h"

namespace brix {

namespace {
constexpr std::int32_t kExifPriority = 4;
}

// The whole file is one TIFF block: the EXIF child reads the reader's own
// stream (no copy), accepting the format's magic besides 42.
void TTiffMeta::LoadFromStream(TStream& stream) {
  TExif& exif = Children.GetOrAdd<TExif>(kExifPriority);
  exif.AcceptedMagic = TiffMagic();
  exif.LoadFromStream(stream);
}

}  // namespace brix
