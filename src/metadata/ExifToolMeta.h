// The reader class of the formats that only the external ExifTool program
// reads. It reads nothing itself (loading opens the file and stops); the
// ExifTool integration fills its values.
#pragma once

#include "metadata/MetaData.h"

namespace brix {

class TExifToolMeta final : public TMetaData {};

// The reader is of the ExifTool kind: an item does not load it from the
// file but asks the ExifTool integration.
bool IsExifToolReader(const TMetaData& reader);

}  // namespace brix
