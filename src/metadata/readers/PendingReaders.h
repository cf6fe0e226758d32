// Reader classes of the file formats whose readers are still to be written.
// The registry names every format from the start; until a format's reader
// lands here, its class reads nothing (it does not even open the file), so
// items of that format get their kinds and no values. Each class moves to a
// unit of its own when its reader is written.
#pragma once

#include <string>

#include "metadata/MetaData.h"
// Readers already written, for the places that name every reader class.
#include "metadata/readers/AiffMeta.h"
#include "metadata/readers/AsfMeta.h"
#include "metadata/readers/BmpIcoMeta.h"
#include "metadata/readers/ExeMeta.h"
#include "metadata/readers/FlacMeta.h"
#include "metadata/readers/FontMeta.h"
#include "metadata/readers/GifMeta.h"
#include "metadata/readers/Id3Meta.h"
#include "metadata/readers/Jpeg2000Meta.h"
#include "metadata/readers/JpegMeta.h"
#include "metadata/readers/MatroskaMeta.h"
#include "metadata/readers/MpegMeta.h"
#include "metadata/readers/OfficeMeta.h"
#include "metadata/readers/OggMeta.h"
#include "metadata/readers/PngMeta.h"
#include "metadata/readers/PsdMeta.h"
#include "metadata/readers/QuickTimeMeta.h"
#include "metadata/readers/RiffMeta.h"
#include "metadata/readers/SvgMeta.h"
#include "metadata/readers/XcfMeta.h"

namespace brix {

class TPendingReader : public TMetaData {
 public:
  void LoadFromFile(const std::string& /*fileName*/) override {}
};

}  // namespace brix
