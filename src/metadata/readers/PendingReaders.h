// Reader classes of the file formats whose readers are still to be written.
// The registry names every format from the start; until a format's reader
// lands here, its class reads nothing (it does not even open the file), so
// items of that format get their kinds and no values. Each class moves to a
// unit of its own when its reader is written.
#pragma once

#include <string>

#include "metadata/MetaData.h"
// Readers already written, for the places that name every reader class.
#include "metadata/readers/BmpIcoMeta.h"
#include "metadata/readers/GifMeta.h"
#include "metadata/readers/JpegMeta.h"
#include "metadata/readers/MatroskaMeta.h"
#include "metadata/readers/MpegMeta.h"
#include "metadata/readers/PngMeta.h"
#include "metadata/readers/PsdMeta.h"

namespace brix {

class TPendingReader : public TMetaData {
 public:
  void LoadFromFile(const std::string& /*fileName*/) override {}
};

class TAsfMeta final : public TPendingReader {};
class TRiffMeta final : public TPendingReader {};
class TQtffMeta final : public TPendingReader {};
class TMp3Meta final : public TPendingReader {};
class TXcfMeta final : public TPendingReader {};
class TSvgMeta final : public TPendingReader {};
class TFlacMeta final : public TPendingReader {};
class TOOXmlMeta final : public TPendingReader {};
class TOdfMeta final : public TPendingReader {};
class TAiffMeta final : public TPendingReader {};
class TExeMeta final : public TPendingReader {};
class TOtfMeta final : public TPendingReader {};
class TJpeg2000Meta final : public TPendingReader {};
class TOggMeta final : public TPendingReader {};

}  // namespace brix
