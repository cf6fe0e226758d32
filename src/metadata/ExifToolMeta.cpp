// The ExifTool reader class; see ExifToolMeta.h.
#include "metadata/ExifToolMeta.h"

#include <typeinfo>

namespace brix {

bool IsExifToolReader(const TMetaData& reader) { return typeid(reader) == typeid(TExifToolMeta); }

}  // namespace brix
