// TIFF-structured files; see TiffMeta.h.
#include "metadata/TiffMeta.h"

namespace brix {

// Placeholder until the EXIF parser lands: reads nothing.
void TTiffMeta::LoadFromStream(TStream& /*stream*/) {}

}  // namespace brix
